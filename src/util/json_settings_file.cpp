/*
 * Reads a settings object, picks typed values out of it and writes the file back. A failure shows
 * as an empty or false result with the reason in *error, which is written without a null test, so
 * callers must pass a string. Success leaves *error as it was, so the return value is what tells
 * the outcome.
 */
#include "util/json_settings_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace jsonsettings {

std::optional<QJsonObject> readObject(const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists()) {
        error->clear();
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the file holds no JSON object");
        return std::nullopt;
    }
    return document.object();
}

bool take(const QJsonObject& object, const QString& key, bool fallback, bool* field,
          QString* error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        *field = fallback;
        return true;
    }
    // No conversion is tried: the number 1 or the text "true" is refused, and *field keeps the
    // value it had before the call.
    if (!value.isBool()) {
        *error = QStringLiteral("\"%1\" is not a boolean").arg(key);
        return false;
    }
    *field = value.toBool();
    return true;
}

bool take(const QJsonObject& object, const QString& key, const QString& fallback, QString* field,
          QString* error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        *field = fallback;
        return true;
    }
    if (!value.isString()) {
        *error = QStringLiteral("\"%1\" is not a text").arg(key);
        return false;
    }
    *field = value.toString();
    return true;
}

bool writeWhole(const QString& path, const QString& text, QString* error) {
    QSaveFile file(path);
    // commit is what replaces the file at `path`. A failed open or write skips it, so the earlier
    // contents stay in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace jsonsettings
