/*
 * Checks the home page's two chart cards, from their plain calculations up to what they show for
 * invoices stored in a database. StatisticsProvider counts the sales for StatisticsChartsCard,
 * while SalesTrendCard fetches its own rows and shows the days and totals of a SalesTrend. Both
 * deliver their results later through signals, so the tests attach a spy, start or await the work
 * and let the event loop run before they compare. The current day is passed in as a function,
 * which keeps every date and label fixed. The database, the theme and the documents folder are
 * shared by the whole process, so tests that need a database open a fresh one and cleanup closes
 * it.
 */
#include "db/db.h"
#include "platform/documents_folder.h"
#include "providers/statistics_provider.h"
#include "screens/home/radial_bars_view.h"
#include "screens/home/sales_trend.h"
#include "screens/home/sales_trend_card.h"
#include "screens/home/statistics_charts_card.h"
#include "screens/home/trend_chart_view.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "theme/app_theme.h"
#include "db/sale_invoice_store.h"

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Ring of one (date, amount) per invoice.
QList<DateTextSales> sales(const QList<std::pair<QString, double>>& rows) {
    // Rows are not merged by date: two entries for one day stay two rows of one invoice each, and
    // adding them up is left to the code under test.
    QList<DateTextSales> grouped;
    for (const auto& [date, amount] : rows) {
        grouped.append({date, qint64(amount), amount, 1});
    }
    return grouped;
}

// The date is stored as given, so callers can pass Gregorian or Jalali text. The result is false
// when the insert fails, and callers wrap it in QVERIFY.
bool insertSale(int id, const QString& date, double amount) {
    StoreMainInvoice sale;
    sale.id = id;
    sale.date = date;
    // One line at the amount (its whole part), so the home figures after discounts count it.
    sale.allOrders =
        QStringLiteral(R"([{"productId":1,"count":1,"basePrice":%1}])").arg(qint64(amount));
    // The stored total keeps the fraction that the line above drops. The two can therefore differ,
    // which lets a test tell which of them a figure was built from.
    sale.finalPrice = amount;
    return SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(sale);
}

}  // namespace

// The home charts: the figures the charts card shows, the sales trend's days and figures, and
// both cards against a real database.
class HomeChartsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("home_charts"))); }
    // Runs after every test and row, also after a failed one, so no test starts with the previous
    // one's database still open.
    void cleanup() { DB::instance().close(); }

    void numberForms_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("centre");  // the ring centre
        QTest::addColumn<QString>("axis");    // the trend's value axis
        QTest::newRow("zero") << 0.0 << "0"
                              << "0";
        QTest::newRow("below a thousand") << 999.0 << "999"
                                          << "999";
        // The two forms part here: the ring centre writes every digit up to a million, while the
        // axis switches to K at a thousand and cuts, so 2,345 becomes 2 K and 999,999 becomes 999
        // K.
        QTest::newRow("thousands cut") << 2345.0 << "2,345"
                                       << "2 K";
        QTest::newRow("just under a million") << 999999.0 << "999,999"
                                              << "999 K";
        QTest::newRow("a million") << 1000000.0 << "1.0 M"
                                   << "1.0 M";
        // From a million on both forms keep one decimal: 2.54 million is shown as 2.5 M.
        QTest::newRow("two and a half") << 2540000.0 << "2.5 M"
                                        << "2.5 M";
    }
    void numberForms() {
        QFETCH(double, value);
        QFETCH(QString, centre);
        QFETCH(QString, axis);
        // The centre text may carry left-to-right marks (U+200E), which are invisible on screen
        // but would make the comparison fail.
        QCOMPARE(StatisticsChartsCard::ringCentreText(qint64(value)).remove(QChar(0x200E)), centre);
        QCOMPARE(salestrend::axisLabel(value), axis);
    }

    void discountFactor_data() {
        QTest::addColumn<bool>("applyDiscount");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("as stored") << true << qint64(1000000) << qint64(1000000);
        QTest::newRow("8% more") << false << qint64(1000000) << qint64(1080000);
        // With the switch off the stored amount is raised by 8%: 999 × 1.08 = 1,078.92, of which
        // the whole part 1,078 is kept.
        QTest::newRow("cut, not rounded") << false << qint64(999) << qint64(1078);
    }
    void discountFactor() {
        QFETCH(bool, applyDiscount);
        QFETCH(qint64, stored);
        QFETCH(qint64, shown);
        HomeChartSettings settings;
        settings.applyDiscountToChart = applyDiscount;
        QCOMPARE(StatisticsChartsCard::scaled(stored, settings), shown);
    }

    void pointsFollowTheSwitches() {
        // The points come in the order yesterday, today. Black is a placeholder that the settings'
        // colours must replace.
        const QList<SalesData> daily{{QStringLiteral("دیروز\n 500"), 500, Qt::black},
                                     {QStringLiteral("امروز\n 1,000"), 1000, Qt::black}};
        HomeChartSettings settings;
        settings.showYesterdayRing = false;
        settings.applyDiscountToChart = false;
        settings.todayColorHex = QStringLiteral("#2196F3");
        const QList<SalesData> kept = StatisticsChartsCard::dailyPoints(daily, settings);
        // Yesterday's point is dropped by its switch. Today's remains with 1,000 × 1.08 = 1,080
        // and the colour from the settings, 21 96 F3 in hex.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).amount, qint64(1080));
        QCOMPARE(kept.at(0).color, QColor(33, 150, 243));
        // An unknown style is drawn as Radial, so a mistyped settings file still gives a chart.
        QCOMPARE(StatisticsChartsCard::drawnStyle(QStringLiteral("Radail")),
                 QStringLiteral("Radial"));
        // The sweep is the value's share of the maximum in degrees: 600 of 1,200 is half a turn. A
        // maximum of zero gives no sweep instead of a division by zero.
        QCOMPARE(RadialBarsView::sweepOf(600, 1200), 180.0);
        QCOMPARE(RadialBarsView::sweepOf(5, 0), 0.0);
    }

    // The card shows only its loading frame while the holder counts, then the chosen form; with
    // every point off the line chart has no series and the ring centres stay.
    // The rings' track shows on the card in either look, the look chosen before the card was
    // drawn or switched while it shows: a track that melts into the card hides how far a ring
    // still has to go.
    void ringTracksShowInEitherLook_data() {
        QTest::addColumn<bool>("darkWhenDrawn");
        QTest::addColumn<bool>("darkWhenSeen");
        // The first flag is the look while the card is built, the second the look when its picture
        // is taken. The last two rows thus check that existing bars follow a change of theme.
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << true;
        QTest::newRow("switched to dark") << false << true;
        QTest::newRow("switched to light") << true << false;
    }
    void ringTracksShowInEitherLook() {
        QFETCH(bool, darkWhenDrawn);
        QFETCH(bool, darkWhenSeen);
        QVERIFY(bfix::openFresh(QStringLiteral("home_charts_tracks")));
        AppTheme::apply(darkWhenDrawn ? AppTheme::darkTheme() : AppTheme::lightTheme());
        StatisticsProvider holder;
        holder.setNow([] { return QDateTime(QDate(2024, 3, 20), QTime(12, 0)); });
        StatisticsChartsCard card;
        card.setHolder(&holder);
        QSignalSpy refreshed(&holder, &StatisticsProvider::refreshed);
        holder.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        // The bars exist only after the holder has counted, so the test waits for them. The
        // database holds no sales, which leaves the track bare.
        QTRY_VERIFY(card.findChild<RadialBarsView*>());
        auto* bars = card.findChild<RadialBarsView*>();
        // A fixed size makes the sampled point predictable whatever the layout gave the view.
        bars->resize(130, 130);
        AppTheme::apply(darkWhenSeen ? AppTheme::darkTheme() : AppTheme::lightTheme());
        const QColor surface = AppTheme::current().colors.surface;
        QImage image(bars->size(), QImage::Format_ARGB32);
        // The image starts filled with the card's surface colour, so wherever the view paints
        // nothing the sampled pixel equals the surface and the contrast check fails.
        image.fill(surface);
        bars->render(&image);
        // The middle of the outer ring's band, at twelve o'clock, where no sale has drawn a bar.
        const int outer = (std::min(bars->width(), bars->height()) - 4) / 2;
        // At 130 by 130 the outer radius is (130 − 4) / 2 = 63, so the sampled point is x 65, y 65
        // − 63 + 4 = 6. If the view's margin or band width changes, this point has to move with
        // it.
        const QPoint top(bars->width() / 2, bars->height() / 2 - outer + 4);
        const QColor track = image.pixelColor(top);
        // Lightness runs from 0 to 255, and a difference of 25 is the least accepted contrast. The
        // absolute value is used because the track may be lighter or darker than the surface.
        QVERIFY2(
            std::abs(track.lightness() - surface.lightness()) >= 25,
            qPrintable(
                QStringLiteral("track %1 on the card's %2").arg(track.name(), surface.name())));
        // The theme belongs to the whole process, so the light look is put back for the tests that
        // follow.
        AppTheme::apply(AppTheme::lightTheme());
    }

    void chartsCardForms() {
        QVERIFY(bfix::openFresh(QStringLiteral("home_charts_card")));
        QVERIFY(insertSale(1, QStringLiteral("2024-03-20"), 2540000));
        StatisticsProvider holder;
        holder.setNow([] { return QDateTime(QDate(2024, 3, 20), QTime(12, 0)); });
        StatisticsChartsCard card;
        card.setHolder(&holder);
        QVERIFY(card.findChild<QWidget*>(QStringLiteral("chartsLoading")));
        // The spy has to be attached before refresh is called, or the signal could be missed.
        QSignalSpy refreshed(&holder, &StatisticsProvider::refreshed);
        holder.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        QTRY_VERIFY(!card.findChild<QWidget*>(QStringLiteral("chartsLoading")));
        auto* bars = card.findChild<RadialBarsView*>();
        QVERIFY(bars);
        QCOMPARE(bars->centreFigure().remove(QChar(0x200E)), QStringLiteral("2.5 M"));
        // The scale leaves a fifth of room above the largest figure: 1.2 × 2,540,000 = 3,048,000,
        // so even the longest bar does not close its ring.
        QCOMPARE(bars->maximum(), 1.2 * 2540000);

        HomeChartSettings settings;
        settings.chartStyle = QStringLiteral("Line");
        // All four points are switched off, which the line chart must survive with an empty series
        // list.
        settings.showTodayRing = settings.showYesterdayRing = false;
        settings.showCurrentMonthRing = settings.showPreviousMonthRing = false;
        card.setSettings(settings);
        QTRY_VERIFY(card.findChild<QChartView*>(QStringLiteral("cartesianChart")));
        QVERIFY(card.findChild<QChartView*>(QStringLiteral("cartesianChart"))
                    ->chart()
                    ->series()
                    .isEmpty());
        settings.chartStyle = QStringLiteral("Doughnut");
        card.setSettings(settings);
        QTRY_VERIFY(card.findChild<QLabel*>(QStringLiteral("ringCentre")));
        // The rings are still switched off, yet the centre keeps the day's figure, because it does
        // not depend on which rings are drawn.
        QVERIFY(card.findChild<QLabel*>(QStringLiteral("ringCentre"))->text().contains("2.5 M"));
        QStringList values;
        for (QLabel* value : card.findChildren<QLabel*>(QStringLiteral("legendValue"))) {
            values.append(value->text());
        }
        // The legend spells out the full amount that the centre shortens to 2.5 M.
        QVERIFY(values.contains(QStringLiteral("2,540,000 تومان")));
    }

    void trendDays_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstLabel");
        // 1403/01/05 is 24 March 2024, a Sunday.
        QTest::newRow("one day: weekday letter")
            << QDate(2024, 3, 24) << QDate(2024, 3, 24) << 1 << "ی 5";
        // Both ends count, so going back 7 days gives 8 points. The label form follows the length
        // of the range: a weekday letter for one day, the month's name for 8 and 31 days,
        // month/day for 91.
        QTest::newRow("7 days back: eight days by month name")
            << QDate(2024, 3, 17) << QDate(2024, 3, 24) << 8 << "27 اسفند";
        QTest::newRow("a month") << QDate(2024, 2, 23) << QDate(2024, 3, 24) << 31 << "4 اسفند";
        QTest::newRow("longer: month/day")
            << QDate(2023, 12, 25) << QDate(2024, 3, 24) << 91 << "10/4";
    }
    void trendDays() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, count);
        QFETCH(QString, firstLabel);
        const SalesTrend trend = salestrend::compute({}, first, last);
        QCOMPARE(trend.points.size(), count);
        QCOMPARE(trend.points.first().label, firstLabel);
        // No sales: zero figures, the best day names the last day.
        QCOMPARE(trend.totalSales, 0.0);
        QCOMPARE(trend.changePercent, 0.0);
        QCOMPARE(trend.bestDayLabel, QStringLiteral("5 فروردین"));
    }

    void trendFigures_data() {
        QTest::addColumn<QList<DateTextSales>>("rows");
        QTest::addColumn<double>("total");
        QTest::addColumn<qint64>("invoices");
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("best");
        const QDate first(2024, 3, 23);  // two days: 23 and 24 March; before them 21 and 22
        Q_UNUSED(first);
        // A range with sales but nothing before it counts as a rise of 100%, which avoids dividing
        // by zero.
        QTest::newRow("only in the range")
            << sales({{"2024-03-24", 500}}) << 500.0 << qint64(1) << 100.0 << "5 فروردین";
        // The previous period is as long as the range: the sale on the 21st counts.
        QTest::newRow("halved against two days before")
            << sales({{"2024-03-23", 500}, {"2024-03-21", 600}, {"2024-03-22", 400}}) << 500.0
            << qint64(1) << -50.0 << "4 فروردین";
        // The range covers the 23rd and 24th, so the period before it is the 21st and 22nd. The
        // sale on the 20th is in neither and must leave the change at 100.
        QTest::newRow("three days back is outside")
            << sales({{"2024-03-23", 500}, {"2024-03-20", 9999}}) << 500.0 << qint64(1) << 100.0
            << "4 فروردین";
        QTest::newRow("jalali and gregorian texts of one day sum")
            << sales({{"1403/01/05", 300}, {"2024-03-24 10:00", 200}}) << 500.0 << qint64(2)
            << 100.0 << "5 فروردین";
        QTest::newRow("a tie goes to the later day")
            << sales({{"2024-03-23", 700}, {"2024-03-24", 700}}) << 1400.0 << qint64(2) << 100.0
            << "5 فروردین";
        QTest::newRow("unreadable dates are skipped")
            << sales({{"1402-12-30", 700}, {"", 1}, {"2024-03-23", 10}}) << 10.0 << qint64(1)
            << 100.0 << "4 فروردین";
    }
    void trendFigures() {
        QFETCH(QList<DateTextSales>, rows);
        QFETCH(double, total);
        QFETCH(qint64, invoices);
        QFETCH(double, change);
        QFETCH(QString, best);
        const SalesTrend trend = salestrend::compute(rows, QDate(2024, 3, 23), QDate(2024, 3, 24));
        QCOMPARE(trend.totalSales, total);
        QCOMPARE(trend.invoiceCount, invoices);
        QCOMPARE(trend.changePercent, change);
        QCOMPARE(trend.bestDayLabel, best);
        // The average is taken over both days of the range, including a day without sales.
        QCOMPARE(trend.averageDailySales, total / 2);
    }

    void ranges() {
        const QDate today(2024, 3, 24);
        QCOMPARE(salestrend::firstDayOf(QStringLiteral("7_days"), today), QDate(2024, 3, 17));
        // A year means 365 days back, not the same date a year earlier: 29 February 2024 lies
        // between, so the result is 25 March and not the 24th.
        QCOMPARE(salestrend::firstDayOf(QStringLiteral("1_year"), today), QDate(2023, 3, 25));
        // The axis starts at zero, reaches at least the largest value and has no more than seven
        // ticks. The exact steps are left open.
        const QList<double> ticks = TrendChartView::axisTicks(2345);
        QCOMPARE(ticks.first(), 0.0);
        QVERIFY(ticks.last() >= 2345);
        QVERIFY(ticks.size() <= 7);
    }

    // The card fetches on a worker, shows rounded figures, keeps its range in the settings file
    // and fetches again when the home page asks.
    void trendCardAgainstTheDatabase() {
        QVERIFY(bfix::openFresh(QStringLiteral("home_trend_card")));
        QVERIFY(insertSale(1, QStringLiteral("2024-03-24"), 1234567.5));
        // 1403/01/04 is 23 March 2024, so both sales fall in the default range and each text form
        // is read from the database once.
        QVERIFY(insertSale(2, QStringLiteral("1403/01/04"), 100));
        SalesTrendCard card(DB::instance(), [] { return QDate(2024, 3, 24); });
        // The first fetch starts with the construction and its result needs the event loop, so the
        // card is still loading here and the refresh button is locked.
        QVERIFY(card.isLoading());
        QVERIFY(!card.refreshButton()->isEnabled());
        QSignalSpy fetched(&card, &SalesTrendCard::fetched);
        QTRY_COMPARE(fetched.size(), 1);
        QVERIFY(!card.isLoading());
        // The default range is 1_month: 30 days back plus today.
        QCOMPARE(card.trend().points.size(), 31);
        const QStringList texts = card.tileTexts();
        // What the lines came to (1,234,567 at list, no discount), not the stored real total.
        QCOMPARE(texts.at(0), QStringLiteral("1,234,667 تومان"));
        QCOMPARE(texts.at(2), QStringLiteral("2 فاکتور"));
        // This tile holds the best day's sales, the 24th alone, whereas the first tile adds the
        // 100 of the day before.
        QCOMPARE(texts.at(3), QStringLiteral("1,234,567 تومان"));
        QCOMPARE(texts.at(4), QStringLiteral("+100.0% نسبت به دوره قبل"));
        QCOMPARE(texts.at(5), QStringLiteral("در 5 فروردین"));

        card.applyRange(QStringLiteral("7_days"));
        QCOMPARE(card.startDate(), QDate(2024, 3, 17));
        QTRY_COMPARE(fetched.size(), 2);
        QCOMPARE(card.trend().points.size(), 8);
        QVERIFY(card.tab(QStringLiteral("7_days"))->isChecked());
        // The range is read back from the file itself, since a later card can learn it only from
        // there.
        QFile file(SalesTrendSettings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(R"("selectedRange":"7_days")"));

        // A static call without a card: it has to reach the card that is open, which then fetches
        // for the third time.
        SalesTrendCard::refreshTrendChart();
        QTRY_COMPARE(fetched.size(), 3);
        QCOMPARE(card.fetchCount(), 3);

        // A saved custom range comes back as the last 30 days and today.
        card.applyCustomRange(QDate(2024, 3, 24), QDate(2024, 3, 24));
        QTRY_COMPARE(fetched.size(), 4);
        // A one-day range is labelled with the weekday letter, which shows that the custom dates
        // were used.
        QCOMPARE(card.trend().points.first().label, QStringLiteral("ی 5"));
        SalesTrendCard reopened(DB::instance(), [] { return QDate(2024, 3, 24); });
        QCOMPARE(reopened.settings().selectedRange, QStringLiteral("custom"));
        // The file keeps the word custom but not its dates, so the new card starts 30 days before
        // 24 March, on 23 February.
        QCOMPARE(reopened.startDate(), QDate(2024, 2, 23));
        QSignalSpy reopenedFetch(&reopened, &SalesTrendCard::fetched);
        QTRY_COMPARE(reopenedFetch.size(), 1);
        QCOMPARE(reopened.trend().points.size(), 31);

        // The trackball stands on a tapped day.
        card.chartView()->trackAt(0);
        QCOMPARE(card.chartView()->trackedIndex(), 0);
        // The range has a single point, so 99 is out of bounds and clears the tracked day instead
        // of keeping index 0.
        card.chartView()->trackAt(99);
        QCOMPARE(card.chartView()->trackedIndex(), -1);
    }

    // The trend card counts a day's sales as what was paid: the lines after their discounts,
    // less the invoice and club discounts; the home's "today" figure says the same.
    void trendCardSumsWhatWasPaid() {
        QVERIFY(bfix::openFresh(QStringLiteral("home_trend_paid")));
        StoreMainInvoice sale;
        sale.id = 1;
        sale.date = QStringLiteral("2024-03-24");
        // 2 at 1,500 less 10 % is 2,700; 1.5 kg at 33,333 is 50,000 (49,999.5 made whole).
        sale.allOrders =
            QStringLiteral(R"([{"productId":1,"count":2,"basePrice":1500,"off":10},)"
                           R"({"productId":2,"count":1.5,"basePrice":33333,"off":0}])");
        // This total of 52,999.5 is there to differ from the expected figure: a card that summed
        // finalPrice would fail.
        sale.finalPrice = 3000 + 49999.5;  // the lines at list price, as stored
        sale.off = 200;
        sale.clubOff = 100;
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(sale));
        SalesTrendCard card(DB::instance(), [] { return QDate(2024, 3, 24); });
        QSignalSpy fetched(&card, &SalesTrendCard::fetched);
        QTRY_COMPARE(fetched.size(), 1);
        // The lines come to 2,700 + 50,000 = 52,700. Less the invoice discount of 200 and the club
        // discount of 100, that is 52,400.
        QCOMPARE(card.tileTexts().at(0), QStringLiteral("52,400 تومان"));
        StatisticsProvider home;
        home.setNow([] { return QDateTime(QDate(2024, 3, 24), QTime(12, 0)); });
        QSignalSpy refreshed(&home, &StatisticsProvider::refreshed);
        home.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(home.todaySales(), qint64(52400));
        // The two screens count by separate paths, so they are compared with each other as well as
        // with the expected number.
        QCOMPARE(card.trend().totalSales, double(home.todaySales()));
    }

    // No database is opened here, so the fetch fails. The card must still announce that it has
    // finished, with no points and zero in its tiles, or it would wait forever.
    void trendCardWithoutData() {
        SalesTrendCard card(DB::instance(), [] { return QDate(2024, 3, 24); });
        QSignalSpy fetched(&card, &SalesTrendCard::fetched);
        // Announced before the event loop runs; the test fails if the error is not logged.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("Error loading sales trend line chart"));
        QTRY_COMPARE(fetched.size(), 1);
        QVERIFY(card.trend().points.isEmpty());
        QCOMPARE(card.tileTexts().at(3), QStringLiteral("0 تومان"));
    }
};

// The class is declared in this source file, so its generated moc code has to be included after
// it.
QTEST_MAIN(HomeChartsTest)
#include "home_charts_test.moc"
