/*
 * Applies short lists of JSON broadcasts through a BroadcastHandler to a real database and
 * compares one product's prices, previous prices and stock with an expected string. Each data row
 * lists its broadcasts in the order they are applied, while temporaryId 10 or 11 says which is
 * older, so most rows apply 11 first. init() opens a fresh database with one seeded product for
 * every row, and the clock it hands to the shared DB has to be taken back in cleanup().
 */
#include <QtTest>

#include "bus/event_outlet.h"
#include "db/db.h"
#include "link/broadcast_handler.h"
#include "link/db_link_database.h"
#include "platform/clock.h"
#include "support/broadcast_fixture.h"

// A product's prices follow the server's running numbers as its stock count does: broadcasts
// that set a product's prices, applied out of order (a live broadcast ahead of the backlog, a
// missed page fetched later), leave the prices and previous prices of the newest one; a late
// broadcast still writes the prices when nothing newer set them.
namespace {

// The handler needs an outlet, but these tests judge only the database, so events are dropped.
struct RecordingOutlet : EventOutlet {
    void invoke(const QString&, const QVariantMap&) override {}
};

// Stock raised by hand: 10 → 11,000 / 8,500 and 12 units; 11 → 12,000 / 9,000 and 15 units.
QString raise(int number, qint64 sale, qint64 production, int count) {
    // arg() fills the lowest-numbered marker still left, so the number goes in first although %1
    // stands last in the text. raise(10, 11000, 8500, 12) gives newSalePrice 11000,
    // newProductionPrice 8500, newCount 12 and temporaryId 10.
    return QString(
               "{\"message\":\"editStoreProductCount\",\"storeProductId\":1,"
               "\"changeType\":\"add\",\"newSalePrice\":%2,\"newProductionPrice\":%3,"
               "\"newCount\":%4,\"temporaryId\":%1}")
        .arg(number)
        .arg(sale)
        .arg(production)
        .arg(count);
}

// "Older" and "newer" refer to the running number, not to the order in which a row applies them.
const QString kOlderRaise = raise(10, 11000, 8500, 12);
const QString kNewerRaise = raise(11, 12000, 9000, 15);

}  // namespace

class BroadcastPriceOrderTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};

private slots:
    // Runs before each data row, so every row starts from product 1 at 10,000 / 8,000. These are
    // the previous prices a row expects when just one price change took effect.
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("broadcast_price_order")));
        DB::instance().setClock(&_clock);
        QVERIFY(bfix::seedProduct(1, 10, 10000, 8000));
    }
    // DB is a shared instance that outlives this test object, so it must not keep a pointer to the
    // _clock member.
    void cleanup() { DB::instance().setClock(nullptr); }

    void pricesOfTheNewestBroadcastStay_data() {
        QTest::addColumn<QStringList>("applied");
        // price | previous price | buy price | previous buy price | stock
        QTest::addColumn<QString>("product");

        // The plain case for comparison: each raise moves the current price to the previous one,
        // 10,000 to 11,000 to 12,000, which leaves 11,000 and 8,500 as previous prices.
        QTest::newRow("two raises in order")
            << QStringList{kOlderRaise, kNewerRaise} << "12000|11000|9000|8500|15";
        // The newer raise found 10,000 / 8,000 and keeps those as previous prices. The late one
        // changes nothing, neither the prices nor the 15 units, so the previous price is not the
        // 11,000 of the row above.
        QTest::newRow("the older raise after the newer")
            << QStringList{kNewerRaise, kOlderRaise} << "12000|10000|9000|8000|15";
        // The rule holds across kinds: a production with number 11 blocks the late raise just as
        // another raise would.
        QTest::newRow("the older raise after a newer production")
            << QStringList{"{\"message\":\"editStoreProductCountByFormula\",\"storeProductId\":1,"
                           "\"changeType\":\"add\",\"newSalePrice\":12000,\"newProductionPrice\":"
                           "9000,\"newCount\":15,\"initProducts\":[],\"temporaryId\":11}",
                           kOlderRaise}
            << "12000|10000|9000|8000|15";
        // The edit sets prices but no count, so the late raise loses its prices and still sets 12
        // units. Prices and stock are therefore ordered separately.
        QTest::newRow("the older raise after a newer product edit")
            << QStringList{"{\"message\":\"updateStoreProduct\",\"productId\":1,\"name\":\"\","
                           "\"category\":\"\",\"off\":\"\",\"price\":12000,\"productionPrice\":"
                           "9000,\"serial\":\"\",\"unitName\":\"\",\"productImage\":\"\","
                           "\"expiredDate\":\"\",\"temporaryId\":11}",
                           kOlderRaise}
            << "12000|10000|9000|8000|12";
        // Here the prices sit in the lines of allLogs rather than at the top level, and they must
        // hold off the late raise all the same.
        QTest::newRow("the older raise after a newer purchase")
            << QStringList{"{\"message\":\"addCheck\",\"checkId\":70,\"checkDate\":\"2025/3/9\","
                           "\"checkDescription\":\"d\",\"checkSerial\":\"s\",\"checkPrice\":0,"
                           "\"factorCode\":\"f\",\"providerId\":4,\"isPassed\":1,\"allLogs\":[{"
                           "\"productId\":1,\"count\":2,\"salePrice\":12000,\"productionPrice\":"
                           "9000}],\"temporaryId\":11}",
                           kOlderRaise}
            << "12000|10000|9000|8000|12";
        // The mirror case: now the product edit is the late one. It must not touch the prices, and
        // as it carries no count the 15 units stay.
        QTest::newRow("an older product edit after the newer raise")
            << QStringList{kNewerRaise,
                           "{\"message\":\"updateStoreProduct\",\"productId\":1,\"name\":\"\","
                           "\"category\":\"\",\"off\":\"\",\"price\":11000,\"productionPrice\":"
                           "8500,\"serial\":\"\",\"unitName\":\"\",\"productImage\":\"\","
                           "\"expiredDate\":\"\",\"temporaryId\":10}"}
            << "12000|10000|9000|8000|15";
        // A newer broadcast that set only the sale price leaves the late raise its buy price.
        QTest::newRow("the older raise after a newer edit of the sale price alone")
            << QStringList{"{\"message\":\"updateStoreProduct\",\"productId\":1,\"name\":\"\","
                           "\"category\":\"\",\"off\":\"\",\"price\":12000,\"productionPrice\":"
                           "\"\",\"serial\":\"\",\"unitName\":\"\",\"productImage\":\"\","
                           "\"expiredDate\":\"\",\"temporaryId\":11}",
                           kOlderRaise}
            << "12000|10000|8500|8000|12";
        // A bulk change moves no previous price (the seed's is 0).
        QTest::newRow("the older raise after a newer bulk change")
            << QStringList{"{\"message\":\"bulkIncreasePrice\",\"updatedProducts\":[{\"id\":1,"
                           "\"price\":12100}],\"temporaryId\":11}",
                           kOlderRaise}
            << "12100|0|8500|8000|12";
        // A late bulk change must leave both the price and the previous price of the newer raise
        // alone.
        QTest::newRow("an older bulk change after the newer raise")
            << QStringList{kNewerRaise,
                           "{\"message\":\"bulkIncreasePrice\",\"updatedProducts\":[{\"id\":1,"
                           "\"price\":11000}],\"temporaryId\":10}"}
            << "12000|10000|9000|8000|15";
        // A newer sale set only the count: the late raise's prices are still the newest ones.
        QTest::newRow("the older raise after a newer sale")
            << QStringList{"{\"message\":\"addMainOrder\",\"deviceId\":\"device-B\",\"invoiceId\":"
                           "501,\"off\":0,\"phone\":\"\",\"debt\":0,\"seqId\":3,\"turn\":3,\"allOrders\":[{"
                           "\"productId\":1,\"basePrice\":11000,\"count\":5}],"
                           "\"allNewProductCount\":[{\"productId\":1,\"count\":7}],"
                           "\"temporaryId\":11}",
                           kOlderRaise}
            << "11000|10000|8500|8000|7";
    }
    void pricesOfTheNewestBroadcastStay() {
        QFETCH(QStringList, applied);
        QFETCH(QString, product);
        DbLinkDatabase database;
        RecordingOutlet outlet;
        BroadcastHandler handler(database, outlet, bfix::kThisDevice);
        // Every broadcast must report Applied, including a late one whose prices are passed over:
        // being out of date is not a failure or a refusal.
        for (const QString& text : std::as_const(applied))
            QCOMPARE(handler._processSocketMessage(bfix::json(text)),
                     BroadcastHandler::Outcome::Applied);
        // Joining the columns in SQL checks all five values in one comparison. A NULL in any of
        // them would make the whole string NULL and fail the row. The '%g' prints a count stored
        // as 15.0 as 15.
        QCOMPARE(
            bfix::value(
                "SELECT price || '|' || pastPrice || '|' || productionPrice || '|' || "
                "pastProductionPrice || '|' || printf('%g', count) FROM StoreProducts WHERE id=1"),
            product);
    }
};

QTEST_GUILESS_MAIN(BroadcastPriceOrderTest)
#include "broadcast_price_order_test.moc"
