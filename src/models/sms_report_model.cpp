/*
 * Turns the SMS server's JSON answer into report entries and picks the badge for a situation.
 * listFrom checks the answer, then passes its entries in order to fromEntry, which checks every
 * field it depends on before it fills a model. The situation texts above both functions drive the
 * status in fromEntry and the kind in badgeKind, so they must match the server's wording exactly.
 */
#include "models/sms_report_model.h"

#include "util/date_text.h"
#include "util/json_number.h"

#include <QDebug>
#include <QJsonArray>

namespace {

const QString kSent = QStringLiteral("ارسال شده");
const QString kApproved = QStringLiteral("تایید شده");
const QString kWaiting = QStringLiteral("در انتظار تایید");

}  // namespace

std::optional<SMSReportModel> SMSReportModel::fromEntry(const QJsonObject& entry, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<SMSReportModel> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    const QJsonValue text = entry.value(QStringLiteral("text"));
    const QJsonValue situation = entry.value(QStringLiteral("situation"));
    const QJsonValue date = entry.value(QStringLiteral("date"));
    if (!text.isString() || !situation.isString() || !date.isString()) {
        return fail(QStringLiteral("text, situation or date is not text"));
    }
    const std::optional<qint64> numbers =
        jsonnum::readWhole(entry.value(QStringLiteral("numbers")));
    if (!numbers) {
        return fail(QStringLiteral("numbers is not a whole number"));
    }
    const std::optional<datetext::DateNumbers> day =
        datetext::readDateNumbers(date.toString().split(QLatin1Char('-')));
    // A text that gave no numbers becomes a null QDate, so it and an impossible day such as
    // 2024-02-30 are both refused by the one validity check.
    const QDate gregorian = day ? QDate(day->year, day->month, day->day) : QDate();
    if (!gregorian.isValid()) {
        return fail(QStringLiteral("unreadable date"));
    }
    // An absent or null response is accepted and gives an empty recipient list; a value of another
    // kind rejects the entry.
    const QJsonValue response = entry.value(QStringLiteral("response"));
    if (!response.isUndefined() && !response.isNull() && !response.isArray()) {
        return fail(QStringLiteral("response is not a list"));
    }
    SMSReportModel model;
    model.message = text.toString();
    model.situation = situation.toString();
    model.date = datetext::writeJalali(gregorian);
    model.numbers = int(*numbers);
    model.recipients = response.toArray().toVariantList();
    // This is the entry's own "message" key, used only for the status; model.message was filled
    // from "text".
    const QString message = entry.value(QStringLiteral("message")).toString();
    if (model.situation == kApproved || model.situation == kSent) {
        model.status = kApproved;
    } else {
        model.status = message.isEmpty() ? kWaiting : message;
    }
    return model;
}

std::optional<QList<SMSReportModel>> SMSReportModel::listFrom(const QJsonObject& answer) {
    // Compares with the JSON boolean, so the number 1 or the text "true" does not count.
    if (answer.value(QStringLiteral("check")) != QJsonValue(true)) {
        return std::nullopt;
    }
    QList<SMSReportModel> list;
    for (const QJsonValue& item : answer.value(QStringLiteral("allReports")).toArray()) {
        QString error;
        const std::optional<SMSReportModel> model =
            SMSReportModel::fromEntry(item.toObject(), &error);
        // If the third of five entries fails, the first two are returned and the last two are not
        // read.
        if (!model) {
            qWarning().noquote() << "Error fetching SMS reports: " + error;
            break;
        }
        list.append(*model);
    }
    return list;
}

QString SMSReportModel::badgeKind(const QString& situation) {
    if (situation == kSent || situation == kApproved) {
        return QStringLiteral("ok");
    }
    return situation == kWaiting ? QStringLiteral("waiting") : QStringLiteral("failed");
}
