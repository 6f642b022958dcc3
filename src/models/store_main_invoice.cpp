/*
 * Reads and writes stored sales, and holds the lenient value converters that invoice and customer
 * readers share. There are two ways in: fromJson refuses a record whose required fields are
 * unusable, while fromMap returns an invoice whatever the row holds. There are also two ways out,
 * toJson for the wire and toMap for the table, which encode flags, seqId and the date differently.
 * remindFor holds the rule for the amount left on a credit sale.
 */
#include "models/store_main_invoice.h"

#include "models/record_fields.h"
#include "util/json_number.h"

namespace rowvalue {

double toDouble(const QVariant& value) {
    // Booleans are caught first, so true gives 0.0 here whatever the number reader would make of
    // it.
    if (value.typeId() == QMetaType::Bool) {
        return 0.0;
    }
    return jsonnum::realOr(value, 0.0);
}

// Only a value equal to one means true, not any nonzero value: the integer 2 gives false.
bool toBool(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return false;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            // The text is trimmed and lowered before an exact match, so " TRUE " gives true while
            // "yes" and "1.0" give false.
            const QString text = value.toString().trimmed().toLower();
            return text == QLatin1String("1") || text == QLatin1String("true");
        }
        default: {
            // Numbers are compared as reals, so an integer 1 from the table and a 1.0 from JSON
            // both pass. A value with no numeric reading gives false.
            const auto real = jsonnum::readReal(value);
            return real && *real == 1.0;
        }
    }
}

}  // namespace rowvalue

namespace {

// Reads a text that may be absent or unusable without recording a failure.
QString textOrEmpty(const QVariant& value) {
    return recordfields::readText(value).value_or(QString());
}

}  // namespace

// Filled by hand and not derived from toMap, because the wire carries flags as booleans, seqId as
// a number and the date as held. A new stored field has to be added to both functions.
QJsonObject StoreMainInvoice::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("seqId"), seqId);
    json.insert(QStringLiteral("off"), off);
    json.insert(QStringLiteral("clubOff"), clubOff);
    json.insert(QStringLiteral("phone"), phone);
    json.insert(QStringLiteral("date"), date);
    json.insert(QStringLiteral("time"), time);
    json.insert(QStringLiteral("allOrders"), allOrders);
    json.insert(QStringLiteral("debt"), debt);
    json.insert(QStringLiteral("hasDebt"), hasDebt);
    json.insert(QStringLiteral("finalPrice"), finalPrice);
    json.insert(QStringLiteral("remindPrice"), remindPrice);
    json.insert(QStringLiteral("selected"), selected);
    json.insert(QStringLiteral("paymentItems"), paymentItems);
    json.insert(QStringLiteral("isRegistered"), isRegistered);
    json.insert(QStringLiteral("deviceCode"), deviceCode);
    json.insert(QStringLiteral("turn"), turn);
    return json;
}

QVariantMap StoreMainInvoice::toMap() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("seqId"), QString::number(seqId)},
        {QStringLiteral("off"), off},
        {QStringLiteral("clubOff"), clubOff},
        {QStringLiteral("phone"), recordfields::rowText(phone)},
        {QStringLiteral("date"), recordfields::rowText(recordfields::padDate(date))},
        {QStringLiteral("time"), recordfields::rowText(time)},
        {QStringLiteral("allOrders"), recordfields::rowText(allOrders)},
        {QStringLiteral("debt"), debt},
        {QStringLiteral("hasDebt"), hasDebt ? 1 : 0},
        {QStringLiteral("finalPrice"), finalPrice},
        {QStringLiteral("remindPrice"), remindPrice},
        {QStringLiteral("selected"), selected ? 1 : 0},
        {QStringLiteral("paymentItems"), recordfields::rowText(paymentItems)},
        {QStringLiteral("isRegistered"), isRegistered ? 1 : 0},
        {QStringLiteral("deviceCode"), recordfields::rowText(deviceCode)},
        {QStringLiteral("turn"), turn},
    };
}

std::optional<StoreMainInvoice> StoreMainInvoice::fromJson(const QVariantMap& map, QString* error) {
    recordfields::FieldReader r(map, QStringLiteral("StoreMainInvoice"));
    StoreMainInvoice inv;
    inv.id = r.requiredInt("id");
    // Has a default, unlike id above, so a record without a sequence number still loads.
    inv.seqId = r.optionalInt("seqId", 0);
    inv.off = r.requiredInt("off");
    inv.clubOff = r.requiredInt("clubOff");
    inv.debt = r.requiredInt("debt");
    inv.time = r.requiredText("time");
    inv.date = r.requiredText("date");
    inv.phone = r.requiredText("phone");
    inv.allOrders = r.requiredText("allOrders");
    inv.finalPrice = r.optionalReal("finalPrice", 0.0);
    inv.remindPrice = r.optionalReal("remindPrice", 0.0);
    // The flags and the two texts below are read from the map directly and not through r, so a bad
    // value there becomes false or empty and cannot fail the record.
    inv.hasDebt = rowvalue::toBool(map.value(QStringLiteral("hasDebt")));
    inv.selected = rowvalue::toBool(map.value(QStringLiteral("selected")));
    // The member defaults to true, but a map without this key gives false, here and in fromMap.
    inv.isRegistered = rowvalue::toBool(map.value(QStringLiteral("isRegistered")));
    inv.paymentItems = textOrEmpty(map.value(QStringLiteral("paymentItems")));
    inv.deviceCode = textOrEmpty(map.value(QStringLiteral("deviceCode")));
    inv.turn = r.optionalInt("turn", 0);
    // Checked after the last read through r, so that a failure in any of those fields counts.
    if (!r.ok()) {
        if (error) {
            *error = r.error();
        }
        return std::nullopt;
    }
    return inv;
}

std::optional<StoreMainInvoice> StoreMainInvoice::fromJson(const QJsonObject& json,
                                                           QString* error) {
    // Goes through the variant map so that JSON and table rows are judged by the same rules.
    return fromJson(json.toVariantMap(), error);
}

// Has no error output, so a caller cannot tell a defaulted field from a stored one. Use fromJson
// where an incomplete record must be refused.
StoreMainInvoice StoreMainInvoice::fromMap(const QVariantMap& map) {
    StoreMainInvoice inv;
    inv.id = jsonnum::truncatedOr(map.value(QStringLiteral("id")));
    inv.seqId = jsonnum::truncatedOr(map.value(QStringLiteral("seqId")));
    inv.turn = jsonnum::truncatedOr(map.value(QStringLiteral("turn")));
    inv.off = jsonnum::truncatedOr(map.value(QStringLiteral("off")));
    inv.clubOff = jsonnum::truncatedOr(map.value(QStringLiteral("clubOff")));
    inv.debt = jsonnum::truncatedOr(map.value(QStringLiteral("debt")));
    inv.phone = textOrEmpty(map.value(QStringLiteral("phone")));
    inv.date = textOrEmpty(map.value(QStringLiteral("date")));
    inv.time = textOrEmpty(map.value(QStringLiteral("time")));
    inv.allOrders = textOrEmpty(map.value(QStringLiteral("allOrders")));
    inv.paymentItems = textOrEmpty(map.value(QStringLiteral("paymentItems")));
    inv.deviceCode = textOrEmpty(map.value(QStringLiteral("deviceCode")));
    inv.hasDebt = rowvalue::toBool(map.value(QStringLiteral("hasDebt")));
    inv.selected = rowvalue::toBool(map.value(QStringLiteral("selected")));
    inv.isRegistered = rowvalue::toBool(map.value(QStringLiteral("isRegistered")));
    inv.finalPrice = rowvalue::toDouble(map.value(QStringLiteral("finalPrice")));
    inv.remindPrice = rowvalue::toDouble(map.value(QStringLiteral("remindPrice")));
    return inv;
}

// Despite its name, debt is the part already paid: a finalPrice of 1000 with debt 300 leaves 700
// on a credit sale and 0 on any other. The result is not clamped, so a debt above finalPrice gives
// a negative amount.
double StoreMainInvoice::remindFor(double finalPrice, qint64 debt, bool hasDebt) {
    return hasDebt ? finalPrice - double(debt) : 0.0;
}
