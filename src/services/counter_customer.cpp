/*
 * Keeps what is typed for the buyer apart from the customer record taken from the store, and
 * carries both into held invoices, the sale and the SMS. An edit of the phone is checked against
 * the record, which is dropped once the two name different numbers. The club discount itself lives
 * in the counter's cart, so code here that changes it also has the invoice recalculated by the end
 * of the edit. choose() has to come before applyClubAnswer(), because it stores the credit the
 * answer applies. User edits stop at a frozen invoice, while reset() and show() do not check for
 * one.
 */
#include "services/counter_customer.h"

#include <QDebug>

#include <algorithm>

#include "db/counter_reads.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "models/held_invoice_model.h"
#include "platform/clock.h"
#include "services/searched_barcode_state.h"
#include "services/sms_helper.h"
#include "util/digits.h"
#include "util/money_text.h"

// Length and prefix are tested together, so a number is cut only when both fit: 989120000000 has
// 12 digits and becomes 09120000000, while the 10-digit 9812345678 only gains a leading zero.
QString CounterCustomer::normalizePhone(const QString& text) {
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
    // Other input comes back as its bare digits, too short or too long included, so a caller that
    // needs a full number checks the length itself.
    return digits;
}

QList<StoreUser> CounterCustomer::search(const QString& text) {
    const QString trimmed = text.trimmed();
    // Blank text gives no customers and does not touch the database.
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

void CounterCustomer::setPhoneText(const QString& text) {
    if (_counter.invoiceFrozen()) {
        // The typed text is not stored, but the signal still goes out so that a view can read the
        // kept text again and drop what was typed.
        emit _counter.changed();
        return;
    }
    _phoneText = text;
    // Runs after the new text is stored, which it compares, and before the recalculation, because
    // it may take the club discount away.
    _dropChoiceIfPhoneDiffers();
    _counter.calculateInvoice();
}

void CounterCustomer::_dropChoiceIfPhoneDiffers() {
    // A phone edited away from the chosen customer's names someone else: keeping the choice
    // would save the sale (and a new name) onto the first customer.
    if (!_chosen && _id == 0) {
        return;
    }
    // Both sides are normalized, so writing the same number as 98912... instead of 0912... keeps
    // the choice.
    if (normalizePhone(_phoneText) == normalizePhone(_phone)) {
        return;
    }
    _chosen = false;
    _id = 0;
    _phone.clear();
    _address.clear();
    _counter._cart.setClubOff(0);
}

void CounterCustomer::setNameText(const QString& text) {
    if (_counter.invoiceFrozen()) {
        emit _counter.changed();
        return;
    }
    _nameText = text;
    _counter.calculateInvoice();
}

// Takes the stored customer once the phone is complete; true only when one was taken. The chosen
// fields are filled from the stored row, and a stored customer without a name is passed over.
bool CounterCustomer::takeByExactPhone(const QString& text) {
    if (_counter.invoiceFrozen()) {
        return false;
    }
    const QString phone = normalizePhone(text.trimmed());
    // A name already typed blocks the lookup, so it is never overwritten by the stored one.
    if (phone.size() != 11 || !_nameText.trimmed().isEmpty()) {
        return false;
    }
    const auto user = CustomerStore(DB::instance()).getStoreUserByPhone(phone);
    if (!user || user->name.isEmpty()) {
        return false;
    }
    _nameText = user->name;
    _name = user->name;
    _phone = user->phone;
    _id = user->id;
    _address = user->address;
    _chosen = true;
    emit _counter.customerChanged();
    _counter.calculateInvoice();
    return true;
}

// Makes the customer the invoice's own and returns the club credit to offer, 0 when there is none
// or the invoice is frozen. The credit is only kept as pending here; applyClubAnswer() puts it on
// the cart.
qint64 CounterCustomer::choose(const StoreUser& user) {
    if (_counter.invoiceFrozen()) {
        return 0;
    }
    const qint64 credit = CustomerStore(DB::instance()).getUserLotteryByPhone(user.phone);
    // Compared before _id is overwritten below. Choosing the same customer again leaves a discount
    // already granted in place.
    if (user.id != _id) {
        // Another customer's club discount never stays on this invoice.
        _counter._cart.setClubOff(0);
    }
    _phoneText = user.phone;
    _nameText = user.name;
    _id = user.id;
    _phone = user.phone;
    if (!user.name.isEmpty()) {
        _name = user.name;
    }
    if (!user.address.isEmpty()) {
        _address = user.address;
    }
    _chosen = true;
    // A negative credit counts as 0, since as a discount it would work the wrong way round.
    _pendingClubCredit = std::max<qint64>(credit, 0);
    emit _counter.customerChanged();
    _counter.calculateInvoice();
    return _pendingClubCredit;
}

// No answer leaves the discount as it stands, true applies the pending credit, and false sets the
// discount to 0.
void CounterCustomer::applyClubAnswer(std::optional<bool> approved) {
    if (!approved) {
        qDebug() << "Lottery dialog dismissed without an answer";
        return;
    }
    // Checked again at answer time: if the phone was edited after the offer, the choice is gone
    // and the credit belongs to nobody on this invoice.
    if (_counter.invoiceFrozen() || !_chosen) {
        return;
    }
    if (*approved) {
        _counter._cart.setClubOff(_pendingClubCredit);
        _counter.calculateInvoice();
        _counter._notice(CounterNotice::Success,
                         QStringLiteral("تخفیف قرعه کشی بعد از ثبت فاکتور صفر می شود"), 2);
    } else {
        _counter._cart.setClubOff(0);
        _counter._notice(CounterNotice::Error,
                         QStringLiteral("تخفیف قرعه کشی در این فاکتور اعمال نمی گیرد"), 2);
        _counter.calculateInvoice();
    }
}

void CounterCustomer::clear() {
    if (_counter.invoiceFrozen()) {
        return;
    }
    // reset() empties only the customer fields, so the discount and the pending credit are cleared
    // separately below.
    reset();
    // The club discount belonged to the customer just cleared.
    _counter._cart.setClubOff(0);
    _pendingClubCredit = 0;
    emit _counter.customerChanged();
    _counter.calculateInvoice();
}

// Emits nothing and leaves the cart's club discount and _pendingClubCredit as they are; a caller
// that needs those cleared does it itself.
void CounterCustomer::reset() {
    _phoneText.clear();
    _nameText.clear();
    _name.clear();
    _phone.clear();
    _address.clear();
    _id = 0;
    _chosen = false;
}

// Typed and stored fields start out equal, so the customer is kept until the phone is edited to
// another number. Only an id above 0 counts as a chosen customer.
void CounterCustomer::show(const HeldInvoiceData& record) {
    _nameText = record.customerName;
    _name = record.customerName;
    _phoneText = record.customerPhone;
    _phone = record.customerPhone;
    _address = record.customerAddress;
    _id = record.customerId;
    _chosen = record.customerId > 0;
}

// A typed name wins over the stored one, and a name of blanks counts as not typed.
void CounterCustomer::fill(HeldInvoiceData& record) const {
    const QString typedName = _nameText.trimmed();
    record.customerName = typedName.isEmpty() ? _name : typedName;
    record.customerPhone = _phoneText.trimmed();
    record.customerAddress = _address;
    record.customerId = _id;
}

QString CounterCustomer::nameForSale() const {
    const QString typed = _nameText.trimmed();
    if (typed.isEmpty() && !_name.isEmpty()) {
        return _name.trimmed();
    }
    return typed;
}

// The phone decides: an unknown one adds a customer, a known one is updated only when a non-empty
// name differs, and its stored address is written back unchanged. A failed write is logged and not
// reported to the caller.
void CounterCustomer::saveLocally(const QString& phone, const QString& name, qint64 newId) {
    DB& db = DB::instance();
    const auto stored = CustomerStore(db).getStoreUserByPhone(phone);
    if (!stored) {
        // A new customer takes an id no stored customer has: replacing one would lose them.
        const qint64 id = _id != 0 ? _id : newId;
        if (CustomerStore(db).addSaleCustomer(phone, name, _address, id) == WriteResult::Failed) {
            qDebug() << "Error saving customer locally in approveFactor: " << db.lastError();
        }
    } else if (!name.isEmpty() && name != stored->name) {
        if (!CustomerStore(db).updateStoreUser(stored->id, name, stored->address)) {
            qDebug() << "Error saving customer locally in approveFactor: " << db.lastError();
        }
    }
}

// The order is a contract with sendInvoiceSms(), which picks the values by index: 1 is the item
// count, 2 the two discounts added together, 3 and 6 the payable sum, 5 the cash paid. A discount
// of 20000 with a club credit of 5000 gives "25000", without digit grouping.
QStringList CounterCustomer::invoiceSmsValues(const QString& phone) const {
    Q_UNUSED(phone);
    const QString& cashText = _counter.cashPaidText();
    // Cash text that does not read as a whole number counts as 0.
    const qint64 paid = cashText.isEmpty() ? 0 : asciiWholeNumber(cashText).value_or(0);
    const QString payableText = moneytext::groupDigits(_counter.payable());
    return {
        QStringLiteral("_"),
        moneytext::quantity(_counter.totalCount()),
        QString::number(_counter.off() + _counter.clubOff()),
        payableText,
        QStringLiteral("_"),
        cashText.isEmpty() ? QStringLiteral("0") : moneytext::groupDigits(paid),
        payableText,
    };
}

void CounterCustomer::sendInvoiceSms() {
    const QString phone = normalizePhone(_phoneText.trimmed());
    if (_counter.cartItems().isEmpty()) {
        _counter._notice(
            CounterNotice::Error,
            QStringLiteral(
                "فاکتور خرید خالی است. با نگه داشتن آیکون تنظیمات پنل پیامکی باز می شود"),
            3);
        return;
    }
    // An empty phone passes this test; only a number that was entered has to be 11 digits starting
    // with 09.
    if (!phone.isEmpty() && !(phone.startsWith(QStringLiteral("09")) && phone.size() == 11)) {
        _counter._notice(CounterNotice::Error, QStringLiteral("شماره تلفن نامعتبر است"), 2);
        return;
    }
    const QStringList v = invoiceSmsValues(phone);
    // The arguments follow the helper's order, not the list's, so a change to either must be
    // matched here.
    SmsHelper::sendActiveInvoiceSms(v[2], v[0], v[4], v[5], phone, v[1], v[6], v[3]);
}
