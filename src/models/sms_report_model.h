#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// One group SMS batch as the server's report lists it.
class SMSReportModel {
public:
    QString message;          // the text sent
    QString date;             // Jalali "1403/01/01"
    QString situation;        // as the server gives it
    QString status;           // the overall status shown in the details
    int numbers = 0;          // how many phones it went to
    QVariantList recipients;  // maps with "receptor", "statustext" and "cost" (rial)

    // One entry of "allReports"; nothing (and `error` set) when a field is missing or of the
    // wrong kind, or the date is not three whole numbers.
    static std::optional<SMSReportModel> fromEntry(const QJsonObject& entry,
                                                   QString* error = nullptr);
    // The batches of an answer, in its order. With "check" not true, nothing (the page keeps
    // what it shows). A malformed entry ends the list there: the batches before it are kept.
    static std::optional<QList<SMSReportModel>> listFrom(const QJsonObject& answer);

    // The badge's kind: "ok" for "ارسال شده" and "تایید شده", "waiting" for "در انتظار تایید",
    // "failed" for anything else.
    static QString badgeKind(const QString& situation);
};
