/*
 * Reads and writes the lines of an order, kept as one JSON object whose keys are positions "0",
 * "1" and so on. parseAllOrders accepts that object, a plain list or a relaxed text with bare
 * keys, and orderedLines puts its result into numeric order. The field readers then take single
 * values out of a line. newOrderLinesText, editedLinesText and approvedLinesText write the text
 * for a new, an edited and an approved order, each with its own setting of isNew.
 */
#include "models/order_lines.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>

#include "util/json_number.h"
#include "util/ordered_json.h"

namespace orderlines {

namespace {

std::optional<QVariant> decode(const QString& text, QString* error = nullptr) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) {
            *error = parseError.errorString();
        }
        return std::nullopt;
    }
    return document.toVariant();
}

QVariantMap byPosition(const QVariantList& list) {
    QVariantMap map;
    for (qsizetype i = 0; i < list.size(); ++i) {
        map.insert(QString::number(i), list.at(i));
    }
    return map;
}

// The relaxed text made JSON: keys quoted, single quotes doubled, bare values quoted (with the
// blanks around them), trailing commas dropped.
QString repaired(const QString& text) {
    static const QRegularExpression bareKey(QStringLiteral("(\\w+)\\s*:"));
    static const QRegularExpression valueBeforeComma(QStringLiteral("\":(\\s*\\w+\\s*),"));
    static const QRegularExpression valueBeforeBrace(QStringLiteral("\":(\\s*\\w+\\s*)}"));
    QString fixed = text;
    // Keys go first, because the value patterns look for the quote and colon this step leaves.
    // {0:{productId:5,count:2}} becomes {"0":{"productId":5,"count":2}} here and ends with the
    // texts "5" and "2"; a value such as 2.5 matches neither pattern and stays a number.
    fixed.replace(bareKey, QStringLiteral("\"\\1\":"));
    fixed.replace(u'\'', u'"');
    fixed.replace(valueBeforeComma, QStringLiteral("\":\"\\1\","));
    fixed.replace(valueBeforeBrace, QStringLiteral("\":\"\\1\"}"));
    fixed.replace(QStringLiteral(",}"), QStringLiteral("}"));
    fixed.replace(QStringLiteral(",]"), QStringLiteral("]"));
    return fixed;
}

QString lineKey(int position) {
    return QString::number(position);
}

}  // namespace

QVariantMap parseAllOrders(const QString& text) {
    // Valid JSON skips the repair, whose patterns would also alter words before a colon inside its
    // texts.
    if (const std::optional<QVariant> value = decode(text)) {
        if (value->typeId() == QMetaType::QVariantList) {
            return byPosition(value->toList());
        }
        if (value->typeId() == QMetaType::QVariantMap) {
            return value->toMap();
        }
        return {};
    }
    QString error;
    const std::optional<QVariant> value = decode(repaired(text), &error);
    // Only an object is accepted after a repair; a relaxed list ends in an empty map.
    if (value && value->typeId() == QMetaType::QVariantMap) {
        return value->toMap();
    }
    qDebug().noquote() << "Error parsing orders: " << (value ? QStringLiteral("not a map") : error);
    return {};
}

QList<QVariantMap> orderedLines(const QVariantMap& lines) {
    QStringList keys = lines.keys();
    // The map sorts keys as text, 0, 1, 10, 2; this gives 0, 1, 2, 10, with keys that are no
    // numbers last.
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        bool aNumber = false;
        bool bNumber = false;
        const qint64 x = a.toLongLong(&aNumber);
        const qint64 y = b.toLongLong(&bNumber);
        if (aNumber != bNumber) {
            return aNumber;
        }
        return aNumber ? x < y : a < b;
    });
    QList<QVariantMap> ordered;
    for (const QString& key : std::as_const(keys)) {
        const QVariant value = lines.value(key);
        if (value.typeId() == QMetaType::QVariantMap) {
            ordered.append(value.toMap());
        }
    }
    return ordered;
}

std::optional<qint64> productIdOf(const QVariantMap& line) {
    return jsonnum::readWhole(line.value(QStringLiteral("productId")));
}

std::optional<double> countOf(const QVariantMap& line) {
    return jsonnum::readReal(line.value(QStringLiteral("count")));
}

// A missing or unreadable value reads as 0, where productIdOf and countOf can return nothing.
qint64 intFieldOf(const QVariantMap& line, const QString& key) {
    return jsonnum::readInt(line.value(key)).value_or(0);
}

QString newOrderLinesText(const QList<NewLine>& lines) {
    QList<QPair<QString, QString>> members;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const NewLine& line = lines.at(i);
        members.append(
            {lineKey(int(i)),
             orderedJsonObject({{QStringLiteral("productId"), line.productId},
                                {QStringLiteral("count"), line.count},
                                {QStringLiteral("addCount"), line.count},
                                {QStringLiteral("activePastPrice"), line.activePastPrice},
                                {QStringLiteral("addedCount"), 0},
                                {QStringLiteral("isNew"), 1}})});
    }
    return orderedJsonObjectOfTexts(members);
}

QString editedLinesText(const QList<EditedLine>& lines) {
    QList<QPair<QString, QString>> members;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const EditedLine& line = lines.at(i);
        // addCount is the change against the reserved amount: count 5 with 3 reserved gives 2,
        // count 1 gives -2.
        members.append({lineKey(int(i)),
                        orderedJsonObject({{QStringLiteral("productId"), line.productId},
                                           {QStringLiteral("count"), line.count},
                                           {QStringLiteral("addCount"), line.count - line.reserved},
                                           {QStringLiteral("addedCount"), 0},
                                           {QStringLiteral("isNew"), line.isNew}})});
    }
    return orderedJsonObjectOfTexts(members);
}

std::optional<QString> approvedLinesText(const QString& stored) {
    QVariantMap lines = parseAllOrders(stored);
    // An empty map may mean "{}" or unreadable text; decoding again tells them apart, so "{}"
    // passes and broken text gives nothing.
    if (lines.isEmpty() && !decode(stored)) {
        return std::nullopt;
    }
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap) {
            continue;
        }
        // toMap returns a copy, so the changed line has to be assigned back to the entry; the
        // line's other members stay.
        QVariantMap line = it.value().toMap();
        line.insert(QStringLiteral("addedCount"), 0);
        line.insert(QStringLiteral("isNew"), 0);
        it.value() = line;
    }
    // A stored list comes out as an object keyed by position, with "10" before "2"; orderedLines
    // restores the numeric order on reading.
    return QString::fromUtf8(
        QJsonDocument::fromVariant(QVariant(lines)).toJson(QJsonDocument::Compact));
}

}  // namespace orderlines
