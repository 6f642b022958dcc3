#include "components/server_sign_out.h"
#include "constants.h"
#include "db/account_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/settings_store.h"
#include "link/server_link.h"
#include "providers/connecting_state.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "services/searched_barcode_state.h"
#include "services/sync_service.h"
#include "support/broadcast_fixture.h"
#include "support/fast_sync.h"
#include "support/store_sign_in.h"
#include "support/two_devices.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

// The owner ends the account's other sessions while this device is in the middle of a sale that
// the server has taken but not answered yet. The link's close tells this device at once: it is
// signed out long before it would have tried its ended code again, accepts no sale from then on,
// and keeps the sale under way, set aside for its own store. The store signed in again, that
// sale reaches the store's books once. The other device is signed out the same way.
namespace {

const QDate kToday(2025, 3, 7);
const QString kPhone = QStringLiteral("09120000001");
constexpr qint64 kCoffee = 1;

bool seedStore() {
    return DB::instance().exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1'")) &&
           SettingsStore(DB::instance()).updateOnlineApp(true) == WriteResult::Written &&
           bfix::seedProduct(kCoffee, 40, 1500, 900, QStringLiteral("قهوه"));
}

qint64 value(const QString& sql) {
    return DB::instance().selectValue(sql).toLongLong();
}

// Posts a form as the owner's device does and waits for the answer.
HttpAnswer post(HttpClient& http, const QString& path, const FormFields& fields) {
    std::optional<HttpAnswer> answer;
    QObject context;
    http.postForm(path, fields, &context, [&](const HttpAnswer& got) { answer = got; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) {
        return HttpAnswer{};
    }
    return *answer;
}

}  // namespace

class SessionEndSaleTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void saleUnderWayStaysWithItsStore() {
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        TestServer& server = devices.server();
        StoreFixture store = StoreFixture::small(kToday);
        store.phone = kPhone;
        store.userId = TwoDevices::kStore;
        store.userCode = TwoDevices::kCode;
        testserver::HttpState& routes = testserver::HttpState::of(server);
        routes.addStore(store);
        routes.setFixedCode(QStringLiteral("4821"));
        const auto previous = ServerLink::setSessionRefusedHandler(
            [](QObject* context) { return signOutEndedSession(DB::instance(), context); });
        auto restore = qScopeGuard([&] { ServerLink::setSessionRefusedHandler(previous); });

        // A sale leaves this device; the server has it but answers nothing yet.
        server.setLeftUnread(QStringLiteral("addMainOrder"), true);
        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        CounterServices services;
        services.connection = &connection;
        services.responseTimeoutMs = 60000;
        SearchedBarcodeState counter(services);
        counter.getData();
        const StoreProducts coffee = *ProductStore(DB::instance()).getProductById(kCoffee);
        QVERIFY(counter.addProduct(coffee));
        counter.approveFactor();
        QTRY_COMPARE_WITH_TIMEOUT(server.unreadCount(), 1, 10000);
        QVERIFY(counter.isSubmitting());

        QSignalSpy notices(&counter, &SearchedBarcodeState::notice);
        // The owner, on another device, ends the other sessions.
        HttpClient owner;
        owner.setBaseAddress([&server] { return server.baseAddress(); });
        const FormFields account = {{QStringLiteral("phone"), kPhone},
                                    {QStringLiteral("code"), TwoDevices::kCode}};
        QVERIFY(post(owner, QStringLiteral("apis/delete-sessions-d"), account)
                    .json.value(QStringLiteral("check"))
                    .toBool());
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        FormFields withPin = account;
        withPin.append({QStringLiteral("pin"), QStringLiteral("4821")});
        const HttpAnswer ended = post(owner, QStringLiteral("apis/delete-sessions-otp-d"), withPin);
        QVERIFY(ended.json.value(QStringLiteral("check")).toBool());

        // Signed out at once: well before the link's next attempt (5 s) would have been refused.
        QTRY_VERIFY_WITH_TIMEOUT(!constants::hasUser(), 10000);
        QVERIFY2(sinceEnd.elapsed() < 3000, qPrintable(QString::number(sinceEnd.elapsed())));
        QCOMPARE(server.refusedLinkCount(), 0);
        QVERIFY(!counter.isSubmitting());
        // Kept for the store's next sign-in, and not said on the start screen that follows.
        QCOMPARE(notices.size(), 0);
        // The sale under way is kept, for this store only; nothing is left among the tables.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM KeptSales WHERE accountId = 7")), 1);
        const QString payId =
            DB::instance().selectValue(QStringLiteral("SELECT payId FROM KeptSales")).toString();
        QVERIFY(!payId.isEmpty());
        // No sale is accepted any more: the product is the signed-out store's.
        QVERIFY(!counter.addProduct(coffee));
        counter.approveFactor();
        QVERIFY(!counter.isSubmitting());
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")), 0);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM KeptSales")), 1);
        // The other device was signed out by the same close.
        QTRY_VERIFY2_WITH_TIMEOUT(
            devices.otherValue(QStringLiteral("SELECT COUNT(*) FROM Users")) == QLatin1String("0"),
            qPrintable(devices.otherOutput()), 10000);

        // The server now takes in the sale that reached it before the end.
        server.takeInUnread();

        // The store signed in again on this device: its kept sale is its own unsent sale again,
        // and its upload is booked once.
        store.userCode = ended.json.value(QStringLiteral("userCode")).toString();
        InitDownloadPorts ports;
        ports.startLink = [] { linkFollowStoredAccount(); };
        HttpClient http;
        http.setBaseAddress([&server] { return server.baseAddress(); });
        QVERIFY(storesignin::byDownload(http, store, ports));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM KeptSales")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(desktopLink() && desktopLink()->desktopSocketConnected(), 10000);
        SyncService sync(defaultSyncBackend(), fastSync());
        std::optional<SyncResult> result;
        sync.syncAllPending([&](const SyncResult& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QVERIFY2(result->success, qPrintable(result->message));
        int booked = 0;
        const QVariantMap sales =
            server.storeMemory(TwoDevices::kStore).value(QStringLiteral("sales")).toMap();
        for (const QVariant& sale : sales) {
            booked += sale.toMap().value(QStringLiteral("payId")).toString() == payId ? 1 : 0;
        }
        QCOMPARE(booked, 1);
    }
};

QTEST_MAIN(SessionEndSaleTwoDevicesTest)
#include "session_end_sale_two_devices_test.moc"
