#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A purchase invoice from a supplier with the cheque or debt recorded against it (one StoreCheck
// row). Its lines and totals live only in allLogs.
class StoreCheck {
public:
    // isPassed: the state of the cheque or debt.
    static constexpr qint64 kNone = 0;
    static constexpr qint64 kOpen = 1;
    static constexpr qint64 kPaid = 11;

    qint64 id = 0;
    qint64 storeProviderId = 0;
    qint64 price = 0;  // the cheque or debt amount
    QString factorCode;
    QString code;
    QString description;
    QString date;                                // due date, Gregorian "YYYY/MM/DD"
    QString checkType = QStringLiteral("main");  // "main" products, "init" raw materials
    QString allLogs;                             // JSON list of lines
    QString addedDate;
    qint64 isPassed = kNone;
    std::optional<double> finalPrice;  // computed by the screens; not stored by addStoreCheck

    // Twelve keys; "finalPrice" is null when absent.
    QVariantMap toMap() const;
    QJsonObject toJson() const;

    // Fails when one of the eleven stored fields is missing or unusable; numbers are read
    // tolerantly. "finalPrice" null or missing gives an absent total.
    static std::optional<StoreCheck> fromMap(const QVariantMap& map, QString* error = nullptr);
};
