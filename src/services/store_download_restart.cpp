#include "services/store_download_restart.h"

#include "bus/bus_events.h"
#include "bus/store_reset.h"
#include "constants.h"
#include "db/account_store.h"
#include "db/db.h"
#include "services/account_sign_out.h"
#include "util/json_number.h"

#include <QDebug>

StoreDownloadRestart::StoreDownloadRestart(SafeBackgroundService& bus, Ports ports, QObject* parent)
    : QObject(parent), _ports(std::move(ports)) {
    _subscription = bus.on(
        busevent::storeDownloadNeeded, [this](const QVariantMap& data) { onDownloadNeeded(data); },
        this);
    connect(&StoreReset::instance(), &StoreReset::leaving, this,
            &StoreDownloadRestart::onStoreLeaving);
}

StoreDownloadRestart::~StoreDownloadRestart() = default;

SyncProgressController* StoreDownloadRestart::progress() {
    return _download ? &_download->progress() : nullptr;
}

void StoreDownloadRestart::onDownloadNeeded(const QVariantMap& data) {
    // The run under way brings the whole store, whatever else is missing.
    if (_clearing || isRunning() || !_ports.database || !_ports.http) {
        return;
    }
    // Raised by the link of the account it names; the event is heard a turn later, and only
    // the store still signed in then is downloaded.
    const qint64 accountId =
        jsonnum::readWhole(data.value(QStringLiteral("accountId"))).value_or(0);
    if (accountId <= 0 || !constants::hasUser() || constants::user().id != accountId) {
        qInfo() << "A download asked for a store no longer signed in here: none is made";
        return;
    }
    DB& db = _ports.database();
    const QList<userModel> rows = AccountStore(db).getUser();
    if (rows.size() != 1 || rows.first().id != accountId || rows.first().userName.isEmpty() ||
        rows.first().userCode.isEmpty()) {
        qInfo() << "A download asked for a store whose account row is not here: none is made";
        return;
    }
    const InitAccountValues values = InitAccountValues::fromStoredAccount(rows.first());
    qWarning() << "Broadcasts" << data.value(QStringLiteral("from")).toLongLong() << "to"
               << data.value(QStringLiteral("to")).toLongLong()
               << "are gone from the backlog: the store is downloaded anew";

    delete _download.data();
    _download = new InitDownload(_ports.http(), db,
                                 _ports.download ? _ports.download() : InitDownloadPorts{}, this);
    if (_ports.deviceId) {
        _download->setDeviceId(_ports.deviceId());
    }
    connect(_download, &InitDownload::finished, this,
            [this](bool ok, const QString& message) { emit finished(ok, message); });
    emit started();

    // As the reset of ending sessions clears before the same account's download: the device's
    // own settings and its unsent sales wait aside for it, and the download puts them back.
    _clearing = true;
    const bool cleared = accountsignout::signOut(db, AccountStore::UnsentSales::Keep,
                                                 AccountStore::DeviceKept::Everything);
    _clearing = false;
    if (!cleared) {
        qWarning() << "Downloading the store anew: the clearing failed:" << db.lastError();
        emit finished(false, QStringLiteral("خطای نامشخص رخ داد"));
        return;
    }
    _download->start(values);
}

void StoreDownloadRestart::onStoreLeaving() {
    if (_clearing || !isRunning()) {
        return;
    }
    // Another sign-out: the store being filled is no longer this device's.
    _download->abandon();
    emit finished(false, QString());
}
