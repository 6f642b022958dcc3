#include "db/kept_sales_store.h"

#include "db/db.h"

#include <QJsonDocument>
#include <QJsonObject>

// Unsent sales of a store this device was signed out of, kept whole (the row as JSON) under
// their account until it signs in here again.

KeptSalesStore::KeptSalesStore(DB& db) : _db(db) {}

bool KeptSalesStore::createTable() {
    return _db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS KeptSales (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, accountId INTEGER NOT NULL, storeName TEXT NOT NULL "
                       "DEFAULT '', storePhone TEXT NOT NULL DEFAULT '', payId TEXT NOT NULL "
                       "DEFAULT '', invoice TEXT NOT NULL)"));
}

bool KeptSalesStore::keepUnsent() {
    if (!createTable()) {
        return false;
    }
    bool ok = false;
    const QList<QVariantMap> unsent = _db.selectRows(
        QStringLiteral("SELECT * FROM StoreMainInvoices WHERE isRegistered = 0 ORDER BY id"), {},
        &ok);
    if (!ok) {
        return false;
    }
    if (unsent.isEmpty()) {
        return true;
    }
    const std::optional<QVariantMap> account = _db.selectFirst(
        QStringLiteral("SELECT id, name, userName FROM Users ORDER BY id LIMIT 1"), {}, &ok);
    if (!ok) {
        return false;
    }
    const QVariantMap store = account.value_or(QVariantMap());
    for (const QVariantMap& row : unsent) {
        const QByteArray invoice =
            QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact);
        if (!_db.exec(QStringLiteral("INSERT INTO KeptSales (accountId, storeName, storePhone, "
                                     "payId, invoice) VALUES (?, ?, ?, ?, ?)"),
                      {store.value(QStringLiteral("id"), 0).toLongLong(),
                       store.value(QStringLiteral("name")).toString(),
                       store.value(QStringLiteral("userName")).toString(),
                       row.value(QStringLiteral("paymentItems")).toString(),
                       QString::fromUtf8(invoice)})) {
            return false;
        }
    }
    return _db.exec(QStringLiteral("DELETE FROM StoreMainInvoices WHERE isRegistered = 0"));
}

bool KeptSalesStore::restoreFor(qint64 accountId) {
    if (accountId <= 0) {
        return true;  // sales of an unknown account go to no store
    }
    return _db.transaction([&] {
        if (!createTable()) {
            return false;
        }
        bool ok = false;
        const QList<QVariantMap> kept = _db.selectRows(
            QStringLiteral("SELECT payId, invoice FROM KeptSales WHERE accountId = ? ORDER BY id"),
            {accountId}, &ok);
        if (!ok) {
            return false;
        }
        for (const QVariantMap& entry : kept) {
            const QString payId = entry.value(QStringLiteral("payId")).toString();
            // Put back already (a restore cut short by a failed sign-in, then tried again).
            if (!payId.isEmpty() &&
                _db.selectFirst(QStringLiteral("SELECT 1 FROM StoreMainInvoices WHERE "
                                               "paymentItems = ? AND isRegistered = 0"),
                                {payId}, &ok)) {
                continue;
            }
            if (!ok) {
                return false;
            }
            QVariantMap row =
                QJsonDocument::fromJson(entry.value(QStringLiteral("invoice")).toString().toUtf8())
                    .object()
                    .toVariantMap();
            for (auto it = row.begin(); it != row.end();) {
                it = it.value().isNull() ? row.erase(it) : std::next(it);
            }
            row.insert(QStringLiteral("isRegistered"), 0);
            // The local id is far above the server's; another sale may have taken it meanwhile.
            qint64 id = row.value(QStringLiteral("id")).toLongLong();
            while (_db.selectFirst(QStringLiteral("SELECT 1 FROM StoreMainInvoices WHERE id = ?"),
                                   {id}, &ok)) {
                ++id;
            }
            if (!ok) {
                return false;
            }
            row.insert(QStringLiteral("id"), id);
            if (!_db.insertMap(QStringLiteral("StoreMainInvoices"), row).ok) {
                return false;
            }
        }
        return _db.exec(QStringLiteral("DELETE FROM KeptSales WHERE accountId = ?"), {accountId});
    });
}

ReadResult<QList<KeptSalesStore::WaitingStore>> KeptSalesStore::waitingOtherThan(qint64 accountId) {
    using Result = ReadResult<QList<WaitingStore>>;
    if (!createTable()) {
        return Result::failure(_db.lastError());
    }
    bool ok = false;
    const QList<QVariantMap> rows = _db.selectRows(
        QStringLiteral("SELECT accountId, MAX(storeName) AS storeName, MAX(storePhone) AS "
                       "storePhone, COUNT(*) AS count FROM KeptSales WHERE accountId != ? GROUP "
                       "BY accountId ORDER BY MIN(id)"),
        {accountId}, &ok);
    if (!ok) {
        return Result::failure(_db.lastError());
    }
    QList<WaitingStore> stores;
    for (const QVariantMap& row : rows) {
        stores.append({row.value(QStringLiteral("accountId")).toLongLong(),
                       row.value(QStringLiteral("storeName")).toString(),
                       row.value(QStringLiteral("storePhone")).toString(),
                       row.value(QStringLiteral("count")).toInt()});
    }
    return Result::success(std::move(stores));
}
