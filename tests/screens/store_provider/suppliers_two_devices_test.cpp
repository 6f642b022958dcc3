/*
 * Drives the add form and then the rename form on this device, and follows each change until a
 * second running program has stored it. A form's submit goes to the server double, the answer
 * closes the form, and the broadcast kept by the server carries the change to the other device.
 * The order matters: the close is awaited first, then the last broadcast is looked up, and the
 * other database is read only after that broadcast has been applied there.
 */
#include "db/db.h"
#include "screens/store_provider/add_new_store_provider.h"
#include "screens/store_provider/edit_store_provider.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "db/purchase_store.h"

#include <QLineEdit>
#include <QtTest>

// A supplier added and then renamed on this device through the server double reaches the other
// device (the real program with its own database file), and both forms close on their answers.
namespace {

struct Closes {
    int count = 0;
    QVariant last;
};

// The close port keeps a reference to closes, so the counter must outlive the form that holds
// these ports; the test declares each counter before its form.
PurchasePorts ports(Closes& closes) {
    PurchasePorts p;
    p.isOnline = [](QWidget*) { return true; };
    p.close = [&closes](QWidget*, const QVariant& value) {
        ++closes.count;
        closes.last = value;
    };
    return p;
}

// Gives text such as 5|Mill;9|Bakery, so that two databases compare in one step. The rows keep
// their given order, hence the ORDER BY in the query.
QString names(const QList<QVariantMap>& rows) {
    QStringList out;
    for (const QVariantMap& row : rows)
        out << row.value("id").toString() + '|' + row.value("name").toString();
    return out.join(';');
}

}  // namespace

class SuppliersTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void addAndRenameReachTheOtherDevice() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            return PurchaseStore(DB::instance()).addStoreProvider({5, "Mill"});
        }),
                 qPrintable(devices.error()));
        RecordingMessages messages;
        Closes added;
        AddNewStoreProvider form(DB::instance(), ports(added));
        form.nameField()->setText(QStringLiteral("Bakery"));
        form.submit();
        QTRY_COMPARE_WITH_TIMEOUT(added.count, 1, 15000);
        QVERIFY2(messages.texts("error").isEmpty(), qPrintable(messages.texts("error").join(',')));
        const auto here =
            DB::instance().selectRows("SELECT id, name FROM StoreProviders WHERE name = 'Bakery'");
        QCOMPARE(here.size(), 1);
        // The new id is read back from the database, since the test does not choose it and the
        // rename needs it.
        const qint64 id = here.first().value("id").toLongLong();

        // Looked up only after the form has closed, when the server has stored the broadcast for
        // this supplier.
        const qint64 last = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));
        const QString query = "SELECT id, name FROM StoreProviders ORDER BY id";
        QCOMPARE(names(devices.otherRows(query)), names(DB::instance().selectRows(query)));

        Closes renamed;
        EditStoreProvider rename(DB::instance(), QStringLiteral("Bakery"), id, ports(renamed));
        rename.nameField()->setText(QStringLiteral("Bakery & Sons"));
        rename.submit();
        QTRY_COMPARE_WITH_TIMEOUT(renamed.count, 1, 15000);
        QCOMPARE(renamed.last.toMap().value("newName").toString(), QStringLiteral("Bakery & Sons"));
        const qint64 renameNumber = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(renameNumber), qPrintable(devices.otherOutput()));
        // The fixed text comes first because comparing the two databases alone would also succeed
        // if neither had taken the new name.
        QCOMPARE(names(devices.otherRows(query)),
                 QStringLiteral("5|Mill;%1|Bakery & Sons").arg(id));
        QCOMPARE(names(DB::instance().selectRows(query)), names(devices.otherRows(query)));
    }
};

QTEST_MAIN(SuppliersTwoDevicesTest)
#include "suppliers_two_devices_test.moc"
