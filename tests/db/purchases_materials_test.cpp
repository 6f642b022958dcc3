/*
 * Exercises the storage of purchases, suppliers, supplier orders, raw materials and product
 * formulas against a real database. Small builder functions make records with filler values, and
 * each test feeds them to a store and reads the result back through the store or with direct SQL.
 * Stores are built as temporaries around the shared DB instance, so anything one call leaves for
 * the next lives in the database. That database is opened in its own directory before each test
 * and closed afterwards, so tests neither depend on each other's rows nor on running order.
 */
#include "db/db.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"

#include <QtTest>

namespace {

// Texts are derived from the id, so purchase(2, 8) has factor code F2 and code C2. finalPrice is
// left as the type creates it; a test that cares about it sets it itself.
StoreCheck purchase(qint64 id, qint64 providerId, qint64 isPassed = StoreCheck::kOpen) {
    StoreCheck check;
    check.id = id;
    check.storeProviderId = providerId;
    check.price = 100000;
    check.factorCode = QStringLiteral("F%1").arg(id);
    check.code = QStringLiteral("C%1").arg(id);
    check.description = QStringLiteral("چک");
    check.date = QStringLiteral("2025/04/01");
    check.allLogs = QStringLiteral("[]");
    check.addedDate = QStringLiteral("2025-03-07T10:00:00");
    check.isPassed = isPassed;
    return check;
}

// The count has no default because tests compare stock levels, while the price rarely matters and
// falls back to 1000.
StoreInitProduct material(qint64 id, const QString& name, double count, qint64 price = 1000) {
    StoreInitProduct m;
    m.id = id;
    m.name = name;
    m.unit = QStringLiteral("کیلوگرم");
    m.price = price;
    m.count = count;
    return m;
}

StoreInitProductFormula formula(qint64 productId, const QString& list) {
    StoreInitProductFormula f;
    f.mainProductId = productId;
    f.allInitProduct = list;
    return f;
}

// QVERIFY leaves only the function it stands in. A failed insert marks the running test as failed,
// but the caller's loop carries on with the next product.
void addProduct(qint64 id, const QString& name) {
    QVERIFY(ProductStore(DB::instance())
                .insertProduct(StoreProducts(id, name, 1.0, QStringLiteral("عدد"), {}, 1000, 0, 0,
                                             500, 0, 0.0, 0.0, {}, {})));
}

// Keeps the order of the input, so a comparison with a literal list checks sorting as well as
// content.
QList<qint64> formulaProducts(const QList<StoreInitProductFormula>& formulas) {
    QList<qint64> ids;
    for (const auto& f : formulas) {
        ids.append(f.mainProductId);
    }
    return ids;
}

}  // namespace

// Qt Test finds the tests as private slots through the meta-object. The names init, cleanup and
// the _data suffix have special meaning to it, so renaming those slots silently changes what runs.
class PurchasesMaterialsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and again before each data row, so every row of a data-driven
    // test starts from the same stock.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("purchases")))); }
    // Runs after failed tests too, so the shared instance is closed before the next init opens it
    // again.
    void cleanup() { DB::instance().close(); }

    void purchasesAreReplacedWholeAndPaid();
    void suppliersAndSupplierOrders();
    void consumingMaterialNeverGoesBelowZero_data();
    void consumingMaterialNeverGoesBelowZero();
    void materialsAreAddedOnlyWhenNew();
    void materialsReadFormulaCountAsZero();
    void materialsArePagedAndSearched();
    void formulasArePagedByLiveProducts();
    void formulasAreStoredOnePerProduct();
    void failingRestoreStoresNothing();
};

// Follows purchase 1 through storing, storing again, paying and editing, then adds two more to
// check lists, the filter by provider and deletion.
void PurchasesMaterialsTest::purchasesAreReplacedWholeAndPaid() {
    DB& db = DB::instance();
    StoreCheck check = purchase(1, 7, StoreCheck::kNone);
    check.finalPrice = 250000.0;
    QVERIFY(PurchaseStore(db).addStoreCheck(check));
    // Plants a value that neither add call supplies. If the second add skipped an existing id, 999
    // would survive; the 0 read below shows that the row was rewritten, and that the caller's
    // 250000 is not what gets stored.
    QVERIFY(db.exec("UPDATE StoreCheck SET finalPrice = 999 WHERE id = 1"));
    QVERIFY(PurchaseStore(db).addStoreCheck(check));  // the same purchase stored again
    QCOMPARE(db.selectValue("SELECT finalPrice FROM StoreCheck WHERE id = 1").toInt(), 0);
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM StoreCheck").toInt(), 1);
    // The optional must hold 0.0 here, which is different from being empty.
    QCOMPARE(PurchaseStore(db).getStoreCheckById(1)->finalPrice, std::optional<double>(0.0));

    QVERIFY(PurchaseStore(db).updateCheckIsPassed(1));
    QCOMPARE(PurchaseStore(db).getStoreCheckById(1)->isPassed, StoreCheck::kPaid);
    // Also moves the purchase from provider 7 to provider 8, which the counts per provider below
    // rely on. The logs are not among the arguments and must come through unchanged.
    QVERIFY(PurchaseStore(db).updateStoreCheckById(1, "C9", "2025/05/01", "تازه", "F9", 5000, 8));
    const auto edited = PurchaseStore(db).getStoreCheckById(1);
    QCOMPARE(edited->code, QStringLiteral("C9"));
    QCOMPARE(edited->storeProviderId, qint64(8));
    QCOMPARE(edited->price, qint64(5000));
    QCOMPARE(edited->allLogs, QStringLiteral("[]"));
    QVERIFY(PurchaseStore(db).updateCheckLogs(1, R"([{"productId":1,"count":2,"price":3}])"));
    QCOMPARE(PurchaseStore(db).getStoreCheckById(1)->allLogs,
             QStringLiteral(R"([{"productId":1,"count":2,"price":3}])"));

    QVERIFY(!PurchaseStore(db).getStoreCheckById(2));
    QVERIFY(PurchaseStore(db).addStoreCheck(purchase(2, 8)));
    QVERIFY(PurchaseStore(db).addStoreCheck(purchase(3, 7)));
    QCOMPARE(PurchaseStore(db).getAllStoreChecks().size(), 3);
    // Empty, not zero: the list gives no final price for its first entry, whereas reading purchase
    // 1 by id gave 0.0.
    QVERIFY(!PurchaseStore(db).getAllStoreChecks().first().finalPrice);
    // Purchase 2 was created for provider 8 and purchase 1 was moved there by the edit, so the
    // filter finds two. Deleting purchase 2 leaves one.
    QCOMPARE(PurchaseStore(db).getAllStoreChecksByProviderId(8).size(), 2);
    QVERIFY(PurchaseStore(db).getAllStoreChecksByProviderId(99).isEmpty());
    QVERIFY(PurchaseStore(db).deleteStoreCheck(2));
    QCOMPARE(PurchaseStore(db).getAllStoreChecksByProviderId(8).size(), 1);
}

void PurchasesMaterialsTest::suppliersAndSupplierOrders() {
    DB& db = DB::instance();
    QVERIFY(PurchaseStore(db).addStoreProvider({1, QStringLiteral("پخش البرز")}));
    QVERIFY(PurchaseStore(db).addStoreProvider({2, QStringLiteral("تامین‌کننده")}));
    // Storing a supplier under an id already in use succeeds without adding a row. The name is the
    // same both times, so this does not tell replacing from ignoring.
    QVERIFY(PurchaseStore(db).addStoreProvider({1, QStringLiteral("پخش البرز")}));
    QCOMPARE(PurchaseStore(db).getAllStoreProviders().size(), 2);
    QVERIFY(PurchaseStore(db).doesStoreProviderExistByName(QStringLiteral("پخش البرز")));
    // The whole name has to match: a trailing space makes it a different name, and a percent sign
    // is an ordinary character, not a wildcard.
    QVERIFY(!PurchaseStore(db).doesStoreProviderExistByName(QStringLiteral("پخش البرز ")));
    QVERIFY(!PurchaseStore(db).doesStoreProviderExistByName(QStringLiteral("%")));
    QVERIFY(PurchaseStore(db).updateStoreProviderName(1, QStringLiteral("پخش")));
    QCOMPARE(PurchaseStore(db).getStoreProviderById(1)->name, QStringLiteral("پخش"));
    QVERIFY(!PurchaseStore(db).getStoreProviderById(3));

    InvoiceModels order;
    order.id = 50;
    order.situation = InvoiceModels::kWaiting;
    order.finalPrice = 100;
    QVERIFY(PurchaseStore(db).insertInvoiceModel(order));
    // Same id, new price: one order must remain and carry 200, so a repeated insert replaces the
    // earlier one.
    order.finalPrice = 200;
    QVERIFY(PurchaseStore(db).insertInvoiceModel(order));
    QCOMPARE(PurchaseStore(db).getAllInvoiceModels().size(), 1);
    QCOMPARE(PurchaseStore(db).getAllInvoiceModels().first().finalPrice, qint64(200));
    QVERIFY(PurchaseStore(db).updateInvoiceSituation(50));
    QCOMPARE(PurchaseStore(db).getAllInvoiceModels().first().situation, InvoiceModels::kApproved);
    // A row another writer left with nulls still lists.
    QVERIFY(db.exec("INSERT INTO InvoiceModels (id) VALUES (51)"));
    QCOMPARE(PurchaseStore(db).getAllInvoiceModels().size(), 2);
    // The result is the number of orders removed, so an unknown id yields 0 and is not an error.
    QCOMPARE(PurchaseStore(db).deleteInvoiceModel(99), 0);
    QCOMPARE(PurchaseStore(db).deleteInvoiceModel(51), 1);
}

// Each row starts from 10 units of material 1. Taking 12 would give -2, so 0 is expected. The last
// row consumes material 2, which does not exist, and material 1 must keep its 10.
void PurchasesMaterialsTest::consumingMaterialNeverGoesBelowZero_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("left");
    QTest::newRow("3 of 10") << qint64(1) << 3.0 << 7.0;
    QTest::newRow("12 of 10") << qint64(1) << 12.0 << 0.0;
    QTest::newRow("fraction") << qint64(1) << 0.25 << 9.75;
    QTest::newRow("missing id") << qint64(2) << 3.0 << 10.0;
}

void PurchasesMaterialsTest::consumingMaterialNeverGoesBelowZero() {
    QFETCH(qint64, id);
    QFETCH(double, amount);
    QFETCH(double, left);
    DB& db = DB::instance();
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(1, QStringLiteral("آرد"), 10.0)}));
    // Must report success for every row, including the one whose id matches no material.
    QVERIFY(RawMaterialStore(db).decreaseStoreInitProductCount(id, amount));
    // QCOMPARE on doubles allows a tiny relative difference, but against 0.0 only an exact zero
    // passes.
    QCOMPARE(RawMaterialStore(db).getStoreInitProductById(1)->count, left);
    // Consuming an unknown material must not create it.
    QVERIFY(!RawMaterialStore(db).getStoreInitProductById(2));
}

void PurchasesMaterialsTest::materialsAreAddedOnlyWhenNew() {
    DB& db = DB::instance();
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(1, QStringLiteral("آرد"), 10.0)}));
    // One known and one new id in the same batch: material 1 keeps its old name and its 10 units,
    // material 2 is added, and the call still succeeds.
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(1, QStringLiteral("آرد تازه"), 99.0), material(2, QStringLiteral("شکر"), 5.0)}));
    const auto all = RawMaterialStore(db).getAllStoreInitProducts();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].name, QStringLiteral("آرد"));
    QCOMPARE(all[0].count, 10.0);
    // Reads the column directly, because the store hands this field out as a double and would hide
    // the stored text.
    QCOMPARE(db.selectValue("SELECT inFormulaCount FROM StoreInitProducts WHERE id = 2"),
             QVariant(""));

    // The second argument chooses the row. The 999 inside the record is ignored, so material 2 is
    // edited and no material 999 appears.
    QVERIFY(RawMaterialStore(db).updateStoreInitProduct(
        material(999, QStringLiteral("شکر سفید"), 7.5, 3000), 2));
    const auto edited = RawMaterialStore(db).getStoreInitProductById(2);
    QCOMPARE(edited->name, QStringLiteral("شکر سفید"));
    QCOMPARE(edited->price, qint64(3000));
    QVERIFY(!RawMaterialStore(db).getStoreInitProductById(999));
    // Sets the count outright instead of subtracting: 7.5 becomes 1.5, not 6.
    QVERIFY(RawMaterialStore(db).updateStoreInitProductCount(2, 1.5));
    QCOMPARE(RawMaterialStore(db).getStoreInitProductById(2)->count, 1.5);
}

// Covers three stored forms of the same field: what an insert writes, the text '0.0' and NULL. All
// must read as 0.0.
void PurchasesMaterialsTest::materialsReadFormulaCountAsZero() {
    DB& db = DB::instance();
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(1, "a", 1), material(2, "b", 1), material(3, "c", 1)}));
    QVERIFY(db.exec("UPDATE StoreInitProducts SET inFormulaCount = '0.0' WHERE id = 2"));
    QVERIFY(db.exec("UPDATE StoreInitProducts SET inFormulaCount = NULL WHERE id = 3"));
    for (const auto& m : RawMaterialStore(db).getAllStoreInitProducts()) {
        QCOMPARE(m.inFormulaCount, 0.0);
    }
}

void PurchasesMaterialsTest::materialsArePagedAndSearched() {
    DB& db = DB::instance();
    QList<StoreInitProduct> materials;
    for (int i = 1; i <= 60; ++i) {
        // Odd ids get one name and even ids the other, 30 of each. The even names contain % and _
        // so that searches can show these are matched literally.
        materials.append(material(
            i, i % 2 ? QStringLiteral("آرد %1").arg(i) : QStringLiteral("50%_شکر %1").arg(i), i));
    }
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(materials));
    // The argument is a number of rows to skip, not a page number. With 60 materials, offset 0
    // gives a full page of 50 and offset 50 gives the last 10, ending at id 1.
    QCOMPARE(RawMaterialStore(db).getInitProductsPaginated(0).size(), 50);
    // Newest first: a material just added heads the warehouse list.
    QCOMPARE(RawMaterialStore(db).getInitProductsPaginated(0).first().id, qint64(60));
    QCOMPARE(RawMaterialStore(db).getInitProductsPaginated(50).last().id, qint64(1));
    QCOMPARE(RawMaterialStore(db).getInitProductsPaginated(50).size(), 10);
    QCOMPARE(
        RawMaterialStore(db).searchInitProductsByNamePaginated(QStringLiteral("آرد"), 0).size(),
        30);
    // As wildcards, %_ would match all 60 names and fill a page of 50. Taken literally it matches
    // the 30 even ones.
    QCOMPARE(RawMaterialStore(db).searchInitProductsByNamePaginated(QStringLiteral("%_"), 0).size(),
             30);
    // 30 matches less the 20 skipped leaves 10; a wildcard underscore would leave 40.
    QCOMPARE(RawMaterialStore(db).searchInitProductsByNamePaginated(QStringLiteral("_"), 20).size(),
             10);
    // Quotes and SQL words in the search text are only characters to look for, and no name
    // contains them.
    QVERIFY(RawMaterialStore(db)
                .searchInitProductsByNamePaginated(QStringLiteral("'; DROP TABLE x; --"), 0)
                .isEmpty());
}

void PurchasesMaterialsTest::formulasArePagedByLiveProducts() {
    DB& db = DB::instance();
    QList<StoreInitProductFormula> formulas;
    for (int i = 1; i <= 70; ++i) {
        // Products 1 to 55 share one name stem and 56 to 70 the other, which gives 15 of the
        // second kind.
        addProduct(i, i <= 55 ? QStringLiteral("کیک %1").arg(i) : QStringLiteral("نان %1").arg(i));
        formulas.append(formula(i, QStringLiteral(R"([{"initProductId":1,"count":0.5}])")));
    }
    QVERIFY(RawMaterialStore(db).insertOrUpdateStoreInitProductFormula(formulas));
    // Takes one product away after its formula was saved. That formula must vanish from the
    // listing, leaving 69: 50 on the first page and 19 from offset 50.
    QVERIFY(ProductStore(db).deleteStoreProduct(3));

    const auto first = RawMaterialStore(db).getStoreInitProductFormulasPaginated(0, QString());
    QCOMPARE(first.size(), 50);
    QVERIFY(!formulaProducts(first).contains(3));
    QCOMPARE(RawMaterialStore(db).getStoreInitProductFormulasPaginated(50, QString()).size(), 19);
    QCOMPARE(
        RawMaterialStore(db).getStoreInitProductFormulasPaginated(0, QStringLiteral("نان")).size(),
        15);
    // The search goes by product name and finds 5 and 50 to 55. Product 15 does not match, because
    // its name has a 1 straight after the space. Results come in ascending product order, unlike
    // the materials list.
    QCOMPARE(formulaProducts(RawMaterialStore(db).getStoreInitProductFormulasPaginated(
                 0, QStringLiteral("کیک 5"))),
             (QList<qint64>{5, 50, 51, 52, 53, 54, 55}));
    QVERIFY(RawMaterialStore(db)
                .getStoreInitProductFormulasPaginated(0, QStringLiteral("%"))
                .isEmpty());
}

void PurchasesMaterialsTest::formulasAreStoredOnePerProduct() {
    DB& db = DB::instance();
    // A positive result signals success; a refused insert returns -1, as the last test shows.
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(formula(5, "[1]")) > 0);
    QVERIFY(RawMaterialStore(db).existsStoreInitProductFormulaByMainProductId(5));
    QVERIFY(!RawMaterialStore(db).existsStoreInitProductFormulaByMainProductId(9));
    QVERIFY(!RawMaterialStore(db).getStoreInitProductFormulaByMainProductId(9));

    // Saving for a product that has one replaces its list; a new one is inserted; a product
    // named twice keeps the later list.
    QVERIFY(RawMaterialStore(db).insertOrUpdateStoreInitProductFormula(
        {formula(5, "[2]"), formula(7, "[3]"), formula(7, "[4]")}));
    // Product 5 was already stored and product 7 came twice, so three entries end as two rows.
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM StoreInitProductFormula").toInt(), 2);
    QCOMPARE(RawMaterialStore(db).getStoreInitProductFormulaByMainProductId(5)->allInitProduct,
             QStringLiteral("[2]"));
    QCOMPARE(RawMaterialStore(db).getStoreInitProductFormulaByMainProductId(7)->allInitProduct,
             QStringLiteral("[4]"));

    // Restoring as new leaves existing formulas alone and adds the rest once.
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormulaBatch(
        {formula(5, "[9]"), formula(9, "[10]"), formula(9, "[11]")}));
    QCOMPARE(RawMaterialStore(db).getStoreInitProductFormulaByMainProductId(5)->allInitProduct,
             QStringLiteral("[2]"));
    // The first of two entries for a product wins here, the reverse of
    // insertOrUpdateStoreInitProductFormula, which kept the later one for product 7.
    QCOMPARE(RawMaterialStore(db).getStoreInitProductFormulaByMainProductId(9)->allInitProduct,
             QStringLiteral("[10]"));
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM StoreInitProductFormula").toInt(), 3);

    QVERIFY(RawMaterialStore(db).updateAllInitProductByMainProductId(9, "[12]"));
    QCOMPARE(RawMaterialStore(db).getStoreInitProductFormulaByMainProductId(9)->allInitProduct,
             QStringLiteral("[12]"));
}

void PurchasesMaterialsTest::failingRestoreStoresNothing() {
    DB& db = DB::instance();
    // A write that fails half-way through a restore of many formulas.
    QVERIFY(
        db.exec("CREATE TEMP TRIGGER refuse_666 BEFORE INSERT ON StoreInitProductFormula "
                "WHEN NEW.mainProductId = 666 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The refused formula sits between two good ones, so the zero count below shows that neither
    // the one before it nor the one after it was kept.
    QVERIFY(!RawMaterialStore(db).insertOrUpdateStoreInitProductFormula(
        {formula(1, "[1]"), formula(666, "[2]"), formula(3, "[3]")}));
    QVERIFY(!RawMaterialStore(db).insertStoreInitProductFormulaBatch(
        {formula(1, "[1]"), formula(666, "[2]")}));
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM StoreInitProductFormula").toInt(), 0);
    QCOMPARE(RawMaterialStore(db).insertStoreInitProductFormula(formula(666, "[]")), qint64(-1));
}

// Provides a main without a GUI application, so the tests need no display. The moc include that
// follows is required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(PurchasesMaterialsTest)
#include "purchases_materials_test.moc"
