/*
 * Checks the arithmetic of a table's cart: line totals, the amount to pay, quantity entry, the
 * stock check and the text of the lines sold. Each test puts lines made by one helper straight
 * into the cart, acts on it, and compares the fields of the lines and the sums. Lines added this
 * way go past the cart, so calculateInvoice() has to run before the sums are read. The two rule
 * sets differ in stock: the checkout bounds a quantity by it, while a new order neither bounds by
 * it nor draws it down.
 */
#include "services/table_cart.h"
#include "support/product_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// A line holding `quantity` of which the order reserved `reserved`, with `stock` left.
StoreProducts line(qint64 price, double quantity, double stock, double reserved = 0, qint64 off = 0,
                   const QString& unit = "عدد") {
    // The cost is half the price in whole numbers, so a price of 1500 gives the 750 found in the
    // sale text of the last test.
    StoreProducts l =
        ProductBuilder(1).count(stock).unit(unit).price(price).off(off).cost(price / 2);
    // The quantity on the line and the stock left beside it are two parts of one amount. At the
    // checkout an entry moves units between them: 2 on the line and 3 left allow 5 at most.
    l.pSaleCount = quantity;
    l.pCount = stock;
    l.saleCount = reserved;
    return l;
}

}  // namespace

class TableCartTest : public QObject {
    Q_OBJECT
private slots:
    void totals_data() {
        QTest::addColumn<int>("rules");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("off");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("lineTotal");
        const int checkout = int(CartRules::Checkout);
        const int newOrder = int(CartRules::NewOrder);
        // 1,999 less 15 % is 1,699.15: both sheets (and the counter) show the same whole toman.
        QTest::newRow("checkout rounds the line once")
            << checkout << qint64(1999) << 1.0 << qint64(15) << "عدد" << 1699.0;
        QTest::newRow("new order rounds the line alike")
            << newOrder << qint64(1999) << 1.0 << qint64(15) << "عدد" << 1699.0;
        QTest::newRow("new order 3 x 15,000 at 10 %")
            << newOrder << qint64(15000) << 3.0 << qint64(10) << "عدد" << 40500.0;
        // 2.5 x 1,000 is 2,500, less 10 % is 2,250; the quantity isn't rounded before it is
        // priced.
        QTest::newRow("2.5 kg at 1,000 with 10 %")
            << checkout << qint64(1000) << 2.5 << qint64(10) << "کیلو" << 2250.0;
    }
    void totals() {
        QFETCH(int, rules);
        QFETCH(qint64, price);
        QFETCH(double, quantity);
        QFETCH(qint64, off);
        QFETCH(QString, unit);
        QFETCH(double, lineTotal);
        TableCart cart{CartRules(rules)};
        cart.lines().append(line(price, quantity, 100, 0, off, unit));
        cart.calculateInvoice();
        QCOMPARE(cart.lines().first().finalPrice, lineTotal);
        QCOMPARE(cart.sumPrice(), lineTotal);
        // The count adds up quantities, not lines, so the weighed row gives 2.5.
        QCOMPARE(cart.totalCount(), quantity);
    }

    void payable_data() {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("off");
        QTest::addColumn<double>("payable");
        // 100,000 - 30,000 - 5,000 = 65,000. With credit off only the discount comes off: 95,000.
        QTest::newRow("credit, cash 30,000, discount 5,000") << true << "30000"
                                                             << "5000" << 65000.0;
        QTest::newRow("credit off ignores the cash field") << false << "30000"
                                                           << "5000" << 95000.0;
        // An empty cash field is accepted and counts as 0.
        QTest::newRow("credit with an empty cash field") << true << ""
                                                         << "0" << 100000.0;
    }
    void payable() {
        QFETCH(bool, credit);
        QFETCH(QString, cash);
        QFETCH(QString, off);
        QFETCH(double, payable);
        TableCart cart;
        cart.lines().append(line(100000, 1, 5));
        cart.calculateInvoice();
        cart.setOffText(off);
        // The cash is entered while credit is on and only then is credit set to the row's value.
        // So in the row with credit off the field does hold 30,000, and the sum has to leave it
        // out.
        cart.setHasDept(true);
        QVERIFY(cart.setCashText(cash));
        cart.setHasDept(credit);
        QCOMPARE(cart.payable(), payable);
    }

    // A discount on an empty cart leaves nothing to pay, never a negative amount.
    void emptyCartOwesNothing() {
        TableCart cart;
        // 0 - 500 is held at 0. No calculateInvoice() is needed here, as an empty cart already
        // answers with zero sums.
        cart.setOffText("500");
        QCOMPARE(cart.totalCount(), 0.0);
        QCOMPARE(cart.sumPrice(), 0.0);
        QCOMPARE(cart.payable(), 0.0);
    }

    void cashAboveTheSumIsReset() {
        TableCart cart;
        cart.lines().append(line(1000, 1, 5));
        cart.calculateInvoice();
        cart.setHasDept(true);
        // 1,001 is one more than the sum of 1,000. The entry is refused and the field goes back to
        // "0", so the whole sum is due again rather than -1.
        QVERIFY(!cart.setCashText("1001"));
        QCOMPARE(cart.cashText(), QStringLiteral("0"));
        QCOMPARE(cart.payable(), 1000.0);
    }

    // Quantity entries: rules, start (quantity, stock left), operation, result and the hold.
    void quantities_data() {
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>(
            "operation");  // "+", "-", "=q" (a scan, a spoken figure) or typed
        QTest::addColumn<double>("quantityAfter");
        QTest::addColumn<double>("leftAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QString>("held");
        const int c = int(CartRules::Checkout);
        const int n = int(CartRules::NewOrder);
        const QString none;
        const QString notANumber = QStringLiteral("فقط رقم وارد کنید");
        const QString most =
            QStringLiteral("مقدار نمی‌تواند بیشتر از ۱,۰۰۰ باشد");
        // The stock bound shown to the user is the whole amount the line may hold, its own
        // quantity included.
        const auto bound = [](const QString& stock) {
            return QStringLiteral("حداکثر مقدار موجودی در انبار: ") + stock;
        };
        // The quantity is cut to 2 + 3 = 5 and nothing is left, but the typed "100" stays in the
        // field next to the hold. Typing keeps the user's text; the plus and scan rows below show
        // the bounded number instead.
        QTest::newRow("typing 100 with 3 left and 2 held counts 5 and holds")
            << c << "عدد" << 2.0 << 3.0 << "100" << 5.0 << 0.0 << "100" << bound("5");
        QTest::newRow("plus with nothing left holds the line at the stock")
            << c << "عدد" << 2.0 << 0.0 << "+" << 2.0 << 0.0 << "2" << bound("2");
        QTest::newRow("a scan with nothing left holds the line at the stock")
            << c << "عدد" << 2.0 << 0.0 << "=3" << 2.0 << 0.0 << "2" << bound("2");
        // Plus takes one whole kilo from the stock left: 2 and 5 become 3 and 4.
        QTest::newRow("plus on a weighed line")
            << c << "کیلو" << 2.0 << 5.0 << "+" << 3.0 << 4.0 << "3" << none;
        QTest::newRow("minus on a weighed line")
            << c << "کیلو" << 2.0 << 5.0 << "-" << 1.0 << 6.0 << "1" << none;
        // Only the 0.5 that was on the line goes back, so the stock left ends at 5.5 and not at 6.
        QTest::newRow("minus below 1 kg stops at 0")
            << c << "کیلو" << 0.5 << 5.0 << "-" << 0.0 << 5.5 << "0" << none;
        QTest::newRow("minus at 0 does nothing")
            << n << "کیلو" << 0.0 << 5.0 << "-" << 0.0 << 5.0 << "0" << none;
        // A refused text changes neither quantity nor stock; only the text and the hold show it.
        QTest::newRow("a typed negative weight is refused")
            << c << "کیلو" << 1.0 << 5.0 << "-3" << 1.0 << 5.0 << "-3" << notANumber;
        QTest::newRow("letters on a piece line are refused, not sold as 1")
            << c << "عدد" << 2.0 << 5.0 << "abc" << 2.0 << 5.0 << "abc" << notANumber;
        QTest::newRow("a fraction on a piece line is refused")
            << n << "عدد" << 2.0 << 5.0 << "0.5" << 2.0 << 5.0 << "0.5"
            << QStringLiteral("عدد باید بدون اعشار باشد");
        // Over the line's limit the entry is refused and the quantity stays at 2. It isn't cut
        // down to the limit, unlike an entry above the stock.
        QTest::newRow("past the most a line holds is refused")
            << n << "عدد" << 2.0 << 5.0 << "1001" << 2.0 << 5.0 << "1001" << most;
        // 1,000 itself is allowed; one more isn't, and the line keeps its number and text.
        QTest::newRow("plus at the most a line holds is refused")
            << n << "عدد" << 1000.0 << 0.0 << "+" << 1000.0 << 0.0 << "1000" << most;
        // The stock left stays at 0 instead of going to -1.
        QTest::newRow("new order plus has no stock bound")
            << n << "عدد" << 1.0 << 0.0 << "+" << 2.0 << 0.0 << "2" << none;
        QTest::newRow("new order typing has no stock bound")
            << n << "عدد" << 1.0 << 0.0 << "40" << 40.0 << 0.0 << "40" << none;
        // A Persian keyboard types Persian digits: the number is read, the text stays.
        QTest::newRow("Persian digits typed on a piece line")
            << c << "عدد" << 1.0 << 5.0 << "۳" << 3.0 << 3.0 << "۳" << none;
        // A weighed line takes a fraction, here 1.25 with the Persian digits kept in the field.
        // Under the new order's rules the 5 left doesn't move.
        QTest::newRow("Persian digits typed on a weighed line")
            << n << "کیلو" << 0.0 << 5.0 << "۱.۲۵" << 1.25 << 5.0 << "۱.۲۵" << none;
    }
    void quantities() {
        QFETCH(int, rules);
        QFETCH(QString, unit);
        QFETCH(double, quantity);
        QFETCH(double, left);
        QFETCH(QString, operation);
        QFETCH(double, quantityAfter);
        QFETCH(double, leftAfter);
        QFETCH(QString, textAfter);
        QFETCH(QString, held);
        TableCart cart{CartRules(rules)};
        StoreProducts l = line(1000, quantity, left, 0, 0, unit);
        // The field starts with the text of its quantity, so rows where the action does nothing
        // have a text to keep: "0" for minus at 0, "1000" for plus at the limit.
        l.quantityText = QString::number(quantity);
        cart.lines().append(l);
        Cart::Entry entry;
        if (operation == "+") {
            entry = cart.plus(0);
        } else if (operation == "-") {
            // Only a lone minus sign is the button; "-3" falls through to typed() and is refused
            // there.
            entry = cart.minus(0);
        } else if (operation.startsWith('=')) {
            entry = cart.setQuantity(0, operation.mid(1).toDouble());
        } else {
            entry = cart.typed(0, operation);
        }
        QCOMPARE(cart.lines().first().pSaleCount, quantityAfter);
        QCOMPARE(cart.lines().first().pCount, leftAfter);
        QCOMPARE(cart.lines().first().quantityText, textAfter);
        // An absent hold is turned into an empty text, which is what rows without a hold expect.
        // The entry returned by the action must tell the same as the line.
        QCOMPARE(cart.lines().first().quantityHold.value_or(QString()), held);
        QCOMPARE(entry.held.value_or(QString()), held);
        // Every action asks the cart: a held line stops them all.
        QCOMPARE(cart.heldEntry().has_value(), !held.isEmpty());
    }

    // The checkout counts against the stock stored now: a sale made on another device after
    // the sheet opened counts, what the order reserved stays its own, and an unread stock
    // refuses rather than passes.
    void stockNow_data() {
        QTest::addColumn<double>("stockAtOpen");
        QTest::addColumn<double>("stockNow");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("above");
        // The order reserved 3; the line asks 5.
        QTest::newRow("stock as it was") << 2.0 << 2.0 << false << true << false;
        QTest::newRow("sold meanwhile elsewhere") << 2.0 << 1.0 << false << true << true;
        QTest::newRow("bought meanwhile") << 0.0 << 4.0 << false << true << false;
        // A failed read is reported by takeStockNow() alone. The stock known from the opening
        // still covers the line, so hasLineAboveStock() says false, and a caller has to look at
        // both answers.
        QTest::newRow("read failed") << 2.0 << 2.0 << true << false << false;
    }
    void stockNow() {
        QFETCH(double, stockAtOpen);
        QFETCH(double, stockNow);
        QFETCH(bool, readFails);
        QFETCH(bool, read);
        QFETCH(bool, above);
        TableCart cart;
        // 3 of the 5 are already reserved, so 2 more must come from the stock: 2 + 3 covers it, 1
        // + 3 does not.
        StoreProducts l = line(1000, 3, stockAtOpen, 3);
        l.count = stockAtOpen;
        cart.lines().append(l);
        cart.typed(0, QStringLiteral("5"));
        QCOMPARE(cart.takeStockNow([&](qint64 id, bool* ok) -> std::optional<double> {
            *ok = !readFails && id == l.id;
            return *ok ? std::optional<double>(stockNow) : std::nullopt;
        }),
                 read);
        QCOMPARE(cart.hasLineAboveStock(), above);
        if (read) {
            // The sheet shows the stock left now.
            QCOMPARE(cart.lines().first().pCount, stockNow + 3 - cart.lines().first().pSaleCount);
        }
    }

    // The stock was lowered when the order was placed: what it reserved is still the line's.
    void stockCheckCountsTheReservation_data() {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("reserved");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("above");
        QTest::newRow("all reserved, none left") << 0.0 << 3.0 << 3.0 << false;
        // Exactly stock plus reservation, 2 + 3 = 5, still passes; 6 in the next row does not.
        QTest::newRow("raised within the stock") << 2.0 << 3.0 << 5.0 << false;
        QTest::newRow("raised beyond it") << 2.0 << 3.0 << 6.0 << true;
        // Nothing is reserved for a line added here, so only the 1 in stock counts against the 2
        // asked.
        QTest::newRow("a line added on the sheet") << 1.0 << 0.0 << 2.0 << true;
    }
    void stockCheckCountsTheReservation() {
        QFETCH(double, stock);
        QFETCH(double, reserved);
        QFETCH(double, quantity);
        QFETCH(bool, above);
        TableCart cart;
        StoreProducts l = line(1000, quantity, stock, reserved);
        l.count = stock;
        cart.lines().append(l);
        QCOMPARE(cart.hasLineAboveStock(), above);
    }

    void emptyLinesAreFound() {
        TableCart cart;
        cart.lines().append(line(1000, 1, 5));
        QVERIFY(!cart.hasEmptyLine());
        cart.lines().append(line(1000, 0, 5, 0, 0, "کیلو"));
        // One line with quantity 0 is enough, even beside a full one.
        QVERIFY(cart.hasEmptyLine());
    }

    void previousPricesFollowTheSetting() {
        TableCart cart;
        StoreProducts l = line(1000, 2, 5);
        l.pastPrice = 800;
        l.pastProductionPrice = 300;
        cart.lines().append(l);
        // The toggle works the sums out again by itself: 2 x 800 = 1,600.
        cart.togglePastPrice(0);
        QCOMPARE(cart.sumPrice(), 1600.0);
        // Changing the setting doesn't do so, hence the explicit calculation: 2 x 1,000 = 2,000.
        // The line keeps its own mark, so with the setting back on the old price and the old cost
        // of 300 return without a second toggle.
        cart.setUsePastPrice(false);
        cart.calculateInvoice();
        QCOMPARE(cart.sumPrice(), 2000.0);
        cart.setUsePastPrice(true);
        const QJsonArray sold = QJsonDocument::fromJson(cart.saleLinesText().toUtf8()).array();
        QCOMPARE(sold.first()["basePrice"].toInt(), 800);
        QCOMPARE(sold.first()["productionPrice"].toInt(), 300);
    }

    void saleLinesKeepTheirKeyOrder() {
        TableCart cart;
        cart.lines().append(line(1500, 2, 5, 0, 10));
        cart.calculateInvoice();
        // Compared as text, since parsing would lose the order of the keys. The price goes out
        // before the 10 % discount, and a whole count is still written as 2.0.
        QCOMPARE(
            cart.saleLinesText(),
            QStringLiteral(
                "[{\"count\":2.0,\"name\":\"کالا 1\",\"productId\":1,\"basePrice\":1500,\"off\":10,\"productionPrice\":750}]"));
    }
};

QTEST_GUILESS_MAIN(TableCartTest)
#include "table_cart_test.moc"
