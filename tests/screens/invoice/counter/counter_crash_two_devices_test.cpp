#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

#include "components/animated_glass_message.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "providers/connecting_state.h"
#include "screens/invoice/printing/print_factor.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "support/broadcast_fixture.h"
#include "support/link_barrier.h"
#include "support/shown_counter.h"
#include "support/two_devices.h"
#include "db/product_store.h"
#include "db/settings_store.h"

// A counter sale whose device dies (SIGKILL) around the moment the server registers it. The
// selling device A is a process of its own (solvanta_test_seller) playing this device from its
// folder; the test process is A started again on the database and tabs it left, beside the real
// program as the store's second device B. Whatever the moment, the sale stands once on the
// server, on A and on B, and the stock goes down once.

namespace {

constexpr double kStartStock = 40;
const QString kCoffeeCode = QStringLiteral("6260001");
const QString kSaleType = QStringLiteral("addMainOrder");

bool seedStore() {
    DB& db = DB::instance();
    return db.exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(db).updateOnlineApp(true) == WriteResult::Written &&
           bfix::seedProduct(1, kStartStock, 1500, 900, QStringLiteral("قهوه")) &&
           db.exec(QStringLiteral("UPDATE StoreProducts SET kID = ? WHERE id = 1"), {kCoffeeCode});
}

}  // namespace

class CounterCrashTwoDevicesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TwoDevices> _devices;
    ConnectingState _connection;
    QProcess _seller;
    QString _sellerOutput;

    // Waits for the seller's line beginning with `word`; its rest, or nothing when the seller
    // ended or said "failed" first. Waits on the event loop: the double lives in this process.
    std::optional<QString> sellerSaid(const QString& word, int timeoutMs = 30000) {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                _sellerOutput += QString::fromLocal8Bit(_seller.readAllStandardOutput());
                for (const QString& line : _sellerOutput.split(QLatin1Char('\n'))) {
                    if (line.startsWith(word + QLatin1Char(' ')) || line == word) {
                        found = line.mid(word.size()).trimmed();
                    }
                }
                return found || _sellerOutput.contains(QStringLiteral("failed")) ||
                       _seller.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }
    QString sellerLog() {
        return _sellerOutput + QString::fromLocal8Bit(_seller.readAllStandardError());
    }
    // SIGKILL, and the wait for the end without stopping the double's event loop.
    bool killSeller() {
        _seller.kill();
        return QTest::qWaitFor([&] { return _seller.state() == QProcess::NotRunning; }, 10000) &&
               _seller.exitStatus() == QProcess::CrashExit;
    }

    // The invoice ids of the sales the double broadcast.
    QList<qint64> serverSaleIds() {
        QList<qint64> ids;
        for (const TestServer::BacklogEntry& entry :
             _devices->server().storedBroadcasts(TwoDevices::kStore)) {
            const qint64 id = entry.data.value(QStringLiteral("invoiceId")).toLongLong();
            if (entry.data.value(QStringLiteral("type")).toString() == kSaleType &&
                !ids.contains(id)) {
                ids << id;
            }
        }
        return ids;
    }

    // The server, A (this process) and B hold exactly these invoices, registered, and this
    // stock of the coffee.
    void checkEverywhere(const QList<qint64>& invoices, double stock) {
        const qint64 last = _devices->server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(_devices->waitAppliedHere(last));
        QVERIFY2(_devices->waitAppliedOnOther(last), qPrintable(_devices->otherOutput()));
        QCOMPARE(serverSaleIds(), invoices);
        QCOMPARE(_devices->server().storeStock(TwoDevices::kStore).value(1), stock);

        const QString sql =
            QStringLiteral("SELECT id FROM StoreMainInvoices WHERE isRegistered = 1 ORDER BY id");
        QList<qint64> here;
        for (const QVariantMap& row : DB::instance().selectRows(sql)) {
            here << row.value(QStringLiteral("id")).toLongLong();
        }
        QCOMPARE(here, invoices);
        QCOMPARE(bfix::value(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")).toInt(),
                 invoices.size());
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), stock);

        bool ok = false;
        QList<qint64> there;
        for (const QVariantMap& row : _devices->otherRows(sql, {}, &ok)) {
            there << row.value(QStringLiteral("id")).toLongLong();
        }
        QVERIFY(ok);
        QCOMPARE(there, invoices);
        QCOMPARE(_devices->otherValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")),
                 QString::number(invoices.size()));
        QCOMPARE(
            _devices->otherValue(QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1"))
                .toDouble(),
            stock);
    }

    static QStringList shownMessages(QWidget& window) {
        QStringList texts;
        for (auto* glass : window.findChildren<AnimatedGlassMessage*>()) {
            texts << glass->text();
        }
        return texts;
    }

private slots:
    void init() {
        _devices = std::make_unique<TwoDevices>();
        QVERIFY2(_devices->start(seedStore), qPrintable(_devices->error()));
        _devices->server().setStoreStock(TwoDevices::kStore, {{1, kStartStock}});
        _connection.setTextMain(ConnectingState::onlineText());
        _sellerOutput.clear();
    }
    void cleanup() {
        if (_seller.state() != QProcess::NotRunning) {
            killSeller();
        }
        _devices.reset();
        _connection.setTextMain(ConnectingState::connectingText());
        constants::clearUser();
        DB::instance().close();
        DocumentsFolder::setOverride(QString());
    }

    // A scans the coffee twice and confirms; it is killed (SIGKILL) just after the server's
    // registration answer reached it and before its screen reacted, while the print sheet of the
    // sale is open, or while the server has not taken the sale in (its fate unknown to A).
    // Started again, A's counter empties a registered sale's tab with a notice naming the
    // invoice, and sends a sale of unknown fate again under the same pay id, which the server
    // registers once.
    void saleSentBeforeACrashStandsOnce_data() {
        QTest::addColumn<QString>("moment");
        QTest::newRow("killed as the answer arrives") << "answer";
        QTest::newRow("killed with the print sheet open") << "sheet";
        QTest::newRow("killed before the server took the sale in") << "unread";
    }
    void saleSentBeforeACrashStandsOnce() {
        QFETCH(QString, moment);
        TestServer& server = _devices->server();
        const bool unread = moment == QLatin1String("unread");

        // A's program stops here; the seller plays A from the same folder.
        QVERIFY(_devices->dropThisLink());
        DB::instance().close();
        server.setLeftUnread(kSaleType, unread);
        _seller.setProcessEnvironment(_devices->thisDeviceEnvironment());
        _seller.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QStringList arguments{QStringLiteral("--barcode"), kCoffeeCode, QStringLiteral("--scans"),
                              QStringLiteral("2")};
        if (moment == QLatin1String("answer")) {
            // Its UI thread stops as the answer arrives: the kill lands before the screen reacts.
            arguments << QStringLiteral("--freeze-on-answer");
        }
        _seller.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta_test_seller"),
            arguments);
        QVERIFY2(_seller.waitForStarted(10000), qPrintable(_seller.errorString()));

        const std::optional<QString> payId = sellerSaid(QStringLiteral("sent"));
        QVERIFY2(payId && !payId->isEmpty(), qPrintable(sellerLog()));
        QVERIFY(QTest::qWaitFor([&] { return !server.receivedOfType(kSaleType).isEmpty(); }));
        QCOMPARE(server.receivedOfType(kSaleType).first().value(QStringLiteral("payId")).toString(),
                 *payId);
        if (!unread) {
            const std::optional<QString> invoice = sellerSaid(moment);
            QVERIFY2(invoice, qPrintable(sellerLog()));
            QCOMPARE(*invoice, QStringLiteral("1000"));
        } else {
            QCOMPARE(server.unreadCount(), 1);
        }
        QVERIFY2(killSeller(), qPrintable(sellerLog()));
        QCOMPARE(server.receivedOfType(kSaleType).size(), 1);

        // A starts again on what the seller left: its database, its tabs, its link.
        QVERIFY(DB::instance().open(_devices->thisFolder()));
        QVERIFY(_devices->reopenThisLink());
        if (!unread) {
            QVERIFY(
                _devices->waitAppliedHere(server.storedBroadcasts(TwoDevices::kStore).last().id));
        }
        DocumentsFolder::setOverride(_devices->thisDocuments());
        HeldInvoicesService::instance().resetForTests();
        CounterServices services;
        services.connection = &_connection;
        services.refreshPendingCount = [] {};
        ShownCounter restarted(860, services);
        SearchedBarcode* counter = restarted.counter;
        QVERIFY(restarted.waitUntilReady());
        QWidget& window = restarted.window;
        SearchedBarcodeState& state = counter->state();

        if (!unread) {
            QVERIFY(state.cartItems().isEmpty());
            QVERIFY(!state.invoiceFrozen());
            const QStringList shown = shownMessages(window);
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(QStringLiteral("فاکتور شماره 1000")),
                     qPrintable(shown.first()));
            // Nothing is left to sell a second time.
            QTest::mouseClick(counter->approveButton(), Qt::LeftButton);
            QVERIFY(!state.isSubmitting());
            QVERIFY(linkbarrier::waitForSentFrames(server));
            QCOMPARE(server.receivedOfType(kSaleType).size(), 1);
            checkEverywhere({1000}, kStartStock - 2);
            return;
        }

        // Fate unknown: the sale as it went, with a notice; confirming sends the same pay id.
        QCOMPARE(state.cartItems().size(), 1);
        QCOMPARE(state.cartItems().first().pSaleCount, 2.0);
        QCOMPARE(state.pendingPayId(), *payId);
        QCOMPARE(shownMessages(window).size(), 1);
        server.setLeftUnread(kSaleType, false);
        QTest::mouseClick(counter->approveButton(), Qt::LeftButton);
        QTRY_VERIFY(counter->printSheet());
        const QList<QVariantMap> sent = server.receivedOfType(kSaleType);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().value(QStringLiteral("payId")).toString(), *payId);
        auto* sheet = counter->printSheet()->findChild<PrintFactor*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->data().invoiceId, qint64(1000));
        counter->printSheet()->closeWith();
        QTRY_VERIFY(state.cartItems().isEmpty());
        // The first sending is taken in only now: the server knows its pay id and sells nothing
        // more.
        server.takeInUnread();
        QTRY_COMPARE(server.storedBroadcasts(TwoDevices::kStore).size(), 2);
        checkEverywhere({1000}, kStartStock - 2);
        QVERIFY(state.cartItems().isEmpty());
    }
};

QTEST_MAIN(CounterCrashTwoDevicesTest)
#include "counter_crash_two_devices_test.moc"
