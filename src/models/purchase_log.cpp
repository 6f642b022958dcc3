/*
 * Reads the stored text of a purchase's lines into one map per line, whichever JSON form it has.
 * readLogs tries the forms in a fixed order (list, "data" list, single line, object of lines) and
 * the first that fits decides. isReadable tells a log without lines from text that is no JSON list
 * or object, since readLogs answers both with an empty list.
 */
#include "models/purchase_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace purchaselog {

namespace {

QList<QVariantMap> mapsOf(const QVariantList& items) {
    QList<QVariantMap> maps;
    for (const QVariant& item : items) {
        // toMap on another type would give an empty map, which would then count as a line.
        if (item.typeId() == QMetaType::QVariantMap)
            maps.append(item.toMap());
    }
    return maps;
}

bool isTrivial(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("[]") || t == QLatin1String("{}");
}

}  // namespace

bool looksLikeProductLog(const QVariantMap& entry) {
    for (const char* key : {"productId", "count", "productionPrice", "price"}) {
        if (entry.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

QList<QVariantMap> readLogs(const QString& text, ReadOptions options) {
    if (isTrivial(text))
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    if (doc.isArray())
        return mapsOf(doc.array().toVariantList());
    if (!doc.isObject())
        return {};
    const QVariantMap map = doc.object().toVariantMap();
    if (options.dataList) {
        const QVariant data = map.value(QStringLiteral("data"));
        // A "data" that is missing or no list falls through to the tests below.
        if (data.typeId() == QMetaType::QVariantList)
            return mapsOf(data.toList());
    }
    // Must come before the last step: the values of {"productId": 5, "count": 2} are numbers,
    // which mapsOf drops, so the line would vanish.
    if (looksLikeProductLog(map))
        return {map};
    return mapsOf(map.values());
}

bool isReadable(const QString& text) {
    // Empty text is not valid JSON, yet it holds no lines to lose, so it passes before parsing.
    if (isTrivial(text))
        return true;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isArray() || doc.isObject();
}

double toDouble(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString: {
            QString t = value.toString();
            t.remove(QLatin1Char(','));
            bool ok = false;
            const double d = t.trimmed().toDouble(&ok);
            return ok ? d : 0.0;
        }
        default:
            return 0.0;
    }
}

}  // namespace purchaselog
