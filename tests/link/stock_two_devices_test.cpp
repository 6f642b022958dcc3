#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "services/searched_barcode_state.h"
#include "server/test_server.h"
#include "services/sync_service.h"
#include "support/broadcast_fixture.h"
#include "support/fast_sync.h"
#include "support/two_devices.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "link/server_link.h"
#include "platform/clock.h"

// Stock while this device holds sales it could not send yet: whatever reaches it from the server
// in the meantime (its own online sale, a late answer, another device's sale, live or from the
// backlog) leaves it at the server's count less its unsent sales, and once they are uploaded
// this device, the other one and the double agree, on the stock and on every stored sale.
// Broadcasts that come late or not at all: a sale applied after a newer one never sets the stock
// back, a hole in what a device applied is fetched while the link stays open, a backlog page
// that does not come is asked for again, and a sale keeps the moment it was confirmed.

namespace {

constexpr double kStart = 40.0;
constexpr qint64 kCoffee = 1;

bool seedStore() {
    return DB::instance().exec(
               QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(DB::instance()).updateOnlineApp(true) == WriteResult::Written &&
           bfix::seedProduct(kCoffee, kStart, 1500, 900, QStringLiteral("قهوه"));
}

double hereStock() {
    return ProductStore(DB::instance()).getProductCount(kCoffee).value_or(-1.0);
}

const QString kSales = QStringLiteral(
    "SELECT id, isRegistered, finalPrice, remindPrice, debt, hasDebt, off, clubOff, allOrders, "
    "date, time FROM StoreMainInvoices ORDER BY id");

// A sale of coffee by another device of the store, as the server broadcasts it; its count is the
// server's after that sale.
QVariantMap otherDeviceSale(double units, double serverCount, qint64 invoiceId = 900) {
    return {{"type", "addMainOrder"},
            {"deviceId", TwoDevices::kOtherDevice},
            {"invoiceId", invoiceId},
            {"off", 0},
            {"phone", ""},
            {"debt", 0},
            {"seqId", invoiceId - 899},
            {"deviceCode", "D2"},
            {"date", "2025-03-07"},
            {"time", "10:00:00"},
            {"allOrders", QVariantList{QVariantMap{
                              {"productId", kCoffee}, {"basePrice", 1500}, {"count", units}}}},
            {"allNewProductCount",
             QVariantList{QVariantMap{{"productId", kCoffee}, {"count", serverCount}}}}};
}

}  // namespace

class StockTwoDevicesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TwoDevices> _devices;
    ConnectingState _connection;
    StatisticsProvider _statistics;

    CounterServices services(int timeoutMs = 4000) {
        CounterServices s;
        s.connection = &_connection;
        s.statistics = &_statistics;
        s.responseTimeoutMs = timeoutMs;
        return s;
    }
    TestServer& server() { return _devices->server(); }
    double serverStock() { return server().storeStock(TwoDevices::kStore).value(kCoffee, -1.0); }
    double otherStock() {
        return _devices
            ->otherRows(QStringLiteral("SELECT count FROM StoreProducts WHERE id = ?"), {kCoffee})
            .value(0)
            .value(QStringLiteral("count"), -1.0)
            .toDouble();
    }
    int salesHere(const QString& ids) {
        return DB::instance()
            .selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE id IN (") +
                         ids + QLatin1Char(')'))
            .toInt();
    }
    qint64 lastNumber() { return server().storedBroadcasts(TwoDevices::kStore).last().id; }

    // One counter sale of coffee; waits until the print sheet opens (answered, or kept offline).
    void sell(double units, int timeoutMs = 4000) {
        SearchedBarcodeState state(services(timeoutMs));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(kCoffee)));
        state.quantityTextEdited(0, QString::number(units));
        state.approveFactor();
        QTRY_VERIFY_WITH_TIMEOUT(state.isPrinting(), 10000);
        state.printSheetClosed();
    }
    void upload() {
        _connection.setTextMain(ConnectingState::onlineText());
        SyncService sync(defaultSyncBackend(), fastSync());
        std::optional<SyncResult> result;
        sync.syncAllPending([&](const SyncResult& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QVERIFY2(result->success, qPrintable(result->message));
        QCOMPARE(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(), 0);
    }

private slots:
    void init() {
        _devices = std::make_unique<TwoDevices>();
        QVERIFY2(_devices->start(seedStore), qPrintable(_devices->error()));
        server().setStoreStock(TwoDevices::kStore, {{kCoffee, kStart}});
        _connection.setTextMain(ConnectingState::onlineText());
    }
    void cleanup() {
        Clock::pin(nullptr);
        _devices.reset();
        _connection.setTextMain(ConnectingState::connectingText());
        constants::clearUser();
        DB::instance().close();
    }

    void stockIsServerCountLessUnsentSales_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<double>("expected");
        // Two units are kept offline first; then one of these reaches this device.
        QTest::newRow("own sale answered online") << "online" << 37.0;
        QTest::newRow("own sale answered after the fall-back") << "late" << 37.0;
        QTest::newRow("another device's sale") << "other" << 35.0;
        QTest::newRow("another device's sale from the backlog") << "backlog" << 35.0;
    }
    void stockIsServerCountLessUnsentSales() {
        QFETCH(QString, meanwhile);
        QFETCH(double, expected);

        _connection.setTextMain(ConnectingState::connectingText());
        sell(2);
        QCOMPARE(hereStock(), 38.0);
        QCOMPARE(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(), 1);
        _connection.setTextMain(ConnectingState::onlineText());

        qint64 missed = 0;  // the sale both devices read from the backlog
        if (meanwhile == QLatin1String("online")) {
            sell(1);
        } else if (meanwhile == QLatin1String("late")) {
            // The answer comes after the counter gave up waiting and kept the sale offline too.
            server().setAnswerDelay(QStringLiteral("addMainOrder"), 1500);
            sell(1, 200);
            QCOMPARE(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(), 2);
            QTRY_COMPARE_WITH_TIMEOUT(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(),
                                      1, 10000);
            server().setAnswerDelay(QStringLiteral("addMainOrder"), 0);
        } else if (meanwhile == QLatin1String("other")) {
            server().setStoreStock(TwoDevices::kStore, {{kCoffee, kStart - 3}});
            QVERIFY(_devices->waitAppliedHere(
                server().injectBroadcast(TwoDevices::kStore, otherDeviceSale(3, kStart - 3))));
        } else {
            server().setStoreStock(TwoDevices::kStore, {{kCoffee, kStart - 3}});
            missed =
                server().addMissedBroadcast(TwoDevices::kStore, otherDeviceSale(3, kStart - 3));
            server().closeLinks(TwoDevices::kStore);
            QVERIFY(_devices->waitAppliedHere(missed, 30000));
        }
        QCOMPARE(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(), 1);
        QCOMPARE(hereStock(), serverStock() - 2);
        QCOMPARE(hereStock(), expected);

        upload();
        QCOMPARE(serverStock(), expected);
        QCOMPARE(hereStock(), expected);
        QVERIFY(_devices->waitAppliedHere(lastNumber()));
        QVERIFY2(_devices->waitAppliedOnOther(lastNumber()), qPrintable(_devices->otherOutput()));
        // The other device may take the upload live before it reads the backlog after the
        // dropped link: the last number applied there does not mean the missed one is.
        if (missed > 0) {
            QVERIFY2(_devices->waitAppliedOnOther(missed), qPrintable(_devices->otherOutput()));
        }
        const auto otherStock = _devices->otherRows(
            QStringLiteral("SELECT count FROM StoreProducts WHERE id = ?"), {kCoffee});
        QCOMPARE(otherStock.value(0).value("count").toDouble(), expected);

        // Every sale is stored with the same figures here and there.
        bool ok = false;
        const QList<QVariantMap> there = _devices->otherRows(kSales, {}, &ok);
        QVERIFY(ok);
        const QList<QVariantMap> here = DB::instance().selectRows(kSales);
        QCOMPARE(here.size(), 2);
        QCOMPARE(there.size(), here.size());
        for (qsizetype i = 0; i < here.size(); ++i) {
            for (const QString& column : here.at(i).keys()) {
                QVERIFY2(
                    here.at(i).value(column).toString() == there.at(i).value(column).toString(),
                    qPrintable(QStringLiteral("%1 of sale %2: %3 here, %4 there")
                                   .arg(column, here.at(i).value("id").toString(),
                                        here.at(i).value(column).toString(),
                                        there.at(i).value(column).toString())));
            }
        }
    }

    // A credit sale with an invoice discount and a cash part, kept offline and uploaded: its
    // remaining amount (and the rest of its figures) stand the same on this device, which kept
    // the counter's own figures until then, and on the other one, which has only the broadcast.
    void uploadedCreditSaleOwesTheSameOnBothDevices() {
        _connection.setTextMain(ConnectingState::connectingText());
        {
            SearchedBarcodeState state(services());
            state.getData();
            QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(kCoffee)));
            state.quantityTextEdited(0, QStringLiteral("3"));
            state.setCustomerPhoneText(QStringLiteral("09121234567"));
            state.setHasDept(true);
            state.setOffText(QStringLiteral("500"));
            state.setCashPaidText(QStringLiteral("1000"));
            state.approveFactor();
            QVERIFY(state.isPrinting());
            state.printSheetClosed();
        }
        QCOMPARE(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(), 1);
        upload();
        QVERIFY(_devices->waitAppliedHere(lastNumber()));
        QVERIFY2(_devices->waitAppliedOnOther(lastNumber()), qPrintable(_devices->otherOutput()));

        bool ok = false;
        const QList<QVariantMap> there = _devices->otherRows(kSales, {}, &ok);
        QVERIFY(ok);
        const QList<QVariantMap> here = DB::instance().selectRows(kSales);
        QCOMPARE(here.size(), 1);
        QCOMPARE(there.size(), 1);
        QCOMPARE(here.first().value("hasDebt").toInt(), 1);
        QCOMPARE(here.first().value("debt").toLongLong(), 1000);
        for (const QString& column : here.first().keys()) {
            QVERIFY2(
                here.first().value(column).toString() == there.first().value(column).toString(),
                qPrintable(QStringLiteral("%1: %2 here, %3 there")
                               .arg(column, here.first().value(column).toString(),
                                    there.first().value(column).toString())));
        }
    }

    // The first backlog page after this device's restart is lost, so it misses a sale; the next
    // sale comes live. Both devices fetch the missed one as soon as the live one shows the hole,
    // and its older count (39) never replaces the newer one (38): the stock is the server's on
    // both, and so after a reconnect, which brings the whole backlog again.
    void lateSaleNeverSetsStockBack() {
        QVERIFY(_devices->dropThisLink());
        const qint64 missed =
            server().addMissedBroadcast(TwoDevices::kStore, otherDeviceSale(1, 39, 901));
        server().setBacklogOnConnect(false);
        QVERIFY(_devices->reopenThisLink());
        const qint64 live =
            server().injectBroadcast(TwoDevices::kStore, otherDeviceSale(1, 38, 902));
        server().setStoreStock(TwoDevices::kStore, {{kCoffee, 38}});

        QVERIFY(_devices->waitAppliedHere(live));
        QVERIFY2(_devices->waitAppliedHere(missed), "the missed sale was never fetched");
        QCOMPARE(hereStock(), 38.0);
        QCOMPARE(salesHere("901, 902"), 2);
        QVERIFY(_devices->waitAppliedOnOther(missed));
        QVERIFY(_devices->waitAppliedOnOther(live));
        QTRY_COMPARE(otherStock(), 38.0);
        QCOMPARE(_devices->otherValue(QStringLiteral(
                     "SELECT COUNT(*) FROM StoreMainInvoices WHERE id IN (901, 902)")),
                 QStringLiteral("2"));

        // A reconnect replays the whole backlog: nothing in it is older than what is held.
        server().setBacklogOnConnect(true);
        QVERIFY(_devices->dropThisLink());
        QVERIFY(_devices->reopenThisLink());
        const qint64 after =
            server().injectBroadcast(TwoDevices::kStore, otherDeviceSale(1, 37, 903));
        QVERIFY(_devices->waitAppliedHere(after));
        QCOMPARE(hereStock(), 37.0);
    }

    // A late count never goes back, in whatever order the backlog brings a product's counts:
    // a retried apply of an older entry after a newer one leaves the newer count.
    void olderCountNeverReplacesNewer_data() {
        QTest::addColumn<QList<int>>("order");  // positions of the three sales, as applied
        QTest::newRow("in order") << QList<int>{0, 1, 2};
        QTest::newRow("newest first") << QList<int>{2, 0, 1};
        QTest::newRow("middle last") << QList<int>{0, 2, 1};
    }
    void olderCountNeverReplacesNewer() {
        QFETCH(QList<int>, order);
        QVERIFY(_devices->dropThisLink());
        for (int i = 0; i < 3; ++i) {
            server().addMissedBroadcast(TwoDevices::kStore,
                                        otherDeviceSale(1, kStart - 1 - i, 910 + i));
        }
        const QList<TestServer::BacklogEntry> stored =
            server().storedBroadcasts(TwoDevices::kStore);
        server().setBacklogOnConnect(false);
        QVERIFY(_devices->reopenThisLink());
        // Each entry in a page of its own, in the order of the row, with no more to come.
        for (const int position : order) {
            const TestServer::BacklogEntry entry = stored.at(stored.size() - 3 + position);
            server().sendBacklogFrame(TwoDevices::kStore, {entry}, false);
            QVERIFY(_devices->waitAppliedHere(entry.id));
        }
        QCOMPARE(hereStock(), kStart - 3);
        QCOMPARE(salesHere("910, 911, 912"), 3);
    }

    // While the link stays open, the answer to a request for the next backlog page is lost:
    // the page is asked for again and every missed sale arrives.
    void lostBacklogPageIsAskedAgain() {
        QVERIFY(_devices->dropThisLink());
        QList<qint64> missed;
        for (int i = 0; i < 3; ++i) {
            missed << server().addMissedBroadcast(TwoDevices::kStore,
                                                  otherDeviceSale(1, kStart - 1 - i, 920 + i));
        }
        server().setBatchSize(1);
        server().loseBacklogAnswers(1);
        QVERIFY(_devices->reopenThisLink());
        LinkTimings timings;
        timings.heartbeatMs = 3'600'000;
        timings.retryDelayMs = 20;
        timings.backlogHoldMs = 200;
        desktopLink()->setTimings(timings);

        for (const qint64 number : missed) {
            QVERIFY2(_devices->waitAppliedHere(number), qPrintable(QString::number(number)));
        }
        QCOMPARE(hereStock(), kStart - 3);
        QCOMPARE(salesHere("920, 921, 922"), 3);
        QVERIFY(desktopLink()->desktopSocketConnected());
    }

    // A counter sale whose answer comes after the counter gave up waiting: its offline copy
    // here and the other device's copy (applied by a machine whose clock reads another day)
    // hold the same date and time text, the moment the sale was confirmed.
    void saleTimeIsFixedAtConfirmation() {
        FakeClock clock(QDateTime(QDate(2025, 3, 7), QTime(14, 21, 11)));
        Clock::pin(&clock);
        server().setAnswerDelay(QStringLiteral("addMainOrder"), 1500);
        sell(1, 300);
        QCOMPARE(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(), 1);
        // The answer registers the offline copy under the server's id.
        QTRY_COMPARE_WITH_TIMEOUT(
            DB::instance()
                .selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE "
                                            "isRegistered = 1"))
                .toInt(),
            1, 10000);
        const qint64 number = server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(_devices->waitAppliedOnOther(number));

        const QString sale =
            QStringLiteral("SELECT date || ' ' || time FROM StoreMainInvoices WHERE isRegistered");
        QCOMPARE(DB::instance().selectValue(sale).toString(),
                 QStringLiteral("2025-03-07 14:21:11"));
        QCOMPARE(_devices->otherValue(sale), QStringLiteral("2025-03-07 14:21:11"));
    }
};

QTEST_MAIN(StockTwoDevicesTest)
#include "stock_two_devices_test.moc"
