/*
 * Turns invoice values into a text message and hands it to the system's messaging application. The
 * values are put in placeholder order, filled into a stored template, encoded into an "sms:" link
 * and passed to the URL launcher.
 */
#include "screens/components/sms_helper.h"

#include <QDebug>
#include <QUrl>

#include "db/db.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"

QString SmsHelper::fillTemplate(const QList<SmsTemplate>& templates, const QStringList& values) {
    if (templates.isEmpty()) {
        return {};
    }
    const auto active = std::find_if(templates.begin(), templates.end(),
                                     [](const SmsTemplate& t) { return t.isActive == 1; });
    // first() is reached with at least one template, thanks to the early return above.
    QString text = active != templates.end() ? active->content : templates.first().content;
    // values[0] replaces $1, so "$1: $2" with 15 and 3 becomes "15: 3". With fewer than seven
    // values the later placeholders stay in the text; values after the seventh are ignored.
    for (int i = 0; i < values.size() && i < 7; ++i) {
        text.replace(QLatin1Char('$') + QString::number(i + 1), values[i]);
    }
    return text;
}

QString SmsHelper::smsLink(const QString& phone, const QString& message) {
    // The characters a whole address keeps as they are; everything else as %XX of its UTF-8.
    const QByteArray kept("-_.!~*'();,/?:@&=+$#");
    // The percent-encoded body is plain ASCII, so reading it as Latin-1 loses nothing.
    return QStringLiteral("sms:") + phone + QStringLiteral("?body=") +
           QString::fromLatin1(message.toUtf8().toPercentEncoding(kept));
}

void SmsHelper::sendActiveInvoiceSms(const QString& discount, const QString& invoiceNumber,
                                     const QString& invoiceLink, const QString& amountPaid,
                                     const QString& phone, const QString& itemCount,
                                     const QString& amountRemaining, const QString& totalPayable) {
    const QString message = fillTemplate(DB::instance().getTemplates(),
                                         {invoiceNumber, itemCount, discount, totalPayable,
                                          invoiceLink, amountPaid, amountRemaining});
    const QUrl link(smsLink(phone, message), QUrl::TolerantMode);
    UrlLauncher* launcher = PlatformServices::instance().get<UrlLauncher>(
        QString::fromLatin1(platform_service_names::urlLauncher));
    DesktopUrlLauncher fallback;
    // The cast gives both branches the same type, so the launcher is used by reference and not
    // copied. The local fallback serves when none is registered and outlives the call.
    if ((launcher ? *launcher : static_cast<UrlLauncher&>(fallback)).launch(link)) {
        qDebug() << "SMS launcher opened";
    } else {
        qWarning().noquote()
            << "خطا: نمی‌توان اپ SMS را باز کرد: the link was not taken";
    }
}
