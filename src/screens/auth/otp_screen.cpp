#include "screens/auth/otp_screen.h"

#include "db/db.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "screens/auth/code_countdown.h"
#include "screens/auth/otp_code_field.h"
#include "screens/auth/sync_progress_dialog.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace codesheet {

QWidget* buildTopBar(QWidget* sheet) {
    auto* bar = new QWidget(sheet);
    bar->setObjectName(QStringLiteral("codeSheetBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#codeSheetBar { background: white; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto* back = new QPushButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    back->setIcon(materialIcon(QStringLiteral("arrow_forward"), IconStyle::round, 24,
                               QColor(0x33, 0x33, 0x33)));
    back->setCursor(Qt::PointingHandCursor);
    QObject::connect(back, &QPushButton::clicked, sheet, [sheet] {
        if (authPorts().closeSheet) {
            authPorts().closeSheet(sheet);
        }
    });
    row->addWidget(back);
    row->addStretch();
    return bar;
}

QWidget* buildHeading(QWidget* parent, const QString& phone) {
    const ThemeColors& colors = AppTheme::current().colors;
    auto* heading = new QWidget(parent);
    auto* column = new QVBoxLayout(heading);
    column->setSpacing(8);
    auto* icon = new QLabel(heading);
    icon->setPixmap(
        materialPixmap(QStringLiteral("mark_email_read"), IconStyle::round, 64, colors.primary));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("تأیید شماره همراه"), heading);
    title->setObjectName(QStringLiteral("codeSheetTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.35);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = new QLabel(
        QStringLiteral("کد تایید برای شماره ") + phone + QStringLiteral(" ارسال شد"), heading);
    line->setObjectName(QStringLiteral("codeSheetLine"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    return heading;
}

QLabel* buildFooter(QWidget* parent) {
    auto* footer =
        new QLabel(QStringLiteral("در صورت عدم دریافت پیامک، با پشتیبانی تماس بگیرید"), parent);
    footer->setAlignment(Qt::AlignCenter);
    footer->setWordWrap(true);
    QPalette palette = footer->palette();
    palette.setColor(QPalette::WindowText, AppTheme::current().colors.bodyMedium);
    footer->setPalette(palette);
    return footer;
}

}  // namespace codesheet

OTPScreen::OTPScreen(const QString& phone, QWidget* parent)
    : QWidget(parent), _phone(phone), _countdown(new CodeCountdown(this)) {
    setObjectName(QStringLiteral("OTPScreen"));
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& colors = AppTheme::current().colors;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(codesheet::buildTopBar(this));

    auto* body = new QWidget(this);
    body->setMaximumWidth(440);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(16);
    column->addWidget(codesheet::buildHeading(body, phone));
    _code = new OtpCodeField(body);
    connect(_code, &OtpCodeField::completed, this, &OTPScreen::verifyCode);
    column->addWidget(_code);

    auto* stateHolder = new QWidget(body);
    _state = new QStackedLayout(stateHolder);
    _waitingView = new QWidget(stateHolder);
    auto* waitingLayout = new QVBoxLayout(_waitingView);
    waitingLayout->addWidget(new BusyIndicator(36, _waitingView), 0, Qt::AlignCenter);
    _timerView = new QWidget(stateHolder);
    auto* timerLayout = new QVBoxLayout(_timerView);
    _timer = new QLabel(_timerView);
    _timer->setObjectName(QStringLiteral("timerText"));
    _timer->setAlignment(Qt::AlignCenter);
    QFont timerFont = _timer->font();
    timerFont.setPointSizeF(timerFont.pointSizeF() * 1.8);
    timerFont.setBold(true);
    _timer->setFont(timerFont);
    QPalette timerPalette = _timer->palette();
    timerPalette.setColor(QPalette::WindowText, colors.primary);
    _timer->setPalette(timerPalette);
    timerLayout->addWidget(_timer);
    _resend = new QPushButton(QStringLiteral("ارسال مجدد کد"), _timerView);
    _resend->setObjectName(QStringLiteral("resendButton"));
    _resend->setFlat(true);
    _resend->setCursor(Qt::PointingHandCursor);
    auto* resendLayout = new QHBoxLayout(_resend);
    _resendBusy = new BusyIndicator(18, _resend);
    _resendBusy->hide();
    resendLayout->addWidget(_resendBusy, 0, Qt::AlignCenter);
    connect(_resend, &QPushButton::clicked, this, &OTPScreen::resendCode);
    timerLayout->addWidget(_resend, 0, Qt::AlignHCenter);
    _state->addWidget(_timerView);
    _state->addWidget(_waitingView);
    column->addWidget(stateHolder);
    column->addWidget(codesheet::buildFooter(body));
    column->addStretch();

    auto* centre = new QHBoxLayout();
    centre->addStretch();
    centre->addWidget(body, 1);
    centre->addStretch();
    layout->addLayout(centre, 1);

    connect(_countdown, &CodeCountdown::changed, this, &OTPScreen::refreshControls);
    refreshControls();
}

OTPScreen::~OTPScreen() {
    if (_progressDialog) {
        _progressDialog->close();
    }
}

void OTPScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        // After the first frame, as long as the sheet is still there.
        QTimer::singleShot(0, this, [this] {
            startTimer();
            _code->focusFirstEmpty();
        });
    }
}

void OTPScreen::startTimer() {
    _countdown->start();
}

QString OTPScreen::timerText() const {
    return _countdown->timerText();
}

bool OTPScreen::resendAllowed() const {
    return _countdown->resendAllowed();
}

void OTPScreen::refreshControls() {
    _timer->setText(_countdown->timerText());
    const bool allowed = _countdown->resendAllowed();
    _resend->setEnabled(allowed && !_resending);
    _resend->setText(_resending ? QString() : QStringLiteral("ارسال مجدد کد"));
    _resendBusy->setVisible(_resending);
    const ThemeColors& colors = AppTheme::current().colors;
    _resend->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; }")
            .arg(allowed ? colors.primary.name() : QStringLiteral("#9e9e9e")));
    _state->setCurrentWidget(_verifying ? _waitingView : _timerView);
}

void OTPScreen::setVerifying(bool verifying) {
    _verifying = verifying;
    refreshControls();
}

void OTPScreen::setResending(bool resending) {
    _resending = resending;
    refreshControls();
}

void OTPScreen::resendCode() {
    if (_resending) {
        return;
    }
    setResending(true);
    authPorts().http().postForm(
        QStringLiteral("apis/login-d"), {{QStringLiteral("phone"), _phone}}, this,
        [this](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (!answer.ok || !check.isBool()) {
                qWarning() << "resending the code failed:" << answer.error;
                ports.showError(this, QStringLiteral("خطا در برقراری ارتباط"), 4);
            } else if (check.toBool()) {
                ports.showSuccess(this, QStringLiteral("کد تایید مجدداً ارسال شد"), 3);
                startTimer();
            } else {
                ports.showError(this, QStringLiteral("خطا در ارسال مجدد کد"), 4);
            }
            setResending(false);
        });
}

void OTPScreen::failCheck() {
    setVerifying(false);
    authPorts().showError(this, QStringLiteral("خطا در بررسی کد تایید"), 4);
}

void OTPScreen::verifyCode(const QString& code) {
    // One check at a time: a code completed again while a check or the download that follows
    // it runs would start a second clearing and download over the first.
    if (_verifying || (_download && _download->isRunning())) {
        return;
    }
    setVerifying(true);
    AuthPorts& ports = authPorts();
    const FormFields fields{
        {QStringLiteral("phone"), _phone},
        {QStringLiteral("pin"), code},
        {QStringLiteral("deviceId"), ports.deviceId ? ports.deviceId() : QString()},
        {QStringLiteral("deviceName"), ports.deviceName ? ports.deviceName() : QString()}};
    ports.http().postForm(
        QStringLiteral("apis/checkOtp-d"), fields, this, [this](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (!answer.ok || !check.isBool()) {
                qWarning() << "code check failed:" << answer.error;
                failCheck();
                return;
            }
            if (!check.toBool()) {
                const QJsonValue message = answer.json.value(QStringLiteral("message"));
                if (!message.isString()) {
                    failCheck();
                    return;
                }
                setVerifying(false);
                ports.showError(this, message.toString(), 4);
                return;
            }
            QString why;
            const std::optional<InitAccountValues> values =
                InitAccountValues::fromCheckAnswer(_phone, answer.json, &why);
            if (!values) {
                qWarning() << "code check answer unusable:" << why;
                failCheck();
                return;
            }
            if (!ports.clearDatabase || !ports.clearDatabase()) {
                qWarning() << "clearing the database before the download failed";
                failCheck();
                return;
            }
            delete _download;
            _download = new InitDownload(
                ports.http(), DB::instance(),
                ports.downloadPorts ? ports.downloadPorts() : InitDownloadPorts{}, this);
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
