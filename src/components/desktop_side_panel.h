#pragma once

#include "components/desktop_nav.h"

#include <QFrame>
#include <QList>
#include <QPushButton>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class SidePanelEdgeFade;

// The signed-in store as the side panel's card shows it.
struct ShellAccount {
    QString name;
    std::optional<QString> status;  // the store's kind of business
};

// One entry of the side panel. It draws itself: the icon in the column at the reading start
// (the right edge, right to left), the title aligned to the same side beside it; narrow, the
// icon alone in the middle. Its text() is the title while the panel is expanded.
class DesktopNavTile : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;
    static constexpr int kIconSize = 22;
    static constexpr int kPadding = 14;
    static constexpr int kGap = 12;

    DesktopNavTile(const DesktopNavItem& item, QWidget* parent = nullptr);

    int pageIndex() const { return _item.pageIndex; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    void setExpanded(bool expanded);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesktopNavItem _item;
    bool _selected = false;
    bool _expanded = true;
};

// The side panel of the desktop shell, from top to bottom: the head (logo, product name,
// collapse button), the store card, the expand button when narrow, the navigation list and the
// foot. The list and its entries are built once: a selection only moves the highlight, so the
// list keeps its scroll position and the entry under the pointer stays the one clicked.
class DesktopSidePanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 260;
    static constexpr int kNarrowWidth = 76;
    static constexpr int kAnimationMs = 250;

    DesktopSidePanel(std::function<std::optional<ShellAccount>()> account,
                     std::function<void(int)> select, int selectedIndex, QWidget* parent = nullptr);

    int selectedIndex() const { return _selectedIndex; }
    // Moves the highlight and reads the account again for the store card.
    void setSelectedIndex(int index);

    bool isExpanded() const { return _expanded; }
    // Widens or narrows the panel over kAnimationMs.
    void setExpanded(bool expanded);
    QVariantAnimation* animation() const { return _animation; }

    QScrollArea* navList() const { return _scroll; }
    DesktopNavTile* tile(int pageIndex) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The fades over the list's edges follow its size and scroll position.
    void _placeEdgeFades();
    void _restyle();
    // Each part is built whole in a new container that then takes the old one's place.
    void _rebuildTop();
    void _rebuildSectionHeadings();
    void _rebuildFoot();
    void _buildTop(QWidget* top);
    void _buildSectionHeading(QWidget* slot, const QString& title);
    void _buildFoot(QWidget* foot);

    std::function<std::optional<ShellAccount>()> _account;
    std::function<void(int)> _select;
    int _selectedIndex;
    bool _expanded = true;
    QVariantAnimation* _animation = nullptr;
    QWidget* _top = nullptr;
    QScrollArea* _scroll = nullptr;
    SidePanelEdgeFade* _fadeAbove = nullptr;
    SidePanelEdgeFade* _fadeBelow = nullptr;
    QWidget* _foot = nullptr;
    QList<DesktopNavTile*> _tiles;
    QList<QWidget*> _sectionSlots;
    QStringList _sectionTitles;
};
