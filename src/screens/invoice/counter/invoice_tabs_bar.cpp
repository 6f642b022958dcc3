/*
 * Shows the open tabs and the held invoices as one row of chips and passes clicks on to
 * CounterTabs or SyncService. A click handler does not touch the row itself: changes come back as
 * signals, which run rebuild() for the chips and _refreshOfflineBadge() for the badge. rebuild()
 * compares a text signature of the row with the one it last built, then either updates the tab
 * texts in place or makes the chips again. The other buttons are made once, in the constructor,
 * and stay.
 */
#include "screens/invoice/counter/invoice_tabs_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

#include "components/show_message.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "services/held_invoices_service.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"

namespace {

// Takes items until takeAt(0) returns null on an empty layout. The layout does not own its
// widgets, so deleting an item alone would leave its chip on screen. The widgets go through
// deleteLater() because a rebuild can be set off by a click on one of these very chips, and the
// button must outlive its own clicked signal.
void clearLayout(QHBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
}

QString chipStyle(bool active) {
    const ThemeColors& c = AppTheme::current().colors;
    return active ? QStringLiteral(
                        "QPushButton { background: %1; color: white; border-radius: 14px; "
                        "padding: 4px 10px; border: none; }")
                        .arg(cssColor(c.primary))
                  : QStringLiteral(
                        "QPushButton { background: transparent; border: 1px solid %1; "
                        "border-radius: 14px; padding: 4px 10px; color: %2; }")
                        .arg(cssColor(c.divider), cssColor(c.title));
}

// Three lines give "  3 قلم"; zero gives an empty string, so an empty invoice shows its title
// alone.
QString linesBadge(int lines) {
    return lines > 0 ? QStringLiteral("  ") + QString::number(lines) + QStringLiteral(" قلم")
                     : QString();
}

}  // namespace

// The bar keeps a reference to `tabs`, which must therefore outlive it. `scannerBadge` may be
// null; otherwise adding it to the row makes it a child of _row, and it is destroyed with the bar.
InvoiceTabsBar::InvoiceTabsBar(CounterTabs& tabs, QWidget* scannerBadge, QWidget* parent)
    : QScrollArea(parent), _tabs(tabs) {
    setObjectName(QStringLiteral("invoiceTabsBar"));
    // The row stretches to the width of the bar, and with the height fixed and no vertical bar,
    // chips that do not fit are reached by scrolling sideways.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLayoutDirection(Qt::RightToLeft);
    setFixedHeight(52);
    _row = new QWidget(this);
    auto* row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    // The tabs and the held invoices each get a layout of their own, so that rebuild() can empty
    // those two without disturbing the fixed buttons placed between and after them.
    _tabsLayout = new QHBoxLayout;
    _tabsLayout->setSpacing(6);
    row->addLayout(_tabsLayout);

    const ThemeColors& c = AppTheme::current().colors;
    auto* add = new QPushButton(materialIcon(QStringLiteral("add"), IconStyle::Round, 18, c.icon),
                                QStringLiteral("فاکتور جدید"), _row);
    add->setObjectName(QStringLiteral("newTabButton"));
    add->setToolTip(QStringLiteral("افزودن فاکتور همزمان جدید (کلید میانبر: Ctrl+T)"));
    connect(add, &QPushButton::clicked, this, [this] { _tabs._addNewTab(); });
    row->addWidget(add);

    _heldLayout = new QHBoxLayout;
    _heldLayout->setSpacing(6);
    row->addLayout(_heldLayout);

    auto* divider = new QFrame(_row);
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);

    auto* park =
        new QPushButton(materialIcon(QStringLiteral("pause"), IconStyle::Round, 18, c.icon),
                        QStringLiteral("تعلیق فاکتور (F8)"), _row);
    park->setObjectName(QStringLiteral("parkButton"));
    park->setToolTip(QStringLiteral("تعلیق فاکتور جاری و پارک سفارش (کلید میانبر: F8)"));
    connect(park, &QPushButton::clicked, this, [this] { _tabs._holdCurrentInvoice(); });
    row->addWidget(park);

    _offline = new QPushButton(_row);
    _offline->setObjectName(QStringLiteral("offlineBadge"));
    connect(_offline, &QPushButton::clicked, this, [this] {
        SyncService& sync = SyncService::instance();
        // A tap during a running sync does nothing, so a second one is not started on top of it.
        if (sync.isSyncing()) {
            return;
        }
        // isOnline is read at the tap, so the owner may set it after construction. While it is
        // unset the tap ends in the offline message.
        if (isOnline && isOnline()) {
            sync.syncAllPending();
        } else {
            showError(
                this,
                QStringLiteral(
                    "سرور آفلاین است؛ امکان همگام‌سازی وجود ندارد"),
                2);
        }
    });
    row->addWidget(_offline);
    if (scannerBadge) {
        row->addWidget(scannerBadge);
    }
    // The stretch at the end takes the spare width and keeps the buttons packed together at the
    // start of the row.
    row->addStretch(1);
    setWidget(_row);

    connect(&_tabs, &CounterTabs::tabsChanged, this, &InvoiceTabsBar::rebuild);
    connect(&HeldInvoicesService::instance(), &HeldInvoicesService::heldCountChanged, this,
            &InvoiceTabsBar::rebuild);
    connect(&SyncService::instance(), &SyncService::changed, this,
            &InvoiceTabsBar::_refreshOfflineBadge);
    // The signals only report later changes, so the chips and the badge are filled once here from
    // the state as it stands.
    rebuild();
    _refreshOfflineBadge();
}

// Brings the chips in line with the tabs and the held invoices. It may be called at any time, and
// costs little when the signature is unchanged.
void InvoiceTabsBar::rebuild() {
    const QList<HeldInvoiceData>& tabs = _tabs.invoiceTabs();
    // Every change of the open invoice lands here: when only a tab's line count changed, its
    // chip takes the new text in place. Making the chips again would lay out, restyle and
    // repaint the whole bar for each scanned line.
    QString structure = QString::number(_tabs.activeTabIndex());
    // The signature starts with the active index and gets one entry per tab. Two unsent tabs with
    // the first active, and a held invoice h1 titled A with 3 lines and a total of 250000, give
    // "0|tab|tab|held:h1:A:3:250000". A payId counts because it decides whether a lone tab has a
    // close button. Tab titles and line counts are left out, since the in-place path below writes
    // them anyway.
    for (const HeldInvoiceData& tab : tabs) {
        structure += tab.payId.isEmpty() ? QStringLiteral("|tab") : QStringLiteral("|sent tab");
    }
    // Held chips are not updated in place, so whatever they show has to be part of the signature.
    // A new figure on the chip or in its tooltip must be added here, or it would go stale.
    for (const HeldInvoiceData& held : HeldInvoicesService::instance().heldInvoices()) {
        structure += QStringLiteral("|held:") + held.id + QLatin1Char(':') + held.title +
                     QLatin1Char(':') + QString::number(held.items.size()) + QLatin1Char(':') +
                     QString::number(held.allOrdersFinalPrice);
    }
    // The signature is never empty, as it begins with the active index, so the first call always
    // goes on to build. The size check keeps _tabChips[i] in range.
    if (structure == _builtStructure && _tabChips.size() == tabs.size()) {
        for (int i = 0; i < tabs.size(); ++i) {
            _tabChips[i]->setText(tabs[i].title + linesBadge(_tabs.lineCount(i)));
        }
        return;
    }
    _builtStructure = structure;
    // The pointers are dropped before their widgets are handed over for deletion.
    _tabChips.clear();
    clearLayout(_tabsLayout);
    clearLayout(_heldLayout);
    const ThemeColors& c = AppTheme::current().colors;
    for (int i = 0; i < tabs.size(); ++i) {
        const bool active = i == _tabs.activeTabIndex();
        auto* chip =
            new QPushButton(materialIcon(QStringLiteral("shopping_basket"), IconStyle::Round, 16,
                                         active ? QColor(Qt::white) : c.icon),
                            tabs[i].title + linesBadge(_tabs.lineCount(i)), _row);
        chip->setObjectName(QStringLiteral("tabChip"));
        chip->setStyleSheet(chipStyle(active));
        _tabChips << chip;
        // The chip captures a position, not a tab. That holds because a different number of tabs
        // changes the signature and makes the chips again.
        connect(chip, &QPushButton::clicked, this, [this, i] { _tabs._switchTab(i); });
        _tabsLayout->addWidget(chip);
        // A lone tab without a payId gets no close button. A lone tab with one does, and with two
        // or more tabs each has its own.
        if (tabs.size() > 1 || !tabs[i].payId.isEmpty()) {
            auto* close = new QToolButton(_row);
            close->setObjectName(QStringLiteral("tabClose"));
            close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 14, c.icon));
            close->setAutoRaise(true);
            connect(close, &QToolButton::clicked, this, [this, i] { _tabs._closeTab(i); });
            _tabsLayout->addWidget(close);
        }
    }
    for (const HeldInvoiceData& held : HeldInvoicesService::instance().heldInvoices()) {
        const QString title = held.title.isEmpty() ? QStringLiteral("فاکتور معلق") : held.title;
        const int lines = int(held.items.size());
        auto* chip = new QPushButton(
            materialIcon(QStringLiteral("pause_circle"), IconStyle::Round, 16, c.warning),
            title + linesBadge(lines), _row);
        chip->setObjectName(QStringLiteral("heldChip"));
        const qint64 amount = held.allOrdersFinalPrice;
        chip->setToolTip(QStringLiteral("فاکتور معلق: ") + title + QStringLiteral("\nمبلغ: ") +
                         moneytext::groupDigits(amount) + QStringLiteral(" تومان (") +
                         QString::number(lines) + QStringLiteral(" قلم)\nکلیک جهت بازیابی"));
        chip->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px dashed %1; border-radius: 14px; padding: 4px "
                           "10px; }")
                .arg(cssColor(c.warning)));
        // The lambda holds its own copy of the invoice; a reference into the service's list could
        // dangle once that list changes.
        connect(chip, &QPushButton::clicked, this,
                [this, held] { _tabs._restoreHeldInvoice(held); });
        _heldLayout->addWidget(chip);
        auto* close = new QToolButton(_row);
        close->setObjectName(QStringLiteral("heldClose"));
        close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 14, c.icon));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this,
                [this, held] { _tabs._confirmDeleteHeldInvoice(held); });
        _heldLayout->addWidget(close);
    }
}

// The badge shows while a sync runs, even with nothing left pending, and otherwise only while
// invoices wait. The texts are set in either case, so a hidden badge is already up to date when it
// next appears.
void InvoiceTabsBar::_refreshOfflineBadge() {
    SyncService& sync = SyncService::instance();
    const ThemeColors& c = AppTheme::current().colors;
    _offline->setVisible(sync.isSyncing() || sync.pendingCount() > 0);
    if (sync.isSyncing()) {
        _offline->setIcon(materialIcon(QStringLiteral("sync"), IconStyle::Round, 16, c.icon));
        // With 2 of 5 invoices sent, the counter in brackets reads 2/5.
        _offline->setText(QStringLiteral("همگام‌سازی (") +
                          QString::number(sync.syncedCount()) + QLatin1Char('/') +
                          QString::number(sync.totalCount()) + QLatin1Char(')'));
        _offline->setToolTip(QStringLiteral(
            "در حال همگام‌سازی فاکتورهای آفلاین با سرور..."));
    } else {
        const QString count = QString::number(sync.pendingCount());
        _offline->setIcon(
            materialIcon(QStringLiteral("cloud_upload"), IconStyle::Round, 16, c.icon));
        _offline->setText(count + QStringLiteral(" آفلاین"));
        _offline->setToolTip(
            count +
            QStringLiteral(
                " فاکتور آفلاین در صف همگام‌سازی (کلیک جهت همگام‌سازی فوری)"));
    }
}
