/*
 * Checks the rounding, clamping and overflow rules of the money functions against tables of worked
 * amounts. A slot ending in _data lists inputs beside the figures expected for them, and the slot
 * of the same name without it runs once per row and compares. Sale lines round once to the nearest
 * toman, costs drop the fraction, and a product's stored price truncates the discount instead, so
 * the same inputs can rightly give different results. The running totals are tested without
 * tables, step by step, and there each check depends on the steps before it.
 */
#include "util/amount_bounds.h"
#include "util/money.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test finds and calls the private slots by itself. A slot ending in _data is not run as a test
// but fills the table for its partner, so the two names must change together: without its table,
// QFETCH has no columns to read.
class MoneyTest : public QObject {
    Q_OBJECT
private slots:
    void linesComeToTheSameAmountEverywhere_data();
    void linesComeToTheSameAmountEverywhere();
    void costsDropTheFractionOfAnExactProduct_data();
    void costsDropTheFractionOfAnExactProduct();
    void productPriceDropsTheDiscountsFraction_data();
    void productPriceDropsTheDiscountsFraction();
    void payableNeverGoesBelowNothing_data();
    void payableNeverGoesBelowNothing();
    void sumsNeverWrap();
    void raisedPricesFitOrAreRefused_data();
    void raisedPricesFitOrAreRefused();
    void storedGrossesSumExactly();
};

void MoneyTest::linesComeToTheSameAmountEverywhere_data() {
    QTest::addColumn<qint64>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("percent");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("discount");

    // 2 kg of sugar at 2,000 with 5 % off: 200 toman off, never 10 (5 read as toman per unit).
    QTest::newRow("5 % of 2 kg") << qint64(2000) << 2.0 << 5.0 << qint64(4000) << qint64(3800)
                                 << qint64(200);
    QTest::newRow("no discount") << qint64(12500) << 3.0 << 0.0 << qint64(37500) << qint64(37500)
                                 << qint64(0);
    QTest::newRow("100 % takes the whole line")
        << qint64(9000) << 2.0 << 100.0 << qint64(18000) << qint64(0) << qint64(18000);
    // The percent is capped at 100. Taken as written, 150 % of 18,000 would be 27,000 off and
    // leave −9,000 to pay.
    QTest::newRow("150 % takes no more than the line")
        << qint64(9000) << 2.0 << 150.0 << qint64(18000) << qint64(0) << qint64(18000);
    // Counted as 0 %; otherwise −10 % would raise the line from 18,000 to 19,800.
    QTest::newRow("a negative percent is no discount")
        << qint64(9000) << 2.0 << -10.0 << qint64(18000) << qint64(18000) << qint64(0);
    // 33,333 × 1.5 is 49,999.5, and the half goes up to 50,000.
    QTest::newRow("1.5 kg") << qint64(33333) << 1.5 << 0.0 << qint64(50000) << qint64(50000)
                            << qint64(0);
    QTest::newRow("0.25 kg with 10 %")
        << qint64(48000) << 0.25 << 10.0 << qint64(12000) << qint64(10800) << qint64(1200);
    // 3 × 333 = 999, 10 % off leaves 899.1: one rounding, to the nearest toman.
    QTest::newRow("fraction below half")
        << qint64(333) << 3.0 << 10.0 << qint64(999) << qint64(899) << qint64(100);
    // 0.5 kg at 1,001 is 500.5: halves go away from zero.
    QTest::newRow("half a toman rounds up")
        << qint64(1001) << 0.5 << 0.0 << qint64(501) << qint64(501) << qint64(0);
    // 150 × (1 − 0.07) is 139.49999… in binary reals and would round down; exactly it is 139.5.
    QTest::newRow("binary noise does not decide a half")
        << qint64(150) << 1.0 << 7.0 << qint64(150) << qint64(140) << qint64(10);
    QTest::newRow("a fractional percent")
        << qint64(1000) << 1.0 << 12.5 << qint64(1000) << qint64(875) << qint64(125);
    QTest::newRow("a gram") << qint64(800000) << 0.001 << 0.0 << qint64(800) << qint64(800)
                            << qint64(0);
    // The largest price on the largest quantity still comes out exact, no wrap in between.
    QTest::newRow("near the bound")
        << amountbounds::kMaxToman << amountbounds::kMaxQuantity << 5.0
        << qint64(1'000'000'000'000'000'000LL) << qint64(950'000'000'000'000'000LL)
        << qint64(50'000'000'000'000'000LL);
    // With a quantity of 1 the product is the price itself, so five times the bound must come back
    // as exactly the bound.
    QTest::newRow("a price beyond the bound is held at it")
        << amountbounds::kMaxToman * 5 << 1.0 << 0.0 << amountbounds::kMaxToman
        << amountbounds::kMaxToman << qint64(0);
    QTest::newRow("nothing weighed yet")
        << qint64(2000) << 0.0 << 5.0 << qint64(0) << qint64(0) << qint64(0);
}

void MoneyTest::linesComeToTheSameAmountEverywhere() {
    QFETCH(qint64, price);
    QFETCH(double, quantity);
    QFETCH(double, percent);
    QFETCH(qint64, gross);
    QFETCH(qint64, amount);
    QFETCH(qint64, discount);

    QCOMPARE(money::lineGross(price, quantity), gross);
    QCOMPARE(money::lineAmount(price, quantity, percent), amount);
    // The discount is what the rounded amount leaves of the rounded gross, not a rounding of its
    // own. For 150 at 7 % the discount alone is 10.5 and would round to 11, but 150 − 140 gives
    // 10. In every row gross equals amount plus discount.
    QCOMPARE(money::lineDiscount(price, quantity, percent), discount);
}

void MoneyTest::costsDropTheFractionOfAnExactProduct_data() {
    QTest::addColumn<qint64>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<qint64>("cost");

    // 0.018 × 800,000 is 14,400; in binary reals it is 14,399.999… and truncation lost a toman.
    QTest::newRow("0.018 kg at 800,000") << qint64(800000) << 0.018 << qint64(14400);
    QTest::newRow("0.1 × 3 units") << qint64(3) << 0.1 << qint64(0);
    // 499.5 goes down to 499 here; the default rounding of a sale line would make it 500.
    QTest::newRow("a real fraction is dropped") << qint64(999) << 0.5 << qint64(499);
    // In binary reals 100 × 0.29 is 28.999999999999996, which plain truncation would turn into 28.
    QTest::newRow("0.29 kg at 100") << qint64(100) << 0.29 << qint64(29);
}

void MoneyTest::costsDropTheFractionOfAnExactProduct() {
    QFETCH(qint64, price);
    QFETCH(double, quantity);
    QFETCH(qint64, cost);

    // The rounding has to be named here: left out, lineGross rounds to the nearest toman, as the
    // sale line table expects.
    QCOMPARE(money::lineGross(price, quantity, money::Rounding::TowardZero), cost);
    // The exact product, kept as a real, has nothing to lose below the toman either.
    QCOMPARE(money::lineGross(price, quantity, money::Rounding::TowardZero),
             qint64(std::trunc(money::exactGross(price, quantity))));
}

void MoneyTest::productPriceDropsTheDiscountsFraction_data() {
    QTest::addColumn<qint64>("price");
    QTest::addColumn<double>("percent");
    QTest::addColumn<qint64>("stored");

    // The discount loses its fraction, not the price: 999 less 99.9 is 900, where a sale line
    // rounds 899.1 to 899.
    QTest::newRow("999 at 10 %") << qint64(999) << 10.0 << qint64(900);
    QTest::newRow("no discount") << qint64(45000) << 0.0 << qint64(45000);
    QTest::newRow("over 100 takes the whole price") << qint64(1000) << 150.0 << qint64(0);
    // Counted as no discount; taken as written, −20 % would store 1,200.
    QTest::newRow("a negative discount raises nothing") << qint64(1000) << -20.0 << qint64(1000);
    QTest::newRow("the largest price")
        << qint64(1'000'000'000'000) << 33.0 << qint64(670'000'000'000);
}

void MoneyTest::productPriceDropsTheDiscountsFraction() {
    QFETCH(qint64, price);
    QFETCH(double, percent);
    QFETCH(qint64, stored);

    QCOMPARE(money::priceLessTruncatedDiscount(price, percent), stored);
}

void MoneyTest::payableNeverGoesBelowNothing_data() {
    QTest::addColumn<qint64>("lines");
    QTest::addColumn<qint64>("off");
    QTest::addColumn<qint64>("clubOff");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<qint64>("cashPart");
    QTest::addColumn<qint64>("payable");

    QTest::newRow("cash sale") << qint64(50000) << qint64(0) << qint64(0) << false << qint64(0)
                               << qint64(50000);
    QTest::newRow("both discounts")
        << qint64(50000) << qint64(5000) << qint64(2000) << false << qint64(0) << qint64(43000);
    QTest::newRow("cash part counts only on credit")
        << qint64(50000) << qint64(0) << qint64(0) << false << qint64(20000) << qint64(50000);
    // 50,000 − 5,000 − 20,000: on credit the part paid in cash comes off as well as the discount.
    QTest::newRow("credit with a cash part")
        << qint64(50000) << qint64(5000) << qint64(0) << true << qint64(20000) << qint64(25000);
    // 1,000 − 1,600 would be −600; the result stops at 0.
    QTest::newRow("discounts above the total")
        << qint64(1000) << qint64(800) << qint64(800) << false << qint64(0) << qint64(0);
    // Each negative figure counts as 0, the cash part too, which is why this row is on credit.
    // Subtracted as they stand, the three would raise 1,000 to 1,521.
    QTest::newRow("negative discounts take nothing")
        << qint64(1000) << qint64(-500) << qint64(-1) << true << qint64(-20) << qint64(1000);
}

void MoneyTest::payableNeverGoesBelowNothing() {
    QFETCH(qint64, lines);
    QFETCH(qint64, off);
    QFETCH(qint64, clubOff);
    QFETCH(bool, credit);
    QFETCH(qint64, cashPart);
    QFETCH(qint64, payable);

    QCOMPARE(money::payable(lines, off, clubOff, credit, cashPart), payable);
}

void MoneyTest::sumsNeverWrap() {
    constexpr qint64 kTop = std::numeric_limits<qint64>::max();
    money::Total total;
    // The chained call works on the same total, so both amounts land in it: kTop − 10 + 5 is kTop
    // − 5, still in range.
    total.add(kTop - 10).add(5);
    QCOMPARE(total.value(), kTop - 5);
    QVERIFY(!total.overflowed());
    // kTop − 5 + 6 is one past the largest qint64, the smallest excess there can be.
    total.add(6);
    QVERIFY(total.overflowed());
    QCOMPARE(total.value(), kTop);
    // Once past the bound the sum stays there: a later amount must not bring it back in range.
    total.subtract(100);
    QCOMPARE(total.value(), kTop);

    money::Total below;
    // −kTop is one above the smallest qint64, so the first step fits and the further 10 goes 9
    // past the end. The sum is then held at the lower limit.
    below.subtract(kTop).subtract(10);
    QVERIFY(below.overflowed());
    QCOMPARE(below.value(), std::numeric_limits<qint64>::min());

    QCOMPARE(money::exactGross(33333, 1.5), 49999.5);
    QCOMPARE(money::exactGross(800000, 0.018), 14400.0);
    // 1e30 and NaN have no qint64 value, and converting them directly is undefined in C++. The
    // first is held at the limit, the second becomes 0.
    QCOMPARE(money::whole(1e30), kTop);
    QCOMPARE(money::whole(std::numeric_limits<double>::quiet_NaN()), qint64(0));
    // Halves go away from zero below it too: −2.5 becomes −3, and −2 only when truncation is asked
    // for.
    QCOMPARE(money::whole(-2.5), qint64(-3));
    QCOMPARE(money::whole(-2.5, money::Rounding::TowardZero), qint64(-2));
}

void MoneyTest::storedGrossesSumExactly() {
    // Stored line amounts summed as decimals: 0.1 + 0.2 is 0.3, not 0.30000000000000004.
    money::ExactGrossTotal sum;
    QVERIFY(sum.addGross(0.1));
    QVERIFY(sum.addGross(0.2));
    // Compared with == because QCOMPARE on doubles allows a small relative difference and would
    // take 0.30000000000000004 for 0.3. Seventeen digits in the message are enough to tell
    // neighbouring doubles apart.
    QVERIFY2(sum.value() == 0.3, qPrintable(QString::number(sum.value(), 'g', 17)));
    QVERIFY(sum.addGross(-1.5));
    QVERIFY2(sum.value() == -1.2, qPrintable(QString::number(sum.value(), 'g', 17)));
    // What cannot be held to the millionth is refused, and the sum stays as it was.
    for (const double refused : {std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(), 1e13, -1e300}) {
        // 1e13 is 10^19 millionths, more than the roughly 9.22 × 10^18 a qint64 can hold; infinity
        // and NaN have no count of millionths at all.
        QVERIFY(!sum.addGross(refused));
    }
    QVERIFY2(sum.value() == -1.2, qPrintable(QString::number(sum.value(), 'g', 17)));
}

void MoneyTest::raisedPricesFitOrAreRefused_data() {
    QTest::addColumn<qint64>("price");
    QTest::addColumn<bool>("percentage");
    QTest::addColumn<double>("raise");
    QTest::addColumn<qint64>("raised");  // -1: refused
    // 1,005 × 1.10 is 1,105.5, and the half goes up to 1,106.
    QTest::newRow("10 % rounds half away") << qint64(1005) << true << 10.0 << qint64(1106);
    QTest::newRow("12.5 % exact") << qint64(8000) << true << 12.5 << qint64(9000);
    // With percentage false the raise is an amount in toman: 1,000 + 12,500.
    QTest::newRow("fixed amount") << qint64(1000) << false << 12500.0 << qint64(13500);
    QTest::newRow("10^20 % refused, not wrapped") << qint64(1005) << true << 1e20 << qint64(-1);
    // 200,000,000,000 × 11 is 2.2 × 10^12, which fits a qint64 but passes the largest amount,
    // 10^12.
    QTest::newRow("1000 % beyond the largest amount")
        << qint64(200'000'000'000) << true << 1000.0 << qint64(-1);
    // The bound itself is allowed: exactly 10^12 is accepted, and one toman more, in the next row,
    // is refused.
    QTest::newRow("up to the largest amount")
        << qint64(999'999'999'000) << false << 1000.0 << qint64(1'000'000'000'000);
    QTest::newRow("one toman beyond") << qint64(999'999'999'000) << false << 1001.0 << qint64(-1);
    // A negative raise is refused outright, unlike a negative discount, which counts as none.
    QTest::newRow("a negative raise") << qint64(1000) << true << -5.0 << qint64(-1);
    QTest::newRow("no figure") << qint64(1000) << true << std::nan("") << qint64(-1);
}

void MoneyTest::raisedPricesFitOrAreRefused() {
    QFETCH(qint64, price);
    QFETCH(bool, percentage);
    QFETCH(double, raise);
    QFETCH(qint64, raised);
    const std::optional<money::Toman> got = money::raisedPrice(price, percentage, raise);
    // A refusal is an empty optional; −1 can stand for it because no accepted price in the table
    // is negative.
    QCOMPARE(got.value_or(-1), raised);
}

QTEST_GUILESS_MAIN(MoneyTest)
#include "money_test.moc"
