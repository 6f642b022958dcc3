#include "screens/auth/login_screen.h"

#include "constants.h"
#include "screens/auth/auth_form_parts.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "screens/auth/otp_screen.h"
#include "services/http_client.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoginScreen"));
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& colors = AppTheme::current().colors;

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addStretch();

    QWidget* card = authform::buildCard(page, QStringLiteral("loginCard"), 440);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 28);
    column->setSpacing(10);

    auto* icon = new QLabel(card);
    icon->setPixmap(
        materialPixmap(QStringLiteral("storefront"), IconStyle::round, 72, colors.primary));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(
        authform::centredLabel(QStringLiteral("سولوانتا"), card, 1.8, true, colors.primary));
    column->addWidget(authform::centredLabel(QStringLiteral("مدیریت هوشمند فروش و حسابداری"), card,
                                             1.0, false, colors.bodyMedium));
    column->addSpacing(14);
    column->addWidget(
        authform::centredLabel(QStringLiteral("ورود به حساب"), card, 1.35, true, colors.title));
    column->addWidget(
        authform::centredLabel(QStringLiteral("برای ورود شماره همراه خود را وارد کنید"), card, 1.0,
                               false, colors.bodyMedium));
    column->addSpacing(8);

    _phone = new QLineEdit(card);
    _phone->setObjectName(QStringLiteral("phoneField"));
    _phone->setLayoutDirection(Qt::LeftToRight);
    _phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _phone->setPlaceholderText(QStringLiteral("09123456789"));
    _phone->setMinimumHeight(48);
    _phone->addAction(materialIcon(QStringLiteral("phone_iphone")), QLineEdit::LeadingPosition);
    authform::keepDigitsOnly(_phone);
    connect(_phone, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (digitsOnly(text).size() == 11) {
            _phone->clearFocus();
        }
    });
    connect(_phone, &QLineEdit::returnPressed, this, &LoginScreen::_submitLogin);
    column->addWidget(_phone);

    _send = authform::buildPrimaryButton(QStringLiteral("ارسال کد تایید"), card, &_sendBusy);
    _send->setObjectName(QStringLiteral("sendCodeButton"));
    _send->setMinimumHeight(50);
    connect(_send, &QPushButton::clicked, this, &LoginScreen::_submitLogin);
    column->addWidget(_send);

    auto* signupRow = new QHBoxLayout();
    signupRow->addStretch();
    signupRow->addWidget(new QLabel(QStringLiteral("حساب کاربری ندارید؟ "), card));
    auto* signup = new QPushButton(QStringLiteral("ثبت‌نام کنید"), card);
    signup->setObjectName(QStringLiteral("signupLink"));
    signup->setFlat(true);
    signup->setCursor(Qt::PointingHandCursor);
    connect(signup, &QPushButton::clicked, this, [this] {
        if (authPorts().pushNamed) {
            authPorts().pushNamed(this, QStringLiteral("signup"));
        }
    });
    signupRow->addWidget(signup);
    signupRow->addStretch();
    column->addLayout(signupRow);

    auto* support = new QPushButton(
        QStringLiteral("پشتیبانی و وب‌سایت سولوانتا"), card);
    support->setObjectName(QStringLiteral("supportLink"));
    support->setFlat(true);
    support->setIcon(materialIcon(QStringLiteral("support_agent")));
    support->setCursor(Qt::PointingHandCursor);
    connect(support, &QPushButton::clicked, this, [] {
        QString site = constants::siteAPI();
        if (site.endsWith(QLatin1Char('/'))) {
            site.chop(1);
        }
        if (authPorts().openUrl) {
            authPorts().openUrl(QUrl(site));
        }
    });
    column->addWidget(support, 0, Qt::AlignHCenter);

    auto* centre = new QHBoxLayout();
    centre->addStretch();
    centre->addWidget(card, 1);
    centre->addStretch();
    pageLayout->addLayout(centre);
    pageLayout->addStretch();
    scroll->setWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_focusedOnce) {
        _focusedOnce = true;
        QTimer::singleShot(0, _phone, qOverload<>(&QWidget::setFocus));
    }
}

void LoginScreen::setBusy(bool busy) {
    _busy = busy;
    _send->setEnabled(!busy);
    _send->setText(busy ? QString() : QStringLiteral("ارسال کد تایید"));
    _send->setIcon(busy ? QIcon()
                        : materialIcon(QStringLiteral("arrow_back"), IconStyle::round, 20,
                                       AppTheme::current().colors.onPrimary));
    _sendBusy->setVisible(busy);
}

void LoginScreen::_submitLogin() {
    if (_busy) {
        return;
    }
    const QString phone = _phone->text();
    AuthPorts& ports = authPorts();
    if (phone.isEmpty()) {
        ports.showError(this, QStringLiteral("شماره همراه خود را وارد کنید"), 4);
        return;
    }
    if (phone.size() != 11) {
        ports.showError(this, QStringLiteral("شماره تلفن باید 11 رقم باشد"), 4);
        return;
    }
    setBusy(true);
    ports.http().postForm(
        QStringLiteral("apis/login-d"), {{QStringLiteral("phone"), phone}}, this,
        [this, phone](const HttpAnswer& answer) {
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            const QJsonValue message = answer.json.value(QStringLiteral("message"));
            AuthPorts& ports = authPorts();
            if (!answer.ok || !check.isBool() ||
                (!check.toBool() && !message.isUndefined() && !message.isNull() &&
                 !message.isString())) {
                qWarning() << "login request failed:" << answer.error;
                setBusy(false);
                if (isVisible()) {
                    ports.showError(
                        this, QStringLiteral("خطای ارتباط با سرور. لطفاً اینترنت را بررسی کنید."),
                        4);
                }
                return;
            }
            if (check.toBool()) {
                if (isVisible() && ports.openSheet) {
                    ports.openSheet(this, new OTPScreen(phone), 0, false);
                }
                setBusy(false);
                return;
            }
            const QString text =
                message.isString() ? message.toString() : QStringLiteral("اطلاعات کاربری یافت نشد");
            const bool shown = isVisible();
            if (shown) {
                ports.showError(this, text, 4);
            }
            setBusy(false);
            if (shown &&
                (text.contains(QStringLiteral("ثبت نشده")) ||
                 text.contains(QStringLiteral("یافت نشد"))) &&
                ports.pushNamed) {
                ports.pushNamed(this, QStringLiteral("signup"));
            }
        });
}
