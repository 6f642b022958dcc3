#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Small display-preference files: one JSON object read whole at start and written whole after
// each change. Loading walks the keys in order and stops at the first bad one, so the settings
// read before it stay and the rest keep their defaults.
namespace jsonsettings {

// The object in `path`; none (and *error set) when the file cannot be read or holds no object.
// A missing file is none with an empty error.
std::optional<QJsonObject> readObject(const QString& path, QString* error);

// Sets *field from object[key]; a missing or null key gives `fallback`. False (and *error set)
// when the value has another type.
bool take(const QJsonObject& object, const QString& key, bool fallback, bool* field,
          QString* error);
bool take(const QJsonObject& object, const QString& key, const QString& fallback, QString* field,
          QString* error);

// Writes `text` as the whole file, through a temporary file so a crash never leaves half of it.
bool writeWhole(const QString& path, const QString& text, QString* error);

}  // namespace jsonsettings
