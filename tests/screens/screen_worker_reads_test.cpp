// Screens whose reads run on a worker: a read that comes back after its screen was closed is
// dropped (no call into the gone screen), whatever the screen.
#include "db/db.h"
#include "screens/employees/store_employees_screen.h"
#include "screens/home/home_connection_check.h"
#include "screens/reports/tax_report.h"
#include "screens/store_provider/store_provider_detail.h"
#include "screens/store_provider/store_providers.h"
#include "screens/store_users/customer_club.h"
#include "screens/store_users/store_users_list.h"
#include "db/settings_store.h"
#include "support/recording_messages.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <functional>

namespace {

// Holds every thread of the global pool, so that a read started meanwhile waits until release().
class PoolGate {
public:
    // Starts one blocking task per pool thread. Waiting for all of them to report in matters:
    // until then a thread could still be free, and a read could finish before its screen is
    // deleted.
    PoolGate() : _held(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < _held; ++i) {
            QThreadPool::globalInstance()->start([this] {
                _started.release();
                _open.acquire();
            });
        }
        _started.acquire(_held);
    }
    // Lets the tasks go even when a failed check leaves the block early; otherwise waitForDone()
    // in cleanup() would never return.
    ~PoolGate() { release(); }
    void release() {
        _open.release(_held);
        // Makes a second call harmless: the destructor then releases 0 permits.
        _held = 0;
    }

private:
    int _held;
    QSemaphore _started;
    QSemaphore _open;
};

// Makes a screen and starts its worker read; gives the object whose end must drop the read.
using StartRead = std::function<QObject*(int* delivered)>;

// The draw's answer is a message card: one shown counts as delivered.
QObject* customerClubDrawing(int*) {
    auto* club = new CustomerClub(DB::instance());
    club->winnerCountField()->setText(QStringLiteral("3"));
    club->startLottery();
    return club;
}

QObject* customersByPurchase(int*) {
    auto* list = new StoreUsersList(DB::instance());
    list->chooseSort(QStringLiteral("most_purchase"));
    return list;
}

QObject* staffCardSummary(int* delivered) {
    // There is no screen here. The guard stands for one: the callback is tied to it and counts a
    // delivery if it runs after all.
    auto* guard = new QObject;
    defaultHomePorts(DB::instance()).loadStaff(guard, [delivered](std::optional<staff::Summary>) {
        ++*delivered;
    });
    return guard;
}

QObject* taxReportRange(int*) {
    auto* page = new TaxReport(DB::instance());
    page->filterDate(QStringLiteral("2025-1-1"), QStringLiteral("2025-12-29"));
    return page;
}

QObject* staffPage(int*) {
    auto* page = new StoreEmployeesScreen(DB::instance());
    page->loadDashboardData();
    return page;
}

}  // namespace

// Lets QTest carry the std::function in a data column. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(StartRead)

class ScreenWorkerReadsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        DB& db = DB::instance();
        db.close();
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("screen-worker-reads"))));
        QVERIFY(SettingsStore(db).insertDefaultSettings());
    }
    void cleanup() {
        // Reads still running use the database, so the pool is drained before it is closed.
        QThreadPool::globalInstance()->waitForDone();
        DB::instance().close();
    }

    void readAfterTheScreenClosedIsDropped_data() {
        QTest::addColumn<StartRead>("start");
        QTest::newRow("staff page") << StartRead(staffPage);
        QTest::newRow("home staff card") << StartRead(staffCardSummary);
        // For the two supplier screens, constructing them is all it takes to start the read.
        QTest::newRow("supplier list chart")
            << StartRead([](int*) -> QObject* { return new StoreProviders(DB::instance()); });
        QTest::newRow("supplier detail") << StartRead([](int*) -> QObject* {
            return new StoreProviderDetail(DB::instance(), QStringLiteral("Bakery"), 5);
        });
        QTest::newRow("customers by purchase") << StartRead(customersByPurchase);
        QTest::newRow("customer club draw") << StartRead(customerClubDrawing);
        QTest::newRow("tax report range") << StartRead(taxReportRange);
    }
    void readAfterTheScreenClosedIsDropped() {
        QFETCH(StartRead, start);
        int delivered = 0;
        RecordingMessages messages;
        // Any message shown counts as a delivery too, which covers screens that ignore the
        // delivered pointer.
        messages.onShown = [&delivered](const ShownMessage&) { ++delivered; };
        {
            // The order is the test: hold the pool, start the read, delete the screen, and only
            // then let the read run. The read therefore comes back to a screen that is already
            // gone.
            PoolGate gate;
            QPointer<QObject> screen = start(&delivered);
            QVERIFY(screen);
            delete screen;
            gate.release();
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        // An answer may be waiting as a posted event. Without handling those events here, a count
        // of 0 could just mean that it had not arrived yet.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
    }
};

QTEST_MAIN(ScreenWorkerReadsTest)
#include "screen_worker_reads_test.moc"
