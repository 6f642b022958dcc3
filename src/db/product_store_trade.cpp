// The catalogue's worker reads: the best-sellers ranking and one product's trade (its sold lines
// and the lines of its product purchases), both over the whole store, so never on the UI thread.
#include "db/product_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "db/sold_line_fold.h"
#include "util/json_number.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

template <typename T>
ReadResult<T> failed(const QSqlQuery& query, const char* what) {
    const QString error = query.lastError().text();
    qWarning().noquote() << QStringLiteral("Error reading %1: ").arg(QLatin1String(what)) + error;
    return ReadResult<T>::failure(error);
}

// The lines of a stored purchase log: a list gives its objects; an object that is a line itself
// (it has "productId", "basePrice" or "productionPrice") is one line; any other object gives its
// object values; anything else, or text that is not JSON, gives none.
QList<QJsonObject> linesOf(const QString& text, bool* readable) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    QList<QJsonObject> lines;
    *readable = error.error == QJsonParseError::NoError;
    if (document.isArray()) {
        for (const QJsonValue& v : document.array()) {
            if (v.isObject()) {
                lines.append(v.toObject());
            }
        }
    } else if (document.isObject()) {
        const QJsonObject object = document.object();
        if (object.contains(QLatin1String("productId")) ||
            object.contains(QLatin1String("basePrice")) ||
            object.contains(QLatin1String("productionPrice"))) {
            lines.append(object);
        } else {
            for (const QJsonValue& v : object) {
                if (v.isObject()) {
                    lines.append(v.toObject());
                }
            }
        }
    }
    return lines;
}

// A line is of the product when its "productId" is that number, or that number written as text.
bool isOfProduct(const QJsonObject& line, qint64 productId) {
    const QJsonValue id = line.value(QLatin1String("productId"));
    if (id.isDouble()) {
        return id.toDouble() == double(productId);
    }
    if (id.isString()) {
        return id.toString() == QString::number(productId);
    }
    return false;
}

// A number of a line: a number as itself, a text read as a real (0 when it is none), else 0.
double lineNumber(const QJsonObject& line, const char* key) {
    const QJsonValue v = line.value(QLatin1String(key));
    if (v.isDouble()) {
        return v.toDouble();
    }
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

}  // namespace

ReadResult<QList<qint64>> ProductStore::readBestSellerRanking(QSqlDatabase connection,
                                                              const QString& search) {
    const SoldLinesCaughtUp caughtUp(connection);
    if (!caughtUp.ok()) {
        return ReadResult<QList<qint64>>::failure(caughtUp.error());
    }
    const QString trimmed = search.trimmed();
    const QString where =
        trimmed.isEmpty() ? QString() : QStringLiteral(" WHERE p.name LIKE ? ESCAPE '\\'");
    // The sums are read from the sold lines' date index, which holds every column they need:
    // walking it is a few times faster than visiting each line through the product index.
    // Without that index the same sums come from the table.
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    bool done = false;
    for (const QString& source : {QStringLiteral("SoldLines INDEXED BY idx_records_soldLines_date"),
                                  QStringLiteral("SoldLines")}) {
        done = query.prepare(
            QStringLiteral("SELECT p.id FROM StoreProducts AS p LEFT JOIN (SELECT productId, "
                           "SUM(quantity) AS sold FROM %1 GROUP BY productId) AS s "
                           "ON s.productId = p.id%2 ORDER BY COALESCE(s.sold, 0) DESC, p.id DESC")
                .arg(source, where));
        if (done) {
            break;
        }
    }
    if (done) {
        if (!trimmed.isEmpty()) {
            query.addBindValue(dbrecords::containsPattern(trimmed));
        }
        done = query.exec();
    }
    if (!done) {
        return failed<QList<qint64>>(query, "best sellers");
    }
    QList<qint64> ids;
    while (query.next()) {
        ids.append(query.value(0).toLongLong());
    }
    return ReadResult<QList<qint64>>::success(ids);
}

QFuture<ReadResult<QList<qint64>>> ProductStore::bestSellerRankingAsync(const QString& search) {
    return dbrecords::readOnWorker(_db, [search](QSqlDatabase connection) {
        return readBestSellerRanking(connection, search);
    });
}

ReadResult<ProductStore::ProductTrade> ProductStore::readProductTrade(QSqlDatabase connection,
                                                                      qint64 productId) {
    const SoldLinesCaughtUp caughtUp(connection);
    if (!caughtUp.ok()) {
        return ReadResult<ProductTrade>::failure(caughtUp.error());
    }
    ProductTrade trade;
    {
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        if (query.prepare(QStringLiteral("SELECT name FROM StoreProducts WHERE id = ? LIMIT 1"))) {
            query.addBindValue(productId);
            if (query.exec() && query.next()) {
                trade.name = query.value(0).isNull() ? QString() : query.value(0).toString();
            }
        }
        if (query.lastError().isValid()) {
            // The chart works on without its title.
            qWarning().noquote() << "Error fetching product name: " + query.lastError().text();
        }
    }
    {
        // The sold lines, newest invoice first; the unit price is the line's own "basePrice".
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        bool done = query.prepare(QStringLiteral(
            "SELECT s.date, s.quantity, s.amount, "
            "json_extract(i.allOrders, '$[' || s.line || '].basePrice') "
            "FROM SoldLines AS s LEFT JOIN StoreMainInvoices AS i ON i.id = s.invoiceId "
            "WHERE s.productId = ? ORDER BY s.invoiceId DESC, s.line ASC"));
        if (done) {
            query.addBindValue(productId);
            done = query.exec();
        }
        if (!done) {
            return failed<ProductTrade>(query, "the product's sales");
        }
        while (query.next()) {
            const double count = query.value(1).toDouble();
            const double amount = query.value(2).toDouble();
            const double price =
                count != 0.0 ? amount / count : jsonnum::realOr(query.value(3), 0.0);
            trade.sales.append({query.value(0).toString(), count, price});
        }
    }
    {
        // Purchases of products only: a raw-material purchase ("init") may carry a line whose
        // id collides with this product's.
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        bool done = query.prepare(QStringLiteral(
            "SELECT addedDate, allLogs FROM StoreCheck WHERE COALESCE(checkType, 'main') = 'main' "
            "ORDER BY rowid"));
        if (done) {
            done = query.exec();
        }
        if (!done) {
            return failed<ProductTrade>(query, "the product's purchases");
        }
        while (query.next()) {
            bool readable = false;
            const QList<QJsonObject> lines = linesOf(query.value(1).toString(), &readable);
            if (!readable) {
                ++trade.unreadable;
                continue;
            }
            const QString date = query.value(0).toString();
            for (const QJsonObject& line : lines) {
                if (isOfProduct(line, productId)) {
                    trade.purchases.append(
                        {date, lineNumber(line, "count"), lineNumber(line, "productionPrice")});
                }
            }
        }
    }
    return ReadResult<ProductTrade>::success(trade);
}

QFuture<ReadResult<ProductStore::ProductTrade>> ProductStore::getProductTradeAsync(
    qint64 productId) {
    return dbrecords::readOnWorker(_db, [productId](QSqlDatabase connection) {
        return readProductTrade(connection, productId);
    });
}
