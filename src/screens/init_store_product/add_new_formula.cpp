/*
 * Pairs one finished product with the raw materials it consumes and hands the result to whoever
 * opened the sheet. The product comes from the search picker or a scanned code; both end in
 * onSelectMainProduct, which fills the selection that save reads. getData reads the raw materials
 * from the database into the materials editor, which also holds the formula's lines and checks
 * them. save stops at the first check that fails and leaves the form open; once all pass, _closing
 * blocks a second save while the sheet goes away.
 */
#include "screens/init_store_product/add_new_formula.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/network_image_with_loader.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "db/db.h"
#include "platform/camera_scanner.h"
#include "providers/notifier_store_products.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "screens/auth/auth_ports.h"
#include "db/raw_material_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kProductHits = 30;

// The four texts are matched to the editor's fields by position: no match, already in the formula,
// added, nothing chosen yet. Swapping two of them compiles and shows the wrong message.
FormulaMaterialsEditor::Texts newFormulaTexts() {
    return {
        QStringLiteral("ماده اولیه‌ای با این نام یافت نشد"),
        QStringLiteral("این ماده اولیه قبلاً به فرمول اضافه شده است"),
        QStringLiteral("به فرمول اضافه شد"),
        QStringLiteral(
            "هنوز ماده اولیه‌ای برای فرمول انتخاب نشده است")};
}

// No slash is added, so image has to bring its own: a base of "host/" and an image "/a.png" give
// "host/a.png".
QString serverImage(const QString& image) {
    QString base = constants::siteAPI();
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base + image;
}

}  // namespace

const QStringList& AddNewFormula::possibleFormats() {
    return CameraScanner::knownFormats();
}

AddNewFormula::AddNewFormula(DB& db, NotifierStoreProducts* products, QWidget* parent)
    : QWidget(parent), _db(db), _products(products) {
    if (!_products && rootHolderLookup().products) {
        _products = rootHolderLookup().products(nullptr);
    }
    // The close action reads _productPicker and _materials when it runs, not here, which is why
    // the frame can be built before both exist.
    const formulaparts::FormFrame frame = formulaparts::buildFormFrame(
        this, QStringLiteral("افزودن فرمول جدید"), QStringLiteral("ثبت فرمول جدید"), [this] {
            _productPicker->close();
            _materials->closePicker();
            CustomModalBottomSheet::closeEnclosing(this);
        });
    _saveButton = frame.action;
    connect(_saveButton, &QPushButton::clicked, this, &AddNewFormula::save);

    auto* label = new QLabel(QStringLiteral("انتخاب محصول نهایی"), this);
    label->setObjectName(QStringLiteral("formulaLabel"));
    frame.body->addWidget(label);
    auto* searchRow = new QHBoxLayout;
    _productSearch =
        formulaparts::searchField(QStringLiteral("جستجو و انتخاب محصول نهایی..."), this);
    searchRow->addWidget(_productSearch, 1);
    auto* barcode = new QToolButton(this);
    barcode->setObjectName(QStringLiteral("barcodeButton"));
    barcode->setToolTip(QStringLiteral("اسکن بارکد کالا"));
    barcode->setMinimumSize(44, 44);
    AppTheme::whenApplied(barcode, [barcode](const ThemeColors& colours) {
        barcode->setIcon(materialIcon(QStringLiteral("qr_code_scanner"), IconStyle::Outlined, 24,
                                      colours.primary));
    });
    connect(barcode, &QToolButton::clicked, this, &AddNewFormula::_scanBarcode);
    searchRow->addWidget(barcode);
    frame.body->addLayout(searchRow);

    // The query callback stores its hits in _filteredProducts, and the row builder and the picked
    // handler index into that same list, so an index has meaning just for the latest query.
    _productPicker = new SuggestionList(
        _productSearch,
        [this](const QString& query) {
            _filteredProducts = filterProducts(query);
            return int(_filteredProducts.size());
        },
        [this](int index) { return _productRow(_filteredProducts.at(index)); },
        QStringLiteral("محصولی با این مشخصات یافت نشد"));
    connect(_productPicker, &SuggestionList::picked, this,
            [this](int index) { onSelectMainProduct(_filteredProducts.at(index)); });
    // Rows of an open picker were made from the earlier product list, so a change opens it again;
    // a closed picker stays closed.
    if (_products) {
        connect(_products, &NotifierStoreProducts::changed, this, [this] {
            if (_productPicker->isOpen()) {
                _productPicker->open();
            }
        });
    }

    _cardBox = new QVBoxLayout;
    frame.body->addLayout(_cardBox);
    _materials = new FormulaMaterialsEditor(newFormulaTexts(), this);
    frame.body->addWidget(_materials);
    frame.body->addStretch(1);
    getData();
}

void AddNewFormula::getData() {
    _materials->setMaterials(RawMaterialStore(_db).getAllStoreInitProducts());
}

// Matches the query anywhere in the name or barcode, in list order; an empty query gives the first
// 30 products. The product's texts are lower-cased here, so the query has to come lower-cased from
// queryOf.
QList<StoreProducts> AddNewFormula::filterProducts(const QString& query) const {
    QList<StoreProducts> hits;
    if (!_products) {
        return hits;
    }
    const QString wanted = SuggestionList::queryOf(query);
    for (const StoreProducts& product : _products->productList()) {
        if (hits.size() >= kProductHits) {
            break;
        }
        if (wanted.isEmpty() || product.name.toLower().contains(wanted) ||
            product.kID.toLower().contains(wanted)) {
            hits.append(product);
        }
    }
    return hits;
}

// Replaces an earlier choice. The selection is a copy with the image path made into a full
// address, so the shared list keeps its own path. _selectedProduct and _selectedProductId are set
// together here and cleared together in clearSelectedProduct, and save wants both.
void AddNewFormula::onSelectMainProduct(const StoreProducts& product) {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    _productPicker->close();
    _productSearch->clear();
    StoreProducts copy = product;
    copy.image = serverImage(product.image);
    _selectedProduct = copy;
    _selectedProductId = product.id;
    _showProductCard();
    showSuccess(this, QStringLiteral("محصول \"%1\" انتخاب شد").arg(product.name), 2);
}

void AddNewFormula::clearSelectedProduct() {
    _selectedProduct.reset();
    _selectedProductId = 0;
    _showProductCard();
}

void AddNewFormula::onScannedCode(const QString& code) {
    // Every string contains the empty one, so an empty code would pick the first product.
    if (code.isEmpty() || !_products) {
        return;
    }
    for (const StoreProducts& product : _products->productList()) {
        if (product.kID.contains(code)) {
            onSelectMainProduct(product);
            return;
        }
    }
    showError(this, QStringLiteral("محصولی با این بارکد یافت نشد"), 3);
}

void AddNewFormula::_scanBarcode() {
    // This build has no camera engine, so the button has no visible effect.
}

void AddNewFormula::save() {
    if (_closing) {
        return;
    }
    if (!_selectedProduct || _selectedProductId == 0) {
        showError(this, QStringLiteral("محصول نهایی انتخاب نشده است"), 2);
        return;
    }
    if (_materials->refuseWithoutLines()) {
        return;
    }
    // Asked at save time, not when the product is picked, so a formula stored while the form was
    // open is found too.
    if (RawMaterialStore(_db).existsStoreInitProductFormulaByMainProductId(_selectedProductId)) {
        showError(this, QStringLiteral("برای این محصول قبلا فرمول ثبت شده است"), 3);
        return;
    }
    if (_materials->refuseInvalidAmount()) {
        return;
    }
    const std::optional<QString> text = formulatext::writeFormulaText(_materials->formulaLines());
    if (!text) {
        showError(this, QStringLiteral("خطای نامشخصی رخ داد"), 4);
        return;
    }
    // Set after the last check: set earlier, a refused save would lock the form, since nothing
    // resets it.
    _closing = true;
    _productPicker->close();
    _materials->closePicker();
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("productId"), _selectedProductId},
                          {QStringLiteral("allInit"), *text}});
}

void AddNewFormula::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

void AddNewFormula::_showProductCard() {
    // takeAt hands over the layout item but not its widget, so both are released. The widget goes
    // through deleteLater because a click on the remove button leads here through
    // clearSelectedProduct, and deleting at once could destroy the button inside its own signal.
    while (QLayoutItem* item = _cardBox->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (!_selectedProduct) {
        return;
    }
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("removeProduct"));
    remove->setToolTip(QStringLiteral("حذف انتخاب"));
    remove->setAutoRaise(true);
    AppTheme::whenApplied(remove, [remove](const ThemeColors& colours) {
        remove->setIcon(
            materialIcon(QStringLiteral("close"), IconStyle::Round, 22, colours.danger));
    });
    connect(remove, &QToolButton::clicked, this, &AddNewFormula::clearSelectedProduct);
    _cardBox->addWidget(
        formulaparts::productCard(*_selectedProduct, _selectedProduct->image, remove, this));
}

QWidget* AddNewFormula::_productRow(const StoreProducts& product) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* picture = new NetworkImageWithLoader(ImageFit::Cover, product.image, row);
    picture->setFixedSize(42, 42);
    line->addWidget(picture);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(product.name, row);
    // A name that looks like HTML would otherwise be drawn as rich text.
    name->setTextFormat(Qt::PlainText);
    auto* code = new QLabel(QStringLiteral("بارکد: ") + product.kID, row);
    code->setObjectName(QStringLiteral("suggestionMuted"));
    texts->addWidget(name);
    texts->addWidget(code);
    line->addLayout(texts, 1);
    auto* stock = new QLabel(
        QStringLiteral("موجودی: ") + formulatexts::wholeOrRealStock(product.count, product.unit),
        row);
    stock->setObjectName(QStringLiteral("suggestionChip"));
    line->addWidget(stock);
    return row;
}
