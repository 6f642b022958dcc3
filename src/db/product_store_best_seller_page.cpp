// A page of the catalogue in best-seller order, filtered like the other product pages.
#include "db/product_store.h"

#include "db/db.h"

#include "db/db_record_helpers.h"
#include "db/sold_line_fold.h"

#include <QSqlError>
#include <QSqlQuery>

// Ranks product ids by units sold and returns one page of them, optionally narrowed by name and
// category. Conditions and their values are collected in step, so the positional placeholders line
// up. A failed catch-up, prepare or exec returns a failure, so a successful empty list means no
// product falls on that page.
ReadResult<QList<qint64>> ProductStore::readBestSellerPage(QSqlDatabase connection,
                                                           const QString& search,
                                                           const std::optional<QString>& category,
                                                           int limit, int offset) {
    const SoldLinesCaughtUp caughtUp(connection);
    if (!caughtUp.ok()) {
        return ReadResult<QList<qint64>>::failure(caughtUp.error());
    }
    const QString trimmed = search.trimmed();
    QStringList conditions;
    QVariantList values;
    if (!trimmed.isEmpty()) {
        conditions << QStringLiteral("p.name LIKE ? ESCAPE '\\'");
        values << dbrecords::containsPattern(trimmed);
    }
    // An empty but present category still filters, on p.category = ''; only nullopt lifts the
    // condition.
    if (category) {
        conditions << QStringLiteral("p.category = ?");
        values << *category;
    }
    // Appended last because LIMIT and OFFSET follow the WHERE placeholders.
    values << dbrecords::pageSize(limit) << dbrecords::pageOffset(offset);
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND ");
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    // The LEFT JOIN keeps products without a totals row, ranked as 0 units. The id breaks ties, so
    // equal sellers keep one order across pages: ids 7 and 9 with 3 units each give 9, then 7.
    bool done = query.prepare(
        QStringLiteral("SELECT p.id FROM StoreProducts AS p LEFT JOIN SoldProductTotals AS t ON "
                       "t.productId = p.id%1 ORDER BY COALESCE(t.units, 0) DESC, p.id DESC "
                       "LIMIT ? OFFSET ?")
            .arg(where));
    if (done) {
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        done = query.exec();
    }
    if (!done) {
        const QString error = query.lastError().text();
        qWarning().noquote() << QStringLiteral("Error reading best-seller page: ") + error;
        return ReadResult<QList<qint64>>::failure(error);
    }
    QList<qint64> ids;
    while (query.next()) {
        ids.append(query.value(0).toLongLong());
    }
    return ReadResult<QList<qint64>>::success(ids);
}

QFuture<ReadResult<QList<qint64>>> ProductStore::bestSellerPageAsync(
    const QString& search, const std::optional<QString>& category, int limit, int offset) {
    // Captures by value, since the caller's references may be gone when the worker runs.
    return dbrecords::readOnWorker(_db, [=](QSqlDatabase connection) {
        return readBestSellerPage(connection, search, category, limit, offset);
    });
}
