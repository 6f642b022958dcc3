#include "db/db.h"
#include "support/two_devices.h"

#include <QtTest>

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
};

QTEST_MAIN(TwoDevicesProcessTest)
#include "two_devices_process_test.moc"
