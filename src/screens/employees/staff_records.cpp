/*
 * Turns the loaded staff tables into the page's figures, converts dates between the Jalali and
 * Gregorian calendars, reads typed amounts, and builds and matches the staff action messages. The
 * functions keep no state between calls: the current day, year and device id come in as arguments.
 * summarize combines the month helpers with presentToday, while actionMessage and answersRequest
 * are the two ends of one exchange and must agree on the payload's key names.
 */
#include "screens/employees/staff_records.h"
#include "db/staff_store.h"

#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/ordered_json.h"
#include "util/money_text.h"

#include <QCalendar>

#include <algorithm>
#include <cmath>

namespace staff {

namespace {

const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

qint64 wholeOf(const QVariant& value) {
    return jsonnum::truncatedOr(value, 0);
}

// The three "-" parts of a date text as numbers; a part that is no number reads 0.
std::optional<datetext::DateNumbers> dashedParts(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    datetext::DateNumbers numbers;
    numbers.year = parts.at(0).trimmed().toInt();
    numbers.month = parts.at(1).trimmed().toInt();
    numbers.day = parts.at(2).trimmed().toInt();
    return numbers;
}

// Empty when the value does not read as a whole number, which answersRequest uses to tell a
// missing id from a real one.
std::optional<qint64> idOf(const QVariant& value) {
    return jsonnum::readWhole(value);
}

}  // namespace

QString monthName(int month) {
    static const QStringList names = {
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
        QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
        QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
        QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند")};
    // Months count from 1 and the list from 0: month 12 reads names.at(11), while 0 and 13 give an
    // empty string.
    return month >= 1 && month <= 12 ? names.at(month - 1) : QString();
}

JalaliMonth jalaliMonthOf(const QDate& date) {
    const QCalendar::YearMonthDay parts = jalali().partsFromDate(date);
    return {parts.year, parts.month};
}

JalaliMonth previousMonth(const JalaliMonth& month) {
    // Month 1 of 1403 gives month 12 of 1402; month 7 of 1403 gives month 6 of the same year.
    return month.month == 1 ? JalaliMonth{month.year - 1, 12}
                            : JalaliMonth{month.year, month.month - 1};
}

QString jalaliText(const QDate& date) {
    const QCalendar::YearMonthDay parts = jalali().partsFromDate(date);
    return QString::number(parts.year) + QLatin1Char('-') + twoDigits(parts.month) +
           QLatin1Char('-') + twoDigits(parts.day);
}

int presentToday(const QList<QVariantMap>& attendance, const QDate& today) {
    // Most stored dates are one of the two padded forms: compare those as text and read the
    // rest (unpadded, "/" or Persian digits) through the date reader.
    const QString gregorian = datetext::writeDate(today);
    const QString jalaliDay = jalaliText(today);
    int present = 0;
    for (const QVariantMap& row : attendance) {
        // A row without a readable absence value falls back to 0 and so counts as present.
        if (wholeOf(row.value(QStringLiteral("absence"))) == 1) {
            continue;
        }
        const QString date = row.value(QStringLiteral("date")).toString();
        // The size is tested first, so at(4) and at(7) stay within the text.
        bool padded =
            date.size() == 10 && date.at(4) == QLatin1Char('-') && date.at(7) == QLatin1Char('-');
        // The loop stops at the first character out of place. "1403-01-05" passes; "1403/01/05"
        // has already failed at index 4 and goes to the date reader instead.
        for (qsizetype i = 0; padded && i < date.size(); ++i) {
            padded = i == 4 || i == 7 ||
                     (date.at(i) >= QLatin1Char('0') && date.at(i) <= QLatin1Char('9'));
        }
        // A padded text that equals neither form of today is settled by the comparison alone and
        // is not parsed again.
        if (padded ? (date == gregorian || date == jalaliDay)
                   : datetext::readDate(asciiDigits(date)) == today) {
            ++present;
        }
    }
    return present;
}

Summary summarize(const StaffTables& tables, const QDate& today) {
    Summary summary;
    summary.total = int(tables.employees.size());
    for (const QVariantMap& employee : tables.employees) {
        if (wholeOf(employee.value(QStringLiteral("isActive"))) == 1) {
            ++summary.active;
        }
    }
    summary.presentToday = presentToday(tables.attendance, today);
    // Slips and advances are both matched against this one month, and its name is handed on for
    // the card titles.
    const JalaliMonth last = previousMonth(jalaliMonthOf(today));
    summary.lastMonthName = monthName(last.month);
    for (const QVariantMap& slip : tables.salarySlips) {
        if (wholeOf(slip.value(QStringLiteral("year"))) == last.year &&
            wholeOf(slip.value(QStringLiteral("month"))) == last.month &&
            wholeOf(slip.value(QStringLiteral("isPaid"))) == 1) {
            summary.paidLastMonth += wholeOf(slip.value(QStringLiteral("netSalary")));
        }
    }
    for (const QVariantMap& advance : tables.advances) {
        const QVariant date = advance.value(QStringLiteral("requestDate"));
        if (!date.isValid() || date.isNull()) {
            continue;
        }
        const auto parts = dashedParts(date.toString());
        // A date that does not split into three parts is left out; an advance without a readable
        // isDeducted reads 0 and counts as pending.
        if (parts && parts->year == last.year && parts->month == last.month &&
            wholeOf(advance.value(QStringLiteral("isDeducted"))) != 1) {
            ++summary.pendingAdvancesLastMonth;
        }
    }
    return summary;
}

QString shamsiToGregorian(const QString& text) {
    const QString ascii = asciiDigits(text);
    const QStringList parts = ascii.split(QLatin1Char('-'));
    const auto numbers = datetext::readDateNumbers(parts);
    if (!numbers) {
        return ascii;
    }
    // A month or day the calendar does not have, as in "1403-13-01", gives an invalid QDate, and
    // the typed text goes back in ASCII digits.
    const QDate date = jalali().dateFromParts(numbers->year, numbers->month, numbers->day);
    return date.isValid() ? datetext::writeDate(date) : ascii;
}

QString storedDateAsJalali(const QString& text) {
    // The digits are converted only for the reading; when that fails the original text is returned
    // with its own digits.
    const QDate date = datetext::readDate(asciiDigits(text));
    return date.isValid() ? jalaliText(date) : text;
}

QString grouped(qint64 amount) {
    return moneytext::groupDigits(amount);
}

QString rialText(qint64 amount) {
    return moneytext::rial(amount);
}

double readAmount(const QString& text) {
    QString clean = asciiDigits(text).trimmed();
    clean.remove(QLatin1Char(','));
    clean.remove(QChar(0x066C));  // the Arabic thousands separator
    bool ok = false;
    const double value = clean.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double netSalary(const QStringList& sevenAmounts) {
    double earnings = 0.0;
    double deductions = 0.0;
    // The position decides the sign: the first three amounts are added, the next four subtracted.
    // 100, 20, 5, 10, 7, 3, 0 gives 125 - 20 = 105. A shorter list uses what it has, and entries
    // after the seventh are ignored.
    for (int i = 0; i < sevenAmounts.size() && i < 7; ++i) {
        (i < 3 ? earnings : deductions) += readAmount(sevenAmounts.at(i));
    }
    return earnings - deductions;
}

QList<int> slipYears(int currentYear) {
    QList<int> years{1402, 1403, 1404, 1405, 1406};
    if (!years.contains(currentYear)) {
        years.append(currentYear);
        // Sorting matters for a year below the fixed ones: 1400 is appended last and has to move
        // to the front.
        std::sort(years.begin(), years.end());
    }
    return years;
}

QString actionMessage(const QString& action, const QList<QPair<QString, QVariant>>& payload,
                      const QString& deviceId) {
    QList<QPair<QString, QVariant>> members = payload;
    members.append({QStringLiteral("action"), action});
    members.append({QStringLiteral("type"), QStringLiteral("storeEmployeeAction")});
    members.append({QStringLiteral("deviceId"), deviceId});
    return orderedJsonObject(members);
}

bool answersRequest(const QVariantMap& event, const QString& action,
                    const QList<QPair<QString, QVariant>>& payload, const QString& deviceId) {
    if (event.value(QStringLiteral("action")).toString() != action) {
        return false;
    }
    const QVariantMap answered = event.value(QStringLiteral("payload")).toMap();
    // The device id inside the payload takes precedence; the event's own is used only when that
    // one is missing or empty.
    QString sender = answered.value(QStringLiteral("deviceId")).toString();
    if (sender.isEmpty()) {
        sender = event.value(QStringLiteral("deviceId")).toString();
    }
    if (sender != deviceId) {
        return false;
    }
    QVariantMap sent;
    for (const auto& [key, value] : payload) {
        sent.insert(key, value);
    }
    const auto sameNumber = [&](const char* key) {
        const auto a = idOf(sent.value(QLatin1String(key)));
        // The test on a is needed because two unreadable ids are both empty and would otherwise
        // compare as equal.
        return a && a == idOf(answered.value(QLatin1String(key)));
    };
    const auto sameText = [&](const char* key) {
        return sent.value(QLatin1String(key)).toString() ==
               answered.value(QLatin1String(key)).toString();
    };
    if (action == QLatin1String("add")) {
        return sameText("name") && sameText("phone");
    }
    if (action == QLatin1String("edit") || action == QLatin1String("toggle") ||
        action == QLatin1String("toggle_salary_slip_paid")) {
        return sameNumber("id");
    }
    if (action == QLatin1String("add_attendance")) {
        return sameNumber("id") && sameText("date");
    }
    if (action == QLatin1String("add_salary_slip")) {
        return sameNumber("id") && sameNumber("year") && sameNumber("month");
    }
    // An action not listed above matches no broadcast, so a wait for it can end only in the
    // time-out. A new waiting action needs its own branch here.
    return false;
}

}  // namespace staff
