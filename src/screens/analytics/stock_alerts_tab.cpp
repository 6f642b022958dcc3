/*
 * Shows the stock's value, three alert counts and a column of alert tiles, all refreshed through
 * showAlerts(). The constructor lays out the fixed labels, and _showTiles() then brings the tile
 * column into line with the list it is given. _tiles, _tileItems and the positions in _tileColumn
 * describe the same tiles index by index and must be changed together. Nothing is loaded here:
 * scrolling close to the end only emits nearEnd().
 */
#include "screens/analytics/stock_alerts_tab.h"

#include "screens/analytics/inventory_alerts_sheet.h"
#include "screens/components/dashboard_parts.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace {

using dashboard::amount;
using dashboard::label;

// Matched by index with `values` in showAlerts().
const std::array<const char16_t*, 3> kValueNames{
    u"ارزش خرید موجودی (سرمایه):", u"ارزش فروش به نرخ روز:", u"سود بالقوه نهفته در انبار:"};
// Matched by index with `counts` in showAlerts(): critical, warning, expiring.
const std::array<const char16_t*, 3> kCountNames{
    u"کالاهای ناموجود (۰ عدد)", u"در آستانه اتمام (کمتر از ۵)", u"نزدیک به تاریخ انقضا"};

// Decides whether an existing tile may stay. A field that a tile displays but this comparison
// leaves out would keep its old text on screen after a change.
bool sameAlert(const InventoryAlertItem& a, const InventoryAlertItem& b) {
    return a.id == b.id && a.name == b.name && a.count == b.count && a.unit == b.unit &&
           a.category == b.category && a.price == b.price && a.severity == b.severity &&
           a.expiryText == b.expiryText;
}

}  // namespace

StockAlertsTab::StockAlertsTab(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    _content = new QWidget;
    // The content grows with the viewport up to 1200 pixels; on a wider one the alignment set
    // below centres it.
    _content->setMaximumWidth(1200);
    setAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(_content);
    QFrame* value = dashboard::card(_content);
    auto* vl = new QVBoxLayout(value);
    vl->addWidget(label(QStringLiteral("ارزش ریالی سرمایه در گردش انبار"), 15, true, value));
    auto* columns = new QHBoxLayout;
    for (const char16_t* name : kValueNames) {
        auto* box = new QVBoxLayout;
        box->addWidget(label(QString::fromUtf16(name), 11, false, value));
        _values << label(QString(), 15, true, value);
        box->addWidget(_values.last());
        columns->addLayout(box);
    }
    vl->addLayout(columns);
    column->addWidget(value);
    auto* counts = new QHBoxLayout;
    for (const char16_t* name : kCountNames) {
        Count count;
        count.frame = dashboard::card(_content);
        auto* l = new QVBoxLayout(count.frame);
        count.number = label(QString(), 20, true, count.frame);
        l->addWidget(count.number, 0, Qt::AlignCenter);
        l->addWidget(label(QString::fromUtf16(name), 11, false, count.frame), 0, Qt::AlignCenter);
        counts->addWidget(count.frame, 1);
        _counts << count;
    }
    column->addLayout(counts);
    auto* heading = new QHBoxLayout;
    heading->addWidget(
        label(QStringLiteral("لیست کالاهای نیازمند توجه و سفارش خرید"), 14, true, _content), 1);
    _loaded = label(QString(), 12, false, _content);
    heading->addWidget(_loaded);
    column->addLayout(heading);
    _allWell = label(QStringLiteral("وضعیت موجودی تمام کالاها عالی است!"), 14, true, _content);
    column->addWidget(_allWell, 0, Qt::AlignCenter);
    // Tiles get a layout of their own so that a tile's layout position equals its index in
    // `alerts`, unaffected by the widgets above and below.
    _tileColumn = new QVBoxLayout;
    column->addLayout(_tileColumn);
    _loadingMore =
        label(QStringLiteral("در حال بارگذاری موارد بیشتر از دیتابیس..."), 12, false, _content);
    column->addWidget(_loadingMore);
    column->addStretch(1);
    dashboard::keepPreferredHeight(_content);
    setWidget(_content);
    dashboard::onNearEnd(this, 250, this, [this] { emit nearEnd(); });
}

// `alerts` is the whole list loaded so far, not just the newest batch, because tiles beyond its
// length are removed.
void StockAlertsTab::showAlerts(const InventoryAlertsSummary& s,
                                const QList<InventoryAlertItem>& alerts, bool loadingMore) {
    const ThemeColors& c = AppTheme::current().colors;
    const std::array<money::Toman, 3> values{s.stockCostValue, s.stockSaleValue, s.potentialProfit};
    for (int i = 0; i < _values.size(); ++i) {
        _values[i]->setText(amount(values[i]) + QStringLiteral(" تومان"));
    }
    const std::array<std::pair<qint64, QColor>, 3> counts{
        {{s.criticalCount, c.danger}, {s.warningCount, c.warning}, {s.expiringCount, c.primary}}};
    for (int i = 0; i < _counts.size(); ++i) {
        const auto& [count, tone] = counts[i];
        dashboard::setCardAccent(_counts[i].frame, tone);
        _counts[i].number->setText(QString::number(count));
        dashboard::setTextColour(_counts[i].number, tone);
    }
    // Counts the alerts passed in, which can differ from the totals in the summary.
    _loaded->setText(QString::number(alerts.size()) + QStringLiteral(" کالا"));
    _allWell->setVisible(alerts.isEmpty());
    _showTiles(alerts);
    // An empty list hides the loading line, so it never appears together with the all-is-well
    // label.
    _loadingMore->setVisible(loadingMore && !alerts.isEmpty());
}

// Compares by position, not by id. With tiles A, B, C and alerts A, D, tile A is kept, B is
// replaced by D and C is removed. An alert inserted at the front therefore shifts the rest and
// rebuilds their tiles too.
void StockAlertsTab::_showTiles(const QList<InventoryAlertItem>& alerts) {
    for (int i = 0; i < alerts.size(); ++i) {
        if (i < _tiles.size() && sameAlert(_tileItems.at(i), alerts.at(i))) {
            continue;
        }
        QWidget* tile = alertview::tile(alerts.at(i), _content);
        if (i < _tiles.size()) {
            delete _tiles.at(i);  // its item leaves the layout with it
            _tiles[i] = tile;
            _tileItems[i] = alerts.at(i);
        } else {
            _tiles << tile;
            _tileItems << alerts.at(i);
        }
        // A replaced tile has already left slot i, and for an added one i is the end of the
        // column, so the tiles keep the order of `alerts`.
        _tileColumn->insertWidget(i, tile);
    }
    // Drops surplus tiles from the end, shortening both lists in step; an empty `alerts` clears
    // the column.
    while (_tiles.size() > alerts.size()) {
        delete _tiles.takeLast();
        _tileItems.removeLast();
    }
}
