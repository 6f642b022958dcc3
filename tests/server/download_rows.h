#pragma once

#include <QDate>
#include <QJsonArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The first download's rows as the store stands now, for the kinds whose rows the double's other
// memories (stock, prices, sales, transactions, club credit) do not already follow: each
// numbered broadcast the double sends is read here as the rows it adds, changes or removes, in
// the download's own form and names, so a device that signs in later downloads what the devices
// that followed the broadcasts hold.
namespace testserver {

// Takes one numbered broadcast (an answer or one a test put in) into the store's row changes,
// and the queue number it gave out into the store's last number.
void followInDownload(QVariantMap& storeMemory, const QVariantMap& broadcast);

// The rows of one download kind with every change followed so far applied, in order: a row put
// (added or replaced whole), a row's columns changed, a row removed. A kind nothing changed is
// `rows` as given.
QJsonArray withChanges(const QString& syncType, const QJsonArray& rows,
                       const QVariantMap& storeMemory);

// The store's queue as it starts: its daily reset time (the one its devices read) and its last
// number, the larger of the number its summary names and the numbers of its open table orders
// and of its sales of the current daily cycle.
void rememberStartingTurn(QVariantMap& storeMemory, const QJsonValue& summaryTurn,
                          const QJsonArray& sales, const QJsonArray& openOrders,
                          const QString& resetTime);

// The last queue number the store gave out since the queue's last reset, the daily one or
// "resetTurn" (a counter's, an upload's or a table order's, open ones included; 0 after a reset),
// or `fallback` when the store gave none out since the double started.
QJsonValue lastTurn(const QVariantMap& storeMemory, const QJsonValue& fallback);

// The daily reset time the store set during the day ("updateTurnResetTime"), none while it kept
// the one it started with.
std::optional<QString> turnResetTime(const QVariantMap& storeMemory);

}  // namespace testserver
