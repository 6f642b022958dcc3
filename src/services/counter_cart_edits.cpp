#include "services/counter_cart_edits.h"

#include "db/db.h"
#include "db/product_store.h"
#include "services/counter_lookup.h"
#include "services/searched_barcode_state.h"
#include "services/spoken_order.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/number_entry_rule.h"

bool CounterCartEdits::_lineOk(int row) const {
    return !_counter.invoiceFrozen() && _counter._cart.rowOk(row);
}

void CounterCartEdits::showAmounts(qint64 off, qint64 cash, const std::optional<QString>& offHold,
                                   const std::optional<QString>& cashHold) {
    _offText = off < 1 ? QString() : QString::number(off);
    _cashPaidText = cash < 1 ? QString() : QString::number(cash);
    // A field held when the invoice was put aside is held again: the figure it shows is still
    // not what was typed.
    _offHold = offHold;
    _cashHold = cashHold;
    if (_cashHold && _cashPaidText.isEmpty()) {
        _cashPaidText = QStringLiteral("0");
    }
}

void CounterCartEdits::reset() {
    _offText.clear();
    _cashPaidText.clear();
    _offHold.reset();
    _cashHold.reset();
}

void CounterCartEdits::setQuantityHold(int row, const std::optional<QString>& message) {
    if (_counter._cart.rowOk(row)) {
        _counter._cart.lines()[row].quantityHold = message;
    }
}

bool CounterCartEdits::_amountAccepted(const QString& text) {
    // A letter, a sign or a figure beyond the largest amount (a 20-digit paste) is refused: the
    // text there was stays and the screen says why, so no slip is booked as 0 or as the amount
    // before.
    const numberentry::Reading reading = numberentry::read(text, numberentry::toman());
    if (reading.verdict == numberentry::Verdict::Valid ||
        reading.verdict == numberentry::Verdict::Empty) {
        return true;
    }
    _counter._notice(CounterNotice::Error,
                     numberentry::refusal(reading.verdict, numberentry::toman()), 3);
    emit _counter.changed();
    return false;
}

bool CounterCartEdits::addProduct(const StoreProducts& product, const QString& quantityText) {
    if (_counter.invoiceFrozen()) {
        return false;
    }
    Cart& cart = _counter._cart;
    const bool present = cart.contains(product.id);
    if (!present) {
        StoreProducts line =
            Cart::startingLine(CounterLookup::storedNow(product), QStringLiteral("0"));
        if (!quantityText.isEmpty()) {
            line.quantityText = quantityText;
        }
        cart.lines().append(line);
    }
    _counter.calculateInvoice();
    return !present;
}

void CounterCartEdits::_entered(const Cart::Entry& entry) {
    // The bound is said as it is applied; a refused text is said beside its field when an
    // action asks, not while the person is still typing.
    if (entry.bounded) {
        _counter._notice(CounterNotice::Error, *entry.held, 2);
    }
    _counter.calculateInvoice();
}

void CounterCartEdits::increase(int row) {
    if (_lineOk(row)) {
        _entered(_counter._cart.plus(row));
    }
}

void CounterCartEdits::decrease(int row) {
    if (_lineOk(row)) {
        _entered(_counter._cart.minus(row));
    }
}

void CounterCartEdits::quantityTextEdited(int row, const QString& text) {
    if (_lineOk(row)) {
        // The field keeps the digits as ASCII and stays as typed while it is held (leaving it
        // shows the quantity counted).
        _entered(_counter._cart.typeQuantity(row, asciiDigits(text)));
    }
}

void CounterCartEdits::quantityEditFinished(int row) {
    if (!_lineOk(row)) {
        return;
    }
    StoreProducts& line = _counter._cart.lines()[row];
    // A figure counted otherwise (the stock) shows what is counted; a refused entry (emptied,
    // 0) stays as typed beside its message, not as a figure the line seems to hold.
    const numberentry::Reading typed =
        numberentry::read(line.quantityText, _counter._cart.fieldRule(line));
    if (!line.quantityHold || typed.verdict == numberentry::Verdict::Valid) {
        line.quantityText = Cart::quantityFieldText(line);
    }
    emit _counter.changed();
}

void CounterCartEdits::applyQuantity(int row, double quantity) {
    if (_lineOk(row)) {
        _entered(_counter._cart.setQuantity(row, quantity));
    }
}

void CounterCartEdits::removeLine(qint64 productId) {
    if (_counter.invoiceFrozen()) {
        return;
    }
    _counter._cart.removeProduct(productId);
    _counter._selectedProductIds.remove(productId);
    _counter.calculateInvoice();
}

void CounterCartEdits::togglePastPrice(int row) {
    if (_lineOk(row) && _counter._cart.togglePastPrice(row)) {
        _counter.calculateInvoice();
    }
}

void CounterCartEdits::applyPriceText(int row, const QString& text) {
    if (!_lineOk(row)) {
        return;
    }
    const numberentry::Rule rule = numberentry::toman(false);
    const numberentry::Reading price = numberentry::read(text, rule);
    if (price.verdict != numberentry::Verdict::Valid) {
        // Never a wrapped or last price: the line keeps its own and the screen says why.
        if (price.verdict != numberentry::Verdict::Empty) {
            _counter._notice(CounterNotice::Error, numberentry::refusal(price.verdict, rule), 3);
        }
        return;
    }
    _counter._cart.lines()[row].price = qint64(price.value);
    _counter.calculateInvoice();
}

void CounterCartEdits::applyDiscountText(int row, const QString& text) {
    if (!_lineOk(row)) {
        return;
    }
    const numberentry::Rule rule = numberentry::percent();
    const numberentry::Reading percent = numberentry::read(text, rule);
    if (percent.verdict != numberentry::Verdict::Valid &&
        percent.verdict != numberentry::Verdict::Empty) {
        _counter._notice(CounterNotice::Error, numberentry::refusal(percent.verdict, rule), 3);
        return;
    }
    _counter._cart.lines()[row].off = qint64(percent.value);
    _counter.calculateInvoice();
}

void CounterCartEdits::applyQuantityDialogText(int row, const QString& text) {
    if (!_lineOk(row)) {
        return;
    }
    const Cart::Entry entry = _counter._cart.enterQuantityText(row, text);
    if (entry.held && !entry.bounded) {
        // The dialog is closed: its refusal is said now, and holds the line.
        _counter._notice(CounterNotice::Error, *entry.held, 3);
    }
    _entered(entry);
}

void CounterCartEdits::setOffText(const QString& text) {
    if (_counter.invoiceFrozen()) {
        emit _counter.changed();
        return;
    }
    if (!_amountAccepted(text)) {
        return;
    }
    Cart& cart = _counter._cart;
    _offText = digitsOnly(text);
    if (_offText.isEmpty()) {
        cart.setInvoiceOff(0);
    } else if (const auto value = asciiWholeNumber(_offText)) {
        cart.setInvoiceOff(*value);
    }
    _counter.calculateInvoice();
}

void CounterCartEdits::setCashPaidText(const QString& text) {
    if (_counter.invoiceFrozen()) {
        emit _counter.changed();
        return;
    }
    if (!_amountAccepted(text)) {
        return;
    }
    _cashPaidText = digitsOnly(text);
    _cashHold.reset();
    const auto value =
        _cashPaidText.isEmpty() ? std::optional<qint64>(0) : asciiWholeNumber(_cashPaidText);
    if (value) {
        // The cash part is paid on what is left after the discounts, never on more.
        const money::Toman ceiling = money::Total(_counter.totalPrice())
                                         .subtract(_counter.off())
                                         .subtract(_counter.clubOff())
                                         .value();
        if (*value > ceiling && *value > 0) {
            _counter._notice(CounterNotice::Error, cartmessage::cashFieldAboveTotal(), 2);
            _cashPaidText = QStringLiteral("0");
            // The field shows 0, which is not what was typed: no sale until the next edit.
            _cashHold = cartmessage::cashFieldAboveTotal();
        }
    }
    _counter.calculateInvoice();
}

void CounterCartEdits::setHasDept(bool on) {
    if (_counter.invoiceFrozen()) {
        emit _counter.changed();
        return;
    }
    _counter._cart.setCredit(on);
    if (!on && _cashHold) {
        // The cash part goes with the credit, and with it the "0" put in place of what was
        // typed: a hidden field holds nothing.
        _cashHold.reset();
        _cashPaidText.clear();
    }
    _counter.calculateInvoice();
}

void CounterCartEdits::markSelected(qint64 productId) {
    QSet<qint64> copy = _counter._selectedProductIds;
    copy.insert(productId);
    _counter._selectedProductIds = copy;
}

void CounterCartEdits::toggleSelection(const StoreProducts& product) {
    if (_counter.invoiceFrozen()) {
        return;
    }
    Cart& cart = _counter._cart;
    QSet<qint64>& selected = _counter._selectedProductIds;
    if (cart.contains(product.id)) {
        cart.lines().removeIf([&](const StoreProducts& l) { return l.id == product.id; });
        selected.remove(product.id);
    } else {
        StoreProducts line =
            Cart::startingLine(CounterLookup::storedNow(product), QStringLiteral("0.0"));
        // The stored product enters with the grid card's previous-price choice.
        line.activePastPrice = product.activePastPrice;
        cart.lines().append(line);
        selected.insert(product.id);
    }
    _counter.calculateInvoice();
    selected = QSet<qint64>(selected);
    emit _counter.selectionChanged();
}

void CounterCartEdits::addWithCustomQuantity(const StoreProducts& product, double quantity) {
    if (_counter.invoiceFrozen() || !(quantity > 0)) {
        return;
    }
    Cart& cart = _counter._cart;
    if (const int row = cart.rowOf(product.id); row >= 0) {
        applyQuantity(row, quantity + cart.lines().at(row).pSaleCount);
        return;
    }
    // A new line enters empty and takes the quantity through the one entry of quantities, so a
    // figure above the stock counts as the stock and holds the line, as on a line already there.
    StoreProducts line = CounterLookup::storedNow(product);
    line.pSaleCount = 0;
    line.pCount = line.count;
    line.activePastPrice = 0;
    cart.lines().append(line);
    const Cart::Entry entry = cart.setQuantity(int(cart.lines().size()) - 1, quantity);
    if (entry.bounded) {
        _counter._notice(CounterNotice::Error, *entry.held, 2);
    }
    markSelected(product.id);
    _counter.calculateInvoice();
    emit _counter.selectionChanged();
}

void CounterCartEdits::addPicked(const QList<StoreProducts>& products) {
    if (_counter.invoiceFrozen()) {
        return;
    }
    Cart& cart = _counter._cart;
    for (const StoreProducts& product : products) {
        if (cart.contains(product.id)) {
            continue;
        }
        cart.lines().append(
            Cart::startingLine(CounterLookup::storedNow(product), QStringLiteral("0")));
    }
    _counter.calculateInvoice();
    emit _counter.selectionChanged();
}

void CounterCartEdits::addSpoken(const QString& heard, const QList<StoreProducts>& products) {
    if (_counter.invoiceFrozen()) {
        return;
    }
    spokenorder::AddOptions options;
    options.makeLine = [](const StoreProducts& p) {
        // The record's own values; the previous-price flag is not carried over.
        return StoreProducts(p.id, p.name, p.count, p.unit, p.expired, p.price, p.pastPrice, p.off,
                             p.productionPrice, p.pastProductionPrice, p.finalPrice, p.saleCount,
                             p.kID, p.image);
    };
    // A line, already on the invoice or new, takes the spoken quantity through the one entry of
    // quantities (the stock bound and its hold).
    Cart& cart = _counter._cart;
    std::optional<QString> bound;
    options.setQuantity = [&cart, &bound](int row, double quantity) {
        if (const Cart::Entry entry = cart.setQuantity(row, quantity); entry.bounded) {
            bound = entry.held;
        }
    };
    const QList<spokenorder::Message> messages =
        spokenorder::addToLines(cart.lines(), products, heard, options);
    if (bound) {
        _counter._notice(CounterNotice::Error, *bound, 2);
    }
    for (const spokenorder::Message& message : messages) {
        _counter._notice(message.error ? CounterNotice::Error : CounterNotice::Success,
                         message.text, message.seconds);
    }
    _counter.calculateInvoice();
}

bool CounterCartEdits::dropDeletedProducts() {
    DB& db = DB::instance();
    Cart& cart = _counter._cart;
    QStringList gone;
    bool unread = false;
    for (qsizetype row = cart.lines().size() - 1; row >= 0; --row) {
        StoreProducts& line = cart.lines()[row];
        bool read = false;
        if (const auto stock = ProductStore(db).getProductCount(line.id, &read)) {
            line.count = *stock;
            line.pCount = *stock - line.pSaleCount;
            continue;
        }
        if (!read) {
            unread = true;  // a failed read is no deletion: the line stays
            continue;
        }
        gone.prepend(line.name);
        _counter._selectedProductIds.remove(line.id);
        cart.lines().removeAt(row);
    }
    if (unread) {
        _counter._notice(CounterNotice::Error, cartmessage::stockUnread(), 3);
    }
    if (gone.isEmpty()) {
        return unread;
    }
    _counter._notice(CounterNotice::Error,
                     QStringLiteral("این کالا از فهرست کالاها حذف شده و از فاکتور برداشته شد: ") +
                         gone.join(QStringLiteral("، ")),
                     5);
    return true;
}

bool CounterCartEdits::followStock(qint64 productId, double count) {
    // A sale's lines stay as sold while it is sent and while its print sheet is open: the stock
    // the store reports already has their quantities taken off.
    bool lines = false;
    for (StoreProducts& line : _counter._cart.lines()) {
        if (line.id == productId && !_counter.saleUnderWay()) {
            line.count = count;
            line.pCount = count - line.pSaleCount;
            lines = true;
        }
    }
    return lines;
}

bool CounterCartEdits::followStore(const QHash<qint64, StoreProducts>& rows) {
    bool lines = false;
    for (StoreProducts& line : _counter._cart.lines()) {
        const auto stored = rows.constFind(line.id);
        if (stored != rows.constEnd() && line.count != stored->count && !_counter.saleUnderWay()) {
            line.count = stored->count;
            line.pCount = stored->count - line.pSaleCount;
            lines = true;
        }
    }
    return lines;
}
