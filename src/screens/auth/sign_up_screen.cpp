/*
 * Builds the sign-up page and carries its form to the server. The constructor lays out a card over
 * a painted background, and the button and the Enter key both lead to _submitForm(), which checks
 * the input, posts it and, when the server agrees, opens SignupOtpScreen with the same values. The
 * _busy flag spans the request and blocks a second one. Navigation and sheets go through the hooks
 * in authPorts(), each tested before use, so a hook that is not set makes its action do nothing.
 */
#include "screens/auth/sign_up_screen.h"

#include "components/number_entry.h"
#include "components/show_message.h"
#include "screens/auth/auth_form_parts.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "screens/auth/signup_otp_screen.h"
#include "screens/auth/views/components/terms_and_conditions.h"
#include "services/http_client.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The light page with two soft accent circles behind the card.
class SignUpBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeColors& colors = AppTheme::current().colors;
        painter.fillRect(rect(), colors.pageBackground);
        QColor circle = colors.primary;
        circle.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        // The centres move with the window while the radii stay fixed. In a 1000 by 800 window
        // this circle is centred at (850, 80) with radius 220, so its top is cut off by the edge;
        // the other sits at (100, 720).
        painter.drawEllipse(QPointF(width() * 0.85, height() * 0.1), 220, 220);
        painter.drawEllipse(QPointF(width() * 0.1, height() * 0.9), 180, 180);
    }
};

// A label that runs an action when clicked.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, QWidget* parent, std::function<void()> action)
        : QLabel(text, parent), _action(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The whole label reacts, not just the underlined words: the anchor in the terms text has no
    // href, so QLabel has no link to follow there. The action runs on release of the left button,
    // and an empty action is skipped.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && _action) {
            _action();
        }
    }

private:
    std::function<void()> _action;
};

}  // namespace

SignUpScreen::SignUpScreen(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    setObjectName(QStringLiteral("SignUpScreen"));
    setLayoutDirection(Qt::RightToLeft);

    auto* background = new SignUpBackground(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(background);
    authform::CardSpec spec;
    spec.objectName = QStringLiteral("signupCard");
    spec.maxWidth = 460;
    spec.margins = QMargins(32, 28, 32, 24);
    QVBoxLayout* column = authform::buildCard(background, spec);
    // The layout's parent widget is the card itself, needed below as the parent of the widgets
    // placed on it.
    QWidget* card = column->parentWidget();
    authform::BrandHeading heading;
    heading.iconSize = 64;
    heading.nameScale = 1.7;
    heading.tagline = QStringLiteral("شروع مدیریت هوشمند فروشگاه شما");
    heading.gapBeforeTitle = 8;
    heading.title = QStringLiteral("ثبت‌نام رایگان");
    heading.titleScale = 1.3;
    heading.prompt = QStringLiteral("اطلاعات زیر را برای ساخت حساب تکمیل کنید");
    authform::addBrandHeading(column, heading);
    column->addSpacing(6);

    _phone = _buildTextField(QStringLiteral("شماره همراه (مثلاً 09123456789)"),
                             QStringLiteral("phone_iphone"), true);
    _phone->setObjectName(QStringLiteral("phoneField"));
    // The page runs right to left, but a phone number reads from the left, so this field is turned
    // back and aligned to match.
    _phone->setLayoutDirection(Qt::LeftToRight);
    _phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont phoneFont = _phone->font();
    phoneFont.setBold(true);
    phoneFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    _phone->setFont(phoneFont);
    column->addWidget(_phone);
    _storeName =
        _buildTextField(QStringLiteral("نام فروشگاه یا رستوران"), QStringLiteral("store"), false);
    _storeName->setObjectName(QStringLiteral("storeNameField"));
    column->addWidget(_storeName);
    _referrer = _buildTextField(QStringLiteral("کد معرف (اختیاری)"),
                                QStringLiteral("card_giftcard"), false);
    _referrer->setObjectName(QStringLiteral("referrerField"));
    column->addWidget(_referrer);

    auto* termsRow = new QHBoxLayout();
    _terms = new QCheckBox(card);
    _terms->setObjectName(QStringLiteral("termsBox"));
    // Starts ticked, so _submitForm() stops at the terms only after the user has cleared the box.
    _terms->setChecked(true);
    termsRow->addWidget(_terms);
    auto* termsText = new ClickableLabel(QString(), card, [this] {
        // The modal is created only when there is a hook to receive it; otherwise it would be left
        // without an owner.
        if (authPorts().openSheet) {
            authPorts().openSheet(this, new TermsAndConditionsModal(), 0.9, true);
        }
    });
    AppTheme::whenApplied(termsText, [termsText](const ThemeColors& c) {
        // The link colour is written into the HTML itself, so the text is built here from the
        // theme colours passed in; the label is created with no text for that reason.
        termsText->setText(
            QStringLiteral(
                "من با تمام <a style=\"color:%1; font-weight:bold; text-decoration:underline\">قوانین و مقررات</a> موافق هستم")
                .arg(c.primary.name()));
    });
    termsText->setObjectName(QStringLiteral("termsText"));
    termsText->setTextFormat(Qt::RichText);
    termsRow->addWidget(termsText, 1);
    column->addLayout(termsRow);

    // Also fills _submitBusy, the indicator that setBusy() later passes back together with the
    // button.
    _submit = authform::buildPrimaryButton(QStringLiteral("ساخت حساب کاربری"), card, &_submitBusy);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setFixedHeight(52);
    connect(_submit, &QPushButton::clicked, this, &SignUpScreen::_submitForm);
    column->addWidget(_submit);

    auto* loginRow = new QHBoxLayout();
    loginRow->addStretch();
    loginRow->addWidget(
        new QLabel(QStringLiteral("قبلاً ثبت‌نام کرده‌اید؟ "), card));
    auto* login = new QPushButton(QStringLiteral("وارد شوید"), card);
    login->setObjectName(QStringLiteral("loginLink"));
    login->setFlat(true);
    login->setCursor(Qt::PointingHandCursor);
    connect(login, &QPushButton::clicked, this, [this] {
        if (authPorts().pushNamed) {
            authPorts().pushNamed(this, QStringLiteral("login"));
        }
    });
    loginRow->addWidget(login);
    loginRow->addStretch();
    column->addLayout(loginRow);
}

// Makes an input with a hint and a leading icon whose Enter key submits the form. The phone
// variant hands the submit action to makePhoneEntry(), while the others connect returnPressed
// directly. The field is first a child of the screen and moves to the card when the constructor
// adds it to the column.
QLineEdit* SignUpScreen::_buildTextField(const QString& hint, const QString& icon, bool phone) {
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(48);
    authform::addLeadingIcon(field, icon);
    if (phone) {
        authform::makePhoneEntry(field, [this] { _submitForm(); });
    } else {
        connect(field, &QLineEdit::returnPressed, this, &SignUpScreen::_submitForm);
    }
    return field;
}

void SignUpScreen::setBusy(bool busy) {
    _busy = busy;
    // The caption repeats the one given to buildPrimaryButton() in the constructor; change the two
    // together.
    authform::setPrimaryButtonBusy(_submit, _submitBusy, busy, QStringLiteral("ساخت حساب کاربری"));
}

// Tests run in a fixed order: terms, busy or refused input, phone length, store name. The first
// that fails ends the call, so the user sees one message at a time.
void SignUpScreen::_submitForm() {
    AuthPorts& ports = authPorts();
    if (!_terms->isChecked()) {
        showError(this, QStringLiteral("باید با قوانین و مقررات موافقت کنید"), 4);
        return;
    }
    // Leaves without a message, unlike the other checks. It comes before setBusy(true), so there
    // is no flag to undo here.
    if (_busy || NumberEntry::anyRefused(this)) {
        return;
    }
    setBusy(true);
    // An empty referrer is sent as "0", and the same value goes on to the code sheet, so both
    // requests agree.
    const QString definer = _referrer->text().isEmpty() ? QStringLiteral("0") : _referrer->text();
    const QString phone = _phone->text();
    const QString name = _storeName->text();
    // Only the length is tested here: 09123456789 has 11 characters and passes, while 9123456789
    // has 10 and is turned down.
    if (phone.size() != 11) {
        showError(this, QStringLiteral("شماره تلفن باید 11 رقم باشد"), 4);
        // The flag is already set at this point, so an early return from here on must clear it or
        // the form would refuse every later submit.
        setBusy(false);
        return;
    }
    if (name.isEmpty()) {
        showError(this, QStringLiteral("نام فروشگاه را وارد کنید"), 4);
        setBusy(false);
        return;
    }
    // The answer handler holds its own copies of phone, name and definer. The fields can change
    // while the request is under way, and the code sheet must continue with what was actually
    // sent.
    ports.http().postForm(
        QStringLiteral("apis/signup-d"),
        {{QStringLiteral("name"), name},
         {QStringLiteral("phone"), phone},
         {QStringLiteral("definer"), definer}},
        this, [this, phone, name, definer](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            const QJsonValue message = answer.json.value(QStringLiteral("message"));
            // Cleared before the answer is sorted, so every outcome below leaves the form usable.
            setBusy(false);
            // A usable answer has a boolean check and, when that is false, a message string.
            // {"check": true} opens the code sheet and {"check": false, "message": "x"} shows x,
            // but {"check": false} alone or {"check": 1} ends in the general error.
            if (!answer.ok || !check.isBool() || (!check.toBool() && !message.isString())) {
                qWarning() << "sign-up request failed:" << answer.error;
                showError(this, QStringLiteral("ارسال کد تایید با خطا مواجه شد"), 2);
                return;
            }
            if (check.toBool()) {
                if (ports.openSheet) {
                    ports.openSheet(this, new SignupOtpScreen(_db, phone, name, definer), 0, false);
                }
                return;
            }
            showError(this, message.toString(), 4);
        });
}
