#include "screens/setting/session_otp_screen.h"

#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "db/account_store.h"
#include "db/session_store.h"
#include "link/server_link.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/otp_code_field.h"
#include "screens/setting/pin_code_sheet.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "services/init_rows.h"

#include <QDebug>
#include <QVBoxLayout>

namespace {

// What the device had before a reset that neither the server's answer nor the download brings
// again: its own settings and rights (the download brings the queue number and its reset
// time), and the account's place on the map and its last club draw.
struct KeptThroughReset {
    std::optional<QVariantMap> settings;
    userModel account;
};

KeptThroughReset keepThroughReset(DB& db) {
    // The stored row, not the account in memory: broadcasts (the club draw) and the profile
    // change the row only.
    const QList<userModel> stored = AccountStore(db).getUser();
    return {SessionStore(db).firstSettingsRow(),
            stored.isEmpty() ? constants::user() : stored.first()};
}

bool restoreAfterReset(DB& db, const KeptThroughReset& kept) {
    if (kept.settings) {
        QVariantMap row = *kept.settings;
        for (const char* brought : {"id", "currentTurn", "turnResetTime", "lastTurnResetDate"}) {
            row.remove(QLatin1String(brought));
        }
        if (!SessionStore(db).writeFirstSettingsRow(row)) {
            return false;
        }
    }
    userModel account = constants::user();
    account.latitude = kept.account.latitude;
    account.longitude = kept.account.longitude;
    account.lastClubDate = kept.account.lastClubDate;
    // A place never set keeps the row's default: the columns take no NULL.
    QVariantMap columns{{QStringLiteral("lastClubDate"), account.lastClubDate}};
    if (account.latitude) {
        columns.insert(QStringLiteral("latitude"), *account.latitude);
    }
    if (account.longitude) {
        columns.insert(QStringLiteral("longitude"), *account.longitude);
    }
    if (account.id && !SessionStore(db).writeAccountColumns(*account.id, columns)) {
        return false;
    }
    constants::setUser(account);
    return true;
}

}  // namespace

SessionOTPScreen::SessionOTPScreen(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _sheet = new PinCodeSheet([this](const QString& code) { checkCode(code); });
    layout->addWidget(_sheet);
}

void SessionOTPScreen::_setBusy(bool busy) {
    _busy = busy;
    _sheet->setBusy(busy);
}

void SessionOTPScreen::checkCode(const QString& code) {
    if (_busy) {
        return;
    }
    _setBusy(true);
    // The server closes every link of the account as it ends the sessions, this device's own
    // among them, as a session ended: this device lets its link go first and opens it again with
    // whichever code it holds once the answer is read.
    if (ServerLink* link = desktopLink()) {
        link->closeForLogout();
    }
    const userModel& user = constants::user();
    authPorts().http().postForm(
        QStringLiteral("apis/delete-sessions-otp-d"),
        {{QStringLiteral("phone"), user.userName},
         {QStringLiteral("code"), user.userCode},
         {QStringLiteral("pin"), code}},
        this, [this](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            if (!answer.ok) {
                linkFollowStoredAccount();
                _setBusy(false);
                showError(this, QStringLiteral("خطای نامشخص رخ داد"), 3);
                return;
            }
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (!check.isBool() || !check.toBool()) {
                linkFollowStoredAccount();
                _setBusy(false);
                showError(this, answer.json.value(QStringLiteral("message")).toString(), 4);
                return;
            }
            const userModel kept = constants::user();
            std::optional<InitAccountValues> values = InitAccountValues::fromCheckAnswer(
                answer.json.value(QStringLiteral("userName")).toString(), answer.json);
            if (!values || values->phone.isEmpty()) {
                linkFollowStoredAccount();
                _setBusy(false);
                showError(this, QStringLiteral("خطای نامشخص رخ داد"), 3);
                return;
            }
            // This device stays the same device of the same account: its row id and device
            // fields are kept; the rest is the server's answer.
            values->status = initrows::optionalText(answer.json.value(QStringLiteral("status")));
            values->province =
                initrows::optionalText(answer.json.value(QStringLiteral("province")));
            values->city = initrows::optionalText(answer.json.value(QStringLiteral("city")));
            values->area = initrows::optionalText(answer.json.value(QStringLiteral("area")));
            values->userId = kept.id;
            values->deviceNumber = kept.deviceNumber;
            values->deviceCode = kept.deviceCode;
            // The store's name, address and manager stay unless the answer names new ones.
            if (!values->storeName) {
                values->storeName = kept.name;
            }
            if (!values->address) {
                values->address = kept.address;
            }
            if (!values->managerName) {
                values->managerName = kept.managerName;
            }
            const KeptThroughReset device = keepThroughReset(_db);
            if (!ports.clearDatabase || !ports.clearDatabase()) {
                _setBusy(false);
                showError(this, QStringLiteral("خطای نامشخص رخ داد"), 3);
                return;
            }
            delete _download;
            _download = new InitDownload(
                ports.http(), _db,
                ports.downloadPorts ? ports.downloadPorts(this) : InitDownloadPorts{}, this);
            _download->setFinishDelayMs(ports.downloadFinishDelayMs);
            if (ports.deviceId) {
                _download->setDeviceId(ports.deviceId());
            }
            connect(_download, &InitDownload::finished, this,
                    [this, device](bool ok, const QString& message) {
                        AuthPorts& ports = authPorts();
                        _setBusy(false);
                        if (!ok) {
                            showError(this, message, 4);
                            return;
                        }
                        if (!restoreAfterReset(_db, device)) {
                            qWarning().noquote()
                                << "The device's settings could not be kept through the reset: " +
                                       _db.lastError();
                        }
                        if (ports.openShell) {
                            ports.openShell(this);
                        }
                    });
            _download->start(*values);
        });
}
