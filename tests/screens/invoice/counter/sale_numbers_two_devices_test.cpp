#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "screens/home/home_connection_check.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "services/searched_barcode_state.h"
#include "support/bare_link_device.h"
#include "support/broadcast_fixture.h"
#include "support/double_form_post.h"
#include "support/two_devices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

// Each device of a store numbers its sales under the code the server gave it. Two devices sell
// at the same moment (neither has seen the other's sale when it numbers its own): both take the
// next number of their own code, and no invoice number ("<code>-<number>", as the invoice shows
// it) stands on two sales. A third device that starts later gets a code of its own too.

namespace {

const QString kThirdDevice = QStringLiteral("WIN_ThirdDevice_tester");

// The number every invoice shows, on one device's rows.
QStringList invoiceNumbers(const QList<QVariantMap>& rows) {
    QStringList numbers;
    for (const QVariantMap& row : rows)
        numbers << row.value("deviceCode").toString() + QLatin1Char('-') +
                       row.value("seqId").toString();
    numbers.sort();
    return numbers;
}

}  // namespace

class SaleNumbersTwoDevicesTest : public QObject {
    Q_OBJECT
    ConnectingState _connection;

    // The home check a device runs when it starts, answered by the double.
    QJsonObject homeCheck(TestServer& server, const QString& deviceId) {
        return doublehttp::postForm(
            server, "apis/home",
            {{"code", TwoDevices::kCode}, {"phone", "09120000001"}, {"deviceId", deviceId}});
    }

private slots:
    void devicesSellingAtOnceNeverShareANumber() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            return SettingsStore(DB::instance()).updateOnlineApp(true) == WriteResult::Written &&
                   bfix::seedProduct(1, 50, 1500, 900, QStringLiteral("قهوه"));
        }),
                 qPrintable(devices.error()));
        devices.server().setStoreStock(TwoDevices::kStore, {{1, 50.0}});

        // The other device (the program) asked for its number as it started.
        const QString codeQuery = QStringLiteral("SELECT deviceCode FROM Users");
        QTRY_VERIFY_WITH_TIMEOUT(!devices.otherValue(codeQuery).isEmpty(), 30000);
        const QString otherCode = devices.otherValue(codeQuery);

        // This device runs the same check.
        HttpClient client;
        client.setBaseAddress([&devices] { return devices.server().baseAddress(); });
        HomePorts ports = defaultHomePorts(DB::instance());
        ports.http = [&client]() -> HttpClient& { return client; };
        bool checked = false;
        ports.sessionChecked = [&checked] { return checked; };
        ports.setSessionChecked = [&checked] { checked = true; };
        HomeConnectionCheck check(ports);
        QSignalSpy finished(&check, &HomeConnectionCheck::finished);
        check.run();
        QTRY_COMPARE(finished.count(), 1);
        const QString thisCode = constants::user().deviceCode.value_or(QString());
        QCOMPARE(DB::instance().selectValue(codeQuery).toString(), thisCode);

        // A third device, and the other one asking again.
        const QString thirdCode =
            homeCheck(devices.server(), kThirdDevice).value("deviceCode").toString();
        QCOMPARE(
            homeCheck(devices.server(), TwoDevices::kOtherDevice).value("deviceCode").toString(),
            otherCode);
        const QSet<QString> codes{thisCode, otherCode, thirdCode};
        QVERIFY2(codes.size() == 3 && !codes.contains(QString()),
                 qPrintable(QStringList(codes.values()).join(',')));
        for (const QString& code : codes)
            QVERIFY2(QRegularExpression("^DV[1-9][0-9]*$").match(code).hasMatch(),
                     qPrintable(code));

        // Both sell before either answer comes back: each numbers its sale from what it holds.
        devices.server().setEchoMode(TestServer::EchoMode::Withhold);
        StatisticsProvider statistics;
        CounterServices services;
        services.connection = &_connection;
        services.statistics = &statistics;
        services.responseTimeoutMs = 30000;
        _connection.setTextMain(ConnectingState::onlineText());
        SearchedBarcodeState counter(services);
        counter.getData();
        QVERIFY(counter.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        counter.approveFactor();
        QTRY_COMPARE(devices.server().withheldCount(), 1);

        // The other device's counter numbers its sale as this one does: the next number of its
        // own code in its own file (its sale comes through a link of the store in its name).
        const qint64 otherNext =
            devices
                .otherValue(QStringLiteral("SELECT COALESCE(MAX(CAST(seqId AS INTEGER)), 0) + 1 "
                                           "FROM StoreMainInvoices WHERE deviceCode = '%1'")
                                .arg(otherCode))
                .toLongLong();
        BareLinkDevice otherEntry;
        otherEntry.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/main/%2/%2/1/%3/")
                                        .arg(devices.server().port())
                                        .arg(TwoDevices::kStore)
                                        .arg(TwoDevices::kCode)));
        QTRY_COMPARE(otherEntry.socket.state(), QAbstractSocket::ConnectedState);
        otherEntry.send(
            {{"type", "addMainOrder"},
             {"payId", "OTHER-1"},
             {"allOrders",
              QVariantList{QVariantMap{
                  {"productId", 1}, {"count", 1}, {"basePrice", 1500}, {"name", "قهوه"}}}},
             {"off", 0},
             {"clubOff", 0},
             {"user", ""},
             {"hasDept", false},
             {"debt", 0},
             {"deviceId", TwoDevices::kOtherDevice},
             {"deviceCode", otherCode},
             {"newSeqId", otherNext},
             {"turn", 0}});
        QTRY_COMPARE(devices.server().withheldCount(), 2);
        devices.server().setEchoMode(TestServer::EchoMode::Normal);
        devices.server().releaseWithheld();
        QTRY_VERIFY_WITH_TIMEOUT(counter.isPrinting(), 10000);
        counter.printSheetClosed();

        const qint64 last = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedHere(last));
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));
        const QString query =
            QStringLiteral("SELECT deviceCode, seqId FROM StoreMainInvoices ORDER BY id");
        const QStringList here = invoiceNumbers(DB::instance().selectRows(query));
        bool ok = false;
        const QStringList there = invoiceNumbers(devices.otherRows(query, {}, &ok));
        QVERIFY(ok);
        QCOMPARE(here, there);
        QCOMPARE(here.size(), 2);
        QVERIFY2(here.first() != here.last(), qPrintable(here.join(',')));
        QVERIFY2(here.contains(thisCode + "-1") && here.contains(otherCode + "-1"),
                 qPrintable(here.join(',')));
        _connection.setTextMain(ConnectingState::connectingText());
        constants::clearUser();
    }
};

QTEST_MAIN(SaleNumbersTwoDevicesTest)
#include "sale_numbers_two_devices_test.moc"
