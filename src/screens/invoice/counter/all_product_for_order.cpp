/*
 * Lets the user search, filter and sort products, pick several, and hands them back when the
 * enclosing sheet closes. Search text, category and ordering form the filter; changing one calls
 * _loadProducts(true), which starts a new generation, and _applyRows() drops rows fetched for an
 * older one. Loaded rows gather in _loaded, which the grid's model reads through a callback, so
 * _refresh() has to follow a change to it. Picked products are held as copies in _selected, apart
 * from the loaded rows, so a selection outlasts a change of filter.
 */
#include "screens/invoice/counter/all_product_for_order.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "platform/camera_scanner.h"
#include "screens/invoice/counter/product_card_grid.h"
#include "screens/invoice/counter/product_picture.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/money_text.h"
#include "util/worker_result.h"
#include "db/db.h"
#include "db/product_store.h"

namespace {

constexpr int kColumns = 5;

// One picker card: picture, stock badge, name, price, discount badge, and the selection mark.
class PickerCardDelegate : public CardCellDelegate {
public:
    // Keeps references only: the row and its selection are looked up at each paint, so the
    // delegate has no copy that could fall behind the picker.
    PickerCardDelegate(DB& db, AllProductForOrder& picker, ProductCardsModel& model,
                       QObject* parent)
        : CardCellDelegate(parent), _db(db), _picker(picker), _model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& c = AppTheme::current().colors;
        const QRectF cell = QRectF(option.rect).adjusted(5, 5, -5, -5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const StoreProducts* p = _model.product(index.row());
        // A row without a product is the loading cell. The painter must be restored on this early
        // way out too, or its settings would leak into the next cell.
        if (!p) {
            paintLoadingCell(*painter, cell);
            painter->restore();
            return;
        }
        const bool selected = _picker._isSelected(p->id);
        QColor fill = c.surface;
        // The selection tint is translucent, at alpha 24 of 255 or about 9 percent, and 50 or
        // about 20 percent in the dark theme. An opaque card is painted first so that the tint
        // blends with the surface colour and not with whatever lies behind the cell.
        if (selected) {
            fill = c.primary;
            fill.setAlpha(AppTheme::isDark() ? 50 : 24);
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.surface);
            painter->drawRoundedRect(cell, 14, 14);
        }
        painter->setBrush(fill);
        painter->setPen(QPen(selected ? c.primary : c.divider, selected ? 2.5 : 1.0));
        painter->drawRoundedRect(cell, 14, 14);

        // The picture takes 45 percent of the card, 90 pixels of a 200 pixel cell, and the name
        // and price are stacked below it.
        const qreal pictureHeight = cell.height() * 0.45;
        const QRectF picture(cell.left() + 8, cell.top() + 8, cell.width() - 16, pictureHeight);
        drawProductPicture(_db, *painter, picture, p->id, p->image,
                           pickerPictureFetchable(p->image), const_cast<QWidget*>(option.widget));

        // Stock badge over the picture's corner.
        const auto [stockText, level] = AllProductForOrder::stockBadge(p->count);
        const QColor badgeColour =
            level == AllProductForOrder::StockLevel::Out
                ? c.danger
                : (level == AllProductForOrder::StockLevel::Low ? c.warning : c.success);
        QFont small = option.font;
        // Badge text is 80 percent of the view's font but not below 7 points: 10 becomes 8, while
        // 8 would give 6.4 and is held at 7. A font set in pixels reports -1 here and also ends at
        // 7.
        small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.8));
        small.setBold(true);
        painter->setFont(small);
        const QFontMetricsF sm(small);
        // The 12 extra pixels leave 6 on each side of the centred text, so a text 40 wide gets a
        // badge of 52.
        const qreal badgeWidth = sm.horizontalAdvance(stockText) + 12;
        const QRectF badge(picture.right() - badgeWidth - 4, picture.top() + 4, badgeWidth,
                           sm.height() + 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(badgeColour);
        painter->drawRoundedRect(badge, 8, 8);
        painter->setPen(c.onImage);
        painter->drawText(badge, Qt::AlignCenter, stockText);
        if (p->off > 0) {
            const QString offText = QStringLiteral("🔻 %") + QString::number(p->off);
            const qreal w = sm.horizontalAdvance(offText) + 12;
            // Placed at the left corner because the stock badge holds the right one; the discount
            // badge keeps the same small font and height.
            const QRectF offBadge(picture.left() + 4, picture.top() + 4, w, sm.height() + 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.danger);
            painter->drawRoundedRect(offBadge, 8, 8);
            painter->setPen(c.onImage);
            painter->drawText(offBadge, Qt::AlignCenter, offText);
        }

        QFont nameFont = option.font;
        nameFont.setBold(true);
        painter->setFont(nameFont);
        painter->setPen(c.bodyLarge);
        const QFontMetricsF nm(nameFont);
        const QRectF nameBox(cell.left() + 8, picture.bottom() + 6, cell.width() - 16, nm.height());
        // Cut to one line, since the box is one line high and the price is placed directly under
        // it.
        painter->drawText(nameBox, Qt::AlignRight | Qt::AlignVCenter,
                          nm.elidedText(p->name, Qt::ElideRight, nameBox.width()));
        QFont priceFont = option.font;
        painter->setFont(priceFont);
        painter->setPen(c.primary);
        painter->drawText(
            QRectF(cell.left() + 8, nameBox.bottom() + 4, cell.width() - 16, nm.height()),
            Qt::AlignRight | Qt::AlignVCenter,
            moneytext::groupDigits(p->price) + QStringLiteral(" تومان"));
        if (selected) {
            // A 20 pixel circle at the card's lower left, away from the right-aligned name and
            // price. The 16 pixel icon is inset by 2 on each side to sit in its middle.
            const QRectF check(cell.left() + 8, cell.bottom() - 28, 20, 20);
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.success);
            painter->drawEllipse(check);
            painter->drawPixmap(
                check.topLeft() + QPointF(2, 2),
                materialPixmap(QStringLiteral("check"), IconStyle::Round, 16, c.onImage));
        }
        painter->restore();
    }

private:
    DB& _db;
    AllProductForOrder& _picker;
    ProductCardsModel& _model;
};

}  // namespace

// ---- Picker ----

const QList<AllProductForOrder::Ordering>& AllProductForOrder::orderings() {
    using O = ProductStore::ProductOrder;
    // Built once and shared. Labels double as keys for chooseOrdering(), so they must stay
    // distinct. The constructor shows the first entry's label. The last entry has no database
    // order, and _loadProducts() takes that as the sign to ask for the best sellers.
    static const QList<Ordering> table{
        {QStringLiteral("🕒 جدیدترین"), O::IdDesc},
        {QStringLiteral("🕒 قدیمی‌ترین"), O::IdAsc},
        {QStringLiteral("💰 قیمت (کم به زیاد)"), O::PriceAsc},
        {QStringLiteral("💰 قیمت (زیاد به کم)"), O::PriceDesc},
        {QStringLiteral("📦 موجودی (کم به زیاد)"), O::CountAsc},
        {QStringLiteral("📦 موجودی (زیاد به کم)"), O::CountDesc},
        {QStringLiteral("🔻 تخفیف (کم به زیاد)"), O::OffAsc},
        {QStringLiteral("🔻 تخفیف (بیشترین اول)"), O::OffDesc},
        {QStringLiteral("🏷️ نام (الف تا ی)"), O::NameAsc},
        {QStringLiteral("🏷️ نام (ی تا الف)"), O::NameDesc},
        {bestSellerLabel(), std::nullopt},
    };
    return table;
}

QString AllProductForOrder::bestSellerLabel() {
    return QStringLiteral("💹 پرفروش‌ترین");
}

std::pair<QString, AllProductForOrder::StockLevel> AllProductForOrder::stockBadge(double count) {
    // Whole counts lose their decimals, so 3.0 shows as 3 and 2.5 stays 2.5. Fifteen significant
    // digits hide binary rounding, so that 0.1 + 0.2 shows as 0.3.
    const QString number = count == std::trunc(count) ? QString::number(qint64(count))
                                                      : QString::number(count, 'g', 15);
    // Zero and negative counts share one badge, which carries no number.
    if (count <= 0) {
        return {QStringLiteral("ناموجود"), StockLevel::Out};
    }
    // The limit itself is low stock: 10 gives Low and 10.5 gives In.
    if (count <= 10) {
        return {QStringLiteral("کمبود (") + number + QLatin1Char(')'), StockLevel::Low};
    }
    return {QStringLiteral("موجود (") + number + QLatin1Char(')'), StockLevel::In};
}

// The widgets are built first and the loads started last, because _loadProducts() calls _refresh()
// at once and that touches the ordering button, the labels, the model and the stack. The page
// keeps a reference to db, which must outlive it.
AllProductForOrder::AllProductForOrder(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    setObjectName(QStringLiteral("AllProductForOrder"));
    setLayoutDirection(Qt::RightToLeft);
    _orderingLabel = orderings().first().label;
    const ThemeColors& c = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // Header: back, search with the scanner button, ordering menu, cart chip.
    auto* header = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("pickerBack"));
    back->setIcon(materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24, c.icon));
    back->setAutoRaise(true);
    // Closes the sheet without a "data" entry, unlike submit(), so the selection is dropped.
    connect(back, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    header->addWidget(back);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("pickerSearch"));
    _search->setPlaceholderText(QStringLiteral("جستجوی نام یا بارکد کالا..."));
    _search->addAction(materialIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    QAction* scan = _search->addAction(materialIcon(QStringLiteral("qr_code_scanner")),
                                       QLineEdit::TrailingPosition);
    connect(scan, &QAction::triggered, this, [this] {
        cameraScanner().scan(
            {}, -1,
            [page = QPointer<AllProductForOrder>(this)](const CameraScanner::Outcome& outcome) {
                if (!page) {
                    return;
                }
                // An outcome that is neither a non-empty barcode nor an error, such as an empty
                // scan, leaves the page as it is.
                if (outcome.kind == CameraScanner::Outcome::Kind::Barcode &&
                    !outcome.text.isEmpty()) {
                    // setText() emits textChanged only if the text differs; the direct call after
                    // it restarts the search delay in either case.
                    page->_search->setText(outcome.text);
                    page->_onSearchTextChanged(outcome.text);
                } else if (outcome.kind == CameraScanner::Outcome::Kind::Error) {
                    showError(page,
                              outcome.errorCode == CameraScanner::permissionNotGranted
                                  ? QStringLiteral("دسترسی به دوربین داده نشده است.")
                                  : QStringLiteral("خطای نامشخص: ") + outcome.errorCode,
                              3);
                }
            });
    });
    connect(_search, &QLineEdit::textChanged, this, &AllProductForOrder::_onSearchTextChanged);
    header->addWidget(_search, 1);
    _orderingButton = new QToolButton(this);
    _orderingButton->setObjectName(QStringLiteral("pickerOrdering"));
    _orderingButton->setPopupMode(QToolButton::InstantPopup);
    _orderingButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _orderingButton->setIcon(materialIcon(QStringLiteral("sort"), IconStyle::Round, 18));
    auto* menu = new QMenu(_orderingButton);
    for (const Ordering& ordering : orderings()) {
        menu->addAction(ordering.label, this,
                        [this, label = ordering.label] { chooseOrdering(label); });
    }
    _orderingButton->setMenu(menu);
    header->addWidget(_orderingButton);
    _cartChip = new QLabel(this);
    _cartChip->setObjectName(QStringLiteral("pickerCartChip"));
    _cartChip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; "
                                            "padding: 4px 10px; font-weight: bold;")
                                 .arg(cssColor(c.primary), cssColor(c.onPrimary)));
    header->addWidget(_cartChip);
    column->addLayout(header);

    _chipsArea = new QScrollArea(this);
    _chipsArea->setWidgetResizable(true);
    _chipsArea->setFrameShape(QFrame::NoFrame);
    _chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chipsArea->setFixedHeight(46);
    auto* chipsHost = new QWidget(_chipsArea);
    _chipsRow = new QHBoxLayout(chipsHost);
    _chipsRow->setContentsMargins(0, 2, 0, 2);
    // The stretch stays the last item of the row; _rebuildChips() inserts the chips in front of
    // it.
    _chipsRow->addStretch(1);
    _chipsArea->setWidget(chipsHost);
    // Stays hidden until the categories have been read and there is at least one.
    _chipsArea->hide();
    column->addWidget(_chipsArea);

    _stack = new QStackedWidget(this);
    _grid = new QListView(_stack);
    _grid->setObjectName(QStringLiteral("pickerGrid"));
    setUpCardGrid(_grid);
    // The model gets callbacks and not copies: it sees _loaded and _hasMore as they are, but
    // learns of a change only through reload().
    _model = new ProductCardsModel([this]() -> const QList<StoreProducts>& { return _loaded; },
                                   [this] { return _hasMore; }, this);
    _grid->setModel(_model);
    _grid->viewport()->installEventFilter(this);
    _grid->setItemDelegate(new PickerCardDelegate(_db, *this, *_model, _grid));
    connect(_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The loading cell has no product, so a click on it does nothing.
        if (const StoreProducts* p = _model->product(index.row())) {
            _toggleSelection(*p);
        }
    });
    // Scrolling also takes the cursor out of the search field, then checks whether the end is near
    // enough for another page.
    connect(_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (_search->hasFocus()) {
            _search->clearFocus();
        }
        _maybeLoadMore();
    });
    auto* empty = new QWidget(_stack);
    auto* emptyColumn = new QVBoxLayout(empty);
    auto* emptyTitle = new QLabel(QStringLiteral("کالایی یافت نشد"), empty);
    emptyTitle->setObjectName(QStringLiteral("pickerEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    auto* emptyLine =
        new QLabel(QStringLiteral("هیچ کالایی متناسب با جستجوی شما وجود ندارد."), empty);
    emptyLine->setAlignment(Qt::AlignCenter);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyLine);
    emptyColumn->addStretch(1);
    auto* loading = new QProgressBar(_stack);
    // A range from 0 to 0 makes the bar show endless activity, as the length of a load is not
    // known.
    loading->setRange(0, 0);
    loading->setMaximumHeight(6);
    // The order of these three calls fixes the indexes that _refresh() uses: 0 is the grid, 1 the
    // empty notice, 2 the loading bar.
    _stack->addWidget(_grid);
    _stack->addWidget(empty);
    _stack->addWidget(loading);
    column->addWidget(_stack, 1);

    auto* bottom = new QHBoxLayout;
    auto* captions = new QVBoxLayout;
    captions->addWidget(new QLabel(QStringLiteral("اقلام انتخاب شده"), this));
    _countLine = new QLabel(this);
    _countLine->setObjectName(QStringLiteral("pickerCountLine"));
    _countLine->setStyleSheet(QStringLiteral("font-weight: bold;"));
    captions->addWidget(_countLine);
    bottom->addLayout(captions);
    bottom->addStretch(1);
    _submit = new QPushButton(QStringLiteral("افزودن به فاکتور فروش"), this);
    _submit->setObjectName(QStringLiteral("pickerSubmit"));
    _submit->setMinimumHeight(42);
    connect(_submit, &QPushButton::clicked, this, &AllProductForOrder::submit);
    bottom->addWidget(_submit);
    column->addLayout(bottom);

    // Each keystroke restarts this timer, so the query runs once, 300 milliseconds after the last
    // change, and not for each letter.
    _searchTimer.setSingleShot(true);
    _searchTimer.setInterval(300);
    connect(&_searchTimer, &QTimer::timeout, this, &AllProductForOrder::runSearchNow);

    _loadCategories();
    _loadProducts();
    _refresh();
}

// No search may start from here on, and _applyRows() turns away rows once _closed is set.
AllProductForOrder::~AllProductForOrder() {
    _closed = true;
    _searchTimer.stop();
}

// The read is put off to the next turn of the event loop, so the constructor does not wait for it.
// It still runs on this thread.
void AllProductForOrder::_loadCategories() {
    QPointer<AllProductForOrder> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        self->_categories = ProductStore(self->_db).getDistinctCategories();
        // Must be cleared before _rebuildChips(), which hides the chip area while categories are
        // loading.
        self->_categoriesLoading = false;
        self->_rebuildChips();
    });
}

// Starts loading one page: the first of a new filter when reset is true, otherwise the one after
// the rows held. The rows arrive later through _applyRows(), so callers must not expect _loaded to
// be filled on return.
void AllProductForOrder::_loadProducts(bool reset) {
    if (reset) {
        // The running load, if any, belongs to the old filter: its rows will be dropped.
        ++_generation;
        _offset = 0;
        _hasMore = true;
        _loaded.clear();
        // Lets the new load pass the check below even though an old one may still be running. If
        // that one started in generation 4, the page is now in generation 5 and its rows are
        // turned away.
        _loading = false;
    }
    // Without a reset there is one load at a time; two from the same offset would append the same
    // rows twice.
    if (_loading) {
        return;
    }
    _loading = true;
    // Run after _loading is set, so that an empty list shows the loading bar and not the empty
    // notice.
    _refresh();
    // The filter is copied now because the members may change before the deferred read or the
    // worker's answer comes.
    const int generation = _generation;
    const int offset = _offset;
    const QString search = _searchText;
    const auto category = _category;
    QPointer<AllProductForOrder> self(this);
    // Best sellers are ranked in a worker that returns only product ids; the products are then
    // read by those ids when the result arrives.
    if (!_order) {
        workerresult::onResult(
            this, ProductStore(_db).bestSellerPageAsync(search, category, kPageSize, offset),
            [self, generation](const ReadResult<QList<qint64>>& result) {
                if (!self) {
                    return;
                }
                // A failure is logged, but _applyRows() still runs: it clears _loading, and
                // without that no later page of this filter could be asked for.
                if (!result.ok) {
                    qDebug().noquote() << "❌ خطا در بارگذاری محصولات: " + result.error;
                }
                self->_applyRows(generation, ProductStore(self->_db).getProductsByIds(result.value),
                                 false);
            });
        return;
    }
    const ProductStore::ProductOrder order = *_order;
    QTimer::singleShot(0, this, [self, generation, offset, search, category, order] {
        // If the filter changed while this waited, the query itself is skipped and not just its
        // result. The reset that raised the generation has already queued its own load.
        if (!self || generation != self->_generation) {
            return;
        }
        DB& db = self->_db;
        QList<StoreProducts> rows;
        // Category and search text are independent, which gives four queries; all of them take the
        // same page size, offset and order.
        if (!category) {
            rows = search.isEmpty()
                       ? ProductStore(db).getProductsPaginated(kPageSize, offset, order)
                       : ProductStore(db).searchProductsByNamePaginated(search, kPageSize, offset,
                                                                        order);
        } else {
            rows = search.isEmpty() ? ProductStore(db).getProductsPaginatedByCategory(
                                          *category, kPageSize, offset, order)
                                    : ProductStore(db).searchProductsByNamePaginatedByCategory(
                                          search, *category, kPageSize, offset, order);
        }
        self->_applyRows(generation, rows, false);
    });
}

// The common end of both loading paths. It is the only place that adds rows, moves the offset and
// ends a load.
void AllProductForOrder::_applyRows(int generation, const QList<StoreProducts>& rows, bool) {
    if (_closed || generation != _generation) {
        return;  // asked for under a filter no longer in force
    }
    _loaded.append(rows);
    // Counts rows received and not pages asked for, so the next read continues right after them.
    _offset += int(rows.size());
    // Only a full page suggests more. When the last page happens to be full, one further read
    // returns nothing and ends the paging.
    _hasMore = rows.size() == kPageSize;
    // Cleared before _refresh(), which for an empty list would otherwise keep showing the loading
    // bar.
    _loading = false;
    _refresh();
    emit pageLoaded();
}

void AllProductForOrder::_loadMore() {
    _loadProducts(false);
}

// Only notes the trimmed text and restarts the delay; the filter in force stays unchanged until
// runSearchNow().
void AllProductForOrder::_onSearchTextChanged(const QString& text) {
    _pendingSearch = text.trimmed();
    _searchTimer.start();
}

void AllProductForOrder::runSearchNow() {
    // A direct call skips the delay, so the timer is stopped to keep it from firing again for the
    // same text.
    _searchTimer.stop();
    // Typing a letter and removing it in time, or adding a space at the end, gives the same
    // trimmed text and needs no new query.
    if (_pendingSearch == _searchText) {
        return;
    }
    _searchText = _pendingSearch;
    _loadProducts(true);
}

void AllProductForOrder::_onCategorySelected(const std::optional<QString>& category) {
    if (category == _category) {
        return;
    }
    _category = category;
    // The number of chips is unchanged here, so this only moves the highlight to the new category.
    _rebuildChips();
    _loadProducts(true);
}

// Finds the ordering by its exact label; a label not in the table changes nothing. Choosing the
// ordering already in force still reloads from the first page.
void AllProductForOrder::chooseOrdering(const QString& label) {
    for (const Ordering& ordering : orderings()) {
        if (ordering.label == label) {
            _orderingLabel = label;
            _order = ordering.order;
            _loadProducts(true);
            return;
        }
    }
}

void AllProductForOrder::_toggleSelection(const StoreProducts& product) {
    if (_isSelected(product.id)) {
        // Compared by id and not by position, so a product can be deselected after the list was
        // reloaded under another filter.
        _selected.removeIf([&](const StoreProducts& p) { return p.id == product.id; });
    } else {
        // Appends a copy, so the product keeps the price and stock it had when picked, and
        // submit() returns products in the order they were picked.
        _selected.append(product);
    }
    _refresh();
}

// A plain search through the selection, run for each card painted; it matches by id, so a product
// stays marked when its row is loaded anew.
bool AllProductForOrder::_isSelected(qint64 productId) const {
    return std::any_of(_selected.cbegin(), _selected.cend(),
                       [&](const StoreProducts& p) { return p.id == productId; });
}

// Closes the sheet with the picked products as its result, each wrapped in a QVariant. With
// nothing picked the list under "data" is empty but present.
void AllProductForOrder::submit() {
    QVariantList data;
    for (const StoreProducts& product : std::as_const(_selected)) {
        data.append(QVariant::fromValue(product));
    }
    CustomModalBottomSheet::closeEnclosing(this, QVariantMap{{QStringLiteral("data"), data}});
}

void AllProductForOrder::_rebuildChips() {
    _chipsArea->setVisible(!_categoriesLoading && !_categories.isEmpty());
    // There is one chip more than categories, for the entry that shows all: 3 categories make 4
    // chips. When the count matches, the buttons are kept and only restyled, so a click on a chip
    // does not delete that chip while its signal is still being handled.
    if (_chips.size() != _categories.size() + 1) {
        qDeleteAll(_chips);
        _chips.clear();
        QList<std::optional<QString>> entries{std::nullopt};
        for (const QString& category : std::as_const(_categories)) {
            entries.append(category);
        }
        for (const auto& entry : entries) {
            auto* chip = new QPushButton(entry ? *entry : QStringLiteral("همه دسته‌ها"),
                                         _chipsArea->widget());
            chip->setObjectName(QStringLiteral("pickerCategoryChip"));
            if (!entry) {
                chip->setIcon(materialIcon(QStringLiteral("grid_view"), IconStyle::Round, 16));
            }
            connect(chip, &QPushButton::clicked, this,
                    [this, entry] { _onCategorySelected(entry); });
            // One before the end, in front of the stretch, so the chips keep the order of the
            // entries.
            _chipsRow->insertWidget(_chipsRow->count() - 1, chip);
            _chips.append(chip);
        }
    }
    const ThemeColors& c = AppTheme::current().colors;
    for (int i = 0; i < _chips.size(); ++i) {
        // Chip 0 is lit when no category is set. The others are shifted by one: chip 2 stands for
        // _categories.at(1).
        const bool on = i == 0 ? !_category : (_category && *_category == _categories.at(i - 1));
        _chips[i]->setProperty("selected", on);
        _chips[i]->setStyleSheet(
            on ? QStringLiteral("QPushButton { border: none; border-radius: 14px; padding: 5px "
                                "14px; color: %2; font-weight: bold; background: %1; }")
                     .arg(cssColor(c.primary), cssColor(c.onPrimary))
               : QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; "
                                "padding: 5px 14px; background: %2; color: %3; }")
                     .arg(cssColor(c.divider), cssColor(c.surface), cssColor(c.bodyLarge)));
    }
}

// Brings the whole page in line with the members: labels, counts, rows and the visible stack page.
// It changes none of the filter or paging state, so it can be called after any change to that
// state.
void AllProductForOrder::_refresh() {
    _orderingButton->setText(_orderingLabel);
    _cartChip->setText(QStringLiteral("🛒 ") + QString::number(_selected.size()));
    _countLine->setText(QString::number(_selected.size()) + QStringLiteral(" کالا در صف فاکتور"));
    _model->reload();
    if (_loaded.isEmpty()) {
        // With no rows, _loading decides between waiting (2) and nothing found (1).
        _stack->setCurrentIndex(_loading ? 2 : 1);
    } else {
        _stack->setCurrentIndex(0);
    }
    _layoutGrid();
}

void AllProductForOrder::_maybeLoadMore() {
    QScrollBar* bar = _grid->verticalScrollBar();
    // With a maximum of 900 this holds from value 800 on. A grid too short to scroll has both at 0
    // and passes as well.
    if (bar->maximum() - bar->value() <= 100 && !_loading && _hasMore) {
        _loadMore();
    }
}

void AllProductForOrder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layoutGrid();
}

void AllProductForOrder::_layoutGrid() {
    layOutCardGrid(_grid, kColumns, 1.15, 90);
}

bool AllProductForOrder::eventFilter(QObject* watched, QEvent* event) {
    // The cards share the grid's width, known once its viewport is laid out.
    if (watched == _grid->viewport() && event->type() == QEvent::Resize) {
        _layoutGrid();
    }
    // The event is only watched and goes on to the viewport as usual.
    return QWidget::eventFilter(watched, event);
}
