/*
 * Builds the sign-in card, checks the typed mobile number, posts it to the server and chooses the
 * next step from the answer: the code sheet, the sign-up page or just a message. Enter in the
 * field and a click on the button both lead to _submitLogin(). From there until the answer is
 * handled, _busy keeps a second request from starting. The answer can arrive when the screen is no
 * longer visible, so messages, the sheet and the sign-up page depend on isVisible(), while the
 * busy state is cleared on every path.
 */
#include "screens/auth/login_screen.h"

#include "components/number_entry.h"
#include "components/show_message.h"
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
#include <QTimer>
#include <QVBoxLayout>

LoginScreen::LoginScreen(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    setObjectName(QStringLiteral("LoginScreen"));
    setLayoutDirection(Qt::RightToLeft);

    authform::CardSpec spec;
    spec.objectName = QStringLiteral("loginCard");
    QVBoxLayout* column = authform::buildCard(this, spec);
    QWidget* card = column->parentWidget();
    authform::BrandHeading heading;
    heading.tagline = QStringLiteral("مدیریت هوشمند فروش و حسابداری");
    heading.title = QStringLiteral("ورود به حساب");
    heading.prompt = QStringLiteral("برای ورود شماره همراه خود را وارد کنید");
    authform::addBrandHeading(column, heading);
    column->addSpacing(8);

    _phone = new QLineEdit(card);
    _phone->setObjectName(QStringLiteral("phoneField"));
    // A number reads from left to right, so the field goes against the right-to-left direction of
    // the screen around it.
    _phone->setLayoutDirection(Qt::LeftToRight);
    _phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _phone->setPlaceholderText(QStringLiteral("09123456789"));
    _phone->setMinimumHeight(48);
    authform::addLeadingIcon(_phone, QStringLiteral("phone_iphone"));
    authform::makePhoneEntry(_phone, [this] { _submitLogin(); });
    // textEdited comes only from the user's edits, not from setText(). The eleventh digit takes
    // the focus away but sends nothing: "0912345678" keeps the cursor, "09123456789" drops it.
    connect(_phone, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (digitsOnly(text).size() == 11) {
            _phone->clearFocus();
        }
    });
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
    AppTheme::whenApplied(support, [support](const ThemeColors& c) {
        support->setIcon(
            materialIcon(QStringLiteral("support_agent"), IconStyle::Outlined, 24, c.icon));
    });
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
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show moves the focus to the field, so coming back to this page does not take
    // it from another control. The zero-delay call runs once the event loop is reached again, and
    // is dropped if the field is gone by then.
    if (!_focusedOnce) {
        _focusedOnce = true;
        QTimer::singleShot(0, _phone, qOverload<>(&QWidget::setFocus));
    }
}

// Keeps the flag and the button's look in step. The text given here is what the button shows when
// it is ready again, so it must match the one used in the constructor. The phone field stays
// editable, which is why _submitLogin() checks _busy itself.
void LoginScreen::setBusy(bool busy) {
    _busy = busy;
    authform::setPrimaryButtonBusy(_send, _sendBusy, busy, QStringLiteral("ارسال کد تایید"));
}

void LoginScreen::_submitLogin() {
    // A twelfth digit refused leaves eleven that may be nobody's number: asked again first.
    if (_busy || NumberEntry::anyRefused(this)) {
        return;
    }
    const QString phone = _phone->text();
    AuthPorts& ports = authPorts();
    if (phone.isEmpty()) {
        showError(this, QStringLiteral("شماره همراه خود را وارد کنید"), 4);
        return;
    }
    if (phone.size() != 11) {
        showError(this, QStringLiteral("شماره تلفن باید 11 رقم باشد"), 4);
        return;
    }
    // Set before the request goes out, so that even an immediate answer finds the screen busy and
    // its setBusy(false) is the last word.
    setBusy(true);
    ports.http().postForm(
        QStringLiteral("apis/login-d"), {{QStringLiteral("phone"), phone}}, this,
        [this, phone](const HttpAnswer& answer) {
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            const QJsonValue message = answer.json.value(QStringLiteral("message"));
            AuthPorts& ports = authPorts();
            // Broken means a failed request, a `check` that is no bool, or a refusal whose message
            // is present but neither null nor text. So {"check": false} passes on as a plain
            // refusal, while {"check": false, "message": 5} is treated as a failure.
            if (!answer.ok || !check.isBool() ||
                (!check.toBool() && !message.isUndefined() && !message.isNull() &&
                 !message.isString())) {
                qWarning() << "login request failed:" << answer.error;
                setBusy(false);
                if (isVisible()) {
                    showError(this,
                              QStringLiteral("خطای ارتباط با سرور. لطفاً اینترنت را بررسی کنید."),
                              4);
                }
                return;
            }
            if (check.toBool()) {
                // If the user has left this screen meanwhile, no sheet is opened over the page
                // they are on now.
                if (isVisible() && ports.openSheet) {
                    ports.openSheet(this, new OTPScreen(_db, phone), 0, false);
                }
                setBusy(false);
                return;
            }
            const QString text =
                message.isString() ? message.toString() : QStringLiteral("اطلاعات کاربری یافت نشد");
            // Read once, so that the message and the move to sign-up follow the same decision.
            const bool shown = isVisible();
            if (shown) {
                showError(this, text, 4);
            }
            setBusy(false);
            // The server's wording decides here: a message saying the number is not registered or
            // was not found opens sign-up, and another refusal leaves the user on this screen with
            // the message.
            if (shown &&
                (text.contains(QStringLiteral("ثبت نشده")) ||
                 text.contains(QStringLiteral("یافت نشد"))) &&
                ports.pushNamed) {
                ports.pushNamed(this, QStringLiteral("signup"));
            }
        });
}
