#include <QtTest>

#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "platform/clock.h"
#include "server/test_server.h"
#include "bus/safe_background_service.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "db/account_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

// Two devices of one store on the server double. The first is online while fifty broadcasts of
// every kind go out (some it sends itself, answered by the double; the rest come from elsewhere,
// with a few cut-off frames in between) and applies them live. The second was off the whole time
// and gets the same fifty as backlog, in batches. Both must end with the same store.
namespace {

const qint64 kStore = 7;  // the account row of bfix::seedStore()
const QString kCode = QStringLiteral("secret");

QString compact(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// The store as both devices must hold it: every replicated table and the queue settings.
QStringList normalisedDump() {
    QStringList lines = bfix::dump().split(u'\n');
    lines << QStringLiteral("Settings: ") +
                 bfix::value(QStringLiteral("SELECT currentTurn || '|' || turnResetTime || '|' || "
                                            "IFNULL(lastTurnResetDate, '') FROM Settings"));
    return lines;
}

// A device: its own database file, bus and link.
struct Device {
    SafeBackgroundService bus;
    DbLinkDatabase database;
    std::unique_ptr<ServerLink> link;
    std::unique_ptr<QSignalSpy> handled;

    Device(const QString& deviceId, const QString& siteApi) {
        link = std::make_unique<ServerLink>(bus, database, deviceId);
        link->setSiteApi([siteApi] { return siteApi; });
        LinkTimings timings;
        timings.heartbeatMs = 3'600'000;  // no ping during the test
        timings.retryDelayMs = 20;
        link->setTimings(timings);
        handled = std::make_unique<QSignalSpy>(link.get(), &ServerLink::frameHandled);
    }
};

}  // namespace

class BroadcastTwoDevicesTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};

private slots:
    void init() { DB::instance().setClock(&_clock); }
    void cleanup() {
        DB::instance().setClock(nullptr);
        DB::instance().close();
    }

    void liveAndBacklogDevicesEndEqual() {
        TestServer server;
        server.addAccount(kStore, kCode);
        QVERIFY(server.start());
        server.setNextTemporaryId(kStore, 100);
        server.setBatchSize(20);

        // Both devices start from the same download, which held everything before number 100.
        auto openDevice = [](const QString& name) {
            return DB::instance().open(testenv::freshDir(name)) && bfix::seedStore() &&
                   AccountStore(DB::instance()).upsertTemporaryData(99);
        };

        // ---- Device A, online ----
        QVERIFY(openDevice(QStringLiteral("two_devices_live")));
        QStringList liveDump;
        {
            Device a(bfix::kThisDevice, server.baseAddress());
            a.link->start();
            QTRY_VERIFY(a.link->desktopSocketConnected());
            QTRY_COMPARE(a.handled->count(), 1);  // the (empty) backlog frame of a new link

            // The change messages this device sends itself; the double gives them their ids.
            const QHash<int, QString> sentByA = {{0, QStringLiteral("invoiceId")},
                                                 {14, QStringLiteral("providerId")},
                                                 {34, QString()},
                                                 {40, QStringLiteral("id")}};
            // One broadcast per message here: no customer transactions booked beside them.
            server.setTransactionsBooked(kStore, false);
            const QList<QVariantMap> samples = bfix::sampleBroadcasts();
            int frames = 1;
            for (int i = 0; i < samples.size(); ++i) {
                QVariantMap sample = samples.at(i);
                if (i % 7 == 3) {
                    // A frame cut off on the way: dropped, and the next one still applies.
                    const QString text = compact(sample);
                    server.sendRawText(kStore, text.left(text.size() / 2));
                    ++frames;
                }
                if (sentByA.contains(i)) {
                    const QString kind = sample.take(QStringLiteral("message")).toString();
                    sample.remove(sentByA.value(i));
                    if (kind == QStringLiteral("storeEmployeeActionBroadcast")) {
                        sample.insert(QStringLiteral("type"),
                                      QStringLiteral("storeEmployeeAction"));
                        sample.remove(QStringLiteral("result"));
                    } else {
                        sample.insert(QStringLiteral("type"), kind);
                    }
                    sample.insert(QStringLiteral("deviceId"), bfix::kThisDevice);
                    a.bus.invoke(QStringLiteral("sendMessage"),
                                 {{QStringLiteral("message"), compact(sample)}});
                } else {
                    server.injectBroadcast(kStore, sample);
                }
                ++frames;
                QTRY_COMPARE(a.handled->count(), frames);
            }
            QCOMPARE(server.storedBroadcasts(kStore).size(), samples.size());
            // Every one of the fifty was applied live and recorded.
            for (qint64 number = 100; number < 150; ++number)
                QVERIFY2(a.database.wasApplied(number), qPrintable(QString::number(number)));
            liveDump = normalisedDump();
        }

        // The double's answers: the ids it gave the messages A sent.
        QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreMainInvoices WHERE id = 1000"), "1");
        QCOMPARE(bfix::value("SELECT name FROM StoreProviders WHERE id = 1001"), "bakery");
        QCOMPARE(bfix::value("SELECT name FROM StoreEmployees WHERE id = 1002"), "Reza");
        QCOMPARE(bfix::value("SELECT name || '/' || seqId FROM StoreUsers WHERE id = 1003"),
                 "Ali/42");

        // ---- Device B, off until now: everything arrives as backlog ----
        QVERIFY(openDevice(QStringLiteral("two_devices_backlog")));
        QVERIFY(normalisedDump() != liveDump);
        {
            Device b(QStringLiteral("device-B"), server.baseAddress());
            b.link->start();
            QTRY_VERIFY(b.link->desktopSocketConnected());
            QTRY_COMPARE(AccountStore(DB::instance()).getLastTemporaryDataId(), qint64(149));
            QTRY_VERIFY(!b.link->holdingLiveFrames());
            for (qint64 number = 100; number < 150; ++number)
                QVERIFY2(b.database.wasApplied(number), qPrintable(QString::number(number)));
            // It asked for the rest after each full batch.
            QVERIFY(server.receivedOfType(QStringLiteral("sync_request")).size() >= 2);
        }
        const QStringList backlogDump = normalisedDump();
        QCOMPARE(backlogDump.size(), liveDump.size());
        for (int i = 0; i < liveDump.size(); ++i) QCOMPARE(backlogDump.at(i), liveDump.at(i));
    }

    // An offline sale sent twice (the link dropped before the answer came): the double registers
    // its pay id once and answers both sends with the same id; the device keeps one sale.
    void offlineSaleSentTwiceRegisteredOnce() {
        TestServer server;
        server.addAccount(kStore, kCode);
        QVERIFY(server.start());
        server.setNextTemporaryId(kStore, 100);
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("two_devices_offline"))));
        QVERIFY(bfix::seedStore());
        QVERIFY(AccountStore(DB::instance()).upsertTemporaryData(99));
        QVERIFY(bfix::exec(
            "INSERT INTO StoreMainInvoices (id, seqId, off, phone, paymentItems, date, time, "
            "allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered, deviceCode) VALUES "
            "(123456, '8', 0, '', 'ABC-123456-1', '2025-03-07', '09:00', '[]', 0, 0, 700, 0, 0, "
            "'D1')"));

        Device a(bfix::kThisDevice, server.baseAddress());
        a.link->start();
        QTRY_VERIFY(a.link->desktopSocketConnected());
        QTRY_COMPARE(a.handled->count(), 1);
        const QString sale =
            "{\"type\":\"addPreMainInvoiceToMainInvoices\",\"deviceId\":\"device-A\","
            "\"payId\":\"ABC-123456-1\",\"seqId\":8,\"deviceCode\":\"D1\",\"off\":0,"
            "\"phone\":\"\",\"debt\":0,\"allOrders\":[{\"productId\":1,\"basePrice\":700,"
            "\"count\":1}]}";
        for (int send = 1; send <= 2; ++send) {
            a.bus.invoke(QStringLiteral("sendMessage"), {{QStringLiteral("message"), sale}});
            QTRY_COMPARE(a.handled->count(), 1 + send);
        }
        const auto stored = server.storedBroadcasts(kStore);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).data.value("invoiceId").toLongLong(), 1000);
        QCOMPARE(stored.at(1).data.value("invoiceId").toLongLong(), 1000);
        // The kept row took the server's id; no second row.
        QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreMainInvoices"), "4");
        QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreMainInvoices WHERE id = 123456"), "0");
        QCOMPARE(bfix::value("SELECT isRegistered || '/' || finalPrice || '/' || seqId FROM "
                             "StoreMainInvoices WHERE id = 1000"),
                 "1/700/8");
    }
};

QTEST_GUILESS_MAIN(BroadcastTwoDevicesTest)
#include "broadcast_two_devices_test.moc"
