#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// Dates are stored as Gregorian text, zero-padded ("2025-03-07") so that text order is
// date order, and shown in the Jalali calendar. These are the one place that writes and
// reads them.
namespace datetext {

// "2025-03-07": year in full, month and day as two digits, joined by `separator`.
QString writeDate(const QDate& date, QChar separator = QLatin1Char('-'));

// "09:05" or, with seconds, "09:05:30".
QString writeTime(const QTime& time, bool withSeconds = false);

// The numbers of a date already split at its separators.
struct DateNumbers {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Exactly three parts, each a whole number (not checked as a calendar date); absent otherwise.
std::optional<DateNumbers> readDateNumbers(const QStringList& parts);

// Where a time starts after a date ("2025-03-07 10:00", "2025-03-07T10:00"): the first blank or
// "T", -1 when there is none.
qsizetype timeSeparatorAt(const QString& text);

// Reads "2025-03-07", "2025/3/7" and the like. A year from 1350 to 1500 is taken as a Jalali
// date and converted to Gregorian. Gives an invalid date for anything else.
QDate readDate(const QString& text);

// A Gregorian date as the support messages carry it, "2024-03-20" and also "2024-03-20 10:00":
// split at "-"; a year that is no number is 2024, a missing or non-numeric month 1, and the day
// is read from the leading digits of its part (1 when there are none). Invalid when the numbers
// make no calendar date.
QDate readMessageDate(const QString& text);

// A stored date as the figures read it, whatever wrote it: "2024-03-24", "1403/01/05",
// "1403-01-05 10:20", an ISO date-time. The text is cut at its first blank or "T"; three whole
// numbers joined by "-" or "/" make the date (a year from 1350 to 1500 is Jalali and must be a
// real Jalali day; a Gregorian month or day beyond its range rolls over); anything else is read
// as ISO 8601. `cache` (filled up to 5000 entries) saves parsing a text twice.
std::optional<QDate> readStoredDate(const QString& text, QHash<QString, QDate>* cache = nullptr);

// The Jalali form of a Gregorian date, "1403/12/17" (zero-padded, joined by `separator`).
QString writeJalali(const QDate& date, QChar separator = QLatin1Char('/'));
// The Jalali date as printed invoices and the card reader write it, without padding: "1403/7/9".
QString writeJalaliUnpadded(const QDate& date, QChar separator = QLatin1Char('/'));
// A written date ("1405-9-24") kept in its order, year first, when it stands in right-to-left
// text: on screen, in a chart and in a PDF alike.
QString forRightToLeft(const QString& writtenDate);

}  // namespace datetext
