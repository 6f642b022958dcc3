#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

#include "db/write_result.h"

// How the broadcast branches read the values of a broadcast. A value that a branch needs and cannot
// read raises BroadcastReadError, which the handler's guard turns into "this broadcast failed"
// (its transaction rolls back and its running number is not stored).
//
// Numbers are read tolerantly: wherever the meaning is a number, a JSON integer, a real or numeric
// text is accepted (2, 2.0 and "2" are the same whole number; 2.5 is no whole number).
namespace broadcast {

class BroadcastReadError : public std::runtime_error {
public:
    explicit BroadcastReadError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// A key that is missing or holds null counts as absent.
bool isAbsent(const QVariantMap& data, const QString& key);

// Required values: absent or of another kind throws, naming the key.
qint64 requireInt(const QVariantMap& data, const QString& key);
QString requireText(const QVariantMap& data, const QString& key);
bool requireBool(const QVariantMap& data, const QString& key);
QVariantList requireList(const QVariantMap& data, const QString& key);
QVariantMap requireMap(const QVariantMap& data, const QString& key);

// Optional values: absent gives the default; present but of another kind throws.
qint64 intOr(const QVariantMap& data, const QString& key, qint64 fallback);
std::optional<qint64> optionalInt(const QVariantMap& data, const QString& key);
QString textOr(const QVariantMap& data, const QString& key, const QString& fallback);
bool boolOr(const QVariantMap& data, const QString& key, bool fallback);

// A whole number from any value, or nothing when it holds none (absent, text that is no number,
// a real with a fraction).
std::optional<qint64> wholeNumber(const QVariant& value);
// Any number from any value, or nothing.
std::optional<double> realNumber(const QVariant& value);

// Whole number, 0 when the value holds none.
qint64 tolerantInt(const QVariant& value);
// Whole number; throws when the value holds none.
qint64 integerFromText(const QVariant& value, const QString& what);
// Real number; throws when the value holds none.
double numberFromText(const QVariant& value, const QString& what);
// A price or toman amount, from 0 to the largest amount a shop stores; throws beyond it (a wrapped
// -9223372036854775808, a 10^20), so the broadcast is logged as failed and a good stored value is
// never overwritten by it.
qint64 boundedPrice(const QVariant& value, const QString& what);
// A count or stock figure within the largest quantity (either sign); throws beyond it.
double boundedCount(const QVariant& value, const QString& what);
// Real number, 0 when the value holds none.
double numberOr0(const QVariant& value);

// The value as text the way the server wrote it: "null" when absent, "true"/"false", a whole
// number without a point, a real with one ("2.0"), a list or map as its JSON text.
QString textForm(const QVariant& value);

// JSON text of a value (list, map, text, number, null) as the database stores it.
QString jsonText(const QVariant& value);
// Decodes JSON text of any kind; nothing when the text is no JSON.
std::optional<QVariant> decodeJson(const QString& text);

// The lines of a table order, kept as text: strict JSON first; only when that fails the relaxed
// form (bare keys, single quotes) that older writers left. A list becomes a map keyed by position
// ("0", "1", ...), the way a table order stores a list of lines. Throws when neither form reads as
// a map or list.
QVariantMap readOrderLines(const QString& text);

// A list as a map keyed by position ("0", "1", ...).
QVariantMap listByPosition(const QVariantList& list);

// A write that did not happen fails the broadcast (it is rolled back and applied again later).
class BroadcastWriteError : public std::runtime_error {
public:
    explicit BroadcastWriteError(const QString& what) : std::runtime_error(what.toStdString()) {}
};
void need(bool written, const char* what);
// For writes that may find nothing to change: only a failed write fails the broadcast.
void need(WriteResult written, const char* what);
// For writes that answer with a count of changed rows: a negative count is a failed write, 0 is
// a row that is not stored here.
void needRows(qint64 changed, const char* what);

// JSON text of a list or map that may arrive already encoded as text: text that holds JSON of a
// list or map is taken as that JSON (never encoded a second time); other text fails.
QString structuredJsonText(const QVariant& value, const QString& what);

// The desktop notifications some broadcasts show (a new table order, a sent SMS). They go to the
// process's NotificationService unless a sink is set in its place.
void setNotificationSink(std::function<void(const QString& title, const QString& body)> sink);
void showDesktopNotification(const QString& title, const QString& body);
void showSmsNotification(const QString& title, const QString& body);

// The local clock the branches read (fall-back dates, "addedDate"): the database's clock, so the
// lottery date and the queue cycle read the same time (tests set it there).
QDateTime now();

}  // namespace broadcast
