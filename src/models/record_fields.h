#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Reading record fields from a row or JSON map, shared by the record types. Numbers are read
// tolerantly (see util/json_number.h); a text field also takes a number and keeps its text. The
// first field that is missing or unusable is remembered, so a record's fromMap reads every field
// and then reports one clear reason.
namespace recordfields {

class FieldReader {
public:
    FieldReader(const QVariantMap& map, QString recordName);

    qint64 requiredInt(const char* key);
    double requiredReal(const char* key);
    QString requiredText(const char* key);

    // Missing or null gives the fall-back; an unusable value also gives it (these keys are
    // optional, so a bad one must not cost the whole record).
    qint64 optionalInt(const char* key, qint64 fallback);
    double optionalReal(const char* key, double fallback);
    QString optionalText(const char* key, const QString& fallback);
    std::optional<double> optionalRealOrAbsent(const char* key);
    std::optional<qint64> optionalIntOrAbsent(const char* key);

    bool ok() const { return _error.isEmpty(); }
    QString error() const { return _error; }

private:
    void fail(const char* key, const QString& why);

    const QVariantMap& _map;
    QString _recordName;
    QString _error;
};

// A Gregorian date "Y-M-D" or "Y/M/D" with month and day zero-padded ("2025-3-7" gives
// "2025-03-07"), keeping its separator, so that text order is date order. A time after the date
// (after a blank or "T") is kept as it is. A text that is not three numeric parts is returned
// unchanged.
QString padDate(const QString& date);

// A text for a row: never null, so a NOT NULL text column takes "" rather than refusing
// the row.
QString rowText(const QString& text);

// A text field's value: texts as they are, numbers as their text; absent for null and others.
std::optional<QString> readText(const QVariant& value);

}  // namespace recordfields
