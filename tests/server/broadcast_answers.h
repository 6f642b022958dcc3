#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// How the server double answers each change message a device sends. This is the ONE table of
// the double's answers: where the real server's side is open (a message that comes back under
// another name, a renamed field, a registration done once), the choice is made here.
namespace testserver {

// One broadcast the double sends in answer. The double numbers it with the store's next
// "temporaryId", keeps it for backlog replay and sends it to the store's devices.
struct Outgoing {
    QVariantMap broadcast;
    enum class Audience { WholeStore, SenderOnly } audience = Audience::WholeStore;
    // False for a plain reply that is neither numbered nor kept for the backlog.
    bool numbered = true;
};

// What an answer may read and keep: the store it is for and a memory of its own per store
// (for example the pay ids already registered).
struct AnswerContext {
    qint64 storeId = 0;
    QVariantMap& storeMemory;
    // Serves bytes over HTTP under a path of the double ("media/products/1000_p.jpg").
    std::function<void(const QString& path, const QByteArray& bytes)> keepMedia = {};
};

using Answer = std::function<QList<Outgoing>(const QVariantMap& received, AnswerContext& context)>;

// The table: received "type" -> answer. A type missing from it gets echoAnswer.
const QHash<QString, Answer>& broadcastAnswers();

// The default: the message itself, broadcast to every device of the store, sender included.
QList<Outgoing> echoAnswer(const QVariantMap& received, AnswerContext& context);

// The store memory key that makes the double refuse a bulk kind ("bulkIncreasePrice",
// "deleteMultipleStoreProducts") with "e" while it is true.
QString failBulkKey(const QString& type);

// Puts products (rows with "id", "price", "count", as downloads carry them) into the store's
// product memory, from which bulk price changes are answered.
void rememberProducts(QVariantMap& storeMemory, const QVariantList& rows);

// Puts raw materials (rows with "id" and "count") into the store's raw-material stock, from which
// purchases and production are answered.
void rememberInitProducts(QVariantMap& storeMemory, const QVariantList& rows);

// What the answers share. A number in a value (text or number; 0 when none), the store's next id
// (from 1000), whether a key holds a value, and the sent value carried under the broadcast's name
// unless the sender used that name itself.
double numberIn(const QVariant& value);
qint64 nextId(AnswerContext& context);
bool hasValue(const QVariantMap& map, const QString& key);
void carryAs(QVariantMap& broadcast, const QString& sent, const QString& carried);

// A purchase's moment of registration ("addedDate", local time with milliseconds), stamped once by
// the server so every device and a later download hold the same one.
void stampAddedDate(QVariantMap& broadcast);

// Looks the received message's "type" up in the table.
QList<Outgoing> answerFor(const QVariantMap& received, AnswerContext& context);

}  // namespace testserver
