/*
 * Shows the product catalogue as a grid of cards under a row of category chips, and lets the user
 * mark products, add a chosen quantity or copy a name or barcode. SearchedBarcodeState owns the
 * products, marks, category and loading flags; the pane and its card delegate read them from there
 * and pass clicks back to it. Its signals drive the display: gridChanged rebuilds chips and grid,
 * while selectionChanged and changed go to _updateMarks, which repaints just the cards whose mark
 * differs. _markedShown holds the marks last put on screen, so _refreshGrid has to refill it
 * whenever the list is reloaded.
 */
#include "screens/invoice/counter/catalogue_pane.h"

#include "components/number_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "components/app_context_menu_region.h"
#include "components/show_message.h"
#include "screens/invoice/counter/product_card_grid.h"
#include "screens/invoice/counter/product_picture.h"
#include "services/searched_barcode_state.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/money_text.h"

namespace {

constexpr int kColumns = 4;

// Paints one card: picture, name (two lines at most, centred) and price; marked cards get a
// double green border, a green tint and a green name.
class CatalogueCardDelegate : public CardCellDelegate {
public:
    // The delegate keeps references to the database, state and model, so all three must stay alive
    // as long as the grid can paint.
    CatalogueCardDelegate(DB& db, SearchedBarcodeState& state, ProductCardsModel& model,
                          QObject* parent)
        : CardCellDelegate(parent), _db(db), _state(state), _model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& c = AppTheme::current().colors;
        // The 4-pixel inset on each side leaves room for the border and separates neighbouring
        // cards.
        const QRectF cell = QRectF(option.rect).adjusted(4, 4, -4, -4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A row without a product behind it is painted as a loading cell. The painter state saved
        // above has to be restored on this early return too.
        const StoreProducts* product = _model.product(index.row());
        if (!product) {
            paintLoadingCell(*painter, cell);
            painter->restore();
            return;
        }
        // The mark is asked from the state on each paint and not stored here, so a viewport update
        // is enough to show a changed mark.
        const bool marked = _state.isMarked(product->id);
        QColor fill = c.surface;
        if (marked) {
            QColor tint = c.success;
            // The tint is mostly transparent: alpha 28 of 255 is about 11 percent, and 45, used in
            // dark mode, about 18 percent.
            tint.setAlpha(AppTheme::isDark() ? 45 : 28);
            if (marked) {
                QColor shadow = c.cardShadow;
                painter->setPen(Qt::NoPen);
                painter->setBrush(shadow);
                painter->drawRoundedRect(cell.translated(0, 3), 14, 14);
            }
            // An opaque card goes over the shadow before the tint is laid on top. Without it the
            // shadow would show through the translucent fill.
            painter->setBrush(fill);
            painter->setPen(Qt::NoPen);
            painter->drawRoundedRect(cell, 14, 14);
            fill = tint;
        }
        painter->setBrush(fill);
        painter->setPen(QPen(marked ? c.success : c.divider, marked ? 2.0 : 1.0));
        painter->drawRoundedRect(cell, 14, 14);

        // The picture takes half the card's height up to 80 pixels: a 140-high card gets 70, a
        // 200-high card gets 80.
        const qreal pictureSide = std::min(80.0, cell.height() * 0.5);
        const QRectF picture(cell.center().x() - pictureSide / 2, cell.top() + 8, pictureSide,
                             pictureSide);
        drawProductPicture(_db, *painter, picture, product->id, product->image,
                           gridPictureFetchable(product->image),
                           const_cast<QWidget*>(option.widget));

        QFont nameFont = option.font;
        nameFont.setBold(true);
        // The floor of 8 points keeps small fonts legible: 12 becomes 10.8, while 8.5 would give
        // 7.65 and is raised to 8. It also covers a font sized in pixels, for which Qt reports a
        // point size of -1.
        nameFont.setPointSizeF(std::max(8.0, nameFont.pointSizeF() * 0.9));
        painter->setFont(nameFont);
        painter->setPen(marked ? c.success : c.bodyLarge);
        const QFontMetricsF metrics(nameFont);
        // The box is always two lines high, whatever the name needs. The price is placed from its
        // bottom edge, so prices line up across cards with short and long names.
        const QRectF nameBox(cell.left() + 6, picture.bottom() + 4, cell.width() - 12,
                             metrics.lineSpacing() * 2 + 2);
        painter->drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                          CataloguePane::cardName(product->name));
        QFont priceFont = option.font;
        priceFont.setPointSizeF(std::max(8.0, priceFont.pointSizeF() * 0.85));
        painter->setFont(priceFont);
        painter->setPen(c.primary);
        painter->drawText(QRectF(cell.left(), nameBox.bottom(), cell.width(),
                                 cell.bottom() - nameBox.bottom() - 4),
                          Qt::AlignCenter,
                          moneytext::groupDigits(product->price) + QStringLiteral(" ت"));
        painter->restore();
    }

private:
    DB& _db;
    SearchedBarcodeState& _state;
    ProductCardsModel& _model;
};

// The grid opens the card menu on a right click.
class CatalogueGrid : public QListView {
public:
    // Called with the row and the global position of a right click on an item. While it is unset,
    // or when the click misses every item, nothing happens.
    std::function<void(int row, const QPoint& global)> onContextMenu;
    using QListView::QListView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        // A scroll area receives this event through its viewport, so the position is already in
        // the coordinates indexAt expects.
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid() && onContextMenu) {
            onContextMenu(index.row(), event->globalPos());
        }
    }
};

}  // namespace

// ---- Pane ----

CataloguePane::CataloguePane(DB& db, SearchedBarcodeState& state, QWidget* parent)
    : QWidget(parent), _db(db), _state(state) {
    setObjectName(QStringLiteral("cataloguePane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The chips sit in a scroll area of fixed height, so many categories scroll sideways without
    // taking height from the grid.
    _chipsArea = new QScrollArea(this);
    _chipsArea->setObjectName(QStringLiteral("categoryBar"));
    _chipsArea->setWidgetResizable(true);
    _chipsArea->setFrameShape(QFrame::NoFrame);
    _chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chipsArea->setFixedHeight(46);
    auto* chipsHost = new QWidget(_chipsArea);
    _chipsRow = new QHBoxLayout(chipsHost);
    _chipsRow->setContentsMargins(0, 2, 0, 2);
    _chipsRow->setSpacing(6);
    // This stretch must stay the last item of the row: _rebuildChips inserts each chip just before
    // it, which keeps the chips packed at the leading edge.
    _chipsRow->addStretch(1);
    _chipsArea->setWidget(chipsHost);
    column->addWidget(_chipsArea);

    _stack = new QStackedWidget(this);
    _empty = new QLabel(QStringLiteral("محصولی یافت نشد"), _stack);
    _empty->setObjectName(QStringLiteral("gridEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    auto* loading = new QProgressBar(_stack);
    // An empty range turns the bar into Qt's busy indicator, as the length of a load is not known.
    loading->setRange(0, 0);
    loading->setMaximumHeight(6);
    auto* grid = new CatalogueGrid(_stack);
    _grid = grid;
    _grid->setObjectName(QStringLiteral("productGrid"));
    setUpCardGrid(_grid);
    _grid->setMouseTracking(true);
    // The model reads the state's list through these callbacks. The explicit return type makes the
    // first one hand out a reference; a deduced type would return a copy of the whole list.
    _model = new ProductCardsModel(
        [this]() -> const QList<StoreProducts>& { return _state.gridProducts(); },
        [this] { return _state.hasMoreProducts(); }, this);
    _grid->setModel(_model);
    // The viewport can change width while the pane does not, for instance when a scroll bar
    // appears, so its resizes are watched separately in eventFilter.
    _grid->viewport()->installEventFilter(this);
    _grid->setItemDelegate(new CatalogueCardDelegate(_db, _state, *_model, _grid));
    // The order of these three calls fixes the page indexes used by _refreshGrid: 0 is the grid, 1
    // the empty notice and 2 the busy bar.
    _stack->addWidget(_grid);
    _stack->addWidget(_empty);
    _stack->addWidget(loading);
    column->addWidget(_stack, 1);

    connect(_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A click on a loading cell finds no product and is ignored.
        if (const StoreProducts* p = _model->product(index.row())) {
            _state._toggleSelection(*p);
        }
    });
    grid->onContextMenu = [this](int row, const QPoint& global) {
        const StoreProducts* p = _model->product(row);
        if (!p) {
            return;
        }
        // The menu's callback keeps its own copy, because the pointer leads into a list that may
        // be reloaded before the user chooses.
        const StoreProducts product = *p;
        // The items below take these labels by position, so their order has to match menuLabels.
        // The string in each item is what runMenuChoice compares against.
        const QStringList labels = menuLabels(product);
        const ThemeColors& c = AppTheme::current().colors;
        QList<ContextMenuItemOption> items{
            {QStringLiteral("toggle_add"),
             labels[0],
             materialIcon(_state.isMarked(product.id) ? QStringLiteral("remove_shopping_cart")
                                                      : QStringLiteral("add_shopping_cart")),
             {},
             _state.isMarked(product.id),
             false},
            {QStringLiteral("add_custom"),
             labels[1],
             materialIcon(QStringLiteral("edit_note")),
             {},
             false,
             false},
            ContextMenuItemOption::divider(),
            {QStringLiteral("copy_barcode"),
             labels[2],
             materialIcon(QStringLiteral("qr_code")),
             {},
             false,
             false},
            {QStringLiteral("copy_name"),
             labels[3],
             materialIcon(QStringLiteral("content_copy")),
             {},
             false,
             false},
        };
        Q_UNUSED(c);
        AppContextMenuRegion::showCustomMenu(this, global, items,
                                             [this, product](const QVariant& value) {
                                                 // An invalid value carries no choice, so nothing is
                                                 // run for it.
                                                 if (value.isValid()) {
                                                     runMenuChoice(product, value.toString());
                                                 }
                                             });
    };
    connect(_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CataloguePane::_maybeLoadMore);
    // A tap marks or unmarks one card: that card repaints, nothing else does.
    connect(&_state, &SearchedBarcodeState::selectionChanged, this, &CataloguePane::_updateMarks);
    // This signal may arrive without any mark having changed; _updateMarks then finds equal sets
    // and returns without repainting.
    connect(&_state, &SearchedBarcodeState::changed, this, &CataloguePane::_updateMarks);
    connect(&_state, &SearchedBarcodeState::gridChanged, this, [this] {
        _rebuildChips();
        _refreshGrid();
    });
    // The state may already hold categories and products, so the pane is filled once here without
    // waiting for a signal.
    _rebuildChips();
    _refreshGrid();
}

// Names of up to 20 UTF-16 units pass unchanged. One of 21 is cut to 20 and gets three dots,
// making 23.
QString CataloguePane::cardName(const QString& name) {
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

// The first label follows the current mark, since the same entry either adds or removes the
// product. The other three are fixed.
QStringList CataloguePane::menuLabels(const StoreProducts& product) const {
    return {_state.isMarked(product.id) ? QStringLiteral("حذف از فاکتور")
                                        : QStringLiteral("افزودن ۱ عدد به فاکتور"),
            QStringLiteral("افزودن با تعداد دلخواه..."), QStringLiteral("کپی بارکد کالا"),
            QStringLiteral("کپی نام کالا")};
}

// Carries out the menu entry whose value was chosen; a value that matches none of the four does
// nothing. The toggle goes through the same state call as a click on the card.
void CataloguePane::runMenuChoice(const StoreProducts& product, const QString& value) {
    if (value == QLatin1String("toggle_add")) {
        _state._toggleSelection(product);
    } else if (value == QLatin1String("add_custom")) {
        _showAddCustomQuantityCatalogDialog(product);
    } else if (value == QLatin1String("copy_barcode")) {
        // A product without a barcode gives an error message and leaves the clipboard as it was.
        if (!product.kID.isEmpty()) {
            QApplication::clipboard()->setText(product.kID);
            showSuccess(this, QStringLiteral("بارکد کپی شد: ") + product.kID, 2);
        } else {
            showError(this, QStringLiteral("کالا بارکد ندارد"), 2);
        }
    } else if (value == QLatin1String("copy_name")) {
        QApplication::clipboard()->setText(product.name);
        showSuccess(this, QStringLiteral("نام کالا کپی شد"), 2);
    }
}

// Shows the dialog without blocking and returns at once; the quantity is added later, from the
// accept handler. The dialog deletes itself on closing, so the returned pointer must not be used
// after that.
QDialog* CataloguePane::_showAddCustomQuantityCatalogDialog(const StoreProducts& product) {
    const bool weighed = SearchedBarcodeState::isWeighed(product);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("customQuantityDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(QStringLiteral("افزودن با تعداد مشخص (") + product.name +
                           QLatin1Char(')'));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle(), dialog);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("واحد: ") + product.unit +
                                     QStringLiteral(" | موجودی: ") +
                                     jsonnum::realText(product.count),
                                 dialog));
    column->addWidget(
        new QLabel((weighed ? QStringLiteral("مقدار وزن (") : QStringLiteral("تعداد (")) +
                       product.unit + QLatin1Char(')'),
                   dialog));
    // Weighed goods start at 1.0 and counted goods at 1, and the same flag selects the entry rule
    // attached below.
    auto* input = new QLineEdit(weighed ? QStringLiteral("1.0") : QStringLiteral("1"), dialog);
    input->setObjectName(QStringLiteral("customQuantityInput"));
    NumberEntry::attach(input, numberentry::quantity(weighed));
    // With the preset selected, the first digit typed replaces it and is not appended to it.
    input->selectAll();
    column->addWidget(input);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* add =
        buttons->addButton(QStringLiteral("افزودن به فاکتور"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("customQuantityAdd"));
    buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    SearchedBarcodeState* state = &_state;
    // The add button and the Return key share this handler. It captures the product by value, as
    // the caller's reference may be gone by the time the user answers.
    auto accept = [dialog, input, state, product] {
        // A quantity that does not read is refused beside the field; the dialog stays open.
        if (!NumberEntry::require(input)) {
            return;
        }
        // The text is read before the dialog closes, and the state is told afterwards, so whatever
        // the addition triggers runs with the dialog already dismissed.
        const double quantity = SearchedBarcodeState::customQuantityFromText(input->text());
        dialog->accept();
        state->_addProductWithCustomQty(product, quantity);
    };
    connect(buttons, &QDialogButtonBox::accepted, dialog, accept);
    connect(input, &QLineEdit::returnPressed, dialog, accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->setModal(true);
    dialog->show();
    input->setFocus();
    return dialog;
}

// Creates buttons when the category list differs from the one last built, or when there are none
// yet, but restyles them on every call. A mere change of category therefore keeps the existing
// buttons. The bar is hidden while categories load or when there are none.
void CataloguePane::_rebuildChips() {
    const QStringList categories = _state.categories();
    const bool show = !_state.isLoadingCategories() && !categories.isEmpty();
    _chipsArea->setVisible(show);
    if (categories != _chipCategories || _chips.isEmpty()) {
        qDeleteAll(_chips);
        _chips.clear();
        _chipCategories = categories;
        // The leading empty entry becomes the chip for all products; clicking it passes no
        // category to the state.
        QList<std::optional<QString>> entries{std::nullopt};
        for (const QString& category : categories) {
            entries.append(category);
        }
        for (const auto& entry : entries) {
            auto* chip =
                new QPushButton(entry ? *entry : QStringLiteral("همه"), _chipsArea->widget());
            chip->setObjectName(QStringLiteral("categoryChip"));
            chip->setCursor(Qt::PointingHandCursor);
            if (!entry) {
                chip->setIcon(materialIcon(QStringLiteral("grid_view"), IconStyle::Round, 16));
            }
            connect(chip, &QPushButton::clicked, this,
                    [this, entry] { _state._onCategorySelected(entry); });
            // With just the stretch present the count is 1 and the first chip goes to index 0, the
            // next to index 1, so chips keep the order of the list.
            _chipsRow->insertWidget(_chipsRow->count() - 1, chip);
            _chips.append(chip);
        }
    }
    const ThemeColors& c = AppTheme::current().colors;
    const auto selected = _state.selectedCategory();
    for (int i = 0; i < _chips.size(); ++i) {
        // Chip 0 stands for no category, so the others are shifted by one: chip 3 is lit when the
        // selected category equals _chipCategories.at(2).
        const bool on = i == 0 ? !selected : (selected && *selected == _chipCategories.at(i - 1));
        _chips[i]->setProperty("selected", on);
        _chips[i]->setStyleSheet(
            on ? QStringLiteral(
                     "QPushButton { border: none; border-radius: 14px; padding: 5px 14px;"
                     " color: white; font-weight: bold; background: qlineargradient(x1:0,"
                     " y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                     .arg(cssColor(c.primary), cssColor(c.primary.lighter(130)))
               : QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: "
                                "5px 14px; background: %2; color: %3; }")
                     .arg(cssColor(c.divider), cssColor(c.surface), cssColor(c.bodyLarge)));
    }
}

// Compares the marks now held by the state with those last shown and repaints the rows that
// differ. If {3, 5} was shown and {3, 8} is marked now, the cards of 5 and 8 repaint and 3 is left
// alone. Marks on products outside the loaded list are not counted.
void CataloguePane::_updateMarks() {
    const auto& products = _state.gridProducts();
    QSet<qint64> marked;
    for (const StoreProducts& p : products) {
        if (_state.isMarked(p.id)) {
            marked.insert(p.id);
        }
    }
    if (marked == _markedShown) {
        return;
    }
    for (int row = 0; row < products.size(); ++row) {
        const qint64 id = products.at(row).id;
        if (marked.contains(id) != _markedShown.contains(id)) {
            _grid->viewport()->update(_grid->visualRect(_model->index(row)));
        }
    }
    // Stored after the loop, which still needs the old set for its comparison.
    _markedShown = marked;
}

// Brings the grid in line with a new product list. The marks are recorded afresh first, so that
// the next _updateMarks compares against this list and not the previous one.
void CataloguePane::_refreshGrid() {
    _markedShown.clear();
    for (const StoreProducts& p : _state.gridProducts()) {
        if (_state.isMarked(p.id)) {
            _markedShown.insert(p.id);
        }
    }
    _model->reload();
    if (_state.gridProducts().isEmpty()) {
        // The busy bar or the empty notice appears just while the list is empty. Loading a further
        // page leaves the cards already there in view.
        _stack->setCurrentIndex(_state.isLoadingProducts() ? 2 : 1);
    } else {
        _stack->setCurrentWidget(_grid);
    }
    _layoutGrid();
}

// Sizes the cards for the current width; it runs after a reload and after a resize of the pane or
// the viewport. At this ratio a card 190 wide is 200 high.
void CataloguePane::_layoutGrid() {
    // A card is 0.95 as wide as it is high.
    layOutCardGrid(_grid, kColumns, 1 / 0.95, 60);
}

void CataloguePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layoutGrid();
}

// Asks for the next page shortly before the end of the list is reached. With a scroll maximum of
// 2000, a position of 1701 leaves 299 and loads, while 1700 leaves 300 and does not. The loading
// check keeps further scroll steps from requesting again while a page is under way.
void CataloguePane::_maybeLoadMore() {
    QScrollBar* bar = _grid->verticalScrollBar();
    if (bar->maximum() - bar->value() < 300 && _state.hasMoreProducts() &&
        !_state.isLoadingProducts()) {
        _state._loadProducts();
    }
}

bool CataloguePane::eventFilter(QObject* watched, QEvent* event) {
    // The cards share the grid's width, known once its viewport is laid out.
    if (watched == _grid->viewport() && event->type() == QEvent::Resize) {
        _layoutGrid();
    }
    // The resize is observed and not consumed: the base class returns false, so the viewport still
    // handles the event itself.
    return QWidget::eventFilter(watched, event);
}
