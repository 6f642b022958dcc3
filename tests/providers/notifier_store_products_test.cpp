/*
 * Checks that the product list held in memory follows each product event: counts, prices,
 * purchases, new products, edits and deletions. Most tests call the on… handlers directly with the
 * event's map, so the result and the number of changed signals can be read at once. The last two
 * send events over the bus and wait for them; one of these also opens a database to show that
 * stored rows have the final word over what the event carried. The expected signal counts matter
 * as much as the values, since views redraw on them.
 */
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QtTest>

#include "providers/notifier_store_products.h"
#include "bus/safe_background_service.h"
#include "support/product_builder.h"
#include "support/broadcast_fixture.h"
#include "bus/bus_events.h"
#include "db/db.h"
#include "db/product_store.h"

namespace {
// The default price 11000 and cost 8000 come back throughout the tests as the expected "past"
// figures once a new price has been taken.
StoreProducts product(qint64 id, double count, qint64 price = 11000, qint64 cost = 8000) {
    return ProductBuilder(id).count(count).price(price).cost(cost);
}
}  // namespace

class NotifierStoreProductsTest : public QObject {
    Q_OBJECT
private slots:
    void changeProductCount_data() {
        QTest::addColumn<QVariant>("productId");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("notifications");
        QTest::newRow("whole number") << QVariant(5) << QVariant(7) << 7.0 << 1;
        QTest::newRow("real") << QVariant(5) << QVariant(2.25) << 2.25 << 1;
        QTest::newRow("numeric text") << QVariant(5) << QVariant("3.5") << 3.5 << 1;
        // Product 6 is not in the list and "x" is not a number. Both leave the held 10 as it is
        // and send no notice, so views are not redrawn for nothing.
        QTest::newRow("not held") << QVariant(6) << QVariant(7) << 10.0 << 0;
        QTest::newRow("not a number") << QVariant(5) << QVariant("x") << 10.0 << 0;
    }
    void changeProductCount() {
        QFETCH(QVariant, productId);
        QFETCH(QVariant, count);
        QFETCH(double, expected);
        QFETCH(int, notifications);
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(5, 10)});
        QSignalSpy spy(&holder, &NotifierStoreProducts::changed);
        // The count replaces the held one and is not added to it: 10 becomes 7, not 17.
        holder.onChangeProductCount({{"productId", productId}, {"count", count}});
        QCOMPARE(holder.productList()[0].count, expected);
        QCOMPARE(spy.count(), notifications);
    }

    // Changes made from outside the bus (sign-in emptying the list, stock given back by a removed
    // table order) notify too, so no view keeps showing a list that is gone.
    void directChangesNotify() {
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(5, 10), product(6, 1)});
        QSignalSpy spy(&holder, &NotifierStoreProducts::changed);
        // Returns whether the product is held. Product 6 goes from 1 to 3.5 with one notice, while
        // the unknown 7 gives false and sends none.
        QVERIFY(holder.addToCount(6, 2.5));
        QCOMPARE(holder.findProduct(6)->count, 3.5);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!holder.addToCount(7, 1));
        QCOMPARE(spy.count(), 1);
        holder.clear();
        QVERIFY(holder.productList().isEmpty());
        QCOMPARE(spy.count(), 2);
    }

    // The held count becomes the new stock, as the database's; prices move only when stock is
    // raised, with the previous prices kept.
    void editStoreProductCountFollowsTheDatabase_data() {
        QTest::addColumn<QString>("changeType");
        QTest::addColumn<QVariant>("newCount");
        QTest::addColumn<QVariant>("newSalePrice");
        QTest::addColumn<QVariant>("newProductionPrice");
        QTest::addColumn<double>("count");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("pastPrice");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<qint64>("pastCost");
        // "add" names the kind of change, but newCount is already the resulting stock: the held 10
        // becomes 13, not 23. The sale price moves from 11000 to 12000 and the cost from 8000 to
        // 9000, and the old figures go to the past fields.
        QTest::newRow("add sets stock and prices")
            << "add" << QVariant("13") << QVariant("12000") << QVariant("9000") << 13.0
            << qint64(12000) << qint64(11000) << qint64(9000) << qint64(8000);
        // When stock is lowered the prices are left out altogether. The 0 sent along must not
        // become the price, and the past fields stay at 0 because nothing was replaced.
        QTest::newRow("min sets stock only")
            << "min" << QVariant("7") << QVariant(0) << QVariant(0) << 7.0 << qint64(11000)
            << qint64(0) << qint64(8000) << qint64(0);
        QTest::newRow("min with empty prices")
            << "min" << QVariant(2.5) << QVariant("") << QVariant() << 2.5 << qint64(11000)
            << qint64(0) << qint64(8000) << qint64(0);
    }
    void editStoreProductCountFollowsTheDatabase() {
        QFETCH(QString, changeType);
        QFETCH(QVariant, newCount);
        QFETCH(QVariant, newSalePrice);
        QFETCH(QVariant, newProductionPrice);
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(5, 10)});
        QSignalSpy spy(&holder, &NotifierStoreProducts::changed);
        holder.onEditStoreProductCount({{"storeProductId", 5},
                                        {"newCount", newCount},
                                        {"changeType", changeType},
                                        {"newSalePrice", newSalePrice},
                                        {"newProductionPrice", newProductionPrice},
                                        {"check", true}});
        const StoreProducts& p = holder.productList()[0];
        QTEST(p.count, "count");
        QTEST(p.price, "price");
        QTEST(p.pastPrice, "pastPrice");
        QTEST(p.productionPrice, "cost");
        QTEST(p.pastProductionPrice, "pastCost");
        QCOMPARE(spy.count(), 1);
    }

    void purchaseApprovalsAddStockAndTakePrices() {
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(5, 10), product(6, 1)});
        QSignalSpy spy(&holder, &NotifierStoreProducts::changed);
        // Here the count is a purchased amount and is added: 10 + 5 = 15. Product 99 is not held
        // and is passed over without stopping the rest, and the whole list of lines gives a single
        // notice.
        holder.onAddCheckApprove(
            {{"allLogs",
              R"([{"productId":5,"count":"5","salePrice":12000,"productionPrice":9000},
                  {"productId":99,"count":"1","salePrice":1,"productionPrice":1}])"}});
        const StoreProducts& p = holder.productList()[0];
        QCOMPARE(p.count, 15.0);
        QCOMPARE(p.price, qint64(12000));
        QCOMPARE(p.pastPrice, qint64(11000));
        QCOMPARE(p.productionPrice, qint64(9000));
        QCOMPARE(p.pastProductionPrice, qint64(8000));
        QCOMPARE(spy.count(), 1);

        // An edited purchase: the old lines come off, the new ones go on.
        holder.onEditCheckApprove(
            {{"oldLogs", QVariantList{QVariantMap{{"productId", 6}, {"count", "4"}}}},
             {"allLogs",
              R"([{"productId":6,"count":"6","salePrice":500,"productionPrice":400}])"}});
        QCOMPARE(holder.productList()[1].count, 3.0);
        QCOMPARE(spy.count(), 2);

        // The header-only edit carries "items" alone: nothing changes, nobody is told.
        holder.onEditCheckApprove({{"items", QVariantList{}}});
        QCOMPARE(spy.count(), 2);

        // An unreadable count stops the listener without a notification.
        holder.onAddCheckApprove({{"allLogs", R"([{"productId":5,"count":"x"}])"}});
        QCOMPARE(spy.count(), 2);
        QCOMPARE(holder.productList()[0].count, 15.0);
    }

    void editDeleteCheckSetsCounts() {
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(5, 10), product(6, 1)});
        // These counts are final figures, so they are set and not added. Product 6 is named twice:
        // "2" is taken, and the unreadable "x" after it leaves that 2 in place.
        holder.onEditDeleteCheck(
            {{"newCount", QVariantList{QVariantMap{{"productId", 5}, {"count", 4.5}},
                                       QVariantMap{{"productId", 6}, {"count", "2"}},
                                       QVariantMap{{"productId", 6}, {"count", "x"}}}}});
        QCOMPARE(holder.productList()[0].count, 4.5);
        QCOMPARE(holder.productList()[1].count, 2.0);
    }

    // A product announced twice is held once, the newer copy in front.
    void repeatedNewProductIsReplacedById() {
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(1, 1), product(7, 3)});
        // Same id as the held product 7 but with another name and count, so the checks can tell
        // which copy survived. The list goes from 1, 7 to 7, 1, and the second announcement
        // changes nothing further.
        StoreProducts fresh = product(7, 9);
        fresh.name = QStringLiteral("تازه");
        holder.onAddNewStoreProduct({{"category", "x"}, {"product", fresh.toMap()}});
        holder.onAddNewStoreProduct({{"category", "x"}, {"product", fresh.toMap()}});
        QCOMPARE(holder.productList().size(), 2);
        QCOMPARE(holder.productList()[0].id, qint64(7));
        QCOMPARE(holder.productList()[0].name, QStringLiteral("تازه"));
        QCOMPARE(holder.productList()[1].id, qint64(1));
        // An event without a product must not add an empty entry.
        holder.onAddNewStoreProduct({{"category", "x"}});
        QCOMPARE(holder.productList().size(), 2);
    }

    void updateStoreProduct_data() {
        QTest::addColumn<QVariant>("expiredDate");
        QTest::addColumn<QString>("expired");
        // The expiry is held with slashes, so a full date is rewritten on the way in. Text that
        // does not make a full date, such as a year alone or nothing, leaves the old value.
        QTest::newRow("dashed date") << QVariant("2025-03-07") << "2025/03/07";
        QTest::newRow("year alone keeps the expiry") << QVariant("2025") << "old";
        QTest::newRow("empty keeps the expiry") << QVariant("") << "old";
    }
    void updateStoreProduct() {
        QFETCH(QVariant, expiredDate);
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        StoreProducts held = product(5, 10);
        held.expired = "old";
        holder.setProducts({held});
        QSignalSpy spy(&holder, &NotifierStoreProducts::changed);
        // An empty field means "leave as it is": the cost stays at 8000, while the price moves to
        // 12000 and 11000 becomes the past price. The serial is held in kID.
        holder.onUpdateStoreProduct({{"productId", 5},
                                     {"name", "نو"},
                                     {"price", 12000},
                                     {"productionPrice", ""},
                                     {"serial", "626"},
                                     {"expiredDate", expiredDate}});
        const StoreProducts& p = holder.productList()[0];
        QCOMPARE(p.name, QStringLiteral("نو"));
        QCOMPARE(p.price, qint64(12000));
        QCOMPARE(p.pastPrice, qint64(11000));
        QCOMPARE(p.productionPrice, qint64(8000));
        QCOMPARE(p.kID, QString("626"));
        QTEST(p.expired, "expired");
        QCOMPARE(spy.count(), 1);
    }

    // Deletions, bulk prices and serials reach the held copies too.
    void deletionsPricesAndSerials() {
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(1, 1), product(2, 2), product(3, 3), product(4, 4)});
        holder.onDeleteStoreProduct({{"productId", 1}});
        QCOMPARE(holder.productList().size(), 3);
        // A reply without "productIds" is a failed deletion, so all three remaining products stay.
        holder.onDeleteMultipleStoreProducts({{"error", "Error"}});
        QCOMPARE(holder.productList().size(), 3);
        // Ids may come as numbers or as text, and both 2 and "3" have to find their product.
        holder.onDeleteMultipleStoreProducts({{"productIds", QVariantList{2, "3"}}});
        QCOMPARE(holder.productList().size(), 1);
        QCOMPARE(holder.productList()[0].id, qint64(4));

        holder.onBulkIncreasePrice(
            {{"updatedProducts", QVariantList{QVariantMap{{"id", "4"}, {"price", "21000"}}}}});
        QCOMPARE(holder.productList()[0].price, qint64(21000));
        QCOMPARE(holder.productList()[0].pastPrice, qint64(0));  // the database keeps it too

        holder.onUpdateProductSerial({{"productId", 4}, {"serial", "123456"}});
        QCOMPARE(holder.productList()[0].kID, QString("123456"));
    }

    // A bulk change over the whole of a large catalogue: every named product follows, each id's
    // first held copy as a single look-up would find it.
    void bulkChangesOverALargeCatalogue() {
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        QList<StoreProducts> products;
        QVariantList prices;
        QVariantList deleted;
        // Each product gets its own new price, 20000 + id, so a price landing on the wrong product
        // would show. The even ids are also collected for deletion.
        for (int id = 1; id <= 50000; ++id) {
            products.append(product(id, 1));
            prices.append(QVariantMap{{"id", id}, {"price", 20000 + id}});
            if (id % 2 == 0)
                deleted.append(id);
        }
        products.append(product(7, 1));  // a second copy of 7 keeps its price
        holder.setProducts(products);
        QElapsedTimer timer;
        timer.start();
        holder.onBulkIncreasePrice({{"updatedProducts", prices}});
        holder.onDeleteMultipleStoreProducts({{"productIds", deleted}});
        // The time is only printed and not compared with a limit, so a slow machine does not fail
        // the test.
        qInfo() << "bulk price and delete over 50000 held products:" << timer.elapsed() << "ms";
        // 50000 products and the extra copy of 7, less the 25000 even ids, leave 25001. The odd
        // ids move up, so index 3 holds id 7 (1, 3, 5, 7) at 20007, while the second copy at the
        // end still has its first price.
        QCOMPARE(holder.productList().size(), 25001);
        QCOMPARE(holder.productList()[3].id, qint64(7));
        QCOMPARE(holder.productList()[3].price, qint64(20007));
        QCOMPARE(holder.productList().last().id, qint64(7));
        QCOMPARE(holder.productList().last().price, product(7, 1).price);
    }

    // The held copies are rebuilt from the stored rows after each product event: a purchase
    // edit whose line names a sale price of 1 leaves the product at the price the store kept,
    // not at 1 (the broadcast's line price is not the product's price).
    void eventsLeaveTheStoredFigures() {
        QVERIFY(bfix::openFresh(QStringLiteral("notifier_follows_store")));
        StoreProducts coffee = product(5, 10, 1500, 900);
        QVERIFY(ProductStore(DB::instance()).insertProduct(coffee));
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        // Product 8 is held but has no stored row, so there is nothing to rebuild it from.
        holder.setProducts({coffee, product(8, 1)});
        // The store after the edit: 3 more in stock, the sale price unchanged.
        QVERIFY(DB::instance().exec(
            QStringLiteral("UPDATE StoreProducts SET count = 13 WHERE id = 5")));
        // The event's lines alone also give 10 - 2 + 5 = 13, so the count cannot show where the
        // figures came from. The prices can: the line says 1 for both, and only the stored row
        // brings back 1500 and 900.
        bus.emitLocal(
            busevent::editCheckApprove,
            {{"oldLogs", QVariantList{QVariantMap{{"productId", 5}, {"count", "2"}}}},
             {"allLogs", R"([{"productId":5,"count":"5","salePrice":1,"productionPrice":1}])"}});
        QTRY_COMPARE(holder.findProduct(5)->count, 13.0);
        QCOMPARE(holder.findProduct(5)->price, qint64(1500));
        QCOMPARE(holder.findProduct(5)->productionPrice, qint64(900));
        // A product the store has no row for keeps what the event made of it.
        QCOMPARE(holder.findProduct(8)->price, product(8, 1).price);
        // The database is shared by the whole process and the other tests here work without one,
        // so it is not left open.
        DB::instance().close();
    }

    void followsTheBus() {
        SafeBackgroundService bus;
        NotifierStoreProducts holder(bus);
        holder.setProducts({product(5, 10), product(8, 1)});
        // Queued calls arrive in the order they were sent. Once the deletion is visible in the
        // list size, the count change before it has been handled too and can be compared directly.
        bus.emitLocal("changeProductCount", {{"productId", 5}, {"count", 4}});
        bus.emitLocal("approvedDeleteStoreProduct", {{"productId", 8}});
        QTRY_COMPARE(holder.productList().size(), 1);
        QCOMPARE(holder.productList()[0].count, 4.0);
    }
};

// The list and its events need no window, so a plain core application with an event loop is
// enough.
QTEST_GUILESS_MAIN(NotifierStoreProductsTest)
#include "notifier_store_products_test.moc"
