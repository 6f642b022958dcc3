#include "db/account_store.h"
#include "db/db.h"
#include "db/kept_sales_store.h"
#include "db/product_store.h"
#include "db/sqlite_row_writer.h"
#include "services/counter_sale_records.h"
#include "services/counter_sent_sale.h"
#include "services/init_rows.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

// A sale kept offline when its store was signed out, which the server registered before the
// store signed in again (its answer came too late for this device): the download brings the
// registered sale, without the pay id the kept copy holds. Putting the kept copy back would
// count the sale twice and take its stock a second time.

namespace {

constexpr qint64 kStore = 42;
constexpr qint64 kCoffee = 1;

userModel account() {
    userModel user;
    user.id = kStore;
    user.userName = QStringLiteral("09121234567");
    user.userCode = QStringLiteral("c0de");
    user.name = QStringLiteral("کافه نارنج");
    user.deviceNumber = 1;
    user.deviceCode = QStringLiteral("D1");
    return user;
}

// Two coffees, number 5 of device D1, kept offline as the counter keeps a sale it sent.
bool keepOfflineSale() {
    CounterSentSale sale;
    sale.lines = {QVariantMap{{"productId", kCoffee}, {"basePrice", 1500}, {"count", 2}}};
    sale.linesText = QStringLiteral(R"([{"productId":1,"basePrice":1500,"count":2}])");
    sale.seqId = 5;
    sale.deviceCode = QStringLiteral("D1");
    sale.turn = 3;
    sale.payId = QStringLiteral("D1-PAY-5");
    sale.date = QStringLiteral("2025-03-07");
    sale.time = QStringLiteral("10:00:00");
    return CounterSaleRecords::storeOffline(sale, QDateTime(QDate(2025, 3, 7), QTime(10, 0)))
        .written;
}

// A registered sale as the first download writes it: the server's row through the download's
// own converter and writer.
bool downloadSale(const QString& device, qint64 seqId, double count) {
    const QJsonObject row{
        {"id", 1017},
        {"seqId", seqId},
        {"turn", 3},
        {"off", 0},
        {"clubOff", 0},
        {"name", ""},
        {"date", "2025-03-07"},
        {"time", "10:00:00"},
        {"orders",
         QJsonArray{QJsonObject{{"productId", kCoffee}, {"basePrice", 1500}, {"count", count}}}},
        {"debt", 0},
        {"hasDebt", false},
        {"paymentItems", QJsonObject()},
        {"device", device}};
    initrows::RowContext context;
    context.today = QDate(2025, 3, 7);
    const QVariantList values = initrows::convert(QStringLiteral("invoices"), row, context);
    return DB::instance().exec(
        SqliteRowWriter::insertOrReplace(QStringLiteral("StoreMainInvoices"),
                                         initrows::columnsOf(QStringLiteral("invoices"))),
        values);
}

}  // namespace

class KeptSaleRegisteredTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("kept-sale-registered"))));
    }
    void cleanup() { DB::instance().close(); }

    void keptSaleTheStoreHoldsIsDropped_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<qint64>("seqId");
        QTest::addColumn<double>("count");
        QTest::addColumn<bool>("held");
        QTest::newRow("the kept sale, registered") << "D1" << qint64(5) << 2.0 << true;
        QTest::newRow("another device's sale of that number") << "D2" << qint64(5) << 2.0 << false;
        QTest::newRow("another sale of this device") << "D1" << qint64(6) << 2.0 << false;
        QTest::newRow("a sale of that number with other lines")
            << "D1" << qint64(5) << 3.0 << false;
    }
    void keptSaleTheStoreHoldsIsDropped() {
        QFETCH(QString, device);
        QFETCH(qint64, seqId);
        QFETCH(double, count);
        QFETCH(bool, held);
        DB& db = DB::instance();
        QVERIFY(AccountStore(db).insertUser(account()));
        QVERIFY(bfix::seedProduct(kCoffee, 10));
        QVERIFY(keepOfflineSale());
        QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Keep));

        // Signed in again: the download's stock counts every sale the server holds.
        QVERIFY(AccountStore(db).insertUser(account()));
        const double serverStock = 10 - count;
        QVERIFY(bfix::seedProduct(kCoffee, serverStock));
        QVERIFY(downloadSale(device, seqId, count));
        QVERIFY(KeptSalesStore(db).restoreFor(kStore));

        const QString sales = QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices");
        const QString unsent =
            QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0");
        QCOMPARE(db.selectValue(sales).toInt(), held ? 1 : 2);
        QCOMPARE(db.selectValue(unsent).toInt(), held ? 0 : 1);
        QCOMPARE(*ProductStore(db).getProductCount(kCoffee), held ? serverStock : serverStock - 2);
        QCOMPARE(KeptSalesStore(db).unreadOf(kStore).value, 0);
    }
};

QTEST_MAIN(KeptSaleRegisteredTest)
#include "kept_sale_registered_test.moc"
