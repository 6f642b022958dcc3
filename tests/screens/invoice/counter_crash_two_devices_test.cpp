#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

#include "bus/bus_events.h"
#include "constants.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "platform/documents_folder.h"
#include "providers/connecting_state.h"
#include "screens/invoice/counter_tabs.h"
#include "screens/invoice/searched_barcode_state.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "support/two_devices.h"

// A counter sale whose device dies (SIGKILL) around the moment the server registers it. The
// selling device is a child process of this test running the counter on this device's database
// and tabs; this test process is then the same device started again, beside the real program as
// the store's second device. The sale must stand once on both devices, whatever the moment.

namespace {

const char kSellAndDie[] = "--sell-and-die";
constexpr double kStartStock = 40;

bool seedStore() {
    return DB::instance().exec(
               QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           DB::instance().updateOnlineApp(true) == WriteResult::Written &&
           bfix::seedProduct(1, kStartStock, 1500, 900, QStringLiteral("قهوه"));
}

// The selling device: opens the counter on the device's database and tabs, puts two coffees on
// the invoice and confirms. "answer": dies as the server's answer reaches the counter; "sheet":
// dies once the print sheet is asked for; "unanswered": waits to be killed by the test.
int sellAndDie(const QString& folder, const QString& documents, const QString& mode) {
    DB& db = DB::instance();
    if (!db.open(folder)) {
        return 2;
    }
    DocumentsFolder::setOverride(documents);
    constants::setDeviceId(TwoDevices::kThisDevice);
    constants::setUser(db.getUser().first());
    static DbLinkDatabase linkDatabase;
    initDesktopWebSocket(linkDatabase, TwoDevices::kThisDevice);
    if (!QTest::qWaitFor([] { return desktopLink()->desktopSocketConnected(); }, 20000)) {
        return 3;
    }
    ConnectingState connection;
    connection.setTextMain(ConnectingState::onlineText());
    // Subscribed before the counter, so it runs before the counter hears of the answer.
    const BusSubscription dying = constants::newService().on(
        busevent::approvedAddMainProductSales, [mode](const QVariantMap&) {
            if (mode == QLatin1String("answer")) {
                ::raise(SIGKILL);
            }
        });
    CounterServices services;
    services.connection = &connection;
    services.refreshPendingCount = [] {};
    services.responseTimeoutMs = 60000;
    SearchedBarcodeState state(services);
    CounterTabs tabs(state, {});
    state.getData();
    tabs._loadPersistedTabs();
    QObject::connect(&state, &SearchedBarcodeState::printRequested, [mode] {
        if (mode == QLatin1String("sheet")) {
            QTimer::singleShot(0, [] { ::raise(SIGKILL); });
        }
    });
    const StoreProducts coffee = *db.getProductById(1);
    state.addProduct(coffee);
    state.increaseQuantity(0);
    state.approveFactor();
    QTimer::singleShot(60000, qApp, [] { qApp->exit(4); });
    return qApp->exec();
}

}  // namespace

class CounterCrashTwoDevicesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TwoDevices> _devices;

    qint64 lastNumber() {
        return _devices->server().storedBroadcasts(TwoDevices::kStore).last().id;
    }
    // Both devices hold exactly these invoices and this stock of the coffee.
    void checkBothDevices(const QList<qint64>& invoices, double stock) {
        QVERIFY(_devices->waitAppliedHere(lastNumber()));
        QVERIFY2(_devices->waitAppliedOnOther(lastNumber()), qPrintable(_devices->otherOutput()));
        QList<qint64> here;
        for (const QString& id :
             bfix::value(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM "
                                        "StoreMainInvoices ORDER BY id)"))
                 .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            here << id.toLongLong();
        }
        QCOMPARE(here, invoices);
        QCOMPARE(DB::instance().getProductCount(1).value(), stock);
        bool ok = false;
        QList<qint64> there;
        for (const QVariantMap& row : _devices->otherRows(
                 QStringLiteral("SELECT id FROM StoreMainInvoices ORDER BY id"), {}, &ok)) {
            there << row.value("id").toLongLong();
        }
        QVERIFY(ok);
        QCOMPARE(there, invoices);
        const auto stockRows =
            _devices->otherRows(QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1"));
        QCOMPARE(stockRows.value(0).value("count").toDouble(), stock);
        QCOMPARE(_devices->server().storeStock(TwoDevices::kStore).value(1), stock);
    }

private slots:
    void init() {
        _devices = std::make_unique<TwoDevices>();
        QVERIFY2(_devices->start(seedStore), qPrintable(_devices->error()));
        _devices->server().setStoreStock(TwoDevices::kStore, {{1, kStartStock}});
    }
    void cleanup() {
        _devices.reset();
        constants::clearUser();
        DB::instance().close();
    }

    // The seller dies as the registration answer reaches it, once the print sheet is open, or
    // before any answer. Started again, its counter empties a registered sale with a notice
    // naming the invoice, and sends an unsettled one again under the same pay id: one invoice
    // on both devices, the stock lowered once.
    void saleSentBeforeACrashStandsOnce_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("killed as the answer arrives") << "answer";
        QTest::newRow("killed with the print sheet open") << "sheet";
        QTest::newRow("killed before any answer") << "unanswered";
    }
    void saleSentBeforeACrashStandsOnce() {
        QFETCH(QString, mode);
        TestServer& server = _devices->server();
        const bool unanswered = mode == QLatin1String("unanswered");
        QVERIFY(_devices->dropThisLink());
        const QString documents = testenv::freshDir(QStringLiteral("counter_crash_docs"));
        if (unanswered) {
            server.setEchoMode(TestServer::EchoMode::Withhold);
        }
        QProcess seller;
        seller.setProcessChannelMode(QProcess::MergedChannels);
        seller.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        seller.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kSellAndDie), _devices->thisFolder(), documents, mode});
        QVERIFY(seller.waitForStarted(10000));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return !server.receivedOfType(QStringLiteral("addMainOrder")).isEmpty() ||
                                seller.state() == QProcess::NotRunning;
                     },
                     30000),
                 "the seller sent nothing");
        if (unanswered) {
            seller.kill();  // SIGKILL
        }
        QVERIFY(seller.waitForFinished(30000));
        const QString output = QString::fromLocal8Bit(seller.readAll());
        QCOMPARE(seller.exitStatus(), QProcess::CrashExit);
        const QList<QVariantMap> first = server.receivedOfType(QStringLiteral("addMainOrder"));
        QCOMPARE(first.size(), 1);
        const QString payId = first.first().value(QStringLiteral("payId")).toString();
        QVERIFY2(!payId.isEmpty(), qPrintable(output));

        // The same device started again, after its backlog has come in.
        server.setEchoMode(TestServer::EchoMode::Normal);
        QVERIFY(_devices->reopenThisLink());
        if (!unanswered) {
            QVERIFY(_devices->waitAppliedHere(lastNumber()));
        }
        DocumentsFolder::setOverride(documents);
        HeldInvoicesService::instance().resetForTests();
        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        CounterServices services;
        services.connection = &connection;
        services.refreshPendingCount = [] {};
        SearchedBarcodeState state(services);
        CounterTabs tabs(state, {});
        QStringList notices;
        auto keep = [&notices](CounterNotice, const QString& text, int) { notices << text; };
        connect(&state, &SearchedBarcodeState::notice, keep);
        connect(&tabs, &CounterTabs::notice, keep);
        state.getData();
        tabs._loadPersistedTabs();

        if (!unanswered) {
            QVERIFY2(state.cartItems().isEmpty(), qPrintable(output));
            QVERIFY(!state.invoiceFrozen());
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains(QStringLiteral("1000")), qPrintable(notices.first()));
            state.approveFactor();  // nothing left to sell
            QCOMPARE(server.receivedOfType(QStringLiteral("addMainOrder")).size(), 1);
            checkBothDevices({1000}, kStartStock - 2);
            return;
        }
        QCOMPARE(state.cartItems().size(), 1);
        QCOMPARE(state.cartItems().first().pSaleCount, 2.0);
        QVERIFY(state.invoiceFrozen());
        QCOMPARE(notices.size(), 1);
        state.approveFactor();
        QTRY_VERIFY(state.isPrinting());
        const QList<QVariantMap> sent = server.receivedOfType(QStringLiteral("addMainOrder"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().value(QStringLiteral("payId")).toString(), payId);
        state.printSheetClosed();
        QVERIFY(state.cartItems().isEmpty());
        server.releaseWithheld();
        checkBothDevices({1000}, kStartStock - 2);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], kSellAndDie) == 0) {
        return sellAndDie(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLatin1(argv[4]));
    }
    CounterCrashTwoDevicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "counter_crash_two_devices_test.moc"
