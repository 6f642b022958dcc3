#include <QSignalSpy>
#include <QtTest>

#include "db/db.h"
#include "models/sale_report_pass.h"
#include "providers/statistics_provider.h"
#include "support/broadcast_fixture.h"
#include "db/sale_invoice_store.h"

// The dashboard's sales figures: how stored dates are read, how invoices fall into today,
// yesterday and the two Jalali months, and the refresh that runs off the UI thread.
class StatisticsProviderTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { DB::instance().close(); }

    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");  // invalid: no date
        QTest::newRow("jalali slashes") << "1403/01/05" << QDate(2024, 3, 24);
        QTest::newRow("jalali dashes") << "1403-01-05" << QDate(2024, 3, 24);
        QTest::newRow("jalali with time") << "1403-01-05 10:20" << QDate(2024, 3, 24);
        QTest::newRow("iso date-time") << "2024-03-24T10:15:00" << QDate(2024, 3, 24);
        QTest::newRow("gregorian padded") << "2024-03-07" << QDate(2024, 3, 7);
        QTest::newRow("gregorian unpadded") << "2024-3-7" << QDate(2024, 3, 7);
        QTest::newRow("month 13 rolls over") << "2024-13-01" << QDate(2025, 1, 1);
        QTest::newRow("esfand 30 of a common year") << "1402-12-30" << QDate();
        QTest::newRow("esfand 30 of a leap year") << "1403-12-30" << QDate(2025, 3, 20);
        QTest::newRow("1349 is gregorian") << "1349-01-01" << QDate(1349, 1, 1);
        QTest::newRow("eight digits go to iso") << "20240307" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("words") << "today" << QDate();
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QHash<QString, QDate> cache;
        const auto parsed = StatisticsProvider::_tryParseDate(text, &cache);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (date.isValid()) {
            QCOMPARE(*parsed, date);
            QCOMPARE(cache.value(text), date);
        }
    }

    void periods() {
        // 1 Farvardin 1403 (20 March 2024): yesterday is Esfand 1402, the previous month.
        const QDateTime now(QDate(2024, 3, 20), QTime(10, 0));
        const QList<std::pair<QVariant, QVariant>> rows = {
            {"2024-03-20", 1500.9},        // today
            {"1403/01/01 08:00", "2000"},  // today, Jalali with time
            {"2024-03-19", 700},           // yesterday and Esfand
            {"2024-03-01", QVariant()},    // Esfand, no amount: counted as 0
            {"2024-03-25", "abc"},         // later in Farvardin, amount unreadable
            {"2024-01-01", 999},           // Dey: counted nowhere
            {"1402-12-30", 5},             // no such day: skipped
            {QVariant(), 5},               // no date: skipped
        };
        const SalesFigures f = StatisticsProvider::compute(rows, now);
        QCOMPARE(f.todaySales, qint64(3500));
        QCOMPARE(f.todayInvoiceCount, qint64(2));
        QCOMPARE(f.yesterdaySales, qint64(700));
        QCOMPARE(f.yesterdayInvoiceCount, qint64(1));
        QCOMPARE(f.currentMonthSales, qint64(3500));
        QCOMPARE(f.currentMonthInvoiceCount, 3.0);
        QCOMPARE(f.previousMonthSales, qint64(700));
        QCOMPARE(f.previousMonthInvoiceCount, 2.0);
    }

    // The refresh reads the database on a worker; a second one meanwhile is dropped; the
    // listeners see one loading period; a failing read keeps the last figures.
    void refreshOffTheUiThread() {
        QVERIFY(bfix::openFresh(QStringLiteral("statistics")));
        for (const auto& [id, date, amount] :
             {std::tuple{1, "2024-03-20", 1200.0}, std::tuple{2, "2024-03-19", 300.0}}) {
            StoreMainInvoice sale;
            sale.id = id;
            sale.date = QString::fromLatin1(date);
            sale.allOrders =
                QStringLiteral("[{\"productId\":1,\"count\":1,\"basePrice\":%1}]").arg(amount);
            sale.finalPrice = amount;
            QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(sale));
        }
        StatisticsProvider provider;
        QVERIFY(provider.isLoading());
        QVERIFY(provider.dailyData().isEmpty());
        provider.setNow([] { return QDateTime(QDate(2024, 3, 20), QTime(12, 0)); });
        QSignalSpy changed(&provider, &StatisticsProvider::changed);
        QSignalSpy refreshed(&provider, &StatisticsProvider::refreshed);
        provider.refresh();
        provider.refresh();
        QVERIFY(provider.isRefreshing());
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(provider.refreshCount(), 1);
        QVERIFY(!provider.isLoading());
        QCOMPARE(provider.todaySales(), qint64(1200));
        QCOMPARE(provider.yesterdayInvoiceCount(), qint64(1));
        QCOMPARE(provider.maxDailySales(), qint64(1200));
        QCOMPARE(provider.dailyData().at(1).label, QStringLiteral("امروز\n 1,200"));
        QCOMPARE(provider.monthlyData().size(), 2);

        QVERIFY(bfix::exec("DROP TABLE StoreMainInvoices"));
        provider.refresh();
        QTRY_COMPARE(refreshed.size(), 2);
        QCOMPARE(provider.todaySales(), qint64(1200));
        QVERIFY(!provider.isLoading());
        QVERIFY(!provider.isRefreshing());
    }

    // A day's sales are what its invoices came to after every discount, as the sales report
    // counts them, not the stored finalPrice (the lines at list price).
    void salesAfterDiscounts_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<double>("finalPrice");
        QTest::addColumn<qint64>("off");
        QTest::addColumn<qint64>("clubOff");
        QTest::addColumn<qint64>("sales");
        QTest::newRow("line discount") << R"([{"productId":1,"count":2,"basePrice":2000,"off":5}])"
                                       << 4000.0 << qint64(0) << qint64(0) << qint64(3800);
        QTest::newRow("invoice and club discounts")
            << R"([{"productId":3,"count":1,"basePrice":12500,"off":0}])" << 12500.0 << qint64(500)
            << qint64(1000) << qint64(11000);
        QTest::newRow("weighed line made whole once")
            << R"([{"productId":5,"count":1.5,"basePrice":33333,"off":0}])" << 49999.5 << qint64(0)
            << qint64(0) << qint64(50000);
        QTest::newRow("unreadable lines: the stored total less the discounts")
            << "not a list" << 7000.0 << qint64(1000) << qint64(0) << qint64(6000);
    }
    void salesAfterDiscounts() {
        QFETCH(QString, lines);
        QFETCH(double, finalPrice);
        QFETCH(qint64, off);
        QFETCH(qint64, clubOff);
        QFETCH(qint64, sales);
        QVERIFY(bfix::openFresh(QStringLiteral("statistics_net")));
        const QDateTime now(QDate(2024, 3, 20), QTime(12, 0));
        // The same sale today and yesterday, and one in the month before the two shown.
        for (const auto& [id, date] :
             {std::pair{1, "2024-03-20"}, std::pair{2, "2024-03-19"}, std::pair{3, "2024-01-10"}}) {
            StoreMainInvoice sale;
            sale.id = id;
            sale.date = QString::fromLatin1(date);
            sale.time = QStringLiteral("10:00");
            sale.allOrders = lines;
            sale.finalPrice = finalPrice;
            sale.off = off;
            sale.clubOff = clubOff;
            QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(sale));
        }
        StatisticsProvider provider;
        provider.setNow([now] { return now; });
        QSignalSpy refreshed(&provider, &StatisticsProvider::refreshed);
        provider.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        QVERIFY(provider.lastRefreshOk());
        QCOMPARE(provider.todaySales(), sales);
        QCOMPARE(provider.yesterdaySales(), sales);
        QCOMPARE(provider.figures().previousMonthSales, sales);
        QCOMPARE(provider.figures().currentMonthSales, sales);

        // The sales report's figure of the same name, over today alone.
        salereport::Query today;
        today.startDate = QStringLiteral("2024/3/20");
        today.endDate = QStringLiteral("2024/3/20");
        const auto report = SaleInvoiceStore(DB::instance()).readSaleReport(today, now);
        QVERIFY(report.ok);
        QCOMPARE(report.value.totals.totalSales, provider.todaySales());
    }
};

QTEST_GUILESS_MAIN(StatisticsProviderTest)
#include "statistics_provider_test.moc"
