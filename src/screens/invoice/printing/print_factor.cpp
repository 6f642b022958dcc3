/*
 * Shows a sale's number and queue turn and offers ways to put it out: direct printing, a print
 * dialog, print or payment messages for a card reader, and an SMS. The print actions started by
 * button or shortcut first pass _checkCustomerAndProceed, which may open PrintCustomerSheet and
 * leave it to run the action later; payment and SMS skip that step. Each print action works out
 * the number, turn and lines anew from the sale's data and the local database, so it does not
 * depend on what the labels show.
 */
#include "screens/invoice/printing/print_factor.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "bus/bus_events.h"
#include "platform/clock.h"
#include "platform/print_service.h"
#include "providers/connecting_state.h"
#include "services/sms_helper.h"
#include "screens/setting/sms_template_selector_page.h"
#include "screens/invoice/printing/print_customer_sheet.h"
#include "services/card_reader.h"
#include "bus/safe_background_service.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/bidi_text.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

namespace {

constexpr qint64 kLocalIdFloor = 10'000'000'000;  // local ids of offline sales lie above it

// A JSON value written compactly ("1.0" for a real where the reader expects one).
QString jsonText(const QVariant& value) {
    // QJsonDocument writes the double 1.0 as 1, so reals are formatted apart. Other values go
    // through a one-element array whose brackets are cut off, which leaves strings quoted and
    // escaped.
    if (value.typeId() == QMetaType::Double) {
        return jsonnum::realText(value.toDouble());
    }
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A JSON object with its keys in the given order (QJsonObject would sort them).
QString orderedObject(const QList<std::pair<QString, QString>>& members) {
    // Only the keys are encoded here. Each value must already be valid JSON text, which is what
    // lets printInPosMessage pass a whole array as one member.
    QStringList parts;
    for (const auto& [key, valueText] : members) {
        parts.append(jsonText(key) + QLatin1Char(':') + valueText);
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A key that holds a null counts as absent, so firstPresent moves on to the next key instead of
// returning the null.
bool present(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.isValid() && !value.isNull();
}

// The order of the keys is their priority. A present value wins even when it is 0 or empty text:
// with count 0 and saleCount 3, asking for count first gives 0.
QVariant firstPresent(const QVariantMap& map, const QStringList& keys, const QVariant& fallback) {
    for (const QString& key : keys) {
        if (present(map, key)) {
            return map.value(key);
        }
    }
    return fallback;
}

// A line's quantity as the print-line choice reads it: integer text, else real, else 0.
double mapQuantity(const QVariantMap& map) {
    // The text "2" gives 2; " 1.5 " is trimmed, fails the integer read and gives 1.5; "abc" gives
    // 0. The isfinite test also turns "inf" and "nan" into 0, which would otherwise spoil the sum
    // in _printedCount.
    const QString text =
        firstPresent(map, {"pSaleCount", "saleCount", "count"}, QStringLiteral("0"))
            .toString()
            .trimmed();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok) {
        return double(whole);
    }
    const double real = text.toDouble(&ok);
    return ok && std::isfinite(real) ? real : 0.0;
}

QPushButton* bigButton(const QString& text, const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(52);
    button->setIcon(materialIcon(icon, IconStyle::Round, 22, AppTheme::current().colors.onPrimary));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The order of the calls matters: _initTurnAndFactorId ends in _refresh, which writes to labels
// that _build creates. The event filter goes on the application, so the shortcuts work whichever
// widget has the focus.
PrintFactor::PrintFactor(DB& db, const PrintFactorData& data, const PrintFactorServices& services,
                         QWidget* parent)
    : QWidget(parent), _db(db), _data(data), _services(services) {
    setObjectName(QStringLiteral("PrintFactor"));
    setLayoutDirection(Qt::RightToLeft);
    setFocusPolicy(Qt::StrongFocus);
    _build();
    _loadDefaultText();
    _initTurnAndFactorId();
    qApp->installEventFilter(this);
    if (_services.connection) {
        connect(_services.connection, &ConnectingState::changed, this, [this] { update(); });
    }
    // Focus is asked for from the event loop, when the constructor has returned and the caller has
    // had the chance to place the widget in its sheet.
    QTimer::singleShot(0, this, [this] { setFocus(); });
}

PrintFactor::~PrintFactor() {
    qApp->removeEventFilter(this);
}

// With no connection service the sheet counts as offline: sendToPos refuses, and
// PrintCustomerSheet saves a customer without sending it.
bool PrintFactor::online() const {
    return _services.connection && _services.connection->online();
}

Clock& PrintFactor::clock() const {
    return _services.clock ? *_services.clock : Clock::system();
}

void PrintFactor::notify(MessageType type, const QString& text, int seconds) {
    showGlassMessage(this, seconds, text, type);
}

// The text goes out unchanged under the key "message", so callers must pass complete JSON. A bus
// given in the services is preferred over the one from constants::newService.
void PrintFactor::sendMessage(const QString& json) {
    SafeBackgroundService& bus = _services.bus ? *_services.bus : constants::newService();
    bus.invoke(busevent::sendMessage, {{QStringLiteral("message"), json}});
}

void PrintFactor::_loadDefaultText() {
    const std::optional<QString> text = SettingsStore(_db).getDefaultInvoiceText();
    if (text && !text->isEmpty()) {
        _defaultText = *text;
    }
}

void PrintFactor::_initTurnAndFactorId() {
    _effectiveTurn = _getEffectiveTurn();
    _effectiveFactorId = QString::number(_getEffectiveFactorId());
    _refresh();
}

// Picks the number to print, stopping at the first source that has one: the sale's own id unless
// it is a local one, the sequence number given with the sale, the stored sequence number, the
// latest one for this device, and at last the raw id. For example, id 5021 prints as 5021, while
// id 10000000007 with seqId 42 prints as 42. An id equal to kLocalIdFloor is treated as local.
qint64 PrintFactor::_getEffectiveFactorId() {
    if (_data.invoiceId > 0 && _data.invoiceId < kLocalIdFloor) {
        return _data.invoiceId;
    }
    if (_data.seqId > 0) {
        return _data.seqId;
    }
    if (const std::optional<StoreMainInvoice> stored =
            SaleInvoiceStore(_db).getStoreMainInvoiceById(_data.invoiceId);
        stored && stored->seqId > 0) {
        return stored->seqId;
    }
    // A result that cannot be read as a number becomes 0 here and fails the test below, so the raw
    // id is used.
    const qint64 latest =
        SaleInvoiceStore(_db)
            .getLatestInvoiceSeqId(constants::user().deviceCode.value_or(QString()))
            .toLongLong();
    if (latest > 0) {
        return latest;
    }
    return _data.invoiceId;
}

// Takes the turn given with the sale, then the stored one, then the current number of the queue.
// Values of 0 or less count as missing: a given turn of 0 with a stored turn of 7 yields 7. When
// no source has one the result is 0, which _refresh takes as "no turn" and hides the badge.
qint64 PrintFactor::_getEffectiveTurn() {
    if (_data.turn > 0) {
        return _data.turn;
    }
    if (const std::optional<StoreMainInvoice> stored =
            SaleInvoiceStore(_db).getStoreMainInvoiceById(_data.invoiceId);
        stored && stored->turn > 0) {
        return stored->turn;
    }
    const int current = QueueNumberStore(_db).getCurrentTurn();
    return current > 0 ? current : 0;
}

// Tries the stored invoice, then the order lines given with the sale, then its product list. An
// InvoiceLine holds either a map or a StoreProducts record, and the first two sources yield maps,
// so callers have to handle both kinds. Each call reads the database again.
QList<InvoiceLine> PrintFactor::_getProductsForPrinting() const {
    // What was sold is what the store holds for the invoice: a quantity field may still hold a
    // figure beyond the stock, or one rounded for the screen.
    if (const std::optional<StoreMainInvoice> stored =
            SaleInvoiceStore(_db).getStoreMainInvoiceById(_data.invoiceId)) {
        QList<InvoiceLine> lines;
        // Text that does not parse gives an empty array and entries that are not objects are
        // skipped. If no line is left, the method goes on to the sale's own data rather than print
        // an empty invoice.
        for (const QJsonValue& line : QJsonDocument::fromJson(stored->allOrders.toUtf8()).array()) {
            if (line.isObject()) {
                lines.append(line.toObject().toVariantMap());
            }
        }
        if (!lines.isEmpty()) {
            return lines;
        }
    }
    if (!_data.allOrders.isEmpty()) {
        QList<InvoiceLine> lines;
        for (const QVariant& line : _data.allOrders) {
            lines.append(line.toMap());
        }
        return lines;
    }
    return _data.products;
}

double PrintFactor::_printedCount() const {
    qint64 millionths = 0;
    for (const InvoiceLine& line : _getProductsForPrinting()) {
        const auto* map = std::get_if<QVariantMap>(&line);
        millionths += money::quantityMillionths(map ? mapQuantity(*map)
                                                    : std::get<StoreProducts>(line).pSaleCount);
    }
    return double(millionths) / 1'000'000.0;
}

// Either a name or a phone is enough to count as a customer. The texts "0" and "null" count as not
// given, just like blanks, so a sale carrying only those still gets the customer sheet.
bool PrintFactor::_hasCustomer() const {
    const auto given = [](const QString& text) {
        const QString t = text.trimmed();
        return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("null");
    };
    // Each field falls back on its own, so a typed name with no typed phone is combined with the
    // sale's phone. _invoiceArgs and printInPosMessage choose in the same way; keep the three
    // alike, or the check and the printed customer will differ.
    const QString name = _customerName.isEmpty() ? _data.userName : _customerName;
    const QString phone = _customerPhone.isEmpty() ? _data.userPhone : _customerPhone;
    return given(name) || given(phone);
}

void PrintFactor::setCustomer(const QString& name, const QString& phone) {
    _customerName = name;
    _customerPhone = phone;
}

// Runs the action if the customer is known, and otherwise hands it to the customer sheet. That
// sheet runs it directly and does not come back here, so printing without a customer does not ask
// again. The work is deferred so that the click or key press is finished before a sheet opens, and
// it is dropped if this widget is destroyed first.
void PrintFactor::_checkCustomerAndProceed(std::function<void()> action) {
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
        if (_hasCustomer()) {
            action();
            return;
        }
        auto* sheet = new PrintCustomerSheet(_db, this, action);
        BottomSheetOptions options;
        // A window of exactly 600 pixels counts as narrow: it gets no fixed width, and 460 instead
        // of 420 pixels of height.
        if (window() && window()->width() > 600) {
            options.width = 550;
            options.height = 420;
        } else {
            options.height = 460;
        }
        customModalBottomSheet(this, sheet, {}, options);
    });
}

// Gathers what the layout needs into one value that callbacks can copy and keep. The number and
// the turn come in as parameters, so the caller can use the same reading elsewhere, as PCP does
// for the job name.
InvoicePdfArgs PrintFactor::_invoiceArgs(qint64 factorId, qint64 turn,
                                         const QString& paperSize) const {
    const userModel& user = constants::user();
    InvoicePdfArgs args;
    args.clubOff = _data.clubOff;
    args.defaultText = _defaultText;
    args.deptPricing = _data.hasDept;
    args.factorId = QString::number(factorId);
    args.debt = _data.debt;
    args.invoiceOff = _data.off;
    args.finalPrice = _data.finalPrice;
    args.remindPrice = _data.remindPrice;
    args.paperSize = paperSize;
    args.orders = _getProductsForPrinting();
    args.address = user.address;
    args.logoUrl = constants::storeLogo();
    args.storeName = user.name.value_or(QString());
    args.phone = user.userName;
    args.turn = turn;
    args.userName = _customerName.isEmpty() ? _data.userName : _customerName;
    args.userPhone = _customerPhone.isEmpty() ? _data.userPhone : _customerPhone;
    return args;
}

// Prints without a dialog on the configured printer and, when one is found, on a second printer as
// well. The early return and both ends of the callback emit quickPrintFinished, so a listener also
// hears of a run that had no printer or no valid document.
void PrintFactor::PCP() {
    notify(MessageType::info, QStringLiteral("در حال ارسال چاپ"), 1);
    const qint64 turn = _getEffectiveTurn();
    const qint64 factorId = _getEffectiveFactorId();
    const QString printerName = SettingsStore(_db).getPrinterName();
    const QString secondName = SettingsStore(_db).getSecondPrinterName();
    const QString paperSize = SettingsStore(_db).getPrinterPaperSize();
    const QList<PrinterInfo> printers = PrintService::instance().listPrinters();
    if (printers.isEmpty()) {
        notify(MessageType::error, QStringLiteral("هیچ چاپگری در سیستم یافت نشد"), 3);
        emit quickPrintFinished();
        return;
    }
    // An unknown name falls back to the default printer for the main copy, but simply leaves out
    // the second copy. Dereferencing defaultPrinter relies on the check above that the list is not
    // empty. Both printers are copied to values, because the callback may run after this method
    // and its local list are gone.
    const PrinterInfo* found = findPrinterByName(printers, printerName);
    const PrinterInfo main = found ? *found : *defaultPrinter(printers);
    const PrinterInfo* secondFound = findPrinterByName(printers, secondName);
    const std::optional<PrinterInfo> second =
        secondFound ? std::optional<PrinterInfo>(*secondFound) : std::nullopt;
    const QString jobName = QStringLiteral("invoice_") + QString::number(factorId) + ".pdf";
    InvoicePdfHelper::generateInvoicePdf(
        _invoiceArgs(factorId, turn, paperSize), this,
        [this, main, second, jobName](const PrintDocument& document) {
            const QString failed = QStringLiteral("خطا در چاپ: ");
            if (!document.isValid()) {
                notify(MessageType::error, failed + QStringLiteral("فاکتور ساخته نشد"), 3);
                emit quickPrintFinished();
                return;
            }
            PrintService& service = PrintService::instance();
            // The two printers are tried independently: when the main one fails, the second still
            // gets its copy. The success message depends on the main printer alone, so a failure
            // of only the second one shows an error and then the success message.
            const bool mainPrinted = service.directPrint(main, document, jobName);
            if (!mainPrinted) {
                notify(MessageType::error, failed + main.name, 3);
            }
            if (second && !service.directPrint(*second, document, jobName)) {
                notify(MessageType::error, failed + second->name, 3);
            }
            if (mainPrinted) {
                notify(MessageType::success, QStringLiteral("چاپ فاکتور ارسال شد"), 2);
            }
            emit quickPrintFinished();
        });
}

// Prints through the system dialog. The busy state lasts from here to the end of the callback, and
// is cleared whether or not something was printed; otherwise the buttons would stay disabled after
// a cancelled dialog.
void PrintFactor::_printInvoice() {
    _setBusy(true);
    const QString paperSize = SettingsStore(_db).getPrinterPaperSize();
    const qint64 turn = _getEffectiveTurn();
    const qint64 factorId = _getEffectiveFactorId();
    const InvoicePdfArgs base = _invoiceArgs(factorId, turn, paperSize);
    // The logo is fetched before the dialog opens, because the layout function runs during
    // printing and needs the image at hand.
    InvoicePdfHelper::fetchImage(base.logoUrl, this, [this, base](const QByteArray& bytes) {
        const QImage logo = InvoicePdfHelper::logoFrom(bytes);
        const QDateTime now = clock().now();
        const bool printed = PrintService::instance().printWithDialog(
            [base, logo, now](const QPageLayout& chosen) {
                InvoicePdfArgs args = base;
                args.customPageFormat = InvoicePdfHelper::pageFormatOf(chosen);
                return InvoicePdfHelper::layoutInvoice(args, logo, now);
            },
            QString());
        // The returned bool does not tell a cancelled dialog from a failed print, so this is only
        // logged and the user sees no error message.
        if (!printed) {
            qDebug() << "Print invoice error: the dialog was cancelled or printing failed";
        }
        _setBusy(false);
        emit dialogPrintFinished();
    });
}

// Builds the text of the card reader's print message without sending it. The two prices are
// written as reals, so 5000 goes out as 5000.0, while the number and the turn stay integers. The
// key names are part of the message format and must keep their exact spelling.
QString PrintFactor::printInPosMessage(qint64 factorId, qint64 turn) const {
    const QDateTime now = clock().now();
    const QString date = datetext::writeJalaliUnpadded(now.date(), QLatin1Char('-'));
    const QTime t = now.time();
    // The parts are not padded, in line with the date: 09:05:03 is written as 9:5:3.
    const QString time = QStringLiteral("%1:%2:%3").arg(t.hour()).arg(t.minute()).arg(t.second());
    QStringList lines;
    for (const InvoiceLine& line : _getProductsForPrinting()) {
        if (const auto* map = std::get_if<QVariantMap>(&line)) {
            lines.append(orderedObject(
                {{"count", jsonText(firstPresent(*map, {"count", "pSaleCount", "saleCount"}, 1))},
                 {"name", jsonText(firstPresent(*map, {"name"}, QString()))},
                 {"price", jsonText(firstPresent(*map, {"price", "basePrice"}, 0))},
                 {"off", jsonText(firstPresent(*map, {"off"}, 0))}}));
            continue;
        }
        const StoreProducts& record = std::get<StoreProducts>(line);
        lines.append(orderedObject(
            {{"count", record.pSaleCount > 0 ? jsonText(record.pSaleCount) : QStringLiteral("1")},
             {"name", jsonText(record.name)},
             {"price", jsonText(record.price)},
             {"off", jsonText(record.off)}}));
    }
    const QString customerName = _customerName.isEmpty() ? _data.userName : _customerName;
    const QString customerPhone = _customerPhone.isEmpty() ? _data.userPhone : _customerPhone;
    return orderedObject({{"type", jsonText(QStringLiteral("printInPos"))},
                          {"date", jsonText(date)},
                          {"time", jsonText(time)},
                          {"allOrders", QLatin1Char('[') + lines.join(',') + QLatin1Char(']')},
                          {"finalPrice", jsonnum::realText(double(_data.finalPrice))},
                          {"factorCode", jsonText(factorId)},
                          {"off", jsonText(_data.off)},
                          {"userPhone", jsonText(customerPhone)},
                          {"userName", jsonText(customerName)},
                          {"invoiceOff", jsonText(_data.off)},
                          {"deptPricing", jsonText(_data.hasDept)},
                          {"remindPrice", jsonnum::realText(double(_data.remindPrice))},
                          {"clubOf", jsonText(_data.clubOff)},
                          {"turn", jsonText(turn)}});
}

// Nothing waits for an answer from the device, so the notice only says what happens if the program
// is installed there.
void PrintFactor::printInPOS() {
    const qint64 turn = _getEffectiveTurn();
    const qint64 factorId = _getEffectiveFactorId();
    sendMessage(printInPosMessage(factorId, turn));
    notify(
        MessageType::info,
        QStringLiteral(
            "در صورتی که نرم افزار سولوانتا روی دستگاه pos شما نصب شده باشد عملیات چاپ اجرا می شود."),
        5);
}

// Asks the card reader to take the payment. The amount comes from amountDueNow, which is given the
// discounts and the debt along with the final price, and it is sent as a real.
void PrintFactor::sendToPos() {
    if (!online()) {
        notify(MessageType::error, QStringLiteral("ارتباط با سرور برقرار نیست"), 2);
        return;
    }
    const qint64 amount = cardreader::amountDueNow(double(_data.finalPrice), _data.off,
                                                   _data.clubOff, _data.hasDept, _data.debt);
    sendMessage(orderedObject({{"price", jsonnum::realText(double(amount))},
                               {"type", jsonText(QStringLiteral("sendToPos"))}}));
    notify(
        MessageType::success,
        QStringLiteral(
            "در صورتی که نرم افزار سولوانتا روی دستگاه پوز شما نصب شده باشد. سیستم پرداخت در دستگاه فعال می شود. برای راهنمایی بیشتر با پشتیبان  سولوانتا تماس بگیرید"),
        2);
}

// An empty phone skips both checks and is passed on as empty text. A given one must start with 09
// and have 11 characters, so a ten-digit number without its leading 0 is refused.
void PrintFactor::sendInvoiceSms() {
    const QString phone = asciiDigits(_data.userPhone.trimmed());
    if (!phone.isEmpty() && (!phone.startsWith(QLatin1String("09")) || phone.size() != 11)) {
        notify(MessageType::error, QStringLiteral("شماره تلفن نامعتبر است"), 2);
        return;
    }
    if (!phone.isEmpty() && _data.products.isEmpty()) {
        notify(MessageType::error, QStringLiteral("محصولی در سبد فروش ثبت نشده است"), 2);
        return;
    }
    const QString number =
        _effectiveFactorId.isEmpty() ? QString::number(_data.invoiceId) : _effectiveFactorId;
    // The link ends in the invoice number and the user's id: number 42 and user 7 give 42/7. A
    // user without an id is written as 0.
    const QString link = constants::siteAPI() + QStringLiteral("apis/factor/") + number +
                         QLatin1Char('/') + QString::number(constants::user().id.value_or(0));
    // The arguments are told apart only by position and are largely plain text, so the compiler
    // will not notice two that are swapped. The remaining amount is sent as "0" unless hasDept is
    // set.
    SmsHelper::sendActiveInvoiceSms(
        QString::number(_data.clubOff), number, link, invoiceAmountText(double(_data.debt)), phone,
        moneytext::quantity(_printedCount()),
        _data.hasDept ? moneytext::signedAmount(_data.remindPrice) : QStringLiteral("0"),
        moneytext::signedAmount(_data.finalPrice));
}

void PrintFactor::openSmsTemplates() {
    auto* page = new SmsTemplateSelectorPage(_db);
    BottomSheetOptions options;
    // The sheet takes 95 percent of the window's height: a window of 800 pixels gives 760.
    if (window()) {
        options.height = window()->height() * 0.95;
    }
    customModalBottomSheet(this, page, {}, options);
}

// Being installed on the application, this sees the events of other widgets too, so whatever is
// not one of its shortcuts must be passed on. Ctrl+W starts the quick print, Ctrl+E the dialog and
// Ctrl+R the print on the card reader. Repeats from a held key are ignored, since each one would
// start another print.
bool PrintFactor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) || key->isAutoRepeat()) {
        return QWidget::eventFilter(watched, event);
    }
    std::function<void()> action;
    switch (key->key()) {
        case Qt::Key_W:
            action = [this] { PCP(); };
            break;
        case Qt::Key_E:
            action = [this] { _printInvoice(); };
            break;
        case Qt::Key_R:
            action = [this] { printInPOS(); };
            break;
        default:
            return QWidget::eventFilter(watched, event);
    }
    // Consumed here, so the press is not seen again as it travels up to the parents.
    _checkCustomerAndProceed(action);
    return true;
}

// Locks the quick print, payment and export buttons, and leaves _posPrint usable. The export
// button's text also serves as the progress sign; the text restored here has to match the one set
// in _build.
void PrintFactor::_setBusy(bool busy) {
    _busy = busy;
    for (QPushButton* button : {_quickPrint, _posPayment, _dialogPrint}) {
        button->setEnabled(!busy);
    }
    _dialogPrint->setText(busy ? QStringLiteral("در حال آماده‌سازی...")
                               : QStringLiteral("دریافت خروجی"));
}

// The raw invoice id is shown only while _effectiveFactorId is empty; once _initTurnAndFactorId
// has run, that field holds at least this id as text.
void PrintFactor::_refresh() {
    _numberLabel->setText(QStringLiteral("شماره فاکتور: ") + (_effectiveFactorId.isEmpty()
                                                                  ? QString::number(_data.invoiceId)
                                                                  : _effectiveFactorId));
    _turnBadge->setVisible(_effectiveTurn > 0);
    _turnBadge->setText(QStringLiteral("نوبت: ") + QString::number(_effectiveTurn));
}

// Creates the widgets once, leaving the number label and the turn badge without text until
// _refresh fills them. Parents are set throughout, so Qt deletes the widgets together with this
// one.
void PrintFactor::_build() {
    const ThemeColors& colors = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("چاپ فاکتور"), this);
    title->setObjectName(QStringLiteral("printFactorTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* hint = new QLabel(
        QStringLiteral(
            "در صورت نیاز می توانید فاکتور را به صورت pdf خروجی گرفته یا در پرینتر خود چاپ کنید"),
        this);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("invoiceNumberBox"));
    // The rule is tied to the object name, so the border is drawn on this frame and not on the
    // labels inside it, which are QFrames as well. HexArgb keeps the transparency of the divider
    // colour.
    box->setStyleSheet(QStringLiteral("#invoiceNumberBox { border: 1px solid %1; border-radius: "
                                      "12px; }")
                           .arg(colors.divider.name(QColor::HexArgb)));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 10, 14, 10);
    auto* receipt = new QLabel(box);
    receipt->setPixmap(
        materialPixmap(QStringLiteral("receipt_long"), IconStyle::Round, 26, colors.primary));
    boxRow->addWidget(receipt);
    _numberLabel = new QLabel(box);
    _numberLabel->setObjectName(QStringLiteral("invoiceNumber"));
    QFont numberFont = _numberLabel->font();
    numberFont.setBold(true);
    _numberLabel->setFont(numberFont);
    boxRow->addWidget(_numberLabel, 1);
    _turnBadge = new QLabel(box);
    _turnBadge->setObjectName(QStringLiteral("turnBadge"));
    _turnBadge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; "
                                             "padding: 4px 10px; font-weight: bold;")
                                  .arg(colors.danger.name()));
    boxRow->addWidget(_turnBadge);
    column->addWidget(box);

    auto* smsRow = new QHBoxLayout;
    auto* smsButton = new QPushButton(this);
    smsButton->setObjectName(QStringLiteral("invoiceSmsButton"));
    smsButton->setToolTip(QStringLiteral("ارسال فاکتور با پیامک"));
    smsButton->setProperty("variant", QStringLiteral("text"));
    smsButton->setIcon(materialIcon(QStringLiteral("sms"), IconStyle::Round, 24, colors.primary));
    connect(smsButton, &QPushButton::clicked, this, &PrintFactor::sendInvoiceSms);
    smsRow->addWidget(smsButton);
    auto* templatesButton = new QPushButton(this);
    templatesButton->setObjectName(QStringLiteral("smsTemplatesButton"));
    templatesButton->setToolTip(QStringLiteral("قالب‌های پیامک"));
    templatesButton->setProperty("variant", QStringLiteral("text"));
    templatesButton->setIcon(
        materialIcon(QStringLiteral("settings"), IconStyle::Round, 24, colors.icon));
    connect(templatesButton, &QPushButton::clicked, this, &PrintFactor::openSmsTemplates);
    smsRow->addWidget(templatesButton);
    _smsState =
        new QLabel(_data.sendFactor ? QStringLiteral("فاکتور به صورت پیامک ارسال شد")
                                    : QStringLiteral("ارسال فاکتور به صورت پیامک ناموفق بود"),
                   this);
    _smsState->setObjectName(QStringLiteral("smsState"));
    _smsState->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg((_data.sendFactor ? colors.success : colors.danger).name()));
    smsRow->addWidget(_smsState, 1);
    // A sale without a customer's phone had no invoice SMS to send: nothing failed.
    if (!_data.sendFactor && _data.userPhone.trimmed().isEmpty()) {
        _smsState->clear();
        _smsState->hide();
    }
    column->addLayout(smsRow);
    column->addStretch(1);

    _quickPrint = bigButton(QStringLiteral("چاپ سریع"), QStringLiteral("print"), this);
    _quickPrint->setObjectName(QStringLiteral("quickPrintButton"));
    // The label mixes Persian with the Latin word pos, so it goes through biditext to be laid out
    // from right to left.
    _posPayment = bigButton(biditext::rightToLeft(QStringLiteral("پرداخت در pos")),
                            QStringLiteral("credit_card"), this);
    _posPayment->setObjectName(QStringLiteral("posPaymentButton"));
    _dialogPrint =
        bigButton(QStringLiteral("دریافت خروجی"), QStringLiteral("picture_as_pdf"), this);
    _dialogPrint->setObjectName(QStringLiteral("dialogPrintButton"));
    _posPrint = bigButton(biditext::rightToLeft(QStringLiteral("چاپ در pos")),
                          QStringLiteral("point_of_sale"), this);
    _posPrint->setObjectName(QStringLiteral("posPrintButton"));
    // The print buttons go through the same customer check as the shortcuts in eventFilter; a
    // change to one route has to be made in the other as well.
    connect(_quickPrint, &QPushButton::clicked, this,
            [this] { _checkCustomerAndProceed([this] { PCP(); }); });
    connect(_dialogPrint, &QPushButton::clicked, this,
            [this] { _checkCustomerAndProceed([this] { _printInvoice(); }); });
    connect(_posPrint, &QPushButton::clicked, this,
            [this] { _checkCustomerAndProceed([this] { printInPOS(); }); });
    // Connected without the customer check, because the payment message carries only a price and a
    // type.
    connect(_posPayment, &QPushButton::clicked, this, &PrintFactor::sendToPos);
    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(_quickPrint);
    firstRow->addWidget(_posPayment);
    auto* secondRow = new QHBoxLayout;
    secondRow->addWidget(_dialogPrint);
    secondRow->addWidget(_posPrint);
    column->addLayout(firstRow);
    column->addLayout(secondRow);
}
