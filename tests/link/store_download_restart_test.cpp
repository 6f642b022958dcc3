#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "constants.h"
#include "db/account_store.h"
#include "db/db.h"
#include "link/server_link.h"
#include "server/test_server.h"
#include "services/account_sign_out.h"
#include "services/store_download_restart.h"
#include "support/missed_frame.h"
#include "support/sale_messages.h"
#include "support/store_devices.h"
#include "ui/store_download_wiring.h"

#include <memory>

// Device A (this process) misses broadcasts that the server's backlog no longer holds: the
// program's own listener (the one the window's start makes) downloads the store anew, and A ends
// equal to B (a real program that got every frame live). A table order A never held, checked
// out elsewhere at other quantities than it reserved, leaves A's stock equal to the others'.

namespace {

constexpr qint64 kStore = StoreDevices::kStore;
constexpr qint64 kEspresso = 101;
// The device that makes every record: neither this process nor the program B.
const QString kElsewhere = QStringLiteral("WIN_DeviceC_tester");

QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

StoreDownloadRestart* programsListener() {
    return QCoreApplication::instance()->findChild<StoreDownloadRestart*>();
}

}  // namespace

class StoreDownloadRestartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StoreDevices> _devices;

    TestServer& server() { return _devices->server(); }

    // Sends a message as a screen of another device sends it (through this process's link, in
    // its name); the running number of its first answer once the double numbered it.
    qint64 sendElsewhere(QVariantMap message) {
        message.insert(QStringLiteral("deviceId"), kElsewhere);
        return _devices->sendNumbered(message);
    }

    // Every frame of `message` is lost on the way to this device; B gets them all. The running
    // number of its first answer.
    qint64 sendMissedHere(const QVariantMap& message) {
        const int here = missedframe::linkOfThisDevice(server());
        if (here <= 0)
            return 0;
        server().setLostOnLink(here, [](const QVariantMap&) { return true; });
        const qint64 created = sendElsewhere(message);
        const qint64 last = _devices->lastNumber();
        const bool onB = QTest::qWaitFor([&] { return _devices->applied("B", last); }, 30000);
        server().setLostOnLink(0, {});
        return onB ? created : 0;
    }

    bool caughtUp() {
        return _devices->allCaughtUp([&](const QString& device) {
            return _devices->rowsOn(device, "SELECT COUNT(*) AS n FROM SoldLinesPending")
                       .value(0)
                       .value("n")
                       .toInt() <= 0;
        });
    }

    // A's differences from B once both caught up; a new link brings its supplier orders
    // unnumbered, so they are waited for a moment.
    QStringList differencesFromB() {
        if (!caughtUp())
            return {QStringLiteral("the devices did not catch up")};
        QStringList differences;
        // Failing, the differences left are the answer.
        (void)QTest::qWaitFor(
            [&] {
                differences = missedframe::storeDifferences(*_devices, "A", "B");
                return differences.isEmpty();
            },
            10000);
        for (const QString& difference : std::as_const(differences))
            qInfo().noquote() << difference;
        return differences;
    }

private slots:
    void initTestCase() { installStoreDownloadRestart(); }
    void init() {
        _devices = std::make_unique<StoreDevices>(QStringLiteral("store_download_restart"));
        QVERIFY(_devices->started());
        QVERIFY(_devices->signInHere("A", false));
        QVERIFY(_devices->copyHere("B"));
        QVERIFY(_devices->linkHere());
        QVERIFY(_devices->startProgram("B", "DeviceB"));
        QVERIFY(caughtUp());
        QVERIFY(programsListener());
    }
    void cleanup() { _devices.reset(); }

    // A misses an expense; the next broadcast shows the hole, and the server's whole answer for
    // it holds nothing (it no longer keeps those broadcasts). The store is downloaded anew: the
    // expense is on A, and every table equals B's.
    void holeTheBacklogCannotFillEndsInANewDownload() {
        StoreDownloadRestart* restart = programsListener();
        QSignalSpy started(restart, &StoreDownloadRestart::started);
        QSignalSpy finished(restart, &StoreDownloadRestart::finished);
        const qint64 accountId = constants::user().id.value_or(0);

        const qint64 missed = sendMissedHere({{"type", "addNewExpense"},
                                              {"name", "اجاره"},
                                              {"price", "150000"},
                                              {"date", today()},
                                              {"deviceCode", "DV9"}});
        QVERIFY(missed > 0);
        QVERIFY(!_devices->applied("A", missed));

        server().loseBacklogAnswers(1);
        const qsizetype asked = server().receivedOfType("sync_request").size();
        QVERIFY(sendElsewhere({{"type", "addNewReminder"},
                               {"title", "تمدید بیمه"},
                               {"description", "بیمه مغازه"},
                               {"date", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                               {"addedDate", today()}}) > 0);
        QTRY_COMPARE(server().receivedOfType("sync_request").size(), asked + 1);
        QVERIFY(desktopLink()->holdingLiveFrames());
        server().sendRawText(kStore, R"({"type":"sync_response","tempData":[],"hasMore":false})");

        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(started.count(), 1);
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
        QCOMPARE(constants::user().id.value_or(0), accountId);
        QTRY_VERIFY(desktopLink()->desktopSocketConnected());
        const QStringList differences = differencesFromB();
        QVERIFY2(
            differences.isEmpty(),
            qPrintable(QStringLiteral("%1 differences, listed above").arg(differences.size())));
        QVERIFY(!_devices->rowsOn("A", "SELECT id FROM Expenses WHERE name = 'اجاره'").isEmpty());
        QCOMPARE(started.count(), 1);
    }

    // The event is for the store its link served: heard after that store signed out, or for
    // another account, no download is made and nothing is cleared.
    void downloadOnlyForTheStoreSignedIn_data() {
        QTest::addColumn<bool>("signOutMeanwhile");
        QTest::newRow("the store signed out meanwhile") << true;
        QTest::newRow("another account's link") << false;
    }
    void downloadOnlyForTheStoreSignedIn() {
        QFETCH(bool, signOutMeanwhile);
        QSignalSpy started(programsListener(), &StoreDownloadRestart::started);
        const qint64 accountId = constants::user().id.value_or(0);
        QVERIFY(accountId > 0);
        constants::newService().emitLocal(
            busevent::storeDownloadNeeded,
            {{"from", 5}, {"to", 5}, {"accountId", signOutMeanwhile ? accountId : accountId + 1}});
        if (signOutMeanwhile)
            QVERIFY(accountsignout::signOut(DB::instance(), AccountStore::UnsentSales::Keep));
        QTest::qWait(300);
        QCOMPARE(started.count(), 0);
        QCOMPARE(AccountStore(DB::instance()).getUser().size(), signOutMeanwhile ? 0 : 1);
        QCOMPARE(constants::hasUser(), !signOutMeanwhile);
    }

    // A table order placed elsewhere that A never held (its store reflects the order's number
    // without the order, as a download that came without it) is checked out elsewhere, one of the
    // two reserved sold: A sets the stock the server names, and equals B (which held the order)
    // on every table.
    void checkoutOfAnOrderNeverHeldLeavesTheSameStock() {
        const qint64 placed =
            sendMissedHere(salemessages::newTableOrder({{kEspresso, 2, 0}}, QStringLiteral("5")));
        QVERIFY(placed > 0);
        for (qint64 number = placed; number <= _devices->lastNumber(); ++number)
            QVERIFY(AccountStore(DB::instance()).upsertTemporaryData(number));
        const QVariantMap order = _devices->answerOf(placed);
        const QString held = QStringLiteral("SELECT id FROM WaitingInvoices WHERE id = %1")
                                 .arg(order.value("invoiceId").toLongLong());
        QVERIFY(_devices->rowsOn("A", held).isEmpty());
        QVERIFY(!_devices->rowsOn("B", held).isEmpty());

        QVERIFY(sendElsewhere(salemessages::tableCheckout(order.value("invoiceId").toLongLong(),
                                                          {salemessages::line(kEspresso, 1, 1500)},
                                                          QString(), 0, false)) > 0);
        const QStringList differences = differencesFromB();
        QVERIFY2(
            differences.isEmpty(),
            qPrintable(QStringLiteral("%1 differences, listed above").arg(differences.size())));
        const QString stock = QStringLiteral("SELECT count FROM StoreProducts WHERE id = %1");
        QCOMPARE(_devices->rowsOn("A", stock.arg(kEspresso)).value(0).value("count").toDouble(),
                 server().storeStock(kStore).value(kEspresso));
        QCOMPARE(
            _devices->rowsOn("A", "SELECT id FROM StoreMainInvoices WHERE isRegistered = 1").size(),
            _devices->rowsOn("B", "SELECT id FROM StoreMainInvoices WHERE isRegistered = 1")
                .size());
    }
};

QTEST_MAIN(StoreDownloadRestartTest)
#include "store_download_restart_test.moc"
