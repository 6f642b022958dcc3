/*
 * Turns the support desk's JSON answers into HelpMessage values and formats their dates.
 * readLoadAnswer() passes each array entry to readItem(), and one unreadable entry discards the
 * whole answer, so callers never get a partial conversation.
 */
#include "screens/messanger/help_message.h"

#include "util/date_text.h"
#include "util/json_number.h"

#include <QJsonArray>

namespace help_messages {

namespace {

// The id and date are required, while text and type may be absent or null and then keep their
// defaults: an empty text and type 0, which counts as written by the store.
std::optional<HelpMessage> readItem(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject item = value.toObject();
    HelpMessage message;
    const std::optional<qint64> id = jsonnum::readWhole(item.value(QStringLiteral("id")));
    if (!id) {
        return std::nullopt;
    }
    message.id = *id;

    const QJsonValue text = item.value(QStringLiteral("text"));
    if (text.isString()) {
        message.text = text.toString();
    } else if (!text.isUndefined() && !text.isNull()) {
        return std::nullopt;
    }

    const QJsonValue type = item.value(QStringLiteral("type"));
    if (!type.isUndefined() && !type.isNull()) {
        const std::optional<qint64> kind = jsonnum::readWhole(type);
        if (!kind) {
            return std::nullopt;
        }
        message.type = int(*kind);
    }

    const QJsonValue date = item.value(QStringLiteral("date"));
    if (!date.isString()) {
        return std::nullopt;
    }
    message.date = datetext::readMessageDate(date.toString());
    // Text that gives no valid day rejects the item, so dateText() isn't handed an invalid date
    // from a loaded message.
    if (!message.date.isValid()) {
        return std::nullopt;
    }
    return message;
}

}  // namespace

std::optional<QList<HelpMessage>> readLoadAnswer(const QJsonObject& answer) {
    // Only the JSON boolean passes; the number 1 or the string "true" does not.
    if (answer.value(QStringLiteral("check")) != QJsonValue(true)) {
        return std::nullopt;
    }
    const QJsonValue items = answer.value(QStringLiteral("messages"));
    if (!items.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = items.toArray();
    QList<HelpMessage> messages;
    messages.reserve(array.size());
    for (const QJsonValue& item : array) {
        std::optional<HelpMessage> message = readItem(item);
        if (!message) {
            return std::nullopt;
        }
        messages.append(std::move(*message));
    }
    return messages;
}

qint64 sentMessageId(const QJsonObject& answer) {
    return jsonnum::readWhole(answer.value(QStringLiteral("id"))).value_or(0);
}

QString dateText(const QDate& date) {
    return datetext::writeJalali(date, QLatin1Char('/'));
}

}  // namespace help_messages
