#pragma once

#include <QScrollArea>

#include <functional>

class CounterTabs;
class QHBoxLayout;
class QPushButton;

// The row above the counter's invoice: a chip per open tab, the new-tab button, a chip per
// parked invoice, the park button, the offline-upload badge and the scanner badge.
class InvoiceTabsBar : public QScrollArea {
    Q_OBJECT
public:
    InvoiceTabsBar(CounterTabs& tabs, QWidget* scannerBadge, QWidget* parent = nullptr);

    // Whether the link is up, for the offline badge's tap (unset: down).
    std::function<bool()> isOnline;

    void rebuild();
    QPushButton* offlineBadge() const { return _offline; }

private:
    void _refreshOfflineBadge();

    CounterTabs& _tabs;
    QWidget* _row = nullptr;
    QHBoxLayout* _tabsLayout = nullptr;
    QHBoxLayout* _heldLayout = nullptr;
    QPushButton* _offline = nullptr;
    // What the chips were last made for, and the tabs' chips in order.
    QString _builtStructure;
    QList<QPushButton*> _tabChips;
};
