/*
 * Saves a device's settings as JSON text in the table ResetDeviceSettings, one row per account,
 * and later writes them back. keep copies Settings row 1 and a few columns of the lowest Users
 * row; restoreFor merges that copy into the current rows and then deletes it. The methods open no
 * transaction themselves, so the caller must wrap keep and restoreFor in one if their steps are to
 * hold together.
 */
#include "db/reset_device_store.h"

#include "db/db.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString jsonText(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object gives an empty map, from which restoreFor then takes no column.
QVariantMap mapOf(const QVariant& text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object().toVariantMap();
}

}  // namespace

ResetDeviceStore::ResetDeviceStore(DB& db) : _db(db) {}

bool ResetDeviceStore::createTable() {
    return _db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS ResetDeviceSettings (accountId INTEGER "
                       "PRIMARY KEY, settings TEXT NOT NULL, account TEXT NOT NULL)"));
}

// accountId is the primary key and the write is INSERT OR REPLACE, so keeping again overwrites the
// account's earlier copy instead of adding a second.
bool ResetDeviceStore::keep() {
    if (!createTable()) {
        return false;
    }
    bool ok = false;
    const std::optional<QVariantMap> account = _db.selectFirst(
        QStringLiteral("SELECT id, latitude, longitude, lastClubDate FROM Users ORDER BY id "
                       "LIMIT 1"),
        {}, &ok);
    if (!ok) {
        return false;
    }
    const std::optional<QVariantMap> settings =
        _db.selectFirst(QStringLiteral("SELECT * FROM Settings WHERE id = 1"), {}, &ok);
    if (!ok) {
        return false;
    }
    // Having nothing to keep is a success; only a failed read or write returns false.
    if (!account || !settings) {
        return true;
    }
    QVariantMap place = *account;
    // take also removes the id from the map: it becomes the row's key and stays out of the JSON.
    const QVariant accountId = place.take(QStringLiteral("id"));
    return _db.exec(QStringLiteral("INSERT OR REPLACE INTO ResetDeviceSettings (accountId, "
                                   "settings, account) VALUES (?, ?, ?)"),
                    {accountId, jsonText(*settings), jsonText(place)});
}

bool ResetDeviceStore::isKeptForSignedIn() {
    // Asked at every clearing: the table is not made for the question.
    bool ok = false;
    // sqlite_master is asked first because a SELECT on a table that does not exist is an SQL
    // error.
    const QVariant made = _db.selectValue(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = "
                       "'ResetDeviceSettings'"),
        {}, &ok);
    if (!ok || made.toInt() == 0) {
        return false;
    }
    const QVariant kept = _db.selectValue(
        QStringLiteral("SELECT COUNT(*) FROM ResetDeviceSettings WHERE accountId = (SELECT id "
                       "FROM Users ORDER BY id LIMIT 1)"),
        {}, &ok);
    return ok && kept.toInt() > 0;
}

// Creating the table first lets the DELETE succeed even if nothing was ever kept.
bool ResetDeviceStore::forgetForSignedIn() {
    return createTable() &&
           _db.exec(QStringLiteral("DELETE FROM ResetDeviceSettings WHERE accountId = (SELECT id "
                                   "FROM Users ORDER BY id LIMIT 1)"));
}

// Each failure returns before the final DELETE, so the copy is still there for another try.
bool ResetDeviceStore::restoreFor(qint64 accountId) {
    if (!createTable()) {
        return false;
    }
    bool ok = false;
    const std::optional<QVariantMap> kept = _db.selectFirst(
        QStringLiteral("SELECT settings, account FROM ResetDeviceSettings WHERE accountId = ?"),
        {accountId}, &ok);
    if (!ok) {
        return false;
    }
    if (!kept) {
        return true;
    }
    const std::optional<QVariantMap> now =
        _db.selectFirst(QStringLiteral("SELECT * FROM Settings WHERE id = 1"), {}, &ok);
    if (!ok) {
        return false;
    }
    if (now) {
        // Only the row's own columns, each with a value (every column takes no NULL). The
        // queue's number and its cycle are the store's, which the download has just written:
        // the copy's were this device's when it was kept, before any reset since.
        const QVariantMap settings = mapOf(kept->value(QStringLiteral("settings")));
        QVariantMap columns;
        // The loop runs over the columns the table has now. A key found only in the copy is never
        // named in the update, and a column the copy does not know keeps its present value.
        // Missing keys and JSON nulls are both passed over.
        for (auto it = now->cbegin(); it != now->cend(); ++it) {
            const QVariant value = settings.value(it.key());
            if (it.key() != QLatin1String("id") && it.key() != QLatin1String("currentTurn") &&
                it.key() != QLatin1String("lastTurnResetDate") && value.isValid() &&
                !value.isNull()) {
                columns.insert(it.key(), value);
            }
        }
        // With no column to set there is no update to run, and the restore goes on to the account
        // row.
        if (!columns.isEmpty() &&
            !_db.updateMap(QStringLiteral("Settings"), columns, QStringLiteral("id = 1"), {}).ok) {
            return false;
        }
    }
    const QVariantMap place = mapOf(kept->value(QStringLiteral("account")));
    QVariantMap columns;
    for (const char* name : {"latitude", "longitude", "lastClubDate"}) {
        const QVariant value = place.value(QLatin1String(name));
        if (value.isValid() && !value.isNull()) {
            columns.insert(QLatin1String(name), value);
        }
    }
    if (!columns.isEmpty() &&
        !_db.updateMap(QStringLiteral("Users"), columns, QStringLiteral("id = ?"), {accountId})
             .ok) {
        return false;
    }
    // Comes last, once both rows have been written, since the copy is the only source of these
    // values.
    return _db.exec(QStringLiteral("DELETE FROM ResetDeviceSettings WHERE accountId = ?"),
                    {accountId});
}
