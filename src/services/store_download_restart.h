#pragma once

#include "bus/safe_background_service.h"
#include "services/init_download.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class DB;
class HttpClient;

// The store downloaded anew when the link finds that the server no longer holds broadcasts this
// device missed ("storeDownloadNeeded"): kept, the gap would stay for ever. The way is the one
// the reset of ending sessions takes for the same account: the one sign-out, keeping the
// device's own settings and its unsent sales for that account, then the first download, which
// puts both back and opens the link again. Only for the account the link raised it for, while
// that account is still the one signed in; one run at a time, and a sign-out not its own ends a
// run under way (nothing of it lands in the next account's copy).
class StoreDownloadRestart : public QObject {
    Q_OBJECT
public:
    struct Ports {
        // The store's database, read when a run starts.
        std::function<DB&()> database;
        std::function<HttpClient&()> http;
        // The holders, the link and the account in memory, as a sign-in's download uses them.
        std::function<InitDownloadPorts()> download;
        // The identity the download's summary names (the download's own default when empty).
        std::function<QString()> deviceId;
    };

    StoreDownloadRestart(SafeBackgroundService& bus, Ports ports, QObject* parent = nullptr);
    ~StoreDownloadRestart() override;

    bool isRunning() const { return _download && _download->isRunning(); }
    // The run's status and progress; null before the first run.
    SyncProgressController* progress();

signals:
    // A run starts: the store is about to be cleared, and progress() follows the download.
    void started();
    // The run ended: `message` is the text to show when it failed, empty when a sign-out that
    // was not its own ended it.
    void finished(bool ok, const QString& message);

private:
    void onDownloadNeeded(const QVariantMap& data);
    void onStoreLeaving();

    Ports _ports;
    BusSubscription _subscription;
    QPointer<InitDownload> _download;
    // The run's own sign-out is under way (its leaving is not another's).
    bool _clearing = false;
};
