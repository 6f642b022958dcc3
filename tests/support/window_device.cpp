/*
 * Sets up this process as one signed-in device against a server double, and takes it down again.
 * The order is start, then stores added to the double, then showWindow, signIn and the page calls,
 * then stop. The database, print service, documents folder, HTTP client and link are process-wide,
 * so start replaces what an earlier test left and stop undoes most of it.
 */
#include "support/window_device.h"

#include "constants.h"
#include "db/db.h"
#include "link/server_link.h"
#include "platform/documents_folder.h"
#include "platform/print_service.h"
#include "route/navigator.h"
#include "route/view_factory.h"
#include "screens/auth/auth_ports.h"
#include "screens/entry_point/entry_pages.h"
#include "screens/entry_point/entry_point.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "services/http_client.h"
#include "services/product_redownload.h"
#include "support/shown_texts.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"
#include "ui/root_view.h"

#include <QtTest>

WindowDevice::WindowDevice() {
    _gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
}

void WindowDevice::stop() {
    // Widgets go first, while the link, the double and the database they may use still exist.
    _window.reset();
    // There may be no link yet, when start returned false before making one.
    if (ServerLink* link = desktopLink()) {
        link->closeForLogout();
    }
    HeldInvoicesService::instance().resetForTests();
    DocumentsFolder::setOverride(QString());
    PrintService::setInstance(nullptr);
    _printed.reset();
    constants::clearUser();
    _server.reset();
    DB::instance().close();
}

bool WindowDevice::start(const QString& name) {
    if (!DB::instance().open(testenv::freshDir(name))) {
        qWarning() << "The database did not open";
        return false;
    }
    _documents = testenv::freshDir(name + QStringLiteral("-documents"));
    DocumentsFolder::setOverride(_documents);
    _printed = std::make_shared<RecordingPrintService>();
    PrintService::setInstance(_printed);
    HeldInvoicesService::instance().resetForTests();
    ProductReDownload::lastProductSync().reset();
    constants::clearUser();
    _server = std::make_unique<TestServer>();
    if (!_server->start(0)) {
        qWarning() << "The server double did not start";
        return false;
    }
    // The address is read only once the double runs. The variable holds a copy of it, while the
    // HTTP client gets a callback that reads it from the current double.
    qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
    HttpClient::instance().setBaseAddress([this] { return _server->baseAddress(); });
    initDesktopWebSocket(_linkDatabase, QStringLiteral("WIN_COUNTER-1_sara"));
    return true;
}

void WindowDevice::showWindow(QSize size) {
    _window = std::make_unique<QMainWindow>();
    _window->resize(size);
    showRootView(_window.get());
    _window->show();
}

bool WindowDevice::signIn(const StoreFixture& store) {
    // The ports are built around the window, so showWindow has to come before this.
    return signIn(store, defaultAuthPorts(DB::instance()).downloadPorts(_window.get()));
}

bool WindowDevice::signIn(const StoreFixture& store, InitDownloadPorts ports) {
    // Replaces the link step of the caller's ports too; they came by value, so the caller's own
    // stay unchanged.
    ports.startLink = [] { linkFollowStoredAccount(); };
    if (!storesignin::byDownload(HttpClient::instance(), store, ports)) {
        return false;
    }
    Navigator::root()->pushNamedAndRemoveAll(QStringLiteral("entry_point"));
    // Runs the event loop for up to 10 seconds and asks for the link afresh each time, as it may
    // still be null.
    return QTest::qWaitFor([] { return desktopLink() && desktopLink()->desktopSocketConnected(); },
                           10000);
}

void WindowDevice::selectPage(const QString& viewName) {
    auto* shell = _window->findChild<EntryPoint*>();
    // Without a shell the condition is false at once; an unknown view name matches no page and
    // leaves the selection alone.
    for (int i = 0; shell && i < entry_pages::kCount; ++i) {
        if (entry_pages::page(i).viewName == viewName) {
            shell->selectPage(i);
        }
    }
}

QString WindowDevice::openEveryPage() {
    auto* shell = _window->findChild<EntryPoint*>();
    if (!shell) {
        return QStringLiteral("<no shell>");
    }
    QString shown;
    for (int i = 0; i < entry_pages::kCount; ++i) {
        shell->selectPage(i);
        // Events must run here, or the text would be taken before the page's queued work is done.
        QTest::qWait(60);
        shown += showntexts::of(_window.get());
    }
    return shown;
}

SearchedBarcode* WindowDevice::openCounter() {
    QWidget* view =
        viewfactory::createPushed(DB::instance(), QStringLiteral("SearchedBarcode"), {});
    Navigator::root()->push(QStringLiteral("SearchedBarcode"), view);
    // Null when the factory made some other type of view, so a test should check the result.
    auto* counter = qobject_cast<SearchedBarcode*>(view);
    QTest::qWait(100);
    return counter;
}
