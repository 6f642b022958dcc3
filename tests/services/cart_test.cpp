/*
 * Checks how a cart turns entries into quantities, remaining stock, field texts, holds and totals.
 * The tests append lines straight into lines(), act on them by row index and read the same lines
 * back, so each line carries the state that one entry leaves for the next. An entry reports
 * whether it changed the line and whether the line is now held, while the rules given to the
 * constructor decide about the stock bound and about minus below one unit. Totals are read only
 * after an entry, a toggle, a removal or calculate() has brought them up to date.
 */
#include "services/cart.h"
#include "util/amount_bounds.h"

#include <QtTest>

#include <limits>

namespace {

// The counter: the stock bounds every entry, minus needs a whole unit. The checkout of a table
// order: minus ends at 0. The sheet taking a new order: the same without a stock bound.
const Cart::Rules kCounter{.stockBound = true, .minusDownToZero = false};
const Cart::Rules kCheckout{.stockBound = true, .minusDownToZero = true};
const Cart::Rules kNewOrder{.stockBound = false, .minusDownToZero = true};

// These texts must match the cart's messages exactly, since the tests compare the whole hold text.
// They also tell the reasons for a refusal apart.
const QString kEmpty = QStringLiteral("لطفا مقدار را وارد کنید");
const QString kNotANumber = QStringLiteral("فقط رقم وارد کنید");
const QString kBelowOne =
    QStringLiteral("مقدار نمی‌تواند کمتر از ۱ باشد");
const QString kAboveZero = QStringLiteral("مقدار باید بیشتر از صفر باشد");

// Called with an empty stock it gives just the beginning of the message, which quantities() uses
// to recognise a stock hold whatever its figure.
QString bound(const QString& stock) {
    return QStringLiteral("حداکثر مقدار موجودی در انبار: ") + stock;
}

// A name other than "counter" or "checkout" gives the new-order rules, so a misspelt name in a row
// would run without a stock bound.
Cart::Rules rulesNamed(const QString& name) {
    return name == "counter" ? kCounter : name == "checkout" ? kCheckout : kNewOrder;
}

// Builds a line of product 1 that already holds part of the stock: the full stock is left plus
// quantity, so 2 in the line and 3 left means 5. The production price is half the price, which the
// past-price test relies on.
StoreProducts line(qint64 price, double quantity, double left, const QString& unit = "عدد",
                   qint64 off = 0) {
    StoreProducts l(1, QStringLiteral("کالا"), left + quantity, unit, QString(), price, 0, off,
                    price / 2, 0, 0.0, 0.0, QString(), QString());
    l.pSaleCount = quantity;
    l.pCount = left;
    // No row expects this text, so an entry that fails to rewrite the field shows up, even when it
    // leaves the quantity alone.
    l.quantityText = QStringLiteral("before");
    return l;
}

}  // namespace

class CartTest : public QObject {
    Q_OBJECT
private slots:
    // One entry on one line: "+", "-", "=q" (a figure: a chosen, spoken or scanned quantity),
    // "d:text" (a dialog's field) or the text typed. Each ends the hold there was and holds the
    // line when it is refused or counts as the stock bound.
    void quantities_data() {
        // The columns give the line before the entry, the entry itself, then the line after it. An
        // empty "held" means that the entry must leave no hold.
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<double>("quantityAfter");
        QTest::addColumn<double>("leftAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QString>("held");
        const QString piece = "عدد";
        const QString kg = "کیلو";
        const QString none;
        // plus
        QTest::newRow("plus takes one from the stock")
            << "counter" << piece << 2.0 << 3.0 << "+" << true << 3.0 << 2.0 << "3" << none;
        // The stock bound can hold a line without changing it: 2 in the line and 0 left make a
        // stock of 2, which is already counted.
        QTest::newRow("plus with no stock left holds the line at the stock")
            << "counter" << piece << 2.0 << 0.0 << "+" << false << 2.0 << 0.0 << "2" << bound("2");
        // Plus can lower a quantity. With 2 in the line and -1 left the stock is 1, so the line
        // drops to 1 and the remainder returns to 0.
        QTest::newRow("plus on a stock sold below the line counts the stock")
            << "checkout" << piece << 2.0 << -1.0 << "+" << true << 1.0 << 0.0 << "1" << bound("1");
        // A whole unit more would be 3.25, but the stock is 2.25 + 0.5 = 2.75, so the line takes
        // that and is held.
        QTest::newRow("plus on half a kilo left counts the stock, not a kilo more")
            << "counter" << kg << 2.25 << 0.5 << "+" << true << 2.75 << 0.0 << "2.75"
            << bound("2.75");
        QTest::newRow("plus on a weighed line shows the weight as held")
            << "counter" << kg << 2.25 << 5.0 << "+" << true << 3.25 << 4.0 << "3.25" << none;
        // Without a stock bound the remaining stock is not touched either: it stays at 0 while the
        // quantity grows.
        QTest::newRow("plus on a new order has no stock bound")
            << "new" << piece << 1.0 << 0.0 << "+" << true << 2.0 << 0.0 << "2" << none;
        // minus
        QTest::newRow("minus gives one back to the stock")
            << "counter" << piece << 2.0 << 3.0 << "-" << true << 1.0 << 4.0 << "1" << none;
        QTest::newRow("minus to 0 keeps the line")
            << "counter" << piece << 1.0 << 3.0 << "-" << true << 0.0 << 4.0 << "0" << none;
        QTest::newRow("minus on a weighed line keeps its grams")
            << "counter" << kg << 1.375 << 5.0 << "-" << true << 0.375 << 6.0 << "0.375" << none;
        // This is the one kind of entry that changes nothing and still leaves no hold.
        QTest::newRow("counter: minus below one unit changes nothing")
            << "counter" << kg << 0.5 << 5.0 << "-" << false << 0.5 << 5.0 << "0.5" << none;
        // Only the 0.5 that was in the line goes back to the stock, giving 5.5; returning a whole
        // unit would create stock.
        QTest::newRow("checkout: minus below one unit ends at 0")
            << "checkout" << kg << 0.5 << 5.0 << "-" << true << 0.0 << 5.5 << "0" << none;
        QTest::newRow("new order: minus below one unit ends at 0, stock untouched")
            << "new" << kg << 0.25 << 5.0 << "-" << true << 0.0 << 5.0 << "0" << none;
        // typed quantities: the text stays as typed
        QTest::newRow("typed within the stock")
            << "counter" << piece << 2.0 << 3.0 << "4" << true << 4.0 << 1.0 << "4" << none;
        QTest::newRow("typed above the stock counts the stock and holds")
            << "counter" << piece << 2.0 << 3.0 << "7" << true << 5.0 << 0.0 << "7" << bound("5");
        // The stock is 0.2 + 0.3. The message must show it as "0.5", without digits from binary
        // fractions, while the field keeps the "0.9" that was typed.
        QTest::newRow("typed above a weighed stock writes it to the gram")
            << "checkout" << kg << 0.2 << 0.3 << "0.9" << true << 0.5 << 0.0 << "0.9"
            << bound("0.5");
        // The limit of 1,000,000 comes before the stock bound: the entry is refused and the line
        // stays at 2, where 7 would have been cut to the stock of 5.
        QTest::newRow("typed beyond the largest quantity is refused")
            << "checkout" << piece << 2.0 << 3.0 << "99999999999999999999999" << false << 2.0 << 3.0
            << "99999999999999999999999"
            << QStringLiteral(
                   "مقدار نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰ باشد");
        // Typing 0 is refused although minus may reach 0. The message depends on the unit: a piece
        // line asks for at least 1, a weight for more than 0.
        QTest::newRow("typed 0 on a piece line is refused, not sold as 1")
            << "counter" << piece << 2.0 << 3.0 << "0" << false << 2.0 << 3.0 << "0" << kBelowOne;
        QTest::newRow("typed empty is refused, not sold as 1")
            << "counter" << piece << 2.0 << 3.0 << "" << false << 2.0 << 3.0 << "" << kEmpty;
        QTest::newRow("typed 0 on a weight is refused")
            << "checkout" << kg << 1.0 << 5.0 << "0" << false << 1.0 << 5.0 << "0" << kAboveZero;
        QTest::newRow("typed negative is refused") << "checkout" << piece << 2.0 << 3.0 << "-4"
                                                   << false << 2.0 << 3.0 << "-4" << kNotANumber;
        QTest::newRow("typed letters are refused") << "checkout" << kg << 0.5 << 5.0 << "abc"
                                                   << false << 0.5 << 5.0 << "abc" << kNotANumber;
        QTest::newRow("typed infinity is refused") << "counter" << kg << 0.5 << 5.0 << "inf"
                                                   << false << 0.5 << 5.0 << "inf" << kNotANumber;
        // The quantity becomes 3, but the field keeps the Persian digit instead of being rewritten
        // as "3".
        QTest::newRow("typed Persian digits are read")
            << "counter" << piece << 1.0 << 5.0 << "۳" << true << 3.0 << 3.0 << "۳" << none;
        QTest::newRow("typed Persian weight with a point")
            << "checkout" << kg << 0.0 << 5.0 << "۲.۵" << true << 2.5 << 2.5 << "۲.۵" << none;
        QTest::newRow("typed weight below one unit")
            << "counter" << kg << 1.0 << 5.0 << "0.25" << true << 0.25 << 5.75 << "0.25" << none;
        QTest::newRow("new order typing has no stock bound")
            << "new" << piece << 1.0 << 0.0 << "40" << true << 40.0 << 0.0 << "40" << none;
        // a figure (a chosen, spoken or scanned quantity)
        QTest::newRow("a figure above the stock counts the stock and holds")
            << "counter" << piece << 2.0 << 3.0 << "=7" << true << 5.0 << 0.0 << "5" << bound("5");
        QTest::newRow("a figure of weight shows it as held")
            << "counter" << kg << 2.0 << 3.0 << "=1.5" << true << 1.5 << 3.5 << "1.5" << none;
        // A refused figure puts the counted quantity back in the field, here "2", whereas refused
        // typing leaves the typed text in place.
        QTest::newRow("a negative figure is refused")
            << "counter" << kg << 2.0 << 3.0 << "=-1" << false << 2.0 << 3.0 << "2" << kNotANumber;
        // a dialog's field: the line's field shows what is counted
        QTest::newRow("dialog above the stock counts the stock and holds")
            << "counter" << piece << 2.0 << 25.0 << "d:999" << true << 27.0 << 0.0 << "27"
            << bound("27");
        // The stock is 1 + 10.75 = 11.75, and both the field and the message show that figure
        // instead of the 999 entered.
        QTest::newRow("dialog weight above the stock")
            << "counter" << kg << 1.0 << 10.75 << "d:999" << true << 11.75 << 0.0 << "11.75"
            << bound("11.75");
        // The dialog has its own field, so the line's field goes back to "2" and only the hold
        // tells why.
        QTest::newRow("dialog emptied is refused")
            << "counter" << piece << 2.0 << 3.0 << "d:" << false << 2.0 << 3.0 << "2" << kEmpty;
        QTest::newRow("dialog 0 is refused")
            << "counter" << piece << 2.0 << 3.0 << "d:۰" << false << 2.0 << 3.0 << "2" << kBelowOne;
    }
    void quantities() {
        QFETCH(QString, rules);
        QFETCH(QString, unit);
        QFETCH(double, quantity);
        QFETCH(double, left);
        QFETCH(QString, operation);
        QFETCH(bool, changed);
        QFETCH(double, quantityAfter);
        QFETCH(double, leftAfter);
        QFETCH(QString, textAfter);
        QFETCH(QString, held);
        Cart cart(rulesNamed(rules));
        cart.lines().append(line(1000, quantity, left, unit));
        // A hold from an entry before: whatever this one comes to, it ends that one.
        cart.lines()[0].quantityHold = QStringLiteral("an earlier refusal");
        Cart::Entry entry;
        // Only a bare "-" means minus. A typed "-4" matches none of the prefixes and reaches
        // typeQuantity(), as its row needs.
        if (operation == "+") {
            entry = cart.plus(0);
        } else if (operation == "-") {
            entry = cart.minus(0);
        } else if (operation.startsWith('=')) {
            entry = cart.setQuantity(0, operation.mid(1).toDouble());
        } else if (operation.startsWith("d:")) {
            entry = cart.enterQuantityText(0, operation.mid(2));
        } else {
            entry = cart.typeQuantity(0, operation);
        }
        QCOMPARE(entry.changed, changed);
        const StoreProducts& after = cart.lines().first();
        QCOMPARE(after.pSaleCount, quantityAfter);
        // QCOMPARE allows doubles a small relative error, which shrinks to nothing at 0. A row
        // that expects 0 left therefore needs exactly 0, with no rounding residue.
        QCOMPARE(after.pCount, leftAfter);
        QCOMPARE(after.quantityText, textAfter);
        QCOMPARE(after.quantityHold.value_or(QString()), held);
        // The entry's hold and the line's must agree, so a caller may use either one.
        QCOMPARE(entry.held.value_or(QString()), held);
        // The entry counts as bounded only for the stock message, not for a refusal. It is
        // separate from "changed": plus with no stock left is bounded and unchanged, 7 typed on a
        // stock of 5 is bounded and changed.
        QCOMPARE(entry.bounded, held.startsWith(bound(QString())));
        // The totals follow every change that was made.
        if (changed) {
            // The price is 1,000 without a discount, so 0.375 kg must come to 375. An unchanged
            // row is skipped because nothing has calculated its cart yet.
            QCOMPARE(cart.sum(), qint64(std::llround(quantityAfter * 1000)));
        }
    }

    // A refused or bounded entry by any path holds the line until a sound entry by any path,
    // which ends the hold and counts as given. Stock 5, the line at 5.
    void holdEndsAtTheNextEntry_data() {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<double>("quantityAfter");
        // The line already holds the whole stock of 5, so the bounded entries here end at 5 just
        // like the refused ones, and one check of the quantity fits them all.
        const QStringList refused{"999", "d:999", "=999", "+", "", "d:0", "0"};
        const QList<std::pair<QString, double>> sound{
            {"2", 2.0}, {"d:2", 2.0}, {"=2", 2.0}, {"-", 4.0}, {"۳", 3.0}};
        // Every first entry is paired with every sound one, 7 × 5 = 35 rows, so that a hold set
        // through one path is also ended through the others.
        for (const QString& first : refused) {
            for (const auto& [second, after] : sound) {
                QTest::addRow("'%s' then '%s'", qPrintable(first), qPrintable(second))
                    << first << second << after;
            }
        }
    }
    void holdEndsAtTheNextEntry() {
        QFETCH(QString, refused);
        QFETCH(QString, sound);
        QFETCH(double, quantityAfter);
        Cart cart(kCounter);
        cart.lines().append(line(1000, 5, 0));
        // The cart is captured by reference, so the second call meets the hold left by the first.
        const auto enter = [&cart](const QString& operation) {
            if (operation == "+") {
                return cart.plus(0);
            }
            if (operation == "-") {
                return cart.minus(0);
            }
            if (operation.startsWith('=')) {
                return cart.setQuantity(0, operation.mid(1).toDouble());
            }
            if (operation.startsWith("d:")) {
                return cart.enterQuantityText(0, operation.mid(2));
            }
            return cart.typeQuantity(0, operation);
        };
        QVERIFY(enter(refused).held);
        QVERIFY(cart.lines().first().quantityHold);
        QCOMPARE(cart.lines().first().pSaleCount, 5.0);
        const Cart::Entry entry = enter(sound);
        QVERIFY(!entry.held);
        QVERIFY(!cart.lines().first().quantityHold);
        QCOMPARE(cart.lines().first().pSaleCount, quantityAfter);
        // The stock of 5 must be split between line and remainder without loss: after "-" the line
        // has 4 and 1 is left.
        QCOMPARE(cart.lines().first().pCount, 5.0 - quantityAfter);
        QCOMPARE(cart.sum(), qint64(quantityAfter * 1000));
    }

    void rowsOutsideTheCartChangeNothing_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("below") << -1;
        QTest::newRow("past the end") << 1;
        // The largest int catches a range check that adds to the row and overflows. The cart has
        // one line, so row 1 is the first index past the end.
        QTest::newRow("far") << std::numeric_limits<int>::max();
    }
    void rowsOutsideTheCartChangeNothing() {
        QFETCH(int, row);
        Cart cart(kCounter);
        cart.lines().append(line(1000, 2, 3));
        QVERIFY(!cart.plus(row).changed);
        QVERIFY(!cart.minus(row).changed);
        QVERIFY(!cart.typeQuantity(row, "1").changed);
        QVERIFY(!cart.setQuantity(row, 1).changed);
        QVERIFY(!cart.enterQuantityText(row, "1").changed);
        // Toggling returns a plain bool instead of an entry; false means that no line was
        // switched.
        QVERIFY(!cart.togglePastPrice(row));
        QCOMPARE(cart.lines().first().pSaleCount, 2.0);
    }

    // Line totals and the invoice's: exact, rounded once per line, no drift over many lines.
    void totals_data() {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("off");
        QTest::addColumn<qint64>("lineTotal");
        QTest::addColumn<qint64>("sum");
        // 1,999 × 0.85 is 1,699.15, which rounds to 1,699.
        QTest::newRow("1,999 less 15 % rounds once")
            << QList<double>{1} << qint64(1999) << qint64(15) << qint64(1699) << qint64(1699);
        // 1.5 × 33,333 is 49,999.5, and the half is rounded up to 50,000.
        QTest::newRow("1.5 kg at 33,333: the half goes up")
            << QList<double>{1.5} << qint64(33333) << qint64(0) << qint64(50000) << qint64(50000);
        // The parentheses matter: they make ten elements of 0.1, while braces would make the two
        // elements 10 and 0.1. Adding 0.1 ten times as doubles falls just short of 1, so a total
        // cut from that would be 999 instead of 1,000.
        QTest::newRow("0.1 kg ten times is a whole kilogram")
            << QList<double>(10, 0.1) << qint64(1000) << qint64(0) << qint64(100) << qint64(1000);
        QTest::newRow("0.018 kg of saffron is exact")
            << QList<double>{0.018} << qint64(50'000'000) << qint64(0) << qint64(900'000)
            << qint64(900'000);
        // The discount is a percentage that counts as at most 100, so 150 gives 0 and not a
        // negative total.
        QTest::newRow("a discount above 100 % takes the whole line")
            << QList<double>{2} << qint64(1000) << qint64(150) << qint64(0) << qint64(0);
        // At the other end it counts as at least 0, so -5 doesn't raise the price above 2,000.
        QTest::newRow("a negative discount takes nothing")
            << QList<double>{2} << qint64(1000) << qint64(-5) << qint64(2000) << qint64(2000);
        // A price past the largest amount counts as that amount: two such lines never wrap.
        QTest::newRow("a price beyond the largest amount")
            << QList<double>{1, 1} << std::numeric_limits<qint64>::max() << qint64(0)
            << amountbounds::kMaxToman << 2 * amountbounds::kMaxToman;
    }
    void totals() {
        QFETCH(QList<double>, quantities);
        QFETCH(qint64, price);
        QFETCH(qint64, off);
        QFETCH(qint64, lineTotal);
        QFETCH(qint64, sum);
        Cart cart(kCheckout);
        for (const double quantity : quantities) {
            cart.lines().append(line(price, quantity, 100, "کیلو", off));
        }
        cart.calculate();
        QCOMPARE(qint64(cart.lines().first().finalPrice), lineTotal);
        QCOMPARE(cart.sum(), sum);
        // With no invoice discount, club discount or credit set, what is left to pay equals the
        // sum of the lines.
        QCOMPARE(cart.payable(), sum);
    }

    // What is left to pay: lines 10,000.
    void payable_data() {
        QTest::addColumn<qint64>("off");
        QTest::addColumn<qint64>("clubOff");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QVariant>("cash");  // invalid: the cash field is empty
        QTest::addColumn<qint64>("payable");
        QTest::newRow("discounts come off")
            << qint64(1500) << qint64(500) << false << QVariant() << qint64(8000);
        // Cash given without credit is kept but not subtracted: the full 10,000 stays payable
        // while cashPaid() still returns 3,000.
        QTest::newRow("cash is ignored unless on credit")
            << qint64(0) << qint64(0) << false << QVariant(qint64(3000)) << qint64(10000);
        QTest::newRow("on credit the cash paid now comes off")
            << qint64(1000) << qint64(0) << true << QVariant(qint64(3000)) << qint64(6000);
        QTest::newRow("on credit with the cash field empty all is owed")
            << qint64(0) << qint64(0) << true << QVariant() << qint64(10000);
        // The discounts come to 14,000 against lines of 10,000, so the result stops at 0.
        QTest::newRow("discounts above the lines leave nothing, never below")
            << qint64(9000) << qint64(5000) << false << QVariant() << qint64(0);
    }
    void payable() {
        QFETCH(qint64, off);
        QFETCH(qint64, clubOff);
        QFETCH(bool, credit);
        QFETCH(QVariant, cash);
        QFETCH(qint64, payable);
        Cart cart(kCheckout);
        cart.lines().append(line(5000, 2, 10));
        cart.setInvoiceOff(off);
        cart.setClubOff(clubOff);
        cart.setCredit(credit);
        // An empty cash field is passed as no value, which is distinct from 0 in the setter
        // although cashPaid() reports 0 for it.
        cart.setCashPart(cash.isValid() ? std::optional<qint64>(cash.toLongLong()) : std::nullopt);
        cart.calculate();
        QCOMPARE(cart.sum(), qint64(10000));
        QCOMPARE(cart.payable(), payable);
        QCOMPARE(cart.cashPaid(), cash.isValid() ? cash.toLongLong() : qint64(0));
    }

    // A line uses its past prices only when its own toggle and the cart's setting are both on. The
    // setting is on from the start, since the toggle works here before it is ever set.
    void previousPricesFollowTheLineAndTheSetting() {
        Cart cart(kCounter);
        StoreProducts l = line(1000, 2, 5);
        l.pastPrice = 800;
        l.pastProductionPrice = 300;
        cart.lines().append(l);
        cart.calculate();
        QCOMPARE(cart.sum(), qint64(2000));
        // Toggling recalculates by itself: the sum falls from 2 × 1,000 to 2 × 800 with no call to
        // calculate().
        QVERIFY(cart.togglePastPrice(0));
        QCOMPARE(cart.sum(), qint64(1600));
        QCOMPARE(cart.unitProductionPrice(cart.lines().first()), qint64(300));
        cart.setUsePastPrice(false);
        // Changing the setting is followed by calculate() here, unlike the toggle. The line was
        // not toggled back, yet the normal price of 1,000 and production price of 500 apply again.
        cart.calculate();
        QCOMPARE(cart.sum(), qint64(2000));
        QCOMPARE(cart.unitProductionPrice(cart.lines().first()), qint64(500));
    }

    void newLinesStartByTheirUnit_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("text");
        QTest::newRow("by the piece") << "عدد" << 1.0 << 4.0 << "1";
        QTest::newRow("by weight") << "کیلو" << 0.0 << 5.0 << "0.0";
        // The trailing space makes this a different unit: the name must match exactly, so the line
        // starts as a piece line with 1.
        QTest::newRow("a unit that only looks like weight") << "کیلو " << 1.0 << 4.0 << "1";
    }
    void newLinesStartByTheirUnit() {
        QFETCH(QString, unit);
        QFETCH(double, quantity);
        QFETCH(double, left);
        QFETCH(QString, text);
        StoreProducts product = line(1000, 0, 5, unit);
        // Set beforehand to show that a new line starts at the normal price even if the product
        // arrives with its past price active.
        product.activePastPrice = 1;
        // The second argument is the field text for a line sold by weight, which starts at 0 and
        // takes nothing from the stock. A piece line ignores it, starts at "1" and leaves 4 of 5.
        const StoreProducts started = Cart::startingLine(product, "0.0");
        QCOMPARE(started.pSaleCount, quantity);
        QCOMPARE(started.pCount, left);
        QCOMPARE(started.quantityText, text);
        QCOMPARE(started.activePastPrice, 0);
    }

    void removingTakesEveryLineOfTheProduct() {
        Cart cart(kCounter);
        StoreProducts other = line(500, 1, 5);
        // line() gives every line id 1, so the second product needs its own id to survive the
        // removal.
        other.id = 2;
        // Product 1 stands on both sides of the other line, so a removal that stops at the first
        // match leaves one behind.
        cart.lines() << line(1000, 1, 5) << other << line(1000, 2, 5);
        QCOMPARE(cart.rowOf(2), 1);
        cart.removeProduct(1);
        QCOMPARE(cart.lines().size(), 1);
        QVERIFY(!cart.contains(1));
        QCOMPARE(cart.rowOf(1), -1);
        // Removal brings the totals up to date itself: only the other product's single unit at 500
        // still counts.
        QCOMPARE(cart.sum(), qint64(500));
        QCOMPARE(cart.totalCount(), 1.0);
    }
};

QTEST_GUILESS_MAIN(CartTest)
#include "cart_test.moc"
