#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "db/db.h"
#include "db/staff_store.h"

// The staff page's figures, texts and messages, worked out without a widget.
namespace staff {

// The figures above the staff tabs: counts, and the previous Jalali month's paid salaries and
// advances not yet deducted.
struct Summary {
    int total = 0;
    int active = 0;
    int presentToday = 0;
    qint64 paidLastMonth = 0;
    int pendingAdvancesLastMonth = 0;
    QString lastMonthName;
};
Summary summarize(const StaffTables& tables, const QDate& today);

// Attendance records of `today` that are not absences. Stored dates come in two forms (Jalali
// from the first download, Gregorian from this device); both are read.
int presentToday(const QList<QVariantMap>& attendance, const QDate& today);

// "فروردین" .. "اسفند" for 1 .. 12; empty otherwise.
QString monthName(int month);

// The Jalali year and month of a day, and the month before it (Farvardin goes back to Esfand).
struct JalaliMonth {
    int year = 0;
    int month = 0;
};
JalaliMonth jalaliMonthOf(const QDate& date);
JalaliMonth previousMonth(const JalaliMonth& month);

// "1403-01-05": the Jalali day, month and day with two digits.
QString jalaliText(const QDate& date);

// A Jalali "1403-01-01" (Persian digits allowed) as Gregorian "2024-03-20"; any text that is no
// valid Jalali date comes back as typed, its Persian digits made ASCII.
QString shamsiToGregorian(const QString& text);
// A stored date in either form shown as Jalali "1403-01-01"; unreadable text comes back as is.
QString storedDateAsJalali(const QString& text);

// 1234567 as "1,234,567" (a minus kept in front).
QString grouped(qint64 amount);
// "1,234,567 ریال".
QString rialText(qint64 amount);
// A typed amount: commas dropped, Persian digits read as ASCII; what does not read is 0.
double readAmount(const QString& text);
// (base + overtime + bonuses) - (advance + insurance + tax + other), each read as readAmount.
double netSalary(const QStringList& sevenAmounts);

// The year choices of the slip form: 1402 to 1406, and the current year when outside them.
QList<int> slipYears(int currentYear);

// The change message of a staff action: the payload's members in order, then "action",
// "type" = "storeEmployeeAction" and "deviceId", as JSON text (reals keep their ".0").
QString actionMessage(const QString& action, const QList<QPair<QString, QVariant>>& payload,
                      const QString& deviceId);

// Whether a staff broadcast (the bus event's map: "action", "payload", "deviceId") answers the
// request this device sent: the same action, this device, and the request's key fields (the
// employee for an edit; the name and phone for an add; the employee and date for attendance;
// the employee, year and month for a slip).
bool answersRequest(const QVariantMap& event, const QString& action,
                    const QList<QPair<QString, QVariant>>& payload, const QString& deviceId);

}  // namespace staff
