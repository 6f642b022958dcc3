#include "db/kept_sales_store.h"

#include "db/db.h"
#include "db/product_store.h"
#include "db/sent_sale_match.h"
#include "util/json_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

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

namespace {

// The kept row as it was stored, or nothing when its text is no JSON object with the sale's id
// and lines (a row cut short or written by hand): such an entry stays aside, never an empty
// sale.
std::optional<QVariantMap> readKeptRow(const QString& text) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    QVariantMap row = document.object().toVariantMap();
    for (auto it = row.begin(); it != row.end();) {
        it = it.value().isNull() ? row.erase(it) : std::next(it);
    }
    if (!row.contains(QStringLiteral("id")) || !row.contains(QStringLiteral("allOrders"))) {
        return std::nullopt;
    }
    return row;
}

// Lowers the stock by the sale's lines as a sale stored offline does (never below 0; a product
// the store no longer has is passed over).
bool takeStock(DB& db, const QString& linesText) {
    const QJsonArray lines = QJsonDocument::fromJson(linesText.toUtf8()).array();
    for (const QJsonValue& value : lines) {
        const QJsonObject line = value.toObject();
        const qint64 productId = jsonnum::intOr(line.value(QStringLiteral("productId")), 0);
        const double count = jsonnum::realOr(line.value(QStringLiteral("count")), 0.0);
        if (productId == 0 || count <= 0) {
            continue;
        }
        bool read = false;
        const std::optional<double> stock = ProductStore(db).getProductCount(productId, &read);
        if (!read) {
            return false;
        }
        if (stock &&
            !ProductStore(db).updateProductCount(productId, std::max(0.0, *stock - count))) {
            return false;
        }
    }
    return true;
}

}  // namespace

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
            QStringLiteral(
                "SELECT id, payId, invoice FROM KeptSales WHERE accountId = ? ORDER BY id"),
            {accountId}, &ok);
        if (!ok) {
            return false;
        }
        for (const QVariantMap& entry : kept) {
            const std::optional<QVariantMap> read =
                readKeptRow(entry.value(QStringLiteral("invoice")).toString());
            if (!read) {
                qWarning("KeptSales: entry %lld does not read; it stays aside",
                         entry.value(QStringLiteral("id")).toLongLong());
                continue;
            }
            QVariantMap row = *read;
            const QString payId = row.value(QStringLiteral("paymentItems")).toString();
            // The store holds it already: put back by a restore cut short and tried again (under
            // its pay id), or registered by the server before the download, whose row keeps no
            // pay id: found as the counter finds a sale it sent.
            bool held = !payId.isEmpty() &&
                        _db.selectFirst(QStringLiteral("SELECT 1 FROM StoreMainInvoices WHERE "
                                                       "paymentItems = ? LIMIT 1"),
                                        {payId}, &ok)
                            .has_value();
            if (!ok) {
                return false;
            }
            const qint64 seqId = jsonnum::intOr(row.value(QStringLiteral("seqId")));
            if (!held && seqId > 0) {
                held =
                    sentsale::find(
                        _db, row.value(QStringLiteral("deviceCode")).toString(), seqId,
                        sentsale::quantitiesOf(row.value(QStringLiteral("allOrders")).toString()),
                        &ok)
                        .has_value();
                if (!ok) {
                    return false;
                }
            }
            if (!held) {
                row.insert(QStringLiteral("isRegistered"), 0);
                // The local id is far above the server's; another sale may have taken it.
                qint64 id = row.value(QStringLiteral("id")).toLongLong();
                while (_db.selectFirst(
                    QStringLiteral("SELECT 1 FROM StoreMainInvoices WHERE id = ?"), {id}, &ok)) {
                    ++id;
                }
                if (!ok) {
                    return false;
                }
                row.insert(QStringLiteral("id"), id);
                // Back among the unsent sales it takes its stock again: the download brought
                // the server's stock, which does not know it yet.
                if (!_db.insertMap(QStringLiteral("StoreMainInvoices"), row).ok ||
                    !takeStock(_db, row.value(QStringLiteral("allOrders")).toString())) {
                    return false;
                }
            }
            if (!_db.exec(QStringLiteral("DELETE FROM KeptSales WHERE id = ?"),
                          {entry.value(QStringLiteral("id"))})) {
                return false;
            }
        }
        return true;
    });
}

ReadResult<int> KeptSalesStore::unreadOf(qint64 accountId) {
    if (!createTable()) {
        return ReadResult<int>::failure(_db.lastError());
    }
    bool ok = false;
    const QVariant count = _db.selectValue(
        QStringLiteral("SELECT COUNT(*) FROM KeptSales WHERE accountId = ?"), {accountId}, &ok);
    return ok ? ReadResult<int>::success(count.toInt()) : ReadResult<int>::failure(_db.lastError());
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
