#include "db/db.h"
#include "support/two_devices.h"

#include <QWebSocket>
#include <QtTest>

#include <memory>
#include <vector>

// This device and the real program as a second device of the same store: a change sent here as
// a screen sends it lands in the other program's database, with the same values.
class TwoDevicesProcessTest : public QObject {
    Q_OBJECT
private slots:
    void productAddedHereAppearsOnTheOtherDevice() {
        TwoDevices devices;
        QVERIFY2(devices.start(), qPrintable(devices.error()));

        // The add-product form's message: every value a text but the properties.
        const QVariantMap message{
            {"type", "addStoreProduct"},
            {"name", "چای سبز"},
            {"price", "15000"},
            {"productionPrice", "12000"},
            {"count", "2.5"},
            {"unit", "کیلو"},
            {"expired", "2026/05/01"},
            {"serial", "6260001234567"},
            {"category", "نوشیدنی"},
            {"off", "5"},
            {"hasMainImage", "false"},
            {"mainImageUrl", ""},
            {"image_base64", ""},
            {"image_filename", ""},
            {"items", QVariantMap{{"برند", "گلستان"}}},
        };
        const qint64 number = devices.send(message);
        QVERIFY(number > 0);
        QVERIFY(devices.waitAppliedHere(number));
        QVERIFY2(devices.waitAppliedOnOther(number), qPrintable(devices.otherOutput()));

        const QString query = QStringLiteral("SELECT * FROM StoreProducts WHERE kID = ?");
        const QList<QVariantMap> here = DB::instance().selectRows(query, {"6260001234567"});
        bool ok = false;
        const QList<QVariantMap> there = devices.otherRows(query, {"6260001234567"}, &ok);
        QVERIFY(ok);
        QCOMPARE(here.size(), 1);
        QCOMPARE(there.size(), 1);
        // Every column as text: both files hold the same row.
        for (auto it = here.first().cbegin(); it != here.first().cend(); ++it) {
            QVERIFY2(there.first().contains(it.key()), qPrintable(it.key()));
            QCOMPARE(there.first().value(it.key()).toString(), it.value().toString());
        }
        const QVariantMap row = there.first();
        QCOMPARE(row.value("name").toString(), QString("چای سبز"));
        QCOMPARE(row.value("price").toLongLong(), 15000);
        QCOMPARE(row.value("productionPrice").toLongLong(), 12000);
        QCOMPARE(row.value("count").toDouble(), 2.5);
        QCOMPARE(row.value("unit").toString(), QString("کیلو"));
        QCOMPARE(row.value("expired").toString(), QString("2026/05/01"));
        QCOMPARE(row.value("category").toString(), QString("نوشیدنی"));
        QCOMPARE(row.value("off").toLongLong(), 5);
        QVERIFY(devices.otherRunning());
    }

    // The double cuts the store's links as a server restart does: every device of the store loses
    // its link, however many there are, and each reads what it missed once it is back. Many bare
    // links stand beside the two devices, so the double keeps enough of them to lose one as it
    // goes through them.
    void cuttingTheStoreLinksReachesEveryDevice_data() {
        QTest::addColumn<bool>("withHandshake");
        QTest::newRow("closed") << true;
        QTest::newRow("dropped") << false;
    }
    void cuttingTheStoreLinksReachesEveryDevice() {
        QFETCH(bool, withHandshake);
        TwoDevices devices;
        QVERIFY2(devices.start(), qPrintable(devices.error()));
        TestServer& server = devices.server();

        constexpr int kBareLinks = 40;
        const QUrl address(QStringLiteral("ws://127.0.0.1:%1/ws/main/%2/%2/1/%3/")
                               .arg(server.port())
                               .arg(TwoDevices::kStore)
                               .arg(TwoDevices::kCode));
        std::vector<std::unique_ptr<QWebSocket>> bare;
        for (int i = 0; i < kBareLinks; ++i) {
            bare.push_back(std::make_unique<QWebSocket>());
            bare.back()->open(address);
        }
        const auto bareOpen = [&] {
            return std::count_if(bare.cbegin(), bare.cend(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        };
        QVERIFY(QTest::qWaitFor([&] { return bareOpen() == kBareLinks; }, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(server.openLinkCount(TwoDevices::kStore), kBareLinks + 2, 20000);

        const qint64 missed =
            server.addMissedBroadcast(TwoDevices::kStore, {{"type", "addStoreProduct"},
                                                           {"deviceId", "WIN_Third_tester"},
                                                           {"productId", 501},
                                                           {"name", "دمنوش"},
                                                           {"price", "9000"},
                                                           {"productionPrice", "7000"},
                                                           {"count", "4"},
                                                           {"unitName", "عدد"},
                                                           {"expiredDate", ""},
                                                           {"serial", "6260009876543"},
                                                           {"category", "نوشیدنی"},
                                                           {"off", 0},
                                                           {"items", QVariantMap{}}});
        if (withHandshake) {
            server.closeLinks(TwoDevices::kStore);
        } else {
            server.abortLinks(TwoDevices::kStore);
        }
        QVERIFY2(QTest::qWaitFor([&] { return bareOpen() == 0; }, 20000),
                 qPrintable(QStringLiteral("%1 links still open").arg(bareOpen())));
        QVERIFY(devices.waitAppliedHere(missed, 30000));
        QVERIFY2(devices.waitAppliedOnOther(missed), qPrintable(devices.otherOutput()));
        QCOMPARE(devices.otherValue(
                     QStringLiteral("SELECT name FROM StoreProducts WHERE kID = '6260009876543'")),
                 QStringLiteral("دمنوش"));
    }
};

QTEST_MAIN(TwoDevicesProcessTest)
#include "two_devices_process_test.moc"
