#include "util/date_text.h"

#include <QCalendar>
#include <QStringList>

namespace datetext {

namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

constexpr int kFirstJalaliYear = 1350;
constexpr int kLastJalaliYear = 1500;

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

QDate readDate(const QString& text) {
    const QString trimmed = text.trimmed();
    // A stored date may carry a time after it ("2025-03-07 10:00:00" or "...T10:00").
    const QString datePart = trimmed.left(timeSeparatorAt(trimmed));
    QStringList parts;
    qsizetype start = 0;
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

QString writeJalali(const QDate& date, QChar separator) {
    if (!date.isValid()) {
        return {};
    }
    const QCalendar::YearMonthDay parts = QCalendar(QCalendar::System::Jalali).partsFromDate(date);
    return QString::number(parts.year) + separator + twoDigits(parts.month) + separator +
           twoDigits(parts.day);
}

QString writeJalaliUnpadded(const QDate& date, QChar separator) {
    if (!date.isValid()) {
        return {};
    }
    const QCalendar::YearMonthDay parts = QCalendar(QCalendar::System::Jalali).partsFromDate(date);
    return QString::number(parts.year) + separator + QString::number(parts.month) + separator +
           QString::number(parts.day);
}

}  // namespace datetext
