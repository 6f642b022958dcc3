/*
 * Shows product formulas as a searchable list that grows page by page, with entries to add, edit,
 * back up and restore them. fetchNextPage() queues _loadPage(), which reads the rows after
 * _lastFormulaId and appends their cards; a new search or a new formula goes through _restart(),
 * which raises _generation so that reads queued earlier are dropped. _rows and the cards in
 * _rowsBox share their indexes, and taps and edits rely on that. Forms open in bottom sheets and
 * hand back a QVariant map, whose formula is then sent through the background service.
 */
#include "screens/init_store_product/add_init_store_product_formula.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "bus/bus_events.h"
#include "models/formula_text.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "platform/file_selector.h"
#include "platform/platform_services.h"
#include "screens/init_store_product/add_new_formula.h"
#include "screens/init_store_product/edit_formula.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "screens/init_store_product/restore.h"
#include "services/formula_backup.h"
#include "bus/safe_background_service.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/app_fonts.h"
#include "db/raw_material_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Share of the window's height given to a form sheet: 880 of 1000 pixels.
constexpr qreal kFormHeight = 0.88;

// Entries without a material id are left out, and a missing count becomes 0: three entries, one
// without an id, give two lines.
QList<formulatext::FormulaLine> linesOf(const formulatext::FormulaReading& reading) {
    QList<formulatext::FormulaLine> lines;
    for (const formulatext::FormulaEntry& entry : reading.entries) {
        if (entry.initProductId) {
            lines.append({*entry.initProductId, entry.count.value_or(0.0)});
        }
    }
    return lines;
}

// Hands the figure's label back through value, which must not be null because it is written
// unconditionally.
QWidget* miniStat(const QString& icon, const QString& label, QLabel** value, const QString& text,
                  QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("formulaTile"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    auto* picture = new QLabel(tile);
    AppTheme::whenApplied(picture, [picture, icon](const ThemeColors& colours) {
        picture->setPixmap(materialPixmap(icon, IconStyle::Round, 26, colours.primary));
    });
    auto* texts = new QVBoxLayout;
    *value = new QLabel(text, tile);
    (*value)->setObjectName(QStringLiteral("tileValue"));
    // A figure reads from the start of the right-to-left tile, like the words beside it.
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    auto* caption = new QLabel(label, tile);
    caption->setObjectName(QStringLiteral("tileLabel"));
    texts->addWidget(*value);
    texts->addWidget(caption);
    row->addWidget(picture);
    row->addLayout(texts, 1);
    return tile;
}

}  // namespace

// A null clock means the system clock; another one can be passed to control the date given to the
// backup.
AddInitStoreProductFormula::AddInitStoreProductFormula(DB& db, Clock* clock, QWidget* parent)
    : QWidget(parent), _db(db), _clock(clock ? clock : &Clock::system()) {
    setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        // These rules match by object name, so the names set in miniStat(), in _rowWidget() and in
        // this constructor have to stay in step with them.
        setStyleSheet(
            QStringLiteral(
                "QLabel#listTitle, QLabel#tileValue, QLabel#rowName { color: %1; font-weight: "
                "bold; }"
                "QLabel#tileLabel, QLabel#rowCost, QLabel#listState { color: %2; }"
                "QFrame#formulaTile, QFrame#formulaRow { background: %3; border: 1px solid %4;"
                " border-radius: 12px; }"
                "QFrame#formulaRow:hover { border-color: %5; }"
                "QLabel#rowBadge { background: %5; color: %6; border-radius: 14px; }"
                "QToolButton#formulaMenu::menu-indicator { image: none; width: 0; }"
                "QScrollArea#formulaList, QScrollArea#formulaList > QWidget > QWidget"
                " { background: transparent; }")
                .arg(colours.title.name(), colours.bodyMedium.name(),
                     colours.surface.name(QColor::HexArgb), colours.divider.name(QColor::HexArgb),
                     colours.primary.name(), colours.onPrimary.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("فرمول تولید"), this);
    title->setObjectName(QStringLiteral("listTitle"));
    QFont font = title->font();
    font = AppFonts::scaled(font, 1.2);
    title->setFont(font);
    auto* menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("formulaMenu"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    AppTheme::whenApplied(menuButton, [menuButton](const ThemeColors& colours) {
        menuButton->setIcon(
            materialIcon(QStringLiteral("more_vert"), IconStyle::Round, 24, colours.appBarIcon));
    });
    auto* menu = new QMenu(menuButton);
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->addAction(QStringLiteral("دریافت پشتیبان"), this, [this] { saveFormulasBackup(); });
    menu->addAction(QStringLiteral("بازگردانی پشتیبان"), this, [this] { openBackup(); });
    menuButton->setMenu(menu);
    bar->addWidget(title, 1);
    bar->addWidget(menuButton);
    column->addLayout(bar);

    _searchField = formulaparts::searchField(QStringLiteral("جستجو..."), this);
    _searchField->setClearButtonEnabled(true);
    connect(_searchField, &QLineEdit::textChanged, this,
            &AddInitStoreProductFormula::onSearchChanged);
    column->addWidget(_searchField);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // miniStat() needs somewhere to put its label, but the second tile's text is fixed, so this
    // pointer is not kept.
    QLabel* unused = nullptr;
    tiles->addWidget(miniStat(QStringLiteral("science"), QStringLiteral("فرمول‌ها"),
                              &_countValue, QStringLiteral("0"), this));
    tiles->addWidget(miniStat(QStringLiteral("inventory_2"), QStringLiteral("مواد اولیه"), &unused,
                              QStringLiteral("مدیریت"), this));
    column->addLayout(tiles);

    const formulaparts::PagedList list =
        formulaparts::pagedList(QStringLiteral("formulaList"), this);
    _scroll = list.scroll;
    _rowsBox = list.rows;
    _loadingRow = list.loadingRow;
    column->addWidget(_scroll, 1);
    // Reaching the bottom asks for the next page. The signal can fire repeatedly there, so
    // _loading holds back a second request while one is queued, and _end stops requests once an
    // empty page has come.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _scroll->verticalScrollBar()->maximum() && !_loading && !_end) {
            fetchNextPage();
        }
    });

    auto* add = new QPushButton(QStringLiteral("فرمول جدید"), this);
    add->setObjectName(QStringLiteral("newFormula"));
    add->setMinimumHeight(46);
    AppTheme::whenApplied(add, [add](const ThemeColors& colours) {
        add->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 22, colours.onPrimary));
    });
    connect(add, &QPushButton::clicked, this, &AddInitStoreProductFormula::openNewFormula);
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(add);
    column->addLayout(addRow);

    // Comes last because it shows _loadingRow, created above; the read itself runs from the event
    // loop after the constructor has returned.
    fetchNextPage();
}

// Tests _end but not _loading: the scroll handler checks that itself, while _restart() must get
// through even with a read still queued, since that older read will be dropped.
void AddInitStoreProductFormula::fetchNextPage() {
    if (_end) {
        return;
    }
    _loading = true;
    _loadingRow->show();
    const quint64 generation = _generation;
    // The zero timer returns control before the database is read. The generation is captured now
    // and compared later, and with this widget as context the call is dropped if the widget is
    // destroyed first.
    QTimer::singleShot(0, this, [this, generation] { _loadPage(generation); });
}

void AddInitStoreProductFormula::_loadPage(quint64 generation) {
    // _loading and the loading row are left alone on this path, because by now they belong to the
    // newer read.
    if (generation != _generation) {
        return;  // the search changed since: its own read is on its way
    }
    bool ok = false;
    const QList<Row> page = readPage(_db, _lastFormulaId, _search, &ok);
    _loading = false;
    _loadingRow->hide();
    // _end and _lastFormulaId keep their values, so a later scroll to the bottom asks for the same
    // page again.
    if (!ok) {
        showError(this, QStringLiteral("خواندن فرمول‌ها انجام نشد"), 3);
        return;
    }
    // An empty page is what marks the end, so one more read follows the last page that had rows.
    if (page.isEmpty()) {
        _end = true;
        return;
    }
    // Taken before the page is appended, so that just the new cards are built: with 20 rows
    // loaded, first is 20 and cards 0 to 19 stay untouched.
    const int first = int(_rows.size());
    _rows += page;
    // The next read continues after this id instead of counting an offset.
    _lastFormulaId = page.last().formulaId;
    _rebuildRows(first);
}

// Works in two passes: it parses each formula of the page and collects the material ids, fetches
// the prices for all of them in one call, then costs each formula from that table. This avoids a
// price query per row.
QList<AddInitStoreProductFormula::Row> AddInitStoreProductFormula::readPage(DB& db,
                                                                            qint64 afterFormulaId,
                                                                            const QString& search,
                                                                            bool* ok) {
    const QList<RawMaterialStore::FormulaListRow> page =
        RawMaterialStore(db).getFormulaListPage(afterFormulaId, search, ok);
    formulatext::FormulaReading all;
    QList<formulatext::FormulaReading> readings;
    for (const RawMaterialStore::FormulaListRow& row : page) {
        readings.append(formulatext::readFormulaText(row.formula.allInitProduct));
        // The merged reading serves only to gather the ids; costs come from the separate readings,
        // which keep the order of page.
        all.entries += readings.last().entries;
    }
    const QHash<qint64, qint64> prices =
        RawMaterialStore(db).getStoreInitProductPrices(formulatext::materialIds(all));
    QList<Row> rows;
    rows.reserve(page.size());
    for (qsizetype i = 0; i < page.size(); ++i) {
        rows.append({page[i].id, page[i].formula, page[i].productName,
                     formulatext::formulaCost(readings[i], prices)});
    }
    return rows;
}

// The generation goes up first, so a read already queued cannot add rows of the old search. _end
// must be cleared before fetchNextPage(), which would otherwise return at once. Rebuilding from 0
// with no rows empties the layout and sets the count to 0.
void AddInitStoreProductFormula::_restart() {
    ++_generation;
    _rows.clear();
    _lastFormulaId = 0;
    _end = false;
    _rebuildRows(0);
    fetchNextPage();
}

// Each change restarts the list. When several come before the event loop reaches their timers, the
// earlier reads stop at the generation test and only the last one queries the database.
void AddInitStoreProductFormula::onSearchChanged(const QString& text) {
    _search = text.trimmed();
    _restart();
}

// The same costing as readPage(), for one formula: it parses the text, fetches the prices of its
// materials and totals them.
qint64 AddInitStoreProductFormula::calculateFormulaPrice(DB& db, const QString& allInitProduct) {
    const formulatext::FormulaReading reading = formulatext::readFormulaText(allInitProduct);
    return formulatext::formulaCost(
        reading, RawMaterialStore(db).getStoreInitProductPrices(formulatext::materialIds(reading)));
}

// From 0 it clears the layout and builds everything again; from a higher index it just appends. In
// that case from must equal the number of cards already present, or cards and _rows would no
// longer line up.
void AddInitStoreProductFormula::_rebuildRows(int from) {
    if (from == 0) {
        // takeAt() gives the layout item to the caller, hence the delete below, but leaves the
        // widget alive. The card is hidden at once because deleteLater() waits for the event loop.
        while (QLayoutItem* item = _rowsBox->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    for (int i = from; i < _rows.size(); ++i) {
        _rowsBox->addWidget(_rowWidget(i));
    }
    _updateCount();
}

void AddInitStoreProductFormula::_updateCount() {
    // This is the number of rows loaded so far, so it grows as pages arrive.
    _countValue->setText(QString::number(_rows.size()));
}

QWidget* AddInitStoreProductFormula::_rowWidget(int index) {
    const Row& row = _rows.at(index);
    // The index is captured by value, so a card is valid for its own position alone. That holds
    // because rows are appended, replaced in place or cleared together, never removed singly.
    QFrame* card = formulaparts::tapCard([this, index] { openEditFormula(index); });
    card->setObjectName(QStringLiteral("formulaRow"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 12, 10);
    // The badge counts from 1, the index from 0.
    auto* badge = new QLabel(QString::number(index + 1), card);
    badge->setObjectName(QStringLiteral("rowBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    auto* name = new QLabel(row.productName, card);
    name->setObjectName(QStringLiteral("rowName"));
    // QLabel would otherwise guess the format, and a product name containing tags would be
    // rendered as markup.
    name->setTextFormat(Qt::PlainText);
    auto* cost = new QLabel(formulatexts::groupedAmount(row.cost) + QStringLiteral(" تومان"), card);
    cost->setObjectName(QStringLiteral("rowCost"));
    line->addWidget(badge);
    line->addWidget(name, 1);
    line->addWidget(cost);
    return card;
}

// Opens a form in a sheet and passes its result to the given member function, so new and edited
// formulas share one way of opening.
void AddInitStoreProductFormula::_openForm(
    QWidget* form, void (AddInitStoreProductFormula::*onResult)(const QVariant&)) {
    BottomSheetOptions options;
    options.height = window()->height() * kFormHeight;
    customModalBottomSheet(
        this, form,
        [self = QPointer(this), onResult](const QVariant& result) {
            // The sheet's callback can outlive this widget; the QPointer turns null then and the
            // result is dropped.
            if (self) {
                (self->*onResult)(result);
            }
        },
        options);
}

void AddInitStoreProductFormula::openNewFormula() {
    _openForm(new AddNewFormula(_db), &AddInitStoreProductFormula::onNewFormula);
}

void AddInitStoreProductFormula::openEditFormula(int rowIndex) {
    // A tap carries the index its card was built with, which may no longer exist once _restart()
    // has emptied _rows.
    if (rowIndex < 0 || rowIndex >= _rows.size()) {
        return;
    }
    const StoreInitProductFormula& formula = _rows.at(rowIndex).formula;
    _openForm(new EditFormula(_db, formula.mainProductId, formula.allInitProduct),
              &AddInitStoreProductFormula::onEditedFormula);
}

void AddInitStoreProductFormula::onNewFormula(const QVariant& result) {
    const QVariantMap map = result.toMap();
    // An invalid QVariant converts to an empty map, so a result without data ends here without a
    // message.
    if (!map.contains(QStringLiteral("productId")) || !map.contains(QStringLiteral("allInit"))) {
        return;
    }
    StoreInitProductFormula formula;
    formula.mainProductId = map.value(QStringLiteral("productId")).toLongLong();
    formula.allInitProduct = map.value(QStringLiteral("allInit")).toString();
    // Sent only once it is stored here, so a formula is never announced that this device lost.
    if (RawMaterialStore(_db).insertStoreInitProductFormula(formula) < 0) {
        showError(this, QStringLiteral("فرمول جدید ذخیره نشد؛ چیزی ارسال نشد"), 3);
        return;
    }
    _sendFormula(formula.mainProductId, formula.allInitProduct);
    // The list is read again rather than patched, since a row also needs the product's name and
    // the formula's id, which are not taken from the result. The search text stays in force, so
    // the new formula appears only if it matches.
    _restart();
    showSuccess(this, QStringLiteral("فرمول جدید ایجاد شد."), 2);
}

// Here the materials arrive as a list, not as text. They are reduced by linesOf() and written as
// formula text, and that one text goes both into the row and into the message, so the two agree.
void AddInitStoreProductFormula::onEditedFormula(const QVariant& result) {
    const QVariantMap map = result.toMap();
    const QVariant list = map.value(QStringLiteral("allInitProduct"));
    if (!map.contains(QStringLiteral("productId")) || list.typeId() != QMetaType::QVariantList) {
        return;
    }
    const std::optional<QString> text =
        formulatext::writeFormulaText(linesOf(formulatext::readFormulaEntries(list.toList())));
    // Without a text neither the row changes nor anything is sent.
    if (!text) {
        return;
    }
    const qint64 productId = map.value(QStringLiteral("productId")).toLongLong();
    updateInitProductByMainId(productId, *text);
    _sendFormula(productId, *text);
}

// Replaces a single card, which keeps the loaded pages and the scroll position. The first row with
// this product is updated and the search stops; a product that is not loaded changes nothing.
void AddInitStoreProductFormula::updateInitProductByMainId(qint64 productId,
                                                           const QString& allInitProduct) {
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows[i].formula.mainProductId == productId) {
            _rows[i].formula.allInitProduct = allInitProduct;
            // Text and cost must be set before _rowWidget() runs below, because the new card is
            // built from _rows.
            _rows[i].cost = calculateFormulaPrice(_db, allInitProduct);
            QLayoutItem* item = _rowsBox->itemAt(i);
            if (item && item->widget()) {
                QWidget* old = item->widget();
                delete _rowsBox->replaceWidget(old, _rowWidget(i));  // the old row's item is ours
                // replaceWidget() takes the old card out of the layout but does not delete it.
                old->hide();
                old->deleteLater();
            }
            return;
        }
    }
}

// Parses the text back into lines to build the message; when no message can be made from them,
// nothing is sent.
void AddInitStoreProductFormula::_sendFormula(qint64 productId, const QString& allInitProduct) {
    const std::optional<QString> message = formulatext::saveFormulaMessage(
        productId, linesOf(formulatext::readFormulaText(allInitProduct)));
    if (!message) {
        return;
    }
    constants::newService().invoke(busevent::sendMessage, {{QStringLiteral("message"), *message}});
}

// Returns the path of the written file, or an empty string after showing the error.
QString AddInitStoreProductFormula::saveFormulasBackup() {
    // Every formula the list shows with an empty search, read from the database: not only the
    // pages loaded so far.
    bool ok = false;
    const QList<StoreInitProductFormula> formulas = RawMaterialStore(_db).getAllListedFormulas(&ok);
    // A failed read must not pass for an empty list, or a backup without formulas would be written
    // and reported as a success.
    if (!ok) {
        showError(this, QStringLiteral("Error saving backup: ") + _db.lastError(), 3);
        return {};
    }
    const formulabackup::WriteOutcome written =
        formulabackup::writeBackup(formulas, _clock->now().date(), DocumentsFolder::path());
    if (written.path.isEmpty()) {
        showError(this, QStringLiteral("Error saving backup: ") + written.error, 3);
        return {};
    }
    showSuccess(this, QStringLiteral("فایل پشتیبان در پوشه اسناد ذخیره شد"), 3);
    return written.path;
}

// Picks and reads a backup file, then swaps the enclosing sheet for a Restore sheet holding its
// formulas. Failures are reported before anything closes, so the list stays open after them.
void AddInitStoreProductFormula::openBackup() {
    FileSelector* selector =
        PlatformServices::instance().get<FileSelector>(platform_service_names::fileSelector);
    // A missing file selector service ends like a cancelled dialog: the path is empty.
    const QString path =
        selector ? selector->openFile(QStringLiteral("انتخاب فایل پشتیبان"),
                                      {{QStringLiteral("JSON"), {QStringLiteral("json")}}},
                                      DocumentsFolder::path())
                 : QString();
    if (path.isEmpty()) {
        showError(this, QStringLiteral("هیچ فایلی انتخاب نشد."), 2);
        return;
    }
    const formulabackup::OpenedBackup opened = formulabackup::readBackupFile(path);
    if (opened.status == formulabackup::OpenedBackup::Status::Unreadable) {
        showError(this, QStringLiteral("خطا در انتخاب یا خواندن فایل: ") + opened.error, 3);
        return;
    }
    // The file could be read here but held no formulas, which gets a message of its own.
    if (opened.status == formulabackup::OpenedBackup::Status::NoFormulas) {
        showError(this, QStringLiteral("فیلد 'formulas' یافت نشد."), 3);
        return;
    }
    // The window is fetched before closeEnclosing() closes the sheet around this widget, and the
    // new sheet is attached to it, so it does not depend on the one being closed.
    QWidget* host = window();
    BottomSheetOptions options;
    // A lower sheet than the forms get: 400 of 1000 pixels.
    options.height = host->height() * 0.4;
    CustomModalBottomSheet::closeEnclosing(this);
    // The empty callback means that the Restore sheet's result is not used here.
    customModalBottomSheet(host, new Restore(opened.formulas), {}, options);
}
