/*
 * Turns a sale the server has confirmed into what the print sheet shows, then closes the checkout
 * once that sheet is done. _onApproved runs on the bus's confirmation, matches it to this sheet's
 * order, ends the sale's wait and gathers the customer from the widget's fields. printData then
 * merges the cart's totals with the answer and the stored order, changing none of them. The cart
 * must still hold the lines and totals that were sold, since the printed amounts are read from it
 * and not from the answer.
 */
#include "screens/invoice/table_orders/waiting_checkout_print.h"

#include <QDebug>
#include <QLineEdit>
#include <QPointer>

#include "components/show_message.h"
#include "providers/statistics_provider.h"
#include "screens/invoice/printing/print_factor.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "services/server_answer_wait.h"
#include "services/table_cart.h"
#include "util/json_number.h"

namespace checkoutprint {

PrintFactorData printData(const TableCart& cart, const QVariantMap& answer,
                          const QVariantMap& orders, const Customer& customer,
                          const QVariantList& allOrders) {
    // The answer wins when it holds a whole number, then the order, then 0: with no "turn" in the
    // answer and 12 in the order, 12 is printed.
    const auto fromOrder = [&](const QString& key) {
        if (const auto value = jsonnum::readWhole(answer.value(key))) {
            return *value;
        }
        return jsonnum::intOr(orders.value(key), 0);
    };
    PrintFactorData print;
    for (const StoreProducts& line : cart.lines()) {
        print.products.append(line);
    }
    print.userName = customer.name;
    // The phone typed last outranks the chosen customer's, which outranks the order's. The order's
    // "0" stands for no phone and must not be printed as one.
    print.userPhone = !customer.typedPhone.isEmpty()              ? customer.typedPhone
                      : !customer.chosenPhone.isEmpty()           ? customer.chosenPhone
                      : customer.orderPhone != QLatin1String("0") ? customer.orderPhone
                                                                  : QString();
    print.off = cart.invoiceOff();
    print.hasDept = cart.hasDept();
    // Compared as text, so a JSON true and the string "True" both count; a missing member gives an
    // empty text and so false.
    print.sendFactor =
        answer.value(QStringLiteral("sendFactor")).toString().toLower() == QLatin1String("true");
    print.clubOff = cart.clubOff();
    // The cash field is a debt only on credit: 30000 in it prints as 30000 with the switch on and
    // as 0 with it off.
    print.debt = cart.hasDept() ? cart.cashFieldAmount() : 0;
    print.remindPrice = cart.payable();
    print.finalPrice = cart.sumPrice();
    print.invoiceId = jsonnum::readWhole(answer.value(QStringLiteral("invoiceId"))).value_or(0);
    print.allOrders = allOrders;
    print.turn = fromOrder(QStringLiteral("turn"));
    print.seqId = fromOrder(QStringLiteral("seqId"));
    return print;
}

}  // namespace checkoutprint

// ---- The sheet's confirmed sale, printed ----

void WaitingInvoicePayment::_onApproved(const QVariantMap& data) {
    // Only the confirmation of this sheet's own sale: the order it sold, while it waits.
    // A confirmation after the time-out is still this sheet's: the order was sold after all.
    const std::optional<qint64> orderId = jsonnum::readWhole(data.value(QStringLiteral("orderId")));
    // A confirmation without a readable order id is an empty optional, which equals no id, so it
    // is dropped as well.
    if (_closed || (!_isSubmitting && !_saleWait->timedOut()) || orderId != _invoiceId) {
        return;
    }
    _saleWait->end();
    try {
        if (_services.statistics) {
            _services.statistics->refresh();
        }
        _isSubmitting = false;
        _refresh();
        checkoutprint::Customer customer;
        customer.name = !_userName.isEmpty() ? _userName : _loadedCustomerName;
        customer.typedPhone = _customerField->text().trimmed();
        customer.chosenPhone = _userPhone;
        customer.orderPhone = _phoneArgument;
        const PrintFactorData print =
            checkoutprint::printData(_cart, data, _orders, customer, _allOrders);
        // The print sheet may outlive this widget, so its closing callback checks the guarded
        // pointer first.
        QPointer<WaitingInvoicePayment> self(this);
        _services.openPrintSheet(this, print, [self] {
            if (self) {
                self->_close(QVariantMap{{"edited", true}});
            }
        });
    } catch (const std::exception& error) {
        // By now the sale is confirmed, so a failure here concerns the refresh or the print; the
        // sheet stays open with its button enabled again.
        qWarning() << "Error in approvedAddMainProductSales in waitingInvoicePayment:"
                   << error.what();
        _isSubmitting = false;
        _refresh();
        _notify(
            MessageType::error,
            QStringLiteral("خطای نامشخصی در ثبت نهایی رخ داد: ") + QString::fromUtf8(error.what()),
            3);
    }
}
