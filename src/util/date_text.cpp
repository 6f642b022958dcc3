/*
 * Reads dates from stored and received text and writes them in the Gregorian or Jalali calendar.
 * The readers all give a QDate, which carries no calendar of its own, so a writer can show it in
 * either one. readDate and readStoredDate tell the calendars apart by the year, while
 * readMessageDate takes its numbers as Gregorian. They also differ on bad input: an invalid date,
 * no value, or a default for each unreadable part.
 */
#include "util/date_text.h"

#include "util/bidi_text.h"

#include <QCalendar>
#include <QDateTime>
#include <QStringList>

namespace datetext {

namespace {

// Pads with a zero: 7 becomes "07" and 12 stays "12".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Years from 1350 to 1500, both included, are read as Jalali and others as Gregorian: 1403 is
// Jalali, 2025 is not.
constexpr int kFirstJalaliYear = 1350;
constexpr int kLastJalaliYear = 1500;
// A full cache takes no new entries but still answers for those it has; nothing is evicted.
constexpr int kStoredDateCacheLimit = 5000;

// Built on the first call and shared afterwards, so reading many dates does not construct a
// calendar for each.
const QCalendar& jalaliCalendar() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

}  // namespace

qsizetype timeSeparatorAt(const QString& text) {
    // A plain scan: these run for every stored date, where compiling a pattern cost more than
    // the rest of the reading.
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u' ' || text[at] == u'T') {
            return at;
        }
    }
    return -1;
}

QString writeDate(const QDate& date, QChar separator) {
    if (!date.isValid()) {
        return {};
    }
    return QString::number(date.year()) + separator + twoDigits(date.month()) + separator +
           twoDigits(date.day());
}

QString writeTime(const QTime& time, bool withSeconds) {
    if (!time.isValid()) {
        return {};
    }
    QString text = twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
    if (withSeconds) {
        text += QLatin1Char(':') + twoDigits(time.second());
    }
    return text;
}

// Checks only that there are exactly three whole numbers; whether they form a real date is left to
// the caller.
std::optional<DateNumbers> readDateNumbers(const QStringList& parts) {
    if (parts.size() != 3) {
        return std::nullopt;
    }
    bool okYear = false;
    bool okMonth = false;
    bool okDay = false;
    DateNumbers numbers;
    numbers.year = parts[0].toInt(&okYear);
    numbers.month = parts[1].toInt(&okMonth);
    numbers.day = parts[2].toInt(&okDay);
    if (!okYear || !okMonth || !okDay) {
        return std::nullopt;
    }
    return numbers;
}

// Without a time separator the position is -1, which left() takes as the whole text. "1403/12/17"
// and "2025-03-07" give the same day. Numbers that form no real date give an invalid QDate, with
// no rolling over.
QDate readDate(const QString& text) {
    const QString trimmed = text.trimmed();
    // A stored date may carry a time after it ("2025-03-07 10:00:00" or "...T10:00").
    const QString datePart = trimmed.left(timeSeparatorAt(trimmed));
    QStringList parts;
    qsizetype start = 0;
    // Runs one step past the end so that the last part is added too. Two separators in a row give
    // an empty part, which then fails as a number.
    for (qsizetype at = 0; at <= datePart.size(); ++at) {
        if (at == datePart.size() || datePart[at] == u'-' || datePart[at] == u'/') {
            parts.append(datePart.mid(start, at - start));
            start = at + 1;
        }
    }
    const std::optional<DateNumbers> numbers = readDateNumbers(parts);
    if (!numbers) {
        return {};
    }
    if (numbers->year >= kFirstJalaliYear && numbers->year <= kLastJalaliYear) {
        return QDate(numbers->year, numbers->month, numbers->day,
                     QCalendar(QCalendar::System::Jalali));
    }
    return QDate(numbers->year, numbers->month, numbers->day);
}

// Each part falls back on its own: "2025-x-20" becomes 2025-01-20, and an empty text becomes
// 2024-01-01. Numbers that can be read but form no real date, such as month 13, still give an
// invalid date.
QDate readMessageDate(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    bool ok = false;
    int year = parts.value(0).trimmed().toInt(&ok);
    if (!ok) {
        year = 2024;
    }
    int month = parts.size() > 1 ? parts[1].trimmed().toInt(&ok) : 0;
    if (parts.size() < 2 || !ok) {
        month = 1;
    }
    // Only the leading digits: a time may follow the day ("20 10:00", "20T10:00").
    const QString dayPart = parts.value(2).trimmed();
    qsizetype digits = 0;
    // isDigit also accepts Persian and other digits, which toInt does not read, so the scan is
    // held to ASCII.
    while (digits < dayPart.size() && dayPart[digits].isDigit() &&
           dayPart[digits].unicode() < 128) {
        ++digits;
    }
    int day = digits > 0 ? dayPart.left(digits).toInt(&ok) : 0;
    if (digits == 0 || !ok) {
        day = 1;
    }
    return QDate(year, month, day);
}

// Months and days are padded: 2024-03-25 with '/' gives "1403/01/06".
QString writeJalali(const QDate& date, QChar separator) {
    if (!date.isValid()) {
        return {};
    }
    const QCalendar::YearMonthDay parts = QCalendar(QCalendar::System::Jalali).partsFromDate(date);
    return QString::number(parts.year) + separator + twoDigits(parts.month) + separator +
           twoDigits(parts.day);
}

// The same day as writeJalali gives, but without padding: 2024-03-25 becomes "1403/1/6".
QString writeJalaliUnpadded(const QDate& date, QChar separator) {
    if (!date.isValid()) {
        return {};
    }
    const QCalendar::YearMonthDay parts = QCalendar(QCalendar::System::Jalali).partsFromDate(date);
    return QString::number(parts.year) + separator + QString::number(parts.month) + separator +
           QString::number(parts.day);
}

// The cache is optional, belongs to the caller and is keyed by the text exactly as stored. Only
// dates that were read are kept, so an unreadable text is worked through again each time.
std::optional<QDate> readStoredDate(const QString& text, QHash<QString, QDate>* cache) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (cache) {
        const auto found = cache->constFind(text);
        if (found != cache->constEnd()) {
            return *found;
        }
    }
    auto remember = [&](const QDate& date) {
        if (cache && cache->size() < kStoredDateCacheLimit) {
            cache->insert(text, date);
        }
        return std::optional<QDate>(date);
    };
    // Cuts at whichever of the space and the 'T' comes first; with neither, the whole text stays.
    qsizetype cut = text.size();
    for (const QChar stop : {QLatin1Char(' '), QLatin1Char('T')}) {
        const qsizetype at = text.indexOf(stop);
        if (at >= 0 && at < cut) {
            cut = at;
        }
    }
    const QStringList parts = text.left(cut).trimmed().replace(u'/', u'-').split(u'-');
    // Parts after the third are ignored, unlike in readDate, which then refuses the text.
    if (parts.size() >= 3) {
        bool yearOk = false;
        bool monthOk = false;
        bool dayOk = false;
        const int year = parts.at(0).toInt(&yearOk);
        const int month = parts.at(1).toInt(&monthOk);
        const int day = parts.at(2).toInt(&dayOk);
        if (yearOk && monthOk && dayOk) {
            if (year >= kFirstJalaliYear && year <= kLastJalaliYear) {
                // Jalali numbers are refused rather than rolled over: 1403-07-31 gives nothing,
                // since the seventh month has 30 days.
                if (month < 1 || month > 12 || day < 1 ||
                    day > jalaliCalendar().daysInMonth(month, year)) {
                    return std::nullopt;
                }
                const QDate date(year, month, day, jalaliCalendar());
                if (!date.isValid()) {
                    return std::nullopt;
                }
                return remember(date);
            }
            // Out-of-range months and days roll over, as a normalising constructor does.
            const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
            // The rolling starts from 1 January: 2025-02-31 goes to 1 February and then 30 days
            // on, to 2025-03-03.
            if (!date.isValid()) {
                return std::nullopt;
            }
            return remember(date);
        }
    }
    // Reached only when the cut text did not give three whole numbers. The full text is tried with
    // a time first, then as a date alone.
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid()) {
        return remember(iso.date());
    }
    const QDate isoDate = QDate::fromString(text, Qt::ISODate);
    if (isoDate.isValid()) {
        return remember(isoDate);
    }
    return std::nullopt;
}

// An empty text is passed through because the isolates would make it non-empty, and a caller could
// no longer see that there is no date.
QString forRightToLeft(const QString& writtenDate) {
    return writtenDate.isEmpty() ? writtenDate : biditext::leftToRight(writtenDate);
}

}  // namespace datetext
