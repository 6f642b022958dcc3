/*
 * Shows one sale in a bottom sheet and carries out what the user does with it: print, send to the
 * card reader, edit, settle, delete or register. The widget first draws a loading state, then a
 * queued load reads the lines, customer and turn, and each later change of state redraws the whole
 * content. Server actions set a busy flag, start a wait and send a message over the bus; the
 * answer comes back as a bus event matched to this sale. Results that end the sheet pass through
 * one closing method, which runs once and hands the result to the opener.
 */
#include "screens/invoice/detail/store_invoice_detail.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/invoice_pdf_helper.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "providers/access_gate.h"
#include "providers/connecting_state.h"
#include "screens/invoice/detail/approve_store_invoice_payment.h"
#include "services/balance_messages.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/detail/invoice_detail_print.h"
#include "screens/invoice/detail/invoice_detail_sections.h"
#include "screens/invoice/printing/update_default_invoice_text.h"
#include "services/card_reader.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "util/money_text.h"
#include "util/bidi_text.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

namespace {

constexpr int kWideFrom = 901;  // a window wider than 900 logical pixels is wide
constexpr int kSidePanelWidth = 350;

const QString kLinkDown = QStringLiteral("ارتباط با سرور قطع می باشد");
// Kept exactly as the card-reader texts have always read.
const QString kPosLinkDown = QStringLiteral("ارتباط به سرور برقرار نیس");

BottomSheetOptions shareOf(QWidget* context, qreal share) {
    BottomSheetOptions options;
    if (context && context->window()) {
        options.height = context->window()->height() * share;
    }
    return options;
}

}  // namespace

StoreInvoiceDetail::StoreInvoiceDetail(DB& db, const InvoiceDetailInput& input,
                                       const InvoiceScreenServices& services, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _input(input),
      _services(services.resolved()),
      _payWait(new ServerAnswerWait(this)),
      _deleteWait(new ServerAnswerWait(this)),
      _registerWait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("StoreInvoiceDetail"));
    setLayoutDirection(Qt::RightToLeft);
    setFocusPolicy(Qt::ClickFocus);
    // This list is reached through constants and not held by the widget, so opening a detail sheet
    // empties it for other code that uses it too.
    constants::allApprovedPayItems().clear();
    // Zero stands for an unknown turn. getData and setPhone then look for one in the stored sale
    // and, last, in the waiting order.
    _turn = _input.turn.value_or(0);
    // Only the shown date goes through the conversion. _input.date keeps the date as given, and
    // that is the one the editor receives.
    _date = invoicedetail::shownDate(_input.date, _input.convertDate);
    _clubOff = _input.clubOff;

    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    _rebuild();
    _subscribe();
    if (_services.connection) {
        // A change of connection redraws the content, but not during loading, because setPhone
        // redraws at its end anyway.
        connect(_services.connection, &ConnectingState::changed, this, [this] {
            if (!_isLoading) {
                _rebuild();
            }
        });
    }
    // The sheet appears with its loading indicator; the reads run right after.
    QTimer::singleShot(0, this, [this] { _load(); });
}

// Measures the enclosing window and not the sheet, so a narrow sheet in a wide window still gets
// the two-pane layout. A width of 901 is wide, 900 is not.
bool StoreInvoiceDetail::isWide() const {
    const QWidget* w = window();
    return (w ? w->width() : width()) >= kWideFrom;
}

// The order matters: getData fills the lines and totals without redrawing, and setPhone ends the
// loading state and redraws. Swapped, the first full content would be drawn before the totals were
// read.
void StoreInvoiceDetail::_load() {
    getData();
    setPhone();
}

// Works out the lines and totals from the input the sheet was opened with; the database supplies
// only the default text and, if none was given, the turn. It draws nothing itself.
void StoreInvoiceDetail::getData() {
    _defaultText = SettingsStore(_db).getDefaultInvoiceText().value_or(QString());
    if (_turn < 1) {
        if (const auto stored = SaleInvoiceStore(_db).getStoreMainInvoiceById(_input.id);
            stored && stored->turn > 0) {
            _turn = stored->turn;
        }
    }
    // The payment forms come from the input's payment items. payDebt later replaces them with the
    // form the user picks.
    _form = invoicedetail::paymentForms(_input.paymentItems);
    const DetailLines lines = invoicedetail::readLines(_input.allOrders);
    _orders = lines.orders;
    _total = lines.total;
    _totalCount = lines.totalCount;
    // When the lines can't be read to the end, whatever readLines returned stays on show, but the
    // payable amount is set to 0 so that no sum is worked out from an incomplete total.
    if (lines.error) {
        qWarning() << "Invoice detail: the stored lines stop early:" << *lines.error;
        _notify(MessageType::error, *lines.error, 5);
        _payable = 0;
    } else {
        _payable =
            invoicedetail::payable(_total, _input.off, _clubOff, _input.debtPricing, _input.debt);
    }
}

// Looks a customer up by phone and, if found, takes over the name, address and phone, keeping the
// searched phone when the customer's own is empty. If nobody is found, keepGivenPhone leaves
// _userPhone alone; otherwise the searched phone only fills an empty one. Example: the input gives
// P1, unknown, and the stored sale gives P2. If P2 is a customer, that customer's data replaces
// P1; if not, P1 stays.
void StoreInvoiceDetail::_takeCustomer(const QString& phone, bool keepGivenPhone) {
    const std::optional<StoreUser> customer = CustomerStore(_db).getStoreUserByPhone(phone);
    if (customer) {
        _userPhone = customer->phone.isEmpty() ? phone : customer->phone;
        _name = customer->name;
        _address = customer->address;
    } else if (!keepGivenPhone && _userPhone.isEmpty()) {
        _userPhone = phone;
    }
}

// Completes the customer, the stored sale and the turn, then ends the loading. The input's phone
// is tried first and the stored sale's second, so a customer found by the stored phone wins over
// one found by the input.
void StoreInvoiceDetail::setPhone() {
    // Whatever a read gives or fails, the loading ends below: a missing row shows "-".
    try {
        // A phone of "0" counts as no phone, just like an empty one, so it is neither shown nor
        // searched for.
        const auto given = [](const QString& p) { return !p.isEmpty() && p != QLatin1String("0"); };
        const QString phone = _input.phone.trimmed();
        if (given(phone)) {
            _userPhone = phone;
            _takeCustomer(phone, true);
        }
        // This copy is kept for the life of the sheet. Registration takes its device code,
        // sequence number and turn from it, and an edit result needs its id.
        _invoice = SaleInvoiceStore(_db).getStoreMainInvoiceById(_input.id);
        if (_invoice) {
            if (_turn == 0 && _invoice->turn > 0) {
                _turn = _invoice->turn;
            }
            const QString storedPhone = _invoice->phone.trimmed();
            if (given(storedPhone)) {
                _takeCustomer(storedPhone, false);
            }
        }
        // Last source for the turn: the waiting table order with the same id. The value is read as
        // text, so a stored number and a padded " 12 " both give 12, while "abc", "0" or "-3"
        // leave the turn unknown.
        if (_turn == 0) {
            if (const auto order = TableOrderStore(_db).getWaitingInvoiceById(_input.id);
                order && order->contains(QStringLiteral("turn"))) {
                bool ok = false;
                const qint64 t =
                    order->value(QStringLiteral("turn")).toString().trimmed().toLongLong(&ok);
                if (ok && t > 0) {
                    _turn = t;
                }
            }
        }
    } catch (const std::exception& error) {
        // A failed read is only logged. Members set before the exception keep their values, so the
        // sheet opens with what was read so far.
        qWarning() << "Invoice detail: reading the invoice failed:" << error.what();
    }
    // Must come before the redraw, since _rebuild picks the loading indicator or the full content
    // by this flag.
    _isLoading = false;
    _rebuild();
}

// Registers the handlers for the four server answers. Their handles stay in _subscriptions until
// _close empties it, and each handler also checks _closed before acting.
void StoreInvoiceDetail::_subscribe() {
    SafeBackgroundService& bus = _services.busOrShared();
    _subscriptions.push_back(bus.on(busevent::approvedDeleteMainStoreInvoice,
                                    [this](const QVariantMap& data) { _onDeleted(data); }));
    _subscriptions.push_back(bus.on(busevent::approvedPayMainStoreInvoice,
                                    [this](const QVariantMap& data) { _onPaid(data); }));
    _subscriptions.push_back(
        bus.on(busevent::wrongAddPreMainInvoiceToMainInvoices,
               [this](const QVariantMap& data) { _onRegistrationRefused(data); }));
    _subscriptions.push_back(bus.on(busevent::approveAddPreMainInvoiceToMainInvoices,
                                    [this](const QVariantMap& data) { _onRegistered(data); }));
}

// Each event is taken only when it names this invoice: another device's payment or deletion of
// some other sale never closes the sheet. A deletion of this sale closes it whoever made it, so
// nothing is edited, paid or deleted again on a sale that no longer exists.
void StoreInvoiceDetail::_onDeleted(const QVariantMap& data) {
    // An id of 0 means the event named no usable sale. It is refused on its own, so that it can't
    // match a sheet whose own id happens to be 0.
    const qint64 id = invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId")));
    if (_closed || id == 0 || id != _input.id) {
        return;
    }
    // This sheet's own deletion, also when its answer came after the time-out.
    if (_isDeleting || _deleteWait->timedOut()) {
        _notify(MessageType::success, QStringLiteral("فاکتور حذف شد"), 4);
    } else {
        _notify(MessageType::info, invoicedetail::kSaleDeletedText, 4);
    }
    _close(invoicedetail::deleteResult(_input.id));
}

// Tells the caller to stop when a registered sale is no longer in the local database. On true the
// sheet has already shown the message and closed, so callers must return at once. An unregistered
// sale is never refused here.
bool StoreInvoiceDetail::_refusedAsDeleted() {
    if (!_input.isRegistered || invoicedetail::saleIsStored(_db, _input.id)) {
        return false;
    }
    _notify(MessageType::error, invoicedetail::kSaleDeletedText, 4);
    _close(invoicedetail::deleteResult(_input.id));
    return true;
}

// Stricter than _onDeleted: a payment closes the sheet only if this sheet asked for it, either
// still waiting or after its wait timed out. A payment of the same sale started elsewhere is
// ignored here.
void StoreInvoiceDetail::_onPaid(const QVariantMap& data) {
    const qint64 id = invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId")));
    if (_closed || (!_isPaying && !_payWait->timedOut()) || id == 0 || id != _input.id) {
        return;
    }
    _notify(MessageType::success, QStringLiteral("ثبت بدهی فاکتور تایید شد"), 4);
    // The result carries the id and payment items from the event, not the ones this sheet was
    // opened with, so the opener gets the values the answer reported.
    _close(invoicedetail::payResult(data.value(QStringLiteral("invoiceId")),
                                    data.value(QStringLiteral("paymentItems"))));
}

// An unregistered sale is matched by its payment items text instead of an id. A refusal without a
// payId is accepted for the registration this sheet has pending; one with a payId must match
// exactly.
void StoreInvoiceDetail::_onRegistrationRefused(const QVariantMap& data) {
    if (_closed || (!_isRegistering && !_registerWait->timedOut())) {
        return;
    }
    const QVariant payId = data.value(QStringLiteral("payId"));
    if (payId.isValid() && payId.toString() != _input.paymentItems) {
        return;
    }
    // The sheet stays open after a refusal, so the wait has to end here; left running, it would
    // later report a time-out on top of the refusal.
    _registerWait->end();
    _isRegistering = false;
    _rebuild();
    _notify(MessageType::error, data.value(QStringLiteral("newMessage")).toString(), 2);
}

// Unlike a refusal, an approval must carry the matching payId: a missing one reads as empty text
// and doesn't match a sale that has payment items. The new id goes to the opener in the result.
void StoreInvoiceDetail::_onRegistered(const QVariantMap& data) {
    if (_closed || (!_isRegistering && !_registerWait->timedOut()) ||
        data.value(QStringLiteral("payId")).toString() != _input.paymentItems) {
        return;
    }
    // No redraw is needed after clearing the flag, because _close follows directly and also ends
    // the wait.
    _isRegistering = false;
    _notify(MessageType::success, QStringLiteral("فاکتور ثبت شد"), 2);
    _close(invoicedetail::approvedResult(data.value(QStringLiteral("invoiceId")),
                                         _input.paymentItems));
}

// The one way this widget ends itself, used by the back button and by completed actions. A null
// result means nothing was changed.
void StoreInvoiceDetail::_close(const QVariant& result) {
    if (_closed) {
        return;
    }
    // Set before anything else, so that a second call, even one made from a slot of finished,
    // returns at once. Subscriptions and waits go before the signal, so no answer or time-out is
    // handled while the sheet is closing.
    _closed = true;
    _subscriptions.clear();
    for (ServerAnswerWait* wait : {_payWait, _deleteWait, _registerWait}) {
        wait->end();
    }
    emit finished(result);
    CustomModalBottomSheet::closeEnclosing(this, result);
}

// Runs the time-out for one action. The busy flag is held by reference until the wait ends, so it
// must be a member of this widget and never a local. On time-out the flag is cleared and the
// button becomes usable again; a late answer is still recognised because the handlers also ask
// timedOut().
void StoreInvoiceDetail::_startWait(ServerAnswerWait* wait, bool& busy) {
    wait->start([this, &busy] {
        busy = false;
        _rebuild();
        _notify(MessageType::error, ServerAnswerWait::timedOutText(),
                ServerAnswerWait::kTimedOutSeconds);
    });
}

void StoreInvoiceDetail::_notify(MessageType type, const QString& text, int seconds) {
    showGlassMessage(this, seconds, text, type);
}

// Puts a message on the bus together with this device's id. It doesn't check the link or report a
// failure: callers test online() first, and those that need an answer start a wait.
void StoreInvoiceDetail::_send(const QString& message) {
    _services.busOrShared().invoke(busevent::sendMessage,
                                   {{QStringLiteral("message"), message},
                                    {QStringLiteral("deviceId"), constants::deviceId()}});
}

// ---- Actions ----

void StoreInvoiceDetail::_printInvoice(const std::optional<QString>& customCustomerName) {
    // Only one print runs at a time. The flag is set before the redraw, which disables the print
    // button, and it is cleared by finish on each path that ends while the widget still exists.
    if (_isPrinting) {
        return;
    }
    _isPrinting = true;
    _rebuild();
    // Holds the bare widget pointer, so the document callback may call it only after checking that
    // the widget is still alive.
    const auto finish = [this] {
        _isPrinting = false;
        _rebuild();
        emit printFinished();
    };
    QString userName = _name;
    // A name typed for this print is trimmed and replaces the customer's; an empty or blank one
    // falls back to the loaded name.
    if (customCustomerName && !customCustomerName->trimmed().isEmpty()) {
        userName = customCustomerName->trimmed();
    }
    const QString paperSize = SettingsStore(_db).getPrinterPaperSize();
    const QList<PrinterInfo> printers = PrintService::instance().listPrinters();
    // This exit must stay ahead of the printer choice, because the result of defaultPrinter is
    // dereferenced below without a check.
    if (printers.isEmpty()) {
        _notify(MessageType::error, QStringLiteral("هیچ چاپگری در سیستم یافت نشد"), 3);
        finish();
        return;
    }
    // The configured printer is used if its name is found, otherwise the default one. It is copied
    // because the list is local to this method, while the callback may run after it has returned.
    const PrinterInfo* found = findPrinterByName(printers, SettingsStore(_db).getPrinterName());
    const PrinterInfo main = found ? *found : *defaultPrinter(printers);
    // The second printer has no fallback: if its name isn't found, the invoice is printed once, on
    // the main printer.
    const PrinterInfo* secondFound =
        findPrinterByName(printers, SettingsStore(_db).getSecondPrinterName());
    const std::optional<PrinterInfo> second =
        secondFound ? std::optional<PrinterInfo>(*secondFound) : std::nullopt;
    const qint64 number = invoicedetail::printedNumber(_input.id, _input.seqId);

    // The stored sale is read again at print time and combined with the shown state, so the print
    // doesn't rest only on what was loaded when the sheet opened.
    const InvoicePdfArgs args = invoicedetail::reprintArgs(
        invoicedetail::asStoredNow(_shown(),
                                   SaleInvoiceStore(_db).getStoreMainInvoiceById(_input.id)),
        userName, QString::number(number), paperSize);
    const QString jobName = QStringLiteral("invoice_") + QString::number(number) + ".pdf";
    // Becomes null when the widget is destroyed, which can happen if the sheet is closed while the
    // document is being laid out.
    QPointer<StoreInvoiceDetail> self(this);
    InvoicePdfHelper::generateInvoicePdf(
        args, this, [self, main, second, jobName, finish](const PrintDocument& document) {
            if (!self) {
                return;
            }
            const QString failed = QStringLiteral("خطا در چاپ فاکتور: ");
            if (!document.isValid()) {
                qWarning() << "Print invoice error: the document could not be laid out";
                self->_notify(MessageType::error, failed + QStringLiteral("فاکتور ساخته نشد"), 3);
                finish();
                return;
            }
            PrintService& service = PrintService::instance();
            // Each print is judged by its own answer: a refused job is never called sent.
            const bool mainPrinted = service.directPrint(main, document, jobName);
            if (!mainPrinted) {
                qWarning() << "Print invoice error: the printer refused the job";
                self->_notify(MessageType::error, failed + main.name, 3);
            }
            // The second printer is tried even when the main one refused. Its success isn't
            // reported: if the main printer refuses and the second accepts, the user sees only the
            // main printer's error.
            if (second && !service.directPrint(*second, document, jobName)) {
                self->_notify(MessageType::error, failed + second->name, 3);
            }
            if (mainPrinted) {
                self->_notify(MessageType::success,
                              QStringLiteral("فاکتور مستقیماً به چاپگر ارسال شد"), 2);
            }
            finish();
        });
}

// Asks for a name, starting from the loaded one, and prints with it. The typed name serves that
// print only; _name and the stored customer stay as they are.
void StoreInvoiceDetail::_showCustomerNamePrintModal() {
    QPointer<StoreInvoiceDetail> self(this);
    invoicedetail::askCustomerNameToPrint(this, _name, [self](const QString& typed) {
        if (self) {
            self->_printInvoice(typed);
        }
    });
}

// Sends the sale as a print message for the card reader, using the totals loaded by getData. No
// wait is started and no answer is handled, which is why the closing message speaks only of a
// condition.
void StoreInvoiceDetail::printInPos() {
    if (!_services.online()) {
        _notify(MessageType::error, kPosLinkDown, 2);
        return;
    }
    invoicedetail::PosPrint print;
    print.date = _date;
    print.time = _input.time;
    print.allOrders = _input.allOrders;
    print.total = _total;
    print.id = _input.id;
    print.off = _input.off;
    print.userName = _name;
    print.userPhone = _userPhone;
    print.defaultText = _defaultText;
    print.debtPricing = _input.debtPricing;
    print.payable = _payable;
    print.clubOff = _input.clubOff;
    _send(invoicedetail::printInPosMessage(print));
    _notify(MessageType::success,
            QStringLiteral("در صورتی که نرم افزار روی دستگاه pos نصب باشد چاپ اجرا می شود."), 5);
}

void StoreInvoiceDetail::sendToPos() {
    if (!_services.online()) {
        _notify(MessageType::error, kPosLinkDown, 2);
        return;
    }
    // The amount is worked out from the total, discounts and debt instead of taking _payable, and
    // it may come to nothing.
    const qint64 due = cardreader::amountDueNow(double(_total), _input.off, _input.clubOff,
                                                _input.debtPricing, _input.debt);
    const std::optional<QString> message = cardreader::message(due);
    // No message means there is nothing to collect, so the user is told so and the card reader
    // isn't activated.
    if (!message) {
        _notify(MessageType::info, cardreader::nothingDueText(), 3);
        return;
    }
    _send(*message);
    _notify(MessageType::success, QStringLiteral("سیستم پرداخت در دستگاه پوز فعال می شود."), 3);
}

// Opens the editor after three checks in order: the sale is registered, the access gate allows
// editing, and the sale is still stored. The last one may close this sheet.
void StoreInvoiceDetail::openEditGate() {
    // A sale not yet on the server has no server id to edit by.
    if (!_input.isRegistered) {
        return;
    }
    if (!accessgate::allow(this, GatedAction::InvoiceEdit)) {
        return;
    }
    if (_refusedAsDeleted()) {
        return;
    }
    // The editor gets the sale as this sheet was opened with it, with the computed payable amount
    // as remindPrice. finalPrice, turn and deviceCode get fixed values and say nothing about this
    // sale.
    StoreMainInvoice invoice;
    invoice.id = _input.id;
    invoice.seqId = _input.seqId;
    invoice.off = _input.off;
    invoice.clubOff = _input.clubOff;
    invoice.time = _input.time;
    invoice.date = _input.date;
    invoice.phone = _input.phone;
    invoice.allOrders = _input.allOrders;
    invoice.debt = _input.debt;
    invoice.hasDebt = _input.debtPricing;
    invoice.finalPrice = 0;
    invoice.remindPrice = double(_payable);
    invoice.selected = false;
    invoice.paymentItems = _input.paymentItems;
    invoice.isRegistered = true;
    invoice.deviceCode = QString();
    invoice.turn = 0;
    auto* sheet = new EditStoreInvoice(_db, invoice, _services);
    QPointer<StoreInvoiceDetail> self(this);
    customModalBottomSheet(
        this, sheet,
        [self](const QVariant& result) {
            // Only a map counts as an edit. Leaving the editor without one keeps this sheet open
            // and unchanged.
            if (!self || result.typeId() != QMetaType::QVariantMap) {
                return;
            }
            if (!self->_invoice) {
                qWarning() << "Error after editing invoice: no stored invoice with this id";
                return;
            }
            self->_close(invoicedetail::editResult(self->_invoice->id, result.toMap()));
        },
        shareOf(this, 0.9));
}

void StoreInvoiceDetail::payDebt() {
    // The busy check comes first, so the access gate isn't asked while a payment is still waiting
    // for its answer.
    if (_isPaying || !accessgate::allow(this, GatedAction::InvoicePayment)) {
        return;
    }
    auto* sheet = new ApproveStoreInvoicePayment;
    QPointer<StoreInvoiceDetail> self(this);
    customModalBottomSheet(
        this, sheet,
        [self](const QVariant& result) {
            if (!self || result.typeId() != QMetaType::QVariantMap) {
                return;
            }
            const QVariantMap map = result.toMap();
            // The chosen form is kept and drawn even when the user didn't approve. In that case it
            // changes only this sheet, and nothing is sent.
            self->_form = ApproveStoreInvoicePayment::formFromVariant(map.value("form"));
            self->_rebuild();
            if (!map.value(QStringLiteral("approve")).toBool()) {
                return;
            }
            // The link is tested now and not when the payment sheet opened, because it may have
            // dropped while the user was choosing.
            if (!self->_services.online()) {
                self->_notify(MessageType::error, kLinkDown, 4);
                return;
            }
            if (self->_refusedAsDeleted()) {
                return;
            }
            // The sale must still be owed as stored now: settled or paid off meanwhile on
            // another device, it is not settled twice.
            const CustomerStore::BalanceTake take = CustomerStore(self->_db).checkBalanceTake(
                self->_input.phone, {0, {self->_input.id}});
            // Two causes are told apart: the balance was read but the sale is no longer owed, or
            // the balance couldn't be read at all. Neither sends a payment.
            if (!take.fits()) {
                self->_notify(MessageType::error,
                              take.read ? balancemessage::settledMeanwhile()
                                        : balancemessage::balanceUnread(),
                              4);
                return;
            }
            // The flag and the wait come before the message, because _onPaid ignores an answer
            // when no payment is pending. The sheet then stays open until that answer closes it or
            // the wait times out.
            self->_isPaying = true;
            self->_rebuild();
            self->_startWait(self->_payWait, self->_isPaying);
            self->_send(invoicedetail::payMessage(self->_input.id, self->_form));
        },
        shareOf(this, 0.7));
}

// Asks for confirmation in a small sheet, then deletes through the server when online or only
// locally when the link is down.
void StoreInvoiceDetail::deleteInvoice() {
    if (_isDeleting || !accessgate::allow(this, GatedAction::InvoiceDelete)) {
        return;
    }
    auto* confirm = new QWidget;
    confirm->setObjectName(QStringLiteral("deleteInvoiceConfirmation"));
    confirm->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(confirm);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(invoiceLabel(QStringLiteral("حذف فاکتور"), confirm, 3, true));
    layout->addWidget(
        invoiceLabel(QStringLiteral("آیا از حذف این فاکتور اطمینان دارید؟"), confirm, 1));
    layout->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("حذف فاکتور"), confirm);
    button->setObjectName(QStringLiteral("confirmDeleteButton"));
    button->setMinimumHeight(48);
    AppTheme::whenApplied(button, [button](const ThemeColors& c) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                           " border-radius: 10px; font-weight: bold; }")
                .arg(cssColor(c.danger), cssColor(c.onImage)));
    });
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, confirm, [confirm] {
        CustomModalBottomSheet::closeEnclosing(confirm,
                                               QVariantMap{{QStringLiteral("delete"), true}});
    });
    QPointer<StoreInvoiceDetail> self(this);
    customModalBottomSheet(
        this, confirm,
        [self](const QVariant& result) {
            // Dismissing the question gives a result without a "delete" entry, which reads as
            // false, so only the button's own result goes on to delete.
            if (!self || !result.toMap().value(QStringLiteral("delete")).toBool()) {
                return;
            }
            // Checked after the confirmation, since the sale may have been deleted elsewhere while
            // the question was open.
            if (self->_refusedAsDeleted()) {
                return;
            }
            self->_isDeleting = true;
            self->_rebuild();
            if (self->_services.online()) {
                // Online, the local row isn't touched here. The sheet waits for the deletion
                // event, and _onDeleted then reports it and closes.
                self->_startWait(self->_deleteWait, self->_isDeleting);
                self->_send(invoicedetail::deleteMessage(self->_input.id));
                return;
            }
            // Link down: only this device's row goes; the server and the other devices keep it.
            if (SaleInvoiceStore(self->_db).deleteStoreMainInvoiceById(self->_input.id) ==
                WriteResult::Failed) {
                // A failed write keeps the sheet open and makes the delete button usable again.
                // Any other write result goes on to the success message and closes the sheet.
                self->_isDeleting = false;
                self->_rebuild();
                return;
            }
            self->_notify(MessageType::success, QStringLiteral("فاکتور حذف شد"), 4);
            self->_close(invoicedetail::deleteResult(self->_input.id));
        },
        shareOf(this, 0.3));
}

// Sends a sale that the server doesn't have yet. The answer is matched by payment items in
// _onRegistered or _onRegistrationRefused.
void StoreInvoiceDetail::registerInvoice() {
    if (_isRegistering) {
        return;
    }
    const std::optional<StoreMainInvoice> row =
        SaleInvoiceStore(_db).getInvoiceByPaymentItem(_input.paymentItems);
    const std::optional<bool> printFactor = SettingsStore(_db).getPrintFactor();
    // All three are needed to build the message: the row found by payment items, the sale kept by
    // setPhone, and a readable setting. If one is missing, nothing is sent and no flag is set.
    if (!row || !_invoice || !printFactor) {
        _notify(MessageType::error, QStringLiteral("خطا در ثبت فاکتور"), 2);
        return;
    }
    if (!_services.online()) {
        _notify(MessageType::error, kLinkDown, 4);
        return;
    }
    invoicedetail::Registration registration;
    registration.row = *row;
    registration.activeSms = *printFactor;
    registration.deviceId = constants::deviceId();
    // The device code, sequence number and turn come from the sale loaded at opening, while the
    // row itself was read just now.
    registration.deviceCode = _invoice->deviceCode;
    registration.storedSeqId = _invoice->seqId;
    registration.storedTurn = _invoice->turn;
    // Set before sending, because both registration handlers drop an answer when no registration
    // is pending.
    _isRegistering = true;
    _rebuild();
    _startWait(_registerWait, _isRegistering);
    _send(invoicedetail::registrationMessage(registration));
}

// No result callback is given, so nothing is reloaded when the settings sheet closes: _defaultText
// stays as getData read it.
void StoreInvoiceDetail::openDefaultTextSettings() {
    customModalBottomSheet(this, new UpdateDefaultInvoiceText(_db), {}, shareOf(this, 0.6));
}

// ---- Layout ----

void StoreInvoiceDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Redraws only when the width crosses the limit. Going from 1000 to 950 keeps the content,
    // from 950 to 880 switches to the narrow layout. During loading setPhone's redraw takes care
    // of it.
    if (!_isLoading && isWide() != _builtWide) {
        _rebuild();
    }
}

void StoreInvoiceDetail::mousePressEvent(QMouseEvent* event) {
    // A press that no child has taken removes the focus from the focused child, so clicking an
    // empty area leaves an input.
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

// Replaces the whole content instead of updating widgets in place. Code that changes shown state
// must call this to make it visible, and must not keep pointers to widgets inside the content,
// since they go with the old one.
void StoreInvoiceDetail::_rebuild() {
    if (_content) {
        // The old content is hidden now and deleted later, because a redraw often starts from a
        // click on a button inside it; deleting at once would destroy that button while its signal
        // is still running.
        _content->hide();
        _content->deleteLater();
    }
    // Remembers which layout was built, so that resizeEvent can tell when the other one is due.
    _builtWide = isWide();
    // Assigned before the parts are built, since the header and its actions take _content as their
    // parent.
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("detailContent"));
    auto* layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildHeader());
    if (_isLoading) {
        auto* loading = invoiceLabel(QStringLiteral("در حال بارگذاری..."), _content, 1);
        loading->setObjectName(QStringLiteral("detailLoading"));
        loading->setAlignment(Qt::AlignCenter);
        layout->addWidget(loading, 1);
    } else if (_builtWide) {
        auto* body = new QHBoxLayout;
        body->setContentsMargins(12, 12, 12, 12);
        body->setSpacing(12);
        auto* mainScroll = new QScrollArea(_content);
        mainScroll->setWidgetResizable(true);
        mainScroll->setFrameShape(QFrame::NoFrame);
        // The lines table scrolls sideways by itself; the panes scroll only up and down.
        mainScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        mainScroll->setWidget(invoicedetail::detailLinesCard(_db, _shown()));
        auto* sideScroll = new QScrollArea(_content);
        sideScroll->setObjectName(QStringLiteral("sidePanelScroll"));
        sideScroll->setWidgetResizable(true);
        sideScroll->setFrameShape(QFrame::NoFrame);
        sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A fixed width of 350 + 14 = 364 pixels, so widening the window gives the extra room to
        // the lines pane.
        sideScroll->setFixedWidth(kSidePanelWidth + 14);
        sideScroll->setWidget(_buildSidePanel(true));
        // In a right-to-left layout the first widget stands on the right, so the side panel is on
        // the right and the lines on its left.
        body->addWidget(sideScroll);
        body->addWidget(mainScroll, 3);
        layout->addLayout(body, 1);
    } else {
        auto* scroll = new QScrollArea(_content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget(scroll);
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(12);
        // The panel is built without actions here, because the narrow layout puts them in a card
        // of their own below.
        column->addWidget(_buildSidePanel(false));
        column->addWidget(invoicedetail::detailLinesCard(_db, _shown()));
        column->addStretch(1);
        scroll->setWidget(inner);
        layout->addWidget(scroll, 1);
        // Added outside the scroll area, so the buttons stay visible at the bottom however long
        // the invoice is.
        QWidget* actions = _buildActionCard();
        actions->setObjectName(QStringLiteral("bottomActionCard"));
        layout->addWidget(actions);
    }
    _root->addWidget(_content);
}

QWidget* StoreInvoiceDetail::_buildHeader() {
    auto* bar = new QWidget(_content);
    bar->setObjectName(QStringLiteral("detailHeader"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto* titles = new QVBoxLayout;
    titles->addWidget(invoiceLabel(QStringLiteral("جزئیات فاکتور"), bar, 3, true));
    auto* sub = new QHBoxLayout;
    auto* dot = invoiceDot(QStringLiteral("success"), bar);
    sub->addWidget(dot);
    auto* number =
        invoiceLabel(QStringLiteral("فاکتور شماره ") + QString::number(_input.seqId), bar, 0, true);
    number->setObjectName(QStringLiteral("headerNumber"));
    sub->addWidget(number);
    // An unknown turn, held as 0, gets no chip.
    if (_turn > 0) {
        auto* chip = invoiceChip(QStringLiteral("نوبت: ") + QString::number(_turn),
                                 QStringLiteral("accent"), bar);
        chip->setObjectName(QStringLiteral("headerTurn"));
        sub->addWidget(chip);
    }
    sub->addStretch(1);
    titles->addLayout(sub);
    row->addLayout(titles, 1);
    // During loading the header has no actions, not even back, so no print, edit or payment can
    // start before the data has been read.
    if (!_isLoading) {
        row->addWidget(_buildAppBarActions());
    }
    AppTheme::whenApplied(bar, [bar](const ThemeColors& c) {
        bar->setStyleSheet(
            QStringLiteral("QWidget#detailHeader { background: %1; border-bottom: 1px "
                           "solid %2; }")
                .arg(cssColor(c.appBar), cssColor(c.divider)));
    });
    // Lets this plain widget paint the background and border given by its style sheet.
    bar->setAttribute(Qt::WA_StyledBackground);
    return bar;
}

QWidget* StoreInvoiceDetail::_buildAppBarActions() {
    auto* box = new QWidget(_content);
    box->setObjectName(QStringLiteral("appBarActions"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* back = invoicedetail::frostedAction(QStringLiteral("arrow_forward"),
                                              QStringLiteral("بازگشت"), box);
    back->setObjectName(QStringLiteral("backButton"));
    // Closes with a null value, which openStoreInvoiceDetail passes on as no result.
    connect(back, &QToolButton::clicked, this, [this] { _close(QVariant()); });
    auto* print = invoicedetail::frostedAction(
        _isPrinting ? QStringLiteral("hourglass_top") : QStringLiteral("print"),
        QStringLiteral("چاپ PDF"), box);
    print->setObjectName(QStringLiteral("printButton"));
    // Disabled until finish clears the flag and redraws; the redraw builds a new, enabled button.
    print->setEnabled(!_isPrinting);
    connect(print, &QToolButton::clicked, this, [this] { _printInvoice(); });
    row->addWidget(print);
    // An unregistered sale gets no edit button, in line with the same check in openEditGate.
    if (_input.isRegistered) {
        auto* edit =
            invoicedetail::frostedAction(QStringLiteral("edit"), QStringLiteral("ویرایش"), box);
        edit->setObjectName(QStringLiteral("editButton"));
        connect(edit, &QToolButton::clicked, this, [this] { openEditGate(); });
        row->addWidget(edit);
    }
    auto* menuButton = invoicedetail::frostedAction(QStringLiteral("settings"),
                                                    QStringLiteral("تنظیمات چاپ و پرداخت"), box);
    menuButton->setObjectName(QStringLiteral("menuButton"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton);
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->addAction(biditext::rightToLeft(QStringLiteral("چاپ در pos")), this,
                    [this] { printInPos(); });
    menu->addAction(QStringLiteral("ارسال به پرداخت"), this, [this] { sendToPos(); });
    menu->addAction(QStringLiteral("چاپ با نام مشتری"), this,
                    [this] { _showCustomerNamePrintModal(); });
    menu->addAction(QStringLiteral("تنظیمات"), this, [this] { openDefaultTextSettings(); });
    menuButton->setMenu(menu);
    row->addWidget(menuButton);
    // Added last, so in the right-to-left row the back button stands at the far left.
    row->addWidget(back);
    return box;
}

// Gathers the current state into one value, so that the cards and the print work from the same
// data. It is a snapshot: later changes to the members reach a card only when it is built again.
// shown.date is the date for display, while shown.input.date is the one given.
InvoiceDetailShown StoreInvoiceDetail::_shown() const {
    InvoiceDetailShown shown;
    shown.input = _input;
    shown.invoice = _invoice;
    shown.orders = _orders;
    shown.form = _form;
    shown.name = _name;
    shown.userPhone = _userPhone;
    shown.address = _address;
    shown.date = _date;
    shown.turn = _turn;
    shown.total = _total;
    shown.clubOff = _clubOff;
    shown.payable = _payable;
    shown.totalCount = _totalCount;
    shown.defaultText = _defaultText;
    return shown;
}

QWidget* StoreInvoiceDetail::_buildSidePanel(bool withActions) {
    // Created without a parent; the layout or scroll area it is put into takes ownership.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("sidePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const InvoiceDetailShown shown = _shown();
    column->addWidget(invoicedetail::detailInfoCard(shown));
    column->addWidget(invoicedetail::detailSummaryCard(shown));
    if (withActions) {
        column->addWidget(_buildActionCard());
    }
    column->addStretch(1);
    return panel;
}

// Offers what fits the sale. A registered one can be deleted and, if it carries a debt, paid;
// without a debt a note takes the place of the pay button. An unregistered one can only be
// registered. The card has no parent of its own, so the caller must place it in a layout.
QWidget* StoreInvoiceDetail::_buildActionCard() {
    QFrame* card = invoiceCard(nullptr);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    // A busy action shows "..." and its button is disabled. Both are fixed when the card is built,
    // so each change of a busy flag needs a redraw.
    const auto busyText = [](bool busy, const QString& text) {
        return busy ? QStringLiteral("...") : text;
    };
    if (_input.isRegistered) {
        if (_input.debtPricing) {
            auto* pay =
                new QPushButton(busyText(_isPaying, QStringLiteral("ثبت پرداخت بدهی")), card);
            pay->setObjectName(QStringLiteral("payDebtButton"));
            pay->setMinimumHeight(44);
            pay->setEnabled(!_isPaying);
            connect(pay, &QPushButton::clicked, this, [this] { payDebt(); });
            row->addWidget(pay, 3);
        } else {
            auto* none = invoiceChip(QStringLiteral("فاکتور فاقد بدهی است"),
                                     QStringLiteral("success"), card);
            none->setObjectName(QStringLiteral("noDebtNote"));
            none->setAlignment(Qt::AlignCenter);
            none->setMinimumHeight(44);
            row->addWidget(none, 3);
        }
        auto* remove = new QPushButton(busyText(_isDeleting, QStringLiteral("حذف فاکتور")), card);
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setProperty("variant", "outlined");
        remove->setMinimumHeight(44);
        remove->setEnabled(!_isDeleting);
        AppTheme::whenApplied(remove, [remove](const ThemeColors& c) {
            remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; "
                                                 "border-radius: 10px; background: transparent; }")
                                      .arg(cssColor(c.danger)));
        });
        connect(remove, &QPushButton::clicked, this, [this] { deleteInvoice(); });
        row->addWidget(remove, 2);
    } else {
        auto* reg =
            new QPushButton(busyText(_isRegistering, QStringLiteral("ثبت فاکتور در سیستم")), card);
        reg->setObjectName(QStringLiteral("registerButton"));
        reg->setMinimumHeight(44);
        reg->setEnabled(!_isRegistering);
        connect(reg, &QPushButton::clicked, this, [this] { registerInvoice(); });
        row->addWidget(reg, 1);
    }
    return card;
}

// Opens the detail sheet and reports its end through done, which may be empty. The view is created
// without a parent and handed to the bottom sheet.
CustomModalBottomSheet* openStoreInvoiceDetail(DB& db, QWidget* context,
                                               const InvoiceDetailInput& input, qreal heightShare,
                                               std::function<void(std::optional<QVariantMap>)> done,
                                               const InvoiceScreenServices& services) {
    auto* view = new StoreInvoiceDetail(db, input, services);
    return customModalBottomSheet(
        context, view,
        [done](const QVariant& result) {
            if (!done) {
                return;
            }
            // A map means something came of the visit and is passed on. Any other result, such as
            // the null value of the back button, reaches the caller as nullopt.
            if (result.typeId() == QMetaType::QVariantMap) {
                done(result.toMap());
            } else {
                done(std::nullopt);
            }
        },
        shareOf(context, heightShare));
}
