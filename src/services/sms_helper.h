#pragma once

#include <QList>
#include <QString>

#include "models/sms_template.h"

// Sends an invoice to a customer as a text message through the machine's own messaging
// application: the active invoice template filled in and handed over as an "sms:" link.
class SmsHelper {
public:
    // The values go into the message exactly as given: $3, $1, $5, $6, the recipient's phone,
    // then $2, $7, $4. Reads the templates (the defaults are stored on an empty table), fills the
    // first active one (else the first) and opens the link through the URL launcher; a launch
    // that fails is only logged.
    static void sendActiveInvoiceSms(const QString& discount, const QString& invoiceNumber,
                                     const QString& invoiceLink, const QString& amountPaid,
                                     const QString& phone, const QString& itemCount,
                                     const QString& amountRemaining, const QString& totalPayable);

    // The active template's content (else the first's) with $1 to $7 replaced in one pass: a
    // value that holds "$2" is put in as it is.
    static QString fillTemplate(const QList<SmsTemplate>& templates, const QStringList& values);
    // "sms:" + phone + "?body=" + message, both percent-encoded as query values (everything but
    // letters, digits and "-._~" as upper-case %XX of its UTF-8 bytes).
    static QString smsLink(const QString& phone, const QString& message);
};
