#pragma once

#include "components/desktop_shell.h"
#include "route/navigator.h"
#include "screens/entry_point/entry_pages.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class DB;
class QStackedWidget;

// What the entry point needs from the rest of the program; defaultEntryPointPorts() wires the
// database's Settings flags and unsent invoices, the connection holder, the offline uploader and
// the page screens.
struct EntryPointPorts {
    // Whether the newest 100 sales hold one never registered; nothing when reading failed.
    std::function<std::optional<bool>()> readHasUnsentInvoices;
    std::function<void(QWidget* entryPoint, bool unsent)> setNotSaveInvoice;
    std::function<void()> startUploader;
    // Reads the product names for the search on a worker, so the counter's first search is quick.
    std::function<void()> prepareProductSearch;
    std::function<QDateTime()> now;
    std::function<QWidget*(int index)> createPage;
    // Closes the program's window when the back rule lets the only page go.
    std::function<void(QWidget* entryPoint)> closeWindow;
    DesktopShellPorts shell;
};

EntryPointPorts defaultEntryPointPorts(DB& db);

// The main page once a store account is stored ("entry_point"): the nineteen pages, each built
// when first shown and then kept alive, the selected one shown inside the desktop shell; the access
// gates in front of seven of them; the back rule; and the start-up loads.
class EntryPoint : public QWidget, public BackHandler {
    Q_OBJECT
public:
    static constexpr qint64 kExitWindowMs = 3000;

    // `db` is the store's database, handed on to every page it builds.
    explicit EntryPoint(DB& db, QWidget* parent = nullptr);
    EntryPoint(DB& db, EntryPointPorts ports, QWidget* parent = nullptr);

    int selectedIndex() const { return _selectedIndex; }
    // The selection operation: opens the page unless its access gate refuses.
    void selectPage(int index);
    // The page of the index, built now when it has not been shown yet.
    QWidget* page(int index);
    DesktopShell* shell() const { return _shell; }

    // A back request: home first; on the home page, a second request within 3 s closes.
    void onBackRequested() override;
    // Whether the entry page may close now.
    bool onWillPop();

private:
    void loadData();
    QWidget* ensurePage(int index);
    bool isShown() const;

    DB& _db;
    EntryPointPorts _ports;
    int _selectedIndex = 0;
    QList<QWidget*> _desktopPages;
    QStackedWidget* _stack = nullptr;
    DesktopShell* _shell = nullptr;
    QDateTime _lastRefusedBack;
};
