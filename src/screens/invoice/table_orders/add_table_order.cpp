/*
 * Builds the form for a new open order and carries it from picked products to the sent message.
 * The cart holds the lines; catalogue taps, the product inputs and the line cards lead to changes
 * in it, after which _refresh copies its figures into the labels. submit() checks the form step by
 * step, sends one JSON message over the bus and starts a wait, and _onAdded closes the sheet when
 * the matching echo arrives. _build has to run before the loads and refreshes, since they use the
 * widgets it makes.
 */
#include "screens/invoice/table_orders/add_table_order.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "bus/bus_events.h"
#include "components/number_entry.h"
#include "components/help_icon_widget.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "models/order_lines.h"
#include "providers/invoice_state.h"
#include "services/server_answer_wait.h"
#include "screens/invoice/table_orders/add_table_order_catalogue.h"
#include "screens/invoice/table_orders/order_card_pieces.h"
#include "screens/invoice/table_orders/order_customer_search.h"
#include "screens/invoice/table_orders/order_product_inputs.h"
#include "screens/invoice/table_orders/table_cart_line_card.h"
#include "theme/app_theme.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "util/ordered_json.h"
#include "db/product_store.h"
#include "db/settings_store.h"

namespace {

// The account's status is compared with these as whole strings, so another spelling or an extra
// space gives the form without tables.
const QStringList& tableServiceKinds() {
    static const QStringList kinds = {QStringLiteral("رستوران"), QStringLiteral("هتل"),
                                      QStringLiteral("کافه"), QStringLiteral("فست فود")};
    return kinds;
}

using ordercard::label;

// The cards share one object name, so the single #orderCard rule in _build() styles them together.
QFrame* card(QWidget* parent, const QString& title) {
    return ordercard::card(parent, title, QStringLiteral("orderCard"));
}

}  // namespace

bool AddStoreNewInvoice::isTableServiceKind(const QString& status) {
    return tableServiceKinds().contains(status);
}

AddStoreNewInvoice::AddStoreNewInvoice(DB& db, const TableOrderServices& services, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _services(services.resolved(db)),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("AddStoreNewInvoice"));
    setLayoutDirection(Qt::RightToLeft);
    // Set before _build(), which shows or hides the table card by it. A missing status becomes an
    // empty string, which is no table service kind.
    _isTableService = isTableServiceKind(constants::user().status.value_or(QString()));
    _build();
    // The pane's constructor loads nothing; these calls fill its category strip and its first page
    // of products.
    _catalogue->_loadCategories();
    _catalogue->_loadProducts();
    if (_isTableService) {
        getData();
    }
    setData();
    _subscriptions.push_back(_services.theBus().on(
        busevent::approveAddNewWaitingInvoice, [this](const QVariantMap& d) { _onAdded(d); },
        this));
    // An edit of some open order is never this sheet's echo: it does not listen for one.
    calculateInvoice();
}

AddStoreNewInvoice::~AddStoreNewInvoice() = default;

// The answer may come when the sheet has already gone, so the callback holds a QPointer and leaves
// before it touches a member.
void AddStoreNewInvoice::getData() {
    const userModel& account = constants::user();
    QPointer<AddStoreNewInvoice> self(this);
    _services.post(
        QStringLiteral("apis/get-store-table"),
        {{QStringLiteral("code"), account.userCode}, {QStringLiteral("phone"), account.userName}},
        this, [self](const HttpAnswer& answer) {
            if (!self || !answer.ok) {
                return;  // no answer: the table list stays empty
            }
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            const QJsonValue logout = answer.json.value(QStringLiteral("logout"));
            // Both flags must be real JSON booleans. Without this test toBool() would read a
            // missing "check" as false, and the person would see the server error message for a
            // malformed answer.
            if (!check.isBool() || !logout.isBool()) {
                return;
            }
            if (check.toBool() && !logout.toBool()) {
                for (const QJsonValue& table :
                     answer.json.value(QStringLiteral("allTable")).toArray()) {
                    const QJsonValue code = table.toObject().value(QStringLiteral("code"));
                    // A code sent as the number 12 is kept as the text "12", so tables are
                    // compared as strings from here on.
                    self->_tables.append(
                        {code.isString() ? code.toString() : QString::number(code.toDouble()),
                         false});
                }
                self->_rebuildTables();
            } else {
                self->_notify(
                    MessageType::error,
                    QStringLiteral("خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید. ") +
                        answer.json.value(QStringLiteral("message")).toString(),
                    4);
            }
        });
}

void AddStoreNewInvoice::setData() {
    _cart.setUsePastPrice(SettingsStore(_db).getPastPrice().value_or(true));
}

// The cart works out its totals first, because _refresh() only reads them. plus(), minus() and
// typed() call _refresh() alone and so count on the cart to keep its totals up to date.
void AddStoreNewInvoice::calculateInvoice() {
    _cart.calculateInvoice();
    _refresh();
}

// The product is looked up among the catalogue pages loaded so far; an id that is not there
// changes nothing, even if the cart holds it.
void AddStoreNewInvoice::_toggleSelection(qint64 productId) {
    const QList<StoreProducts>& page = _catalogue->catalogProducts();
    const auto found = std::find_if(page.cbegin(), page.cend(),
                                    [&](const StoreProducts& p) { return p.id == productId; });
    if (found == page.cend()) {
        return;
    }
    if (_cart.containsProduct(productId)) {
        _cart.removeProduct(productId);
        _selectedProductIds.remove(productId);
    } else {
        StoreProducts line = *found;
        // pCount is the stock left beside this line. A piece product with a stock of 5 starts with
        // pCount 4, one sold and the text "1"; a weighed one with a stock of 2.5 keeps pCount 2.5,
        // with nothing sold until an amount is entered.
        const bool weighed = TableCart::isWeighed(line);
        line.pCount = weighed ? line.count : line.count - 1;
        line.pSaleCount = weighed ? 0.0 : 1.0;
        line.quantityText = weighed ? QStringLiteral("0.0") : QStringLiteral("1");
        line.saleCount = 0;
        _cart.lines().append(line);
        _selectedProductIds.insert(productId);
    }
    // Cards are made for a row number, so they are rebuilt before calculateInvoice() refreshes
    // them; otherwise a card could refresh for a row that has just gone.
    _rebuildLines();
    calculateInvoice();
}

void AddStoreNewInvoice::plus(int row) {
    // One more past the stock or the most a line holds is held, and said at once.
    if (const Cart::Entry entry = _cart.plus(row); entry.held) {
        _notify(MessageType::error, *entry.held, 3);
    }
    _refresh();
}

void AddStoreNewInvoice::minus(int row) {
    _cart.minus(row);
    _refresh();
}

void AddStoreNewInvoice::typed(int row, const QString& text) {
    _cart.typed(row, text);
    _refresh();
}

void AddStoreNewInvoice::togglePastPrice(int row) {
    _cart.togglePastPrice(row);
    _refresh();
}

// A row outside the cart is ignored. The id is read before the removal, as the row no longer
// stands for this line afterwards, and it leaves _selectedProductIds too, or the catalogue would
// go on marking its tile.
void AddStoreNewInvoice::deleteLine(int row) {
    if (row < 0 || row >= _cart.lines().size()) {
        return;
    }
    const qint64 productId = _cart.lines().at(row).id;
    _cart.removeProduct(productId);
    _selectedProductIds.remove(productId);
    _rebuildLines();
    calculateInvoice();
}

// Each flag is set by comparison, so choosing "7" drops an earlier "4" in the same pass. A code
// that is not in the list leaves no table chosen, which submit() reads as "0".
void AddStoreNewInvoice::selectTable(const QString& code) {
    for (TablesModel& table : _tables) {
        table.selected = table.code == code;
    }
    _rebuildTables();
}

// The first check that fails shows its message and ends the attempt: held count, empty cart, empty
// line, stock, link, phone length, then table and open orders. Nothing is sent and _isLoading
// stays false until they have passed, so the person can correct the form and tap again.
void AddStoreNewInvoice::submit() {
    if (_isLoading) {
        return;  // the order is on its way; a second tap would place it twice
    }
    // A held count shows a figure the person did not mean; the cart says which, whatever
    // became of the cards since.
    if (const std::optional<TableCart::HeldEntry> held = _cart.heldEntry()) {
        if (held->row >= 0 && held->row < _cards.size()) {
            NumberEntry::say(_cards.at(held->row)->quantityField(), held->message);
        } else {
            _notify(MessageType::error, held->message, 3);
        }
        return;
    }
    try {
        if (_cart.lines().isEmpty()) {
            _notify(MessageType::error, QStringLiteral("محصولی در سبد فروش ثبت نشده است"), 4);
            return;
        }
        // "0" means no table chosen. A store that serves tables is stopped on it below; another
        // store sends it as it is.
        QString table = QStringLiteral("0");
        for (const TablesModel& candidate : std::as_const(_tables)) {
            if (candidate.selected.value_or(false)) {
                table = candidate.code;
            }
        }
        const QString phone = _phoneField->text();
        const QList<WaitingInvoice> open =
            _services.invoices ? _services.invoices->invoices() : QList<WaitingInvoice>{};
        // Both flags are worked out for either kind of store, but each counts only in its own
        // check below. Without an invoice source the list is empty and both are false.
        const bool tableTaken = std::any_of(open.cbegin(), open.cend(), [&](const auto& order) {
            return order.tableNumber == table;
        });
        const bool phoneTaken = std::any_of(
            open.cbegin(), open.cend(), [&](const auto& order) { return order.number == phone; });
        if (_cart.hasEmptyLine()) {
            _notify(MessageType::error, QStringLiteral("محصولات وارد شده باید حداقل یک عدد باشد"),
                    4);
            return;
        }
        // The order takes its lines from the stock as stored now (a sale made meanwhile on
        // another device counts): never more than there is, through the table orders' door. The
        // lines then show that stock, whether the order goes or not.
        const TableOrderStore::LinesTake take = _cart.checkStockNow(_db, 0);
        _rebuildLines();
        if (!take.read) {
            _notify(MessageType::error, cartmessage::stockUnread(), 4);
            return;
        }
        if (!take.fits()) {
            _notify(MessageType::error, cartmessage::aboveStock(), 4);
            return;
        }
        // A message sent with the link down is lost: refused at once, as the checkout does
        // (before the table's checks: with the link down the table list may not have come).
        if (!_services.online()) {
            _notify(MessageType::error, ServerAnswerWait::linkDownText(),
                    ServerAnswerWait::kLinkDownSeconds);
            return;
        }
        if (!phone.isEmpty() && phone.size() != 11) {
            _notify(MessageType::error, QStringLiteral("شماره تلفن باید 11 رقم باشد"), 4);
            return;
        }
        if (_isTableService && table == QLatin1String("0")) {
            _notify(MessageType::error, QStringLiteral("شماره میز را وارد کنید"), 4);
            return;
        }
        if (_isTableService && tableTaken) {
            _notify(MessageType::error,
                    QStringLiteral("برای میز شماره ") + table +
                        QStringLiteral(" یک سفارش باز وجود دارد."),
                    4);
            return;
        }
        // Only a store without tables is held to one open order per phone. The phone must be
        // non-empty here, since an empty one would equal the number of any open order that has no
        // phone.
        if (!_isTableService && !phone.isEmpty() && phoneTaken) {
            _notify(MessageType::error, QStringLiteral("برای این مشتری یک سفارش باز وجود دارد."),
                    4);
            return;
        }
        QList<orderlines::NewLine> lines;
        for (const StoreProducts& line : _cart.lines()) {
            lines.append({line.id, line.pSaleCount, line.activePastPrice});
        }
        // The values are handed over as JSON text already: plain strings pass through
        // jsonValueText(), while allOrders is the text built from the lines and must not be quoted
        // again.
        _lastMessage = orderedJsonObjectOfTexts({
            {QStringLiteral("type"), jsonValueText(QStringLiteral("addNewWaitingInvoice"))},
            {QStringLiteral("allOrders"), orderlines::newOrderLinesText(lines)},
            {QStringLiteral("number"), jsonValueText(phone)},
            {QStringLiteral("deviceId"), jsonValueText(constants::deviceId())},
            {QStringLiteral("tableName"), jsonValueText(table)},
        });
        // The echo is compared with these copies, not with the form, because the phone and the
        // table can still be changed during the wait. They are set before the message goes out, so
        // an early echo finds them.
        _sentTable = table;
        _sentNumber = phone;
        _isLoading = true;
        _refresh();
        // Started before the send, so the wait is already running when an echo comes. A time-out
        // only frees the button and tells the person; the sheet stays open, and _onAdded() still
        // accepts a late echo.
        _wait->start([this] {
            _isLoading = false;
            _refresh();
            _notify(MessageType::error, ServerAnswerWait::timedOutText(),
                    ServerAnswerWait::kTimedOutSeconds);
        });
        _services.theBus().invoke(busevent::sendMessage,
                                  {{"message", _lastMessage}, {"deviceId", constants::deviceId()}});
    } catch (const std::exception& error) {
        // Whichever step threw, the wait is ended and _isLoading cleared; if it stayed true,
        // submit() would return at its first line from then on.
        qWarning() << "New order failed:" << error.what();
        _wait->end();
        _isLoading = false;
        _refresh();
        _notify(MessageType::error,
                QStringLiteral("خطای نامشخص رخ داد لطفا با پشتیبان سولوانتا تماس بگیرید"), 4);
    }
}

// With "4" and an empty phone sent, an echo for table "4" and an empty number closes the sheet,
// and one for table "5" is passed over. An echo without a tableNumber key is taken as ours with no
// comparison.
void AddStoreNewInvoice::_onAdded(const QVariantMap& data) {
    // An echo after the time-out is still this order's: it was placed after all.
    if (_closed || (!_isLoading && !_wait->timedOut())) {
        return;
    }
    // The echo names the order's table and number: another order of this device is not ours.
    if (data.contains(QStringLiteral("tableNumber")) &&
        (data.value(QStringLiteral("tableNumber")).toString() != _sentTable ||
         data.value(QStringLiteral("number")).toString() != _sentNumber)) {
        return;
    }
    _wait->end();
    _isLoading = false;
    _close(QVariant());
}

void AddStoreNewInvoice::_notify(MessageType type, const QString& text, int seconds) {
    showGlassMessage(this, seconds, text, type);
}

// Does its work once. The flag is set before the signal, so a slot that leads back here returns at
// once, and finished goes out before the sheet around this widget is closed.
void AddStoreNewInvoice::_close(const QVariant& result) {
    if (_closed) {
        return;
    }
    _closed = true;
    _subscriptions.clear();
    emit finished(result);
    closeTableSheet(this, result);
}

// ---- Screen ----

void AddStoreNewInvoice::_build() {
    // The form and the catalogue share the width 3 to 2. The submit button is added to the outer
    // layout, outside the scroll area, so it stays in view while the form scrolls.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(QStringLiteral("افزودن سفارش موقت"), this, "sheetTitle"), 1);
    titleRow->addWidget(new HelpIconWidget(
        constants::siteAPI() + QStringLiteral("media/help/addWaitingInvoice.mp4"),
        QStringLiteral("افزودن سفارش موقت"), this));
    outer->addLayout(titleRow);

    auto* body = new QHBoxLayout;
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setSpacing(10);
    scroll->setWidget(form);
    body->addWidget(scroll, 3);
    // The cart is asked as well as the set, because the set follows only catalogue taps and
    // deletions; a line added through the product inputs would otherwise leave its tile unmarked.
    _catalogue = new OrderCataloguePane(
        _db,
        [this](qint64 id) { return _cart.containsProduct(id) || _selectedProductIds.contains(id); },
        this);
    connect(_catalogue, &OrderCataloguePane::productTapped, this,
            &AddStoreNewInvoice::_toggleSelection);
    body->addWidget(_catalogue, 2);
    outer->addLayout(body, 1);

    // The inputs work on this sheet's own cart. Their callback gives the changed lines new cards
    // before the totals are shown.
    _inputs = new OrderProductInputs(
        _db, OrderSheet::NewOrder, _cart, _services, this,
        [this] {
            _rebuildLines();
            calculateInvoice();
        },
        [&db = _db](const QString& code) { return ProductStore(db).getProductByKid(code); }, form);
    column->addWidget(_inputs);
    auto* heading = new QHBoxLayout;
    heading->addWidget(label(QStringLiteral("اقلام سفارش موقت"), form, "cardTitle"), 1);
    _linesBadge = label(QString(), form, "countChip");
    heading->addWidget(_linesBadge);
    column->addLayout(heading);
    _linesBox = new QWidget(form);
    _linesLayout = new QVBoxLayout(_linesBox);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_linesBox);
    _empty =
        label(QStringLiteral("سفارش موقت خالی است") + u'\n' +
                  QStringLiteral(
                      "با اسکن بارکد، جستجو یا انتخاب از کاتالوگ بالا، محصولات را اضافه کنید."),
              form, "emptyCart");
    _empty->setAlignment(Qt::AlignCenter);
    column->addWidget(_empty);

    QFrame* customer = card(form, QStringLiteral("مشتری / شماره تماس (اختیاری)"));
    _phoneField = new QLineEdit(customer);
    _phoneField->setObjectName(QStringLiteral("phoneField"));
    _phoneField->setPlaceholderText(QStringLiteral("جستجو شماره تماس یا نام مشتری..."));
    customer->layout()->addWidget(_phoneField);
    _customerSearch = new OrderCustomerSearch(_db, OrderSheet::NewOrder, _phoneField, {}, this);
    column->addWidget(customer);

    // Made for either kind of store and merely hidden when there are no tables, so _tableChips
    // exists whenever _rebuildTables() runs.
    _tableCard = card(form, QStringLiteral("انتخاب میز"));
    auto* chips = new QWidget(_tableCard);
    chips->setFixedHeight(45);
    _tableChips = new QHBoxLayout(chips);
    _tableChips->setContentsMargins(0, 0, 0, 0);
    _tableCard->layout()->addWidget(chips);
    _tableCard->setVisible(_isTableService);
    column->addWidget(_tableCard);

    QFrame* summary = card(form, QStringLiteral("خلاصه سفارش"));
    // Makes a caption and value line and stores the value label in the member passed by reference,
    // for _refresh() to fill. The cast is needed because QLayout has no addLayout(); it relies on
    // the card having a QVBoxLayout.
    const auto row = [summary](const QString& caption, QLabel*& value, const char* name) {
        auto* line = new QHBoxLayout;
        line->addWidget(label(caption, summary));
        line->addStretch(1);
        value = label(QString(), summary, name);
        value->setWordWrap(false);
        line->addWidget(value);
        static_cast<QVBoxLayout*>(summary->layout())->addLayout(line);
    };
    row(QStringLiteral("تعداد کل سفارش:"), _sumCount, "sumCount");
    row(QStringLiteral("جمع کل فاکتور:"), _sumPrice, "sumPrice");
    _sumWords = label(QString(), summary, "sumWords");
    summary->layout()->addWidget(_sumWords);
    column->addWidget(summary);
    column->addStretch(1);

    _submitButton = new QPushButton(QStringLiteral("افزودن و تایید سفارش"), this);
    _submitButton->setObjectName(QStringLiteral("submitOrder"));
    _submitButton->setFixedHeight(50);
    connect(_submitButton, &QPushButton::clicked, this, &AddStoreNewInvoice::submit);
    outer->addWidget(_submitButton);

    // The [waiting] and [chosen] rules match dynamic properties: _refresh() sets the first on the
    // submit button, _rebuildTables() the second on each chip.
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        setStyleSheet(
            QStringLiteral(
                "#orderCard { background: %1; border: 1px solid %2; border-radius: 12px; }"
                "#cardTitle, #sheetTitle { font-weight: bold; color: %3; }"
                "#sheetTitle { font-size: 17px; }"
                "#countChip { background: %4; color: %5; border-radius: 8px; padding: 2px 8px; }"
                "#sumPrice { font-weight: bold; color: %4; }"
                "#emptyCart { color: %6; padding: 24px; }"
                "#submitOrder { background: %4; color: %5; border-radius: 10px; }"
                "#submitOrder[waiting=\"true\"] { background: %6; }"
                "#tableChip { background: %1; border: 1px solid %2; border-radius: 14px;"
                " padding: 4px 14px; color: %3; }"
                "#tableChip[chosen=\"true\"] { background: %7; color: %5; font-weight: bold; }")
                .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.title),
                     cssColor(c.primary), cssColor(c.onPrimary), cssColor(c.bodyMedium),
                     cssColor(c.warning)));
    });
}

// Makes one card per cart line in the cart's order, so a card's position in _cards equals its row;
// submit() and the row signals rely on that. Deleting a card also takes it out of _linesLayout,
// which needs no clearing of its own.
void AddStoreNewInvoice::_rebuildLines() {
    qDeleteAll(_cards);
    _cards.clear();
    for (int row = 0; row < _cart.lines().size(); ++row) {
        auto* lineCard = new TableCartLineCard(_cart, CartRules::NewOrder, row, _linesBox);
        connect(lineCard, &TableCartLineCard::plusClicked, this, &AddStoreNewInvoice::plus);
        connect(lineCard, &TableCartLineCard::minusClicked, this, &AddStoreNewInvoice::minus);
        connect(lineCard, &TableCartLineCard::quantityTyped, this, &AddStoreNewInvoice::typed);
        connect(lineCard, &TableCartLineCard::pastPriceClicked, this,
                &AddStoreNewInvoice::togglePastPrice);
        connect(lineCard, &TableCartLineCard::deleteClicked, this, &AddStoreNewInvoice::deleteLine);
        // The cart keeps the hold by row, and submit() asks the cart for it before it sends.
        connect(lineCard, &TableCartLineCard::quantityHoldChanged, this,
                [this](int row, const std::optional<QString>& message) {
                    _cart.setQuantityHold(row, message);
                });
        _linesLayout->addWidget(lineCard);
        _cards.append(lineCard);
    }
}

void AddStoreNewInvoice::_rebuildTables() {
    // takeAt() hands the item over to the caller, so both the item and its chip are deleted here.
    // The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = _tableChips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TablesModel& table : std::as_const(_tables)) {
        auto* chip = new QToolButton(_tableCard);
        chip->setObjectName(QStringLiteral("tableChip"));
        chip->setText(table.code);
        chip->setProperty("chosen", table.selected.value_or(false));
        chip->setCursor(Qt::PointingHandCursor);
        // Copied for the lambda, since table is a reference that ends with this pass of the loop.
        const QString code = table.code;
        connect(chip, &QToolButton::clicked, this, [this, code] { selectTable(code); });
        _tableChips->addWidget(chip);
    }
    _tableChips->addStretch(1);
}

// Copies the cart into the widgets and calculates nothing. The cards must already match the cart's
// rows, so a change in the number of lines needs _rebuildLines() first.
void AddStoreNewInvoice::_refresh() {
    _linesBadge->setText(QString::number(_cart.lines().size()) + QStringLiteral(" کالا"));
    _empty->setVisible(_cart.lines().isEmpty());
    for (TableCartLineCard* lineCard : std::as_const(_cards)) {
        lineCard->refresh();
    }
    _sumCount->setText(moneytext::quantity(_cart.totalCount()));
    _sumPrice->setText(moneytext::toman(_cart.sumPrice()));
    _sumWords->setVisible(_cart.sumPrice() > 0);
    _sumWords->setText(QStringLiteral("(") + numberToPersianWords(_cart.sumPrice()) +
                       QStringLiteral(")"));
    // Qt does not apply style sheet rules again when a dynamic property changes, so the button is
    // unpolished and polished below to take the waiting colour. It stays enabled; submit() itself
    // turns a second tap away.
    _submitButton->setProperty("waiting", _isLoading);
    _submitButton->setText(_isLoading ? QStringLiteral("…")
                                      : QStringLiteral("افزودن و تایید سفارش"));
    _submitButton->style()->unpolish(_submitButton);
    _submitButton->style()->polish(_submitButton);
    _catalogue->refreshMarks();
}
