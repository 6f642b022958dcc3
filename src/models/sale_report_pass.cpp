/*
 * Gathers the report's rows, totals and chart points in one pass over invoices and expenses. The
 * caller tests the range and the recent window itself, since the add methods do not filter by
 * date, and then finishes once to sort the rows and label the points. Row dates go through a cache
 * keyed by their text, so a repeated date is parsed once. The moment given at construction serves
 * all windows and fall-backs.
 */
#include "models/sale_report_pass.h"

#include <algorithm>

namespace salereport {

std::pair<QDate, QDate> recentWindow(const QDateTime& now) {
    // Both ends are included when tested, so the window touches 31 calendar days: noon on 31 March
    // reaches back to 1 March.
    return {now.addSecs(-30LL * 24 * 3600).date(), now.date()};
}

PassBuilder::PassBuilder(const Query& query, const QDateTime& now)
    : _query(query), _now(now), _today(now.date()) {
    // Without a range the bounds stay unset, and inRange returns before it looks at them.
    if (_query.hasRange()) {
        _rangeStart = parseCustomDate(_query.startDate, _today);
        _rangeEnd = parseCustomDate(_query.endDate, _today);
    }
    std::tie(_recentStart, _recentEnd) = recentWindow(now);
    _pass.deviceOptions = {QStringLiteral("all")};
}

// The reference points into _days. Callers copy the field they need at once instead of holding it
// across another call, which may insert.
const PassBuilder::DayOf& PassBuilder::_dayOf(const QString& date) {
    auto found = _days.constFind(date);
    if (found != _days.constEnd()) {
        return *found;
    }
    // An invalid QDateTime is passed as the fall-back so that an unreadable date shows up as
    // invalid and is stored as -1. The day and Jalali day of the same text fall back to today
    // instead.
    const QDateTime midnight = parseDateTime(date, QString(), QDateTime());
    return *_days.insert(
        date, {parseDate(date, _today), midnight.isValid() ? midnight.toMSecsSinceEpoch() : -1,
               jalaliOf(date, _today)});
}

qint64 PassBuilder::_momentOf(const QString& date, const QString& time) {
    const qint64 midnight = _dayOf(date).midnight;
    if (midnight < 0) {
        return _now.toMSecsSinceEpoch();
    }
    if (!time.contains(QLatin1Char(':'))) {
        return midnight;
    }
    // The hours and minutes as parseDateTime adds them (as seconds from midnight).
    const qsizetype colon = time.indexOf(QLatin1Char(':'));
    const qint64 hours = QStringView(time).left(colon).toInt();
    const QStringView rest = QStringView(time).mid(colon + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(':'));
    const qint64 minutes = (second < 0 ? rest : rest.left(second)).toInt();
    // "10:20:45" gives 37200 seconds, so 37200000 ms after midnight; the seconds part was cut off
    // above.
    return midnight + (hours * 3600 + minutes * 60) * 1000;
}

bool PassBuilder::inRange(const QString& date) {
    if (!_query.hasRange()) {
        return true;
    }
    // An unreadable date counts as today here. Both bounds are included, and a start after the end
    // matches no day.
    const QDate day = _dayOf(date).day;
    return day >= _rangeStart && day <= _rangeEnd;
}

bool PassBuilder::inRecentWindow(const QString& date) {
    const QDate day = _dayOf(date).day;
    return day >= _recentStart && day <= _recentEnd;
}

void PassBuilder::addFilteredInvoice(qint64 id, const QString& date, const QString& time,
                                     const QString& phone, qint64 off, qint64 clubOff,
                                     const InvoiceFigures& figures) {
    _pass.keys.append({id, false, _momentOf(date, time)});
    Totals& totals = _pass.totals;
    ++totals.invoiceCount;
    totals.totalSales += roundAway(figures.netPrice);
    totals.totalInvoiceDiscounts += roundAway(figures.invoiceDiscounts);
    totals.totalProductDiscounts += roundAway(figures.productDiscounts);
    totals.totalProductionCost += roundAway(figures.productionCost);

    const QString& filter = _query.chartInvoiceFilter;
    // This filter narrows the chart only; the row and the totals above already include the
    // invoice. An unknown filter value counts every invoice.
    const bool counted = filter == QLatin1String("withDiscount")   ? (off > 0 || clubOff > 0)
                         : filter == QLatin1String("withCustomer") ? !phone.isEmpty()
                                                                   : true;
    if (counted) {
        _addToChart(date, figures.netPrice, figures.profit, 0.0, figures.totalDiscounts);
    }
}

void PassBuilder::addFilteredExpense(qint64 id, const QString& date, double price) {
    _pass.keys.append({id, true, _momentOf(date, QString())});
    ++_pass.totals.expenseCount;
    _pass.totals.totalExpenses += roundAway(price);
    // Expenses reach the chart whatever the invoice filter says. The chart takes the unrounded
    // price while the total rounds each one: 1500.5 adds 1500.5 here and 1501 there.
    _addToChart(date, 0.0, 0.0, price, 0.0);
}

// The recent totals are separate fields, so an invoice that is in both the range and the recent
// window has to be passed to both add methods.
void PassBuilder::addRecentInvoice(const InvoiceFigures& figures) {
    Totals& totals = _pass.totals;
    ++totals.recentInvoiceCount;
    totals.recentSales += roundAway(figures.netPrice);
    totals.recentProductionCost += roundAway(figures.productionCost);
}

void PassBuilder::addRecentExpense(double price) {
    _pass.totals.recentExpenses += roundAway(price);
}

void PassBuilder::addDevice(const QString& code) {
    // Codes keep the order in which they first appear, behind the "all" entry set in the
    // constructor.
    if (!code.isEmpty() && !_pass.deviceOptions.contains(code)) {
        _pass.deviceOptions.append(code);
    }
}

void PassBuilder::_addToChart(const QString& date, double sales, double profit, double expenses,
                              double discounts) {
    const JalaliDay day = _dayOf(date).jalali;
    // The first row of a Jalali day creates its point and later ones add to it, even when their
    // texts differ, as "2024-5-6" and "2024-05-06" do.
    ChartPoint& point = _points[{day.year, day.month, day.day}];
    point.day = day;
    point.sales += sales;
    point.profit += profit;
    point.expenses += expenses;
    point.discounts += discounts;
}

Pass PassBuilder::finish() {
    // Newest first; the same moment keeps the larger id first so pages stay stable.
    std::sort(_pass.keys.begin(), _pass.keys.end(), [](const RowKey& a, const RowKey& b) {
        if (a.when != b.when) {
            return a.when > b.when;
        }
        // An invoice and an expense may share both moment and id, so the kind is compared before
        // the id; invoices come first.
        if (a.expense != b.expense) {
            return !a.expense;
        }
        return a.id > b.id;
    });
    // One point per Jalali day in date order (the map's order); the year joins the label only
    // when the days span more than one year, so no two points share a label.
    const bool manyYears = !_points.isEmpty() && _points.firstKey() != _points.lastKey() &&
                           std::get<0>(_points.firstKey()) != std::get<0>(_points.lastKey());
    _pass.chart.reserve(_points.size());
    // Each point is copied, so the label is set on the chart's copy and not in the map.
    for (ChartPoint point : std::as_const(_points)) {
        point.label = manyYears ? QStringLiteral("%1/%2/%3")
                                      .arg(point.day.year)
                                      .arg(point.day.month)
                                      .arg(point.day.day)
                                : QStringLiteral("%1/%2").arg(point.day.month).arg(point.day.day);
        _pass.chart.append(point);
    }
    // A member is not moved on return by itself, hence the explicit move. It leaves _pass without
    // its content, so the builder is used up after this call.
    return std::move(_pass);
}

}  // namespace salereport
