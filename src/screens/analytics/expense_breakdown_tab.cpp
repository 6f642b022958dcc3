/*
 * Shows a period's expenses by group, or a message with a button when there are none. The
 * constructor builds the message as page 0 and the scrolled column as page 1; showStatement picks
 * the page, adds cards from _groupCard when it runs short, and rewrites them in the statement's
 * order. The button only emits addExpenseRequested, so recording an expense is left to the
 * listener.
 */
#include "screens/analytics/expense_breakdown_tab.h"

#include "screens/components/dashboard_parts.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using dashboard::amount;
using dashboard::label;

}  // namespace

ExpenseBreakdownTab::ExpenseBreakdownTab(QWidget* parent) : QStackedWidget(parent) {
    auto* box = new QWidget(this);
    auto* l = new QVBoxLayout(box);
    l->addStretch(1);
    auto* none = label(
        QStringLiteral("هیچ هزینه‌ای برای این دوره ثبت نشده است."),
        14, true, box);
    none->setAlignment(Qt::AlignCenter);
    l->addWidget(none);
    auto* add = new QPushButton(QStringLiteral("ثبت هزینه جدید"), box);
    connect(add, &QPushButton::clicked, this, &ExpenseBreakdownTab::addExpenseRequested);
    l->addWidget(add, 0, Qt::AlignCenter);
    l->addStretch(1);
    addWidget(box);

    _content = new QWidget;
    _column = new QVBoxLayout(_content);
    QFrame* total = dashboard::card(_content);
    auto* tl = new QVBoxLayout(total);
    tl->addWidget(
        label(QStringLiteral("مجموع کل هزینه‌های عملیاتی دوره"), 15,
              true, total));
    tl->addWidget(label(
        QStringLiteral(
            "شامل هزینه‌های عمومی فروشگاه و حقوق پرداختی پرسنل"),
        11, false, total));
    _total = label(QString(), 20, true, total);
    tl->addWidget(_total);
    _column->addWidget(total);
    // Must stay the last item of the column, because showStatement places new cards by counting
    // back from it.
    _column->addStretch(1);
    addWidget(dashboard::scrolling(_content, this));
}

// Builds a card with blank texts and outside any layout; showStatement puts it in the column and
// fills it.
ExpenseBreakdownTab::GroupCard ExpenseBreakdownTab::_groupCard() {
    GroupCard card;
    card.frame = dashboard::card(_content);
    auto* l = new QVBoxLayout(card.frame);
    auto* head = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    card.name = label(QString(), 14, true, card.frame);
    names->addWidget(card.name);
    card.count = label(QString(), 11, false, card.frame);
    names->addWidget(card.count);
    head->addLayout(names, 1);
    auto* figures = new QVBoxLayout;
    card.amount = label(QString(), 14, true, card.frame);
    figures->addWidget(card.amount);
    card.share = label(QString(), 11, false, card.frame);
    figures->addWidget(card.share);
    head->addLayout(figures);
    l->addLayout(head);
    card.bar = dashboard::bar(0, AppTheme::current().colors.danger, card.frame);
    l->addWidget(card.bar);
    return card;
}

void ExpenseBreakdownTab::showStatement(const ProfitLossStatement& s) {
    // Returns with the old total and cards untouched: they are out of sight and are rewritten
    // before page 1 is shown again.
    if (s.expenseBreakdown.isEmpty()) {
        setCurrentIndex(0);
        return;
    }
    const ThemeColors& c = AppTheme::current().colors;
    _total->setText(amount(s.totalExpenses) + QStringLiteral(" تومان"));
    // The column starts with the total card and the stretch, a count of 2, so the first group goes
    // in at 1, the next at 2, each below the one before.
    while (_groups.size() < s.expenseBreakdown.size()) {
        _groups << _groupCard();
        // Before the stretch that closes the column.
        _column->insertWidget(_column->count() - 1, _groups.last().frame);
    }
    // Goes over all cards so that spare ones are hidden: after a statement with 6 groups, one with
    // 4 hides cards 4 and 5.
    for (int i = 0; i < _groups.size(); ++i) {
        const GroupCard& card = _groups.at(i);
        const bool shown = i < s.expenseBreakdown.size();
        card.frame->setVisible(shown);
        if (!shown) {
            continue;
        }
        const ExpenseCategoryItem& item = s.expenseBreakdown.at(i);
        card.name->setText(item.name);
        card.count->setText(QString::number(item.count) +
                            QStringLiteral(" تراکنش ثبت‌شده"));
        card.amount->setText(amount(item.amount) + QStringLiteral(" تومان"));
        card.share->setText(QStringLiteral("سهم: ") + dashboard::percentWithSign(item.percentage));
        // The percentage comes on a scale of 100 while the bar takes a fraction: 25 becomes 0.25.
        dashboard::setBar(card.bar, item.percentage / 100, c.danger);
    }
    setCurrentIndex(1);
}
