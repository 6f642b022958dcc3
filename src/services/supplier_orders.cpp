/*
 * Sorts orders by state and reads the detail of a single order, with the results held in the lists
 * and totals of `constants`. Rows pass through `sortByState` and `publishSorted` into one shared
 * list per state. An answer passes through `readOrderDetail` and `publishDetail` into the shared
 * lines, count and price, which `removeLine` then lowers. Reading is kept apart from publishing,
 * so an answer that fails to read leaves the shared data as it was. Tickets tell the newest detail
 * request from older ones.
 */
#include "services/supplier_orders.h"

#include "constants.h"
#include "util/date_text.h"
#include "util/json_number.h"

#include <QJsonArray>

#include <algorithm>

namespace supplierorders {

namespace {

// Must name every state: one left out would never be recognised by `stateOf`, and `publishSorted`
// would leave its old list standing.
constexpr std::array<OrderState, kStateCount> kStates = {
    OrderState::Waiting, OrderState::StoreApproved, OrderState::Processing,
    OrderState::Sending, OrderState::Received,      OrderState::Cancelled};

// The enum's value is the position in `SortedOrders`, so the states must be numbered from 0
// without gaps.
int indexOf(OrderState state) {
    return int(state);
}

// The first three parts of a date split at "-", each a whole number, as a calendar date.
QDate gregorianParts(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() < 3) {
        return {};
    }
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // toInt accepts white space around the digits, so "2024- 3-5" would pass without the
        // second test. A time after the day, as in "2024-03-05 10:20", already fails to convert.
        if (!ok || parts[i].trimmed() != parts[i]) {
            return {};
        }
    }
    // An impossible day such as 2024-02-30 gives an invalid date, which the callers test for.
    return QDate(numbers[0], numbers[1], numbers[2]);
}

// A missing key and a null are refused like any other type, while an empty text is accepted. On
// failure `out` keeps its value; `error` may be null.
bool readText(const QJsonObject& object, const QString& key, QString* out, QString* error) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        if (error) {
            *error = QStringLiteral("\"%1\" is not a text").arg(key);
        }
        return false;
    }
    *out = value.toString();
    return true;
}

bool readWholeNumber(const QJsonObject& object, const QString& key, qint64* out, QString* error) {
    const QJsonValue value = object.value(key);
    // The type is tested first, so a missing key, a null or a bool is refused without asking
    // `readWhole`; a number sent as text is passed on to it.
    const std::optional<qint64> number =
        value.isDouble() || value.isString() ? jsonnum::readWhole(value) : std::nullopt;
    if (!number) {
        if (error) {
            *error = QStringLiteral("\"%1\" is not a whole number").arg(key);
        }
        return false;
    }
    *out = *number;
    return true;
}

}  // namespace

// The text must match exactly. Anything unknown counts as waiting, so no order drops out of the
// lists.
OrderState stateOf(const QString& situation) {
    for (OrderState state : kStates) {
        if (situation == stateText(state)) {
            return state;
        }
    }
    return OrderState::Waiting;
}

const QString& stateText(OrderState state) {
    switch (state) {
        case OrderState::Waiting:
            return InvoiceModels::kWaiting;
        case OrderState::StoreApproved:
            return InvoiceModels::kApproved;
        case OrderState::Processing:
            return InvoiceModels::kProcessing;
        case OrderState::Sending:
            return InvoiceModels::kSending;
        case OrderState::Received:
            return InvoiceModels::kReceived;
        case OrderState::Cancelled:
            // Cancelled shares the return below with any value outside the enum, so every path
            // returns a text. With no default case, a compiler can warn about a state that is
            // added but not handled.
            break;
    }
    return InvoiceModels::kCancelled;
}

// Hands out the shared list itself, not a copy: assigning to the result replaces what every reader
// of `constants` sees.
QList<InvoiceModels>& sharedList(OrderState state) {
    switch (state) {
        case OrderState::Waiting:
            return constants::waitingInvoice();
        case OrderState::StoreApproved:
            return constants::storeApproveInvoice();
        case OrderState::Processing:
            return constants::approvedInvoice();
        case OrderState::Sending:
            return constants::sendingInvoice();
        case OrderState::Received:
            return constants::receivedInvoice();
        case OrderState::Cancelled:
            break;
    }
    return constants::cancelInvoice();
}

// Each row lands in exactly one list, and rows of one state keep the order they came in.
SortedOrders sortByState(const QList<InvoiceModels>& rows) {
    SortedOrders sorted;
    for (const InvoiceModels& row : rows) {
        sorted[std::size_t(indexOf(stateOf(row.situation)))].append(row);
    }
    return sorted;
}

void publishSorted(SortedOrders sorted) {
    // Every state's list is replaced, also by an empty one, so an order that changed state does
    // not linger in its former list.
    for (OrderState state : kStates) {
        sharedList(state) = std::move(sorted[std::size_t(indexOf(state))]);
    }
}

// Only a text with a dash is taken for a Gregorian date: "2024-03-20" is shown as the first day of
// 1403. Other texts, and dates that cannot be read, are shown as stored.
QString listDate(const QString& stored) {
    if (!stored.contains(QLatin1Char('-'))) {
        return stored;
    }
    const QDate date = gregorianParts(stored);
    return date.isValid() ? datetext::writeJalaliUnpadded(date) : stored;
}

QList<InvoiceModels> rowsOfState(const QList<InvoiceModels>& rows, OrderState state) {
    QList<InvoiceModels> shown;
    for (const InvoiceModels& row : rows) {
        if (stateOf(row.situation) != state) {
            continue;
        }
        // The date is rewritten in a copy, so `rows` keeps the stored text.
        InvoiceModels copy = row;
        copy.date = listDate(row.date);
        shown.append(copy);
    }
    return shown;
}

// The id is searched as decimal text, so "12" finds both 112 and 120. Texts are compared with
// regard to case.
bool matchesSearch(const InvoiceModels& order, const QString& query) {
    return query.isEmpty() || order.provider.contains(query) ||
           order.firstProduct.contains(query) || QString::number(order.id).contains(query);
}

int hubColumns(int width) {
    return width >= 1000 ? 3 : width >= 600 ? 2 : 1;
}

int listColumns(int width) {
    return width >= 750 ? 2 : 1;
}

// `readOrderDetail` adds up these rounded totals, so a caller of `removeLine` needs to pass the
// same rounded value for the shared price to stay in step.
qint64 lineTotal(double finalPrice) {
    return jsonnum::roundToInt(finalPrice);
}

// All or nothing: the first field that cannot be read ends the reading with no detail, and
// `error`, when given, names that field. Which extra fields are required depends on `extras`;
// those not asked for keep their defaults.
std::optional<OrderDetail> readOrderDetail(const QJsonObject& answer, DetailExtras extras,
                                           QString* error) {
    OrderDetail detail;
    if (extras == DetailExtras::Payment) {
        QString date;
        if (!readWholeNumber(answer, QStringLiteral("payedPrice"), &detail.payedPrice, error) ||
            !readWholeNumber(answer, QStringLiteral("remindedPrice"), &detail.remindedPrice,
                             error) ||
            !readText(answer, QStringLiteral("referenceId"), &detail.referenceId, error) ||
            !readText(answer, QStringLiteral("date"), &date, error)) {
            return std::nullopt;
        }
        detail.date = gregorianParts(date);
        // Stricter than `listDate`, which falls back to the stored text: here an unreadable date
        // refuses the whole answer.
        if (!detail.date.isValid()) {
            if (error) {
                *error = QStringLiteral("\"date\" is not a date");
            }
            return std::nullopt;
        }
    }
    if (!readWholeNumber(answer, QStringLiteral("mainOff"), &detail.mainOff, error)) {
        return std::nullopt;
    }
    if (extras == DetailExtras::Cancellation &&
        !readText(answer, QStringLiteral("cancelText"), &detail.cancelText, error)) {
        return std::nullopt;
    }
    const QJsonValue days = answer.value(QStringLiteral("days"));
    if (!days.isArray()) {
        if (error) {
            *error = QStringLiteral("\"days\" is not a list");
        }
        return std::nullopt;
    }
    for (const QJsonValue& day : days.toArray()) {
        if (!day.isString()) {
            if (error) {
                *error = QStringLiteral("a day is not a text");
            }
            return std::nullopt;
        }
        detail.days.append(DayModels{day.toString(), false});
    }
    const QJsonValue products = answer.value(QStringLiteral("products"));
    if (!products.isArray()) {
        if (error) {
            *error = QStringLiteral("\"products\" is not a list");
        }
        return std::nullopt;
    }
    for (const QJsonValue& item : products.toArray()) {
        if (!item.isObject()) {
            if (error) {
                *error = QStringLiteral("a line is not an object");
            }
            return std::nullopt;
        }
        const QJsonObject object = item.toObject();
        OrderCart line;
        // `provider` and `date` must be present as texts although the line keeps neither.
        QString ignored;
        if (!readWholeNumber(object, QStringLiteral("id"), &line.id, error) ||
            !readText(object, QStringLiteral("provider"), &ignored, error) ||
            !readText(object, QStringLiteral("image"), &line.image, error) ||
            !readText(object, QStringLiteral("date"), &ignored, error) ||
            !readText(object, QStringLiteral("productName"), &line.productName, error) ||
            !readWholeNumber(object, QStringLiteral("price"), &line.price, error) ||
            !readWholeNumber(object, QStringLiteral("off"), &line.off, error) ||
            !readText(object, QStringLiteral("offType"), &line.offType, error) ||
            !readWholeNumber(object, QStringLiteral("count"), &line.count, error)) {
            return std::nullopt;
        }
        const QJsonValue finalPrice = object.value(QStringLiteral("finalPrice"));
        const std::optional<double> price = finalPrice.isDouble() || finalPrice.isString()
                                                ? jsonnum::readReal(finalPrice)
                                                : std::nullopt;
        if (!price) {
            if (error) {
                *error = QStringLiteral("\"finalPrice\" is not a number");
            }
            return std::nullopt;
        }
        line.finalPrice = *price;
        // Taken without a type check, so a missing "allOff" does not refuse the answer.
        line.allOff = object.value(QStringLiteral("allOff"));
        detail.count += line.count;
        // The final price covers the whole line and is not multiplied by the count: 3 pieces with
        // a final price of 250 add 3 to the count and 250 to the price.
        detail.price += lineTotal(line.finalPrice);
        detail.lines.append(line);
    }
    // The order's own discount comes off once, after the lines are summed: lines of 300 and 200
    // with a `mainOff` of 50 give 450.
    detail.price -= detail.mainOff;
    return detail;
}

// Lines, count and price are replaced together, since `removeLine` lowers the totals in step with
// the lines.
void publishDetail(const OrderDetail& detail) {
    constants::allOrders() = detail.lines;
    constants::allOrdersCount() = detail.count;
    constants::allOrdersPrice() = detail.price;
}

// The totals drop by what the caller passes, whether or not a line with this id is found, so call
// it once per removed line. From 5 pieces at 450, removing a line of 2 pieces at 200 leaves 3 at
// 250; the order's discount stays applied.
void removeLine(qint64 lineId, qint64 count, qint64 total) {
    constants::allOrdersCount() -= count;
    constants::allOrdersPrice() -= total;
    QList<OrderCart>& lines = constants::allOrders();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [lineId](const OrderCart& line) { return line.id == lineId; }),
                lines.end());
}

namespace {
// A plain counter without a lock, so tickets belong to one thread. The first one handed out is 1.
quint64& latestTicket() {
    static quint64 ticket = 0;
    return ticket;
}
}  // namespace

quint64 takeDetailTicket() {
    return ++latestTicket();
}

// Once tickets 1 and 2 are taken, an answer to request 1 that arrives late no longer passes, and
// its caller can drop it instead of publishing over the newer order.
bool isLatestDetailTicket(quint64 ticket) {
    return ticket == latestTicket();
}

Members detailMembers(const QString& code, const QString& phone, qint64 invoiceId) {
    return {{QStringLiteral("code"), code},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("invoiceId"), QString::number(invoiceId)}};
}

// The line's own id travels as "orderId"; the invoice's id is not sent.
Members deleteLineMembers(const QString& code, qint64 lineId, const QString& phone) {
    return {{QStringLiteral("code"), code},
            {QStringLiteral("orderId"), QString::number(lineId)},
            {QStringLiteral("phone"), phone}};
}

Members approveMembers(const QString& code, const QString& phone, qint64 invoiceId,
                       qint64 addressId, const QString& day) {
    return {{QStringLiteral("code"), code},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("invoiceId"), QString::number(invoiceId)},
            {QStringLiteral("addressId"), QString::number(addressId)},
            {QStringLiteral("day"), day}};
}

}  // namespace supplierorders
