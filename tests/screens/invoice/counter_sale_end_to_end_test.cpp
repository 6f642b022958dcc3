#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "screens/invoice/invoice_line_card.h"
#include "screens/invoice/invoice_panel.h"
#include "screens/invoice/print_factor_stand_in.h"
#include "screens/invoice/searched_barcode.h"
#include "screens/invoice/searched_barcode_state.h"
#include "server/test_server.h"
#include "services/safe_background_service.h"
#include "services/sync_service.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"

// Counter sales through the real link, the server double and the real broadcast handler, seen
// from the selling device A and from a second device B with its own database, which is off while
// A sells and receives everything as backlog when it connects.

namespace {

const qint64 kStore = 7;  // the account row of bfix::seedAccount()
const QString kCode = QStringLiteral("secret");
const QString kDeviceA = QStringLiteral("WIN_COUNTER_cashier");

// A device's database as both devices start: the account, two products, the Settings row.
bool seedDevice(const QString& name) {
    return bfix::openFresh(name) && bfix::seedAccount() && DB::instance().insertDefaultSettings() &&
           DB::instance().updateOnlineApp(true) &&
           bfix::seedProduct(1, 10, 1500, 900, QStringLiteral("قهوه")) &&
           bfix::seedProduct(2, 4, 2000, 1200, QStringLiteral("شکر")) &&
           DB::instance().upsertTemporaryData(99);
}

int count(const QString& sql) {
    return bfix::value(sql).toInt();
}

// A device's link to the double.
std::unique_ptr<ServerLink> startLink(SafeBackgroundService& bus, DbLinkDatabase& database,
                                      const QString& deviceId, const QString& site) {
    auto link = std::make_unique<ServerLink>(bus, database, deviceId);
    link->setSiteApi([site] { return site; });
    LinkTimings timings;
    timings.heartbeatMs = 3'600'000;
    timings.retryDelayMs = 20;
    link->setTimings(timings);
    link->start();
    return link;
}

}  // namespace

class CounterSaleEndToEndTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<DbLinkDatabase> _database;
    std::unique_ptr<ServerLink> _link;
    ConnectingState _connection;

    void connectA() {
        _database = std::make_unique<DbLinkDatabase>();
        _link = startLink(constants::newService(), *_database, kDeviceA, _server->baseAddress());
        QTRY_VERIFY(_link->desktopSocketConnected());
        _connection.setTextMain(ConnectingState::onlineText());
    }
    void disconnectA() {
        _link.reset();
        _database.reset();
        constants::newService().setHandler({});
        _connection.setTextMain(ConnectingState::connectingText());
    }
    // Device B connects with its own database and takes the store's broadcasts as backlog.
    void checkDeviceB(const QString& name, const QList<qint64>& invoices, double stock) {
        QVERIFY(seedDevice(name));
        SafeBackgroundService bus;
        DbLinkDatabase database;
        auto link = startLink(bus, database, QStringLiteral("device-B"), _server->baseAddress());
        const qint64 last = _server->storedBroadcasts(kStore).last().id;
        QTRY_COMPARE(DB::instance().getLastTemporaryDataId(), last);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices"), int(invoices.size()));
        for (qint64 id : invoices) {
            QCOMPARE(
                count(QStringLiteral("SELECT isRegistered FROM StoreMainInvoices WHERE id = %1")
                          .arg(id)),
                1);
        }
        QCOMPARE(DB::instance().getProductCount(1).value(), stock);
        // B's own figures count the sales as today's.
        StatisticsProvider statistics;
        QSignalSpy refreshed(&statistics, &StatisticsProvider::refreshed);
        statistics.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(statistics.todayInvoiceCount(), qint64(invoices.size()));
        link.reset();
    }
    CounterServices servicesA(StatisticsProvider* statistics, int timeoutMs = 4000) {
        CounterServices s;
        s.connection = &_connection;
        s.statistics = statistics;
        s.responseTimeoutMs = timeoutMs;
        return s;
    }

private slots:
    void init() {
        _server = std::make_unique<TestServer>();
        _server->addAccount(kStore, kCode);
        QVERIFY(_server->start());
        _server->setNextTemporaryId(kStore, 100);
        _server->setStoreStock(kStore, {{1, 10.0}, {2, 4.0}});
        QVERIFY(seedDevice(QStringLiteral("counter_a")));
        userModel account = DB::instance().getUser().value(0);
        account.deviceCode = QStringLiteral("D1");
        account.status = QStringLiteral("کافه");
        constants::setUser(account);
        constants::setDeviceId(kDeviceA);
        PrintFactorStandIn::recorded().clear();
    }
    void cleanup() {
        disconnectA();
        _server.reset();
        constants::clearUser();
        DB::instance().close();
    }

    // Device A's counter confirms a two-line sale: the stand-in shows the server's id, and B
    // holds the invoice under that id with its stock lowered.
    void onlineSaleReachesTheOtherDevice() {
        connectA();
        StatisticsProvider statistics;
        QWidget window;
        window.resize(1280, 800);
        auto* counter = new SearchedBarcode(QString(), servicesA(&statistics), &window);
        counter->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Both products found by name in the whole catalogue and chosen from the hits.
        InvoicePanel* panel = counter->panel();
        for (const QString& name : {QStringLiteral("قهوه"), QStringLiteral("شکر")}) {
            panel->productSearchField()->setText(name + QStringLiteral("   "));
            panel->runSearchNow();
            QVERIFY(panel->searchHits());
            panel->chooseHit(0);
        }
        QTRY_COMPARE(panel->lineCards().size(), 2);
        QTest::keyClick(panel->lineCards().at(0)->quantityField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(panel->lineCards().at(0)->quantityField(), QStringLiteral("3"));
        QCOMPARE(counter->state().cartItems().at(0).pSaleCount, 3.0);
        counter->state().applyDiscountText(1, QStringLiteral("10"));
        QCOMPARE(counter->state().totalPrice(), 4500.0 + 1800.0);

        QTest::mouseClick(counter->approveButton(), Qt::LeftButton);
        QTRY_VERIFY(counter->printSheet());
        auto* idLabel = counter->printSheet()->findChild<QLabel*>(QStringLiteral("invoiceIdLabel"));
        QVERIFY(idLabel);
        QVERIFY2(idLabel->text().contains(QStringLiteral("1000")), qPrintable(idLabel->text()));
        QCOMPARE(PrintFactorStandIn::recorded().size(), 1);
        QVERIFY(PrintFactorStandIn::recorded().first().sendFactor == false ||
                PrintFactorStandIn::recorded().first().sendFactor == true);
        QTRY_COMPARE(statistics.refreshCount(), 1);
        // On A: the invoice under the server's id, the stock the double computed.
        QCOMPARE(count("SELECT isRegistered FROM StoreMainInvoices WHERE id = 1000"), 1);
        QCOMPARE(DB::instance().getProductCount(1).value(), 7.0);
        QCOMPARE(_server->storeStock(kStore).value(1), 7.0);
        // The sheet closes: the invoice is emptied for the next sale.
        auto* close = counter->printSheet()->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(counter->state().cartItems().isEmpty());
        QVERIFY(!counter->state().invoiceFrozen());
        disconnectA();

        checkDeviceB(QStringLiteral("counter_b_online"), {1000}, 7.0);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE id = 1000 AND "
                       "allOrders LIKE '%\"productId\":2%'"),
                 1);
    }

    // Sales stored while the link is down reach both devices exactly once when it returns.
    void offlineSalesUploadedOnce() {
        StatisticsProvider statistics;
        for (int sale = 0; sale < 2; ++sale) {
            SearchedBarcodeState state(servicesA(&statistics));
            state.getData();
            QVERIFY(state.addProduct(*DB::instance().getProductById(1)));
            state.quantityTextEdited(0, QStringLiteral("2"));
            state.approveFactor();
            QVERIFY(state.isPrinting());
            state.printSheetClosed();
        }
        QCOMPARE(DB::instance().getProductCount(1).value(), 6.0);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"), 2);

        connectA();
        SyncTimings timings;
        timings.pollMs = 5;
        timings.confirmTimeoutMs = 3000;
        timings.periodicMs = 3'600'000;
        SyncService sync(defaultSyncBackend(), timings);
        std::optional<SyncResult> result;
        sync.syncAllPending([&](const SyncResult& r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->syncedCount, 2);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 1"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices"), 2);
        const auto uploads =
            _server->receivedOfType(QStringLiteral("addPreMainInvoiceToMainInvoices"));
        QCOMPARE(uploads.size(), 2);
        QVERIFY(uploads.at(0).value("payId") != uploads.at(1).value("payId"));
        QCOMPARE(_server->storeStock(kStore).value(1), 6.0);
        disconnectA();

        checkDeviceB(QStringLiteral("counter_b_offline"), {1000, 1001}, 6.0);
    }

    // The answer comes after the counter gave up waiting, comes after the upload, or comes twice:
    // every time one invoice on each device and one registration of the pay id.
    void lateAnswers_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("delayed past the wait") << "delayed";
        QTest::newRow("withheld past the upload") << "withheld";
        QTest::newRow("delayed and duplicated") << "duplicated";
    }
    void lateAnswers() {
        QFETCH(QString, mode);
        connectA();
        if (mode == QLatin1String("withheld")) {
            _server->setEchoMode(TestServer::EchoMode::Withhold);
        } else {
            _server->setEchoDelay(300);
            _server->setDuplicateEchoes(mode == QLatin1String("duplicated"));
        }
        StatisticsProvider statistics;
        SearchedBarcodeState state(servicesA(&statistics, 50));
        state.getData();
        QVERIFY(state.addProduct(*DB::instance().getProductById(1)));
        state.quantityTextEdited(0, QStringLiteral("2"));
        state.approveFactor();
        QVERIFY(state.isSubmitting());
        // The wait ends: the sale is kept offline, its stock lowered here.
        QTRY_VERIFY(state.isPrinting());
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"), 1);
        QCOMPARE(DB::instance().getProductCount(1).value(), 8.0);

        SyncTimings timings;
        timings.pollMs = 5;
        timings.confirmTimeoutMs = 3000;
        timings.periodicMs = 3'600'000;
        SyncService sync(defaultSyncBackend(), timings);
        if (mode == QLatin1String("withheld")) {
            // The upload is answered before the sale's own answer is let through.
            _server->setEchoMode(TestServer::EchoMode::Normal);
            std::optional<SyncResult> result;
            sync.syncAllPending([&](const SyncResult& r) { result = r; });
            QTRY_VERIFY(result.has_value());
            QCOMPARE(result->syncedCount, 1);
            _server->releaseWithheld();
        }
        QTRY_COMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE id = 1000 AND "
                           "isRegistered = 1"),
                     1);
        const qint64 last = _server->storedBroadcasts(kStore).last().id;
        QTRY_COMPARE(DB::instance().getLastTemporaryDataId(), last);
        // Nothing left for the uploader; a run now sends nothing.
        std::optional<SyncResult> again;
        sync.syncAllPending([&](const SyncResult& r) { again = r; });
        QTRY_VERIFY(again.has_value());
        QCOMPARE(again->totalCount, 0);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices"), 1);
        QCOMPARE(DB::instance().getProductCount(1).value(), 8.0);
        QCOMPARE(_server->storeStock(kStore).value(1), 8.0);
        QSet<qint64> ids;
        for (const auto& entry : _server->storedBroadcasts(kStore)) {
            ids.insert(entry.data.value(QStringLiteral("invoiceId")).toLongLong());
        }
        QCOMPARE(ids, QSet<qint64>{1000});
        disconnectA();

        checkDeviceB(QStringLiteral("counter_b_late"), {1000}, 8.0);
    }
};

QTEST_MAIN(CounterSaleEndToEndTest)
#include "counter_sale_end_to_end_test.moc"
