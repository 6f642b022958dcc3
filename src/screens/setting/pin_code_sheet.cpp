/*
 * Shows the prompt for the SMS code and hands a completed code to the owner's callback. The sheet
 * does not turn busy by itself: the owner calls setBusy(true) while it checks the code and
 * setBusy(false) when the check ends, which also readies the field for another try.
 */
#include "screens/setting/pin_code_sheet.h"

#include "screens/auth/busy_indicator.h"
#include "screens/auth/otp_code_field.h"
#include "theme/app_theme.h"
#include "theme/app_fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

PinCodeSheet::PinCodeSheet(std::function<void(const QString&)> onCode, QWidget* parent)
    : QWidget(parent), _onCode(std::move(onCode)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("کد تایید را وارد کنید"));
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    bold = AppFonts::scaled(bold, 1.2);
    heading->setFont(bold);
    layout->addWidget(heading);
    _field = new OtpCodeField;
    layout->addWidget(_field, 0, Qt::AlignHCenter);
    auto* note = new QLabel(QStringLiteral(
        "کد تایید 4 رقمی برای شما پیامک شد. در صورت عدم دریافت پس از 2 دقیقه با پشتیبان ما تماس بگیرید"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch(1);
    // Page 0 is the prompt and page 1 the indicator. setBusy picks them by number, so the two must
    // be added in this order.
    _bottom = new QStackedWidget;
    auto* label = new QLabel(QStringLiteral("کد تایید را وارد کنید"));
    label->setAlignment(Qt::AlignCenter);
    _bottom->addWidget(label);
    auto* busy = new BusyIndicator;
    busy->setColor(AppTheme::current().colors.primary);
    _bottom->addWidget(busy);
    // One fixed height for both pages keeps the sheet from shifting when they swap.
    _bottom->setFixedHeight(44);
    layout->addWidget(_bottom);
    connect(_field, &OtpCodeField::completed, this, [this](const QString& code) {
        // The keyboard focus leaves the field while the code is checked.
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
        if (_onCode) {
            _onCode(code);
        }
    });
}

void PinCodeSheet::setBusy(bool busy) {
    // Only the change from busy to idle clears the field, so setBusy(false) on an idle sheet
    // leaves half-typed digits alone.
    if (_busy && !busy) {
        _field->startOver();  // the check ended without opening the next page: type again
    }
    _busy = busy;
    _bottom->setCurrentIndex(busy ? 1 : 0);
}
