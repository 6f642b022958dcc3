/*
 * Shows the stored raw materials as a list of tappable cards that grows page by page as it is
 * scrolled and can be narrowed by name. A read is scheduled by loadProducts and done by _readPage
 * in a later event-loop turn; _loading keeps a second one from starting, and a restart asked for
 * meanwhile waits in _resetPending. _rows, _heldIds and the cards in _rowsBox describe the same
 * materials in the same order, so a change to one has to reach the others. Results of the bottom
 * sheets are patched into these rows, while bus events make _rereadHeld read the held stretch
 * again.
 */
#include "screens/init_store_product/main_init_store_products.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "db/db.h"
#include "models/raw_material_rules.h"
#include "providers/access_gate.h"
#include "screens/components/page_back_button.h"
#include "screens/init_store_product/add_init_store_product.h"
#include "screens/init_store_product/add_init_store_product_formula.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/edite_store_init_product.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/money_text.h"
#include "theme/app_fonts.h"
#include "db/raw_material_store.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Distance from the end of the list at which the next page is asked for: with a scroll maximum of
// 1000, from position 900 on.
constexpr int kLoadAheadPx = 100;

// One of the two header buttons: an icon, a label and an optional badge.
QPushButton* headerActionButton(const QString& objectName, const QString& icon,
                                const QString& label, QLabel** badge, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(52);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(14, 6, 14, 6);
    auto* picture = new QLabel(button);
    AppTheme::whenApplied(picture, [picture, icon](const ThemeColors& colours) {
        picture->setPixmap(materialPixmap(icon, IconStyle::Round, 22, colours.onPrimary));
    });
    auto* text = new QLabel(label, button);
    text->setObjectName(QStringLiteral("headerLabel"));
    row->addWidget(picture);
    row->addWidget(text, 1);
    // The badge label is handed back through the pointer so that the page can change its number
    // later. The purchase button passes nullptr and gets none.
    if (badge) {
        *badge = new QLabel(QStringLiteral("0"), button);
        (*badge)->setObjectName(QStringLiteral("headerBadge"));
        (*badge)->setAlignment(Qt::AlignCenter);
        (*badge)->setMinimumWidth(28);
        row->addWidget(*badge);
    }
    // The labels lie on top of the button, so they let mouse events through; a click on the icon
    // or the text then counts as a click on the button.
    for (QLabel* l : button->findChildren<QLabel*>()) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return button;
}

// An access right as the buttons read it: a right that cannot be read counts as refused.
}  // namespace

MainInitStoreProducts::MainInitStoreProducts(DB& db, ConnectingState* connection, QWidget* parent)
    : QWidget(parent), _db(db), _connection(connection) {
    setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        // The colours fill %1 to %9 in the order of the arguments, and some serve several rules:
        // %5, the primary colour, is the hover border, the add button and the badge's digits. A
        // new colour in the middle would shift the numbers after it.
        setStyleSheet(
            QStringLiteral(
                "QLabel#warehouseTitle, QLabel#rowName { color: %1; font-weight: bold; }"
                "QLabel#rowUnit, QLabel#listState { color: %2; }"
                "QFrame#materialRow { background: %3; border: 1px solid %4; border-radius: 12px; }"
                "QFrame#materialRow:hover { border-color: %5; }"
                "QLabel#rowCount { background: %6; color: %7; border-radius: 8px;"
                " padding: 2px 10px; }"
                "QPushButton#addMaterial { background: %5; border-radius: 12px; }"
                "QPushButton#purchaseMaterials { background: %8; border-radius: 12px; }"
                "QLabel#headerLabel { color: %9; font-weight: bold; }"
                "QLabel#headerBadge { background: %9; color: %5; border-radius: 10px;"
                " padding: 1px 6px; }"
                "QScrollArea#materialList, QScrollArea#materialList > QWidget > QWidget"
                " { background: transparent; }")
                .arg(colours.title.name(), colours.bodyMedium.name(),
                     colours.surface.name(QColor::HexArgb), colours.divider.name(QColor::HexArgb),
                     colours.primary.name(), colours.inputFill.name(QColor::HexArgb),
                     colours.bodyLarge.name(), colours.success.name(), colours.onPrimary.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new PageBackButton(this, this));
    auto* title = new QLabel(QStringLiteral("انبار مواد اولیه"), this);
    title->setObjectName(QStringLiteral("warehouseTitle"));
    QFont font = title->font();
    font = AppFonts::scaled(font, 1.25);
    title->setFont(font);
    bar->addWidget(title, 1);
    auto* formulas = new QToolButton(this);
    formulas->setObjectName(QStringLiteral("formulaButton"));
    formulas->setToolTip(QStringLiteral("فرمول تولید"));
    formulas->setAutoRaise(true);
    formulas->setIconSize(QSize(26, 26));
    AppTheme::whenApplied(formulas, [formulas](const ThemeColors& colours) {
        formulas->setIcon(
            materialIcon(QStringLiteral("calculate"), IconStyle::Outlined, 26, colours.primary));
    });
    connect(formulas, &QToolButton::clicked, this, &MainInitStoreProducts::openFormulas);
    bar->addWidget(formulas);
    column->addLayout(bar);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    // This call fills _badge, which the row methods later write to without a null check.
    auto* add = headerActionButton(QStringLiteral("addMaterial"), QStringLiteral("add_box"),
                                   QStringLiteral("افزودن ماده اولیه"), &_badge, this);
    connect(add, &QPushButton::clicked, this, &MainInitStoreProducts::openAdd);
    auto* purchase =
        headerActionButton(QStringLiteral("purchaseMaterials"), QStringLiteral("receipt_long"),
                           QStringLiteral("فاکتور خرید"), nullptr, this);
    connect(purchase, &QPushButton::clicked, this, &MainInitStoreProducts::openPurchase);
    actions->addWidget(add, 4);
    actions->addWidget(purchase, 3);
    column->addLayout(actions);

    _searchField = new QLineEdit(this);
    _searchField->setPlaceholderText(QStringLiteral("جستجو بر اساس نام ماده..."));
    _searchField->setMinimumHeight(44);
    _searchField->setClearButtonEnabled(true);
    auto* searchIcon = new QAction(_searchField);
    AppTheme::whenApplied(searchIcon, [searchIcon](const ThemeColors& colours) {
        searchIcon->setIcon(
            materialIcon(QStringLiteral("search"), IconStyle::Outlined, 20, colours.icon));
    });
    _searchField->addAction(searchIcon, QLineEdit::LeadingPosition);
    connect(_searchField, &QLineEdit::textChanged, this,
            &MainInitStoreProducts::onSearchTextChanged);
    column->addWidget(_searchField);

    const formulaparts::PagedList list =
        formulaparts::pagedList(QStringLiteral("materialList"), this);
    _scroll = list.scroll;
    _rowsBox = list.rows;
    _loadingRow = list.loadingRow;
    _loadingRow->show();
    column->addWidget(_scroll, 1);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _scroll->verticalScrollBar()->maximum() - kLoadAheadPx) {
            loadMore();
        }
    });

    // Each keystroke restarts the single-shot timer, so three letters typed 200 ms apart give one
    // search, 400 ms after the third.
    _searchTimer.setSingleShot(true);
    _searchTimer.setInterval(kSearchDelayMs);
    connect(&_searchTimer, &QTimer::timeout, this, &MainInitStoreProducts::runSearch);

    // Materials added or edited, bought, deleted with their purchase or used by production, on
    // any device, show while the page lives.
    new SaleFollower(
        this,
        {busevent::approvedAddInitStoreProduct, busevent::approvedUpdateInitStoreProduct,
         busevent::approvedEditInitProductCount, busevent::addInitCheckFinalMessage,
         busevent::deleteInitCheckFinalMessage, busevent::approvedEditProductCount},
        [this] { _rereadHeld(); });
    // Comes last because the read it schedules uses the list, the loading row and the badge built
    // above.
    loadProducts();
}

// Reads in one go, without returning to the event loop, and collects into local variables. The
// members are replaced after the last page has succeeded, so a failure halfway leaves rows, offset
// and cards as they were. With 120 rows held it reads at offsets 0, 50 and 100; if the third page
// is full, 150 rows are held afterwards. With no rows held the first page is still read.
void MainInitStoreProducts::_rereadHeld() {
    if (_loading) {
        // The read running gives the list as stored now, from its first page.
        _resetPending = true;
        return;
    }
    QList<StoreInitProduct> rows;
    QSet<qint64> ids;
    int offset = 0;
    bool more = true;
    // As many rows as were held, so the list stays as long as it was scrolled.
    while (more && (offset == 0 || offset < _rows.size())) {
        bool ok = true;
        const QList<StoreInitProduct> page =
            _searchQuery.isEmpty() ? RawMaterialStore(_db).getInitProductsPaginated(offset, &ok)
                                   : RawMaterialStore(_db).searchInitProductsByNamePaginated(
                                         _searchQuery, offset, &ok);
        if (!ok) {
            return;  // the list shown stays
        }
        // The offset counts the rows delivered, including those dropped below as duplicates,
        // because it is a position in the stored list and not in _rows.
        offset += int(page.size());
        more = page.size() >= kPageSize;
        for (const StoreInitProduct& material : page) {
            if (!ids.contains(material.id)) {
                ids.insert(material.id);
                rows.append(material);
            }
        }
    }
    _rows = rows;
    _heldIds = ids;
    _offset = offset;
    _hasMore = more;
    ++_generation;
    _rebuildRows();
    _loadingRow->setVisible(_hasMore);
}

QString MainInitStoreProducts::badgeText() const {
    return _badge->text();
}

// Schedules at most one read at a time. Without `reset` the next page is added at _offset; with it
// the rows, their ids and the cards are dropped first, and the badge falls to 0.
void MainInitStoreProducts::loadProducts(bool reset) {
    if (_loading) {
        // A new search waits for the running read and then starts from the first page.
        _resetPending = _resetPending || reset;
        return;
    }
    // Set before the read is scheduled, not when it runs; otherwise scroll signals arriving in
    // between would schedule the same page again.
    _loading = true;
    if (reset) {
        _offset = 0;
        _hasMore = true;
        _rows.clear();
        _heldIds.clear();
        _rebuildRows();
    }
    _loadingRow->show();
    // The read takes along the number it was scheduled with, and _readPage leaves the rows alone
    // if that number is no longer the latest.
    const quint64 generation = ++_generation;
    // The read runs in the next turn of the event loop, so typing and painting go on meanwhile.
    QTimer::singleShot(0, this, [this, generation] { _readPage(generation); });
}

void MainInitStoreProducts::_readPage(quint64 generation) {
    if (generation != _generation) {
        return;
    }
    bool ok = true;
    const QList<StoreInitProduct> page =
        _searchQuery.isEmpty()
            ? RawMaterialStore(_db).getInitProductsPaginated(_offset, &ok)
            : RawMaterialStore(_db).searchInitProductsByNamePaginated(_searchQuery, _offset, &ok);
    // Cleared before the result is handled, because loadProducts(true) further down would
    // otherwise only set _resetPending again. After a failure _offset and _hasMore are unchanged,
    // so the next loadMore asks for the same page.
    _loading = false;
    if (!ok) {
        // The loading row ends; scrolling to the end tries again.
        _loadingRow->hide();
        showError(this, QStringLiteral("خواندن مواد اولیه انجام نشد"), 3);
        if (_resetPending) {
            _resetPending = false;
            loadProducts(true);
        }
        return;
    }
    _offset += int(page.size());
    // A short page marks the end. A list of exactly 100 materials therefore takes three reads, of
    // 50, 50 and 0 rows, before _hasMore turns false.
    if (page.size() < kPageSize) {
        _hasMore = false;
    }
    // Cards are built from this index on, so the ones already shown stay untouched and the scroll
    // position has no reason to jump.
    const int first = int(_rows.size());
    for (const StoreInitProduct& material : page) {
        // A material added here at the top comes again with a later page: it is held once.
        if (!_heldIds.contains(material.id)) {
            _heldIds.insert(material.id);
            _rows.append(material);
        }
    }
    for (int i = first; i < _rows.size(); ++i) {
        _rowsBox->addWidget(_rowWidget(i));
    }
    _loadingRow->setVisible(_hasMore);
    _badge->setText(QString::number(_rows.size()));
    // The query may have changed between scheduling and reading, in which case this page belongs
    // to the new query but was read at the old offset. The restart clears such a mixture.
    if (_resetPending) {
        _resetPending = false;
        loadProducts(true);
    }
}

void MainInitStoreProducts::loadMore() {
    if (!_loading && _hasMore) {
        loadProducts();
    }
}

void MainInitStoreProducts::onSearchTextChanged(const QString& text) {
    _typedText = text;
    _searchTimer.start();
}

void MainInitStoreProducts::runSearch() {
    // Surrounding blanks do not count: adding a space after a searched name starts no new read.
    // Clearing the field gives an empty query, which brings back the plain listing.
    const QString query = _typedText.trimmed();
    if (query == _searchQuery) {
        return;
    }
    _searchQuery = query;
    loadProducts(true);
}

void MainInitStoreProducts::_rebuildRows() {
    // takeAt hands the layout item over to the caller, hence the delete below. The card itself is
    // hidden at once but destroyed later, so that it may still finish an event it is handling.
    while (QLayoutItem* item = _rowsBox->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < _rows.size(); ++i) {
        _rowsBox->addWidget(_rowWidget(i));
    }
    _badge->setText(QString::number(_rows.size()));
}

// Swaps one card for a new one built from _rows[index], so the row has to be changed before the
// call. It relies on the position in _rowsBox being the position in _rows.
void MainInitStoreProducts::_replaceRow(int index) {
    QLayoutItem* item = _rowsBox->itemAt(index);
    if (item && item->widget()) {
        QWidget* old = item->widget();
        delete _rowsBox->replaceWidget(old, _rowWidget(index));  // the old row's item is ours
        old->hide();
        old->deleteLater();
    }
}

QWidget* MainInitStoreProducts::_rowWidget(int index) {
    const StoreInitProduct& material = _rows.at(index);
    const qint64 id = material.id;
    // The card remembers the material's id and looks up its index on the tap, because indexes
    // shift: a card built at index 0 stands at 1 once another material is put on top. If the id is
    // no longer held, the tap does nothing.
    QFrame* card = formulaparts::tapCard([this, id] {
        for (int i = 0; i < _rows.size(); ++i) {
            if (_rows[i].id == id) {
                openEdit(i);
                return;
            }
        }
    });
    card->setObjectName(QStringLiteral("materialRow"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(14, 10, 14, 10);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(material.name, card);
    name->setObjectName(QStringLiteral("rowName"));
    // Names and units are typed by users, so they are shown literally; a name such as "<b>x</b>"
    // is not turned into bold text.
    name->setTextFormat(Qt::PlainText);
    auto* unit = new QLabel(QStringLiteral("واحد: ") + material.unit, card);
    unit->setObjectName(QStringLiteral("rowUnit"));
    unit->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    texts->addWidget(unit);
    line->addLayout(texts, 1);
    auto* count = new QLabel(moneytext::quantity(material.count), card);
    count->setObjectName(QStringLiteral("rowCount"));
    line->addWidget(count);
    auto* chevron = new QLabel(card);
    AppTheme::whenApplied(chevron, [chevron](const ThemeColors& colours) {
        chevron->setPixmap(materialPixmap(QStringLiteral("chevron_left"), IconStyle::Round, 22,
                                          colours.bodyMedium));
    });
    line->addWidget(chevron);
    return card;
}

void MainInitStoreProducts::_openSheet(QWidget* sheet, qreal heightShare,
                                       void (MainInitStoreProducts::*onResult)(const QVariant&)) {
    BottomSheetOptions options;
    // The height is a share of the window as it is at opening: 0.7 of a window 800 high gives 560.
    options.height = window()->height() * heightShare;
    customModalBottomSheet(
        this, sheet,
        [self = QPointer(this), onResult](const QVariant& result) {
            // The page may be destroyed while the sheet is open, so the guarded pointer is tested
            // before the call. A null handler, as openFormulas passes, means the result is
            // ignored.
            if (self && onResult) {
                (self->*onResult)(result);
            }
        },
        options);
}

void MainInitStoreProducts::openAdd() {
    // The right is asked for before the sheet is created, so a refusal leaves no unused widget
    // behind.
    if (!accessgate::allow(this, GatedAction::InitProductsAdd)) {
        return;
    }
    _openSheet(new AddInitStoreProduct(_connection), 0.7, &MainInitStoreProducts::onAddResult);
}

void MainInitStoreProducts::openPurchase() {
    if (!accessgate::allow(this, GatedAction::InitProductsPurchase)) {
        return;
    }
    _openSheet(new AddNewStoreInitFactor(_db, _connection), 0.92,
               &MainInitStoreProducts::onPurchaseResult);
}

void MainInitStoreProducts::openFormulas() {
    _openSheet(new AddInitStoreProductFormula(_db), 0.9, nullptr);
}

void MainInitStoreProducts::openEdit(int rowIndex) {
    // The index comes from outside as well, since the method is public; one outside the held rows
    // opens nothing.
    if (rowIndex < 0 || rowIndex >= _rows.size()) {
        return;
    }
    const StoreInitProduct& m = _rows.at(rowIndex);
    _openSheet(new EditeStoreInitProduct(m.id, m.name, m.price, m.count, m.unit, _connection), 0.7,
               &MainInitStoreProducts::onEditResult);
}

void MainInitStoreProducts::onAddResult(const QVariant& result) {
    if (result.typeId() != QMetaType::QVariantMap) {
        return;
    }
    const StoreInitProduct material = rawmaterial::materialFromResult(result.toMap());
    // The page also follows the bus event for added materials, so _rereadHeld may have brought
    // this one in before the sheet's result arrives. Without this check it would stand in the list
    // twice.
    if (_heldIds.contains(material.id)) {
        // Already read back with the stored rows (newest first): shown once, on top.
        for (int i = 0; i < _rows.size(); ++i) {
            if (_rows.at(i).id == material.id) {
                _rows.removeAt(i);
                break;
            }
        }
        _rows.prepend(material);
        _rebuildRows();
    } else {
        // The row goes in before its card, because _rowWidget(0) reads _rows[0]. _offset stays as
        // it is: with 50 rows read, the new material pushes the former 50th to position 51, the
        // next page delivers it again, and _heldIds filters it out.
        _rows.prepend(material);
        _heldIds.insert(material.id);
        _rowsBox->insertWidget(0, _rowWidget(0));
    }
    _badge->setText(QString::number(_rows.size()));
    showSuccess(this, QStringLiteral("ماده اولیه جدید اضافه شد"), 2);
}

void MainInitStoreProducts::onEditResult(const QVariant& result) {
    if (result.typeId() != QMetaType::QVariantMap) {
        return;
    }
    const StoreInitProduct material = rawmaterial::materialFromResult(result.toMap());
    // A material that is not among the held rows, for example because a search has replaced them,
    // changes nothing and shows no message.
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows[i].id == material.id) {
            _rows[i] = material;
            _replaceRow(i);
            showSuccess(this, QStringLiteral("ویرایش ماده اولیه انجام شد"), 3);
            return;
        }
    }
}

void MainInitStoreProducts::onPurchaseResult(const QVariant& result) {
    if (result.typeId() != QMetaType::QVariantMap) {
        return;
    }
    // Entries are applied one by one, and a missing "newCount" gives an empty list and no change.
    // If the second of three counts is no number, the first entry stays applied and the third is
    // not reached.
    for (const QVariant& item : result.toMap().value(QStringLiteral("newCount")).toList()) {
        const QVariantMap entry = item.toMap();
        const auto count = jsonnum::readReal(entry.value(QStringLiteral("count")));
        if (!count) {
            qWarning().noquote() << "purchase result: a count that is no number ends the update";
            return;
        }
        updateProductCount(jsonnum::readWhole(entry.value(QStringLiteral("productId"))).value_or(0),
                           *count,
                           jsonnum::readInt(entry.value(QStringLiteral("price"))).value_or(0));
    }
}

// The count replaces the held one and is not added to it: a row at 10 that gets 15 shows 15. The
// price does not appear on the card but is kept in the row, from which openEdit hands it to the
// edit sheet. An id that is not held is ignored.
void MainInitStoreProducts::updateProductCount(qint64 id, double count, qint64 price) {
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows[i].id == id) {
            _rows[i].count = count;
            _rows[i].price = price;
            _replaceRow(i);
            return;
        }
    }
}
