/*
 * Sends a table order's edited lines to the server and closes the sheet once the edit is approved.
 * editOrder() checks the cart, the stock and the link, then keeps the lines in _allOrders, starts
 * _editWait and sends the message. _isEditing marks an edit under way until a check fails, the
 * wait times out or _onEditApproved() accepts the answer.
 */
#include "screens/invoice/table_orders/waiting_checkout_edit.h"

#include <QList>
#include <QVariantMap>

#include "components/show_message.h"
#include "constants.h"
#include "models/order_lines.h"
#include "screens/invoice/table_orders/waiting_checkout_payment.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "services/server_answer_wait.h"
#include "services/table_cart.h"
#include "util/ordered_json.h"

namespace checkoutedit {

// A line with no isNew value is written as 1, here and in editMessage(), so the kept lines and the
// sent ones agree.
QVariantList editedOrders(const TableCart& cart) {
    QVariantList orders;
    for (const StoreProducts& line : cart.lines()) {
        orders.append(QVariantMap{
            {"productId", line.id}, {"count", line.pSaleCount}, {"isNew", line.isNew.value_or(1)}});
    }
    return orders;
}

QString editMessage(const TableCart& cart, const QString& deviceId, qint64 invoiceId,
                    const QString& tableNumber) {
    QList<orderlines::EditedLine> edited;
    for (const StoreProducts& line : cart.lines()) {
        // Unlike the kept lines, a sent line carries saleCount beside pSaleCount.
        edited.append({line.id, line.pSaleCount, line.saleCount, line.isNew.value_or(1)});
    }
    return orderedJsonObject({
        {QStringLiteral("type"), QStringLiteral("editInvoiceOrders")},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("allOrders"), orderlines::editedLinesText(edited)},
        {QStringLiteral("invoiceId"), invoiceId},
        {QStringLiteral("tableNumber"), tableNumber},
    });
}

}  // namespace checkoutedit

// ---- The sheet's edit and its answer ----

void WaitingInvoicePayment::editOrder() {
    if (_isEditing || _showHeldEntry()) {
        return;  // a refused count leaves a line the person did not mean
    }
    if (_cart.lines().isEmpty()) {
        _notify(MessageType::error, cartmessage::emptyCart(), 3);
        return;
    }
    // Raised before the remaining checks, so each early return below has to lower it; left up, it
    // would make the guard above turn away the next attempt.
    _isEditing = true;
    if (_cart.hasEmptyLine()) {
        _notify(MessageType::error, checkoutpayment::zeroLineText(), 3);
        _isEditing = false;
        _refresh();
        return;
    }
    // The stock as stored when the person acts, as «ثبت نهایی» reads it: a sale made meanwhile
    // on another device counts, and the lines show it.
    if (!_withinStockNow()) {
        _isEditing = false;
        _refresh();
        return;
    }
    if (!_services.online()) {
        _notify(MessageType::error, checkoutpayment::noLinkText(), 2);
        _isEditing = false;
        _refresh();
        return;
    }
    // Built from the same cart state as the message, for an approval that brings no lines of its
    // own.
    _allOrders = checkoutedit::editedOrders(_cart);
    const QString message =
        checkoutedit::editMessage(_cart, constants::deviceId(), _invoiceId, _address);
    _refresh();
    // The time-out frees the sheet for another try but leaves _allOrders alone, since a late
    // approval may still need it.
    _editWait->start([this] {
        _isEditing = false;
        _refresh();
        _notify(MessageType::error, ServerAnswerWait::timedOutText(),
                ServerAnswerWait::kTimedOutSeconds);
    });
    _send(message, true);
}

void WaitingInvoicePayment::_onEditApproved(const QVariantMap& data) {
    // Another order's edit is not this sheet's; its own after the time-out still is.
    if (_closed || (!_isEditing && !_editWait->timedOut()) ||
        jsonnum::readWhole(data.value(QStringLiteral("invoiceId"))) != _invoiceId) {
        return;
    }
    _editWait->end();
    _isEditing = false;
    _notify(MessageType::success, QStringLiteral("فاکتور ویرایش شد"), 2);
    const QVariant orders = data.value(QStringLiteral("orders"));
    _close(QVariantMap{
        {"edited", true},
        {"orders", orders.isNull() || !orders.isValid() ? QVariant(_allOrders) : orders}});
}
