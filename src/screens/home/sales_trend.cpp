/*
 * Turns sales sums keyed by date text into a day-by-day trend, and words the labels for its days
 * and values. `compute` sorts each row into the range or into the equally long period before it,
 * then walks the range to fill the points, the totals and the best day. Rows outside both periods
 * or with an unreadable date are left out. Results depend on the arguments alone, with no state
 * kept from one range to the next.
 */
#include "screens/home/sales_trend.h"

#include "providers/statistics_provider.h"
#include "screens/employees/staff_records.h"

#include <QCalendar>
#include <QHash>

#include <cmath>

namespace salestrend {

namespace {

const QCalendar kJalali(QCalendar::System::Jalali);

struct DaySums {
    double amount = 0;
    qint64 count = 0;
};

}  // namespace

// "1_month" on the 31st gives the 1st: 30 days back, which is 31 days with both ends counted.
QDate firstDayOf(const QString& rangeKey, const QDate& today) {
    static const QHash<QString, int> daysBack{{QStringLiteral("7_days"), 7},
                                              {QStringLiteral("1_month"), 30},
                                              {QStringLiteral("3_months"), 90},
                                              {QStringLiteral("6_months"), 180},
                                              {QStringLiteral("1_year"), 365}};
    return today.addDays(-daysBack.value(rangeKey, 0));
}

QString dayLabel(const QDate& day, int dayCount) {
    const QCalendar::YearMonthDay j = kJalali.partsFromDate(day);
    if (dayCount <= 7) {
        // Qt counts Monday as 1; Saturday starts the Persian week.
        static const QString letters[] = {
            QStringLiteral("د"), QStringLiteral("س"), QStringLiteral("چ"), QStringLiteral("پ"),
            QStringLiteral("ج"), QStringLiteral("ش"), QStringLiteral("ی")};
        // The list starts at Monday to match Qt's numbering, so Saturday, 6, takes index 5.
        return letters[day.dayOfWeek() - 1] + u' ' + QString::number(j.day);
    }
    if (dayCount <= 31) {
        return QString::number(j.day) + u' ' + staff::monthName(j.month);
    }
    return QString::number(j.month) + u'/' + QString::number(j.day);
}

// 2,460,000 gives "2.5 M" (rounded), 2,999 gives "2 K" (cut) and 999.9 gives "999". Negative
// values miss both limits and are written out as whole numbers.
QString axisLabel(double value) {
    if (value >= 1000000) {
        return QString::number(value / 1000000, 'f', 1) + QStringLiteral(" M");
    }
    if (value >= 1000) {
        return QString::number(qint64(std::trunc(value / 1000))) + QStringLiteral(" K");
    }
    return QString::number(qint64(std::trunc(value)));
}

SalesTrend compute(const QList<DateTextSales>& rows, const QDate& first, const QDate& last) {
    SalesTrend trend;
    // The empty trend has no points, which tells the caller there is nothing to chart. Past this
    // test `dayCount` is at least 1, so the average can't divide by zero.
    if (!first.isValid() || !last.isValid() || last < first) {
        return trend;
    }
    // The 11th to the 20th is 10 days, so the period before runs from the 1st to the 10th.
    const int dayCount = int(first.daysTo(last)) + 1;
    // The period before is as long as the range itself.
    const QDate previousFirst = first.addDays(-dayCount);
    QHash<QDate, DaySums> days;
    double previousSum = 0;
    QHash<QString, QDate> cache;
    for (const DateTextSales& row : rows) {
        const std::optional<QDate> date = StatisticsProvider::_tryParseDate(row.date, &cache);
        if (!date) {
            continue;
        }
        if (*date >= first && *date <= last) {
            // Different texts can name the same day, so the sums are added up, from zero on first
            // sight.
            DaySums& sums = days[*date];
            sums.amount += row.realSum;
            sums.count += row.count;
        } else if (*date >= previousFirst && *date < first) {
            previousSum += row.realSum;
        }
    }
    // Starting at 0 keeps a day with a negative sum from being the best; if every day is negative,
    // the label stays empty.
    double best = 0;
    for (int i = 0; i < dayCount; ++i) {
        const QDate day = first.addDays(i);
        // A day without rows yields zero sums and still gets its point, so the chart has no holes.
        const DaySums sums = days.value(day);
        trend.totalSales += sums.amount;
        trend.invoiceCount += sums.count;
        if (sums.amount >= best) {
            // Ties go to the later day; with no sales at all the last day is named.
            best = sums.amount;
            const QCalendar::YearMonthDay j = kJalali.partsFromDate(day);
            trend.bestDayLabel = QString::number(j.day) + u' ' + staff::monthName(j.month);
        }
        trend.points.append({dayLabel(day, dayCount), sums.amount});
    }
    trend.bestDaySales = best;
    trend.averageDailySales = trend.totalSales / dayCount;
    // 150 after 100 is +50. With nothing to compare against, a percentage can't be worked out:
    // sales now count as 100, none as 0.
    if (previousSum > 0) {
        trend.changePercent = (trend.totalSales - previousSum) / previousSum * 100;
    } else if (trend.totalSales > 0) {
        trend.changePercent = 100;
    }
    return trend;
}

}  // namespace salestrend
