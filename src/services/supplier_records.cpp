/*
 * Turns a supplier's purchase records into what its pages show: chart points by day, display
 * copies with Jalali dates, totals, search and range results, raw-material lines, labels and
 * message texts. Stored dates go through a fixed-position reader first and reach the general
 * parser when that one gives up. Purchase logs are JSON text whose line prices and counts are
 * summed into costs. detailData ties the detail page together: display copies come first, then the
 * totals and the chart, which both reuse the sums kept in the copies. Apart from one constant
 * calendar the functions here keep no state between calls, and applyRecordResult is the one that
 * edits its caller's lists.
 */
#include "services/supplier_records.h"

#include "models/purchase_log.h"
#include "services/purchase_invoice.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/ordered_json.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QCalendar>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace suppliers {

namespace {

// An empty needle is contained in any text, so a search with empty text matches every record.
bool containsFolded(const QString& haystack, const QString& needle) {
    return haystack.toLower().contains(needle.toLower());
}

// Built once on first use and constant afterwards. The language makes that first construction
// thread-safe, which matters because detailDisplayCopy reaches it from several worker threads.
const QCalendar& jalaliCalendar() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

// Reads exactly `count` ASCII digits, or gives -1 when the text is too short or holds another
// character. -1 cannot be mistaken for a value, since digits alone never give a negative number.
int digitsAt(const QString& text, qsizetype at, int count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t ch = text.at(at + i).unicode();
        if (ch < u'0' || ch > u'9')
            return -1;
        value = value * 10 + (ch - u'0');
    }
    return value;
}

// A stored local moment as its day and time. Kept apart from a date-time object: making one
// asks the system's time-zone rules under a process-wide lock, which held a long supplier's
// detail to one thread.
struct LocalParts {
    QDate date;
    QTime time;  // invalid for a day alone
};

// The common stored forms, "2024-04-27" and "2024-04-27T10:20:30.123" (or with a blank), read
// without the general parser, which costs most of a long list's load.
std::optional<LocalParts> quickLocalParts(const QString& text) {
    // The fields sit at fixed places. The digit checks must come before text.at(4) and text.at(7):
    // a valid day field proves that the text has at least ten characters.
    const int y = digitsAt(text, 0, 4), mo = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
    if (y < 0 || mo < 0 || d < 0 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    if (text.size() == 10)
        return LocalParts{date, QTime()};
    // Sixteen characters are the shortest form with a time, "2024-04-27T10:20". The size test
    // comes first, so the separators at 10 and 13 can be read without going past the end.
    if (text.size() < 16 || (text.at(10) != u'T' && text.at(10) != u' ') || text.at(13) != u':')
        return std::nullopt;
    const int h = digitsAt(text, 11, 2), mi = digitsAt(text, 14, 2);
    int sec = 0;
    int ms = 0;
    qsizetype at = 16;
    // Seconds are optional and stay 0 without them. If the text ends inside the seconds, digitsAt
    // gives -1 and the final check refuses the text.
    if (at < text.size() && text.at(at) == u':') {
        sec = digitsAt(text, 17, 2);
        at = 19;
        if (at < text.size() && text.at(at) == u'.') {
            int digits = 0;
            ++at;
            // The first three decimals become milliseconds, padded when fewer: ".5" gives 5, then
            // 50, then 500. Further digits are dropped, not rounded, so ".1239" is 123 ms.
            while (at < text.size() && text.at(at).isDigit() && digits < 3) {
                ms = ms * 10 + text.at(at).digitValue();
                ++digits;
                ++at;
            }
            if (digits == 0)
                return std::nullopt;
            while (digits++ < 3) ms *= 10;
            while (at < text.size() && text.at(at).isDigit()) ++at;
        }
    }
    if (at != text.size() || h < 0 || mi < 0 || sec < 0)
        return std::nullopt;  // an offset or anything else: the general parser
    // Values out of range, such as hour 24, make an invalid time and are left to the general
    // parser.
    const QTime time(h, mi, sec, ms);
    if (!time.isValid())
        return std::nullopt;
    return LocalParts{date, time};
}

// A day alone becomes the start of that day, which is later than 00:00 where a clock change skips
// midnight.
std::optional<QDateTime> quickLocalIso(const QString& text) {
    const auto parts = quickLocalParts(text);
    if (!parts)
        return std::nullopt;
    return parts->time.isValid() ? QDateTime(parts->date, parts->time) : parts->date.startOfDay();
}

// Tries the forms from cheapest to loosest: the quick reader, the ISO reader, the ISO reader with
// a blank turned into "T", and last a day alone. The result is invalid when none of them fits, so
// callers must check it.
QDateTime parseLocalIso(const QString& text) {
    if (const auto quick = quickLocalIso(text))
        return *quick;
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const qsizetype at = datetext::timeSeparatorAt(text);
        if (at > 0 && text.at(at) == QLatin1Char(' ')) {
            QString withT = text;
            withT[at] = QLatin1Char('T');
            moment = QDateTime::fromString(withT, Qt::ISODateWithMs);
        }
    }
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            moment = day.startOfDay();
    }
    // A text with its own offset is moved to local time, so that its date is the local day. In a
    // zone at +03:30, "2024-04-27T22:00:00Z" counts as 01:30 on the 28th.
    if (moment.isValid() && moment.timeSpec() != Qt::LocalTime)
        moment = moment.toLocalTime();
    return moment;
}

QList<NewChartData> pointsOf(const QMap<QDate, NewChartData>& days) {
    QList<NewChartData> points;
    points.reserve(days.size());
    for (const NewChartData& p : days)  // QMap walks its keys in date order
        points.append(p);
    return points;
}

// A JSON value as a number of a log line: a number, or a text that reads as one; else 0.
double lineNumber(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return purchaselog::toDouble(value.toString());
    return 0.0;
}

}  // namespace

// ---- The supplier list ----

QList<StoreProvider> displayOrder(QList<StoreProvider> rows) {
    // The rows arrive by value, so reversing them leaves the caller's list as it was.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// The id is matched as a piece of its decimal text: "12" finds 12, 112 and 120. The name is
// matched without regard to case.
QList<StoreProvider> filterProviders(const QList<StoreProvider>& all, const QString& text) {
    if (text.isEmpty())
        return all;
    QList<StoreProvider> shown;
    for (const StoreProvider& p : all) {
        if (containsFolded(p.name, text) || QString::number(p.id).contains(text))
            shown.append(p);
    }
    return shown;
}

// ---- Chart points ----

namespace {

// A registration moment in the one form the readers take: its parts joined by "-", the month
// and day given two digits; empty when it has fewer than three parts.
QString addedMomentText(const QString& addedDate) {
    // One slash anywhere makes "/" the separator for the whole text.
    const QChar sep = addedDate.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-');
    const QStringList parts = addedDate.split(sep);
    if (parts.size() < 3)
        return {};
    // Padding makes "2024/4/7" into "2024-04-07", the width the fixed-position reader needs.
    return parts[0] + QLatin1Char('-') + parts[1].rightJustified(2, QLatin1Char('0')) +
           QLatin1Char('-') + parts[2].rightJustified(2, QLatin1Char('0'));
}

// The day and time readAddedMoment gives, read without a date-time object where the form allows.
std::optional<LocalParts> addedParts(const QString& addedDate) {
    const QString text = addedMomentText(addedDate);
    if (text.isEmpty())
        return std::nullopt;
    if (auto quick = quickLocalParts(text)) {
        // A day alone counts as midnight, so detailPoints leaves it out when it falls on the
        // cut-off day itself.
        if (!quick->time.isValid())
            quick->time = QTime(0, 0);
        return quick;
    }
    const QDateTime moment = parseLocalIso(text);
    if (!moment.isValid())
        return std::nullopt;
    return LocalParts{moment.date(), moment.time()};
}

}  // namespace

// Fewer than three date parts give an invalid moment, which listChartPoints counts as a skipped
// record.
QDateTime readAddedMoment(const QString& addedDate) {
    const QString text = addedMomentText(addedDate);
    return text.isEmpty() ? QDateTime() : parseLocalIso(text);
}

// Month and day in the Jalali calendar, two digits each: 2024-03-20 is the first day of 1403 and
// gives "01/01". An invalid day gives an empty label.
QString monthDayLabel(const QDate& day) {
    if (!day.isValid())
        return {};
    const QCalendar::YearMonthDay ymd = jalaliCalendar().partsFromDate(day);
    return QStringLiteral("%1/%2")
        .arg(ymd.month, 2, 10, QLatin1Char('0'))
        .arg(ymd.day, 2, 10, QLatin1Char('0'));
}

// The cost of one record for the list chart. The price key follows the record's type, and a type
// other than "main" or "init" costs 0. logTotal works differently: it ignores the type and falls
// back from one key to the other, so the two charts can give different costs for the same record.
double chartCost(const StoreCheck& record) {
    const QJsonDocument doc = QJsonDocument::fromJson(record.allLogs.toUtf8());
    if (!doc.isArray())
        return 0.0;
    const char* priceKey = record.checkType == QLatin1String("main")   ? "productionPrice"
                           : record.checkType == QLatin1String("init") ? "price"
                                                                       : nullptr;
    if (!priceKey)
        return 0.0;
    money::ExactGrossTotal cost;
    for (const QJsonValue& item : doc.array()) {
        if (!item.isObject())
            continue;
        const QJsonObject line = item.toObject();
        // The unit price is made whole before it is multiplied by the count. A missing or
        // unreadable price or count reads as 0, so such a line adds nothing.
        cost.add(money::whole(lineNumber(line.value(QLatin1String(priceKey)))),
                 lineNumber(line.value(QStringLiteral("count"))));
    }
    return cost.value();
}

// Sums price and cost per local day for the 60 days before `now`; there is no upper limit, so
// later moments are kept too. `skipped` may be null, and otherwise receives the number of records
// with an unreadable date or log.
QList<NewChartData> listChartPoints(const QList<StoreCheck>& records, const QDateTime& now,
                                    int* skipped) {
    const QDateTime cutOff = now.addSecs(-60 * 24 * 3600);
    QMap<QDate, NewChartData> days;
    int bad = 0;
    for (const StoreCheck& record : records) {
        const QDateTime moment = readAddedMoment(record.addedDate);
        if (!moment.isValid()) {
            ++bad;
            continue;
        }
        // Old records are passed over before their log is parsed, so a broken log among them is
        // not counted in `skipped`.
        if (moment < cutOff)
            continue;
        QJsonParseError error{};
        // This parse only checks that the log is JSON. Valid JSON that is not a list passes, and
        // chartCost then gives it a cost of 0.
        QJsonDocument::fromJson(record.allLogs.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            ++bad;
            continue;
        }
        // The map groups by day: the first record of a day creates its point and later ones add to
        // it.
        NewChartData& point = days[moment.date()];
        point.day = moment.date();
        point.label = monthDayLabel(point.day);
        point.sale += double(record.price);
        point.cost += chartCost(record);
    }
    if (skipped)
        *skipped = bad;
    return pointsOf(days);
}

namespace {

// The cost comes through a callback that takes the record's index, so a caller can supply sums it
// has already worked out. Those sums must stand in the same order as `records`.
QList<NewChartData> detailPoints(const QList<StoreCheck>& records, const QDateTime& now,
                                 const std::function<double(qsizetype)>& costOf) {
    const QDate today = now.date();
    // Month − 2, normalised: a day past the end of that month runs into the next one.
    int year = today.year();
    int month = today.month() - 2;
    // January gives -1 and becomes November of the year before; February gives 0 and becomes
    // December.
    if (month < 1) {
        month += 12;
        --year;
    }
    // Counting from the first of the month keeps the date valid: on 30 April 2024 it is 1 February
    // plus 29 days, 1 March, as that February has 29 days.
    const QDate cutOffDay = QDate(year, month, 1).addDays(today.day() - 1);
    QMap<QDate, NewChartData> days;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const StoreCheck& record = records.at(i);
        // Up to the cut-off day's first instant is left out.
        const auto moment = addedParts(record.addedDate);
        if (!moment || moment->date < cutOffDay ||
            (moment->date == cutOffDay && moment->time <= QTime(0, 0)))
            continue;
        NewChartData& point = days[moment->date];
        point.day = moment->date;
        point.label = monthDayLabel(point.day);
        point.sale += double(record.price);
        point.cost += costOf(i);
    }
    return pointsOf(days);
}

}  // namespace

QList<NewChartData> detailChartPoints(const QList<StoreCheck>& records, const QDateTime& now) {
    return detailPoints(records, now,
                        [&records](qsizetype i) { return logTotal(records.at(i).allLogs); });
}

// Shows one label in every so many points, rounding the division up: 10 points at 4 per label give
// (10 + 3) / 4 = 3. The result is at least 1, so it can serve as a step or divisor.
int labelStep(int pointCount, int perLabel) {
    if (pointCount <= 0 || perLabel <= 0)
        return 1;
    return std::max(1, (pointCount + perLabel - 1) / perLabel);
}

QString tooltipText(const QString& seriesName, double value) {
    // The fraction is cut off, not rounded: 1000.9 shows as 1000. Infinity and NaN have no integer
    // value, so they show as 0.
    const double whole = std::trunc(value);
    return seriesName + QStringLiteral(": ") +
           moneytext::groupDigits(std::isfinite(whole) ? qint64(whole) : 0) +
           QStringLiteral(" تومان");
}

// ---- The supplier detail ----

double logTotal(const QString& allLogs) {
    money::ExactGrossTotal sum;
    for (const QVariantMap& line : purchaselog::readLogs(allLogs, {.dataList = false})) {
        // "price" steps in only when "productionPrice" is missing or null; a stored 0 is kept as
        // the unit price.
        QVariant unit = line.value(QStringLiteral("productionPrice"));
        if (!unit.isValid() || unit.isNull())
            unit = line.value(QStringLiteral("price"));
        sum.add(money::whole(purchaselog::toDouble(unit)),
                purchaselog::toDouble(line.value(QStringLiteral("count"))));
    }
    return sum.value();
}

QString jalaliYearFirst(const QDate& date) {
    return datetext::writeJalaliUnpadded(date, QLatin1Char('-'));
}

// Day first, without leading zeros: 2024-03-20 gives "1-1-1403". An invalid date gives an empty
// text.
QString jalaliDayFirst(const QDate& date) {
    if (!date.isValid())
        return {};
    const QCalendar::YearMonthDay ymd = jalaliCalendar().partsFromDate(date);
    return QStringLiteral("%1-%2-%3").arg(ymd.day).arg(ymd.month).arg(ymd.year);
}

// Needs only the day, so the quick reader's answer is enough when it has one. The due-date reader
// is the last resort for forms that neither the quick nor the general parser takes.
QDate readAddedDay(const QString& addedDate) {
    QString text = addedDate.trimmed();
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (const auto quick = quickLocalParts(text))
        return quick->date;
    const QDateTime moment = parseLocalIso(text);
    if (moment.isValid())
        return moment.date();
    return purchase::readDueDate(text);
}

// Works from its argument alone, because detailData runs it on several threads at once. The stored
// Gregorian date is replaced by a Jalali text, so a copy must not be passed through here or to the
// chart functions again.
StoreCheck detailDisplayCopy(const StoreCheck& stored) {
    StoreCheck copy = stored;
    copy.addedDate = jalaliYearFirst(readAddedDay(stored.addedDate));
    if (copy.addedDate.isEmpty() && !stored.addedDate.isEmpty())
        qDebug().noquote() << "unreadable registration date of purchase" << stored.id;
    // A due date is shown for open and paid cheques only; for other records the copy's date is
    // emptied whatever was stored.
    const bool hasDue =
        stored.isPassed == StoreCheck::kOpen || stored.isPassed == StoreCheck::kPaid;
    copy.date = hasDue && !stored.date.trimmed().isEmpty()
                    ? jalaliDayFirst(purchase::readDueDate(stored.date))
                    : QString();
    // Kept in the copy so that totalsOf and the chart need not parse the log again.
    copy.finalPrice = logTotal(stored.allLogs);
    return copy;
}

Totals totalsOf(const QList<StoreCheck>& records) {
    Totals totals;
    for (const StoreCheck& r : records) {
        // A record without a ready sum has its log read here, so stored records give a correct
        // total too, only more slowly.
        totals.purchase += r.finalPrice ? *r.finalPrice : logTotal(r.allLogs);
        // The cheque total takes the record's own price, not the sum of its lines, and counts open
        // and paid cheques alike.
        if (r.isPassed != StoreCheck::kNone)
            totals.cheques += double(r.price);
    }
    return totals;
}

QList<StoreCheck> searchRecords(const QList<StoreCheck>& full, const QString& text) {
    QList<StoreCheck> shown;
    for (const StoreCheck& r : full) {
        if (containsFolded(r.description, text) || QString::number(r.id).contains(text) ||
            containsFolded(r.code, text))
            shown.append(r);
    }
    return shown;
}

// Both ends of the range are included. The records must be display copies: their addedDate is read
// as Jalali numbers, so a stored "2024-04-27" would be taken for the Jalali year 2024.
QList<StoreCheck> recordsBetween(const QList<StoreCheck>& full, const QDate& from,
                                 const QDate& to) {
    QList<StoreCheck> shown;
    const QCalendar& jalali = jalaliCalendar();
    for (const StoreCheck& r : full) {
        const QStringList parts = r.addedDate.split(
            r.addedDate.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-'));
        const auto numbers = datetext::readDateNumbers(parts);
        if (!numbers)
            continue;  // no readable registration day: it cannot lie in any range
        const QDate day(numbers->year, numbers->month, numbers->day, jalali);
        if (day.isValid() && day >= from && day <= to)
            shown.append(r);
    }
    return shown;
}

// Applies a dialog's result to the full list and the shown one, so a filtered view stays in step
// with the data. Returns true when a record was found in either list; a result that is no map, has
// no readable checkId or names another type changes nothing. Totals and chart are not worked out
// again here.
bool applyRecordResult(QList<StoreCheck>& full, QList<StoreCheck>& shown, const QVariant& result) {
    if (result.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = result.toMap();
    const auto id = jsonnum::readWhole(map.value(QStringLiteral("checkId")));
    if (!id)
        return false;
    const QString type = map.value(QStringLiteral("type")).toString();
    bool changed = false;
    for (QList<StoreCheck>* list : {&full, &shown}) {
        if (type == QLatin1String("pay")) {
            for (StoreCheck& r : *list) {
                if (r.id == *id) {
                    r.isPassed = StoreCheck::kPaid;
                    changed = true;
                }
            }
        } else if (type == QLatin1String("delete")) {
            changed |= list->removeIf([&](const StoreCheck& r) { return r.id == *id; }) > 0;
        }
    }
    return changed;
}

// Rounds the amount, whereas amountPlain cuts the fraction off, so the two can differ by one for
// the same value.
QString amountWithUnit(double value) {
    return moneytext::groupDigits(std::isfinite(value) ? jsonnum::roundToInt(value) : 0) +
           QStringLiteral(" تومان");
}

QString amountPlain(double value) {
    const double whole = std::trunc(value);
    return moneytext::groupDigits(std::isfinite(whole) ? qint64(whole) : 0);
}

// The dots come on top of `length`: "abcdef" cut to 4 gives "abcd...", seven characters.
QString cutText(const QString& text, int length) {
    return text.size() > length ? text.left(length) + QStringLiteral("...") : text;
}

StatusChip statusChip(qint64 isPassed) {
    if (isPassed == StoreCheck::kOpen)
        return {QStringLiteral("بدهی چک"), 0xFFE11D48};
    if (isPassed == StoreCheck::kPaid)
        return {QStringLiteral("چک پرداخت شده"), 0xFF16A34A};
    // Any value besides open and paid ends here, including ones this code does not know.
    return {QStringLiteral("فاکتور خرید"), 0xFFF59E0B};
}

DetailData detailData(const QList<StoreCheck>& stored, const QDateTime& now) {
    DetailData data;
    // Each copy reads its record's log: a long supplier's copies are made in parallel, in order.
    data.full = QtConcurrent::blockingMapped<QList<StoreCheck>>(stored, &detailDisplayCopy);
    // Must follow the copies, whose finalPrice it reads.
    data.totals = totalsOf(data.full);
    // The line sums are in the copies already: each log is read once.
    data.chart = detailPoints(
        stored, now, [&data](qsizetype i) { return data.full.at(i).finalPrice.value_or(0.0); });
    return data;
}

// ---- The raw-material purchase ----

StoreCheck initDisplayCopy(const StoreCheck& stored) {
    // Unlike the detail copy, the due date is written year first and for any payment state, and
    // the line sum is cleared, not filled in.
    StoreCheck copy = stored;
    copy.addedDate = jalaliYearFirst(readAddedDay(stored.addedDate));
    copy.date = jalaliYearFirst(purchase::readDueDate(stored.date));
    copy.finalPrice.reset();
    return copy;
}

// Stops at the first bad entry with ok false and a reason. Lines and totals gathered before it
// stay in the result, so ok must be checked before they are used.
InitLines initLines(const QString& allLogs, const InitProductLookup& lookup) {
    InitLines out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(allLogs.toUtf8(), &error);
    if (!doc.isArray()) {
        out.ok = false;
        out.error = error.error != QJsonParseError::NoError ? error.errorString()
                                                            : QStringLiteral("not a list");
        return out;
    }
    for (const QJsonValue& item : doc.array()) {
        // An entry that is not an object reads as an empty one and so fails the productId check
        // below.
        const QJsonObject entry = item.toObject();
        const QJsonValue idValue = entry.value(QStringLiteral("productId"));
        const auto id = idValue.isDouble() ? jsonnum::readWhole(idValue) : std::nullopt;
        if (!id) {
            out.ok = false;
            out.error = QStringLiteral("productId is not a whole number");
            return out;
        }
        const std::optional<StoreInitProduct> material = lookup ? lookup(*id) : std::nullopt;
        // A material the lookup does not know is left out without an error, before its price and
        // count are checked. Without a lookup function no line is produced.
        if (!material)
            continue;
        QJsonValue priceValue = entry.value(QStringLiteral("price"));
        if (priceValue.isUndefined() || priceValue.isNull())
            priceValue = entry.value(QStringLiteral("salePrice"));
        const auto price = priceValue.isDouble() ? jsonnum::readWhole(priceValue) : std::nullopt;
        const QJsonValue countValue = entry.value(QStringLiteral("count"));
        // Numbers must be JSON numbers here; a price or count written as text is refused, while
        // the chart cost accepts it.
        if (!price || !countValue.isDouble()) {
            out.ok = false;
            out.error = QStringLiteral("price or count is not a number");
            return out;
        }
        ProductCheckModel line;
        line.productId = *id;
        line.productName = material->name;
        line.productUnit = material->unit;
        line.count = countValue.toDouble();
        line.productCount = line.count;
        const qint64 unitPrice = price.value_or(0);
        line.productionPrice = unitPrice;
        // Each line is rounded toward zero on its own and totalAmount adds the rounded amounts, so
        // the total matches the lines shown.
        line.finalPrice = money::lineGross(unitPrice, line.count, money::Rounding::TowardZero);
        line.kID = QString();
        out.totalCount += line.count;
        out.totalAmount += line.finalPrice;
        out.lines.append(line);
    }
    return out;
}

QString countText(double count) {
    // Whole counts lose their decimals: 3.0 gives "3", while 2.5 goes on to the shortest text that
    // reads back as the same number. The limit keeps the cast well inside the integer range.
    if (std::isfinite(count) && count == std::floor(count) && std::abs(count) < 1e15)
        return QString::number(qint64(count));
    return QString::number(count, 'g', QLocale::FloatingPointShortest);
}

// ---- Messages and answers ----

QString addProviderMessage(const QString& name) {
    return orderedJsonObject({{"name", name}, {"type", QStringLiteral("addProvider")}});
}

QString updateProviderNameMessage(qint64 providerId, const QString& newName) {
    return orderedJsonObject({{"providerId", providerId},
                              {"newName", newName},
                              {"type", QStringLiteral("updateProviderName")}});
}

QString deleteInitCheckMessage(qint64 checkId) {
    return orderedJsonObject({{"checkId", checkId}, {"type", QStringLiteral("deleteInitCheck")}});
}

bool isBlankName(const QString& name) {
    return name.trimmed().isEmpty();
}

// Recognises the answer to this page's own request by the exact name sent, case and blanks
// included; a readable providerId is also required.
bool isOwnNewProvider(const QVariantMap& data, const QString& sentName) {
    const QVariant name = data.value(QStringLiteral("name"));
    return name.typeId() == QMetaType::QString && name.toString() == sentName &&
           jsonnum::readWhole(data.value(QStringLiteral("providerId"))).has_value();
}

// A missing or unreadable providerId matches no provider.
bool namesProvider(const QVariantMap& data, qint64 providerId) {
    const auto id = jsonnum::readWhole(data.value(QStringLiteral("providerId")));
    return id && *id == providerId;
}

}  // namespace suppliers
