/*
 * Runs the product list page: searching, sorting, loading in pages, opening the edit and add
 * sheets, and raising prices or deleting for several products at once. The model holds the loaded
 * rows and _bulk holds the selection and the pending actions; _refreshChrome() derives labels,
 * buttons and visible pages from those two. A bulk action is marked as sent, given a wait and put
 * on the bus, and its answer returns through _onAnswer(). Bus events about products changed
 * elsewhere update single rows or reload the list.
 */
#include "screens/store_products/all_store_products.h"

#include "screens/store_products/add_new_store_product.h"

#include "bus/bus_events.h"
#include "providers/access_gate.h"
#include "db/db.h"
#include "components/choice_dialog.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/image_zoom_view.h"
#include "components/show_message.h"
#include "constants.h"
#include "platform/camera_scanner.h"
#include "providers/connecting_state.h"
#include "screens/components/page_back_button.h"
#include "screens/store_products/bulk_price_sheet.h"
#include "screens/store_products/edite_store_product.h"
#include "screens/store_products/product_card_delegate.h"
#include "screens/store_products/product_card_texts.h"
#include "screens/store_products/product_list_model.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "db/product_store.h"
#include "providers/notifier_store_products.h"
#include "services/server_answer_wait.h"
#include "util/amount_bounds.h"
#include "util/digits.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/number_entry_rule.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr int kLongPressMs = 500;
// The add form rises to this share of the window.
constexpr qreal kAddFormHeightShare = 0.92;
constexpr qreal kEditSheetHeightShare = 0.86;

// Indexed by the position in sortLabels(), so both lists must keep the same order: index 3 is
// price from high to low in both. The last label, best sellers, has no entry here and is handled
// apart in chooseSort().
const ProductStore::ProductOrder kSortOrders[] = {
    ProductStore::ProductOrder::IdDesc,   ProductStore::ProductOrder::IdAsc,
    ProductStore::ProductOrder::PriceAsc, ProductStore::ProductOrder::PriceDesc,
    ProductStore::ProductOrder::CountAsc, ProductStore::ProductOrder::CountDesc,
    ProductStore::ProductOrder::OffAsc,   ProductStore::ProductOrder::OffDesc,
    ProductStore::ProductOrder::NameAsc,  ProductStore::ProductOrder::NameDesc,
};

void confirmDeleteDialog(QWidget* context, int count, std::function<void(bool)> done) {
    ChoiceQuestion question;
    question.title = QStringLiteral("حذف گروهی");
    question.text = QStringLiteral("آیا از حذف ") + QString::number(count) +
                    QStringLiteral(" کالای انتخاب شده اطمینان دارید؟");
    question.buttons = {{QStringLiteral("خیر"), ChoiceQuestion::Role::cancel},
                        {QStringLiteral("بله، حذف شوند"), ChoiceQuestion::Role::accept}};
    // askChoice() answers with a button's position in the list above, so 1 is the accepting
    // button. Swapping the two buttons without changing this number would make "no" delete.
    done(askChoice(context, question) == 1);
}

}  // namespace

// The bus is left unset here; the page's constructor puts in the application's own.
AllStoreProductsPorts AllStoreProductsPorts::defaults(DB& db) {
    AllStoreProductsPorts ports;
    ports.isOnline = [](QWidget* page) {
        QWidget* window = page ? page->window() : nullptr;
        const ConnectingState* state = window ? window->findChild<ConnectingState*>() : nullptr;
        // A page without a window, or a window without a connection state, counts as offline, so
        // nothing is sent from it.
        return state && state->online();
    };
    ports.confirmDelete = confirmDeleteDialog;
    ports.openSheet = [&db](QWidget* context, const QString& viewName, qint64 productId,
                            std::function<void(const QVariant&)> done) {
        // Any other view name opens the edit sheet. productId matters just for that one;
        // pressAdd() passes 0.
        if (viewName == QLatin1String("AddStoreProduct")) {
            showAddStoreProductSheet(db, context, kAddFormHeightShare, std::move(done));
        } else {
            showEditeStoreProductSheet(db, context, productId, kEditSheetHeightShare,
                                       std::move(done));
        }
    };
    return ports;
}

// A label's position is the index chooseSort() receives. A new order goes before the last label
// and into kSortOrders at the same position, because the last place is reserved for best sellers.
const QStringList& AllStoreProducts::sortLabels() {
    static const QStringList labels = {
        QStringLiteral("🕒 جدیدترین"),
        QStringLiteral("🕒 قدیمیترین"),
        QStringLiteral("💰 قیمت (کم به زیاد)"),
        QStringLiteral("💰 قیمت (زیاد به کم)"),
        QStringLiteral("📦 موجودی (کم به زیاد)"),
        QStringLiteral("📦 موجودی (زیاد به کم)"),
        QStringLiteral("🔻 تخفیف (کم به زیاد)"),
        QStringLiteral("🔻 تخفیف (بیشترین اول)"),
        QStringLiteral("🏷️ نام (الف تا ی)"),
        QStringLiteral("🏷️ نام (ی تا الف)"),
        QStringLiteral("💹 پرفروشترین"),
    };
    return labels;
}

AllStoreProducts::AllStoreProducts(DB& db, QWidget* parent)
    : AllStoreProducts(db, AllStoreProductsPorts::defaults(db), parent) {}

// The steps depend on each other: the ports are completed first, the model exists before _build()
// hands it to the view, and the widgets exist before signals are connected to handlers that write
// to them. The first reload comes after the connections, so its signals are received.
AllStoreProducts::AllStoreProducts(DB& db, AllStoreProductsPorts ports, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _ports(std::move(ports)),
      _priceWait(new ServerAnswerWait(this)),
      _deleteWait(new ServerAnswerWait(this)) {
    const AllStoreProductsPorts fallback = AllStoreProductsPorts::defaults(db);
    if (!_ports.isOnline)
        _ports.isOnline = fallback.isOnline;
    if (!_ports.confirmDelete)
        _ports.confirmDelete = fallback.confirmDelete;
    if (!_ports.openSheet)
        _ports.openSheet = fallback.openSheet;
    SafeBackgroundService& bus = _ports.bus ? *_ports.bus : constants::newService();
    // Stored back so that the sending methods can use _ports.bus without testing it for null.
    _ports.bus = &bus;

    _model = new ProductListModel(_db, this);
    // A single-shot timer that restarts with each edit: the query runs once, after typing has
    // paused for kSearchDelayMs, and takes the text the field holds at that moment.
    _debounce.setSingleShot(true);
    _debounce.setInterval(kSearchDelayMs);
    connect(&_debounce, &QTimer::timeout, this, [this] { _model->setQuery(_search->text()); });
    _longPress.setSingleShot(true);
    _longPress.setInterval(kLongPressMs);
    connect(&_longPress, &QTimer::timeout, this, [this] {
        // Tells the release handler that this press has been used up, so that letting go does not
        // also count as a tap on the card.
        _longPressFired = true;
        if (_pressedRow >= 0) {
            longPressCard(_pressedRow);
        }
    });

    _build();

    connect(_model, &ProductListModel::loadingChanged, this, &AllStoreProducts::_refreshChrome);
    connect(_model, &QAbstractItemModel::rowsInserted, this, &AllStoreProducts::_refreshChrome);
    connect(_model, &QAbstractItemModel::modelReset, this, [this] {
        _list->scrollToTop();  // a reload starts again from the first page
        _refreshChrome();
    });
    // The chrome is refreshed as well, because a failed read ends loading and the page has to
    // leave its loading state.
    connect(_model, &ProductListModel::loadFailed, this, [this](const QString& error) {
        showError(this, QStringLiteral("❌ خطا در بارگذاری محصولات: ") + error, 3);
        _refreshChrome();
    });

    _subscriptions.push_back(bus.on(
        busevent::approvedBulkIncreasePrice,
        [this](const QVariantMap& data) { _onPriceAnswer(data); }, this));
    _subscriptions.push_back(bus.on(
        busevent::approvedDeleteMultipleStoreProducts,
        [this](const QVariantMap& data) { _onDeleteAnswer(data); }, this));

    // A product changed on any device (its details, a price, a purchase, a production, a sale)
    // shows its stored values at once; a deleted one leaves.
    QStringList events = NotifierStoreProducts::productEvents();
    events << busevent::approvedUpdateStoreProduct << busevent::approvedEditProductCount;
    // Going through a set removes names that occur in both lists; a name subscribed twice would
    // have its handler run twice.
    for (const QString& event : QSet<QString>(events.begin(), events.end())) {
        _subscriptions.push_back(bus.on(
            event,
            [this](const QVariantMap& data) {
                QList<qint64> shown;
                for (const qint64 id : NotifierStoreProducts::idsNamedIn(data)) {
                    // Ids that are not loaded are passed over: their rows are read from the
                    // database when their page is fetched.
                    if (id > 0 && _model->rowOf(id) >= 0) {
                        shown.append(id);
                    }
                }
                if (shown.isEmpty()) {
                    return;
                }
                const QList<StoreProducts> stored = ProductStore(_db).getProductsByIds(shown);
                // Fewer stored rows than ids asked for means that one of the products is gone, so
                // the whole list is reloaded instead of updating rows in place.
                if (stored.size() != shown.size()) {
                    _model->reload();
                    return;
                }
                for (const StoreProducts& product : stored) {
                    _model->updateProduct(product);
                }
                _list->viewport()->update();
            },
            this));
    }
    // A product added on any device takes its place in the list's order and search at once.
    _subscriptions.push_back(bus.on(
        busevent::addNewStoreProduct, [this](const QVariantMap&) { _model->reload(); }, this));

    _model->reload();
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
    _refreshChrome();
}

AllStoreProducts::~AllStoreProducts() = default;

// Creates the widgets and their connections without theme colours, which _restyle() adds, and
// without the counts and states, which _refreshChrome() fills in.
void AllStoreProducts::_build() {
    setLayoutDirection(Qt::RightToLeft);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 12);
    root->setSpacing(10);

    // Header: the back arrow (shown when the page was pushed over another), the store type with
    // " من", the loaded count, the "online" chip.
    auto* header = new QHBoxLayout();
    header->addWidget(new PageBackButton(this, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    // With no user, or a user without a status, the title is just the fixed ending.
    const QString status =
        constants::hasUser() ? constants::user().status.value_or(QString()) : QString();
    _title = new QLabel(status + QStringLiteral(" من"), this);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _subtitle = new QLabel(this);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);
    _onlineChip = new QLabel(QStringLiteral("● آنلاین"), this);
    _onlineChip->setObjectName(QStringLiteral("onlineChip"));
    header->addWidget(_onlineChip, 0, Qt::AlignTop);
    root->addLayout(header);

    // Search row: the field (three fifths) and the sort drop-down (two fifths).
    auto* searchRow = new QHBoxLayout();
    _search = new QLineEdit(this);
    _search->setPlaceholderText(QStringLiteral("جستجوی کالا بر اساس نام..."));
    _search->setMinimumHeight(42);
    _search->setClearButtonEnabled(true);
    _scan = new QToolButton(this);
    _scan->setToolTip(QStringLiteral("اسکن بارکد"));
    _scan->setAutoRaise(true);
    connect(_scan, &QToolButton::clicked, this, &AllStoreProducts::pressScan);
    connect(_search, &QLineEdit::textChanged, this, &AllStoreProducts::onSearchTextChanged);
    auto* searchBox = new QHBoxLayout();
    searchBox->setSpacing(4);
    searchBox->addWidget(_search, 1);
    searchBox->addWidget(_scan);
    searchRow->addLayout(searchBox, 3);
    _sort = new QComboBox(this);
    _sort->addItems(sortLabels());
    _sort->setMinimumHeight(42);
    // activated fires for a choice made by the user and not for setCurrentIndex(), so chooseSort()
    // can set the index without calling itself again.
    connect(_sort, &QComboBox::activated, this, &AllStoreProducts::chooseSort);
    searchRow->addWidget(_sort, 2);
    root->addLayout(searchRow);

    // List header.
    auto* listHeader = new QHBoxLayout();
    _listTitle = new QLabel(this);
    QFont listFont = _listTitle->font();
    listFont.setBold(true);
    _listTitle->setFont(listFont);
    listHeader->addWidget(_listTitle);
    listHeader->addStretch(1);
    _selectionChip = new QPushButton(this);
    _selectionChip->setProperty("variant", QStringLiteral("outlined"));
    _selectionChip->setObjectName(QStringLiteral("selectionChip"));
    _selectionChip->setStyleSheet(
        QStringLiteral("QPushButton#selectionChip { min-height: 0px; padding: 6px 14px; }"));
    connect(_selectionChip, &QPushButton::clicked, this, &AllStoreProducts::toggleSelectionChip);
    listHeader->addWidget(_selectionChip);
    _loadedChip = new QLabel(this);
    listHeader->addWidget(_loadedChip);
    root->addLayout(listHeader);

    // Body: loading, empty state, or the cards.
    _body = new QStackedWidget(this);
    _loading = new QLabel(QStringLiteral("در حال بارگذاری..."), _body);
    _loading->setAlignment(Qt::AlignCenter);
    _empty = new QWidget(_body);
    auto* emptyLayout = new QVBoxLayout(_empty);
    emptyLayout->addStretch(1);
    auto* basket = new QLabel(_empty);
    basket->setObjectName(QStringLiteral("emptyIcon"));
    basket->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(basket);
    auto* emptyTitle = new QLabel(QStringLiteral("کالایی یافت نشد"), _empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setFont(listFont);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyText =
        new QLabel(QStringLiteral("هیچ کالایی متناسب با جستجوی شما وجود ندارد."), _empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch(1);

    auto* listPage = new QWidget(_body);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    _list = new QListView(listPage);
    _list->setModel(_model);
    // The delegate gets the model and _bulk themselves, so a repaint is enough to show a changed
    // selection.
    _delegate = new ProductCardDelegate(*_model, _bulk, _list);
    _list->setItemDelegate(_delegate);
    // Lets the view measure one row and reuse its size, which holds only while the delegate gives
    // the same size to all cards.
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off because the chosen products are kept in _bulk by id, which
    // stays valid when rows move.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, mouse moves arrive just while a button is held.
    _list->setMouseTracking(true);
    // Room under the last card for the floating add button.
    _list->setStyleSheet(QStringLiteral("QListView { padding-bottom: 80px; }"));
    // A scroll area receives its mouse events on the viewport, so the filter has to sit there and
    // not on the list itself.
    _list->viewport()->installEventFilter(this);
    connect(_delegate, &ProductCardDelegate::thumbnailReady, _list->viewport(),
            qOverload<>(&QWidget::update));
    // Runs for scrolling by wheel, drag or code alike: it takes the focus from the search field
    // and fetches the next page when the end is near.
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (_search->hasFocus()) {
            _search->clearFocus();
        }
        _maybeLoadMore();
    });
    listLayout->addWidget(_list, 1);
    _footer = new QLabel(QStringLiteral("در حال بارگذاری..."), listPage);
    _footer->setAlignment(Qt::AlignCenter);
    listLayout->addWidget(_footer);
    // The order sets the page numbers _refreshChrome() uses: 0 loading, 1 empty, 2 the cards.
    _body->addWidget(_loading);
    _body->addWidget(_empty);
    _body->addWidget(listPage);
    root->addWidget(_body, 1);

    // The selection bar.
    _selectionBar = new QWidget(this);
    _selectionBar->setObjectName(QStringLiteral("selectionBar"));
    auto* bar = new QHBoxLayout(_selectionBar);
    auto* counts = new QVBoxLayout();
    _selectedCount = new QLabel(_selectionBar);
    _selectedCount->setFont(listFont);
    _selectAll = new QPushButton(_selectionBar);
    _selectAll->setProperty("variant", QStringLiteral("text"));
    connect(_selectAll, &QPushButton::clicked, this, &AllStoreProducts::pressSelectAll);
    counts->addWidget(_selectedCount);
    counts->addWidget(_selectAll, 0, Qt::AlignLeading);
    bar->addLayout(counts, 1);
    _cancel = new QPushButton(QStringLiteral("لغو"), _selectionBar);
    _cancel->setProperty("variant", QStringLiteral("outlined"));
    connect(_cancel, &QPushButton::clicked, this, &AllStoreProducts::pressCancelSelection);
    _priceButton = new QPushButton(QStringLiteral("افزایش قیمت"), _selectionBar);
    connect(_priceButton, &QPushButton::clicked, this,
            &AllStoreProducts::showBulkPriceIncreaseDialog);
    _deleteButton = new QPushButton(QStringLiteral("حذف"), _selectionBar);
    _deleteButton->setObjectName(QStringLiteral("dangerButton"));
    connect(_deleteButton, &QPushButton::clicked, this, &AllStoreProducts::pressDelete);
    bar->addWidget(_cancel);
    bar->addWidget(_priceButton);
    bar->addWidget(_deleteButton);
    root->addWidget(_selectionBar);

    // Not put into a layout, so that it floats over the list; _placeAddButton() sets its size and
    // position.
    _add = new QPushButton(QStringLiteral("افزودن کالا"), this);
    _add->setMinimumHeight(48);
    connect(_add, &QPushButton::clicked, this, &AllStoreProducts::pressAdd);
}

// Runs through the theme hook, so colours that are baked into style sheets and icons are made
// again when the theme is applied.
void AllStoreProducts::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    _onlineChip->setStyleSheet(
        QStringLiteral("QLabel#onlineChip { background: %1; color: %2; border-radius: 12px; "
                       "padding: 4px 12px; }")
            .arg(c.onlineChip.name(QColor::HexArgb), c.onlineChipText.name(QColor::HexArgb)));
    _scan->setIcon(
        materialIcon(QStringLiteral("qr_code_scanner"), IconStyle::Outlined, 22, c.icon));
    _add->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 22, c.onPrimary));
    if (auto* icon = _empty->findChild<QLabel*>(QStringLiteral("emptyIcon"))) {
        icon->setPixmap(materialPixmap(QStringLiteral("shopping_basket"), IconStyle::Outlined, 64,
                                       c.mutedIcon));
    }
    _selectionBar->setStyleSheet(
        QStringLiteral("QWidget#selectionBar { background: %1; border: 1px solid %2; "
                       "border-radius: 14px; }")
            .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb)));
    _deleteButton->setStyleSheet(
        QStringLiteral("QPushButton#dangerButton { background: %1; color: %2; }")
            .arg(c.danger.name(QColor::HexArgb), c.onPrimary.name(QColor::HexArgb)));
    // This replaces the style sheet set in _build(), so the bottom padding has to be repeated or
    // the add button would cover the last card.
    _list->setStyleSheet(
        QStringLiteral("QListView { background: transparent; padding-bottom: 80px; }"));
    _list->viewport()->update();
}

// Rebuilds labels, visibility and enabled states from the model and _bulk alone, so it may be
// called after any change and in any order with other calls. Code that alters the selection or a
// pending action has to end here, or the buttons show an old state.
void AllStoreProducts::_refreshChrome() {
    const int loaded = _model->rowCount();
    _subtitle->setText(QStringLiteral("پنل مدیریت کالاها (") + QString::number(loaded) +
                       QStringLiteral(" کالا)"));
    _listTitle->setText(QStringLiteral("لیست اقلام (") + QString::number(loaded) +
                        QLatin1Char(')'));
    _loadedChip->setText(QString::number(loaded) + QStringLiteral(" کالا بارگذاری شده"));
    const bool mode = _bulk.selectionMode();
    _selectionChip->setText(mode ? QStringLiteral("لغو انتخاب") : QStringLiteral("انتخاب چندگانه"));
    // With no rows, the loading page and the empty page are told apart by whether a read is
    // running. Once rows exist the cards stay visible during further reads, and the footer shows
    // the progress.
    if (loaded == 0) {
        _body->setCurrentIndex(_model->isLoading() ? 0 : 1);
    } else {
        _body->setCurrentIndex(2);
    }
    // Only while a page is being read: more pages waiting is no loading.
    _footer->setVisible(loaded > 0 && _model->isLoading());
    _selectionBar->setVisible(mode);
    _selectedCount->setText(QString::number(_bulk.selectedCount()) +
                            QStringLiteral(" کالا انتخاب شده"));
    // Compared with the loaded rows, not with the whole catalogue. With 20 of 20 chosen the button
    // offers to clear; after the next page brings the rows to 40, it offers to select all again.
    const bool everything = _bulk.selectedCount() == loaded;
    _selectAll->setText(everything ? QStringLiteral("لغو انتخاب همه")
                                   : QStringLiteral("انتخاب همه"));
    // One pending action disables both buttons, while the dots mark just the one that was sent.
    const bool busy = _bulk.isBusy();
    _priceButton->setEnabled(!busy);
    _deleteButton->setEnabled(!busy);
    _priceButton->setText(_bulk.isPending(BulkActions::Kind::Price)
                              ? QStringLiteral("⋯")
                              : QStringLiteral("افزایش قیمت"));
    _deleteButton->setText(_bulk.isPending(BulkActions::Kind::Delete) ? QStringLiteral("⋯")
                                                                      : QStringLiteral("حذف"));
    // The add button gives way to the selection bar, which takes the bottom of the page in
    // selection mode.
    _add->setVisible(!mode);
    _placeAddButton();
}

void AllStoreProducts::_placeAddButton() {
    _add->adjustSize();
    // The text's width plus 24, but at least 150: a hint of 110 gives 150, a hint of 140 gives
    // 164. On a page 800 high the button's top then lies at 800 - 48 - 24 = 728.
    const QSize size(std::max(_add->sizeHint().width() + 24, 150), 48);
    _add->resize(size);
    // The floating button sits at the end of the line's bottom corner: the left in Persian.
    _add->move(24, height() - size.height() - 24);
    // Raised because it overlaps the list and the other children of the page.
    _add->raise();
}

void AllStoreProducts::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the button, so it has to be moved again whenever the page changes size.
    _placeAddButton();
}

void AllStoreProducts::_maybeLoadMore() {
    const QScrollBar* bar = _list->verticalScrollBar();
    // Starts 100 pixels before the end: with a maximum of 1000, from 900 on. When the rows fit
    // without scrolling the maximum is 0 and the condition holds at once, leaving canFetchMore()
    // to decide.
    if (bar->value() >= bar->maximum() - 100 && _model->canFetchMore()) {
        _model->fetchMore();
    }
}

// Turns presses and releases on the list into taps and long presses. Those two events are consumed
// here, so the view does not act on them as well; other events, such as moves and the wheel, go on
// to it.
bool AllStoreProducts::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _list->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        _search->clearFocus();
        const QModelIndex index = _list->indexAt(mouse->position().toPoint());
        // A press on empty space is stored as -1, which no valid row equals on release.
        _pressedRow = index.isValid() ? index.row() : -1;
        _longPressFired = false;
        // The timer starts for the left button alone, and the release handler relies on that to
        // ignore other buttons.
        if (_pressedRow >= 0 && mouse->button() == Qt::LeftButton) {
            _longPress.start();
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Must be read before the timer is stopped. A left press let go after 300 ms finds the
        // timer still running and is a tap; after 500 ms it has fired. A press of another button
        // started no timer, so its release ends up here too and opens nothing.
        const bool wasLong = _longPressFired || !_longPress.isActive();
        _longPress.stop();
        const QModelIndex index = _list->indexAt(mouse->position().toPoint());
        // Letting go over another row or over empty space cancels the tap.
        if (wasLong || !index.isValid() || index.row() != _pressedRow) {
            _pressedRow = -1;
            return true;
        }
        const int row = index.row();
        _pressedRow = -1;
        const QRect item = _list->visualRect(index);
        const bool rtl = _list->layoutDirection() == Qt::RightToLeft;
        const QPoint at = mouse->position().toPoint();
        // In selection mode the thumbnail does not open the zoom view: a tap there toggles the
        // product like the rest of the card.
        if (_bulk.selectionMode()) {
            if (ProductCardDelegate::checkboxRect(item, rtl).contains(at)) {
                // The checkbox is given the state it should have, while a tap on the rest of the
                // card flips the current one.
                tapCheckbox(row, !_bulk.isSelected(_model->product(row).id));
            } else {
                tapCard(row);
            }
            return true;
        }
        const StoreProducts& product = _model->product(row);
        // A product without a picture falls through, and a tap on that area opens its edit sheet.
        if (ProductCardDelegate::thumbnailRect(item, rtl, false).contains(at) &&
            product_card::hasThumbnail(product.image)) {
            ImageZoomView::open(this, product.image);
            return true;
        }
        tapCard(row);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AllStoreProducts::onSearchTextChanged(const QString&) {
    // Starting a running timer begins its interval again. The text argument is not needed, since
    // the timer's handler reads the field itself.
    _debounce.start();
}

void AllStoreProducts::chooseSort(int index) {
    if (index < 0 || index >= sortLabels().size()) {
        return;
    }
    // Needed when the call does not come from the drop-down, which would otherwise go on showing
    // the old order.
    if (_sort->currentIndex() != index) {
        _sort->setCurrentIndex(index);
    }
    // The last label has index 10, one past the end of kSortOrders, so it has to be caught before
    // the array is read.
    if (index == sortLabels().size() - 1) {
        _model->setBestSellers();
    } else {
        _model->setOrder(kSortOrders[index]);
    }
}

// The common end of each selection change: the caller names the ids whose cards look different,
// and the chrome follows. Beyond 64 ids the model refreshes its rows in one go instead of looking
// up each id.
void AllStoreProducts::_selectionChanged(const QList<qint64>& changed) {
    if (changed.size() > 64) {
        _model->refreshAll();
    } else {
        _model->refreshIds(changed);
    }
    _list->viewport()->update();
    _refreshChrome();
}

// In selection mode a tap toggles the product and needs no right. Outside it, the edit right is
// checked before the sheet opens.
void AllStoreProducts::tapCard(int row) {
    if (row < 0 || row >= _model->rowCount()) {
        return;
    }
    const qint64 id = _model->product(row).id;
    if (_bulk.selectionMode()) {
        _bulk.toggle(id);
        _selectionChanged({id});
        return;
    }
    if (!accessgate::allow(this, GatedAction::ProductEditSheet)) {
        return;
    }
    _ports.openSheet(this, QStringLiteral("EditeStoreProduct"), id,
                     [page = QPointer<AllStoreProducts>(this)](const QVariant& result) {
                         if (page && result.isValid()) {
                             page->_model->reload();
                         }
                     });
}

void AllStoreProducts::longPressCard(int row) {
    if (row < 0 || row >= _model->rowCount()) {
        return;
    }
    const qint64 id = _model->product(row).id;
    // Read before the mode is switched on. Entering selection mode changes the look of the loaded
    // cards, so they are all refreshed; within the mode just the toggled one is.
    const bool wasOn = _bulk.selectionMode();
    _bulk.setSelectionMode(true);
    _bulk.toggle(id);
    _selectionChanged(wasOn ? QList<qint64>{id} : _model->ids());
}

void AllStoreProducts::tapCheckbox(int row, bool ticked) {
    if (row < 0 || row >= _model->rowCount()) {
        return;
    }
    const qint64 id = _model->product(row).id;
    _bulk.setSelected(id, ticked);
    // The mode is asked for after the change: if it is off by then, the loaded cards all have to
    // be redrawn without their checkboxes.
    _selectionChanged(_bulk.selectionMode() ? QList<qint64>{id} : _model->ids());
}

void AllStoreProducts::toggleSelectionChip() {
    _bulk.setSelectionMode(!_bulk.selectionMode());
    _selectionChanged(_model->ids());
}

void AllStoreProducts::pressSelectAll() {
    // Uses the same comparison as the button's label in _refreshChrome(); the two must stay alike
    // or the button would do the opposite of what it says.
    if (_bulk.selectedCount() == _model->rowCount()) {
        _bulk.clearSelection();
    } else {
        _bulk.selectAll(_model->ids());
    }
    _selectionChanged(_model->ids());
}

void AllStoreProducts::pressCancelSelection() {
    _bulk.clearSelection();
    _selectionChanged(_model->ids());
}

void AllStoreProducts::pressAdd() {
    // The add form's one opener checks the add-product right.
    AddProductOpenerPorts opener;
    // Routes the opening through this page's own port, so a replaced openSheet also receives the
    // add form, while openAddStoreProduct() still checks the right. The height share is dropped
    // because the default port applies kAddFormHeightShare itself.
    opener.open = [this](QWidget* context, qreal, std::function<void(const QVariant&)> done) {
        _ports.openSheet(context, QStringLiteral("AddStoreProduct"), 0, std::move(done));
    };
    openAddStoreProduct(
        _db, this, kAddFormHeightShare,
        [page = QPointer<AllStoreProducts>(this)](const QVariant&) {
            // Reloads whatever the form closed with, unlike the edit sheet, where an invalid
            // result is skipped.
            if (page) {
                page->_model->reload();
            }
        },
        opener);
}

void AllStoreProducts::pressScan() {
    cameraScanner().scan(
        CameraScanner::knownFormats(), -1,
        [page = QPointer<AllStoreProducts>(this)](const CameraScanner::Outcome& outcome) {
            if (!page) {
                return;
            }
            switch (outcome.kind) {
                case CameraScanner::Outcome::Kind::Barcode:
                    if (!outcome.text.isEmpty()) {
                        page->_search->setText(outcome.text);
                        // setText() emits textChanged just when the text differs. The direct call
                        // makes scanning the same code a second time search again; when both
                        // happen, the timer merely restarts.
                        page->onSearchTextChanged(outcome.text);
                    }
                    return;
                case CameraScanner::Outcome::Kind::Error:
                    showError(page,
                              outcome.errorCode == CameraScanner::permissionNotGranted
                                  ? QStringLiteral("دسترسی به دوربین داده نشده است.")
                                  : QStringLiteral("خطای نامشخص: ") + outcome.errorCode,
                              3);
                    return;
                case CameraScanner::Outcome::Kind::Unavailable:
                    return;  // no camera here: the button has no visible effect
            }
        });
}

// Opens the sheet that asks for the kind and size of the increase. Its result is a map with
// "increaseType" and "text", which submitPrice() checks; nothing is sent from here.
void AllStoreProducts::showBulkPriceIncreaseDialog() {
    if (_bulk.isBusy() || !accessgate::allow(this, GatedAction::ProductBulkActions)) {
        return;
    }
    auto* sheet = new BulkPriceSheet(_bulk.selectedCount());
    BottomSheetOptions options;
    options.height = BulkPriceSheet::kHeight;
    customModalBottomSheet(
        this, sheet,
        [page = QPointer<AllStoreProducts>(this)](const QVariant& result) {
            if (!page || !result.isValid()) {
                return;  // dismissed: nothing is sent
            }
            const QVariantMap values = result.toMap();
            page->submitPrice(values.value(QStringLiteral("increaseType")).toString(),
                              values.value(QStringLiteral("text")).toString());
        },
        options);
}

// Checks the entry from cheap to costly: empty text, a pending action, the connection, the number
// itself, then the price of each selected product. The message is sent when all of these pass, so
// a refused increase changes no product.
void AllStoreProducts::submitPrice(const QString& increaseType, const QString& text) {
    if (text.trimmed().isEmpty()) {
        showError(this, QStringLiteral("لطفا مقدار افزایش را وارد کنید"), 3);
        return;
    }
    // Asked again here because the sheet was open in the meantime and another action may have been
    // sent.
    if (_bulk.isBusy()) {
        return;
    }
    try {
        if (!_ports.isOnline(this)) {
            showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 3);
            return;
        }
        const numberentry::Reading reading =
            numberentry::read(text, BulkPriceSheet::ruleOf(increaseType));
        // A number beyond the allowed range gets the rule's own message; other unusable entries,
        // including zero and negative values, share the general one below.
        if (reading.verdict == numberentry::Verdict::Beyond) {
            showError(this,
                      numberentry::refusal(reading.verdict, BulkPriceSheet::ruleOf(increaseType)),
                      3);
            return;
        }
        if (reading.verdict != numberentry::Verdict::Valid || reading.value <= 0) {
            showError(this, QStringLiteral("مقدار معتبر وارد کنید"), 3);
            return;
        }
        const double value = reading.value;
        // Every raised price must still be an amount a shop stores: one that would not fit stops
        // the change before anything is sent (the server would store whatever it worked out).
        const bool percentage = increaseType != QLatin1String("amount");
        for (const qint64 id : _bulk.selected()) {
            const int row = _model->rowOf(id);
            // A selected product may not be among the loaded rows, for example after a new search;
            // its price is then read from the database. One that is not found there either is
            // passed over.
            const std::optional<StoreProducts> stored =
                row >= 0 ? std::optional<StoreProducts>(_model->product(row))
                         : ProductStore(_db).getProductById(id);
            if (stored && !money::raisedPrice(stored->price, percentage, value)) {
                showError(
                    this,
                    QStringLiteral(
                        "قیمت «%1» با این افزایش از %2 تومان بیشتر می‌شود؛ افزایشی انجام نشد")
                        .arg(stored->name,
                             persianDigits(moneytext::groupDigits(amountbounds::kMaxToman))),
                    4);
                return;
            }
        }
        const QString message = BulkActions::priceMessage(_bulk.selected(), increaseType, value);
        // Marked as sent and given its wait before the message leaves, so that an answer arriving
        // at once meets a pending action and a wait that _onAnswer() can end.
        _bulk.markSent(BulkActions::Kind::Price);
        _refreshChrome();
        _startWait(BulkActions::Kind::Price);
        _ports.bus->invoke(busevent::sendMessage, {{QStringLiteral("message"), message}});
    } catch (const std::exception& e) {
        // Undoes whatever part of the sending had been done: the wait is stopped and the pending
        // mark removed, so the buttons become usable again instead of waiting for an answer.
        _priceWait->end();
        _bulk.cancel(BulkActions::Kind::Price);
        showError(this, QStringLiteral("خطایی رخ داد: ") + QString::fromUtf8(e.what()), 3);
        _refreshChrome();
    }
}

// Checks the pending state and the right before asking, then leaves the sending to _sendDelete()
// once the user has agreed. The page may be gone when the reply comes, so it is held by a
// QPointer.
void AllStoreProducts::pressDelete() {
    if (_bulk.isBusy() || !accessgate::allow(this, GatedAction::ProductBulkActions)) {
        return;
    }
    _ports.confirmDelete(this, _bulk.selectedCount(),
                         [page = QPointer<AllStoreProducts>(this)](bool yes) {
                             if (page && yes) {
                                 page->_sendDelete();
                             }
                         });
}

void AllStoreProducts::_sendDelete() {
    // Repeated after the question, since an action may have been sent while it was open.
    if (_bulk.isBusy()) {
        return;
    }
    try {
        if (!_ports.isOnline(this)) {
            showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 3);
            return;
        }
        // The message is built from the selection before anything is marked; from there on the
        // order is the same as in submitPrice(), for the same reason.
        const QString message = BulkActions::deleteMessage(_bulk.selected());
        _bulk.markSent(BulkActions::Kind::Delete);
        _refreshChrome();
        _startWait(BulkActions::Kind::Delete);
        _ports.bus->invoke(busevent::sendMessage, {{QStringLiteral("message"), message}});
    } catch (const std::exception& e) {
        _deleteWait->end();
        _bulk.cancel(BulkActions::Kind::Delete);
        showError(this, QStringLiteral("خطایی رخ داد: ") + QString::fromUtf8(e.what()), 3);
        _refreshChrome();
    }
}

ServerAnswerWait* AllStoreProducts::_waitOf(BulkActions::Kind kind) const {
    return kind == BulkActions::Kind::Price ? _priceWait : _deleteWait;
}

// Empty means that no action of this kind has timed out unanswered; otherwise it holds the ids
// that action sent. Returned by reference because callers fill and reset it.
std::optional<QSet<qint64>>& AllStoreProducts::_unansweredOf(BulkActions::Kind kind) {
    return kind == BulkActions::Kind::Price ? _unansweredPrice : _unansweredDelete;
}

void AllStoreProducts::_startWait(BulkActions::Kind kind) {
    // A copy taken at sending time: the selection can change during the wait, but a late answer
    // has to be compared with what was sent.
    const QList<qint64> sent = _bulk.selected();
    // A new action gives up the claim on a late answer to the previous one of the same kind.
    _unansweredOf(kind).reset();
    _waitOf(kind)->start([this, kind, sent] {
        // On time-out the action stops being pending and the buttons work again, while the sent
        // ids are kept so that _onAnswer() can still recognise a late answer.
        _bulk.cancel(kind);
        _unansweredOf(kind) = QSet<qint64>(sent.cbegin(), sent.cend());
        _refreshChrome();
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
}

void AllStoreProducts::_onPriceAnswer(const QVariantMap& payload) {
    _onAnswer(BulkActions::Kind::Price, payload,
              QStringLiteral("قیمت محصولات با موفقیت افزایش یافت"),
              QStringLiteral("خطا در افزایش قیمت: "));
}

void AllStoreProducts::_onDeleteAnswer(const QVariantMap& payload) {
    _onAnswer(BulkActions::Kind::Delete, payload, QStringLiteral("محصولات با موفقیت حذف شدند"),
              QStringLiteral("خطا در حذف محصولات: "));
}

// Decides whose answer this is and then acts on it. _bulk judges first, which covers an action
// still pending; after a time-out _bulk no longer knows the action, so the kept ids are compared
// instead. Success reloads the list, an own failure shows the error text from the payload, and the
// chrome is refreshed in each case.
void AllStoreProducts::_onAnswer(BulkActions::Kind kind, const QVariantMap& payload,
                                 const QString& success, const QString& failure) {
    BulkActions::Answer answer = _bulk.onAnswer(kind, payload);
    std::optional<QSet<qint64>>& unanswered = _unansweredOf(kind);
    if (answer == BulkActions::Answer::OwnSuccess || answer == BulkActions::Answer::OwnError) {
        // Stops the wait, so its time-out message cannot appear after the answer.
        _waitOf(kind)->end();
    } else if (unanswered) {
        // The answer to an action whose wait ran out: this page's own when it names only ids
        // that action sent (an error names none).
        const bool error = payload.contains(QStringLiteral("error"));
        const QList<qint64> ids = BulkActions::answerIds(kind, payload);
        // With 4, 7 and 9 sent, an answer naming 4 and 7 is this page's own, while one naming 4
        // and 12 comes from another action and keeps the judgement _bulk gave it.
        if (error || std::all_of(ids.cbegin(), ids.cend(),
                                 [&](qint64 id) { return unanswered->contains(id); })) {
            // One late answer uses up the claim, so a later one of the same kind is judged by
            // _bulk alone.
            unanswered.reset();
            answer = error ? BulkActions::Answer::OwnError : BulkActions::Answer::OwnSuccess;
            if (!error) {
                // The time-out had already cancelled the action in _bulk, so the selection it left
                // behind is cleared here.
                _bulk.clearSelection();
            }
        }
    }
    switch (answer) {
        case BulkActions::Answer::OwnSuccess:
            showSuccess(this, success, 3);
            _model->reload();
            break;
        case BulkActions::Answer::OwnError:
            showError(this, failure + payload.value(QStringLiteral("error")).toString(), 3);
            break;
        case BulkActions::Answer::OtherSuccess:
            // A change made elsewhere brings the list up to date without a message, because the
            // user of this page did not ask for it.
            _model->reload();
            break;
        case BulkActions::Answer::Ignored:
            break;
    }
    _refreshChrome();
}
