/*
 * Runs the edit sheet of a stored sale: widgets on one side, an `EditInvoiceCart` holding the
 * lines and amounts on the other. User input changes the cart first; then either the line cards
 * are made again or, while someone types, only the totals are refreshed. A submit checks the
 * entries against freshly read stock, sends the edit over the bus and waits. The sheet closes with
 * the new values when the approval for this invoice comes back, or without a result when the sale
 * was deleted. `_isLoading` and `_closed` decide which bus events still count.
 */
#include "screens/invoice/detail/edit_store_invoice.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "components/thousands_separator_input_formatter.h"
#include "constants.h"
#include "db/db.h"
#include "providers/access_gate.h"
#include "providers/notifier_store_products.h"
#include "screens/auth/auth_ports.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/amount_bounds.h"
#include "util/json_number.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "components/number_entry.h"
#include "db/product_store.h"
#include "db/settings_store.h"

namespace {

// Cuts a fraction toward zero, so 1500.9 is worded as 1500. Whole totals passed as qint64 go
// through the double unchanged up to 2^53.
QString wholeWords(double value) {
    return numberToPersianWords(qint64(std::trunc(value)));
}

// A whole value is shown without a decimal part: 3.0 as "3", 2.75 as "2.75". Twelve significant
// digits hide binary remainders, so a sum of 0.1 and 0.2 reads "0.3".
QString plainCount(double value) {
    return value == std::floor(value) ? QString::number(qint64(value))
                                      : QString::number(value, 'g', 12);
}

QString storeKind() {
    return constants::user().status.value_or(QString());
}

}  // namespace

// The order matters here: the widgets are built, the invoice's amounts are put in the cart and the
// fields, the signals and bus events are connected, and `getData` comes last because it fills the
// line box, the summary labels and the submit button.
EditStoreInvoice::EditStoreInvoice(DB& db, const StoreMainInvoice& invoice,
                                   const InvoiceScreenServices& services, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _invoice(invoice),
      _services(services.resolved()),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("EditStoreInvoice"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(invoiceLabel(QStringLiteral("ویرایش فاکتور فروش"), this, 3, true));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    _searchField = new QLineEdit(body);
    _searchField->setObjectName(QStringLiteral("productSearchField"));
    _searchField->setPlaceholderText(QStringLiteral("جستجو بر اساس نام محصول"));
    column->addWidget(_searchField);
    _suggestionList = new SuggestionList(
        _searchField,
        [this](const QString& query) {
            // The rows are built from this stored result by index, so the count returned here and
            // the list must come from the same query.
            _suggestions = getSuggestions(query);
            return int(_suggestions.size());
        },
        [this](int index) -> QWidget* {
            const StoreProducts& p = _suggestions.at(index);
            QString name = p.name;
            if (name.size() > 35) {
                name = QStringLiteral(" ... ") + name.left(35);
            }
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->addWidget(new ProductBadge(p.image, 40, row));
            // The cut to 25 characters counts the dots too: a name of 40 characters shows the
            // five-character " ... " and its first 20 letters.
            h->addWidget(new QLabel(name.left(25), row), 1);
            return row;
        },
        QStringLiteral("محصولی یافت نشد"));
    connect(_suggestionList, &SuggestionList::picked, this, [this](int index) {
        // The index refers to the latest query's result, which may be shorter than the list the
        // pick was made from.
        if (index >= 0 && index < _suggestions.size()) {
            addProduct(_suggestions.at(index));
        }
    });

    column->addWidget(invoiceLabel(QStringLiteral("محصولات ") + storeKind(), body, 1, true));
    _linesBox = new QVBoxLayout;
    _linesBox->setSpacing(8);
    column->addLayout(_linesBox);

    column->addWidget(invoiceLabel(QStringLiteral("تخفیف فاکتور (تومان)"), body, 0, true));
    _offField = new QLineEdit(body);
    _offField->setObjectName(QStringLiteral("discountField"));
    NumberEntry::attach(_offField, numberentry::toman(false));
    column->addWidget(_offField);
    _offWords = new QLabel(body);
    _offWords->setObjectName(QStringLiteral("discountWords"));
    column->addWidget(_offWords);

    column->addWidget(invoiceLabel(QStringLiteral("شماره تلفن خریدار"), body, 0, true));
    auto* phone = new QLineEdit(_invoice.phone, body);
    phone->setObjectName(QStringLiteral("phoneField"));
    // Shown for reference only; the edit message carries no phone number.
    phone->setEnabled(false);
    column->addWidget(phone);

    // Only a credit sale gets the cash widgets. For any other sale the pointers stay null, so code
    // that uses them checks first.
    if (_invoice.hasDebt) {
        auto* note = new QLabel(
            QStringLiteral(
                "در صورتی که بخشی از هزینه فاکتور به صورت نقدی پرداخت می شود، آن را وارد کنید. در غیر این صورت فیلد را خالی بگذارید"),
            body);
        note->setWordWrap(true);
        column->addWidget(note);
        _cashField = new QLineEdit(body);
        _cashField->setObjectName(QStringLiteral("cashField"));
        _cashField->setPlaceholderText(QStringLiteral("پرداخت نقدی (تومان)"));
        NumberEntry::attach(_cashField, numberentry::toman(false));
        column->addWidget(_cashField);
        _cashWords = new QLabel(body);
        column->addWidget(_cashWords);
        _remainWords = new QLabel(body);
        _remainWords->setObjectName(QStringLiteral("remainingWords"));
        column->addWidget(_remainWords);
    }

    QFrame* summary = invoiceCard(body);
    auto* grid = new QVBoxLayout(summary);
    grid->addWidget(invoiceLabel(QStringLiteral("خلاصه سفارش"), summary, 1, true));
    // `value` is a reference to the member pointer, so the label made here is the one
    // `_refreshTotals` later writes to.
    const auto summaryRow = [&](const QString& text, QLabel*& value, const QString& name) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(text, summary));
        row->addStretch(1);
        value = invoiceLabel(QString(), summary, 0, true);
        value->setObjectName(name);
        row->addWidget(value);
        grid->addLayout(row);
    };
    summaryRow(QStringLiteral("تعداد کل سفارش:"), _countValue, QStringLiteral("totalCountValue"));
    summaryRow(QStringLiteral("جمع کل فاکتور:"), _sumWords, QStringLiteral("sumWords"));
    summaryRow(QStringLiteral("تخفیف کلی فاکتور:"), _offValue, QStringLiteral("discountValue"));
    summaryRow(QStringLiteral("مبلغ قابل پرداخت:"), _payableWords, QStringLiteral("payableWords"));
    column->addWidget(summary);
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    _submit = new QPushButton(this);
    _submit->setObjectName(QStringLiteral("submitEditButton"));
    _submit->setMinimumHeight(52);
    connect(_submit, &QPushButton::clicked, this, &EditStoreInvoice::submit);
    layout->addWidget(_submit);

    // Start: the invoice's own values, then the lines.
    _cart.setCredit(_invoice.hasDebt);
    _cart.setInvoiceOff(QString::number(_invoice.off));
    _offField->setText(QString::number(_invoice.off));
    // On a credit sale `debt` holds the part paid in cash, not the amount owed; the edit message
    // sends the cash paid back under the same key.
    if (_cashField) {
        _cashField->setText(QString::number(_invoice.debt));
    }
    // `textEdited` comes only from the user's typing, not from `setText`. The start values above
    // and the corrections written by the handlers therefore do not call the handlers again.
    connect(_offField, &QLineEdit::textEdited, this, &EditStoreInvoice::setDiscountText);
    // The field's hold is copied to a member so that `heldEntry` can judge the amounts without
    // asking the widgets.
    connect(NumberEntry::of(_offField), &NumberEntry::holdChanged, this,
            [this](const std::optional<QString>& message) { _offHold = message; });
    if (_cashField) {
        connect(_cashField, &QLineEdit::textEdited, this, &EditStoreInvoice::setCashText);
        connect(NumberEntry::of(_cashField), &NumberEntry::holdChanged, this,
                [this](const std::optional<QString>& message) { _cashHold = message; });
    }
    _approveSubscription =
        _services.busOrShared().on(busevent::editMainProductSalesApprove,
                                   [this](const QVariantMap& data) { _onApproved(data); });
    _deleteSubscription =
        _services.busOrShared().on(busevent::approvedDeleteMainStoreInvoice,
                                   [this](const QVariantMap& data) { _onDeleted(data); });
    // The lines show the stock as stored now, a sale on another device included.
    _stockSubscription = _services.busOrShared().on(
        busevent::changeProductCount, [this](const QVariantMap& data) { _followStock(data); },
        this);
    // Must stay last: it writes to widgets that are all made above.
    getData();
}

// Reads the stock of each line and works out what is left beside the line's quantity. With 3 in
// stock, 2 taken by the stored sale and 4 on the line now, 3 + 2 - 4 = 1 is left. False means at
// least one line could not be read; the others are updated all the same.
bool EditStoreInvoice::_readStockNow() {
    return _cart.takeStockNow(
        [&db = _db](qint64 id, bool* read) { return ProductStore(db).getProductCount(id, read); });
}

void EditStoreInvoice::_followStock(const QVariantMap& data) {
    // During the wait for an answer a stock event does not redraw the lines. Nothing is lost by
    // that, as a new submit reads the stock again.
    if (_closed || _isLoading) {
        return;
    }
    const std::optional<qint64> productId =
        jsonnum::readWhole(data.value(QStringLiteral("productId")));
    // An unreadable product id is an empty optional, which equals no line's id, so such an event
    // ends here.
    const bool shown = std::any_of(_cart.lines().cbegin(), _cart.lines().cend(),
                                   [&](const StoreProducts& line) { return line.id == productId; });
    if (!shown) {
        return;
    }
    // The result is not needed: a line whose stock could not be read keeps its former figures, and
    // the submit reads again and stops on a failure.
    _readStockNow();
    _rebuildLines();
}

void EditStoreInvoice::getData() {
    // The lines have to come before the cash amount. An empty cart sums to 0, so a cash part of
    // 5000 would count as above the sum and fall back to 0.
    _cart.load(_invoice.allOrders,
               [&db = _db](qint64 id) { return ProductStore(db).getProductDetails(id); });
    // Re-applies the cash part now that the sum is known.
    if (_cashField && !_cart.setCashText(_cashField->text())) {
        _cashField->setText(QStringLiteral("0"));
    }
    // A setting that was never stored counts as off. The call also recalculates the totals, so the
    // lines are drawn after it.
    _cart.setUsePastPrice(SettingsStore(_db).getPastPrice().value_or(false));
    _rebuildLines();
}

// Filters the shared product list in memory, ignoring case, by a part of the name or of `kID`. An
// empty pattern is contained in every name and so returns the whole list. Without a shared holder
// there are no suggestions.
QList<StoreProducts> EditStoreInvoice::getSuggestions(const QString& pattern) const {
    QList<StoreProducts> out;
    NotifierStoreProducts* shared =
        rootHolderLookup().products ? rootHolderLookup().products(nullptr) : nullptr;
    if (!shared) {
        return out;
    }
    const QString lower = pattern.toLower();
    for (const StoreProducts& p : shared->productList()) {
        if (p.name.toLower().contains(lower) || p.kID.toLower().contains(lower)) {
            out.append(p);
        }
    }
    return out;
}

void EditStoreInvoice::addProduct(const StoreProducts& product) {
    // `product` may be an element of `_suggestions`, and clearing the field can start a query that
    // replaces that list. The cart has made its own line by then, so this order must stay. For a
    // product already in the cart the search text is left as it was.
    if (_cart.addProduct(product)) {
        _searchField->clear();
    }
    _rebuildLines();
}

// True means the text was refused and dealt with, and the caller must leave the cart as it is.
// `kept` is the amount the cart still holds, so the field and the cart agree again.
bool EditStoreInvoice::_refusedBeyondBound(QLineEdit* field, const QString& text,
                                           const QString& kept) {
    if (!ThousandsSeparatorInputFormatter::isBeyondBound(text)) {
        return false;
    }
    // A slip or a wrong paste: the field keeps the amount it had.
    _notify(MessageType::error, amountbounds::tomanBeyondMessage(), 3);
    if (field) {
        field->setText(kept);
    }
    return true;
}

// When the text is refused, a former discount of 0 comes back as an empty field, not as "0".
void EditStoreInvoice::setDiscountText(const QString& text) {
    if (_refusedBeyondBound(
            _offField, text,
            _cart.invoiceOff() > 0 ? QString::number(_cart.invoiceOff()) : QString())) {
        return;
    }
    _cart.setInvoiceOff(text);
    _refreshTotals();
}

// Two limits give two results. An amount beyond the entry bound is undone and the former one
// stays; an amount above the sum sets the cash part to 0. With a sum of 80000, typing 90000 leaves
// "0" in both the cart and the field.
void EditStoreInvoice::setCashText(const QString& text) {
    if (_refusedBeyondBound(_cashField, text, _cart.cashText())) {
        return;
    }
    if (!_cart.setCashText(text)) {
        _notify(MessageType::error, EditInvoiceCart::cashFieldAboveSumText, 4);
        if (_cashField) {
            // The 0 shown is not what was typed: held until the next edit, as at the checkout.
            NumberEntry::replace(_cashField, QStringLiteral("0"),
                                 EditInvoiceCart::cashFieldAboveSumText);
        }
    }
    _refreshTotals();
}

// Refreshes only the totals: making the cards again would replace the field being typed in and
// lose its focus and cursor. The stock figure on the card is renewed with the next rebuild.
void EditStoreInvoice::setWeightText(int index, const QString& text) {
    _cart.setWeightText(index, text);
    _refreshTotals();
}

void EditStoreInvoice::plus(int index) {
    // One more past the stock is held at the stock, and said at once.
    if (const Cart::Entry entry = _cart.plus(index); entry.held) {
        _notify(MessageType::error, *entry.held, 3);
    }
    _rebuildLines();
}

// Unlike `plus`, shows no message for what the cart returns; the redrawn card shows the quantity
// the line came to.
void EditStoreInvoice::minus(int index) {
    _cart.minus(index);
    _rebuildLines();
}

void EditStoreInvoice::removeProduct(qint64 id) {
    _cart.removeProduct(id);
    _rebuildLines();
}

// Returns the first hold in a fixed order: lines, discount, cash. `submit` picks the field to
// speak at by the same order, so a change here needs one there.
std::optional<QString> EditStoreInvoice::heldEntry() const {
    for (const StoreProducts& line : _cart.lines()) {
        if (line.quantityHold) {
            return line.quantityHold;
        }
    }
    return _offHold ? _offHold : _cashHold;
}

// Checks run from the cheapest to those that need the database and the connection, and each
// refusal returns before anything is sent. Only after the last one is `_isLoading` set and the
// message handed to the bus.
void EditStoreInvoice::submit() {
    // A held field shows a figure the person did not type; the lines and the amounts say
    // which, not the widgets, which are made again as lines change.
    if (const std::optional<QString> held = heldEntry()) {
        const bool lineHeld =
            std::any_of(_cart.lines().cbegin(), _cart.lines().cend(),
                        [](const StoreProducts& line) { return line.quantityHold.has_value(); });
        // A held line has no field here, because its weight field may have been replaced since;
        // its message is shown over the sheet instead.
        QLineEdit* field = lineHeld ? nullptr : _offHold ? _offField : _cashField;
        if (field) {
            NumberEntry::say(field, *held);
        } else {
            _notify(MessageType::error, *held, 3);
        }
        return;
    }
    // Set off by the load when a line's product has no current row, for then its stock and unit
    // are unknown.
    if (!_cart.canEdit()) {
        _notify(
            MessageType::error,
            QStringLiteral(
                "امکان ویرایش این فاکتور وجود ندارد. در صورتی که یکی از محصولات فاکتور را حذف کرده اید یا به صورت فاکتور بدهی ثبت شده باشد امکان ویرایش فاکتور وجود ندارد"),
            3);
        return;
    }
    // A second click while an answer is awaited stops at the first condition, without asking the
    // access gate.
    if (_isLoading || !accessgate::allow(this, GatedAction::InvoiceEditSubmit)) {
        return;
    }
    // The stock as stored now, not as it was when the sheet opened: a sale made meanwhile on
    // another device counts.
    const bool stockRead = _readStockNow();
    // The lines show the stock they were checked against, refused or not.
    _rebuildLines();
    // Going on would check the lines against old figures.
    if (!stockRead) {
        _notify(MessageType::error, cartmessage::stockUnread(), 3);
        return;
    }
    // The stored orders are passed because only the growth of a line needs stock. With 2 in the
    // stored sale and 2 in stock, a line of 4 passes (4 - 2 = 2), while 5 is refused as a
    // shortage.
    if (const std::optional<QString> refused =
            _cart.refusal(_invoice.allOrders, _invoice.clubOff)) {
        _notify(MessageType::error, *refused, 4);
        return;
    }
    // Tested before the wait starts, so a lost connection is told at once and not after the
    // time-out.
    if (!_services.online()) {
        _notify(MessageType::error, QStringLiteral("ارتباط با سرور بر قرار نیست"), 3);
        return;
    }
    // Its echo would move stock for a sale that exists nowhere.
    if (!invoicedetail::saleIsStored(_db, _invoice.id)) {
        _closeAsDeleted(true);
        return;
    }
    // Set before the refresh, which then shows "..." on the button, and before sending, as
    // `_onApproved` ignores an echo when no submit is under way.
    _isLoading = true;
    _refreshTotals();
    // Started before the message goes out, so that an answer finds the wait running. The time-out
    // only frees the button for another try; a late approval is still accepted through
    // `timedOut()`.
    _wait->start([this] {
        _isLoading = false;
        _refreshTotals();
        _notify(MessageType::error, ServerAnswerWait::timedOutText(),
                ServerAnswerWait::kTimedOutSeconds);
    });
    // The club discount stays the invoice's own: an edit never wipes it.
    _services.busOrShared().invoke(
        busevent::sendMessage,
        {{QStringLiteral("message"), _cart.message(_invoice.id, _invoice.clubOff)}});
}

void EditStoreInvoice::_onApproved(const QVariantMap& data) {
    // Only the echo of this sheet's own edit (after the time-out too): another device's edit of
    // another sale names another invoice.
    if (_closed || (!_isLoading && !_wait->timedOut()) ||
        invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId"))) != _invoice.id) {
        return;
    }
    QVariantMap result;
    // Just these values of the event are passed on. A key the event lacks is still in the result,
    // with an invalid QVariant as its value.
    for (const char* key :
         {"allOrders", "off", "clubOff", "phone", "debt", "hasDebt", "paymentItems"}) {
        result.insert(QLatin1String(key), data.value(QLatin1String(key)));
    }
    // Set before the signal and the closing, so that any bus event arriving during them is
    // ignored.
    _closed = true;
    _wait->end();
    _approveSubscription = BusSubscription();
    emit finished(result);
    CustomModalBottomSheet::closeEnclosing(this, result);
}

void EditStoreInvoice::_onDeleted(const QVariantMap& data) {
    const qint64 id = invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId")));
    // An id of 0 is refused on its own, so an event naming no invoice cannot close the sheet even
    // if the invoice's own id is 0.
    if (_closed || id == 0 || id != _invoice.id) {
        return;
    }
    // The invoice's detail underneath closes on the same event and tells the user.
    _closeAsDeleted(false);
}

// Ends the wait and both invoice subscriptions before closing, so no time-out message or second
// event follows. `tell` is true when the submit itself finds the sale gone and no delete event has
// closed the sheet.
void EditStoreInvoice::_closeAsDeleted(bool tell) {
    _closed = true;
    _wait->end();
    _approveSubscription = BusSubscription();
    _deleteSubscription = BusSubscription();
    if (tell) {
        _notify(MessageType::error, invoicedetail::kSaleDeletedText, 4);
    }
    // Closed without a result map, unlike after an approval, so no edited values are handed over.
    CustomModalBottomSheet::closeEnclosing(this);
}

void EditStoreInvoice::_notify(MessageType type, const QString& text, int seconds) {
    showGlassMessage(this, seconds, text, type);
}

// Makes all the cards again instead of changing one, because each card's handlers hold its line
// index and a removal shifts the lines after it.
void EditStoreInvoice::_rebuildLines() {
    while (QLayoutItem* item = _linesBox->takeAt(0)) {
        if (item->widget()) {
            // `deleteLater` acts only when control returns to the event loop; hidden at once, the
            // old cards do not show through the new ones until then.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // These labels go with the old cards. `_buildLine` appends one for each card, so the position
    // in this list has to equal the line's index.
    _lineTotals.clear();
    if (_cart.lines().isEmpty()) {
        auto* none = new QLabel(QStringLiteral("محصولی در ") + storeKind() +
                                QStringLiteral(" من ثبت نشده است"));
        none->setObjectName(QStringLiteral("noLines"));
        _linesBox->addWidget(none);
    }
    for (int i = 0; i < _cart.lines().size(); ++i) {
        _linesBox->addWidget(_buildLine(i));
    }
    // The cards are built with empty total labels, which get their text here.
    _refreshTotals();
}

QWidget* EditStoreInvoice::_buildLine(int index) {
    // A reference into the cart's list, good only while the card is built. The handlers below
    // therefore capture the index or the id, never the line.
    const StoreProducts& line = _cart.lines().at(index);
    const bool past = _cart.linesUsePastPrice(line);
    QFrame* card = invoiceCard(nullptr);
    card->setProperty("lineIndex", index);
    auto* column = new QVBoxLayout(card);
    auto* first = new QHBoxLayout;
    if (line.off > 0) {
        first->addWidget(
            invoiceChip(QString::number(line.off) + "%", QStringLiteral("danger"), card));
    }
    auto* name = invoiceLabel(line.name, card, 0, true);
    name->setWordWrap(true);
    first->addWidget(name, 1);
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    // `pCount` is what is left beside this line's own quantity, so it falls as the quantity rises.
    second->addWidget(new QLabel(
        QStringLiteral("تعداد موجودی: ") + plainCount(line.pCount) + " " + line.unit, card));
    if (_cart.usePastPrice() && line.pastPrice > 0) {
        auto* box = new QCheckBox(QStringLiteral("قیمت قبلی"), card);
        // Set before the signal is connected, so showing the stored choice does not toggle it.
        box->setChecked(line.activePastPrice == 1);
        connect(box, &QCheckBox::toggled, this, [this, index] {
            _cart.togglePastPrice(index);
            // The rebuild discards this very checkbox, so it waits until the signal has been
            // handled. With the sheet as context the call is dropped if the sheet is destroyed
            // first.
            QTimer::singleShot(0, this, [this] { _rebuildLines(); });
        });
        second->addWidget(box);
    }
    second->addStretch(1);
    column->addLayout(second);
    auto* prices = new QHBoxLayout;
    prices->addWidget(new QLabel(
        QStringLiteral("قیمت تمام شده: ") +
            moneytext::groupDigits(past ? line.pastProductionPrice : line.productionPrice),
        card));
    prices->addWidget(new QLabel(
        QStringLiteral("قیمت فروش: ") + moneytext::groupDigits(past ? line.pastPrice : line.price),
        card));
    auto* total = new QLabel(card);
    total->setObjectName(QStringLiteral("lineTotal"));
    prices->addWidget(total);
    _lineTotals.append(total);
    column->addLayout(prices);

    auto* controls = new QHBoxLayout;
    const qint64 id = line.id;
    // A weighed line gets a text field for fractions of a kilo; a counted one gets plus and minus
    // buttons.
    if (EditInvoiceCart::isWeight(line)) {
        controls->addWidget(new QLabel(QStringLiteral("واحد وزن: کیلو"), card));
        auto* weight = new DecimalField(card);
        weight->setObjectName(QStringLiteral("weightField"));
        // The text as typed, not the number formatted anew, so a rebuild does not rewrite an
        // unfinished entry.
        weight->setText(line.quantityText);
        connect(weight, &QLineEdit::textEdited, this,
                [this, index](const QString& text) { setWeightText(index, text); });
        // The line keeps the field's hold; the field made again for it takes it back.
        NumberEntry::holdAs(weight, line.quantityHold);
        connect(NumberEntry::of(weight), &NumberEntry::holdChanged, this,
                [this, index](const std::optional<QString>& message) {
                    // A field waiting for its deletion can still report a change after its line
                    // was removed; its index may then be past the end of the list.
                    if (index < _cart.lines().size()) {
                        _cart.lines()[index].quantityHold = message;
                    }
                });
        controls->addWidget(weight, 1);
    } else {
        auto* minusButton = new QToolButton(card);
        minusButton->setObjectName(QStringLiteral("minusButton"));
        minusButton->setIcon(materialIcon(QStringLiteral("remove"), IconStyle::Round, 20));
        // Deferred like the checkbox above, as `minus` discards the button that was clicked.
        connect(minusButton, &QToolButton::clicked, this,
                [this, index] { QTimer::singleShot(0, this, [this, index] { minus(index); }); });
        // Rounded to the nearest whole number, so a count held as 2.9999999 is shown as 3.
        auto* count =
            invoiceLabel(QString::number(qint64(std::llround(line.pSaleCount))), card, 0, true);
        auto* plusButton = new QToolButton(card);
        plusButton->setObjectName(QStringLiteral("plusButton"));
        plusButton->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 20));
        connect(plusButton, &QToolButton::clicked, this,
                [this, index] { QTimer::singleShot(0, this, [this, index] { plus(index); }); });
        controls->addWidget(plusButton);
        controls->addWidget(count);
        controls->addWidget(minusButton);
    }
    controls->addStretch(1);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("removeLineButton"));
    remove->setIcon(materialIcon(QStringLiteral("delete"), IconStyle::Round, 20,
                                 AppTheme::current().colors.danger));
    // Captures the id rather than the index: should the lines shift before the deferred call runs,
    // the same product is still the one removed.
    connect(remove, &QToolButton::clicked, this,
            [this, id] { QTimer::singleShot(0, this, [this, id] { removeProduct(id); }); });
    controls->addWidget(remove);
    column->addLayout(controls);
    return card;
}

// Copies the cart's figures into the widgets and recomputes nothing, so the cart must be up to
// date before the call.
void EditStoreInvoice::_refreshTotals() {
    const QList<StoreProducts>& lines = _cart.lines();
    // Bounded by both lists, because the cart may have gained or lost a line that has no matching
    // label yet.
    for (int i = 0; i < _lineTotals.size() && i < lines.size(); ++i) {
        if (QLabel* total = _lineTotals[i]) {
            QString text = QStringLiteral("قیمت کل: ") +
                           moneytext::groupDigits(qint64(std::trunc(lines[i].finalPrice)));
            if (EditInvoiceCart::isWeight(lines[i])) {
                const double kg = lines[i].pSaleCount;
                text += QStringLiteral("  ") + moneytext::weight(kg);
            }
            total->setText(text);
        }
    }
    _offWords->setText(QStringLiteral("تخفیف: ") + numberToPersianWords(_cart.invoiceOff()));
    // The three cash widgets are made together, so one check covers them all. The wording follows
    // the field's text, while the remaining credit is the same `payable()` figure as in the
    // summary.
    if (_cashWords) {
        _cashWords->setText(QStringLiteral("پرداخت نقدی: ") +
                            digitsToPersianWords(_cashField->text()));
        _remainWords->setText(QStringLiteral("باقی مانده نسیه: ") + wholeWords(_cart.payable()));
    }
    _countValue->setText(plainCount(_cart.totalCount()));
    // The figure first, as the detail sheet shows it; the words under it.
    _sumWords->setText(moneytext::toman(_cart.sumPrice()) + QLatin1Char('\n') +
                       wholeWords(_cart.sumPrice()));
    _offValue->setText(moneytext::groupDigits(_cart.invoiceOff()) + QStringLiteral(" تومان"));
    _payableWords->setText(moneytext::toman(_cart.payable()) + QLatin1Char('\n') +
                           wholeWords(_cart.payable()));
    // The button is not disabled in any of these states: a click on a sale that cannot be edited
    // reaches `submit`, which explains why.
    _submit->setText(_cart.canEdit() ? (_isLoading ? QStringLiteral("...")
                                                   : QStringLiteral("ویرایش فاکتور فروش"))
                                     : QStringLiteral("ویرایش فاکتور (غیرفعال)"));
}
