/*
 * Drives the purchase screens in this process and compares database rows here with those of the
 * other device. A screen submits, its close port counts the closing and keeps the value handed
 * back, and bothShow waits until both devices have applied the newest broadcast before it queries
 * them. The steps build on each other: the check id from the entry sheet feeds the edit, pay and
 * delete steps, and the stock figures are running totals, so the order can't be changed.
 */
#include "db/db.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_provider/check_detail.h"
#include "screens/store_provider/edit_check.h"
#include "support/purchase_two_devices.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "db/product_store.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

// A purchase's whole life on two devices of one store: booked with a cheque on this device,
// edited, paid and deleted through the server double; the other device (the real program, its
// own database file) follows each step, and the stock of the product follows the purchase.
namespace {

// The count tells one close from none or two, which the last value alone couldn't.
struct Closes {
    int count = 0;
    QVariant last;
};

// The port holds a reference to closes, so that object has to live as long as a screen can still
// close through it.
PurchasePorts ports(Closes& closes) {
    return purchasestore::ports([&closes](QWidget*, const QVariant& value) {
        ++closes.count;
        closes.last = value;
    });
}

// Without a WHERE clause the first comparison also proves that the booking made a single row;
// later steps append an id filter.
const QString kCheckRow =
    QStringLiteral("SELECT checkType, storeProviderId, price, isPassed FROM StoreCheck");
const QString kStock = QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1");

// Cells are joined by | and rows by ;, and no rows give an empty text, which is what the delete
// step expects.
QString rowText(const QList<QVariantMap>& rows) {
    QStringList out;
    for (const QVariantMap& row : rows) {
        QStringList cells;
        // QVariantMap sorts its keys, so this list fixes the cell order instead. Columns that a
        // query didn't select are skipped, which lets one function serve all the queries.
        for (const char* key : {"checkType", "storeProviderId", "price", "isPassed", "count"})
            if (row.contains(key))
                cells << row.value(key).toString();
        out << cells.join('|');
    }
    return out.join(';');
}

}  // namespace

class PurchasesTwoDevicesTest : public QObject {
    Q_OBJECT
private:
    // Needs at least one stored broadcast, since last() is called on the list, so it belongs after
    // a step that has sent something.
    void bothShow(TwoDevices& devices, const QString& sql, const QString& expected) {
        const qint64 last = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedHere(last));
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));
        bool ok = false;
        QCOMPARE(rowText(DB::instance().selectRows(sql)), expected);
        QCOMPARE(rowText(devices.otherRows(sql, {}, &ok)), expected);
        // An expected empty text can't tell a missing row from a query that failed, so ok is
        // checked as well.
        QVERIFY(ok);
    }

private slots:
    void purchaseLifeOnTwoDevices() {
        TwoDevices devices;
        QVERIFY2(purchasestore::start(devices), qPrintable(devices.error()));
        RecordingMessages messages;

        // Book 3 × P with a cheque.
        Closes entryClosed;
        AddNewStoreFactor entry(DB::instance(), QStringLiteral("علی"), 5, ports(entryClosed));
        purchasestore::fillThreeBought(entry);
        entry.setHasCheck(true);
        entry.checkSerialField()->setText("CH-1");
        // The amount is typed with a group separator and has to arrive as the plain 2700 in the
        // row.
        entry.checkPriceField()->setText("2,700");
        entry.setDueDate(QDate(2025, 4, 1));
        entry.submitFactor();
        // The event loop keeps running here until the close port is called, for up to 15 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(entryClosed.count, 1, 15000);
        QVERIFY2(messages.texts("error").isEmpty(), qPrintable(messages.texts("error").join(',')));
        const qint64 checkId = entryClosed.last.toMap().value("checkId").toLongLong();
        // A missing checkId would convert to 0, so this also proves that the close value carried
        // one.
        QVERIFY(checkId > 0);
        bothShow(devices, kCheckRow, "main|5|2700|1");
        // 2 in stock before the purchase plus the 3 bought.
        bothShow(devices, kStock, "5");
        // The new prices reach every device's file.
        bothShow(devices, "SELECT price FROM StoreProducts WHERE id = 1", "1200");
        QCOMPARE(ProductStore(DB::instance()).getProductById(1)->price, qint64(1200));

        // Edit 3 → 5.
        Closes detailClosed;
        auto detail = std::make_unique<CheckDetail>(DB::instance(), checkId, ports(detailClosed));
        Closes editClosed;
        std::unique_ptr<EditCheck> edit;
        // Catching the sheet here gives the test hold of it, so the hook has to be set before
        // pressEdit.
        detail->openEdit = [&](QWidget*, const StoreCheck& copy) {
            edit = std::make_unique<EditCheck>(DB::instance(), copy, ports(editClosed));
        };
        detail->pressEdit();
        QVERIFY(edit);
        edit->pressPlus(0);
        edit->pressPlus(0);
        edit->submit();
        QTRY_COMPARE_WITH_TIMEOUT(editClosed.count, 1, 15000);
        // Two presses raise the line from 3 to 5, and the stock moves by the difference: 5 + 2 =
        // 7.
        bothShow(devices, kStock, "7");

        // A new purchase on another device leaves an open edit sheet open.
        Closes openClosed;
        detail = std::make_unique<CheckDetail>(DB::instance(), checkId, ports(detailClosed));
        detail->openEdit = [&](QWidget*, const StoreCheck& copy) {
            edit = std::make_unique<EditCheck>(DB::instance(), copy, ports(openClosed));
        };
        detail->pressEdit();
        const qint64 elsewhere =
            devices.server().injectBroadcast(TwoDevices::kStore, {{"type", "addCheck"},
                                                                  {"checkId", 9001},
                                                                  {"checkDate", ""},
                                                                  {"checkDescription", ""},
                                                                  {"checkSerial", ""},
                                                                  {"checkPrice", "0"},
                                                                  {"factorCode", "X"},
                                                                  {"providerId", 5},
                                                                  {"isPassed", 0},
                                                                  {"allLogs", "[]"},
                                                                  {"deviceId", "WIN_Elsewhere_x"}});
        QVERIFY(devices.waitAppliedHere(elsewhere));
        // Lets events queued while the broadcast was applied run first, so a late close would
        // still be counted.
        QCoreApplication::processEvents();
        QCOMPARE(openClosed.count, 0);
        QCOMPARE(detailClosed.count, 0);

        // Pay.
        detail->pressPay();
        QTRY_COMPARE_WITH_TIMEOUT(detailClosed.count, 1, 15000);
        QCOMPARE(detailClosed.last.toMap(), (QVariantMap{{"checkId", checkId}, {"type", "pay"}}));
        // The injected purchase 9001 can add a row of its own, so from here the query names the
        // id. Paying turns isPassed from 1 into 11.
        bothShow(devices, kCheckRow + " WHERE id = " + QString::number(checkId), "main|5|2700|11");

        // Delete: the row goes and P is back to 2.
        detail = std::make_unique<CheckDetail>(DB::instance(), checkId, ports(detailClosed));
        detail->pressDelete();
        // The details share detailClosed, so this is its second close, after the one from paying.
        QTRY_COMPARE_WITH_TIMEOUT(detailClosed.count, 2, 15000);
        bothShow(devices, kCheckRow + " WHERE id = " + QString::number(checkId), "");
        bothShow(devices, kStock, "2");
        // The edit sheet opened before the payment has stayed open through the pay and delete
        // steps too.
        QCOMPARE(openClosed.count, 0);
    }
};

QTEST_MAIN(PurchasesTwoDevicesTest)
#include "purchases_two_devices_test.moc"
