#include "screens/setting/session_otp_screen.h"

#include "constants.h"
#include "db/db.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/otp_code_field.h"
#include "screens/setting/pin_code_sheet.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "services/init_rows.h"

#include <QDebug>
#include <QVBoxLayout>

SessionOTPScreen::SessionOTPScreen(QWidget* parent) : QWidget(parent) {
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
    const userModel& user = constants::user();
    authPorts().http().postForm(
        QStringLiteral("apis/delete-sessions-otp-d"),
        {{QStringLiteral("phone"), user.userName},
         {QStringLiteral("code"), user.userCode},
         {QStringLiteral("pin"), code}},
        this, [this](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            if (!answer.ok) {
                _setBusy(false);
                ports.showError(this, QStringLiteral("خطای نامشخص رخ داد"), 3);
                return;
            }
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (!check.isBool() || !check.toBool()) {
                _setBusy(false);
                ports.showError(this, answer.json.value(QStringLiteral("message")).toString(), 4);
                return;
            }
            const userModel kept = constants::user();
            std::optional<InitAccountValues> values = InitAccountValues::fromCheckAnswer(
                answer.json.value(QStringLiteral("userName")).toString(), answer.json);
            if (!values || values->phone.isEmpty()) {
                _setBusy(false);
                ports.showError(this, QStringLiteral("خطای نامشخص رخ داد"), 3);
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
            if (!ports.clearDatabase || !ports.clearDatabase()) {
                _setBusy(false);
                ports.showError(this, QStringLiteral("خطای نامشخص رخ داد"), 3);
                return;
            }
            delete _download;
            _download = new InitDownload(
                ports.http(), DB::instance(),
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
                            ports.showError(this, message, 4);
                            return;
                        }
                        if (ports.openShell) {
                            ports.openShell(this);
                        }
                    });
            _download->start(*values);
        });
}
