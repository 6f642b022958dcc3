/*
 * Runs the checkout sheet of one open order, from loading its lines to closing with a result. The
 * constructor builds the widgets, reads the customer and settings, subscribes to the server's
 * answers and leaves the loading of lines to the event loop. User input goes from a field or card
 * into _cart, then through calculateInvoice, which recomputes the totals and calls _refresh to
 * write the state back to the widgets. When the set of lines changes, _rebuildLines must come
 * before calculateInvoice, because the cards are tied to row numbers. Nothing in this code writes
 * the order or the stock to the database; requests leave through _send.
 */
#include "screens/invoice/table_orders/waiting_invoice_payment.h"

#include "screens/components/customer_profile_sheet.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "bus/bus_events.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "util/date_text.h"
#include "models/order_lines.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "screens/invoice/printing/print_factor.h"
#include "services/searched_barcode_state.h"
#include "services/server_answer_wait.h"
#include "components/lottery_confetti_dialog.h"
#include "screens/invoice/table_orders/order_card_pieces.h"
#include "screens/invoice/table_orders/order_customer_search.h"
#include "screens/invoice/table_orders/order_product_inputs.h"
#include "screens/invoice/table_orders/table_cart_line_card.h"
#include "screens/invoice/table_orders/waiting_checkout_edit.h"
#include "screens/invoice/table_orders/waiting_checkout_payment.h"
#include "screens/invoice/table_orders/waiting_checkout_print.h"
#include "screens/invoice/table_orders/waiting_payment_panel.h"
#include "services/card_reader.h"
#include "theme/app_theme.h"
#include "util/amount_bounds.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "util/ordered_json.h"
#include "components/number_entry.h"
#include "components/thousands_separator_input_formatter.h"
#include "services/cart.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

namespace {

using ordercard::card;
using ordercard::label;

}  // namespace

WaitingInvoicePayment::WaitingInvoicePayment(DB& db, const QVariantMap& orders,
                                             const QString& phone, const QString& address,
                                             bool isTableService, qint64 invoiceId,
                                             const TableOrderServices& services, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _orders(orders),
      _phoneArgument(phone),
      _address(address),
      _isTableService(isTableService),
      _invoiceId(invoiceId),
      _services(services.resolved(db)),
      _saleWait(new ServerAnswerWait(this)),
      _editWait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("WaitingInvoicePayment"));
    setLayoutDirection(Qt::RightToLeft);
    // The widgets come first: the bus handlers, the stock signal and _refresh all write to them
    // without a null check.
    _build();
    getData();
    setData();
    SafeBackgroundService& bus = _services.theBus();
    _subscriptions.push_back(bus.on(
        busevent::approvedAddMainProductSales, [this](const QVariantMap& d) { _onApproved(d); },
        this));
    _subscriptions.push_back(bus.on(
        busevent::wrongAddMainProductSales, [this](const QVariantMap& d) { _onRejected(d); },
        this));
    _subscriptions.push_back(bus.on(
        busevent::approveEditInvoiceOrder, [this](const QVariantMap& d) { _onEditApproved(d); },
        this));
    // A zero timer runs once control is back in the event loop, so the sheet can appear before the
    // products are looked up. Until then the cart is empty and _loaded is false.
    QTimer::singleShot(0, this, [this] { _loadInitialOrders(); });
    if (_services.products) {
        // The lines show the stock as it is stored now, a sale on another device included.
        connect(_services.products, &NotifierStoreProducts::changed, this, [this] {
            // Before loading there are no lines to update, and during a sale the lines keep the
            // stock they were checked against. Only the display is refreshed, as the totals are
            // not recomputed for a stock change.
            if (_loaded && !_isSubmitting) {
                _readStockNow();
                _refresh();
            }
        });
    }
    // "0" is how a caller says the order has no phone, so it must not appear in the field as if it
    // were one.
    if (!_phoneArgument.isEmpty() && _phoneArgument != QLatin1String("0")) {
        _customerField->setText(_phoneArgument);
    }
    _refresh();
}

WaitingInvoicePayment::~WaitingInvoicePayment() = default;

QString WaitingInvoicePayment::normalizePhone(const QString& text) {
    return SearchedBarcodeState::normalizePhone(text);
}

void WaitingInvoicePayment::chooseCustomer(const StoreUser& user) {
    // The credit is only looked up here. It becomes a discount in lotteryAnswered, after the
    // person has accepted it.
    const qint64 credit = CustomerStore(_db).getUserLotteryByPhone(user.phone);
    // Every choice starts afresh: nothing of a customer chosen before (an empty name or address,
    // a lottery discount accepted for them) may stay on this one's invoice.
    _userId = user.id;
    _userPhone = user.phone;
    _userName = user.name;
    _userAddress = user.address;
    _customerChosen = true;
    _cart.setClubOff(0);
    // Totals are recomputed without any club discount before the dialog opens, so the invoice is
    // already right if the dialog is dismissed.
    calculateInvoice();
    if (credit > 0) {
        // The dialog answers later, when the sheet may be gone. The credit is captured by value,
        // so the amount applied is the one that was offered.
        QPointer<WaitingInvoicePayment> self(this);
        LotteryConfettiDialog::open(this, credit,
                                    [self, credit](const std::optional<QVariantMap>& answer) {
                                        if (self) {
                                            self->lotteryAnswered(answer, credit);
                                        }
                                    });
    }
}

void WaitingInvoicePayment::lotteryAnswered(const std::optional<QVariantMap>& answer,
                                            qint64 credit) {
    if (!answer) {
        return;  // dismissed by a tap outside: the discount stays as it was
    }
    const QVariant approved = answer->value(QStringLiteral("approvedDiscount"));
    // Only a real boolean is an answer. A missing member gives an invalid variant and a text such
    // as "true" is not converted, so both leave the discount untouched.
    if (approved.typeId() != QMetaType::Bool) {
        qDebug() << "lottery answer without a yes or no, ignored:" << *answer;
        return;
    }
    if (approved.toBool()) {
        // The discount must be in the cart before calculateInvoice, or the totals on screen would
        // lack it until the next change.
        _cart.setClubOff(credit);
        calculateInvoice();
        _notify(MessageType::success, QStringLiteral("تخفیف قرعه کشی بعد از ثبت فاکتور صفر می شود"),
                2);
    } else {
        _cart.setClubOff(0);
        _notify(MessageType::error, QStringLiteral("تخفیف قرعه کشی در این فاکتور اعمال نمی گیرد"),
                2);
        calculateInvoice();
    }
}

void WaitingInvoicePayment::getData() {
    if (_phoneArgument != QLatin1String("0") && !_phoneArgument.isEmpty()) {
        // A phone unknown to the customer store leaves the customer unchosen: the fields stay
        // empty, the chip is hidden and the title keeps its general wording.
        if (const std::optional<StoreUser> user =
                CustomerStore(_db).getStoreUserByPhone(_phoneArgument)) {
            _loadedCustomerName = user->name;
            _userName = user->name;
            _userPhone = user->phone;
            _userAddress = user->address;
            _userId = user->id;
            _customerChosen = true;
        }
    }
    if (const std::optional<QVariantMap> row =
            TableOrderStore(_db).getWaitingInvoiceById(_invoiceId)) {
        // The address stored with the order is kept apart from the customer's own, so choosing
        // another customer does not alter it. It stays empty when the order is not in the store.
        _orderAddress = row->value(QStringLiteral("address")).toString();
    }
}

void WaitingInvoicePayment::setData() {
    // With no setting stored, the SMS stays off.
    _activeSMS = SettingsStore(_db).getSendSMS().value_or(false);
}

void WaitingInvoicePayment::_loadInitialOrders() {
    if (_loaded) {
        return;
    }
    // Set before the empty check, so an order without lines also counts as loaded and later stock
    // changes are followed. It also keeps a second call from replacing lines the person has
    // edited.
    _loaded = true;
    if (_orders.isEmpty()) {
        return;
    }
    QList<StoreProducts> lines;
    for (const QVariantMap& entry : orderlines::orderedLines(_orders)) {
        // An entry without a product id, or with id 0, cannot be tied to a product and is left out
        // of the cart.
        const qint64 productId = orderlines::productIdOf(entry).value_or(0);
        if (productId == 0) {
            continue;
        }
        // An unreadable count becomes 0 and the line is kept, so the person sees it and can
        // correct or delete it.
        const double quantity = orderlines::countOf(entry).value_or(0.0);
        StoreProducts line;
        // The products held in memory are asked first and the database second. A product found in
        // neither is skipped, so the cart can hold fewer lines than the order. The pointer belongs
        // to the provider, so its fields are copied into the line at once.
        const StoreProducts* held =
            _services.products ? _services.products->findProduct(productId) : nullptr;
        if (held) {
            line = StoreProducts(held->id, held->name, held->count, held->unit, held->expired,
                                 held->price, held->pastPrice, held->off, held->productionPrice,
                                 held->pastProductionPrice, held->finalPrice, held->saleCount,
                                 held->kID, held->image);
            // A relative image path gets the site's base in front, less one trailing slash:
            // "host/" and "/a.png" give "host/a.png". An empty path stays empty, as it would
            // otherwise turn into the bare base address.
            if (!line.image.isEmpty() && !line.image.startsWith(QLatin1String("http"))) {
                QString base = constants::siteAPI();
                if (base.endsWith(QLatin1Char('/'))) {
                    base.chop(1);
                }
                line.image = base + line.image;
            }
        } else if (const std::optional<StoreProducts> stored =
                       ProductStore(_db).getProductById(productId)) {
            line = *stored;
        } else {
            continue;
        }
        // The line opens at the ordered quantity, whatever sale count the product itself carried.
        line.pSaleCount = quantity;
        // What this order reserved of the product is the line's own, never the product's.
        line.saleCount = quantity;
        line.addedCount = orderlines::intFieldOf(entry, QStringLiteral("addedCount"));
        line.isNew = orderlines::intFieldOf(entry, QStringLiteral("isNew"));
        // Keeps the stock as it was at loading beside the count, which later stock reads may
        // change.
        line.pCount = line.count;
        line.finalPrice = double(money::lineGross(line.price, quantity));
        line.quantityText = TableCart::quantityFieldText(line);
        lines.append(line);
    }
    // The lines are replaced as a whole, then the cards are made for them, and only then are the
    // totals computed, because calculateInvoice ends by refreshing those cards.
    _cart.lines() = lines;
    _rebuildLines();
    calculateInvoice();
}

// The common end of every change to the cart. The setting is read anew each time, so a change made
// elsewhere takes effect at the next edit; with none stored, previous prices are used. It must
// reach the cart before the cart calculates.
void WaitingInvoicePayment::calculateInvoice() {
    _cart.setUsePastPrice(SettingsStore(_db).getPastPrice().value_or(true));
    _cart.calculateInvoice();
    _refresh();
}

// ---- Lines ----

void WaitingInvoicePayment::plus(int row) {
    // One more past the stock or the most a line holds is held, and said at once.
    if (const Cart::Entry entry = _cart.plus(row); entry.held) {
        _notify(MessageType::error, *entry.held, 3);
    }
    calculateInvoice();
}

// Unlike plus, this step says nothing to the person; the refreshed card is the only feedback.
void WaitingInvoicePayment::minus(int row) {
    _cart.minus(row);
    calculateInvoice();
}

void WaitingInvoicePayment::typed(int row, const QString& text) {
    // Counted as the stock or refused, the line is held by the cart until the next entry.
    _cart.typed(row, text);
    calculateInvoice();
}

void WaitingInvoicePayment::togglePastPrice(int row) {
    _cart.togglePastPrice(row);
    calculateInvoice();
}

void WaitingInvoicePayment::askDeleteLine(int row) {
    // A row outside the cart is ignored, since the id is read from the line just below.
    if (row < 0 || row >= _cart.lines().size()) {
        return;
    }
    // The product's id is kept and not its row: other lines may be added or removed while the
    // question is open, and the row could then point at a different line.
    const qint64 productId = _cart.lines().at(row).id;
    auto* confirm = new QWidget;
    confirm->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(confirm);
    layout->addWidget(label(QStringLiteral("از حذف این سفارش مطمین هستید؟"), confirm));
    auto* button = new QPushButton(QStringLiteral("تایید و حذف سفارش"), confirm);
    button->setObjectName(QStringLiteral("confirmDeleteLine"));
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, confirm,
            [confirm] { closeTableSheet(confirm, QStringLiteral("delete")); });
    QPointer<WaitingInvoicePayment> self(this);
    _services.openSheet(this, confirm, 0.25, [self, productId](const QVariant& result) {
        // Only the confirming button closes the question with "delete"; any other way of closing
        // it leaves the line in place.
        if (self && result.toString() == QLatin1String("delete")) {
            self->deleteLineNow(productId);
        }
    });
}

void WaitingInvoicePayment::deleteLineNow(qint64 productId) {
    // The stock this order reserved comes back through the server's echo of the sale or of the
    // edit, alike on every device; nothing is written here.
    _cart.removeProduct(productId);
    // Rows after the deleted one have moved up by one, so the cards are made again instead of only
    // refreshed.
    _rebuildLines();
    calculateInvoice();
}

// ---- Buttons ----

// ---- Answers ----

bool WaitingInvoicePayment::_showHeldEntry() {
    const std::optional<TableCart::HeldEntry> held = _cart.heldEntry();
    if (!held) {
        return false;
    }
    // A held line is answered at its own card. With no such card, for instance row 3 when there
    // are three cards (0 to 2), the message goes to the discount field if the hold is the
    // discount's, else to the cash field.
    QLineEdit* field = held->row >= 0 && held->row < _cards.size()
                           ? _cards.at(held->row)->quantityField()
                           : (held->off ? _offField : _cashField);
    NumberEntry::say(field, held->message);
    return true;
}

bool WaitingInvoicePayment::_readStockNow() {
    // The ok flag travels with the count so that a failed read can be told from a stock of 0.
    return _cart.takeStockNow(
        [&db = _db](qint64 id, bool* ok) { return ProductStore(db).getProductCount(id, ok); });
}

bool WaitingInvoicePayment::_withinStockNow() {
    // The table-order door: the stock and this order's reservation as stored now, for the sale,
    // the card reader and the edit alike; the lines show what it read.
    const TableOrderStore::LinesTake take = _cart.checkStockNow(_db, _invoiceId);
    // Refreshed before the outcome is judged, so a refused person already sees the figures behind
    // the refusal.
    _refresh();
    // A failed read refuses too: without a known stock nothing shows that the lines fit. It is
    // tested first so that the person gets the right reason.
    if (!take.read) {
        _notify(MessageType::error, cartmessage::stockUnread(), 3);
        return false;
    }
    if (!take.fits()) {
        _notify(MessageType::error, cartmessage::aboveStock(), 3);
        return false;
    }
    return true;
}

void WaitingInvoicePayment::_notify(MessageType type, const QString& text, int seconds) {
    showGlassMessage(this, seconds, text, type);
}

void WaitingInvoicePayment::_send(const QString& message, bool withDevice) {
    QVariantMap payload{{"message", message}};
    // The device id goes beside the message in the bus payload; the message text itself is passed
    // on unchanged.
    if (withDevice) {
        payload.insert(QStringLiteral("deviceId"), constants::deviceId());
    }
    _services.theBus().invoke(busevent::sendMessage, payload);
}

void WaitingInvoicePayment::_close(const QVariant& result) {
    // Closing happens once. The flag is set before the signal, so a listener that leads back here
    // finds the sheet closed and no second result is sent.
    if (_closed) {
        return;
    }
    _closed = true;
    // The subscriptions go before anyone hears of the closing, so answers arriving afterwards are
    // not handled by a sheet that is on its way out.
    _subscriptions.clear();
    emit finished(result);
    closeTableSheet(this, result);
}

// ---- Screen ----

void WaitingInvoicePayment::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(8);
    _title = label(QString(), this, "checkoutTitle");
    outer->addWidget(_title);
    // The callback follows a change the product inputs made to the cart. It reaches widgets
    // created further down, so it must not run before _build has finished.
    _inputs = new OrderProductInputs(_db, OrderSheet::Checkout, _cart, _services, this, [this] {
        _rebuildLines();
        calculateInvoice();
    });
    outer->addWidget(_inputs);

    // Only the lines, the customer and the payment scroll. The title, the product inputs and the
    // buttons are laid outside this area and stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("اقلام سبد فروش (") +
                                constants::user().status.value_or(QString()) + QStringLiteral(")"),
                            content, "cardTitle"),
                      1);
    _cartCount = label(QString(), content, "countChip");
    header->addWidget(_cartCount);
    column->addLayout(header);

    _linesBox = new QWidget(content);
    _linesLayout = new QVBoxLayout(_linesBox);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(8);
    column->addWidget(_linesBox);
    _emptyCart = label(
        QStringLiteral("سبد خرید شما در حال حاضر خالی است") + u'\n' +
            QStringLiteral(
                "با اسکن بارکد، جستجو یا انتخاب از کاتالوگ بالا، محصولات را به فاکتور اضافه کنید."),
        content, "emptyCart");
    _emptyCart->setAlignment(Qt::AlignCenter);
    column->addWidget(_emptyCart);

    QFrame* customer =
        card(content, QStringLiteral("انتخاب مشتری فاکتور"), QStringLiteral("checkoutCard"));
    _customerField = new QLineEdit(customer);
    _customerField->setObjectName(QStringLiteral("customerField"));
    _customerField->setPlaceholderText(QStringLiteral("شماره تلفن یا نام مشتری را جستجو کنید..."));
    customer->layout()->addWidget(_customerField);
    // The search works on the field made above and hands its pick to chooseCustomer, the same
    // entry a test or caller can use.
    _customerSearch = new OrderCustomerSearch(
        _db, OrderSheet::Checkout, _customerField,
        [this](const StoreUser& user) { chooseCustomer(user); }, this);
    _customerChip = new QWidget(customer);
    auto* chipRow = new QHBoxLayout(_customerChip);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // The chosen customer's profile; what it hands back does not change this sale.
    auto* profile = new QPushButton(QStringLiteral("پروفایل مشتری"), _customerChip);
    profile->setObjectName(QStringLiteral("customerProfile"));
    profile->setProperty("variant", QStringLiteral("outlined"));
    // The customer's fields are read at the click, so the profile is that of the customer chosen
    // then, not of the one known when the button was made.
    connect(profile, &QPushButton::clicked, this, [this] {
        openCustomerProfileSheet(_db, this, _userName, _userPhone, _userAddress, _userId);
    });
    _customerChipText = label(QString(), _customerChip, "customerChip");
    chipRow->addWidget(profile);
    chipRow->addWidget(_customerChipText, 1);
    customer->layout()->addWidget(_customerChip);
    column->addWidget(customer);

    // An order served at a table has no delivery address to show, so the panel is given an empty
    // one.
    _payment = new WaitingPaymentPanel(_isTableService ? QString() : _address, content);
    // These fields are parts of the panel; the pointers kept here are shortcuts for the handlers
    // and for _showHeldEntry.
    _offField = _payment->offField();
    _credit = _payment->creditSwitch();
    _cashField = _payment->cashField();
    column->addWidget(_payment);
    column->addStretch(1);

    auto* bar = new QHBoxLayout;
    _submitButton = new QPushButton(QStringLiteral("ثبت نهایی"), this);
    _submitButton->setObjectName(QStringLiteral("submitButton"));
    _editButton = new QPushButton(QStringLiteral("ویرایش"), this);
    _editButton->setObjectName(QStringLiteral("editButton"));
    _posButton = new QPushButton(QStringLiteral("کارتخوان"), this);
    _posButton->setObjectName(QStringLiteral("posButton"));
    for (QPushButton* button : {_submitButton, _editButton, _posButton}) {
        button->setMinimumHeight(44);
        bar->addWidget(button, 1);
    }
    outer->addLayout(bar);

    connect(_submitButton, &QPushButton::clicked, this, &WaitingInvoicePayment::finalSubmit);
    connect(_editButton, &QPushButton::clicked, this, &WaitingInvoicePayment::editOrder);
    connect(_posButton, &QPushButton::clicked, this, &WaitingInvoicePayment::cardReader);
    // textChanged also fires when code sets the text, so the cart follows the discount field
    // however it was changed.
    connect(_offField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The cart's own text is passed as the one to restore. Returning here leaves the cart and
        // its totals as they were before the refused entry.
        if (_refusedBeyondBound(_offField, text, _cart.offText())) {
            return;
        }
        _cart.setOffText(text);
        calculateInvoice();
    });
    connect(_credit, &QCheckBox::toggled, this, [this](bool on) {
        // An explanation of the switch, not a failure.
        _notify(
            MessageType::info,
            on ? QStringLiteral(
                     "در این حالت بخشی از هزینه فاکتور یا کل آن به صورت نسیه پرداخت می شود")
               : QStringLiteral("در این حالت هزینه فاکتور به صورت نقدی توسط خریدار پرداخت می گردد"),
            3);
        _cart.setHasDept(on);
        calculateInvoice();
    });
    // The discount's and the cash part's holds are the cart's, as the lines' are.
    connect(NumberEntry::of(_offField), &NumberEntry::holdChanged, this,
            [this](const std::optional<QString>& message) { _cart.setOffHold(message); });
    connect(NumberEntry::of(_cashField), &NumberEntry::holdChanged, this,
            [this](const std::optional<QString>& message) { _cart.setCashHold(message); });
    // textEdited fires for the person's edits only, so amounts written into this field by code do
    // not come back as if they had been typed.
    connect(_cashField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_refusedBeyondBound(_cashField, text, _cart.cashText())) {
            return;
        }
        // The cart refuses a cash part above the total. With a total of 50000, typing 60000 brings
        // the message and a 0 in the field.
        if (!_cart.setCashText(text)) {
            _notify(MessageType::error, cartmessage::cashFieldAboveTotal(), 2);
            // The 0 shown is not what was typed: no sale until the next edit of the field.
            NumberEntry::replace(_cashField, QStringLiteral("0"),
                                 cartmessage::cashFieldAboveTotal());
        }
        // Reached after a refusal as well, so the panel shows totals that match what the cart now
        // holds.
        calculateInvoice();
    });

    // The sheet's style is built from the theme's colours each time this runs. The selectors match
    // the object names given in this method, so renaming a widget silently drops its style. The
    // arguments fill %1 to %6 in order, and a repeated number takes the same colour.
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        setStyleSheet(
            QStringLiteral(
                "#checkoutCard { background: %1; border: 1px solid %2; border-radius: 12px; }"
                "#cardTitle, #checkoutTitle { font-weight: bold; color: %3; }"
                "#checkoutTitle { font-size: 17px; }"
                "#countChip { background: %4; color: %5; border-radius: 8px; padding: 2px 8px; }"
                "#sumPayable, #sumPrice { font-weight: bold; color: %4; }"
                "#emptyCart { color: %6; padding: 24px; }"
                "#submitButton { background: %4; color: %5; border-radius: 10px; }"
                "#submitButton:disabled { background: %6; }")
                .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.title),
                     cssColor(c.primary), cssColor(c.onPrimary), cssColor(c.bodyMedium)));
    });
}

// The caller must stop on true and leave the cart alone: the refused text is over the bound and
// the field has already been set back.
bool WaitingInvoicePayment::_refusedBeyondBound(QLineEdit* field, const QString& text,
                                                const QString& kept) {
    if (!ThousandsSeparatorInputFormatter::isBeyondBound(text)) {
        return false;
    }
    // A slip or a wrong paste: the field keeps the amount it had.
    _notify(MessageType::error, amountbounds::tomanBeyondMessage(), 3);
    // The message goes along with the restored amount, so the field carries the reason beside it
    // after the passing notice is gone.
    NumberEntry::replace(field, kept, amountbounds::tomanBeyondMessage());
    return true;
}

void WaitingInvoicePayment::_rebuildLines() {
    // Deleting a widget also takes it out of its layout, so only the list needs clearing. The
    // cards are deleted at once, so no pointer to one may be kept across this call.
    qDeleteAll(_cards);
    _cards.clear();
    for (int row = 0; row < _cart.lines().size(); ++row) {
        // Each card gets its row here and reports it with its signals. Any insertion, removal or
        // reordering of lines therefore needs new cards; a changed quantity or price needs only a
        // refresh.
        auto* lineCard = new TableCartLineCard(_cart, CartRules::Checkout, row, _linesBox);
        connect(lineCard, &TableCartLineCard::plusClicked, this, &WaitingInvoicePayment::plus);
        connect(lineCard, &TableCartLineCard::minusClicked, this, &WaitingInvoicePayment::minus);
        connect(lineCard, &TableCartLineCard::quantityTyped, this, &WaitingInvoicePayment::typed);
        connect(lineCard, &TableCartLineCard::pastPriceClicked, this,
                &WaitingInvoicePayment::togglePastPrice);
        connect(lineCard, &TableCartLineCard::deleteClicked, this,
                &WaitingInvoicePayment::askDeleteLine);
        connect(lineCard, &TableCartLineCard::quantityHoldChanged, this,
                [this](int row, const std::optional<QString>& message) {
                    // The card's hold is recorded in the cart, where _showHeldEntry later looks
                    // for it.
                    _cart.setQuantityHold(row, message);
                });
        _linesLayout->addWidget(lineCard);
        _cards.append(lineCard);
    }
}

// Writes the current state to the widgets and computes nothing, so it may be called at any time
// after _build. Callers that changed an amount need calculateInvoice instead.
void WaitingInvoicePayment::_refresh() {
    // The title names the customer the order was opened for and stays so when another is chosen;
    // the chip below shows the current choice.
    _title->setText(_loadedCustomerName.isEmpty() ? QStringLiteral("ثبت فاکتور منتظر")
                                                  : _loadedCustomerName);
    _cartCount->setText(QString::number(_cart.lines().size()) + QStringLiteral(" کالا"));
    _emptyCart->setVisible(_cart.lines().isEmpty());
    // Each card reads its line by row, so the cards must match the cart's lines by the time this
    // runs.
    for (TableCartLineCard* lineCard : std::as_const(_cards)) {
        lineCard->refresh();
    }
    _customerChip->setVisible(_customerChosen);
    _customerChipText->setText(_userPhone + QStringLiteral(" - ") +
                               (_userName.isEmpty() ? QStringLiteral("بدون نام") : _userName) +
                               QStringLiteral(" ✓"));
    _payment->refresh(_cart, _orderAddress);
    _submitButton->setText(_isSubmitting ? QStringLiteral("…") : QStringLiteral("ثبت نهایی"));
    // Each button is disabled only by its own request, so a repeated click cannot send the same
    // one twice while its answer is awaited.
    _submitButton->setEnabled(!_isSubmitting);
    _editButton->setText(_isEditing ? QStringLiteral("…") : QStringLiteral("ویرایش"));
    _editButton->setEnabled(!_isEditing);
}
