/*
 * Feeds price-changing messages to the server double's answerFor and checks the prices that
 * result. One memory map links the steps: rememberProducts fills it, answerFor updates it through
 * the context, and rowsNow reads it for a download. The data function supplies a change with two
 * expected prices, and the test function runs the whole chain on fresh memory for each row. The
 * order matters, because the second bulk answer is computed from whatever price the first message
 * left in memory.
 */
#include <QtTest>

#include "server/broadcast_answers.h"
#include "server/store_books.h"

#include <QJsonArray>
#include <QJsonObject>

// The double's catalogue keeps a product's price as every device stores it after each kind of
// price change, so the next bulk change starts from it: a cake at 45,000 is changed one way, then
// raised 12.5 % in bulk, and the bulk answer, the held price and a later download all give the
// hand figure.
namespace {

// The id is also written out as "3" in the held-price lookup and inside the JSON text row, so
// changing it here means changing both.
constexpr qint64 kCake = 3;

// Serves both as a row of its own and as the follow-up raise after each row's change. The value
// travels as text, so "12.5" has to be parsed with its fraction.
QVariantMap bulkPercent(const QString& value) {
    return {{"type", "bulkIncreasePrice"},
            {"increaseType", "percentage"},
            {"value", value},
            {"productIds", QVariantList{kCake}},
            {"deviceId", "WIN_A_tester"}};
}

// Prices are QVariant so that a row chooses what it sends; a sale price of 0 stands for a purchase
// that sets none.
QVariantMap purchaseLine(const QVariant& salePrice, const QVariant& productionPrice) {
    return {{"productId", kCake},     {"count", 2},
            {"productName", "کیک"},   {"productUnit", "عدد"},
            {"salePrice", salePrice}, {"productionPrice", productionPrice},
            {"newSerial", QVariant()}};
}

}  // namespace

class CataloguePricesAnswersTest : public QObject {
    Q_OBJECT

private slots:
    // Every afterBulk is worked out by hand from priceAfterChange, not from the opening 45000, so
    // a change that was answered but not held would fail.
    void everyPriceChangeIsTheBaseOfTheNext_data() {
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<qint64>("priceAfterChange");
        QTest::addColumn<qint64>("afterBulk");  // the change's price × 1.125, to the toman

        QTest::newRow("a purchase's new sale price")
            << QVariantMap{{"type", "addFactorCheck"},
                           {"selectedProviderId", "5"},
                           {"hasCheck", "0"},
                           {"allLogs", QVariantList{purchaseLine(46000, 31000)}}}
            << qint64(46000) << qint64(51750);
        // Here allLogs is one JSON string instead of a list, and salePrice is a string inside it;
        // the result must match the row above.
        QTest::newRow("a purchase's lines as text, the price as text")
            << QVariantMap{{"type", "addFactorCheck"},
                           {"selectedProviderId", "5"},
                           {"hasCheck", "1"},
                           {"allLogs",
                            R"([{"productId":3,"count":1,"salePrice":"46000","productionPrice":0}])"}}
            << qint64(46000) << qint64(51750);
        // The zero must not overwrite the held price: 45000 stays, and 45000 × 1.125 = 50625.
        QTest::newRow("a purchase without a sale price keeps the price")
            << QVariantMap{{"type", "addFactorCheck"},
                           {"selectedProviderId", "5"},
                           {"hasCheck", "0"},
                           {"allLogs", QVariantList{purchaseLine(0, 31000)}}}
            << qint64(45000) << qint64(50625);
        QTest::newRow("a product edit") << QVariantMap{{"type", "updateStoreProduct"},
                                                       {"id", kCake},
                                                       {"name", "کیک"},
                                                       {"salePrice", "47000"},
                                                       {"productionPrice", "30000"}}
                                        << qint64(47000) << qint64(52875);
        QTest::newRow("a stock raise with new prices")
            << QVariantMap{{"type", "editStoreProductCount"},
                           {"storeProductId", kCake},
                           {"changeType", "add"},
                           {"newCount", "1"},
                           {"newSalePrice", "48000"},
                           {"newProductionPrice", "31000"}}
            << qint64(48000) << qint64(54000);
        // A flat amount is added: 45000 + 1000 = 46000, then 46000 × 1.125 = 51750.
        QTest::newRow("a bulk change in toman") << QVariantMap{{"type", "bulkIncreasePrice"},
                                                               {"increaseType", "amount"},
                                                               {"value", "1000"},
                                                               {"productIds", QVariantList{kCake}}}
                                                << qint64(46000) << qint64(51750);
        // The one row where rounding shows: 45000 × 1.1 = 49500, and 49500 × 1.125 = 55687.5,
        // which goes up to 55688.
        QTest::newRow("a bulk change in percent")
            << bulkPercent("10") << qint64(49500) << qint64(55688);
    }

    void everyPriceChangeIsTheBaseOfTheNext() {
        QFETCH(QVariantMap, change);
        QFETCH(qint64, priceAfterChange);
        QFETCH(qint64, afterBulk);

        QVariantMap memory;
        // Passed again to rowsNow at the end, still at 45000, so the downloaded price can only be
        // right if it is taken from memory.
        const QVariantList opening{QVariantMap{{"id", kCake},
                                               {"name", "کیک"},
                                               {"price", 45000},
                                               {"productionPrice", 30000},
                                               {"count", 3}}};
        testserver::rememberProducts(memory, opening);
        testserver::AnswerContext context{7, memory};
        QVERIFY(!testserver::answerFor(change, context).isEmpty());
        // Read from memory itself, not from the answer: the context has to work on this map and
        // not on a copy. Products are keyed by their id as text.
        QCOMPARE(memory.value("products").toMap().value("3").toMap().value("price").toDouble(),
                 double(priceAfterChange));

        const QList<testserver::Outgoing> bulk =
            testserver::answerFor(bulkPercent("12.5"), context);
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(bulk.size(), 1);
        const QVariantList updated = bulk.first().broadcast.value("updatedProducts").toList();
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().toMap().value("price").toLongLong(), afterBulk);

        // A device signing in afterwards downloads the same price.
        const QJsonArray rows =
            testserver::rowsNow("products", QJsonArray::fromVariantList(opening), memory);
        QCOMPARE(rows.size(), 1);
        // Compared as a double, so a held 55687.5 would not pass for 55688.
        QCOMPARE(rows.first().toObject().value("price").toDouble(), double(afterBulk));
    }
};

QTEST_MAIN(CataloguePricesAnswersTest)
#include "catalogue_prices_answers_test.moc"
