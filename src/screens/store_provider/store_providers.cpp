/*
 * Lists the suppliers with their counts, a search box and a two-month chart, and opens a
 * supplier's page from a card. The suppliers are read on the page's own thread by _getData, while
 * _startChart has the chart points read and summed on a worker. The list goes from _full through
 * _applyFilter into _shown, which feeds the list model and the count labels. _showChart draws from
 * the held points and _settings, so a new theme or setting needs no new read. The constructor
 * builds the widgets and loads the settings before either load starts.
 */
#include "screens/store_provider/store_providers.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "components/splash_screen.h"
#include "db/db.h"
#include "platform/clock.h"
#include "route/navigator.h"
#include "screens/components/page_back_button.h"
#include "screens/store_provider/add_new_store_provider.h"
#include "screens/store_provider/provider_chart.h"
#include "screens/store_provider/store_provider_detail.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "db/purchase_store.h"
#include "db/db_record_helpers.h"
#include "util/worker_result.h"

#include <QAction>
#include <QChartView>
#include <QAbstractListModel>
#include <QCheckBox>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A card the whole of which is the tap target.

QLabel* iconLabel(const QString& icon, int size, QWidget* parent,
                  std::function<QColor(const ThemeColors&)> colour) {
    // The colour is passed as a function of the theme and not as a value, so the icon can be drawn
    // again in the right colour when another theme is applied. The callback copies its captures
    // because it can run long after this call.
    auto* label = new QLabel(parent);
    AppTheme::whenApplied(label, [label, icon, size, colour](const ThemeColors& c) {
        label->setPixmap(materialIcon(icon, IconStyle::Round, size, colour(c)).pixmap(size, size));
    });
    return label;
}

// The shown suppliers, painted as cards: a list of 200 stays as quick to filter as to draw.
class ProviderListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The whole list is replaced in one model reset, so the view drops what it knew about the old
    // rows. The assignment has to stay between the two reset calls, or the view could ask for rows
    // that no longer exist.
    void setProviders(const QList<StoreProvider>& providers) {
        beginResetModel();
        _providers = providers;
        endResetModel();
    }
    // A flat list: a valid parent is a row, and rows have no children, so the count under it is 0.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(_providers.size());
    }
    // The name comes under DisplayRole and the id under UserRole. The delegate and the click
    // handler of the list read the same two roles, so a change here must be made in both. An index
    // past the end gives an empty variant.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= _providers.size())
            return {};
        if (role == Qt::DisplayRole)
            return _providers.at(index.row()).name;
        if (role == Qt::UserRole)
            return _providers.at(index.row()).id;
        return {};
    }

private:
    QList<StoreProvider> _providers;
};

// Paints a supplier row directly instead of keeping several widgets for each one. It holds no
// state of its own: the texts come from the model's roles and the colours from the theme current
// at the time of painting, so a repaint is enough to follow a new theme.
class ProviderCardDelegate : public QStyledItemDelegate {
public:
    // Also used by _applyFilter to work out the height of the whole list. sizeHint and that sum
    // must agree, or the last rows would be cut off or a gap would follow them.
    static constexpr int kRowHeight = 74;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& c = AppTheme::current().colors;
        const QString name = index.data(Qt::DisplayRole).toString();
        const QString id = QString::number(index.data(Qt::UserRole).toLongLong());
        // The view uses one painter for its rows, so the pen, brush, font and render hint changed
        // here are put back by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The half pixel puts the 1 px border on whole pixels. The extra 10 px at the bottom are
        // the gap between cards: of a 74 px row the card takes 63 px.
        const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -10.5);
        painter->setPen(QPen(c.divider, 1));
        painter->setBrush(c.surface);
        painter->drawRoundedRect(card, 14, 14);
        const QRect inner = card.toRect().adjusted(12, 8, -12, -8);
        // Right to left: the id square at the right edge, the texts beside it, the chevron left.
        const QRect badge(inner.right() - 40, inner.center().y() - 20, 40, 40);
        QColor faint = c.primary;
        faint.setAlphaF(0.1);
        painter->setPen(Qt::NoPen);
        painter->setBrush(faint);
        painter->drawRoundedRect(badge, 10, 10);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(c.primary);
        // A long id is shortened to fit in the 40 px square, with 2 px free on each side.
        painter->drawText(badge, Qt::AlignCenter,
                          QFontMetrics(bold).elidedText(id, Qt::ElideRight, badge.width() - 4));
        const QPixmap chevron =
            materialIcon(QStringLiteral("chevron_left"), IconStyle::Round, 22, c.mutedIcon)
                .pixmap(22, 22);
        painter->drawPixmap(inner.left(), inner.center().y() - 11, chevron);
        // The texts lie between the chevron and the badge. The 34 px on the left are the 22 px
        // chevron and a 12 px gap, and the 52 px on the right are the 40 px badge and another 12
        // px. With an inner width of 300 px, 214 px remain for the name, and what does not fit is
        // elided.
        const QRect texts(inner.left() + 34, inner.top(), inner.width() - 34 - 52, inner.height());
        const int half = texts.height() / 2;
        painter->setPen(c.title);
        painter->drawText(QRect(texts.left(), texts.top(), texts.width(), half),
                          Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                          QFontMetrics(bold).elidedText(name, Qt::ElideRight, texts.width()));
        painter->setFont(option.font);
        painter->setPen(c.bodyMedium);
        // The direction is set explicitly so that the caption, its colon and the number keep their
        // right-to-left order whatever the painter's own direction is. AlignAbsolute stops Qt from
        // turning the right alignment into a left one.
        QTextOption rtl(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        rtl.setTextDirection(Qt::RightToLeft);
        painter->drawText(QRectF(texts.left(), texts.top() + half, texts.width(), half),
                          QStringLiteral("شناسه تامین کننده: ") + id, rtl);
        painter->restore();
    }
};

// The base colours offered in the chart settings. The chosen value itself is stored in chartColor,
// and the dot whose value equals it is drawn as selected.
const quint32 kColourDots[] = {0xFF2563EB, 0xFF009688, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0};

// One chart type in the settings sheet. The key is what goes into chartType and into the button's
// object name. Key and icon are read as Latin-1 and must stay plain ASCII, while the caption is
// read as UTF-8.
struct TypeChip {
    const char* key;
    const char* caption;
    const char* icon;
};
const TypeChip kTypeChips[] = {{"area", "مساحتی", "area_chart"},
                               {"line", "خطی", "show_chart"},
                               {"column", "ستونی", "bar_chart"},
                               {"bar", "افقی", "align_horizontal_left"}};

}  // namespace

// The function members come first because _startChart calls now, and an empty std::function
// throws. _buildContent has to run before the chart callback, the settings and the loads, since
// these write to the chart box, the tune button and the labels that it creates.
StoreProviders::StoreProviders(DB& db, PurchasePorts ports, QWidget* parent)
    : QWidget(parent), _db(db), _ports(ports.completed(db)) {
    setObjectName(QStringLiteral("StoreProviders"));
    setLayoutDirection(Qt::RightToLeft);
    purchaseui::styleScreen(this);
    now = [] { return Clock::system().now(); };
    // Without a Navigator around the context nothing is created or opened. The lambda holds the DB
    // and not the page, so the DB must outlive it.
    pushDetail = [&db = _db](QWidget* context, const QString& name, qint64 id) {
        if (Navigator* nav = Navigator::of(context))
            nav->push(QStringLiteral("StoreProviderDetail"), new StoreProviderDetail(db, name, id));
    };
    // The sheet's result is ignored: the callback runs in the same way whatever the form returns.
    showAddForm = [&db = _db](QWidget* context, std::function<void()> closed) {
        // The sheet takes 70 percent of the window's height, so a window of 800 px gives 560.
        // Without a window the default of the options stays.
        BottomSheetOptions options;
        if (context && context->window())
            options.height = context->window()->height() * 0.7;
        customModalBottomSheet(
            context, new AddNewStoreProvider(db),
            [closed = std::move(closed)](const QVariant&) {
                if (closed)
                    closed();
            },
            options);
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 6);
    auto* title = new QLabel(QStringLiteral("لیست تامین کننده‌ها"), bar);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setAutoRaise(true);
    refresh->setToolTip(QStringLiteral("بارگذاری دوباره"));
    AppTheme::whenApplied(refresh, [refresh](const ThemeColors& c) {
        refresh->setIcon(materialIcon(QStringLiteral("refresh"), IconStyle::Round, 22, c.icon));
    });
    connect(refresh, &QToolButton::clicked, this, &StoreProviders::refreshData);
    // Shown only when the page is pushed (from the profile hub), not as a side-bar page.
    barRow->addWidget(new PageBackButton(this, bar));
    barRow->addStretch(1);
    barRow->addWidget(title);
    barRow->addStretch(1);
    barRow->addWidget(refresh);
    outer->addWidget(bar);

    _stack = new QStackedWidget(this);
    auto* loadingPage = new QWidget(_stack);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(new LoadingSpinner(loadingPage), 0, Qt::AlignCenter);
    _stack->addWidget(loadingPage);
    auto* scroll = new QScrollArea(_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _content = new QWidget(scroll);
    scroll->setWidget(_content);
    _stack->addWidget(scroll);
    outer->addWidget(_stack, 1);
    _buildContent();
    // The chart's axis and legend colours follow the theme.
    AppTheme::whenApplied(_chartPanel, [this](const ThemeColors&) { _showChart(); });

    // The button is a child of the page but in none of its layouts, so it floats over the content.
    // resizeEvent gives it its place, and the raise below keeps it above the stack.
    _fab = new QToolButton(this);
    _fab->setObjectName(QStringLiteral("storeProvidersFab"));
    _fab->setFixedSize(56, 56);
    _fab->setToolTip(QStringLiteral("افزودن تامین کننده"));
    AppTheme::whenApplied(_fab, [this](const ThemeColors& c) {
        _fab->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 28, c.onPrimary));
        _fab->setIconSize(QSize(28, 28));
        _fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 28px; }")
                                .arg(c.primary.name()));
    });
    connect(_fab, &QToolButton::clicked, this, &StoreProviders::openAddProvider);
    _fab->raise();

    // The settings first (a small file), then the chart on a worker and the suppliers.
    _settings = ProviderChartSettings::load();
    // _buildContent set up this styling before the settings were loaded, so it is run again to
    // show the stored colour on the tune button.
    _styleTune();
    _startChart();
    _getData();
    // Suppliers and purchases added by any device (each applied broadcast) show while the page
    // lives.
    new SaleFollower(this, [this] {
        // The quiet form leaves the present chart in place until the new points arrive, so a
        // broadcast does not make the panel flash a spinner.
        _startChart(true);
        _getData();
    });
}

// Returns a reference, so the empty list given while no points are held has to be static; a local
// one would be gone after the return.
const QList<suppliers::NewChartData>& StoreProviders::chartPoints() const {
    static const QList<suppliers::NewChartData> none;
    return _chartPoints ? *_chartPoints : none;
}

void StoreProviders::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Bottom left: the reading end of a right-to-left page.
    _fab->move(20, height() - _fab->height() - 20);
    _fab->raise();
}

// Builds the scrolling part once, from top to bottom. Numbers, rows and chart are filled in later
// by _applyFilter and _showChart, so the labels start empty or at 0.
void StoreProviders::_buildContent() {
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(12);

    // Header card.
    QFrame* header = purchaseui::card(_content);
    header->setObjectName(QStringLiteral("providersHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->addWidget(iconLabel(QStringLiteral("local_shipping"), 34, header,
                                   [](const ThemeColors& c) { return c.primary; }));
    auto* headerTexts = new QVBoxLayout;
    headerTexts->addWidget(
        purchaseui::sectionTitle(QStringLiteral("تامین کننده‌ها"), header));
    _headerCount = purchaseui::mutedLabel(QString(), header);
    headerTexts->addWidget(_headerCount);
    headerRow->addLayout(headerTexts, 1);
    auto* headerAdd = new QToolButton(header);
    headerAdd->setObjectName(QStringLiteral("headerAddButton"));
    headerAdd->setFixedSize(40, 40);
    AppTheme::whenApplied(headerAdd, [headerAdd](const ThemeColors& c) {
        headerAdd->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 22, c.primary));
        headerAdd->setStyleSheet(
            QStringLiteral("QToolButton { background: #FFFFFF; border-radius: 20px; border: 1px "
                           "solid %1; }")
                .arg(c.divider.name()));
    });
    connect(headerAdd, &QToolButton::clicked, this, &StoreProviders::openAddProvider);
    headerRow->addWidget(headerAdd);
    column->addWidget(header);

    // Count cards.
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    // Returns the number label through the pointer so that _applyFilter can write to it. The icon
    // sits in an iconLabel and follows the theme without further code.
    auto countCard = [&](const QString& icon, const QString& caption, QLabel** value) {
        QFrame* card = purchaseui::card(_content);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(iconLabel(icon, 26, card, [](const ThemeColors& c) { return c.primary; }));
        auto* texts = new QVBoxLayout;
        texts->addWidget(purchaseui::mutedLabel(caption, card));
        *value = purchaseui::boldLabel(QStringLiteral("0"), card);
        (*value)->setStyleSheet(QStringLiteral("font-size: 18px;"));
        texts->addWidget(*value);
        row->addLayout(texts, 1);
        cards->addWidget(card, 1);
    };
    countCard(QStringLiteral("groups"), QStringLiteral("کل تامین کننده‌ها"),
              &_totalCard);
    countCard(QStringLiteral("filter_alt"), QStringLiteral("نمایش داده شده"), &_shownCard);
    column->addLayout(cards);

    // Chart panel.
    QFrame* chartPanel = purchaseui::card(_content);
    chartPanel->setObjectName(QStringLiteral("chartPanel"));
    auto* chartColumn = new QVBoxLayout(chartPanel);
    chartColumn->setContentsMargins(14, 12, 14, 12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(iconLabel(QStringLiteral("insights"), 24, chartPanel,
                                  [](const ThemeColors& c) { return c.primary; }));
    auto* titles = new QVBoxLayout;
    titles->addWidget(purchaseui::boldLabel(QStringLiteral("روند دو ماه اخیر"), chartPanel));
    titles->addWidget(purchaseui::mutedLabel(
        QStringLiteral("مقایسه بدهی و هزینه خرید تامین کننده‌ها"),
        chartPanel));
    titleRow->addLayout(titles, 1);
    auto* tune = new QToolButton(chartPanel);
    tune->setObjectName(QStringLiteral("chartSettingsButton"));
    tune->setFixedSize(38, 38);
    connect(tune, &QToolButton::clicked, this, &StoreProviders::openChartSettings);
    titleRow->addWidget(tune, 0, Qt::AlignTop);
    chartColumn->addLayout(titleRow);
    _chartBox = new QVBoxLayout;
    chartColumn->addLayout(_chartBox);
    _chartPanel = chartPanel;
    // Kept as a member because three places need it: the theme callback, the constructor after
    // loading the settings, and changeSettings. It reads _settings each time it runs, so the
    // button shows the present chart colour.
    _styleTune = [this, tune] {
        const QColor colour = QColor::fromRgba(_settings.chartColor);
        QColor faint = colour;
        faint.setAlphaF(0.1);
        tune->setIcon(materialIcon(QStringLiteral("tune"), IconStyle::Round, 20, colour));
        tune->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 19px; }")
                                .arg(faint.name(QColor::HexArgb)));
    };
    AppTheme::whenApplied(tune, [this](const ThemeColors&) { _styleTune(); });
    column->addWidget(chartPanel);

    // Search box.
    _search = new QLineEdit(_content);
    _search->setObjectName(QStringLiteral("providerSearch"));
    _search->setPlaceholderText(QStringLiteral("جستجو بر اساس نام یا شناسه"));
    // Absolute: a field flips a plain right alignment to the left in a right-to-left window.
    _search->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    _search->setMinimumHeight(44);
    QAction* searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    AppTheme::whenApplied(_search, [searchIcon](const ThemeColors& c) {
        searchIcon->setIcon(materialIcon(QStringLiteral("search"), IconStyle::Round, 20, c.icon));
    });
    // Clearing the field also fires textChanged, so an emptied search brings the full list back
    // through the same slot.
    connect(_search, &QLineEdit::textChanged, this, &StoreProviders::filterSearch);
    column->addWidget(_search);

    // List header.
    auto* listHeader = new QHBoxLayout;
    listHeader->addWidget(
        purchaseui::boldLabel(QStringLiteral("لیست تامین کننده‌ها"), _content));
    listHeader->addStretch(1);
    _listCount = purchaseui::mutedLabel(QString(), _content);
    listHeader->addWidget(_listCount);
    column->addLayout(listHeader);

    // The entry for purchases without a supplier has the fixed id 0 and is a card outside the list
    // model. The search therefore does not hide it, and the counts do not include it.
    column->addWidget(_providerCard(QStringLiteral("0"),
                                    QStringLiteral("فاکتورهای بدون تامین کننده"), QString(), true,
                                    [this] { openProvider(QStringLiteral("تامین کننده"), 0); }));
    _providerList = new QListView(_content);
    _providerList->setObjectName(QStringLiteral("providerList"));
    // _applyFilter casts the view's model to this type without a check, so another model class
    // must not be set here unless that cast changes too.
    _providerList->setModel(new ProviderListModel(_providerList));
    _providerList->setItemDelegate(new ProviderCardDelegate(_providerList));
    // The delegate gives the same size for each row, so the view may measure one row and use the
    // result for the others.
    _providerList->setUniformItemSizes(true);
    _providerList->setFrameShape(QFrame::NoFrame);
    _providerList->setSelectionMode(QAbstractItemView::NoSelection);
    _providerList->setFocusPolicy(Qt::NoFocus);
    _providerList->setCursor(Qt::PointingHandCursor);
    _providerList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list does not scroll by itself. _applyFilter makes it as high as all its rows, and the
    // scroll area around the content moves it together with the cards above.
    _providerList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _providerList->viewport()->setAutoFillBackground(false);
    _providerList->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The id is taken from the clicked row and not from its position in _full, since the filtered
    // list has other positions.
    connect(_providerList, &QListView::clicked, this, [this](const QModelIndex& index) {
        openProvider(index.data(Qt::DisplayRole).toString(), index.data(Qt::UserRole).toLongLong());
    });
    column->addWidget(_providerList);
    // Takes the place of the list when a search or an empty table leaves no supplier; _applyFilter
    // shows one of the two and hides the other.
    _emptyCard = purchaseui::card(_content);
    _emptyCard->setObjectName(QStringLiteral("emptyProviders"));
    auto* emptyRow = new QVBoxLayout(_emptyCard);
    emptyRow->setContentsMargins(16, 20, 16, 20);
    emptyRow->addWidget(iconLabel(QStringLiteral("inventory_2"), 36, _emptyCard,
                                  [](const ThemeColors& c) { return c.mutedIcon; }),
                        0, Qt::AlignHCenter);
    emptyRow->addWidget(
        purchaseui::mutedLabel(QStringLiteral("تامین کننده‌ای پیدا نشد"),
                               _emptyCard),
        0, Qt::AlignHCenter);
    column->addWidget(_emptyCard);
    column->addStretch(1);
    column->addSpacing(82);  // the floating button never covers the last card
}

// Builds a supplier-like card from widgets, for an entry that is not in the model. An empty second
// text adds no second line, and muted turns the badge from the primary to the grey icon colour.
QWidget* StoreProviders::_providerCard(const QString& avatar, const QString& title,
                                       const QString& second, bool muted,
                                       std::function<void()> tapped) {
    auto* card = new purchaseui::TapCard(std::move(tapped), _content);
    card->setObjectName(QStringLiteral("purchaseCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* badge = new QLabel(avatar, card);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    AppTheme::whenApplied(badge, [badge, muted](const ThemeColors& c) {
        const QColor colour = muted ? c.mutedIcon : c.primary;
        QColor faint = colour;
        faint.setAlphaF(0.1);
        badge->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 10px; font-weight: bold;")
                .arg(faint.name(QColor::HexArgb), colour.name()));
    });
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = purchaseui::boldLabel(QString(), card);
    name->setObjectName(QStringLiteral("providerName"));
    name->setMinimumWidth(40);
    name->setText(title);
    // The tooltip carries the full title for the case where the card is too narrow to show it.
    name->setToolTip(title);
    texts->addWidget(name);
    if (!second.isEmpty())
        texts->addWidget(purchaseui::mutedLabel(second, card));
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_left"), 22, card,
                             [](const ThemeColors& c) { return c.mutedIcon; }));
    return card;
}

// Starts a new computation and makes earlier ones void by raising _chartRun. With two refreshes in
// a row, numbered 7 and 8, the result of 7 is ignored when it comes in, so older points cannot
// replace newer ones.
void StoreProviders::_startChart(bool quiet) {
    if (!quiet) {
        // Dropping the points is what makes _showChart draw the spinner: no value means still
        // loading, while an empty list means loaded without data.
        _chartPoints.reset();
        _chartFailed = false;
    }
    const int run = ++_chartRun;
    const QDateTime at = now();
    // The day before the cut-off: a record of that day may still lie inside the 60 days.
    const QString since = datetext::writeDate(at.addDays(-61).date());
    workerresult::onResult(
        this,
        dbrecords::readOnWorker(_db,
                                [at, since](QSqlDatabase connection) {
                                    const ReadResult<QList<StoreCheck>> read =
                                        PurchaseStore::readStoreChecksAddedSince(connection, since);
                                    // The points are summed on the worker, where the rows were
                                    // read.
                                    ReadResult<QList<suppliers::NewChartData>> out;
                                    // The error is carried over to the new result type, and points
                                    // are computed only from a read that succeeded. The lambda
                                    // works with its two copied values and does not touch the
                                    // page, because it runs on another thread.
                                    out.ok = read.ok;
                                    out.error = read.error;
                                    if (read.ok)
                                        out.value = suppliers::listChartPoints(read.value, at);
                                    return out;
                                }),
        [this, run](const ReadResult<QList<suppliers::NewChartData>>& points) {
            if (run != _chartRun)
                return;  // a later reload replaced this computation
            if (!points.ok)
                qDebug().noquote() << "supplier chart:" << points.error;
            // A failed read also ends the loading state: the points become an empty list, so the
            // panel shows its no-data text and does not spin on.
            _chartFailed = !points.ok;
            _chartPoints = points.ok ? points.value : QList<suppliers::NewChartData>{};
            _showChart();
        });
    if (!quiet) {
        // Puts the spinner up right away. It must come after the reset above, or the old chart
        // would be drawn once more.
        _showChart();
    }
}

// Draws one of three states: a spinner without points, a text for an empty list, or the chart. It
// runs on each theme change as well, so it has to work at any time after _buildContent, also
// before the first points are there.
void StoreProviders::_showChart() {
    // Deleting a layout item does not delete its widget, so both are deleted. The box then holds
    // one widget again after each call.
    while (QLayoutItem* item = _chartBox->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!_chartPoints) {
        auto* holder = new QWidget(_chartPanel);
        holder->setFixedHeight(230);
        auto* l = new QVBoxLayout(holder);
        l->addWidget(new LoadingSpinner(holder, 36), 0, Qt::AlignCenter);
        _chartBox->addWidget(holder);
        return;
    }
    if (_chartPoints->isEmpty()) {
        auto* none = purchaseui::mutedLabel(
            QStringLiteral("هنوز داده‌ای برای نمودار ثبت نشده است"),
            _chartPanel);
        none->setObjectName(QStringLiteral("chartNoData"));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(180);
        _chartBox->addWidget(none);
        return;
    }
    _chartBox->addWidget(
        buildProviderChart(*_chartPoints, ProviderChartSpec::forList(_settings), _chartPanel));
}

void StoreProviders::_getData() {
    // Runs on the calling thread and blocks it for the length of the read, so _full, the filter
    // and the labels change in one go without a run number like the chart's.
    const ReadResult<QList<StoreProvider>> read = PurchaseStore(_db).readAllStoreProviders();
    if (!read.ok) {
        // Leave the loading state: an error and the list as it was.
        showError(this, QStringLiteral("خواندن تامین کننده‌ها ممکن نشد"),
                  3);
    } else {
        // Replaced only after a good read. After a failure _applyFilter runs over the old list, so
        // the rows and counts stay as they were.
        _full = suppliers::displayOrder(read.value);
    }
    _loading = false;
    // A reload keeps the search that is typed.
    _applyFilter();
    _stack->setCurrentIndex(1);
}

// The text is taken from the search field and not from the argument, so typing and reloading share
// one path.
void StoreProviders::filterSearch(const QString&) {
    _applyFilter();
}

// The one place where _shown is made. The rows, the list's height, the empty card and the four
// count texts are all set here, so they cannot disagree with each other.
void StoreProviders::_applyFilter() {
    _shown = suppliers::filterProviders(_full, _search->text());
    static_cast<ProviderListModel*>(_providerList->model())->setProviders(_shown);
    // Five shown suppliers give 5 * 74 = 370 px. A height of 0 for an empty list is harmless, as
    // the list is then hidden.
    _providerList->setFixedHeight(int(_shown.size()) * ProviderCardDelegate::kRowHeight);
    _providerList->setVisible(!_shown.isEmpty());
    _emptyCard->setVisible(_shown.isEmpty());
    _headerCount->setText(QString::number(_full.size()) + QStringLiteral(" تامین کننده ثبت شده"));
    _totalCard->setText(QString::number(_full.size()));
    _shownCard->setText(QString::number(_shown.size()));
    _listCount->setText(QString::number(_shown.size()) + QStringLiteral(" مورد"));
}

// Joins the texts as header, total, shown and list. With 12 suppliers of which 3 match, the
// numbers in them are 12, 12, 3 and 3.
QString StoreProviders::countsText() const {
    return QStringList{_headerCount->text(), _totalCard->text(), _shownCard->text(),
                       _listCount->text()}
        .join(QLatin1Char('|'));
}

void StoreProviders::refreshData() {
    // Called directly, _getData would set the content page again before this method returned, and
    // the spinner page would not be painted at all. Queued, it runs after control is back in the
    // event loop.
    _loading = true;
    _stack->setCurrentIndex(0);
    _startChart();
    // The read is quick and indexed; the loading state is left when the event loop runs it.
    QMetaObject::invokeMethod(this, &StoreProviders::_getData, Qt::QueuedConnection);
}

// The list is read again whenever the form reports that it is closed, whatever was done in it. The
// form can outlive the page, and the QPointer is then null.
void StoreProviders::openAddProvider() {
    QPointer<StoreProviders> self(this);
    showAddForm(this, [self] {
        if (self)
            self->refreshData();
    });
}

void StoreProviders::openProvider(const QString& name, qint64 id) {
    pushDetail(this, name, id);
}

// The chart is drawn again from the points already held. _settings has to be assigned first,
// because the chart, the tune button and the save all read it.
void StoreProviders::changeSettings(const ProviderChartSettings& settings) {
    _settings = settings;
    _showChart();
    _styleTune();
    _settings.save();
}

// Builds the settings sheet anew at each opening. A control passes its edit to change, which
// updates the page at once and then restyles all controls. There is no confirm step, so the sheet
// has nothing to hand back when it closes.
void StoreProviders::openChartSettings() {
    auto* view = new QWidget;
    view->setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(10);
    // The controls live in the sheet and not in the page, so their handlers reach the page through
    // this pointer and do nothing once it is null.
    QPointer<StoreProviders> self(this);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(iconLabel(QStringLiteral("tune"), 24, body,
                                  [](const ThemeColors& c) { return c.primary; }));
    titleRow->addWidget(
        purchaseui::sectionTitle(
            QStringLiteral(
                "تنظیمات پیشرفته و چندنموداری تامین‌کننده"),
            body),
        1);
    column->addLayout(titleRow);

    // Every control rebuilds its own look from the page's current settings.
    auto rebuilders = std::make_shared<QList<std::function<void()>>>();
    auto restyleAll = [rebuilders] {
        for (const auto& f : *rebuilders) f();
    };
    // The edit works on a copy, which is then compared with the present settings. Clicking the
    // chart type that is already chosen therefore neither saves nor redraws. restyleAll comes
    // after changeSettings, since the rebuilders read the page's new settings.
    auto change = [self, restyleAll](const std::function<void(ProviderChartSettings&)>& edit) {
        if (!self)
            return;
        ProviderChartSettings s = self->_settings;
        edit(s);
        if (s == self->_settings)
            return;
        self->changeSettings(s);
        restyleAll();
    };

    column->addWidget(
        purchaseui::boldLabel(QStringLiteral("نمودارهای فعال همپوشانی (چندخطی):"), body));
    // The member pointer says which flag the box shows and changes, so one lambda serves both
    // lines. Without a fixed colour the box follows chartColor; the purchase cost box keeps
    // kCostColour whatever base colour is chosen.
    auto addCheck = [&](const QString& text, bool ProviderChartSettings::*member,
                        std::optional<quint32> fixed) {
        auto* box = new QCheckBox(text, body);
        // Set before the connection is made, so that showing the stored state does not count as a
        // change by the user.
        box->setChecked(_settings.*member);
        connect(box, &QCheckBox::toggled, box, [change, member](bool on) {
            change([&](ProviderChartSettings& s) { s.*member = on; });
        });
        rebuilders->append([self, box, member, fixed] {
            if (!self)
                return;
            const QColor colour = QColor::fromRgba(fixed.value_or(self->_settings.chartColor));
            box->setStyleSheet(
                QStringLiteral("QCheckBox::indicator:checked { background: %1; border-radius: "
                               "3px; }")
                    .arg(colour.name()));
        });
        column->addWidget(box);
    };
    addCheck(QStringLiteral("نمودار مجموع بدهی"), &ProviderChartSettings::showDebtLine,
             std::nullopt);
    addCheck(QStringLiteral("نمودار هزینه خرید"), &ProviderChartSettings::showPurchaseCostLine,
             ProviderChartSettings::kCostColour);
    auto* rule = new QFrame(body);
    rule->setFixedHeight(1);
    rule->setProperty("rule", true);
    column->addWidget(rule);

    column->addWidget(purchaseui::boldLabel(QStringLiteral("نوع نمودار:"), body));
    auto* chips = new QHBoxLayout;
    for (const TypeChip& chip : kTypeChips) {
        auto* button = new QPushButton(QString::fromUtf8(chip.caption), body);
        button->setObjectName(QStringLiteral("chartType_") + QLatin1String(chip.key));
        // Copied into strings that the handlers keep by value, since they run long after the loop
        // has ended.
        const QString key = QLatin1String(chip.key);
        const QString icon = QLatin1String(chip.icon);
        connect(button, &QPushButton::clicked, button,
                [change, key] { change([&](ProviderChartSettings& s) { s.chartType = key; }); });
        rebuilders->append([self, button, key, icon] {
            if (!self)
                return;
            // Exactly the button whose key equals chartType is drawn in the chart colour with
            // white text; the others are grey. A click restyles all of them, so the old choice
            // loses its mark without being tracked.
            const bool on = self->_settings.chartType == key;
            const QColor colour = QColor::fromRgba(self->_settings.chartColor);
            const QColor fore = on ? QColor(Qt::white) : QColor(0x1F, 0x29, 0x37);
            button->setIcon(materialIcon(icon, IconStyle::Round, 18, fore));
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 16px; "
                               "padding: 6px 12px; border: none; }")
                    .arg(on ? colour.name() : QStringLiteral("#E5E7EB"), fore.name()));
        });
        chips->addWidget(button);
    }
    column->addLayout(chips);

    column->addWidget(purchaseui::boldLabel(QStringLiteral("رنگ قالب نمودار (پایه):"), body));
    auto* dots = new QHBoxLayout;
    for (quint32 argb : kColourDots) {
        auto* dot = new QToolButton(body);
        // The value is written as eight hex digits in lower case, so 0xFF2563EB gives
        // colour_ff2563eb.
        dot->setObjectName(QStringLiteral("colour_%1").arg(argb, 8, 16, QLatin1Char('0')));
        dot->setFixedSize(32, 32);
        connect(dot, &QToolButton::clicked, dot,
                [change, argb] { change([&](ProviderChartSettings& s) { s.chartColor = argb; }); });
        rebuilders->append([self, dot, argb] {
            if (!self)
                return;
            const bool on = self->_settings.chartColor == argb;
            // Selection shows in the border alone: thicker and dark for the chosen dot, thinner
            // and white for the others. The fill is always the dot's own colour.
            dot->setStyleSheet(
                QStringLiteral("QToolButton { background: %1; border-radius: 16px; "
                               "border: %2px solid %3; }")
                    .arg(QColor::fromRgba(argb).name(), on ? "2.5" : "1.5",
                         on ? QStringLiteral("#111827") : QStringLiteral("#FFFFFF")));
        });
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    column->addLayout(dots);

    // Works like addCheck, but without a fixed colour, so these boxes all change with the base
    // colour.
    auto addSwitch = [&](const QString& text, bool ProviderChartSettings::*member) {
        auto* box = new QCheckBox(text, body);
        box->setChecked(_settings.*member);
        connect(box, &QCheckBox::toggled, box, [change, member](bool on) {
            change([&](ProviderChartSettings& s) { s.*member = on; });
        });
        rebuilders->append([self, box] {
            if (!self)
                return;
            box->setStyleSheet(
                QStringLiteral("QCheckBox::indicator:checked { background: %1; border-radius: "
                               "7px; }")
                    .arg(QColor::fromRgba(self->_settings.chartColor).name()));
        });
        column->addWidget(box);
    };
    addSwitch(QStringLiteral("نمایش خطوط راهنما (Gridlines)"),
              &ProviderChartSettings::showGridLines);
    addSwitch(QStringLiteral("نمایش نشانگر نقاط (Markers)"), &ProviderChartSettings::showMarkers);
    addSwitch(QStringLiteral("نمایش راهنمای لمس (Tooltip)"), &ProviderChartSettings::showTooltips);
    addSwitch(QStringLiteral("فعال بودن انیمیشن شروع"), &ProviderChartSettings::enableAnimation);
    column->addStretch(1);
    // Gives the controls their first look. It must follow the last append, because a control added
    // later would stay unstyled until the next change.
    restyleAll();

    view->setObjectName(QStringLiteral("providerChartSettings"));
    // The sheet takes 58 percent of the window, which is 464 px of 800. What does not fit can be
    // reached through the scroll area.
    BottomSheetOptions options;
    if (window())
        options.height = window()->height() * 0.58;
    // The close callback is empty because changeSettings has already applied and saved each change
    // when it was made.
    customModalBottomSheet(this, view, {}, options);
}
