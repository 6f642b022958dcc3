/*
 * Feeds made-up products and staff tables through the figures code and compares the text and
 * colour the home page's two summary cards then show. Products pass through StockFigures::of into
 * StockSummaryCard::setFigures, and staff tables through staff::summarize into the callback a
 * StaffSummaryCard hands to its loader. No database is opened: each test builds its own input and
 * card, so the tests share no state.
 */
#include "models/store_products.h"
#include "db/staff_store.h"
#include "screens/employees/staff_records.h"
#include "screens/home/staff_summary_card.h"
#include "screens/home/stock_summary_card.h"
#include "support/product_builder.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QtTest>

namespace {

// Cost, price and discount are all qint64, so the compiler does not notice two of them swapped:
// the order is cost, sale price, then discount in percent.
StoreProducts product(double count, qint64 cost, qint64 price, qint64 off) {
    return ProductBuilder(0).count(count).cost(cost).price(price).off(off);
}

}  // namespace

// The staff and stock cards of the home page.
class HomeCardsTest : public QObject {
    Q_OBJECT

private slots:
    void stockFigures_data() {
        // Qt Test runs stockFigures once per row here. Column names and types must match its
        // QFETCH lines, and a row streams its values in column order.
        QTest::addColumn<QList<StoreProducts>>("products");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("profit");

        QTest::newRow("none") << QList<StoreProducts>{} << "0 عدد"
                              << "0 تومان"
                              << "0 تومان"
                              << "0 تومان";
        // The discount lowers the sale value but not the cost: 2.5 × 1,000 = 2,500 is the cost,
        // 2.5 × 1,500 = 3,750 less 10% is 3,375, and the profit is 3,375 − 2,500 = 875.
        QTest::newRow("fractional stock with a discount")
            << QList<StoreProducts>{product(2.5, 1000, 1500, 10)} << "2.5 عدد"
            << "2,500 تومان"
            << "3,375 تومان"
            << "875 تومان";
        // Negative counts are summed, not skipped or raised to zero: 3 − 1 = 2 pieces, so the cost
        // is 2 × 100 and the value 2 × 200.
        QTest::newRow("a negative stock lowers every figure")
            << QList<StoreProducts>{product(3, 100, 200, 0), product(-1, 100, 200, 0)} << "2 عدد"
            << "200 تومان"
            << "400 تومان"
            << "200 تومان";
        // The whole profit, never cut to its first 8 characters.
        QTest::newRow("nine-digit profit shown whole")
            << QList<StoreProducts>{product(1, 0, 123456789, 0)} << "1 عدد"
            << "0 تومان"
            << "123,456,789 تومان"
            << "123,456,789 تومان";
        // The minus stays before the digits in right-to-left text: the signed figure is isolated
        // left to right (U+2066 … U+2069).
        QTest::newRow("a loss keeps its sign, isolated left to right")
            << QList<StoreProducts>{product(1, 100000000, 0, 0)} << "1 عدد"
            << "100,000,000 تومان"
            << "0 تومان" << QStringLiteral("\u2066-100,000,000\u2069 تومان");
        QTest::newRow("count rounded to one decimal")
            << QList<StoreProducts>{product(1.26, 0, 0, 0)} << "1.3 عدد"
            << "0 تومان"
            << "0 تومان"
            << "0 تومان";
    }
    void stockFigures() {
        QFETCH(QList<StoreProducts>, products);
        QFETCH(QString, count);
        QFETCH(QString, cost);
        QFETCH(QString, value);
        QFETCH(QString, profit);
        StockSummaryCard card;
        card.setFigures(StockFigures::of(products));
        QCOMPARE(card.countValue()->text(), count);
        QCOMPARE(card.costValue()->text(), cost);
        QCOMPARE(card.saleValue()->text(), value);
        QCOMPARE(card.profitValue()->text(), profit);
    }

    // The profit's colour follows its sign: a loss in the look's danger colour, not green.
    void stockProfitColourFollowsItsSign_data() {
        QTest::addColumn<QList<StoreProducts>>("products");
        QTest::addColumn<bool>("loss");
        QTest::newRow("a gain") << QList<StoreProducts>{product(2, 100, 150, 0)} << false;
        // A profit of exactly zero is not a loss, so an empty stock must not show the danger
        // colour.
        QTest::newRow("nothing") << QList<StoreProducts>{} << false;
        QTest::newRow("a loss") << QList<StoreProducts>{product(1, 100000000, 0, 0)} << true;
    }
    void stockProfitColourFollowsItsSign() {
        QFETCH(QList<StoreProducts>, products);
        QFETCH(bool, loss);
        StockSummaryCard card;
        card.setFigures(StockFigures::of(products));
        // The colour is read from the current theme, so the test holds whatever shade the theme
        // gives to danger. One comparison covers both directions: the style sheet must name the
        // colour for a loss and must not name it otherwise.
        const QString danger = AppTheme::current().colors.danger.name();
        QCOMPARE(card.profitValue()->styleSheet().contains(danger), loss);
    }

    void paidText_data() {
        QTest::addColumn<qint64>("rial");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 ریال";
        // Zero and below share one fixed text in rial. From 1 upward the amount is divided by
        // 1,000 and cut, not rounded: 999 gives 0 K and 2,345,678 gives 2,345 K.
        QTest::newRow("below zero") << qint64(-5) << "0 ریال";
        QTest::newRow("under a thousand") << qint64(999) << "0 K";
        QTest::newRow("millions") << qint64(2345678) << "2,345 K";
    }
    void paidText() {
        QFETCH(qint64, rial);
        QFETCH(QString, text);
        QCOMPARE(StaffSummaryCard::paidText(rial), text);
    }

    // Attendance stored on this device (Gregorian) and from the download (Jalali) both count.
    void presentTodayReadsBothDateForms() {
        const QDate today(2025, 3, 7);
        StaffTables tables;
        tables.employees = {{{"id", 1}, {"isActive", 1}},
                            {{"id", 2}, {"isActive", 0}},
                            {{"id", 3}, {"isActive", 1}}};
        // Only the first two rows count as present: one Jalali and one ISO text of today. The
        // third is marked absent and the fourth is yesterday's, so the expected figure is 2.
        tables.attendance = {{{"date", staff::jalaliText(today)}, {"absence", 0}},
                             {{"date", today.toString(Qt::ISODate)}, {"absence", 0}},
                             {{"date", staff::jalaliText(today)}, {"absence", 1}},
                             {{"date", staff::jalaliText(today.addDays(-1))}, {"absence", 0}}};
        // The loader calls done before it returns, so the card has its figures as soon as it is
        // constructed and no event loop is needed. The lambda refers to the local tables and date,
        // which are declared before the card and so outlive it.
        StaffSummaryCard card(
            [&](QObject*, std::function<void(std::optional<staff::Summary>)> done) {
                done(staff::summarize(tables, today));
            },
            {});
        QVERIFY(!card.isLoading());
        QCOMPARE(card.activeValue()->text(), QStringLiteral("2"));
        QCOMPARE(card.presentValue()->text(), QStringLiteral("2 نفر"));
        // 7 March 2025 is in Esfand: the paid column is for Bahman.
        QCOMPARE(card.paidCaption()->text(), QStringLiteral("پرداختی بهمن"));
    }

    // An empty optional reports a failed load. The card must still leave its loading state, and
    // its labels stay at the zeros it started with.
    void failedLoadKeepsFiguresAndStopsLoading() {
        StaffSummaryCard card(
            [](QObject*, std::function<void(std::optional<staff::Summary>)> done) {
                done(std::nullopt);
            },
            {});
        QVERIFY(!card.isLoading());
        QCOMPARE(card.presentValue()->text(), QStringLiteral("0 نفر"));
        QCOMPARE(card.paidValue()->text(), QStringLiteral("0 ریال"));
    }
};

QTEST_MAIN(HomeCardsTest)
#include "home_cards_test.moc"
