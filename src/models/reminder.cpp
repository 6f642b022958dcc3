/*
 * Converts a reminder to and from its keyed map, where an unsaved reminder has a null id.
 */
#include "models/reminder.h"

#include "util/json_number.h"

QVariantMap Reminder::toMap() const {
    return {{QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
            {QStringLiteral("title"), title},
            {QStringLiteral("description"), description},
            {QStringLiteral("date"), date},
            {QStringLiteral("addedDate"), addedDate}};
}

std::optional<Reminder> Reminder::fromMap(const QVariantMap& map) {
    Reminder reminder;
    const QVariant id = map.value(QStringLiteral("id"));
    // An absent or null id is accepted and leaves the field empty. An id that is there but
    // unreadable rejects the row, so a stored reminder is not taken for a new one.
    if (id.isValid() && !id.isNull()) {
        reminder.id = jsonnum::readWhole(id);
        if (!reminder.id) {
            return std::nullopt;
        }
    }
    // Fields and keys pair up by index, so both lists and the loop bound must change together.
    QString* fields[] = {&reminder.title, &reminder.description, &reminder.date,
                         &reminder.addedDate};
    const char* keys[] = {"title", "description", "date", "addedDate"};
    for (int i = 0; i < 4; ++i) {
        const QVariant value = map.value(QLatin1String(keys[i]));
        if (!value.isValid() || value.isNull()) {
            return std::nullopt;
        }
        *fields[i] = value.toString();
    }
    return reminder;
}
