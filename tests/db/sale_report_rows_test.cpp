// The sales report's pass reads each invoice's figures from the sold invoices the triggers keep
// and only the expenses of the days it needs. On a generated store full of odd rows it must give
// exactly what reading every invoice's lines and every expense gives, after every kind of write
// and after the sold invoices are made again for an older file.
#include "db/db.h"
#include "models/sale_report_pass.h"
#include "support/test_env.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "db/sale_invoice_store.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

using namespace salereport;

namespace {

// The moment every pass is made for, fixed so that the written ranges in queries() and the dates
// the store draws keep their distance from it. Invoices and expenses with a plain date lie 0 to
// 419 days before it, from 2024-01-13 to 2025-03-07.
const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0));

// A NULL column becomes empty text, so the NULL dates that addExpense stores go through the same
// day checks as any other odd date.
QString textOf(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// The pass as it was made before the sold invoices: every invoice's lines read from its JSON,
// every expense read and filtered one by one.
Pass referencePass(const Query& query, const QDateTime& now) {
    PassBuilder builder(query, now);
    const QDate today = now.date();
    QSqlDatabase connection = DB::instance().database();
    // WHERE 1 lets each condition below be appended with AND. Values are bound by position, so
    // each block must append to the list in the order its question marks appear.
    QString sql = QStringLiteral(
        "SELECT id, date, time, allOrders, finalPrice, off, clubOff, phone FROM StoreMainInvoices "
        "WHERE 1");
    QVariantList values;
    if (query.hasRange()) {
        // The texts are compared character by character, which only narrows the rows. With
        // zero-padded bounds 2025-02-08 and 2025-03-07, the impossible day 2025-02-31 gets through
        // and is left to inRange, while 2025-3-5 sorts after the upper bound, since 3 comes after
        // 0, and is not read.
        sql += QStringLiteral(" AND date >= ? AND date <= ?");
        values << datetext::writeDate(parseCustomDate(query.startDate, today))
               << datetext::writeDate(parseCustomDate(query.endDate, today));
    }
    if (query.device != QLatin1String("all")) {
        sql += QStringLiteral(" AND deviceCode = ?");
        values << query.device;
    }
    if (!query.customerQuery.isEmpty()) {
        // instr looks for the typed text as it stands, while in the LIKE pattern a percent sign or
        // underscore in it would act as a wildcard. A customer matches by the phone on the invoice
        // or through a StoreUsers row found by name or phone.
        sql += QStringLiteral(
            " AND (instr(phone, ?) > 0 OR phone IN (SELECT phone FROM StoreUsers WHERE name LIKE ? "
            "OR phone LIKE ?))");
        const QString pattern = QLatin1Char('%') + query.customerQuery + QLatin1Char('%');
        values << query.customerQuery << pattern << pattern;
    }
    QSqlQuery q(connection);
    q.prepare(sql);
    for (const QVariant& value : values) q.addBindValue(value);
    if (!q.exec())
        return {};
    while (q.next()) {
        const QString date = textOf(q.value(1));
        if (!builder.inRange(date))
            continue;
        const qint64 off = jsonnum::truncatedOr(q.value(5));
        const qint64 clubOff = jsonnum::truncatedOr(q.value(6));
        // The figures are worked out here from the line JSON, never from a stored row. That keeps
        // this side independent of SoldInvoices, so a wrong stored figure shows up as a
        // difference.
        builder.addFilteredInvoice(
            q.value(0).toLongLong(), date, textOf(q.value(2)), textOf(q.value(7)), off, clubOff,
            invoiceFigures(textOf(q.value(3)), jsonnum::realOr(q.value(4)), off, clubOff));
    }
    // The recent figures have a read of their own because they ignore the query: its range, device
    // and customer do not narrow them. The text bounds only preselect here too, and inRecentWindow
    // decides.
    const auto [start, end] = recentWindow(now);
    QSqlQuery recent(connection);
    recent.prepare(
        QStringLiteral("SELECT date, allOrders, finalPrice, off, clubOff FROM "
                       "StoreMainInvoices WHERE date >= ? AND date <= ?"));
    recent.addBindValue(datetext::writeDate(start));
    recent.addBindValue(datetext::writeDate(end));
    recent.exec();
    while (recent.next()) {
        if (builder.inRecentWindow(textOf(recent.value(0)))) {
            builder.addRecentInvoice(invoiceFigures(
                textOf(recent.value(1)), jsonnum::realOr(recent.value(2)),
                jsonnum::truncatedOr(recent.value(3)), jsonnum::truncatedOr(recent.value(4))));
        }
    }
    // The order of adding is kept on purpose, since the option lists are compared in order: first
    // the invoices' devices, the one with the highest invoice id leading, then those of the
    // expenses as the loop below meets them. The condition also drops NULL codes, as NULL <> '' is
    // not true in SQL.
    if (query.withDeviceOptions) {
        QSqlQuery devices(connection);
        devices.exec(
            QStringLiteral("SELECT deviceCode FROM StoreMainInvoices WHERE deviceCode <> "
                           "'' GROUP BY deviceCode ORDER BY MAX(id) DESC"));
        while (devices.next()) builder.addDevice(textOf(devices.value(0)));
    }
    QSqlQuery expenses(connection);
    expenses.exec(
        QStringLiteral("SELECT id, date, price, deviceCode FROM Expenses ORDER BY date "
                       "DESC"));
    while (expenses.next()) {
        const QString date = textOf(expenses.value(1));
        const double price = expensePrice(textOf(expenses.value(2)));
        const QString device = textOf(expenses.value(3));
        // Each expense is used in up to three separate ways: its device is offered whatever its
        // date, the recent sum takes it whatever the query, and only the last test applies the
        // query's range and device.
        if (query.withDeviceOptions)
            builder.addDevice(device);
        if (builder.inRecentWindow(date))
            builder.addRecentExpense(price);
        // An expense carries no customer, so a query with customer text counts none of them in the
        // filtered part, though the recent expenses are still summed.
        if (builder.inRange(date) &&
            (query.device == QLatin1String("all") || device == query.device) &&
            query.customerQuery.isEmpty()) {
            builder.addFilteredExpense(expenses.value(0).toLongLong(), date, price);
        }
    }
    return builder.finish();
}

// Lines of every form a stored invoice has been seen with, fair and odd.
const char* const kLineForms[] = {
    R"([{"count":1,"basePrice":325000,"productId":5,"productionPrice":227500,"off":0}])",
    R"([{"count":"2","price":"1500","off":10},{"count":0.5,"basePrice":1001}])",
    R"([{"count":3,"price":null,"basePrice":999,"salePrice":5,"production_price":"12.5"}])",
    R"([{"count":1.333,"price":0,"basePrice":1000,"off":"7.5"}])",
    R"([{"count":true,"price":false,"off":[1]},{"count":{"a":1},"price":"abc"}])",
    R"([{"count":1,"price":100,"productionPrice":20,"off":50},5,{"count":1,"price":9}])",
    R"([{"count":1e3,"price":12345678901234567,"off":150}])",
    R"([{"count":-2,"price":700,"off":-5}])",
    R"([{"count":1,"price":400,"price":900}])",
    R"({"count":2,"price":100})",
    R"([{)",
    "",
    "[]",
    R"(["text",{"count":1,"price":100}])",
    R"([{"count":" 2.5 ","basePrice":" 1e2 ","off":"5."}])",
};

// Date texts of invoices and expenses: plain days, and the odd ones a file may hold.
const char* const kOddDates[] = {
    "2025-02-31", "2025-03-00", "2025-00-15", "2025-3-5",   "2025-03-05 10:00", "2025-03-05T08:00",
    "abc",        "",           "2025/03/05", "0000-03-05", "2025-13-01",       "2025-02-30",
};

// Writes the generated rows. All draws come from one generator, so a seed gives the same store
// each time only while the calls and the draws inside them keep their order; one added draw
// changes every row after it.
class OddStore {
public:
    explicit OddStore(quint32 seed) : _random(seed) {}

    bool addInvoice(qint64 id) {
        // The day is drawn even when an odd date replaces it, so the number of draws up to here is
        // the same for both.
        const QDate day = kNow.date().addDays(-_random.bounded(420));
        const bool odd = _random.bounded(12) == 0;
        // The bounds 12 here and 15 for the lines below are the lengths of kOddDates and
        // kLineForms. They must change with the arrays: a larger bound would read past the end,
        // and a smaller one would leave the last forms out.
        const QString date =
            odd ? QString::fromLatin1(kOddDates[_random.bounded(12)]) : datetext::writeDate(day);
        const QString lines = QString::fromUtf8(kLineForms[_random.bounded(15)]);
        // One discount in six is text with a fraction, the others are 0, 500 or 1000, so both
        // readers must turn text and numbers into the same whole amount.
        const QVariant off = _random.bounded(6) == 0 ? QVariant(QStringLiteral("12.7"))
                                                     : QVariant(_random.bounded(3) * 500);
        // The braced list is evaluated left to right, which fixes the order of the draws in it.
        // Hours and minutes are not padded, so a time may read 7:5, and phones end in id % 7:
        // invoice 10 gets 09120003 unless its phone is left blank.
        return DB::instance().exec(
            QStringLiteral("INSERT INTO StoreMainInvoices (id, seqId, off, clubOff, phone, "
                           "paymentItems, date, time, allOrders, debt, hasDebt, finalPrice, "
                           "remindPrice, deviceCode) VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, 0, 0, ?, "
                           "0, ?)"),
            {id, QString::number(id), off, _random.bounded(2) * 250,
             _random.bounded(3) == 0 ? QString() : QStringLiteral("0912000%1").arg(id % 7), date,
             QStringLiteral("%1:%2").arg(_random.bounded(24)).arg(_random.bounded(60)), lines,
             _random.bounded(5) == 0 ? QVariant(QStringLiteral("9000.5")) : QVariant(9000),
             QStringLiteral("D%1").arg(_random.bounded(3))});
    }

    bool addExpense(qint64 id) {
        const QDate day = kNow.date().addDays(-_random.bounded(420));
        const bool odd = _random.bounded(6) == 0;
        // One expense in six has an odd date, and one in ten of those has NULL, about one in sixty
        // overall.
        const QVariant date =
            odd ? (_random.bounded(10) == 0
                       ? QVariant()
                       : QVariant(QString::fromLatin1(kOddDates[_random.bounded(12)])))
                : QVariant(datetext::writeDate(day));
        return DB::instance().exec(
            QStringLiteral(
                "INSERT INTO Expenses (id, name, date, price, deviceCode) VALUES (?, ?, ?, ?, ?)"),
            {id, QStringLiteral("هزینه"), date,
             _random.bounded(5) == 0 ? QStringLiteral("12.5") : QString::number(id * 10),
             QStringLiteral("D%1").arg(_random.bounded(3))});
    }

private:
    QRandomGenerator _random;
};

// The queries each state of the store is compared under. Only the first asks for device options,
// and having no range it also takes in the rows whose dates a range would shut out.
QList<Query> queries() {
    QList<Query> all;
    Query whole;
    whole.withDeviceOptions = true;
    all << whole;
    const auto range = [](const char* first, const char* last) {
        Query query;
        query.startDate = QString::fromLatin1(first);
        query.endDate = QString::fromLatin1(last);
        return query;
    };
    // A year, four weeks, three days, a single day, a past month, and five days across 29 February
    // 2024. Both ends count, so 2025/3/2 to 2025/3/2 is one full day.
    all << range("2024/3/8", "2025/3/7") << range("2025/2/8", "2025/3/7")
        << range("2025/3/1", "2025/3/3") << range("2025/3/2", "2025/3/2")
        << range("2024/12/1", "2024/12/31") << range("2024/2/28", "2024/3/3");
    Query device = range("2024/3/8", "2025/3/7");
    device.device = QStringLiteral("D1");
    all << device;
    // Without a range, this finds the customer's sales of any date. The text is a whole phone that
    // invoices with id % 7 = 3 may carry.
    Query customer;
    customer.customerQuery = QStringLiteral("09120003");
    all << customer;
    return all;
}

}  // namespace

// Qt Test runs init before each test method, so each one starts from the same freshly written
// store and may change it freely without affecting the others.
class SaleReportRowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void passEqualsReadingEveryInvoiceAndExpense();
    void passFollowsEveryWriteOfTheInvoices();
    void olderFileIsMadeWholeAgain();

private:
    void _compareAll(const char* when);
};

void SaleReportRowsTest::init() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sale_report_rows"))));
    OddStore store(20250307);
    // One transaction spares a commit for each of the 1900 rows. The lambda stops with false at
    // the first row that fails. Invoices come before expenses because both draw from the same
    // generator.
    QVERIFY(DB::instance().transaction([&store] {
        for (qint64 id = 1; id <= 1500; ++id) {
            if (!store.addInvoice(id))
                return false;
        }
        for (qint64 id = 1; id <= 400; ++id) {
            if (!store.addExpense(id))
                return false;
        }
        return true;
    }));
}

// Compares the stored-figures read with the reference for every query; `when` and the query go
// into the failure message. A failing check returns only from this method, so the calling test
// goes on and still closes the database.
void SaleReportRowsTest::_compareAll(const char* when) {
    for (const Query& query : queries()) {
        const QByteArray what = QByteArray(when) + " " + query.startDate.toLatin1() + "-" +
                                query.endDate.toLatin1() + " " + query.device.toLatin1() + " " +
                                query.customerQuery.toLatin1();
        ReadResult<Pass> read = SaleInvoiceStore(DB::instance()).readSaleReport(query, kNow);
        QVERIFY2(read.ok, what.constData());
        const Pass expected = referencePass(query, kNow);
        const Pass& pass = read.value;
        QVERIFY2(pass.keys.size() == expected.keys.size(), what.constData());
        // Keys are compared place by place, so the order of the report's rows is checked as well
        // as their set.
        for (qsizetype i = 0; i < pass.keys.size(); ++i) {
            QVERIFY2(pass.keys[i].id == expected.keys[i].id &&
                         pass.keys[i].expense == expected.keys[i].expense &&
                         pass.keys[i].when == expected.keys[i].when,
                     what.constData());
        }
        const Totals& a = pass.totals;
        const Totals& b = expected.totals;
        // The sums are compared exactly, without the slack the chart gets, so even a rounding
        // difference from adding in another order fails here.
        QVERIFY2(a.invoiceCount == b.invoiceCount && a.expenseCount == b.expenseCount &&
                     a.totalSales == b.totalSales &&
                     a.totalProductionCost == b.totalProductionCost &&
                     a.totalProductDiscounts == b.totalProductDiscounts &&
                     a.totalInvoiceDiscounts == b.totalInvoiceDiscounts &&
                     a.totalExpenses == b.totalExpenses && a.recentSales == b.recentSales &&
                     a.recentProductionCost == b.recentProductionCost &&
                     a.recentInvoiceCount == b.recentInvoiceCount &&
                     a.recentExpenses == b.recentExpenses,
                 what.constData());
        QVERIFY2(pass.chart.size() == expected.chart.size(), what.constData());
        for (qsizetype i = 0; i < pass.chart.size(); ++i) {
            const ChartPoint& x = pass.chart[i];
            const ChartPoint& y = expected.chart[i];
            // The same figures, added up in another order at most.
            const auto same = [](double u, double v) {
                // The slack grows with the figure: about 1 for a sum of 1,000,000, and 0.000001
                // when the expected value is 0, where a purely relative limit would allow nothing.
                return qAbs(u - v) <= 1e-6 * (1 + qAbs(v));
            };
            QVERIFY2(x.label == y.label && same(x.sales, y.sales) && same(x.profit, y.profit) &&
                         same(x.expenses, y.expenses) && same(x.discounts, y.discounts),
                     what.constData());
        }
        if (query.withDeviceOptions) {
            QCOMPARE(pass.deviceOptions, expected.deviceOptions);
        }
    }
}

void SaleReportRowsTest::passEqualsReadingEveryInvoiceAndExpense() {
    _compareAll("as stored");
    DB::instance().close();
}

void SaleReportRowsTest::passFollowsEveryWriteOfTheInvoices() {
    DB& db = DB::instance();
    // An edit of the lines, of the columns the report reads, a replacement, a new id, a deletion.
    QVERIFY(db.exec(QStringLiteral("UPDATE StoreMainInvoices SET allOrders = ? WHERE id % 5 = 0"),
                    {QString::fromUtf8(kLineForms[1])}));
    // Gives these rows the phone and device that queries() asks for, so they must newly appear in
    // the customer and device results. The clubOff is written as text.
    QVERIFY(db.exec(
        QStringLiteral("UPDATE StoreMainInvoices SET phone = '09120003', off = 70, "
                       "clubOff = '5', deviceCode = 'D1', time = '23:59' WHERE id % 7 = 0")));
    QVERIFY(
        db.exec(QStringLiteral("UPDATE StoreMainInvoices SET date = '2025-03-06', finalPrice "
                               "= 1234.5 WHERE id % 11 = 0")));
    // SQLite fires delete triggers for a row that REPLACE removes only when recursive_triggers is
    // on, so the old figures must be gone whether or not the delete trigger ran. The columns not
    // named, deviceCode among them, fall back to their defaults.
    QVERIFY(
        db.exec(QStringLiteral("INSERT OR REPLACE INTO StoreMainInvoices (id, off, clubOff, "
                               "phone, paymentItems, date, time, allOrders, debt, hasDebt, "
                               "finalPrice, remindPrice) SELECT id, 0, 0, '', '', "
                               "'2025-03-07', '08:00', '[{\"count\":4,\"price\":250}]', 0, 0, "
                               "0, 0 FROM StoreMainInvoices WHERE id % 13 = 0")));
    // Adding 100000 keeps clear of the existing ids 1 to 1500. The deletion that follows goes by
    // the new ids: invoice 187 becomes 100187, a multiple of 19, and is deleted, while 323 becomes
    // 100323 and stays.
    QVERIFY(
        db.exec(QStringLiteral("UPDATE StoreMainInvoices SET id = id + 100000 WHERE id % 17 = 0")));
    QVERIFY(db.exec(QStringLiteral("DELETE FROM StoreMainInvoices WHERE id % 19 = 0")));
    // 2025 has no 29 February, yet the text sorts between real days, so a read that trusted the
    // text bounds alone would count these expenses in the range from 2025/2/8.
    QVERIFY(db.exec(QStringLiteral("UPDATE Expenses SET date = '2025-02-29' WHERE id % 9 = 0")));
    _compareAll("after writes");
    DB::instance().close();
}

void SaleReportRowsTest::olderFileIsMadeWholeAgain() {
    DB& db = DB::instance();
    // A file of an earlier build: the sold lines without the sold invoices.
    QVERIFY(db.exec(QStringLiteral("DROP TRIGGER soldInvoices_afterInvoiceInsert")));
    // Dropping a table in SQLite takes along only the triggers standing on that table, so those
    // that follow the invoice writes are dropped by name, before the table they fill.
    QVERIFY(db.exec(QStringLiteral("DROP TRIGGER soldInvoices_afterInvoiceUpdate")));
    QVERIFY(db.exec(QStringLiteral("DROP TRIGGER soldInvoices_afterInvoiceDelete")));
    QVERIFY(db.exec(QStringLiteral("DROP TABLE SoldInvoices")));
    // The missing table must be noticed first. No invoice is written after createSoldLines, so the
    // figures compared below can come only from the rebuild and not from a trigger.
    QVERIFY(!db.soldLinesCurrent());
    QVERIFY(db.createSoldLines());
    QVERIFY(db.soldLinesCurrent());
    _compareAll("made again");
    DB::instance().close();
}

QTEST_GUILESS_MAIN(SaleReportRowsTest)
#include "sale_report_rows_test.moc"
