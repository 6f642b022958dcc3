#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// What the double's sign-in answers read of a store beyond its download: its profile as the day
// edited it ("editStoreProfile": name, kind, province, city, area, address, manager and map
// position), its logo as last uploaded, and its supplier orders as last announced.
namespace testserver {

// Takes a numbered broadcast into the store's profile and supplier orders.
void followInAccount(QVariantMap& storeMemory, const QVariantMap& broadcast);

// The code check's account values as the store stands: the fixture's, with the day's profile
// edits over them (the position as "lat" and "lan", as the profile sends it).
QJsonObject accountNow(const QJsonObject& account, const QVariantMap& storeMemory);

// The logo the store uploaded last ("/media/logos/..."), none before its first upload.
void keepLogo(QVariantMap& storeMemory, const QString& path);
std::optional<QString> logoOf(const QVariantMap& storeMemory);

// Each supplier order as last announced ("addNewProviderOrder"), by id, oldest id first; an
// order whose last line the store removed is no longer among them.
QList<QVariantMap> supplierOrdersNow(const QVariantMap& storeMemory);
void dropSupplierOrder(QVariantMap& storeMemory, qint64 invoiceId);

}  // namespace testserver
