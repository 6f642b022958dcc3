#include "services/searched_barcode_state.h"

#include <QDebug>
#include <QJsonArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

#include "constants.h"
#include "db/counter_reads.h"
#include "db/db.h"
#include "bus/bus_events.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "services/card_reader.h"
#include "services/sync_service.h"
#include "services/spoken_order.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/number_entry_rule.h"
#include "util/money_text.h"
#include "providers/notifier_store_products.h"
#include "services/sms_helper.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

namespace {

const QString kOfflineTimedOut = QStringLiteral(
    "ارتباط با سرور کند بود؛ فاکتور به‌صورت آفلاین ثبت "
    "و "
    "در "
    "صف "
    "همگام‌سازی "
    "قرار "
    "گرفت "
    "⚡");
const QString kOfflineStored = QStringLiteral(
    "فاکتور به صورت آفلاین ثبت شد و در صف همگام‌سازی "
    "ذخیره "
    "گردید "
    "⚡");
const QString kOfflineFailed = QStringLiteral("خطا در ثبت آفلاین فاکتور: ");
const QString kPosSent = QStringLiteral(
    "در صورتی که نرم افزار سولوانتا روی دستگاه پوز شما نصب شده باشد. سیستم پرداخت در دستگاه فعال "
    "می شود. برای راهنمایی بیشتر با پشتیبان  سولوانتا تماس بگیرید");
const QString kNoLink = QStringLiteral("ارتباط با سرور برقرار نیست");

// One JSON value as compact text.
QString jsonText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// An object whose keys keep the given order (values already JSON text).
QString orderedObject(const QList<std::pair<QString, QString>>& fields) {
    QString text = QStringLiteral("{");
    for (const auto& [key, value] : fields) {
        if (text.size() > 1) {
            text += QLatin1Char(',');
        }
        text += jsonText(key) + QLatin1Char(':') + value;
    }
    return text + QLatin1Char('}');
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

SearchedBarcodeState::SearchedBarcodeState(CounterServices services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {
    qRegisterMetaType<PrintFactorArgs>();
    _responseTimer.setSingleShot(true);
    connect(&_responseTimer, &QTimer::timeout, this, &SearchedBarcodeState::_onResponseTimeout);
    _approvedSubscription = _bus().on(
        busevent::approvedAddMainProductSales,
        [this](const QVariantMap& data) { _onApproved(data); }, this);
    _rejectedSubscription = _bus().on(
        busevent::wrongAddMainProductSales, [this](const QVariantMap& data) { _onRejected(data); },
        this);
    _stockSubscription = _bus().on(
        busevent::changeProductCount,
        [this](const QVariantMap& data) {
            const QVariant count = data.value(QStringLiteral("count"));
            if (count.isValid()) {
                _followStock(jsonnum::intOr(data.value(QStringLiteral("productId")), 0),
                             jsonnum::realOr(count, 0));
            }
        },
        this);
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
    for (const QString& event : NotifierStoreProducts::productEvents()) {
        _productSubscriptions.push_back(_bus().on(
            event,
            [this](const QVariantMap& data) {
                _followStore(NotifierStoreProducts::idsNamedIn(data));
            },
            this));
    }
    _scannerStatusText = scannerReadyText();
    _scannerStatusTimer.setSingleShot(true);
    _scannerStatusTimer.setInterval(3000);
    connect(&_scannerStatusTimer, &QTimer::timeout, this, [this] {
        _scannerStatusText = scannerReadyText();
        _scannerStatusSuccess = true;
        _scannerStatusFresh = false;
        emit scannerStatusChanged();
    });
}

SearchedBarcodeState::~SearchedBarcodeState() {
    _responseTimer.stop();
}

SafeBackgroundService& SearchedBarcodeState::_bus() const {
    return _services.bus ? *_services.bus : constants::newService();
}

void SearchedBarcodeState::getData() {
    DB& db = DB::instance();
    _activeSMS = SettingsStore(db).getPrintFactor().value_or(false);
    _cart.setUsePastPrice(SettingsStore(db).getPastPrice().value_or(false));
    _onlineApp = SettingsStore(db).getOnlineApp().value_or(false);
    calculateInvoice();
}

void SearchedBarcodeState::calculateInvoice() {
    // A cash text beyond 64 bits keeps the amount there was.
    _cart.setCashPart(
        _cashPaidText.isEmpty()
            ? std::nullopt
            : std::optional<qint64>(asciiWholeNumber(_cashPaidText).value_or(_cart.cashPaid())));
    _cart.calculate();
    emit changed();
}

void SearchedBarcodeState::_followStock(qint64 productId, double count) {
    if (productId == 0) {
        return;
    }
    // A sale's lines stay as sold while it is sent and while its print sheet is open: the stock
    // the store reports already has their quantities taken off.
    bool lines = false;
    for (StoreProducts& line : _cart.lines()) {
        if (line.id == productId && !saleUnderWay()) {
            line.count = count;
            line.pCount = count - line.pSaleCount;
            lines = true;
        }
    }
    bool grid = false;
    for (StoreProducts& product : _gridProducts) {
        if (product.id == productId) {
            product.count = count;
            product.pCount = count;
            grid = true;
        }
    }
    if (lines) {
        emit changed();
    }
    if (grid) {
        emit gridChanged();
    }
}

void SearchedBarcodeState::_followStore(const QSet<qint64>& productIds) {
    const QHash<qint64, StoreProducts> rows = NotifierStoreProducts::storedRows(productIds);
    const bool grid = NotifierStoreProducts::replaceWithStored(_gridProducts, rows);
    if (grid) {
        for (StoreProducts& product : _gridProducts) {
            product.pCount = product.count;
        }
    }
    bool lines = false;
    for (StoreProducts& line : _cart.lines()) {
        const auto stored = rows.constFind(line.id);
        if (stored != rows.constEnd() && line.count != stored->count && !saleUnderWay()) {
            line.count = stored->count;
            line.pCount = stored->count - line.pSaleCount;
            lines = true;
        }
    }
    if (lines) {
        emit changed();
    }
    if (grid) {
        emit gridChanged();
    }
}

StoreProducts SearchedBarcodeState::_storedNow(const StoreProducts& product) {
    if (!DB::instance().isOpen()) {
        return product;
    }
    return ProductStore(DB::instance()).getProductById(product.id).value_or(product);
}

bool SearchedBarcodeState::_dropDeletedProducts() {
    DB& db = DB::instance();
    QStringList gone;
    for (qsizetype row = _cart.lines().size() - 1; row >= 0; --row) {
        StoreProducts& line = _cart.lines()[row];
        if (const auto stock = ProductStore(db).getProductCount(line.id)) {
            line.count = *stock;
            line.pCount = *stock - line.pSaleCount;
            continue;
        }
        gone.prepend(line.name);
        _selectedProductIds.remove(line.id);
        _cart.lines().removeAt(row);
    }
    if (gone.isEmpty()) {
        return false;
    }
    _notice(CounterNotice::Error,
            QStringLiteral("این کالا از فهرست کالاها حذف شده و از فاکتور برداشته شد: ") +
                gone.join(QStringLiteral("، ")),
            5);
    return true;
}

void SearchedBarcodeState::_changed() {
    calculateInvoice();
}

void SearchedBarcodeState::_resetInvoice() {
    emit suggestionsClosed();
    _responseTimer.stop();
    _isSubmitting = false;
    _isPrinting = false;
    _sent.reset();
    _pendingPayId.clear();
    _pendingSeqId = 0;
    _cart.lines().clear();
    _allOrders.clear();
    _selectedProductIds.clear();
    _customerPhoneText.clear();
    _customerNameText.clear();
    _offText.clear();
    _cashPaidText.clear();
    _customerName.clear();
    _customerPhone.clear();
    _customerAddress.clear();
    _customerId = 0;
    _customerChosen = false;
    _cart.setInvoiceOff(0);
    _cart.setClubOff(0);
    _cart.setCredit(false);
    _cart.setCashPart(std::nullopt);
    calculateInvoice();
    emit invoiceReset();
}

QString SearchedBarcodeState::normalizePhone(const QString& text) {
    const QString digits = digitsOnly(text);
    if (digits.size() == 14 && digits.startsWith(QStringLiteral("0098"))) {
        return QLatin1Char('0') + digits.mid(4);
    }
    if (digits.size() == 12 && digits.startsWith(QStringLiteral("98"))) {
        return QLatin1Char('0') + digits.mid(2);
    }
    if (digits.size() == 10 && digits.startsWith(QLatin1Char('9'))) {
        return QLatin1Char('0') + digits;
    }
    return digits;
}

bool SearchedBarcodeState::_amountAccepted(const QString& text) {
    // A letter, a sign or a figure beyond the largest amount (a 20-digit paste) is refused: the
    // text there was stays and the screen says why, so no slip is booked as 0 or as the amount
    // before.
    const numberentry::Reading reading = numberentry::read(text, numberentry::toman());
    if (reading.verdict == numberentry::Verdict::Valid ||
        reading.verdict == numberentry::Verdict::Empty) {
        return true;
    }
    _notice(CounterNotice::Error, numberentry::refusal(reading.verdict, numberentry::toman()), 3);
    emit changed();
    return false;
}

QString SearchedBarcodeState::asciiDigitsOnly(const QString& text) {
    return digitsOnly(text);
}

// ---- Lines ----

bool SearchedBarcodeState::addProduct(const StoreProducts& product, const QString& quantityText) {
    if (invoiceFrozen()) {
        return false;
    }
    const bool present = _cart.contains(product.id);
    if (!present) {
        StoreProducts line = Cart::startingLine(_storedNow(product), QStringLiteral("0"));
        if (!quantityText.isEmpty()) {
            line.quantityText = quantityText;
        }
        _cart.lines().append(line);
    }
    _changed();
    return !present;
}

void SearchedBarcodeState::increaseQuantity(int row) {
    if (_lineOk(row) && _cart.plus(row)) {
        _changed();
    }
}

void SearchedBarcodeState::decreaseQuantity(int row) {
    if (_lineOk(row) && _cart.minus(row)) {
        _changed();
    }
}

void SearchedBarcodeState::quantityTextEdited(int row, const QString& text) {
    if (!_lineOk(row)) {
        return;
    }
    // The field keeps the digits as ASCII.
    if (_cart.typeQuantity(row, asciiDigits(text))) {
        _changed();
    } else {
        emit changed();
    }
}

void SearchedBarcodeState::quantityEditFinished(int row) {
    if (!_lineOk(row)) {
        return;
    }
    StoreProducts& line = _cart.lines()[row];
    line.quantityText = Cart::quantityFieldText(line);
    emit changed();
}

void SearchedBarcodeState::_applyItemQuantity(int row, double quantity) {
    if (!_lineOk(row) || quantity < 0) {
        return;
    }
    if (const std::optional<double> bound = _cart.setQuantity(row, quantity)) {
        _notice(CounterNotice::Error,
                QStringLiteral("حداکثر مقدار موجودی در انبار: ") + jsonnum::realText(*bound), 2);
    }
    _changed();
}

void SearchedBarcodeState::removeLine(qint64 productId) {
    if (invoiceFrozen()) {
        return;
    }
    _cart.removeProduct(productId);
    _selectedProductIds.remove(productId);
    _changed();
}

void SearchedBarcodeState::togglePastPrice(int row) {
    if (_lineOk(row) && _cart.togglePastPrice(row)) {
        _changed();
    }
}

void SearchedBarcodeState::applyPriceText(int row, const QString& text) {
    if (!_lineOk(row)) {
        return;
    }
    const numberentry::Rule rule = numberentry::toman(false);
    const numberentry::Reading price = numberentry::read(text, rule);
    if (price.verdict != numberentry::Verdict::Valid) {
        // Never a wrapped or last price: the line keeps its own and the screen says why.
        if (price.verdict != numberentry::Verdict::Empty) {
            _notice(CounterNotice::Error, numberentry::refusal(price.verdict, rule), 3);
        }
        return;
    }
    _cart.lines()[row].price = qint64(price.value);
    _changed();
}

void SearchedBarcodeState::applyDiscountText(int row, const QString& text) {
    if (!_lineOk(row)) {
        return;
    }
    numberentry::Rule rule = numberentry::percent();
    rule.decimals = 0;  // a line's discount is a whole percent
    const numberentry::Reading percent = numberentry::read(text, rule);
    if (percent.verdict != numberentry::Verdict::Valid &&
        percent.verdict != numberentry::Verdict::Empty) {
        _notice(CounterNotice::Error, numberentry::refusal(percent.verdict, rule), 3);
        return;
    }
    _cart.lines()[row].off = qint64(percent.value);
    _changed();
}

void SearchedBarcodeState::applyQuantityDialogText(int row, const QString& text) {
    if (!_lineOk(row)) {
        return;
    }
    const std::optional<double> quantity = Cart::readQuantity(text);
    if (!quantity || *quantity < 0) {
        _notice(CounterNotice::Error,
                numberentry::refusal(numberentry::read(text, numberentry::weight()).verdict,
                                     numberentry::weight()),
                3);
        return;
    }
    _applyItemQuantity(row, *quantity);
}

// ---- Discount, credit, customer ----

void SearchedBarcodeState::setOffText(const QString& text) {
    if (invoiceFrozen()) {
        emit changed();
        return;
    }
    if (!_amountAccepted(text)) {
        return;
    }
    _offText = asciiDigitsOnly(text);
    if (_offText.isEmpty()) {
        _cart.setInvoiceOff(0);
    } else if (const auto value = asciiWholeNumber(_offText)) {
        _cart.setInvoiceOff(*value);
    }
    _changed();
}

void SearchedBarcodeState::setCashPaidText(const QString& text) {
    if (invoiceFrozen()) {
        emit changed();
        return;
    }
    if (!_amountAccepted(text)) {
        return;
    }
    _cashPaidText = asciiDigitsOnly(text);
    const auto value =
        _cashPaidText.isEmpty() ? std::optional<qint64>(0) : asciiWholeNumber(_cashPaidText);
    if (value) {
        // The cash part is paid on what is left after the discounts, never on more.
        const money::Toman ceiling =
            money::Total(totalPrice()).subtract(off()).subtract(clubOff()).value();
        if (*value > ceiling && *value > 0) {
            _notice(CounterNotice::Error, cartmessage::cashFieldAboveTotal(), 2);
            _cashPaidText = QStringLiteral("0");
        }
    }
    _changed();
}

void SearchedBarcodeState::setHasDept(bool on) {
    if (invoiceFrozen()) {
        emit changed();
        return;
    }
    _cart.setCredit(on);
    _changed();
}

void SearchedBarcodeState::setCustomerPhoneText(const QString& text) {
    if (invoiceFrozen()) {
        emit changed();
        return;
    }
    _customerPhoneText = text;
    _dropChoiceIfPhoneDiffers();
    _changed();
}

void SearchedBarcodeState::_dropChoiceIfPhoneDiffers() {
    // A phone edited away from the chosen customer's names someone else: keeping the choice
    // would save the sale (and a new name) onto the first customer.
    if (!_customerChosen && _customerId == 0) {
        return;
    }
    if (normalizePhone(_customerPhoneText) == normalizePhone(_customerPhone)) {
        return;
    }
    _customerChosen = false;
    _customerId = 0;
    _customerPhone.clear();
    _customerAddress.clear();
    _cart.setClubOff(0);
}

void SearchedBarcodeState::setCustomerNameText(const QString& text) {
    if (invoiceFrozen()) {
        emit changed();
        return;
    }
    _customerNameText = text;
    _changed();
}

void SearchedBarcodeState::setOnlineApp(bool on) {
    _onlineApp = on;
    if (SettingsStore(DB::instance()).updateOnlineApp(on) == WriteResult::Failed) {
        qDebug() << "Counter: the online switch was not stored:" << DB::instance().lastError();
    }
    emit changed();
}

QList<StoreProducts> SearchedBarcodeState::searchProducts(const QString& text) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) {
        return {};
    }
    DB& db = DB::instance();
    QList<StoreProducts> hits;
    if (const auto byBarcode = ProductStore(db).getProductByKid(wanted)) {
        hits.append(*byBarcode);
    }
    for (const StoreProducts& product : ProductStore(db).searchProductsByNamePaginated(
             wanted, 20, 0, ProductStore::ProductOrder::IdDesc)) {
        if (hits.size() >= 20) {
            break;
        }
        if (hits.isEmpty() || hits.first().id != product.id) {
            hits.append(product);
        }
    }
    return hits;
}

// ---- The sale ----

QString SearchedBarcodeState::_customerNameForSale() const {
    const QString typed = _customerNameText.trimmed();
    if (typed.isEmpty() && !_customerName.isEmpty()) {
        return _customerName.trimmed();
    }
    return typed;
}

std::optional<std::pair<QString, int>> SearchedBarcodeState::_saleCheck(
    const QString& phone) const {
    DB& db = DB::instance();
    bool zeroLine = false;
    bool aboveStock = false;
    for (const StoreProducts& line : _cart.lines()) {
        if (line.pSaleCount == 0) {
            zeroLine = true;
        }
        // The stock as stored now, not as it was when the line was added.
        const double stock = ProductStore(db).getProductCount(line.id).value_or(line.count);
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
        const bool digits = std::all_of(phone.cbegin(), phone.cend(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || phone.size() != 11 || !phone.startsWith(QStringLiteral("09"))) {
            return std::pair{cartmessage::badPhone(), 2};
        }
    }
    if (hasDept() && phone.isEmpty()) {
        return std::pair{cartmessage::creditNeedsPhone(), 2};
    }
    const money::Toman afterDiscounts =
        money::Total(totalPrice()).subtract(off()).subtract(clubOff()).value();
    if (hasDept() && cashPaid() > afterDiscounts) {
        return std::pair{cartmessage::cashAboveTotal(), 4};
    }
    if (money::Total(off()).add(clubOff()).value() > totalPrice()) {
        return std::pair{cartmessage::discountAboveTotal(), 2};
    }
    return std::nullopt;
}

void SearchedBarcodeState::_saveCustomerLocally(const QString& phone, const QString& name) {
    DB& db = DB::instance();
    const auto stored = CustomerStore(db).getStoreUserByPhone(phone);
    if (!stored) {
        // A new customer takes an id no stored customer has: replacing one would lose them.
        qint64 id = _customerId != 0  ? _customerId
                    : _services.clock ? _services.clock->now().toSecsSinceEpoch()
                                      : Clock::system().now().toSecsSinceEpoch();
        for (int tries = 0; CustomerStore(db).getStoreUserById(id) && tries < 1000; ++tries) {
            ++id;
        }
        StoreUser user;
        user.id = id;
        user.seqId = 0;
        user.name = name;
        user.phone = phone;
        user.address = _customerAddress;
        user.selected = true;
        if (!CustomerStore(db).insertStoreUser(user)) {
            qDebug() << "Error saving customer locally in approveFactor: " << db.lastError();
        }
    } else if (!name.isEmpty() && name != stored->name) {
        if (!CustomerStore(db).updateStoreUser(stored->id, name, stored->address)) {
            qDebug() << "Error saving customer locally in approveFactor: " << db.lastError();
        }
    }
}

void SearchedBarcodeState::approveFactor() {
    if (saleUnderWay()) {
        return;
    }
    if (_cart.lines().isEmpty()) {
        _notice(CounterNotice::Error, cartmessage::emptyCart(), 2);
        return;
    }
    // A product deleted since it entered the invoice is never sold; the cashier sees what left.
    if (_pendingPayId.isEmpty() && _dropDeletedProducts()) {
        emit selectionChanged();
        calculateInvoice();
        return;
    }
    try {
        SentSale sale;
        money::Total linesTotal;
        _allOrders.clear();
        QStringList lineTexts;
        for (const StoreProducts& line : std::as_const(_cart.lines())) {
            const qint64 basePrice = unitPrice(line);
            const qint64 production = unitProductionPrice(line);
            _allOrders.append(QVariantMap{{"count", line.pSaleCount},
                                          {"name", line.name},
                                          {"productId", line.id},
                                          {"basePrice", basePrice},
                                          {"off", line.off},
                                          {"productionPrice", production}});
            lineTexts << orderedObject({{"count", jsonnum::realText(line.pSaleCount)},
                                        {"name", jsonText(line.name)},
                                        {"productId", QString::number(line.id)},
                                        {"basePrice", QString::number(basePrice)},
                                        {"off", QString::number(line.off)},
                                        {"productionPrice", QString::number(production)}});
            linesTotal.add(money::lineAmount(basePrice, line.pSaleCount, line.off));
        }
        sale.total = linesTotal.value();
        const QString phone =
            _customerPhoneText.trimmed().isEmpty() ? QString() : normalizePhone(_customerPhoneText);
        const QString name = _customerNameForSale();
        if (const auto failed = _saleCheck(phone)) {
            _notice(CounterNotice::Error, failed->first, failed->second);
            return;
        }
        _isSubmitting = true;
        emit changed();

        if (!phone.isEmpty()) {
            _saveCustomerLocally(phone, name);
        }
        DB& db = DB::instance();
        const QString deviceCode = constants::user().deviceCode.value_or(QString());
        sale.seqId = SaleInvoiceStore(db).getLatestInvoiceSeqId(deviceCode).toLongLong() + 1;
        sale.turn = QueueNumberStore(db).getNextTurn();
        sale.lines = _allOrders;
        sale.linesText = QLatin1Char('[') + lineTexts.join(QLatin1Char(',')) + QLatin1Char(']');
        sale.off = off();
        sale.clubOff = clubOff();
        sale.cashPart = _cashPaidText.isEmpty() ? 0 : cashPaid();
        sale.hasDept = hasDept();
        sale.payable = payable();
        sale.phone = phone;
        sale.customerName = name;
        sale.totalCount = totalCount();
        sale.cartItems = _cart.lines();
        const QDateTime confirmed = (_services.clock ? *_services.clock : Clock::system()).now();
        sale.date = datetext::writeDate(confirmed.date());
        sale.time = datetext::writeTime(confirmed.time(), true);
        // A sale that went out before keeps its pay id: the server registers a pay id once.
        sale.payId = !_pendingPayId.isEmpty()     ? _pendingPayId
                     : _services.generateUniqueId ? _services.generateUniqueId()
                                                  : constants::generateUniqueId();
        sale.message = orderedObject({
            {"user", jsonText(phone)},
            {"userName", jsonText(name)},
            {"name", jsonText(name)},
            {"activeSMS", boolText(_activeSMS)},
            {"allOrders", sale.linesText},
            {"off", QString::number(sale.off)},
            {"debt", QString::number(sale.cashPart)},
            {"hasDept", boolText(sale.hasDept)},
            {"clubOff", QString::number(sale.clubOff)},
            {"deviceId", jsonText(constants::deviceId())},
            {"newSeqId", QString::number(sale.seqId)},
            {"turn", QString::number(sale.turn)},
            {"deviceCode", jsonText(deviceCode)},
            {"date", jsonText(sale.date)},
            {"time", jsonText(sale.time)},
            {"type", jsonText(QStringLiteral("addMainOrder"))},
            // The key an offline copy of this sale is kept under, so a late answer registers
            // that copy instead of making a second invoice.
            {"payId", jsonText(sale.payId)},
        });
        _sent = sale;
        _pendingPayId = sale.payId;
        _pendingSeqId = sale.seqId;
        emit saleLeaving();

        const bool online = _services.connection && _services.connection->online();
        if (online && _onlineApp) {
            _responseTimer.start(_services.responseTimeoutMs);
            _bus().invoke(busevent::sendMessage,
                          {{QStringLiteral("message"), sale.message},
                           {QStringLiteral("deviceId"), constants::deviceId()}});
        } else {
            _commitInvoiceOffline(sale, false);
        }
    } catch (const std::exception& error) {
        _responseTimer.stop();
        _isSubmitting = false;
        qDebug() << "approveFactor:" << error.what();
        _notice(CounterNotice::Error,
                QStringLiteral("خطای نامشخص رخ داد: ") + QString::fromUtf8(error.what()), 2);
        emit changed();
    }
}

void SearchedBarcodeState::_onResponseTimeout() {
    if (!_isSubmitting || !_sent) {
        return;
    }
    qDebug() << "Server response timeout (4s) in approveFactor. Falling back to offline local "
                "persistence.";
    _commitInvoiceOffline(*_sent, true);
}

void SearchedBarcodeState::_commitInvoiceOffline(const SentSale& sale, bool timedOut) {
    DB& db = DB::instance();
    const Clock& clock = _services.clock ? *_services.clock : Clock::system();
    const QDateTime now = clock.now();

    StoreMainInvoice row;
    row.id = now.toMSecsSinceEpoch() * 1000;
    row.seqId = sale.seqId;
    row.turn = sale.turn;
    row.off = sale.off;
    row.clubOff = sale.clubOff;
    row.phone = sale.phone;
    row.date = sale.date;
    row.time = sale.time;
    row.allOrders = sale.linesText;
    row.debt = sale.cashPart;
    row.hasDebt = sale.hasDept;
    row.finalPrice = double(sale.total);
    row.remindPrice = double(sale.payable);
    row.selected = false;
    row.paymentItems = sale.payId;
    row.isRegistered = false;
    row.deviceCode = constants::user().deviceCode.value_or(QString());

    // The row and the stock it takes are written together or not at all. The stock is lowered
    // from what is stored now, so sales stored meanwhile are not undone.
    QList<std::pair<qint64, double>> newStock;
    QString failure;
    const bool written = db.transaction([&] {
        while (SaleInvoiceStore(db).getStoreMainInvoiceById(row.id)) {
            ++row.id;
        }
        // The club discount is spent with the sale that takes it, so it is not offered again.
        if (!SaleInvoiceStore(db).insertStoreMainInvoice(row) ||
            !CustomerStore(db).spendUserLottery(row.phone, row.clubOff)) {
            failure = db.lastError();
            return false;
        }
        for (const QVariant& item : sale.lines) {
            const QVariantMap line = item.toMap();
            const qint64 productId = line.value(QStringLiteral("productId")).toLongLong();
            const auto stock = ProductStore(db).getProductCount(productId);
            if (!stock) {
                continue;  // A product deleted meanwhile has no stock to lower.
            }
            const double left =
                std::max(0.0, *stock - line.value(QStringLiteral("count")).toDouble());
            if (!ProductStore(db).updateProductCount(productId, left)) {
                failure = db.lastError();
                return false;
            }
            newStock.append({productId, left});
        }
        return true;
    });
    if (!written) {
        _isSubmitting = false;
        if (!timedOut) {
            // Nothing went out and nothing was kept: the invoice is as before the confirmation.
            _pendingPayId.clear();
            _pendingSeqId = 0;
        }
        _notice(CounterNotice::Error,
                kOfflineFailed + (failure.isEmpty() ? db.lastError() : failure), 3);
        emit changed();
        return;
    }
    for (const auto& [productId, count] : newStock) {
        _bus().emitLocal(busevent::changeProductCount, {{QStringLiteral("productId"), productId},
                                                        {QStringLiteral("count"), count}});
    }
    if (_services.statistics) {
        _services.statistics->refresh();
    }
    if (_services.connection) {
        _services.connection->setNotSaveInvoice(true);
    }
    if (_services.refreshPendingCount) {
        _services.refreshPendingCount();
    } else {
        SyncService::instance().refreshPendingCount();
    }
    _isSubmitting = false;
    _notice(CounterNotice::Success, timedOut ? kOfflineTimedOut : kOfflineStored, 3);
    _openPrintSheet(sale, row.id, sale.turn, sale.seqId, false);
}

bool SearchedBarcodeState::_isThisSale(const QVariantMap& data) const {
    if (!_sent) {
        return false;
    }
    if (data.contains(QStringLiteral("payId"))) {
        return data.value(QStringLiteral("payId")).toString() == _sent->payId;
    }
    return jsonnum::intOr(data.value(QStringLiteral("seqId")), -1) == _sent->seqId;
}

void SearchedBarcodeState::_onApproved(const QVariantMap& data) {
    if (!_isSubmitting && !_isPrinting && !_pendingPayId.isEmpty() &&
        data.value(QStringLiteral("payId")).toString() == _pendingPayId) {
        // The answer to a sale sent before the program stopped: it stands registered.
        settleSentSale(jsonnum::intOr(data.value(QStringLiteral("invoiceId")), 0));
        return;
    }
    if (!_isSubmitting || !_isThisSale(data)) {
        return;
    }
    _responseTimer.stop();
    try {
        _isSubmitting = false;
        const qint64 invoiceId = jsonnum::intOr(data.value(QStringLiteral("invoiceId")), 0);
        const qint64 turn = jsonnum::intOr(data.value(QStringLiteral("turn")), 0);
        const qint64 seqId = jsonnum::intOr(data.value(QStringLiteral("seqId")), 0);
        const bool sendFactor =
            data.value(QStringLiteral("sendFactor")).toString().toLower() == QStringLiteral("true");
        if (sendFactor) {
            constants::chargeInvoiceSms();
        }
        if (_services.statistics) {
            _services.statistics->refresh();
        }
        _openPrintSheet(*_sent, invoiceId, turn, seqId, sendFactor);
    } catch (const std::exception& error) {
        qDebug() << "Error in approveAddMainProductSales: " << error.what();
        _isSubmitting = false;
        _notice(
            CounterNotice::Error,
            QStringLiteral("خطای نامشخصی در ثبت نهایی رخ داد: ") + QString::fromUtf8(error.what()),
            3);
        emit changed();
    }
}

void SearchedBarcodeState::_onRejected(const QVariantMap& data) {
    // A refusal of another device's sale, or of an earlier one of ours, is not this sale's.
    if (data.contains(QStringLiteral("payId")) && !_isThisSale(data)) {
        return;
    }
    const bool waiting = _isSubmitting;
    _responseTimer.stop();
    _notice(CounterNotice::Error, data.value(QStringLiteral("newMessage")).toString(), 5);
    if (waiting) {
        _isSubmitting = false;
        _sent.reset();
        // Refused, so not registered: the corrected invoice goes out as a new sale.
        _pendingPayId.clear();
        _pendingSeqId = 0;
        emit changed();
    }
}

void SearchedBarcodeState::_openPrintSheet(const SentSale& sale, qint64 invoiceId, qint64 turn,
                                           qint64 seqId, bool sendFactor) {
    _isPrinting = true;
    PrintFactorArgs args;
    args.cartItems = sale.cartItems;
    args.totalCount = sale.totalCount;
    args.customerName = sale.customerName;
    args.customerPhone = sale.phone;
    args.off = sale.off;
    args.hasDept = sale.hasDept;
    args.sendFactor = sendFactor;
    args.clubOff = sale.clubOff;
    args.cashPaid = sale.cashPart;
    args.remindPrice = sale.payable;
    args.finalPrice = sale.total;
    args.invoiceId = invoiceId;
    args.allOrders = sale.lines;
    args.turn = turn;
    args.seqId = seqId;
    emit changed();
    emit printRequested(args);
}

void SearchedBarcodeState::printSheetClosed() {
    if (!_isPrinting) {
        return;
    }
    _resetInvoice();
    emit saleFinished();
}

std::optional<qint64> SearchedBarcodeState::storedSaleNumber(const QString& payId, qint64 sentSeqId,
                                                             const QList<StoreProducts>& lines) {
    if (payId.isEmpty()) {
        return std::nullopt;
    }
    // Local ids of offline sales are far above any server id; those are known by their number.
    constexpr qint64 kLocalIdsFrom = 10'000'000'000LL;
    auto numberOf = [](qint64 id, qint64 seqId) {
        return id > 0 && id < kLocalIdsFrom ? id : seqId;
    };
    DB& db = DB::instance();
    if (const auto kept = SaleInvoiceStore(db).getInvoiceByPaymentItem(payId)) {
        return numberOf(kept->id, kept->seqId);
    }
    if (sentSeqId <= 0) {
        return std::nullopt;
    }
    // Registration drops the pay id from the row; the device's sequence number and the same
    // products in the same quantities tell the sale apart from a later one that took the number.
    QHash<qint64, double> wanted;
    for (const StoreProducts& line : lines) {
        wanted[line.id] += line.pSaleCount;
    }
    const QString deviceCode = constants::user().deviceCode.value_or(QString());
    const QList<QVariantMap> rows = CounterReads(db).deviceInvoicesWithSeq(deviceCode, sentSeqId);
    for (const QVariantMap& row : rows) {
        QHash<qint64, double> stored;
        const QJsonArray sold =
            QJsonDocument::fromJson(row.value(QStringLiteral("allOrders")).toString().toUtf8())
                .array();
        for (const QJsonValue& item : sold) {
            const QJsonObject line = item.toObject();
            stored[jsonnum::intOr(line.value(QStringLiteral("productId")).toVariant(), 0)] +=
                jsonnum::realOr(line.value(QStringLiteral("count")).toVariant(), 0);
        }
        bool same = stored.size() == wanted.size();
        for (auto it = wanted.cbegin(); same && it != wanted.cend(); ++it) {
            same =
                stored.contains(it.key()) && std::abs(stored.value(it.key()) - it.value()) < 1e-6;
        }
        if (same) {
            return numberOf(jsonnum::intOr(row.value(QStringLiteral("id")), 0),
                            jsonnum::intOr(row.value(QStringLiteral("seqId")), 0));
        }
    }
    return std::nullopt;
}

void SearchedBarcodeState::settleSentSale(qint64 number) {
    _resetInvoice();
    _notice(CounterNotice::Info,
            QStringLiteral("فاکتور شماره ") + QString::number(number) +
                QStringLiteral(" پیش‌تر ثبت شده بود؛ سبد آن خالی شد"),
            5);
}

HeldInvoiceData SearchedBarcodeState::screenRecord(const HeldInvoiceData& slot) const {
    HeldInvoiceData record;
    record.id = slot.id;
    record.title = slot.title;
    record.createdAt = slot.createdAt;
    record.items.reserve(_cart.lines().size());
    for (const StoreProducts& line : _cart.lines()) {
        record.items.append(cloneStoreProduct(line));
    }
    const QString typedName = _customerNameText.trimmed();
    record.customerName = typedName.isEmpty() ? _customerName : typedName;
    record.customerPhone = _customerPhoneText.trimmed();
    record.customerAddress = _customerAddress;
    record.customerId = _customerId;
    record.invoiceOff = off();
    record.clubOff = clubOff();
    record.deptPricing = hasDept();
    record.invoiceDebt = cashPaid();
    record.allOrdersFinalPrice = double(totalPrice());
    record.allOrdersCount = totalCount();
    record.remindPrice = double(payable());
    record.payId = _pendingPayId;
    record.sentSeqId = _pendingPayId.isEmpty() ? 0 : _pendingSeqId;
    return record;
}

void SearchedBarcodeState::showRecord(const HeldInvoiceData& record) {
    emit suggestionsClosed();
    _cart.lines().clear();
    _selectedProductIds.clear();
    for (const StoreProducts& line : record.items) {
        _cart.lines().append(cloneStoreProduct(line));
        _selectedProductIds.insert(line.id);
    }
    _customerNameText = record.customerName;
    _customerName = record.customerName;
    _customerPhoneText = record.customerPhone;
    _customerPhone = record.customerPhone;
    _customerAddress = record.customerAddress;
    _customerId = record.customerId;
    _customerChosen = record.customerId > 0;
    _cart.setInvoiceOff(record.invoiceOff);
    _offText = record.invoiceOff < 1 ? QString() : QString::number(record.invoiceOff);
    _cart.setClubOff(record.clubOff);
    _cart.setCredit(record.deptPricing);
    _cashPaidText = record.invoiceDebt < 1 ? QString() : QString::number(record.invoiceDebt);
    // The totals are worked out again from the lines just shown.
    _cart.setCashPart(_cashPaidText.isEmpty() ? std::nullopt
                                              : std::optional<qint64>(record.invoiceDebt));
    _cart.calculate();
    _pendingPayId = record.payId;
    _pendingSeqId = record.sentSeqId;
    // A sale that went out stays as it went; any other invoice loses the products deleted since
    // it was kept and shows the stock of now.
    if (_pendingPayId.isEmpty()) {
        _dropDeletedProducts();
    }
    emit customerChanged();
    emit selectionChanged();
    calculateInvoice();
}

void SearchedBarcodeState::sendPayment() {
    if (_cart.lines().isEmpty()) {
        _notice(CounterNotice::Error, cartmessage::emptyCart(), 3);
        return;
    }
    try {
        const QString phone =
            _customerPhoneText.trimmed().isEmpty() ? QString() : normalizePhone(_customerPhoneText);
        if (const auto failed = _saleCheck(phone)) {
            _notice(CounterNotice::Error, failed->first, failed->second);
            return;
        }
        const qint64 amount = cardreader::amountDueNow(totalPrice(), off(), clubOff(), hasDept(),
                                                       _cashPaidText.isEmpty() ? 0 : cashPaid());
        const auto message = cardreader::message(amount);
        if (!message) {
            _notice(CounterNotice::Info, cardreader::nothingDueText(), 3);
            return;
        }
        if (!(_services.connection && _services.connection->online())) {
            _notice(CounterNotice::Error, kNoLink, 3);
            return;
        }
        _bus().invoke(busevent::sendMessage, {{QStringLiteral("message"), *message}});
        _notice(CounterNotice::Success, kPosSent, 3);
    } catch (const std::exception&) {
        _notice(CounterNotice::Error,
                QStringLiteral("خطای نامشخص رخ داد لطفا با پشتیبان سولوانتا تماس بگیرید"), 2);
    }
}

// ---- Catalogue grid ----

bool SearchedBarcodeState::isMarked(qint64 productId) const {
    if (_selectedProductIds.contains(productId)) {
        return true;
    }
    return _cart.contains(productId);
}

void SearchedBarcodeState::_loadProducts(bool reset) {
    if (reset) {
        // A load asked for under the old filter is superseded: its rows never reach the grid.
        ++_gridGeneration;
        _gridProducts.clear();
        _hasMoreProducts = true;
        _isLoadingProducts = false;
    }
    if (_isLoadingProducts || !_hasMoreProducts) {
        return;
    }
    _isLoadingProducts = true;
    const int generation = _gridGeneration;
    const int offset = int(_gridProducts.size());
    DB& db = DB::instance();
    const QList<StoreProducts> rows =
        _selectedCategory
            ? ProductStore(db).getProductsPaginatedByCategory(
                  *_selectedCategory, kGridPageSize, offset, ProductStore::ProductOrder::IdDesc)
            : ProductStore(db).getProductsPaginated(kGridPageSize, offset,
                                                    ProductStore::ProductOrder::IdDesc);
    if (generation != _gridGeneration) {
        return;
    }
    _gridProducts.append(rows);
    _hasMoreProducts = rows.size() == kGridPageSize;
    _isLoadingProducts = false;
    emit gridChanged();
}

void SearchedBarcodeState::_loadCategories() {
    _categories = ProductStore(DB::instance()).getDistinctCategories();
    _isLoadingCategories = false;
    emit gridChanged();
}

void SearchedBarcodeState::_onCategorySelected(const std::optional<QString>& category) {
    if (category == _selectedCategory) {
        return;
    }
    _selectedCategory = category;
    _loadProducts(true);
}

void SearchedBarcodeState::_markSelected(qint64 productId) {
    QSet<qint64> copy = _selectedProductIds;
    copy.insert(productId);
    _selectedProductIds = copy;
}

void SearchedBarcodeState::_toggleSelection(const StoreProducts& product) {
    if (invoiceFrozen()) {
        return;
    }
    if (_cart.contains(product.id)) {
        _cart.lines().removeIf([&](const StoreProducts& l) { return l.id == product.id; });
        _selectedProductIds.remove(product.id);
    } else {
        StoreProducts line = Cart::startingLine(_storedNow(product), QStringLiteral("0.0"));
        // The stored product enters with the grid card's previous-price choice.
        line.activePastPrice = product.activePastPrice;
        _cart.lines().append(line);
        _selectedProductIds.insert(product.id);
    }
    calculateInvoice();
    _selectedProductIds = QSet<qint64>(_selectedProductIds);
    emit selectionChanged();
}

double SearchedBarcodeState::customQuantityFromText(const QString& text) {
    return Cart::readQuantity(text).value_or(1.0);
}

void SearchedBarcodeState::_addProductWithCustomQty(const StoreProducts& product, double quantity) {
    if (invoiceFrozen() || !(quantity > 0)) {
        return;
    }
    if (const int row = _cart.rowOf(product.id); row >= 0) {
        _applyItemQuantity(row, quantity + _cart.lines().at(row).pSaleCount);
        return;
    }
    if (quantity > product.count) {
        _notice(CounterNotice::Error,
                QStringLiteral("موجودی انبار (") + jsonnum::realText(product.count) +
                    QStringLiteral(") کمتر از مقدار انتخابی است"),
                2);
    }
    StoreProducts line = _storedNow(product);
    line.pCount = line.count - quantity;
    line.pSaleCount = quantity;
    line.activePastPrice = 0;
    line.quantityText = Cart::quantityFieldText(line);
    _cart.lines().append(line);
    _markSelected(product.id);
    calculateInvoice();
    emit selectionChanged();
}

void SearchedBarcodeState::addPickedProducts(const QList<StoreProducts>& products) {
    if (invoiceFrozen()) {
        return;
    }
    for (const StoreProducts& product : products) {
        if (_cart.contains(product.id)) {
            continue;
        }
        _cart.lines().append(Cart::startingLine(_storedNow(product), QStringLiteral("0")));
    }
    calculateInvoice();
    emit selectionChanged();
}

// ---- Barcodes ----

QString SearchedBarcodeState::scannerReadyText() {
    return QStringLiteral("آماده اسکن بارکد");
}

void SearchedBarcodeState::_setScannerStatus(const QString& text, bool success) {
    _scannerStatusTimer.stop();
    _scannerStatusText = text;
    _scannerStatusSuccess = success;
    _scannerStatusFresh = true;
    _scannerStatusTimer.start();
    emit scannerStatusChanged();
}

void SearchedBarcodeState::_addProductBySerial(const QString& barcode,
                                               const QList<StoreProducts>& held) {
    const QString code = asciiDigits(barcode).trimmed();
    if (code.isEmpty() || invoiceFrozen()) {
        return;
    }
    const QString wanted = code.toLower();
    std::optional<StoreProducts> found;
    for (const StoreProducts& product : held) {
        if (asciiDigits(product.kID.trimmed()).toLower() == wanted) {
            found = product;
            break;
        }
    }
    if (!found) {
        found = ProductStore(DB::instance()).getProductByKid(code);
    }
    if (!found) {
        _setScannerStatus(QStringLiteral("بارکد ") + code + QStringLiteral(" یافت نشد"), false);
        _notice(CounterNotice::Error,
                QStringLiteral("محصولی با بارکد ") + code + QStringLiteral(" یافت نشد"), 2);
        return;
    }
    const int row = _cart.rowOf(found->id);
    if (row < 0) {
        _cart.lines().append(Cart::startingLine(*found, QStringLiteral("0")));
        _markSelected(found->id);
    } else {
        StoreProducts& line = _cart.lines()[row];
        if (!(line.pCount > 0 || line.count > line.pSaleCount)) {
            // The line already holds the whole stock: say so instead of claiming it was added.
            const QString text =
                QStringLiteral("حداکثر مقدار موجودی در انبار: ") + jsonnum::realText(line.count);
            _setScannerStatus(text, false);
            _notice(CounterNotice::Error, text, 2);
            return;
        }
        line.pSaleCount += 1;
        if (line.pCount > 0) {
            line.pCount -= 1;
        }
        line.quantityText = Cart::quantityFieldText(line);
        _markSelected(line.id);
    }
    calculateInvoice();
    emit selectionChanged();
    _setScannerStatus(QStringLiteral("کالای \"") + found->name + QStringLiteral("\" اضافه شد"),
                      true);
}

// ---- Customer ----

QList<StoreUser> SearchedBarcodeState::searchStoreUsers(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QList<QVariantMap> rows =
        CounterReads(DB::instance()).customersMatching(asciiDigits(trimmed));
    QList<StoreUser> users;
    for (const QVariantMap& row : std::as_const(rows)) {
        users.append(StoreUser::fromMap(row, false));
    }
    return users;
}

bool SearchedBarcodeState::takeCustomerByExactPhone(const QString& text) {
    if (invoiceFrozen()) {
        return false;
    }
    const QString phone = normalizePhone(text.trimmed());
    if (phone.size() != 11 || !_customerNameText.trimmed().isEmpty()) {
        return false;
    }
    const auto user = CustomerStore(DB::instance()).getStoreUserByPhone(phone);
    if (!user || user->name.isEmpty()) {
        return false;
    }
    _customerNameText = user->name;
    _customerName = user->name;
    _customerPhone = user->phone;
    _customerId = user->id;
    _customerAddress = user->address;
    _customerChosen = true;
    emit customerChanged();
    _changed();
    return true;
}

qint64 SearchedBarcodeState::chooseCustomer(const StoreUser& user) {
    if (invoiceFrozen()) {
        return 0;
    }
    const qint64 credit = CustomerStore(DB::instance()).getUserLotteryByPhone(user.phone);
    if (user.id != _customerId) {
        // Another customer's club discount never stays on this invoice.
        _cart.setClubOff(0);
    }
    _customerPhoneText = user.phone;
    _customerNameText = user.name;
    _customerId = user.id;
    _customerPhone = user.phone;
    if (!user.name.isEmpty()) {
        _customerName = user.name;
    }
    if (!user.address.isEmpty()) {
        _customerAddress = user.address;
    }
    _customerChosen = true;
    _pendingClubCredit = std::max<qint64>(credit, 0);
    emit customerChanged();
    _changed();
    return _pendingClubCredit;
}

void SearchedBarcodeState::applyClubAnswer(std::optional<bool> approved) {
    if (!approved) {
        qDebug() << "Lottery dialog dismissed without an answer";
        return;
    }
    if (invoiceFrozen() || !_customerChosen) {
        return;
    }
    if (*approved) {
        _cart.setClubOff(_pendingClubCredit);
        calculateInvoice();
        _notice(CounterNotice::Success,
                QStringLiteral("تخفیف قرعه کشی بعد از ثبت فاکتور صفر می شود"), 2);
    } else {
        _cart.setClubOff(0);
        _notice(CounterNotice::Error, QStringLiteral("تخفیف قرعه کشی در این فاکتور اعمال نمی گیرد"),
                2);
        calculateInvoice();
    }
}

void SearchedBarcodeState::clearCustomer() {
    if (invoiceFrozen()) {
        return;
    }
    _customerPhoneText.clear();
    _customerNameText.clear();
    _customerName.clear();
    _customerPhone.clear();
    _customerAddress.clear();
    _customerId = 0;
    _customerChosen = false;
    // The club discount belonged to the customer just cleared.
    _cart.setClubOff(0);
    _pendingClubCredit = 0;
    emit customerChanged();
    _changed();
}

// ---- Invoice SMS ----

QStringList SearchedBarcodeState::invoiceSmsValues(const QString& phone) const {
    Q_UNUSED(phone);
    const qint64 paid = _cashPaidText.isEmpty() ? 0 : asciiWholeNumber(_cashPaidText).value_or(0);
    const QString payableText = moneytext::groupDigits(payable());
    return {
        QStringLiteral("_"),
        moneytext::quantity(totalCount()),
        QString::number(off() + clubOff()),
        payableText,
        QStringLiteral("_"),
        _cashPaidText.isEmpty() ? QStringLiteral("0") : moneytext::groupDigits(paid),
        payableText,
    };
}

void SearchedBarcodeState::sendInvoiceSms() {
    const QString phone = normalizePhone(_customerPhoneText.trimmed());
    if (_cart.lines().isEmpty()) {
        _notice(CounterNotice::Error,
                QStringLiteral("فاکتور خرید خالی است. با نگه داشتن آیکون تنظیمات پنل پیامکی باز "
                               "می شود"),
                3);
        return;
    }
    if (!phone.isEmpty() && !(phone.startsWith(QStringLiteral("09")) && phone.size() == 11)) {
        _notice(CounterNotice::Error, QStringLiteral("شماره تلفن نامعتبر است"), 2);
        return;
    }
    const QStringList v = invoiceSmsValues(phone);
    SmsHelper::sendActiveInvoiceSms(v[2], v[0], v[4], v[5], phone, v[1], v[6], v[3]);
}

void SearchedBarcodeState::_parseAndAddProducts(const QString& heard,
                                                const QList<StoreProducts>& products) {
    if (invoiceFrozen()) {
        return;
    }
    spokenorder::AddOptions options;
    options.makeLine = [](const StoreProducts& p) {
        // The record's own values; the previous-price flag is not carried over.
        return StoreProducts(p.id, p.name, p.count, p.unit, p.expired, p.price, p.pastPrice, p.off,
                             p.productionPrice, p.pastProductionPrice, p.finalPrice, p.saleCount,
                             p.kID, p.image);
    };
    for (const spokenorder::Message& message :
         spokenorder::addToLines(_cart.lines(), products, heard, options)) {
        _notice(message.error ? CounterNotice::Error : CounterNotice::Success, message.text,
                message.seconds);
    }
    calculateInvoice();
}
