#include <QtTest>

#include "db/db.h"
#include "support/broadcast_fixture.h"

#include <QHash>

// Every broadcast that changes a product's stored stock tells the screens through the one event
// "changeProductCount", with the count it stored: the counters and the home stock card show
// what the database holds, whichever branch changed it. The broadcasts are the fixture's sample
// of every kind, applied one after another as a working day applies them; each is a row.

namespace {

QHash<qint64, double> storedStock() {
    QHash<qint64, double> stock;
    for (const QVariantMap& row :
         DB::instance().selectRows(QStringLiteral("SELECT id, count FROM StoreProducts"))) {
        stock.insert(row.value("id").toLongLong(), row.value("count").toDouble());
    }
    return stock;
}

QString kindOf(const QVariantMap& broadcast) {
    return broadcast.value("message", broadcast.value("type")).toString();
}

}  // namespace

class StockChangeEventsTest : public QObject {
    Q_OBJECT

private slots:
    void everyStockChangeIsTold_data() {
        QTest::addColumn<int>("position");
        const QList<QVariantMap> samples = bfix::sampleBroadcasts();
        for (int i = 0; i < samples.size(); ++i) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(i).arg(kindOf(samples.at(i)))))
                << i;
        }
    }

    void everyStockChangeIsTold() {
        QFETCH(int, position);
        QVERIFY(bfix::openFresh(QStringLiteral("stock_change_events")));
        QVERIFY(bfix::seedStore());
        const QList<QVariantMap> samples = bfix::sampleBroadcasts();
        // The day so far.
        for (int i = 0; i < position; ++i) bfix::apply(samples.at(i));

        const QHash<qint64, double> before = storedStock();
        const bfix::Applied applied = bfix::apply(samples.at(position));
        const QHash<qint64, double> after = storedStock();

        // What the screens were told, product by product (the last word counts).
        QHash<qint64, double> told;
        for (qsizetype i = 0; i < applied.events.size(); ++i) {
            if (applied.events.at(i) == QLatin1String("changeProductCount")) {
                const QVariantMap& payload = applied.payloads.at(i);
                told.insert(payload.value("productId").toLongLong(),
                            payload.value("count").toDouble());
            }
        }
        QStringList untold;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const auto was = before.constFind(it.key());
            if (was == before.cend() || *was == it.value())
                continue;  // a new product, or a stock that did not change
            if (!told.contains(it.key()) || told.value(it.key()) != it.value())
                untold << QStringLiteral("product %1: %2 -> %3, told %4")
                              .arg(it.key())
                              .arg(*was)
                              .arg(it.value())
                              .arg(told.contains(it.key()) ? QString::number(told.value(it.key()))
                                                           : QStringLiteral("nothing"));
        }
        QVERIFY2(untold.isEmpty(), qPrintable(untold.join("; ")));
        // Nothing told that is not stored.
        for (auto it = told.cbegin(); it != told.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
    }

    // A table order checked out elsewhere, sold at other quantities than it reserved (1 of the 2
    // reserved). The device that held the order and one whose download came without it (its stock
    // already less the 2 reserved) both end at the server's count, which the sale names: the
    // device that never held the order cannot know what it reserved.
    void checkoutTakesTheServersCount_data() {
        QTest::addColumn<bool>("held");
        QTest::newRow("the order held here") << true;
        QTest::newRow("the order never held here") << false;
    }
    void checkoutTakesTheServersCount() {
        QFETCH(bool, held);
        QVERIFY(bfix::openFresh(QStringLiteral("stock_change_checkout")));
        QVERIFY(bfix::seedProduct(1, held ? 10 : 8));
        if (held) {
            const bfix::Applied placed = bfix::apply(bfix::json(
                R"({"message":"addOrder","invoiceId":12,"sender":"w","tableNumber":"5","turn":9,)"
                R"("orders":{"0":{"productId":1,"count":2,"addCount":2}}})"));
            QVERIFY2(placed.ok, qPrintable(placed.error));
            QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id = 1"), QString("8"));
        }
        const bfix::Applied sold = bfix::apply(bfix::json(
            R"({"message":"addOrderToInvoices","deviceId":"device-B","newInvoiceId":900,)"
            R"("invoiceId":12,"phone":"","userDbId":0,"newUserPhone":"0","newInvoiceOff":0,)"
            R"("debt":0,"sendFactor":false,"seqId":4,"turn":9,"deviceCode":"D2",)"
            R"("date":"2025-03-07","time":"12:30:00","allOrders":[{"count":1.0,"name":"x",)"
            R"("productId":1,"basePrice":9000,"off":0,"productionPrice":1}],)"
            R"("allNewProductCount":[{"productId":1,"count":9}]})"));
        QVERIFY2(sold.ok, qPrintable(sold.error));
        QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id = 1"), QString("9"));
        QCOMPARE(sold.payload("changeProductCount").value("count").toDouble(), 9.0);
        QCOMPARE(bfix::rowCount("StoreMainInvoices"), 1);
    }
};

QTEST_GUILESS_MAIN(StockChangeEventsTest)
#include "stock_change_events_test.moc"
