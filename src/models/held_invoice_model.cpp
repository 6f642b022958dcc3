/*
 * Writes an unfinished invoice to JSON text and reads it back. toJson assembles the members in a
 * fixed order from ready JSON texts, with each line supplied by storeProductHeldJson; fromJson
 * pulls the values through lenient readers and rebuilds the lines with readLine. The keys on the
 * two sides must stay equal, and a member written only in some states has to read back as empty or
 * 0 when it is missing. A held field's message travels with the record, and a held line also keeps
 * the text typed. Copies go through cloneStoreProduct, line by line.
 */
#include "models/held_invoice_model.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

#include "platform/clock.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/ordered_json.h"

namespace {

const QString kWeightUnit = QStringLiteral("کیلو");

// The text carries no zone, and fromJson takes such text as local time. Converting first therefore
// keeps the instant; a UTC time written as it stands would come back shifted by the zone's offset.
QString isoLocal(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Text of a JSON value as the lenient readers see it.
QString valueText(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        const QVariant variant = value.toVariant();
        // An integer prints as "5", while a real goes through realText.
        return variant.typeId() == QMetaType::Double ? jsonnum::realText(value.toDouble())
                                                     : variant.toString();
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

// The fallback serves only a missing key: "title": null gives an empty title, not the default one.
QString textOr(const QJsonObject& json, const QString& key, const QString& fallback) {
    return json.contains(key) ? valueText(json.value(key)) : fallback;
}

// An integer taken as it is; any other value through its text, 0 when that is no integer.
qint64 lenientInt(const QJsonValue& value) {
    if (value.isUndefined()) {
        return 0;
    }
    if (value.isDouble() && value.toVariant().typeId() != QMetaType::Double) {
        return value.toInteger();
    }
    bool ok = false;
    // The text "12" gives 12 and " 12 " does too, but 2.5, "2.5" and true give 0, since none is an
    // integer's text.
    const qint64 number = valueText(value).trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

double lenientReal(const QJsonValue& value) {
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isUndefined()) {
        return 0;
    }
    bool ok = false;
    const double number = valueText(value).trimmed().toDouble(&ok);
    // Qt parses "inf" and "nan" as numbers, so the finite check is what turns them into 0.
    return ok && std::isfinite(number) ? number : 0;
}

// A field's hold as kept in the file: a message, or nothing.
std::optional<QString> holdOf(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

// The base record comes from StoreProducts::fromJson, whose refusal drops the line; the cart
// fields present in the object are then read again leniently over it.
std::optional<StoreProducts> readLine(const QJsonObject& object, QString* error) {
    std::optional<StoreProducts> line = StoreProducts::fromJson(object, error);
    if (!line) {
        return std::nullopt;
    }
    for (const auto& [key, field] : {std::pair{QStringLiteral("pSaleCount"), &line->pSaleCount},
                                     std::pair{QStringLiteral("pCount"), &line->pCount},
                                     std::pair{QStringLiteral("finalPrice"), &line->finalPrice}}) {
        // A missing key leaves what StoreProducts::fromJson set; a key that is present but
        // unreadable sets 0.
        if (object.contains(key)) {
            *field = lenientReal(object.value(key));
        }
    }
    if (object.contains(QStringLiteral("off"))) {
        line->off = lenientInt(object.value(QStringLiteral("off")));
    }
    if (object.contains(QStringLiteral("activePastPrice"))) {
        line->activePastPrice = lenientInt(object.value(QStringLiteral("activePastPrice")));
    }
    // Must follow the loop above, as the text is made from the pSaleCount read there.
    line->quantityText = heldQuantityText(*line);
    line->quantityHold = holdOf(object, QStringLiteral("quantityHold"));
    // A held line shows what was typed (a "0", a figure above the stock), not the count it kept.
    if (line->quantityHold && object.value(QStringLiteral("quantityText")).isString()) {
        line->quantityText = object.value(QStringLiteral("quantityText")).toString();
    }
    return line;
}

}  // namespace

QString heldQuantityText(const StoreProducts& line) {
    if (line.unit == kWeightUnit) {
        return jsonnum::realText(line.pSaleCount);
    }
    // 3.7 of a counted unit shows as "3"; pSaleCount itself keeps the fraction.
    return QString::number(qint64(std::trunc(line.pSaleCount)));
}

// Lists the members by hand, so a member added to StoreProducts is lost in copies until it is
// added here. pCount and pSaleCount are not constructor arguments; off, finalPrice and
// activePastPrice are assigned again, so they match the source whatever the constructor makes of
// them.
StoreProducts cloneStoreProduct(const StoreProducts& line) {
    StoreProducts copy(line.id, line.name, line.count, line.unit, line.expired, line.price,
                       line.pastPrice, line.off, line.productionPrice, line.pastProductionPrice,
                       line.finalPrice, line.saleCount, line.kID, line.image, line.activePastPrice,
                       line.category, line.items);
    copy.pCount = line.pCount;
    copy.pSaleCount = line.pSaleCount;
    copy.off = line.off;
    copy.finalPrice = line.finalPrice;
    copy.activePastPrice = line.activePastPrice;
    // A partly typed quantity travels with the line, and so does its hold.
    copy.quantityText = line.quantityText;
    copy.quantityHold = line.quantityHold;
    return copy;
}

QString storeProductHeldJson(const StoreProducts& line) {
    const QVariantMap map = line.toMap();
    // The map sorts its keys by name, so this list alone sets the order in which they are handed
    // on. A key that toMap gains is not written until it is named here.
    static const char* const kOrder[] = {"id",
                                         "name",
                                         "count",
                                         "pCount",
                                         "unit",
                                         "off",
                                         "expired",
                                         "price",
                                         "pastPrice",
                                         "productionPrice",
                                         "pastProductionPrice",
                                         "finalPrice",
                                         "saleCount",
                                         "pSaleCount",
                                         "kID",
                                         "image",
                                         "category",
                                         "activePastPrice",
                                         "items"};
    QList<QPair<QString, QVariant>> members;
    members.reserve(19);
    for (const char* key : kOrder) {
        const QString name = QString::fromLatin1(key);
        members.append({name, map.value(name)});
    }
    // The typed text is stored only with a hold; without one readLine rebuilds it from pSaleCount.
    if (line.quantityHold) {
        members.append({QStringLiteral("quantityHold"), *line.quantityHold});
        members.append({QStringLiteral("quantityText"), line.quantityText});
    }
    return orderedJsonObject(members);
}

QString HeldInvoiceData::toJson() const {
    QString lines = QStringLiteral("[");
    for (const StoreProducts& line : items) {
        // A length above 1 means a line already follows the opening bracket, so a comma is due.
        if (lines.size() > 1) {
            lines += QLatin1Char(',');
        }
        lines += storeProductHeldJson(line);
    }
    lines += QLatin1Char(']');
    // Each member becomes JSON text first, which lets the finished items list join the others
    // without being quoted as a string.
    auto value = [](const QVariant& v) { return jsonValueText(v); };
    QList<QPair<QString, QString>> members = {
        {QStringLiteral("id"), value(id)},
        {QStringLiteral("title"), value(title)},
        {QStringLiteral("createdAt"), value(isoLocal(createdAt))},
        {QStringLiteral("customerName"), value(customerName)},
        {QStringLiteral("customerPhone"), value(customerPhone)},
        {QStringLiteral("customerAddress"), value(customerAddress)},
        {QStringLiteral("customerId"), value(customerId)},
        {QStringLiteral("invoiceOff"), value(invoiceOff)},
        {QStringLiteral("clubOff"), value(clubOff)},
        {QStringLiteral("deptPricing"), value(deptPricing)},
        {QStringLiteral("invoiceDebt"), value(invoiceDebt)},
        // Amounts are written as reals, the form the file has always held.
        {QStringLiteral("allOrdersFinalPrice"), value(double(allOrdersFinalPrice))},
        {QStringLiteral("allOrdersCount"), value(allOrdersCount)},
        {QStringLiteral("remindPrice"), value(double(remindPrice))},
        {QStringLiteral("note"), value(note)},
    };
    // The sequence number depends on the pay id: with payId empty it is left out and reads back as
    // 0.
    if (!payId.isEmpty()) {
        members.append({QStringLiteral("payId"), value(payId)});
        members.append({QStringLiteral("sentSeqId"), value(sentSeqId)});
    }
    if (invoiceOffHold) {
        members.append({QStringLiteral("invoiceOffHold"), value(*invoiceOffHold)});
    }
    if (invoiceDebtHold) {
        members.append({QStringLiteral("invoiceDebtHold"), value(*invoiceDebtHold)});
    }
    members.append({QStringLiteral("items"), lines});
    return orderedJsonObjectOfTexts(members);
}

std::optional<HeldInvoiceData> HeldInvoiceData::fromJson(const QJsonObject& json, QString* error) {
    HeldInvoiceData record;
    // One reading of the clock serves both defaults, so a record with neither id nor createdAt
    // gets an id and a time from the same moment.
    const QDateTime now = Clock::system().now();
    record.id = textOr(json, QStringLiteral("id"), QString::number(now.toMSecsSinceEpoch()));
    record.title = textOr(json, QStringLiteral("title"), QStringLiteral("فاکتور معلق"));
    record.createdAt = now;
    if (json.contains(QStringLiteral("createdAt"))) {
        const QJsonValue created = json.value(QStringLiteral("createdAt"));
        if (!created.isString()) {
            if (error) {
                *error = QStringLiteral("createdAt is not text");
            }
            return std::nullopt;
        }
        const QDateTime parsed = QDateTime::fromString(created.toString(), Qt::ISODateWithMs);
        // Text that is no date keeps the current time; only a value of another type fails the
        // record.
        if (parsed.isValid()) {
            record.createdAt = parsed;
        }
    }
    record.customerName = textOr(json, QStringLiteral("customerName"), {});
    record.customerPhone = textOr(json, QStringLiteral("customerPhone"), {});
    record.customerAddress = textOr(json, QStringLiteral("customerAddress"), {});
    record.note = textOr(json, QStringLiteral("note"), {});
    record.payId = textOr(json, QStringLiteral("payId"), {});
    record.sentSeqId = lenientInt(json.value(QStringLiteral("sentSeqId")));
    record.invoiceOffHold = holdOf(json, QStringLiteral("invoiceOffHold"));
    record.invoiceDebtHold = holdOf(json, QStringLiteral("invoiceDebtHold"));
    record.customerId = lenientInt(json.value(QStringLiteral("customerId")));
    record.invoiceOff = lenientInt(json.value(QStringLiteral("invoiceOff")));
    record.clubOff = lenientInt(json.value(QStringLiteral("clubOff")));
    record.invoiceDebt = lenientInt(json.value(QStringLiteral("invoiceDebt")));
    // true and 1 switch it on; the texts "true" and "1" do not, unlike the lenient numbers above.
    const QJsonValue dept = json.value(QStringLiteral("deptPricing"));
    record.deptPricing =
        (dept.isBool() && dept.toBool()) || (dept.isDouble() && dept.toDouble() == 1);
    // Read as reals, as any file held them, and made whole once by the money rule.
    record.allOrdersFinalPrice =
        money::whole(lenientReal(json.value(QStringLiteral("allOrdersFinalPrice"))));
    record.allOrdersCount = lenientReal(json.value(QStringLiteral("allOrdersCount")));
    record.remindPrice = money::whole(lenientReal(json.value(QStringLiteral("remindPrice"))));
    // A missing list leaves the invoice without lines, while a value of another type fails the
    // whole record.
    if (json.contains(QStringLiteral("items"))) {
        const QJsonValue items = json.value(QStringLiteral("items"));
        if (!items.isArray()) {
            if (error) {
                *error = QStringLiteral("items is not a list");
            }
            return std::nullopt;
        }
        for (const QJsonValue& element : items.toArray()) {
            // Elements that are no objects are passed over without a debug line.
            if (!element.isObject()) {
                continue;
            }
            QString lineError;
            if (auto line = readLine(element.toObject(), &lineError)) {
                record.items.append(*line);
            } else {
                qDebug().noquote() << "Error parsing store product in held invoice: " + lineError;
            }
        }
    }
    return record;
}

// All but id, title and the lines is taken over as it stands, including createdAt, the pay id with
// its sequence number and the field holds.
HeldInvoiceData HeldInvoiceData::copyWith(const QString& newId, const QString& newTitle) const {
    HeldInvoiceData copy = *this;
    copy.id = newId;
    copy.title = newTitle;
    copy.items.clear();
    copy.items.reserve(items.size());
    for (const StoreProducts& line : items) {
        copy.items.append(cloneStoreProduct(line));
    }
    return copy;
}
