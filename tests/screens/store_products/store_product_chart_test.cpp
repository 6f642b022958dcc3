/*
 * Tests one product's chart from stored rows up to the drawn series. Invoices and purchase records
 * are written to a test database, read back as a trade and turned into entries; the day points,
 * axis steps, texts and date readers are then checked as plain functions. The sheet test passes
 * StoreProductChart a loader whose future the test finishes itself, so it decides when loading
 * ends and can delete the sheet before the data comes. The last test lets the sheet read the
 * database on its own.
 */
#include "components/jalali_date_picker.h"
#include "db/db.h"
#include "screens/store_products/product_chart_data.h"
#include "screens/store_products/store_product_chart.h"
#include "support/invoice_builder.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFutureInterface>
#include <QPointer>
#include <QAreaSeries>
#include <QLineSeries>
#include <QXYSeries>
#include <QtTest>

// One product's chart: what it reads (sold lines, product purchases only), the day points keyed
// by the whole date, the range filter, the numbers' texts, and a sheet closed before its data.
using namespace product_chart;

namespace {

constexpr qint64 kProduct = 12;

QDate jalali(int y, int m, int d) {
    return JalaliDatePicker::fromJalali(y, m, d);
}

// Writes the row with plain SQL so that broken or oddly shaped line texts are stored exactly as
// given. The bound values follow the column order, checkType, allLogs, addedDate, which differs
// from the parameter order. A failed QVERIFY leaves this helper but not the test that called it.
void addPurchase(qint64 id, const QString& type, const QString& addedDate, const QString& logs) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, "
                       "description, date, checkType, allLogs, addedDate, isPassed) "
                       "VALUES (?, 0, 0, '', '', '', '', ?, ?, ?, 0)"),
        {id, type, logs, addedDate}));
}

// Blocks on the future until the read is done, so callers need no event loop.
ProductStore::ProductTrade readTrade() {
    const auto result = ProductStore(DB::instance()).getProductTradeAsync(kProduct).result();
    // QVERIFY2 returns without a value when it fails, which would not compile in a function that
    // returns one; the lambda gives it a void body. After a failure the function still goes on and
    // returns the result's value.
    [&] { QVERIFY2(result.ok, qPrintable(result.error)); }();
    return result.value;
}

}  // namespace

class StoreProductChartTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("product_chart"))));
    }
    void cleanup() { DB::instance().close(); }

    // Sold lines of the product from every invoice; purchases only of "main" records (an "init"
    // record's line with the same id is a raw material); every stored form of purchase lines; a
    // record whose lines are not JSON, or whose date does not read, is left out.
    void readsTheProductsTrade() {
        DB& db = DB::instance();
        QVERIFY(ProductStore(db).insertProduct(
            StoreProducts(kProduct, QStringLiteral("قهوه"), 1, QString(), QString(), 1, 0, 0, 0, 0,
                          0, 0, QString(), QString(), 0, QString())));
        // The count is text and the date has no leading zeros; both must still read. The line of
        // product 13 must not show up among the entries.
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
            InvoiceBuilder(1)
                .date("2024-3-5")
                .lines(
                    R"([{"productId":12,"count":"2.5","basePrice":1000},{"productId":13,"count":9,"basePrice":1}])")));
        // The product id is text in one line and a number in the other, and both belong to product
        // 12. The line with the unreadable count stays in the list, so this invoice gives two
        // entries.
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
            InvoiceBuilder(2)
                .date("2024/03/05")
                .lines(
                    R"([{"productId":"12","count":1,"basePrice":"400"},{"productId":12,"count":"many","basePrice":5}])")));
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
            InvoiceBuilder(3)
                .date("2025-03-05")
                .lines(R"([{"productId":12,"count":1,"basePrice":100}])")));
        addPurchase(1, QStringLiteral("main"), QStringLiteral("2024-03-05T10:20:00"),
                    QStringLiteral(R"([{"productId":12,"count":2,"productionPrice":300}])"));
        // If this record were let through, the purchases would number four instead of three.
        addPurchase(2, QStringLiteral("init"), QStringLiteral("2024-03-05T10:20:00"),
                    QStringLiteral(R"([{"productId":12,"count":50,"productionPrice":1}])"));
        // Here the lines are the values of an object instead of a list. Line a counts 1 × 10, and
        // b is dropped because it belongs to another product.
        addPurchase(
            3, QStringLiteral("main"), QStringLiteral("2024-03-06"),
            QStringLiteral(
                R"({"a":{"productId":12,"count":1,"productionPrice":10},"b":{"productId":13,"count":1}})"));
        // The whole text is one line object with its numbers as text: 3 × 20 gives the 60 expected
        // below.
        addPurchase(4, QStringLiteral("main"), QStringLiteral("2024-03-07"),
                    QStringLiteral(R"({"productId":"12","count":"3","productionPrice":"20"})"));
        addPurchase(5, QStringLiteral("main"), QStringLiteral("2024-03-08"),
                    QStringLiteral("[{oops"));
        addPurchase(6, QStringLiteral("main"), QStringLiteral("yesterday"),
                    QStringLiteral(R"([{"productId":12,"count":1,"productionPrice":1}])"));

        const ProductStore::ProductTrade trade = readTrade();
        QCOMPARE(trade.name, QStringLiteral("قهوه"));
        const Entries entries = entriesOf(trade);
        QCOMPARE(entries.sales.size(), 4);
        // Sales run from the newest invoice to the oldest, but the two lines of invoice 2 keep
        // their stored order: index 0 is invoice 3, 1 and 2 are invoice 2, and 3 is invoice 1.
        QCOMPARE(entries.sales.at(0).total, 100.0);  // newest invoice first
        QCOMPARE(entries.sales.at(1).count, 1.0);
        QCOMPARE(entries.sales.at(1).price, 400.0);
        QCOMPARE(entries.sales.at(2).count, 0.0);     // "many" counts 0
        QCOMPARE(entries.sales.at(3).total, 2500.0);  // "2.5" × 1000
        QCOMPARE(entries.sales.at(3).jalali, formatJalali(QDate(2024, 3, 5)));
        QCOMPARE(entries.purchases.size(), 3);
        // 2 × 300 from record 1; records 3 and 4 follow with 10 and 60.
        QCOMPARE(entries.purchases.at(0).total, 600.0);
        QCOMPARE(entries.purchases.at(1).total, 10.0);
        QCOMPARE(entries.purchases.at(2).total, 60.0);
        QCOMPARE(entries.skipped, 2);  // the unreadable lines and the unreadable date
    }

    // The same month and day in two years are two points, in date order, labelled MM/DD.
    void pointsKeyedByTheWholeDate() {
        const auto entry = [](const QDate& d, double total) {
            return Entry{d, formatJalali(d), 1, total, total};
        };
        // The sales are given out of date order, with 1403/01/05 twice, so points must both sort
        // and add up: 10 + 5 gives 15. A key of month and day alone would merge in the 20 of 1402
        // and give 35.
        const QList<Entry> sales = {entry(jalali(1403, 1, 5), 10), entry(jalali(1402, 1, 5), 20),
                                    entry(jalali(1403, 1, 5), 5)};
        const QList<Entry> purchases = {entry(jalali(1402, 12, 29), 7)};
        const auto pts = points(sales, purchases);
        QCOMPARE(pts.size(), 3);
        QCOMPARE(pts.at(0).key, QStringLiteral("1402/01/05"));
        QCOMPARE(pts.at(0).label, QStringLiteral("01/05"));
        QCOMPARE(pts.at(0).sales, 20.0);
        QCOMPARE(pts.at(1).label, QStringLiteral("12/29"));
        QCOMPARE(pts.at(1).costs, 7.0);
        QCOMPARE(pts.at(2).key, QStringLiteral("1403/01/05"));
        QCOMPARE(pts.at(2).sales, 15.0);
    }

    void numbersAndTexts() {
        QCOMPARE(labelInterval(20), 3);
        QCOMPARE(labelInterval(1), 1);
        // Without points the interval is still 1, so it can serve as a step or divisor.
        QCOMPARE(labelInterval(0), 1);
        // 240,000 is a fifth of the largest value, 1,200,000. A fifth of 3 would be 0.6, but the
        // step expected there is 1, as it is for an empty list.
        QCOMPARE(yAxisInterval({NewChartData{"", "", 1200000, 3}}), 240000.0);
        QCOMPARE(yAxisInterval({NewChartData{"", "", 3, 0}}), 1.0);
        QCOMPARE(yAxisInterval({}), 1.0);
        QCOMPARE(product_chart::money(1234567), QStringLiteral("1,234,567 تومان"));
        // Money is shown in whole units with a half rounded up, so 2.5 becomes 3.
        QCOMPARE(product_chart::money(2.5), QStringLiteral("3 تومان"));
        QCOMPARE(countLabel(1234.5), QStringLiteral("1,234.5"));
        QCOMPARE(countLabel(1234), QStringLiteral("1,234"));
        // Counts show at most one decimal here. 0.25 is exact in binary and so a true tie;
        // rounding half to even would give 0.2.
        QCOMPARE(countLabel(0.25), QStringLiteral("0.3"));
        QCOMPARE(parseStoredDate(QStringLiteral("2024-3-5")), QDate(2024, 3, 5));
        QCOMPARE(parseStoredDate(QStringLiteral("2024/03/05 10:20")), QDate(2024, 3, 5));
        // February 2024 has 29 days. A date that does not exist comes back as an invalid QDate and
        // is not moved to a neighbouring day.
        QVERIFY(!parseStoredDate(QStringLiteral("2024-02-30")).isValid());
        QVERIFY(!parseStoredDate(QStringLiteral("")).isValid());
    }

    void datePickerReadsJalaliWithinItsRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // An invalid QDate in the second column means the picker must refuse the text.
        QTest::newRow("plain") << QStringLiteral("1403/01/05") << QDate(2024, 3, 24);
        QTest::newRow("persian digits") << QStringLiteral("۱۴۰۳/۱/۵") << QDate(2024, 3, 24);
        QTest::newRow("first day") << QStringLiteral("1380/01/01") << jalali(1380, 1, 1);
        QTest::newRow("before first") << QStringLiteral("1379/12/29") << QDate();
        QTest::newRow("after last") << QStringLiteral("1450/12/02") << QDate();
        // The seventh Jalali month has 30 days, so the 31st must be refused although the text has
        // the right form.
        QTest::newRow("no such day") << QStringLiteral("1403/07/31") << QDate();
        // The picker's entry takes slashes, whereas parseStoredDate above also reads dashes.
        QTest::newRow("not a date") << QStringLiteral("1403-01-05") << QDate();
    }
    void datePickerReadsJalaliWithinItsRange() {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const auto read = JalaliDatePicker::readEntry(text, StoreProductChart::firstSelectable(),
                                                      StoreProductChart::lastSelectable());
        // A refused entry is an empty optional; value_or turns it into the invalid date that the
        // data rows use for refusal.
        QCOMPARE(read.value_or(QDate()), expected);
    }

    // The sheet: loading until its worker read comes, then cards, filter and chart; the range
    // moves the other bound; a sheet closed before its data drops it.
    void sheetFiltersAndCharts() {
        // The future is started but not finished, so the sheet stays in its loading state until
        // the test reports a result.
        QFutureInterface<ReadResult<ProductStore::ProductTrade>> pending;
        pending.reportStarted();
        // The sheet has no parent, so the test owns it and deletes it at the end of this part.
        auto* sheet = new StoreProductChart(kProduct, [&](qint64) { return pending.future(); });
        QVERIFY(sheet->isLoading());
        ProductStore::ProductTrade trade;
        trade.name = QStringLiteral("قهوه");
        // 120 sales spread over 1 to 20 March give six sales a day. With the one from 2023 that
        // makes 121 sales on 21 different days, worth 12,100. The purchase of 2 × 250 falls on a
        // day that already has sales, so it adds no point.
        for (int i = 0; i < 120; ++i) {
            trade.sales.append({QStringLiteral("2024-03-%1").arg(1 + i % 20), 1, 100});
        }
        trade.sales.append({QStringLiteral("2023-03-05"), 1, 100});
        trade.purchases.append({QStringLiteral("2024-03-02"), 2, 250});
        pending.reportResult(ReadResult<ProductStore::ProductTrade>::success(trade));
        pending.reportFinished();
        // The result reaches the sheet through the event loop, so the test waits for it instead of
        // checking at once.
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->productName(), QStringLiteral("قهوه"));
        QCOMPARE(sheet->chartPoints().size(), 21);
        QCOMPARE(sheet->totalSalesAmount(), 12100.0);
        QCOMPARE(sheet->totalCostsAmount(), 500.0);
        // Cards come in pages of 50, and showMore adds one page.
        QCOMPARE(sheet->shownCards(), 50);
        sheet->showMore();
        QCOMPARE(sheet->shownCards(), 100);
        sheet->selectTab(false);
        QCOMPARE(sheet->shownCards(), 1);
        sheet->selectTab(true);
        // Visiting the purchases tab, which has a single card, must not reset how far the sales
        // list was opened.
        QCOMPARE(sheet->shownCards(), 100);

        QChart* chart = sheet->chartView()->chart();
        // Two gradient areas beneath the two lines, following their curve.
        QCOMPARE(chart->series().size(), 4);
        QCOMPARE(chart->series().at(0)->type(), QAbstractSeries::SeriesTypeArea);
        QCOMPARE(chart->series().at(1)->type(), QAbstractSeries::SeriesTypeArea);
        QCOMPARE(chart->series().at(2)->name(), QStringLiteral("فروش"));
        QCOMPARE(chart->series().at(3)->name(), QStringLiteral("خرید"));
        auto* salesArea = static_cast<QAreaSeries*>(chart->series().at(0));
        // The 21 points have 20 gaps between them. The curve is drawn with 16 steps for each gap
        // plus the final point, 321 in all. The series type was compared above, so the static_cast
        // is reached with an area series.
        QCOMPARE(salesArea->upperSeries()->count(), 20 * 16 + 1);
        auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first());
        QVERIFY(x);
        QCOMPARE(x->labelsAngle(), -45);
        QCOMPARE(x->count(), 7);  // 21 points, every third labelled

        sheet->setFromDate(QDate(2024, 3, 10));
        // From 10 March on there are 11 days with 6 sales, 66 in all. Showing 50 of them proves
        // that a changed range goes back to the first page; the earlier 100 would have shown all
        // 66.
        QCOMPARE(sheet->shownCards(), 50);
        sheet->setToDate(QDate(2024, 3, 1));  // before from: from moves to it
        QCOMPARE(sheet->fromDate(), std::optional<QDate>(QDate(2024, 3, 1)));
        // Both bounds are now 1 March, which leaves that day's six sales and one point.
        QCOMPARE(sheet->filteredSales().size(), 6);
        QCOMPARE(sheet->chartPoints().size(), 1);
        sheet->setFromDate(QDate(2024, 3, 5));  // after to: to moves to it
        QCOMPARE(sheet->toDate(), std::optional<QDate>(QDate(2024, 3, 5)));
        QCOMPARE(sheet->filteredSales().size(), 6);
        // The range is now 5 March alone, so the purchase of 2 March falls outside it.
        QCOMPARE(sheet->totalCostsAmount(), 0.0);
        sheet->clearFilter();
        QCOMPARE(sheet->filteredSales().size(), 121);
        delete sheet;

        // Closed while the worker still reads: the late result finds nothing to fill.
        QFutureInterface<ReadResult<ProductStore::ProductTrade>> late;
        late.reportStarted();
        // QPointer turns null when the sheet is deleted, so the test can look at it afterwards
        // without touching freed memory.
        QPointer<StoreProductChart> gone =
            new StoreProductChart(kProduct, [&](qint64) { return late.future(); });
        delete gone.data();
        late.reportResult(ReadResult<ProductStore::ProductTrade>::success(trade));
        late.reportFinished();
        // Gives a callback queued by the late result its chance to run. One that still reached for
        // the deleted sheet would do so here.
        QCoreApplication::processEvents();
        QVERIFY(gone.isNull());
    }

    // The product is not in the database, so the name stays empty and the read still ends the
    // loading state. Without points no chart is built and chartView returns null, which callers
    // have to expect.
    void productWithoutTrade() {
        auto* sheet = new StoreProductChart(DB::instance(), kProduct);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->productName(), QString());
        QCOMPARE(sheet->totalSalesAmount(), 0.0);
        QVERIFY(sheet->chartPoints().isEmpty());
        QVERIFY(sheet->chartView() == nullptr);
        delete sheet;
    }
};

QTEST_MAIN(StoreProductChartTest)
#include "store_product_chart_test.moc"
