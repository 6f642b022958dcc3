/*
 * Turns a stored sale into what its detail sheet needs: product lines with their sums, display
 * texts, outgoing JSON messages and the maps the sheet closes with. `readLines` does the main
 * work: it parses the stored text, picks a price for each line through `firstPrice` and `priceOf`,
 * and adds up the amounts that `rowAmount` gives. The functions keep no state between calls, and
 * `saleIsStored` alone touches the database. The message builders write their keys in the order
 * listed, so moving an entry changes the text sent.
 */
#include "screens/invoice/detail/invoice_detail_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QDebug>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "db/db.h"
#include "screens/store_products/form_creator.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/ordered_json.h"
#include "db/sale_invoice_store.h"

namespace invoicedetail {

namespace {

// A JSON null arrives as a variant that is valid yet null, so a key counts as present when it
// passes both tests.
bool present(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.isValid() && !value.isNull();
}

// A price as the lines carry it: an integer itself, a real rounded, a text only when it holds a
// whole number ("12.5" yields nothing, so the next key is tried).
std::optional<qint64> priceOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::Double:
            // NaN and infinity have no whole value to round to, so they count as no price and the
            // next key gets its turn.
            if (!std::isfinite(value.toDouble())) {
                return std::nullopt;
            }
            return jsonnum::roundToInt(value.toDouble());
        case QMetaType::QString: {
            bool ok = false;
            // Spaces around the number are dropped first, so " 1200 " gives 1200. The flag is what
            // separates a real 0 from a failed conversion, which also returns 0.
            const qint64 whole = value.toString().trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(whole) : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Keys are tried in the order given and the first readable value wins. A readable 0 wins too: with
// price 0 and basePrice 500 the result is 0. The closing 0 is reached when no key gives a number.
qint64 firstPrice(const QVariantMap& line, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const auto price = priceOf(line.value(QLatin1String(key)))) {
            return *price;
        }
    }
    return 0;
}

// A bool is turned away before `readReal` sees it. An unreadable or missing count becomes 0, so
// the line stays in the list and adds nothing to the sums, whereas a bad id or name stops the
// reading.
double countOf(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return 0.0;
    }
    return jsonnum::readReal(value).value_or(0.0);
}

// A stored value passed on as it is: JSON null when missing.
QVariant asStored(const QVariantMap& line, const QString& key) {
    return present(line, key) ? line.value(key) : QVariant();
}

}  // namespace

// Stops at the first faulty line and sets `error`, keeping the lines and sums gathered before it,
// so a caller has to check `error` before taking the total as that of the whole sale. Empty text
// is a parse error, while "[]" gives no lines, zero sums and no error.
DetailLines readLines(const QString& allOrders) {
    DetailLines result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(allOrders.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
        result.error = QStringLiteral("فهرست اقلام فاکتور خوانا نیست");
        return result;
    }
    const QJsonArray lines = doc.array();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Rows are counted from 1 in the message, matching the row numbers the table shows.
        const QString where =
            QStringLiteral("ردیف ") + QString::number(i + 1) + QStringLiteral(": ");
        if (!lines.at(i).isObject()) {
            result.error = where + QStringLiteral("قلم فاکتور خوانا نیست");
            return result;
        }
        const QVariantMap line = lines.at(i).toObject().toVariantMap();
        const double count = countOf(line.value(QStringLiteral("count")));
        // `productId` stands in when `id` is missing or null. An `id` that is present but not
        // readable as a whole number does not fall back to it; the check below then ends the
        // reading.
        const QVariant idValue = present(line, QStringLiteral("id"))
                                     ? line.value(QStringLiteral("id"))
                                     : line.value(QStringLiteral("productId"));
        const std::optional<qint64> id = jsonnum::readWhole(idValue);
        if (!id) {
            result.error = where + QStringLiteral("شناسه محصول ثبت نشده است");
            return result;
        }
        // The name has to be a JSON text. An empty text passes; a number, a null or a missing key
        // does not.
        if (line.value(QStringLiteral("name")).typeId() != QMetaType::QString) {
            result.error = where + QStringLiteral("نام محصول ثبت نشده است");
            return result;
        }
        StoreOrder order;
        order.id = *id;
        order.name = line.value(QStringLiteral("name")).toString();
        order.count = count;
        // The order of the keys is the order of preference. With price "12.5" and basePrice 1200,
        // the text is no whole number, so 1200 is taken.
        order.price = firstPrice(line, {"price", "basePrice", "salePrice"});
        order.productionPrice = firstPrice(line, {"production_price", "productionPrice"});
        // The percent goes through the same reading as a price, so it ends up whole: 7.4 becomes
        // 7, and a missing one 0.
        order.off = firstPrice(line, {"off"});
        result.orders.append(order);
        result.totalCount += count;
        // Adds the rounded row amount, not price times count, which keeps the total equal to the
        // sum of the rows on screen.
        result.total = money::Total(result.total).add(rowAmount(order)).value();
    }
    return result;
}

// Example: price 333, count 1.5 and 10 percent off. 499.5 rounds to 500, the discount is 50, and
// the row comes to 450.
qint64 rowAmount(const StoreOrder& order) {
    return money::lineAmount(order.price, order.count, double(order.off));
}

// Example: total 100,000, discounts 5,000 and 2,000, `debt` 40,000. A credit sale leaves 53,000;
// any other ignores `debt` and leaves 93,000. So `debt` is the part already paid, not the part
// owed.
qint64 payable(qint64 total, qint64 off, qint64 clubOff, bool credit, qint64 debt) {
    return money::payable(total, off, clubOff, credit, debt);
}

QString shownDate(const QString& date, std::optional<bool> convertDate) {
    // An absent flag means convert, so the text is left alone here just when the flag is set and
    // false.
    if (convertDate.has_value() && !*convertDate) {
        return date;
    }
    const auto numbers = datetext::readDateNumbers(date.split(QLatin1Char('-')));
    if (!numbers) {
        return date;
    }
    // Three numbers need not make a date: 2024-02-31 reads well but is not valid, and is shown as
    // stored.
    const QDate gregorian(numbers->year, numbers->month, numbers->day);
    if (!gregorian.isValid()) {
        return date;
    }
    return datetext::writeJalaliUnpadded(gregorian, QLatin1Char('-'));
}

QString countText(double count) {
    // The finite test comes first because NaN and infinity cannot be cast to an integer. Below
    // 9.0e15 a double still holds whole numbers exactly, so the cast loses nothing.
    if (std::isfinite(count) && count == std::floor(count) && std::abs(count) < 9.0e15) {
        return moneytext::groupDigits(qint64(count));
    }
    return moneytext::quantity(count);
}

QList<QPair<QString, QString>> paymentForms(const QString& paymentItems) {
    // Only a JSON object holds forms; an offline sale's marker, "[]" or a list give none.
    return formEntriesFromJsonText(paymentItems.trimmed());
}

// Both conditions must hold. Id 10,000,000,001 with sequence number 57 prints 57; with sequence
// number 0 it prints the id, as does an id at or below the floor.
qint64 printedNumber(qint64 id, qint64 seqId) {
    return id > kLocalIdFloor && seqId > 0 ? seqId : id;
}

QString deleteMessage(qint64 id) {
    return orderedJsonObject({{QStringLiteral("invoiceId"), id},
                              {QStringLiteral("type"), QStringLiteral("deleteMainStoreInvoice")}});
}

// The form goes in through `rawJson`, so it is nested as JSON instead of being quoted as a text.
QString payMessage(qint64 id, const QList<QPair<QString, QString>>& form) {
    return orderedJsonObject(
        {{QStringLiteral("invoiceId"), id},
         {QStringLiteral("paymentItems"), rawJson(formEntriesToJsonText(form))},
         {QStringLiteral("type"), QStringLiteral("payMainStoreInvoice")}});
}

// Reads the stored text afresh instead of taking parsed lines, so count, off and basePrice go out
// as stored, without the rounding of `readLines`. Text that does not parse gives an empty
// `allOrders` list and the message is still built.
QString printInPosMessage(const PosPrint& print) {
    QStringList lines;
    const QJsonDocument doc = QJsonDocument::fromJson(print.allOrders.toUtf8());
    for (const QJsonValue& value : doc.array()) {
        const QVariantMap line = value.toObject().toVariantMap();
        lines.append(orderedJsonObject({{QStringLiteral("count"), asStored(line, "count")},
                                        {QStringLiteral("off"), asStored(line, "off")},
                                        {QStringLiteral("name"), asStored(line, "name")},
                                        {QStringLiteral("price"), asStored(line, "basePrice")}}));
    }
    return orderedJsonObject({
        {QStringLiteral("type"), QStringLiteral("printInPos")},
        {QStringLiteral("date"), print.date},
        {QStringLiteral("time"), print.time},
        {QStringLiteral("allOrders"), rawJson(jsonArrayOf(lines))},
        {QStringLiteral("finalPrice"), print.total},
        {QStringLiteral("factorCode"), print.id},
        {QStringLiteral("off"), print.off},
        {QStringLiteral("userName"), print.userName},
        {QStringLiteral("userPhone"), print.userPhone},
        {QStringLiteral("activeClub"), 0},
        {QStringLiteral("defaultText"), print.defaultText},
        {QStringLiteral("invoiceOff"), print.off},
        {QStringLiteral("debtPricing"), print.debtPricing},
        {QStringLiteral("remindPrice"), print.payable},
        {QStringLiteral("clubOf"), print.clubOff},
    });
}

QString registrationMessage(const Registration& r) {
    // A turn below 1 on the offline row means none was given, so the stored invoice's turn is
    // used: 0 on the row and 12 stored sends 12.
    const qint64 turn = r.row.turn >= 1 ? r.row.turn : r.storedTurn;
    return orderedJsonObject({
        {QStringLiteral("user"), r.row.phone},
        {QStringLiteral("activeSMS"), r.activeSms},
        {QStringLiteral("allOrders"), r.row.allOrders},
        {QStringLiteral("off"), r.row.off},
        {QStringLiteral("debt"), r.row.debt},
        {QStringLiteral("hasDept"), r.row.hasDebt},
        {QStringLiteral("clubOff"), r.row.clubOff},
        {QStringLiteral("deviceId"), r.deviceId},
        {QStringLiteral("deviceCode"), r.deviceCode},
        {QStringLiteral("seqId"), r.storedSeqId},
        {QStringLiteral("turn"), turn},
        {QStringLiteral("payId"), r.row.paymentItems},
        // The sale is booked on the day it was made, as the uploader sends it.
        {QStringLiteral("date"), r.row.date},
        {QStringLiteral("time"), r.row.time},
        {QStringLiteral("type"), QStringLiteral("addPreMainInvoiceToMainInvoices")},
    });
}

const QString kSaleDeletedText = QStringLiteral(
    "این فاکتور حذف شده است و دیگر در فهرست فروش‌ها نیست");

// A failed read is logged and answered with false, so a caller cannot tell a database error from a
// deleted sale.
bool saleIsStored(DB& db, qint64 id) {
    try {
        return SaleInvoiceStore(db).getStoreMainInvoiceById(id).has_value();
    } catch (const std::exception& error) {
        qWarning() << "Invoice detail: reading the invoice failed:" << error.what();
        return false;
    }
}

QVariantMap deleteResult(qint64 id) {
    return {{QStringLiteral("invoiceId"), id}, {QStringLiteral("type"), QStringLiteral("delete")}};
}

QVariantMap payResult(const QVariant& invoiceId, const QVariant& paymentItems) {
    return {{QStringLiteral("invoiceId"), invoiceId},
            {QStringLiteral("paymentItems"), paymentItems},
            {QStringLiteral("type"), QStringLiteral("pay")}};
}

// The id comes from the caller, never from `edited`. Each listed key is put in even when `edited`
// lacks it, then holding an invalid variant, and other keys of `edited` are dropped.
QVariantMap editResult(qint64 storedId, const QVariantMap& edited) {
    QVariantMap result{{QStringLiteral("id"), storedId}};
    for (const char* key :
         {"allOrders", "off", "clubOff", "phone", "debt", "hasDebt", "paymentItems"}) {
        result.insert(QLatin1String(key), edited.value(QLatin1String(key)));
    }
    result.insert(QStringLiteral("type"), QStringLiteral("edit"));
    return result;
}

QVariantMap approvedResult(const QVariant& invoiceId, const QString& payId) {
    return {{QStringLiteral("type"), QStringLiteral("approved")},
            {QStringLiteral("invoiceId"), invoiceId},
            {QStringLiteral("payId"), payId}};
}

qint64 eventInvoiceId(const QVariant& value) {
    return jsonnum::readWhole(value).value_or(0);
}

}  // namespace invoicedetail

// `convertDate` is left unset, so `shownDate` treats the date as Gregorian. The row's `hasDebt`
// becomes `debtPricing`, the flag that marks a credit sale here.
InvoiceDetailInput InvoiceDetailInput::fromInvoice(const StoreMainInvoice& invoice) {
    InvoiceDetailInput input;
    input.id = invoice.id;
    input.seqId = invoice.seqId;
    input.turn = invoice.turn;
    input.date = invoice.date;
    input.time = invoice.time;
    input.paymentItems = invoice.paymentItems;
    input.allOrders = invoice.allOrders;
    input.phone = invoice.phone;
    input.debt = invoice.debt;
    input.clubOff = invoice.clubOff;
    input.off = invoice.off;
    input.debtPricing = invoice.hasDebt;
    input.isRegistered = invoice.isRegistered;
    return input;
}
