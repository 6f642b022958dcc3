/*
 * Gathers what one calendar page shows and words the messages that change a reminder. pageDays
 * turns a Jalali month into whole weeks, load runs read for them on a worker, and read files
 * cheques, stored reminders, credit sales and low-stock products under the days of that range.
 * Only the cheques and stored reminders decide whether the result is ok; a failure in the two
 * derived kinds is logged and the rest is still returned. The message functions touch no database
 * and return JSON text.
 */
#include "services/calendar_events.h"

#include <QCalendar>
#include <QDebug>

#include <exception>
#include <stdexcept>

#include "db/calendar_reads.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "db/worker_row_reads.h"
#include "models/debt_rules.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/ordered_json.h"

namespace calendarevents {

namespace {

const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// Qt writes a local time without an offset and a UTC one with a trailing Z, so the text depends on
// the time spec of the moment passed in.
QString isoText(const QDateTime& moment) {
    return moment.toString(Qt::ISODateWithMs);
}

}  // namespace

bool isOwnReminder(const Reminder& reminder) {
    // The empty check comes first, so a missing id is never dereferenced.
    return !reminder.id || *reminder.id >= 0;
}

// The lead-in counts days since Saturday: a month starting on Saturday (6) gives 7 % 7 = 0, on
// Sunday (7) 8 % 7 = 1, on Friday (5) 6 % 7 = 6.
Days pageDays(int jalaliYear, int jalaliMonth) {
    const QDate first(jalaliYear, jalaliMonth, 1, jalali());
    const QDate last(jalaliYear, jalaliMonth, jalali().daysInMonth(jalaliMonth, jalaliYear),
                     jalali());
    // Qt numbers Monday 1 .. Sunday 7; the week starts on Saturday (6).
    const int before = (first.dayOfWeek() + 1) % 7;
    // Days still to go until Friday (5): a month ending on Monday (1) gets 11 % 7 = 4, on Saturday
    // (6) 6 % 7 = 6. Without the + 7 the Saturday case would come out as -1.
    const int after = (5 - last.dayOfWeek() + 7) % 7;
    return {first.addDays(-before), last.addDays(after)};
}

CalendarEvents read(QSqlDatabase db, const Days& days, const QDateTime& now) {
    CalendarEvents events;
    QHash<QString, QDate> cache;
    // Both ends of the range count. Text that does not read as a date gives nothing, just like a
    // day outside the page, so such a row is passed over without failing the read.
    auto inDays = [&](const QString& stored) -> std::optional<QDate> {
        const auto day = datetext::readStoredDate(stored, &cache);
        if (day && *day >= days.first && *day <= days.last) {
            return day;
        }
        return std::nullopt;
    };
    try {
        // Purchase records, due dates written "2025/03/07": read whole (a store keeps few) and
        // chosen by calendar day.
        calendarreads::eachCheque(db, [&](const QVariantMap& row) {
            const auto day = inDays(text(row.value(QStringLiteral("date"))));
            if (!day) {
                return;
            }
            // A row that fromMap cannot turn into a record is left out, and the read goes on.
            if (const auto check = StoreCheck::fromMap(row)) {
                events.chequesByDay[*day].append(*check);
            }
        });
        calendarreads::eachReminder(db, [&](const calendarreads::Reminder& q) {
            const auto day = inDays(text(q.date));
            if (!day) {
                return;
            }
            Reminder r;
            r.id = q.id.toLongLong();
            r.title = text(q.title);
            r.description = text(q.description);
            r.date = text(q.date);
            r.addedDate = text(q.addedDate);
            events.remindersByDay[*day].append(r);
        });
    } catch (const std::exception& e) {
        qWarning() << "Calendar: reading the month failed: " << e.what();
        // Rows filed before the exception stay in the result, so the caller must look at ok.
        // Credit sales and low stock are not tried after this.
        events.ok = false;
        return events;
    }
    // A separate try: a failure here leaves ok true and keeps the cheques, the stored reminders
    // and the sales already added.
    try {
        calendarreads::eachCreditSale(
            db, periodrows::Days{days.first, days.last}, [&](const calendarreads::CreditSale& q) {
                const auto day = inDays(text(q.date));
                if (!day) {
                    return;
                }
                Reminder r;
                // Invoice 42 becomes -1000042, which isOwnReminder tells from a stored reminder by
                // its sign.
                r.id = -(q.id.toLongLong() + kCreditSaleBase);
                r.title = QStringLiteral("بدهی فاکتور نسیه");
                // What the sale still owes, as the debts page reads it; `debt` is the part paid.
                const qint64 owed =
                    debtrules::owedOf(q.allOrders, q.debt, q.off, q.clubOff).value_or(0);
                r.description = QStringLiteral("مشتری: ") + text(q.phone) +
                                QStringLiteral(" | مبلغ: ") + QString::number(owed) +
                                QStringLiteral(" تومان");
                r.date = text(q.date);
                r.addedDate = r.date;
                events.remindersByDay[*day].append(r);
            });
    } catch (const std::exception& e) {
        qWarning() << "Error fetching debt reminders: " << e.what();
    }
    const QDate today = now.date();
    // Low stock is a state of the present moment, so it is read only when the page includes today.
    if (today >= days.first && today <= days.last) {
        try {
            const QString error = workerrows::eachLowStockProduct(
                db, [&](const QVariant& id, const QVariant& name, const QVariant& count) {
                    Reminder r;
                    // The larger base sets these apart from the credit sales: product 42 becomes
                    // -2000042.
                    r.id = -(id.toLongLong() + kLowStockBase);
                    r.title = QStringLiteral("کاهش موجودی کالا");
                    r.description = QStringLiteral("کالا: ") + text(name) +
                                    QStringLiteral(" | موجودی: ") +
                                    jsonnum::realText(jsonnum::realOr(count, 0.0));
                    r.date = isoText(now);
                    r.addedDate = r.date;
                    events.remindersByDay[today].append(r);
                });
            if (!error.isEmpty()) {
                // The query reports failure as returned text; throwing sends it to the same
                // handler as a real exception. Products added before it stay.
                throw std::runtime_error("low stock query failed");
            }
        } catch (const std::exception& e) {
            qWarning() << "Error fetching low stock reminders: " << e.what();
        }
    }
    return events;
}

QFuture<ReadResult<CalendarEvents>> load(DB& db, const Days& days, const QDateTime& now) {
    // The lambda copies days and now, because the caller's references may be gone by the time the
    // worker runs it.
    return dbrecords::computeReadOnWorker(
        db, [=](QSqlDatabase& connection) { return read(connection, days, now); });
}

QString addMessage(const QString& title, const QString& description, const QDateTime& day,
                   const QDateTime& savedAt) {
    return orderedJsonObject({{QStringLiteral("title"), title.trimmed()},
                              {QStringLiteral("description"), description.trimmed()},
                              {QStringLiteral("date"), isoText(day)},
                              {QStringLiteral("addedDate"), isoText(savedAt)},
                              {QStringLiteral("type"), QStringLiteral("addNewReminder")}});
}

QString updateMessage(const Reminder& reminder, const QString& title, const QString& description) {
    // The date is brought to one form in steps: a full ISO moment is kept, any other readable date
    // becomes midnight of its day, and text that reads as neither is sent back unchanged. The
    // added date is passed on as stored.
    QDateTime stored = QDateTime::fromString(reminder.date, Qt::ISODateWithMs);
    if (!stored.isValid()) {
        const auto day = datetext::readStoredDate(reminder.date);
        stored = day ? QDateTime(*day, QTime(0, 0)) : QDateTime();
    }
    return orderedJsonObject(
        {{QStringLiteral("id"), reminder.id.value_or(0)},
         {QStringLiteral("title"), title.trimmed()},
         {QStringLiteral("description"), description.trimmed()},
         {QStringLiteral("date"), stored.isValid() ? isoText(stored) : reminder.date},
         {QStringLiteral("addedDate"), reminder.addedDate},
         {QStringLiteral("type"), QStringLiteral("updateReminder")}});
}

QString deleteMessage(qint64 id) {
    return orderedJsonObject(
        {{QStringLiteral("type"), QStringLiteral("deleteReminder")}, {QStringLiteral("id"), id}});
}

}  // namespace calendarevents
