/*
 * Builds JSON text by hand so that members keep the order of the list they come in. Each key and
 * value passes through valueText(), except that text wrapped by rawJson() is copied in unchanged,
 * which lets nested pieces be built first and then embedded.
 */
#include "util/ordered_json.h"

#include "util/json_number.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

QString valueText(const QVariant& value) {
    if (value.typeId() == qMetaTypeId<RawJson>()) {
        return value.value<RawJson>().text;
    }
    // Integers stay as they are; reals get their decimal point.
    if (value.typeId() == QMetaType::Double && std::isfinite(value.toDouble())) {
        return jsonnum::realText(value.toDouble());
    }
    // A QJsonDocument holds only an object or an array, so the value is wrapped in a one-element
    // array and the brackets are cut off.
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

QString orderedJsonObject(const QList<QPair<QString, QVariant>>& members) {
    QString text = QStringLiteral("{");
    for (const auto& [key, value] : members) {
        // Only the opening brace is there before the first member.
        if (text.size() > 1) {
            text += QLatin1Char(',');
        }
        // Keys get the same quoting and escaping as string values.
        text += valueText(key);
        text += QLatin1Char(':');
        text += valueText(value);
    }
    text += QLatin1Char('}');
    return text;
}

QString jsonValueText(const QVariant& value) {
    return valueText(value);
}

QString orderedJsonObjectOfTexts(const QList<QPair<QString, QString>>& members) {
    QList<QPair<QString, QVariant>> raw;
    raw.reserve(members.size());
    for (const auto& [key, value] : members) {
        raw.append({key, rawJson(value)});
    }
    return orderedJsonObject(raw);
}

QVariant rawJson(const QString& text) {
    return QVariant::fromValue(RawJson{text});
}

QString jsonArrayOf(const QStringList& elements) {
    return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
}
