/*
 * Turns loosely typed values into numbers in two stages: exactInt takes integers and integer texts
 * without a double in between, and readReal covers what is left. wholeFrom joins the two, and the
 * function it is handed decides what becomes of a fraction: rounded, refused or cut. The
 * QJsonValue overloads sort by JSON type and pass numbers and texts on as a QVariant, so both
 * kinds of input meet the same rules.
 */
#include "util/json_number.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace jsonnum {

std::optional<double> readReal(const QVariant& value) {
    // A null variant can still carry a type such as Int, and would read as 0 without the second
    // test.
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    double result = 0.0;
    switch (value.typeId()) {
        case QMetaType::Bool:
            result = value.toBool() ? 1.0 : 0.0;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            result = value.toDouble();
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            const QString text = value.toString().trimmed();
            bool ok = false;
            result = text.toDouble(&ok);
            if (!ok) {
                return std::nullopt;
            }
            break;
        }
        case QMetaType::QJsonValue:
            // The JSON overload passes back a plain number or text variant, so the two overloads
            // call each other once and stop.
            return readReal(value.toJsonValue());
        default:
            return std::nullopt;
    }
    // Texts such as "nan" and "inf" convert without an error, so this test stands after the switch
    // and covers them along with real values.
    if (!std::isfinite(result)) {
        return std::nullopt;
    }
    return result;
}

std::optional<double> readReal(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Double:
            return readReal(value.toVariant());
        case QJsonValue::String:
            return readReal(QVariant(value.toString()));
        case QJsonValue::Bool:
            return value.toBool() ? 1.0 : 0.0;
        default:
            return std::nullopt;
    }
}

namespace {

// Integers are taken exactly (a 64-bit id must not pass through a double and lose digits).
std::optional<qint64> exactInt(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort: {
            const qulonglong raw = value.toULongLong();
            // An unsigned value above 2^63 - 1 goes on to the real path in wholeFrom: readInt and
            // readWhole refuse it there, while truncatedOr gives the 64-bit maximum.
            if (raw > qulonglong(std::numeric_limits<qint64>::max())) {
                return std::nullopt;
            }
            return qint64(raw);
        }
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            bool ok = false;
            const qint64 whole = value.toString().trimmed().toLongLong(&ok);
            if (ok) {
                return whole;
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Reals beyond 2^53 hold no exact whole number worth trusting.
constexpr double kExactWholeLimit = 9007199254740992.0;

std::optional<qint64> roundedOfReal(double real) {
    // Tested before roundToInt, which would clamp and pass off the bound as the value. The limit
    // lies just under 2^63 (about 9.223e18), so what gets through can be rounded without overflow.
    if (std::fabs(real) >= 9.2e18) {
        return std::nullopt;
    }
    return roundToInt(real);
}

std::optional<qint64> wholeOfReal(double real) {
    if (real != std::trunc(real) || std::fabs(real) > kExactWholeLimit) {
        return std::nullopt;
    }
    return qint64(real);
}

std::optional<qint64> truncatedOfReal(double real) {
    // There is no range test here: a real such as 1e30 is clamped by roundToInt, so truncatedOr
    // gives the 64-bit maximum for it and not the fallback.
    return roundToInt(std::trunc(real));
}

// An integer taken exactly, else the number readReal finds turned whole by `fromReal`.
std::optional<qint64> wholeFrom(const QVariant& value, std::optional<qint64> (*fromReal)(double)) {
    // The text "9007199254740993" stops here with its last digit intact. "12.5" is no integer text
    // and goes on to readReal, then gives 13, nothing or 12 by the rule in `fromReal`.
    if (const auto whole = exactInt(value)) {
        return whole;
    }
    const auto real = readReal(value);
    return real ? fromReal(*real) : std::nullopt;
}

}  // namespace

std::optional<qint64> readInt(const QVariant& value) {
    if (value.typeId() == QMetaType::QJsonValue) {
        return readInt(value.toJsonValue());
    }
    return wholeFrom(value, &roundedOfReal);
}

std::optional<qint64> readWhole(const QVariant& value) {
    // readReal makes true 1.0, which wholeOfReal would accept as a whole number, so booleans have
    // to be turned away before wholeFrom.
    if (value.typeId() == QMetaType::Bool) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QJsonValue) {
        return readWhole(value.toJsonValue());
    }
    return wholeFrom(value, &wholeOfReal);
}

std::optional<qint64> readInt(const QJsonValue& value) {
    if (value.type() == QJsonValue::String) {
        return readInt(QVariant(value.toString()));
    }
    if (value.type() == QJsonValue::Double) {
        return readInt(value.toVariant());
    }
    if (value.type() == QJsonValue::Bool) {
        return value.toBool() ? 1 : 0;
    }
    return std::nullopt;
}

std::optional<qint64> readWhole(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
        case QJsonValue::Double:
            return readWhole(value.toVariant());
        default:
            return std::nullopt;
    }
}

std::optional<QString> numberText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return value.toString();
        case QMetaType::Double:
        case QMetaType::Float:
            return realText(value.toDouble());
        case QMetaType::QJsonValue: {
            const QJsonValue json = value.toJsonValue();
            // Only a JSON number recurses, and its variant is an integer or a double. The JSON
            // text "2" gives nothing here, although readReal would take it.
            return json.isDouble() ? numberText(json.toVariant()) : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

double realOr(const QVariant& value, double fallback) {
    return readReal(value).value_or(fallback);
}

double realOr(const QJsonValue& value, double fallback) {
    return readReal(value).value_or(fallback);
}

qint64 intOr(const QVariant& value, qint64 fallback) {
    return readInt(value).value_or(fallback);
}

qint64 intOr(const QJsonValue& value, qint64 fallback) {
    return readInt(value).value_or(fallback);
}

qint64 truncatedOr(const QVariant& value, qint64 fallback) {
    return wholeFrom(value, &truncatedOfReal).value_or(fallback);
}

qint64 roundToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // llround has no defined result outside the 64-bit range, so both ends are cut off before it
    // is called.
    if (value >= 9.2e18) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -9.2e18) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(std::llround(value));
}

QString realText(double value) {
    if (!std::isfinite(value)) {
        return QStringLiteral("0.0");
    }
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // The exponent has to go before the point is added: 1e20 comes out as "1e+20", is written out
    // as 100000000000000000000, and only then gains ".0".
    if (text.contains(QLatin1Char('e'))) {
        // Very large or small reals: write them out in full so the text stays a plain decimal.
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    }
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

}  // namespace jsonnum
