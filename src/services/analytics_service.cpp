/*
 * Turns tallied invoices and product rows into the figures of the analytics pages. Each getter
 * fixes "now" on the calling thread, then queues a job that runs one of the static computations on
 * a worker's connection. The invoice figures go through talliesOf, and summaryOf, topPageOf and
 * hoursOf only reshape the finished tally, so figuresOn can feed all three from one read. The
 * stock alerts read the products instead and take neither period nor ticket. Errors are logged
 * where they are caught and thrown on, while a superseded read passes through without a log line.
 */
#include "services/analytics_service.h"

#include <QCalendar>
#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include "db/analytics_reads.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "platform/clock.h"
#include "services/sales_tallies.h"
#include "services/period_sales.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"

namespace {

// Built on first use and then only read, so computations on different worker threads can share the
// one calendar.
const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

constexpr qint64 kMicrosPerDay = 86'400'000'000LL;

// Whole days from the day's midnight to now, truncated toward zero.
qint64 wholeDaysSince(const QDate& date, const QDateTime& now) {
    // Midnight is built in the time spec of now, so both ends of the span are measured alike. At
    // 10:00, tomorrow's midnight is 14 hours ahead and gives 0, and the day after gives -1.
    const QDateTime midnight(date, QTime(0, 0), now.timeSpec());
    return midnight.msecsTo(now) * 1000 / kMicrosPerDay;
}

double real(const QVariant& value) {
    return jsonnum::realOr(value, 0.0);
}

// A NULL column becomes an empty string, which expiresSoon takes as a product without an expiry
// day.
QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// An expiry text that names a day at most 30 whole days from now (past days included).
bool expiresSoon(const QString& expiry, const QDateTime& now, QHash<QString, QDate>* cache) {
    if (expiry.isEmpty() || expiry == QLatin1String("0")) {
        return false;
    }
    // A text that cannot be read as a day never counts as expiring. Truncation stretches the
    // limit: at 10:00, a day 31 dates ahead is 30 days and 14 hours away, counts as 30 and still
    // passes, while 32 dates ahead gives 31 and does not.
    const std::optional<QDate> day = datetext::readStoredDate(expiry, cache);
    return day && -wholeDaysSince(*day, now) <= 30;
}

}  // namespace

AnalyticsService::AnalyticsService(DB& db, Clock* clock) : _db(db), _clock(clock) {}

QDateTime AnalyticsService::_now() const {
    return _clock ? _clock->now() : _db.clock().now();
}

// Made on the first call and shared from then on. It is given no clock, so its "now" comes from
// the database's clock.
AnalyticsService& AnalyticsService::instance() {
    static AnalyticsService service(DB::instance());
    return service;
}

bool AnalyticsService::_isDateInPeriod(const QDate& date, AnalyticsPeriod period,
                                       const QDateTime& now) {
    switch (period) {
        case AnalyticsPeriod::today:
            return date == now.date();
        case AnalyticsPeriod::yesterday:
            return date == now.addSecs(-86400).date();
        case AnalyticsPeriod::last7Days: {
            // With now at 10:00 on the 20th, the 13th gives 7 and is in, the 12th gives 8 and is
            // out, and the 21st gives 0 and is in. candidateDays must keep reaching at least that
            // far on both sides.
            const qint64 days = wholeDaysSince(date, now);
            return days >= 0 && days <= 7;
        }
        case AnalyticsPeriod::currentMonth: {
            // The year is compared as well, or the same month of an earlier year would pass.
            const auto d = jalali().partsFromDate(date);
            const auto n = jalali().partsFromDate(now.date());
            return d.year == n.year && d.month == n.month;
        }
        case AnalyticsPeriod::last30Days: {
            const qint64 days = wholeDaysSince(date, now);
            return days >= 0 && days <= 30;
        }
        case AnalyticsPeriod::allTime:
            return true;
    }
    return false;
}

std::optional<AnalyticsService::DayBounds> AnalyticsService::candidateDays(AnalyticsPeriod period,
                                                                           const QDateTime& now) {
    // These bounds may be too wide but never too narrow: _isDateInPeriod drops the extra days, but
    // a day left out here would be missing from the figures. A Jalali month has at most 31 days,
    // so 32 days each way cover the current one wherever today falls in it.
    const QDate today = now.date();
    switch (period) {
        case AnalyticsPeriod::today:
        case AnalyticsPeriod::yesterday:
            return DayBounds{today.addDays(-2), today.addDays(1)};
        case AnalyticsPeriod::last7Days:
            return DayBounds{today.addDays(-8), today.addDays(1)};
        case AnalyticsPeriod::currentMonth:
            return DayBounds{today.addDays(-32), today.addDays(32)};
        case AnalyticsPeriod::last30Days:
            return DayBounds{today.addDays(-31), today.addDays(1)};
        case AnalyticsPeriod::allTime:
            return std::nullopt;
    }
    return std::nullopt;
}

QString AnalyticsService::periodLabel(AnalyticsPeriod period) {
    switch (period) {
        case AnalyticsPeriod::today:
            return QStringLiteral("امروز");
        case AnalyticsPeriod::yesterday:
            return QStringLiteral("دیروز");
        case AnalyticsPeriod::last7Days:
            return QStringLiteral("۷ روز اخیر");
        case AnalyticsPeriod::currentMonth:
            return QStringLiteral("ماه جاری");
        case AnalyticsPeriod::last30Days:
            return QStringLiteral("۳۰ روز اخیر");
        case AnalyticsPeriod::allTime:
            return QStringLiteral("کل دوره");
    }
    return {};
}

namespace {

dashboardreads::Lane laneOf(AnalyticsPeriod period) {
    return AnalyticsService::readsTheBook(period) ? dashboardreads::Lane::Book
                                                  : dashboardreads::Lane::Pages;
}

// The days that may hold the period's invoices, for the date index.
std::optional<periodrows::Days> periodDays(AnalyticsPeriod period, const QDateTime& now) {
    if (const auto bounds = AnalyticsService::candidateDays(period, now)) {
        return periodrows::Days{bounds->first, bounds->last};
    }
    return std::nullopt;
}

// The period's sales tallied: the whole period from the store's book (whole_period_book.h),
// any other by reading the invoices whose date reads and lies in it; a superseded ticket stops
// the read at the next invoice.
SalesTallies talliesOf(QSqlDatabase db, AnalyticsPeriod period, const QDateTime& now,
                       const ReadTicket* ticket) {
    // The day range only narrows what is read, and the predicate decides which days count. Both
    // get the same now, so they cannot disagree about the period when midnight passes during the
    // read.
    return PeriodSales::tally(
        db, period == AnalyticsPeriod::allTime, periodDays(period, now),
        [&](const QDate& day) { return AnalyticsService::_isDateInPeriod(day, period, now); },
        ticket);
}

StoreAnalyticsSummary summaryOf(const SalesTallies& tallies) {
    // For example, list sales of 1000, costs of 600 and discounts of 100 over 3 invoices give a
    // gross profit of 300, net revenue of 900, a margin of 33.3 percent and an average invoice of
    // 300.
    StoreAnalyticsSummary s;
    s.invoiceCount = tallies.invoiceCount();
    s.totalRevenue = tallies.listedSales().value();
    s.totalCost = tallies.cost().value();
    s.totalDiscounts = tallies.listedDiscounts().value();
    // Revenue is at list price, so what the discounts took off is no profit either.
    s.grossProfit =
        money::Total(s.totalRevenue).subtract(s.totalCost).subtract(s.totalDiscounts).value();
    s.netRevenue = money::Total(s.totalRevenue).subtract(s.totalDiscounts).value();
    // The margin is 0 when nothing came in or discounts exceed the sales, which avoids dividing by
    // zero or by a negative amount.
    s.profitMargin = s.netRevenue > 0 ? double(s.grossProfit) / double(s.netRevenue) * 100 : 0;
    s.averageInvoice =
        s.invoiceCount >= 1 ? money::whole(double(s.netRevenue) / double(s.invoiceCount)) : 0;
    return s;
}

// The products sold, ranked by what they brought in, then by product id.
QList<TopProductInsight> topPageOf(const SalesTallies& tallies, int offset) {
    using Entry = std::pair<qint64, const SalesTallies::ProductSums*>;
    // The entries point into the tallies, so those must outlive this vector. Names and sums are
    // copied only for the page returned.
    std::vector<Entry> sorted;
    sorted.reserve(tallies.products().size());
    for (const auto& entry : tallies.products()) {
        sorted.emplace_back(entry.first, &entry.second);
    }
    // The product id settles equal revenues. Without it, products that tie could change places
    // between two calls and show up on two pages or on none.
    const auto before = [](const Entry& a, const Entry& b) {
        const money::Toman left = a.second->revenue.value();
        const money::Toman right = b.second->revenue.value();
        return left != right ? left > right : a.first < b.first;
    };
    // Only the page asked for is put in order: a whole sort of a hundred thousand products was
    // most of a kept tally's read.
    const size_t first = size_t(std::max(0, offset));
    // A negative offset has become 0 by now, and the last page may be short: with 40 products and
    // offset 30, the page covers ranks 30 to 39.
    const size_t last = std::min(sorted.size(), first + size_t(AnalyticsService::kTopPageSize));
    QList<TopProductInsight> page;
    // An offset past the last product gives an empty page. This must come before the sorting,
    // whose iterators would otherwise lie beyond the vector's end.
    if (first >= last) {
        return page;
    }
    // First everything ranked above the page is moved in front of it, in no particular order, then
    // only the page itself is sorted from what remains. At offset 15, ranks 0 to 14 stand unsorted
    // in front and ranks 15 to 29 are put in order.
    std::nth_element(sorted.begin(), sorted.begin() + qsizetype(first), sorted.end(), before);
    std::partial_sort(sorted.begin() + qsizetype(first), sorted.begin() + qsizetype(last),
                      sorted.end(), before);
    for (size_t i = first; i < last; ++i) {
        const SalesTallies::ProductSums& a = *sorted.at(i).second;
        const money::Toman revenue = a.revenue.value();
        const money::Toman profit = a.profit.value();
        page.append({a.name, a.quantity, revenue, profit,
                     revenue > 0 ? double(profit) / double(revenue) * 100 : 0});
    }
    return page;
}

QList<HourlySalesInsight> hoursOf(const SalesTallies& tallies) {
    QList<HourlySalesInsight> hours;
    // An hour without sales still gets its entry with zeros, so the list has 24 items and an
    // item's index is its hour.
    for (int hour = 0; hour < 24; ++hour) {
        const SalesTallies::HourSums& sums = tallies.hours().at(size_t(hour));
        hours.append({hour,
                      QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) +
                          persianDigits(QStringLiteral(":00")),
                      double(sums.sales.value()), sums.count});
    }
    return hours;
}

}  // namespace

StoreAnalyticsSummary AnalyticsService::summaryOn(QSqlDatabase db, AnalyticsPeriod period,
                                                  const QDateTime& now, const ReadTicket* ticket) {
    try {
        return summaryOf(talliesOf(db, period, now, ticket));
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating summary: " << e.what();
        throw;
    }
}

QList<TopProductInsight> AnalyticsService::topSellingOn(QSqlDatabase db, AnalyticsPeriod period,
                                                        int offset, const QDateTime& now,
                                                        const ReadTicket* ticket) {
    try {
        // Each page asked for tallies the whole period again, as the ranking needs every product's
        // sums before a page can be cut.
        return topPageOf(talliesOf(db, period, now, ticket), offset);
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating top products: " << e.what();
        throw;
    }
}

QList<HourlySalesInsight> AnalyticsService::hourlyOn(QSqlDatabase db, AnalyticsPeriod period,
                                                     const QDateTime& now,
                                                     const ReadTicket* ticket) {
    try {
        return hoursOf(talliesOf(db, period, now, ticket));
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating hourly sales: " << e.what();
        throw;
    }
}

AnalyticsFigures AnalyticsService::figuresOn(QSqlDatabase db, AnalyticsPeriod period,
                                             const QDateTime& now, const ReadTicket* ticket) {
    AnalyticsFigures figures;
    try {
        const SalesTallies tallies = talliesOf(db, period, now, ticket);
        figures.summary = summaryOf(tallies);
        figures.topProducts = topPageOf(tallies, 0);
        figures.hours = hoursOf(tallies);
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating the figures: " << e.what();
        throw;
    }
    // The alert reads below take no ticket, so this is the last point where a superseded request
    // can stop before reading the products.
    if (ticket != nullptr) {
        ticket->check();
    }
    // These two stay outside the try block because they log their own failures, and catching them
    // above would log the same error twice.
    figures.alertsSummary = alertsSummaryOn(db, now);
    figures.alerts = alertItemsOn(db, 0, now);
    return figures;
}

QList<InventoryAlertItem> AnalyticsService::alertItemsOn(QSqlDatabase db, int offset,
                                                         const QDateTime& now) {
    QList<InventoryAlertItem> alerts;
    QHash<QString, QDate> cache;
    try {
        analyticsreads::eachProductAlert(db, [&](const analyticsreads::ProductAlert& q) {
            const double stock = real(q.count);
            const QString expiry = text(q.expired);
            AlertSeverity severity;
            // The first match wins, so a product gets one severity: a stock of 3 that is past its
            // day is a warning, and expiry is looked at only above a stock of 5.
            if (stock <= 0) {
                severity = AlertSeverity::critical;
            } else if (stock <= 5) {
                severity = AlertSeverity::warning;
            } else if (expiresSoon(expiry, now, &cache)) {
                severity = AlertSeverity::expired;
            } else {
                // Leaves only this product out, and the read goes on with the next one.
                return;
            }
            const QString unit = text(q.unit);
            alerts.append({q.id.toLongLong(), text(q.name), stock,
                           q.unit.isNull() ? QStringLiteral("عدد") : unit, text(q.category),
                           jsonnum::truncatedOr(q.price, 0), severity, expiry});
        });
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error fetching inventory alert items: " << e.what();
        throw;
    }
    // Lowest stock first, so the products that ran out lead.
    std::stable_sort(
        alerts.begin(), alerts.end(),
        [](const InventoryAlertItem& a, const InventoryAlertItem& b) { return a.count < b.count; });
    // The page is cut after all alerts are collected and sorted, or it would not hold the lowest
    // stocks. Unlike in topPageOf, a negative offset gives an empty page here.
    if (offset < 0 || offset >= alerts.size()) {
        return {};
    }
    return alerts.mid(offset, kAlertPageSize);
}

InventoryAlertsSummary AnalyticsService::alertsSummaryOn(QSqlDatabase db, const QDateTime& now) {
    InventoryAlertsSummary s;
    money::Total saleValue;
    money::Total costValue;
    QHash<QString, QDate> cache;
    try {
        analyticsreads::eachProductStock(db, [&](const analyticsreads::ProductStock& q) {
            const double stock = real(q.count);
            // A stock of zero or less adds nothing to the two values, so a negative count cannot
            // lower them.
            if (stock <= 0) {
                ++s.criticalCount;
            } else {
                if (stock <= 5) {
                    ++s.warningCount;
                }
                saleValue.add(money::lineGross(money::whole(real(q.price)), stock));
                costValue.add(money::lineGross(money::whole(real(q.productionPrice)), stock));
            }
            // Counted apart from the stock level, unlike in alertItemsOn: a product with a stock
            // of 3 that expires tomorrow raises both warningCount and expiringCount.
            if (expiresSoon(text(q.expired), now, &cache)) {
                ++s.expiringCount;
            }
        });
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating inventory alerts summary: " << e.what();
        throw;
    }
    s.stockSaleValue = saleValue.value();
    s.stockCostValue = costValue.value();
    s.potentialProfit = money::Total(s.stockSaleValue).subtract(s.stockCostValue).value();
    return s;
}

QFuture<ReadResult<AnalyticsFigures>> AnalyticsService::getFigures(AnalyticsPeriod period,
                                                                   ReadTicketPtr ticket) {
    // Taken before the job is queued, so waiting for the lane does not shift the period. The
    // lambda copies now, the period and the ticket pointer and calls a static method, so it holds
    // no pointer to this service.
    const QDateTime now = _now();
    return dashboardreads::run(
        _db, ticket, [=](QSqlDatabase& db) { return figuresOn(db, period, now, ticket.get()); },
        laneOf(period));
}

QFuture<ReadResult<StoreAnalyticsSummary>> AnalyticsService::getSummary(AnalyticsPeriod period,
                                                                        ReadTicketPtr ticket) {
    const QDateTime now = _now();
    return dashboardreads::run(
        _db, ticket, [=](QSqlDatabase& db) { return summaryOn(db, period, now, ticket.get()); },
        laneOf(period));
}

QFuture<ReadResult<QList<TopProductInsight>>> AnalyticsService::getTopSellingProducts(
    AnalyticsPeriod period, int offset, ReadTicketPtr ticket) {
    const QDateTime now = _now();
    return dashboardreads::run(
        _db, ticket,
        [=](QSqlDatabase& db) { return topSellingOn(db, period, offset, now, ticket.get()); },
        laneOf(period));
}

QFuture<ReadResult<QList<HourlySalesInsight>>> AnalyticsService::getHourlySalesInsights(
    AnalyticsPeriod period, ReadTicketPtr ticket) {
    const QDateTime now = _now();
    return dashboardreads::run(
        _db, ticket, [=](QSqlDatabase& db) { return hourlyOn(db, period, now, ticket.get()); },
        laneOf(period));
}

QFuture<ReadResult<QList<InventoryAlertItem>>> AnalyticsService::getInventoryAlertItems(
    int offset) {
    const QDateTime now = _now();
    // The stock sheet's own reads, of the products only: never behind a page's whole-store read.
    return dbrecords::computeReadOnWorker(
        _db, [=](QSqlDatabase& db) { return alertItemsOn(db, offset, now); });
}

QFuture<ReadResult<InventoryAlertsSummary>> AnalyticsService::getInventoryAlertsSummary() {
    const QDateTime now = _now();
    return dbrecords::computeReadOnWorker(
        _db, [=](QSqlDatabase& db) { return alertsSummaryOn(db, now); });
}
