/*
 * Checks the path from key strokes to cart lines: key events are gathered into a code, the code is
 * looked up in a product list, and the product found is added to a cart. The steps are tested
 * apart, so a list or cart here is filled by hand and not by the step before it. Rows come from
 * the slots ending in _data; the slot of the same name fetches them by column name and type, and
 * both must change together. Buffers, lists and carts are built anew for each row, so no row
 * depends on another.
 */
#include "services/order_entry.h"

#include <QKeyEvent>
#include <QtTest>

#include "services/table_cart.h"
#include "support/product_builder.h"

namespace {

const QString kKilo = QStringLiteral("کیلو");

// Price 1000 and cost 500 are fixed because scanTwice works out its expected sum from that price.
StoreProducts product(qint64 id, const QString& name, const QString& kid, double stock = 10,
                      const QString& unit = QStringLiteral("عدد")) {
    return ProductBuilder(id).name(name).count(stock).unit(unit).price(1000).cost(500).code(kid);
}

// A key as a scanner or a keyboard sends it: `text` empty for keys that type nothing.
struct Key {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
};
using Keys = QList<Key>;

// The defaults describe a key pressed once that types nothing, such as Shift or Backspace.
Key press(int key, const QString& text = QString(),
          Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    return {key, text, modifiers, autoRepeat};
}

}  // namespace

// Test columns store their values through Qt's meta types, and this gives Keys one. It has to
// stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Keys)

class OrderEntryTest : public QObject {
    Q_OBJECT
private slots:
    // Each row is a key sequence ending in Enter and the code it hands over.
    void keySequences_data() {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("code");
        const Key enter = press(Qt::Key_Return);
        // Digits are folded to ASCII but letters keep their case; ignoring case is left to the
        // lookup.
        QTest::newRow("persian digits and capitals")
            << Keys{press(0x06F1, "۱"),    press(0x06F2, "۲"),    press(0x06F3, "۳"),
                    press(Qt::Key_A, "A"), press(Qt::Key_B, "B"), enter}
            << "123AB";
        // With no text to read, the digit has to come from the key code. This row also ends in
        // Key_Enter, so both Enter keys must finish a code.
        QTest::newRow("keypad digit without text")
            << Keys{press(Qt::Key_5, QString(), Qt::KeypadModifier), press(Qt::Key_Enter)} << "5";
        QTest::newRow("keypad plus without text adds nothing")
            << Keys{press(Qt::Key_1, "1"), press(Qt::Key_Plus, QString()), enter} << "1+";
        // Tab and Escape do carry text, so appending whatever text arrives would spoil the code.
        // Traced: 7, 78, Backspace leaves 7, then 79.
        QTest::newRow("backspace edits, shift and friends ignored")
            << Keys{press(Qt::Key_Shift),          press(Qt::Key_7, "7"),
                    press(Qt::Key_8, "8"),         press(Qt::Key_Backspace),
                    press(Qt::Key_CapsLock),       press(Qt::Key_Tab, "\t"),
                    press(Qt::Key_Escape, "\x1b"), press(Qt::Key_Control),
                    press(Qt::Key_9, "9"),         enter}
            << "79";
        // A key held down counts once: the second 4 is flagged as a repeat, so the code is 4 and
        // not 44.
        QTest::newRow("auto-repeat dropped")
            << Keys{press(Qt::Key_4, "4"), press(Qt::Key_4, "4", {}, true), enter} << "4";
        // Enter hands over an empty code here, which differs from handing over nothing.
        QTest::newRow("blanks only")
            << Keys{press(Qt::Key_Space, " "), press(Qt::Key_Space, " "), enter} << "";
        QTest::newRow("backspace on empty buffer") << Keys{press(Qt::Key_Backspace), enter} << "";
        QTest::newRow("arabic-indic digits, blanks trimmed")
            << Keys{press(Qt::Key_Space, " "), press(0x0664, "٤"), press(0x0665, "٥"),
                    press(Qt::Key_Space, " "), enter}
            << "45";
    }
    void keySequences() {
        QFETCH(Keys, keys);
        QFETCH(QString, code);
        OrderKeyBuffer buffer;
        std::optional<QString> handed;
        for (const Key& key : keys) {
            const QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, key.text,
                                  key.autoRepeat);
            const std::optional<QString> out = buffer.handle(event);
            if (out) {
                // A second handover in one sequence fails, so handle must return no value before
                // Enter.
                QVERIFY(!handed);
                handed = out;
            }
        }
        // Guards the dereference below: a failed QVERIFY leaves the slot at once.
        QVERIFY(handed);
        QCOMPARE(*handed, code);
        // Handing over also empties the buffer, otherwise the next scan would be appended to this
        // one.
        QCOMPARE(buffer.buffer(), QString());
        // A release never counts.
        QVERIFY(!buffer.handle(QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier)));
    }

    // The index is a position in the list, not a product id: 123ab belongs to id 2 and sits at 1.
    // DUP at 3 and dup at 4 both match, and the lower position wins.
    void findByCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("index");
        QTest::newRow("capitals find small letters") << "123AB" << 1;
        QTest::newRow("stored persian digits, trimmed") << "777" << 2;
        QTest::newRow("first of equal codes") << "dup" << 3;
        QTest::newRow("unknown") << "999" << -1;
        QTest::newRow("part of a code is not the code") << "123" << -1;
    }
    void findByCode() {
        QFETCH(QString, code);
        QFETCH(int, index);
        const QList<StoreProducts> list = {product(1, "a", ""), product(2, "b", "123ab"),
                                           product(3, "c", " ۷۷۷ "), product(4, "d", "DUP"),
                                           product(5, "e", "dup")};
        QCOMPARE(orderentry::findByCode(list, code), index);
        // The plain search and the index must give the same answer on each row, ties and misses
        // included.
        ProductCodeIndex codes;
        QCOMPARE(codes.find(list, code), index);
    }

    // The index follows the list: a new product, and a barcode changed in place.
    void codeIndexFollowsTheList() {
        QList<StoreProducts> list = {product(1, "a", "k1"), product(2, "b", "k2")};
        ProductCodeIndex codes;
        // Looking up a missing code first makes the index meet the two-product list before it
        // grows.
        QCOMPARE(codes.find(list, "k3"), -1);
        list << product(3, "c", "K3");
        QCOMPARE(codes.find(list, "k3"), 2);
        // Nothing calls invalidate here, so the index itself must notice that the entry for k1 no
        // longer fits its product.
        list[0].kID = "k9";
        QCOMPARE(codes.find(list, "k1"), -1);
        QCOMPARE(codes.find(list, "k9"), 0);
        list[1].kID = "x";
        // For the second edit the index is told to start over, and the old code must be gone then
        // too.
        codes.invalidate();
        QCOMPARE(codes.find(list, "k2"), -1);
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("name, any case") << "TEA" << QList<qint64>{1, 2};
        QTest::newRow("barcode when the name misses") << "k3" << QList<qint64>{3};
        QTest::newRow("nothing") << "zz" << QList<qint64>{};
        // Only "Green tea" has a blank before "tea", so trimming the text would wrongly bring in
        // id 1 as well.
        QTest::newRow("blank kept as typed") << " tea" << QList<qint64>{2};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, ids);
        const QList<StoreProducts> list = {product(1, "Tea", "k1"), product(2, "Green tea", "k2"),
                                           product(3, "Cake", "k3")};
        QList<qint64> found;
        for (const StoreProducts& hit : orderentry::searchProducts(list, text)) {
            found << hit.id;
        }
        // Comparing lists also checks the order: hits come in list order.
        QCOMPARE(found, ids);
    }

    void searchStopsAtTwenty() {
        QList<StoreProducts> list;
        for (int i = 1; i <= 30; ++i) {
            // All 30 names contain the searched word, so only the limit can cut the result, and it
            // must keep ids 1 to 20.
            list << product(i, QStringLiteral("نان %1").arg(i), QString::number(i));
        }
        const QList<StoreProducts> hits = orderentry::searchProducts(list, "نان");
        QCOMPARE(hits.size(), 20);
        QCOMPARE(hits.first().id, 1);
        QCOMPARE(hits.last().id, 20);
        QCOMPARE(orderentry::searchMinimum(OrderSheet::NewOrder), 2);
        QCOMPARE(orderentry::searchMinimum(OrderSheet::Checkout), 3);
    }

    // The same code twice, in both sheets, counted and weighed goods.
    void scanTwice_data() {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("left");
        // The sheet travels as an int, which Qt's meta types already know, and scanTwice casts it
        // back.
        const int order = int(OrderSheet::NewOrder);
        const int checkout = int(OrderSheet::Checkout);
        QTest::newRow("counted") << order << "عدد" << 10.0 << QStringList{"1", "2"} << 2.0 << 8.0;
        // The first scan of a weighed product opens the line at 0.0 and the second adds 1, so two
        // scans take 1 from 3 and leave 2.
        QTest::newRow("weighed") << order << kKilo << 3.0 << QStringList{"0.0", "1.0"} << 1.0
                                 << 2.0;
        QTest::newRow("checkout") << checkout << "عدد" << 10.0 << QStringList{"1", "2"} << 2.0
                                  << 8.0;
        // No stock: the first is added anyway (-1 left), the second changes nothing.
        QTest::newRow("no stock") << order << "عدد" << 0.0 << QStringList{"1", "1"} << 1.0 << -1.0;
    }
    void scanTwice() {
        QFETCH(int, sheet);
        QFETCH(QString, unit);
        QFETCH(double, stock);
        QFETCH(QStringList, texts);
        QFETCH(double, quantity);
        QFETCH(double, left);
        // The cart's rules and the sheet passed to addScanned come from the same value, so they
        // cannot disagree.
        TableCart cart(sheet == int(OrderSheet::Checkout) ? CartRules::Checkout
                                                          : CartRules::NewOrder);
        const StoreProducts p = product(9, "x", "k9", stock, unit);
        QVERIFY(orderentry::addScanned(cart, p, OrderSheet(sheet)));
        QCOMPARE(cart.lines().first().quantityText, texts.at(0));
        // The result is not checked, only the line afterwards. The same unchanged product goes in
        // again, so the stock left must be tracked on the cart line.
        orderentry::addScanned(cart, p, OrderSheet(sheet));
        QCOMPARE(cart.lines().size(), 1);
        const StoreProducts& line = cart.lines().first();
        QCOMPARE(line.quantityText, texts.at(1));
        QCOMPARE(line.pSaleCount, quantity);
        QCOMPARE(line.pCount, left);
        QCOMPARE(line.activePastPrice, qint64(0));
        // Checkout lines carry both marks. A count of 0 is still a set value, while in a new order
        // both must be absent, not zero.
        if (sheet == int(OrderSheet::Checkout)) {
            QCOMPARE(line.isNew, std::optional<qint64>(1));
            QCOMPARE(line.addedCount, std::optional<qint64>(0));
        } else {
            QVERIFY(!line.isNew);
            QVERIFY(!line.addedCount);
        }
        QCOMPARE(cart.sumPrice(), 1000.0 * quantity);
    }

    // Several products without a barcode are several lines: the cart tells them apart by id.
    void chosenByProduct() {
        TableCart cart(CartRules::NewOrder);
        QVERIFY(orderentry::addChosen(cart, product(1, "a", ""), OrderSheet::NewOrder));
        QVERIFY(orderentry::addChosen(cart, product(2, "b", ""), OrderSheet::NewOrder));
        // Repeating id 1 returns false and adds no line.
        QVERIFY(!orderentry::addChosen(cart, product(1, "a", ""), OrderSheet::NewOrder));
        QCOMPARE(cart.lines().size(), 2);
    }

    void chosenCopyPicture_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("image");
        // The base ends in a slash and the stored path starts with one; the joined address keeps a
        // single slash. A full address passes unchanged, and an empty one stays empty instead of
        // becoming the bare base.
        QTest::newRow("relative") << "/media/a.png"
                                  << "http://h/media/a.png";
        QTest::newRow("full") << "https://x/a.png"
                              << "https://x/a.png";
        QTest::newRow("none") << ""
                              << "";
    }
    void chosenCopyPicture() {
        QFETCH(QString, stored);
        QFETCH(QString, image);
        StoreProducts hit = product(1, "a", "k");
        hit.image = stored;
        // Filled in so that the check for an empty category below proves it was cleared.
        hit.category = "drinks";
        const StoreProducts copy = orderentry::chosenCopy(hit, "http://h/");
        QCOMPARE(copy.image, image);
        QCOMPARE(copy.category, QString());
        QCOMPARE(copy.items, QStringLiteral("{}"));
    }
};

// The key events are built by hand and passed straight to the buffer, so no GUI application is
// needed.
QTEST_GUILESS_MAIN(OrderEntryTest)
#include "order_entry_test.moc"
