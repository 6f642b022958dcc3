#include "db/db.h"

// Writes the broadcast branches need beyond the table methods of the other files.

bool DB::updateStoreUserDetails(qint64 id, const QString& name, const QString& phone,
                                const QString& address) {
    // Only the details the broadcast carries: number, selection and club credit stay.
    return exec(
        QStringLiteral("UPDATE StoreUsers SET name = ?, phone = ?, address = ? WHERE id = ?"),
        {name, phone, address, id});
}

bool DB::updateReminderRow(qint64 id, const QString& title, const QString& description,
                           const QString& date, const QString& addedDate) {
    return exec(QStringLiteral("UPDATE Reminders SET title = ?, description = ?, date = ?, "
                               "addedDate = ? WHERE id = ?"),
                {title, description, date, addedDate, id});
}

bool DB::deleteReminderRow(qint64 id) {
    return exec(QStringLiteral("DELETE FROM Reminders WHERE id = ?"), {id});
}
