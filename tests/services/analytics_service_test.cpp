#include "db/db.h"
#include "platform/clock.h"
#include "services/analytics_service.h"
#include "support/test_env.h"

#include <QtTest>

// The analytics figures on small fixture stores: which invoices each period holds at the edges
// (00:30, the first day of a Jalali month, dates ahead), the summary, the best sellers' pages,
// the hours and the stock alerts.
class AnalyticsServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("analytics")))); }
    void cleanup() { DB::instance().close(); }

    void periodsAtTheEdges_data();
    void periodsAtTheEdges();
    void summaryOfLines();
    void emptyStoreGivesZeros();
    void bestSellersPageAndMerge();
    void hoursDropUnreadableTimes();
    void stockAlertsAndValuation();
    void workerAnswersWithTheClocksNow();
};

namespace {

// 2025-03-21 is 1404/01/01, the first day of a Jalali year and month.
const QDateTime kNewYearHalfPastMidnight(QDate(2025, 3, 21), QTime(0, 30));

void addInvoice(qint64 id, const QString& date, qint64 finalPrice, const QString& time = "10:00",
                const QString& allOrders = "[]", qint64 off = 0) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                       "allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES "
                       "(?, ?, '', '{}', ?, ?, ?, 0, 0, ?, 0)"),
        {id, off, date, time, allOrders, finalPrice}));
}

void addProduct(qint64 id, const QString& name, double count, qint64 price, qint64 cost,
                const QString& expired) {
    QVERIFY(DB::instance().exec(
        QStringLiteral(
            "INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, "
            "price, off, productionPrice, finalPrice, saleCount, pSaleCount, kID, "
            "image, category) VALUES (?, ?, '', ?, 0, 'عدد', ?, ?, 0, ?, ?, 0, 0, '', '', 'لبنیات')"),
        {id, name, count, expired, price, cost, price}));
}

}  // namespace

void AnalyticsServiceTest::periodsAtTheEdges_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<double>("revenue");  // each invoice's amount is a power of two
    // 1 today, 2 today as a Jalali text, 4 yesterday (the last day of the old month), 8 seven
    // days ago, 16 eight days ago, 32 thirty days ago, 64 thirty-one days ago, 128 tomorrow
    // (less than a whole day ahead), 256 a Jalali text with a leading blank (never read).
    QTest::newRow("today") << int(AnalyticsPeriod::today) << 3.0;
    QTest::newRow("yesterday") << int(AnalyticsPeriod::yesterday) << 4.0;
    QTest::newRow("last 7 days") << int(AnalyticsPeriod::last7Days) << 143.0;
    QTest::newRow("current Jalali month") << int(AnalyticsPeriod::currentMonth) << 131.0;
    QTest::newRow("last 30 days") << int(AnalyticsPeriod::last30Days) << 191.0;
    QTest::newRow("all time") << int(AnalyticsPeriod::allTime) << 255.0;
}

void AnalyticsServiceTest::periodsAtTheEdges() {
    QFETCH(int, period);
    QFETCH(double, revenue);
    addInvoice(1, "2025-03-21", 1);
    addInvoice(2, "1404/01/01", 2);
    addInvoice(3, "2025-03-20", 4);
    addInvoice(4, "2025-03-14", 8);
    addInvoice(5, "2025-03-13", 16);
    addInvoice(6, "2025-02-19", 32);
    addInvoice(7, "2025-02-18", 64);
    addInvoice(8, "2025-03-22", 128);
    addInvoice(9, " 1404/01/01", 256);
    const StoreAnalyticsSummary s = AnalyticsService::summaryOn(
        DB::instance().database(), AnalyticsPeriod(period), kNewYearHalfPastMidnight);
    QCOMPARE(s.totalRevenue, revenue);
}

void AnalyticsServiceTest::summaryOfLines() {
    // Cost comes from each line's recorded cost; the invoice's and the lines' discounts are summed,
    // a line's "off" taken as the percent the counter applied (10 % of 600 is 60, not 10 × 2).
    // Revenue is at list price, so gross profit is what is left after cost and discounts.
    addInvoice(1, "2025-03-21", 900, "09:00",
               R"([{"productId":1,"count":2,"basePrice":300,"off":10,"productionPrice":200},
                   {"productId":2,"count":"1.5","basePrice":200,"productionPrice":100}])",
               50);
    addInvoice(2, "2025-03-21", 100, "09:30", "not json");
    const StoreAnalyticsSummary s = AnalyticsService::summaryOn(
        DB::instance().database(), AnalyticsPeriod::today, kNewYearHalfPastMidnight);
    QCOMPARE(s.invoiceCount, 2);
    QCOMPARE(s.totalRevenue, 1000.0);
    QCOMPARE(s.totalCost, 550.0);
    QCOMPARE(s.totalDiscounts, 50.0 + 60.0);
    QCOMPARE(s.grossProfit, 1000.0 - 550.0 - 110.0);
    // Margin and average basket are taken on what came in (890), as profit and loss takes them.
    QCOMPARE(s.netRevenue, 890.0);
    QCOMPARE(s.profitMargin, 340.0 / 890.0 * 100);
    QCOMPARE(s.averageInvoice, 445.0);
}

void AnalyticsServiceTest::emptyStoreGivesZeros() {
    QSqlDatabase db = DB::instance().database();
    const StoreAnalyticsSummary s =
        AnalyticsService::summaryOn(db, AnalyticsPeriod::allTime, kNewYearHalfPastMidnight);
    QCOMPARE(s.invoiceCount, 0);
    QCOMPARE(s.profitMargin, 0.0);
    QCOMPARE(s.averageInvoice, 0.0);
    QVERIFY(
        AnalyticsService::topSellingOn(db, AnalyticsPeriod::allTime, 0, kNewYearHalfPastMidnight)
            .isEmpty());
    const auto hours =
        AnalyticsService::hourlyOn(db, AnalyticsPeriod::allTime, kNewYearHalfPastMidnight);
    QCOMPARE(hours.size(), 24);
    QCOMPARE(hours.at(9).label, QStringLiteral("09:۰۰"));
    QCOMPARE(hours.at(9).count, 0);
    const InventoryAlertsSummary alerts =
        AnalyticsService::alertsSummaryOn(db, kNewYearHalfPastMidnight);
    QCOMPARE(alerts.criticalCount + alerts.warningCount + alerts.expiringCount, 0);
}

void AnalyticsServiceTest::bestSellersPageAndMerge() {
    // Twenty products with revenues 1..20, and two lines without a product id under one product 0.
    QString lines = QStringLiteral("[");
    for (int id = 1; id <= 20; ++id) {
        lines +=
            QStringLiteral(R"({"productId":%1,"name":"p%1","count":1,"basePrice":%1},)").arg(id);
    }
    // Prices are whole toman: a price below half a toman comes to nothing.
    lines += QStringLiteral(R"({"name":"first","count":1,"basePrice":0.4},)"
                            R"({"name":"second","count":1,"basePrice":0.25}])");
    addInvoice(1, "2025-03-21", 0, "10:00", lines);
    QSqlDatabase db = DB::instance().database();
    const auto first =
        AnalyticsService::topSellingOn(db, AnalyticsPeriod::today, 0, kNewYearHalfPastMidnight);
    QCOMPARE(first.size(), 15);
    QCOMPARE(first.first().name, QStringLiteral("p20"));
    const auto third =
        AnalyticsService::topSellingOn(db, AnalyticsPeriod::today, 15, kNewYearHalfPastMidnight);
    QCOMPARE(third.size(), 6);
    QCOMPARE(third.last().name, QStringLiteral("first"));
    QCOMPARE(third.last().quantity, 2.0);
    QCOMPARE(third.last().revenue, 0.0);
    QVERIFY(AnalyticsService::topSellingOn(db, AnalyticsPeriod::today, 21, kNewYearHalfPastMidnight)
                .isEmpty());
}

void AnalyticsServiceTest::hoursDropUnreadableTimes() {
    addInvoice(1, "2025-03-21", 100, "9:15");
    addInvoice(2, "2025-03-21", 50, "0915");
    addInvoice(3, "2025-03-21", 25, "24:00");
    addInvoice(4, "2025-03-21", 10, "23:59");
    QSqlDatabase db = DB::instance().database();
    const auto hours =
        AnalyticsService::hourlyOn(db, AnalyticsPeriod::today, kNewYearHalfPastMidnight);
    QCOMPARE(hours.at(9).sales, 100.0);
    QCOMPARE(hours.at(23).count, 1);
    double total = 0;
    for (const auto& h : hours) {
        total += h.sales;
    }
    QCOMPARE(total, 110.0);
    // The invoices without a readable hour still count in the summary.
    QCOMPARE(AnalyticsService::summaryOn(db, AnalyticsPeriod::today, kNewYearHalfPastMidnight)
                 .invoiceCount,
             4);
}

void AnalyticsServiceTest::stockAlertsAndValuation() {
    const QDateTime now(QDate(2025, 3, 7), QTime(12, 0));
    addProduct(1, "out, expires tomorrow", 0, 100, 50, "2025-03-08");
    addProduct(2, "five left", 5, 100, 60, "0");
    addProduct(3, "expires in 30 days", 5.5, 10, 4, "2025-04-06");
    addProduct(4, "no expiry", 5.5, 10, 4, "0");
    addProduct(5, "negative", -2, 1000, 1000, "");
    addProduct(6, "expired already", 40, 1, 1, "1403/12/01");
    QSqlDatabase db = DB::instance().database();
    const auto alerts = AnalyticsService::alertItemsOn(db, 0, now);
    QStringList seen;
    for (const auto& a : alerts) {
        seen << QStringLiteral("%1:%2").arg(a.id).arg(int(a.severity));
    }
    // Lowest stock first; each product once.
    QCOMPARE(seen, (QStringList{"5:0", "1:0", "2:1", "3:2", "6:2"}));
    const InventoryAlertsSummary s = AnalyticsService::alertsSummaryOn(db, now);
    QCOMPARE(s.criticalCount, 2);
    QCOMPARE(s.warningCount, 1);
    QCOMPARE(s.expiringCount, 3);  // the product that ran out counts here too
    QCOMPARE(s.stockSaleValue, 5 * 100 + 5.5 * 10 * 2 + 40.0);
    QCOMPARE(s.stockCostValue, 5 * 60 + 5.5 * 4 * 2 + 40.0);
    QCOMPARE(s.potentialProfit, s.stockSaleValue - s.stockCostValue);
    QVERIFY(AnalyticsService::alertItemsOn(db, 5, now).isEmpty());
}

void AnalyticsServiceTest::workerAnswersWithTheClocksNow() {
    addInvoice(1, "2025-03-21", 70);
    addInvoice(2, "2025-03-20", 30);
    FakeClock clock(kNewYearHalfPastMidnight);
    AnalyticsService service(DB::instance(), &clock);
    QFuture<ReadResult<StoreAnalyticsSummary>> today = service.getSummary(AnalyticsPeriod::today);
    today.waitForFinished();
    QVERIFY(today.result().ok);
    QCOMPARE(today.result().value.totalRevenue, 70.0);
    clock.set(kNewYearHalfPastMidnight.addDays(1));
    QFuture<ReadResult<StoreAnalyticsSummary>> yesterday =
        service.getSummary(AnalyticsPeriod::yesterday);
    yesterday.waitForFinished();
    QVERIFY(yesterday.result().ok);
    QCOMPARE(yesterday.result().value.totalRevenue, 70.0);
}

QTEST_GUILESS_MAIN(AnalyticsServiceTest)
#include "analytics_service_test.moc"
