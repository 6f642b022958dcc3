#include "screens/invoice/detail/store_invoice_detail.h"

#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/invoice_pdf_helper.h"
#include "constants.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "providers/access_gate.h"
#include "providers/connecting_state.h"
#include "screens/invoice/detail/approve_store_invoice_payment.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/printing/update_default_invoice_text.h"
#include "services/card_reader.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "util/bidi_text.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

namespace {

constexpr int kWideFrom = 901;  // a window wider than 900 logical pixels is wide
constexpr int kTableMinWidth = 900;
constexpr int kSidePanelWidth = 350;

const QString kLinkDown = QStringLiteral("ارتباط با سرور قطع می باشد");
// Kept exactly as the card-reader texts have always read.
const QString kPosLinkDown = QStringLiteral("ارتباط به سرور برقرار نیس");

QString amountText(qint64 amount) {
    return moneytext::groupDigits(amount) + QStringLiteral(" تومان");
}

BottomSheetOptions shareOf(QWidget* context, qreal share) {
    BottomSheetOptions options;
    if (context && context->window()) {
        options.height = context->window()->height() * share;
    }
    return options;
}

QToolButton* frostedAction(const QString& icon, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIcon(materialIcon(icon, IconStyle::Round, 22));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(38, 38);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Keeps a table's first column fixed and shares the rest of its width among the others.
class ColumnShares : public QObject {
public:
    ColumnShares(QTableWidget* table, int firstWidth, QList<int> shares)
        : QObject(table), _table(table), _first(firstWidth), _shares(std::move(shares)) {
        table->viewport()->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        int total = 0;
        for (int share : _shares) {
            total += share;
        }
        const int rest = std::max(0, _table->viewport()->width() - _first);
        _table->setColumnWidth(0, _first);
        int used = _first;
        for (int i = 0; i < _shares.size(); ++i) {
            const bool last = i + 1 == _shares.size();
            const int width = last ? _table->viewport()->width() - used : rest * _shares[i] / total;
            _table->setColumnWidth(i + 1, width);
            used += width;
        }
    }
    QTableWidget* _table;
    int _first;
    QList<int> _shares;
};

}  // namespace

StoreInvoiceDetail::StoreInvoiceDetail(const InvoiceDetailInput& input,
                                       const InvoiceScreenServices& services, QWidget* parent)
    : QWidget(parent), _input(input), _services(services.resolved()) {
    setObjectName(QStringLiteral("StoreInvoiceDetail"));
    setLayoutDirection(Qt::RightToLeft);
    setFocusPolicy(Qt::ClickFocus);
    constants::allApprovedPayItems().clear();
    _turn = _input.turn.value_or(0);
    _date = invoicedetail::shownDate(_input.date, _input.convertDate);
    _clubOff = _input.clubOff;

    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    _rebuild();
    _subscribe();
    if (_services.connection) {
        connect(_services.connection, &ConnectingState::changed, this, [this] {
            if (!_isLoading) {
                _rebuild();
            }
        });
    }
    // The sheet appears with its loading indicator; the reads run right after.
    QTimer::singleShot(0, this, [this] { _load(); });
}

bool StoreInvoiceDetail::isWide() const {
    const QWidget* w = window();
    return (w ? w->width() : width()) >= kWideFrom;
}

void StoreInvoiceDetail::_load() {
    getData();
    setPhone();
}

void StoreInvoiceDetail::getData() {
    DB& db = DB::instance();
    _defaultText = SettingsStore(db).getDefaultInvoiceText().value_or(QString());
    if (_turn < 1) {
        if (const auto stored = SaleInvoiceStore(db).getStoreMainInvoiceById(_input.id);
            stored && stored->turn > 0) {
            _turn = stored->turn;
        }
    }
    _form = invoicedetail::paymentForms(_input.paymentItems);
    const DetailLines lines = invoicedetail::readLines(_input.allOrders);
    _orders = lines.orders;
    _total = lines.total;
    _totalCount = lines.totalCount;
    if (lines.error) {
        qWarning() << "Invoice detail: the stored lines stop early:" << *lines.error;
        _notify(MessageType::error, *lines.error, 5);
        _payable = 0;
    } else {
        _payable =
            invoicedetail::payable(_total, _input.off, _clubOff, _input.debtPricing, _input.debt);
    }
}

void StoreInvoiceDetail::_takeCustomer(const QString& phone, bool keepGivenPhone) {
    const std::optional<StoreUser> customer =
        CustomerStore(DB::instance()).getStoreUserByPhone(phone);
    if (customer) {
        _userPhone = customer->phone.isEmpty() ? phone : customer->phone;
        _name = customer->name;
        _address = customer->address;
    } else if (!keepGivenPhone && _userPhone.isEmpty()) {
        _userPhone = phone;
    }
}

void StoreInvoiceDetail::setPhone() {
    // Whatever a read gives or fails, the loading ends below: a missing row shows "-".
    try {
        const auto given = [](const QString& p) { return !p.isEmpty() && p != QLatin1String("0"); };
        const QString phone = _input.phone.trimmed();
        if (given(phone)) {
            _userPhone = phone;
            _takeCustomer(phone, true);
        }
        DB& db = DB::instance();
        _invoice = SaleInvoiceStore(db).getStoreMainInvoiceById(_input.id);
        if (_invoice) {
            if (_turn == 0 && _invoice->turn > 0) {
                _turn = _invoice->turn;
            }
            const QString storedPhone = _invoice->phone.trimmed();
            if (given(storedPhone)) {
                _takeCustomer(storedPhone, false);
            }
        }
        if (_turn == 0) {
            if (const auto order = TableOrderStore(db).getWaitingInvoiceById(_input.id);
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
        qWarning() << "Invoice detail: reading the invoice failed:" << error.what();
    }
    _isLoading = false;
    _rebuild();
}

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
    const qint64 id = invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId")));
    if (_closed || id == 0 || id != _input.id) {
        return;
    }
    if (_isDeleting) {
        _notify(MessageType::success, QStringLiteral("فاکتور حذف شد"), 4);
    } else {
        _notify(MessageType::info, invoicedetail::kSaleDeletedText, 4);
    }
    _close(invoicedetail::deleteResult(_input.id));
}

bool StoreInvoiceDetail::_refusedAsDeleted() {
    if (!_input.isRegistered || invoicedetail::saleIsStored(_input.id)) {
        return false;
    }
    _notify(MessageType::error, invoicedetail::kSaleDeletedText, 4);
    _close(invoicedetail::deleteResult(_input.id));
    return true;
}

void StoreInvoiceDetail::_onPaid(const QVariantMap& data) {
    const qint64 id = invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId")));
    if (_closed || !_isPaying || id == 0 || id != _input.id) {
        return;
    }
    _notify(MessageType::success, QStringLiteral("ثبت بدهی فاکتور تایید شد"), 4);
    _close(invoicedetail::payResult(data.value(QStringLiteral("invoiceId")),
                                    data.value(QStringLiteral("paymentItems"))));
}

void StoreInvoiceDetail::_onRegistrationRefused(const QVariantMap& data) {
    if (_closed || !_isRegistering) {
        return;
    }
    const QVariant payId = data.value(QStringLiteral("payId"));
    if (payId.isValid() && payId.toString() != _input.paymentItems) {
        return;
    }
    _isRegistering = false;
    _rebuild();
    _notify(MessageType::error, data.value(QStringLiteral("newMessage")).toString(), 2);
}

void StoreInvoiceDetail::_onRegistered(const QVariantMap& data) {
    if (_closed || !_isRegistering ||
        data.value(QStringLiteral("payId")).toString() != _input.paymentItems) {
        return;
    }
    _isRegistering = false;
    _notify(MessageType::success, QStringLiteral("فاکتور ثبت شد"), 2);
    _close(invoicedetail::approvedResult(data.value(QStringLiteral("invoiceId")),
                                         _input.paymentItems));
}

void StoreInvoiceDetail::_close(const QVariant& result) {
    if (_closed) {
        return;
    }
    _closed = true;
    _subscriptions.clear();
    emit finished(result);
    CustomModalBottomSheet::closeEnclosing(this, result);
}

void StoreInvoiceDetail::_notify(MessageType type, const QString& text, int seconds) {
    _services.show(this, type, text, seconds);
}

void StoreInvoiceDetail::_send(const QString& message) {
    _services.busOrShared().invoke(busevent::sendMessage,
                                   {{QStringLiteral("message"), message},
                                    {QStringLiteral("deviceId"), constants::deviceId()}});
}

// ---- Actions ----

void StoreInvoiceDetail::_printInvoice(const std::optional<QString>& customCustomerName) {
    if (_isPrinting) {
        return;
    }
    _isPrinting = true;
    _rebuild();
    const auto finish = [this] {
        _isPrinting = false;
        _rebuild();
        emit printFinished();
    };
    QString userName = _name;
    if (customCustomerName && !customCustomerName->trimmed().isEmpty()) {
        userName = customCustomerName->trimmed();
    }
    DB& db = DB::instance();
    const QString paperSize = SettingsStore(db).getPrinterPaperSize();
    const QList<PrinterInfo> printers = PrintService::instance().listPrinters();
    if (printers.isEmpty()) {
        _notify(MessageType::error, QStringLiteral("هیچ چاپگری در سیستم یافت نشد"), 3);
        finish();
        return;
    }
    const PrinterInfo* found = findPrinterByName(printers, SettingsStore(db).getPrinterName());
    const PrinterInfo main = found ? *found : *defaultPrinter(printers);
    const PrinterInfo* secondFound =
        findPrinterByName(printers, SettingsStore(db).getSecondPrinterName());
    const std::optional<PrinterInfo> second =
        secondFound ? std::optional<PrinterInfo>(*secondFound) : std::nullopt;
    const qint64 number = invoicedetail::printedNumber(_input.id, _input.seqId);

    const userModel& user = constants::user();
    InvoicePdfArgs args;
    args.clubOff = _input.clubOff;
    args.defaultText = _defaultText;
    args.deptPricing = _input.debtPricing;
    args.factorId = QString::number(number);
    args.debt = _input.debt;
    args.invoiceOff = _input.off;
    args.finalPrice = _total;
    args.remindPrice = _payable;
    args.paperSize = paperSize;
    for (const StoreOrder& order : _orders) {
        args.orders.append(QVariantMap{{QStringLiteral("name"), order.name},
                                       {QStringLiteral("price"), order.price},
                                       {QStringLiteral("count"), order.count},
                                       {QStringLiteral("off"), order.off}});
    }
    args.address = user.address;
    args.storeName = user.name.value_or(QString());
    args.phone = user.userName;
    args.logoUrl = constants::storeLogo();
    args.turn = _turn;
    args.userName = userName;
    args.userPhone = _userPhone;
    // A reprint dates the sheet as every printed invoice does ("1405/9/25"), not as the sheet
    // shows it.
    args.date = QString(_date).replace(QLatin1Char('-'), QLatin1Char('/'));
    args.time = _input.time;
    const QString jobName = QStringLiteral("invoice_") + QString::number(number) + ".pdf";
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

void StoreInvoiceDetail::_showCustomerNamePrintModal() {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("customerNamePrintDialog"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(QStringLiteral("چاپ با نام مشتری"));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    icon->setPixmap(materialPixmap(QStringLiteral("person"), IconStyle::Round, 24));
    title->addWidget(icon);
    title->addWidget(invoiceLabel(QStringLiteral("چاپ با نام مشتری"), dialog, 2, true), 1);
    layout->addLayout(title);
    layout->addWidget(
        invoiceLabel(QStringLiteral("نام مشتری را جهت درج در فاکتور وارد کنید:"), dialog));
    auto* field = new QLineEdit(_name, dialog);
    field->setObjectName(QStringLiteral("customerNameField"));
    field->setPlaceholderText(QStringLiteral("مثال: علی رضایی"));
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), dialog);
    cancel->setProperty("variant", "text");
    auto* print = new QPushButton(materialIcon(QStringLiteral("print"), IconStyle::Round, 20),
                                  QStringLiteral("چاپ فاکتور"), dialog);
    print->setObjectName(QStringLiteral("printWithNameButton"));
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, [this, dialog, field] {
        const QString typed = field->text().trimmed();
        dialog->accept();
        _printInvoice(typed);
    });
    dialog->open();
    field->setFocus();
}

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
    const qint64 due = cardreader::amountDueNow(double(_total), _input.off, _input.clubOff,
                                                _input.debtPricing, _input.debt);
    const std::optional<QString> message = cardreader::message(due);
    if (!message) {
        _notify(MessageType::info, cardreader::nothingDueText(), 3);
        return;
    }
    _send(*message);
    _notify(MessageType::success, QStringLiteral("سیستم پرداخت در دستگاه پوز فعال می شود."), 3);
}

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
    auto* sheet = new EditStoreInvoice(invoice, _services);
    QPointer<StoreInvoiceDetail> self(this);
    customModalBottomSheet(
        this, sheet,
        [self](const QVariant& result) {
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
            self->_form = ApproveStoreInvoicePayment::formFromVariant(map.value("form"));
            self->_rebuild();
            if (!map.value(QStringLiteral("approve")).toBool()) {
                return;
            }
            if (!self->_services.online()) {
                self->_notify(MessageType::error, kLinkDown, 4);
                return;
            }
            if (self->_refusedAsDeleted()) {
                return;
            }
            self->_isPaying = true;
            self->_rebuild();
            self->_send(invoicedetail::payMessage(self->_input.id, self->_form));
        },
        shareOf(this, 0.7));
}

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
            if (!self || !result.toMap().value(QStringLiteral("delete")).toBool()) {
                return;
            }
            if (self->_refusedAsDeleted()) {
                return;
            }
            self->_isDeleting = true;
            self->_rebuild();
            if (self->_services.online()) {
                self->_send(invoicedetail::deleteMessage(self->_input.id));
                return;
            }
            // Link down: only this device's row goes; the server and the other devices keep it.
            if (SaleInvoiceStore(DB::instance()).deleteStoreMainInvoiceById(self->_input.id) ==
                WriteResult::Failed) {
                self->_isDeleting = false;
                self->_rebuild();
                return;
            }
            self->_notify(MessageType::success, QStringLiteral("فاکتور حذف شد"), 4);
            self->_close(invoicedetail::deleteResult(self->_input.id));
        },
        shareOf(this, 0.3));
}

void StoreInvoiceDetail::registerInvoice() {
    if (_isRegistering) {
        return;
    }
    DB& db = DB::instance();
    const std::optional<StoreMainInvoice> row =
        SaleInvoiceStore(db).getInvoiceByPaymentItem(_input.paymentItems);
    const std::optional<bool> printFactor = SettingsStore(db).getPrintFactor();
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
    registration.deviceCode = _invoice->deviceCode;
    registration.storedSeqId = _invoice->seqId;
    registration.storedTurn = _invoice->turn;
    _isRegistering = true;
    _rebuild();
    _send(invoicedetail::registrationMessage(registration));
}

void StoreInvoiceDetail::openDefaultTextSettings() {
    customModalBottomSheet(this, new UpdateDefaultInvoiceText, {}, shareOf(this, 0.6));
}

// ---- Layout ----

void StoreInvoiceDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!_isLoading && isWide() != _builtWide) {
        _rebuild();
    }
}

void StoreInvoiceDetail::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

void StoreInvoiceDetail::_rebuild() {
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _builtWide = isWide();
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
        mainScroll->setWidget(_buildMainContent());
        auto* sideScroll = new QScrollArea(_content);
        sideScroll->setObjectName(QStringLiteral("sidePanelScroll"));
        sideScroll->setWidgetResizable(true);
        sideScroll->setFrameShape(QFrame::NoFrame);
        sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sideScroll->setFixedWidth(kSidePanelWidth + 14);
        sideScroll->setWidget(_buildSidePanel(true));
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
        column->addWidget(_buildSidePanel(false));
        column->addWidget(_buildMainContent());
        column->addStretch(1);
        scroll->setWidget(inner);
        layout->addWidget(scroll, 1);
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
    if (_turn > 0) {
        auto* chip = invoiceChip(QStringLiteral("نوبت: ") + QString::number(_turn),
                                 QStringLiteral("accent"), bar);
        chip->setObjectName(QStringLiteral("headerTurn"));
        sub->addWidget(chip);
    }
    sub->addStretch(1);
    titles->addLayout(sub);
    row->addLayout(titles, 1);
    if (!_isLoading) {
        row->addWidget(_buildAppBarActions());
    }
    AppTheme::whenApplied(bar, [bar](const ThemeColors& c) {
        bar->setStyleSheet(
            QStringLiteral("QWidget#detailHeader { background: %1; border-bottom: 1px "
                           "solid %2; }")
                .arg(cssColor(c.appBar), cssColor(c.divider)));
    });
    bar->setAttribute(Qt::WA_StyledBackground);
    return bar;
}

QWidget* StoreInvoiceDetail::_buildAppBarActions() {
    auto* box = new QWidget(_content);
    box->setObjectName(QStringLiteral("appBarActions"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* back = frostedAction(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"), box);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QToolButton::clicked, this, [this] { _close(QVariant()); });
    auto* print =
        frostedAction(_isPrinting ? QStringLiteral("hourglass_top") : QStringLiteral("print"),
                      QStringLiteral("چاپ PDF"), box);
    print->setObjectName(QStringLiteral("printButton"));
    print->setEnabled(!_isPrinting);
    connect(print, &QToolButton::clicked, this, [this] { _printInvoice(); });
    row->addWidget(print);
    if (_input.isRegistered) {
        auto* edit = frostedAction(QStringLiteral("edit"), QStringLiteral("ویرایش"), box);
        edit->setObjectName(QStringLiteral("editButton"));
        connect(edit, &QToolButton::clicked, this, [this] { openEditGate(); });
        row->addWidget(edit);
    }
    auto* menuButton =
        frostedAction(QStringLiteral("settings"), QStringLiteral("تنظیمات چاپ و پرداخت"), box);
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
    row->addWidget(back);
    return box;
}

QWidget* StoreInvoiceDetail::_buildSidePanel(bool withActions) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("sidePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_buildInfoCard());
    column->addWidget(_buildSummaryCard());
    if (withActions) {
        column->addWidget(_buildActionCard());
    }
    column->addStretch(1);
    return panel;
}

QWidget* StoreInvoiceDetail::_buildInfoRow(const QString& icon, const QString& labelText,
                                           const QString& value, int maxLines) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* iconLabel = new QLabel(row);
    iconLabel->setPixmap(materialPixmap(icon, IconStyle::Outlined, 18));
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* text = new QLabel(labelText + QStringLiteral(": ") + value, row);
    text->setObjectName(QStringLiteral("infoRow"));
    text->setWordWrap(maxLines > 1);
    if (maxLines > 1) {
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * maxLines + 2);
    }
    layout->addWidget(text, 1);
    return row;
}

QWidget* StoreInvoiceDetail::_buildInfoCard() {
    QFrame* card = invoiceCard(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto* title = new QHBoxLayout;
    title->addWidget(invoiceLabel(QStringLiteral("اطلاعات فاکتور"), card, 1, true));
    title->addStretch(1);
    if (_turn > 0) {
        title->addWidget(invoiceChip(QStringLiteral("نوبت: ") + QString::number(_turn),
                                     QStringLiteral("accent"), card));
    }
    QString number = QStringLiteral("-");
    if (_invoice) {
        number = (_invoice->deviceCode.isEmpty() ? QString() : _invoice->deviceCode + "-") +
                 QString::number(_invoice->seqId);
    }
    auto* numberChip =
        invoiceChip(QStringLiteral("شماره فاکتور: ") + number, QStringLiteral("muted"), card);
    numberChip->setObjectName(QStringLiteral("invoiceNumberChip"));
    title->addWidget(numberChip);
    column->addLayout(title);
    column->addWidget(
        _buildInfoRow(QStringLiteral("calendar_today"), QStringLiteral("تاریخ"), _date));
    column->addWidget(
        _buildInfoRow(QStringLiteral("schedule"), QStringLiteral("ساعت"), _input.time));
    if (_turn > 0) {
        column->addWidget(_buildInfoRow(QStringLiteral("confirmation_number"),
                                        QStringLiteral("نوبت فاکتور"), QString::number(_turn)));
    }
    QString dbId = QStringLiteral("0");
    if (_input.isRegistered) {
        dbId = _invoice ? QString::number(_invoice->id) : QStringLiteral("-");
    }
    column->addWidget(
        _buildInfoRow(QStringLiteral("storage"), QStringLiteral("شناسه دیتابیس"), dbId));
    if (!_name.isEmpty() || !_userPhone.isEmpty() || !_address.isEmpty()) {
        auto* line = invoiceDivider(card);
        column->addWidget(line);
        auto* buyer = invoiceLabel(QStringLiteral("مشخصات خریدار"), card, 0, true);
        buyer->setObjectName(QStringLiteral("buyerHeading"));
        column->addWidget(buyer);
        if (!_name.isEmpty()) {
            column->addWidget(
                _buildInfoRow(QStringLiteral("person"), QStringLiteral("نام"), _name));
        }
        if (!_userPhone.isEmpty()) {
            column->addWidget(
                _buildInfoRow(QStringLiteral("phone"), QStringLiteral("تلفن"), _userPhone));
        }
        if (!_address.isEmpty()) {
            column->addWidget(
                _buildInfoRow(QStringLiteral("location_on"), QStringLiteral("آدرس"), _address, 3));
        }
    }
    return card;
}

QWidget* StoreInvoiceDetail::_buildPriceRow(const QString& labelText, qint64 amount,
                                            const QString& color, bool isDeduction, bool isTotal) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(invoiceLabel(labelText, row, isTotal ? 2 : 0, isTotal));
    layout->addStretch(1);
    auto* value = invoiceLabel(
        isDeduction ? moneytext::deduction(amount) + QStringLiteral(" تومان") : amountText(amount),
        row, isTotal ? 3 : 0, true);
    value->setObjectName(QStringLiteral("priceValue"));
    value->setProperty("rowLabel", labelText);
    const QString tone = isDeduction ? QStringLiteral("danger") : color;
    AppTheme::whenApplied(value, [value, tone](const ThemeColors& c) {
        QColor colour = c.bodyLarge;
        if (tone == QLatin1String("danger")) {
            colour = c.danger;
        } else if (tone == QLatin1String("success")) {
            colour = c.success;
        } else if (tone == QLatin1String("accent")) {
            colour = c.primary;
        }
        value->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colour)));
    });
    layout->addWidget(value);
    return row;
}

QWidget* StoreInvoiceDetail::_buildSummaryCard() {
    QFrame* card = invoiceCard(nullptr);
    card->setObjectName(QStringLiteral("invoiceCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->addWidget(invoiceLabel(QStringLiteral("خلاصه وضعیت مالی"), card, 1, true));
    column->addWidget(_buildPriceRow(QStringLiteral("جمع کل فاکتور"), _total));
    if (_input.off > 0) {
        column->addWidget(
            _buildPriceRow(QStringLiteral("تخفیف فروشگاه"), _input.off, QString(), true));
    }
    if (_clubOff > 0) {
        column->addWidget(
            _buildPriceRow(QStringLiteral("تخفیف قرعه کشی"), _clubOff, QString(), true));
    }
    if (_input.debtPricing) {
        column->addWidget(_buildPriceRow(QStringLiteral("مبلغ پرداخت شده"), _input.debt,
                                         QStringLiteral("success")));
    }
    auto* line = invoiceDivider(card);
    column->addWidget(line);
    column->addWidget(_buildPriceRow(QStringLiteral("مبلغ قابل پرداخت"), _payable,
                                     QStringLiteral("accent"), false, true));
    auto* words = invoiceLabel(numberToPersianWords(_payable) + QStringLiteral(" تومان"), card, -1);
    words->setObjectName(QStringLiteral("payableWords"));
    words->setWordWrap(true);
    words->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    column->addWidget(words);
    return card;
}

QWidget* StoreInvoiceDetail::_buildMainContent() {
    QFrame* card = invoiceCard(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto* title = new QHBoxLayout;
    title->addWidget(invoiceLabel(QStringLiteral("لیست محصولات فاکتور"), card, 1, true));
    title->addStretch(1);
    auto* count = invoiceChip(QStringLiteral("تعداد کل کالا: ") +
                                  invoicedetail::countText(_totalCount).remove(QLatin1Char(',')),
                              QStringLiteral("accent"), card);
    count->setObjectName(QStringLiteral("totalCountChip"));
    title->addWidget(count);
    column->addLayout(title);
    if (_orders.isEmpty()) {
        auto* none = invoiceLabel(QStringLiteral("محصولی در فاکتور ثبت نشده است"), card);
        none->setObjectName(QStringLiteral("noLines"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    } else {
        column->addWidget(_buildLinesTable());
    }
    if (!_form.isEmpty()) {
        column->addWidget(_buildPaymentForms());
    }
    column->addStretch(1);
    return card;
}

QWidget* StoreInvoiceDetail::_buildLinesTable() {
    auto* table = new QTableWidget(int(_orders.size()), 7);
    table->setObjectName(QStringLiteral("linesTable"));
    table->setLayoutDirection(Qt::RightToLeft);
    table->setHorizontalHeaderLabels({QStringLiteral("ردیف"), QStringLiteral("نام محصول"),
                                      QStringLiteral("تعداد"), QStringLiteral("فی (تومان)"),
                                      QStringLiteral("تخفیف"), QStringLiteral("قیمت تمام شده"),
                                      QStringLiteral("جمع (تومان)")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setMinimumWidth(kTableMinWidth);
    constexpr int kRowHeight = 44;
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setFrameShape(QFrame::NoFrame);
    new ColumnShares(table, 56, {3, 1, 2, 1, 2, 2});
    DB& db = DB::instance();
    for (int r = 0; r < _orders.size(); ++r) {
        const StoreOrder& order = _orders[r];
        const auto item = [&](int column, const QString& text) {
            auto* cell = new QTableWidgetItem(text);
            cell->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, column, cell);
            return cell;
        };
        item(0, QString::number(r + 1));
        item(1, order.name)->setForeground(Qt::transparent);
        auto* nameCell = new QWidget;
        auto* nameRow = new QHBoxLayout(nameCell);
        nameRow->setContentsMargins(6, 2, 6, 2);
        const std::optional<StoreProducts> product = ProductStore(db).getProductById(order.id);
        nameRow->addWidget(new ProductBadge(product ? product->image : QString(), 32, nameCell));
        auto* name = new QLabel(nameCell);
        name->setWordWrap(true);
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        name->setText(order.name);
        nameRow->addWidget(name, 1);
        table->setCellWidget(r, 1, nameCell);
        item(2, invoicedetail::countText(order.count));
        item(3, moneytext::groupDigits(order.price));
        auto* off = item(4, order.off < 1 ? QStringLiteral("-")
                                          : QString::number(order.off) + QStringLiteral(" %"));
        if (order.off >= 1) {
            off->setForeground(AppTheme::current().colors.danger);
        }
        item(5, moneytext::groupDigits(order.productionPrice));
        item(6, moneytext::groupDigits(invoicedetail::rowAmount(order)))
            ->setForeground(AppTheme::current().colors.success);
    }
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                          kRowHeight * int(_orders.size()) + 4);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("linesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(table);
    scroll->setFixedHeight(table->height() + scroll->horizontalScrollBar()->sizeHint().height() +
                           2);
    return scroll;
}

QWidget* StoreInvoiceDetail::_buildPaymentForms() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("paymentForms"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(invoiceLabel(QStringLiteral("فرم‌های پرداخت"), box, 1, true));
    auto* grid = new QGridLayout;
    int i = 0;
    for (const auto& [key, value] : _form) {
        QFrame* entry = invoiceCard(box);
        entry->setFixedWidth(250);
        auto* inner = new QVBoxLayout(entry);
        inner->addWidget(invoiceLabel(key, entry, 0, true));
        auto* v = invoiceLabel(value, entry);
        v->setObjectName(QStringLiteral("paymentFormValue"));
        inner->addWidget(v);
        grid->addWidget(entry, i / 3, i % 3);
        ++i;
    }
    column->addLayout(grid);
    return box;
}

QWidget* StoreInvoiceDetail::_buildActionCard() {
    QFrame* card = invoiceCard(nullptr);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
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

CustomModalBottomSheet* openStoreInvoiceDetail(QWidget* context, const InvoiceDetailInput& input,
                                               qreal heightShare,
                                               std::function<void(std::optional<QVariantMap>)> done,
                                               const InvoiceScreenServices& services) {
    auto* view = new StoreInvoiceDetail(input, services);
    return customModalBottomSheet(
        context, view,
        [done](const QVariant& result) {
            if (!done) {
                return;
            }
            if (result.typeId() == QMetaType::QVariantMap) {
                done(result.toMap());
            } else {
                done(std::nullopt);
            }
        },
        shareOf(context, heightShare));
}
