/*
 * Turns the loosely typed values of a broadcast into checked C++ values, and turns failed writes
 * into exceptions. The require functions throw on a missing or wrong value, the "Or" and optional
 * forms accept absence, and the tolerant forms replace unreadable numbers with zero. Other helpers
 * convert between variants and JSON text, read order lines in a strict or relaxed notation, and
 * route notifications to a replaceable sink. A branch that lets these exceptions through ends as
 * Failed in the handler.
 */
#include "link/broadcast_reading.h"

#include "db/db.h"
#include "platform/clock.h"
#include "platform/notification_service.h"
#include "util/amount_bounds.h"
#include "util/json_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace broadcast {

namespace {

// Tests the stored type, not convertibility: QVariant could turn a number into text, but a number
// is not text here.
bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

// Being noreturn, it lets callers use the optional right after the check without an else.
[[noreturn]] void fail(const QString& key, const QString& expected) {
    throw BroadcastReadError(QStringLiteral("field \"%1\": %2 expected").arg(key, expected));
}

}  // namespace

// A missing key and a key holding null are treated alike.
bool isAbsent(const QVariantMap& data, const QString& key) {
    const auto it = data.constFind(key);
    return it == data.constEnd() || it->isNull() || !it->isValid();
}

std::optional<qint64> wholeNumber(const QVariant& value) {
    return jsonnum::readWhole(value);
}

std::optional<double> realNumber(const QVariant& value) {
    // A true or false is no number here, whatever a tolerant row reader makes of it.
    if (value.typeId() == QMetaType::Bool)
        return std::nullopt;
    return jsonnum::readReal(value);
}

qint64 requireInt(const QVariantMap& data, const QString& key) {
    const auto n = wholeNumber(data.value(key));
    if (!n)
        fail(key, QStringLiteral("whole number"));
    return *n;
}

// For a missing key value() returns an invalid variant, which fails the type test, so absence
// throws just as a wrong type does.
QString requireText(const QVariantMap& data, const QString& key) {
    const QVariant v = data.value(key);
    if (!isText(v))
        fail(key, QStringLiteral("text"));
    return v.toString();
}

// Strict on purpose of type: 1 or the text "true" is refused.
bool requireBool(const QVariantMap& data, const QString& key) {
    const QVariant v = data.value(key);
    if (v.typeId() != QMetaType::Bool)
        fail(key, QStringLiteral("true/false"));
    return v.toBool();
}

QVariantList requireList(const QVariantMap& data, const QString& key) {
    const QVariant v = data.value(key);
    if (v.typeId() != QMetaType::QVariantList)
        fail(key, QStringLiteral("list"));
    return v.toList();
}

QVariantMap requireMap(const QVariantMap& data, const QString& key) {
    const QVariant v = data.value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        fail(key, QStringLiteral("map"));
    return v.toMap();
}

// The fallback stands in for absence only. A value that is present but not a whole number still
// throws, so bad data is not hidden; textOr and boolOr follow the same rule.
qint64 intOr(const QVariantMap& data, const QString& key, qint64 fallback) {
    return isAbsent(data, key) ? fallback : requireInt(data, key);
}

std::optional<qint64> optionalInt(const QVariantMap& data, const QString& key) {
    if (isAbsent(data, key))
        return std::nullopt;
    return requireInt(data, key);
}

QString textOr(const QVariantMap& data, const QString& key, const QString& fallback) {
    return isAbsent(data, key) ? fallback : requireText(data, key);
}

bool boolOr(const QVariantMap& data, const QString& key, bool fallback) {
    return isAbsent(data, key) ? fallback : requireBool(data, key);
}

// Unreadable input gives 0, which the caller cannot tell from a real 0.
qint64 tolerantInt(const QVariant& value) {
    return wholeNumber(value).value_or(0);
}

// Takes the value itself rather than a map and key; `what` serves only to name it in the error.
qint64 integerFromText(const QVariant& value, const QString& what) {
    const auto n = wholeNumber(value);
    if (!n)
        fail(what, QStringLiteral("whole number"));
    return *n;
}

double numberFromText(const QVariant& value, const QString& what) {
    const auto d = realNumber(value);
    if (!d)
        fail(what, QStringLiteral("number"));
    return *d;
}

qint64 boundedPrice(const QVariant& value, const QString& what) {
    const qint64 price = integerFromText(value, what);
    // Both ends are allowed: 0 and kMaxToman pass, -1 throws.
    if (price < 0 || price > amountbounds::kMaxToman)
        fail(what, QStringLiteral("amount from 0 to %1").arg(amountbounds::kMaxToman));
    return price;
}

double boundedCount(const QVariant& value, const QString& what) {
    const double count = numberFromText(value, what);
    // Written as a negated <= so that NaN, for which every comparison is false, is refused too.
    // The limit applies to the size, so negative counts pass within it.
    if (!(std::abs(count) <= amountbounds::kMaxQuantity))
        fail(what, QStringLiteral("count within %1").arg(amountbounds::kMaxQuantity));
    return count;
}

double numberOr0(const QVariant& value) {
    return realNumber(value).value_or(0.0);
}

// Text is returned as it stands, before the number test, so "007" keeps its zeros. Maps and lists
// come out as compact JSON.
QString textForm(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (isText(value))
        return value.toString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto number = jsonnum::numberText(value))
        return *number;
    return jsonText(value);
}

QString jsonText(const QVariant& value) {
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    // A scalar: wrap it in a list and strip the brackets.
    const QString wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact));
    // Drops the first and last character: true becomes [true] and then true again, while a text
    // keeps its JSON quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QVariant> decodeJson(const QString& text) {
    // Wrapped in a list so that scalars decode as well as maps and lists.
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    // The size test is needed because of the wrapping: an empty text becomes [] and "1,2" becomes
    // [1,2], both valid JSON but not one value. The text null does decode, to a null variant
    // inside a filled optional.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0).toVariant();
}

// The map sorts its keys as text, so with more than ten entries "10" comes before "2" when
// iterating.
QVariantMap listByPosition(const QVariantList& list) {
    QVariantMap map;
    for (int i = 0; i < list.size(); ++i) map.insert(QString::number(i), list.at(i));
    return map;
}

QVariantMap readOrderLines(const QString& text) {
    auto asLines = [](const std::optional<QVariant>& v) -> std::optional<QVariantMap> {
        if (!v)
            return std::nullopt;
        if (v->typeId() == QMetaType::QVariantMap)
            return v->toMap();
        if (v->typeId() == QMetaType::QVariantList)
            return listByPosition(v->toList());
        return std::nullopt;
    };
    // Strict JSON goes first so that well-formed text is not rewritten: the pattern below would
    // also match inside a value such as "10:30".
    if (auto strict = asLines(decodeJson(text)))
        return *strict;
    // The relaxed form: bare keys get their quotes, single quotes become double ones.
    static const QRegularExpression bareKey(QStringLiteral("(\\w+)\\s*:"));
    QString relaxed = text;
    // For example {a: 'x'} becomes {"a": 'x'} here and {"a": "x"} after the next step.
    relaxed.replace(bareKey, QStringLiteral("\"\\1\":"));
    relaxed.replace(u'\'', u'"');
    if (auto loose = asLines(decodeJson(relaxed)))
        return *loose;
    throw BroadcastReadError(QStringLiteral("order lines are not readable"));
}

void need(bool written, const char* what) {
    if (!written)
        throw BroadcastWriteError(QStringLiteral("write failed: %1").arg(QLatin1String(what)));
}

// Only Failed throws; any other WriteResult passes.
void need(WriteResult written, const char* what) {
    need(written != WriteResult::Failed, what);
}

// Zero changed rows is accepted; a negative count means failure.
void needRows(qint64 changed, const char* what) {
    need(changed >= 0, what);
}

// Text is decoded and written again, so "[1, 2]" comes back as "[1,2]". A scalar such as "5"
// decodes but is refused, since only a list or map may pass.
QString structuredJsonText(const QVariant& value, const QString& what) {
    if (value.typeId() == QMetaType::QString) {
        const auto decoded = decodeJson(value.toString());
        if (!decoded || (decoded->typeId() != QMetaType::QVariantList &&
                         decoded->typeId() != QMetaType::QVariantMap))
            fail(what, QStringLiteral("JSON list or map"));
        return jsonText(*decoded);
    }
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QVariantMap)
        fail(what, QStringLiteral("list or map"));
    return jsonText(value);
}

namespace {
// One sink for the whole process, created on first use, so it can be set before other static
// objects exist.
std::function<void(const QString&, const QString&)>& notificationSlot() {
    static std::function<void(const QString&, const QString&)> sink;
    return sink;
}
}  // namespace

void setNotificationSink(std::function<void(const QString& title, const QString& body)> sink) {
    notificationSlot() = std::move(sink);
}

void showDesktopNotification(const QString& title, const QString& body) {
    // An empty std::function throws when called, so it is tested first. Setting an empty sink
    // brings back the platform service.
    if (notificationSlot())
        notificationSlot()(title, body);
    else
        NotificationService::instance().showAndroidNotification(title, body);
}

void showSmsNotification(const QString& title, const QString& body) {
    showDesktopNotification(title, body);
}

// Reads the time from the database's clock, not the system directly, so callers agree with it.
QDateTime now() {
    return DB::instance().clock().now();
}

}  // namespace broadcast
