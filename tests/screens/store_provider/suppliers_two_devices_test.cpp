#include "db/db.h"
#include "screens/store_provider/add_new_store_provider.h"
#include "screens/store_provider/edit_store_provider.h"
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

PurchasePorts ports(Closes& closes, QStringList& errors) {
    PurchasePorts p;
    p.isOnline = [](QWidget*) { return true; };
    p.showError = [&errors](QWidget*, const QString& t, int) { errors << t; };
    p.showSuccess = [](QWidget*, const QString&, int) {};
    p.close = [&closes](QWidget*, const QVariant& value) {
        ++closes.count;
        closes.last = value;
    };
    return p;
}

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
        QStringList errors;
        Closes added;
        AddNewStoreProvider form(DB::instance(), ports(added, errors));
        form.nameField()->setText(QStringLiteral("Bakery"));
        form.submit();
        QTRY_COMPARE_WITH_TIMEOUT(added.count, 1, 15000);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(',')));
        const auto here =
            DB::instance().selectRows("SELECT id, name FROM StoreProviders WHERE name = 'Bakery'");
        QCOMPARE(here.size(), 1);
        const qint64 id = here.first().value("id").toLongLong();

        const qint64 last = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));
        const QString query = "SELECT id, name FROM StoreProviders ORDER BY id";
        QCOMPARE(names(devices.otherRows(query)), names(DB::instance().selectRows(query)));

        Closes renamed;
        EditStoreProvider rename(DB::instance(), QStringLiteral("Bakery"), id,
                                 ports(renamed, errors));
        rename.nameField()->setText(QStringLiteral("Bakery & Sons"));
        rename.submit();
        QTRY_COMPARE_WITH_TIMEOUT(renamed.count, 1, 15000);
        QCOMPARE(renamed.last.toMap().value("newName").toString(), QStringLiteral("Bakery & Sons"));
        const qint64 renameNumber = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(renameNumber), qPrintable(devices.otherOutput()));
        QCOMPARE(names(devices.otherRows(query)),
                 QStringLiteral("5|Mill;%1|Bakery & Sons").arg(id));
        QCOMPARE(names(DB::instance().selectRows(query)), names(devices.otherRows(query)));
    }
};

QTEST_MAIN(SuppliersTwoDevicesTest)
#include "suppliers_two_devices_test.moc"
