/*
 * Runs the product picker widget against a fresh five-row database and compares the ids it loads
 * with lists worked out by hand. Qt Test calls init before a test row and cleanup after it; in
 * between, a test opens a picker, changes a filter or the ordering, waits until products and
 * categories have stopped loading, and reads the result. Loads finish through the event loop, so
 * the wait has to stand between a change and its check. The tests of the returned result put the
 * picker in a bottom sheet over a shown window, while badges and picture addresses are checked by
 * plain function calls.
 */
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "screens/invoice/counter/all_product_for_order.h"
#include "screens/invoice/counter/product_picture.h"
#include "support/broadcast_fixture.h"
#include "support/product_builder.h"
#include "db/product_store.h"

// The catalogue picker on a seeded table: its eleven orderings, paging by fifty, filters that
// replace one another mid-load, the selection kept by id, the stock badges and the result.

namespace {

// The arguments run in the column order listed in init. Price, count and off are all numbers that
// convert into one another, so swapping two of them still compiles and only shows up as a wrong
// ordering.
StoreProducts product(qint64 id, const QString& name, qint64 price, double count, qint64 off,
                      const QString& category = QString()) {
    return ProductBuilder(id).name(name).price(price).count(count).off(off).category(category);
}

QList<qint64> ids(const QList<StoreProducts>& products) {
    QList<qint64> out;
    for (const StoreProducts& p : products) {
        out << p.id;
    }
    return out;
}

// A stored sale of these (product id, units) lines.
bool sale(qint64 id, const QList<std::pair<qint64, double>>& lines) {
    // Builds the JSON array held in allOrders. For lines {1, 2} and {4, 7} it holds two objects,
    // with productId 1 and count 2, then productId 4 and count 7. Only numbers go in, so nothing
    // can end the single-quoted SQL literal early.
    QStringList items;
    for (const auto& [productId, units] : lines) {
        items << QStringLiteral("{\"productId\":%1,\"count\":%2,\"basePrice\":10}")
                     .arg(productId)
                     .arg(units);
    }
    return bfix::exec(QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, "
                                     "date, time, allOrders, debt, hasDebt, finalPrice, "
                                     "remindPrice) VALUES (%1, 0, '', '', '2025-01-02', '10:00', "
                                     "'[%2]', 0, 0, 0, 0)")
                          .arg(id)
                          .arg(items.join(',')));
}

}  // namespace

// A slot ending in _data fills the rows for the slot of the same name. Because init runs again for
// each row, a row may store sales or delete products without affecting the next one.
class AllProductForOrderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AllProductForOrder> open() {
        auto picker = std::make_unique<AllProductForOrder>(DB::instance());
        picker->resize(1000, 700);
        waitIdle(*picker);
        return picker;
    }
    // Spins the event loop until both loads are done. On a timeout the macro marks the test as
    // failed and returns from this helper, not from the test that called it.
    static void waitIdle(const AllProductForOrder& picker) {
        QTRY_VERIFY(!picker.isLoading() && !picker.categoriesLoading());
    }

private slots:
    // The values are chosen so that no two of the orderings expect the same sequence of ids: a
    // label wired to the wrong sort is bound to show. Upper and lower case are mixed in the names,
    // since a plain byte comparison would put "Apricot" before "apple".
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("picker")));
        DB& db = DB::instance();
        // id, name, price, count, off, category
        QVERIFY(ProductStore(db).insertProduct(product(1, "Banana", 300, 5, 0, "میوه")));
        QVERIFY(ProductStore(db).insertProduct(product(2, "apple", 100, 20, 10, "میوه")));
        QVERIFY(ProductStore(db).insertProduct(product(3, "Cherry", 200, 0, 5, "میوه")));
        QVERIFY(ProductStore(db).insertProduct(product(4, "date", 400, 12, 20, "خشکبار")));
        QVERIFY(ProductStore(db).insertProduct(product(5, "Apricot", 250, 10.5, 0, "خشکبار")));
    }
    void cleanup() { DB::instance().close(); }

    void orderings_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QList<qint64>>("order");
        const auto& table = AllProductForOrder::orderings();
        // The rows below take their labels by position, so the size is checked before indexing.
        // Moving an entry in the picker's table means moving its expected list here as well.
        QCOMPARE(table.size(), 11);
        QTest::newRow("newest") << table[0].label << QList<qint64>{5, 4, 3, 2, 1};
        QTest::newRow("oldest") << table[1].label << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("price up") << table[2].label << QList<qint64>{2, 3, 5, 1, 4};
        QTest::newRow("price down") << table[3].label << QList<qint64>{4, 1, 5, 3, 2};
        QTest::newRow("stock up") << table[4].label << QList<qint64>{3, 1, 5, 4, 2};
        QTest::newRow("stock down") << table[5].label << QList<qint64>{2, 4, 5, 1, 3};
        QTest::newRow("discount up (ties newest last)")
            << table[6].label << QList<qint64>{1, 5, 3, 2, 4};
        QTest::newRow("discount down (ties last)")
            << table[7].label << QList<qint64>{4, 2, 3, 1, 5};
        QTest::newRow("name a-z, any case") << table[8].label << QList<qint64>{2, 5, 1, 3, 4};
        QTest::newRow("name z-a") << table[9].label << QList<qint64>{4, 3, 1, 5, 2};
        // Units sold: 4 -> 7, 1 -> 5 (2 + 3), 2 -> 1; 3 and 5 none (newest first).
        QTest::newRow("best sellers") << table[10].label << QList<qint64>{4, 1, 2, 5, 3};
    }
    void orderings() {
        QFETCH(QString, label);
        QFETCH(QList<qint64>, order);
        // Sales are stored for every row, though the best-seller row is the one that depends on
        // them. Product 1 is split over two invoices, so its total of 5 comes out only if units
        // are summed across invoices.
        QVERIFY(sale(1, {{1, 2}, {4, 7}}));
        QVERIFY(sale(2, {{1, 3}, {2, 1}}));
        auto picker = open();
        picker->chooseOrdering(label);
        waitIdle(*picker);
        QCOMPARE(picker->orderingLabel(), label);
        QList<qint64> got = ids(picker->loadedProducts());
        // The two discount rows are recognised by their expected list, so a change to either list
        // in orderings_data must be repeated here. The tied ids are compared as a set and cut off;
        // what remains, 3, 2, 4 in this case, is still compared in strict order below.
        if (order == QList<qint64>{1, 5, 3, 2, 4}) {
            // Equal discounts (1 and 5) may come in either order.
            QCOMPARE(QSet<qint64>(got.begin(), got.begin() + 2), (QSet<qint64>{1, 5}));
            got = got.mid(2);
            order = order.mid(2);
        } else if (order == QList<qint64>{4, 2, 3, 1, 5}) {
            QCOMPARE(QSet<qint64>(got.begin() + 3, got.end()), (QSet<qint64>{1, 5}));
            got = got.mid(0, 3);
            order = order.mid(0, 3);
        }
        QCOMPARE(got, order);
        QVERIFY(!picker->hasMore());
    }

    // The best sellers follow the search and the category in force and are paged by fifty.
    void bestSellersUnderFilters() {
        QVERIFY(sale(1, {{1, 2}, {4, 7}, {5, 1}}));
        QVERIFY(sale(2, {{1, 3}, {2, 9}}));
        auto picker = open();
        picker->chooseOrdering(AllProductForOrder::bestSellerLabel());
        waitIdle(*picker);
        picker->_onCategorySelected(QStringLiteral("میوه"));
        waitIdle(*picker);
        // Units sold are 9 for product 2, 5 for product 1 (2 + 3) and none for product 3, which is
        // still listed, at the end. Product 4 sold 7 units but belongs to the other category.
        QCOMPARE(ids(picker->loadedProducts()), (QList<qint64>{2, 1, 3}));
        picker->_onSearchTextChanged(QStringLiteral("an"));
        picker->runSearchNow();
        waitIdle(*picker);
        QCOMPARE(ids(picker->loadedProducts()), (QList<qint64>{1}));  // Banana
        // A sale stored later counts at once (the totals follow the invoices).
        QVERIFY(sale(3, {{3, 40}}));
        picker->_onSearchTextChanged(QString());
        picker->runSearchNow();
        waitIdle(*picker);
        // Product 3 has gone from 0 to 40 units and leads, ahead of 9 and 5. The category is still
        // in force after the search text is cleared, so products 4 and 5 stay out.
        QCOMPARE(ids(picker->loadedProducts()), (QList<qint64>{3, 2, 1}));
    }

    void pagingByFifty_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("pages");  // loaded after each load
        QTest::newRow("exactly 50: a second load finds nothing") << 50 << QList<int>{50, 50};
        QTest::newRow("51: two pages") << 51 << QList<int>{50, 51};
        QTest::newRow("120") << 120 << QList<int>{50, 100, 120};
    }
    void pagingByFifty() {
        QFETCH(int, total);
        QFETCH(QList<int>, pages);
        // Removes the five seeded rows, so that the ids from 1 can be used again and the total is
        // exact.
        QVERIFY(bfix::exec(QStringLiteral("DELETE FROM StoreProducts")));
        for (int i = 1; i <= total; ++i) {
            QVERIFY(ProductStore(DB::instance())
                        .insertProduct(product(i, QStringLiteral("p%1").arg(i), i, 1, 0)));
        }
        auto picker = open();
        for (int i = 0; i < pages.size(); ++i) {
            // A full page leaves hasMore true, because fifty rows alone do not tell whether more
            // follow. With exactly 50 products the second load adds nothing, and that is what
            // turns hasMore false; with 51 the second page brings one row and ends the list.
            if (i > 0) {
                QVERIFY(picker->hasMore());
                picker->_loadMore();
                waitIdle(*picker);
            }
            QCOMPARE(picker->loadedProducts().size(), pages[i]);
            QCOMPARE(picker->pageOffset(), pages[i]);
        }
        QVERIFY(!picker->hasMore());
        // No id twice across pages.
        const QList<qint64> all = ids(picker->loadedProducts());
        QCOMPARE(QSet<qint64>(all.begin(), all.end()).size(), all.size());
    }

    void emptyCatalogue() {
        QVERIFY(bfix::exec(QStringLiteral("DELETE FROM StoreProducts")));
        auto picker = open();
        QVERIFY(picker->loadedProducts().isEmpty());
        QVERIFY(!picker->hasMore());
        QCOMPARE(picker->grid()->model()->rowCount(), 0);  // no loading cell
        // The label is looked up inside the current page of the stack, which proves that the empty
        // page is the one showing and not merely that it exists.
        auto* stack = picker->findChild<QStackedWidget*>();
        QCOMPARE(
            stack->currentWidget()->findChild<QLabel*>(QStringLiteral("pickerEmptyTitle"))->text(),
            QStringLiteral("کالایی یافت نشد"));
        // The picker is not shown in this test, so isVisible would be false for any chip.
        // isVisibleTo tells whether the chip would appear once the picker did.
        QVERIFY(picker->categoryChips().isEmpty() ||
                !picker->categoryChips().first()->isVisibleTo(picker.get()));
    }

    // Filters changed while a page is on its way: the old filter's rows never reach the grid,
    // and the new filter's first page loads.
    void supersededLoadsAreDropped() {
        // The first page (every product, newest first) is still on its way.
        auto picker = std::make_unique<AllProductForOrder>(DB::instance());
        // The picker is built directly because open() would wait for the first page. The test does
        // not wait again until all three changes are made, so they overtake a load that has
        // already begun.
        QVERIFY(picker->isLoading());
        picker->_onCategorySelected(QStringLiteral("میوه"));
        picker->_onSearchTextChanged(QStringLiteral("a"));
        picker->runSearchNow();
        picker->chooseOrdering(AllProductForOrder::orderings()[2].label);  // price up
        waitIdle(*picker);
        // "Cherry" has no "a", and "date" and "Apricot" are in the other category. That leaves
        // apple at 100 and Banana at 300, in rising price. Rows of the first load slipping in
        // would also push the offset past 2.
        QCOMPARE(ids(picker->loadedProducts()), (QList<qint64>{2, 1}));  // apple, Banana
        QCOMPARE(picker->pageOffset(), 2);
    }

    void unchangedFiltersLoadNothing() {
        auto picker = open();
        // The spy is attached after open() has finished, so the picker's first load is not
        // counted.
        QSignalSpy loads(picker.get(), &AllProductForOrder::pageLoaded);
        picker->_onCategorySelected(std::nullopt);
        picker->_onSearchTextChanged(QStringLiteral("   "));
        picker->runSearchNow();
        // A load starts at once where it starts at all; the next load's arrival is the barrier
        // that would have brought a stray one before it.
        QVERIFY(!picker->isLoading());
        // The first chip stands for no category: it is selected while none is in force and loses
        // the mark once one is chosen.
        QVERIFY(picker->categoryChips().first()->property("selected").toBool());
        picker->_onCategorySelected(QStringLiteral("خشکبار"));
        waitIdle(*picker);
        QCOMPARE(loads.count(), 1);
        QVERIFY(!picker->categoryChips().first()->property("selected").toBool());
    }

    void selectionKeptById() {
        auto picker = open();
        // The default order is newest first, so the list is 5, 4, 3, 2, 1 and the indexes 0 and 3
        // give products 5 and 2.
        const QList<StoreProducts> all = picker->loadedProducts();
        picker->_toggleSelection(all[0]);  // 5
        picker->_toggleSelection(all[3]);  // 2
        // This category holds products 4 and 5. Product 2 is therefore no longer loaded, yet it
        // has to remain selected.
        picker->_onCategorySelected(QStringLiteral("خشکبار"));
        waitIdle(*picker);
        picker->chooseOrdering(AllProductForOrder::orderings()[8].label);
        waitIdle(*picker);
        QVERIFY(picker->_isSelected(5));
        QVERIFY(picker->_isSelected(2));
        // The same product as another record object is still the selected one.
        picker->_toggleSelection(*ProductStore(DB::instance()).getProductById(5));
        QCOMPARE(ids(picker->selectedProducts()), (QList<qint64>{2}));

        // The result: {"data": [the picked products, in picking order]}.
        QWidget window;
        window.resize(1200, 800);
        window.show();
        QVariant result;
        // Made with plain new and handed to the sheet; the test does not delete it. The callback
        // writes into a local variable, and an invalid QVariant there means that no result has
        // come yet.
        auto* sheetPicker = new AllProductForOrder(DB::instance());
        customModalBottomSheet(&window, sheetPicker, [&](const QVariant& r) { result = r; });
        waitIdle(*sheetPicker);
        sheetPicker->_toggleSelection(*ProductStore(DB::instance()).getProductById(3));
        sheetPicker->_toggleSelection(*ProductStore(DB::instance()).getProductById(1));
        QTest::mouseClick(sheetPicker->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(result.isValid());
        const QVariantList data = result.toMap().value(QStringLiteral("data")).toList();
        QCOMPARE(data.size(), 2);
        QCOMPARE(data[0].value<StoreProducts>().id, 3);
        QCOMPARE(data[1].value<StoreProducts>().id, 1);
    }

    void nothingSelectedGivesAnEmptyList() {
        QWidget window;
        window.resize(1200, 800);
        window.show();
        QVariant result;
        auto* picker = new AllProductForOrder(DB::instance());
        customModalBottomSheet(&window, picker, [&](const QVariant& r) { result = r; });
        // The button is clicked without waiting for the first page, so submitting must not depend
        // on the products being loaded.
        QTest::mouseClick(picker->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(result.isValid());
        // Checked apart from the list, since a missing key would also read as an empty list in the
        // next line.
        QVERIFY(result.toMap().contains(QStringLiteral("data")));
        QVERIFY(result.toMap().value(QStringLiteral("data")).toList().isEmpty());
    }

    void stockBadges_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        using L = AllProductForOrder::StockLevel;
        // The limits are 0 and 10, both inclusive: 0 and below is Out, above 0 up to 10 is Low,
        // and anything above 10 is In. The quantity is written without needless decimals, 10.0 as
        // "10" but 10.5 in full.
        QTest::newRow("0") << 0.0 << "ناموجود" << int(L::Out);
        QTest::newRow("below 0") << -2.0 << "ناموجود" << int(L::Out);
        QTest::newRow("0.5") << 0.5 << "کمبود (0.5)" << int(L::Low);
        QTest::newRow("10") << 10.0 << "کمبود (10)" << int(L::Low);
        QTest::newRow("10.5") << 10.5 << "موجود (10.5)" << int(L::In);
        QTest::newRow("12") << 12.0 << "موجود (12)" << int(L::In);
    }
    void stockBadges() {
        QFETCH(double, count);
        QFETCH(QString, text);
        QFETCH(int, level);
        const auto [badge, l] = AllProductForOrder::stockBadge(count);
        QCOMPARE(badge, text);
        QCOMPARE(int(l), level);
    }

    void pictureAddresses_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<bool>("grid");
        // The bare folder is a non-empty address that names no picture, so both checks must refuse
        // it. The picker's check also refuses a capital or missing extension, which the grid's
        // check lets through.
        const QString folder = productPictureFolder();
        QTest::newRow("jpg") << "http://h/media/a.jpg" << true << true;
        QTest::newRow("webp") << "http://h/media/a.webp" << true << true;
        QTest::newRow("capital extension") << "http://h/media/a.JPG" << false << true;
        QTest::newRow("no extension") << "http://h/media/a" << false << true;
        QTest::newRow("the folder alone") << folder << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void pictureAddresses() {
        QFETCH(QString, image);
        QFETCH(bool, picker);
        QFETCH(bool, grid);
        QCOMPARE(pickerPictureFetchable(image), picker);
        QCOMPARE(gridPictureFetchable(image), grid);
    }
};

QTEST_MAIN(AllProductForOrderTest)
#include "all_product_for_order_test.moc"
