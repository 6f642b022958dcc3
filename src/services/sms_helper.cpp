#include "services/sms_helper.h"

#include <QDebug>
#include <QUrl>

#include "db/db.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "db/sms_template_store.h"

QString SmsHelper::fillTemplate(const QList<SmsTemplate>& templates, const QStringList& values) {
    if (templates.isEmpty()) {
        return {};
    }
    const auto active = std::find_if(templates.begin(), templates.end(),
                                     [](const SmsTemplate& t) { return t.isActive == 1; });
    const QString& content =
        active != templates.end() ? active->content : templates.first().content;
    // One pass over the template: a value put in is never read again, so an invoice number
    // holding "$2" stays as it is.
    QString text;
    text.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content.at(i) == QLatin1Char('$') && i + 1 < content.size()) {
            const int number = content.at(i + 1).digitValue();
            if (number >= 1 && number <= 7) {
                if (number <= values.size()) {
                    text += values.at(number - 1);
                }
                ++i;
                continue;
            }
        }
        text += content.at(i);
    }
    return text;
}

QString SmsHelper::smsLink(const QString& phone, const QString& message) {
    // Phone and body are percent-encoded as query values: only the unreserved characters stay,
    // so "#", "&", "=" and "+" in the text reach the messaging application as text.
    return QStringLiteral("sms:") + QString::fromLatin1(phone.toUtf8().toPercentEncoding()) +
           QStringLiteral("?body=") + QString::fromLatin1(message.toUtf8().toPercentEncoding());
}

void SmsHelper::sendActiveInvoiceSms(const QString& discount, const QString& invoiceNumber,
                                     const QString& invoiceLink, const QString& amountPaid,
                                     const QString& phone, const QString& itemCount,
                                     const QString& amountRemaining, const QString& totalPayable) {
    const QString message = fillTemplate(SmsTemplateStore(DB::instance()).getTemplates(),
                                         {invoiceNumber, itemCount, discount, totalPayable,
                                          invoiceLink, amountPaid, amountRemaining});
    // From the encoded bytes as they are, so Qt neither decodes nor re-encodes them.
    const QUrl link = QUrl::fromEncoded(smsLink(phone, message).toLatin1(), QUrl::StrictMode);
    UrlLauncher* launcher = PlatformServices::instance().get<UrlLauncher>(
        QString::fromLatin1(platform_service_names::urlLauncher));
    DesktopUrlLauncher fallback;
    if ((launcher ? *launcher : static_cast<UrlLauncher&>(fallback)).launch(link)) {
        qDebug() << "SMS launcher opened";
    } else {
        qWarning().noquote()
            << "خطا: نمی‌توان اپ SMS را باز کرد: the link was not taken";
    }
}
