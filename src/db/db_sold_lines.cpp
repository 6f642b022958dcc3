// The sold lines: one row per line of every stored sale invoice (SoldLines) and the units sold
// per product (SoldProductTotals), derived from StoreMainInvoices.allOrders. SQLite's own triggers
// keep both in step with the invoice table, so no write path (broadcasts, the first download,
// offline sales, clearing, a tool on the file) can leave them behind; best sellers, the buyers of
// a product and the sales of a date range read them instead of parsing every invoice's lines.
#include "db/db.h"

#include "db/db_record_helpers.h"
#include "models/record_fields.h"

#include <QDebug>
#include <QSqlQuery>

#include <iterator>

namespace {

// Every object the sold lines are made of. When one is missing (a file from before the sold
// lines, or one that lost a part), all of them are made again from the invoices.
const char* const kSoldLineObjects[] = {
    "SoldLines",
    "SoldProductTotals",
    "soldLines_afterInvoiceInsert",
    "soldLines_afterInvoiceUpdate",
    "soldLines_afterInvoiceDelete",
    "soldProductTotals_afterLineInsert",
    "soldProductTotals_afterLineDelete",
};

const char* const kSoldLineTables[] = {
    "CREATE TABLE SoldLines (invoiceId INTEGER NOT NULL, line INTEGER NOT NULL, "
    "productId INTEGER NOT NULL, quantity REAL NOT NULL, amount REAL NOT NULL, "
    "date TEXT NOT NULL, PRIMARY KEY (invoiceId, line)) WITHOUT ROWID",
    "CREATE TABLE SoldProductTotals (productId INTEGER PRIMARY KEY, units INTEGER NOT NULL, "
    "lines INTEGER NOT NULL)",
};

const char* const kSoldLineIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_soldLines_product ON SoldLines(productId, invoiceId)",
    "CREATE INDEX IF NOT EXISTS idx_soldLines_date ON SoldLines(date, productId, quantity, amount)",
};

// The whole units of a line as the best-seller count takes them: the quantity cut toward zero
// (1.75 gives 1), 0 for a quantity beyond 64 bits.
QString unitsOf(const QString& quantity) {
    return QStringLiteral("(CASE WHEN abs(%1) < 9.2e18 THEN CAST(%1 AS INTEGER) ELSE 0 END)")
        .arg(quantity);
}

// Numbers of a line are read as the invoice readers read them: an integer or a real as itself,
// a text that spells a number once trimmed ("2", " 2.5 ", "+3", ".5", "1e3") as that number; a
// text that does not, an infinite value or anything else (null, a list, an object) gives 0.
// Booleans reach SQL as 1 and 0 (json_extract), as the C++ readers take them.
//
// The text test needs the trimmed text, it without sign, and its mantissa and exponent, so the
// line's values pass through a few nested selects, each adding the next step for every number.
const char* const kNumbers[] = {"p", "c", "b"};  // productId, count, basePrice

QString perNumber(const QString& pattern) {
    QStringList parts;
    for (const char* n : kNumbers) {
        parts.append(pattern.arg(QLatin1String(n)));
    }
    return parts.join(QStringLiteral(", "));
}

QString realOf(const QString& n) {
    const QString valid = QStringLiteral(
                              "%1_m <> '' AND %1_m NOT GLOB '*[^0-9.]*' AND %1_m NOT GLOB "
                              "'*.*.*' AND %1_m GLOB '*[0-9]*' AND (%1_e IS NULL OR ((%1_e GLOB "
                              "'[0-9]*' OR %1_e GLOB '[+-][0-9]*') AND substr(%1_e, 2) NOT GLOB "
                              "'*[^0-9]*'))")
                              .arg(n);
    return QStringLiteral(
               "(CASE typeof(%1) WHEN 'integer' THEN %1 "
               "WHEN 'real' THEN (CASE WHEN abs(%1) <= 1.7976931348623157e308 THEN %1 ELSE 0 END) "
               "WHEN 'text' THEN (CASE WHEN %2 THEN (CASE WHEN abs(CAST(%1_t AS REAL)) <= "
               "1.7976931348623157e308 THEN CAST(%1_t AS REAL) ELSE 0 END) ELSE 0 END) "
               "ELSE 0 END)")
        .arg(n, valid);
}

// A product id: an integer, a real without fraction, or a text of digits with an optional sign
// once trimmed; anything else (also a missing id) gives NULL and the line is skipped.
QString productIdOf(const QString& n) {
    return QStringLiteral(
               "(CASE typeof(%1) WHEN 'integer' THEN %1 "
               "WHEN 'real' THEN (CASE WHEN abs(%1) < 9.2e18 AND %1 = CAST(%1 AS INTEGER) "
               "THEN CAST(%1 AS INTEGER) END) "
               "WHEN 'text' THEN (CASE WHEN %1_u <> '' AND %1_u NOT GLOB '*[^0-9]*' "
               "AND length(%1_u) <= 18 THEN CAST(%1_t AS INTEGER) END) END)")
        .arg(n);
}

// The sold lines of the invoices `source` gives (columns id, date, allOrders): only a JSON list
// holds lines, and only its objects are lines; a line without a readable product id is skipped.
// An invoice whose lines are not valid JSON gives no line (and never makes its write fail).
QString soldLinesSelect(const QString& source) {
    const QString whitespace = QStringLiteral("char(32, 9, 10, 11, 12, 13)");
    QString select = QStringLiteral(
                         "SELECT i.id AS invoiceId, j.key AS line, i.date AS date, "
                         "json_extract(j.value, '$.productId') AS p, "
                         "json_extract(j.value, '$.count') AS c, "
                         "json_extract(j.value, '$.basePrice') AS b "
                         "FROM %1, json_each(CASE WHEN json_valid(i.allOrders) THEN "
                         "(CASE WHEN json_type(i.allOrders) = 'array' THEN i.allOrders END) END) j "
                         "WHERE j.type = 'object'")
                         .arg(source);
    auto level = [&](const QString& added) {
        select = QStringLiteral("SELECT *, %1 FROM (%2)").arg(added, select);
    };
    level(perNumber(QStringLiteral("trim(%1, ") + whitespace + QStringLiteral(") AS %1_t")));
    level(perNumber(QStringLiteral(
        "(CASE WHEN %1_t GLOB '[+-]*' THEN substr(%1_t, 2) ELSE %1_t END) AS %1_u")));
    level(perNumber(QStringLiteral("(instr(%1_u, 'e') + instr(%1_u, 'E')) AS %1_k")));
    level(perNumber(
        QStringLiteral("(CASE WHEN %1_k > 0 THEN substr(%1_u, 1, %1_k - 1) ELSE %1_u END) AS %1_m, "
                       "(CASE WHEN %1_k > 0 THEN substr(%1_u, %1_k + 1) END) AS %1_e")));
    select = QStringLiteral(
                 "SELECT invoiceId, line, productId, quantity, quantity * price AS amount, date "
                 "FROM (SELECT invoiceId, line, date, %1 AS productId, %2 AS quantity, "
                 "%3 AS price FROM (%4)) WHERE productId IS NOT NULL")
                 .arg(productIdOf(QStringLiteral("p")), realOf(QStringLiteral("c")),
                      realOf(QStringLiteral("b")), select);
    return select;
}

QString insertSoldLines(const QString& source) {
    return QStringLiteral(
               "INSERT INTO SoldLines (invoiceId, line, productId, quantity, amount, date) ") +
           soldLinesSelect(source);
}

QStringList soldLineTriggers() {
    const QString fromNew = QStringLiteral(
        "(SELECT NEW.id AS id, NEW.date AS date, "
        "NEW.allOrders AS allOrders) i");
    return {
        // INSERT OR REPLACE removes the old row without a delete trigger: its lines go here.
        QStringLiteral("CREATE TRIGGER soldLines_afterInvoiceInsert AFTER INSERT ON "
                       "StoreMainInvoices BEGIN DELETE FROM SoldLines WHERE invoiceId = NEW.id; ") +
            insertSoldLines(fromNew) + QStringLiteral("; END"),
        QStringLiteral("CREATE TRIGGER soldLines_afterInvoiceUpdate AFTER UPDATE OF id, allOrders, "
                       "date ON StoreMainInvoices WHEN OLD.id IS NOT NEW.id OR OLD.allOrders IS "
                       "NOT NEW.allOrders OR OLD.date IS NOT NEW.date BEGIN "
                       "DELETE FROM SoldLines WHERE invoiceId = OLD.id; "
                       "DELETE FROM SoldLines WHERE invoiceId = NEW.id; ") +
            insertSoldLines(fromNew) + QStringLiteral("; END"),
        QStringLiteral("CREATE TRIGGER soldLines_afterInvoiceDelete AFTER DELETE ON "
                       "StoreMainInvoices BEGIN DELETE FROM SoldLines WHERE invoiceId = OLD.id; "
                       "END"),
        QStringLiteral("CREATE TRIGGER soldProductTotals_afterLineInsert AFTER INSERT ON SoldLines "
                       "BEGIN INSERT INTO SoldProductTotals (productId, units, lines) VALUES "
                       "(NEW.productId, %1, 1) ON CONFLICT (productId) DO UPDATE SET "
                       "units = units + excluded.units, lines = lines + 1; END")
            .arg(unitsOf(QStringLiteral("NEW.quantity"))),
        QStringLiteral("CREATE TRIGGER soldProductTotals_afterLineDelete AFTER DELETE ON SoldLines "
                       "BEGIN UPDATE SoldProductTotals SET units = units - %1, lines = lines - 1 "
                       "WHERE productId = OLD.productId; END")
            .arg(unitsOf(QStringLiteral("OLD.quantity"))),
    };
}

// ---- Reads (run on the main connection by the plain methods, on a worker by the Async ones) ----

ReadResult<QHash<qint64, qint64>> readProductsSalesCount(QSqlDatabase connection) {
    const auto rows = dbrecords::selectResult(
        connection,
        QStringLiteral("SELECT productId, units FROM SoldProductTotals WHERE lines > 0"));
    if (!rows.ok) {
        qWarning().noquote() << "⚠️ خطا در پردازش allOrders: " + rows.error;
        return ReadResult<QHash<qint64, qint64>>::failure(rows.error);
    }
    QHash<qint64, qint64> counts;
    counts.reserve(rows.value.size());
    for (const QVariantMap& row : rows.value) {
        counts.insert(row.value(QStringLiteral("productId")).toLongLong(),
                      row.value(QStringLiteral("units")).toLongLong());
    }
    return ReadResult<QHash<qint64, qint64>>::success(std::move(counts));
}

ReadResult<QList<QVariantMap>> readUsersByProductId(QSqlDatabase connection, qint64 productId,
                                                    int limit) {
    auto rows = dbrecords::selectResult(
        connection,
        QStringLiteral("SELECT u.id, u.name, u.phone, u.address, MAX(i.id) AS lastInvoice "
                       "FROM SoldLines s JOIN StoreMainInvoices i ON i.id = s.invoiceId "
                       "JOIN StoreUsers u ON u.phone = i.phone WHERE s.productId = ? "
                       "GROUP BY u.id ORDER BY lastInvoice DESC, u.id DESC LIMIT ?"),
        {productId, dbrecords::pageSize(limit)});
    if (!rows.ok) {
        qWarning().noquote() << "Error fetching users by product id: " + rows.error;
        return rows;
    }
    for (QVariantMap& row : rows.value) {
        row.remove(QStringLiteral("lastInvoice"));
    }
    return rows;
}

ReadResult<QList<DB::ProductSales>> readProductSalesBetween(QSqlDatabase connection,
                                                            const QString& from,
                                                            const QString& to) {
    const auto rows = dbrecords::selectResult(
        connection,
        QStringLiteral("SELECT productId, SUM(quantity) AS quantity, SUM(amount) AS amount "
                       "FROM SoldLines WHERE date BETWEEN ? AND ? GROUP BY productId "
                       "ORDER BY quantity DESC, productId ASC"),
        {recordfields::padDate(from), recordfields::padDate(to)});
    if (!rows.ok) {
        qWarning().noquote() << "Error reading product sales by date: " + rows.error;
        return ReadResult<QList<DB::ProductSales>>::failure(rows.error);
    }
    QList<DB::ProductSales> sales;
    sales.reserve(rows.value.size());
    for (const QVariantMap& row : rows.value) {
        sales.append({row.value(QStringLiteral("productId")).toLongLong(),
                      row.value(QStringLiteral("quantity")).toDouble(),
                      row.value(QStringLiteral("amount")).toDouble()});
    }
    return ReadResult<QList<DB::ProductSales>>::success(std::move(sales));
}

}  // namespace

bool DB::createSoldLines() {
    QStringList names;
    for (const char* name : kSoldLineObjects) {
        names.append(QStringLiteral("'%1'").arg(QLatin1String(name)));
    }
    bool ok = false;
    const int present =
        selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (%1)")
                        .arg(names.join(QLatin1Char(','))),
                    {}, &ok)
            .toInt();
    if (!ok) {
        return false;
    }
    if (present == int(std::size(kSoldLineObjects))) {
        for (const char* statement : kSoldLineIndexes) {
            ok = exec(QLatin1String(statement)) && ok;
        }
        return ok;
    }
    // Made whole in one transaction: the lines first, then their indexes and the totals in bulk,
    // then the triggers that keep them from now on.
    const bool built = transaction([&] {
        for (const char* name : {"soldLines_afterInvoiceInsert", "soldLines_afterInvoiceUpdate",
                                 "soldLines_afterInvoiceDelete"}) {
            if (!exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name))) {
                return false;
            }
        }
        if (!exec(QStringLiteral("DROP TABLE IF EXISTS SoldLines")) ||
            !exec(QStringLiteral("DROP TABLE IF EXISTS SoldProductTotals"))) {
            return false;
        }
        for (const char* statement : kSoldLineTables) {
            if (!exec(QLatin1String(statement))) {
                return false;
            }
        }
        if (!exec(insertSoldLines(QStringLiteral("StoreMainInvoices i")))) {
            return false;
        }
        for (const char* statement : kSoldLineIndexes) {
            if (!exec(QLatin1String(statement))) {
                return false;
            }
        }
        if (!exec(QStringLiteral("INSERT INTO SoldProductTotals (productId, units, lines) "
                                 "SELECT productId, SUM(%1), COUNT(*) FROM SoldLines "
                                 "GROUP BY productId")
                      .arg(unitsOf(QStringLiteral("quantity"))))) {
            return false;
        }
        for (const QString& trigger : soldLineTriggers()) {
            if (!exec(trigger)) {
                return false;
            }
        }
        return true;
    });
    forgetColumns();
    if (!built) {
        qWarning("DB: the sold lines could not be built: %s", qPrintable(_lastError));
    }
    return built;
}

QHash<qint64, qint64> DB::getProductsSalesCount() {
    return readProductsSalesCount(database()).value;
}

QFuture<ReadResult<QHash<qint64, qint64>>> DB::getProductsSalesCountAsync() {
    return dbrecords::readOnWorker(*this, &readProductsSalesCount);
}

QList<QVariantMap> DB::getUsersByProductId(qint64 productId, int limit) {
    return readUsersByProductId(database(), productId, limit).value;
}

QFuture<ReadResult<QList<QVariantMap>>> DB::getUsersByProductIdAsync(qint64 productId, int limit) {
    return dbrecords::readOnWorker(*this, [productId, limit](QSqlDatabase connection) {
        return readUsersByProductId(connection, productId, limit);
    });
}

QList<DB::ProductSales> DB::getProductSalesBetween(const QString& from, const QString& to) {
    return readProductSalesBetween(database(), from, to).value;
}

QFuture<ReadResult<QList<DB::ProductSales>>> DB::getProductSalesBetweenAsync(const QString& from,
                                                                             const QString& to) {
    return dbrecords::readOnWorker(*this, [from, to](QSqlDatabase connection) {
        return readProductSalesBetween(connection, from, to);
    });
}
