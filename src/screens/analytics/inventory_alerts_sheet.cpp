/*
 * Builds the stock-alerts sheet and the tile that shows one alert. The constructor lays out the
 * filter cards, the search field and the scrolling list, then starts a load that reads the counts
 * and the first page side by side. Scrolling near the end appends further pages to the loaded
 * items, while a tapped card or a typed search only narrows what is already loaded. Each of these
 * paths ends in one render function, which derives the whole view from the state fields, so a
 * change of state shows only after a render.
 */
#include "screens/analytics/inventory_alerts_sheet.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "screens/components/dashboard_parts.h"
#include "util/money_text.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/worker_result.h"

#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The return after the switch covers a value outside the three cases, which gets the danger tone.
QColor toneOf(AlertSeverity severity, const ThemeColors& c) {
    switch (severity) {
        case AlertSeverity::critical:
            return c.danger;
        case AlertSeverity::warning:
            return c.warning;
        case AlertSeverity::expired:
            return c.primary;
    }
    return c.danger;
}

// These keys are compared with the current filter, so they must stay the same strings as those the
// constructor gives the cards. "all" is not among them: it is the filter value that switches the
// severity test off.
QString severityKey(AlertSeverity severity) {
    switch (severity) {
        case AlertSeverity::critical:
            return QStringLiteral("critical");
        case AlertSeverity::warning:
            return QStringLiteral("warning");
        case AlertSeverity::expired:
            return QStringLiteral("expired");
    }
    // A severity outside the three cases matches no card's key, so its item shows only while the
    // filter is "all".
    return {};
}

}  // namespace

namespace alertview {

QWidget* tile(const InventoryAlertItem& item, QWidget* parent) {
    // The colours are read once, as the tile is made. Unlike the sheet's head icon, a tile does
    // not follow a later theme change by itself; it takes the new colours when it is next built.
    const ThemeColors& c = AppTheme::current().colors;
    const QColor tone = toneOf(item.severity, c);
    QFrame* frame = dashboard::card(parent);
    auto* row = new QHBoxLayout(frame);
    auto* icon = new QLabel(frame);
    // The last branch serves every severity that is neither critical nor warning, here and for the
    // badge text below, so a new severity would be shown as expiring until it gets a branch of its
    // own.
    const QString iconName = item.severity == AlertSeverity::critical ? QStringLiteral("error")
                             : item.severity == AlertSeverity::warning
                                 ? QStringLiteral("warning")
                                 : QStringLiteral("event_busy");
    icon->setPixmap(materialIcon(iconName, IconStyle::Outlined, 24, tone).pixmap(24, 24));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(dashboard::label(item.name, 14, true, frame), 1);
    const QString badgeText = item.severity == AlertSeverity::critical ? QStringLiteral("ناموجود")
                              : item.severity == AlertSeverity::warning
                                  ? QStringLiteral("کسری موجودی")
                                  : QStringLiteral("نزدیک انقضا");
    auto* badge = dashboard::label(badgeText, 11, true, frame);
    // One arg() call fills both %1 marks, so the text and the border share the tone.
    badge->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; "
                                        "padding: 1px 6px;")
                             .arg(tone.name()));
    head->addWidget(badge);
    texts->addLayout(head);
    auto* stock = dashboard::label(
        QStringLiteral("موجودی فعلی: ") + moneytext::quantity(item.count) + u' ' + item.unit, 12,
        true, frame);
    stock->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    texts->addWidget(stock);
    texts->addWidget(dashboard::label(QStringLiteral("قیمت فروش: ") +
                                          dashboard::amount(double(item.price)) +
                                          QStringLiteral(" تومان"),
                                      11, false, frame));
    row->addLayout(texts, 1);
    return frame;
}

}  // namespace alertview

// The load comes last because it renders at once, and rendering uses the cards, the search field,
// the scroll area and the list layout.
InventoryAlertsSheet::InventoryAlertsSheet(QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 12);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    AppTheme::whenApplied(icon, [icon](const ThemeColors& c) {
        icon->setPixmap(materialIcon(QStringLiteral("notification_important"), IconStyle::Outlined,
                                     26, c.danger)
                            .pixmap(26, 26));
    });
    head->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->addWidget(
        dashboard::label(QStringLiteral("هشدارهای هوشمند موجودی انبار"), 17, true, this));
    titles->addWidget(dashboard::label(
        QStringLiteral("کالاهای ناموجود، در آستانه اتمام یا نزدیک به انقضا"), 12, false, this));
    head->addLayout(titles, 1);
    auto* close = dashboard::iconButton(QStringLiteral("close"), QStringLiteral("بستن"), this);
    connect(close, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    head->addWidget(close);
    layout->addLayout(head);

    auto* cards = new QHBoxLayout;
    // The order here is a contract with _render(), which matches cards to counts and labels by
    // index: critical, warning, expired. The key is also stored as a property so that rendering
    // can tell which card is the chosen one.
    for (const QString& key :
         {QStringLiteral("critical"), QStringLiteral("warning"), QStringLiteral("expired")}) {
        auto* card = dashboard::chip(QString(), this);
        card->setMinimumHeight(64);
        card->setProperty("filter", key);
        connect(card, &QPushButton::clicked, this, [this, key] { tapFilter(key); });
        _cards << card;
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);
    _search = new QLineEdit(this);
    _search->setPlaceholderText(
        QStringLiteral("جستجوی نام کالا یا دسته‌بندی..."));
    _search->setMinimumHeight(40);
    // The trimmed text is kept apart from the field, so a search of blanks alone counts as no
    // search and leaves paging on. Each change filters the loaded items again without a new read.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _searchText = text.trimmed();
        _render();
    });
    layout->addWidget(_search);
    _area = new QScrollArea(this);
    _area->setWidgetResizable(true);
    _area->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(_area);
    _list = new QVBoxLayout(body);
    dashboard::keepPreferredHeight(body);
    _area->setWidget(body);
    // Scrolling may ask for a page many times over; loadMore() itself turns away the calls that
    // come while a read is running or nothing is left.
    dashboard::onNearEnd(_area, 200, this, [this] { loadMore(); });
    layout->addWidget(_area, 1);
    _loadData();
}

// An item must pass both tests, while the search is met by either the name or the category, as a
// case-sensitive substring. With the filter "warning" and the search "tea", a critical "green tea"
// is dropped by the first test, and a warning item in the category "tea" stays.
QList<InventoryAlertItem> InventoryAlertsSheet::filteredItems() const {
    QList<InventoryAlertItem> out;
    for (const InventoryAlertItem& item : _items) {
        if (_filter != QLatin1String("all") && severityKey(item.severity) != _filter) {
            continue;
        }
        if (!_searchText.isEmpty() && !item.name.contains(_searchText) &&
            !item.category.contains(_searchText)) {
            continue;
        }
        out << item;
    }
    return out;
}

// Tapping the chosen card again clears the filter: from "all", two taps on the critical card give
// "critical" and then "all". The render also sets every card's checked state to match.
void InventoryAlertsSheet::tapFilter(const QString& filter) {
    _filter = _filter == filter ? QStringLiteral("all") : filter;
    _render();
}

void InventoryAlertsSheet::_loadData() {
    // Each load takes a new number, and answers carrying an older one are ignored, so a slow
    // earlier read cannot overwrite newer figures.
    const int generation = ++_generation;
    _isLoading = true;
    _hasMore = true;
    _render();
    // Both reads run side by side; the list shows once both are in.
    auto pending = std::make_shared<int>(2);
    _readFailed = false;
    // Both callbacks hold a copy of this lambda but share one counter, so whichever answer comes
    // second ends the loading, in either order. The counter is a plain int, so the callbacks must
    // run on the same thread. A full first page means there may be more: with pages of 20, 20
    // items leave paging on and 13 end it.
    auto finish = [this, generation, pending] {
        if (--*pending == 0 && generation == _generation) {
            _hasMore = _items.size() >= AnalyticsService::kAlertPageSize;
            _isLoading = false;
            _render();
        }
    };
    dashboard::onResult(this, AnalyticsService::instance().getInventoryAlertsSummary(),
                        [this, generation, finish](const auto& summary) {
                            if (generation == _generation) {
                                // The failure is accumulated, not assigned: if the summary fails
                                // and the items then arrive, the flag stays true and the sheet
                                // shows the unreadable notice.
                                _readFailed |= !summary.ok;
                                _summary = summary.value;
                            }
                            finish();
                        });
    dashboard::onResult(this, AnalyticsService::instance().getInventoryAlertItems(0),
                        [this, generation, finish](const auto& page) {
                            if (generation == _generation) {
                                _readFailed |= !page.ok;
                                _items = page.value;
                            }
                            finish();
                        });
}

// The number of loaded items is the position to read from, so with 20 loaded the next page starts
// after those 20. The card filter plays no part in the read: pages come with all severities and
// are filtered on display.
void InventoryAlertsSheet::loadMore() {
    if (_isLoadingMore || !_hasMore || _isLoading || !_searchText.isEmpty()) {
        return;
    }
    _isLoadingMore = true;
    const int generation = _generation;
    _render();
    workerresult::onResult(this,
                           AnalyticsService::instance().getInventoryAlertItems(int(_items.size())),
                           [this, generation](const ReadResult<QList<InventoryAlertItem>>& answer) {
                               // Cleared before the generation test, since an outdated answer
                               // would otherwise leave the flag set and block paging for good.
                               _isLoadingMore = false;
                               if (generation != _generation) {
                                   return;
                               }
                               // A failed page keeps the loaded items and leaves _hasMore alone,
                               // so a later scroll can ask for the same page again.
                               if (!answer.ok) {
                                   showError(this, dashboard::unreadableText(), 3);
                                   _render();
                                   return;
                               }
                               const QList<InventoryAlertItem>& page = answer.value;
                               _items.append(page);
                               // A short page marks the end. When the total is an exact multiple
                               // of the page size, the end is found by one more read that brings
                               // an empty page.
                               if (page.size() < AnalyticsService::kAlertPageSize) {
                                   _hasMore = false;
                               }
                               _render();
                           });
}

// The list is emptied and rebuilt on every call, so no tile may be kept by pointer across a
// render. The states are tested in order: loading, failed, items to show, nothing to show.
void InventoryAlertsSheet::_render() {
    const QList<qint64> counts{_summary.criticalCount, _summary.warningCount,
                               _summary.expiringCount};
    const QStringList labels{QStringLiteral("ناموجود (۰ عدد)"),
                             QStringLiteral("در آستانه اتمام (≤۵)"),
                             QStringLiteral("نزدیک انقضا (۳۰ روز)")};
    for (int i = 0; i < _cards.size(); ++i) {
        _cards[i]->setVisible(!_isLoading && !_readFailed);
        _cards[i]->setText(QString::number(counts.at(i)) + u'\n' + labels.at(i));
        _cards[i]->setChecked(_cards[i]->property("filter").toString() == _filter);
    }
    _search->setVisible(!_isLoading && !_readFailed);
    dashboard::clear(_list);
    QWidget* body = _area->widget();
    if (_isLoading) {
        _list->addWidget(dashboard::label(QStringLiteral("در حال بارگذاری..."), 13, false, body), 0,
                         Qt::AlignCenter);
    } else if (_readFailed) {
        _list->addWidget(dashboard::unreadableNotice(body), 0, Qt::AlignCenter);
    } else if (const QList<InventoryAlertItem> shown = filteredItems(); !shown.isEmpty()) {
        for (const InventoryAlertItem& item : shown) {
            _list->addWidget(alertview::tile(item, body));
        }
        if (_isLoadingMore) {
            _list->addWidget(dashboard::label(
                QStringLiteral("در حال خواندن کالاهای بیشتر از انبار..."), 12, false, body));
        }
    } else {
        _list->addWidget(dashboard::label(QStringLiteral("تمام کالاها دارای موجودی کافی هستند 🎉"),
                                          15, true, body),
                         0, Qt::AlignCenter);
        _list->addWidget(
            dashboard::label(QStringLiteral("هیچ کالای بحرانی یا ناموجودی در این فیلتر یافت نشد"),
                             12, false, body),
            0, Qt::AlignCenter);
    }
    // Takes up the spare height, so a few tiles stay together at the top.
    _list->addStretch(1);
}
