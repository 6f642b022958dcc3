#pragma once

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "db/read_result.h"
#include "models/reminder.h"
#include "models/store_check.h"

class DB;

// What the calendar shows on the days of one page: purchase records (cheques and supplier debts)
// by their due day, and reminders by day — the owner's own, the credit sales of those days and
// the products running low (under today). Days are matched as calendar days whatever form the
// stored date has.
struct CalendarEvents {
    QHash<QDate, QList<StoreCheck>> chequesByDay;
    QHash<QDate, QList<Reminder>> remindersByDay;
    bool ok = true;  // false when the purchase records or the reminders could not be read
};

namespace calendarevents {

// Derived reminders carry negative ids: a credit sale minus (invoice id + 1,000,000), a product
// running low minus (product id + 2,000,000). An id that is empty or 0 or more is the owner's.
constexpr qint64 kCreditSaleBase = 1'000'000;
constexpr qint64 kLowStockBase = 2'000'000;
bool isOwnReminder(const Reminder& reminder);

// The days a Jalali month's page shows: whole weeks from the Saturday on or before its first day
// to the Friday on or after its last.
struct Days {
    QDate first;
    QDate last;
};
Days pageDays(int jalaliYear, int jalaliMonth);

CalendarEvents read(QSqlDatabase db, const Days& days, const QDateTime& now);
// Not ok when the file could not be opened; events.ok tells a month read only in part.
QFuture<ReadResult<CalendarEvents>> load(DB& db, const Days& days, const QDateTime& now);

// The reminder messages as the calendar sends them (JSON text, keys in the order given).
QString addMessage(const QString& title, const QString& description, const QDateTime& day,
                   const QDateTime& savedAt);
QString updateMessage(const Reminder& reminder, const QString& title, const QString& description);
QString deleteMessage(qint64 id);

}  // namespace calendarevents
