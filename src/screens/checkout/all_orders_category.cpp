/*
 * Shows the supplier orders grouped by state: a banner with totals, a search field and one card
 * for each matching state, each opening a list page. A read of the whole invoice table is sorted
 * into shared lists, their sizes become _counts, and _redraw builds the banner and cards from
 * _counts and _searchQuery. Searching and theme changes redraw without reading. Refresh, pulling
 * down and closing a list page read with the loading view, while a broadcast reads quietly behind
 * the shown content.
 */
#include "screens/checkout/all_orders_category.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/sale_follower.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/auth/busy_indicator.h"
#include "screens/checkout/card_grid.h"
#include "screens/checkout/order_ui.h"
#include "screens/checkout/pull_refresh_area.h"
#include "screens/checkout/tappable_card.h"
#include "screens/checkout/views/order_list_page.h"
#include "screens/components/page_back_button.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/worker_result.h"
#include "db/purchase_store.h"

#include <QDebug>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace checkout {

using supplierorders::OrderState;

namespace {

// Written without an alpha part, which is fine here: QColor built from such a number ignores alpha
// and is opaque. The header badge repeats the same colour as 123, 97, 255 in its style sheet.
const QColor kPurple(0x7B61FF);

// A square badge with a white icon on a two-colour gradient.
class GradientBadge : public QWidget {
public:
    GradientBadge(const QString& icon, QColor from, QColor to, int size, QWidget* parent)
        : QWidget(parent), _icon(icon), _from(from), _to(to) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Runs from corner to corner, so the colour changes diagonally whatever the size of the
        // badge.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, _from);
        gradient.setColorAt(1, _to);
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), 12, 12);
        // The icon takes eleven twentieths of the width in whole pixels. A badge of 44 gives 44 *
        // 11 / 20 = 24, and the offset (44 - 24) / 2 = 10 centres it.
        const int iconSize = width() * 11 / 20;
        painter.drawPixmap((width() - iconSize) / 2, (height() - iconSize) / 2,
                           materialPixmap(_icon, IconStyle::Round, iconSize, Qt::white));
    }

private:
    QString _icon;
    QColor _from, _to;
};

}  // namespace

// Builds every part that stays for the life of the hub and leaves the banner, the section title
// and the cards to _redraw. The theme callback and the first read come last because they touch
// nearly all of these widgets.
AllOrdersCategory::AllOrdersCategory(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    setObjectName(QStringLiteral("AllOrdersCategory"));
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new Navigator(this);
    outer->addWidget(_pages);

    _hubPage = new QWidget;
    _hubPage->setObjectName(QStringLiteral("supplierOrderHub"));
    auto* layout = new QVBoxLayout(_hubPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildHeader());

    _body = new QStackedWidget(_hubPage);
    auto* loading = new QWidget(_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    _busy = new BusyIndicator(38, loading);
    _busy->setColor(kPurple);
    loadingLayout->addWidget(_busy, 0, Qt::AlignCenter);
    auto* loadingText = new QLabel(
        QStringLiteral("در حال دریافت اطلاعات سفارش‌ها..."), loading);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch();
    // The loading view must be added first: _read switches the stack by number, 0 for this view
    // and 1 for the content.
    _body->addWidget(loading);

    auto* scroll = new PullRefreshArea(_body);
    connect(scroll, &PullRefreshArea::pulled, this, &AllOrdersCategory::getData);
    auto* scrolled = new QWidget;
    auto* centre = new QHBoxLayout(scrolled);
    centre->setContentsMargins(16, 16, 16, 16);
    _content = new QWidget(scrolled);
    // Keeps the cards from being stretched on very wide windows; beyond this width the content
    // stops growing.
    _content->setMaximumWidth(1300);
    centre->addWidget(_content);
    _contentLayout = new QVBoxLayout(_content);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    _contentLayout->setSpacing(16);
    // The search bar is created once and stays in the layout, because rebuilding it with each
    // redraw would lose the cursor while someone types.
    _contentLayout->addWidget(_buildSearchBar());
    _grid = new CardGrid(supplierorders::hubColumns, 16, 175, _content);
    _contentLayout->addWidget(_grid);
    _emptySearch = new QWidget(_content);
    auto* emptyLayout = new QVBoxLayout(_emptySearch);
    _emptySearch->setObjectName(QStringLiteral("hubEmptySearch"));
    // Must remain the first item of this layout: _redraw finds it by position to give it its icon.
    emptyLayout->addWidget(new QLabel(_emptySearch), 0, Qt::AlignCenter);
    emptyLayout->addWidget(
        new QLabel(QStringLiteral("هیچ وضعیتی با این جستجو یافت نشد"), _emptySearch), 0,
        Qt::AlignCenter);
    _contentLayout->addWidget(_emptySearch);
    _contentLayout->addStretch();
    scroll->setWidget(scrolled);
    _body->addWidget(scroll);
    layout->addWidget(_body, 1);

    _pages->push(QStringLiteral("AllOrdersCategory"), _hubPage);
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
    // An order placed on any device (its broadcast) shows in the counts while the page lives.
    new SaleFollower(this, {busevent::approveAddNewProviderOrder}, [this] { _read(true); });
    getData();
}

AllOrdersCategory::~AllOrdersCategory() {
    // The pages are deleted after this body, when the hub is half gone: none may reach it then.
    for (const QMetaObject::Connection& recount : _pageCloseRecounts) {
        disconnect(recount);
    }
}

// Needs _hubPage as parent and is called before the body exists. The colours are not set here:
// _restyle supplies the style sheet of the header and the icons of its two buttons.
QWidget* AllOrdersCategory::_buildHeader() {
    _header = new QWidget(_hubPage);
    _header->setObjectName(QStringLiteral("hubHeader"));
    _header->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    _back = orderui::iconButton(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"), QColor(),
                                _header);
    // Hidden until showEvent knows whether there is anywhere to go back to.
    _back->hide();
    connect(_back, &QToolButton::clicked, this, [this] {
        // A sheet around the hub is closed first; only if there was none to close is the navigator
        // asked, and without a navigator the click does nothing.
        if (!CustomModalBottomSheet::closeEnclosing(this)) {
            if (Navigator* nav = Navigator::of(this)) {
                nav->requestBack();
            }
        }
    });
    row->addWidget(_back);
    _badge = new QLabel(_header);
    _badge->setFixedSize(40, 40);
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setPixmap(
        materialPixmap(QStringLiteral("shopping_bag"), IconStyle::Round, 22, kPurple));
    _badge->setStyleSheet(QStringLiteral("background: rgba(123,97,255,30); border-radius: 12px;"));
    row->addWidget(_badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(
        orderui::label(QStringLiteral("فاکتورها و سفارش‌های آنلاین"), 1.15,
                       true, _header));
    auto* subtitle = orderui::label(
        QStringLiteral(
            "مدیریت لحظه‌ای سفارشات اینترنتی مشتریان"),
        0.85, false, _header);
    // This name is what the QLabel#faint rule in _restyle matches; renaming it in one place only
    // would lose the subdued colour.
    subtitle->setObjectName(QStringLiteral("faint"));
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch();
    _refresh = orderui::iconButton(QStringLiteral("refresh"),
                                   QStringLiteral("بروزرسانی داده‌ها"), QColor(),
                                   _header);
    _refresh->setObjectName(QStringLiteral("hubRefresh"));
    connect(_refresh, &QToolButton::clicked, this, &AllOrdersCategory::getData);
    row->addWidget(_refresh);
    return _header;
}

QWidget* AllOrdersCategory::_buildSearchBar() {
    _searchBox = new QWidget(_content);
    _searchBox->setObjectName(QStringLiteral("hubSearch"));
    _searchBox->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(_searchBox);
    row->setContentsMargins(12, 4, 12, 4);
    row->addWidget(orderui::iconLabel(QStringLiteral("search"), 22, kPurple, _searchBox));
    _searchField = new QLineEdit(_searchBox);
    _searchField->setFrame(false);
    _searchField->setPlaceholderText(
        QStringLiteral("جستجوی دسته‌بندی و وضعیت سفارش..."));
    _searchField->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    row->addWidget(_searchField, 1);
    _clearSearch = orderui::iconButton(QStringLiteral("close"), QString(), QColor(), _searchBox);
    _clearSearch->setObjectName(QStringLiteral("hubClearSearch"));
    _clearSearch->hide();
    row->addWidget(_clearSearch);
    // Filters on every keystroke from the counts already held, without a read. Spaces around the
    // text are dropped, so a field of spaces counts as no search.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _searchQuery = text.trimmed();
        _redraw();
    });
    // Clearing the field fires textChanged, which resets the query and redraws, so nothing else
    // has to be done here.
    connect(_clearSearch, &QToolButton::clicked, this, [this] { _searchField->clear(); });
    return _searchBox;
}

// Decided at each showing and not in the constructor, since the hub may only later be placed in a
// sheet or a navigator. The back button and the badge share one place: exactly one of them is
// visible.
void AllOrdersCategory::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const bool canGoBack =
        CustomModalBottomSheet::enclosing(this) != nullptr || PageBackButton::canGoBack(this);
    _back->setVisible(canGoBack);
    _badge->setVisible(!canGoBack);
}

void AllOrdersCategory::getData() {
    _read(false);
}

// Loads the invoices and refreshes the counts. A loud read switches to the loading view at once; a
// quiet one leaves the content up and changes it only when the answer is in.
void AllOrdersCategory::_read(bool quiet) {
    if (!quiet) {
        _isLoading = true;
        _body->setCurrentIndex(0);
    }
    const quint64 serial = ++_loadSerial;
    // The whole table is read on a worker connection; sorting and publishing it is one step
    // here, on the UI thread, after the read.
    // A load that outlives the hub still refills the shared lists, so the watcher is not the
    // hub's.
    const QPointer<AllOrdersCategory> self(this);
    workerresult::onResult(
        qApp, PurchaseStore(_db).readAllInvoiceModelsAsync(),
        [self, serial](const ReadResult<QList<InvoiceModels>>& rows) {
            // On failure the shared lists and _counts keep their former contents. The code below
            // still ends the loading view, so the user gets the earlier figures back and not an
            // endless spinner.
            if (!rows.ok) {
                qDebug().noquote() << "Error loading invoice categories: " + rows.error;
            } else {
                supplierorders::publishSorted(supplierorders::sortByState(rows.value));
            }
            // The shared lists have been refilled by now; everything after this point touches the
            // hub and must be skipped if it has been deleted.
            if (!self) {
                return;
            }
            if (rows.ok) {
                // The counts are taken from the shared lists and not from the rows, so the figures
                // on the cards match the lists as just published.
                for (int s = 0; s < supplierorders::kStateCount; ++s) {
                    self->_counts[std::size_t(s)] =
                        int(supplierorders::sharedList(OrderState(s)).size());
                }
            }
            // The newest answer always redraws, and an older one does so only while the loading
            // view is up. If loud read 1 is followed by quiet read 2, answer 1 already ends the
            // loading and answer 2 then redraws with its own figures. Without the second condition
            // the spinner would wait for read 2.
            if (serial == self->_loadSerial || self->_isLoading) {
                self->_isLoading = false;
                self->_redraw();
                self->_body->setCurrentIndex(1);
            }
            // Sent for every answer that finds the hub alive, including failed and outdated ones,
            // so it means that a read has ended and not that the figures changed.
            emit self->loaded();
        });
}

// Turns the counts into the six cards in their fixed display order. The array is indexed by the
// numeric value of OrderState, so both must keep the same order.
QList<_CategoryData> AllOrdersCategory::categories(const std::array<int, 6>& counts) {
    auto card = [&](const char* title, const char* subtitle, const char* icon, QRgb colour, QRgb to,
                    OrderState state) {
        const int n = counts[std::size_t(state)];
        // Titles and subtitles hold Persian text and need UTF-8 decoding; the icon names are plain
        // ASCII. Only the waiting state can be urgent, and only with orders in it: 3 waiting
        // orders mark that card, while 3 approved ones do not mark theirs.
        return _CategoryData{QString::fromUtf8(title),
                             QString::fromUtf8(subtitle),
                             n,
                             QString::fromLatin1(icon),
                             QColor(colour),
                             {QColor(colour), QColor(to)},
                             state == OrderState::Waiting && n > 0,
                             state};
    };
    return {
        card("جدیدترین سفارش‌ها",
             "سفارش‌های جدید نیازمند بررسی و تایید فروشگاه",
             "notifications_active", 0x10B981, 0x059669, OrderState::Waiting),
        card("تایید شده فروشگاه",
             "سفارش‌های تایید شده و در صف آماده‌سازی", "verified",
             0xF59E0B, 0xD97706, OrderState::StoreApproved),
        card("در حال پردازش و بسته‌بندی",
             "سفارش‌های در دست جمع‌آوری و بسته‌بندی اقلام",
             "inventory_2", 0x06B6D4, 0x0891B2, OrderState::Processing),
        card("در حال ارسال",
             "مرسوله‌های تحویل داده شده به پیک یا پست",
             "local_shipping", 0x6366F1, 0x4F46E5, OrderState::Sending),
        card("تحویل داده شده",
             "سفارش‌های با موفقیت تحویل شده به مشتری", "task_alt",
             0x14B8A6, 0x0D9488, OrderState::Received),
        card("لغو شده و مرجوعی",
             "سفارش‌های لغو شده توسط کاربر یا فروشگاه",
             "highlight_off", 0xF43F5E, 0xE11D48, OrderState::Cancelled),
    };
}

// An empty query lets every card through. Otherwise the text has to occur in the title or the
// subtitle as typed, so a word found only in a subtitle also brings up its card.
bool AllOrdersCategory::matches(const _CategoryData& card, const QString& query) {
    return query.isEmpty() || card.title.contains(query) || card.subtitle.contains(query);
}

// The label exists only from the first _redraw on, hence the test. It is replaced in the same step
// in which the old banner is retired, so it does not point into a deleted one.
QString AllOrdersCategory::totalText() const {
    return _totalLabel ? _totalLabel->text() : QString();
}

// Drops the first two characters, the dot and the space that _buildSummaryBanner puts before the
// number. With no waiting orders there is no pill and the text is empty.
QString AllOrdersCategory::newOrdersText() const {
    return _newOrdersPill ? _newOrdersPill->text().mid(2) : QString();
}

QString AllOrdersCategory::sectionPillText() const {
    return _sectionPill ? _sectionPill->text() : QString();
}

// Rebuilds everything that depends on counts, query or theme. It reads only members, so it can be
// called at any time once the constructor has built the fixed widgets.
void AllOrdersCategory::_redraw() {
    _clearSearch->setVisible(!_searchQuery.isEmpty());
    // Summed over all states before the filter is applied, so a search changes the cards and the
    // section pill but not the total in the banner.
    int total = 0;
    for (int n : _counts) {
        total += n;
    }
    _shown.clear();
    for (const _CategoryData& card : categories(_counts)) {
        if (matches(card, _searchQuery)) {
            _shown.append(card);
        }
    }
    const ThemeColors& c = AppTheme::current().colors;
    // The banner and the section title are drawn afresh; the search field stays, with its focus.
    // The old banner and title leave the layout now (they are deleted later), so the new ones
    // take their places.
    for (QWidget* old : {_banner, _section}) {
        if (old) {
            _contentLayout->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    _section = nullptr;
    _banner = _buildSummaryBanner(total);
    // With the old pieces removed, the layout begins with the search bar. The banner goes in at 0
    // and moves the search bar to 1, so the section title inserted at 2 lands between the search
    // bar and the grid.
    _contentLayout->insertWidget(0, _banner);
    _section = new QWidget(_content);
    auto* sectionRow = new QHBoxLayout(_section);
    sectionRow->setContentsMargins(0, 0, 0, 0);
    sectionRow->addWidget(orderui::label(
        QStringLiteral("دسته‌بندی وضعیت سفارش‌ها"), 1.05, true, _section));
    sectionRow->addStretch();
    _sectionPill =
        orderui::pill(QString::number(_shown.size()) + QStringLiteral(" وضعیت"), kPurple, _section);
    sectionRow->addWidget(_sectionPill);
    _contentLayout->insertWidget(2, _section);

    QList<QWidget*> cards;
    for (const _CategoryData& card : std::as_const(_shown)) {
        cards.append(_buildCategoryCard(card));
    }
    _grid->setCards(cards);
    // Grid and empty notice exclude each other: which one is visible depends only on whether a
    // card passed the filter.
    _grid->setVisible(!_shown.isEmpty());
    _emptySearch->setVisible(_shown.isEmpty());
    // Tinted afresh in each redraw, since the pixmap holds a fixed colour and would otherwise keep
    // that of the former theme. The theme's text colour is used at half strength.
    auto* emptyIcon = qobject_cast<QLabel*>(_emptySearch->layout()->itemAt(0)->widget());
    QColor faint = c.bodyMedium;
    faint.setAlphaF(0.5);
    emptyIcon->setPixmap(materialPixmap(QStringLiteral("search_off"), IconStyle::Round, 48, faint));
}

// Returns the banner without placing it and sets _totalLabel and _newOrdersPill to its new labels.
// The total is passed in, while the figures of the states come from _counts.
QWidget* AllOrdersCategory::_buildSummaryBanner(int total) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* banner = new QWidget(_content);
    banner->setObjectName(QStringLiteral("hubBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // The divider is written with its alpha part, so a translucent line colour survives the way
    // through the style sheet.
    banner->setStyleSheet(QStringLiteral("#hubBanner { background: %1; border: 1px solid %2;"
                                         " border-radius: 16px; }")
                              .arg(c.surface.name(), c.divider.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addWidget(new GradientBadge(QStringLiteral("analytics"), QColor(0x3B82F6),
                                     QColor(0x1D4ED8), 44, banner));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        orderui::label(QStringLiteral("خلاصه وضعیت سفارشات آنلاین"), 1.05, true, banner));
    _totalLabel = orderui::label(
        QStringLiteral("مجموع ") + QString::number(total) + QStringLiteral(" سفارش ثبت شده"), 0.9,
        false, banner);
    orderui::setTextColour(_totalLabel, c.bodyMedium);
    titles->addWidget(_totalLabel);
    top->addLayout(titles);
    top->addStretch();
    // Cleared first because the former pill goes away with the old banner. When no order is
    // waiting the pointer stays null, which is what newOrdersText tests.
    _newOrdersPill = nullptr;
    const int waiting = _counts[std::size_t(OrderState::Waiting)];
    if (waiting > 0) {
        // The pill's small dot leads its text.
        _newOrdersPill = orderui::pill(QStringLiteral("● ") + QString::number(waiting) +
                                           QStringLiteral(" سفارش جدید نیازمند اقدام"),
                                       QColor(0x10B981), banner);
        top->addWidget(_newOrdersPill);
    }
    column->addLayout(top);
    auto* metrics = new QWidget(banner);
    auto* grid = new QGridLayout(metrics);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    struct Metric {
        const char* label;
        const char* icon;
        QRgb colour;
        OrderState state;
    };
    // Holds only constants, so it can be static; the figures are looked up by state while the grid
    // is filled. The colours repeat those of the cards in categories(), so that a state looks the
    // same in both places.
    static const Metric kMetrics[] = {
        {"جدید", "fiber_new", 0x10B981, OrderState::Waiting},
        {"تایید فروشگاه", "check_circle_outline", 0xF59E0B, OrderState::StoreApproved},
        {"در حال پردازش", "autorenew", 0x06B6D4, OrderState::Processing},
        {"در حال ارسال", "local_shipping", 0x6366F1, OrderState::Sending},
        {"تحویل داده شده", "task_alt", 0x14B8A6, OrderState::Received},
        {"لغو شده", "highlight_off", 0xF43F5E, OrderState::Cancelled},
    };
    // Wraps: three figures a row on narrow banners, six on wide ones.
    const int perRow = width() >= 900 ? 6 : 3;
    int i = 0;
    for (const Metric& m : kMetrics) {
        grid->addWidget(_buildMiniMetric(QColor(m.colour), QString::fromLatin1(m.icon),
                                         QString::fromUtf8(m.label),
                                         QString::number(_counts[std::size_t(m.state)])),
                        i / perRow, i % perRow);
        ++i;
    }
    column->addWidget(metrics);
    return banner;
}

// Created without a parent: the grid layout hands it to the banner's inner widget when it is
// added. The same colour serves twice, pale behind the row and full behind the figure.
QWidget* AllOrdersCategory::_buildMiniMetric(const QColor& colour, const QString& icon,
                                             const QString& label, const QString& figure) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* metric = new QWidget;
    metric->setObjectName(QStringLiteral("hubMetric"));
    metric->setAttribute(Qt::WA_StyledBackground);
    metric->setStyleSheet(QStringLiteral("#hubMetric { background: %1; border-radius: 10px; }")
                              .arg(cssColor(orderui::pale(colour, c.dark))));
    auto* row = new QHBoxLayout(metric);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(orderui::iconLabel(icon, 18, colour, metric));
    row->addWidget(new QLabel(label, metric));
    row->addStretch();
    auto* count = new QLabel(figure, metric);
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(24);
    count->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px;"
                                        " padding: 1px 6px; font-weight: bold; }")
                             .arg(colour.name()));
    row->addWidget(count);
    return metric;
}

// Builds one card from its data: badge, count, texts and a line that invites opening it. For an
// urgent card the border and a small red dot are added to the plain look.
QWidget* AllOrdersCategory::_buildCategoryCard(const _CategoryData& data) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* card = new TappableCard(data.color);
    card->setObjectName(QStringLiteral("hubCard"));
    QColor border = data.isUrgent ? data.color : c.divider;
    if (data.isUrgent) {
        border.setAlphaF(0.5);
    }
    // The urgent card's border is its colour at half strength, 1.5 px wide.
    card->setColours(c.surface, border, data.isUrgent ? 1.5 : 1);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(
        new GradientBadge(data.icon, data.gradientColors[0], data.gradientColors[1], 44, card));
    top->addStretch();
    if (data.isUrgent) {
        auto* dot = new QLabel(card);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: #EF4444; border-radius: 4px;"));
        top->addWidget(dot);
    }
    top->addWidget(
        orderui::pill(QString::number(data.count) + QStringLiteral(" سفارش"), data.color, card));
    column->addLayout(top);
    column->addWidget(orderui::label(data.title, 1.05, true, card));
    auto* subtitle = orderui::label(data.subtitle, 0.85, false, card);
    subtitle->setWordWrap(true);
    // Caps the subtitle at two lines plus 2 pixels, so long texts cannot push the last line of the
    // card down. With a line spacing of 18 the limit is 38 pixels.
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
    orderui::setTextColour(subtitle, c.bodyMedium);
    column->addWidget(subtitle);
    column->addStretch();
    auto* more = new QHBoxLayout;
    more->addStretch();
    auto* manage = new QLabel(QStringLiteral("مشاهده و مدیریت"), card);
    orderui::setTextColour(manage, data.color);
    more->addWidget(manage);
    more->addWidget(orderui::iconLabel(QStringLiteral("chevron_left"), 16, data.color, card));
    column->addLayout(more);
    // Copied out because data refers to an entry of _shown, which the next redraw clears, while
    // the handler lives as long as the card.
    const OrderState page = data.page;
    connect(card, &TappableCard::tapped, this, [this, page] { _openCategoryPage(page); });
    return card;
}

// Opens the list page of one state over the hub, inside the hub's own navigator.
void AllOrdersCategory::_openCategoryPage(OrderState state) {
    QWidget* page = OrderListPage::create(_db, state);
    // Whatever the page returns, its closing recounts the states.
    _pageCloseRecounts << connect(page, &QObject::destroyed, this, &AllOrdersCategory::getData);
    _pages->push(page->objectName(), page);
}

// Style sheets and icons hold fixed colours, so they are written again from the current palette.
// The header, both its buttons and the search bar must exist before this can run.
void AllOrdersCategory::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    _header->setStyleSheet(
        QStringLiteral("#hubHeader { background: %1; border-bottom: 1px solid %2; }"
                       " QLabel#faint { color: %3; }")
            .arg(c.appBar.name(), c.divider.name(QColor::HexArgb), c.bodyMedium.name()));
    _refresh->setIcon(materialIcon(QStringLiteral("refresh"), IconStyle::Round, 22, c.icon));
    _back->setIcon(materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 22, c.icon));
    _clearSearch->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 18, c.icon));
    _searchBox->setStyleSheet(QStringLiteral("#hubSearch { background: %1; border: 1px solid %2;"
                                             " border-radius: 14px; }")
                                  .arg(c.surface.name(), c.divider.name(QColor::HexArgb)));
    // While a loud read is running the content is hidden, and the answer's own _redraw will use
    // the new palette; otherwise the banner and cards have to be rebuilt now.
    if (!_isLoading) {
        _redraw();
    }
}

}  // namespace checkout
