/*
 * Drives the counter's state object directly and checks the invoice lines, marks, badge texts,
 * prices and notices that result. For each test row init builds a fresh database, then the bus,
 * then the state, which reads its data from that database and reports through the notice signal
 * into a list kept here. Products enter by tap, typed quantity, barcode or the picker's list and
 * end up as lines found by product id; customers enter by search result or exact phone and may
 * bring a club discount that lowers the amount to pay. Calls take effect before they return, so
 * apart from the badge timer nothing has to be waited for.
 */
#include <QSignalSpy>
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "platform/platform_services.h"
#include "services/searched_barcode_state.h"
#include "support/broadcast_fixture.h"
#include "support/product_builder.h"
#include "support/recording_url_launcher.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/settings_store.h"

// How products and a customer reach the counter's invoice, without a window: the grid's pages
// and categories, a tap, a chosen quantity, a barcode, the customer search and choice with the
// club discount, and the invoice SMS.

namespace {

// The unit that makes a product a weighed one: its line starts at quantity 0 instead of 1 when it
// is tapped, scanned or picked.
const QString kWeight = QStringLiteral("کیلو");

// The cost is half the price in whole numbers, so 333 gives 166. No name is set here; the badge
// texts in barcode_data rely on the builder's own, such as "کالا 1" for id 1.
StoreProducts product(qint64 id, double count, qint64 price, const QString& kID,
                      const QString& unit = QStringLiteral("عدد"),
                      const QString& category = QString()) {
    return ProductBuilder(id)
        .count(count)
        .unit(unit)
        .price(price)
        .cost(price / 2)
        .code(kID)
        .category(category);
}

// One recorded signal. The signal's third argument, an int, is dropped by the handler in
// makeState.
struct Notice {
    CounterNotice kind;
    QString text;
};

// The id and seqId are separate numbers, and the search tests depend on them differing. The
// lottery value is the credit offered as club discount; at 0 no offer is made.
StoreUser customer(qint64 id, qint64 seqId, const QString& name, const QString& phone,
                   qint64 lottery = 0) {
    StoreUser u;
    u.id = id;
    u.seqId = seqId;
    u.name = name;
    u.phone = phone;
    u.lottery = lottery;
    return u;
}

}  // namespace

class CounterCatalogueTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SafeBackgroundService> _bus;
    // Works with a raw pointer to _bus and is therefore declared after it: members are destroyed
    // in reverse order, so the state goes first.
    std::unique_ptr<SearchedBarcodeState> _state;
    QList<Notice> _notices;

    // Connects the notice handler before calling getData, so that a notice raised while the data
    // is read is recorded too. The bus is passed as a raw pointer and stays owned by the test
    // class, and refreshing the pending count is replaced by a function that does nothing.
    std::unique_ptr<SearchedBarcodeState> makeState() {
        CounterServices s;
        s.bus = _bus.get();
        s.refreshPendingCount = [] {};
        auto state = std::make_unique<SearchedBarcodeState>(s);
        connect(state.get(), &SearchedBarcodeState::notice, this,
                [this](CounterNotice kind, const QString& text, int) {
                    _notices.append({kind, text});
                });
        state->getData();
        return state;
    }
    // Gives the first line with this product id, or null if there is none. The pointer leads into
    // the cart's own list, so ask again after a change to the cart instead of keeping it.
    const StoreProducts* line(qint64 id) const {
        for (const StoreProducts& l : _state->cartItems()) {
            if (l.id == id) {
                return &l;
            }
        }
        return nullptr;
    }
    // Keeps the order in which the errors came, so a test can ask for the first or the last.
    // Notices of other kinds are left out and do not disturb the comparisons.
    QStringList errors() const {
        QStringList out;
        for (const Notice& n : _notices) {
            if (n.kind == CounterNotice::Error) {
                out << n.text;
            }
        }
        return out;
    }

private slots:
    // Settings, account and products are stored before the state is made, because makeState reads
    // the data at once. The old notices are cleared before that call as well, so whatever start-up
    // raises belongs to the new test.
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("counter_catalogue")));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(bfix::seedAccount());
        DB& db = DB::instance();
        // The arguments are id, stock, price and code. Product 1 has ample stock, 2 is weighed, 3
        // has a quote and a percent sign in its code, 4 has a single unit, and 5 has no code at
        // all.
        QVERIFY(ProductStore(db).insertProduct(product(1, 10, 333, QStringLiteral("6261001"))));
        QVERIFY(ProductStore(db).insertProduct(
            product(2, 5, 120000, QStringLiteral("AbC-77"), kWeight)));
        QVERIFY(ProductStore(db).insertProduct(product(3, 3, 1000, QStringLiteral("62'6%3"))));
        QVERIFY(ProductStore(db).insertProduct(product(4, 1, 500, QStringLiteral("6264"))));
        QVERIFY(ProductStore(db).insertProduct(product(5, 8, 700, QString())));
        _bus = std::make_unique<SafeBackgroundService>();
        _notices.clear();
        _state = makeState();
    }
    // The state goes first, while the database and the bus it was built on still exist.
    void cleanup() {
        _state.reset();
        DB::instance().close();
        _bus.reset();
    }

    // ---- The grid ----

    void gridPagesAndCategories() {
        // Of the 40 new products every fourth, ten in all, is in "نان" and thirty are in "لبنیات".
        // With the five seeded ones the grid has 45 rows, which makes pages of 20, 20 and 5.
        DB& db = DB::instance();
        for (int i = 0; i < 40; ++i) {
            QVERIFY(ProductStore(db).insertProduct(
                product(100 + i, 5, 1000, QString(), QStringLiteral("عدد"),
                        i % 4 == 0 ? QStringLiteral("نان") : QStringLiteral("لبنیات"))));
        }
        _state->_loadCategories();
        // The seeded products have an empty category, and that does not show up as an entry.
        QCOMPARE(_state->categories(), (QStringList{"لبنیات", "نان"}));
        QVERIFY(!_state->isLoadingCategories());

        _state->_loadProducts(true);
        QCOMPARE(_state->gridProducts().size(), 20);
        QCOMPARE(_state->gridProducts().first().id, 139);  // newest first
        QVERIFY(_state->hasMoreProducts());
        // The second page brings the grid to 40 and the third, with its five rows, to 45. The
        // short page is what ends the paging.
        _state->_loadProducts();
        _state->_loadProducts();
        QCOMPARE(_state->gridProducts().size(), 45);
        QVERIFY(!_state->hasMoreProducts());
        _state->_loadProducts();  // nothing more to load
        QCOMPARE(_state->gridProducts().size(), 45);

        // A category reloads from its first page; only its rows are shown.
        _state->_onCategorySelected(QStringLiteral("نان"));
        QCOMPARE(_state->gridProducts().size(), 10);
        for (const StoreProducts& p : _state->gridProducts()) {
            QCOMPARE(p.category, QStringLiteral("نان"));
        }
        // Ten rows do not fill a page of 20, so the first page of this category is also its last.
        QVERIFY(!_state->hasMoreProducts());
        // The category in force again reloads nothing.
        QSignalSpy grid(_state.get(), &SearchedBarcodeState::gridChanged);
        _state->_onCategorySelected(QStringLiteral("نان"));
        QCOMPARE(grid.count(), 0);
        // "All" while a category is in force reloads everything from the first page.
        _state->_onCategorySelected(std::nullopt);
        // One signal for the whole change: dropping the category and loading the first page are
        // not announced separately.
        QCOMPARE(grid.count(), 1);
        QCOMPARE(_state->gridProducts().size(), 20);
        QCOMPARE(_state->gridProducts().first().id, 139);
    }

    // A tap adds one unit (weighed: 0, "0.0") and a tap on a marked card removes every line of
    // the product, also one that entered by barcode.
    void tapToggles() {
        const StoreProducts bread = *ProductStore(DB::instance()).getProductById(1);
        const StoreProducts cheese = *ProductStore(DB::instance()).getProductById(2);
        QSignalSpy marks(_state.get(), &SearchedBarcodeState::selectionChanged);
        _state->_toggleSelection(bread);
        _state->_toggleSelection(cheese);
        // pSaleCount is the quantity on the invoice and pCount what is left of the stock: 10 - 1 =
        // 9 for the bread. The weighed cheese starts at 0, so its stock of 5 is untouched, yet its
        // card is marked like the other.
        QCOMPARE(line(1)->pSaleCount, 1.0);
        QCOMPARE(line(1)->pCount, 9.0);
        QCOMPARE(line(1)->quantityText, QStringLiteral("1"));
        QCOMPARE(line(2)->pSaleCount, 0.0);
        QCOMPARE(line(2)->pCount, 5.0);
        QCOMPARE(line(2)->quantityText, QStringLiteral("0.0"));
        QVERIFY(_state->isMarked(1) && _state->isMarked(2));
        QCOMPARE(marks.count(), 2);

        _state->_addProductBySerial(QStringLiteral("6261001"));  // now 2 of product 1
        _state->_toggleSelection(bread);
        QVERIFY(!line(1));
        QVERIFY(!_state->isMarked(1));
        // Zero only because the bread line is gone; the cheese line is still there and adds 120000
        // × 0.
        QCOMPARE(_state->totalPrice(), 0.0);  // the weighed line is at 0
    }

    void customQuantity_data() {
        QTest::addColumn<qint64>("productId");
        QTest::addColumn<double>("already");  // quantity on the invoice first; -1: no line
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("quantity");  // -1: no line afterwards
        QTest::addColumn<double>("pCount");
        QTest::addColumn<QString>("error");

        // A new line enters through the same entry as a line already there: held at its stock.
        QTest::newRow("new line above stock: held at its stock")
            << qint64(3) << -1.0 << "5" << 3.0 << 0.0 << "حداکثر مقدار موجودی در انبار: 3";
        // One unit is there already and 5 more would make 6, so the line stops at the stock of 3,
        // nothing is left, and the error names the limit.
        QTest::newRow("existing line: capped at its stock")
            << qint64(3) << 1.0 << "5" << 3.0 << 0.0 << "حداکثر مقدار موجودی در انبار: 3";
        // 1 + 2 lands exactly on the stock of 3. Reaching the limit is allowed; the error is for
        // going past it.
        QTest::newRow("existing line grows by the amount")
            << qint64(3) << 1.0 << "2" << 3.0 << 0.0 << "";
        QTest::newRow("weighed, with a fraction") << qint64(2) << -1.0 << "1.5" << 1.5 << 3.5 << "";
        QTest::newRow("not a number counts as 1") << qint64(1) << -1.0 << "abc" << 1.0 << 9.0 << "";
        QTest::newRow("Persian digits are read") << qint64(1) << -1.0 << "۴" << 4.0 << 6.0 << "";
        // In the two rows without a line the -1.0 is the marker for that, and the pCount column is
        // not read.
        QTest::newRow("zero adds nothing") << qint64(1) << -1.0 << "0" << -1.0 << 0.0 << "";
        QTest::newRow("below zero adds nothing") << qint64(1) << -1.0 << "-2" << -1.0 << 0.0 << "";
    }
    void customQuantity() {
        QFETCH(qint64, productId);
        QFETCH(double, already);
        QFETCH(QString, typed);
        QFETCH(double, quantity);
        QFETCH(double, pCount);
        QFETCH(QString, error);
        const StoreProducts p = *ProductStore(DB::instance()).getProductById(productId);
        if (already >= 0) {
            _state->addProduct(p);
            _state->_applyItemQuantity(0, already);
        }
        _state->_addProductWithCustomQty(p, SearchedBarcodeState::customQuantityFromText(typed));
        if (quantity < 0) {
            QVERIFY(!line(productId));
        } else {
            // Still one line: a product that is already on the invoice grows and does not get a
            // second entry.
            QCOMPARE(_state->cartItems().size(), 1);
            QCOMPARE(line(productId)->pSaleCount, quantity);
            QCOMPARE(line(productId)->pCount, pCount);
            QVERIFY(_state->isMarked(productId));
            // Held at the stock until the next entry, as every entry past it is.
            QCOMPARE(line(productId)->quantityHold.has_value(), !error.isEmpty());
        }
        QCOMPARE(errors(), error.isEmpty() ? QStringList() : QStringList{error});
    }

    // ---- Barcodes ----

    void barcode_data() {
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<bool>("heldList");     // look in the shared product list first
        QTest::addColumn<qint64>("productId");  // 0: not found
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("success");

        QTest::newRow("found in the database") << QStringList{"6261001"} << false << qint64(1)
                                               << 1.0 << "کالای \"کالا 1\" اضافه شد" << true;
        QTest::newRow("found in the shared list") << QStringList{"6261001"} << true << qint64(1)
                                                  << 1.0 << "کالای \"کالا 1\" اضافه شد" << true;
        QTest::newRow("Persian digits") << QStringList{"۶۲۶۱۰۰۱"} << false << qint64(1) << 1.0
                                        << "کالای \"کالا 1\" اضافه شد" << true;
        QTest::newRow("trimmed") << QStringList{"  6261001 "} << false << qint64(1) << 1.0
                                 << "کالای \"کالا 1\" اضافه شد" << true;
        // Product 2 is stored as "AbC-77" and is found whatever the case. It is weighed, so this
        // first scan leaves the quantity at 0 although the badge reports success.
        QTest::newRow("other case, database") << QStringList{"abc-77"} << false << qint64(2) << 0.0
                                              << "کالای \"کالا 2\" اضافه شد" << true;
        QTest::newRow("other case, shared list") << QStringList{"ABC-77"} << true << qint64(2)
                                                 << 0.0 << "کالای \"کالا 2\" اضافه شد" << true;
        QTest::newRow("weighed twice: 0 then 1")
            << QStringList{"AbC-77", "AbC-77"} << false << qint64(2) << 1.0
            << "کالای \"کالا 2\" اضافه شد" << true;
        QTest::newRow("quotes and percent are the code itself")
            << QStringList{"62'6%3"} << false << qint64(3) << 1.0 << "کالای \"کالا 3\" اضافه شد"
            << true;
        // Taken as a wildcard, "626%" would match the codes 6261001 and 6264; as plain text it
        // matches neither.
        QTest::newRow("a percent is no wildcard")
            << QStringList{"626%"} << false << qint64(0) << 0.0 << "بارکد 626% یافت نشد" << false;
        QTest::newRow("unknown") << QStringList{"999"} << false << qint64(0) << 0.0
                                 << "بارکد 999 یافت نشد" << false;
        // The stock is 10, so the three scans simply give 1, 2 and 3 on the same line.
        QTest::newRow("scans raise the quantity")
            << QStringList{"6261001", "6261001", "6261001"} << false << qint64(1) << 3.0
            << "کالای \"کالا 1\" اضافه شد" << true;
        // The first scan takes the only unit and the second is refused. The line and its mark
        // stay, so the row expects a found product with quantity 1 together with a failed badge.
        QTest::newRow("the line holds the whole stock: nothing added, red badge")
            << QStringList{"6264", "6264"} << false << qint64(4) << 1.0
            << "حداکثر مقدار موجودی در انبار: 1" << false;
    }
    void barcode() {
        QFETCH(QStringList, scans);
        QFETCH(bool, heldList);
        QFETCH(qint64, productId);
        QFETCH(double, quantity);
        QFETCH(QString, badge);
        QFETCH(bool, success);
        QList<StoreProducts> held;
        // The list is read before the table is emptied. From then on a match can come from the
        // list alone, so these rows fail if the list is ignored.
        if (heldList) {
            held = ProductStore(DB::instance()).getProducts();
            QVERIFY(bfix::exec(QStringLiteral("DELETE FROM StoreProducts")));  // list only
        }
        for (const QString& code : scans) {
            _state->_addProductBySerial(code, held);
        }
        if (productId == 0) {
            QVERIFY(_state->cartItems().isEmpty());
            // value(0) gives an empty string when no error was recorded, so a missing notice fails
            // the comparison instead of reading past the end. The code appears without the spaces
            // typed around it.
            QCOMPARE(errors().value(0), QStringLiteral("محصولی با بارکد ") +
                                            scans.last().trimmed() + QStringLiteral(" یافت نشد"));
        } else {
            QCOMPARE(_state->cartItems().size(), 1);
            QCOMPARE(line(productId)->pSaleCount, quantity);
            QVERIFY(_state->isMarked(productId));
        }
        QCOMPARE(_state->scannerStatusText(), badge);
        QCOMPARE(_state->scannerStatusSuccess(), success);
        QVERIFY(_state->scannerStatusFresh());
    }

    // The badge goes back to rest three seconds after the last result.
    void badgeReturnsToRest() {
        _state->_addProductBySerial(QStringLiteral("999"));
        QVERIFY(_state->scannerStatusFresh());
        // The limit of five seconds leaves two to spare beyond the badge's own three.
        QTRY_VERIFY_WITH_TIMEOUT(!_state->scannerStatusFresh(), 5000);
        QCOMPARE(_state->scannerStatusText(), QStringLiteral("آماده اسکن بارکد"));
        // The last result was a failure, so this shows that the rest state resets the flag and not
        // just the text.
        QVERIFY(_state->scannerStatusSuccess());
    }

    // ---- Customer ----

    void customerSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("empty") << "  " << QList<qint64>{};
        // Customer 12 matches by id and customer 30 by its number, 12. Customer 13 has "12" inside
        // its phone and is not found, so a two-digit text is not looked up in phones.
        QTest::newRow("two digits: id or number") << "12" << QList<qint64>{12, 30};
        QTest::newRow("Persian digits") << "۱۲" << QList<qint64>{12, 30};
        QTest::newRow("two letters find nothing") << "ab" << QList<qint64>{};
        // Customers 12 and 13 have these digits at the start of the phone, customer 30 at the end
        // (09351110912).
        QTest::newRow("four digits: contained anywhere") << "0912" << QList<qint64>{12, 13, 30};
        QTest::newRow("name, any case") << "ALIr" << QList<qint64>{13};
        QTest::newRow("a percent matches itself") << "50%off" << QList<qint64>{40};
        QTest::newRow("an underscore matches itself") << "a_b_c" << QList<qint64>{41};
        // "aXbXc 50Xoff" would match both rows above if "_" or "%" were wildcards.
        QTest::newRow("the look-alike by its own text") << "aXbXc" << QList<qint64>{43};
        QTest::newRow("quotes are text") << "O'Brien\"" << QList<qint64>{42};
        QTest::newRow("a quote that closes SQL harms nothing") << "x' OR 1=1 --" << QList<qint64>{};
    }
    void customerSearch() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, ids);
        DB& db = DB::instance();
        QVERIFY(CustomerStore(db).insertStoreUser(customer(12, 5, "سارا", "09120000012")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(13, 6, "Alireza", "09120000013")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(30, 12, "مهدی", "09351110912")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(40, 7, "50%off shop", "02100000001")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(41, 8, "a_b_c", "02100000002")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(42, 9, "O'Brien\"", "02100000003")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(43, 10, "aXbXc 50Xoff", "02100000004")));
        QList<qint64> found;
        // The search is static and reads the database itself; the state made in init plays no part
        // in it.
        for (const StoreUser& u : SearchedBarcodeState::searchStoreUsers(text)) {
            found << u.id;
        }
        // The order of the hits is not under test, so the ids are sorted to match the rising lists
        // in the rows.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, ids);
        // All seven customers are still there, so no search text was run as a statement that
        // removed rows.
        QCOMPARE(bfix::rowCount(QStringLiteral("StoreUsers")), 7);
    }

    void exactPhone_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("national form") << "09121234567"
                                       << "" << true;
        QTest::newRow("with +98") << "+989121234567"
                                  << "" << true;
        QTest::newRow("Persian digits") << "۰۹۱۲۱۲۳۴۵۶۷"
                                        << "" << true;
        // The phone is a stored one, but a name typed beforehand blocks the automatic choice, so
        // the cashier's entry is not replaced.
        QTest::newRow("name field already typed") << "09121234567"
                                                  << "رضا" << false;
        QTest::newRow("not stored") << "09129999999"
                                    << "" << false;
    }
    void exactPhone() {
        QFETCH(QString, typed);
        QFETCH(QString, nameField);
        QFETCH(bool, chosen);
        // The customer is given a credit of 900 on purpose: without it the check for a zero club
        // discount at the end would prove nothing.
        QVERIFY(CustomerStore(DB::instance())
                    .insertStoreUser(customer(7, 3, "نیما", "09121234567", 900)));
        // Both fields are filled before the lookup, since its outcome depends on the name field.
        // When nobody is chosen the customer id reads 0.
        _state->setCustomerNameText(nameField);
        _state->setCustomerPhoneText(typed);
        QCOMPARE(_state->takeCustomerByExactPhone(typed), chosen);
        QCOMPARE(_state->customerChosen(), chosen);
        QCOMPARE(_state->customerId(), chosen ? 7 : 0);
        if (chosen) {
            QCOMPARE(_state->customerNameText(), QStringLiteral("نیما"));
        }
        QCOMPARE(_state->clubOff(), 0);  // no club offer on this road
    }

    void clubAnswer_data() {
        QTest::addColumn<qint64>("credit");
        // The third state is needed because closing the offer is not a refusal: it raises no
        // notice and leaves the discount as it was, which is 0 here.
        QTest::addColumn<int>("answer");  // 1 accept, 0 decline, -1 closed outside
        QTest::addColumn<qint64>("clubOff");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted") << qint64(2500) << 1 << qint64(2500) << "";
        QTest::newRow("declined") << qint64(2500) << 0 << qint64(0)
                                  << "تخفیف قرعه کشی در این فاکتور اعمال نمی گیرد";
        QTest::newRow("closed outside keeps the earlier") << qint64(2500) << -1 << qint64(0) << "";
    }
    void clubAnswer() {
        QFETCH(qint64, credit);
        QFETCH(int, answer);
        QFETCH(qint64, clubOff);
        QFETCH(QString, error);
        QVERIFY(CustomerStore(DB::instance())
                    .insertStoreUser(customer(7, 3, "نیما", "09121234567", credit)));
        // Product 5 costs 700 and has a stock of 8, so the quantity typed below takes all of it: 8
        // × 700 = 5600.
        _state->addProduct(*ProductStore(DB::instance()).getProductById(5));
        _state->applyDiscountText(0, "0");
        _state->quantityTextEdited(0, "8");  // 5600
        // The return value is the credit to offer. Choosing the customer does not apply it; that
        // waits for applyClubAnswer.
        QCOMPARE(_state->chooseCustomer(*CustomerStore(DB::instance()).getStoreUserById(7)),
                 credit);
        QVERIFY(_state->customerChosen());
        QCOMPARE(_state->customerPhoneText(), QStringLiteral("09121234567"));
        _state->applyClubAnswer(answer < 0 ? std::nullopt : std::optional<bool>(answer == 1));
        QCOMPARE(_state->clubOff(), clubOff);
        // 5600 - 2500 = 3100 after accepting, and the full 5600 in the other two rows.
        QCOMPARE(_state->payable(), 5600.0 - double(clubOff));
        QCOMPARE(errors(), error.isEmpty() ? QStringList() : QStringList{error});
        // The stored credit is the customer's; the counter never changes it.
        QCOMPARE(CustomerStore(DB::instance()).getUserLotteryByPhone("09121234567"), credit);
    }

    void noOfferWithoutCredit() {
        QVERIFY(
            CustomerStore(DB::instance()).insertStoreUser(customer(7, 3, "", "09121234567", 0)));
        // A return value of 0 means there is nothing to ask. The customer is chosen all the same,
        // even with an empty name.
        QCOMPARE(_state->chooseCustomer(*CustomerStore(DB::instance()).getStoreUserById(7)), 0);
        QVERIFY(_state->customerChosen());
    }

    // Editing the phone after a choice names someone else: the choice and its club discount go,
    // and the sale stores a new customer instead of overwriting the chosen one.
    void editedPhoneDropsTheChoice() {
        DB& db = DB::instance();
        QVERIFY(CustomerStore(db).insertStoreUser(customer(7, 3, "نیما", "09121234567", 2500)));
        _state->addProduct(*ProductStore(db).getProductById(5));
        _state->quantityTextEdited(0, "8");
        _state->chooseCustomer(*CustomerStore(db).getStoreUserById(7));
        _state->applyClubAnswer(true);
        QCOMPARE(_state->clubOff(), 2500);

        _state->setCustomerPhoneText(QStringLiteral("0912123456"));  // one digit removed
        QVERIFY(_state->customerChosen() == false);
        QCOMPARE(_state->customerId(), 0);
        QCOMPARE(_state->clubOff(), 0);
        // Back from 3100 to the full price: the discount leaves together with the customer it
        // belonged to.
        QCOMPARE(_state->payable(), 5600.0);
        // A new phone and name are entered with no customer chosen, so approving the sale has to
        // create a record. The checks after it confirm that customer 7 keeps its phone and name
        // and that the new record has another id.
        _state->setCustomerPhoneText(QStringLiteral("09121239999"));
        _state->setCustomerNameText(QStringLiteral("مشتری تازه"));
        _state->setOnlineApp(false);
        _state->approveFactor();
        QCOMPARE(CustomerStore(db).getStoreUserById(7)->phone, QStringLiteral("09121234567"));
        QCOMPARE(CustomerStore(db).getStoreUserById(7)->name, QStringLiteral("نیما"));
        QCOMPARE(CustomerStore(db).getStoreUserByPhone("09121239999")->name,
                 QStringLiteral("مشتری تازه"));
        QVERIFY(CustomerStore(db).getStoreUserByPhone("09121239999")->id != 7);
    }

    // The phone typed back to the chosen one's (another form of it) keeps the choice.
    void samePhoneInAnotherFormKeepsTheChoice() {
        QVERIFY(
            CustomerStore(DB::instance()).insertStoreUser(customer(7, 3, "نیما", "09121234567")));
        _state->chooseCustomer(*CustomerStore(DB::instance()).getStoreUserById(7));
        // The international form and the stored national form are the same number, so the phones
        // cannot be compared as plain text.
        _state->setCustomerPhoneText(QStringLiteral("+989121234567"));
        QVERIFY(_state->customerChosen());
        QCOMPARE(_state->customerId(), 7);
    }

    // Clearing the customer takes the club discount with it.
    void clearingDropsTheClubDiscount() {
        DB& db = DB::instance();
        QVERIFY(CustomerStore(db).insertStoreUser(customer(7, 3, "نیما", "09121234567", 2500)));
        _state->addProduct(*ProductStore(db).getProductById(5));
        _state->quantityTextEdited(0, "8");
        _state->chooseCustomer(*CustomerStore(db).getStoreUserById(7));
        _state->applyClubAnswer(true);
        // 8 × 700 - 2500, which shows the discount was in force before clearing removes it.
        QCOMPARE(_state->payable(), 3100.0);
        _state->clearCustomer();
        QCOMPARE(_state->clubOff(), 0);
        QCOMPARE(_state->payable(), 5600.0);
        QVERIFY(!_state->customerChosen());
        QVERIFY(_state->customerPhoneText().isEmpty());
        QVERIFY(_state->customerNameText().isEmpty());
        // An answer arriving for the cleared customer changes nothing.
        _state->applyClubAnswer(true);
        QCOMPARE(_state->clubOff(), 0);
    }

    // ---- The picker's result ----

    // A returned product is skipped only when a line has its id: products without a barcode
    // enter too.
    void pickedProductsByIdNotBarcode() {
        DB& db = DB::instance();
        // A second product without a code, next to product 5. If lines were told apart by barcode,
        // the two empty codes would look the same and one of them would be skipped.
        QVERIFY(ProductStore(db).insertProduct(product(6, 4, 100, QString())));
        _state->addProduct(*ProductStore(db).getProductById(1));
        _state->addPickedProducts(
            {*ProductStore(db).getProductById(1), *ProductStore(db).getProductById(5),
             *ProductStore(db).getProductById(6), *ProductStore(db).getProductById(2)});
        // Product 1 is there already and is passed over; 5, 6 and 2 enter, which makes four lines.
        QCOMPARE(_state->cartItems().size(), 4);
        QCOMPARE(line(1)->pSaleCount, 1.0);  // not counted up
        QCOMPARE(line(5)->pSaleCount, 1.0);
        QCOMPARE(line(6)->pSaleCount, 1.0);
        QCOMPARE(line(2)->pSaleCount, 0.0);  // weighed
        QCOMPARE(line(6)->pCount, 3.0);
        _state->addPickedProducts({});
        QCOMPARE(_state->cartItems().size(), 4);
    }

    // ---- Invoice SMS ----

    void smsValues() {
        // The registry takes ownership through the unique_ptr, and the raw pointer is kept only to
        // read what was launched.
        auto* launcher = new RecordingUrlLauncher;
        PlatformServices::instance().registerService<UrlLauncher>(
            QString::fromLatin1(platform_service_names::urlLauncher),
            std::unique_ptr<UrlLauncher>(launcher));
        DB& db = DB::instance();
        QVERIFY(CustomerStore(db).insertStoreUser(customer(7, 3, "نیما", "09121234567", 1000)));
        // The cart is still empty, so an error is raised and nothing is launched. This has to come
        // before the first product is added.
        _state->sendInvoiceSms();
        QCOMPARE(errors().value(0),
                 QStringLiteral(
                     "فاکتور خرید خالی است. با نگه داشتن آیکون تنظیمات پنل پیامکی باز می شود"));
        QVERIFY(launcher->launched.isEmpty());

        _state->addProduct(*ProductStore(db).getProductById(5));
        // The amounts build on one another: 3 × 700 = 2100, less 100 discount is 2000, less 1000
        // club credit is 1000, and 1000 paid in cash leaves 0.
        _state->quantityTextEdited(0, "3");  // 2100
        _state->setOffText("100");
        _state->chooseCustomer(*CustomerStore(db).getStoreUserById(7));
        _state->applyClubAnswer(true);  // payable 1000
        _state->setHasDept(true);
        _state->setCashPaidText("1000");  // payable 0
        const QStringList v = _state->invoiceSmsValues("09121234567");
        // The third value is both discounts together, 100 + 1000, written without a thousands
        // separator. The fourth is what remains to be paid.
        QCOMPARE(v, (QStringList{"_", "3", "1100", "0", "_", "1,000", "0"}));
        _state->setCashPaidText("");
        // Without the cash the remaining amount is 1000 again, now with a separator, while the
        // discount total in the next check is unchanged.
        QCOMPARE(_state->invoiceSmsValues("").value(3), QStringLiteral("1,000"));
        QCOMPARE(_state->invoiceSmsValues("").value(2), QStringLiteral("1100"));

        // A phone that is begun but incomplete stops the message. An empty one, tried next, does
        // not: the SMS address then opens with no recipient and just the body.
        _state->setCustomerPhoneText("0912");
        _state->sendInvoiceSms();
        QCOMPARE(errors().last(), QStringLiteral("شماره تلفن نامعتبر است"));
        QVERIFY(launcher->launched.isEmpty());
        _state->setCustomerPhoneText("");
        _state->sendInvoiceSms();
        QCOMPARE(launcher->launched.size(), 1);
        QVERIFY(launcher->launched[0].toString().startsWith(QStringLiteral("sms:?body=")));
    }
};

// Supplies main and runs the private slots as tests. The moc output is included last because the
// class with Q_OBJECT is declared in this .cpp.
QTEST_MAIN(CounterCatalogueTest)
#include "counter_catalogue_test.moc"
