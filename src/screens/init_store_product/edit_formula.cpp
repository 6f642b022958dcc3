/*
 * Loads a product's stored formula text into an editable list of raw materials and writes the
 * edited list back. The constructor builds the frame and the editor, then getData() fills them
 * from the stores. From then on the editor holds the working lines, and save() reads them from
 * there rather than from _allInitProduct. It stores the new text first and closes the sheet only
 * once that has worked.
 */
#include "screens/init_store_product/edit_formula.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "db/db.h"
#include "models/formula_text.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "screens/init_store_product/raw_material_form.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"

#include <QPushButton>
#include <QVBoxLayout>

EditFormula::EditFormula(DB& db, qint64 productId, const QString& allInitProduct, QWidget* parent)
    : QWidget(parent), _db(db), _productId(productId), _allInitProduct(allInitProduct) {
    // _materials is still null when this lambda is made; it is read on a click, after the
    // constructor has set it.
    const formulaparts::FormFrame frame = formulaparts::buildFormFrame(
        this, QStringLiteral("ویرایش فرمول تولید"), QStringLiteral("ذخیره تغییرات فرمول"), [this] {
            _materials->closePicker();
            CustomModalBottomSheet::closeEnclosing(this);
        });
    _saveButton = frame.action;
    connect(_saveButton, &QPushButton::clicked, this, &EditFormula::save);
    _cardBox = new QVBoxLayout;
    frame.body->addLayout(_cardBox);
    _materials = new FormulaMaterialsEditor(
        {QStringLiteral("ماده اولیه‌ای با این مشخصات یافت نشد"),
         QStringLiteral("این ماده اولیه قبلاً اضافه شده است"), QStringLiteral("اضافه شد"),
         QStringLiteral("ماده اولیه‌ای در فرمول وجود ندارد")},
        this);
    frame.body->addWidget(_materials);
    frame.body->addStretch(1);
    getData();
}

void EditFormula::getData() {
    _materials->setMaterials(RawMaterialStore(_db).getAllStoreInitProducts());
    _product = ProductStore(_db).getProductById(_productId);
    if (_product) {
        _cardBox->addWidget(formulaparts::productCard(*_product, _product->image, nullptr, this));
    }
    // Entries are read tolerantly (an id written 12.0 or "12", a count written 2); an entry
    // whose raw material is gone is dropped, and a fault keeps the lines read before it.
    QList<StoreInitProduct> lines;
    const formulatext::FormulaReading reading = formulatext::readFormulaText(_allInitProduct);
    for (const formulatext::FormulaEntry& entry : reading.entries) {
        const std::optional<StoreInitProduct> material =
            RawMaterialStore(_db).getStoreInitProductById(entry.initProductId.value_or(0));
        if (!material) {
            continue;
        }
        StoreInitProduct line = *material;
        // An entry without a count becomes 1.0, the amount a newly picked material also starts
        // with.
        line.inFormulaCount = entry.count.value_or(1.0);
        lines.append(line);
    }
    _materials->setLines(lines);
}

void EditFormula::save() {
    if (_closing) {
        return;
    }
    // The empty check comes first because the amount check finds nothing wrong in an empty list.
    if (_materials->refuseWithoutLines() || _materials->refuseInvalidAmount()) {
        return;
    }
    // Stored here only when it can be sent too: an edit the other devices never learn of would
    // leave them producing by the old formula.
    if (!rawMaterialLinkOnline(this, nullptr)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 4);
        return;
    }
    // Taken once, so the stored text and the list handed back on closing hold the same lines.
    const QList<formulatext::FormulaLine> lines = _materials->formulaLines();
    const std::optional<QString> text = formulatext::writeFormulaText(lines);
    // If no text could be written, the store is not called. After either failure the sheet stays
    // open with its lines, and save() can run again.
    if (!text || !RawMaterialStore(_db).updateAllInitProductByMainProductId(_productId, *text)) {
        showError(this, QStringLiteral("خطای نامشخصی رخ داد"), 4);
        return;
    }
    // Set only after the store succeeded, so a second click during closing does nothing while a
    // failed save can be retried.
    _closing = true;
    _materials->closePicker();
    showSuccess(this, QStringLiteral("فرمول با موفقیت ویرایش شد"), 2);
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("productId"), _productId},
                          {QStringLiteral("allInitProduct"), formulatext::formulaLineMaps(lines)}});
}
