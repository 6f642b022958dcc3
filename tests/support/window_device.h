#pragma once

#include "link/db_link_database.h"
#include "server/store_fixtures.h"
#include "services/init_download.h"
#include "support/recording_access_gate.h"

#include <QMainWindow>
#include <QSize>
#include <QString>

#include <memory>

class RecordingPrintService;
class SearchedBarcode;
class TestServer;

// This device with the program's own window, signed in and out of stores of the server double
// as a person does: a fresh database and documents folder, prints recorded, every access flag
// granted, its link made as device "WIN_COUNTER-1_sara". A member of the test (the link keeps
// its database to the end of the process), started in each init and stopped in each cleanup.
class WindowDevice {
public:
    WindowDevice();
    WindowDevice(const WindowDevice&) = delete;
    WindowDevice& operator=(const WindowDevice&) = delete;

    // Opens the database in the fresh folder `name` and the documents folder
    // "<name>-documents", forgets the parked invoices, the last product sync and the account,
    // starts the double and points the program and its link at it. False when the database or
    // the double did not start. The stores go into server() before showWindow.
    bool start(const QString& name);
    // The window at `size`, showing the start screen.
    void showWindow(QSize size);
    // Drops the window, closes the link, the double and the database and forgets the account,
    // the parked invoices and the documents folder.
    void stop();

    // The store's first download as the sign-in screens run it (`ports`, the window's own
    // when not given), its link following the account; then the shell. True once the link is
    // open.
    bool signIn(const StoreFixture& store);
    bool signIn(const StoreFixture& store, InitDownloadPorts ports);

    // Selects the shell's page of the view (nothing without a shell).
    void selectPage(const QString& viewName);
    // Opens every page of the shell's page table (the home page and its cards first), lets them
    // read, and returns what the window shows.
    QString openEveryPage();
    // The counter as F2 opens it over the shell.
    SearchedBarcode* openCounter();

    TestServer& server() { return *_server; }
    QMainWindow* window() { return _window.get(); }
    const QString& documents() const { return _documents; }
    RecordingPrintService& printed() { return *_printed; }

private:
    RecordingAccessGate _gate;
    DbLinkDatabase _linkDatabase;
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<QMainWindow> _window;
    std::shared_ptr<RecordingPrintService> _printed;
    QString _documents;
};
