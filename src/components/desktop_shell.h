#pragma once

#include <QList>

#include "components/desktop_side_panel.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DB;
class QFrame;
class QLabel;
class QPushButton;
class QVariantAnimation;

// What the shell needs from the rest of the program; defaultDesktopShellPorts() wires the global
// values, the database, the connection state, the pop-ups, the bottom sheet and the theme switch.
struct DesktopShellPorts {
    std::function<std::optional<ShellAccount>()> account;
    // The connection holder, found from the shell's place in the window: its changed() signal
    // rebuilds the connection chip.
    std::function<QObject*(QWidget* shell)> connectionState;
    std::function<bool(QWidget* shell)> isOnline;
    std::function<void(QWidget* shell)> reconnect;
    std::function<void(QWidget* shell)> openStoreQr;
    std::function<void(QWidget* shell)> openQuickSale;
    std::function<QWidget*(QWidget* parent)> createThemeSwitch;
    std::function<QWidget*(QWidget* parent)> createHelpIcon;
    std::function<QDate()> today;
};

DesktopShellPorts defaultDesktopShellPorts(DB& db);

// The frame of the main window around the selected page: the side panel at the right edge (RTL)
// and the header with the title, today's Jalali date, the quick buttons, the theme switch and
// the connection chip. It owns no selection: a click is reported through the selection
// operation, which decides (access gates) and calls back setSelectedIndex.
class DesktopShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = DesktopSidePanel::kExpandedWidth;
    static constexpr int kNarrowWidth = DesktopSidePanel::kNarrowWidth;
    static constexpr int kAnimationMs = DesktopSidePanel::kAnimationMs;
    // The height of every control at the header's far end, so they share one centre line.
    static constexpr int kHeaderControlHeight = 36;

    DesktopShell(QWidget* content, int selectedIndex, std::function<void(int)> select,
                 DesktopShellPorts ports, QWidget* parent = nullptr);

    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index);

    bool isExpanded() const { return _sidePanel->isExpanded(); }
    void setExpanded(bool expanded) { _sidePanel->setExpanded(expanded); }
    QVariantAnimation* panelAnimation() const { return _sidePanel->animation(); }
    DesktopSidePanel* sidePanel() const { return _sidePanel; }

    QString titleText() const;
    QString dateText() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildHeader();
    // Fits the header into its width, never cutting the page's title, the date or the link's
    // state: the home button, then the link chip, show their icon alone (the words in their
    // tooltip), then the two barcode buttons step aside, as far as the room asks.
    void _fitHeader();
    Q_SLOT void refreshConnectionChip();
    void onQuickSale();
    void attachConnection();

    QWidget* _content;
    int _selectedIndex;
    std::function<void(int)> _select;
    DesktopShellPorts _ports;
    bool _shownOnce = false;
    QPointer<QObject> _connection;

    DesktopSidePanel* _sidePanel = nullptr;
    QFrame* _header = nullptr;
    QLabel* _title = nullptr;
    QLabel* _date = nullptr;
    QPushButton* _connectionChip = nullptr;
    QPushButton* _homeButton = nullptr;
    QList<QWidget*> _quickButtons;
    int _compactSteps = 0;  // how many of _fitHeader's steps are taken
};
