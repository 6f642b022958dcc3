/*
 * Builds two cards once in the constructor and then only rewrites their labels and fields. Data
 * flows one way here: refresh() pulls amounts, visibility and field holds from the TableCart, and
 * nothing in this code writes back to the cart or connects the fields' signals. Whoever owns the
 * panel listens to the inputs through the accessors and calls refresh() after changing the cart.
 * The word and figure labels start out empty, so the panel needs a first refresh() before it shows
 * any numbers.
 */
#include "screens/invoice/table_orders/waiting_payment_panel.h"

#include "components/number_entry.h"
#include "screens/invoice/table_orders/order_card_pieces.h"
#include "services/table_cart.h"
#include "util/money_text.h"
#include "util/number_to_words.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

using ordercard::card;
using ordercard::label;

// A whole amount in Persian words.
QString amountWords(double amount) {
    // The fraction is dropped, not rounded, before the words are made: 1250.9 is spelled as 1250.
    return numberToPersianWords(qint64(std::trunc(amount)));
}

}  // namespace

WaitingPaymentPanel::WaitingPaymentPanel(const QString& deliveryAddress, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QFrame* payment =
        card(this, QStringLiteral("تنظیمات تخفیف و نوع پرداخت"), QStringLiteral("checkoutCard"));
    // The fields and labels are children of the card, so Qt deletes them with it and the member
    // pointers own nothing.
    _offField = new QLineEdit(payment);
    _offField->setObjectName(QStringLiteral("offField"));
    _offField->setPlaceholderText(QStringLiteral("تخفیف فاکتور (تومان)"));
    NumberEntry::attach(_offField, numberentry::toman(false));
    payment->layout()->addWidget(_offField);
    _offWords = label(QString(), payment, "offWords");
    payment->layout()->addWidget(_offWords);
    if (!deliveryAddress.isEmpty()) {
        payment->layout()->addWidget(
            label(QStringLiteral("آدرس ارسال: ") + deliveryAddress, payment));
    }
    _credit = new QCheckBox(QStringLiteral("پرداخت نسیه (اعتباری)"), payment);
    _credit->setObjectName(QStringLiteral("creditSwitch"));
    payment->layout()->addWidget(_credit);
    // The cash field and its labels share one container, so refresh() can show or hide the whole
    // credit part with a single call.
    _creditBox = new QWidget(payment);
    auto* creditLayout = new QVBoxLayout(_creditBox);
    creditLayout->setContentsMargins(0, 0, 0, 0);
    creditLayout->addWidget(label(
        QStringLiteral(
            "در صورتی که بخشی از فاکتور نقدی پرداخت میشود، مبلغ را وارد کنید. در غیر این صورت فیلد را خالی بگذارید."),
        _creditBox));
    _cashField = new QLineEdit(_creditBox);
    _cashField->setObjectName(QStringLiteral("cashField"));
    _cashField->setPlaceholderText(QStringLiteral("مبلغ پرداخت نقدی (تومان)"));
    NumberEntry::attach(_cashField, numberentry::toman(false));
    creditLayout->addWidget(_cashField);
    _cashWords = label(QString(), _creditBox, "cashWords");
    _remainWords = label(QString(), _creditBox, "remainWords");
    creditLayout->addWidget(_cashWords);
    creditLayout->addWidget(_remainWords);
    payment->layout()->addWidget(_creditBox);
    column->addWidget(payment);

    QFrame* summary =
        card(this, QStringLiteral("خلاصه سفارش منتظر"), QStringLiteral("checkoutCard"));
    // Adds one caption and figure line to the summary. The new value label is written through the
    // reference into the member that refresh() fills later. The caption is returned because hiding
    // a row means hiding both labels; only the lottery row needs that, so the other calls ignore
    // the result.
    const auto row = [summary](const QString& caption, QLabel*& value, const char* name) {
        auto* line = new QHBoxLayout;
        QLabel* captionLabel = label(caption, summary);
        line->addWidget(captionLabel);
        line->addStretch(1);
        value = label(QString(), summary, name);
        value->setWordWrap(false);
        line->addWidget(value);
        // addLayout() belongs to box layouts, not to QLayout, hence the cast. It relies on card()
        // giving the frame a QVBoxLayout.
        static_cast<QVBoxLayout*>(summary->layout())->addLayout(line);
        return captionLabel;
    };
    row(QStringLiteral("تعداد کل اقلام:"), _sumCount, "sumCount");
    row(QStringLiteral("جمع کل فاکتور:"), _sumPrice, "sumPrice");
    _sumWords = label(QString(), summary, "sumWords");
    summary->layout()->addWidget(_sumWords);
    row(QStringLiteral("تخفیف کلی فاکتور:"), _sumOff, "sumOff");
    _sumClubCaption = row(QStringLiteral("تخفیف قرعه کشی:"), _sumClub, "sumClub");
    row(QStringLiteral("مبلغ قابل پرداخت:"), _sumPayable, "sumPayable");
    _payableWords = label(QString(), summary, "payableWords");
    summary->layout()->addWidget(_payableWords);
    _addressLabel = label(QString(), summary, "orderAddress");
    summary->layout()->addWidget(_addressLabel);
    column->addWidget(summary);
}

// Safe to repeat with an unchanged cart: each label is set from the cart's current values, with no
// state kept between calls.
void WaitingPaymentPanel::refresh(const TableCart& cart, const QString& orderAddress) {
    // The amounts and their holds as the cart keeps them (the cash part goes with the credit).
    for (const auto& [field, text] :
         {std::pair{_offField, cart.offText()}, std::pair{_cashField, cart.cashText()}}) {
        // A focused field is left alone, since setText() would move the cursor to the end while
        // the user types. Skipping equal text also avoids a needless textChanged signal.
        if (field->text() != text && !field->hasFocus()) {
            field->setText(text);
        }
    }
    NumberEntry::holdAs(_offField, cart.offHold());
    NumberEntry::holdAs(_cashField, cart.cashHold());
    _offWords->setVisible(cart.invoiceOff() > 0);
    _offWords->setText(QStringLiteral("تخفیف: ") + amountWords(double(cart.invoiceOff())));
    // Only the box under the switch follows the cart here; the switch's own checked state is not
    // touched.
    _creditBox->setVisible(cart.hasDept());
    const QString cash = cart.cashText();
    // The cash amount is text, so both an empty field and a plain "0" count as no cash part and
    // hide the line.
    _cashWords->setVisible(!cash.isEmpty() && cash != QLatin1String("0"));
    _cashWords->setText(QStringLiteral("پرداخت نقدی: ") + digitsToPersianWords(cash));
    _remainWords->setText(QStringLiteral("باقی مانده نسیه: ") + amountWords(cart.payable()));
    _sumCount->setText(moneytext::quantity(cart.totalCount()));
    _sumPrice->setText(moneytext::toman(cart.sumPrice()));
    _sumWords->setVisible(cart.sumPrice() > 0);
    _sumWords->setText(QStringLiteral("(") + amountWords(cart.sumPrice()) + QStringLiteral(")"));
    _sumOff->setText(moneytext::groupDigits(cart.invoiceOff()) + QStringLiteral(" تومان"));
    // The lottery row, caption and figure, only while a credit is taken off.
    _sumClubCaption->setVisible(cart.clubOff() > 0);
    _sumClub->setVisible(cart.clubOff() > 0);
    _sumClub->setText(moneytext::toman(double(cart.clubOff())));
    _sumPayable->setText(moneytext::toman(cart.payable()));
    _payableWords->setText(amountWords(cart.payable()));
    _addressLabel->setVisible(!orderAddress.isEmpty());
    _addressLabel->setText(QStringLiteral("آدرس: ") + orderAddress);
}
