#include <QSignalSpy>
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "support/invoice_builder.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "server/test_server.h"
#include "bus/safe_background_service.h"
#include "services/sync_service.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

// Offline sales reach the server double through the real link and come back through the real
// broadcast handler into the real database. Whatever the server and the link do to the echoes,
// every sale ends registered exactly once and none is lost.

namespace {

const qint64 kAccount = 7;
const QString kCode = QStringLiteral("store-code");
const QString kDevice = QStringLiteral("WIN_FRONT_cashier");
const QString kUpload = QStringLiteral("addPreMainInvoiceToMainInvoices");

StoreMainInvoice offlineSale(qint64 localId, int seq) {
    return InvoiceBuilder(localId)
        .seq(seq)
        .turn(seq)
        .time(QStringLiteral("10:%1").arg(seq, 2, 10, QLatin1Char('0')))
        .lines(R"([{"productId":1,"count":1}])")
        .finalPrice(1000 * seq)
        .offline(QStringLiteral("PAY-%1").arg(localId));
}

int countOf(const QString& sql) {
    bool ok = false;
    const int count = DB::instance().selectValue(sql, {}, &ok).toInt();
    return ok ? count : -1;
}

}  // namespace

class SyncExactlyOnceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everySaleRegisteredOnceWithItsTimeOfSale();
    void withheldEchoIsReconciledLateAndResendAddsNothing();
    void delayedEchoArrivingAfterTheTimeLimit();
    void duplicatedEchoesRegisterOnce();
    void droppedLinkMidRunResumesAfterReconnect();
    void restartMidRunLosesNothing();

private:
    void startDevice();
    // A broadcast sent after everything so far: once it is applied, every earlier frame was
    // handled (the double sends a link's frames in order).
    void linkBarrier();
    void stopDevice();
    SyncResult runOnce();
    void storeSales(int count);
    int rows() const { return countOf(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")); }
    int pending() const {
        return countOf(
            QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"));
    }
    QStringList uploadedPayIds() const;

    QString _folder;
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<DbLinkDatabase> _linkDatabase;
    std::unique_ptr<ServerLink> _link;
    std::unique_ptr<SyncService> _sync;
    SyncTimings _timings;
};

void SyncExactlyOnceTest::init() {
    _folder = testenv::freshDir(QStringLiteral("sync_exactly_once"));
    DB& db = DB::instance();
    QVERIFY(db.open(_folder));
    userModel account;
    account.id = kAccount;
    account.userName = QStringLiteral("09120000000");
    account.userCode = kCode;
    QVERIFY(AccountStore(db).insertUser(account));
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    // A device in use: it has replayed before and applied broadcasts up to number 10.
    DbLinkDatabase linkDatabase;
    linkDatabase.clearFirstRun();
    linkDatabase.storeAppliedId(10);

    _server = std::make_unique<TestServer>();
    _server->addAccount(kAccount, kCode);
    QVERIFY(_server->start());
    _server->setNextTemporaryId(kAccount, 100);
    constants::setDeviceId(kDevice);

    _timings = SyncTimings{};
    _timings.pollMs = 5;
    _timings.confirmTimeoutMs = 1500;
    _timings.periodicMs = 3'600'000;
    _timings.onlineDelayMs = 10;
}

void SyncExactlyOnceTest::cleanup() {
    stopDevice();
    _server.reset();
    DB::instance().close();
}

void SyncExactlyOnceTest::linkBarrier() {
    const qint64 number = _server->injectBroadcast(kAccount, {{"type", "barrier"}});
    QTRY_VERIFY(_linkDatabase->wasApplied(number));
}

void SyncExactlyOnceTest::startDevice() {
    _linkDatabase = std::make_unique<DbLinkDatabase>();
    _link = std::make_unique<ServerLink>(constants::newService(), *_linkDatabase, kDevice);
    const QString site = _server->baseAddress();
    _link->setSiteApi([site] { return site; });
    LinkTimings timings;
    timings.heartbeatMs = 3'600'000;
    timings.retryDelayMs = 20;
    timings.connectTimeoutMs = 3000;
    _link->setTimings(timings);
    _link->start();
    QTRY_VERIFY(_link->desktopSocketConnected());
    _sync = std::make_unique<SyncService>(defaultSyncBackend(), _timings);
}

// As the process ending: the uploader and the link go, whatever they were doing.
void SyncExactlyOnceTest::stopDevice() {
    _sync.reset();
    _link.reset();
    _linkDatabase.reset();
    constants::newService().setHandler({});
}

SyncResult SyncExactlyOnceTest::runOnce() {
    std::optional<SyncResult> answer;
    _sync->syncAllPending([&](const SyncResult& result) { answer = result; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000); }();
    return answer.value_or(SyncResult{});
}

void SyncExactlyOnceTest::storeSales(int count) {
    for (int i = 1; i <= count; ++i) {
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(offlineSale(i, i)));
    }
}

QStringList SyncExactlyOnceTest::uploadedPayIds() const {
    QStringList ids;
    for (const QVariantMap& frame : _server->receivedOfType(kUpload)) {
        ids << frame.value(QStringLiteral("payId")).toString();
    }
    return ids;
}

void SyncExactlyOnceTest::everySaleRegisteredOnceWithItsTimeOfSale() {
    storeSales(3);
    startDevice();
    const SyncResult result = runOnce();
    QVERIFY(result.success);
    QCOMPARE(result.syncedCount, 3);
    QCOMPARE(_sync->statusText(), SyncService::allDoneText);
    QCOMPARE(pending(), 0);
    QCOMPARE(rows(), 3);
    QCOMPARE(uploadedPayIds(), (QStringList{"PAY-1", "PAY-2", "PAY-3"}));
    const QVariantMap second = _server->receivedOfType(kUpload).at(1);
    QCOMPARE(second.value("date").toString(), QString("2025-03-07"));
    QCOMPARE(second.value("time").toString(), QString("10:02"));
    QCOMPARE(second.value("deviceId").toString(), kDevice);
    QCOMPARE(second.value("seqId").toInt(), 2);
    QCOMPARE(second.value("deviceCode").toString(), QString("D1"));
    // Nothing left: the next run sends nothing.
    QCOMPARE(runOnce().message, SyncService::nothingToSendText);
    QCOMPARE(_server->receivedOfType(kUpload).size(), 3);
}

void SyncExactlyOnceTest::withheldEchoIsReconciledLateAndResendAddsNothing() {
    _timings.confirmTimeoutMs = 200;
    storeSales(2);
    startDevice();
    _server->setEchoMode(TestServer::EchoMode::Withhold);

    SyncResult first = runOnce();
    QVERIFY(!first.success);
    QCOMPARE(first.syncedCount, 0);
    QCOMPARE(pending(), 2);  // the second was never tried
    QCOMPARE(uploadedPayIds(), QStringList{"PAY-1"});

    // The confirmation is lost for now, so the next run sends the same sale again.
    runOnce();
    QCOMPARE(uploadedPayIds(), (QStringList{"PAY-1", "PAY-1"}));
    QCOMPARE(_server->withheldCount(), 2);

    // Both answers arrive late: the first registers the stored row, the second finds nothing.
    _server->setEchoMode(TestServer::EchoMode::Normal);
    _server->releaseWithheld();
    QTRY_COMPARE(pending(), 1);
    linkBarrier();  // the second answer has been handled too
    QCOMPARE(rows(), 2);

    _timings.confirmTimeoutMs = 1500;
    _sync = std::make_unique<SyncService>(defaultSyncBackend(), _timings);
    const SyncResult last = runOnce();
    QVERIFY(last.success);
    QCOMPARE(last.totalCount, 1);
    QCOMPARE(pending(), 0);
    QCOMPARE(rows(), 2);
    QCOMPARE(uploadedPayIds(), (QStringList{"PAY-1", "PAY-1", "PAY-2"}));
}

void SyncExactlyOnceTest::delayedEchoArrivingAfterTheTimeLimit() {
    _timings.confirmTimeoutMs = 100;
    storeSales(1);
    startDevice();
    _server->setEchoDelay(400);
    const SyncResult result = runOnce();
    QVERIFY(!result.success);
    QCOMPARE(result.message, QStringLiteral("0 فاکتور از 1 با موفقیت همگام شدند"));
    QCOMPARE(pending(), 1);
    // The late answer still registers the sale, once.
    QTRY_COMPARE(pending(), 0);
    QCOMPARE(rows(), 1);
    QCOMPARE(runOnce().message, SyncService::nothingToSendText);
    QCOMPARE(uploadedPayIds(), QStringList{"PAY-1"});
}

void SyncExactlyOnceTest::duplicatedEchoesRegisterOnce() {
    storeSales(3);
    startDevice();
    _server->setDuplicateEchoes(true);
    const SyncResult result = runOnce();
    QVERIFY(result.success);
    QCOMPARE(result.syncedCount, 3);
    linkBarrier();  // the second copies arrive and are recognised by their running number
    QCOMPARE(rows(), 3);
    QCOMPARE(pending(), 0);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(DISTINCT id) FROM StoreMainInvoices")), 3);
}

void SyncExactlyOnceTest::droppedLinkMidRunResumesAfterReconnect() {
    _timings.confirmTimeoutMs = 300;
    // The link returns while the run still waits for its lost answer, so the trigger "2 s after
    // the link is up" finds a run under way; the periodic tick (shortened here) goes again.
    _timings.periodicMs = 200;
    storeSales(3);
    startDevice();
    _sync->initialize();

    // The link drops as soon as the first sale is registered: the second upload goes nowhere.
    bool dropped = false;
    QObject::connect(_server.get(), &TestServer::frameReceived, this,
                     [&](qint64, const QVariantMap& frame) {
                         if (!dropped && frame.value("type").toString() == kUpload &&
                             frame.value("payId").toString() == QLatin1String("PAY-2")) {
                             dropped = true;
                             _server->setEchoMode(TestServer::EchoMode::Drop);
                             _server->abortLinks();
                         }
                     });
    const SyncResult first = runOnce();
    QVERIFY(dropped);
    QCOMPARE(first.syncedCount, 1);
    QCOMPARE(pending(), 2);
    _server->setEchoMode(TestServer::EchoMode::Normal);

    // The link comes back by itself, and the uploader goes again shortly after it is up.
    QTRY_VERIFY_WITH_TIMEOUT(_link->desktopSocketConnected(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 10000);
    QTRY_VERIFY(!_sync->isSyncing());
    QCOMPARE(rows(), 3);
    QCOMPARE(uploadedPayIds().count("PAY-1"), 1);
    QVERIFY(uploadedPayIds().contains("PAY-3"));
}

void SyncExactlyOnceTest::restartMidRunLosesNothing() {
    storeSales(3);
    startDevice();
    _server->setEchoMode(TestServer::EchoMode::Withhold);
    std::optional<SyncResult> never;
    _sync->syncAllPending([&](const SyncResult& result) { never = result; });
    QTRY_COMPARE(_server->withheldCount(), 1);

    // The program ends with the first sale in flight; the server registered it meanwhile.
    stopDevice();
    DB::instance().close();
    QVERIFY(!never.has_value());
    _server->setEchoMode(TestServer::EchoMode::Normal);
    _server->releaseWithheld();  // numbered and kept, but no device is there to hear it

    QVERIFY(DB::instance().open(_folder));
    QCOMPARE(pending(), 3);  // nothing lost
    startDevice();           // the backlog brings the missed registration
    QTRY_COMPARE(pending(), 2);
    const SyncResult result = runOnce();
    QVERIFY(result.success);
    QCOMPARE(result.syncedCount, 2);
    QCOMPARE(pending(), 0);
    QCOMPARE(rows(), 3);
    QCOMPARE(uploadedPayIds(), (QStringList{"PAY-1", "PAY-2", "PAY-3"}));
}

QTEST_GUILESS_MAIN(SyncExactlyOnceTest)
#include "sync_exactly_once_test.moc"
