#include "db/db.h"
#include "support/broadcast_fixture.h"
#include "support/two_devices.h"

#include <QtTest>

// A device switched off (SIGKILL) while it applies a long backlog of sales in shared commits, with
// the sold lines of the sales it stored still to be worked out: once it runs again and the backlog
// is replayed, every sale is there exactly once, with its sold lines, the per-product totals and
// the stock as the server last gave it.

namespace {

constexpr int kSales = 1500;
constexpr qint64 kFirstInvoice = 10'000;
constexpr int kProducts = 3;
constexpr double kServerStart = 100'000;

// Sale i of a third device: one unit of product 1 + i % 3, the server's count after it.
QVariantMap thirdDeviceSale(int i) {
    const qint64 product = 1 + i % kProducts;
    return {{"message", "addMainOrder"},
            {"deviceId", "WIN_ThirdDevice_tester"},
            {"invoiceId", kFirstInvoice + i},
            {"off", 0},
            {"phone", ""},
            {"debt", 0},
            {"seqId", i + 1},
            {"deviceCode", "D3"},
            {"date", "2025-03-07"},
            {"time", "09:10"},
            {"allOrders",
             QVariantList{QVariantMap{
                 {"productId", product}, {"name", "کالا"}, {"basePrice", 1000}, {"count", 1}}}},
            {"allNewProductCount",
             QVariantList{QVariantMap{{"productId", product}, {"count", kServerStart - i}}}}};
}

qint64 countOn(TwoDevices& devices, const QString& sql) {
    bool ok = false;
    const QList<QVariantMap> rows = devices.otherRows(sql, {}, &ok);
    return ok && !rows.isEmpty() ? rows.first().values().first().toLongLong() : -1;
}

}  // namespace

class BurstCrashTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void killedMidBacklogReplaysEverySaleOnce() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            for (qint64 product = 1; product <= kProducts; ++product) {
                if (!bfix::seedProduct(product, kServerStart)) {
                    return false;
                }
            }
            return true;
        }),
                 qPrintable(devices.error()));

        // Sales the other device missed, all in one backlog frame when it connects again.
        devices.server().setBatchSize(kSales);
        QList<qint64> numbers;
        for (int i = 0; i < kSales; ++i) {
            numbers << devices.server().addMissedBroadcast(TwoDevices::kStore, thirdDeviceSale(i));
        }
        const QString applied =
            QStringLiteral("SELECT COUNT(*) FROM TemporaryData WHERE id BETWEEN %1 AND %2")
                .arg(numbers.first())
                .arg(numbers.last());
        QVERIFY2(devices.restartOther(), qPrintable(devices.error()));
        QVERIFY2(QTest::qWaitFor([&] { return countOn(devices, applied) > 0; }, 30000),
                 qPrintable(devices.otherOutput()));
        const qint64 beforeKill = countOn(devices, applied);
        const qint64 notedBeforeKill =
            countOn(devices, QStringLiteral("SELECT COUNT(*) FROM SoldLinesPending"));
        qInfo() << "sales applied before the kill:" << beforeKill << "of" << kSales
                << "with sold lines still to be worked out:" << notedBeforeKill;
        QVERIFY2(devices.restartOther(), qPrintable(devices.error()));
        if (beforeKill >= kSales) {
            QSKIP("the backlog was applied before the kill");
        }
        if (notedBeforeKill <= 0) {
            QSKIP("the sold lines were worked out before the kill");
        }

        QVERIFY2(devices.waitAppliedOnOther(numbers.last(), 60000),
                 qPrintable(devices.otherOutput()));
        QTRY_COMPARE_WITH_TIMEOUT(countOn(devices, applied), qint64(kSales), 30000);
        // Worked out once the writes pause.
        QTRY_COMPARE_WITH_TIMEOUT(
            countOn(devices, QStringLiteral("SELECT COUNT(*) FROM SoldLinesPending")), qint64(0),
            30000);
        const QString range =
            QStringLiteral(" BETWEEN %1 AND %2").arg(kFirstInvoice).arg(kFirstInvoice + kSales - 1);
        QCOMPARE(countOn(devices, "SELECT COUNT(*) FROM StoreMainInvoices WHERE id" + range),
                 qint64(kSales));
        QCOMPARE(countOn(devices, "SELECT COUNT(*) FROM SoldLines WHERE invoiceId" + range),
                 qint64(kSales));
        for (qint64 product = 1; product <= kProducts; ++product) {
            const int sold = kSales / kProducts + (product - 1 < kSales % kProducts ? 1 : 0);
            const int last = int(product - 1) + (sold - 1) * kProducts;
            QCOMPARE(countOn(devices, QStringLiteral("SELECT units FROM SoldProductTotals WHERE "
                                                     "productId = %1")
                                          .arg(product)),
                     qint64(sold));
            QCOMPARE(countOn(devices, QStringLiteral("SELECT CAST(count AS INTEGER) FROM "
                                                     "StoreProducts WHERE id = %1")
                                          .arg(product)),
                     qint64(kServerStart - last));
        }
        QVERIFY(devices.otherRunning());
    }
};

QTEST_MAIN(BurstCrashTwoDevicesTest)
#include "burst_crash_two_devices_test.moc"
