#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// A dated note of the calendar, a row of Reminders.
struct Reminder {
    std::optional<qint64> id;  // None until stored; the table then gives the next id.
    QString title;
    QString description;
    QString date;
    QString addedDate;

    QVariantMap toMap() const;
    // No value when a text field is missing or NULL (the row is unusable).
    static std::optional<Reminder> fromMap(const QVariantMap& map);
};
