/*
 * Fills a fresh database with two products, two unsent sales, one registered sale and one
 * purchase, then applies broadcast messages to it as JSON text and reads the result back. The
 * table-driven test runs one broadcast per data row and compares both products' stored counts,
 * then the counts carried by the emitted events, with what the store holds. The other test applies
 * one uploaded sale twice, first as this device's own and then as another device's, and compares
 * the stored rows. Both rely on init() having rebuilt the database, because applying a message
 * changes it.
 */
#include <QtTest>

#include "db/db.h"
#include "support/broadcast_fixture.h"
#include "db/product_store.h"

// A broadcast that names a product's stock as the server counts it, applied while this device
// holds sales it has not sent: the device keeps the server's count less what those sales take,
// and the event says what it keeps. The answer to an upload counts that sale, so it is no
// longer taken off.

namespace {

// Two unsent sales here: 2 units of product 1 and 0.5 of product 1 and 3 of product 2.
const QStringList kUnsent{
    "INSERT INTO StoreMainInvoices (id, seqId, off, phone, paymentItems, date, time, allOrders, "
    "debt, hasDebt, finalPrice, remindPrice, isRegistered, deviceCode) VALUES (1765000000000001, "
    "'8', 0, '', 'PAY-1', '2025-03-07', '09:00:00', "
    "'[{\"count\":2.0,\"name\":\"a\",\"productId\":1,\"basePrice\":1500,\"off\":0,"
    "\"productionPrice\":900}]', 0, 0, 3000, 3000, 0, 'D1')",
    "INSERT INTO StoreMainInvoices (id, seqId, off, phone, paymentItems, date, time, allOrders, "
    "debt, hasDebt, finalPrice, remindPrice, isRegistered, deviceCode) VALUES (1765000000000002, "
    "'9', 0, '', 'PAY-2', '2025-03-07', '09:01:00', "
    "'[{\"count\":0.5,\"productId\":1,\"basePrice\":1500},{\"count\":\"3\",\"productId\":\"2\","
    "\"basePrice\":5000}]', 0, 0, 15750, 15750, 0, 'D1')",
    // A registered sale is counted by the server already.
    "INSERT INTO StoreMainInvoices (id, seqId, off, phone, paymentItems, date, time, allOrders, "
    "debt, hasDebt, finalPrice, remindPrice, isRegistered, deviceCode) VALUES (77, '7', 0, '', "
    "'{}', '2025-03-07', '08:00:00', '[{\"count\":9,\"productId\":1,\"basePrice\":1}]', 0, 0, 9, "
    "0, 1, 'D1')",
    "INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, description, date, "
    "checkType, allLogs, addedDate, isPassed) VALUES (70, 1, 0, '', '', '', '2025-03-07', 'main', "
    "'[]', '2025-03-07', 0)",
};

}  // namespace

class ServerStockTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the stock or sales an earlier one left.
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("server_stock")));
        // These counts are also the expected values for a product that a broadcast doesn't name:
        // 37.5 for product 1 and 7 for product 2. The sales below are inserted as plain SQL, which
        // leaves the counts alone.
        QVERIFY(bfix::seedProduct(1, 37.5));
        QVERIFY(bfix::seedProduct(2, 7, 5000));
        // The list also holds registered sale 77 and purchase 70, which the edit and delete
        // broadcasts refer to by id.
        for (const QString& sql : kUnsent) QVERIFY2(bfix::exec(sql), qPrintable(sql));
    }

    void serverCountLessUnsentSales_data() {
        QTest::addColumn<QString>("broadcast");
        QTest::addColumn<double>("product1");
        QTest::addColumn<double>("product2");
        // Unsent sales take 2 + 0.5 = 2.5 of product 1 and 3 of product 2, so 39 is kept as 36.5
        // and 9 as 6. The second count is a JSON string, so text numbers must be read too.
        const QString otherSale =
            "{\"message\":\"addMainOrder\",\"deviceId\":\"device-B\",\"invoiceId\":501,"
            "\"off\":0,\"phone\":\"\",\"debt\":0,\"allOrders\":[{\"productId\":1,\"count\":1,"
            "\"basePrice\":1500}],\"allNewProductCount\":[{\"productId\":1,\"count\":39},"
            "{\"productId\":2,\"count\":\"9\"}]}";
        QTest::newRow("another device's counter sale") << otherSale << 36.5 << 6.0;
        // The message has no payId to tie it to an unsent sale, so both stay taken off even though
        // the sender is this device. The QString copy is needed because replace() edits in place.
        QTest::newRow("own counter sale answered online")
            << QString(otherSale).replace("device-B", bfix::kThisDevice) << 36.5 << 6.0;
        // The payId "B-1" belongs to neither unsent sale here, so the full 2.5 and 3 still come
        // off.
        QTest::newRow("another device's upload")
            << QString(otherSale)
                   .replace("addMainOrder", "addPreMainInvoiceToMainInvoices")
                   .replace("\"invoiceId\":501", "\"invoiceId\":501,\"payId\":\"B-1\"")
            << 36.5 << 6.0;
        // 40 - 2.5 = 37.5; product 2 isn't named and keeps its 7.
        QTest::newRow("sale edited")
            << "{\"message\":\"editMainOrder\",\"invoiceId\":77,\"off\":0,\"phone\":\"\","
               "\"debt\":0,\"paymentItems\":{},\"allOrders\":[{\"productId\":1,\"count\":2,"
               "\"basePrice\":1}],\"allNewProductCount\":[{\"productId\":1,\"count\":40}]}"
            << 37.5 << 7.0;
        // 48 - 2.5 = 45.5 and 12 - 3 = 9.
        QTest::newRow("sale deleted")
            << "{\"message\":\"deleteMainStoreInvoice\",\"invoiceId\":77,\"productCount\":"
               "[{\"productId\":1,\"count\":48},{\"productId\":2,\"count\":12}]}"
            << 45.5 << 9.0;
        // Only product 2 is named: 4 - 3 = 1.
        QTest::newRow("purchase deleted")
            << "{\"message\":\"deleteCheck\",\"checkId\":70,\"newCount\":[{\"productId\":2,"
               "\"count\":4}]}"
            << 37.5 << 1.0;
        // newCount is the resulting count, not the amount removed, whatever changeType says: 30 -
        // 2.5 = 27.5.
        QTest::newRow("stock lowered by hand")
            << "{\"message\":\"editStoreProductCount\",\"storeProductId\":1,\"newCount\":30,"
               "\"changeType\":\"min\"}"
            << 27.5 << 7.0;
        // Here too newCount is a total: 20 - 3 = 17, with nothing added to the old 7.
        QTest::newRow("stock raised by hand")
            << "{\"message\":\"editStoreProductCount\",\"storeProductId\":2,\"newCount\":20,"
               "\"changeType\":\"add\",\"newSalePrice\":\"1\",\"newProductionPrice\":\"1\"}"
            << 37.5 << 17.0;
        // 50 - 2.5 = 47.5; initProducts is empty, so no raw material matters to this row.
        QTest::newRow("product made from its formula")
            << "{\"message\":\"editStoreProductCountByFormula\",\"storeProductId\":1,"
               "\"newCount\":50,\"changeType\":\"min\",\"initProducts\":[]}"
            << 47.5 << 7.0;
        // The upload of the first unsent sale: the server's count includes it (and a purchase
        // made meanwhile); the other unsent sale is still taken off.
        QTest::newRow("own upload answered")
            << "{\"message\":\"addPreMainInvoiceToMainInvoices\",\"deviceId\":\"device-A\","
               "\"invoiceId\":600,\"payId\":\"PAY-1\",\"seqId\":8,\"deviceCode\":\"D1\","
               "\"off\":0,\"phone\":\"\",\"debt\":0,\"allOrders\":[{\"count\":2.0,"
               "\"productId\":1,\"basePrice\":1500}],\"allNewProductCount\":[{\"productId\":1,"
               "\"count\":41},{\"productId\":2,\"count\":12}]}"
            << 40.5 << 9.0;
    }
    void serverCountLessUnsentSales() {
        QFETCH(QString, broadcast);
        QFETCH(double, product1);
        QFETCH(double, product2);
        const bfix::Applied applied = bfix::apply(bfix::json(broadcast));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), product1);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(2).value(), product2);
        // The product list follows the event: it carries what is kept.
        for (qsizetype i = 0; i < applied.events.size(); ++i) {
            // events and payloads are parallel lists, so index i gives the payload of the same
            // event.
            if (applied.events.at(i) != QLatin1String("changeProductCount"))
                continue;
            const QVariantMap p = applied.payloads.at(i);
            QCOMPARE(p.value("count").toDouble(),
                     ProductStore(DB::instance())
                         .getProductCount(p.value("productId").toLongLong())
                         .value());
        }
    }

    // The upload's answer gives the sender the figures every other device stores for the sale.
    void uploadedSaleTakesTheStoredFigures() {
        // %1 is the sending device and %2 the payId. The empty allNewProductCount keeps stock out
        // of this test.
        const QString upload =
            "{\"message\":\"addPreMainInvoiceToMainInvoices\",\"deviceId\":\"%1\","
            "\"invoiceId\":600,\"payId\":\"%2\",\"seqId\":8,\"deviceCode\":\"D1\",\"off\":0,"
            "\"phone\":\"\",\"debt\":0,\"allOrders\":[{\"count\":2.0,\"productId\":1,"
            "\"basePrice\":1500}],\"allNewProductCount\":[]}";
        // PAY-1 is the first unsent sale, stored under a local id; after the answer its figures
        // are read under the server's id, 600.
        QVERIFY(bfix::apply(bfix::json(upload.arg(bfix::kThisDevice, "PAY-1"))).ok);
        const QString figures =
            "SELECT finalPrice || '/' || remindPrice || '/' || isRegistered FROM "
            "StoreMainInvoices WHERE id = 600";
        const QString here = bfix::value(figures);
        // The first result is already saved in `here`. Emptying the table makes the next message
        // build row 600 from nothing instead of meeting the existing one.
        QVERIFY(bfix::exec("DELETE FROM StoreMainInvoices"));
        QVERIFY(bfix::apply(bfix::json(upload.arg("device-B", "B-9"))).ok);
        QCOMPARE(here, bfix::value(figures));
        // 2 × 1500 = 3000 is the final price, nothing remains to be paid, and the sale is
        // registered; before the answer the row had 3000 remaining and isRegistered 0. Fixed
        // figures also catch both paths being wrong in the same way.
        QCOMPARE(here, QString("3000/0/1"));
    }
};

QTEST_GUILESS_MAIN(ServerStockTest)
#include "server_stock_test.moc"
