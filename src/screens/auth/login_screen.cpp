#include "screens/auth/login_screen.h"

#include "constants.h"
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

namespace {

QLabel* centredLabel(const QString& text, QWidget* parent, qreal scale, bool bold,
                     const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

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

    auto* card = new QWidget(page);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setMaximumWidth(440);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#loginCard { background: %1; border-radius: 24px; }")
                            .arg(colors.surface.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 28);
    column->setSpacing(10);

    auto* icon = new QLabel(card);
    icon->setPixmap(
        materialPixmap(QStringLiteral("storefront"), IconStyle::round, 72, colors.primary));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(centredLabel(QStringLiteral("سولوانتا"), card, 1.8, true, colors.primary));
    column->addWidget(centredLabel(QStringLiteral("مدیریت هوشمند فروش و حسابداری"), card, 1.0,
                                   false, colors.bodyMedium));
    column->addSpacing(14);
    column->addWidget(centredLabel(QStringLiteral("ورود به حساب"), card, 1.35, true, colors.title));
    column->addWidget(centredLabel(QStringLiteral("برای ورود شماره همراه خود را وارد کنید"), card,
                                   1.0, false, colors.bodyMedium));
    column->addSpacing(8);

    _phone = new QLineEdit(card);
    _phone->setObjectName(QStringLiteral("phoneField"));
    _phone->setLayoutDirection(Qt::LeftToRight);
    _phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _phone->setInputMethodHints(Qt::ImhDigitsOnly);
    _phone->setPlaceholderText(QStringLiteral("09123456789"));
    _phone->setMinimumHeight(48);
    _phone->addAction(materialIcon(QStringLiteral("phone_iphone")), QLineEdit::LeadingPosition);
    connect(_phone, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString digits = digitsOnly(text);
        if (digits != text) {
            const int cursor =
                static_cast<int>(digitsOnly(text.left(_phone->cursorPosition())).size());
            _phone->setText(digits);
            _phone->setCursorPosition(cursor);
        }
        if (digits.size() == 11) {
            _phone->clearFocus();
        }
    });
    connect(_phone, &QLineEdit::returnPressed, this, &LoginScreen::_submitLogin);
    column->addWidget(_phone);

    _send = new QPushButton(card);
    _send->setObjectName(QStringLiteral("sendCodeButton"));
    _send->setText(QStringLiteral("ارسال کد تایید"));
    _send->setIcon(
        materialIcon(QStringLiteral("arrow_back"), IconStyle::round, 20, colors.onPrimary));
    _send->setMinimumHeight(50);
    _send->setCursor(Qt::PointingHandCursor);
    _send->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; "
                       "font-weight: bold; } QPushButton:disabled { background: %3; }")
            .arg(colors.primary.name(), colors.onPrimary.name(),
                 colors.primary.lighter(130).name()));
    auto* sendLayout = new QHBoxLayout(_send);
    _sendBusy = new BusyIndicator(22, _send);
    _sendBusy->setColor(colors.onPrimary);
    _sendBusy->hide();
    sendLayout->addWidget(_sendBusy, 0, Qt::AlignCenter);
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
