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

    // The template's content with $1 to $7 replaced in that order (values are not escaped, so a
    // value holding "$2" is replaced again by the later steps).
    static QString fillTemplate(const QList<SmsTemplate>& templates, const QStringList& values);
    // "sms:" + phone + "?body=" + the message encoded for a whole address.
    static QString smsLink(const QString& phone, const QString& message);
};
