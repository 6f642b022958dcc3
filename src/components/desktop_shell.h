#pragma once

#include "screens/entry_point/entry_pages.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QFrame>
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

// The signed-in store as the side panel's card shows it.
struct ShellAccount {
    QString name;
    std::optional<QString> status;  // the store's kind of business
};

// What the shell needs from the rest of the program; defaultDesktopShellPorts() wires the global
// values, the database, the connection state, the pop-ups, the bottom sheet and the theme switch.
struct DesktopShellPorts {
    std::function<std::optional<ShellAccount>()> account;
    std::function<FlagAnswer()> readAddMainOrder;
    // The connection holder, found from the shell's place in the window: its changed() signal
    // rebuilds the connection chip.
    std::function<QObject*(QWidget* shell)> connectionState;
    std::function<bool(QWidget* shell)> isOnline;
    std::function<void(QWidget* shell)> reconnect;
    std::function<void(QWidget* shell)> openStoreQr;
    std::function<void(QWidget* shell)> openQuickSale;
    std::function<QWidget*(QWidget* parent)> createThemeSwitch;
    std::function<QWidget*(QWidget* parent)> createHelpIcon;
    std::function<void(QWidget* context, const QString& text, int seconds)> showError;
    std::function<QDate()> today;
};

DesktopShellPorts defaultDesktopShellPorts();

// The frame of the main window around the selected page: the side panel at the right edge (RTL)
// with the store card and the nineteen entries, and the header with the title, today's Jalali
// date, the quick buttons, the theme switch and the connection chip. It owns no selection: a click
// is reported through the selection operation, which decides (access gates) and calls back
// setSelectedIndex.
class DesktopShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 260;
    static constexpr int kNarrowWidth = 76;
    static constexpr int kAnimationMs = 250;

    DesktopShell(QWidget* content, int selectedIndex, std::function<void(int)> select,
                 DesktopShellPorts ports, QWidget* parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QVariantAnimation* panelAnimation() const { return m_panelAnimation; }
    QWidget* sidePanel() const { return m_sidePanel; }

    QString titleText() const;
    QString dateText() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void rebuildSidePanel();
    void rebuildHeader();
    Q_SLOT void refreshConnectionChip();
    QPushButton* buildNavTile(const QString& icon, int pageIndex, const QString& title);
    void onQuickSale();
    void attachConnection();

    QWidget* m_content;
    int m_selectedIndex;
    std::function<void(int)> m_select;
    DesktopShellPorts m_ports;
    bool m_expanded = true;
    bool m_shownOnce = false;
    QPointer<QObject> m_connection;

    QFrame* m_sidePanel = nullptr;
    QWidget* m_sideInner = nullptr;
    QVariantAnimation* m_panelAnimation = nullptr;
    QFrame* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QPushButton* m_connectionChip = nullptr;
    QPushButton* m_homeButton = nullptr;
};
