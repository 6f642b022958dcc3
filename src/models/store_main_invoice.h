#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The lenient value converters shared by the invoice and customer readers: they never fail.
namespace rowvalue {
// null 0.0; a number as a real; numeric text parsed; anything else 0.0.
double toDouble(const QVariant& value);
// true for 1 (integer or real), for the text "1", for any text that is "true" in lower case,
// and for the boolean true; false otherwise.
bool toBool(const QVariant& value);
}  // namespace rowvalue

// A stored sale: one row of StoreMainInvoices with its lines as JSON text.
class StoreMainInvoice {
public:
    qint64 id = 0;
    qint64 seqId = 0;  // per-device sequence number; the column is text
    qint64 off = 0;
    qint64 clubOff = 0;
    QString phone;
    QString date;  // Gregorian "YYYY-MM-DD"
    QString time;
    QString allOrders;  // JSON list of lines
    qint64 debt = 0;
    bool hasDebt = false;
    double finalPrice = 0.0;
    double remindPrice = 0.0;
    bool selected = false;
    QString paymentItems;  // local payment id while unregistered, else JSON of the payment items
    bool isRegistered = true;
    QString deviceCode;
    qint64 turn = 0;

    // The seventeen values keyed by column name as the wire and the first download carry them:
    // integers as integers, the two amounts as reals, flags as booleans.
    QJsonObject toJson() const;
    // The same values as a table row: flags as 1/0, seqId as its decimal text, date zero-padded.
    QVariantMap toMap() const;

    // The careful reader (reads by payment id and by registration state): fails when "id",
    // "off", "clubOff", "debt" or one of the texts "time", "date", "phone", "allOrders" is
    // missing or unusable. Numbers are read tolerantly: numeric text, integers and reals alike.
    static std::optional<StoreMainInvoice> fromJson(const QVariantMap& map,
                                                    QString* error = nullptr);
    static std::optional<StoreMainInvoice> fromJson(const QJsonObject& json,
                                                    QString* error = nullptr);
    // The lenient row reader: never fails on a value (rowvalue converters, missing texts empty).
    static StoreMainInvoice fromMap(const QVariantMap& map);

    // The stored totals have one rule each, whoever writes the row (this device's sale, another
    // device's broadcast, the first download): `finalPrice` is the lines at list price (each
    // "basePrice" times "count", exact to the millionth), `debt` the part paid, and
    // `remindPrice` what is left of that on a credit sale (0 on any other). The payments' SQL
    // keeps `remindPrice` by the same rule (SaleInvoiceStore).
    static double remindFor(double finalPrice, qint64 debt, bool hasDebt);
};
