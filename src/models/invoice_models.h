#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The summary of an order the store placed with a supplier through the server (one
// InvoiceModels row).
class InvoiceModels {
public:
    // The states, in the order the supplier-order screens list them.
    static const QString kWaiting;     // "در انتظار تایید"
    static const QString kApproved;    // "تایید شده فروشگاه"
    static const QString kProcessing;  // "در حال پردازش"
    static const QString kSending;     // "در حال ارسال"
    static const QString kReceived;    // "دریافت شده"
    static const QString kCancelled;   // "لغو شده"

    qint64 id = 0;
    QString logo;
    QString firstProduct;
    QString provider;
    qint64 finalPrice = 0;
    QString date;  // Gregorian "YYYY-MM-DD"
    qint64 payedPrice = 0;
    qint64 remindedPrice = 0;
    QString referenceId;
    QString cancelText;
    QString situation;

    QVariantMap toMap() const;
    QJsonObject toJson() const;

    // Fails only when "id" is missing or unusable: the table allows nulls in every other column,
    // and a null there reads as "" or 0 rather than costing the whole list of orders.
    static std::optional<InvoiceModels> fromMap(const QVariantMap& map, QString* error = nullptr);
};
