#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

class QSqlQuery;

// Reads the rows of a dated table that can fall within a span of days: through the date index
// for the rows whose date is written the usual way ("2025-03-07..."), plus the rows of the span's
// Gregorian and Jalali years written in another form (Jalali, unpadded, "/"), which the caller
// reads by the stored-date rule. Without a span every row is read. `select` is a fixed column
// list whose first column is the date; `where` an optional fixed condition. Throws
// std::runtime_error when a read fails. The area reads of src/db build on it; the services read
// through them and get plain rows.
namespace periodrows {

struct Days {
    QDate first;
    QDate last;
};

void forEachRow(QSqlDatabase db, const QString& table, const QString& select,
                const std::optional<Days>& days, const std::function<void(const QSqlQuery&)>& row,
                const QString& where = {});

// Runs one statement on `db` with `values` bound in order and hands each row to `row`; throws
// std::runtime_error when it fails. `sql` is a fixed text.
void runEach(QSqlDatabase db, const QString& sql, const QVariantList& values,
             const std::function<void(const QSqlQuery&)>& row);

// The lines of a stored invoice: a JSON list (or nothing), its object items only.
QList<QJsonObject> invoiceLines(const QVariant& allOrders);

}  // namespace periodrows
