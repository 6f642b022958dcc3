/*
 * Follows a heard phrase until it is a line of an order. The phrase is cut into quantity and name
 * pairs, each name is scored against the product list, the best product is chosen by its place in
 * the list, and the table cart or the counter takes the line under its own rules. The cutting,
 * scoring and choosing are checked as plain functions, mostly from data tables. Only the counter
 * test opens a database, which must hold the default settings before the state loads its data.
 */
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "services/searched_barcode_state.h"
#include "services/order_entry.h"
#include "services/spoken_order.h"
#include "services/table_cart.h"
#include "bus/safe_background_service.h"
#include "support/broadcast_fixture.h"
#include "support/product_builder.h"
#include "db/settings_store.h"

// Spoken product lists becoming invoice lines: the cutting into segments, the name scores and
// the lines added to the counter.

namespace {

// The price is fixed at 1000, so a total in these tests is the summed quantity times 1000.
// Products with the unit "کیلو" play the weighed goods, whose lines may hold fractions.
StoreProducts product(qint64 id, const QString& name, double count = 10,
                      const QString& unit = QStringLiteral("عدد")) {
    return ProductBuilder(id).name(name).count(count).unit(unit).price(1000).cost(500);
}

}  // namespace

class SpokenOrderTest : public QObject {
    Q_OBJECT

private slots:
    void segments_data() {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QStringList>("expected");  // "quantity:name"
        QTest::newRow("two segments") << "دو تا شیر و سه تا نان" << QStringList{"2:شیر", "3:نان"};
        QTest::newRow("no mark") << "شیر" << QStringList{"1:شیر"};
        // Once a quantity is found, the words before it are dropped: "نان" gives no segment.
        // Without a quantity, as in the row above, the whole phrase is one name with quantity 1.
        QTest::newRow("before first mark") << "نان دو شیر" << QStringList{"2:شیر"};
        // The quantity must be a word of its own. Written together with "تا" it is not recognised,
        // so it stays in the name and the quantity falls back to 1.
        QTest::newRow("joined word") << "دوتا شیر" << QStringList{"1:دوتا شیر"};
        QTest::newRow("persian digits") << "۳ عدد رب" << QStringList{"3:رب"};
        QTest::newRow("bare number") << "5" << QStringList{};
        QTest::newRow("yeki alone") << "یکی" << QStringList{};
        // "تا", "عدد" and "دونه" are taken off after a number, but "کیلو" is kept in the name; the
        // "unit word" row of scores_data shows what that costs in the match.
        QTest::newRow("unit stays") << "دو کیلو شکر" << QStringList{"2:کیلو شکر"};
        QTest::newRow("digits run") << "12 دونه تخم مرغ" << QStringList{"12:تخم مرغ"};
        QTest::newRow("juice and paste")
            << "سه تا آبمیوه و دو تا رب" << QStringList{"3:آبمیوه", "2:رب"};
        QTest::newRow("persian twelve") << "۱۲ رب" << QStringList{"12:رب"};
        QTest::newRow("quantity and unit only") << "دو تا" << QStringList{};
        // A sign is no quantity: the word stays in the name.
        QTest::newRow("minus sign") << "-3 شیر" << QStringList{"1:-3 شیر"};
    }
    void segments() {
        QFETCH(QString, heard);
        QFETCH(QStringList, expected);
        QStringList actual;
        for (const auto& s : spokenorder::segments(heard)) {
            actual << QString::number(s.quantity) + ":" + s.name;
        }
        QCOMPARE(actual, expected);
    }

    void scores_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<double>("score");
        QTest::newRow("equal") << "شیر"
                               << "شیر" << 100.0;
        // A name that starts with the spoken text gets 90 plus 9 times the share of its length
        // that was spoken: 2 of 7 characters, the space included, give about 92.57. The share is
        // below 1, so the result stays under the 100 of an equal name.
        QTest::newRow("prefix") << "رب گوجه"
                                << "رب" << 90 + 9.0 * 2 / 7;
        // The same share on a base of 80: 3 of 6 characters give 84.5. This case stays below 89,
        // so it cannot overtake a name that starts with the spoken text.
        QTest::newRow("inside") << "آب شیر"
                                << "شیر" << 80 + 9.0 * 3 / 6;
        // When the name does not contain the spoken text, the score is 70 times the share of
        // spoken words found. One of two gives 35; the product's third word does not count against
        // it.
        QTest::newRow("half the words") << "شیر کم چرب"
                                        << "شیر پرچرب" << 35.0;
        QTest::newRow("bread") << "نان سنگک"
                               << "نان بربری" << 35.0;
        QTest::newRow("one letter") << "شیر"
                                    << "ب" << 0.0;
        // Containment counts in one direction only. The spoken text holds the whole product name
        // here, yet the row is scored by words, one of two.
        QTest::newRow("unit word") << "شکر"
                                   << "کیلو شکر" << 35.0;
        QTest::newRow("latin letters, either case") << "Coca Cola"
                                                    << "COCA" << 90 + 9.0 * 4 / 9;
        QTest::newRow("one of three words") << "شیر"
                                            << "شیر پرچرب تازه" << 70.0 / 3;
    }
    void scores() {
        QFETCH(QString, product);
        QFETCH(QString, spoken);
        QFETCH(double, score);
        // qFuzzyCompare works relative to the size of its arguments and is of no use near zero, so
        // both sides are raised by 1 for the row that expects 0.
        QVERIFY(qFuzzyCompare(spokenorder::score(product, spoken) + 1, score + 1));
    }

    void tiesGoToTheEarlierProduct() {
        const QList<StoreProducts> list{product(1, "نان سنگک"), product(2, "نان بربری تازه"),
                                        product(3, "نان سنگک")};
        // The answer is a place in the list, not a product id, and -1 means no match. The first
        // and third products score the same 93.375, so the lower place wins; the longer second
        // name scores less, about 91.9.
        QCOMPARE(spokenorder::bestMatch(list, "نان"), 0);
        QCOMPARE(spokenorder::bestMatch(list, "پنیر"), -1);
    }

    // A long list is scored in pieces: the answer is still the first of the best, wherever the
    // pieces end.
    void longListKeepsTheFirstOfTheBest_data() {
        QTest::addColumn<QList<int>>("places");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal names far apart")
            << QList<int>{15000, 19000} << QStringList{"شیر", "شیر"} << "شیر" << 15000;
        // The earlier name only starts with the spoken word and scores 93 (3 of 9 characters); the
        // equal name scores 100, so a later piece must be able to replace the best of an earlier
        // one.
        QTest::newRow("whole name after a containing one")
            << QList<int>{3000, 15000} << QStringList{"شیر پرچرب", "شیر"} << "شیر" << 15000;
        QTest::newRow("equal containing names in two pieces")
            << QList<int>{9000, 12000} << QStringList{"شیر کم چرب", "شیر کم چرب"} << "شیر کم"
            << 9000;
        // Both spoken words are there but in another order, so only the word score can find it, at
        // the very last place of the list.
        QTest::newRow("words only, last piece")
            << QList<int>{19999} << QStringList{"چرب و شیر"} << "شیر چرب" << 19999;
        QTest::newRow("nothing") << QList<int>{} << QStringList{} << "پنیر" << -1;
    }
    void longListKeepsTheFirstOfTheBest() {
        QFETCH(QList<int>, places);
        QFETCH(QStringList, names);
        QFETCH(QString, spoken);
        QFETCH(int, expected);
        QList<StoreProducts> list;
        for (int i = 0; i < 20000; ++i) {
            // The filler names share no word with the spoken texts, so only the names put in below
            // can win.
            list << product(i + 1, QStringLiteral("کالا ") + QString::number(i));
        }
        for (int i = 0; i < places.size(); ++i) {
            list[places[i]].name = names[i];
        }
        QCOMPARE(spokenorder::bestMatch(list, spoken), expected);
    }

    // The table sheets: one message per phrase, the checkout's lines marked as added there.
    void tableCart_data() {
        QTest::addColumn<bool>("checkout");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QStringList>("lines");  // "id:pSaleCount:quantityText:isNew"
        QTest::addColumn<QStringList>("messages");
        // The lines start with the cheese put in by the test, at 1.5. Spoken products follow in
        // the order heard, and only those added at the checkout carry 1 as their last figure.
        QTest::newRow("two phrases, checkout")
            << true << "سه تا آبمیوه و دو تا رب" << QStringList{"3:1.5:1.5:0", "1:3:3:1", "2:2:2:1"}
            << QStringList{"محصول آبمیوه به تعداد 3 اضافه شد", "محصول رب گوجه به تعداد 2 اضافه شد"};
        QTest::newRow("digits, new order")
            << false << "۱۲ رب" << QStringList{"3:1.5:1.5:0", "2:12:12:0"}
            << QStringList{"محصول رب گوجه به تعداد 12 اضافه شد"};
        QTest::newRow("quantity only")
            << false << "دو تا" << QStringList{"3:1.5:1.5:0"} << QStringList{};
        // One more of a product already in the cart raises its line, 1.5 + 1 = 2.5, instead of
        // adding a second. The line keeps its 0 even at the checkout, and the message names the
        // spoken 1, not the new total.
        QTest::newRow("weighed line raised") << true << "یک پنیر" << QStringList{"3:2.5:2.5:0"}
                                             << QStringList{"محصول پنیر به تعداد 1 اضافه شد"};
        QTest::newRow("unknown name, the rest added")
            << false << "دو تا ماست و یک رب" << QStringList{"3:1.5:1.5:0", "2:1:1:0"}
            << QStringList{"! محصولی با نام 'ماست' یافت نشد", "محصول رب گوجه به تعداد 1 اضافه شد"};
    }
    void tableCart() {
        QFETCH(bool, checkout);
        QFETCH(QString, heard);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, messages);
        const QList<StoreProducts> list{product(1, "آبمیوه"), product(2, "رب گوجه"),
                                        product(3, "پنیر", 5, QStringLiteral("کیلو"))};
        TableCart cart(checkout ? CartRules::Checkout : CartRules::NewOrder);
        StoreProducts cheese = list[2];
        // The line goes straight into the cart, past the code under test, so its isNew stays as
        // the product had it and the raised line can be told from an added one.
        cheese.pSaleCount = 1.5;
        cheese.quantityText = QStringLiteral("1.5");
        cart.lines().append(cheese);
        const auto said = orderentry::addSpoken(
            cart, list, heard, checkout ? OrderSheet::Checkout : OrderSheet::NewOrder,
            QStringLiteral("http://site/"));
        QStringList actualLines;
        for (const StoreProducts& l : cart.lines()) {
            actualLines << QStringLiteral("%1:%2:%3:%4")
                               .arg(l.id)
                               .arg(l.pSaleCount)
                               .arg(l.quantityText)
                               .arg(l.isNew.value_or(0));
        }
        QCOMPARE(actualLines, lines);
        QStringList actualMessages;
        for (const auto& m : said) {
            actualMessages << (m.error ? "! " : "") + m.text;
            // An error is shown for 3 seconds and a confirmation for 2.
            QCOMPARE(m.seconds, m.error ? 3 : 2);
        }
        QCOMPARE(actualMessages, messages);
        // The totals follow the lines.
        double sum = 0;
        // Each product costs 1000, so the first row, with 1.5 + 3 + 2, must come to 6500.
        for (const StoreProducts& l : cart.lines()) {
            sum += l.pSaleCount * 1000;
        }
        QCOMPARE(cart.sumPrice(), sum);
    }

    void tableLineCopiesThePicture() {
        StoreProducts juice = product(1, "آبمیوه");
        juice.image = QStringLiteral("/uploads/j.jpg");
        juice.saleCount = 40;  // the product's own sales: nothing of it is reserved by the order
        TableCart cart;
        orderentry::addSpoken(cart, {juice}, QStringLiteral("آبمیوه"), OrderSheet::Checkout,
                              QStringLiteral("http://site/"));
        QCOMPARE(cart.lines().size(), 1);
        // The base address ends with a slash and the stored path begins with one; the joined
        // address must hold just one of them.
        QCOMPARE(cart.lines()[0].image, QStringLiteral("http://site/uploads/j.jpg"));
        QCOMPARE(cart.lines()[0].saleCount, 0.0);
        QCOMPARE(cart.lines()[0].addedCount, std::optional<qint64>(0));
        QCOMPARE(cart.lines()[0].isNew, std::optional<qint64>(1));
        // The builder's stock of 10 less the one on this line.
        QCOMPARE(cart.lines()[0].pCount, 9.0);
    }

    void linesReachTheCounter() {
        QVERIFY(bfix::openFresh(QStringLiteral("spoken_order")));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // The state gets the bus as a plain pointer, so the bus is declared first and is destroyed
        // after it.
        SafeBackgroundService bus;
        CounterServices services;
        services.bus = &bus;
        SearchedBarcodeState state(services);
        state.getData();
        // The milk has one in stock while two are asked for below, which brings the stock bound
        // into play.
        const QList<StoreProducts> list{product(1, "شیر", 1), product(2, "نان"),
                                        product(3, "پنیر", 5, QStringLiteral("کیلو"))};
        StoreProducts cheese = list[2];
        cheese.pSaleCount = 0.75;
        state.addProduct(cheese, QStringLiteral("0.75"));
        state.quantityTextEdited(0, QStringLiteral("0.75"));
        QList<QString> errors;
        // Each notice text is collected, whatever its kind, so the exact comparison below also
        // shows that the bread and cheese lines raise none.
        connect(&state, &SearchedBarcodeState::notice, this,
                [&](CounterNotice, const QString& text, int) { errors << text; });
        // Expected from this phrase: the cheese already at place 0 goes from 0.75 to 2.75, the
        // milk enters at place 1 held to 1, the bread at place 2 with 3, and the unknown "ماست"
        // adds no line but does not stop the rest.
        state._parseAndAddProducts(QStringLiteral("دو تا شیر و سه تا نان و ۲ پنیر و یک ماست"),
                                   list);
        QCOMPARE(state.cartItems().size(), 3);
        // A weighed line raised keeps its fraction in its text.
        QCOMPARE(state.cartItems()[0].pSaleCount, 2.75);
        QCOMPARE(state.cartItems()[0].quantityText, QStringLiteral("2.75"));
        // A new line enters through the stock bound too: two of a product with one in stock
        // count the one, and the line is held until the next entry.
        QCOMPARE(state.cartItems()[1].pSaleCount, 1.0);
        QCOMPARE(state.cartItems()[1].pCount, 0.0);
        QCOMPARE(state.cartItems()[1].quantityHold,
                 std::optional<QString>(QStringLiteral("حداکثر مقدار موجودی در انبار: 1")));
        QCOMPARE(state.cartItems()[2].quantityText, QStringLiteral("3"));
        QCOMPARE(errors, (QList<QString>{QStringLiteral("حداکثر مقدار موجودی در انبار: 1"),
                                         QStringLiteral("محصولی با نام 'ماست' یافت نشد")}));
        // The total follows the bounded quantities: 6750, with one milk counted and not the two
        // that were asked for.
        QCOMPARE(state.totalPrice(), 1000 * (2.75 + 1 + 3));
    }
};

QTEST_GUILESS_MAIN(SpokenOrderTest)
#include "spoken_order_test.moc"
