/*
 * Turns a product's stored trade lines into what its chart draws. entriesOf reads the dates and
 * drops lines it cannot place, inRange narrows the result by Gregorian day, and points sums what
 * is left into one record per Jalali day. The axis and label steps are then worked out from those
 * points, and the text functions write amounts and counts. The functions share no state, so each
 * depends on its arguments alone.
 */
#include "screens/store_products/product_chart_data.h"

#include "components/thousands_separator_input_formatter.h"
#include "util/json_number.h"
#include "util/money.h"
#include "db/product_store.h"

#include <QCalendar>
#include <QMap>

#include <cmath>

namespace product_chart {

QDate parseStoredDate(const QString& text) {
    const QString trimmed = text.trimmed();
    const QChar separator =
        trimmed.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-');
    const QStringList parts = trimmed.split(separator);
    if (parts.size() < 3) {
        return {};
    }
    // The day is the leading digits of the third piece ("05T10:20:00", "5 10:20").
    QString dayDigits;
    // Only ASCII digits are taken, so "2024-03-25T10:20:00" gives 25. A third piece that starts
    // with anything else, even a space, leaves no digits; toInt then fails and the date is
    // invalid.
    for (const QChar ch : parts.at(2)) {
        if (!ch.isDigit() || ch.unicode() > 127) {
            break;
        }
        dayDigits.append(ch);
    }
    bool okYear = false;
    bool okMonth = false;
    bool okDay = false;
    const int year = parts.at(0).trimmed().toInt(&okYear);
    const int month = parts.at(1).trimmed().toInt(&okMonth);
    const int day = dayDigits.toInt(&okDay);
    if (!okYear || !okMonth || !okDay) {
        return {};
    }
    return QDate(year, month, day);  // invalid for a day that does not exist
}

// 2024-03-24 becomes "1403/01/05". The padding matters beyond looks, because points sorts by this
// text and cuts its label out of it.
QString formatJalali(const QDate& date) {
    const QCalendar jalali(QCalendar::System::Jalali);
    const QCalendar::YearMonthDay ymd = jalali.partsFromDate(date);
    return QStringLiteral("%1/%2/%3")
        .arg(ymd.year)
        .arg(ymd.month, 2, 10, QLatin1Char('0'))
        .arg(ymd.day, 2, 10, QLatin1Char('0'));
}

namespace {

void appendLines(const QList<ProductStore::ProductTradeLine>& lines, QList<Entry>& into,
                 int& skipped) {
    for (const auto& line : lines) {
        const QDate date = parseStoredDate(line.date);
        if (!date.isValid()) {
            ++skipped;
            continue;
        }
        into.append({date, formatJalali(date), line.count, line.price,
                     money::exactGross(money::whole(line.price), line.count)});
    }
}

}  // namespace

Entries entriesOf(const ProductStore::ProductTrade& trade) {
    Entries entries;
    // The count starts from the records already found unreadable, and both calls below add to it:
    // 2 unreadable plus 1 sale with a bad date gives 3.
    entries.skipped = trade.unreadable;
    appendLines(trade.sales, entries.sales, entries.skipped);
    appendLines(trade.purchases, entries.purchases, entries.skipped);
    return entries;
}

// Keeps the incoming order. When `from` is later than `to`, nothing matches and the list is empty.
QList<Entry> inRange(const QList<Entry>& entries, const std::optional<QDate>& from,
                     const std::optional<QDate>& to) {
    QList<Entry> kept;
    for (const Entry& e : entries) {
        if ((!from || e.date >= *from) && (!to || e.date <= *to)) {
            kept.append(e);
        }
    }
    return kept;
}

QList<NewChartData> points(const QList<Entry>& sales, const QList<Entry>& purchases) {
    // Keyed by the whole Jalali date: zero-padded, so text order is date order.
    QMap<QString, NewChartData> byDay;
    // Finds the day's point or creates it with zero sums, so sales and purchases of one day land
    // in the same point whichever comes first. mid(5) drops "1403/" and relies on a four-digit
    // year.
    const auto at = [&byDay](const Entry& e) -> NewChartData& {
        auto found = byDay.find(e.jalali);
        if (found == byDay.end()) {
            found = byDay.insert(e.jalali, NewChartData{e.jalali, e.jalali.mid(5), 0.0, 0.0});
        }
        return *found;
    };
    for (const Entry& e : sales) {
        at(e).sales += e.total;
    }
    for (const Entry& e : purchases) {
        at(e).costs += e.total;
    }
    return byDay.values();
}

double yAxisInterval(const QList<NewChartData>& points) {
    double largest = 0.0;
    for (const auto& p : points) {
        largest = std::max({largest, p.sales, p.costs});
    }
    // A largest amount of 1,234 gives 246.8, so 247. With no points the floor of 1 keeps the step
    // above zero.
    return std::max(1.0, std::ceil(largest / 5.0));
}

int labelInterval(int pointCount) {
    // Adding 7 before the integer division rounds up: 8 points give 1, 9 give 2, and 0 is raised
    // to 1.
    return std::max(1, (pointCount + 7) / 8);
}

QString money(double value) {
    return ThousandsSeparatorInputFormatter::formatNumber(jsonnum::roundToInt(value)) +
           QStringLiteral(" تومان");
}

QString countLabel(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9.0e15) {
        return ThousandsSeparatorInputFormatter::formatNumber(qint64(value));
    }
    const double rounded = std::round(value * 10.0) / 10.0;
    // The whole part is taken from the rounded value so that a carry is kept: 2.96 rounds to 3.0
    // and is written "3", while 1234.56 gives 1234 and tenth 6.
    const double whole = std::trunc(rounded);
    const int tenth = int(std::round(std::abs(rounded - whole) * 10.0));
    QString text = ThousandsSeparatorInputFormatter::formatNumber(qint64(whole));
    // For -0.3 the whole part is zero and loses its sign in the integer cast, so the minus is put
    // back by hand.
    if (rounded < 0 && whole == 0) {
        text.prepend(QLatin1Char('-'));
    }
    return tenth == 0 ? text : text + QLatin1Char('.') + QString::number(tenth);
}

}  // namespace product_chart
