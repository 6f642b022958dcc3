// The credit-sales screen's two payments: the marked sales settled in full and a payment document
// spread over the customer's open sales. Each goes to the server; the screen reloads on its answer.

#include "screens/dept/debt_invoice.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "models/debt_rules.h"
#include "providers/access_gate.h"
#include "screens/dept/approve_debt_pay.h"
#include "screens/dept/debt_payment_sheet.h"
#include "services/balance_messages.h"
#include "services/server_answer_wait.h"
#include "util/amount_bounds.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/worker_result.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

// Collects the marked ids, asks for confirmation in a sheet and passes them to _sendSettlement.
// `_settling` is raised on confirmation, not when the sheet opens, so a dismissed sheet leaves
// nothing to undo.
void DebtInvoice::settleMarked() {
    if (_settling || !accessgate::allow(this, GatedAction::DebtSettleMarked)) {
        return;
    }
    // The ids are copied here and carried through the sheet, so what is sent is what the person
    // confirmed, even if marks change meanwhile.
    QList<qint64> ids;
    for (const OpenInvoice& open : std::as_const(_invoices)) {
        if (open.invoice.selected) {
            ids.append(open.invoice.id);
        }
    }
    if (ids.isEmpty()) {
        showError(this, QStringLiteral("حداقل یک فاکتور را جهت تسویه انتخاب کنید"), 3);
        return;
    }
    auto* sheet = new ApproveDebtPay(ids, _markedTotal);
    BottomSheetOptions options;
    options.height = window()->height() * 0.6;
    // The page can be destroyed while the sheet is still open; the pointer then turns null and the
    // callback does nothing.
    QPointer<DebtInvoice> self(this);
    customModalBottomSheet(
        this, sheet,
        [self, ids](const QVariant& result) {
            // A sheet closed without an answer gives an empty map, whose "change" reads as false,
            // so nothing but an explicit confirmation goes on.
            if (!self || !result.toMap().value(QStringLiteral("change")).toBool()) {
                return;
            }
            // Tested again because the test at the top ran before the sheet opened, and a
            // settlement may have begun since.
            if (self->_settling) {
                return;
            }
            if (!self->_ports.online(self)) {
                showError(self, QStringLiteral("ارتباط با سرور قطع می باشد"), 4);
                return;
            }
            // Flag and ids are set before the stored balance is read: the flag turns away a second
            // settlement during that read, and the ids let _onSettled recognise the answer.
            self->_settling = true;
            self->_settleIds = ids;
            self->_refresh();
            self->_sendSettlement(ids);
        },
        options);
}

// Runs in three steps: read the store in the background, start the wait, send the message. From
// there `_settling` is lowered by the matching answer in _onSettled, by the time-out or by a send
// that throws.
void DebtInvoice::_sendSettlement(const QList<qint64>& ids) {
    // Each marked sale must still be open as stored now: one settled or paid meanwhile on
    // another device is not settled twice.
    workerresult::onResult(
        this, CustomerStore(_db).checkBalanceTakeAsync(_shownPhone, {0, ids}),
        [this, ids](const ReadResult<CustomerStore::BalanceTake>& read) {
            // A default value stands in for a failed read, so the tests below look at one object
            // whether or not the read worked.
            const CustomerStore::BalanceTake take =
                read.ok ? read.value : CustomerStore::BalanceTake{};
            if (!take.fits()) {
                _settling = false;
                _settleIds.clear();
                _refresh();
                showError(this,
                          take.read ? balancemessage::settledMeanwhile()
                                    : balancemessage::balanceUnread(),
                          4);
                // The store was read and a marked sale no longer fits, so the list on screen is
                // out of date and is loaded again. After a failed read nothing newer is known, and
                // the list stays.
                if (take.read) {
                    _reloadShown();
                }
                return;
            }
            // Started before the message goes out, so an answer or a failure finds a running wait
            // to end.
            _settlementWait->start([this] {
                // The marked sales stay known: a late answer still names them.
                _settling = false;
                _refresh();
                showError(this, ServerAnswerWait::timedOutText(),
                          ServerAnswerWait::kTimedOutSeconds);
            });
            try {
                constants::newService().invoke(
                    busevent::sendMessage,
                    {{QStringLiteral("message"), debtrules::settlementMessage(ids)}});
            } catch (const std::exception& error) {
                // The send threw, so no answer is awaited; without ending the wait, its time-out
                // message would follow this error later.
                _settlementWait->end();
                _settling = false;
                _refresh();
                showError(this, QString::fromUtf8(error.what()), 3);
            }
        });
}

// Runs for settlements made by this page and for others. The list is reloaded either way, but the
// wait is ended and success is shown only when the answer covers the ids this page sent.
void DebtInvoice::_onSettled(const QVariantMap& data) {
    bool mine = false;
    // After a time-out `_settling` is already false while `_settleIds` is still filled, so the
    // wait is asked as well to let a late answer count.
    if (_settling || _settlementWait->timedOut()) {
        QSet<qint64> settled;
        for (const QVariant& id : data.value(QStringLiteral("items")).toList()) {
            settled.insert(jsonnum::truncatedOr(id));
        }
        // All the sent ids must be in the answer; extra ones do no harm. With 4 and 7 sent, an
        // answer of 4, 7 and 9 is this page's, while one of 4 alone is not and the wait goes on.
        mine = std::all_of(_settleIds.cbegin(), _settleIds.cend(),
                           [&settled](qint64 id) { return settled.contains(id); });
    }
    if (mine) {
        _settlementWait->end();
        _settling = false;
        _settleIds.clear();
    }
    _reloadShown();
    if (mine) {
        showSuccess(this, QStringLiteral("فاکتور های انتخاب شده تسویه شدند."), 4);
    }
}

// The sheet opens only after the stored balance has been read, because its total must be the
// customer's whole debt, not the sum of the pages loaded so far.
void DebtInvoice::openPayment() {
    if (!accessgate::allow(this, GatedAction::DebtPayment)) {
        return;
    }
    if (_shownPhone.isEmpty()) {
        showError(this, QStringLiteral("مشتری انتخاب نشده است"), 3);
        return;
    }
    const quint64 generation = _generation;
    workerresult::onResult(
        this, CustomerStore(_db).checkBalanceTakeAsync(_shownPhone, {}),
        [this, generation](const ReadResult<CustomerStore::BalanceTake>& read) {
            const CustomerStore::BalanceTake take =
                read.ok ? read.value : CustomerStore::BalanceTake{};
            if (generation != _generation) {
                return;  // another customer was shown meanwhile
            }
            if (!take.read) {
                showError(this, balancemessage::balanceUnread(), 3);
                return;
            }
            _paymentTotal = take.owed;
            _refresh();
            // The sheet gets a function rather than a flag, so it learns the state at the moment
            // of submitting; with the page gone the function answers false.
            auto* sheet = new DebtPaymentSheet(take.owed, [self = QPointer<DebtInvoice>(this)] {
                return self && self->_paySending;
            });
            // A guarded pointer: it turns null once the sheet is destroyed, which is how
            // _followPaymentTotal knows there is none to update.
            _paymentSheet = sheet;
            BottomSheetOptions options;
            options.height = window()->height() * 0.6;
            QPointer<DebtInvoice> self(this);
            customModalBottomSheet(
                this, sheet,
                [self](const QVariant& result) {
                    if (!self) {
                        return;
                    }
                    const QVariantMap answer = result.toMap();
                    // "pay" is set by the sheet's submit; closing the sheet any other way leaves
                    // it false and sends nothing.
                    if (answer.value(QStringLiteral("pay")).toBool()) {
                        self->sendPayment(answer.value(QStringLiteral("amount")).toString(),
                                          answer.value(QStringLiteral("description")).toString());
                    }
                },
                options);
        });
}

void DebtInvoice::_followPaymentTotal() {
    if (!_paymentSheet || _shownPhone.isEmpty()) {
        return;
    }
    // Kept while the same customer is shown: the page's own reload of that customer, started
    // by the same change, moves its generation on but not the balance this answers.
    const QString phone = _shownPhone;
    workerresult::onResult(this, CustomerStore(_db).checkBalanceTakeAsync(phone, {}),
                           [this, phone](const ReadResult<CustomerStore::BalanceTake>& read) {
                               const CustomerStore::BalanceTake take =
                                   read.ok ? read.value : CustomerStore::BalanceTake{};
                               // When the read fails, the last known total stays on the page and
                               // in the sheet.
                               if (phone != _shownPhone || !take.read) {
                                   return;
                               }
                               _paymentTotal = take.owed;
                               // The sheet may have closed during the read; the page's own total
                               // is updated all the same.
                               if (_paymentSheet) {
                                   _paymentSheet->setTotal(take.owed);
                               }
                               _refresh();
                           });
}

// Checks run from cheap to costly: a payment under way, the amount, the connection, then the
// stored balance in the background. Only then is the amount spread over the open sales and sent.
// `_paySending` stays true until the approval, the time-out or a failure.
void DebtInvoice::sendPayment(const QString& amount, const QString& description) {
    if (_paySending || _shownPhone.isEmpty()) {
        return;
    }
    // Whatever the sheet let through, no document goes out for an amount that is no payment.
    if (amountbounds::boundedToman(amount).value_or(0) <= 0) {
        // An amount that cannot be read or is out of bounds counts as 0 here, so it is refused
        // just like a typed 0.
        showError(this, QStringLiteral("مبلغ پرداختی نامعتبر است"), 2);
        return;
    }
    if (!_ports.online(this)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 2);
        return;
    }
    // Raised before the background read, so a second call made during that read returns at the
    // top.
    _paySending = true;
    _refresh();
    // Copied because the page may show another customer before the read ends; the document must
    // still name the one the payment was entered for.
    const QString phone = _shownPhone;
    // The number serves the balance check and the spreading; the document carries the amount as
    // the text that was passed in.
    const qint64 paid = asciiWholeNumber(amount).value_or(0);
    // The bound is what the customer owes as stored now, read as the person acts: a payment
    // made meanwhile on another device counts.
    workerresult::onResult(this, CustomerStore(_db).checkBalanceTakeAsync(phone, {paid, {}}),
                           [this, phone, amount, paid,
                            description](const ReadResult<CustomerStore::BalanceTake>& read) {
                               const CustomerStore::BalanceTake take =
                                   read.ok ? read.value : CustomerStore::BalanceTake{};
                               if (!take.read || !take.amountFits) {
                                   _paySending = false;
                                   // The debt just read replaces the page's figure, so the person
                                   // sees the total that the amount was refused against.
                                   if (take.read) {
                                       _paymentTotal = take.owed;
                                   }
                                   _refresh();
                                   showError(this,
                                             take.read ? balancemessage::paymentAboveDebt()
                                                       : balancemessage::balanceUnread(),
                                             3);
                                   return;
                               }
                               // The sales come from the same read that checked the amount, so the
                               // spreading and the bound rest on the same balance.
                               const QList<debtrules::PaymentEntry> entries =
                                   debtrules::spreadPayment(take.openSales, paid);
                               const QString deviceId = _ports.deviceId();
                               _paymentWait->start([this] {
                                   _paySending = false;
                                   _refresh();
                                   showError(this, ServerAnswerWait::timedOutText(),
                                             ServerAnswerWait::kTimedOutSeconds);
                               });
                               try {
                                   constants::newService().invoke(
                                       busevent::sendMessage,
                                       {{QStringLiteral("message"),
                                         debtrules::paymentDocumentMessage(
                                             deviceId, amount, entries, phone, description)},
                                        {QStringLiteral("deviceId"), deviceId}});
                                   // Tells that the message was handed over without an error, not
                                   // that the payment was approved; that comes through
                                   // _onPaymentApproved.
                                   emit paymentSent();
                               } catch (const std::exception& error) {
                                   // As nothing is awaited after a failed send, the wait ends here
                                   // and the person can try again at once.
                                   _paymentWait->end();
                                   _paySending = false;
                                   _refresh();
                                   showError(this, QString::fromUtf8(error.what()), 3);
                               }
                           });
}

void DebtInvoice::_onPaymentApproved() {
    // Only the sending device hears of its document: one that came after the time-out is still
    // this page's.
    const bool mine = _paySending || _paymentWait->timedOut();
    // Approvals that are not this page's skip this block and only reload the list. `mine` was
    // worked out beforehand because ending the wait and lowering the flag change what it is based
    // on.
    if (mine) {
        _paymentWait->end();
        _paySending = false;
        _paymentTotal = 0;
    }
    _reloadShown();
    if (mine) {
        showSuccess(this, QStringLiteral("مبلغ وارد شده از بدهی کم شد."), 4);
    }
}
