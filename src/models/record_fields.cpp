/*
 * Turns loosely typed map values into typed record fields. A reader looks each key up, hands the
 * value to the jsonnum readers or readText, and on a failed required key returns zero or an empty
 * text, so a caller can read straight through and test ok() once at the end. The map is held by
 * reference and must outlive the reader.
 */
#include "models/record_fields.h"

#include "util/date_text.h"
#include "util/json_number.h"

#include <QRegularExpression>

#include <optional>

namespace recordfields {

// The type is looked at first, so a text such as "007" keeps its zeros instead of passing through
// the number formatter.
std::optional<QString> readText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return value.toString();
        default:
            return jsonnum::numberText(value);
    }
}

QString rowText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

QString padDate(const QString& date) {
    // Trimmed before the search for a blank: a leading blank would otherwise be taken for the
    // start of the time and leave no date part.
    const QString trimmed = date.trimmed();
    // A time after the date ("2025-3-7 10:20", "2025-3-7T10:20") stays as it is; only the date
    // in front of it is padded, so such texts sort by date too.
    const qsizetype timeAt = trimmed.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    const QString datePart = timeAt < 0 ? trimmed : trimmed.left(timeAt);
    // The time part keeps its leading blank or "T", so it can be appended at the end without
    // adding one.
    const QString timePart = timeAt < 0 ? QString() : trimmed.mid(timeAt);
    const QChar separator =
        datePart.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-');
    const std::optional<datetext::DateNumbers> numbers =
        datetext::readDateNumbers(datePart.split(separator));
    // "2025/-3/7" has three parts but a negative month, which cannot be zero-padded. The argument
    // itself goes back, outer blanks included.
    if (!numbers || numbers->year < 0 || numbers->month < 0 || numbers->day < 0) {
        return date;
    }
    return QStringLiteral("%1%2%3%4%5")
               .arg(numbers->year, 4, 10, QLatin1Char('0'))
               .arg(separator)
               .arg(numbers->month, 2, 10, QLatin1Char('0'))
               .arg(separator)
               .arg(numbers->day, 2, 10, QLatin1Char('0')) +
           timePart;
}

FieldReader::FieldReader(const QVariantMap& map, QString recordName)
    : _map(map), _recordName(std::move(recordName)) {}

void FieldReader::fail(const char* key, const QString& why) {
    // An empty _error is also what ok() tests, so only the first failure is written and later ones
    // leave it alone. The three-argument arg() fills all markers in one pass, so a "%1" inside the
    // reason is not replaced.
    if (_error.isEmpty()) {
        _error = QStringLiteral("%1: \"%2\" %3").arg(_recordName, QLatin1String(key), why);
    }
}

qint64 FieldReader::requiredInt(const char* key) {
    const QVariant value = _map.value(QLatin1String(key));
    // A missing key gives an invalid variant, which isNull() also covers. The 0 returned on
    // failure looks like a real value; only ok() tells them apart.
    if (value.isNull()) {
        fail(key, QStringLiteral("is missing"));
        return 0;
    }
    const auto number = jsonnum::readInt(value);
    if (!number) {
        fail(key, QStringLiteral("is not a number: ") + value.toString());
        return 0;
    }
    return *number;
}

double FieldReader::requiredReal(const char* key) {
    const QVariant value = _map.value(QLatin1String(key));
    if (value.isNull()) {
        fail(key, QStringLiteral("is missing"));
        return 0.0;
    }
    const auto number = jsonnum::readReal(value);
    if (!number) {
        fail(key, QStringLiteral("is not a number: ") + value.toString());
        return 0.0;
    }
    return *number;
}

QString FieldReader::requiredText(const char* key) {
    const QVariant value = _map.value(QLatin1String(key));
    if (value.isNull()) {
        fail(key, QStringLiteral("is missing"));
        return QString();
    }
    const auto text = readText(value);
    if (!text) {
        fail(key, QStringLiteral("is not a text"));
        return QString();
    }
    return *text;
}

// The optional readers do not call fail(), so a bad value here leaves ok() as it was.
qint64 FieldReader::optionalInt(const char* key, qint64 fallback) {
    return jsonnum::readInt(_map.value(QLatin1String(key))).value_or(fallback);
}

double FieldReader::optionalReal(const char* key, double fallback) {
    return jsonnum::readReal(_map.value(QLatin1String(key))).value_or(fallback);
}

QString FieldReader::optionalText(const char* key, const QString& fallback) {
    return readText(_map.value(QLatin1String(key))).value_or(fallback);
}

// Keeps "no usable value" distinct from a stored 0, which a fall-back of 0 would hide.
std::optional<double> FieldReader::optionalRealOrAbsent(const char* key) {
    return jsonnum::readReal(_map.value(QLatin1String(key)));
}

std::optional<qint64> FieldReader::optionalIntOrAbsent(const char* key) {
    return jsonnum::readInt(_map.value(QLatin1String(key)));
}

}  // namespace recordfields
