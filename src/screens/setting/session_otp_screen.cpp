#include "screens/setting/session_otp_screen.h"

#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "db/account_store.h"
#include "db/reset_device_store.h"
#include "link/server_link.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/otp_code_field.h"
#include "screens/setting/pin_code_sheet.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "services/init_rows.h"

#include <QDebug>
#include <QVBoxLayout>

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
    // The server may end the sessions and its answer never arrive (or the program be killed
    // before its clearing commits): the device's own settings are kept first, so whichever
    // clearing follows keeps them for this account's next sign-in.
    if (!ResetDeviceStore(_db).keep()) {
        showError(this, QStringLiteral("خطای نامشخص رخ داد"), 3);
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
                // Refused: the sessions go on, and so does this device's account.
                if (check.isBool() && !ResetDeviceStore(_db).forgetForSignedIn()) {
                    qWarning() << "The device's kept settings stay:" << _db.lastError();
                }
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
            // The device's own settings are kept in the clearing's transaction and put back in
            // the download's last one.
            if (!ports.clearForSessionReset || !ports.clearForSessionReset()) {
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
                    [this](bool ok, const QString& message) {
                        AuthPorts& ports = authPorts();
                        _setBusy(false);
                        if (!ok) {
                            showError(this, message, 4);
                            return;
                        }
                        // The account as stored, with the place and club date put back.
                        const QList<userModel> stored = AccountStore(_db).getUser();
                        if (!stored.isEmpty()) {
                            constants::setUser(stored.first());
                        }
                        if (ports.openShell) {
                            ports.openShell(this);
                        }
                    });
            _download->start(*values);
        });
}
