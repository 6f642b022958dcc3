#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "models/store_products.h"

// One unfinished invoice of the counter: an open tab or a parked invoice. Records are never
// changed in place by the counter; every save builds a new one.
class HeldInvoiceData {
public:
    QString id;
    QString title;
    QDateTime createdAt;
    QList<StoreProducts> items;
    QString customerName;
    QString customerPhone;
    QString customerAddress;
    qint64 customerId = 0;
    qint64 invoiceOff = 0;
    qint64 clubOff = 0;
    bool deptPricing = false;
    qint64 invoiceDebt = 0;
    qint64 allOrdersFinalPrice = 0;  // whole toman
    double allOrdersCount = 0;
    qint64 remindPrice = 0;  // whole toman
    QString note;
    // A tab whose sale went out and whose fate is not known yet: the sale's pay id and the
    // sequence number it was sent with (empty and 0 otherwise). A second send reuses the pay id.
    QString payId;
    qint64 sentSeqId = 0;
    // The discount and cash part fields held (see StoreProducts::quantityHold): their messages.
    std::optional<QString> invoiceOffHold;
    std::optional<QString> invoiceDebtHold;

    // The keys in the file's order ("items" last), as compact JSON text; "payId" and
    // "sentSeqId" are written only for a tab whose sale went out, the holds ("invoiceOffHold",
    // "invoiceDebtHold", a line's "quantityHold") only for a held field.
    QString toJson() const;
    // Reads leniently; fails (nullopt, reason in *error) only for a "createdAt" that is not text
    // or "items" that is not an array. A damaged line is dropped with a debug line.
    static std::optional<HeldInvoiceData> fromJson(const QJsonObject& json,
                                                   QString* error = nullptr);
    // The same record under another id and title, with fresh copies of its lines.
    HeldInvoiceData copyWith(const QString& newId, const QString& newTitle) const;
};

// A cart line as its file object, keys in the stored order.
QString storeProductHeldJson(const StoreProducts& line);

// The text a rebuilt line's quantity field shows: weighed lines their quantity as a real with at
// least one decimal ("2.75", "2.0"), other units its whole part ("3").
QString heldQuantityText(const StoreProducts& line);

// An independent copy of a cart line with its cart fields and the quantity field's text.
StoreProducts cloneStoreProduct(const StoreProducts& line);
