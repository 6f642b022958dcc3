#pragma once

#include "screens/employees/staff_records.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class Clock;

class ConnectingState;
class DB;
class HttpClient;
class InvoiceState;
class SyncService;
class NotifierStoreProducts;
class QUrl;
class QWidget;
class StatisticsProvider;

// What the home page needs of the rest of the program; the defaults wire the shared HTTP
// client, the local database, the window's holders, the pop-ups and the URL launcher; tests
// replace single entries.
struct HomePorts {
    std::function<HttpClient&()> http;
    // Signs the account out of the window that shows `page`, emptying the local database as the
    // start gate does (unsent sales stay).
    std::function<bool(QWidget* page)> clearDatabase;
    std::function<bool(qint64 userId, qint64 deviceNumber, const QString& deviceCode)>
        updateDeviceInfo;
    // Whether this process has confirmed the account already, and marking it so.
    std::function<bool()> sessionChecked;
    std::function<void()> setSessionChecked;
    // How long the upgrade notice may take.
    int upgradeTimeoutMs = 5000;
    // The holders of the window that shows `page` (nullptr when there is none).
    std::function<StatisticsProvider*(QWidget* page)> statistics;
    std::function<ConnectingState*(QWidget* page)> connectingState;
    std::function<NotifierStoreProducts*(QWidget* page)> products;
    std::function<InvoiceState*(QWidget* page)> invoiceState;
    std::function<SyncService*()> syncService;
    // Times the product re-download's 10-minute wait (the system clock when unset).
    const Clock* clock = nullptr;
    // The day the sales trend card ends its ranges on (the local date when unset).
    std::function<QDate()> today;
    // Reads the staff figures off the UI thread; `done` gets them (nothing when the read failed)
    // unless `guard` is gone.
    std::function<void(QObject* guard, std::function<void(std::optional<staff::Summary>)> done)>
        loadStaff;
    // Asks the link to connect again (a message tells how it stands).
    std::function<void(QWidget* context)> reconnect;
    // Opens the account's onboarding page on top of the navigator.
    std::function<void(QWidget* page)> openOnboarding;
    std::function<bool(const QUrl& url)> launchUrl;
    // Builds the screen of a view name ("SearchedBarcode" with its initial code).
    std::function<QWidget*(const QString& viewName, const QString& barcode)> createView;
    // Shows a built screen as a page over the shell, or as a bottom sheet of `heightFactor` of
    // the window's height.
    std::function<void(QWidget* context, const QString& viewName, QWidget* view)> openPage;
    std::function<void(QWidget* context, QWidget* view, double heightFactor)> openSheet;
};

HomePorts defaultHomePorts(DB& db);

// The home page's start-up account check: once per process (until a reply has been applied or a
// sign-in confirmed the account) it asks "apis/home" whether the account still exists, applies
// the store's logo, SMS balance, supplier switch and device number, and tells about a newer
// version; when the server cannot be asked, the static upgrade notice is read instead. It lives
// as a child of the page, so nothing arrives after the page is gone.
class HomeConnectionCheck : public QObject {
    Q_OBJECT
public:
    // The program's own build number: a newer one on the server brings the update notice.
    static constexpr int kBuildNumber = 67;

    explicit HomeConnectionCheck(HomePorts ports, QObject* parent = nullptr);

    // Starts the check; once the session is checked (a sign-in in this process does that) it
    // only asks for the SMS credit when none was read yet. Never fails towards the caller.
    void run();

signals:
    // The reply changed something the page shows (or the check failed): redraw.
    void redrawNeeded();
    // The store's logo path from the reply (for the connection holder).
    void storeLogoChanged(const QString& path);
    // The server no longer knows the account: the local data are cleared; open onboarding.
    void accountGone();
    // A newer version exists.
    void updateAvailable(bool mandatory);
    // The check is over, whatever its outcome (tests wait for it).
    void finished();

private:
    void _apply(const class QJsonObject& answer, bool answered);
    void _applyCreditOnly(const class QJsonObject& answer, bool answered);
    void _readUpgradeNotice();

    HomePorts _ports;
};
