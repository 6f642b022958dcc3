#pragma once

#include "util/digits.h"  // digitsOnly, for the typed phone numbers and codes

#include "models/user_model.h"
#include "services/init_download.h"

#include <QString>
#include <QUrl>

#include <functional>

class ConnectingState;
class DB;
class HttpClient;
class InvoiceState;
class NotifierStoreProducts;
class QWidget;
class StatisticsProvider;
class ThemeProvider;

// What the sign-in and sign-up screens need of the rest of the program. The defaults wire the
// shared HTTP client, the bottom sheet, the navigator, the database, the link and the shared
// holders; tests replace single entries.
struct AuthPorts {
    std::function<HttpClient&()> http;
    // Opens a named route above the screen of `from`.
    std::function<void(QWidget* from, const QString& route)> pushNamed;
    // Opens the desktop shell, removing every page above "login".
    std::function<void(QWidget* from)> openShell;
    // Opens `sheet` as a bottom sheet that only its own back control closes (height 0: the
    // default size).
    std::function<void(QWidget* context, QWidget* sheet, double heightFactor, bool dismissible)>
        openSheet;
    // Closes the sheet that holds `view`.
    std::function<void(QWidget* view)> closeSheet;
    // Empties the local database before a new account's data; false when it failed.
    std::function<bool()> clearDatabase;
    // The same before the same account's data comes again (the reset of ending sessions): this
    // device's own settings are kept for that download whatever happens between.
    std::function<bool()> clearForSessionReset;
    // The holders, the link and the signed-in account, as the first download started from
    // `context` uses them (the holders are those of the window that shows `context`).
    std::function<InitDownloadPorts(QWidget* context)> downloadPorts;
    // Makes a new account (from sign-up) the signed-in one.
    std::function<void(const userModel& account)> signIn;
    // Hands a web address to the system when it can open it.
    std::function<void(const QUrl& url)> openUrl;
    // The identity sent with a code check.
    std::function<QString()> deviceId;
    std::function<QString()> deviceName;
    // The pause after a download's last step (tests set 0).
    int downloadFinishDelayMs = 500;
};

// How the screens reach the shared holders of a window's root view. The root view sets these
// when it is made (it makes a holder the first time it is read); while one is unset or answers
// nullptr (a bare window), a holder placed in the window's tree is used.
struct RootHolderLookup {
    std::function<NotifierStoreProducts*(QWidget* window)> products;
    std::function<InvoiceState*(QWidget* window)> invoiceState;
    std::function<StatisticsProvider*(QWidget* window)> statistics;
    std::function<ConnectingState*(QWidget* window)> connectingState;
    std::function<ThemeProvider*(QWidget* window)> themeProvider;
};
RootHolderLookup& rootHolderLookup();
// The link holder of a widget's window: the root view's, else one placed in the window's tree;
// nullptr for none (a bare window, or no widget).
ConnectingState* connectingStateOf(QWidget* widget);

// The process-wide ports the screens read when they act: made on first use by the wiring the
// layer above the screens installs (it alone names the program's database).
AuthPorts& authPorts();
void installAuthPorts(AuthPorts (*wiring)());
// The wiring to the real program over the store's database.
AuthPorts defaultAuthPorts(DB& db);
