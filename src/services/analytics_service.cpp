#include "services/analytics_service.h"

#include <QCalendar>
#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>

#include "db/analytics_reads.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "platform/clock.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"

namespace {

const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

constexpr qint64 kMicrosPerDay = 86'400'000'000LL;

// Whole days from the day's midnight to now, truncated toward zero.
qint64 wholeDaysSince(const QDate& date, const QDateTime& now) {
    const QDateTime midnight(date, QTime(0, 0), now.timeSpec());
    return midnight.msecsTo(now) * 1000 / kMicrosPerDay;
}

double real(const QVariant& value) {
    return jsonnum::realOr(value, 0.0);
}

double real(const QJsonValue& value) {
    return jsonnum::realOr(value, 0.0);
}

QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// An expiry text that names a day at most 30 whole days from now (past days included).
bool expiresSoon(const QString& expiry, const QDateTime& now, QHash<QString, QDate>* cache) {
    if (expiry.isEmpty() || expiry == QLatin1String("0")) {
        return false;
    }
    const std::optional<QDate> day = datetext::readStoredDate(expiry, cache);
    return day && -wholeDaysSince(*day, now) <= 30;
}

}  // namespace

AnalyticsService::AnalyticsService(DB& db, Clock* clock) : _db(db), _clock(clock) {}

QDateTime AnalyticsService::_now() const {
    return _clock ? _clock->now() : _db.clock().now();
}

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
            const qint64 days = wholeDaysSince(date, now);
            return days >= 0 && days <= 7;
        }
        case AnalyticsPeriod::currentMonth: {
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

// The days that may hold the period's invoices, for the date index.
std::optional<periodrows::Days> periodDays(AnalyticsPeriod period, const QDateTime& now) {
    if (const auto bounds = AnalyticsService::candidateDays(period, now)) {
        return periodrows::Days{bounds->first, bounds->last};
    }
    return std::nullopt;
}

// A sale at list price, from its lines, so a sale counts the same whichever path stored it (the
// counter stores its lines after their discounts, a broadcast sale at list price); unreadable
// lines leave the stored total.
money::Toman listedOf(const QVariant& allOrders, const QVariant& finalPrice) {
    money::Total listed;
    bool anyLine = false;
    for (const QJsonObject& line : periodrows::invoiceLines(allOrders)) {
        anyLine = true;
        listed.add(money::lineGross(money::whole(real(line.value(QLatin1String("basePrice")))),
                                    real(line.value(QLatin1String("count")))));
    }
    return anyLine ? listed.value() : money::whole(real(finalPrice));
}

// Reads invoices through `each` and hands `row` those whose date reads and lies in the period.
template <typename Row, typename Each>
void forEachInvoiceInPeriod(QSqlDatabase db, Each each, AnalyticsPeriod period,
                            const QDateTime& now, const std::function<void(const Row&)>& row) {
    QHash<QString, QDate> cache;
    each(db, periodDays(period, now), [&](const Row& invoice) {
        const auto date = datetext::readStoredDate(text(invoice.date), &cache);
        if (date && AnalyticsService::_isDateInPeriod(*date, period, now)) {
            row(invoice);
        }
    });
}

}  // namespace

StoreAnalyticsSummary AnalyticsService::summaryOn(QSqlDatabase db, AnalyticsPeriod period,
                                                  const QDateTime& now) {
    StoreAnalyticsSummary s;
    money::Total revenue;
    money::Total totalCost;
    money::Total totalDiscounts;
    try {
        forEachInvoiceInPeriod<analyticsreads::InvoiceFigures>(
            db, analyticsreads::eachInvoiceFigures, period, now,
            [&](const analyticsreads::InvoiceFigures& q) {
                ++s.invoiceCount;
                money::Total listed;
                money::Total discounts(money::whole(real(q.off)));
                discounts.add(money::whole(real(q.clubOff)));
                bool anyLine = false;
                for (const QJsonObject& line : periodrows::invoiceLines(q.allOrders)) {
                    anyLine = true;
                    const double count = real(line.value(QLatin1String("count")));
                    const money::Toman cost =
                        money::whole(real(line.value(QLatin1String("productionPrice"))));
                    const money::Toman price =
                        money::whole(real(line.value(QLatin1String("basePrice"))));
                    listed.add(money::lineGross(price, count));
                    totalCost.add(money::lineGross(cost, count));
                    // A line's "off" is a percent of the line, as the counter applied it.
                    discounts.add(
                        money::lineDiscount(price, count, real(line.value(QLatin1String("off")))));
                }
                // Sales at list price, from the lines, so a sale counts the same whichever
                // device stored it; unreadable lines leave the stored total.
                revenue.add(anyLine ? listed.value() : money::whole(real(q.finalPrice)));
                totalDiscounts.add(discounts.value());
            });
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating summary: " << e.what();
        throw;
    }
    s.totalRevenue = revenue.value();
    s.totalCost = totalCost.value();
    s.totalDiscounts = totalDiscounts.value();
    // Revenue is at list price, so what the discounts took off is no profit either.
    s.grossProfit =
        money::Total(s.totalRevenue).subtract(s.totalCost).subtract(s.totalDiscounts).value();
    s.netRevenue = money::Total(s.totalRevenue).subtract(s.totalDiscounts).value();
    s.profitMargin = s.netRevenue > 0 ? double(s.grossProfit) / double(s.netRevenue) * 100 : 0;
    s.averageInvoice =
        s.invoiceCount >= 1 ? money::whole(double(s.netRevenue) / double(s.invoiceCount)) : 0;
    return s;
}

QList<TopProductInsight> AnalyticsService::topSellingOn(QSqlDatabase db, AnalyticsPeriod period,
                                                        int offset, const QDateTime& now) {
    struct Aggregate {
        QString name;
        double quantity = 0;
        money::Total revenue{};
        money::Total profit{};
    };
    std::map<qint64, Aggregate> products;
    try {
        forEachInvoiceInPeriod<analyticsreads::InvoiceLines>(
            db, analyticsreads::eachInvoiceLines, period, now,
            [&](const analyticsreads::InvoiceLines& q) {
                for (const QJsonObject& line : periodrows::invoiceLines(q.allOrders)) {
                    const qint64 id =
                        jsonnum::truncatedOr(line.value(QLatin1String("productId")).toVariant(), 0);
                    auto found = products.find(id);
                    if (found == products.end()) {
                        const QJsonValue name = line.value(QLatin1String("name"));
                        found = products
                                    .emplace(id, Aggregate{name.isString()
                                                               ? name.toString()
                                                               : QStringLiteral("کالای نامشخص")})
                                    .first;
                    }
                    const double count = real(line.value(QLatin1String("count")));
                    const money::Toman sold = money::lineAmount(
                        money::whole(real(line.value(QLatin1String("basePrice")))), count,
                        real(line.value(QLatin1String("off"))));
                    const money::Toman cost = money::lineGross(
                        money::whole(real(line.value(QLatin1String("productionPrice")))), count);
                    found->second.quantity += count;
                    found->second.revenue.add(sold);
                    found->second.profit.add(money::Total(sold).subtract(cost).value());
                }
            });
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating top products: " << e.what();
        throw;
    }
    QList<Aggregate> sorted;
    sorted.reserve(qsizetype(products.size()));
    for (auto& entry : products) {
        sorted.append(std::move(entry.second));
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Aggregate& a, const Aggregate& b) {
        return a.revenue.value() > b.revenue.value();
    });
    QList<TopProductInsight> page;
    for (qsizetype i = std::max(0, offset); i < sorted.size() && page.size() < kTopPageSize; ++i) {
        const Aggregate& a = sorted.at(i);
        const money::Toman revenue = a.revenue.value();
        const money::Toman profit = a.profit.value();
        page.append({a.name, a.quantity, revenue, profit,
                     revenue > 0 ? double(profit) / double(revenue) * 100 : 0});
    }
    return page;
}

QList<HourlySalesInsight> AnalyticsService::hourlyOn(QSqlDatabase db, AnalyticsPeriod period,
                                                     const QDateTime& now) {
    QList<HourlySalesInsight> hours;
    std::array<money::Total, 24> sales{};
    for (int hour = 0; hour < 24; ++hour) {
        hours.append({hour,
                      QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) +
                          persianDigits(QStringLiteral(":00")),
                      0, 0});
    }
    try {
        forEachInvoiceInPeriod<analyticsreads::InvoiceHour>(
            db, analyticsreads::eachInvoiceHour, period, now,
            [&](const analyticsreads::InvoiceHour& q) {
                const QString time = text(q.time);
                const qsizetype colon = time.indexOf(u':');
                if (colon < 0) {
                    return;
                }
                bool ok = false;
                const int hour = time.left(colon).toInt(&ok);
                if (!ok || hour < 0 || hour > 23) {
                    return;
                }
                sales[hour].add(listedOf(q.allOrders, q.finalPrice));
                ++hours[hour].count;
            });
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating hourly sales: " << e.what();
        throw;
    }
    for (int hour = 0; hour < 24; ++hour) {
        hours[hour].sales = double(sales.at(hour).value());
    }
    return hours;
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
            if (stock <= 0) {
                severity = AlertSeverity::critical;
            } else if (stock <= 5) {
                severity = AlertSeverity::warning;
            } else if (expiresSoon(expiry, now, &cache)) {
                severity = AlertSeverity::expired;
            } else {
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
            if (stock <= 0) {
                ++s.criticalCount;
            } else {
                if (stock <= 5) {
                    ++s.warningCount;
                }
                saleValue.add(money::lineGross(money::whole(real(q.price)), stock));
                costValue.add(money::lineGross(money::whole(real(q.productionPrice)), stock));
            }
            if (expiresSoon(text(q.expired), now, &cache)) {
                ++s.expiringCount;
            }
        });
    } catch (const std::exception& e) {
        qWarning() << "AnalyticsService: Error calculating inventory alerts summary: " << e.what();
        throw;
    }
    s.stockSaleValue = saleValue.value();
    s.stockCostValue = costValue.value();
    s.potentialProfit = money::Total(s.stockSaleValue).subtract(s.stockCostValue).value();
    return s;
}

QFuture<ReadResult<StoreAnalyticsSummary>> AnalyticsService::getSummary(AnalyticsPeriod period) {
    const QDateTime now = _now();
    return dbrecords::computeReadOnWorker(
        _db, [=](QSqlDatabase& db) { return summaryOn(db, period, now); });
}

QFuture<ReadResult<QList<TopProductInsight>>> AnalyticsService::getTopSellingProducts(
    AnalyticsPeriod period, int offset) {
    const QDateTime now = _now();
    return dbrecords::computeReadOnWorker(
        _db, [=](QSqlDatabase& db) { return topSellingOn(db, period, offset, now); });
}

QFuture<ReadResult<QList<HourlySalesInsight>>> AnalyticsService::getHourlySalesInsights(
    AnalyticsPeriod period) {
    const QDateTime now = _now();
    return dbrecords::computeReadOnWorker(
        _db, [=](QSqlDatabase& db) { return hourlyOn(db, period, now); });
}

QFuture<ReadResult<QList<InventoryAlertItem>>> AnalyticsService::getInventoryAlertItems(
    int offset) {
    const QDateTime now = _now();
    return dbrecords::computeReadOnWorker(
        _db, [=](QSqlDatabase& db) { return alertItemsOn(db, offset, now); });
}

QFuture<ReadResult<InventoryAlertsSummary>> AnalyticsService::getInventoryAlertsSummary() {
    const QDateTime now = _now();
    return dbrecords::computeReadOnWorker(
        _db, [=](QSqlDatabase& db) { return alertsSummaryOn(db, now); });
}
