#pragma once

#include "db/sqlite_api.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The statements and writers of the sold lines shared by their full build (db_sold_lines.cpp) and
// their fold (sold_line_fold.cpp), so both make the rows the invoice triggers would make.
namespace soldlinesql {

// One statement on `connection`; on failure *error says why.
bool execOn(QSqlDatabase connection, const QString& sql, const QVariantList& values,
            QString* error);

// The whole units of a line of `quantity` (an SQL expression) as the best-seller count takes them.
QString unitsOf(const QString& quantity);
// The amount of a line of `quantity` at `price` (SQL expressions), as the rows hold it.
QString lineGrossOf(const QString& quantity, const QString& price);
// The sold lines (invoiceId, line, productId, quantity, amount, date) of the invoices `source`
// gives (columns id, date, allOrders, as alias i), read by SQL.
QString soldLinesSelect(const QString& source);
QString insertSoldLines(const QString& source);
// The triggers that note written invoices and keep the product totals.
QStringList soldLineTriggers();
// The statements that make the indexes of SoldLines, and their names.
QStringList soldLinesIndexes();
QStringList soldLinesIndexNames();

// The units sold and the lines of each product (SoldProductTotals), summed while the lines are
// written: a grouping of millions of lines afterwards cost seconds.
class SoldTotals {
public:
    // Adds a line of `quantity` as stored (a REAL) the way unitsOf() counts it; false when the
    // sum leaves 64 bits, where SQL's SUM fails too.
    bool add(qint64 productId, double quantity);
    // Inserts the totals into an empty table, or (`adding`) adds them to the rows there.
    bool write(const SqliteApi& api, void* db, bool adding = false) const;
    bool isEmpty() const { return _totals.isEmpty(); }

private:
    struct Total {
        qint64 units = 0;
        qint64 lines = 0;
    };
    QHash<qint64, Total> _totals;
};

// The lines of the invoices `select` gives (columns id, date, allOrders) in a plain form, read in
// C++ through SQLite's own functions (a QSqlQuery per line cost more than the rest of the build);
// the ids of the others go to `others`. `totals` (none where the triggers keep them) adds up
// each product's lines.
bool fillPlainSoldLines(const SqliteApi& api, void* db, const QByteArray& select,
                        SoldTotals* totals, QList<qint64>* others, QString* error);

}  // namespace soldlinesql
