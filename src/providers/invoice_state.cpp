/*
 * Keeps the list of waiting table orders in step with bus events and prints the invoices a
 * broadcast asks for. The bus handlers decode loosely typed maps and pass the values to the
 * methods that change the list and emit changed(). Removing an order may also give stock back
 * through the product holder, and an approval refreshes the statistics; both holders are optional
 * and are set after construction. Printing runs in stages: the broadcast becomes a request, the
 * installed builder lays it out and calls back, and the finished document goes to the main printer
 * and then to the second one.
 */
#include "providers/invoice_state.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

#include "constants.h"
#include "db/db.h"
#include "link/broadcast_reading.h"
#include "bus/bus_events.h"
#include "bus/store_reset.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "util/json_number.h"
#include "util/money.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

namespace {

bool isAbsent(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

// A number, or numeric text; anything else gives 0.
qint64 wholeOr0(const QVariant& value) {
    return isAbsent(value) ? 0 : jsonnum::intOr(value, 0);
}

double realOr0(const QVariant& value) {
    return isAbsent(value) ? 0.0 : jsonnum::realOr(value, 0.0);
}

// Whether the text is any JSON value (a map, a list, a text, a number...).
bool isJson(const QString& text) {
    QJsonParseError error;
    // QJsonDocument parses only a list or a map at the top level, so the text is wrapped in
    // brackets; that way a bare number or quoted text passes as well.
    QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    return error.error == QJsonParseError::NoError;
}

// The lines of a table order as the broadcast branches read them; nothing when they do not read.
std::optional<QVariantMap> readOrderLines(const QString& text) {
    // A reading error becomes an empty result, which lets removeInvoiceSocket take its failure
    // path and still drop the order.
    try {
        return broadcast::readOrderLines(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A value that is a list, or text holding a JSON list; any other value gives nothing.
std::optional<QVariantList> listValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantList) {
        return value.toList();
    }
    if (value.typeId() == QMetaType::QString) {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        // Text that does not parse, or that holds a map, gives an empty list; nullopt is kept for
        // values that are neither a list nor text.
        return document.isArray() ? document.array().toVariantList() : QVariantList{};
    }
    return std::nullopt;
}

}  // namespace

InvoicePrintRequest InvoicePrintRequest::fromBroadcast(const QVariantMap& broadcast) {
    const QVariant data = broadcast.value(QStringLiteral("data"));
    // The fields may sit under "data" or directly in the broadcast. When "data" is missing or is
    // not a map, the broadcast itself is the source.
    const QVariantMap source = data.typeId() == QMetaType::QVariantMap ? data.toMap() : broadcast;
    const auto text = [&](const char* key) {
        const QVariant value = source.value(QLatin1String(key));
        return isAbsent(value) ? QString() : value.toString();
    };
    // Two keys fall back to the broadcast itself when the data lacks them.
    const auto textOrOuter = [&](const char* key) {
        const QVariant inner = source.value(QLatin1String(key));
        const QVariant value = isAbsent(inner) ? broadcast.value(QLatin1String(key)) : inner;
        return isAbsent(value) ? QString() : value.toString();
    };
    const auto first = [&](const char* key, const char* fallback) {
        const QVariant value = source.value(QLatin1String(key));
        // The fallback key is used only when the first one is absent or null, not when it is zero.
        // With allOrdersFinalPrice 0 and finalPrice 500, the value read is 0.
        return isAbsent(value) ? source.value(QLatin1String(fallback)) : value;
    };

    InvoicePrintRequest request;
    request.userPhone = textOrOuter("userPhone");
    request.userName = textOrOuter("userName");
    request.lines = listValue(first("inSaleStoreProducts", "allOrders")).value_or(QVariantList{});
    request.invoiceOff = wholeOr0(source.value(QStringLiteral("invoiceOff")));
    request.clubOff = wholeOr0(source.value(QStringLiteral("clubOff")));
    request.debt = wholeOr0(first("invoiceDebt", "debt"));
    // Either key is enough to mark the sale as credit; an absent one reads as false.
    request.credit = source.value(QStringLiteral("deptPricing")).toBool() ||
                     source.value(QStringLiteral("hasDebt")).toBool();
    // The amounts arrive as reals; each is made whole once, by the money rule.
    request.total = money::whole(realOr0(first("allOrdersFinalPrice", "finalPrice")));
    request.remindPrice = money::whole(realOr0(source.value(QStringLiteral("remindPrice"))));
    request.defaultText = text("defaultText");
    const QVariant factorId = first("factorId", "invoiceId");
    request.factorId = isAbsent(factorId) ? QString() : factorId.toString();
    // The queue number is looked for in the data and then in the broadcast. When both lack it, or
    // it is not numeric, the request carries 0.
    const QVariant turn = isAbsent(source.value(QStringLiteral("turn")))
                              ? broadcast.value(QStringLiteral("turn"))
                              : source.value(QStringLiteral("turn"));
    request.turn = wholeOr0(turn);
    request.date = text("date");
    request.time = text("time");
    request.targetDeviceId = textOrOuter("targetDeviceId");
    return request;
}

InvoiceState::InvoiceState(QObject* parent) : InvoiceState(constants::newService(), parent) {}

InvoiceState::InvoiceState(SafeBackgroundService& bus, QObject* parent) : QObject(parent) {
    // The three print sources are stored as functions, so the printer names, the store and the
    // device id are read when a print request arrives and not once at construction. A setting
    // changed in between therefore counts for the next print.
    _printSettings = [] {
        PrintSettings settings;
        DB& db = DB::instance();
        settings.printerName = SettingsStore(db).getPrinterName();
        settings.secondPrinterName = SettingsStore(db).getSecondPrinterName();
        settings.paperSize = SettingsStore(db).getPrinterPaperSize();
        return settings;
    };
    _printStore = [] {
        // The signed-in store and its logo address.
        const userModel& user = constants::user();
        return PrintStore{user.name.value_or(QString()), user.address.value_or(QString()),
                          user.userName, constants::storeLogo()};
    };
    _deviceId = [] { return constants::deviceId(); };
    _setupListeners(bus);
    // Going through setInvoices makes changed() reach the screens along with the emptied list.
    connect(&StoreReset::instance(), &StoreReset::forgotten, this, [this] { setInvoices({}); });
}

void InvoiceState::_setupListeners(SafeBackgroundService& bus) {
    // An exception ends the registration where it happened: subscriptions already stored stay
    // active, those after it are not made, and the object remains usable.
    try {
        _subscriptions.push_back(bus.on(
            busevent::addSomeOrder, [this](const QVariantMap& d) { onAddSomeOrder(d); }, this));
        _subscriptions.push_back(bus.on(
            busevent::removeInvoice, [this](const QVariantMap& d) { onRemoveInvoice(d); }, this));
        _subscriptions.push_back(bus.on(
            busevent::approveInvoice, [this](const QVariantMap& d) { onApproveInvoice(d); }, this));
        _subscriptions.push_back(bus.on(
            busevent::approveEditInvoiceOrder,
            [this](const QVariantMap& d) { onApproveEditInvoiceOrder(d); }, this));
        _subscriptions.push_back(bus.on(
            busevent::printInPc, [this](const QVariantMap& d) { onPrintInPc(d); }, this));
    } catch (const std::exception& error) {
        qWarning() << "InvoiceState listeners error:" << error.what();
    }
}

// Replaces the three sources together. An empty function is accepted: PCP then uses a default
// PrintSettings, with 80mm paper, or a blank PrintStore, and without a device id it skips the
// target check.
void InvoiceState::setPrintSources(std::function<PrintSettings()> settings,
                                   std::function<PrintStore()> store,
                                   std::function<QString()> deviceId) {
    _printSettings = std::move(settings);
    _printStore = std::move(store);
    _deviceId = std::move(deviceId);
}

// The holder is not owned. The QPointer turns null if it is destroyed, and removing a held order
// then follows the failure path in removeInvoiceSocket.
void InvoiceState::setProductHolder(NotifierStoreProducts* products) {
    _products = products;
}

void InvoiceState::setStatistics(StatisticsProvider* statistics) {
    _statistics = statistics;
}

void InvoiceState::setInvoices(QList<WaitingInvoice> invoices) {
    _invoices = std::move(invoices);
    emit changed();
}

void InvoiceState::addOrder(const WaitingInvoice& record, bool /*editCount*/) {
    // Lines that are not JSON are refused here because removeInvoiceSocket later parses the held
    // text to give the stock back. The list stays as it was, yet listeners are still notified.
    if (!isJson(record.allOrders)) {
        qWarning() << "Error inside addOrder: the lines are not JSON, order" << record.id;
        emit changed();
        return;
    }
    auto held = std::find_if(_invoices.begin(), _invoices.end(),
                             [&](const WaitingInvoice& order) { return order.id == record.id; });
    // A new order goes to the front of the list. A known id has just its lines replaced: the held
    // record keeps its place and its other fields, such as turn, approved and deleting.
    if (held == _invoices.end()) {
        _invoices.insert(0, record);
    } else {
        held->allOrders = record.allOrders;
    }
    emit changed();
}

// Notifies and refreshes the statistics even when no held order has the id. setApproved differs in
// both points: it notifies on a match only and leaves the statistics alone.
void InvoiceState::approveInvoice(qint64 invoiceId) {
    for (WaitingInvoice& order : _invoices) {
        if (order.id == invoiceId) {
            order.approved = true;
            break;
        }
    }
    emit changed();
    if (_statistics) {
        _statistics->refresh();
    }
}

// Removes an order and, when decreaseCount is false, first returns the count of its lines to the
// held products: a line of 3 for a product with stock 10 makes it 13. An unreadable line or a
// product that is not held stops the loop; the order is removed even so, but the statistics are
// not refreshed. An id that is not held still notifies and refreshes.
void InvoiceState::removeInvoiceSocket(qint64 invoiceId, bool decreaseCount) {
    const auto held = std::find_if(_invoices.begin(), _invoices.end(),
                                   [&](const WaitingInvoice& o) { return o.id == invoiceId; });
    bool failed = false;
    if (held != _invoices.end()) {
        const std::optional<QVariantMap> lines = readOrderLines(held->allOrders);
        failed = !lines || !_products;
        // When the lines could not be read, the iterator is a default one that must not be
        // compared; failed is tested first and keeps the loop from starting.
        for (auto line = lines ? lines->cbegin() : QVariantMap::const_iterator();
             !failed && lines && line != lines->cend(); ++line) {
            const QVariantMap item = line.value().toMap();
            const std::optional<qint64> productId =
                jsonnum::readInt(item.value(QStringLiteral("productId")));
            // The product must be held even when no stock is to be returned, so an unknown product
            // leads to the failure path in both cases.
            if (!productId || !_products->findProduct(*productId)) {
                failed = true;
                break;
            }
            if (!decreaseCount) {
                const std::optional<double> count =
                    jsonnum::readReal(item.value(QStringLiteral("count")));
                if (!count || !_products->addToCount(*productId, *count)) {
                    failed = true;
                    break;
                }
            }
        }
        if (!failed) {
            _invoices.erase(held);
        }
    }
    if (failed) {
        // Stock already given back stays; the order goes all the same.
        _invoices.removeIf([&](const WaitingInvoice& o) { return o.id == invoiceId; });
        emit changed();
        return;
    }
    emit changed();
    if (_statistics) {
        _statistics->refresh();
    }
}

void InvoiceState::onAddSomeOrder(const QVariantMap& data) {
    const QVariant order = data.value(QStringLiteral("order"));
    if (isAbsent(order)) {
        return;
    }
    try {
        WaitingInvoice record = WaitingInvoice::fromJson(order.toMap());
        // The event carries no queue number; the stored row, written just before, has it.
        if (record.turn <= 0) {
            if (const std::optional<WaitingInvoice> stored =
                    TableOrderStore(DB::instance()).getInvoiceById(record.id);
                stored) {
                record.turn = stored->turn;
            }
        }
        addOrder(record, data.value(QStringLiteral("editCount")).toBool());
    } catch (const std::exception& error) {
        // An exception while decoding the order or looking up its stored row drops this event and
        // leaves the held list unchanged.
        qWarning() << "Error parsing addSomeOrder:" << error.what();
    }
}

void InvoiceState::onRemoveInvoice(const QVariantMap& data) {
    const std::optional<qint64> id = jsonnum::readInt(data.value(QStringLiteral("invoiceId")));
    if (!id) {
        return;
    }
    // A missing decreaseCount reads as false, which means that the stock is given back.
    removeInvoiceSocket(*id, data.value(QStringLiteral("decreaseCount")).toBool());
}

void InvoiceState::onApproveInvoice(const QVariantMap& data) {
    const std::optional<qint64> id = jsonnum::readInt(data.value(QStringLiteral("invoiceId")));
    if (id) {
        approveInvoice(*id);
    }
}

bool InvoiceState::setApproved(qint64 invoiceId) {
    for (WaitingInvoice& order : _invoices) {
        if (order.id == invoiceId) {
            order.approved = true;
            emit changed();
            return true;
        }
    }
    return false;
}

// The text is stored as it comes, without the JSON check of addOrder. Callers must pass readable
// lines, since removeInvoiceSocket parses them later.
bool InvoiceState::setAllOrders(qint64 invoiceId, const QString& allOrders) {
    for (WaitingInvoice& order : _invoices) {
        if (order.id == invoiceId) {
            order.allOrders = allOrders;
            emit changed();
            return true;
        }
    }
    return false;
}

// Sets a mark and nothing more: the order stays in the list until it is removed by id.
bool InvoiceState::setDeleteSent(qint64 invoiceId) {
    for (WaitingInvoice& order : _invoices) {
        if (order.id == invoiceId) {
            order.deleting = true;
            emit changed();
            return true;
        }
    }
    return false;
}

void InvoiceState::onApproveEditInvoiceOrder(const QVariantMap& data) {
    const std::optional<qint64> id = jsonnum::readInt(data.value(QStringLiteral("invoiceId")));
    const QVariant orders = data.value(QStringLiteral("orders"));
    if (!id || isAbsent(orders)) {
        return;
    }
    // The same text the broadcast branch stored.
    const QString text =
        orders.typeId() == QMetaType::QString ? orders.toString() : broadcast::jsonText(orders);
    // Orders that arrive as text are kept character for character, while a list or a map is first
    // turned into JSON text. If the id is not held, nothing changes and no signal is sent.
    setAllOrders(*id, text);
}

void InvoiceState::onPrintInPc(const QVariantMap& data) {
    // An empty payload would otherwise become a request without lines and without a target device,
    // which each receiving device would accept.
    if (!data.isEmpty()) {
        PCP(data);
    }
}

void InvoiceState::PCP(const QVariantMap& broadcast) {
    try {
        const InvoicePrintRequest request = InvoicePrintRequest::fromBroadcast(broadcast);
        // A request that names the device to print on is for that device only; one that names
        // none is printed by every device, as before.
        if (!request.targetDeviceId.isEmpty() && _deviceId &&
            request.targetDeviceId != _deviceId()) {
            return;
        }
        const PrintSettings settings = _printSettings ? _printSettings() : PrintSettings{};
        // Checked before the builder is called, so that no layout work starts without a printer.
        // The list is read again once the document is ready, because it may have changed by then.
        if (PrintService::instance().listPrinters().isEmpty()) {
            qWarning() << "❌ No printers found in system";
            return;
        }
        if (!_buildDocument) {
            qWarning() << "❌ Error in PCP print: no invoice layout installed";
            return;
        }
        const PrintStore store = _printStore ? _printStore() : PrintStore{};
        QPointer<InvoiceState> self(this);
        // The builder may call back later, when this object could already be gone, hence the
        // guarded pointer. The settings and the job name are copied into the callback, so the
        // print uses the values read at the time of the request; factorId 12 gives the job name
        // invoice_12.pdf.
        _buildDocument(
            request, store, settings.paperSize,
            [self, settings, jobName = request.jobName()](const PrintDocument& document) {
                if (self) {
                    self->_printOnPrinters(document, settings, jobName);
                }
            });
    } catch (const std::exception& error) {
        qWarning() << "❌ Error in PCP print:" << error.what();
    }
}

void InvoiceState::_printOnPrinters(const PrintDocument& document, const PrintSettings& settings,
                                    const QString& jobName) {
    if (!document.isValid()) {
        qWarning() << "❌ Error in PCP print: the invoice could not be laid out";
        return;
    }
    PrintService& service = PrintService::instance();
    const QList<PrinterInfo> printers = service.listPrinters();
    const PrinterInfo* main = findPrinterByName(printers, settings.printerName);
    // A main printer name that matches nothing falls back to the default printer, and the job is
    // given up only when there is no default either.
    if (!main) {
        main = defaultPrinter(printers);
    }
    if (!main) {
        qWarning() << "❌ No printers found in system";
        return;
    }
    if (!service.directPrint(*main, document, jobName)) {
        qWarning().noquote() << "❌ Error in PCP print: printing failed on" << main->name;
    }
    // The second printer has no fallback: a name that matches nothing means no second print. If
    // both settings name the same printer, the document is sent to it twice.
    if (const PrinterInfo* second = findPrinterByName(printers, settings.secondPrinterName)) {
        if (!service.directPrint(*second, document, jobName)) {
            qWarning().noquote() << "❌ Error in PCP print: printing failed on" << second->name;
        }
    }
}
