/*
 * Shows products as ranked cards, or one message when there are none. The constructor builds both
 * pages of the stack, the message at index 0 and the scrolled list at index 1, and showProducts
 * chooses between them. Cards stay in _cards in rank order: _productCard makes them with blank
 * texts, and later calls rewrite or hide them. Nearing the end of the scroll is only passed on as
 * nearEnd; whoever listens loads more and calls showProducts again.
 */
#include "screens/analytics/best_sellers_tab.h"

#include "screens/components/dashboard_parts.h"
#include "theme/amount_colour.h"
#include "theme/app_theme.h"
#include "util/json_number.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using dashboard::amount;
using dashboard::label;
using dashboard::percent;

}  // namespace

BestSellersTab::BestSellersTab(QWidget* parent) : QStackedWidget(parent) {
    auto* none =
        label(QStringLiteral("هیچ محصولی در این بازه زمانی به فروش نرسیده است"), 14, true, this);
    none->setAlignment(Qt::AlignCenter);
    addWidget(none);

    _content = new QWidget;
    auto* column = new QVBoxLayout(_content);
    QFrame* heading = dashboard::card(_content);
    auto* hl = new QVBoxLayout(heading);
    hl->addWidget(
        label(QStringLiteral(
                  "۱۰ محصول ستاره و پرفروش‌ترین‌های فروشگاه"),
              15, true, heading));
    _sentence = label(QString(), 12, false, heading);
    _sentence->setWordWrap(true);
    hl->addWidget(_sentence);
    column->addWidget(heading);
    // The cards get a layout of their own, so that appending one keeps it above the loading line
    // and the closing stretch.
    _cardColumn = new QVBoxLayout;
    column->addLayout(_cardColumn);
    _loadingMore =
        label(QStringLiteral("در حال بارگذاری موارد بیشتر از دیتابیس..."), 12, false, _content);
    column->addWidget(_loadingMore);
    column->addStretch(1);
    QScrollArea* area = dashboard::scrolling(_content, this, 1200);
    dashboard::onNearEnd(area, 250, this, [this] { emit nearEnd(); });
    addWidget(area);
}

BestSellersTab::ProductCard BestSellersTab::_productCard(int position) {
    ProductCard card;
    QFrame* frame = dashboard::card(_content);
    card.frame = frame;
    auto* l = new QVBoxLayout(frame);
    auto* row = new QHBoxLayout;
    // The number is written only here, because a card keeps its place in _cards for life: position
    // 0 reads 1.
    card.rank = label(QString::number(position + 1), 13, true, frame);
    card.rank->setFixedSize(30, 30);
    card.rank->setAlignment(Qt::AlignCenter);
    row->addWidget(card.rank);
    auto* texts = new QVBoxLayout;
    card.name = label(QString(), 14, true, frame);
    texts->addWidget(card.name);
    card.figures = label(QString(), 11, false, frame);
    texts->addWidget(card.figures);
    row->addLayout(texts, 1);
    auto* figures = new QVBoxLayout;
    card.revenue = label(QString(), 13, true, frame);
    card.profit = label(QString(), 11, false, frame);
    figures->addWidget(card.revenue);
    figures->addWidget(card.profit);
    row->addLayout(figures);
    l->addLayout(row);
    card.bar = dashboard::bar(0, AppTheme::current().colors.primary, frame);
    l->addWidget(card.bar);
    return card;
}

// Expects the complete list each time, not just the newly loaded part, since card i is rewritten
// from products[i].
void BestSellersTab::showProducts(const QList<TopProductInsight>& products, AnalyticsPeriod period,
                                  bool loadingMore) {
    if (products.isEmpty()) {
        setCurrentIndex(0);
        return;
    }
    const ThemeColors& c = AppTheme::current().colors;
    _sentence->setText(QStringLiteral("این اقلام سهم اصلی فروش و سودآوری فروشگاه را در بازه ") +
                       AnalyticsService::periodLabel(period) +
                       QStringLiteral(" تشکیل می‌دهند."));
    // Shares are taken of the listed products' revenue alone, so a bar can shrink as more products
    // are loaded. Revenues of 600, 300 and 100 give 0.6, 0.3 and 0.1.
    double total = 0;
    for (const auto& p : products) {
        total += p.revenue;
    }
    while (_cards.size() < products.size()) {
        _cards << _productCard(int(_cards.size()));
        _cardColumn->addWidget(_cards.last().frame);
    }
    // Runs over the cards, not the products, so that those left from a longer list are hidden:
    // with 10 cards and 4 products, cards 4 to 9 disappear.
    for (int i = 0; i < _cards.size(); ++i) {
        const ProductCard& card = _cards.at(i);
        const bool shown = i < products.size();
        card.frame->setVisible(shown);
        if (!shown) {
            continue;
        }
        const TopProductInsight& p = products.at(i);
        const QColor medal = i == 0   ? c.warning
                             : i == 1 ? c.mutedIcon
                             : i == 2 ? c.bronze
                                      : c.primary;
        const QString rankSheet = QStringLiteral("background: %1; color: %2; border-radius: 15px;")
                                      .arg(medal.name(), c.onPrimary.name());
        // Setting a style sheet makes Qt style the label again even when the text is the same, so
        // an unchanged one is skipped.
        if (card.rank->styleSheet() != rankSheet) {
            card.rank->setStyleSheet(rankSheet);
        }
        card.name->setText(p.name);
        card.figures->setText(QStringLiteral("تعداد فروش: ") + jsonnum::realText(p.quantity) +
                              QStringLiteral(" واحد | حاشیه سود: ") + percent(p.profitMargin) +
                              QStringLiteral("٪"));
        card.revenue->setText(amount(p.revenue) + QStringLiteral(" ت"));
        dashboard::setTextColour(card.revenue, c.success);
        card.profit->setText(QStringLiteral("سود: ") + amount(p.profit) + QStringLiteral(" ت"));
        dashboard::setTextColour(card.profit, signedAmountColour(p.profit, c.primary, c));
        // A zero total would divide by zero, and a negative revenue can push a share out of range:
        // 120 and -20 total 100, so the first share of 1.2 is cut to 1.
        const double share = total > 0 ? std::clamp(p.revenue / total, 0.0, 1.0) : 0;
        // A share of zero still gets a one percent sliver, so the bar never looks missing.
        dashboard::setBar(card.bar, share > 0 ? share : 0.01, c.primary);
    }
    _loadingMore->setVisible(loadingMore);
    setCurrentIndex(1);
}
