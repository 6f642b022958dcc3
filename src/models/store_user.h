#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A customer (one StoreUsers row), known by phone: invoices and transactions carry the phone.
class StoreUser {
public:
    qint64 id = 0;
    qint64 seqId = 0;  // number within the store from 1; 0 means not numbered yet
    QString name;
    QString phone;
    QString address;
    bool selected = true;           // ticked as an SMS recipient
    std::optional<qint64> lottery;  // club credit in toman

    // Keys "id", "seqId", "name", "phone", "address", "selected" (1/0), "lottery" (0 when
    // absent): the row insertStoreUser writes.
    QVariantMap toMap() const;
    QJsonObject toJson() const;

    // Never fails: missing or null numbers read 0 and texts "". `selected` is true only for 1;
    // a null or missing one reads as selectedWhenNull (the paged list reads it as true, the
    // single look-ups as false). The club credit is kept when the map has it, so a customer read
    // and written back keeps its credit.
    static StoreUser fromMap(const QVariantMap& map, bool selectedWhenNull = true);
    static StoreUser fromJson(const QJsonObject& json);
};
