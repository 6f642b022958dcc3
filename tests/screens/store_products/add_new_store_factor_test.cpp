/*
 * Runs the purchase entry at two levels. The table-driven tests call the functions of the purchase
 * namespace directly: key labels, scan buffer, stepper, totals, entry checks and message text. The
 * screen tests build an AddNewStoreFactor on the shared database and hand it the ports of a
 * PurchaseRecorder, which supplies the held products, online state and store type and records the
 * messages shown, the text sent and the closes. A send is finished only by a matching
 * addCheckApprove event on the recorder's bus, so those tests submit first and emit afterwards.
 */
#include "db/db.h"
#include "models/access_flag.h"
#include "platform/camera_scanner.h"
#include "screens/store_products/add_new_store_factor.h"
#include "services/purchase_invoice.h"
#include "support/bus_event_count.h"
#include "support/drawn_sign.h"
#include "support/purchase_recorder.h"
#include "support/recording_camera_scanner.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/settings_store.h"
#include "util/money_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The purchase entry: the reader's key table and buffer, the stepper and totals, the checks and
// the bytes of the message, and the screen as a user drives it (search, reader, camera, send
// and the wait for its own purchase).
namespace {

// Types text key by key; QTest::keyClicks asserts on a character outside ASCII (Persian digits).
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Each character goes out as its own click with no real key code, so the widget sees one
        // edit per character, as with a keyboard. The text argument alone carries the digit.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

ProductCheckModel line(qint64 id, double count, qint64 buy, qint64 sale,
                       const QString& unit = QStringLiteral("عدد")) {
    // Starts from the product conversion the code under test supplies, then overwrites both
    // prices, so a test controls the money values while the other line fields come from the
    // conversion.
    ProductCheckModel l =
        purchase::lineFromProduct(purchaseProduct(id, "p", QString(), 2, unit), count);
    l.productionPrice = buy;
    l.salePrice = sale;
    return l;
}

// The smallest form that passes the entry checks: an invoice number, no supplier text and no
// cheque. Tests break one thing at a time from here.
purchase::EntryForm validForm() {
    purchase::EntryForm f;
    f.factorCode = QStringLiteral("F-1");
    return f;
}

}  // namespace

// Qt Test runs the private slots, and a slot with the suffix _data supplies the rows for the slot
// of the same name. QFETCH names and types must match the addColumn calls exactly.
class AddNewStoreFactorTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and again before every data row, so each one
    // starts from the same three products and two suppliers, whatever the previous one wrote.
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("add_new_store_factor"))));
        QVERIFY(ProductStore(DB::instance()).insertProduct(purchaseProduct(1, "Cake", "111", 2)));
        QVERIFY(ProductStore(DB::instance()).insertProduct(purchaseProduct(2, "tea", "12", 4)));
        // Only in the database: the held list has at most 500 products.
        QVERIFY(
            ProductStore(DB::instance()).insertProduct(purchaseProduct(3, "rare honey", "999", 7)));
        // The ids 5 and 6 come back later: screens opened for Ali pass 5, and the submit checks
        // expect 6 when Reza is typed.
        QVERIFY(PurchaseStore(DB::instance()).addStoreProvider({5, QStringLiteral("Ali")}));
        QVERIFY(PurchaseStore(DB::instance()).addStoreProvider({6, QStringLiteral("Reza")}));
    }

    void keyTable_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7"
                               << "7";
        QTest::newRow("letter any case") << int(Qt::Key_A) << 0 << "a"
                                         << "A";
        // Both Enter keys carry the same text, "\r", so the label has to come from the key code
        // and the keypad modifier. The difference matters because only the label "Enter" ends a
        // scanned code.
        QTest::newRow("main enter") << int(Qt::Key_Return) << 0 << "\r"
                                    << "Enter";
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r"
                                      << "Numpad Enter";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b"
                                   << "Backspace";
        // Shift yields no text but still has a label, unlike the unknown key in the last row,
        // whose label is empty.
        QTest::newRow("shift") << int(Qt::Key_Shift) << 0 << ""
                               << "Shift Left";
        QTest::newRow("keypad digit") << int(Qt::Key_1) << int(Qt::KeypadModifier) << "1"
                                      << "Numpad 1";
        QTest::newRow("dash") << int(Qt::Key_Minus) << 0 << "-"
                              << "-";
        QTest::newRow("no label") << int(Qt::Key_unknown) << 0 << ""
                                  << "";
    }
    void keyTable() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(purchase::keyLabel(key, Qt::KeyboardModifiers(modifiers), text), label);
    }

    void keyBuffer_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("codes");
        // The buffer works on labels, not characters: feed returns nothing while a code is being
        // collected and hands the code over on "Enter".
        QTest::newRow("enter ends a code") << QStringList{"1", "2", "Enter"} << QStringList{"12"};
        // Any label that is not special is appended whole, so the keypad's Enter leaves its name
        // inside the code: "1", "Numpad Enter" and "2" become "1Numpad Enter2".
        QTest::newRow("keypad enter does not")
            << QStringList{"1", "Numpad Enter", "2", "Enter"} << QStringList{"1Numpad Enter2"};
        // Backspace is skipped and does not erase: after "1", "3", Backspace, "2" the 3 is still
        // there and the code is "132".
        QTest::newRow("backspace labels dropped")
            << QStringList{"1", "3", "Backspace", "2", "Enter"} << QStringList{"132"};
        // Enter on an empty buffer still returns a code, the empty string. A caller of feed must
        // therefore tell "no code yet" from "an empty code".
        QTest::newRow("empty label ignored, two codes")
            << QStringList{"", "4", "Enter", "Enter"} << QStringList{"4", ""};
    }
    void keyBuffer() {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, codes);
        purchase::BarcodeKeyBuffer buffer;
        QStringList got;
        for (const QString& l : labels)
            if (const auto code = buffer.feed(l))
                got << *code;
        QCOMPARE(got, codes);
        // Every row ends with Enter, so leftover text would mean the finished code was not cleared
        // and would run into the next scan.
        QVERIFY(buffer.text().isEmpty());
    }

    void stepper_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("after");
        const QString kilo = QStringLiteral("کیلو");
        // For pieces the step is one and the result may not fall below one: 3.5 gives 2.5, but 1.5
        // would give 0.5 and so stays as it is.
        QTest::newRow("unit at 1 stays") << 1.0 << "عدد" << 1.0;
        QTest::newRow("unit at 1.5 stays") << 1.5 << "عدد" << 1.5;
        QTest::newRow("unit 3.5") << 3.5 << "عدد" << 2.5;
        QTest::newRow("kilo 2.5") << 2.5 << kilo << 1.5;
        // For kilos the step is one above 1 and a tenth from 1 down: 2.5 gives 1.5, while 1.0
        // gives 0.9. A step that would end below 0.1 is not taken, so 0.15 stays 0.15 and is not
        // rounded to 0.1.
        QTest::newRow("kilo 1 steps a tenth") << 1.0 << kilo << 0.9;
        QTest::newRow("kilo 0.1 never zero") << 0.1 << kilo << 0.1;
        QTest::newRow("kilo 0.15 never below a tenth") << 0.15 << kilo << 0.15;
    }
    void stepper() {
        QFETCH(double, count);
        QFETCH(QString, unit);
        QFETCH(double, after);
        // Tenths have no exact binary form, so the result is compared within a small tolerance.
        QVERIFY(qAbs(purchase::minusStep(count, unit) - after) < 1e-9);
    }

    void totalsAndLabels() {
        // Fractional counts with an odd price show the rounding: 1.5 × 1000 is 1500 and 0.5 × 333
        // is 166.5, of which the half is dropped. Cost is 1.5 × 800 plus 0.5 × 2000, or 2200, so
        // profit is 1666 − 2200 = −534 and must stay negative.
        const purchase::Totals t =
            purchase::totals({line(1, 1.5, 800, 1000), line(2, 0.5, 2000, 333)});
        QCOMPARE(t.sale, qint64(1500 + 166));
        QCOMPARE(t.cost, qint64(1200 + 1000));
        QCOMPARE(t.profit, qint64(-534));
        QCOMPARE(t.quantity, 2.0);
        // Whole counts are written without decimals, others with two.
        QCOMPARE(purchase::quantityText(2.0), QStringLiteral("2"));
        QCOMPARE(purchase::quantityText(1.5), QStringLiteral("1.50"));
    }

    void quantityText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("count");  // -1: does not read
        QTest::newRow("ascii") << "2.5" << 2.5;
        QTest::newRow("persian digits") << "۱۲" << 12.0;
        QTest::newRow("arabic-indic digits") << "٣.٥" << 3.5;
        QTest::newRow("letters") << "abc" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
        QTest::newRow("the largest") << "1000000" << 1e6;
        QTest::newRow("beyond the largest") << "1000000.5" << -1.0;
        QTest::newRow("pasted 20 digits") << "12345678901234567890" << -1.0;
        QTest::newRow("persian digits beyond") << "۲۰۰۰۰۰۰" << -1.0;
    }
    // Despite its name this slot tests purchase::readQuantity, the way from typed text to a
    // number; purchase::quantityText, the way back, is checked with the totals.
    void quantityText() {
        QFETCH(QString, text);
        QFETCH(double, count);
        const auto read = purchase::readQuantity(text);
        // A negative count in the table stands for "must not read". The limit itself is accepted,
        // so 1000000 reads and 1000000.5 does not. The fallback of -99 matches no row, so an
        // unexpected refusal shows up as a plain mismatch.
        if (count < 0)
            QVERIFY(!read);
        else
            QCOMPARE(read.value_or(-99), count);
    }

    void serialStoreTypes() {
        // Pins the size of the list as well as its members' behaviour, so adding or removing a
        // store type has to be done here too.
        QCOMPARE(purchase::serialStoreTypes().size(), 8);
        for (const QString& type : purchase::serialStoreTypes())
            QVERIFY(purchase::showsSerialUpdater(type));
        QVERIFY(!purchase::showsSerialUpdater(QStringLiteral("سوپرمارکت")));
        // Surrounding spaces and leading zeros vanish in the number, and text that is not wholly a
        // number gives 0, not the digits before the letter.
        QCOMPARE(purchase::serialNumber(QStringLiteral(" 00123 ")), qint64(123));
        QCOMPARE(purchase::serialNumber(QStringLiteral("12a")), qint64(0));
    }

    void submitChecks_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<qint64>("sentProvider");
        QTest::newRow("all good") << ""
                                  << "" << qint64(0);
        QTest::newRow("no invoice number") << "factor"
                                           << "شماره فاکتور را وارد کنید" << qint64(0);
        // The three cheque rows also fix the order of the checks: here serial and date are missing
        // too, yet the amount is reported. Each later row fills one more field and expects the
        // next message.
        QTest::newRow("cheque without amount") << "cheque"
                                               << "مبلغ پرداختی را وارد کنید" << qint64(0);
        QTest::newRow("cheque without serial") << "cheque+amount"
                                               << "شماره سریال چک/فیش را وارد کنید" << qint64(0);
        QTest::newRow("cheque without date") << "cheque+amount+serial"
                                             << "تاریخ سررسید را مشخص کنید" << qint64(0);
        QTest::newRow("no lines") << "nolines"
                                  << "هیچ کالایی در فاکتور ثبت نشده است" << qint64(0);
        QTest::newRow("zero price") << "zeroprice"
                                    << "لطفاً قیمت خرید و فروش کالاها را مشخص کنید" << qint64(0);
        // Zero is refused although the message speaks of less than one; the next row shows that
        // half a kilo is accepted, so the limit is not one for every unit.
        QTest::newRow("zero count refused") << "zerocount"
                                            << "تعداد یکی از محصولات کمتر از یک است." << qint64(0);
        QTest::newRow("kilo at half passes") << "halfkilo"
                                             << "" << qint64(0);
        // Typed supplier text is looked up by name among the stored suppliers. An unmatched name
        // refuses the entry, while "Reza" replaces the passed id 0 with 6.
        QTest::newRow("unknown supplier") << "supplier:Nobody"
                                          << "تامین کننده انتخاب شده نامعتبر است" << qint64(0);
        QTest::newRow("typed other supplier sends its id") << "supplier:Reza"
                                                           << "" << qint64(6);
        QTest::newRow("offline") << "offline"
                                 << "ارتباط با سرور برقرار نیست" << qint64(0);
    }
    void submitChecks() {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        QFETCH(qint64, sentProvider);
        purchase::EntryForm form = validForm();
        QList<ProductCheckModel> lines{line(1, 1, 800, 1000)};
        bool online = true;
        if (change == "factor")
            form.factorCode.clear();
        // The change word is read in pieces: "cheque+amount" switches the cheque on here and also
        // fills the amount below, leaving serial and date empty.
        if (change.startsWith("cheque"))
            form.hasCheck = true;
        if (change.contains("amount"))
            form.checkPrice = "1,000";
        if (change.contains("serial"))
            form.checkSerial = "S";
        if (change == "nolines")
            lines.clear();
        if (change == "zeroprice")
            lines[0].salePrice = 0;
        if (change == "zerocount")
            lines[0].count = 0;
        if (change == "halfkilo")
            lines = {line(1, 0.5, 800, 1000, QStringLiteral("کیلو"))};
        // Cuts off the nine characters of "supplier:" and leaves the name.
        if (change.startsWith("supplier:"))
            form.providerText = change.mid(9);
        if (change == "offline")
            online = false;
        // Starts at -1, a value no row expects, so an accepted entry passes only if checkEntry
        // really wrote the provider, even when that is 0.
        qint64 provider = -1;
        const auto got = purchase::checkEntry(form, lines, 0,
                                              PurchaseStore(DB::instance()).getAllStoreProviders(),
                                              online, &provider);
        QCOMPARE(got ? got->text : QString(), refusal);
        // The provider is compared only for accepted entries; what it holds after a refusal is not
        // part of the contract tested here.
        if (!got)
            QCOMPARE(provider, sentProvider);
        // Reading got is valid here because the text comparison above has already returned from
        // the test if there was no refusal.
        if (change == "offline")
            QCOMPARE(got->seconds, 4);
    }

    void messageBytes() {
        purchase::EntryForm form = validForm();
        form.hasCheck = true;
        form.checkSerial = "S9";
        form.checkPrice = "12,500";
        form.checkDescription = "d";
        // The Jalali date 1403/02/12 becomes 2024/5/1, with no leading zeros in month and day, and
        // that is the form the message carries.
        form.dueGregorian = purchase::jalaliToGregorianText("1403/02/12").value();
        ProductCheckModel l = line(1, 1, 800, 1000);
        l.newSerial = 111;
        // Compares the whole text, so key order and number format count: the count is written as
        // 1.0, the price "12,500" loses its comma, and hasCheck is the string "1" while
        // updateSerial is a bare number.
        QCOMPARE(
            purchase::addFactorCheckMessage(form, {l}, 5),
            QStringLiteral(
                "{\"allLogs\":[{\"productId\":1,\"count\":1.0,\"productName\":\"p\",\"productUnit\":\"عدد\",\"salePrice\":1000,\"productionPrice\":800,\"newSerial\":111}],\"factorCode\":\"F-1\",\"selectedProviderId\":5,\"hasCheck\":\"1\",\"checkSerial\":\"S9\",\"checkPrice\":\"12500\",\"checkDescription\":\"d\",\"checkDate\":\"2024/5/1\",\"updateSerial\":0,\"type\":\"addFactorCheck\"}"));
    }

    void searchWaitsAndCountsCase() {
        // Built before the screen, so C++ destroys it after the screen that was given its ports.
        // The other screen tests keep the same order.
        PurchaseRecorder rec;
        rec.held.setProducts({purchaseProduct(1, "Cake", "111"), purchaseProduct(2, "tea", "12")});
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        screen.searchField()->setText(QStringLiteral("Ca"));
        // The search does not run inside setText: right after typing it is pending and there are
        // no candidates yet.
        QVERIFY(screen.searchPending());
        QVERIFY(screen.candidates().isEmpty());
        QTRY_COMPARE(screen.candidates().size(), 1);
        // The held list is searched as typed (letter case counts); with no hit there the
        // database's name search answers, which ignores case.
        screen.searchField()->setText(QStringLiteral("ca"));
        // Waits for the pending flag and not for the number of candidates, since the search before
        // also ended with one candidate, Cake, and could satisfy the count too early.
        QTRY_VERIFY(!screen.searchPending());
        QCOMPARE(screen.candidates().size(), 1);
        QCOMPARE(screen.candidates().first().id, qint64(1));
        // A name the held list lacks is found in the database.
        screen.searchField()->setText(QStringLiteral("honey"));
        QTRY_VERIFY(!screen.searchPending());
        QCOMPARE(screen.candidates().size(), 1);
        QCOMPARE(screen.candidates().first().id, qint64(3));
    }

    void suggestionTwiceRefused() {
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        screen.addProductToFactor(purchaseProduct(2, "tea", "12"));
        // The second Cake is refused with a message and adds no line. This differs from the
        // reader, where a repeated scan raises the count.
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        QCOMPARE(screen.lines().size(), 2);
        QCOMPARE(screen.lines().first().productId, qint64(2));  // newest on top
        QCOMPARE(screen.lines().first().count, 1.0);
        QCOMPARE(rec.shown.last(),
                 (ShownMessage{"error", "این کالا قبلاً به فاکتور اضافه شده است", 2}));
    }

    void readerKeys() {
        PurchaseRecorder rec;
        rec.held.setProducts({purchaseProduct(1, "Cake", "111"), purchaseProduct(2, "tea", "12")});
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        screen.show();
        // The keys below go to a focused field, and a window must be on screen before it can
        // reliably take the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.factorCodeField()->setFocus();
        QTRY_VERIFY(screen.factorCodeField()->hasFocus());
        // Typed into a field, "12" and Enter is a reader's scan of product 2.
        QTest::keyClicks(screen.factorCodeField(), QStringLiteral("12"));
        // The main Enter ends the code "12", and the line is there at once, so the lookup needs no
        // waiting.
        QTest::keyClick(screen.factorCodeField(), Qt::Key_Return);
        QCOMPARE(screen.lines().size(), 1);
        QCOMPARE(screen.lines().first().count, 1.0);
        QCOMPARE(screen.quantityBox(0)->text(), QStringLiteral("1"));
        // A repeat adds one and leaves the stock shown alone.
        QTest::keyClicks(screen.factorCodeField(), QStringLiteral("12"));
        QTest::keyClick(screen.factorCodeField(), Qt::Key_Return);
        QCOMPARE(screen.lines().first().count, 2.0);
        QCOMPARE(screen.lines().first().productCount, 2.0);
        QCOMPARE(screen.quantityBox(0)->text(), QStringLiteral("2"));
        // The keypad's Enter does not end a code.
        QTest::keyClicks(screen.factorCodeField(), QStringLiteral("111"));
        // This key only adds its label to the buffer. If it ended the code, product 1 with serial
        // 111 would appear as a second line.
        QTest::keyClick(screen.factorCodeField(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(screen.lines().size(), 1);
        QTest::keyClick(screen.factorCodeField(), Qt::Key_Return);
        QCOMPARE(screen.lines().size(), 1);  // "111Numpad Enter" is no serial
        // A serial only the database holds is found too; it goes to the end.
        screen.handleKeyLabel("9");
        // Feeds labels straight into the handler, without a widget or focus, to spell the serial
        // 999.
        screen.handleKeyLabel("9");
        screen.handleKeyLabel("9");
        screen.handleKeyLabel("Enter");
        QCOMPARE(screen.lines().size(), 2);
        // Scanned products are appended, while addProductToFactor puts the newest first. Row
        // indexes such as quantityBox(0) therefore depend on how a line was added.
        QCOMPARE(screen.lines().last().productId, qint64(3));
    }

    void quantityAndPrices() {
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        QLineEdit* box = screen.quantityBox(0);
        // Typed as the user types it (the key tables of the test library know no Persian).
        auto type = [box](const QString& text) {
            box->setText(text);
            // QLineEdit emits textEdited only for edits by the user, not for setText, so the
            // lambda emits it by hand to reach the screen's handler.
            emit box->textEdited(text);
        };
        type(QStringLiteral("۳"));
        QCOMPARE(screen.lines().first().count, 3.0);
        QCOMPARE(box->text(), QStringLiteral("3"));  // the field holds the ASCII digit
        QTest::keyClicks(box, QStringLiteral("x"));  // refused as typed: the count stays
        QCOMPARE(screen.lines().first().count, 3.0);
        QCOMPARE(box->text(), QStringLiteral("3"));
        // Dropping only the dot would leave "35" and turn three pieces into thirty-five. After the
        // refused dot the digit that follows is held back as well.
        QTest::keyClicks(box, QStringLiteral(".5"));  // pieces are whole: no fraction of one
        QCOMPARE(screen.lines().first().count, 3.0);
        QCOMPARE(box->text(), QStringLiteral("3"));
        // Backspace lifts that hold and removes the 3, so the 3 typed next is accepted again and
        // the count is 3 for the sums below.
        QTest::keyClick(box, Qt::Key_Backspace);  // the person's next edit ends the hold
        QTest::keyClicks(box, QStringLiteral("3"));
        QTest::keyClicks(screen.salePriceBox(0), QStringLiteral("1000"));
        QTest::keyClicks(screen.buyPriceBox(0), QStringLiteral("12a34"));  // digits only
        QCOMPARE(screen.lines().first().salePrice, qint64(1000));
        QCOMPARE(screen.lines().first().productionPrice, qint64(1234));
        QCOMPARE(screen.buyPriceBox(0)->text(), QStringLiteral("1,234"));
        // A loss keeps its minus before the digits in the right-to-left summary.
        QCOMPARE(screen.summaryValue(3)->text(),
                 moneytext::signedAmount(-702) + QStringLiteral(" تومان"));
        // The text comparison cannot show where the minus ends up in right-to-left layout, so this
        // checks its position as drawn in the label's own font.
        QVERIFY(drawnsign::signLeftOfDigits(screen.summaryValue(3)->text(),
                                            screen.summaryValue(3)->font()));
        screen.pressMinus(0);
        QCOMPARE(screen.lines().first().count, 2.0);
        QCOMPARE(screen.quantityBox(0)->text(), QStringLiteral("2"));
    }

    // A product with no stored unit is listed as sold by the piece ("عدد"): it is bought in
    // whole pieces too, never as 2.5 of something shown as pieces.
    void productWithNoUnitIsBoughtInPieces() {
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        screen.addProductToFactor(purchaseProduct(4, "nameless", "444", 2, QString()));
        QLineEdit* box = screen.quantityBox(0);
        // A new line starts at a count of 1, so the field is emptied first; otherwise the typed
        // text would join that digit.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QStringLiteral("2.5"));
        // The 5 after the refused dot must not arrive either, or the field would read 25.
        QCOMPARE(box->text(), QStringLiteral("2"));
        QCOMPARE(screen.lines().first().count, 2.0);
    }

    void camera() {
        auto* scanner = new RecordingCameraScanner;
        // Ownership passes to the scanner holder; the raw pointer kept here is for setting
        // outcomes and reading the scans, and must not be used after the holder is reset at the
        // end.
        setCameraScanner(std::unique_ptr<CameraScanner>(scanner));
        PurchaseRecorder rec;
        rec.held.setProducts({purchaseProduct(1, "Cake", "111")});
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        scanner->nextOutcome = {CameraScanner::Outcome::Kind::Barcode, "999", {}};
        screen.scanBarcode();
        QTRY_COMPARE(screen.lines().size(), 1);  // found in the database
        QCOMPARE(scanner->scans.first().formats.size(), 11);
        // "11" is the beginning of the stored serial 111 and must still be reported as not found:
        // a scan has to match the whole serial.
        scanner->nextOutcome = {CameraScanner::Outcome::Kind::Barcode, "11", {}};
        screen.scanBarcode();
        QTRY_COMPARE(rec.errors(), QStringList{"محصولی با این بارکد یافت نشد."});
        scanner->nextOutcome = {CameraScanner::Outcome::Kind::Error, {}, "x"};
        screen.scanBarcode();
        // Waits for a second entry, because the not-found message from the previous scan is still
        // in the list.
        QTRY_COMPARE(rec.errors().size(), 2);
        QCOMPARE(rec.errors().last(), QStringLiteral("خطا در دسترسی به دوربین"));
        // The scanner is set outside the screen and would outlast this test, so it is taken away
        // again for the tests that follow.
        setCameraScanner(nullptr);
    }

    // A count that does not read (letters, a 20-digit paste, nothing) never goes out with the
    // count there was: the field refuses it and the submit stops at it, nothing sent.
    void quantityThatDoesNotReadIsRefused() {
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QStringLiteral("Ali"), 5, rec.ports());
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        screen.buyPriceBox(0)->setText("800");
        screen.salePriceBox(0)->setText("1,000");
        screen.factorCodeField()->setText("F-7");
        QLineEdit* box = screen.quantityBox(0);
        box->selectAll();
        // The twenty digits arrive as one edit, like a paste, and are refused as a whole: the
        // field returns to "1" and is not cut to the digits that would fit.
        box->insert(QStringLiteral("99999999999999999999"));
        QCOMPARE(box->text(), QStringLiteral("1"));
        QCOMPARE(screen.lines().first().count, 1.0);
        box->clear();
        QTest::keyClicks(box, QStringLiteral("abc"));
        // Letters leave the field empty instead of bringing the old 1 back, so the submit below
        // meets a field that has no count.
        QCOMPARE(box->text(), QString());
        screen.submitFactor();
        QVERIFY(rec.sent.isEmpty());
        QVERIFY(!screen.sending());
        // One readable digit is enough to recover; the same invoice then goes out without anything
        // else being entered again.
        typeText(box, QStringLiteral("۲"));
        QCOMPARE(screen.lines().first().count, 2.0);
        screen.submitFactor();
        QCOMPARE(rec.sent.size(), 1);
    }

    void sendsOnceAndWaitsForItsOwn() {
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QStringLiteral("Ali"), 5, rec.ports());
        QVERIFY(screen.serialUpdater()->isHidden());
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        screen.buyPriceBox(0)->setText("800");
        screen.salePriceBox(0)->setText("1,000");
        screen.factorCodeField()->setText("F-7");
        screen.submitFactor();
        // The second submit and the button click both fall into the wait for the first, so exactly
        // one message may be recorded. Without that guard the purchase would be sent twice.
        screen.submitFactor();
        QTest::mouseClick(screen.submitButton(), Qt::LeftButton);
        QCOMPARE(rec.sent.size(), 1);
        QVERIFY(rec.sent.first().contains("\"selectedProviderId\":5"));
        QVERIFY(screen.sending());
        // The approval carries its lines as JSON text. Product id and count are enough to
        // recognise the purchase, though the message sent holds more for each line.
        const QString logs = "[{\"productId\":1,\"count\":1.0}]";
        // Another device's purchase: other invoice number, or other lines.
        const BusEventCount approvals(rec.bus, QStringLiteral("addCheckApprove"));
        rec.bus.emitLocal(
            "addCheckApprove",
            {{"allLogs", logs}, {"checkId", 40}, {"factorCode", "F-8"}, {"providerId", 5}});
        // Right invoice number but product 2 instead of 1: the number alone must not end the wait.
        rec.bus.emitLocal("addCheckApprove", {{"allLogs", "[{\"productId\":2,\"count\":1.0}]"},
                                              {"checkId", 41},
                                              {"factorCode", "F-7"},
                                              {"providerId", 5}});
        // The counter joined the bus after the screen, so once it has seen both events, zero
        // closes is a real result and not a check made before delivery.
        QTRY_COMPARE(approvals.count(), 2);  // the form had them first
        QCOMPARE(rec.closes, 0);
        rec.bus.emitLocal(
            "addCheckApprove",
            {{"allLogs", logs}, {"checkId", 42}, {"factorCode", "F-7"}, {"providerId", 5}});
        QTRY_COMPARE(rec.closes, 1);
        // The screen closes with the data of the approval that matched, so its opener can read the
        // checkId, 42 here.
        QCOMPARE(rec.closedWith.first().toMap().value("checkId").toInt(), 42);
        QCOMPARE(rec.shown.last(), (ShownMessage{"success", "فاکتور خرید با موفقیت ثبت شد", 3}));
    }

    void refusalKeepsIdle() {
        PurchaseRecorder rec;
        rec.online = false;
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        screen.buyPriceBox(0)->setText("800");
        screen.salePriceBox(0)->setText("1000");
        screen.factorCodeField()->setText("F");
        screen.submitFactor();
        QCOMPARE(rec.shown.last(), (ShownMessage{"error", "ارتباط با سرور برقرار نیست", 4}));
        QVERIFY(!screen.sending());
        QVERIFY(screen.submitButton()->isEnabled());
        // The port is asked again at each submit, so the same screen sends once the connection is
        // back, with nothing typed again.
        rec.online = true;
        screen.submitFactor();
        QCOMPARE(rec.sent.size(), 1);
    }

    void serialUpdaterAndCheque() {
        PurchaseRecorder rec;
        // An empty store type shows the serial updater, whereas the recorder's own default type
        // keeps it hidden, as the sending test checks.
        rec.storeType = QString();
        rec.pickedDate = QDate(2024, 5, 1);
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        QVERIFY(!screen.serialUpdater()->isHidden());
        screen.serialBox()->setChecked(true);
        screen.setHasCheck(true);
        // The click takes the date from the recorder's picker, and the field shows it in the
        // Jalali calendar: 2024-05-01 appears as 1403/2/12.
        QTest::mouseClick(screen.dueDateField(), Qt::LeftButton);
        QCOMPARE(screen.dueDateField()->text(), QStringLiteral("1403/2/12"));
        screen.checkPriceField()->setText("2500");
        screen.checkSerialField()->setText("S");
        screen.setHasCheck(false);  // the texts stay in their fields, and nothing of them is sent
        screen.addProductToFactor(purchaseProduct(1, "Cake", "111"));
        screen.buyPriceBox(0)->setText("800");
        screen.salePriceBox(0)->setText("1000");
        screen.factorCodeField()->setText("F");
        screen.submitFactor();
        QCOMPARE(rec.sent.size(), 1);
        // With the cheque switched off, every cheque value goes out empty even though the fields
        // are filled. The serial box is independent of it, so updateSerial is still 1.
        QVERIFY2(rec.sent.first().contains(
                     "\"hasCheck\":\"0\",\"checkSerial\":\"\",\"checkPrice\":\"\","
                     "\"checkDescription\":\"\",\"checkDate\":\"\",\"updateSerial\":1"),
                 qPrintable(rec.sent.first()));
        // The commas are removed before comparing because the price field may group its digits;
        // only the kept amount matters here.
        QCOMPARE(screen.checkPriceField()->text().remove(u','), QStringLiteral("2500"));
    }

    void newProductOpensTheAddForm() {
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        // Looks the button up by its object name, so renaming it in the screen breaks this test.
        auto* button = screen.findChild<QPushButton*>("newProductButton");
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("تعریف کالای جدید در سیستم"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(rec.addProductOpened, 1);
    }

    void openerChecksTheFlag() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // Checking the write result makes sure the refusal below comes from a flag that is really
        // stored as off.
        QCOMPARE(SettingsStore(DB::instance()).updateAddPurchaseOrder(false), WriteResult::Written);
        QWidget window;
        window.resize(900, 700);
        QVERIFY(!openAddNewStoreFactor(DB::instance(), &window, QString(), 0));
        QCOMPARE(
            accessflag::refusalMessage(AccessFlag::AddPurchaseOrder).contains("ثبت فاکتور خرید"),
            true);
        QCOMPARE(SettingsStore(DB::instance()).updateAddPurchaseOrder(true), WriteResult::Written);
        // The same call succeeds after the flag is turned on, so the opener reads the stored
        // setting each time it is asked.
        QVERIFY(openAddNewStoreFactor(DB::instance(), &window, QString(), 0));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code has to be included after
// it; without that include the test's meta-object would be missing at link time.
QTEST_MAIN(AddNewStoreFactorTest)
#include "add_new_store_factor_test.moc"
