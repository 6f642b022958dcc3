/*
 * Tests editing a stored purchase, from loading the record to the message sent and the answer that
 * closes the sheet. A record built by hand goes to EditCheck, the test changes fields or lines and
 * calls submit, then reads the recorder for either one sent message or an error. The products and
 * suppliers that the sheet looks up are put into the database before each test. After a successful
 * submit the sheet counts as sending until its answer arrives, and a further submit sends nothing.
 */
#include "db/db.h"
#include "platform/camera_scanner.h"
#include "screens/store_provider/edit_check.h"
#include "services/purchase_invoice.h"
#include "support/purchase_recorder.h"
#include "support/recording_camera_scanner.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/settings_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The purchase edit sheet: what it loads per payment state, the switch of a paid purchase, the
// checks, the bytes it sends, the camera's exact match and which answer closes it.
namespace {

// The date is in Jalali form, as the detail screen hands it to the edit sheet. The message has to
// carry it as Gregorian again, so 1403/02/12 goes out as 2024/5/1.
StoreCheck record(qint64 isPassed, const QString& date = QStringLiteral("1403/02/12")) {
    StoreCheck c;
    c.id = 70;
    c.storeProviderId = 5;
    c.price = 12500;
    c.factorCode = QStringLiteral("F-9");
    c.code = QStringLiteral("S-1");
    c.description = QStringLiteral("note");
    c.date = date;
    // The stored newSerial of 0 means no serial here: messageBytes expects it to go out as null.
    c.allLogs = QStringLiteral(
        "[{\"productId\":1,\"count\":2.0,\"salePrice\":1000,\"productionPrice\":800,\"productName\":\"Cake\",\"productUnit\":\"عدد\",\"newSerial\":0}]");
    c.addedDate = QStringLiteral("1403/12/29");
    c.isPassed = isPassed;
    return c;
}

}  // namespace

class EditCheckTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("edit_check"))));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(ProductStore(DB::instance()).insertProduct(purchaseProduct(1, "Cake", "111")));
        // This serial is contained in the next product's 001234. The camera test relies on that to
        // tell an exact match from a partial one.
        QVERIFY(ProductStore(DB::instance()).insertProduct(purchaseProduct(2, "tea", "00123")));
        QVERIFY(
            ProductStore(DB::instance()).insertProduct(purchaseProduct(3, "tea bag", "001234")));
        // The record belongs to supplier 5; supplier 6 is there for the tests that change it.
        QVERIFY(PurchaseStore(DB::instance()).addStoreProvider({5, QStringLiteral("Ali")}));
        QVERIFY(PurchaseStore(DB::instance()).addStoreProvider({6, QStringLiteral("Reza")}));
    }

    void loadsByState_data() {
        QTest::addColumn<qint64>("state");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("fieldsEnabled");
        QTest::addColumn<QString>("hasCheck");
        QTest::newRow("no cheque") << qint64(0) << false << true << "0";
        QTest::newRow("open") << qint64(1) << true << true << "1";
        // A paid purchase loads with its fields locked and must go out again with its own state,
        // 11, not with 1.
        QTest::newRow("paid") << qint64(11) << true << false << "11";
    }
    void loadsByState() {
        QFETCH(qint64, state);
        QFETCH(bool, switchOn);
        QFETCH(bool, fieldsEnabled);
        QFETCH(QString, hasCheck);
        PurchaseRecorder rec;
        EditCheck sheet(DB::instance(), record(state), rec.ports());
        QCOMPARE(sheet.providerField()->text(), QStringLiteral("Ali"));
        QCOMPARE(sheet.factorCodeField()->text(), QStringLiteral("F-9"));
        QCOMPARE(sheet.lines().size(), 1);
        QCOMPARE(sheet.lines().first().count, 2.0);
        QCOMPARE(sheet.checkSwitch()->isChecked(), switchOn);
        QCOMPARE(sheet.checkPriceField()->isEnabled(), fieldsEnabled);
        if (switchOn)
            QCOMPARE(sheet.checkPriceField()->text(),
                     QStringLiteral("12,500"));  // a toman amount, shown grouped
        // As the user flips it: a click, and the space key.
        QTest::mouseClick(sheet.checkSwitch(), Qt::LeftButton);
        // The click above is the first refused attempt and the space key the second, which makes
        // two errors. A button reacts to space on release, so both key events are sent, straight
        // to the widget because the sheet is not shown.
        if (state == 11) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                              QStringLiteral(" "));
            QApplication::sendEvent(sheet.checkSwitch(), &press);
            QApplication::sendEvent(sheet.checkSwitch(), &release);
            QCOMPARE(rec.errors().size(), 2);
            QCOMPARE(
                rec.shown.last(),
                (ShownMessage{
                    "error",
                    "تغییر وضعیت چک‌های پرداخت شده ممکن نیست",
                    3}));
            QVERIFY(sheet.checkSwitch()->isChecked());
        } else {
            // The click has flipped the switch, so it is put back to its loaded position. The
            // submit then shows that flipping there and back keeps the original state.
            sheet.flipCheckSwitch(switchOn);
        }
        sheet.submit();
        QCOMPARE(rec.sent.size(), 1);
        QVERIFY2(rec.sent.first().contains("\"hasCheck\":\"" + hasCheck + "\""),
                 qPrintable(rec.sent.first()));
    }

    void messageBytes() {
        PurchaseRecorder rec;
        EditCheck sheet(DB::instance(), record(1), rec.ports());
        sheet.chooseProduct(purchaseProduct(2, "tea", "00123"));
        sheet.pressPlus(1);
        sheet.chooseProvider({6, QStringLiteral("Reza")});
        sheet.submit();
        // The whole text is compared, so field order and number form count too. Counts keep a
        // decimal, the serial 00123 becomes the number 123, and the cheque price is text without
        // grouping.
        QCOMPARE(
            rec.sent,
            QStringList{QStringLiteral(
                "{\"checkId\":70,\"allLogs\":[{\"productId\":1,\"count\":2.0,\"productName\":\"Cake\",\"productUnit\":\"عدد\",\"salePrice\":1000,\"productionPrice\":800,\"newSerial\":null},{\"productId\":2,\"count\":1.0,\"productName\":\"tea\",\"productUnit\":\"عدد\",\"salePrice\":1000,\"productionPrice\":800,\"newSerial\":123}],\"factorCode\":\"F-9\",\"selectedProviderId\":6,\"hasCheck\":\"1\",\"checkSerial\":\"S-1\",\"checkPrice\":\"12500\",\"checkDescription\":\"note\",\"checkDate\":\"2024/5/1\",\"type\":\"editFactorCheck\"}")});
        // The flag set by the first submit makes the second one do nothing, so a double press
        // cannot send the edit twice.
        QVERIFY(sheet.sending());
        sheet.submit();
        QCOMPARE(rec.sent.size(), 1);
    }

    // Every row breaks one thing in a record that would otherwise be sent, so the message shown
    // belongs to that one check.
    void checks_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no number") << "factor"
                                   << "شماره فاکتور را وارد کنید";
        QTest::newRow("cheque without date") << "nodate"
                                             << "تاریخ پاس شدن چک را وارد کنید";
        QTest::newRow("unknown supplier") << "supplier"
                                          << "نام تامین کننده اشتباه وارد شده است";
        QTest::newRow("zero price")
            << "price"
            << "قیمت‌های تمام شده یا فروش اشتباه وارد شده‌اند";
        QTest::newRow("count brought to 0") << "zero"
                                            << "تعداد یکی از محصولات کمتر از یک است.";
        QTest::newRow("no lines") << "nolines"
                                  << "هیچ محصولی برای این فاکتور ثبت نشده است.";
        QTest::newRow("offline") << "offline"
                                 << "ارتباط با سرور برقرار نیست";
        QTest::newRow("bad date") << "baddate"
                                  << "خطا در پردازش اطلاعات تاریخ";
    }
    void checks() {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        PurchaseRecorder rec;
        // The two date cases have to be in the record before the sheet loads it; the other changes
        // are made on the open sheet. Month 13 is not empty, so it gets past the check for a
        // missing date and fails in the conversion.
        EditCheck sheet(DB::instance(),
                        record(1, change == "nodate"    ? QString()
                                  : change == "baddate" ? QStringLiteral("1403/13/40")
                                                        : QStringLiteral("1403/02/12")),
                        rec.ports());
        if (change == "factor")
            sheet.factorCodeField()->clear();
        if (change == "supplier")
            sheet.providerField()->setText("Nobody");
        if (change == "price")
            sheet.setLinePrices(0, 0, 1000);
        // The line starts at 2, so two presses bring it to 0. Minus allows that on this sheet, and
        // the submit is what refuses it.
        if (change == "zero") {
            sheet.pressMinus(0);
            sheet.pressMinus(0);
        }
        if (change == "nolines")
            sheet.pressDelete(0);
        if (change == "offline")
            rec.online = false;
        sheet.submit();
        QVERIFY(rec.sent.isEmpty());
        // Exactly one message is shown, and the sheet is not left in its sending state, so the
        // person can correct the entry and submit again.
        QCOMPARE(rec.errors(), QStringList{refusal});
        QVERIFY(!sheet.sending());
    }

    void typedSupplierSendsItsOwnId() {
        PurchaseRecorder rec;
        EditCheck sheet(DB::instance(), record(0), rec.ports());
        sheet.providerField()->setText(QStringLiteral("Reza"));  // typed, not chosen
        sheet.submit();
        QCOMPARE(rec.sent.size(), 1);
        QVERIFY(rec.sent.first().contains("\"selectedProviderId\":6"));
        // The typed name is looked up at the submit and its id 6 is sent, while the chosen id
        // stays at 5. Code that needs the supplier being sent cannot take it from
        // chosenProviderId.
        QCOMPARE(sheet.chosenProviderId(), qint64(5));
    }

    void cameraMatchesExactly() {
        // Ownership passes to setCameraScanner on the next line. The raw pointer is kept to set
        // the outcome and must not be used after the scanner is replaced at the end.
        auto* scanner = new RecordingCameraScanner;
        setCameraScanner(std::unique_ptr<CameraScanner>(scanner));
        PurchaseRecorder rec;
        // The products held in memory contain the partial match alone, so the right one has to be
        // found in the database.
        rec.held.setProducts({purchaseProduct(3, "tea bag", "001234")});
        EditCheck sheet(DB::instance(), record(0), rec.ports());
        // "00123" is contained in tea bag's serial, but only tea's is exactly it (database).
        scanner->nextOutcome = {CameraScanner::Outcome::Kind::Barcode, "00123", {}};
        sheet.scanBarcode();
        QTRY_COMPARE(sheet.lines().size(), 2);
        QCOMPARE(sheet.lines().last().productId, qint64(2));
        // The serial is kept as a number, which drops its leading zeros: 00123 becomes 123.
        QCOMPARE(sheet.lines().last().newSerial.value_or(-1), qint64(123));
        // The scanner gives the same barcode again. A product already in the purchase brings an
        // error instead of a second line or a higher count.
        sheet.scanBarcode();
        QTRY_COMPARE(rec.errors(),
                     QStringList{"محصول در این فاکتور موجود می‌باشد"});
        // Takes the recording scanner out again so that later tests do not use it.
        setCameraScanner(nullptr);
    }

    void closesOnlyOnItsOwnEdit() {
        PurchaseRecorder rec;
        EditCheck sheet(DB::instance(), record(1), rec.ports());
        sheet.submit();
        rec.bus.emitLocal("addCheckFinalMessage", {{"checkId", 1001}});  // a new purchase elsewhere
        rec.bus.emitLocal("addCheckFinalMessage", {});
        // Lets a close that was queued by mistake arrive before the count is compared with 0.
        QCoreApplication::processEvents();
        QCOMPARE(rec.closes, 0);
        rec.bus.emitLocal("addCheckFinalMessage", {{"checkId", 70}});
        QTRY_COMPARE(rec.closes, 1);
        // The sheet closes without a value, unlike the detail screen, which returns a map.
        QVERIFY(!rec.closedWith.first().isValid());
        QCOMPARE(rec.shown.last(), (ShownMessage{"success", "فاکتور ویرایش شد", 3}));
    }

    void kiloLineAtHalfPasses() {
        QVERIFY(ProductStore(DB::instance())
                    .insertProduct(purchaseProduct(4, "rice", "", 10, QStringLiteral("کیلو"))));
        StoreCheck r = record(0);
        // The line names no unit, so the kilo handling has to come from the product stored above.
        r.allLogs = "[{\"productId\":4,\"count\":2.0,\"salePrice\":10,\"productionPrice\":8}]";
        PurchaseRecorder rec;
        EditCheck sheet(DB::instance(), r, rec.ports());
        QLineEdit* box = sheet.quantityBox(0);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("2.0"));
        box->setText("۰.۵");
        // setText does not emit textEdited, so the signal is sent by hand to act as typing. The
        // Persian digits must read as 0.5, a count below one that a kilo line may have.
        emit box->textEdited(box->text());
        QCOMPARE(sheet.lines().first().count, 0.5);
        sheet.submit();
        QCOMPARE(rec.sent.size(), 1);
        QVERIFY(rec.sent.first().contains("\"count\":0.5"));
    }

    // Letters, a sign and a 20-digit paste never reach a kilo line; an emptied line is refused
    // at the submit, nothing sent.
    void kiloLineRefusesWhatDoesNotRead() {
        QVERIFY(ProductStore(DB::instance())
                    .insertProduct(purchaseProduct(4, "rice", "", 10, QStringLiteral("کیلو"))));
        StoreCheck r = record(0);
        r.allLogs = "[{\"productId\":4,\"count\":2.0,\"salePrice\":10,\"productionPrice\":8}]";
        PurchaseRecorder rec;
        EditCheck sheet(DB::instance(), r, rec.ports());
        QLineEdit* box = sheet.quantityBox(0);
        QVERIFY(box);
        // The caret stands at the end of 2.0. Letters and the minus sign are dropped and the 5 is
        // taken, which gives 2.05.
        QTest::keyClicks(box, QStringLiteral("abc-5"));
        QCOMPARE(box->text(), QStringLiteral("2.05"));
        // The paste would replace the whole selection. Refusing it must leave the old text in
        // place, not an empty box.
        box->selectAll();
        box->insert(QStringLiteral("99999999999999999999"));
        QCOMPARE(box->text(), QStringLiteral("2.05"));
        QCOMPARE(sheet.lines().first().count, 2.05);
        // clear does not emit textEdited, so the submit has to notice the empty box without that
        // signal.
        box->clear();
        sheet.submit();
        QVERIFY(rec.sent.isEmpty());
    }
};

QTEST_MAIN(EditCheckTest)
#include "edit_check_test.moc"
