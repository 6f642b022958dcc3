/*
 * Holds the open invoice of the sales counter and is the single object its callers talk to. Many
 * calls are handed straight to one of four parts (line edits, customer, lookup, sale), which work
 * on the cart and selection kept here and speak through this object's signals. What is done here
 * is what crosses those parts: following bus events about products and stock, recomputing totals,
 * emptying the invoice, and moving it to and from a tab's record. calculateInvoice() is the common
 * end of the larger changes, since it takes the cash text from the edits, recalculates the cart
 * and emits changed().
 */
#include "services/searched_barcode_state.h"

#include <QDebug>

#include "bus/bus_events.h"
#include "constants.h"
#include "db/db.h"
#include "db/settings_store.h"
#include "providers/notifier_store_products.h"
#include "util/digits.h"
#include "util/json_number.h"

SearchedBarcodeState::SearchedBarcodeState(CounterServices services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {
    // printRequested carries this type, and Qt must know it as a metatype before it can pass
    // through a queued connection or a QVariant.
    qRegisterMetaType<PrintFactorArgs>();
    _stockSubscription = _bus().on(
        busevent::changeProductCount,
        [this](const QVariantMap& data) {
            // An event without a "count" is ignored rather than read as a stock of 0. A missing
            // product id becomes 0, which _followStock turns away.
            const QVariant count = data.value(QStringLiteral("count"));
            if (count.isValid()) {
                _followStock(jsonnum::intOr(data.value(QStringLiteral("productId")), 0),
                             jsonnum::realOr(count, 0));
            }
        },
        this);
    // A counted stock arrives under other keys, "storeProductId" and "newCount", but follows the
    // same path as a changed one.
    _countedSubscription = _bus().on(
        busevent::editStoreProductCount,
        [this](const QVariantMap& data) {
            const QVariant count = data.value(QStringLiteral("newCount"));
            if (count.isValid()) {
                _followStock(jsonnum::intOr(data.value(QStringLiteral("storeProductId")), 0),
                             jsonnum::realOr(count, 0));
            }
        },
        this);
    // One subscription is kept per event name, all with the same handler: the event only tells
    // which products to read again, and the new values come from the stored rows.
    for (const QString& event : NotifierStoreProducts::productEvents()) {
        _productSubscriptions.push_back(_bus().on(
            event,
            [this](const QVariantMap& data) {
                _followStore(NotifierStoreProducts::idsNamedIn(data));
            },
            this));
    }
}

// Members are destroyed in reverse order of declaration: the bus subscriptions go first, then the
// parts their handlers call, and the cart and selection those parts work on last. Keep that order
// when adding a member.
SearchedBarcodeState::~SearchedBarcodeState() = default;

// A bus passed in is held by plain pointer and not owned, so it has to outlive the counter. The
// constructor already calls this, which works because _services is set in the initializer list.
SafeBackgroundService& SearchedBarcodeState::_bus() const {
    return _services.bus ? *_services.bus : constants::newService();
}

// Until this has run, the SMS and online switches are true from their initializers. The past-price
// setting goes into the cart, so the totals are recomputed before changed() tells the screens.
void SearchedBarcodeState::getData() {
    DB& db = DB::instance();
    _activeSMS = SettingsStore(db).getPrintFactor().value_or(false);
    _cart.setUsePastPrice(SettingsStore(db).getPastPrice().value_or(false));
    _onlineApp = SettingsStore(db).getOnlineApp().value_or(false);
    calculateInvoice();
}

void SearchedBarcodeState::calculateInvoice() {
    // A cash text beyond 64 bits keeps the amount there was.
    const QString& cashText = _edits.cashPaidText();
    // An empty text means no cash part was typed (nullopt), which is not the same as a typed "0";
    // "5000" gives 5000. The part has to be set before calculate(), and the fallback reads the
    // cart's amount from before this call.
    _cart.setCashPart(
        cashText.isEmpty()
            ? std::nullopt
            : std::optional<qint64>(asciiWholeNumber(cashText).value_or(_cart.cashPaid())));
    _cart.calculate();
    // Emitted last, so a listener reads totals that already match the lines.
    emit changed();
}

void SearchedBarcodeState::_followStock(qint64 productId, double count) {
    // 0 stands for an event that named no product.
    if (productId == 0) {
        return;
    }
    // Both parts are updated before either signal goes out, so a listener to changed() already
    // finds the grid up to date. Only the shown stock moves here, so the totals are not
    // recalculated.
    const bool lines = _edits.followStock(productId, count);
    const bool grid = _lookup.followStock(productId, count);
    if (lines) {
        emit changed();
    }
    if (grid) {
        emit gridChanged();
    }
}

void SearchedBarcodeState::_followStore(const QSet<qint64>& productIds) {
    // The rows are fetched once and given to both parts, so the grid and the lines follow the same
    // stored state.
    const QHash<qint64, StoreProducts> rows = NotifierStoreProducts::storedRows(productIds);
    const bool grid = _lookup.followStore(rows);
    const bool lines = _edits.followStore(rows);
    if (lines) {
        emit changed();
    }
    if (grid) {
        emit gridChanged();
    }
}

void SearchedBarcodeState::_resetInvoice() {
    emit suggestionsClosed();
    _sale.reset();
    _cart.lines().clear();
    _allOrders.clear();
    _selectedProductIds.clear();
    _customer.reset();
    _edits.reset();
    _cart.setInvoiceOff(0);
    _cart.setClubOff(0);
    _cart.setCredit(false);
    _cart.setCashPart(std::nullopt);
    // calculateInvoice() takes the cash part from the edits' text, not from the nullopt just set,
    // so _edits.reset() has to come before it; a text left behind would bring the old cash part
    // back.
    calculateInvoice();
    // Comes after changed(), when the invoice is already empty and recalculated, so whoever stores
    // it on this signal stores the empty one.
    emit invoiceReset();
}

QString SearchedBarcodeState::normalizePhone(const QString& text) {
    return CounterCustomer::normalizePhone(text);
}

QString SearchedBarcodeState::asciiDigitsOnly(const QString& text) {
    return digitsOnly(text);
}

// ---- Lines ----

bool SearchedBarcodeState::addProduct(const StoreProducts& product, const QString& quantityText) {
    return _edits.addProduct(product, quantityText);
}

void SearchedBarcodeState::increaseQuantity(int row) {
    _edits.increase(row);
}

void SearchedBarcodeState::decreaseQuantity(int row) {
    _edits.decrease(row);
}

void SearchedBarcodeState::quantityTextEdited(int row, const QString& text) {
    _edits.quantityTextEdited(row, text);
}

void SearchedBarcodeState::quantityEditFinished(int row) {
    _edits.quantityEditFinished(row);
}

void SearchedBarcodeState::_applyItemQuantity(int row, double quantity) {
    _edits.applyQuantity(row, quantity);
}

void SearchedBarcodeState::removeLine(qint64 productId) {
    _edits.removeLine(productId);
}

void SearchedBarcodeState::togglePastPrice(int row) {
    _edits.togglePastPrice(row);
}

void SearchedBarcodeState::applyPriceText(int row, const QString& text) {
    _edits.applyPriceText(row, text);
}

void SearchedBarcodeState::applyDiscountText(int row, const QString& text) {
    _edits.applyDiscountText(row, text);
}

void SearchedBarcodeState::applyQuantityDialogText(int row, const QString& text) {
    _edits.applyQuantityDialogText(row, text);
}

// ---- Discount, credit, customer ----

void SearchedBarcodeState::setOffText(const QString& text) {
    _edits.setOffText(text);
}

void SearchedBarcodeState::setCashPaidText(const QString& text) {
    _edits.setCashPaidText(text);
}

void SearchedBarcodeState::setHasDept(bool on) {
    _edits.setHasDept(on);
}

void SearchedBarcodeState::setCustomerPhoneText(const QString& text) {
    _customer.setPhoneText(text);
}

void SearchedBarcodeState::setCustomerNameText(const QString& text) {
    _customer.setNameText(text);
}

// The switch takes effect in memory first and stays so even when storing it fails; the failure is
// only logged, and the next getData() goes back to the stored value.
void SearchedBarcodeState::setOnlineApp(bool on) {
    _onlineApp = on;
    if (SettingsStore(DB::instance()).updateOnlineApp(on) == WriteResult::Failed) {
        qDebug() << "Counter: the online switch was not stored:" << DB::instance().lastError();
    }
    emit changed();
}

QList<StoreProducts> SearchedBarcodeState::searchProducts(const QString& text) {
    return CounterLookup::searchProducts(text);
}

// ---- Catalogue grid ----

bool SearchedBarcodeState::isMarked(qint64 productId) const {
    // The picked ids are asked first; the cart then covers a line whose product id is not among
    // them.
    if (_selectedProductIds.contains(productId)) {
        return true;
    }
    return _cart.contains(productId);
}

void SearchedBarcodeState::_loadProducts(bool reset) {
    _lookup.loadProducts(reset);
}

void SearchedBarcodeState::_loadCategories() {
    _lookup.loadCategories();
}

void SearchedBarcodeState::_onCategorySelected(const std::optional<QString>& category) {
    _lookup.selectCategory(category);
}

void SearchedBarcodeState::_toggleSelection(const StoreProducts& product) {
    _edits.toggleSelection(product);
}

double SearchedBarcodeState::customQuantityFromText(const QString& text) {
    return Cart::readQuantity(text).value_or(1.0);
}

void SearchedBarcodeState::_addProductWithCustomQty(const StoreProducts& product, double quantity) {
    _edits.addWithCustomQuantity(product, quantity);
}

void SearchedBarcodeState::addPickedProducts(const QList<StoreProducts>& products) {
    _edits.addPicked(products);
}

// ---- Barcodes ----

void SearchedBarcodeState::_addProductBySerial(const QString& barcode,
                                               const QList<StoreProducts>& held) {
    _lookup.addBySerial(barcode, held);
}

void SearchedBarcodeState::_setScannerStatus(const QString& text, bool success) {
    _lookup.setScannerStatus(text, success);
}

QString SearchedBarcodeState::scannerReadyText() {
    return CounterLookup::scannerReadyText();
}

// ---- Customer ----

QList<StoreUser> SearchedBarcodeState::searchStoreUsers(const QString& text) {
    return CounterCustomer::search(text);
}

bool SearchedBarcodeState::takeCustomerByExactPhone(const QString& text) {
    return _customer.takeByExactPhone(text);
}

qint64 SearchedBarcodeState::chooseCustomer(const StoreUser& user) {
    return _customer.choose(user);
}

void SearchedBarcodeState::applyClubAnswer(std::optional<bool> approved) {
    _customer.applyClubAnswer(approved);
}

void SearchedBarcodeState::clearCustomer() {
    _customer.clear();
}

// ---- Invoice SMS ----

QStringList SearchedBarcodeState::invoiceSmsValues(const QString& phone) const {
    return _customer.invoiceSmsValues(phone);
}

void SearchedBarcodeState::sendInvoiceSms() {
    _customer.sendInvoiceSms();
}

// ---- The sale ----

void SearchedBarcodeState::approveFactor() {
    _sale.approve();
}

void SearchedBarcodeState::sendPayment() {
    _sale.sendPayment();
}

void SearchedBarcodeState::printSheetClosed() {
    _sale.printSheetClosed();
}

std::optional<qint64> SearchedBarcodeState::storedSaleNumber(const QString& payId, qint64 sentSeqId,
                                                             const QList<StoreProducts>& lines) {
    return CounterSaleRecords::storedSaleNumber(payId, sentSeqId, lines);
}

void SearchedBarcodeState::settleSentSale(qint64 number) {
    // The number comes in as an argument because the invoice is emptied before the notice is
    // shown.
    _resetInvoice();
    _notice(CounterNotice::Info,
            QStringLiteral("فاکتور شماره ") + QString::number(number) +
                QStringLiteral(" پیش‌تر ثبت شده بود؛ سبد آن خالی شد"),
            5);
}

// ---- Voice entry ----

void SearchedBarcodeState::_parseAndAddProducts(const QString& heard,
                                                const QList<StoreProducts>& products) {
    _edits.addSpoken(heard, products);
}

// ---- Tabs ----

HeldInvoiceData SearchedBarcodeState::screenRecord(const HeldInvoiceData& slot) const {
    HeldInvoiceData record;
    // Only the identity comes from the slot; everything else is read from the screen, so the
    // slot's old contents never leak into the new record.
    record.id = slot.id;
    record.title = slot.title;
    record.createdAt = slot.createdAt;
    record.items.reserve(_cart.lines().size());
    for (const StoreProducts& line : _cart.lines()) {
        // Lines are cloned so that later edits on the screen do not reach the kept record.
        record.items.append(cloneStoreProduct(line));
    }
    _customer.fill(record);
    record.invoiceOff = off();
    record.clubOff = clubOff();
    record.deptPricing = hasDept();
    // The field named invoiceDebt carries the cash paid, and showRecord reads it back as such.
    record.invoiceDebt = cashPaid();
    record.allOrdersFinalPrice = double(totalPrice());
    record.allOrdersCount = totalCount();
    record.remindPrice = double(payable());
    record.payId = pendingPayId();
    // Without a pending pay id the sequence number is stored as 0, so a number left from an
    // earlier sale is not kept with this invoice.
    record.sentSeqId = pendingPayId().isEmpty() ? 0 : _sale.pendingSeqId();
    record.invoiceOffHold = offHold();
    // A hold on the cash part is kept only with credit on, the same condition heldEntry() uses.
    record.invoiceDebtHold = hasDept() ? cashHold() : std::nullopt;
    return record;
}

// Searches in a fixed order, lines from the top, then the discount, then the cash part, and stops
// at the first hold. With holds on row 2 and on the discount, row 2 is returned; the discount
// comes up once that one is let go. Row is -1 for the two amounts.
std::optional<CounterHeldEntry> SearchedBarcodeState::heldEntry() const {
    const QList<StoreProducts>& lines = _cart.lines();
    for (int row = 0; row < lines.size(); ++row) {
        if (lines.at(row).quantityHold) {
            return CounterHeldEntry{CounterHeldEntry::Field::LineQuantity, row,
                                    *lines.at(row).quantityHold};
        }
    }
    if (offHold()) {
        return CounterHeldEntry{CounterHeldEntry::Field::InvoiceOff, -1, *offHold()};
    }
    if (hasDept() && cashHold()) {
        return CounterHeldEntry{CounterHeldEntry::Field::CashPart, -1, *cashHold()};
    }
    return std::nullopt;
}

// The checks run left to right, so dropDeletedProducts() is not even called on a frozen invoice.
// When it returns true, the grid marks are refreshed and the totals recomputed.
bool SearchedBarcodeState::dropDeletedLines() {
    // A sale that went out stays as it went.
    if (saleUnderWay() || !pendingPayId().isEmpty() || !_edits.dropDeletedProducts()) {
        return false;
    }
    emit selectionChanged();
    calculateInvoice();
    return true;
}

// A row outside the cart is ignored, and setting the same message again emits nothing, so
// listeners hear only real changes. An empty message still counts as a hold; only nullopt lets the
// field go.
void SearchedBarcodeState::setQuantityHold(int row, const std::optional<QString>& message) {
    if (_cart.rowOk(row) && _cart.lines().at(row).quantityHold != message) {
        _edits.setQuantityHold(row, message);
        emit holdChanged();
    }
}

void SearchedBarcodeState::setOffHold(const std::optional<QString>& message) {
    if (offHold() != message) {
        _edits.setOffHold(message);
        emit holdChanged();
    }
}

void SearchedBarcodeState::setCashHold(const std::optional<QString>& message) {
    if (cashHold() != message) {
        _edits.setCashHold(message);
        emit holdChanged();
    }
}

// Rebuilds the screen from a record in an order that matters: lines, customer and amount texts,
// then the cart's amounts, then the pending sale, which decides whether deleted products may be
// dropped. The signals about the customer, the marks and the totals wait until all of it is in
// place.
void SearchedBarcodeState::showRecord(const HeldInvoiceData& record) {
    emit suggestionsClosed();
    _cart.lines().clear();
    _selectedProductIds.clear();
    for (const StoreProducts& line : record.items) {
        _cart.lines().append(cloneStoreProduct(line));
        _selectedProductIds.insert(line.id);
    }
    _customer.show(record);
    // The texts go in before the cash part is set, because whether the cash text is empty decides
    // between no cash part and the record's amount.
    _edits.showAmounts(record.invoiceOff, record.invoiceDebt, record.invoiceOffHold,
                       record.invoiceDebtHold);
    _cart.setInvoiceOff(record.invoiceOff);
    _cart.setClubOff(record.clubOff);
    _cart.setCredit(record.deptPricing);
    // The totals are worked out again from the lines just shown.
    _cart.setCashPart(_edits.cashPaidText().isEmpty() ? std::nullopt
                                                      : std::optional<qint64>(record.invoiceDebt));
    // Called on the cart directly, so no changed() goes out while the invoice is half loaded. It
    // also puts the record's cash amount in force, which calculateInvoice() falls back on if the
    // text cannot be read as a number.
    _cart.calculate();
    // Must come before the check below, which would otherwise look at the pay id of the invoice
    // shown before.
    _sale.setPending(record.payId, record.sentSeqId);
    // A sale that went out stays as it went; any other invoice loses the products deleted since
    // it was kept and shows the stock of now.
    if (pendingPayId().isEmpty()) {
        _edits.dropDeletedProducts();
    }
    emit customerChanged();
    emit selectionChanged();
    // The second calculation takes in any lines just dropped, and emits changed().
    calculateInvoice();
}
