/*
 * Checks that a refused count on a purchase line stops the submit until another entry replaces it.
 * One test calls the purchase functions on a bare line; the other drives AddNewStoreFactor once
 * per data row, submits while the count box holds a refusal, makes the next entry and submits
 * again. What went out is read from the recorder whose ports the screen was given. Both start from
 * a database holding one product and one supplier.
 */
#include "components/number_entry.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "screens/store_products/add_new_store_factor.h"
#include "services/purchase_invoice.h"
#include "support/purchase_recorder.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QtTest>

// A purchase line's count goes through one door, as the counter's lines do: a refused entry
// holds the line, and the person's next entry by any path (plus, minus, the product scanned
// again, typing) ends the hold, so the purchase goes with what that entry made of it.
class PurchaseLineEntriesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("purchase_line_entries"))));
        QVERIFY(ProductStore(DB::instance()).insertProduct(purchaseProduct(1, "Cake", "111", 2)));
        QVERIFY(PurchaseStore(DB::instance()).addStoreProvider({5, QStringLiteral("Ali")}));
    }

    // The hold is set anew before each call because the call before has cleared it. The count
    // carries over from step to step, 3, 4, 3, 2, then 7, so a changed step shifts the numbers
    // expected after it.
    void theDoorEndsTheHold() {
        ProductCheckModel line = purchase::lineFromProduct(purchaseProduct(1, "Cake", "111"), 3);
        line.countHold = QStringLiteral("held");
        purchase::plus(line);
        QCOMPARE(line.count, 4.0);
        QVERIFY(!line.countHold);
        line.countHold = QStringLiteral("held");
        purchase::minus(line);
        QCOMPARE(line.count, 3.0);
        QVERIFY(!line.countHold);
        line.countHold = QStringLiteral("held");
        purchase::minus(line, true);
        QCOMPARE(line.count, 2.0);
        QVERIFY(!line.countHold);
        line.countHold = QStringLiteral("held");
        purchase::enterCount(line, 7);
        QCOMPARE(line.count, 7.0);
        QVERIFY(!line.countHold);
    }

    void theNextEntryEndsARefusedCount_data() {
        QTest::addColumn<QString>("next");
        QTest::addColumn<double>("sent");
        // The count is held at 1 when the next entry comes: plus and a repeated scan make it 2,
        // while minus leaves it at 1 and still ends the hold.
        QTest::newRow("plus") << QStringLiteral("plus") << 2.0;
        QTest::newRow("minus") << QStringLiteral("minus") << 1.0;
        QTest::newRow("the product scanned again") << QStringLiteral("scan") << 2.0;
        QTest::newRow("typed") << QStringLiteral("typed") << 2.0;
    }
    void theNextEntryEndsARefusedCount() {
        QFETCH(QString, next);
        QFETCH(double, sent);
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QStringLiteral("Ali"), 5, rec.ports());
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        // Prices and factor number are filled in so that the held count is what stops the first
        // submit; the second submit goes through with these same fields.
        screen.buyPriceBox(0)->setText("800");
        screen.salePriceBox(0)->setText("1,000");
        screen.factorCodeField()->setText("F-7");
        QLineEdit* box = screen.quantityBox(0);
        box->selectAll();
        box->insert(QStringLiteral("99999999999999999999"));  // beyond 1,000,000: held at 1
        const std::optional<QString> held = NumberEntry::heldMessage(box);
        QVERIFY(held);
        screen.submitFactor();
        QVERIFY(rec.sent.isEmpty());

        if (next == QLatin1String("plus")) {
            screen.pressPlus(0);
        } else if (next == QLatin1String("minus")) {
            screen.pressMinus(0);
        } else if (next == QLatin1String("scan")) {
            // The serial 111 is keyed digit by digit and ended with Enter, which adds one to the
            // line already there.
            for (const QString& key : {QStringLiteral("1"), QStringLiteral("1"),
                                       QStringLiteral("1"), QStringLiteral("Enter")}) {
                screen.handleKeyLabel(key);
            }
        } else {
            // Selecting first makes the typed 2 replace the box's text instead of joining it.
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("2"));
        }
        QVERIFY(!NumberEntry::heldMessage(box));
        QVERIFY(!screen.lines().first().countHold);
        QCOMPARE(screen.lines().first().count, sent);
        screen.submitFactor();
        QCOMPARE(rec.sent.size(), 1);
        // A whole count is sent with one decimal: 2.0 fills the pattern as 2, which gives 2.0
        // followed by the comma that ends the number.
        QVERIFY2(rec.sent.first().contains(QStringLiteral("\"count\":%1.0,").arg(sent)),
                 qPrintable(rec.sent.first()));
    }
};

QTEST_MAIN(PurchaseLineEntriesTest)
#include "purchase_line_entries_test.moc"
