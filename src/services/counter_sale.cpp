/*
 * Takes a counter invoice from its confirmation to its print sheet. approve() checks and numbers
 * it, saves its pay id with the open invoice, then either sends it over the bus with the response
 * timer running or stores it offline at once. An approval, a refusal or the time-out ends the
 * wait, and success on either path opens the sheet, which keeps the counter closed until
 * printSheetClosed(). _sent holds the sale as it was sent, and the pending pay id lets a repeated
 * confirmation go out as the same sale.
 */
#include "services/counter_sale.h"

#include <QDebug>

#include <algorithm>

#include "bus/bus_events.h"
#include "bus/store_reset.h"
#include "constants.h"
#include "models/sale_customer_id.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "services/balance_messages.h"
#include "services/card_reader.h"
#include "services/counter_print_handoff.h"
#include "services/counter_sale_records.h"
#include "services/searched_barcode_state.h"
#include "services/sync_service.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/ordered_json.h"
#include "util/money.h"

namespace {

const QString kOfflineTimedOut = QStringLiteral(
    "ارتباط با سرور کند بود؛ فاکتور به‌صورت آفلاین ثبت و در صف همگام‌سازی قرار گرفت ⚡");
const QString kOfflineStored = QStringLiteral(
    "فاکتور به صورت آفلاین ثبت شد و در صف همگام‌سازی ذخیره گردید ⚡");
const QString kOfflineFailed = QStringLiteral("خطا در ثبت آفلاین فاکتور: ");
const QString kPosSent = QStringLiteral(
    "در صورتی که نرم افزار سولوانتا روی دستگاه پوز شما نصب شده باشد. سیستم پرداخت در دستگاه فعال می شود. برای راهنمایی بیشتر با پشتیبان  سولوانتا تماس بگیرید");
const QString kNoLink = QStringLiteral("ارتباط با سرور برقرار نیست");
const QString kTurnUnread =
    QStringLiteral("گرفتن شماره نوبت ممکن نشد؛ فاکتور ثبت و ارسال نشد. دوباره تلاش کنید");
const QString kTabsUnsaved = QStringLiteral(
    "ذخیره فاکتور روی دیسک ممکن نشد؛ فاکتور ارسال نشد. فضای دیسک را بررسی کنید و دوباره تلاش کنید");

}  // namespace

// The handlers capture this object but are tied to the counter's lifetime, so this object has to
// live for as long as the counter can still receive these signals.
CounterSale::CounterSale(SearchedBarcodeState& counter) : _counter(counter) {
    _responseTimer.setSingleShot(true);
    QObject::connect(&_responseTimer, &QTimer::timeout, &_counter,
                     [this] { _onResponseTimeout(); });
    _approvedSubscription = _counter._bus().on(
        busevent::approvedAddMainProductSales,
        [this](const QVariantMap& data) { _onApproved(data); }, &_counter);
    _rejectedSubscription = _counter._bus().on(
        busevent::wrongAddMainProductSales, [this](const QVariantMap& data) { _onRejected(data); },
        &_counter);
    // A sale still waiting for the server's answer when the store signs out is kept now, as an
    // unsent sale of that store, instead of going with the counter.
    QObject::connect(&StoreReset::instance(), &StoreReset::leaving, &_counter, [this] {
        // The timer runs between the send and its answer, so an active one marks a sale still
        // unanswered. It is stopped before the commit so that the time-out cannot store the same
        // sale again.
        if (_isSubmitting && _sent && _responseTimer.isActive()) {
            _responseTimer.stop();
            _commitOffline(*_sent, true, true);
        }
    });
}

CounterSale::~CounterSale() {
    _responseTimer.stop();
}

// With a pay id set, the next approve() reuses it, and an approval that carries it settles the
// sale even though nothing is being sent.
void CounterSale::setPending(const QString& payId, qint64 seqId) {
    _pendingPayId = payId;
    _pendingSeqId = seqId;
}

// The timer stops before _sent is dropped. An approval that arrives afterwards finds neither a
// submission nor a pending pay id and is ignored.
void CounterSale::reset() {
    _responseTimer.stop();
    _isSubmitting = false;
    _isPrinting = false;
    _sent.reset();
    _pendingPayId.clear();
    _pendingSeqId = 0;
}

// A field holding nothing but spaces counts as no phone. Any other text is normalized here, and
// _check() judges the result.
QString CounterSale::_salePhone() const {
    const QString& typed = _counter.customerPhoneText();
    return typed.trimmed().isEmpty() ? QString() : SearchedBarcodeState::normalizePhone(typed);
}

// Returns at the first check that fails, or nullopt when the sale may go. Both approve() and
// sendPayment() rely on it, so a card payment is not asked for on an invoice that the confirmation
// would refuse for these reasons.
std::optional<std::pair<QString, int>> CounterSale::_check(const QString& phone) const {
    // A held field shows a figure the person did not type: nothing goes until they edit it.
    if (const std::optional<CounterHeldEntry> held = _counter.heldEntry()) {
        return std::pair{held->message, 2};
    }
    DB& db = DB::instance();
    bool zeroLine = false;
    bool aboveStock = false;
    for (const StoreProducts& line : _counter.cartItems()) {
        if (line.pSaleCount == 0) {
            zeroLine = true;
        }
        // The stock as stored now, not as it was when the line was added.
        bool read = false;
        // The read flag separates a failed query from a product with no row. Without a row, the
        // count carried by the line stands in for the stock.
        const double stock = ProductStore(db).getProductCount(line.id, &read).value_or(line.count);
        if (!read) {
            return std::pair{cartmessage::stockUnread(), 3};
        }
        if (line.pSaleCount > stock) {
            aboveStock = true;
        }
    }
    if (zeroLine) {
        return std::pair{cartmessage::belowOnePiece(), 2};
    }
    if (aboveStock) {
        return std::pair{cartmessage::aboveStock(), 2};
    }
    if (!phone.isEmpty()) {
        // Compared by range because QChar::isDigit() also accepts Persian and Arabic digits, which
        // must not pass into the stored phone.
        const bool digits = std::all_of(phone.cbegin(), phone.cend(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || phone.size() != 11 || !phone.startsWith(QStringLiteral("09"))) {
            return std::pair{cartmessage::badPhone(), 2};
        }
    }
    const bool credit = _counter.hasDept();
    if (credit && phone.isEmpty()) {
        return std::pair{cartmessage::creditNeedsPhone(), 2};
    }
    // Cash handed over on a credit sale may equal what remains after both discounts but not pass
    // it: 100,000 less 10,000 and 5,000 leaves 85,000, so 85,000 is accepted and 85,001 refused.
    const money::Toman afterDiscounts = money::Total(_counter.totalPrice())
                                            .subtract(_counter.off())
                                            .subtract(_counter.clubOff())
                                            .value();
    if (credit && _counter.cashPaid() > afterDiscounts) {
        return std::pair{cartmessage::cashAboveTotal(), 4};
    }
    if (!money::saleDiscounts(_counter.totalPrice(), _counter.off(), _counter.clubOff()).fits) {
        return std::pair{cartmessage::discountAboveTotal(), 2};
    }
    // The club credit as stored now: another device may have spent it since it was offered.
    const CustomerStore::ClubCreditTake club =
        CustomerStore(db).checkClubCreditTake(phone, _counter.clubOff());
    // A failed read gets its own message, so it is not shown as missing credit. An offline sale
    // repeats this check inside its write, since the credit can change in between.
    if (!club.fits()) {
        return std::pair{club.read ? balancemessage::clubCreditAbove(club.credit)
                                   : balancemessage::balanceUnread(),
                         3};
    }
    return std::nullopt;
}

// The refusals up to the turn number return before _isSubmitting is set and leave nothing to undo.
// Once it is set, the outcome comes from _commitOffline(), the bus handlers or the time-out.
void CounterSale::approve() {
    // A second press while the sale is being sent or its sheet is open does nothing.
    if (underWay()) {
        return;
    }
    SearchedBarcodeState& c = _counter;
    const QList<StoreProducts>& lines = c.cartItems();
    if (lines.isEmpty()) {
        c._notice(CounterNotice::Error, cartmessage::emptyCart(), 2);
        return;
    }
    // A product deleted since it entered the invoice is never sold; the cashier sees what left.
    if (_pendingPayId.isEmpty() && c._edits.dropDeletedProducts()) {
        emit c.selectionChanged();
        c.calculateInvoice();
        return;
    }
    const CounterServices& services = c.services();
    try {
        CounterSentSale sale;
        money::Total linesTotal;
        // Emptied first, since an earlier confirmation that was refused has already filled it with
        // the same lines.
        c._allOrders.clear();
        QStringList lineTexts;
        for (const StoreProducts& line : lines) {
            const qint64 basePrice = c.unitPrice(line);
            const qint64 production = c.unitProductionPrice(line);
            c._allOrders.append(QVariantMap{{"count", line.pSaleCount},
                                            {"name", line.name},
                                            {"productId", line.id},
                                            {"basePrice", basePrice},
                                            {"off", line.off},
                                            {"productionPrice", production}});
            // Each line is built twice with the same keys: the map serves the offline totals, the
            // stock and the print sheet, and this text goes into the message and the stored row. A
            // key or value changed in one has to change in the other.
            lineTexts << orderedJsonObjectOfTexts(
                {{"count", jsonnum::realText(line.pSaleCount)},
                 {"name", jsonValueText(line.name)},
                 {"productId", QString::number(line.id)},
                 {"basePrice", QString::number(basePrice)},
                 {"off", QString::number(line.off)},
                 {"productionPrice", QString::number(production)}});
            linesTotal.add(money::lineAmount(basePrice, line.pSaleCount, line.off));
        }
        // The offline store checks the discounts against this sum, and the print sheet receives it
        // as its final price.
        sale.total = linesTotal.value();
        const QString phone = _salePhone();
        const QString name = c._customer.nameForSale();
        if (const auto failed = _check(phone)) {
            c._notice(CounterNotice::Error, failed->first, failed->second);
            return;
        }
        // A failed read or draw would number the sale 1, a number other sales already carry:
        // the sale is refused before anything is stored or sent.
        DB& db = DB::instance();
        const QString deviceCode = constants::user().deviceCode.value_or(QString());
        bool seqRead = false;
        // A latest number of 41 gives 42. Text without a number converts to 0 and gives 1, so
        // seqRead alone tells a device's first sale from a failed read.
        sale.seqId =
            SaleInvoiceStore(db).getLatestInvoiceSeqId(deviceCode, &seqRead).toLongLong() + 1;
        sale.deviceCode = deviceCode;
        if (!seqRead) {
            c._notice(CounterNotice::Error, cartmessage::saleNumberUnread(), 3);
            return;
        }
        bool turnDrawn = false;
        // Drawn after the other checks, so a sale they refuse draws no turn.
        sale.turn = QueueNumberStore(db).getNextTurn(&turnDrawn);
        if (!turnDrawn) {
            c._notice(CounterNotice::Error, kTurnUnread, 3);
            return;
        }
        // From here each way out has to clear this flag, or underWay() would keep the counter
        // closed.
        _isSubmitting = true;
        emit c.changed();

        sale.lines = c._allOrders;
        sale.linesText = jsonArrayOf(lineTexts);
        sale.off = c.off();
        sale.clubOff = c.clubOff();
        // The cash part belongs to a credit sale: with the credit off it is kept in its field
        // but not sent.
        sale.cashPart = !c.hasDept() || c.cashPaidText().isEmpty() ? 0 : c.cashPaid();
        sale.hasDept = c.hasDept();
        // Meant for the print sheet; the offline row works out its own remainder from its stored
        // totals.
        sale.payable = c.payable();
        sale.phone = phone;
        sale.customerName = name;
        sale.totalCount = c.totalCount();
        sale.cartItems = lines;
        // One reading of the clock supplies the date, the time and the customer's number, so they
        // cannot disagree when midnight or a second passes between them.
        const QDateTime confirmed = (services.clock ? *services.clock : Clock::system()).now();
        sale.date = datetext::writeDate(confirmed.date());
        sale.time = datetext::writeTime(confirmed.time(), true);
        if (!phone.isEmpty()) {
            // Numbered by the sale's moment, as every other device numbers it from the sale.
            c._customer.saveLocally(
                phone, name,
                salecustomer::idOf(sale.date, sale.time, confirmed.toSecsSinceEpoch()));
        }
        // A sale that went out before keeps its pay id: the server registers a pay id once.
        sale.payId = !_pendingPayId.isEmpty()    ? _pendingPayId
                     : services.generateUniqueId ? services.generateUniqueId()
                                                 : constants::generateUniqueId();
        // Values are joined as ready JSON text: strings go through jsonValueText() to be quoted
        // and escaped, while allOrders is an array already built. The debt key carries the cash
        // part, as the debt field of the offline row does.
        sale.message = orderedJsonObjectOfTexts({
            {"user", jsonValueText(phone)},
            {"userName", jsonValueText(name)},
            {"name", jsonValueText(name)},
            {"activeSMS", jsonValueText(c.activeSMS())},
            {"allOrders", sale.linesText},
            {"off", QString::number(sale.off)},
            {"debt", QString::number(sale.cashPart)},
            {"hasDept", jsonValueText(sale.hasDept)},
            {"clubOff", QString::number(sale.clubOff)},
            {"deviceId", jsonValueText(constants::deviceId())},
            {"newSeqId", QString::number(sale.seqId)},
            {"turn", QString::number(sale.turn)},
            {"deviceCode", jsonValueText(deviceCode)},
            {"date", jsonValueText(sale.date)},
            {"time", jsonValueText(sale.time)},
            {"type", jsonValueText(QStringLiteral("addMainOrder"))},
            // The key an offline copy of this sale is kept under, so a late answer registers
            // that copy instead of making a second invoice.
            {"payId", jsonValueText(sale.payId)},
        });
        // Held so that a failed save gives a sale that went out before its earlier pay id back,
        // and returns a new sale to having none.
        const QString heldPayId = _pendingPayId;
        const qint64 heldSeqId = _pendingSeqId;
        // These three are set before the save, which has to put the new pay id on disk before
        // anything is sent or stored.
        _sent = sale;
        _pendingPayId = sale.payId;
        _pendingSeqId = sale.seqId;
        if (!c._keepSaleOnDisk()) {
            // Without its pay id on disk a crash could make this sale a second one: it stays
            // here, open as before, until its confirmation can be saved.
            _sent.reset();
            _pendingPayId = heldPayId;
            _pendingSeqId = heldSeqId;
            _isSubmitting = false;
            c._notice(CounterNotice::Error, kTabsUnsaved, 4);
            emit c.changed();
            return;
        }

        const bool online = services.connection && services.connection->online();
        if (online && c.onlineApp()) {
            // Started before the send, so an answer handled during invoke() stops a running timer.
            // In the reverse order the timer could start for a sale already settled.
            _responseTimer.start(services.responseTimeoutMs);
            c._bus().invoke(busevent::sendMessage,
                            {{QStringLiteral("message"), sale.message},
                             {QStringLiteral("deviceId"), constants::deviceId()}});
        } else {
            _commitOffline(sale, false);
        }
    } catch (const std::exception& error) {
        // The timer is stopped so that a sale reported as failed is not stored by the time-out as
        // well. The pending pay id stays, and another try goes out under it.
        _responseTimer.stop();
        _isSubmitting = false;
        qDebug() << "approveFactor:" << error.what();
        c._notice(CounterNotice::Error,
                  QStringLiteral("خطای نامشخص رخ داد: ") + QString::fromUtf8(error.what()), 2);
        emit c.changed();
    }
}

// Asks the card reader for the amount without touching the sale's state: nothing is stored or
// numbered, and the invoice still needs approve().
void CounterSale::sendPayment() {
    SearchedBarcodeState& c = _counter;
    if (c.cartItems().isEmpty()) {
        c._notice(CounterNotice::Error, cartmessage::emptyCart(), 3);
        return;
    }
    try {
        if (const auto failed = _check(_salePhone())) {
            c._notice(CounterNotice::Error, failed->first, failed->second);
            return;
        }
        // An empty cash field counts as 0, whatever cashPaid() returns.
        const qint64 amount =
            cardreader::amountDueNow(c.totalPrice(), c.off(), c.clubOff(), c.hasDept(),
                                     c.cashPaidText().isEmpty() ? 0 : c.cashPaid());
        const auto message = cardreader::message(amount);
        if (!message) {
            c._notice(CounterNotice::Info, cardreader::nothingDueText(), 3);
            return;
        }
        const CounterServices& services = c.services();
        // Unlike a sale, a payment request has no offline copy, so without a link it is refused.
        if (!(services.connection && services.connection->online())) {
            c._notice(CounterNotice::Error, kNoLink, 3);
            return;
        }
        c._bus().invoke(busevent::sendMessage, {{QStringLiteral("message"), *message}});
        // Tells that the request was handed to the bus, not that the card was charged.
        c._notice(CounterNotice::Success, kPosSent, 3);
    } catch (const std::exception&) {
        c._notice(CounterNotice::Error,
                  QStringLiteral("خطای نامشخص رخ داد لطفا با پشتیبان سولوانتا تماس بگیرید"), 2);
    }
}

// The message may have reached the server even though no answer came, so the sale is stored with
// timedOut set and keeps its pay id.
void CounterSale::_onResponseTimeout() {
    if (!_isSubmitting || !_sent) {
        return;
    }
    qDebug() << "Server response timeout (4s) in approveFactor. Falling back to offline local "
                "persistence.";
    _commitOffline(*_sent, true);
}

// Ends in one of three ways: kept quietly for a store that is leaving, refused with the invoice
// still open, or stored and followed by the print sheet.
void CounterSale::_commitOffline(const CounterSentSale& sale, bool timedOut, bool storeLeaving) {
    SearchedBarcodeState& c = _counter;
    const CounterServices& services = c.services();
    const Clock& clock = services.clock ? *services.clock : Clock::system();
    // The row, the stock and the spent club credit are written in one transaction, so a failure
    // here leaves none of them behind.
    const CounterSaleRecords::Stored stored = CounterSaleRecords::storeOffline(sale, clock.now());
    if (storeLeaving) {
        // The counter stays closed as behind a print sheet: nothing more is sold on it, and its
        // page goes with the store.
        _isSubmitting = false;
        _isPrinting = true;
        emit c.changed();
        // With the page going away, a failure is written to the log instead of being shown as a
        // notice.
        if (!stored.written) {
            qWarning().noquote() << "A sale under way at the sign-out was not kept:"
                                 << stored.failure;
        }
        return;
    }
    if (!stored.written) {
        _isSubmitting = false;
        // After a time-out the pay id is kept, because the server may already have registered the
        // sale and a new id would make the next try a second invoice.
        if (!timedOut) {
            // Nothing went out and nothing was kept: the invoice is as before the confirmation.
            _pendingPayId.clear();
            _pendingSeqId = 0;
        }
        c._notice(CounterNotice::Error, kOfflineFailed + stored.failure, 3);
        emit c.changed();
        return;
    }
    // Announced once the write has succeeded. Each count is the stock left, not the quantity sold:
    // 10 in stock and 3 sold gives 7, and 2 in stock with 3 sold gives 0.
    for (const auto& [productId, count] : stored.newStock) {
        c._bus().emitLocal(busevent::changeProductCount, {{QStringLiteral("productId"), productId},
                                                          {QStringLiteral("count"), count}});
    }
    if (services.statistics) {
        services.statistics->refresh();
    }
    if (services.connection) {
        services.connection->setNotSaveInvoice(true);
    }
    // A callback supplied in the services takes the place of the shared SyncService.
    if (services.refreshPendingCount) {
        services.refreshPendingCount();
    } else {
        SyncService::instance().refreshPendingCount();
    }
    _isSubmitting = false;
    c._notice(CounterNotice::Success, timedOut ? kOfflineTimedOut : kOfflineStored, 3);
    // With no server answer, the sheet carries the local row id and the turn and sequence drawn in
    // approve().
    _openPrintSheet(sale, stored.rowId, sale.turn, sale.seqId, false);
}

bool CounterSale::_isThisSale(const QVariantMap& data) const {
    if (!_sent) {
        return false;
    }
    // A pay id in the answer decides alone: one from another sale does not match even if its seqId
    // is the same. The sequence is compared when the key is absent, and a missing one reads as -1.
    if (data.contains(QStringLiteral("payId"))) {
        return data.value(QStringLiteral("payId")).toString() == _sent->payId;
    }
    return jsonnum::intOr(data.value(QStringLiteral("seqId")), -1) == _sent->seqId;
}

// Either settles a sale left pending from earlier or completes the one being sent. While a print
// sheet is open neither applies, so a late answer changes nothing here.
void CounterSale::_onApproved(const QVariantMap& data) {
    SearchedBarcodeState& c = _counter;
    // The test for an empty pending id matters: an approval without a pay id reads as empty text
    // and would otherwise equal it.
    if (!_isSubmitting && !_isPrinting && !_pendingPayId.isEmpty() &&
        data.value(QStringLiteral("payId")).toString() == _pendingPayId) {
        // The answer to a sale sent before the program stopped: it stands registered.
        c.settleSentSale(jsonnum::intOr(data.value(QStringLiteral("invoiceId")), 0));
        return;
    }
    if (!_isSubmitting || !_isThisSale(data)) {
        return;
    }
    // Stopped first, so the time-out cannot store offline a sale the server has registered.
    _responseTimer.stop();
    try {
        _isSubmitting = false;
        const qint64 invoiceId = jsonnum::intOr(data.value(QStringLiteral("invoiceId")), 0);
        const qint64 turn = jsonnum::intOr(data.value(QStringLiteral("turn")), 0);
        const qint64 seqId = jsonnum::intOr(data.value(QStringLiteral("seqId")), 0);
        // Compared as text, so both a boolean true and the words "true" or "True" count; a missing
        // value means false.
        const bool sendFactor =
            data.value(QStringLiteral("sendFactor")).toString().toLower() == QStringLiteral("true");
        if (c.services().statistics) {
            c.services().statistics->refresh();
        }
        // The cart and amounts come from the copy that was sent, while the invoice number, turn
        // and sequence are the server's. _isThisSale() has already made sure that _sent is filled.
        _openPrintSheet(*_sent, invoiceId, turn, seqId, sendFactor);
    } catch (const std::exception& error) {
        qDebug() << "Error in approveAddMainProductSales: " << error.what();
        _isSubmitting = false;
        c._notice(
            CounterNotice::Error,
            QStringLiteral("خطای نامشخصی در ثبت نهایی رخ داد: ") + QString::fromUtf8(error.what()),
            3);
        emit c.changed();
    }
}

void CounterSale::_onRejected(const QVariantMap& data) {
    // A refusal of another device's sale, or of an earlier one of ours, is not this sale's.
    if (data.contains(QStringLiteral("payId")) && !_isThisSale(data)) {
        return;
    }
    // A refusal without a pay id cannot be matched, so its message is shown in any case. Only when
    // a sale is waiting does it also change the sale's state.
    const bool waiting = _isSubmitting;
    _responseTimer.stop();
    _counter._notice(CounterNotice::Error, data.value(QStringLiteral("newMessage")).toString(), 5);
    if (waiting) {
        _isSubmitting = false;
        // Dropped so that a later answer for the refused sale no longer matches.
        _sent.reset();
        // Refused, so not registered: the corrected invoice goes out as a new sale.
        _pendingPayId.clear();
        _pendingSeqId = 0;
        emit _counter.changed();
    }
}

void CounterSale::_openPrintSheet(const CounterSentSale& sale, qint64 invoiceId, qint64 turn,
                                  qint64 seqId, bool sendFactor) {
    // Set before the signals, so slots that run on them find the counter still closed.
    _isPrinting = true;
    // Copied before the signals because the sale passed in can be _sent itself, which a slot could
    // clear through reset().
    const PrintFactorArgs args = PrintFactorArgs::forSale(sale, invoiceId, turn, seqId, sendFactor);
    emit _counter.changed();
    emit _counter.printRequested(args);
}

// A close without an open sheet, such as a repeated one, is ignored. The invoice is reset before
// saleFinished, so its listeners meet a counter ready for the next sale.
void CounterSale::printSheetClosed() {
    if (!_isPrinting) {
        return;
    }
    _counter._resetInvoice();
    emit _counter.saleFinished();
}
