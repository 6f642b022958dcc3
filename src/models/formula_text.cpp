/*
 * Reads a formula's material list from JSON text or Qt lists, writes it back and prices it. Text
 * and variant lists are both turned into a QJsonArray and end in one reader, so the same tolerance
 * holds for each source. The resulting reading feeds formulaCost and materialIds, which pass over
 * entries lacking the members they need and do not look at its complete flag. Going out,
 * writeFormulaText builds the list and saveFormulaMessage wraps that same text.
 */
#include "models/formula_text.h"

#include "util/json_number.h"
#include "util/money.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cmath>

namespace formulatext {

namespace {

const QString kId = QStringLiteral("initProductId");
const QString kCount = QStringLiteral("count");

std::optional<double> readCount(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    // A text that is no number is an amount of nothing, not a broken formula.
    return jsonnum::readReal(value).value_or(0.0);
}

}  // namespace

FormulaReading readFormulaEntries(const QJsonArray& entries) {
    FormulaReading reading;
    for (const QJsonValue& value : entries) {
        // Reading stops at the first element that is no object: [{...},5,{...}] keeps one entry
        // and is marked incomplete.
        if (!value.isObject()) {
            reading.complete = false;
            return reading;
        }
        const QJsonObject object = value.toObject();
        reading.entries.append(
            {jsonnum::readWhole(object.value(kId)), readCount(object.value(kCount))});
    }
    return reading;
}

FormulaReading readFormulaEntries(const QVariantList& entries) {
    return readFormulaEntries(QJsonArray::fromVariantList(entries));
}

FormulaReading readFormulaText(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that does not parse, or whose root is an object, yields no entries at all, unlike a
    // fault inside the list.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {{}, false};
    }
    return readFormulaEntries(document.array());
}

std::optional<QString> writeFormulaText(const QList<FormulaLine>& lines) {
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!std::isfinite(lines[i].count)) {
            return std::nullopt;
        }
        if (i > 0) {
            text += QLatin1Char(',');
        }
        // Put together by hand because Qt's JSON writer would print 2.0 as 2.
        text += QStringLiteral("{\"initProductId\":%1,\"count\":%2}")
                    .arg(lines[i].initProductId)
                    .arg(jsonnum::realText(lines[i].count));
    }
    return text + QLatin1Char(']');
}

QVariantList formulaLineMaps(const QList<FormulaLine>& lines) {
    QVariantList maps;
    maps.reserve(lines.size());
    for (const FormulaLine& line : lines) {
        maps.append(QVariantMap{{kId, line.initProductId}, {kCount, line.count}});
    }
    return maps;
}

std::optional<QString> saveFormulaMessage(qint64 mainProductId, const QList<FormulaLine>& lines) {
    const std::optional<QString> list = writeFormulaText(lines);
    if (!list) {
        return std::nullopt;
    }
    return QStringLiteral("{\"type\":\"saveFormula\",\"mainProductId\":%1,\"allInitProduct\":%2}")
        .arg(mainProductId)
        .arg(*list);
}

// Each share is truncated before it is summed: two materials priced 3 with amounts of 0.5 give 1 +
// 1 = 2, not 3.
qint64 formulaCost(const FormulaReading& reading, const QHash<qint64, qint64>& materialPrices) {
    money::Total total;
    for (const FormulaEntry& entry : reading.entries) {
        if (!entry.initProductId || !entry.count || !std::isfinite(*entry.count)) {
            continue;
        }
        const auto price = materialPrices.constFind(*entry.initProductId);
        if (price == materialPrices.constEnd()) {
            continue;
        }
        // A material's share is the whole part of its exact cost.
        total.add(money::lineGross(*price, *entry.count, money::Rounding::TowardZero));
    }
    return total.value();
}

QList<qint64> materialIds(const FormulaReading& reading) {
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const FormulaEntry& entry : reading.entries) {
        // Ids 7, 3, 7 give 7, 3; the set only answers the lookup, the list keeps the order.
        if (entry.initProductId && !seen.contains(*entry.initProductId)) {
            seen.insert(*entry.initProductId);
            ids.append(*entry.initProductId);
        }
    }
    return ids;
}

}  // namespace formulatext
