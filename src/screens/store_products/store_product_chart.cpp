/*
 * Reads one product's sales and purchases in the background and shows them as summary cards, a
 * date filter, a line chart and a list that grows while scrolling. _load() stores the full result
 * in _all. _applyFilter() derives _sales, _purchases and _points from it, and every figure, chart
 * point and card is taken from those three. _rebuild() then replaces the whole scrolled body,
 * while _rebuildList() refills only the transaction list. Date, tab and theme changes come back
 * through _rebuild(), so pointers to widgets inside the body are valid only until the next one.
 */
#include "screens/store_products/store_product_chart.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/chart_area_fill.h"
#include "components/jalali_date_picker.h"
#include "db/db.h"
#include "platform/clock.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "db/product_store.h"
#include "util/worker_result.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplineSeries>
#include <QStackedWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace product_chart;

namespace {

QLabel* boldLabel(const QString& text, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}

// The selector names the object, so the border and background stay on the frame itself and are not
// inherited by the labels inside it. HexArgb keeps the alpha of the theme colours.
QString panelStyle(const ThemeColors& c) {
    return QStringLiteral(
               "QFrame#panel { background: %1; border: 1px solid %2; border-radius: 16px; }")
        .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb));
}

// The colours are read once, at creation. A panel follows a theme change only because _rebuild()
// makes it anew.
QFrame* panel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("panel"));
    frame->setStyleSheet(panelStyle(AppTheme::current().colors));
    return frame;
}

}  // namespace

// The lower bound handed to the date picker by _pickDate().
QDate StoreProductChart::firstSelectable() {
    return JalaliDatePicker::fromJalali(1380, 1, 1);
}

// The upper bound is the first day of month 12, not its last, so the rest of that month lies
// outside the range.
QDate StoreProductChart::lastSelectable() {
    return JalaliDatePicker::fromJalali(1450, 12, 1);
}

// Delegates to the reader constructor. The lambda holds `db` by reference and is called once, from
// _load() during construction.
StoreProductChart::StoreProductChart(DB& db, qint64 productId, QWidget* parent)
    : StoreProductChart(
          productId, [&db](qint64 id) { return ProductStore(db).getProductTradeAsync(id); },
          parent) {}

// Takes the trade reader as a parameter, so the widget can be filled without a database. The page
// frame is built here once; the scrolled body is made only when a result arrives.
StoreProductChart::StoreProductChart(qint64 productId, TradeReader reader, QWidget* parent)
    : QWidget(parent), _productId(productId) {
    setLayoutDirection(Qt::RightToLeft);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("chartHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    auto* back = new QPushButton(header);
    back->setFlat(true);
    back->setFixedSize(40, 40);
    connect(back, &QPushButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    headerLayout->addWidget(back);
    auto* titles = new QVBoxLayout();
    _title = boldLabel(QStringLiteral("گزارش خرید و فروش کالا"), 18, header);
    auto* idBadge = new QLabel(QStringLiteral("شناسه کالا: ") + QString::number(productId), header);
    idBadge->setObjectName(QStringLiteral("idBadge"));
    titles->addWidget(_title);
    titles->addWidget(idBadge, 0, Qt::AlignLeading);
    headerLayout->addLayout(titles, 1);
    root->addWidget(header);
    // The header is restyled in place, but the cards and the chart take their colours when they
    // are created, so they have to be rebuilt. While loading there is no body to recolour.
    AppTheme::whenApplied(this, [header, back, idBadge, this](const ThemeColors& c) {
        header->setStyleSheet(
            QStringLiteral("QFrame#chartHeader { background: %1; } QLabel { color: %2; }")
                .arg(c.primary.name(QColor::HexArgb), c.onPrimary.name(QColor::HexArgb)));
        idBadge->setStyleSheet(
            QStringLiteral("background: rgba(255,255,255,40); border-radius: 8px; "
                           "padding: 2px 8px; color: %1;")
                .arg(c.onPrimary.name(QColor::HexArgb)));
        back->setIcon(
            materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24, c.onPrimary));
        if (!_loading) {
            _rebuild();
        }
    });

    _stack = new QStackedWidget(this);
    auto* loadingLabel = new QLabel(QStringLiteral("در حال بارگذاری..."), _stack);
    loadingLabel->setAlignment(Qt::AlignCenter);
    // Page 0 of the stack is the loading text and page 1, added below, is the scroll area. _load()
    // and _rebuild() switch between them by these indexes, so the order of the two calls matters.
    _stack->addWidget(loadingLabel);
    _scroll = new QScrollArea(_stack);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _stack->addWidget(_scroll);
    // More cards are added once the view is within 200 px of the end: with a maximum of 1000, from
    // 800 on. This keeps the user from reaching the bottom before the next batch is there.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!_loading && value >= _scroll->verticalScrollBar()->maximum() - 200) {
            showMore();
        }
    });
    root->addWidget(_stack, 1);

    // Loading starts last because its result callback uses _title, _stack and _scroll.
    _load(std::move(reader));
}

// The sheet gets 86% of the window's height, so a 1000 px window gives 860. Without a context or a
// window the height keeps the default of BottomSheetOptions.
void StoreProductChart::open(DB& db, QWidget* context, qint64 productId) {
    BottomSheetOptions options;
    if (context && context->window()) {
        options.height = context->window()->height() * 0.86;
    }
    customModalBottomSheet(context, new StoreProductChart(db, productId), {}, options);
}

void StoreProductChart::_load(TradeReader reader) {
    _loading = true;
    _stack->setCurrentIndex(0);
    // The sheet owns the wait: when the sheet closes first, the result goes with it.
    workerresult::onResult(this, reader(_productId),
                           [this](const ReadResult<ProductStore::ProductTrade>& result) {
                               // A failed read leaves _name and _all as they were, yet
                               // _applyFilter() still runs, so the loading page gives way to the
                               // report in either case.
                               if (result.ok) {
                                   _name = result.value.name;
                                   _all = entriesOf(result.value);
                               }
                               // The general title from the constructor stays when the product has
                               // no name.
                               if (!_name.isEmpty()) {
                                   _title->setText(_name);
                               }
                               _applyFilter();
                           });
}

namespace {

// The pointer to member lets one loop add up either totals or counts. An empty list gives 0.
double sum(const QList<Entry>& entries, double Entry::*field) {
    double total = 0;
    for (const auto& e : entries) {
        total += e.*field;
    }
    return total;
}

}  // namespace

// The four totals run over the filtered lists, not _all, and include entries whose cards have not
// been revealed yet. They therefore change with the date filter but not with scrolling.
double StoreProductChart::totalSalesAmount() const {
    return sum(_sales, &Entry::total);
}

double StoreProductChart::totalCostsAmount() const {
    return sum(_purchases, &Entry::total);
}

double StoreProductChart::totalSalesCount() const {
    return sum(_sales, &Entry::count);
}

double StoreProductChart::totalCostsCount() const {
    return sum(_purchases, &Entry::count);
}

// The visible counters grow in whole steps and may pass the end of the list, so they are capped
// here: a counter of 40 over 25 sales gives 25. The casts give std::min two arguments of the same
// type.
int StoreProductChart::shownCards() const {
    return _salesTab ? std::min(_visibleSales, int(_sales.size()))
                     : std::min(_visiblePurchases, int(_purchases.size()));
}

// Keeps the range in order by moving the other end along. With an end of the 5th, choosing the
// 10th as start sets both to the 10th, so the range never becomes inverted.
void StoreProductChart::setFromDate(const QDate& date) {
    _from = date;
    if (_to && *_to < date) {
        _to = date;
    }
    _applyFilter();
}

// The mirror of setFromDate(): an end before the current start pulls the start back to the same
// date.
void StoreProductChart::setToDate(const QDate& date) {
    _to = date;
    if (_from && *_from > date) {
        _from = date;
    }
    _applyFilter();
}

void StoreProductChart::clearFilter() {
    _from.reset();
    _to.reset();
    _applyFilter();
}

// Each tab keeps its own visible counter, so switching back shows as many cards as before. During
// loading only the choice is stored, and the first _rebuild() picks it up.
void StoreProductChart::selectTab(bool sales) {
    _salesTab = sales;
    if (!_loading) {
        _rebuild();
    }
}

// Raises the counter of the current tab by one step and refills only the list, leaving the summary
// and the chart alone. It returns early once everything is shown, so further scrolling at the end
// costs no rebuild.
void StoreProductChart::showMore() {
    if (_salesTab) {
        if (_visibleSales >= _sales.size())
            return;
        _visibleSales += kStep;
    } else {
        if (_visiblePurchases >= _purchases.size())
            return;
        _visiblePurchases += kStep;
    }
    _rebuildList();
}

// Recomputes everything that depends on the date range, always from _all, so widening or clearing
// the range brings entries back without another read. Both counters return to the first step
// because the lists they count have changed.
void StoreProductChart::_applyFilter() {
    _sales = inRange(_all.sales, _from, _to);
    _purchases = inRange(_all.purchases, _from, _to);
    _visibleSales = kStep;
    _visiblePurchases = kStep;
    // The points are built from the lists filtered just above, so this has to follow them.
    _points = points(_sales, _purchases);
    _loading = false;
    _rebuild();
}

QWidget* StoreProductChart::_metricCard(const QString& title, const QString& amount,
                                        const QString& caption, const QColor& colour,
                                        const QString& icon) {
    // The card is a child of _cards, so _rebuild() has to create the new body before it calls
    // this.
    auto* card = panel(_cards);
    auto* layout = new QVBoxLayout(card);
    auto* top = new QHBoxLayout();
    auto* iconLabel = new QLabel(card);
    iconLabel->setPixmap(materialPixmap(icon, IconStyle::Round, 22, colour));
    top->addWidget(iconLabel);
    auto* titleLabel = boldLabel(title, 14, card);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    top->addWidget(titleLabel, 1);
    layout->addLayout(top);
    auto* amountLabel = boldLabel(amount, 20, card);
    amountLabel->setObjectName(QStringLiteral("metricAmount"));
    layout->addWidget(amountLabel);
    auto* captionLabel = new QLabel(caption, card);
    captionLabel->setObjectName(QStringLiteral("metricCaption"));
    layout->addWidget(captionLabel);
    return card;
}

// Sales and purchases share one layout and differ in colour, arrow and wording. The total is the
// entry's own figure and is not worked out again from price and count.
QWidget* StoreProductChart::_transactionCard(const Entry& entry, bool sale) {
    const ThemeColors& c = AppTheme::current().colors;
    const QColor colour = sale ? c.primary : c.success;
    auto* card = new QFrame(_cards);
    card->setObjectName(QStringLiteral("panel"));
    card->setStyleSheet(QStringLiteral("QFrame#panel { background: %1; border: 1px solid %2; "
                                       "border-right: 4px solid %3; border-radius: 12px; }")
                            .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb),
                                 colour.name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(card);
    auto* icon = new QLabel(card);
    icon->setPixmap(
        materialPixmap(sale ? QStringLiteral("north_east") : QStringLiteral("south_west"),
                       IconStyle::Round, 22, colour));
    layout->addWidget(icon);
    auto* middle = new QVBoxLayout();
    auto* chips = new QHBoxLayout();
    chips->addWidget(new QLabel(entry.jalali, card));
    chips->addWidget(new QLabel(QStringLiteral("تعداد: ") + countLabel(entry.count), card));
    chips->addStretch(1);
    middle->addLayout(chips);
    middle->addWidget(
        new QLabel((sale ? QStringLiteral("قیمت پایه") : QStringLiteral("قیمت خرید")) +
                       QStringLiteral(": ") + product_chart::money(entry.price),
                   card));
    layout->addLayout(middle, 1);
    auto* end = new QVBoxLayout();
    auto* total = boldLabel(product_chart::money(entry.total), 15, card);
    total->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    end->addWidget(total);
    end->addWidget(
        new QLabel(sale ? QStringLiteral("تراکنش فروش") : QStringLiteral("تراکنش خرید"), card));
    layout->addLayout(end);
    return card;
}

// The picker opens on the date already set for that end, or on today when there is none.
void StoreProductChart::_pickDate(bool from) {
    const std::optional<QDate> current = from ? _from : _to;
    showJalaliDatePicker(this, current.value_or(Clock::system().now().date()), firstSelectable(),
                         lastSelectable(),
                         [sheet = QPointer<StoreProductChart>(this), from](std::optional<QDate> d) {
                             if (!sheet || !d) {
                                 return;  // cancelled: nothing changes
                             }
                             from ? sheet->setFromDate(*d) : sheet->setToDate(*d);
                         });
}

// Builds a complete new body and then swaps it in. The member pointers to buttons, chart and list
// are all reassigned on the way, since the old widgets are deleted with the old body.
void StoreProductChart::_rebuild() {
    const ThemeColors& c = AppTheme::current().colors;
    // Read before the swap, because replacing the scrolled widget can move the bar.
    const int scrollValue = _scroll->verticalScrollBar()->value();
    // Created without a parent; _scroll takes ownership in setWidget() below.
    _cards = new QWidget();
    auto* layout = new QVBoxLayout(_cards);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    // Summary cards.
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    grid->addWidget(_metricCard(QStringLiteral("فروش کل"), product_chart::money(totalSalesAmount()),
                                countLabel(totalSalesCount()) + QStringLiteral(" عدد فروش"),
                                c.primary, QStringLiteral("shopping_cart")),
                    0, 0);
    grid->addWidget(_metricCard(QStringLiteral("خرید کل"), product_chart::money(totalCostsAmount()),
                                countLabel(totalCostsCount()) + QStringLiteral(" عدد خرید"),
                                c.success, QStringLiteral("inventory_2")),
                    0, 1);
    // The sign picks the title, colour and icon, and the amount is shown without it. Sales of 300
    // against purchases of 500 give d = -200, shown as a loss of 200. A difference of 0 counts as
    // profit.
    const double d = totalSalesAmount() - totalCostsAmount();
    grid->addWidget(
        _metricCard(d >= 0 ? QStringLiteral("سود خالص") : QStringLiteral("زیان خالص"),
                    product_chart::money(std::abs(d)),
                    QString::number(_sales.size()) + QStringLiteral(" فروش، ") +
                        QString::number(_purchases.size()) + QStringLiteral(" خرید"),
                    d >= 0 ? c.success : c.danger,
                    d >= 0 ? QStringLiteral("show_chart") : QStringLiteral("trending_down")),
        1, 0, 1, 2);
    layout->addLayout(grid);

    // Filter panel.
    auto* filter = panel(_cards);
    auto* filterLayout = new QVBoxLayout(filter);
    filterLayout->addWidget(boldLabel(QStringLiteral("فیلتر بازه زمانی"), 15, filter));
    filterLayout->addWidget(
        new QLabel(QStringLiteral("گزارش را بر اساس تاریخ خرید و فروش محدود کنید"), filter));
    auto* capsules = new QHBoxLayout();
    _fromButton = new QPushButton(
        _from ? QStringLiteral("✓ ") + formatJalali(*_from) : QStringLiteral("از تاریخ"), filter);
    _toButton = new QPushButton(
        _to ? QStringLiteral("✓ ") + formatJalali(*_to) : QStringLiteral("تا تاریخ"), filter);
    for (auto [button, set] :
         {std::pair{_fromButton, _from.has_value()}, std::pair{_toButton, _to.has_value()}}) {
        // An end that is set keeps the filled button look and shows its date with a tick; an unset
        // end is outlined.
        if (!set) {
            button->setProperty("variant", QStringLiteral("outlined"));
        }
        capsules->addWidget(button);
    }
    connect(_fromButton, &QPushButton::clicked, this, [this] { _pickDate(true); });
    connect(_toButton, &QPushButton::clicked, this, [this] { _pickDate(false); });
    filterLayout->addLayout(capsules);
    // Reset first, so that without a filter the member doesn't keep pointing at a button of the
    // old body.
    _clearButton = nullptr;
    if (_from || _to) {
        _clearButton = new QPushButton(QStringLiteral("پاک کردن فیلترها"), filter);
        _clearButton->setProperty("variant", QStringLiteral("text"));
        connect(_clearButton, &QPushButton::clicked, this, &StoreProductChart::clearFilter);
        filterLayout->addWidget(_clearButton, 0, Qt::AlignLeading);
    }
    layout->addWidget(filter);

    // Chart panel.
    auto* chartPanel = panel(_cards);
    auto* chartLayout = new QVBoxLayout(chartPanel);
    chartLayout->addWidget(boldLabel(QStringLiteral("نمودار خرید و فروش"), 15, chartPanel));
    _chartSubtitle = new QLabel(
        _points.isEmpty()
            ? QStringLiteral("برای این بازه داده‌ای وجود ندارد")
            : QString::number(_points.size()) + QStringLiteral(" روز دارای تراکنش"),
        chartPanel);
    chartLayout->addWidget(_chartSubtitle);
    // Stays null when there are no points, as the chart is then replaced by a label of the same
    // 238 px height and the page doesn't jump.
    _chartView = nullptr;
    if (_points.isEmpty()) {
        auto* none = new QLabel(
            QStringLiteral("داده‌ای برای نمایش نمودار وجود ندارد"),
            chartPanel);
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(238);
        chartLayout->addWidget(none);
    } else {
        // _rebuildChart() leaves a parentless view in _chartView, which is given to the panel
        // right after.
        _rebuildChart();
        _chartView->setParent(chartPanel);
        chartLayout->addWidget(_chartView);
    }
    layout->addWidget(chartPanel);

    // Tabs.
    auto* tabs = new QHBoxLayout();
    _salesTabButton = new QPushButton(QStringLiteral("تاریخچه فروش‌ها"), _cards);
    _purchasesTabButton = new QPushButton(QStringLiteral("تاریخچه خریدها"), _cards);
    (_salesTab ? _purchasesTabButton : _salesTabButton)
        ->setProperty("variant", QStringLiteral("outlined"));
    connect(_salesTabButton, &QPushButton::clicked, this, [this] { selectTab(true); });
    connect(_purchasesTabButton, &QPushButton::clicked, this, [this] { selectTab(false); });
    tabs->addWidget(_salesTabButton);
    tabs->addWidget(_purchasesTabButton);
    layout->addLayout(tabs);

    // A fresh layout has to be in place before _rebuildList(), which empties and fills whatever
    // _listLayout points to.
    _listLayout = new QVBoxLayout();
    _listLayout->setSpacing(8);
    layout->addLayout(_listLayout);
    layout->addStretch(1);
    _rebuildList();

    _scroll->setWidget(_cards);  // the old body goes
    // Puts the reader back where they were, so a filter or tab change doesn't jump to the top. The
    // scroll bar clamps a value beyond its range.
    _scroll->verticalScrollBar()->setValue(scrollValue);
    _stack->setCurrentIndex(1);
}

// Builds the chart from _points, which must not be empty, and leaves the finished view in
// _chartView.
void StoreProductChart::_rebuildChart() {
    const ThemeColors& c = AppTheme::current().colors;
    auto* chart = new QChart();
    // Axis figures grouped by thousands with ASCII digits, as every amount is written.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setLabelColor(c.bodyLarge);
    auto* sales = new QSplineSeries();
    sales->setName(QStringLiteral("فروش"));
    auto* costs = new QSplineSeries();
    costs->setName(QStringLiteral("خرید"));
    for (int i = 0; i < _points.size(); ++i) {
        // The x value is the index of the point, not its date, so days without a transaction take
        // no room and the points are evenly spaced.
        sales->append(i, _points.at(i).sales);
        costs->append(i, _points.at(i).costs);
    }
    // Each line fills from its colour down to nearly nothing at the axis, beneath both lines.
    for (auto [series, colour] : {std::pair{sales, c.primary}, std::pair{costs, c.success}}) {
        addGradientArea(chart, series->points(), colour);
    }
    for (auto [series, colour] : {std::pair{sales, c.primary}, std::pair{costs, c.success}}) {
        series->setPen(QPen(colour, 2.5));
        series->setPointsVisible(true);
        series->setColor(colour);
        chart->addSeries(series);
        connect(series, &QXYSeries::clicked, this, [this, series](const QPointF& point) {
            // A click can land anywhere along the curve, so x is rounded to the nearest point: 2.4
            // reads point 2. The tooltip then shows that day's stored amount, not the height of
            // the smoothed line.
            const int i = qRound(point.x());
            if (i < 0 || i >= _points.size())
                return;
            // The series is recognised by its name, so this text has to match the one given to
            // setName() above.
            const double y = series->name() == QStringLiteral("فروش") ? _points.at(i).sales
                                                                      : _points.at(i).costs;
            QToolTip::showText(QCursor::pos(), _points.at(i).label + QStringLiteral(" : ") +
                                                   product_chart::money(y));
        });
    }
    auto* x = new QCategoryAxis();
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Only every n-th point gets a label, to keep them from overlapping: an interval of 3 labels
    // points 0, 3, 6 and so on. It has to be at least 1, or the loop below would not advance.
    const int every = labelInterval(int(_points.size()));
    for (int i = 0; i < _points.size(); i += every) {
        // QCategoryAxis does not accept the same label twice. Appending i zero-width spaces makes
        // each one distinct without any visible change, so equal day labels are all kept.
        x->append(_points.at(i).label + QString(i, QChar(0x200B)), i);
    }
    // Half a step of room on either side keeps the end points off the edges: 5 points give -0.5 to
    // 4.5. It also gives a single point a range that is not empty.
    x->setRange(-0.5, _points.size() - 0.5);
    x->setLabelsAngle(-45);
    x->setGridLineVisible(false);
    x->setLabelsColor(c.bodyMedium);
    auto* y = new QValueAxis();
    double largest = 0;
    for (const auto& p : _points) largest = std::max({largest, p.sales, p.costs});
    const double interval = yAxisInterval(_points);
    // Ticks fall on multiples of the interval counted from 0, rather than dividing the range into
    // a fixed number of parts.
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(interval);
    // The top is rounded up to a whole interval: with an interval of 500 and a largest value of
    // 1200 it is 1500. When all amounts are 0 the interval itself is the top, so the axis keeps
    // some height.
    y->setRange(0, std::max(interval, std::ceil(largest / interval) * interval));
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setLabelsColor(c.bodyMedium);
    // In a chart this short Qt cuts the amounts to "..." though they fit beside the axis.
    y->setTruncateLabels(false);
    QPen grid(c.divider);
    grid.setStyle(Qt::DashLine);
    y->setGridLinePen(grid);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Attaching works only once the axes and the series belong to the chart. Going through
    // chart->series() also covers any series addGradientArea() put there, so the fills share the
    // scale of the lines.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // The view takes ownership of the chart, and with it the series and axes.
    _chartView = new QChartView(chart);
    _chartView->setRenderHint(QPainter::Antialiasing);
    _chartView->setFixedHeight(238);
    // The axes read left to right (dates and amounts); mirrored, the amounts lose their room.
    _chartView->setLayoutDirection(Qt::LeftToRight);
    _chartView->setStyleSheet(QStringLiteral("background: transparent;"));
}

// Empties the list and creates the cards of the current tab again, up to the visible count. It
// runs both on a new, empty layout from _rebuild() and on a filled one from showMore().
void StoreProductChart::_rebuildList() {
    while (QLayoutItem* item = _listLayout->takeAt(0)) {
        // Deleting a layout item does not delete the widget it holds, so the card is deleted
        // separately, before its item.
        delete item->widget();
        delete item;
    }
    const QList<Entry>& entries = _salesTab ? _sales : _purchases;
    // The empty notice depends on the filtered list, so it also appears when the chosen dates
    // leave no entries for this tab.
    if (entries.isEmpty()) {
        auto* empty = panel(_cards);
        auto* l = new QVBoxLayout(empty);
        auto* icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(materialPixmap(QStringLiteral("inbox"), IconStyle::Outlined, 40,
                                       AppTheme::current().colors.mutedIcon));
        l->addWidget(icon);
        auto* text = new QLabel(_salesTab ? QStringLiteral("هیچ تراکنش فروشی ثبت نشده است")
                                          : QStringLiteral("هیچ تراکنش خریدی ثبت نشده است"),
                                empty);
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        _listLayout->addWidget(empty);
        return;
    }
    const int shown = shownCards();
    for (int i = 0; i < shown; ++i) {
        _listLayout->addWidget(_transactionCard(entries.at(i), _salesTab));
    }
}
