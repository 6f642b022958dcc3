#include "screens/auth/signup_otp_screen.h"

#include "db/db.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "screens/auth/code_countdown.h"
#include "screens/auth/otp_code_field.h"
#include "screens/auth/otp_screen.h"
#include "services/http_client.h"
#include "theme/app_theme.h"
#include "util/json_number.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

SignupOtpScreen::SignupOtpScreen(const QString& phone, const QString& storeName,
                                 const QString& definer, QWidget* parent)
    : QWidget(parent),
      _phone(phone),
      _storeName(storeName),
      _definer(definer),
      _countdown(new CodeCountdown(this)) {
    setObjectName(QStringLiteral("SignupOtpScreen"));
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
    connect(_code, &OtpCodeField::completed, this, &SignupOtpScreen::verifyCode);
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
    auto* resendLayout = new QHBoxLayout(_resend);
    _resendBusy = new BusyIndicator(18, _resend);
    _resendBusy->hide();
    resendLayout->addWidget(_resendBusy, 0, Qt::AlignCenter);
    connect(_resend, &QPushButton::clicked, this, &SignupOtpScreen::resendCode);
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

    connect(_countdown, &CodeCountdown::changed, this, &SignupOtpScreen::refreshControls);
    refreshControls();
}

void SignupOtpScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        QTimer::singleShot(0, this, [this] {
            startTimer();
            _code->focusFirstEmpty();
        });
    }
}

void SignupOtpScreen::startTimer() {
    _countdown->start();
}

QString SignupOtpScreen::timerText() const {
    return _countdown->timerText();
}

void SignupOtpScreen::refreshControls() {
    _timer->setText(_countdown->timerText());
    const bool allowed = _countdown->resendAllowed();
    _resend->setEnabled(allowed && !_resending);
    _resend->setText(_resending ? QString() : QStringLiteral("ارسال مجدد کد"));
    _resendBusy->setVisible(_resending);
    _resend->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; }")
            .arg(allowed ? AppTheme::current().colors.primary.name() : QStringLiteral("#9e9e9e")));
    _state->setCurrentWidget(_verifying ? _waitingView : _timerView);
}

void SignupOtpScreen::setVerifying(bool verifying) {
    _verifying = verifying;
    refreshControls();
}

void SignupOtpScreen::resendCode() {
    if (_resending) {
        return;
    }
    _resending = true;
    refreshControls();
    authPorts().http().postForm(
        QStringLiteral("apis/signup-d"),
        {{QStringLiteral("name"), _storeName},
         {QStringLiteral("phone"), _phone},
         {QStringLiteral("definer"), _definer}},
        this, [this](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (!answer.ok || !check.isBool()) {
                qWarning() << "resending the sign-up code failed:" << answer.error;
                ports.showError(this, QStringLiteral("خطا در برقراری ارتباط"), 4);
            } else if (check.toBool()) {
                ports.showSuccess(this, QStringLiteral("کد تایید مجدداً ارسال شد"), 3);
                startTimer();
            } else {
                ports.showError(this, QStringLiteral("خطا در ارسال مجدد کد"), 4);
            }
            _resending = false;
            refreshControls();
        });
}

void SignupOtpScreen::failVerify() {
    setVerifying(false);
    authPorts().showError(this, QStringLiteral("خطا در بررسی کد تایید"), 4);
}

void SignupOtpScreen::verifyCode(const QString& code) {
    // One verification at a time: a second one would clear the database under the first.
    if (_verifying) {
        return;
    }
    setVerifying(true);
    authPorts().http().postForm(
        QStringLiteral("apis/signup/otp-d"),
        {{QStringLiteral("phone"), _phone},
         {QStringLiteral("pin"), code},
         {QStringLiteral("definer"), _definer},
         {QStringLiteral("name"), _storeName}},
        this, [this](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (!answer.ok || !check.isBool()) {
                qWarning() << "sign-up verification failed:" << answer.error;
                failVerify();
                return;
            }
            if (!check.toBool()) {
                const QJsonValue message = answer.json.value(QStringLiteral("message"));
                if (!message.isString()) {
                    failVerify();
                    return;
                }
                setVerifying(false);
                ports.showError(this, message.toString(), 4);
                return;
            }
            const QJsonValue userCode = answer.json.value(QStringLiteral("userCode"));
            if (!userCode.isString() || userCode.toString().isEmpty()) {
                qWarning() << "sign-up verification: the answer holds no account code";
                failVerify();
                return;
            }
            userModel account;
            if (const std::optional<qint64> id =
                    jsonnum::readInt(answer.json.value(QStringLiteral("userId")))) {
                account.id = *id;
            }
            account.userName = _phone;
            account.userCode = userCode.toString();
            account.name = _storeName;
            const QString unknown = QStringLiteral("نامشخص");
            account.status = unknown;
            account.province = unknown;
            account.city = unknown;
            account.area = unknown;
            const QString empty(QLatin1String(""));
            account.address = empty;
            account.latitude = empty;
            account.longitude = empty;
            account.deviceCode = empty;
            account.managerName = empty;
            DB& db = DB::instance();
            // Account and settings together: a half-written account would open the shell on
            // the next start without its settings row.
            const bool cleared = ports.clearDatabase && ports.clearDatabase();
            const bool stored = cleared && db.transaction([&] {
                return db.insertUser(account) &&
                       db.insertDefaultSettings(0, QStringLiteral("00:00"));
            });
            const QList<userModel> users = stored ? db.getUser() : QList<userModel>();
            if (users.isEmpty()) {
                qWarning() << "sign-up verification: storing the account failed";
                failVerify();
                return;
            }
            setVerifying(false);
            ports.showSuccess(this, QStringLiteral("اطلاعات کاربری ایجاد شد"), 4);
            if (ports.signIn) {
                ports.signIn(users.first());
            }
            if (ports.openShell) {
                ports.openShell(this);
            }
        });
}
