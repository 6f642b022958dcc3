/*
 * Turns an accepted sign-in code into a filled local database. verifyCode() posts the code, reads
 * the account values from the answer, empties the database, then starts an InitDownload with a
 * progress dialog over the window; the download's finished signal closes the dialog and either
 * shows the error or opens the shell. The verifying flag stays set from the post until that signal
 * when the check succeeds, which keeps a second run out.
 */
#include "screens/auth/otp_screen.h"

#include "components/show_message.h"
#include "db/db.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/sync_progress_dialog.h"
#include "services/init_download.h"

#include <QDebug>
#include <QPushButton>

OTPScreen::OTPScreen(DB& db, const QString& phone, QWidget* parent)
    : CodeSheet(phone, QStringLiteral("apis/login-d"), {{QStringLiteral("phone"), phone}}, parent),
      _db(db) {
    setObjectName(QStringLiteral("OTPScreen"));
    resendButton()->setCursor(Qt::PointingHandCursor);
}

OTPScreen::~OTPScreen() {
    // The dialog is a child of the window, so it could outlast this sheet; the QPointer is null if
    // it has already gone.
    if (_progressDialog) {
        _progressDialog->close();
    }
}

void OTPScreen::verifyCode(const QString& code) {
    // One check at a time: a code completed again while a check or the download that follows
    // it runs would start a second clearing and download over the first.
    if (isVerifying() || (_download && _download->isRunning())) {
        return;
    }
    setVerifying(true);
    AuthPorts& ports = authPorts();
    const FormFields fields{
        {QStringLiteral("phone"), phone()},
        {QStringLiteral("pin"), code},
        {QStringLiteral("deviceId"), ports.deviceId ? ports.deviceId() : QString()},
        {QStringLiteral("deviceName"), ports.deviceName ? ports.deviceName() : QString()}};
    ports.http().postForm(
        QStringLiteral("apis/checkOtp-d"), fields, this, [this](const HttpAnswer& answer) {
            if (!codeAccepted(answer, "code check failed:")) {
                return;
            }
            AuthPorts& ports = authPorts();
            QString why;
            // Read before the database is cleared, so an unusable answer costs no local data.
            const std::optional<InitAccountValues> values =
                InitAccountValues::fromCheckAnswer(phone(), answer.json, &why);
            if (!values) {
                qWarning() << "code check answer unusable:" << why;
                failCheck();
                return;
            }
            // A clearDatabase port that is not set counts as a failure, so the download does not
            // start over old rows.
            if (!ports.clearDatabase || !ports.clearDatabase()) {
                qWarning() << "clearing the database before the download failed";
                failCheck();
                return;
            }
            // Drops the download of an earlier attempt; the check at the top of verifyCode() has
            // ruled out one still running. On the first attempt the pointer is null and delete
            // does nothing.
            delete _download;
            _download = new InitDownload(
                ports.http(), _db,
                ports.downloadPorts ? ports.downloadPorts(this) : InitDownloadPorts{}, this);
            _download->setFinishDelayMs(ports.downloadFinishDelayMs);
            if (ports.deviceId) {
                _download->setDeviceId(ports.deviceId());
            }
            _progressDialog = SyncProgressDialog::open(this, _download->progress());
            connect(_download, &InitDownload::finished, this,
                    [this](bool ok, const QString& message) {
                        AuthPorts& ports = authPorts();
                        if (_progressDialog) {
                            _progressDialog->close();
                        }
                        setVerifying(false);
                        if (!ok) {
                            showError(this, message, 4);
                            return;
                        }
                        if (ports.openShell) {
                            ports.openShell(this);
                        }
                    });
            // Started last, once the device id, the dialog and the finished handler are in place,
            // so that even an early end is seen.
            _download->start(*values);
        });
}
