/*
 * Checks the product list model, the store queries under it and the card texts, with a database
 * opened anew for each test. A test inserts products, and invoices where sales matter, then sets
 * an order, a search or the ranking on a ProductListModel and compares the ids it holds. Plain
 * orders and searches fill the first page before the setter returns, and fetchMore adds the later
 * pages just as directly. The best-sellers ranking instead arrives through a future, so its tests
 * let the event loop run before they look at the rows.
 */
#include "db/db.h"
#include "screens/store_products/product_card_texts.h"
#include "screens/store_products/product_list_model.h"
#include "support/invoice_builder.h"
#include "support/product_builder.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"

#include <QFutureInterface>
#include <QtTest>

#include <algorithm>

// The product list's rows: pages of fifty in every order (by key, not by offset), the literal
// name search, the best-sellers ranking and the card texts.
namespace {

// The unit is left empty because no test that uses this helper looks at it; the unit's part in the
// texts is covered by cardTexts.
StoreProducts product(qint64 id, const QString& name, qint64 price, double count, qint64 off) {
    return ProductBuilder(id).name(name).count(count).unit(QString()).price(price).off(off);
}

QList<qint64> idsOf(const ProductListModel& model) {
    return model.ids();
}

// Ends only once the model says there is nothing more, so a fetch that failed to clear that state
// would hang the test here rather than fail it.
void loadAll(ProductListModel& model) {
    while (model.canFetchMore()) {
        model.fetchMore();
    }
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared, pairs a slot with the one of the
// same name ending in _data, and calls init and cleanup around each data row too.
class ProductListTest : public QObject {
    Q_OBJECT
private slots:
    // The tests reuse small ids such as 1, 2 and 3 and compare whole id lists, so rows left by an
    // earlier test or data row would break them. If the open fails, Qt Test skips the test
    // function itself.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("product_list")))); }
    void cleanup() { DB::instance().close(); }

    // 137 products with many equal prices, counts, discounts and names: every order pages by key
    // to exactly the rows and order one ORDER BY gives, with no repeat and no gap.
    void everyOrderPagesLikeOneQuery_data() {
        QTest::addColumn<int>("order");
        // Walks the enum by value from 0 to NameDesc inclusive, so it relies on values without
        // gaps and on NameDesc being the last one. An order added after NameDesc would not be
        // tested until this bound moves.
        for (int i = 0; i <= int(ProductStore::ProductOrder::NameDesc); ++i) {
            QTest::newRow(qPrintable(ProductStore::productOrderText(ProductStore::ProductOrder(i))))
                << i;
        }
    }
    void everyOrderPagesLikeOneQuery() {
        QFETCH(int, order);
        DB& db = DB::instance();
        for (int i = 1; i <= 137; ++i) {
            // The remainders put ties across page ends. By rising price, 27 rows cost 0 and the
            // next 28 cost 1000, so the first page stops inside the second group, at row 50 of 55.
            // A key made of the price alone would then skip or repeat rows; the id has to settle
            // the tie.
            QVERIFY(
                ProductStore(db).insertProduct(product(i * 3, QStringLiteral("Item %1").arg(i % 7),
                                                       1000 * (i % 5), (i % 4) * 2.5, i % 3)));
        }
        // The limit of 1000 is well above the 137 rows, so this one query returns the whole order
        // and serves as the reference for the paged result.
        const auto expected =
            ProductStore(db).getProductsPaginated(1000, 0, ProductStore::ProductOrder(order));
        QCOMPARE(expected.size(), 137);
        ProductListModel model(DB::instance());
        model.setOrder(ProductStore::ProductOrder(order));
        // Setting the order has already loaded a page, without a call to reload. The remaining 87
        // rows come as 50 and 37, and the short page is what ends the paging.
        QCOMPARE(model.rowCount(), 50);
        loadAll(model);
        QList<qint64> want;
        for (const auto& p : expected) want.append(p.id);
        QCOMPARE(idsOf(model), want);
        QVERIFY(!model.hasMore());
    }

    // Exactly fifty rows: the first page leaves "more" set; the next read is empty and ends it.
    void exactlyFiftyRowsEndOnAnEmptyPage() {
        for (int i = 1; i <= 50; ++i) {
            QVERIFY(ProductStore(DB::instance())
                        .insertProduct(product(i, QStringLiteral("P%1").arg(i), 10, 1, 0)));
        }
        ProductListModel model(DB::instance());
        // No order or query is set here, so the first page has to be asked for by hand.
        model.reload();
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(model.hasMore());
        QVERIFY(model.canFetchMore());
        // The empty read must add no rows and must still clear both flags, or a view that keeps
        // asking while canFetchMore is true would never stop.
        model.fetchMore();
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(!model.hasMore());
        QVERIFY(!model.canFetchMore());
    }

    // A row deleted (or repriced) between two pages: the next page still follows on.
    void nextPageAfterTheLastRowWentStillFollowsOn() {
        for (int i = 1; i <= 120; ++i) {
            // The price equals the id, so rising price is also rising id and the first page ends
            // exactly at product 50.
            QVERIFY(ProductStore(DB::instance())
                        .insertProduct(product(i, QStringLiteral("P%1").arg(i), i, 1, 0)));
        }
        ProductListModel model(DB::instance());
        model.setOrder(ProductStore::ProductOrder::PriceAsc);
        QCOMPARE(model.ids().constLast(), 50);
        // Removes the very row the next page is keyed on. With an offset of 50, the rows left
        // would be 1 to 49, 51, 52 and so on, and the page would start at 52 and lose 51.
        QVERIFY(ProductStore(DB::instance()).deleteStoreProduct(50));
        model.fetchMore();
        // The model still holds the deleted row, as nothing told it to reload: 50 old rows plus 50
        // new ones, with 51 at index 50.
        QCOMPARE(model.rowCount(), 100);
        QCOMPARE(model.ids().at(50), 51);
    }

    // The search text is matched as itself; blanks only is no search.
    void searchMatchesLiterally_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("expected");
        // As a LIKE wildcard this would match all six products, and so would the underscore below;
        // one id in the result shows that the character was escaped.
        QTest::newRow("percent") << QStringLiteral("%") << QList<qint64>{2};
        QTest::newRow("underscore") << QStringLiteral("_") << QList<qint64>{3};
        QTest::newRow("quote") << QStringLiteral("'") << QList<qint64>{4};
        QTest::newRow("double quote") << QStringLiteral("\"x") << QList<qint64>{5};
        // Product 6 is named with 210 letters, so a text of 200 is still a part of its name and
        // must not be cut or refused for its length.
        QTest::newRow("200 characters") << QString(200, QLatin1Char('z')) << QList<qint64>{6};
        QTest::newRow("blanks are no search")
            << QStringLiteral("   ") << QList<qint64>{6, 5, 4, 3, 2, 1};
        // Without trimming nothing would match: the name "Green tea" has one blank before "tea"
        // and none after it.
        QTest::newRow("trimmed") << QStringLiteral("  tea ") << QList<qint64>{1};
    }
    void searchMatchesLiterally() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, expected);
        DB& db = DB::instance();
        QVERIFY(ProductStore(db).insertProduct(product(1, QStringLiteral("Green tea"), 1, 1, 0)));
        QVERIFY(ProductStore(db).insertProduct(product(2, QStringLiteral("50% off"), 1, 1, 0)));
        QVERIFY(ProductStore(db).insertProduct(product(3, QStringLiteral("a_b"), 1, 1, 0)));
        QVERIFY(ProductStore(db).insertProduct(product(4, QStringLiteral("O'Neil"), 1, 1, 0)));
        QVERIFY(ProductStore(db).insertProduct(product(5, QStringLiteral("say \"x\""), 1, 1, 0)));
        QVERIFY(
            ProductStore(db).insertProduct(product(6, QString(210, QLatin1Char('z')), 1, 1, 0)));
        ProductListModel model(DB::instance());
        // Starts from a search that matches none of the names, so the rows compared below can only
        // come from the second call. It also makes the blank text a real change, from a search to
        // no search.
        model.setQuery(QStringLiteral("something"));
        model.setQuery(text);
        QCOMPARE(model.ids(), expected);
    }

    // Best sellers: every product matching the search, ranked by the real quantity sold (0.5 kg
    // counts 0.5), unsold ones after them newest first; later pages continue the ranking.
    void bestSellersRankTheSearchByRealQuantity() {
        DB& db = DB::instance();
        // Odd ids are cheese and even ids bread, which gives 65 products for the search "cheese":
        // one full page and 15 more.
        for (int i = 1; i <= 130; ++i) {
            QVERIFY(ProductStore(db).insertProduct(product(
                i, i % 2 ? QStringLiteral("cheese %1").arg(i) : QStringLiteral("bread %1").arg(i),
                100, 5, 0)));
        }
        // 7 sold 0.5 + 0.5 + 0.5 = 1.5; 9 sold 1.25; 11 sold 1 (whole units would tie 7 and 11
        // and put 9 above nothing); 2 (bread) sold 40 but the search leaves it out.
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
            InvoiceBuilder(1)
                .date("2025-01-01")
                .lines(
                    R"([{"productId":7,"count":0.5,"basePrice":10},{"productId":9,"count":"1.25","basePrice":10}])")));
        // Product 7 adds 1.0 here to the 0.5 of the first invoice, so its rank needs a sum across
        // invoices. The first invoice gives the count of 9 as a JSON string and the others are
        // numbers; the order 7, 9, 11 (1.5, 1.25, 1) holds only if both forms are read.
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
            InvoiceBuilder(2)
                .date("2025-01-02")
                .lines(
                    R"([{"productId":7,"count":1.0,"basePrice":10},{"productId":11,"count":1,"basePrice":10},{"productId":2,"count":40,"basePrice":10}])")));
        ProductListModel model(DB::instance());
        model.setQuery(QStringLiteral("cheese"));
        model.setBestSellers();
        QVERIFY(model.isLoading());
        // The ranking is delivered through the event loop, which this macro keeps running until
        // the flag drops or its timeout passes.
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.rowCount(), 50);
        // After the three sold products comes 129, the highest odd id and so the newest unsold
        // cheese.
        QCOMPARE(model.ids().mid(0, 4), (QList<qint64>{7, 9, 11, 129}));
        // The first page holds 3 sold and 47 unsold rows, down to id 37. The second goes on from
        // 35 to 13 and then 5, 3, 1, stepping over 11, 9 and 7, which were already listed as sold.
        loadAll(model);
        const QList<qint64> all = model.ids();
        QCOMPARE(all.size(), 65);
        QCOMPARE(QSet<qint64>(all.cbegin(), all.cend()).size(), 65);
        for (const qint64 id : all) QVERIFY(id % 2 == 1);
        QCOMPARE(all.constLast(), 1);
    }

    // A failed ranking clears the loading flag and says so; a stale ranking is dropped.
    void bestSellersFailureAndStaleRanking() {
        QVERIFY(
            ProductStore(DB::instance()).insertProduct(product(1, QStringLiteral("a"), 1, 1, 0)));
        ProductListModel model(DB::instance());
        QFutureInterface<ReadResult<QList<qint64>>> pending;
        // Takes the place of the real ranking query, so the test decides when and how it ends.
        // Each call starts a new future, which keeps the second ranking apart from the one that
        // failed.
        model.setRankingReader([&pending](const QString&) {
            pending = QFutureInterface<ReadResult<QList<qint64>>>();
            pending.reportStarted();
            return pending.future();
        });
        // The spy has to be connected before the ranking starts, or an early signal would be lost.
        QSignalSpy failed(&model, &ProductListModel::loadFailed);
        model.setBestSellers();
        QVERIFY(model.isLoading());
        pending.reportResult(ReadResult<QList<qint64>>::failure(QStringLiteral("disk")));
        pending.reportFinished();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!model.isLoading());
        QCOMPARE(failed.first().first().toString(), QStringLiteral("disk"));

        // A ranking that arrives after the list moved on to another order is not shown.
        model.setBestSellers();
        // Copies of a QFutureInterface share one state, so this handle finishes the very future
        // the model was given.
        auto stale = pending;
        model.setOrder(ProductStore::ProductOrder::IdAsc);
        stale.reportResult(ReadResult<QList<qint64>>::success({}));
        stale.reportFinished();
        // The expected state already holds at this point, so waiting for it would prove nothing.
        // Running the event loop gives the late result its chance to do harm before the checks.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(model.ids(), QList<qint64>{1});
        QVERIFY(!model.isLoading());
    }

    // Many prices in one statement, as a bulk broadcast stores them: the last pair of an id
    // wins, an id with no row changes nothing, the other rows stay.
    void manyPricesAtOnce() {
        DB& db = DB::instance();
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(ProductStore(db).insertProduct(
                product(i, QStringLiteral("P%1").arg(i), 100, 1, 0)));
        }
        // Id 1 appears twice, 110 and then 111, with another id between them, so the later pair
        // must win even when the two are not neighbours.
        QVERIFY(ProductStore(db).updateProductSalePrices({{1, 110}, {2, 220}, {1, 111}, {99, 5}}));
        QCOMPARE(ProductStore(db).getProductById(1)->price, 111);
        QCOMPARE(ProductStore(db).getProductById(2)->price, 220);
        QCOMPARE(ProductStore(db).getProductById(3)->price, 100);
        // The prices are an update and not an insert: the pair for 99 must not create a product.
        QVERIFY(!ProductStore(db).getProductById(99));
        // An empty list counts as success, so a broadcast without prices is no error.
        QVERIFY(ProductStore(db).updateProductSalePrices({}));
    }

    void cardTexts_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        using L = product_card::StockLevel;
        // Ten is still low stock and 10.5 below is not, so the bound includes ten. An empty unit
        // is shown as "عدد", and a whole count is written without decimals.
        QTest::newRow("ten, no unit")
            << 10.0 << QString() << int(L::Low) << QStringLiteral("کم مـوجـود (10 عدد)");
        QTest::newRow("ten and a half") << 10.5 << QStringLiteral("کیلو") << int(L::InStock)
                                        << QStringLiteral("مـوجـود (10.5 کیلو)");
        QTest::newRow("zero") << 0.0 << QString() << int(L::Out) << QStringLiteral("ناموجود");
        // A count below zero is treated as out of stock, and the number is not shown.
        QTest::newRow("negative") << -2.0 << QString() << int(L::Out) << QStringLiteral("ناموجود");
        QTest::newRow("three point zero") << 3.0 << QStringLiteral("بسته") << int(L::Low)
                                          << QStringLiteral("کم مـوجـود (3 بسته)");
    }
    void cardTexts() {
        QFETCH(double, count);
        QFETCH(QString, unit);
        QFETCH(int, level);
        QFETCH(QString, text);
        const auto badge = product_card::stockBadge(count, unit);
        QCOMPARE(int(badge.level), level);
        QCOMPARE(badge.text, text);
    }

    void pricesDiscountAndThumbnails() {
        QCOMPARE(product_card::saleLine(1250), QStringLiteral("فروش: 1,250 تومان"));
        // A price or discount of zero gives an empty text, so a card has nothing to show for it;
        // other prices are grouped by thousands.
        QCOMPARE(product_card::consumerLine(0), QString());
        QCOMPARE(product_card::consumerLine(1234567),
                 QStringLiteral("مصرف‌کننده: 1,234,567 تومان"));
        QCOMPARE(product_card::discountText(0), QString());
        QCOMPARE(product_card::discountText(15), QStringLiteral("٪15 تخفیف"));
        // Among these addresses only the one ending in .webp has a thumbnail; another extension,
        // no extension and an empty address do not.
        QVERIFY(product_card::hasThumbnail(QStringLiteral("http://h/p/1.webp")));
        QVERIFY(!product_card::hasThumbnail(QStringLiteral("http://h/p/1.JPG")));
        QVERIFY(!product_card::hasThumbnail(QStringLiteral("http://h/p/1")));
        QVERIFY(!product_card::hasThumbnail(QString()));
    }
};

// The class with Q_OBJECT lives in a .cpp, so its moc output is included below, after the class;
// without it the slots could not be found and the program would not link.
QTEST_MAIN(ProductListTest)
#include "product_list_test.moc"
