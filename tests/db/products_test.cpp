/*
 * Exercises the product store and the in-memory name index behind its search, on a database opened
 * afresh for each test. A search can be answered by the index or by a SQL scan, and callers must
 * not be able to tell which, so several tests compare the store's pages with a plain LIKE query or
 * ask the index directly. The index is a single shared object that outlives any one database,
 * which is why edits, rollbacks, raw SQL and a change of store file are all followed by another
 * search. The remaining tests cover paging orders, categories, barcodes, image clearing and the
 * sales totals read from invoice lines.
 */
#include "db/db.h"
#include "support/invoice_builder.h"
#include "db/product_name_index.h"
#include "support/product_builder.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"

#include <QtTest>

#include <algorithm>

namespace {

// The cost is half the price in whole numbers, so a price of 5 gives a cost of 2. Arguments left
// out give a product without discount, category or code.
StoreProducts product(qint64 id, const QString& name, qint64 price = 1000, double count = 1.0,
                      qint64 off = 0, const QString& category = QString(),
                      const QString& kID = QString()) {
    return ProductBuilder(id)
        .name(name)
        .count(count)
        .price(price)
        .off(off)
        .cost(price / 2)
        .category(category)
        .code(kID);
}

// Keeps the order of the page, so the comparisons below check the ordering too.
QList<qint64> ids(const QList<StoreProducts>& products) {
    QList<qint64> result;
    for (const auto& p : products) {
        result.append(p.id);
    }
    return result;
}

QString invoiceLines(const QString& json) {
    return json;
}

// A failed QVERIFY returns from this helper only. The test is marked as failed, but the caller
// carries on with its next line.
void addInvoice(qint64 id, const QString& allOrders) {
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(InvoiceBuilder(id).date("2025-01-01").lines(allOrders)));
}

}  // namespace

class ProductsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("products")))); }
    void cleanup() { DB::instance().close(); }

    void writtenProductReadsBack();
    void realPriceInIntegerColumnKeepsListReadable();
    void everyOrderingPagesWithoutGapsOrRepeats_data();
    void everyOrderingPagesWithoutGapsOrRepeats();
    void orderingTextsAreAClosedSet();
    void searchTextIsMatchedAsItself_data();
    void searchTextIsMatchedAsItself();
    void categoryListsAndSearch();
    void searchAgreesWithSqlLikeAndFollowsChanges();
    void searchOfATextMostProductsHaveAgreesInBothPaths();
    void aLargeCatalogueIsIndexedOnAWorker();
    void searchPagesInTheSameOrderAsSql_data();
    void searchPagesInTheSameOrderAsSql();
    void barcodeLookUp();
    void singleRowReadsAndImageClearing();
    void salesCountReadsEveryInvoiceLine();
};

void ProductsTest::writtenProductReadsBack() {
    DB& db = DB::instance();
    StoreProducts p = product(5, QStringLiteral("پنیر"), 48000, 2.25, 10, QStringLiteral("لبنیات"),
                              QStringLiteral("626"));
    p.pastPrice = 45000;
    p.items = QStringLiteral(R"({"وزن":"500g"})");
    QVERIFY(ProductStore(db).insertProduct(p));
    const auto back = ProductStore(db).getProductById(5);
    QVERIFY(back);
    // Comparing the whole maps covers every field that toMap writes, so a column mixed up in the
    // insert or the read shows here without a check of its own.
    QCOMPARE(back->toMap(), p.toMap());
    QCOMPARE(ProductStore(db).getProductCount(5), std::optional<double>(2.25));
    // A missing product gives an empty result and not a count of 0, which would look like a
    // product that has run out.
    QVERIFY(!ProductStore(db).getProductCount(6));

    // Writing the same id again replaces the whole row.
    p.name = QStringLiteral("پنیر لیقوان");
    QVERIFY(ProductStore(db).insertProduct(p));
    QCOMPARE(ProductStore(db).getProducts().size(), 1);
    QCOMPARE(ProductStore(db).getProductById(5)->name, p.name);

    QVERIFY(ProductStore(db).updateProductSalePrice(5, 50000));
    QVERIFY(ProductStore(db).updateProductName(5, QStringLiteral("x")));
    QVERIFY(ProductStore(db).updateProductCount(5, 1.5));
    const auto updated = ProductStore(db).getProductById(5);
    QCOMPARE(updated->price, qint64(50000));
    QCOMPARE(updated->name, QStringLiteral("x"));
    QCOMPARE(updated->count, 1.5);
    // Changing the sale price does not move the old one into pastPrice: it still holds the 45000
    // that was inserted.
    QCOMPARE(updated->pastPrice, qint64(45000));
    QVERIFY(ProductStore(db).deleteStoreProduct(5));
    QVERIFY(!ProductStore(db).getProductById(5));
}

void ProductsTest::realPriceInIntegerColumnKeepsListReadable() {
    DB& db = DB::instance();
    QVERIFY(ProductStore(db).insertProduct(product(1, QStringLiteral("a"))));
    QVERIFY(ProductStore(db).insertProduct(product(2, QStringLiteral("b"))));
    // A purchase price given as a real is rounded before it reaches the INTEGER column.
    QVERIFY(ProductStore(db).updateProductProductionCount(1, 9000.5));
    // typeof asks SQLite what it really holds. An INTEGER column would have kept 9000.5 as a real
    // without complaint, so reading the value back through the store would not prove that it was
    // rounded on the way in.
    QCOMPARE(
        db.selectValue("SELECT typeof(productionPrice) FROM StoreProducts WHERE id = 1").toString(),
        QStringLiteral("integer"));
    QCOMPARE(ProductStore(db).getProductById(1)->productionPrice, qint64(9001));

    // A row an older writer left with a real in an integer column still reads, and so does
    // the list around it.
    QVERIFY(
        db.exec("UPDATE StoreProducts SET productionPrice = 9000.5, price = '12000.4' "
                "WHERE id = 2"));
    // Called without an ordering, the page comes newest id first. Both odd values are rounded to
    // the nearest whole number: 9000.5 reads as 9001 and 12000.4 as 12000.
    const auto page = ProductStore(db).getProductsPaginated(50, 0);
    QCOMPARE(ids(page), (QList<qint64>{2, 1}));
    QCOMPARE(page.first().productionPrice, qint64(9001));
    QCOMPARE(page.first().price, qint64(12000));
}

void ProductsTest::everyOrderingPagesWithoutGapsOrRepeats_data() {
    QTest::addColumn<QString>("ordering");
    // Each text is at once the row's tag, the ordering to parse and the source of the check: the
    // test takes the first word as the column and the last as the direction.
    for (const char* text :
         {"id DESC", "id ASC", "price ASC", "price DESC", "count ASC", "count DESC", "off ASC",
          "off DESC", "name COLLATE NOCASE ASC", "name COLLATE NOCASE DESC"}) {
        QTest::newRow(text) << QString::fromLatin1(text);
    }
}

void ProductsTest::everyOrderingPagesWithoutGapsOrRepeats() {
    QFETCH(QString, ordering);
    DB& db = DB::instance();
    QList<StoreProducts> all;
    // Many equal prices, counts and discounts, and names differing only in case.
    for (int i = 1; i <= 120; ++i) {
        // The number repeats every 40 products, so 3, 43 and 83 are all "Item03". Odd numbers get
        // a capital and even ones do not; an ordering that minds case would put every "Item"
        // before the first "item".
        const QString name = (i % 2 ? QStringLiteral("Item%1") : QStringLiteral("item%1"))
                                 .arg(i % 40, 2, 10, QLatin1Char('0'));
        // Prices take 7 values, counts 5 and discounts 3, so most neighbours in a sorted list are
        // ties. Without a fixed order among ties, a row could appear on two pages or on none.
        all.append(product(i, name, 1000 * (i % 7), double(i % 5) + 0.5, i % 3));
    }
    // Returning false rolls everything back, so the paging below never runs on half a catalogue.
    // One transaction also spares a commit per product.
    QVERIFY(db.transaction([&]() {
        for (const auto& p : all) {
            if (!ProductStore(db).insertProduct(p)) {
                return false;
            }
        }
        return true;
    }));

    const auto order = ProductStore::productOrderFromText(ordering);
    QVERIFY(order);
    QList<qint64> seen;
    QList<StoreProducts> pageRows;
    int offset = 0;
    QList<int> pageSizes;
    // The loop stops at the first empty page, and the offset grows by the rows received, not by
    // the page size. With 120 products that gives pages of 50, 50, 20 and 0.
    do {
        pageRows = ProductStore(db).getProductsPaginated(50, offset, *order);
        pageSizes.append(pageRows.size());
        seen += ids(pageRows);
        offset += pageRows.size();
    } while (!pageRows.isEmpty());
    QCOMPARE(pageSizes, (QList<int>{50, 50, 20, 0}));

    // The pages together hold every product once, in the ordering's order.
    QList<qint64> sortedSeen = seen;
    // adjacent_find sees only equal neighbours, so the copy has to be sorted first. With 120
    // entries and no repeats, no product was missed either.
    std::sort(sortedSeen.begin(), sortedSeen.end());
    QCOMPARE(sortedSeen.size(), 120);
    QVERIFY(std::adjacent_find(sortedSeen.begin(), sortedSeen.end()) == sortedSeen.end());
    const QStringList parts = ordering.split(' ');
    const QString column = parts.first();
    const bool descending = parts.last() == QLatin1String("DESC");
    for (int i = 1; i < seen.size(); ++i) {
        // Products were added with ids from 1 upwards, so id n sits at position n - 1 of the list.
        const auto& a = all[seen[i - 1] - 1];
        const auto& b = all[seen[i] - 1];
        QVariant va = a.toMap().value(column);
        QVariant vb = b.toMap().value(column);
        int cmp = 0;
        if (column == QLatin1String("name")) {
            cmp = QString::compare(va.toString(), vb.toString(), Qt::CaseInsensitive);
        } else {
            cmp = va.toDouble() < vb.toDouble() ? -1 : (va.toDouble() > vb.toDouble() ? 1 : 0);
        }
        // Equal values pass in both directions: this checks the order of the column alone. The
        // order among ties is pinned by searchPagesInTheSameOrderAsSql.
        QVERIFY2(descending ? cmp >= 0 : cmp <= 0, qPrintable(QString::number(i)));
    }
}

void ProductsTest::orderingTextsAreAClosedSet() {
    DB& db = DB::instance();
    QVERIFY(ProductStore(db).insertProduct(product(1, QStringLiteral("a"), 5)));
    QVERIFY(ProductStore(db).insertProduct(product(2, QStringLiteral("b"), 3)));
    // Walks the enum by number, so IdDesc and NameDesc must stay its first and last values with no
    // gaps between them. An order added outside that range would not be checked here.
    for (int o = int(ProductStore::ProductOrder::IdDesc);
         o <= int(ProductStore::ProductOrder::NameDesc); ++o) {
        const auto order = ProductStore::ProductOrder(o);
        QCOMPARE(ProductStore::productOrderFromText(ProductStore::productOrderText(order)),
                 std::optional(order));
    }
    QCOMPARE(ids(ProductStore(db).getProductsPaginated(50, 0, QStringLiteral("price ASC"))),
             (QList<qint64>{2, 1}));
    // The whole text has to be a known ordering. A valid one with something after it, such as
    // "price ASC --", is refused like the rest, and the result is an empty page, not a page in
    // some default order.
    for (const QString& unknown :
         {QStringLiteral("price; DROP TABLE StoreProducts"), QStringLiteral("rowid"),
          QStringLiteral("(SELECT 1)"), QString(), QStringLiteral("price ASC --")}) {
        QVERIFY(!ProductStore::productOrderFromText(unknown));
        QVERIFY(ProductStore(db).getProductsPaginated(50, 0, unknown).isEmpty());
    }
    QCOMPARE(ProductStore(db).getProducts().size(), 2);
}

void ProductsTest::searchTextIsMatchedAsItself_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<qint64>>("found");
    QTest::newRow("injection text") << "'; DROP TABLE StoreProducts; --" << QList<qint64>{1};
    QTest::newRow("percent") << "%" << QList<qint64>{2};
    QTest::newRow("underscore") << "_" << QList<qint64>{3};
    QTest::newRow("backslash") << "\\" << QList<qint64>{4};
    // As a LIKE pattern, "_" stands for any character, so "a_b" would find product 7, "axb", as
    // well as product 3.
    QTest::newRow("a_b is not axb") << "a_b" << QList<qint64>{3};
    QTest::newRow("persian part") << "چای" << QList<qint64>{6, 5};
    QTest::newRow("nothing") << "قهوه" << QList<qint64>{};
    QTest::newRow("empty finds all") << "" << QList<qint64>{7, 6, 5, 4, 3, 2, 1};
}

void ProductsTest::searchTextIsMatchedAsItself() {
    QFETCH(QString, search);
    QFETCH(QList<qint64>, found);
    DB& db = DB::instance();
    // A product's id is its position here plus one, and the expected lists in the data rows count
    // on that, so a new name belongs at the end.
    const QStringList names = {"'; DROP TABLE StoreProducts; --",
                               "50% off",
                               "a_b",
                               "back\\slash",
                               "چای سبز",
                               "چای سیاه",
                               "axb"};
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(ProductStore(db).insertProduct(product(i + 1, names[i])));
    }
    QCOMPARE(ids(ProductStore(db).searchProductsByNamePaginated(
                 search, 50, 0, ProductStore::ProductOrder::IdDesc)),
             found);
    QCOMPARE(ProductStore(db).getProducts().size(), names.size());
}

void ProductsTest::categoryListsAndSearch() {
    DB& db = DB::instance();
    QVERIFY(ProductStore(db).insertProduct(
        product(1, QStringLiteral("شیر"), 10, 1, 0, QStringLiteral("لبنیات"))));
    QVERIFY(ProductStore(db).insertProduct(
        product(2, QStringLiteral("ماست"), 30, 1, 0, QStringLiteral("لبنیات"))));
    QVERIFY(ProductStore(db).insertProduct(
        product(3, QStringLiteral("نان"), 20, 1, 0, QStringLiteral("نان"))));
    QVERIFY(ProductStore(db).insertProduct(product(4, QStringLiteral("شیرینی"), 5)));
    QVERIFY(ProductStore(db).insertProduct(
        product(5, QStringLiteral("شیر کاکائو"), 15, 1, 0, QStringLiteral("لبنیات"))));
    // Makes sure the stored category is an empty text. Such a product must not add a blank entry
    // to the category list below.
    QVERIFY(db.exec("UPDATE StoreProducts SET category = '' WHERE id = 4"));

    QCOMPARE(ProductStore(db).getDistinctCategories(), (QStringList{"لبنیات", "نان"}));
    // The three prices in this category are 30, 15 and 10, which puts the products in the order 2,
    // 5, 1. The page at offset 2 is then left with product 1 alone.
    QCOMPARE(ids(ProductStore(db).getProductsPaginatedByCategory(
                 QStringLiteral("لبنیات"), 50, 0, ProductStore::ProductOrder::PriceDesc)),
             (QList<qint64>{2, 5, 1}));
    QCOMPARE(ids(ProductStore(db).getProductsPaginatedByCategory(
                 QStringLiteral("لبنیات"), 2, 2, ProductStore::ProductOrder::PriceDesc)),
             (QList<qint64>{1}));
    // Product 4 also has the searched text at the start of its name, but no category, so it is
    // missing here and present in the search over the whole store below.
    QCOMPARE(ids(ProductStore(db).searchProductsByNamePaginatedByCategory(
                 QStringLiteral("شیر"), QStringLiteral("لبنیات"), 50, 0,
                 ProductStore::ProductOrder::IdAsc)),
             (QList<qint64>{1, 5}));
    // Three products match, 1, 4 and 5, and the page size of 2 cuts off the last.
    QCOMPARE(ids(ProductStore(db).searchProductsByNamePaginated(QStringLiteral("شیر"), 2, 0,
                                                                ProductStore::ProductOrder::IdAsc)),
             (QList<qint64>{1, 4}));
    QVERIFY(ProductStore(db)
                .getProductsPaginatedByCategory(QStringLiteral("' OR 1=1 --"), 50, 0,
                                                ProductStore::ProductOrder::IdAsc)
                .isEmpty());
}

void ProductsTest::searchAgreesWithSqlLikeAndFollowsChanges() {
    DB& db = DB::instance();
    const QStringList names = {"Cola",    "COLA zero", "coca-cola", "Éclair", "éclair",
                               "چای سبز", "چای",       "a%b",       "x_y",    "ColaCola"};
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(ProductStore(db).insertProduct(product(i + 1, names[i])));
    }
    auto searchIds = [&](const QString& text) {
        auto found = ids(ProductStore(db).searchProductsByNamePaginated(
            text, 100, 0, ProductStore::ProductOrder::IdAsc));
        return found;
    };
    // The reference answer: the same search as a plain LIKE. The backslash has to be escaped
    // before the other two, or the ones added in front of "%" and "_" would be doubled and those
    // characters would become wildcards again.
    auto likeIds = [&](const QString& text) {
        QList<qint64> found;
        for (const auto& row :
             db.selectRows("SELECT id FROM StoreProducts WHERE name LIKE ? ESCAPE '\\' ORDER BY id",
                           {QString(text)
                                .replace("\\", "\\\\")
                                .replace("%", "\\%")
                                .replace("_", "\\_")
                                .prepend('%')
                                .append('%')})) {
            found.append(row.value("id").toLongLong());
        }
        return found;
    };
    // LIKE normally folds case for ASCII letters only, so "cola" and "COLA" find the same rows
    // while "é" and "É" do not. The index has to copy that rule, not fold the whole of Unicode.
    for (const QString& text :
         {QStringLiteral("cola"), QStringLiteral("COLA"), QStringLiteral("é"), QStringLiteral("É"),
          QStringLiteral("چای"), QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("aCOla"),
          QStringLiteral("q")}) {
        QCOMPARE(searchIds(text), likeIds(text));
    }
    QCOMPARE(searchIds("cola"), (QList<qint64>{1, 2, 3, 10}));
#if defined(Q_OS_UNIX)
    // Here the in-memory index answers (not only the SQL fall-back).
    QCOMPARE(ProductNameIndex::instance().searchPage(db.database(), "cola", std::nullopt,
                                                     ProductStore::ProductOrder::IdAsc, 50, 0, 100),
             std::optional(QList<qint64>{1, 2, 3, 10}));
    // The last argument is the most matches the index will answer for. Four names match, so with a
    // limit of 3 it gives no answer at all, not a shortened page, and the caller knows to go to
    // SQL.
    QVERIFY(!ProductNameIndex::instance().searchPage(db.database(), "cola", std::nullopt,
                                                     ProductStore::ProductOrder::IdAsc, 50, 0, 3));
#endif

    // Every kind of change reaches the search.
    QVERIFY(ProductStore(db).updateProductName(1, QStringLiteral("Pepsi")));
    QVERIFY(ProductStore(db).deleteStoreProduct(2));
    QVERIFY(ProductStore(db).insertProduct(product(11, QStringLiteral("cola light"))));
    // This goes around ProductStore, so an index kept up to date only by the store's own methods
    // would still list product 3.
    QVERIFY(db.exec("UPDATE StoreProducts SET name = 'Fanta' WHERE id = 3"));
    QCOMPARE(searchIds("cola"), (QList<qint64>{10, 11}));
    bool renamed = false;
    // Returning false rolls the rename back. The flag shows that the update itself succeeded, so
    // product 5 is absent from the search because of the rollback and not because nothing was
    // written.
    QVERIFY(!db.transaction([&]() {
        renamed =
            ProductStore(db).updateProductName(5, QStringLiteral("cola in a rolled back edit"));
        return false;
    }));
    QVERIFY(renamed);
    QCOMPARE(searchIds("cola"), (QList<qint64>{10, 11}));
    // SQLite can empty a table in one step when a DELETE has no WHERE, without visiting the rows.
    // That makes this a different kind of change from the single deletion above, and the index
    // must notice it too.
    QVERIFY(db.exec("DELETE FROM StoreProducts"));
    QVERIFY(searchIds("cola").isEmpty());
    QVERIFY(ProductStore(db).insertProduct(product(20, QStringLiteral("Cola again"))));
    QCOMPARE(searchIds("cola"), (QList<qint64>{20}));

    // Another store file never answers with this one's names.
    db.close();
    QVERIFY(db.open(testenv::freshDir(QStringLiteral("products-other"))));
    QVERIFY(searchIds("cola").isEmpty());
    // The same id as the last product of the first store, under another name: an entry left over
    // from that store would answer "cola" with 20.
    QVERIFY(ProductStore(db).insertProduct(product(20, QStringLiteral("Sprite"))));
    QVERIFY(searchIds("cola").isEmpty());
    QCOMPARE(searchIds("sprite"), (QList<qint64>{20}));
}

void ProductsTest::searchOfATextMostProductsHaveAgreesInBothPaths() {
    // 2,100 matches are paged from the name index, 21,000 by the SQL scan: the same pages.
    DB& db = DB::instance();
    // A QVERIFY that fails in here leaves only the lambda. Prices fall from 50000 by the last
    // three digits of the id, so every thousandth product shares a price.
    auto fill = [&](int from, int to) {
        QVERIFY(db.transaction([&]() {
            for (int i = from; i <= to; ++i) {
                if (!db.exec("INSERT INTO StoreProducts (id, name, items, count, pCount, unit, "
                             "expired, price, off, productionPrice, finalPrice, saleCount, "
                             "pSaleCount, kID, image) VALUES (?, ?, '{}', 1, 1, '', '', ?, 0, 0, "
                             "0, 0, 0, '', '')",
                             {i, QStringLiteral("common %1").arg(i), 50000 - i % 1000})) {
                    return false;
                }
            }
            // Both calls write product 30000. The second replaces the row from the first, so there
            // is still one "rare" product.
            return ProductStore(db).insertProduct(product(30000, QStringLiteral("rare")));
        }));
    };
    fill(1, 2100);
    for (int round = 0; round < 2; ++round) {
        // Counts the "common" products alone. Product 30000 has a higher id but another name, so
        // the first match by falling id is the total itself.
        const int total = round == 0 ? 2100 : 21000;
        const auto first = ProductStore(db).searchProductsByNamePaginated(
            "COMMON", 50, 0, ProductStore::ProductOrder::IdDesc);
        QCOMPARE(first.size(), 50);
        QCOMPARE(first.first().id, qint64(total));
        const auto cheapest = ProductStore(db).searchProductsByNamePaginated(
            "common", 3, 0, ProductStore::ProductOrder::PriceAsc);
        // The lowest price is 49001, held by 999, 1999, 2999 and so on, lowest id first. Among
        // 2,100 products just two have it, so third place goes to 998 at 49002; among 21,000 it
        // goes to 2999.
        QCOMPARE(ids(cheapest), (QList<qint64>{999, 1999, round == 0 ? 998 : 2999}));
        // Starting ten rows before the end leaves a short page of ten, so the deepest page is
        // checked on both paths as well.
        QCOMPARE(ProductStore(db)
                     .searchProductsByNamePaginated("common", 50, total - 10,
                                                    ProductStore::ProductOrder::IdDesc)
                     .size(),
                 10);
        QCOMPARE(ids(ProductStore(db).searchProductsByNamePaginated(
                     "rar", 50, 0, ProductStore::ProductOrder::IdDesc)),
                 (QList<qint64>{30000}));
        // Grows the catalogue after the first round, so the second runs the same checks on the
        // same store with ten times the matches.
        if (round == 0) {
            fill(2101, 21000);
        }
    }
}

void ProductsTest::aLargeCatalogueIsIndexedOnAWorker() {
    // 6,000 products: too many to read on the UI thread at the first keystroke. The search goes
    // to SQL while a worker reads the names; changes made meanwhile reach the index.
    DB& db = DB::instance();
    QVERIFY(db.transaction([&]() {
        for (int i = 1; i <= 6000; ++i) {
            if (!db.exec("INSERT INTO StoreProducts (id, name, items, count, pCount, unit, "
                         "expired, price, off, productionPrice, finalPrice, saleCount, "
                         "pSaleCount, kID, image) VALUES (?, ?, '{}', 1, 1, '', '', ?, 0, 0, "
                         "0, 0, 0, '', '')",
                         {i, QStringLiteral("item %1").arg(i), i % 7})) {
                return false;
            }
        }
        return true;
    }));
    ProductNameIndex& index = ProductNameIndex::instance();
    // Asks the index without the store's fall-back to SQL. An empty optional means that it cannot
    // answer yet, which is not the same as a page without matches.
    auto indexed = [&](const QString& text) {
        return index.searchPage(db.database(), text, std::nullopt,
                                ProductStore::ProductOrder::IdAsc, 50, 0, 100);
    };
    // Not built on the spot: the first search is answered by SQL, the worker starts.
    QVERIFY(!indexed("item 5999"));
    QCOMPARE(ids(ProductStore(db).searchProductsByNamePaginated("item 5999", 50, 0,
                                                                ProductStore::ProductOrder::IdAsc)),
             (QList<qint64>{5999}));
    // Three changes while the worker may still be reading, each moving one product in or out of
    // the matches: 17 and 7000 now contain "item 5999", and 5999 itself is gone.
    QVERIFY(ProductStore(db).updateProductName(17, QStringLiteral("item 59990")));
    QVERIFY(ProductStore(db).deleteStoreProduct(5999));
    QVERIFY(ProductStore(db).insertProduct(product(7000, QStringLiteral("ITEM 59991"))));
#if defined(Q_OS_UNIX)
    // The worker finishes at no fixed moment, so this keeps asking while events are processed, and
    // fails if no answer comes within the macro's time limit.
    QTRY_VERIFY(indexed("item 5999").has_value());
    // Names read before the changes must not win over them: a stale list would still hold 5999 and
    // miss 17 and 7000.
    QCOMPARE(*indexed("item 5999"), (QList<qint64>{17, 7000}));
#endif
    // Outside the platform check on purpose: the store must give this answer whether the index or
    // SQL produces it.
    QCOMPARE(ids(ProductStore(db).searchProductsByNamePaginated("item 5999", 50, 0,
                                                                ProductStore::ProductOrder::IdAsc)),
             (QList<qint64>{17, 7000}));
}

void ProductsTest::searchPagesInTheSameOrderAsSql_data() {
    // The order is stored as a number and cast back in the test. Each clause breaks ties by id in
    // the same direction as the column, and that is the exact sequence the store has to match.
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("clause");
    QTest::newRow("id DESC") << int(ProductStore::ProductOrder::IdDesc) << "id DESC";
    QTest::newRow("id ASC") << int(ProductStore::ProductOrder::IdAsc) << "id ASC";
    QTest::newRow("price ASC") << int(ProductStore::ProductOrder::PriceAsc) << "price ASC, id ASC";
    QTest::newRow("price DESC") << int(ProductStore::ProductOrder::PriceDesc)
                                << "price DESC, id DESC";
    QTest::newRow("count ASC") << int(ProductStore::ProductOrder::CountAsc) << "count ASC, id ASC";
    QTest::newRow("count DESC") << int(ProductStore::ProductOrder::CountDesc)
                                << "count DESC, id DESC";
    QTest::newRow("off ASC") << int(ProductStore::ProductOrder::OffAsc) << "off ASC, id ASC";
    QTest::newRow("off DESC") << int(ProductStore::ProductOrder::OffDesc) << "off DESC, id DESC";
    QTest::newRow("name ASC") << int(ProductStore::ProductOrder::NameAsc)
                              << "name COLLATE NOCASE ASC, id ASC";
    QTest::newRow("name DESC") << int(ProductStore::ProductOrder::NameDesc)
                               << "name COLLATE NOCASE DESC, id DESC";
}

void ProductsTest::searchPagesInTheSameOrderAsSql() {
    QFETCH(int, order);
    QFETCH(QString, clause);
    DB& db = DB::instance();
    // Names in Latin of both cases, Persian and mixed, with equal prices, counts and discounts.
    const QStringList stems = {"Tea", "tea", "TEA green", "چای", "چای tea", "Téa", "te_a"};
    QVERIFY(db.transaction([&]() {
        for (int i = 1; i <= 140; ++i) {
            // Stems repeat every 7 products, prices every 6, counts every 4 and discounts every 3,
            // so ties fall differently in each column. Even ids are in category B.
            StoreProducts p = product(i, stems[i % stems.size()] + QString::number(i % 9),
                                      1000 * (i % 6), double(i % 4) / 2, i % 3,
                                      i % 2 ? QStringLiteral("A") : QStringLiteral("B"));
            if (!ProductStore(db).insertProduct(p)) {
                return false;
            }
        }
        return true;
    }));
    for (const QString& text :
         {QStringLiteral("tea"), QStringLiteral("چای"), QStringLiteral("a")}) {
        for (const std::optional<QString>& category :
             {std::optional<QString>(), std::optional<QString>(QStringLiteral("B"))}) {
            QList<qint64> expected;
            // The text goes into the pattern unescaped, which is right only while none of the
            // three contains "%", "_" or a backslash. The category is written out in the clause
            // and must stay the same as the one in the loop.
            for (const auto& row : db.selectRows(
                     QStringLiteral("SELECT id FROM StoreProducts WHERE name LIKE ? %1 ORDER BY %2")
                         .arg(category ? "AND category = 'B'" : "", clause),
                     {"%" + text + "%"})) {
                expected.append(row.value("id").toLongLong());
            }
            QList<qint64> paged;
            // The offsets run up to 180, past the 140 products. Pages beyond the last match must
            // come back empty, or the joined list would be longer than the expected one.
            for (int offset = 0; offset < 200; offset += 20) {
                const auto page =
                    category ? ProductStore(db).searchProductsByNamePaginatedByCategory(
                                   text, *category, 20, offset, ProductStore::ProductOrder(order))
                             : ProductStore(db).searchProductsByNamePaginated(
                                   text, 20, offset, ProductStore::ProductOrder(order));
                paged += ids(page);
            }
            QCOMPARE(paged, expected);
        }
    }
}

void ProductsTest::barcodeLookUp() {
    DB& db = DB::instance();
    QVERIFY(ProductStore(db).insertProduct(
        product(1, QStringLiteral("a"), 1, 1, 0, {}, QStringLiteral("ABC123"))));
    QVERIFY(ProductStore(db).insertProduct(
        product(2, QStringLiteral("b"), 1, 1, 0, {}, QStringLiteral("xyz9"))));

    // This look-up trims white space, the tab below included, and ignores case. It still compares
    // the whole code: "ABC12" is a beginning of a stored code and finds nothing.
    QCOMPARE(ProductStore(db).getProductByKid(QStringLiteral("  ABC123 "))->id, qint64(1));
    QCOMPARE(ProductStore(db).getProductByKid(QStringLiteral("abc123"))->id, qint64(1));
    QCOMPARE(ProductStore(db).getProductByKid(QStringLiteral(" XYZ9\t"))->id, qint64(2));
    QVERIFY(!ProductStore(db).getProductByKid(QStringLiteral("ABC12")));
    QVERIFY(!ProductStore(db).getProductByKid(QStringLiteral("%")));
    // The existence check is stricter than the look-up: it neither trims nor folds case. A text
    // that getProductByKid finds can therefore be reported here as not existing.
    QVERIFY(ProductStore(db).productExistsByKId(QStringLiteral("ABC123")));
    QVERIFY(!ProductStore(db).productExistsByKId(QStringLiteral(" ABC123 ")));
    QVERIFY(!ProductStore(db).productExistsByKId(QStringLiteral("abc123")));

    // An exact match wins over one that only matches with the case folded.
    QVERIFY(ProductStore(db).insertProduct(
        product(3, QStringLiteral("c"), 1, 1, 0, {}, QStringLiteral("abc123"))));
    // Both codes now match either spelling once case is folded, so each look-up has two candidates
    // and must choose the one written exactly alike.
    QCOMPARE(ProductStore(db).getProductByKid(QStringLiteral("abc123"))->id, qint64(3));
    QCOMPARE(ProductStore(db).getProductByKid(QStringLiteral("ABC123"))->id, qint64(1));
}

void ProductsTest::singleRowReadsAndImageClearing() {
    DB& db = DB::instance();
    StoreProducts p = product(8, QStringLiteral("a"));
    p.image = QStringLiteral("https://example.invalid/media/a.jpg");
    QVERIFY(ProductStore(db).insertProduct(p));

    QVERIFY(!ProductStore(db).getProductDetails(9));
    const auto details = ProductStore(db).getProductDetails(8);
    QVERIFY(details);
    QCOMPARE(details->value("description").toString(), QString());
    // Pins the number of entries in the details, so adding or dropping one fails here and this
    // figure has to be changed with it.
    QCOMPARE(details->size(), 20);

    // An unknown id gives an empty result, and the row count below shows that no product was
    // created by the attempt.
    QVERIFY(!ProductStore(db).clearImageById(9));
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM StoreProducts").toInt(), 1);
    const auto cleared = ProductStore(db).clearImageById(8);
    QVERIFY(cleared);
    QCOMPARE(cleared->image, QString());
    QCOMPARE(ProductStore(db).getProductById(8)->image, QString());

    // A late answer about an old address leaves the newer address alone.
    QVERIFY(db.exec("UPDATE StoreProducts SET image = 'http://h/new.jpg' WHERE id = 8"));
    // With a second argument, the image is cleared only while it still equals that address.
    // Otherwise the row comes back as it is, so a returned product does not mean that its image
    // was cleared.
    QCOMPARE(ProductStore(db).clearImageById(8, QStringLiteral("http://h/old.jpg"))->image,
             QStringLiteral("http://h/new.jpg"));
    QCOMPARE(ProductStore(db).clearImageById(8, QStringLiteral("http://h/new.jpg"))->image,
             QString());
}

void ProductsTest::salesCountReadsEveryInvoiceLine() {
    DB& db = DB::instance();
    // Ids and counts are accepted as numbers or as numeric text. Product 17 gets 2.5 and 3, and
    // the total is reported as 5, without the fraction.
    addInvoice(1, invoiceLines(R"([{"productId":"17","count":2.5},{"productId":17,"count":"3"}])"));
    addInvoice(2, R"([{"productId":"abc","count":4},{"productId":5,"count":1}])");
    // An invoice whose lines are not JSON, are a single object instead of an array, or are missing
    // adds nothing and does not stop the count. The 9 in invoice 4 must not reach product 5.
    addInvoice(3, R"(not json)");
    addInvoice(4, R"({"productId":5,"count":9})");
    // Entries that are not objects are passed over, a line without a count adds nothing, and one
    // with a null id belongs to no product.
    addInvoice(5, R"([7, "x", {"productId":5}, {"productId":null,"count":3}])");
    addInvoice(6, QString());
    // A count that is no number adds nothing, so product 5 stays at 1. The fraction is dropped
    // towards zero: -1.75 becomes -1, where rounding down would give -2.
    addInvoice(7, R"([{"productId":5,"count":"x"},{"productId":12,"count":-1.75}])");
    // Enough invoices to need more than one read of 500.
    for (int i = 0; i < 600; ++i) {
        addInvoice(100 + i, R"([{"productId":99,"count":1}])");
    }
    // Offline sales count as well, before the server has registered them: these 2 bring product 99
    // from 600 to 602.
    StoreMainInvoice offline;
    offline.id = 5000;
    offline.isRegistered = false;
    offline.allOrders = R"([{"productId":99,"count":2}])";
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offline));

    const QHash<qint64, qint64> expected{{17, 5}, {5, 1}, {12, -1}, {99, 602}};
    // The whole table is compared, so a stray entry, such as a product 0 made from "abc" or null,
    // would fail the test.
    QCOMPARE(ProductStore(db).getProductsSalesCount(), expected);
    // result() waits for the worker. The ok flag sits beside the value because an empty table
    // alone could not tell a failed read from a store without sales.
    const auto onWorker = ProductStore(db).getProductsSalesCountAsync().result();
    QVERIFY(onWorker.ok);
    QCOMPARE(onWorker.value, expected);
}

QTEST_GUILESS_MAIN(ProductsTest)
#include "products_test.moc"
