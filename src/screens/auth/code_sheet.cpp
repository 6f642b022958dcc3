/*
 * Lays out the sheet that asks for a texted code and runs what its subclasses share: the wait
 * before a resend, the resend request and the first reading of a check's answer. The countdown's
 * changed() signal, the flags _verifying and _resending and a change of look all lead to
 * refreshControls(), which sets the controls from that state. A completed code goes to the
 * subclass's verifyCode(), and codeAccepted() tells it whether to go on. The countdown begins with
 * the first show, not in the constructor.
 */
#include "screens/auth/code_sheet.h"
#include "components/show_message.h"
#include "theme/app_fonts.h"

#include "screens/auth/auth_form_parts.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "screens/auth/code_countdown.h"
#include "screens/auth/otp_code_field.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The bar with the back control. It paints no ground of its own: the sheet's rounded top
// corners and its colour show through.
QWidget* buildTopBar(QWidget* sheet) {
    auto* bar = new QWidget(sheet);
    bar->setObjectName(QStringLiteral("codeSheetBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto* back = new QPushButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    // The sheet runs right to left, so the bar's first widget stands at the right edge and "back"
    // points right, hence the forward arrow.
    AppTheme::whenApplied(back, [back](const ThemeColors& c) {
        back->setIcon(materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24, c.icon));
    });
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

// The envelope, the title and the line naming the number.
QWidget* buildHeading(QWidget* parent, const QString& phone) {
    auto* heading = new QWidget(parent);
    auto* column = new QVBoxLayout(heading);
    column->setSpacing(8);
    column->addWidget(
        authform::iconLabel(QStringLiteral("mark_email_read"), 64, &ThemeColors::primary, heading));
    auto* title = new QLabel(QStringLiteral("تأیید شماره همراه"), heading);
    title->setObjectName(QStringLiteral("codeSheetTitle"));
    QFont font = title->font();
    font.setBold(true);
    font = AppFonts::scaled(font, 1.35);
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
    return authform::centredLabel(
        QStringLiteral("در صورت عدم دریافت پیامک، با پشتیبانی تماس بگیرید"), parent, 1.0, false,
        &ThemeColors::bodyMedium);
}

}  // namespace

CodeSheet::CodeSheet(const QString& phone, QString resendPath, FormFields resendFields,
                     QWidget* parent)
    : QWidget(parent),
      _phone(phone),
      _resendPath(std::move(resendPath)),
      _resendFields(std::move(resendFields)),
      _countdown(new CodeCountdown(this)) {
    setLayoutDirection(Qt::RightToLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildTopBar(this));
    auto* bodyHost = new QWidget(this);
    layout->addWidget(bodyHost, 1);
    authform::CardSpec spec;
    spec.objectName = QStringLiteral("codeSheetBody");
    spec.margins = QMargins(12, 12, 12, 12);
    spec.spacing = 16;
    spec.background = nullptr;
    spec.placement = authform::CardPlacement::Top;
    QVBoxLayout* column = authform::buildCard(bodyHost, spec);
    // buildCard() hands back only the layout; the card it belongs to is needed as the parent of
    // the widgets made below.
    QWidget* body = column->parentWidget();
    column->addWidget(buildHeading(body, phone));
    _code = new OtpCodeField(body);
    // The virtual verifyCode() is called when the signal fires, by which time the subclass is
    // built; a direct call in this constructor would find no override yet.
    connect(_code, &OtpCodeField::completed, this,
            [this](const QString& code) { verifyCode(code); });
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
    timerFont = AppFonts::scaled(timerFont, 1.8);
    timerFont.setBold(true);
    _timer->setFont(timerFont);
    AppTheme::whenApplied(_timer, [this](const ThemeColors& c) {
        QPalette timerPalette = _timer->palette();
        timerPalette.setColor(QPalette::WindowText, c.primary);
        _timer->setPalette(timerPalette);
    });
    timerLayout->addWidget(_timer);
    _resend = new QPushButton(QStringLiteral("ارسال مجدد کد"), _timerView);
    _resend->setObjectName(QStringLiteral("resendButton"));
    _resend->setFlat(true);
    // A layout set on the button itself lets the indicator sit in the middle of it, where the text
    // stands when no resend is running.
    auto* resendLayout = new QHBoxLayout(_resend);
    _resendBusy = new BusyIndicator(18, _resend);
    // Hidden explicitly, since a child that was not hidden would appear together with its parent.
    _resendBusy->hide();
    resendLayout->addWidget(_resendBusy, 0, Qt::AlignCenter);
    connect(_resend, &QPushButton::clicked, this, &CodeSheet::resendCode);
    timerLayout->addWidget(_resend, 0, Qt::AlignHCenter);
    _state->addWidget(_timerView);
    _state->addWidget(_waitingView);
    column->addWidget(stateHolder);
    column->addWidget(buildFooter(body));
    column->addStretch();

    // Connected after everything above is built, because refreshControls() uses the timer label,
    // the resend button, its indicator and the stack without checking them for null.
    connect(_countdown, &CodeCountdown::changed, this, &CodeSheet::refreshControls);
    AppTheme::whenApplied(this, [this](const ThemeColors&) { refreshControls(); });
}

void CodeSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown more than once, for example after being hidden and shown again; the
    // flag keeps a later show from setting the countdown back to 120 seconds.
    if (!_started) {
        _started = true;
        // After the first frame, as long as the sheet is still there.
        QTimer::singleShot(0, this, [this] {
            startTimer();
            _code->focusFirstEmpty();
        });
    }
}

void CodeSheet::startTimer() {
    _countdown->start();
}

QString CodeSheet::timerText() const {
    return _countdown->timerText();
}

bool CodeSheet::resendAllowed() const {
    return _countdown->resendAllowed();
}

// The one place that turns the countdown and the two flags into what is seen. It reads everything
// afresh, so it can be called at any time and in any order with the changes.
void CodeSheet::refreshControls() {
    _timer->setText(_countdown->timerText());
    const bool allowed = _countdown->resendAllowed();
    // Needs both the end of the wait and no resend under way, so a second click cannot start
    // another request before the first is answered.
    _resend->setEnabled(allowed && !_resending);
    _resend->setText(_resending ? QString() : QStringLiteral("ارسال مجدد کد"));
    _resendBusy->setVisible(_resending);
    const ThemeColors& colors = AppTheme::current().colors;
    // The colour is written into the style sheet as a fixed value, so it has to be built again
    // whenever the look or the permission changes.
    _resend->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; }")
            .arg(allowed ? colors.primary.name() : colors.disabledText.name()));
    // While a code is checked the waiting view covers both the timer and the resend button. The
    // countdown goes on behind it, so the right time shows when the view returns.
    _state->setCurrentWidget(_verifying ? _waitingView : _timerView);
}

void CodeSheet::setVerifying(bool verifying) {
    _verifying = verifying;
    refreshControls();
}

void CodeSheet::setResending(bool resending) {
    _resending = resending;
    refreshControls();
}

// Refuses only while another resend runs; the two-minute wait is kept by the disabled button, not
// by this method.
void CodeSheet::resendCode() {
    if (_resending) {
        return;
    }
    setResending(true);
    authPorts().http().postForm(_resendPath, _resendFields, this, [this](const HttpAnswer& answer) {
        const QJsonValue check = answer.json.value(QStringLiteral("check"));
        // A missing `check` reads as undefined and a number such as 1 is not a bool, so both count
        // as a broken answer and not as a refusal.
        if (!answer.ok || !check.isBool()) {
            qWarning() << "resending the code failed:" << _resendPath << answer.error;
            showError(this, QStringLiteral("خطا در برقراری ارتباط"), 4);
        } else if (check.toBool()) {
            showSuccess(this, QStringLiteral("کد تایید مجدداً ارسال شد"), 3);
            // Restarting withdraws the permission to resend before setResending(false) below
            // refreshes the button, which therefore stays disabled for the new wait. The two
            // failure branches leave the countdown alone, so there the button is enabled again at
            // once for another try.
            startTimer();
        } else {
            showError(this, QStringLiteral("خطا در ارسال مجدد کد"), 4);
        }
        setResending(false);
    });
}

void CodeSheet::failCheck() {
    setVerifying(false);
    _code->startOver();
    showError(this, QStringLiteral("خطا در بررسی کد تایید"), 4);
}

// On true the waiting view is left up, so the caller can go on with its own step and has to end
// the wait itself. On false the wait is over, the field has been told to start over and the
// message shown, so the caller just returns.
bool CodeSheet::codeAccepted(const HttpAnswer& answer, const char* failureLog) {
    const QJsonValue check = answer.json.value(QStringLiteral("check"));
    if (!answer.ok || !check.isBool()) {
        qWarning() << failureLog << answer.error;
        failCheck();
        return false;
    }
    if (!check.toBool()) {
        const QJsonValue message = answer.json.value(QStringLiteral("message"));
        // A refusal without a text message has nothing of the server's to show, so it gets the
        // same general message as a broken answer.
        if (!message.isString()) {
            failCheck();
            return false;
        }
        setVerifying(false);
        _code->startOver();
        showError(this, message.toString(), 4);
        return false;
    }
    return true;
}
