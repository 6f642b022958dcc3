#pragma once

#include "screens/profile_screen/profile_menu.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ConnectingState;
class DB;
class ProfileMenuListTile;
class QVBoxLayout;
class ThemeProvider;

// What the profile page needs from the rest of the program; defaultProfileScreenPorts() wires the
// window's shared holders, the database's Settings flags, the pop-ups and the screens it opens.
struct ProfileScreenPorts {
    ConnectingState* connectingState = nullptr;
    ThemeProvider* themeProvider = nullptr;
    // Opens the screen of the class name as a whole page above the profile page.
    std::function<void(QWidget* context, const QString& viewName)> openPage;
    // Opens it in a bottom sheet of that share of the window's height (framed: inside a plain
    // page frame).
    std::function<void(QWidget* context, const QString& viewName, qreal heightShare, bool framed)>
        openSheet;
};

ProfileScreenPorts defaultProfileScreenPorts(DB& db);

// The profile hub (route "profile"): the store card, four groups of entries leading to the other
// screens under the device's access rights, and the support card. It writes nothing and uses no
// screen's result. Rebuilt whenever the connection state changes.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(DB& db, QWidget* parent = nullptr);
    explicit ProfileScreen(ProfileScreenPorts ports, QWidget* parent = nullptr);

    // The menu as it stands now, for tests and the rebuild.
    const QList<ProfileMenuGroup>& menu() const { return _menu; }
    ProfileMenuListTile* entryTile(const QString& viewName) const;
    bool isOnline() const;
    // Rebuilds the card and the menu from the values of this moment.
    void rebuild();
    // Opens the store profile editor.
    void openStoreProfile();

private:
    QWidget* _buildHeader();
    void _styleHeader();
    QWidget* _buildStoreCard();
    QWidget* _buildGroup(const ProfileMenuGroup& group);
    QWidget* _buildSupportCard();
    void _open(const ProfileMenuEntry& entry);
    void _onStateChanged();
    // What the card and the menu show, in one text, to see whether a change touches them.
    QString _shownValues() const;

    ProfileScreenPorts _ports;
    QPointer<ConnectingState> _state;
    bool _tableOrdersShown = false;
    QList<ProfileMenuGroup> _menu;
    QWidget* _content = nullptr;
    QVBoxLayout* _contentLayout = nullptr;
    QString _builtValues;
    QWidget* _header = nullptr;
    class QLabel* _headerMark = nullptr;
    class QLabel* _headerSubtitle = nullptr;
};
