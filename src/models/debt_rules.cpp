/*
 * Works out what credit sales still owe, spreads a payment over them, writes the payment messages
 * and orders transactions into a ledger. A sale's stored lines are parsed into a net total, which
 * with the paid part and the discounts gives the owed amount that spreadPayment uses up. The
 * ledger turns date texts into sortable numbers and adds up balances oldest first. The functions
 * share no state, and lines or dates that cannot be read come back as an empty optional, so they
 * are not mistaken for zero.
 */
#include "models/debt_rules.h"

#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"

#include <QTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace debtrules {

namespace {

// One JSON value from text, scalars included (a list around it lets QJsonDocument read one).
std::optional<QJsonValue> parseValue(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    // The size check refuses what the added brackets would otherwise let through: an empty text
    // gives a list of 0 values and "1,2" a list of 2.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        return std::nullopt;
    }
    return doc.array().at(0);
}

std::optional<QJsonArray> linesOf(const QString& allOrders) {
    std::optional<QJsonValue> value = parseValue(allOrders);
    // Older writers stored the JSON text once more as a JSON string.
    if (value && value->isString()) {
        // Only one layer is taken off. Text wrapped twice is still a string after this and ends as
        // nothing.
        value = parseValue(value->toString());
    }
    if (!value) {
        return std::nullopt;
    }
    if (value->isArray()) {
        return value->toArray();
    }
    if (value->isObject()) {
        QJsonArray lines;
        // The keys are dropped: the lines are only summed, so their positions do not matter.
        for (const QJsonValue& line : value->toObject()) {
            lines.append(line);
        }
        return lines;
    }
    return std::nullopt;
}

// For example, a price of 1000, a count of 3 and an "off" of 10 give 2700.
qint64 lineTotal(const QJsonObject& line) {
    const money::Toman price =
        money::whole(jsonnum::realOr(line.value(QStringLiteral("basePrice"))));
    const double count = jsonnum::realOr(line.value(QStringLiteral("count")));
    const qint64 discount = jsonnum::intOr(line.value(QStringLiteral("off")));
    return money::lineAmount(price, count, double(discount));
}

}  // namespace

std::optional<qint64> netTotal(const QString& allOrders) {
    const std::optional<QJsonArray> lines = linesOf(allOrders);
    if (!lines) {
        return std::nullopt;
    }
    money::Total sum;
    for (const QJsonValue& line : *lines) {
        // An element that is no object adds nothing, and the other lines still count.
        if (line.isObject()) {
            sum.add(lineTotal(line.toObject()));
        }
    }
    return sum.value();
}

// Despite its name, `debt` is money already received, so it lowers the result: a net of 100000
// with 30000 paid and an invoice discount of 5000 leaves 65000.
qint64 owedAmount(qint64 net, qint64 debt, qint64 off, qint64 clubOff) {
    return money::payable(net, off, clubOff, true, debt);
}

std::optional<qint64> owedOf(const QVariant& allOrders, const QVariant& debt, const QVariant& off,
                             const QVariant& clubOff) {
    const std::optional<qint64> net = netTotal(allOrders.toString());
    // Unreadable lines must not give 0, which callers would take for a settled sale.
    if (!net) {
        return std::nullopt;
    }
    return owedAmount(*net, jsonnum::truncatedOr(debt), jsonnum::truncatedOr(off),
                      jsonnum::truncatedOr(clubOff));
}

std::optional<qint64> owedOfRow(const QVariantMap& row) {
    return owedOf(row.value(QStringLiteral("allOrders")), row.value(QStringLiteral("debt")),
                  row.value(QStringLiteral("off")), row.value(QStringLiteral("clubOff")));
}

// With 100 to spread over sales owing 60 and 70, the first is paid in full and 40 is left; the
// second gets a partial entry whose debt is its earlier paid part plus 40. An amount of 0 or less
// gives no entries.
QList<PaymentEntry> spreadPayment(const QList<QVariantMap>& openSales, qint64 amount) {
    QList<PaymentEntry> entries;
    qint64 left = amount;
    for (const QVariantMap& sale : openSales) {
        if (left <= 0) {
            break;
        }
        const std::optional<qint64> owed = owedOfRow(sale);
        if (!owed) {
            continue;
        }
        const qint64 remainder = std::max<qint64>(0, *owed);
        const qint64 id = jsonnum::truncatedOr(sale.value(QStringLiteral("id")));
        const qint64 paid = jsonnum::truncatedOr(sale.value(QStringLiteral("debt")));
        // A sale owing exactly what is left counts as full. One that owes 0 also gets a full
        // entry, if money is left when it is reached, and uses up none of it.
        if (remainder <= left) {
            entries.append(
                {id, true, jsonnum::truncatedOr(sale.value(QStringLiteral("finalPrice")))});
            left -= remainder;
            if (left == 0) {
                break;
            }
        } else {
            // The entry carries the new total paid, not this payment's share: 20 paid before and
            // 40 left give 60.
            entries.append({id, false, money::Total(paid).add(left).value()});
            break;
        }
    }
    return entries;
}

QVariantList entriesJson(const QList<PaymentEntry>& entries) {
    QVariantList list;
    for (const PaymentEntry& entry : entries) {
        list.append(QVariantMap{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("type"),
                                 entry.full ? QStringLiteral("full") : QStringLiteral("partial")},
                                {QStringLiteral("debt"), entry.debt}});
    }
    return list;
}

// The message names the sales without amounts, in the order given; an empty list still makes a
// message, with an empty "invoices".
QString settlementMessage(const QList<qint64>& ids) {
    QJsonArray list;
    for (qint64 id : ids) {
        list.append(id);
    }
    const QJsonObject message{{QStringLiteral("invoices"), list},
                              {QStringLiteral("type"), QStringLiteral("payMultiInvoice")}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QString paymentDocumentMessage(const QString& deviceId, const QString& amount,
                               const QList<PaymentEntry>& entries, const QString& phone,
                               const QString& description) {
    // The amount goes out as a JSON string, while the debt inside an invoice entry is a number.
    const QJsonObject data{
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("invoice_ids"), QJsonArray::fromVariantList(entriesJson(entries))},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("transactionType"), QStringLiteral("document")},
        {QStringLiteral("description"), description}};
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("payDocument")},
                              {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Expects the outer spaces already cut: one left after 11 digits makes 12 characters, which is
// refused.
std::optional<QString> phoneRefusal(const QString& trimmed) {
    if (trimmed.isEmpty()) {
        return QStringLiteral("شماره تلفن را وارد کنید");
    }
    if (trimmed.size() != 11 || !asciiWholeNumber(trimmed)) {
        return QStringLiteral("شماره تلفن اشتباه وارد شده است");
    }
    return std::nullopt;
}

QString formatTxDate(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return text;
    }
    QString time;
    if (pieces.size() > 1) {
        // The time needs five characters to be cut to hours and minutes: "14:35:10" becomes
        // "14:35", while "9:5" leaves the whole text as it was.
        if (pieces.at(1).size() < 5) {
            return text;
        }
        time = pieces.at(1).left(5);
    }
    const QStringList parts = pieces.at(0).split(QLatin1Char('-'));
    if (parts.size() < 3) {
        return text;
    }
    const std::optional<datetext::DateNumbers> numbers = datetext::readDateNumbers(parts.mid(0, 3));
    if (!numbers) {
        return text;
    }
    const QDate date(numbers->year, numbers->month, numbers->day);
    // Numbers that read well can still name no day: 2024-2-30 comes back unchanged.
    if (!date.isValid()) {
        return text;
    }
    const QString shown = datetext::writeJalaliUnpadded(date);
    return time.isEmpty() ? shown : shown + QLatin1Char(' ') + time;
}

namespace {

// Reads the whole number at `pos` up to a character that is no digit; nothing without a digit.
std::optional<int> numberAt(const QString& text, qsizetype& pos) {
    const qsizetype start = pos;
    int value = 0;
    // isDigit also accepts Persian and other digits, for which subtracting '0' would give a wrong
    // value; the limit of 128 keeps to ASCII.
    while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
        value = value * 10 + (text.at(pos).unicode() - '0');
        // Stops long before an int could overflow, however many digits follow. `pos` has moved by
        // then, so a caller must give up on the text, as transactionMoment does.
        if (value > 100000) {
            return std::nullopt;
        }
        ++pos;
    }
    if (pos == start) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<qint64> transactionMoment(const QString& text) {
    // Read by hand: the ledger orders thousands of rows on the UI thread.
    qsizetype pos = 0;
    // Parts that the text leaves out stay 0, so a date without a time is ordered as midnight.
    int parts[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> value = numberAt(text, pos);
        // A dash must follow the year and the month; what may follow the day is checked after the
        // loop.
        if (!value || (i < 2 && (pos >= text.size() || text.at(pos) != QLatin1Char('-')))) {
            return std::nullopt;
        }
        parts[i] = *value;
        if (i < 2) {
            ++pos;
        }
    }
    if (!QDate::isValid(parts[0], parts[1], parts[2])) {
        return std::nullopt;
    }
    if (pos < text.size()) {
        if (text.at(pos) != QLatin1Char(' ') && text.at(pos) != QLatin1Char('T')) {
            return std::nullopt;
        }
        ++pos;
        for (int i = 3; i < 6 && pos < text.size(); ++i) {
            const std::optional<int> value = numberAt(text, pos);
            if (!value) {
                return std::nullopt;
            }
            parts[i] = *value;
            if (pos < text.size() && text.at(pos) == QLatin1Char(':')) {
                ++pos;
            } else {
                break;  // a fraction of a second or a zone mark adds nothing to the order
            }
        }
        // Catches times such as 24:00 or 12:60, whose numbers would spoil the order.
        if (!QTime::isValid(parts[3], parts[4], parts[5])) {
            return std::nullopt;
        }
    }
    // 2024-03-20 14:35:10 becomes 20240320 * 1000000 + 143510 = 20240320143510. That is too large
    // for an int, hence the widening before the multiplications.
    return ((qint64(parts[0]) * 100 + parts[1]) * 100 + parts[2]) * 1000000 +
           qint64(parts[3]) * 10000 + parts[4] * 100 + parts[5];
}

bool raisesBalance(const QString& transactionType) {
    return transactionType == QLatin1String("debt");
}

QList<QVariantMap> buildLedger(QList<QVariantMap> rows) {
    // The sort keys are worked out once per row, so that comparisons do not parse dates again.
    struct Keyed {
        std::optional<qint64> moment;
        QString date;
        qint64 id;
        QVariantMap row;
    };
    QList<Keyed> keyed;
    keyed.reserve(rows.size());
    for (QVariantMap& row : rows) {
        const QString date = row.value(QStringLiteral("date")).toString();
        // The braces evaluate from left to right, so the id is read before the row is moved away.
        // `rows` is this function's own copy, and the caller's list stays whole.
        keyed.append({transactionMoment(date), date,
                      jsonnum::truncatedOr(row.value(QStringLiteral("id"))), std::move(row)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Readable and unreadable dates are never compared by text, which keeps the order
        // consistent, as the sort requires. Rows equal in every key stay in the order given.
        if (a.moment.has_value() != b.moment.has_value()) {
            return !a.moment;
        }
        if (a.moment && *a.moment != *b.moment) {
            return *a.moment < *b.moment;
        }
        if (!a.moment && a.date != b.date) {
            return a.date < b.date;
        }
        return a.id < b.id;
    });
    QList<QVariantMap> ledger;
    ledger.reserve(keyed.size());
    money::Total balance;
    // The balance must build up from the oldest row: a debt of 500 and then a payment of 200 give
    // 500 and 300.
    for (Keyed& entry : keyed) {
        // The most negative amount has no positive counterpart: it counts as the largest.
        const qint64 stored = jsonnum::truncatedOr(entry.row.value(QStringLiteral("amount")));
        const qint64 amount = stored == std::numeric_limits<qint64>::min()
                                  ? std::numeric_limits<qint64>::max()
                                  : std::abs(stored);
        const QString type = entry.row.value(QStringLiteral("transactionType")).toString();
        // The type alone decides the direction, as the stored sign is already gone: a payment kept
        // as -200 or 200 lowers the balance by 200.
        if (raisesBalance(type)) {
            balance.add(amount);
        } else {
            balance.subtract(amount);
        }
        entry.row.insert(QStringLiteral("absAmount"), amount);
        entry.row.insert(QStringLiteral("runningBalance"), balance.value());
        ledger.append(std::move(entry.row));
    }
    // Turned round only now that the balances are set. Rows of the same moment are reversed too,
    // so the higher id comes first.
    std::reverse(ledger.begin(), ledger.end());
    return ledger;
}

}  // namespace debtrules
