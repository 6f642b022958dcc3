#pragma once

#include "server/http_routes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The store's books as the double keeps them (its answers' memory of a store, see
// broadcast_answers and store_keeping_answers), read three ways: the read-only route a test or a
// person checks a day with, the download a device signing in later gets, and the device numbers
// the code check gives out.
namespace testserver {

// GET "double/books" lists every store the double holds, keyed by store id; GET
// "double/books/<store id>" one store: "invoices" (each registered sale with its "payId", "phone",
// "lines", discounts, cash part, credit flag, device code, date and time), "deletedInvoices",
// "transactions" (debts, part payments, settlements, documents booked since the double started),
// "debts" by phone (debts less every payment and document, those the store was downloaded with
// included), "openDebts" (what each credit sale still owes, the store's own rows' too), "purchases"
// and "materialPurchases" (lines by purchase id), "stock" and "materialStock" (count by id),
// "clubCredit" by phone, "cardReader" (the "sendToPos" and "printInPos" messages) and "devices"
// (device id -> number). Nothing is changed by reading.
HttpRoute booksRoute();

// One store's books as the route gives them.
QJsonObject storeBooks(const QVariantMap& storeMemory);

// A device's number in the store: the account's own number for the first device that signs in,
// one above the highest given for every other; the same device keeps its number. Its code is
// "DV" and the number, the form the store's own invoices carry.
struct DeviceNumber {
    qint64 number = 0;
    QString code;
};
DeviceNumber numberDevice(QVariantMap& storeMemory, const QString& deviceId, qint64 firstNumber);
std::optional<DeviceNumber> deviceNumberOf(const QVariantMap& storeMemory, const QString& deviceId);

// The download rows of one kind as the store stands now: the fixture's rows with the counts,
// prices and credit the double keeps, without deleted products and sales, and with what was
// added since (products, raw materials, customers, registered sales, booked transactions), then
// every other change the day's broadcasts made to any kind (download_rows.h).
QJsonArray rowsNow(const QString& syncType, const QJsonArray& fixtureRows,
                   const QVariantMap& storeMemory);

}  // namespace testserver
