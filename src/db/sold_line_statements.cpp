// Writing sold lines read in C++ and their product totals (sold_line_statements.h).
#include "db/sold_line_statements.h"

#include "db/sold_line_reader.h"

#include <cmath>
#include <optional>

namespace {

// A line read in C++ (SoldLineReader), written with SQL's own conversions: a number given as text
// is converted by SQL (an infinite one counts 0) and the amount is worked out as the triggers work
// it out, so the row is the one they would write. Parameters: invoice id, line, product id, count,
// base price, date.
QString insertReadLine() {
    const auto number = [](const char* x) {
        return QStringLiteral(
                   "(CASE WHEN typeof(%1) = 'text' THEN (CASE WHEN abs(CAST(%1 AS REAL)) <= "
                   "1.7976931348623157e308 THEN CAST(%1 AS REAL) ELSE 0 END) ELSE %1 END)")
            .arg(QLatin1String(x));
    };
    return QStringLiteral(
               "INSERT INTO SoldLines (invoiceId, line, productId, quantity, amount, date) "
               "VALUES (?1, ?2, ?3, %1, %2, ?6)")
        .arg(number("?4"), soldlinesql::lineGrossOf(number("?4"), number("?5")));
}

// Binds a count or a base price read in C++: a whole number as an integer, else its text.
int bindNumber(const SqliteApi& api, SqliteApi::Statement* statement, int index,
               const SoldLineReader::Number& number) {
    if (number.text.isNull()) {
        return api.bindInt64(statement, index, number.whole);
    }
    return api.bindText(statement, index, number.text.data(), int(number.text.size()), nullptr);
}

}  // namespace

namespace soldlinesql {

bool SoldTotals::add(qint64 productId, double quantity) {
    const qint64 units = std::abs(quantity) < 9.2e18 ? qint64(quantity) : 0;
    Total& total = _totals[productId];
    ++total.lines;
    return !__builtin_add_overflow(total.units, units, &total.units);
}

bool SoldTotals::write(const SqliteApi& api, void* db, bool adding) const {
    QByteArray sql = QByteArrayLiteral(
        "INSERT INTO SoldProductTotals (productId, units, lines) VALUES (?1, ?2, ?3)");
    if (adding) {
        // As the lines' insert trigger adds each line.
        sql += QByteArrayLiteral(
            " ON CONFLICT (productId) DO UPDATE SET units = units + excluded.units, "
            "lines = lines + excluded.lines");
    }
    SqliteApi::Statement* insert = nullptr;
    bool ok = api.prepare(db, sql.constData(), int(sql.size()), &insert, nullptr) == 0;
    for (auto it = _totals.cbegin(); ok && it != _totals.cend(); ++it) {
        ok = api.bindInt64(insert, 1, it.key()) == 0 && api.bindInt64(insert, 2, it->units) == 0 &&
             api.bindInt64(insert, 3, it->lines) == 0 && api.step(insert) == SqliteApi::kDone;
        api.reset(insert);
    }
    api.finalize(insert);
    return ok;
}

bool fillPlainSoldLines(const SqliteApi& api, void* db, const QByteArray& select,
                        SoldTotals* totals, QList<qint64>* others, QString* error) {
    SqliteApi::Statement* invoices = nullptr;
    SqliteApi::Statement* insert = nullptr;
    SqliteApi::Statement* insertReturning = nullptr;  // for a count SQL converts from a text
    const QByteArray write = insertReadLine().toUtf8();
    const QByteArray writeReturning = write + QByteArrayLiteral(" RETURNING quantity");
    bool ok = api.prepare(db, select.constData(), int(select.size()), &invoices, nullptr) == 0 &&
              api.prepare(db, write.constData(), int(write.size()), &insert, nullptr) == 0 &&
              api.prepare(db, writeReturning.constData(), int(writeReturning.size()),
                          &insertReturning, nullptr) == 0;
    bool overflow = false;
    int stepped = SqliteApi::kDone;
    while (ok && (stepped = api.step(invoices)) == SqliteApi::kRow) {
        const qint64 id = api.columnInt64(invoices, 0);
        std::optional<QList<SoldLineReader::Line>> lines;
        // Text only: a date or lines of another type are rare, and SQL reads them as it reads them.
        if (api.columnType(invoices, 1) == SqliteApi::kText &&
            api.columnType(invoices, 2) == SqliteApi::kText) {
            const char* text = reinterpret_cast<const char*>(api.columnText(invoices, 2));
            lines = SoldLineReader::readPlain(QByteArrayView(text, api.columnBytes(invoices, 2)));
        }
        if (!lines) {
            others->append(id);
            continue;
        }
        const char* date = reinterpret_cast<const char*>(api.columnText(invoices, 1));
        if (date == nullptr) {
            date = "";  // an empty text, never NULL
        }
        const int dateBytes = api.columnBytes(invoices, 1);
        // The texts stay the select's own until its next step: bound without a copy.
        for (const SoldLineReader::Line& line : *lines) {
            const bool whole = line.quantity.text.isNull();
            SqliteApi::Statement* statement = whole ? insert : insertReturning;
            ok = api.bindInt64(statement, 1, id) == 0 &&
                 api.bindInt64(statement, 2, line.line) == 0 &&
                 api.bindInt64(statement, 3, line.productId) == 0 &&
                 bindNumber(api, statement, 4, line.quantity) == 0 &&
                 bindNumber(api, statement, 5, line.price) == 0 &&
                 api.bindText(statement, 6, date, dateBytes, nullptr) == 0;
            // A whole count is stored as the REAL it converts to; another as SQL made it.
            double stored = double(line.quantity.whole);
            if (ok && !whole) {
                ok = api.step(statement) == SqliteApi::kRow;
                stored = ok ? api.columnDouble(statement, 0) : 0.0;
            }
            ok = ok && api.step(statement) == SqliteApi::kDone;
            api.reset(statement);
            if (ok && totals != nullptr && !totals->add(line.productId, stored)) {
                ok = false;
                overflow = true;
            }
            if (!ok) {
                break;
            }
        }
    }
    ok = ok && stepped == SqliteApi::kDone;
    if (!ok) {
        *error =
            overflow ? QStringLiteral("integer overflow") : QString::fromUtf8(api.errorMessage(db));
    }
    api.finalize(invoices);
    api.finalize(insert);
    api.finalize(insertReturning);
    return ok;
}

}  // namespace soldlinesql
