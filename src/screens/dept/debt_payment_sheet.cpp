/*
 * Lets the person enter a payment against a customer's debt and shows at once what would remain.
 * Each edit of the amount is turned into a number, compared with the total and written into the
 * two labels; a new total from the page runs through the same steps. An amount above the debt
 * stays in its field but is marked as refused, and submitting stops on that mark. The sheet sends
 * nothing itself: it closes with the entered values as its result, and its opener acts on them.
 */
#include "screens/dept/debt_payment_sheet.h"

#include "services/balance_messages.h"
#include "components/number_entry.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "theme/app_theme.h"
#include "util/amount_bounds.h"
#include "util/digits.h"
#include "util/money_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString tomans(qint64 amount) {
    return moneytext::toman(double(amount));
}

}  // namespace

DebtPaymentSheet::DebtPaymentSheet(qint64 total, std::function<bool()> sending, QWidget* parent)
    : QWidget(parent), _total(total), _sending(std::move(sending)) {
    setObjectName(QStringLiteral("DebtPaymentSheet"));
    setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(
            QStringLiteral("QLabel#paymentRemainder { color: %1; font-weight: bold; }"
                           "QFrame#paymentBox { background: %2; border: 1px solid %3;"
                           " border-radius: 14px; }")
                .arg(colours.success.name(), cssColor(colours.surface), cssColor(colours.divider)));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(12);

    _amount = new QLineEdit(this);
    _amount->setObjectName(QStringLiteral("paymentAmount"));
    _amount->setPlaceholderText(QStringLiteral("مقدار پرداخت شده به تومان را وارد کنید"));
    NumberEntry::attach(_amount, numberentry::toman(false));
    _amount->setMinimumHeight(46);
    // textEdited fires for the person's edits, not for text set by code.
    connect(_amount, &QLineEdit::textEdited, this, &DebtPaymentSheet::_onAmountEdited);
    column->addWidget(_amount);

    _description = new QLineEdit(this);
    _description->setObjectName(QStringLiteral("paymentDescription"));
    _description->setPlaceholderText(QStringLiteral("توضیحات پرداخت را وارد کنید"));
    _description->setMinimumHeight(46);
    column->addWidget(_description);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("paymentBox"));
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(16, 12, 16, 12);
    _summary = new QLabel(box);
    _summary->setWordWrap(true);
    inside->addWidget(_summary);
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    inside->addWidget(divider);
    auto* remainderRow = new QHBoxLayout;
    remainderRow->addWidget(new QLabel(QStringLiteral("مبلغ باقیمانده:"), box));
    remainderRow->addStretch(1);
    _remainder = new QLabel(box);
    _remainder->setObjectName(QStringLiteral("paymentRemainder"));
    remainderRow->addWidget(_remainder);
    inside->addLayout(remainderRow);
    column->addWidget(box);
    column->addStretch(1);

    _pay = new QPushButton(QStringLiteral("ثبت پرداخت نهایی"), this);
    _pay->setObjectName(QStringLiteral("paymentSubmit"));
    _pay->setFixedHeight(52);
    connect(_pay, &QPushButton::clicked, this, &DebtPaymentSheet::submit);
    column->addWidget(_pay);
    _refresh();
}

QString DebtPaymentSheet::summaryText() const {
    return QStringLiteral("مبلغ ") + tomans(_amountValue) + QStringLiteral(" از کل بدهی با مبلغ ") +
           tomans(_total) + QStringLiteral(" کم خواهد شد");
}

// With 500000 owed and 120000 entered this shows 380000; entering the whole 500000 shows zero.
QString DebtPaymentSheet::remainderText() const {
    return tomans(_total - _amountValue);
}

void DebtPaymentSheet::_onAmountEdited() {
    // The number entry refuses letters and figures beyond the largest amount as they are typed.
    _amountValue = qint64(NumberEntry::value(_amount).value_or(0));
    _holdAboveTotal();
    _refresh();
}

// Refuses an amount above the total and tells whether it did. An amount equal to the total passes,
// as that pays the debt off.
bool DebtPaymentSheet::_holdAboveTotal() {
    if (_amountValue <= _total) {
        return false;
    }
    // What was typed stays in the field, refused: no payment goes until the person edits it.
    NumberEntry::hold(_amount, balancemessage::paymentAboveDebt());
    showError(this, balancemessage::paymentAboveDebt(), 2);
    return true;
}

// Called by the page while the sheet is open. An unchanged total returns early, so the error is
// not shown again for nothing. A lower one can refuse an amount that fitted before: 400000 typed
// against 500000 is held once the total falls to 300000.
void DebtPaymentSheet::setTotal(qint64 total) {
    if (total == _total) {
        return;
    }
    _total = total;
    _holdAboveTotal();
    _refresh();
}

void DebtPaymentSheet::_refresh() {
    _summary->setText(summaryText());
    _remainder->setText(remainderText());
}

void DebtPaymentSheet::submit() {
    // Stops without a message: a refused amount already showed its error when it was held. A sheet
    // built with an empty `sending` function counts as not sending.
    if ((_sending && _sending()) || NumberEntry::anyRefused(this)) {
        return;
    }
    // Tested apart from the zero check because an empty field also has the value 0 but deserves
    // its own message.
    if (_amount->text().isEmpty()) {
        showError(this, QStringLiteral("مبلغ پرداختی را وارد کنید"), 2);
        return;
    }
    if (_amountValue <= 0) {
        showError(this, QStringLiteral("مبلغ پرداختی باید بیشتر از صفر باشد"), 2);
        return;
    }
    // The page's callback looks for "pay" and passes the other two to sendPayment. The amount
    // travels as the field's text and is parsed and checked again there.
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("pay"), true},
                          {QStringLiteral("description"), _description->text()},
                          {QStringLiteral("amount"), _amount->text()}});
}
