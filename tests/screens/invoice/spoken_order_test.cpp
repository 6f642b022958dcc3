/*
 * Follows heard text through cutting, scoring and choosing a product, and finally into the
 * counter's cart. The first tests call the spokenorder functions directly with data rows. The last
 * one sends a whole sentence through SearchedBarcodeState, with a product list passed in, and
 * reads the resulting lines, notices and total.
 */
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "screens/invoice/searched_barcode_state.h"
#include "screens/invoice/spoken_order.h"
#include "bus/safe_background_service.h"
#include "support/broadcast_fixture.h"

// Spoken product lists becoming invoice lines: the cutting into segments, the name scores and
// the lines added to the counter.

namespace {

// Each product costs 1,000, so a cart's total is simply 1,000 times its summed quantities.
StoreProducts product(qint64 id, const QString& name, double count = 10,
                      const QString& unit = QStringLiteral("عدد")) {
    return StoreProducts(id, name, count, unit, QString(), 1000, 0, 0, 500, 0, 0, 0, QString(),
                         QString());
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
        // Words ahead of the first quantity are dropped once a quantity is found; without any, the
        // whole text is one name with quantity 1, as in the row above.
        QTest::newRow("before first mark") << "نان دو شیر" << QStringList{"2:شیر"};
        // A number written together with its counter word is not read as a quantity, so it stays
        // in the name.
        QTest::newRow("joined word") << "دوتا شیر" << QStringList{"1:دوتا شیر"};
        QTest::newRow("persian digits") << "۳ عدد رب" << QStringList{"3:رب"};
        // A quantity with no name after it gives no segment.
        QTest::newRow("bare number") << "5" << QStringList{};
        QTest::newRow("yeki alone") << "یکی" << QStringList{};
        // A weight unit stays in the name, while the counting words in the rows with 3 and 12 are
        // removed.
        QTest::newRow("unit stays") << "دو کیلو شکر" << QStringList{"2:کیلو شکر"};
        QTest::newRow("digits run") << "12 دونه تخم مرغ" << QStringList{"12:تخم مرغ"};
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
        // A prefix scores from 90 upwards by the share of the name it covers, spaces included: 2
        // of 7 characters give about 92.57.
        QTest::newRow("prefix") << "رب گوجه"
                                << "رب" << 90 + 9.0 * 2 / 7;
        // A match further inside the name starts at 80: 3 of 6 characters give 84.5.
        QTest::newRow("inside") << "آب شیر"
                                << "شیر" << 80 + 9.0 * 3 / 6;
        // In this row and the other two expecting 35, one of the two spoken words is among the
        // product's words.
        QTest::newRow("half the words") << "شیر کم چرب"
                                        << "شیر پرچرب" << 35.0;
        QTest::newRow("bread") << "نان سنگک"
                               << "نان بربری" << 35.0;
        QTest::newRow("one letter") << "شیر"
                                    << "ب" << 0.0;
        QTest::newRow("unit word") << "شکر"
                                   << "کیلو شکر" << 35.0;
    }
    void scores() {
        QFETCH(QString, product);
        QFETCH(QString, spoken);
        QFETCH(double, score);
        // qFuzzyCompare works relatively and is of no use against zero, so both sides are shifted
        // by 1 for the row that expects 0.
        QVERIFY(qFuzzyCompare(spokenorder::score(product, spoken) + 1, score + 1));
    }

    void tiesGoToTheEarlierProduct() {
        const QList<StoreProducts> list{product(1, "نان سنگک"), product(2, "نان بربری تازه"),
                                        product(3, "نان سنگک")};
        // The result is a position in the list, not a product id. The first and third names are
        // equal and tie; the longer second name is covered less by the spoken word and scores
        // lower.
        QCOMPARE(spokenorder::bestMatch(list, "نان"), 0);
        QCOMPARE(spokenorder::bestMatch(list, "پنیر"), -1);
    }

    void linesReachTheCounter() {
        QVERIFY(bfix::openFresh(QStringLiteral("spoken_order")));
        QVERIFY(DB::instance().insertDefaultSettings());
        SafeBackgroundService bus;
        CounterServices services;
        services.bus = &bus;
        SearchedBarcodeState state(services);
        state.getData();
        const QList<StoreProducts> list{product(1, "شیر", 1), product(2, "نان"),
                                        product(3, "پنیر", 5, QStringLiteral("کیلو"))};
        StoreProducts cheese = list[2];
        cheese.pSaleCount = 0.75;
        state.addProduct(cheese, QStringLiteral("0.75"));
        state.quantityTextEdited(0, QStringLiteral("0.75"));
        QList<QString> errors;
        connect(&state, &SearchedBarcodeState::notice, this,
                [&](CounterNotice, const QString& text, int) { errors << text; });
        state._parseAndAddProducts(QStringLiteral("دو تا شیر و سه تا نان و ۲ پنیر و یک ماست"),
                                   list);
        // Three lines and not four: the spoken cheese raises the existing line, 0.75 + 2 = 2.75,
        // and the unknown last name adds none.
        QCOMPARE(state.cartItems().size(), 3);
        // A weighed line raised keeps its fraction in its text.
        QCOMPARE(state.cartItems()[0].pSaleCount, 2.75);
        QCOMPARE(state.cartItems()[0].quantityText, QStringLiteral("2.75"));
        // No stock check: two of a product with one in stock.
        QCOMPARE(state.cartItems()[1].pSaleCount, 2.0);
        // The line's stock goes below zero, 1 - 2 = -1, and the line is still added.
        QCOMPARE(state.cartItems()[1].pCount, -1.0);
        QCOMPARE(state.cartItems()[2].quantityText, QStringLiteral("3"));
        // The unknown product gives a single notice and does not stop the others from being added.
        QCOMPARE(errors, QList<QString>{QStringLiteral("محصولی با نام 'ماست' یافت نشد")});
        QCOMPARE(state.totalPrice(), 1000 * (2.75 + 2 + 3));
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SpokenOrderTest)
#include "spoken_order_test.moc"
