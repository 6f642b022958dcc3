#include "screens/invoice/table_orders/waiting_checkout_payment.h"

#include <QDebug>
#include <QLineEdit>

#include "components/show_message.h"
#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/sale_invoice_store.h"
#include "platform/clock.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "services/balance_messages.h"
#include "services/card_reader.h"
#include "services/server_answer_wait.h"
#include "services/cart.h"
#include "services/table_cart.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/ordered_json.h"

namespace {

const QString kUnknown = QStringLiteral("خطای نامشخص رخ داد لطفا با پشتیبان سولوانتا تماس بگیرید");
const QString kPosSent = QStringLiteral(
    "در صورتی که نرم افزار سولوانتا روی دستگاه پوز شما نصب باشد عملیات پرداخت اجرا می شود.");

bool isDigits(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace checkoutpayment {

QString zeroLineText() {
    return QStringLiteral("تعداد کالای وارد شده نمی تواند کمتر از 1 باشد.");
}

QString noLinkText() {
    return QStringLiteral("ارتباط با سرور قطع می باشد");
}

std::optional<QString> refusal(const TableCart& cart, const QString& phone) {
    if (cart.hasDept() && phone.isEmpty()) {
        return cartmessage::creditNeedsPhone();
    }
    if (cart.hasDept() && double(cart.cashPaid()) > cart.sumPrice()) {
        return cartmessage::cashAboveTotal();
    }
    // The counter's rule: the invoice and club discounts together within the lines' total.
    if (!money::saleDiscounts(cart.sumPrice(), cart.invoiceOff(), cart.clubOff()).fits) {
        return cartmessage::discountAboveTotal();
    }
    return std::nullopt;
}

QString saleMessage(const TableCart& cart, const SaleParties& parties) {
    const qint64 debt = cart.hasDept() ? cart.cashFieldAmount() : 0;
    return orderedJsonObjectOfTexts({
        {QStringLiteral("user"), jsonValueText(parties.phone)},
        {QStringLiteral("activeSMS"), jsonValueText(parties.activeSMS)},
        {QStringLiteral("allOrders"), cart.saleLinesText()},
        {QStringLiteral("off"), jsonValueText(cart.invoiceOff())},
        {QStringLiteral("debt"), jsonValueText(debt)},
        {QStringLiteral("hasDept"), jsonValueText(cart.hasDept())},
        {QStringLiteral("clubOff"), jsonValueText(cart.clubOff())},
        {QStringLiteral("deviceId"), jsonValueText(parties.deviceId)},
        {QStringLiteral("deviceCode"), jsonValueText(parties.deviceCode)},
        {QStringLiteral("newSeqId"), jsonValueText(parties.newSeqId)},
        {QStringLiteral("waitingInvoiceId"), jsonValueText(parties.waitingInvoiceId)},
        {QStringLiteral("date"), jsonValueText(datetext::writeDate(parties.confirmed.date()))},
        {QStringLiteral("time"),
         jsonValueText(datetext::writeTime(parties.confirmed.time(), true))},
        {QStringLiteral("type"), jsonValueText(QStringLiteral("addOrderToInvoices"))},
    });
}

}  // namespace checkoutpayment

// ---- The sheet's sale, its card-reader request and the sale's refusal ----

void WaitingInvoicePayment::finalSubmit() {
    if (_isSubmitting) {
        return;  // the sale is on its way; a second tap would sell the order twice
    }
    if (_showHeldEntry()) {
        return;  // a held field shows a figure the person did not mean
    }
    try {
        if (_cart.lines().isEmpty()) {
            _notify(MessageType::error, cartmessage::emptyCart(), 3);
            return;
        }
        _allOrders = _cart.saleLineMaps();
        const QString typed = _customerField->text().trimmed();
        if (!typed.isEmpty()) {
            _phone = normalizePhone(typed);
        }
        if (_cart.hasEmptyLine()) {
            _notify(MessageType::error, checkoutpayment::zeroLineText(), 3);
            return;
        }
        if (!_withinStockNow()) {
            return;
        }
        if (!_phone.isEmpty() &&
            (!isDigits(_phone) || _phone.size() != 11 || !_phone.startsWith(QLatin1String("09")))) {
            _notify(MessageType::error, cartmessage::badPhone(), 3);
            return;
        }
        if (!_paymentFits(_phone)) {
            return;
        }
        const userModel& account = constants::user();
        const QString deviceCode = account.deviceCode.value_or(QString());
        bool seqRead = false;
        const QString latestSeq = SaleInvoiceStore(_db).getLatestInvoiceSeqId(deviceCode, &seqRead);
        if (!seqRead) {
            _notify(MessageType::error, cartmessage::saleNumberUnread(), 3);
            return;
        }
        checkoutpayment::SaleParties parties;
        parties.phone = _phone;
        parties.activeSMS = _activeSMS;
        parties.deviceId = constants::deviceId();
        parties.deviceCode = deviceCode;
        parties.newSeqId = jsonnum::intOr(QVariant(latestSeq), 0) + 1;
        parties.waitingInvoiceId = _invoiceId;
        // The sale's moment is fixed here, as the counter fixes its own, so every device files
        // it (and numbers a customer it makes) alike whenever it applies it.
        parties.confirmed = _db.clock().now();
        const QString message = checkoutpayment::saleMessage(_cart, parties);
        if (!_services.online()) {
            _notify(MessageType::error, ServerAnswerWait::linkDownText(),
                    ServerAnswerWait::kLinkDownSeconds);
            return;
        }
        _isSubmitting = true;
        _refresh();
        // Ready again when no answer comes; a sale sent again is the same order's, which the
        // server sells once.
        _saleWait->start([this] {
            _isSubmitting = false;
            _refresh();
            _notify(MessageType::error, ServerAnswerWait::timedOutText(),
                    ServerAnswerWait::kTimedOutSeconds);
        });
        _send(message, true);
    } catch (const std::exception& error) {
        qWarning() << "Final submit failed:" << error.what();
        _saleWait->end();
        _isSubmitting = false;
        _refresh();
        _notify(MessageType::error, kUnknown, 3);
    }
}

void WaitingInvoicePayment::cardReader() {
    if (_showHeldEntry()) {
        return;
    }
    if (_cart.lines().isEmpty()) {
        _notify(MessageType::error, cartmessage::emptyCart(), 3);
        return;
    }
    if (_cart.hasEmptyLine()) {
        _notify(MessageType::error, cartmessage::belowOnePiece(), 3);
        return;
    }
    if (!_withinStockNow()) {
        return;
    }
    const QString typed = _customerField->text();
    if (!typed.isEmpty() && !isDigits(typed)) {
        _notify(MessageType::error, QStringLiteral("شماره تلفن اشتباه وارد شده است"), 3);
        return;
    }
    if (!typed.isEmpty() && typed.size() != 11) {
        _notify(MessageType::error, QStringLiteral("شماره تلفن باید 11 رقم باشد"), 3);
        return;
    }
    if (!_paymentFits(typed)) {
        return;
    }
    // What the customer pays now, as every card-reader sender asks it.
    const qint64 amount =
        cardreader::amountDueNow(_cart.sumPrice(), _cart.invoiceOff(), _cart.clubOff(),
                                 _cart.hasDept(), _cart.cashFieldAmount());
    const std::optional<QString> message = cardreader::message(amount);
    if (!message) {
        _notify(MessageType::info, cardreader::nothingDueText(), 3);
        return;
    }
    if (!_services.online()) {
        _notify(MessageType::error, checkoutpayment::noLinkText(), 2);
        return;
    }
    _send(*message, false);
    _notify(MessageType::success, kPosSent, 3);
}

bool WaitingInvoicePayment::_paymentFits(const QString& phone) {
    if (const std::optional<QString> refused = checkoutpayment::refusal(_cart, phone)) {
        _notify(MessageType::error, *refused, 3);
        return false;
    }
    // The club credit as stored now: another device may have spent it since it was offered.
    const CustomerStore::ClubCreditTake club =
        CustomerStore(_db).checkClubCreditTake(phone, _cart.clubOff());
    if (!club.fits()) {
        if (club.read) {
            // The discount shown follows the credit left, for the person to see and send again.
            _cart.setClubOff(club.credit);
            calculateInvoice();
        }
        _notify(MessageType::error,
                club.read ? balancemessage::clubCreditAbove(club.credit)
                          : balancemessage::balanceUnread(),
                3);
        return false;
    }
    return true;
}

void WaitingInvoicePayment::_onRejected(const QVariantMap& data) {
    // A refusal after the time-out is still this sheet's: the person reads why.
    if (_closed || (!_isSubmitting && !_saleWait->timedOut())) {
        return;
    }
    // The server's refusal of this sheet's sale (an order it no longer holds: sold or deleted
    // on another device). A refusal under a pay id is a counter sale's, and one naming another
    // order is another sheet's.
    if (!data.value(QStringLiteral("payId")).toString().isEmpty()) {
        return;
    }
    if (const std::optional<qint64> order =
            jsonnum::readWhole(data.value(QStringLiteral("waitingInvoiceId")));
        order && *order != _invoiceId) {
        return;
    }
    const QString text = data.value(QStringLiteral("newMessage")).toString();
    _saleWait->end();
    _notify(MessageType::error, text.isEmpty() ? QStringLiteral("خطا در ثبت سفارش") : text, 5);
    _isSubmitting = false;
    _refresh();
}
