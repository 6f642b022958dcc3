/*
 * Writes a few invoices, expenses and salary slips into a store opened fresh for each run, has
 * ProfitLossService build a statement from them and compares its figures with sums worked out by
 * hand. The add helpers insert raw rows, and `statement` reads them back over the same connection
 * at a fixed moment, kNoon, so periods such as today cover the same dates on any machine. Rows
 * must therefore be written before the statement is asked for. The last test also goes through the
 * service's own instance, to see how an outdated request ends there.
 */
#include "db/db.h"
#include "services/profit_loss_service.h"
#include "support/test_env.h"

#include <QtTest>

// The profit-and-loss statement on small fixture stores: the figures and break-even, salaries
// kept in rial entering in toman, the expense and category groups, the daily points of a range
// across the Jalali new year, the copyable summary text, how a sale line finds its category and
// a read given up for a newer one.
class ProfitLossServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, and cleanup after it, so ids
    // such as 1 can be used again in the next test without a clash.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("profit-loss")))); }
    void cleanup() { DB::instance().close(); }

    void emptyPeriod();
    void salesExpensesAndSalaries();
    void expensesWithoutSales();
    void rangeAcrossTheNewYear();
    void summaryText();
    void shownFiguresAddUp();
    void linesCreditedToTheirProductsCategory_data();
    void linesCreditedToTheirProductsCategory();
    void aSupersededReadStops();
};

namespace {

// 1403/12/17 in the Jalali calendar, which is where the 12/16 and 12/17 labels and the salary
// slips' month 12 of 1403 come from.
const QDateTime kNoon(QDate(2025, 3, 7), QTime(12, 0));

// The parameters come in another order than the columns, so the bound list has to follow the
// question marks: off and clubOff ahead of the date, finalPrice last. A failed QVERIFY in a helper
// marks the test as failed but returns only from the helper; the calling test goes on with the row
// missing.
void addInvoice(qint64 id, const QString& date, qint64 finalPrice, const QString& allOrders,
                qint64 off = 0, qint64 clubOff = 0) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, clubOff, phone, paymentItems, "
                       "date, time, allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES "
                       "(?, ?, ?, '', '{}', ?, '10:00', ?, 0, 0, ?, 0)"),
        {id, off, clubOff, date, allOrders, finalPrice}));
}

void addExpense(qint64 id, const QString& name, const QString& date, const QString& price,
                int deleting = 0) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO Expenses (id, name, date, price, deleting) VALUES "
                       "(?, ?, ?, ?, ?)"),
        {id, name, date, price, deleting}));
}

// The employee, year and month are the same for all slips, so only the two dates can place one in
// a period. The amount is in rial, ten times the toman figure the statement shows.
void addSlip(qint64 id, qint64 netSalaryRial, const QString& paymentDate, const QString& addedDate,
             int isPaid) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO EmployeeSalarySlips (id, employeeId, year, month, baseSalary, "
                       "netSalary, paymentDate, isPaid, addedDate) VALUES "
                       "(?, 1, 1403, 12, 0, ?, ?, ?, ?)"),
        {id, netSalaryRial, paymentDate, isPaid, addedDate}));
}

ProfitLossStatement statement(AnalyticsPeriod period, std::optional<QDate> from = {},
                              std::optional<QDate> to = {}) {
    return ProfitLossService::statementOn(DB::instance().database(), period, from, to, kNoon);
}

}  // namespace

void ProfitLossServiceTest::emptyPeriod() {
    // Nothing sold and nothing spent gives zeros rather than a division by zero, and a net profit
    // of exactly 0 counts as profitable.
    const ProfitLossStatement s = statement(AnalyticsPeriod::last7Days);
    QCOMPARE(s.dateRangeText, QStringLiteral("۷ روز اخیر"));
    QCOMPARE(s.netProfit, 0.0);
    QVERIFY(s.isProfitable);
    QCOMPARE(s.breakEvenRevenue, 0.0);
    QCOMPARE(s.breakEvenProgress, 0.0);
    QVERIFY(s.expenseBreakdown.isEmpty() && s.dailyTrend.isEmpty() &&
            s.categoryProfitability.isEmpty());
}

void ProfitLossServiceTest::salesExpensesAndSalaries() {
    // 10,000 of sales costing 4,000; a weighed line of 2.5 units counts 2 units. A sale keeps
    // its lines at list price (5,000 and 6,150); the first sold for 5,000 less 20 % of the line
    // (1,000, never 20 × 2.5), the invoice discount and the club discount: 3,850.
    addInvoice(
        1, "2025-03-07", 5000,
        R"([{"count":2.5,"price":2000,"productionPrice":1000,"off":20,"category":"لبنیات"}])", 100,
        50);
    addInvoice(2, "2025-03-06", 6150,
               R"([{"count":3,"basePrice":2050,"productionPrice":500,"category":"  "}])");
    // Unreadable lines leave this sale counted as an invoice with no money and no units, so the
    // average below divides by 3.
    addInvoice(3, "2025-03-06", 0, "not json");
    addExpense(1, "اجاره", "2025-03-06", "1000");
    addExpense(2, "", "2025-3-7", "500");
    // None of these four prices adds to the expenses, not even 1,000 with its separator, so the
    // general total stays at 1,000 + 500. The id is built from the text's length and first
    // character to keep the rows apart: abc gives 10 + 3 + 97 = 110 and -5 gives 10 + 2 + 45 = 57.
    for (const QString& price : {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("-5"),
                                 QStringLiteral("1,000")}) {
        addExpense(10 + price.size() + price.at(0).unicode(), "bad", "2025-03-07", price);
    }
    addExpense(3, "deleted", "2025-03-07", "700", 1);
    // 15,000 rial paid, dated by its added date; an unpaid slip never counts.
    addSlip(1, 15'000, "", "2025-03-07", 1);
    addSlip(2, 99'000, "2025-03-07", "2025-03-07", 0);

    const ProfitLossStatement s = statement(AnalyticsPeriod::last7Days);
    QCOMPARE(s.invoiceCount, 3);
    QCOMPARE(s.netRevenue, 10000.0);
    QCOMPARE(s.costOfGoodsSold, 4000.0);
    QCOMPARE(s.totalDiscounts, 100.0 + 50 + 1000);
    // Gross is the lines at list price, 11,150; less the 1,150 of discounts it leaves the 10,000
    // of net revenue.
    QCOMPARE(s.grossSales, 5000.0 + 6150);
    QCOMPARE(s.generalExpenses, 1500.0);
    QCOMPARE(s.salaryExpenses, 1500.0);  // in toman
    QCOMPARE(s.totalExpenses, 3000.0);
    QCOMPARE(s.netProfit, 3000.0);
    QCOMPARE(s.grossMargin, 60.0);
    // The margin is (10,000 - 4,000) / 10,000 = 60 %, so the 3,000 of expenses are covered at
    // 3,000 / 0.6 = 5,000 of sales. The 10,000 sold is 200 % of that.
    QCOMPARE(s.breakEvenRevenue, 5000.0);
    QCOMPARE(s.breakEvenProgress, 200.0);
    QCOMPARE(s.averageProfitPerInvoice, 1000.0);

    QCOMPARE(s.expenseBreakdown.size(), 3);
    QCOMPARE(s.expenseBreakdown.at(0).amount, 1500.0);
    QCOMPARE(s.expenseBreakdown.at(0).name, QStringLiteral("حقوق و دستمزد پرسنل"));
    QCOMPARE(s.expenseBreakdown.at(2).name, QStringLiteral("هزینه متفرقه"));

    QCOMPARE(s.categoryProfitability.size(), 2);
    // The general category (6,150) now sells more than dairy (5,000).
    QCOMPARE(s.categoryProfitability.at(0).category, QStringLiteral("عمومی و متفرقه"));
    const CategoryProfitItem& dairy = s.categoryProfitability.at(1);
    QCOMPARE(dairy.category, QStringLiteral("لبنیات"));
    QCOMPARE(dairy.unitsSold, 2);
    // What came in for it: its one line after its own, the invoice's and the club's discounts.
    QCOMPARE(dairy.revenue, 3850.0);
    // The cost follows the full weight, 2.5 × 1,000 = 2,500, although only 2 units are counted.
    QCOMPARE(dairy.profit, 3850.0 - 2500);

    // One point per Jalali day holding the invoices, expenses and salary of that day.
    QCOMPARE(s.dailyTrend.size(), 2);
    QCOMPARE(s.dailyTrend.at(0).label, QStringLiteral("12/16"));
    QCOMPARE(s.dailyTrend.at(1).label, QStringLiteral("12/17"));
    QCOMPARE(s.dailyTrend.at(1).expenses, 500.0 + 1500);
    QCOMPARE(s.dailyTrend.at(1).netProfit, 3850.0 - 2500 - 2000);
}

void ProfitLossServiceTest::expensesWithoutSales() {
    addExpense(1, "برق", "2025-03-07", "800");
    const ProfitLossStatement s = statement(AnalyticsPeriod::today);
    QCOMPARE(s.netProfit, -800.0);
    QVERIFY(!s.isProfitable);
    // Without revenue there is nothing to work a margin out from: the net margin is 0, and
    // break-even comes out at twice the expenses, 800 to 1,600, which is what a margin of 50 %
    // would give.
    QCOMPARE(s.netMargin, 0.0);
    QCOMPARE(s.breakEvenRevenue, 1600.0);
    QCOMPARE(s.breakEvenProgress, 0.0);
}

void ProfitLossServiceTest::rangeAcrossTheNewYear() {
    // The lines are empty, so the revenue can only come from finalPrice: 100 + 200 + 400 = 700,
    // with the 800 of the day after the range left out.
    addInvoice(1, "2025-03-19", 100, "[]");  // 1403/12/29
    addInvoice(2, "2025-03-21", 200, "[]");  // 1404/01/01
    addInvoice(3, "2025-03-25", 400, "[]");  // 1404/01/05, the last day, included whole
    addInvoice(4, "2025-03-26", 800, "[]");
    const ProfitLossStatement s =
        statement(AnalyticsPeriod::today, QDate(2025, 3, 19), QDate(2025, 3, 25));
    QCOMPARE(s.dateRangeText, QStringLiteral("1403/12/29 تا 1404/1/5"));
    QCOMPARE(s.netRevenue, 700.0);
    QStringList labels;
    for (const auto& point : s.dailyTrend) {
        labels << point.label;
    }
    // Sorted by real date: the labels carry no year, and as text or by month 1/1 would come before
    // 12/29. Days without any record get no point.
    QCOMPARE(labels, (QStringList{"12/29", "1/1", "1/5"}));
}

void ProfitLossServiceTest::summaryText() {
    // The cost of 1,123 is above the price, so the minus sign has to show in both the amounts and
    // the margins: -123 / 1,000 = -12.3 %. With no expenses, break-even is 0.
    addInvoice(1, "2025-03-07", 1000, R"([{"count":1,"price":1000,"productionPrice":1123}])");
    const ProfitLossStatement s = statement(AnalyticsPeriod::today);
    const QString expected = QStringLiteral(
        "صورت سود و زیان دوره مالی: امروز\n"
        "----------------------------------------\n"
        "(+) فروش ناخالص: 1,000 تومان\n"
        "(-) کل تخفیفات: 0 تومان\n"
        "(=) فروش خالص: 1,000 تومان\n"
        "(-) بهای تمام‌شده کالای فروش‌رفته: 1,123 تومان\n"
        "(=) سود ناخالص: -123 تومان (حاشیه: -12.3%)\n"
        "(-) هزینه‌های جاری عمومی: 0 تومان\n"
        "(-) حقوق و دستمزد پرسنل: 0 تومان\n"
        "(=) سود خالص نهایی: -123 تومان (حاشیه خالص: -12.3%)\n"
        "----------------------------------------\n"
        "تعداد کل فاکتورها: 1\n"
        "نقطه سربه سر فروش: 0 تومان\n");
    QCOMPARE(ProfitLossService::summaryText(s), expected);
}

void ProfitLossServiceTest::shownFiguresAddUp() {
    // A salary of 12,345 rial is 1,234.5 toman: the statement takes it whole (1,235, halves away
    // from zero) so the lines a shop owner reads add up: 10,000 - 1,500 - 1,235 = 7,265.
    addInvoice(1, "2025-03-07", 10000, "[]");
    addExpense(1, "اجاره", "2025-03-07", "1500");
    addSlip(1, 12'345, "2025-03-07", "2025-03-07", 1);
    const QString text = ProfitLossService::summaryText(statement(AnalyticsPeriod::today));
    // The line break at the end of the first three pins the whole amount line; the net profit line
    // goes on with its margin in brackets, so it is matched without one.
    for (const QString& line :
         {QStringLiteral("(=) فروش خالص: 10,000 تومان\n"),
          QStringLiteral("(-) هزینه‌های جاری عمومی: 1,500 تومان\n"),
          QStringLiteral("(-) حقوق و دستمزد پرسنل: 1,235 تومان\n"),
          QStringLiteral("(=) سود خالص نهایی: 7,265 تومان")}) {
        QVERIFY2(text.contains(line), qPrintable(text));
    }
}

void ProfitLossServiceTest::linesCreditedToTheirProductsCategory_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("category");
    // Product 1 is filed under drinks, product 2 under no category; product 9 is not stored.
    QTest::newRow("a counter line, the product's category")
        << R"({"productId":1,"count":1,"basePrice":1000})" << QStringLiteral("نوشیدنی");
    QTest::newRow("a product id written as text")
        << R"({"productId":"1","count":1,"basePrice":1000})" << QStringLiteral("نوشیدنی");
    QTest::newRow("the product's category over the line's own")
        << R"({"productId":1,"count":1,"basePrice":1000,"category":"لبنیات"})"
        << QStringLiteral("نوشیدنی");
    QTest::newRow("a product with none, the line's own")
        << R"({"productId":2,"count":1,"basePrice":1000,"category":"لبنیات"})"
        << QStringLiteral("لبنیات");
    QTest::newRow("a product no longer stored, the line's own")
        << R"({"productId":9,"count":1,"basePrice":1000,"category":"لبنیات"})"
        << QStringLiteral("لبنیات");
    QTest::newRow("neither, the general category")
        << R"({"productId":2,"count":1,"basePrice":1000})" << QStringLiteral("عمومی و متفرقه");
}

void ProfitLossServiceTest::linesCreditedToTheirProductsCategory() {
    QFETCH(QString, line);
    QFETCH(QString, category);
    // The first product's category is stored with blanks around it, and the rows expect the name
    // without them. The second's is empty, which counts as none.
    QVERIFY(DB::instance().exec(QStringLiteral(
        "INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, price, off, "
        "productionPrice, finalPrice, saleCount, pSaleCount, kID, image, category) VALUES "
        "(1, 'دوغ', '', 5, 0, 'عدد', '', 1000, 0, 400, 1000, 0, 0, '', '', ' نوشیدنی '), "
        "(2, 'نان', '', 5, 0, 'عدد', '', 1000, 0, 400, 1000, 0, 0, '', '', '')")));
    addInvoice(1, "2025-03-07", 1000, QLatin1Char('[') + line + QLatin1Char(']'));
    const ProfitLossStatement s = statement(AnalyticsPeriod::today);
    QCOMPARE(s.categoryProfitability.size(), 1);
    QCOMPARE(s.categoryProfitability.at(0).category, category);
    QCOMPARE(s.categoryProfitability.at(0).revenue, 1000.0);
}

void ProfitLossServiceTest::aSupersededReadStops() {
    addInvoice(1, "2025-03-07", 1000, R"([{"productId":1,"count":1,"basePrice":1000}])");
    ReadTicket ticket;
    // First without the ticket, to show that the same data reads well; then the ticket is
    // superseded before the read begins, and statementOn throws instead of returning a statement.
    QCOMPARE(statement(AnalyticsPeriod::today).netRevenue, 1000.0);
    ticket.supersede();
    QVERIFY_THROWS_EXCEPTION(ReadSuperseded, ProfitLossService::statementOn(
                                                 DB::instance().database(), AnalyticsPeriod::today,
                                                 {}, {}, kNoon, &ticket));
    // Through the service: a load superseded before its turn opens nothing and shows nothing.
    auto superseded = std::make_shared<ReadTicket>();
    superseded->supersede();
    const auto answer = ProfitLossService::instance()
                            .getProfitLossStatement(AnalyticsPeriod::allTime, {}, {}, superseded)
                            .result();
    QVERIFY(!answer.ok);
}

QTEST_GUILESS_MAIN(ProfitLossServiceTest)
#include "profit_loss_service_test.moc"
