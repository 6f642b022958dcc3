// The sales report's figures, date readings, recent window and chart points, and the worker
// pass over a small store.
#include "db/db.h"
#include "models/sale_report_pass.h"
#include "support/invoice_builder.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/expense_store.h"
#include "db/sale_invoice_store.h"

#include <QtTest>

using namespace salereport;

namespace {

// A fixed "now", noon on 1403/12/17, is passed in wherever the code needs the present. The recent
// window and the fallback dates therefore give the same result on whatever day the tests run.
const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0));

// Date and price are texts in the record, which lets a test store a price such as "abc" that
// cannot be read as a number.
Expense expense(qint64 id, const QString& date, const QString& price,
                const QString& device = QStringLiteral("D1")) {
    Expense e;
    e.id = id;
    e.name = QStringLiteral("اجاره");
    e.date = date;
    e.price = price;
    e.deviceCode = device;
    return e;
}

}  // namespace

// The first seven tests call the report's functions and PassBuilder directly and touch no
// database. The last four each open the shared DB instance on a fresh folder, fill it through the
// stores and close it at the end, so that the next one starts with an empty store.
class SaleDetailReportDataTest : public QObject {
    Q_OBJECT
private slots:
    void invoiceFigures_data();
    void invoiceFigures();
    void displayNetPriceFollowsTheRecord();
    void dateReaders_data();
    void dateReaders();
    void roundingIsHalfAwayFromZero();
    void recentWindowHoldsThirtyOneDays();
    void chartHasOnePointPerJalaliDayInDateOrder();
    void chartInvoiceFilter();

    void passFiltersTotalsAndWindow();
    void openingRangeAgreesWithTheFullLoad();
    void customerFilterUsesNamesAndPhonesAsText();
    void pagesAreReadByIdInKeyOrder();
};

// The net is the sum of count x price over the lines, less the line discounts, less off and
// clubOff. When the lines cannot be used it is finalPrice less the same two: 9000 - 100 - 50 =
// 8850.
void SaleDetailReportDataTest::invoiceFigures_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("productDiscounts");
    // Every case: finalPrice 9000, off 100, clubOff 50.
    QTest::newRow("not JSON: final price") << "[{" << 8850.0 << 0.0 << 0.0;
    // Before the mend JSON that is no list made the net sales -(off + clubOff).
    QTest::newRow("JSON but no list: final price") << R"({"count":2})" << 8850.0 << 0.0 << 0.0;
    // A null price counts as not given, so basePrice steps in: 1000 - 150 = 850.
    QTest::newRow("price null falls to basePrice")
        << R"([{"count":1,"price":null,"basePrice":1000}])" << 850.0 << 0.0 << 0.0;
    // Zero is a real price and must not fall through to basePrice. The net is then 0 - 150 = -150,
    // which shows that it is not held at zero.
    QTest::newRow("price 0 counts")
        << R"([{"count":1,"price":0,"basePrice":1000}])" << -150.0 << 0.0 << 0.0;
    // With neither price nor basePrice present: 2 x 300 - 150 = 450.
    QTest::newRow("salePrice last") << R"([{"count":2,"salePrice":300}])" << 450.0 << 0.0 << 0.0;
    // Numbers given as text are read as numbers: 2 x 1500 = 3000, less 10 % = 300, less 150 gives
    // 2550.
    QTest::newRow("texts, 10 % off")
        << R"([{"count":"2","price":"1500","off":10}])" << 2550.0 << 0.0 << 300.0;
    // A negative percentage must not raise the price: 2 x 1500 - 150 = 2850.
    QTest::newRow("off 0 or below: none")
        << R"([{"count":2,"price":1500,"off":-5}])" << 2850.0 << 0.0 << 0.0;
    // Both spellings of the cost key are read, even within one invoice: 2 x 30 + 1 x 40 = 100. The
    // net is 300 - 150 = 150, which leaves a profit of 50.
    QTest::newRow("cost from either key")
        << R"([{"count":2,"price":100,"production_price":30},{"count":1,"price":100,"productionPrice":40}])"
        << 150.0 << 100.0 << 0.0;
    // The bad third entry makes the net fall back to 8850, yet what was gathered from the two good
    // lines stays: cost 20 + 30 = 50 and a discount of 50 % of 100 = 50. The fallback replaces the
    // net alone, so the profit is 8850 - 50 = 8800.
    QTest::newRow("line that is no object: final price, cost kept")
        << R"([{"count":1,"price":100,"productionPrice":20,"off":50},{"count":1,"price":100,"productionPrice":30},5])"
        << 8850.0 << 50.0 << 50.0;
}

void SaleDetailReportDataTest::invoiceFigures() {
    QFETCH(QString, lines);
    QFETCH(double, net);
    QFETCH(double, cost);
    QFETCH(double, productDiscounts);
    // The namespace has to be written out despite the using directive, because inside this class
    // the plain name finds the test slot itself.
    const InvoiceFigures f = salereport::invoiceFigures(lines, 9000, 100, 50);
    QCOMPARE(f.netPrice, net);
    QCOMPARE(f.productionCost, cost);
    QCOMPARE(f.productDiscounts, productDiscounts);
    QCOMPARE(f.invoiceDiscounts, 150.0);
    QCOMPARE(f.totalDiscounts, 150.0 + productDiscounts);
    QCOMPARE(f.profit, net - cost);
}

// The same invoice is priced twice to show which source wins. Lines that are no list give
// finalPrice less off, 5000 - 200 = 4800; once allOrders holds a list, finalPrice is ignored and
// the lines give 3 x 1000 - 200 = 2800.
void SaleDetailReportDataTest::displayNetPriceFollowsTheRecord() {
    StoreMainInvoice invoice = InvoiceBuilder(1).finalPrice(5000).lines(R"({"a":1})");
    invoice.off = 200;
    QCOMPARE(invoiceNetPrice(invoice), 4800.0);
    invoice.allOrders = QStringLiteral(R"([{"count":3,"basePrice":1000}])");
    QCOMPARE(invoiceNetPrice(invoice), 2800.0);
}

void SaleDetailReportDataTest::dateReaders_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("moment");
    // An empty time means midnight.
    QTest::newRow("unpadded") << "2024-5-6"
                              << "" << QDateTime(QDate(2024, 5, 6), QTime(0, 0));
    QTest::newRow("seconds ignored") << "2024-05-06"
                                     << "14:30:15" << QDateTime(QDate(2024, 5, 6), QTime(14, 30));
    // A time that cannot be split at a colon is dropped, but the date is kept and set to midnight.
    QTest::newRow("time without colon") << "2024-05-06"
                                        << "1430" << QDateTime(QDate(2024, 5, 6), QTime(0, 0));
    // A date that cannot be split at dashes makes the whole moment fall back to now. The given
    // time is lost with it: the result is 12:00, not 10:00.
    QTest::newRow("slashes are now") << "2024/05/06"
                                     << "10:00" << kNow;
}

// Only the first comparison depends on the data row; the others use fixed input and simply run
// again for each row.
void SaleDetailReportDataTest::dateReaders() {
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, moment);
    QCOMPARE(parseDateTime(date, time, kNow), moment);
    // A day past the end of the month rolls over: February 2024 has 29 days, so the 30th becomes 1
    // March.
    QCOMPARE(parseDate(QStringLiteral("2024-2-30"), kNow.date()), QDate(2024, 3, 1));
    QCOMPARE(parseDate(QStringLiteral("2024-05-06T10:00"), kNow.date()), QDate(2024, 5, 6));
    // Three parts that are no numbers give the current year with month 1 and day 1, while a text
    // without dashes gives the fallback date unchanged, as the next line shows.
    QCOMPARE(parseDate(QStringLiteral("x-y-z"), kNow.date()), QDate(2025, 1, 1));
    QCOMPARE(parseDate(QStringLiteral("nonsense"), kNow.date()), kNow.date());
    // Dates typed for a custom range use slashes, which parseDateTime does not take.
    QCOMPARE(parseCustomDate(QStringLiteral("2024/5/6"), kNow.date()), QDate(2024, 5, 6));
    // 1 Farvardin 1403 was 20 March 2024, so 24 March is the 5th. Month and day are written
    // without leading zeros.
    QCOMPARE(jalaliDashText(QStringLiteral("2024-03-24"), kNow.date()), QStringLiteral("1403-1-5"));
}

// The sign decides the direction at exactly one half: 1500.5 goes up to 1501 and -0.5 goes down to
// -1. The store test further down relies on this when a price of 1000.5 enters the totals.
void SaleDetailReportDataTest::roundingIsHalfAwayFromZero() {
    QCOMPARE(roundAway(1500.5), 1501);
    QCOMPARE(roundAway(-0.5), -1);
    QCOMPARE(roundAway(2.4), 2);
}

// Both ends belong to the window: 24 days from 5 to 28 February and 7 in March make 31. Later
// dates are left out as well, so an invoice dated ahead does not count as recent.
void SaleDetailReportDataTest::recentWindowHoldsThirtyOneDays() {
    PassBuilder builder(Query{}, kNow);
    QVERIFY(builder.inRecentWindow(QStringLiteral("2025-02-05")));   // 30 days before
    QVERIFY(!builder.inRecentWindow(QStringLiteral("2025-02-04")));  // 31 days before
    QVERIFY(builder.inRecentWindow(QStringLiteral("2025-03-07")));
    QVERIFY(!builder.inRecentWindow(QStringLiteral("2025-03-08")));  // tomorrow
}

void SaleDetailReportDataTest::chartHasOnePointPerJalaliDayInDateOrder() {
    // 1403/12/29 = 2025-03-19, 1404/1/1 = 2025-03-21; 1402/5/3 and 1403/5/3 are a year apart.
    PassBuilder builder(Query{}, kNow);
    InvoiceFigures f;
    f.netPrice = 100;
    // Added newest first, so the date order of the points has to come from finish(). The two
    // invoices of 19 March must merge into one point with 100 + 100 = 200.
    builder.addFilteredInvoice(1, QStringLiteral("2025-03-21"), {}, {}, 0, 0, f);
    builder.addFilteredInvoice(2, QStringLiteral("2025-03-19"), {}, {}, 0, 0, f);
    builder.addFilteredInvoice(3, QStringLiteral("2025-03-19"), {}, {}, 0, 0, f);
    Pass pass = builder.finish();
    QCOMPARE(pass.chart.size(), 2);
    QCOMPARE(pass.chart[0].label, QStringLiteral("1403/12/29"));
    QCOMPARE(pass.chart[0].sales, 200.0);
    QCOMPARE(pass.chart[1].label, QStringLiteral("1404/1/1"));

    PassBuilder years(Query{}, kNow);
    // The same Jalali month and day in two different years. The year has to be part of the key for
    // a point as well as of its label.
    years.addFilteredInvoice(1, QStringLiteral("2023-07-25"), {}, {}, 0, 0, f);  // 1402/5/3
    years.addFilteredInvoice(2, QStringLiteral("2024-07-24"), {}, {}, 0, 0, f);  // 1403/5/3
    pass = years.finish();
    QCOMPARE(pass.chart.size(), 2);  // before the mend: one point for both years
    QCOMPARE(pass.chart[0].label, QStringLiteral("1402/5/3"));

    // When every point falls in one Jalali year the label leaves the year out, so the same day
    // that needed 1403 above reads just 5/3.
    PassBuilder oneYear(Query{}, kNow);
    oneYear.addFilteredInvoice(1, QStringLiteral("2024-07-24"), {}, {}, 0, 0, f);
    QCOMPARE(oneYear.finish().chart[0].label, QStringLiteral("5/3"));
}

// Neither invoice has a customer, so "withCustomer" keeps both out of the chart's sales. The
// expense shares its day with the first invoice only, which separates a day that still has
// something to show from one that has nothing.
void SaleDetailReportDataTest::chartInvoiceFilter() {
    Query query;
    query.chartInvoiceFilter = QStringLiteral("withCustomer");
    PassBuilder builder(query, kNow);
    InvoiceFigures f;
    f.netPrice = 100;
    builder.addFilteredInvoice(1, QStringLiteral("2025-03-01"), {}, {}, 0, 0, f);
    builder.addFilteredExpense(2, QStringLiteral("2025-03-01"), 40);
    builder.addFilteredInvoice(3, QStringLiteral("2025-03-02"), {}, {}, 0, 0, f);
    const Pass pass = builder.finish();
    // The day with an expense keeps a point with sales 0; the other day has none.
    QCOMPARE(pass.chart.size(), 1);
    QCOMPARE(pass.chart[0].sales, 0.0);
    QCOMPARE(pass.chart[0].expenses, 40.0);
    QCOMPARE(pass.totals.totalSales, 200);  // the chart filter leaves the totals alone
}

void SaleDetailReportDataTest::passFiltersTotalsAndWindow() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sale_report_pass"))));
    DB& db = DB::instance();
    // Stored without an explicit discount, so the line sums are the net sales: 1000.5, then 2 x
    // 500 = 1000, then 700. The costs are 400 + 2 x 100 = 600.
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        InvoiceBuilder(1)
            .date("2025-03-07")
            .time("09:00")
            .device("D1")
            .lines(R"([{"count":1,"price":1000.5,"productionPrice":400}])")));
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        InvoiceBuilder(2)
            .date("2025-03-06")
            .device("D2")
            .lines(R"([{"count":2,"price":500,"productionPrice":100}])")));
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        InvoiceBuilder(3).date("2024-12-01").device("D2").lines(R"([{"count":1,"price":700}])")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(10, "2025-03-07", "250")));
    // A price that is no number still counts as an expense, hence expenseCount 2, but adds 0 to
    // the sum, which stays at 250.
    QVERIFY(ExpenseStore(db).insertExpense(expense(11, "2025-03-01", "abc", "D3")));

    Query all;
    all.withDeviceOptions = true;
    ReadResult<Pass> result = SaleInvoiceStore(db).readSaleReport(all, kNow);
    QVERIFY(result.ok);
    const Pass& pass = result.value;
    QCOMPARE(pass.totals.invoiceCount, 3);
    QCOMPARE(pass.totals.expenseCount, 2);
    QCOMPARE(pass.totals.totalSales, 1001 + 1000 + 700);
    QCOMPARE(pass.totals.totalProductionCost, 600);
    QCOMPARE(pass.totals.totalExpenses, 250);
    QCOMPARE(pass.totals.recentInvoiceCount, 2);  // 2024-12-01 lies outside the window
    QCOMPARE(pass.totals.recentSales, 2001);
    QCOMPARE(pass.totals.recentExpenses, 250);
    // "all" leads, then the invoice devices, then D3, which only an expense knows. The order of D2
    // and D1 fits invoices taken from the highest id down (3 and 2 on D2, then 1 on D1); by date
    // D1 would come first.
    QCOMPARE(pass.deviceOptions, (QStringList{"all", "D2", "D1", "D3"}));
    // Newest first: the invoice at 09:00 of the 7th, then the expense of the 7th (midnight).
    QCOMPARE(pass.keys[0].id, 1);
    QVERIFY(!pass.keys[0].expense);
    QCOMPARE(pass.keys[1].id, 10);
    QVERIFY(pass.keys[1].expense);

    // Start and end on the same day must select that whole day, so both limits are inclusive. Only
    // invoice 2 is dated 6 March.
    Query oneDay;
    oneDay.startDate = QStringLiteral("2025/3/6");
    oneDay.endDate = QStringLiteral("2025/3/6");
    QCOMPARE(SaleInvoiceStore(db).readSaleReport(oneDay, kNow).value.totals.invoiceCount, 1);

    // D2 has invoices 2 and 3 but no expense. The recent count is also 2, though made up of other
    // invoices: 1 and 2, because the window still takes in D1. Had the filter applied there, the
    // count would be 1.
    Query device;
    device.device = QStringLiteral("D2");
    const Pass byDevice = SaleInvoiceStore(db).readSaleReport(device, kNow).value;
    QCOMPARE(byDevice.totals.invoiceCount, 2);
    QCOMPARE(byDevice.totals.expenseCount, 0);
    QCOMPARE(byDevice.totals.recentInvoiceCount, 2);  // the window ignores the filters
    db.close();
}

// The page opens on the recent window: that pass reads the window's invoices once for both its
// rows and its cards, and lists the devices without grouping every invoice, yet gives what the
// full load gives. D2's only invoice lies behind 5,000 newer ones of D1.
void SaleDetailReportDataTest::openingRangeAgreesWithTheFullLoad() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sale_report_opening"))));
    DB& db = DB::instance();
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        InvoiceBuilder(1).date("2024-12-01").device("D2").lines(R"([{"count":1,"price":700}])")));
    // One recursive statement makes the 5,000 rows instead of as many store calls. The ids run
    // from 1001 to 6000, between the D2 invoice and number 7000. Odd k is dated 5 March, inside
    // the window, and even k 5 January, outside it, which gives 2,500 of each. `off` cycles
    // through 0, 1 and 2, so discounts have to be taken into account for the sums to agree.
    QVERIFY(db.exec(QStringLiteral(
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 5000) "
        "INSERT INTO StoreMainInvoices (id, seqId, turn, off, clubOff, phone, paymentItems, date, "
        "time, allOrders, debt, hasDebt, finalPrice, remindPrice, deviceCode) SELECT 1000 + k, "
        "k, 0, k % 3, 0, '', '[]', CASE WHEN k % 2 THEN '2025-03-05' ELSE '2025-01-05' END, "
        "'10:00', '[{\"count\":1,\"price\":10,\"productionPrice\":4}]', 0, 0, 10, 0, 'D1' "
        "FROM n")));
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        InvoiceBuilder(7000).date("2025-03-07").device("D3").lines(R"([{"count":2,"price":50}])")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(10, "2025-03-07", "250", "D5")));
    // Lies outside the opening range, yet D6 must still be offered as a device: the list of
    // devices does not depend on the dates chosen.
    QVERIFY(ExpenseStore(db).insertExpense(expense(11, "2024-06-01", "90", "D6")));

    Query all;
    all.withDeviceOptions = true;
    const ReadResult<Pass> full = SaleInvoiceStore(db).readSaleReport(all, kNow);
    QVERIFY(full.ok);
    // Taking the range from recentWindow() itself keeps the query equal to the window, 2025/2/5 to
    // 2025/3/7, written unpadded and with slashes as a custom range is.
    const auto [first, last] = salereport::recentWindow(kNow);
    Query opening;
    opening.withDeviceOptions = true;
    opening.startDate =
        QStringLiteral("%1/%2/%3").arg(first.year()).arg(first.month()).arg(first.day());
    opening.endDate = QStringLiteral("%1/%2/%3").arg(last.year()).arg(last.month()).arg(last.day());
    const ReadResult<Pass> opened = SaleInvoiceStore(db).readSaleReport(opening, kNow);
    QVERIFY(opened.ok);

    const QStringList devices{"all", "D3", "D1", "D2", "D5", "D6"};
    QCOMPARE(full.value.deviceOptions, devices);
    QCOMPARE(opened.value.deviceOptions, devices);
    const salereport::Totals& f = full.value.totals;
    const salereport::Totals& o = opened.value.totals;
    QCOMPARE(f.invoiceCount, 5002);
    QCOMPARE(o.invoiceCount, 2501);  // the odd ones of the 5th and the 7th's
    QCOMPARE(o.expenseCount, 1);
    QCOMPARE(o.recentInvoiceCount, f.recentInvoiceCount);
    // Equality with the full load alone would also hold if both passes were wrong in the same way,
    // so the number is pinned as well: 2,500 + 1.
    QCOMPARE(o.recentInvoiceCount, qint64(2501));
    QCOMPARE(o.recentSales, f.recentSales);
    QCOMPARE(o.recentProductionCost, f.recentProductionCost);
    QCOMPARE(o.recentExpenses, f.recentExpenses);
    // Range and window cover the same days, so their sums must match: 2,500 x 10 less 2,500 of
    // discounts, plus 2 x 50, gives 22,600.
    QCOMPARE(o.totalSales, o.recentSales);
    db.close();
}

void SaleDetailReportDataTest::customerFilterUsesNamesAndPhonesAsText() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sale_report_customer"))));
    DB& db = DB::instance();
    StoreUser user;
    user.id = 1;
    user.name = QStringLiteral("رضا 100%");
    user.phone = QStringLiteral("09121111111");
    QVERIFY(CustomerStore(db).insertStoreUser(user));
    // The invoice carries only the phone number; the customer's name is reached through the
    // customer record with the same phone. Invoice 2 has a phone that belongs to no customer, and
    // invoice 3 has none.
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(1).phone("09121111111")));
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(2).phone("09350000000")));
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(3).phone("")));
    QVERIFY(ExpenseStore(db).insertExpense(expense(10, "2025-03-07", "250")));
    // Collects invoice and expense keys alike, so expense 10 would show up in a result if the
    // customer filter let expenses through. The ids are sorted because the order of the keys is
    // not what is being tested.
    const auto idsFor = [&db](const QString& text) {
        Query query;
        query.customerQuery = text;
        QList<qint64> ids;
        for (const RowKey& key : SaleInvoiceStore(db).readSaleReport(query, kNow).value.keys)
            ids << key.id;
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    QCOMPARE(idsFor(QStringLiteral("رضا")), QList<qint64>{1});
    // Part of a phone number is enough, and no customer record is needed for the match.
    QCOMPARE(idsFor(QStringLiteral("0935")), QList<qint64>{2});
    QCOMPARE(idsFor(QStringLiteral("100%")), QList<qint64>{1});
    QCOMPARE(idsFor(QStringLiteral("%")), QList<qint64>{1});  // "%" is a letter, not a wildcard
    // The quote has to be matched as a character of the search text. If it ended a string in the
    // SQL, the condition after it would bring back rows.
    QCOMPARE(idsFor(QStringLiteral("' OR 1=1 --")), QList<qint64>{});
    db.close();
}

void SaleDetailReportDataTest::pagesAreReadByIdInKeyOrder() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sale_report_ids"))));
    DB& db = DB::instance();
    for (qint64 id = 1; id <= 3; ++id)
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(id)));
    // Id 9 does not exist and is skipped without an error, so the result may be shorter than the
    // request. The next line shows that the rows follow the order asked for, 3 before 1, and not
    // the order of the ids.
    QCOMPARE(SaleInvoiceStore(db).getStoreMainInvoicesByIds({3, 9, 1}).size(), 2);
    QCOMPARE(SaleInvoiceStore(db).getStoreMainInvoicesByIds({3, 9, 1}).first().id, 3);
    QVERIFY(ExpenseStore(db).insertExpense(expense(7, "2025-03-07", "5")));
    // Expenses for a page of the report are read through the invoice store, and the price comes
    // back as the text that was stored.
    QCOMPARE(SaleInvoiceStore(db).getExpensesByIds({7}).first().price, QStringLiteral("5"));
    db.close();
}

// Nothing is drawn in these tests, so a core application without a display is enough.
QTEST_GUILESS_MAIN(SaleDetailReportDataTest)
#include "sale_detail_report_data_test.moc"
