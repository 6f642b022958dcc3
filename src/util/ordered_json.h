#pragma once

#include <QVariant>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A JSON object written with its keys in the order given (Qt's own objects sort their keys,
// while some messages are read by position). Reals are written with a decimal point ("0.0",
// "35.7"), integers and every other value as Qt writes them.
QString orderedJsonObject(const QList<QPair<QString, QVariant>>& members);

// One value as JSON text, reals with their decimal point, as orderedJsonObject writes members.
QString jsonValueText(const QVariant& value);

// The same as orderedJsonObject for members whose values are JSON text already (nested objects
// and lists that must keep their own key order).
QString orderedJsonObjectOfTexts(const QList<QPair<QString, QString>>& members);

// A piece of JSON text already written (a nested ordered object or array) that
// orderedJsonObject puts in as it is.
struct RawJson {
    QString text;
};
Q_DECLARE_METATYPE(RawJson)
QVariant rawJson(const QString& text);

// A JSON array of elements already written as JSON text.
QString jsonArrayOf(const QStringList& elements);
