/*
 * Runs the new-formula and edit-formula forms and checks the messages they show, what they close
 * with and what the formula table holds. init() opens a fresh database with two products, four raw
 * materials and one stored formula, and fills the notifier that the new form takes its products
 * from. Most tests put a form in a SheetHost, pick materials through the form's materials editor,
 * type amounts by key and save. The new form writes nothing and hands back its formula as text,
 * while the edit form writes first and then hands back a list.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/suggestion_list.h"
#include "providers/connecting_state.h"
#include "providers/notifier_store_products.h"
#include "screens/init_store_product/add_new_formula.h"
#include "screens/init_store_product/edit_formula.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "screens/init_store_product/formula_test_support.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"

#include <QtTest>

#include <QLineEdit>
#include <QPushButton>

using namespace formulatest;

namespace {

// Refusals that both forms share, so the tests of either one compare with the same text.
const QString kAmountRefused =
    QStringLiteral("مقدار وارد شده برای یکی از مواد اولیه صفر یا نامعتبر است");
const QString kNoLines =
    QStringLiteral("هیچ ماده اولیه‌ای انتخاب نشده است");
const QString kUnexpected = QStringLiteral("خطای نامشخصی رخ داد");

// A window with a form in a bottom sheet; `results` collects what the sheet closes with.
struct SheetHost {
    // Before the window: a sheet still open when the window goes reports into them.
    QList<QVariant> results;
    // Declared before the window for the same reason as the results: members go in reverse order,
    // so this is still alive while the window is torn down.
    int completions = 0;
    QWidget window;
    // The window's link state: online unless a test cuts it.
    ConnectingState* link = new ConnectingState(&window);

    // The link is set online before any form opens, because the edit form refuses to save without
    // it. The window has to be shown: fields in a hidden window cannot take the keyboard focus.
    SheetHost() {
        link->setTextMain(ConnectingState::onlineText());
        window.resize(900, 800);
        window.show();
    }
    // The callback holds this host's address, so the host must outlive the sheet. Tests pass a
    // form made with new and do not delete it themselves.
    void open(QWidget* form) {
        customModalBottomSheet(&window, form, [this](const QVariant& result) {
            ++completions;
            results.append(result);
        });
    }
};

}  // namespace

class FormulaFormsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newFormSaveChecksRunInOrder_data();
    void newFormSaveChecksRunInOrder();
    void newFormAmountRefusesSignsAndFiguresBeyondTheBound_data();
    void newFormAmountRefusesSignsAndFiguresBeyondTheBound();
    void newFormHandsBackTheFormulaTextOnce();
    void productPickerSearchesNameAndBarcode();
    void scannedCodePicksTheProduct();
    void materialPickerAddsEachMaterialOnce();
    void editFormReadsStoredTextsTolerantly_data();
    void editFormReadsStoredTextsTolerantly();
    void editFormStoresThenHandsBackTheList();
    void editFormKeepsTheStoredFormulaWhenSavingFails();
    void editFormIsRefusedWhileTheLinkIsDown();

private:
    SafeBackgroundService _bus;
    // Made in init() and deleted in cleanup(), so it is gone before the bus it was built with.
    NotifierStoreProducts* _products = nullptr;
};

// Runs before each test function and also before each data row, so every row starts from the same
// records whatever the row before it stored.
void FormulaFormsTest::init() {
    // The seconds the tests expect, from 2 to 4, are the unscaled ones; this factor does not
    // change them.
    AnimatedGlassMessage::setTimeScale(0.01);
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("formula_forms"))));
    DB& db = DB::instance();
    // Product 5 has no formula, so a save for it can pass the duplicate test. The barcodes differ
    // in kind, one all digits and one with capital letters, which the search and scan tests rely
    // on.
    QVERIFY(ProductStore(db).insertProduct(
        product(5, QStringLiteral("کیک شکلاتی"), QStringLiteral("6260001"))));
    QVERIFY(ProductStore(db).insertProduct(
        product(6, QStringLiteral("نان 12"), QStringLiteral("ABC-9"))));
    // Tests pick these by position in the editor's list: index 0 is 7, index 1 is 9 and index 3 is
    // 13. Adding or reordering materials here shifts those picks.
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(7, QStringLiteral("آرد"), 3333), material(9, QStringLiteral("شکر"), 1000),
         material(12, QStringLiteral("کره"), 2000), material(13, QStringLiteral("تخم مرغ"), 500)}));
    // Product 6 has a formula already.
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(formula(6, QStringLiteral("[]"))) >
            0);
    // Normally null here, since cleanup() resets it, and deleting null does nothing.
    delete _products;
    _products = new NotifierStoreProducts(_bus);
    // Filled after the inserts, because the notifier gets a list read at this moment.
    _products->setProducts(ProductStore(db).getProducts());
}

void FormulaFormsTest::cleanup() {
    delete _products;
    // Without the reset, the delete in the next init() would free the same object twice.
    _products = nullptr;
    DB::instance().close();
}

void FormulaFormsTest::newFormSaveChecksRunInOrder_data() {
    // 0 means that no product is picked; the test then skips that step.
    QTest::addColumn<qint64>("productId");
    QTest::addColumn<QStringList>("amounts");  // one line per amount text
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("seconds");
    // The one line has a valid amount, so the missing product is all that can be refused.
    QTest::newRow("no product") << qint64(0) << QStringList{"1"}
                                << QStringLiteral("محصول نهایی انتخاب نشده است") << 2;
    // Lines are checked before the duplicate test: product 6 has a formula.
    QTest::newRow("no lines") << qint64(6) << QStringList{} << kNoLines << 3;
    // The same product with one valid line gets past the check for lines and reaches the duplicate
    // test.
    QTest::newRow("product has a formula")
        << qint64(6) << QStringList{"1"} << QStringLiteral("برای این محصول قبلا فرمول ثبت شده است")
        << 3;
    // An empty text, a lone point and a zero all count as no amount. The first line holds a valid
    // 2, so these rows also show that a bad amount after a good one stops the save.
    for (const QString& amount : {QString(), QStringLiteral("."), QStringLiteral("0")}) {
        QTest::newRow(qPrintable(QStringLiteral("amount '%1'").arg(amount)))
            << qint64(5) << QStringList{QStringLiteral("2"), amount} << kAmountRefused << 3;
    }
    // A refused key holds the save with its own message until the amount is edited again.
    QTest::newRow("amount '-'") << qint64(5)
                                << QStringList{QStringLiteral("2"), QStringLiteral("-")}
                                << QStringLiteral("فقط رقم وارد کنید") << 3;
    // The field takes six nines and refuses the seventh, since 9,999,999 is past 1,000,000. The
    // save then repeats that refusal and does not accept the 999,999 left in the field.
    QTest::newRow("amount of twenty nines")
        << qint64(5) << QStringList{QStringLiteral("2"), QStringLiteral("99999999999999999999")}
        << QStringLiteral(
               "مقدار نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰ باشد")
        << 3;
}

void FormulaFormsTest::newFormAmountRefusesSignsAndFiguresBeyondTheBound_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    // A negative amount and one past the largest quantity never reach the save: the sign and
    // every digit past the bound are refused as typed, with the number entry's message.
    QTest::newRow("amount '-3'") << QStringLiteral("-3") << QStringLiteral("3")
                                 << QStringLiteral("فقط رقم وارد کنید");
    // Two refusals in one text: first the sign, then the digits past the sixth. The expected
    // message is the one for the bound, so the later refusal has to replace the earlier one.
    QTest::newRow("amount typed beyond the largest quantity")
        << QLatin1Char('-') + QString(400, QLatin1Char('9')) << QStringLiteral("999999")
        << QStringLiteral(
               "مقدار نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰ باشد");
}

// Checks the amount field alone: save is not called, so the message can only come from the typing.
void FormulaFormsTest::newFormAmountRefusesSignsAndFiguresBeyondTheBound() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    SheetHost host;
    auto* form = new AddNewFormula(DB::instance(), _products);
    host.open(form);
    form->onSelectMainProduct(*_products->findProduct(5));
    form->materials()->onSelectInitProduct(form->materials()->materials().at(0));
    DecimalField* field = form->materials()->amountFields().at(0);
    field->setFocus();
    // A new line starts with the amount 1. It is selected and deleted by key, otherwise the typed
    // digits would join it.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), kept);
    const Shown shown = lastMessage(&host.window);
    QCOMPARE(shown.type, MessageType::error);
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.seconds, 3);
}

// Builds the state a row describes, clicks save and checks that the refusal leaves the form, the
// sheet and the stored formulas as they were.
void FormulaFormsTest::newFormSaveChecksRunInOrder() {
    QFETCH(qint64, productId);
    QFETCH(QStringList, amounts);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    SheetHost host;
    auto* form = new AddNewFormula(DB::instance(), _products);
    host.open(form);
    if (productId != 0) {
        form->onSelectMainProduct(*_products->findProduct(productId));
    }
    const QList<StoreInitProduct> materials = form->materials()->materials();
    for (int i = 0; i < amounts.size(); ++i) {
        form->materials()->onSelectInitProduct(materials.at(i));
    }
    // Read after the last pick, so that there is a field for every line; the count is checked
    // because the loop below indexes both lists together.
    const QList<DecimalField*> fields = form->materials()->amountFields();
    QCOMPARE(fields.size(), amounts.size());
    for (int i = 0; i < amounts.size(); ++i) {
        fields[i]->setFocus();
        fields[i]->selectAll();
        QTest::keyClick(fields[i], Qt::Key_Backspace);
        // Typed by key and not set as text, so that the field can refuse single keys. For an empty
        // amount no key is sent and the field stays empty.
        QTest::keyClicks(fields[i], amounts[i]);
    }
    // Holds product 6's formula from init(), so an overwrite would show as well as an added row.
    const auto before = storedFormulas();
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    const Shown shown = lastMessage(&host.window);
    QCOMPARE(shown.type, MessageType::error);
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.seconds, seconds);
    QCOMPARE(host.completions, 0);  // the form stays open with its content
    QCOMPARE(form->materials()->lines().size(), amounts.size());
    QCOMPARE(storedFormulas(), before);
}

void FormulaFormsTest::newFormHandsBackTheFormulaTextOnce() {
    SheetHost host;
    auto* form = new AddNewFormula(DB::instance(), _products);
    host.open(form);
    form->onSelectMainProduct(*_products->findProduct(5));
    const QList<StoreInitProduct> materials = form->materials()->materials();
    form->materials()->onSelectInitProduct(materials.at(0));  // 7
    form->materials()->onSelectInitProduct(materials.at(1));  // 9
    // Index 2 is passed over, so the expected ids 7, 9 and 13 cannot come from simply taking the
    // first three materials.
    form->materials()->onSelectInitProduct(materials.at(3));  // 13
    const QList<DecimalField*> fields = form->materials()->amountFields();
    QCOMPARE(fields.at(0)->text(), QStringLiteral("1"));
    // The fields are emptied in code and then typed into. The third one is left alone to show that
    // an untouched line goes out with its starting amount of 1.
    fields[0]->setText(QString());
    QTest::keyClicks(fields[0], QStringLiteral("2"));
    fields[1]->setText(QString());
    QTest::keyClicks(fields[1], QStringLiteral("0.5"));
    const auto before = storedFormulas();
    // A second press while the first closes the sheet must not close it again.
    form->save();
    form->save();
    // The sheet may report its close only after the event loop has run, so the count is waited
    // for.
    QTRY_COMPARE(host.completions, 1);
    // The lines come back as one JSON text in the order they were picked. Amounts always carry a
    // decimal point, so the typed 2 becomes 2.0, while ids stay whole numbers.
    QCOMPARE(host.results.first().toMap(),
             (QVariantMap{{"productId", qint64(5)},
                          {"allInit", QStringLiteral(R"([{"initProductId":7,"count":2.0},)"
                                                     R"({"initProductId":9,"count":0.5},)"
                                                     R"({"initProductId":13,"count":1.0}])")}}));
    QCOMPARE(storedFormulas(), before);  // the form writes nothing itself
}

// Calls the filter directly on a form without a sheet, since searching needs neither a window nor
// a message.
void FormulaFormsTest::productPickerSearchesNameAndBarcode() {
    AddNewFormula form(DB::instance(), _products);
    auto names = [&](const QString& query) {
        QStringList found;
        for (const StoreProducts& p : form.filterProducts(query)) {
            found.append(p.name);
        }
        return found;
    };
    // Blanks around the query are dropped and a part of the name is enough.
    QCOMPARE(names(QStringLiteral("  کیک ")), QStringList{QStringLiteral("کیک شکلاتی")});
    // Letter case is ignored: abc finds the barcode ABC-9.
    QCOMPARE(names(QStringLiteral("abc")), QStringList{QStringLiteral("نان 12")});  // barcode
    QCOMPARE(names(QStringLiteral("۱۲")), QStringList{});  // Persian digits match as typed
    // A query of blanks counts as none and lists both products.
    QCOMPARE(names(QStringLiteral("   ")).size(), 2);
    // At most 30 hits.
    QList<StoreProducts> many;
    for (int i = 0; i < 45; ++i) {
        many.append(product(100 + i, QStringLiteral("شیرینی %1").arg(i)));
    }
    // The form is not rebuilt, so the filter has to read the notifier's current list. All 45
    // products match, and both the search and the empty query stop at 30.
    _products->setProducts(many);
    QCOMPARE(form.filterProducts(QStringLiteral("شیرینی")).size(), 30);
    QCOMPARE(form.filterProducts(QString()).size(), 30);
}

void FormulaFormsTest::scannedCodePicksTheProduct() {
    SheetHost host;
    auto* form = new AddNewFormula(DB::instance(), _products);
    host.open(form);
    // Only the end of barcode 6260001 is given, and a partial match is enough to pick product 5.
    form->onScannedCode(QStringLiteral("60001"));
    QCOMPARE(form->selectedProductId(), qint64(5));
    QVERIFY(form->selectedProduct()->image.endsWith(QStringLiteral("/media/p.png")));
    // The image address is joined from parts, and the join must not leave a double slash before
    // the media folder.
    QVERIFY(!form->selectedProduct()->image.contains(QStringLiteral("//media")));
    QCOMPARE(lastMessage(&host.window).text, QStringLiteral("محصول \"کیک شکلاتی\" انتخاب شد"));
    // A code that finds nothing only shows a message; the product picked before stays selected.
    form->onScannedCode(QStringLiteral("404"));
    QCOMPARE(lastMessage(&host.window).text, QStringLiteral("محصولی با این بارکد یافت نشد"));
    QCOMPARE(form->selectedProductId(), qint64(5));
    form->clearSelectedProduct();
    QCOMPARE(form->selectedProductId(), qint64(0));
}

// Picks the same material twice, once through the picker and once by a direct call, and expects a
// single line.
void FormulaFormsTest::materialPickerAddsEachMaterialOnce() {
    SheetHost host;
    auto* form = new AddNewFormula(DB::instance(), _products);
    host.open(form);
    FormulaMaterialsEditor* editor = form->materials();
    QCOMPARE(editor->filterInitProducts(QStringLiteral(" ")).size(), 4);
    QCOMPARE(editor->filterInitProducts(QStringLiteral("شک")).size(), 1);
    // The picker lists what matches the text in the search field, so the text is set before it
    // opens.
    editor->searchField()->setText(QStringLiteral("شک"));
    editor->picker()->open();
    QCOMPARE(editor->picker()->rowCount(), 1);
    // Row 0 of the filtered rows is material 9, although it stands at index 1 in the full list.
    // The pick also closes the picker and empties the search field.
    editor->picker()->pick(0);
    QVERIFY(!editor->picker()->isOpen());
    QVERIFY(editor->searchField()->text().isEmpty());
    QCOMPARE(editor->lines().size(), 1);
    QCOMPARE(editor->lines().first().inFormulaCount, 1.0);
    QCOMPARE(lastMessage(&host.window).text,
             QStringLiteral("ماده اولیه \"شکر\" به فرمول اضافه شد"));
    // A picked material stays in materials(), so the same one can be offered again. The editor
    // refuses it with an info message, not an error, and adds no line.
    editor->onSelectInitProduct(editor->materials().at(1));
    QCOMPARE(editor->lines().size(), 1);
    QCOMPARE(lastMessage(&host.window).type, MessageType::info);
    QCOMPARE(lastMessage(&host.window).text,
             QStringLiteral("این ماده اولیه قبلاً به فرمول اضافه شده است"));
}

void FormulaFormsTest::editFormReadsStoredTextsTolerantly_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QList<double>>("amounts");
    // The id "12" is read as 12 and 13.0 as 13, a missing count becomes 1, and id 99 is dropped
    // because no such material is stored.
    QTest::newRow("id as text, whole count, missing count, deleted material")
        << R"([{"initProductId":"12","count":2},{"initProductId":13.0},{"initProductId":99,"count":1}])"
        << QList<qint64>{12, 13} << QList<double>{2.0, 1.0};
    // Reading stops at "x", which is not an object: material 7 before it is kept, and the
    // well-formed entry for 9 after it is lost.
    QTest::newRow("a fault keeps the lines before it")
        << R"([{"initProductId":7,"count":0.5},"x",{"initProductId":9,"count":1}])"
        << QList<qint64>{7} << QList<double>{0.5};
    // A text that cannot be parsed gives a form without lines, and the form still opens.
    QTest::newRow("not JSON") << "[{oops" << QList<qint64>{} << QList<double>{};
    // The rule of one line per material holds for picking only; stored duplicates are read as they
    // are, each with its own amount.
    QTest::newRow("the same material twice")
        << R"([{"initProductId":9,"count":1},{"initProductId":9,"count":3}])" << QList<qint64>{9, 9}
        << QList<double>{1.0, 3.0};
}

void FormulaFormsTest::editFormReadsStoredTextsTolerantly() {
    QFETCH(QString, stored);
    QFETCH(QList<qint64>, ids);
    QFETCH(QList<double>, amounts);
    // Product 5 has no row in the formula table in this test, so the lines can only come from the
    // text passed in.
    EditFormula form(DB::instance(), 5, stored);
    QList<qint64> readIds;
    QList<double> readAmounts;
    for (const StoreInitProduct& line : form.materials()->lines()) {
        readIds.append(line.id);
        readAmounts.append(line.inFormulaCount);
    }
    QCOMPARE(readIds, ids);
    QCOMPARE(readAmounts, amounts);
    QVERIFY(form.product());
}

void FormulaFormsTest::editFormStoresThenHandsBackTheList() {
    DB& db = DB::instance();
    // The row has to exist beforehand, because saving an edit is an update of it.
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(
                formula(5, R"([{"initProductId":7,"count":1}])")) > 0);
    SheetHost host;
    auto* form = new EditFormula(DB::instance(), 5, R"([{"initProductId":7,"count":1}])");
    host.open(form);
    form->materials()->onSelectInitProduct(form->materials()->materials().at(1));  // 9
    // Field 0 belongs to the line read from the stored text; the material just picked comes after
    // it and keeps its starting amount of 1.
    DecimalField* field = form->materials()->amountFields().at(0);
    field->setText(QString());
    QTest::keyClicks(field, QStringLiteral("0.25"));
    form->save();
    QTRY_COMPARE(host.completions, 1);
    QCOMPARE(
        storedFormulas().value(5),
        QStringLiteral(R"([{"initProductId":7,"count":0.25},{"initProductId":9,"count":1.0}])"));
    const QVariantMap result = host.results.first().toMap();
    QCOMPARE(result.value("productId").toLongLong(), 5);
    // Unlike the new form, this one hands back a list of maps, and under another key:
    // allInitProduct instead of allInit.
    const QVariantList lines = result.value("allInitProduct").toList();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toMap(), (QVariantMap{{"initProductId", qint64(7)}, {"count", 0.25}}));
    QCOMPARE(lastMessage(&host.window).text, QStringLiteral("فرمول با موفقیت ویرایش شد"));
}

// Tries three saves that must all fail on one open form, so the checks at the end cover all three.
void FormulaFormsTest::editFormKeepsTheStoredFormulaWhenSavingFails() {
    DB& db = DB::instance();
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(
                formula(5, R"([{"initProductId":7,"count":1}])")) > 0);
    SheetHost host;
    auto* form = new EditFormula(DB::instance(), 5, R"([{"initProductId":7,"count":1}])");
    host.open(form);
    // Every line deleted, then an amount of 0: both refused before anything is written.
    form->materials()->removeLine(7);
    form->save();
    QCOMPARE(lastMessage(&host.window).text, kNoLines);
    form->materials()->onSelectInitProduct(form->materials()->materials().at(0));
    // The field is fetched again for each use, since the line it belonged to before was removed
    // and a new one picked.
    form->materials()->amountFields().at(0)->setText(QString());
    QTest::keyClicks(form->materials()->amountFields().at(0), QStringLiteral("0"));
    form->save();
    QCOMPARE(lastMessage(&host.window).text, kAmountRefused);
    // A write that fails: the error, the sheet stays, nothing handed back.
    form->materials()->amountFields().at(0)->setText(QString());
    QTest::keyClicks(form->materials()->amountFields().at(0), QStringLiteral("3"));
    // The trigger blocks updates only, so the row inserted above stays and the form's save is the
    // statement that fails.
    QVERIFY(
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON StoreInitProductFormula "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    form->save();
    QCOMPARE(lastMessage(&host.window).text, kUnexpected);
    QCOMPARE(lastMessage(&host.window).seconds, 4);
    QCOMPARE(host.completions, 0);
    // The text still has a count of 1 without a decimal point; a rewrite by the form would have
    // left 3.0.
    QCOMPARE(storedFormulas().value(5), QStringLiteral(R"([{"initProductId":7,"count":1}])"));
}

// An edit the other devices would never learn of is refused like the other raw-material changes:
// nothing stored, the sheet stays open; once the link is back the same save goes through.
void FormulaFormsTest::editFormIsRefusedWhileTheLinkIsDown() {
    DB& db = DB::instance();
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(
                formula(5, R"([{"initProductId":7,"count":1}])")) > 0);
    SheetHost host;
    host.link->setTextMain(ConnectingState::connectingText());
    auto* form = new EditFormula(DB::instance(), 5, R"([{"initProductId":7,"count":1}])");
    host.open(form);
    form->materials()->amountFields().at(0)->setText(QString());
    QTest::keyClicks(form->materials()->amountFields().at(0), QStringLiteral("3"));
    form->save();
    QCOMPARE(lastMessage(&host.window).type, MessageType::error);
    QCOMPARE(lastMessage(&host.window).text, QStringLiteral("ارتباط با سرور برقرار نیست"));
    QCOMPARE(host.completions, 0);
    QCOMPARE(storedFormulas().value(5), QStringLiteral(R"([{"initProductId":7,"count":1}])"));

    // The form still holds the typed 3, so the refused save is repeated without entering anything
    // again.
    host.link->setTextMain(ConnectingState::onlineText());
    form->save();
    QTRY_COMPARE(host.completions, 1);
    QCOMPARE(storedFormulas().value(5), QStringLiteral(R"([{"initProductId":7,"count":3.0}])"));
}

// The test class is declared in a .cpp file, so its moc file has to be included below; without it
// the class's meta-object would be missing at link time.
QTEST_MAIN(FormulaFormsTest)
#include "formula_forms_test.moc"
