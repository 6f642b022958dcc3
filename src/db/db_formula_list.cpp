/*
 * Lists product formulas together with their product's name, and looks up prices of the items
 * formulas use. Both list methods run the same join in formula id order, one by page with an
 * optional name filter and the other in full, and pass each row through readFormula. The price
 * look-up stands apart and splits long id lists over several statements.
 */
#include "db/db.h"

#include "db/db_record_helpers.h"
#include "util/json_number.h"

namespace {

constexpr int kFormulaListPageSize = 50;
// SQLite binds at most 32766 values; the prices of one page need far fewer.
constexpr qsizetype kIdsPerStatement = 500;

// The inner join leaves out a formula whose main product no longer exists. The text ends in a
// space because the callers append WHERE or ORDER BY directly.
const QString kListedFormulas = QStringLiteral(
    "SELECT sif.mainProductId, sif.allInitProduct, sp.name AS productName "
    "FROM StoreInitProductFormula sif INNER JOIN StoreProducts sp ON sif.mainProductId = sp.id ");

std::optional<StoreInitProductFormula> readFormula(const QVariantMap& row) {
    QString error;
    auto formula = StoreInitProductFormula::fromMap(row, &error);
    if (!formula) {
        qWarning().noquote() << "⚠️ skipped an unreadable formula row:" << error;
    }
    return formula;
}

}  // namespace

// Pages hold up to 50 rows, and the offset counts joined rows before unreadable ones are dropped.
// A page can therefore come back shorter than 50 although more rows follow, so its length does not
// mark the end of the list.
QList<DB::FormulaListRow> DB::getFormulaListPage(int offset, const QString& nameFilter, bool* ok) {
    bool read = false;
    const QList<QVariantMap> rows =
        nameFilter.isEmpty()
            ? selectRows(kListedFormulas + QStringLiteral("ORDER BY sif.id LIMIT ? OFFSET ?"),
                         {kFormulaListPageSize, dbrecords::pageOffset(offset)}, &read)
            : selectRows(kListedFormulas +
                             QStringLiteral("WHERE sp.name LIKE ? ESCAPE '\\' ORDER BY sif.id "
                                            "LIMIT ? OFFSET ?"),
                         {dbrecords::containsPattern(nameFilter), kFormulaListPageSize,
                          dbrecords::pageOffset(offset)},
                         &read);
    if (ok) {
        *ok = read;
    }
    QList<FormulaListRow> page;
    page.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        if (auto formula = readFormula(row)) {
            page.append({std::move(*formula), row.value(QStringLiteral("productName")).toString()});
        }
    }
    return page;
}

QList<StoreInitProductFormula> DB::getAllListedFormulas(bool* ok) {
    const QList<QVariantMap> rows =
        selectRows(kListedFormulas + QStringLiteral("ORDER BY sif.id"), {}, ok);
    QList<StoreInitProductFormula> formulas;
    formulas.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        if (auto formula = readFormula(row)) {
            formulas.append(std::move(*formula));
        }
    }
    return formulas;
}

// Returns prices keyed by id; an id with no row is simply absent. An empty list runs no statement
// and reports success.
QHash<qint64, qint64> DB::getStoreInitProductPrices(const QList<qint64>& ids, bool* ok) {
    QHash<qint64, qint64> prices;
    bool allRead = true;
    // 1200 ids make three statements, of 500, 500 and 200 values.
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement) {
        const QList<qint64> chunk = ids.mid(start, kIdsPerStatement);
        QVariantList values;
        for (qint64 id : chunk) {
            values.append(id);
        }
        // One mark for each id of this chunk, so three ids give "?,?,?"; the last chunk is usually
        // shorter.
        QStringList marks(chunk.size(), QStringLiteral("?"));
        bool read = false;
        const auto rows =
            selectRows(QStringLiteral("SELECT id, price FROM StoreInitProducts WHERE id IN (%1)")
                           .arg(marks.join(QLatin1Char(','))),
                       values, &read);
        // One failed chunk makes the whole result count as failed, but the loop goes on, so the
        // hash still holds the prices the other chunks gave.
        allRead = allRead && read;
        for (const QVariantMap& row : rows) {
            prices.insert(jsonnum::intOr(row.value(QStringLiteral("id"))),
                          jsonnum::intOr(row.value(QStringLiteral("price"))));
        }
    }
    if (ok) {
        *ok = allRead;
    }
    return prices;
}
