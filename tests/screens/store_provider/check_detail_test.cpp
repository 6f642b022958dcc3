/*
 * Tests the detail of a stored purchase from its log text to its buttons. Data rows feed the log,
 * line and date readers directly; the other tests store a StoreCheck, open CheckDetail on its id
 * and press edit, pay or delete. PurchaseRecorder supplies the ports and keeps the messages sent
 * and shown and the closes asked for. Answers are played in through its bus, and the detail closes
 * when one names its own purchase.
 */
#include "db/db.h"
#include "models/purchase_log.h"
#include "screens/store_provider/check_detail.h"
#include "services/purchase_invoice.h"
#include "support/purchase_recorder.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/settings_store.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The purchase detail: the log reader's cases, lines and totals, dates, the edit gate, pay and
// delete with their messages, and which answers close it.
namespace {

// The varying parts are arguments and the rest is fixed, because the tests look for it in the
// shown text: the price as 12,500 and the Gregorian date 2024/5/1 as 1403/02/12.
StoreCheck stored(qint64 id, qint64 isPassed, const QString& logs, const QString& addedDate) {
    StoreCheck c;
    c.id = id;
    c.storeProviderId = 5;
    c.price = 12500;
    c.factorCode = QStringLiteral("F-9");
    c.code = QStringLiteral("S-1");
    c.description = QStringLiteral("note");
    c.date = QStringLiteral("2024/5/1");
    c.allLogs = logs;
    c.addedDate = addedDate;
    c.isPassed = isPassed;
    return c;
}

// A fixed present moment, so that the age limit for editing does not depend on the day the test
// runs.
const QDateTime kNow(QDate(2025, 3, 20), QTime(12, 0));

}  // namespace

class CheckDetailTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("check_detail"))));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(ProductStore(DB::instance()).insertProduct(purchaseProduct(1, "Cake", "111")));
        // Product 12 is the one the lenient log line names. The ids 77, 78 and 99 used further
        // down are left out on purpose so that they count as deleted.
        QVERIFY(ProductStore(DB::instance()).insertProduct(purchaseProduct(12, "tea", "12")));
    }

    void logReader_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dataList");
        QTest::addColumn<int>("entries");
        QTest::newRow("list, non-maps skipped")
            << "[{\"productId\":1},5,\"x\",[1],null]" << true << 1;
        // With the flag on, the list under data is opened and its one map is counted; the number
        // and the text beside it are passed over.
        QTest::newRow("data list") << "{\"data\":[{\"productId\":1},5,\"t\"]}" << true << 1;
        // With the flag off, the result of 2 comes from the map values x and y; the list under
        // data adds nothing.
        QTest::newRow("data list, reduced form")
            << "{\"data\":[{\"productId\":1}],\"x\":{\"a\":1},\"y\":{\"b\":2}}" << false << 2;
        QTest::newRow("numbered object")
            << "{\"1\":{\"productId\":1},\"2\":{\"productId\":2}}" << true << 2;
        // An object holding a count is taken as a single line, while one with nothing but a name
        // gives none.
        QTest::newRow("one line by count") << "{\"count\":2}" << true << 1;
        QTest::newRow("name only is nothing") << "{\"name\":\"x\"}" << true << 0;
        // A JSON text inside a JSON string is not decoded a second time, so it yields no lines.
        QTest::newRow("double encoded") << "\"[{\\\"productId\\\":1}]\"" << true << 0;
        QTest::newRow("empty") << "" << true << 0;
        QTest::newRow("empty list") << "[]" << true << 0;
        QTest::newRow("empty object") << "{}" << true << 0;
        QTest::newRow("broken") << "[{" << true << 0;
        QTest::newRow("number") << "12" << true << 0;
    }
    void logReader() {
        QFETCH(QString, text);
        QFETCH(bool, dataList);
        QFETCH(int, entries);
        QCOMPARE(purchaselog::readLogs(text, {dataList}).size(), entries);
    }

    void linesReadLeniently() {
        // Numbers may be stored as text, even with grouping commas. The line's total is worked out
        // from them, 1.5 × 1000 = 1500, and the missing sale price reads as 0.
        const purchase::StoredLines s =
            purchase::detailLines("{\"productId\":\"12\",\"count\":\"1.5\",\"price\":\"1,000\"}");
        QCOMPARE(s.lines.size(), 1);
        const ProductCheckModel& l = s.lines.first();
        QCOMPARE(l.productId, qint64(12));
        QCOMPARE(l.count, 1.5);
        QCOMPARE(l.productionPrice, qint64(1000));
        QCOMPARE(l.salePrice, qint64(0));
        QCOMPARE(l.finalPrice, qint64(1500));
        QVERIFY(s.allProductsExist);
        // Lines of products that are gone are kept. The name stored in the log is used where there
        // is one, otherwise fixed texts fill in the name and the unit.
        const purchase::StoredLines gone = purchase::detailLines(
            "[{\"productId\":77,\"count\":1,\"productName\":\"old\"},"
            "{\"productId\":78,\"count\":1}]");
        QVERIFY(!gone.allProductsExist);
        QCOMPARE(gone.lines[0].productName, QStringLiteral("old"));
        QCOMPARE(gone.lines[1].productName, QStringLiteral("بدون نام"));
        QCOMPARE(gone.lines[1].productUnit, QStringLiteral("نامشخص"));
        QCOMPARE(purchase::countLabel(3.0), QStringLiteral("3"));
        QCOMPARE(purchase::countLabel(2.5), QStringLiteral("2.5"));
    }

    void dueDates_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("slashes") << "2024/5/1"
                                 << "1403/02/12";
        QTest::newRow("iso") << "2024-05-01"
                             << "1403/02/12";
        QTest::newRow("iso time") << "2024-05-01T10:20:00"
                                  << "1403/02/12";
        QTest::newRow("empty") << ""
                               << "";
        // A date that cannot be read is shown as empty text, the same as no date.
        QTest::newRow("unreadable") << "soon"
                                    << "";
    }
    void dueDates() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(purchase::jalaliPadded(purchase::readDueDate(stored)), shown);
    }

    void editGate_data() {
        QTest::addColumn<QString>("addedDate");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("error");  // empty: the edit sheet opens
        const QString logs = "[{\"productId\":1,\"count\":1.0}]";
        const QString gone = QStringLiteral(
            "امکان ویرایش فاکتورهایی که محصولات آن را حذف کرده‌اید وجود ندارد.");
        // Age counts in whole days: from 12 March 13:00 to 20 March 12:00 is 7 days and 23 hours,
        // which is still 7 and may be edited. The next row is two hours older, 8 days and 1 hour,
        // and is refused.
        QTest::newRow("7 days 23 hours") << "2025-03-12T13:00:00.000" << logs << "";
        QTest::newRow("8 days")
            << "2025-03-12T11:00:00.000" << logs
            << "بیش از 7 روز از ثبت فاکتور گذشته است. امکان ویرایش آن وجود ندارد";
        QTest::newRow("product deleted") << "2025-03-19T10:00:00.000"
                                         << "[{\"productId\":99,\"count\":1.0}]" << gone;
        // A log without readable lines has no product that could be missing, yet it must be
        // refused with the same message instead of opening an empty edit sheet.
        QTest::newRow("unreadable log") << "2025-03-19T10:00:00.000"
                                        << "\"oops\"" << gone;
    }
    void editGate() {
        QFETCH(QString, addedDate);
        QFETCH(QString, logs);
        QFETCH(QString, error);
        QVERIFY(PurchaseStore(DB::instance()).addStoreCheck(stored(70, 1, logs, addedDate)));
        PurchaseRecorder rec;
        CheckDetail detail(DB::instance(), 70, rec.ports());
        // The clock is replaced before the data is read again and before edit is pressed, so the
        // gate works with kNow.
        detail.setNow([] { return kNow; });
        detail.getData();
        int opened = 0;
        QString copiedDate;
        // Takes the place of the real edit sheet and records what it would receive.
        detail.openEdit = [&](QWidget*, const StoreCheck& copy) {
            ++opened;
            copiedDate = copy.date;
        };
        detail.pressEdit();
        // A refusal shows exactly one error and opens nothing. When the sheet opens, its copy
        // carries the date in Jalali form, 1403/02/12, although the stored one is Gregorian.
        QCOMPARE(opened, error.isEmpty() ? 1 : 0);
        if (opened)
            QCOMPARE(copiedDate, QStringLiteral("1403/02/12"));
        QCOMPARE(rec.errors(), error.isEmpty() ? QStringList() : QStringList{error});
    }

    void statesShow_data() {
        QTest::addColumn<qint64>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("serialRow");
        QTest::addColumn<bool>("amountRow");
        QTest::addColumn<bool>("description");
        QTest::newRow("none") << qint64(0) << "فاقد چک یا بدهی" << false << false << false;
        QTest::newRow("open") << qint64(1) << "پرداخت بدهی" << true << true << true;
        QTest::newRow("paid") << qint64(11) << "چک یا بدهی پرداخت شده" << true << true << true;
        // A state outside the known ones still shows serial and description, but has no status
        // text, amount or due date.
        QTest::newRow("other") << qint64(2) << "" << true << false << true;
    }
    void statesShow() {
        QFETCH(qint64, state);
        QFETCH(QString, status);
        QFETCH(bool, serialRow);
        QFETCH(bool, amountRow);
        QFETCH(bool, description);
        // The total comes from the lines, 2 × 1250 = 2500, and is checked in words below. It is
        // separate from the cheque's own amount, 12,500.
        QVERIFY(PurchaseStore(DB::instance())
                    .addStoreCheck(stored(
                        70, state, "[{\"productId\":1,\"count\":2.0,\"productionPrice\":1250}]",
                        "2025-03-19T10:00:00")));
        PurchaseRecorder rec;
        CheckDetail detail(DB::instance(), 70, rec.ports());
        QVERIFY(!detail.loading());
        QCOMPARE(detail.statusButton()->text(), status);
        const QString summary = detail.summaryText();
        QCOMPARE(summary.contains("شماره سریال چک:"), serialRow);
        QCOMPARE(summary.contains("مبلغ چک:\n12,500 تومان"), amountRow);
        QCOMPARE(summary.contains("تاریخ موعود چک:\n1403/02/12"), amountRow);
        QCOMPARE(summary.contains("توضیحات چک: note"), description);
        QCOMPARE(detail.totalInWords()->text(), QStringLiteral("دو هزار و پانصد"));
        // Only an open debt can be paid.
        detail.pressPay();
        QCOMPARE(rec.sent.size(), state == 1 ? 1 : 0);
    }

    // An id without a record ends loading and shows a label in place of the details.
    void missingRecord() {
        PurchaseRecorder rec;
        CheckDetail detail(DB::instance(), 404, rec.ports());
        QVERIFY(!detail.loading());
        QVERIFY(!detail.found());
        QVERIFY(detail.findChild<QLabel*>("missingRecord"));
    }

    void payAndDeleteMatchTheirRecord() {
        QVERIFY(PurchaseStore(DB::instance())
                    .addStoreCheck(
                        stored(70, 1, "[{\"productId\":1,\"count\":1.0}]", "2025-03-19T10:00:00")));
        PurchaseRecorder rec;
        rec.online = false;
        CheckDetail detail(DB::instance(), 70, rec.ports());
        detail.pressPay();
        detail.pressDelete();
        // The two messages differ in the final full stop, so they are compared as written.
        QCOMPARE(rec.errors(), (QStringList{"ارتباط با سرور قطع می‌باشد",
                                            "ارتباط با سرور قطع می‌باشد."}));
        // A refused press must leave neither flag set; the same buttons are pressed again below
        // and have to work.
        QVERIFY(!detail.paying() && !detail.deleting());
        rec.online = true;
        // Answering no to the question sends nothing.
        rec.confirmAnswer = false;
        detail.pressPay();
        QVERIFY(rec.sent.isEmpty());
        rec.confirmAnswer = true;
        detail.pressPay();
        detail.pressDelete();
        QCOMPARE(rec.sent, (QStringList{"{\"checkId\":70,\"type\":\"changeCheckSituation\"}",
                                        "{\"checkId\":70,\"type\":\"deleteCheck\"}"}));
        // Paying and deleting are both under way now, so the answers below could close the detail
        // if their id were not compared.
        QVERIFY(detail.paying() && detail.deleting());
        // Another purchase paid or deleted on any device leaves this one open.
        rec.bus.emitLocal("finalChangeCheckSituation", {{"checkId", 71}});
        rec.bus.emitLocal("approvedDeleteCheck", {{"checkId", 71}});
        // An answer without an id names no purchase and must be ignored, even while a delete is
        // waiting.
        rec.bus.emitLocal("approvedDeleteCheck", {});
        // Closing happens through the event loop, so the loop has to run before zero closes proves
        // anything.
        QCoreApplication::processEvents();
        QCOMPARE(rec.closes, 0);
        rec.bus.emitLocal("finalChangeCheckSituation", {{"checkId", 70}});
        QTRY_COMPARE(rec.closes, 1);
        QCOMPARE(rec.closedWith.first().toMap(), (QVariantMap{{"checkId", 70}, {"type", "pay"}}));
        QCOMPARE(rec.shown.last(), (ShownMessage{"success", "وضعیت چک یا بدهی شما به روز شد", 2}));
        // The recorder counts a close without destroying the detail, so the answer to the delete
        // can be tested on the same object. The close value tells the opener which of the two
        // happened.
        rec.bus.emitLocal("approvedDeleteCheck", {{"checkId", 70}});
        QTRY_COMPARE(rec.closes, 2);
        QCOMPARE(rec.closedWith.last().toMap(), (QVariantMap{{"checkId", 70}, {"type", "delete"}}));
    }

    // The id in an answer may be text, a floating number or an integer; all three are compared as
    // numbers. A missing id matches nothing.
    void matching() {
        QVERIFY(purchase::namesCheck({{"checkId", "70"}}, 70));
        QVERIFY(purchase::namesCheck({{"checkId", 70.0}}, 70));
        QVERIFY(!purchase::namesCheck({{"checkId", 71}}, 70));
        QVERIFY(!purchase::namesCheck({}, 70));
    }
};

QTEST_MAIN(CheckDetailTest)
#include "check_detail_test.moc"
