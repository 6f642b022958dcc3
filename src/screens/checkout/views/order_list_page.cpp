/*
 * Shows the orders of one state as a searchable grid of cards; the states share this code and
 * differ in the texts, icons and accent that listIdentity returns. getData reads the orders
 * through PurchaseStore, keeps the rows of its state in _invoices and hands over to _finishLoad,
 * which has _redraw build the cards. A new search or theme goes straight to _redraw with the rows
 * already held, while the refresh controls and a closed detail page go back to getData. Two
 * counters guard the asynchronous work: _loadSerial numbers the reads and _drawSerial the
 * drawings, so that batches of cards left from an older drawing stop.
 */
#include "screens/checkout/views/order_list_page.h"

#include "components/network_image_with_loader.h"
#include "constants.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/auth/busy_indicator.h"
#include "screens/checkout/card_grid.h"
#include "screens/checkout/order_ui.h"
#include "screens/checkout/pull_refresh_area.h"
#include "screens/checkout/tappable_card.h"
#include "screens/checkout/views/order_detail_page.h"
#include "screens/components/page_back_button.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"
#include "util/worker_result.h"
#include "db/purchase_store.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace checkout {

using supplierorders::OrderState;

// The row is picked by the state's numeric value, so the rows must stand in the order of the
// enum's values and a new state needs its row at the matching place. The table is a function
// static, built on the first call, and the returned reference stays valid until the program ends.
// The boolean says whether getData writes the rows to the shared list of that state: it is false
// for Waiting and true for the other five.
const OrderListIdentity& listIdentity(OrderState state) {
    static const OrderListIdentity kPages[] = {
        {OrderState::Waiting, false, QColor(0x10B981),
         QStringLiteral("سفارش‌های در انتظار تایید"),
         QStringLiteral("سفارشات جدید ثبت شده که نیاز به بررسی و تایید دارند"),
         QStringLiteral("در انتظار تایید"), QStringLiteral("check_circle_outline"),
         QStringLiteral("هیچ سفارش جدیدی در انتظار تایید نیست"),
         QStringLiteral(
             "سفارشات جدید اینترنتی پس از ثبت توسط مشتریان در اینجا نمایش داده خواهند شد."),
         QStringLiteral("storefront"), QStringLiteral("Error loading waiting invoices: ")},
        {OrderState::StoreApproved, true, QColor(0xF59E0B),
         QStringLiteral("سفارش‌های تایید شده فروشگاه"),
         QStringLiteral("سفارشات تایید شده و در صف آماده‌سازی"),
         QStringLiteral("تایید شده"), QStringLiteral("verified"),
         QStringLiteral("سفارشی در این وضعیت موجود نیست"),
         QStringLiteral(
             "سفارشاتی که توسط فروشگاه تایید شده باشند در این بخش قرار می‌گیرند."),
         QStringLiteral("storefront"), QStringLiteral("Error loading store approved invoices: ")},
        {OrderState::Processing, true, QColor(0x06B6D4),
         QStringLiteral("سفارش‌های در حال پردازش"),
         QStringLiteral(
             "سفارشات در حال جمع‌آوری و بسته‌بندی اقلام"),
         QStringLiteral("در حال پردازش"), QStringLiteral("sync"),
         QStringLiteral("سفارشی در حال پردازش نیست"),
         QStringLiteral(
             "سفارشاتی که آماده‌سازی آنها آغاز شده باشد در این لیست قرار می‌گیرند."),
         QStringLiteral("storefront"), QStringLiteral("Error loading processing invoices: ")},
        {OrderState::Sending, true, QColor(0x6366F1),
         QStringLiteral("سفارش‌های در حال ارسال"),
         QStringLiteral(
             "مرسوله‌های تحویل شده به پیک و در مسیر مقصد"),
         QStringLiteral("در حال ارسال"), QStringLiteral("local_shipping"),
         QStringLiteral("سفارشی در حال ارسال نیست"),
         QStringLiteral(
             "سفارشاتی که آماده ارسال به مقصد شده باشند در این بخش نمایش داده می‌شوند."),
         QStringLiteral("local_shipping"), QStringLiteral("Error loading sending invoices: ")},
        {OrderState::Received, true, QColor(0x14B8A6),
         QStringLiteral("سفارش‌های تحویل داده شده"),
         QStringLiteral(
             "سفارشات موفقیت‌آمیز تحویل شده به خریدار"),
         QStringLiteral("تحویل شده"), QStringLiteral("task_alt"),
         QStringLiteral("سفارش تحویل شده‌ای یافت نشد"),
         QStringLiteral(
             "سفارشاتی که با موفقیت به دست مشتری رسیده باشند در این قسمت آرشیو می‌شوند."),
         QStringLiteral("check_circle"), QStringLiteral("Error loading received invoices: ")},
        {OrderState::Cancelled, true, QColor(0xF43F5E),
         QStringLiteral("سفارش‌های لغو شده و مرجوعی"),
         QStringLiteral("سفارشات لغو یا مرجوع شده توسط کاربر یا فروشگاه"),
         QStringLiteral("لغو شده"), QStringLiteral("check_circle_outline"),
         QStringLiteral("هیچ سفارش لغو شده‌ای وجود ندارد"),
         QStringLiteral(
             "سفارشاتی که لغو یا مرجوع شده باشند در این بخش لیست می‌شوند."),
         QStringLiteral("cancel"), QStringLiteral("Error loading cancelled invoices: ")},
    };
    return kPages[int(state)];
}

// Cancelled leaves the switch and shares the final return with a value outside the enum, so the
// function returns a page for whatever it is given. With no default label, a compiler can still
// warn when a new state is missing here.
OrderListPage* OrderListPage::create(DB& db, OrderState state) {
    switch (state) {
        case OrderState::Waiting:
            return new WaitingInvoice(db);
        case OrderState::StoreApproved:
            return new StoreApprovedInvoice(db);
        case OrderState::Processing:
            return new ApprovedInvoice(db);
        case OrderState::Sending:
            return new SendingInvoice(db);
        case OrderState::Received:
            return new ReceivedInvoice(db);
        case OrderState::Cancelled:
            break;
    }
    return new CancelInvoice(db);
}

// The order of the steps matters. The body must exist before _buildEmptyState, which parents its
// page to it, and the widgets that _restyle colours must exist before it is registered with the
// theme. The first read starts last, as getData switches the body at once.
OrderListPage::OrderListPage(DB& db, OrderState state, QWidget* parent)
    : QWidget(parent), _db(db), _identity(listIdentity(state)) {
    // Indexed by the state's value, like the table in listIdentity, so the two must keep the same
    // order. The names are written out because metaObject() still answers for the base class while
    // its constructor runs.
    static const char* const kClassNames[] = {"WaitingInvoice",  "StoreApprovedInvoice",
                                              "ApprovedInvoice", "SendingInvoice",
                                              "ReceivedInvoice", "CancelInvoice"};
    setObjectName(QString::fromLatin1(kClassNames[int(state)]));
    // The widgets under the page inherit this direction, so the first item of a row stands at the
    // right. That is why the back button has a right chevron and a card ends in a left one.
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("listHeader"));
    // Lets this plain widget paint the background and border that _restyle gives it by its object
    // name.
    _header->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(16, 10, 16, 10);
    auto* back = new PageBackButton(this, _header);
    back->setIcon(materialIcon(QStringLiteral("chevron_right"), IconStyle::Round, 24));
    row->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(orderui::label(_identity.title, 1.15, true, _header));
    _countPill = orderui::pill(QStringLiteral("0 سفارش"), _identity.accent, _header);
    titleRow->addWidget(_countPill);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    auto* subtitle = orderui::label(_identity.subtitle, 0.85, false, _header);
    subtitle->setObjectName(QStringLiteral("faint"));
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    // Made without a colour, since _restyle sets the icon again in the theme's colour. The clear
    // button of the search box is handled the same way.
    _refresh = orderui::iconButton(QStringLiteral("refresh"), QStringLiteral("بروزرسانی"), QColor(),
                                   _header);
    connect(_refresh, &QToolButton::clicked, this, &OrderListPage::getData);
    row->addWidget(_refresh);
    layout->addWidget(_header);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 4);
    _searchBox = new QWidget(this);
    _searchBox->setObjectName(QStringLiteral("listSearch"));
    _searchBox->setAttribute(Qt::WA_StyledBackground);
    _searchBox->setMaximumWidth(1300);
    auto* searchLayout = new QHBoxLayout(_searchBox);
    searchLayout->setContentsMargins(12, 4, 12, 4);
    searchLayout->addWidget(
        orderui::iconLabel(QStringLiteral("search"), 22, _identity.accent, _searchBox));
    _searchField = new QLineEdit(_searchBox);
    _searchField->setFrame(false);
    _searchField->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    _searchField->setPlaceholderText(
        QStringLiteral("جستجو بر اساس شماره فاکتور، نام مشتری یا کالا..."));
    searchLayout->addWidget(_searchField, 1);
    _clearSearch = orderui::iconButton(QStringLiteral("close"), QString(), QColor(), _searchBox);
    _clearSearch->hide();
    searchLayout->addWidget(_clearSearch);
    // Typing filters the rows already in memory; nothing is read from the database. The trimmed
    // text is kept, so blanks around a word do not take part in the search. The clear button only
    // empties the field, and this same handler then resets the query, redraws the cards and hides
    // that button.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _searchQuery = text.trimmed();
        _redraw();
    });
    connect(_clearSearch, &QToolButton::clicked, this, [this] { _searchField->clear(); });
    searchRow->addWidget(_searchBox);
    layout->addLayout(searchRow);

    // The order in which pages are added fixes their numbers: 0 is the spinner, 1 the grid and 2
    // the empty state. getData, _redraw and showsEmptyState use these numbers directly, so a page
    // put in between would have to change them as well.
    _body = new QStackedWidget(this);
    auto* loading = new QWidget(_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* busy = new BusyIndicator(36, loading);
    busy->setColor(_identity.accent);
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    _body->addWidget(loading);
    auto* scroll = new PullRefreshArea(_body);
    connect(scroll, &PullRefreshArea::pulled, this, &OrderListPage::getData);
    auto* scrolled = new QWidget;
    auto* centre = new QVBoxLayout(scrolled);
    centre->setContentsMargins(16, 12, 16, 16);
    _grid = new CardGrid(supplierorders::listColumns, 14, 180, scrolled);
    _grid->setMaximumWidth(1300);
    _grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // As wide as the page up to 1300 px, and centred beyond.
    auto* middle = new QHBoxLayout;
    middle->addStretch(0);
    middle->addWidget(_grid, 1);
    middle->addStretch(0);
    centre->addLayout(middle);
    centre->addStretch();
    scroll->setWidget(scrolled);
    _body->addWidget(scroll);
    _body->addWidget(_buildEmptyState());
    layout->addWidget(_body, 1);

    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
    getData();
}

// Builds the page with the list's own title, text and accent. The icon label stays blank here: its
// picture and round background depend on the theme and come from _restyle, which finds the text
// label by the name "faint".
QWidget* OrderListPage::_buildEmptyState() {
    auto* empty = new QWidget(_body);
    empty->setObjectName(QStringLiteral("listEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->addStretch();
    _emptyIcon = new QLabel(empty);
    _emptyIcon->setFixedSize(96, 96);
    _emptyIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(_emptyIcon, 0, Qt::AlignCenter);
    auto* title = orderui::label(_identity.emptyTitle, 1.1, true, empty);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = orderui::label(_identity.emptyText, 0.9, false, empty);
    text->setObjectName(QStringLiteral("faint"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* button =
        new QPushButton(materialIcon(QStringLiteral("refresh"), IconStyle::Round, 18, Qt::white),
                        QStringLiteral("بروزرسانی لیست"), empty);
    button->setObjectName(QStringLiteral("listEmptyRefresh"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                         " border-radius: 10px; padding: 8px 18px; }")
                              .arg(_identity.accent.name()));
    connect(button, &QPushButton::clicked, this, &OrderListPage::getData);
    column->addWidget(button, 0, Qt::AlignCenter);
    column->addStretch();
    return empty;
}

// Can be called again while a read is running; each call takes a new serial and shows the spinner.
// The rows held from before stay in _invoices until an answer replaces them.
void OrderListPage::getData() {
    _isLoading = true;
    _body->setCurrentIndex(0);
    const quint64 serial = ++_loadSerial;
    // The whole table is read on a worker connection; filtering and publishing it is one step
    // here, on the UI thread, after the read.
    // A load that outlives the page still publishes its rows, so the watcher is not the page's.
    const QPointer<OrderListPage> self(this);
    // The callback has its own copy because it may run after the page is gone, when _identity can
    // no longer be reached through self.
    const OrderListIdentity identity = _identity;
    workerresult::onResult(qApp, PurchaseStore(_db).readAllInvoiceModelsAsync(),
                           [self, identity, serial](const ReadResult<QList<InvoiceModels>>& rows) {
                               // A failed read is logged and leaves _invoices as it was.
                               // _finishLoad still runs, so a failed refresh shows the former
                               // orders again, and a failed first read shows the empty state.
                               if (!rows.ok) {
                                   qDebug().noquote() << identity.logText + rows.error;
                                   if (!self) {
                                       return;
                                   }
                               } else {
                                   const QList<InvoiceModels> invoices =
                                       supplierorders::rowsOfState(rows.value, identity.state);
                                   // This comes before the test of self, so that the shared list
                                   // is updated even when the page was closed during the read.
                                   // Below the test, only the page's own members are touched.
                                   if (identity.publishes) {
                                       supplierorders::sharedList(identity.state) = invoices;
                                   }
                                   if (!self) {
                                       return;
                                   }
                                   self->_invoices = invoices;
                               }
                               self->_finishLoad(serial);
                           });
}

// Redraws for the newest read, or for an earlier one whose answer finds the page still loading.
// With reads 1 and 2 running, an answer to 1 that comes first ends the spinner and shows its rows,
// and the answer to 2 then draws again. The loaded signal is emitted in either case, after any
// redraw.
void OrderListPage::_finishLoad(quint64 serial) {
    {
        if (serial == _loadSerial || _isLoading) {
            // Must be cleared before _redraw, which otherwise shows the spinner and returns
            // without building cards.
            _isLoading = false;
            _redraw();
        }
        emit loaded();
    }
}

// Filters afresh on each call and keeps the order of _invoices. The result is a separate list,
// which the card batches can hold on to while _invoices is replaced.
QList<InvoiceModels> OrderListPage::shownRows() const {
    QList<InvoiceModels> shown;
    for (const InvoiceModels& order : _invoices) {
        if (supplierorders::matchesSearch(order, _searchQuery)) {
            shown.append(order);
        }
    }
    return shown;
}

QString OrderListPage::headerPillText() const {
    return _countPill->text();
}

// Also true when there are orders but the search matches none of them, since _redraw shows the
// same page for both.
bool OrderListPage::showsEmptyState() const {
    return !_isLoading && _body->currentIndex() == 2;
}

// Brings the header, the search box and the cards in line with _invoices and _searchQuery. The
// pill counts the orders of the state, not those the search lets through: with 40 orders and 3
// matches it still says 40.
void OrderListPage::_redraw() {
    _countPill->setText(QString::number(_invoices.size()) + QStringLiteral(" سفارش"));
    // Depends on the unfiltered rows, so a search without matches leaves the box in place and the
    // user can change or clear the text.
    _searchBox->setVisible(!_invoices.isEmpty());
    _clearSearch->setVisible(!_searchQuery.isEmpty());
    // A search typed during a load is already stored in _searchQuery, so the redraw at the end of
    // the load applies it.
    if (_isLoading) {
        _body->setCurrentIndex(0);
        return;
    }
    const QList<InvoiceModels> shown = shownRows();
    // The first screenful is built at once and the rest a batch per turn of the event loop, so a
    // state with hundreds of orders never holds the window still while its cards are made.
    const quint64 drawing = ++_drawSerial;
    QList<QWidget*> cards;
    for (qsizetype i = 0; i < std::min<qsizetype>(shown.size(), kFirstCards); ++i) {
        cards.append(_buildInvoiceCard(shown[i]));
    }
    _grid->setCards(cards);
    // With no more than kFirstCards rows this call emits cardsBuilt at once, before the next line
    // switches the body to its page.
    _buildRemainingCards(shown, kFirstCards, drawing);
    _body->setCurrentIndex(shown.isEmpty() ? 2 : 1);
}

// Appends one batch, then calls itself with the next start until the rows run out. With
// kFirstCards + kCardBatch + 1 rows, the first turn adds kCardBatch cards, the second adds the
// last one, and cardsBuilt follows. Each batch has its own timer, so the calls do not pile up on
// the stack. A drawing that was replaced stops without the signal.
void OrderListPage::_buildRemainingCards(const QList<InvoiceModels>& shown, qsizetype from,
                                         quint64 drawing) {
    if (from >= shown.size()) {
        emit cardsBuilt();
        return;
    }
    // A zero timer fires once control is back in the event loop, so painting and input get their
    // turn between batches. With the page as its context, it is dropped when the page is
    // destroyed. The rows are captured by value because _invoices may change before it fires.
    QTimer::singleShot(0, this, [this, shown, from, drawing] {
        if (drawing != _drawSerial) {
            return;  // a newer drawing replaced these cards
        }
        QList<QWidget*> cards;
        const qsizetype end = std::min<qsizetype>(shown.size(), from + kCardBatch);
        for (qsizetype i = from; i < end; ++i) {
            cards.append(_buildInvoiceCard(shown[i]));
        }
        _grid->appendCards(cards);
        _buildRemainingCards(shown, end, drawing);
    });
}

// The card is made without a parent, and the callers hand it to the grid. Theme colours are read
// once, while it is built, so a change of theme needs new cards.
QWidget* OrderListPage::_buildInvoiceCard(const InvoiceModels& order) {
    const ThemeColors& c = AppTheme::current().colors;
    const QColor accent = _identity.accent;
    auto* card = new TappableCard(accent);
    card->setObjectName(QStringLiteral("orderCard"));
    card->setColours(c.surface, c.divider);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* badge = new RoundedBox(card);
    badge->setFixedSize(38, 38);
    badge->setObjectName(QStringLiteral("orderBadge"));
    badge->setColours(orderui::pale(accent, c.dark), accent, 1, 10);
    auto* badgeLayout = new QVBoxLayout(badge);
    // The 1 px margins leave 36 of the badge's 38 px for the picture, whose corner radius of 9 is
    // one less than the 10 given to the badge, so the two curves run in parallel.
    badgeLayout->setContentsMargins(1, 1, 1, 1);
    if (order.logo.isEmpty()) {
        badgeLayout->addWidget(orderui::iconLabel(_identity.cardIcon, 20, accent, badge), 0,
                               Qt::AlignCenter);
    } else {
        // The address and the logo's path are joined without adding a slash, so the path has to
        // bring its own. One slash at the end of the address is cut off: "host/" with "/img/a.png"
        // gives "host/img/a.png" and not a double slash.
        QString base = constants::siteAPI();
        if (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        auto* logo = new NetworkImageWithLoader(ImageFit::Cover, base + order.logo, badge);
        logo->setCornerRadius(9);
        badgeLayout->addWidget(logo);
    }
    top->addWidget(badge);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(
        orderui::label(order.provider.isEmpty() ? QStringLiteral("خریدار آنلاین") : order.provider,
                       1.0, true, card));
    auto* number =
        orderui::label(QStringLiteral("شناسه: #") + QString::number(order.id), 0.8, false, card);
    orderui::setTextColour(number, c.bodyMedium);
    names->addWidget(number);
    top->addLayout(names, 1);
    top->addWidget(orderui::pill(_identity.stateLabel, accent, card), 0, Qt::AlignTop);
    column->addLayout(top);

    auto* strip = new RoundedBox(card);
    strip->setObjectName(QStringLiteral("orderStrip"));
    strip->setColours(c.pageBackground, QColor(), 0, 8);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(8, 6, 8, 6);
    stripRow->addWidget(
        orderui::iconLabel(QStringLiteral("shopping_bag"), 16, c.bodyMedium, strip));
    auto* first = new QLabel(strip);
    const QString firstText =
        order.firstProduct.isEmpty() ? QStringLiteral("شامل اقلام سفارش") : order.firstProduct;
    // The name is cut to 420 px with an ellipsis, and the tooltip keeps it whole. The Ignored
    // policy below takes the text's width out of the layout, so a long product name cannot force
    // the card wider.
    first->setText(first->fontMetrics().elidedText(firstText, Qt::ElideRight, 420));
    first->setToolTip(firstText);
    first->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stripRow->addWidget(first, 1);
    column->addWidget(strip);
    // Takes up the spare height, so the price and date stay at the foot of a card that is taller
    // than its content.
    column->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(orderui::iconLabel(QStringLiteral("payments"), 18, accent, card));
    auto* price = orderui::label(
        moneytext::groupDigits(order.finalPrice) + QStringLiteral(" تومان"), 1.0, true, card);
    orderui::setTextColour(price, accent);
    bottom->addWidget(price);
    bottom->addStretch();
    bottom->addWidget(orderui::iconLabel(QStringLiteral("calendar_today"), 16, c.bodyMedium, card));
    bottom->addWidget(new QLabel(order.date, card));
    bottom->addWidget(orderui::iconLabel(QStringLiteral("chevron_left"), 16, accent, card));
    column->addLayout(bottom);

    // Copied because order refers to an element of a list that may be gone by the time the card is
    // tapped.
    const qint64 id = order.id;
    connect(card, &TappableCard::tapped, this, [this, id] { openDetail(id); });
    return card;
}

// Opens the detail page for the same state as this list. Without a navigator above the page
// nothing happens, and this is tested before the detail page is created, so none is left without
// an owner.
void OrderListPage::openDetail(qint64 orderId) {
    Navigator* nav = Navigator::of(this);
    if (!nav) {
        return;
    }
    QWidget* page = OrderDetailPage::create(_db, _identity.state, orderId);
    // Whatever the detail page did, its closing reads the list again.
    connect(page, &QObject::destroyed, this, &OrderListPage::getData);
    nav->push(page->objectName(), page);
}

// Sets the colours that depend on the theme; the accent stays the state's own. Icons are drawn as
// pictures in a fixed colour, so they have to be made again and not just restyled.
void OrderListPage::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    // The divider is written with its alpha, which plain name() would drop, turning a translucent
    // line opaque.
    _header->setStyleSheet(
        QStringLiteral("#listHeader { background: %1; border-bottom: 1px solid %2; }"
                       " QLabel#faint { color: %3; }")
            .arg(c.appBar.name(), c.divider.name(QColor::HexArgb), c.bodyMedium.name()));
    // The header's rule for faint labels reaches only the header's own children, so those in the
    // body are coloured one by one.
    for (QLabel* faint : _body->findChildren<QLabel*>(QStringLiteral("faint"))) {
        orderui::setTextColour(faint, c.bodyMedium);
    }
    _refresh->setIcon(materialIcon(QStringLiteral("refresh"), IconStyle::Round, 22, c.icon));
    _clearSearch->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 18, c.icon));
    _searchBox->setStyleSheet(QStringLiteral("#listSearch { background: %1; border: 1px solid %2;"
                                             " border-radius: 14px; }")
                                  .arg(c.surface.name(), c.divider.name(QColor::HexArgb)));
    _emptyIcon->setPixmap(
        materialPixmap(_identity.emptyIcon, IconStyle::Round, 52, _identity.accent));
    // A radius of 48 px is half the label's fixed 96 px, which makes the background a circle.
    _emptyIcon->setStyleSheet(QStringLiteral("background: %1; border-radius: 48px;")
                                  .arg(cssColor(orderui::pale(_identity.accent, c.dark))));
    // Rebuilds the cards, which keep the colours they were built with. During a load this is left
    // out, as _finishLoad will draw them in the new colours.
    if (!_isLoading) {
        _redraw();
    }
}

}  // namespace checkout
