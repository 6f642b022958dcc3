/*
 * Drives the real formula list with its add and edit forms, by calls and key presses, and compares
 * the list here with the rows a second device holds. The steps build on each other: the add leaves
 * the single row that the edit then opens. For both changes the server double's stored broadcasts
 * supply a number, and the test waits for that number to be applied before it queries the other
 * device. Both forms are found as the last open sheet of the same window.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "db/db.h"
#include "models/formula_text.h"
#include "screens/init_store_product/add_init_store_product_formula.h"
#include "screens/init_store_product/add_new_formula.h"
#include "screens/init_store_product/edit_formula.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "screens/init_store_product/formula_test_support.h"
#include "providers/connecting_state.h"
#include "providers/notifier_store_products.h"
#include "support/two_devices.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"

#include <QtTest>

using namespace formulatest;

namespace {

// The other device's formula list as its list screen reads it: formulas joined to their products.
const QString kOtherList = QStringLiteral(
    "SELECT sp.name, sif.allInitProduct FROM StoreInitProductFormula sif "
    "INNER JOIN StoreProducts sp ON sif.mainProductId = sp.id ORDER BY sif.id");

// An entry without a readable id or count turns into -1 instead of being dropped, so a damaged
// text fails the comparison rather than looking shorter.
QList<QPair<qint64, double>> linesOf(const QString& text) {
    QList<QPair<qint64, double>> lines;
    for (const auto& entry : formulatext::readFormulaText(text).entries) {
        lines.append({entry.initProductId.value_or(-1), entry.count.value_or(-1)});
    }
    return lines;
}

// Gives null when no sheet is open or the newest one holds another form; callers check the pointer
// before they use it.
template <class Form>
Form* openForm(QWidget* window) {
    const auto sheets = CustomModalBottomSheet::openSheets(window);
    return sheets.isEmpty() ? nullptr : qobject_cast<Form*>(sheets.last()->view());
}

}  // namespace

// A formula made on this device, and then an edit of it, reach the other program's database and
// its formula list through the double.
class FormulasTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void formulaAndItsEditReachTheOtherDevice() {
        TwoDevices devices;
        // The ids stored here, 5 for the product and 7 and 9 for the materials, are the ones the
        // later steps look up and compare. A failed product insert skips the materials and makes
        // the result false.
        QVERIFY2(devices.start([] {
            DB& db = DB::instance();
            return ProductStore(db).insertProduct(product(5, QStringLiteral("کیک شکلاتی"))) &&
                   RawMaterialStore(db).insertMultipleProductsSafely(
                       {material(7, QStringLiteral("آرد"), 3333),
                        material(9, QStringLiteral("شکر"), 1000)});
        }),
                 qPrintable(devices.error()));
        QWidget window;
        // The link is up: a formula edit is refused while it is down.
        auto* link = new ConnectingState(&window);
        link->setTextMain(ConnectingState::onlineText());
        window.resize(1000, 900);
        window.show();
        SafeBackgroundService bus;
        NotifierStoreProducts products(bus);
        // The add form gets its products from this notifier, so it has to be filled before
        // findProduct(5) is dereferenced below.
        products.setProducts(ProductStore(DB::instance()).getProducts());
        auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr, &window);
        list->resize(900, 800);
        list->show();
        QTRY_VERIFY(list->reachedEnd() || !list->isLoading());

        // New formula: the list opens the form, the form hands it back, the list stores and sends.
        qsizetype before = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        customModalBottomSheet(&window, new AddNewFormula(DB::instance(), &products),
                               [list](const QVariant& r) { list->onNewFormula(r); });
        auto* form = openForm<AddNewFormula>(&window);
        QVERIFY(form);
        form->onSelectMainProduct(*products.findProduct(5));
        // The first material keeps the amount the form gives it, expected as 1.0 below; only the
        // second gets a typed amount.
        form->materials()->onSelectInitProduct(form->materials()->materials().at(0));
        form->materials()->onSelectInitProduct(form->materials()->materials().at(1));
        // Key clicks insert into the text already there, so the field is emptied first; otherwise
        // 0.5 would join the old amount.
        form->materials()->amountFields().at(1)->setText(QString());
        QTest::keyClicks(form->materials()->amountFields().at(1), QStringLiteral("0.5"));
        form->save();
        QTRY_COMPARE(devices.server().storedBroadcasts(TwoDevices::kStore).size(), before + 1);
        qint64 number = devices.server().storedBroadcasts(TwoDevices::kStore).at(before).id;
        // The broadcast has to be applied on both sides: the rows are read from the other device,
        // the refreshed list from this one.
        QVERIFY(devices.waitAppliedHere(number));
        QVERIFY2(devices.waitAppliedOnOther(number), qPrintable(devices.otherOutput()));
        bool ok = false;
        QList<QVariantMap> there = devices.otherRows(kOtherList, {}, &ok);
        QVERIFY(ok);
        QCOMPARE(there.size(), 1);
        QCOMPARE(there.first().value("name").toString(), QStringLiteral("کیک شکلاتی"));
        QCOMPARE(linesOf(there.first().value("allInitProduct").toString()),
                 (QList<QPair<qint64, double>>{{7, 1.0}, {9, 0.5}}));
        QTRY_COMPARE(list->rows().size(), 1);
        // 3333 × 1 for the first material plus 1000 × 0.5 for the second gives 3833.
        QCOMPARE(list->rows().first().cost, 3333 + 500);

        // Edit: the form stores it here, the list sends it.
        before = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        list->openEditFormula(0);
        auto* edit = openForm<EditFormula>(&window);
        QVERIFY(edit);
        // With material 9 gone, material 7 is the only line left, so its amount field is at index
        // 0.
        edit->materials()->removeLine(9);
        edit->materials()->amountFields().at(0)->setText(QString());
        QTest::keyClicks(edit->materials()->amountFields().at(0), QStringLiteral("3"));
        edit->save();
        QTRY_COMPARE(devices.server().storedBroadcasts(TwoDevices::kStore).size(), before + 1);
        number = devices.server().storedBroadcasts(TwoDevices::kStore).at(before).id;
        QVERIFY2(devices.waitAppliedOnOther(number), qPrintable(devices.otherOutput()));
        there = devices.otherRows(kOtherList, {}, &ok);
        QVERIFY(ok);
        // Still one row: the edit has to change the existing formula, not add a second one for the
        // product.
        QCOMPARE(there.size(), 1);
        QCOMPARE(linesOf(there.first().value("allInitProduct").toString()),
                 (QList<QPair<qint64, double>>{{7, 3.0}}));
        // 3333 × 3, with nothing left over from the removed material.
        QCOMPARE(list->rows().first().cost, 9999);
        // Catches a second program that applied both changes and then stopped.
        QVERIFY(devices.otherRunning());
    }
};

// Real widgets and key events need a full application object, not just a core one.
QTEST_MAIN(FormulasTwoDevicesTest)
#include "formulas_two_devices_test.moc"
