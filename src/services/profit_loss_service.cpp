/*
 * Builds a profit-and-loss statement from three reads on one connection: the sale tallies, the
 * expenses and the paid salaries. statementOn() first adds everything into totals, days,
 * categories and expense groups, then derives profits, ratios and the break-even point, and last
 * turns the maps into lists. Sales arrive already tallied, while expenses and salaries are
 * filtered row by row with the same date rule. getProfitLossStatement() fixes the time and hands
 * that work to dashboardreads::run, on the lane readsTheBook() picks. A failed read leaves as an
 * exception, so no half-filled statement is returned.
 */
#include "services/profit_loss_service.h"

#include <QCalendar>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "db/analytics_reads.h"
#include "db/db.h"
#include "db/profit_loss_reads.h"
#include "platform/clock.h"
#include "services/sales_tallies.h"
#include "services/period_sales.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"

namespace {

const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

// Payroll amounts are kept in rial; the statement is in toman.
constexpr double kRialsPerToman = 10.0;

// The fallback and group names double as map keys: an expense whose trimmed name equals one of the
// two below is added to that same group.
const QString kGeneralCategory = QStringLiteral("عمومی و متفرقه");
const QString kOtherExpense = QStringLiteral("هزینه متفرقه");
const QString kSalaryGroup = QStringLiteral("حقوق و دستمزد پرسنل");

// A null column becomes an empty string, so callers need only isEmpty() for both a missing and a
// blank value.
QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

double real(const QVariant& value) {
    return jsonnum::realOr(value, 0.0);
}

// The padding makes text order equal number order in the day keys: 7 gives "07", which sorts
// before "10", while a bare "7" would sort after it.
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString percent(double value) {
    return QString::number(value, 'f', 1);
}

struct Day {
    QString label;
    money::Total revenue{};
    money::Total costOfGoods{};
    money::Total expenses{};
};

struct Category {
    money::Total revenue;
    money::Total costOfGoods;
    qint64 unitsSold = 0;
};

struct ExpenseGroup {
    money::Total amount;
    qint64 count = 0;
};

// The sums of the statement itself, never wrapping.
struct Sums {
    money::Total grossSales;
    money::Total totalDiscounts;
    money::Total netRevenue;
    money::Total costOfGoodsSold;
    money::Total generalExpenses;
    money::Total salaryExpenses;
};

// `whole` must not be zero; the callers test for above zero first. 25 of 200 gives 12.5.
double percentOf(money::Toman part, money::Toman whole) {
    return double(part) / double(whole) * 100;
}

// Keys in first-use order are not needed: every list is sorted before it is handed out.
class Accumulators {
public:
    // Finds or creates the entry of a Jalali day. 1403/2/7 gets the key "1403/02/07" and the label
    // "2/7"; the year in the key keeps the same day of two years apart although their labels
    // match. The reference stays valid while other days are added, because a std::map does not
    // move its entries.
    Day& day(const QDate& date) {
        const auto j = jalali().partsFromDate(date);
        const QString key =
            QString::number(j.year) + u'/' + twoDigits(j.month) + u'/' + twoDigits(j.day);
        auto found = _days.find(key);
        if (found == _days.end()) {
            found =
                _days.emplace(key, Day{QString::number(j.month) + u'/' + QString::number(j.day)})
                    .first;
        }
        return found->second;
    }

    std::map<QString, Day> _days;  // ordered by key: the calendar order
    std::map<QString, Category> _categories;
    std::map<QString, ExpenseGroup> _expenseGroups;
};

}  // namespace

// Only the label is filled in; the amounts keep their zeros and isProfitable its default of true.
ProfitLossStatement ProfitLossStatement::empty(AnalyticsPeriod period) {
    ProfitLossStatement statement;
    statement.dateRangeText = AnalyticsService::periodLabel(period);
    return statement;
}

// Both the database and the clock are kept by reference or pointer, so they must outlive the
// service.
ProfitLossService::ProfitLossService(DB& db, Clock* clock) : _db(db), _clock(clock) {}

QDateTime ProfitLossService::_now() const {
    return _clock ? _clock->now() : _db.clock().now();
}

ProfitLossService& ProfitLossService::instance() {
    static ProfitLossService service(DB::instance());
    return service;
}

// One end alone is not a range: the period's label is shown then, matching the rule by which
// statementOn() chooses its days.
QString ProfitLossService::_formatDateRangeDisplay(std::optional<QDate> rangeStart,
                                                   std::optional<QDate> rangeEnd,
                                                   AnalyticsPeriod period) {
    if (!rangeStart || !rangeEnd) {
        return AnalyticsService::periodLabel(period);
    }
    return datetext::writeJalaliUnpadded(*rangeStart) + QStringLiteral(" تا ") +
           datetext::writeJalaliUnpadded(*rangeEnd);
}

QString ProfitLossService::_formatNumber(double value) {
    const double whole = std::trunc(value);
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.0e18) {
        return QStringLiteral("0");
    }
    return moneytext::groupDigits(qint64(whole));
}

ProfitLossStatement ProfitLossService::statementOn(QSqlDatabase db, AnalyticsPeriod period,
                                                   std::optional<QDate> rangeStart,
                                                   std::optional<QDate> rangeEnd,
                                                   const QDateTime& now, const ReadTicket* ticket) {
    // Both ends are needed; with only one, the range is ignored and the period decides.
    const bool ranged = rangeStart && rangeEnd;
    // Both end days count, so a range from the 1st to the 3rd covers three days. Expenses and
    // salaries go through this test, and so do sales read by period.
    auto inRange = [&](const QDate& date) {
        if (ranged) {
            return date >= *rangeStart && date <= *rangeEnd;
        }
        return AnalyticsService::_isDateInPeriod(date, period, now);
    };
    std::optional<periodrows::Days> days;
    if (ranged) {
        days = periodrows::Days{*rangeStart, *rangeEnd};
    } else if (const auto bounds = AnalyticsService::candidateDays(period, now)) {
        days = periodrows::Days{bounds->first, bounds->last};
    }

    ProfitLossStatement s;
    Sums sums;
    Accumulators acc;
    QHash<QString, QDate> cache;
    try {
        // A range of days is added up from the book's days: a range of years reads no invoice.
        const SalesTallies sales =
            ranged
                ? PeriodSales::tallyRange(db, *rangeStart, *rangeEnd, ticket)
                : PeriodSales::tally(db, period == AnalyticsPeriod::allTime, days, inRange, ticket);
        s.invoiceCount = sales.invoiceCount();
        sums.grossSales = sales.grossSales();
        sums.totalDiscounts = sales.grossDiscounts();
        sums.netRevenue = sales.netRevenue();
        sums.costOfGoodsSold = sales.cost();
        // Sales fill only revenue and cost here; the expense and salary loops below add to the
        // same entries, or create the day when nothing was sold on it.
        for (const auto& [julianDay, daySums] : sales.days()) {
            Day& day = acc.day(QDate::fromJulianDay(julianDay));
            day.revenue.add(daySums.revenue.value());
            day.costOfGoods.add(daySums.costOfGoods.value());
        }
        // Each line is credited to its product's category where the product is found now.
        QHash<qint64, QString> productCategories;
        analyticsreads::eachProductCategory(db, [&](const QVariant& id, const QVariant& category) {
            productCategories.insert(jsonnum::truncatedOr(id, 0), category.toString().trimmed());
        });
        for (const auto& [key, lineSums] : sales.categories()) {
            // A line without a product, a product no longer found and a product with a blank
            // category all give an empty string here, so they share the fallbacks that follow.
            QString category = key.hasProduct ? productCategories.value(key.productId) : QString();
            if (category.isEmpty()) {
                category = key.lineCategory;
            }
            if (category.isEmpty()) {
                category = kGeneralCategory;
            }
            // Several tally keys can end in one category, for instance two products of the same
            // category, so the sums are added and not assigned.
            Category& c = acc._categories[category];
            c.revenue.add(lineSums.revenue.value());
            c.costOfGoods.add(lineSums.costOfGoods.value());
            c.unitsSold += lineSums.unitsSold;
        }

        try {
            profitlossreads::eachExpense(db, [&](const profitlossreads::Expense& q) {
                // An expense whose date cannot be read is left out of every period, the whole
                // period included.
                const auto date = datetext::readStoredDate(text(q.date), &cache);
                if (!date || !inRange(*date)) {
                    return;
                }
                bool ok = false;
                // A null price becomes "0" and is dropped by the test below, together with text
                // that is no number, non-finite values and negative prices.
                const QString priceText =
                    q.price.isNull() ? QStringLiteral("0") : text(q.price).trimmed();
                const double price = priceText.toDouble(&ok);
                if (!ok || !std::isfinite(price) || price <= 0) {
                    return;
                }
                // The same whole amount goes to the total, the group and the day, so rounding
                // cannot make the breakdown differ from the total.
                const money::Toman amount = money::whole(price);
                sums.generalExpenses.add(amount);
                QString name = text(q.name).trimmed();
                if (name.isEmpty()) {
                    name = kOtherExpense;
                }
                ExpenseGroup& group = acc._expenseGroups[name];
                group.amount.add(amount);
                ++group.count;
                acc.day(*date).expenses.add(amount);
            });
        } catch (const std::exception& e) {
            qWarning() << "ProfitLossService: Error querying Expenses: " << e.what();
            // Throwing again abandons the statement; the outer handler then logs its own line
            // after this one, which names the read that failed.
            throw;
        }

        try {
            profitlossreads::eachPaidSalary(db, [&](const profitlossreads::PaidSalary& q) {
                const QString paid = text(q.paymentDate);
                // The added date stands in only for an empty payment date. A payment date that is
                // present but unreadable leaves the slip out.
                const QString dateText = paid.isEmpty() ? text(q.addedDate) : paid;
                const auto date = datetext::readStoredDate(dateText, &cache);
                if (!date || !inRange(*date)) {
                    return;
                }
                // Divided before it is made whole: 25,000,000 rial enter as 2,500,000 toman. Zero
                // and negative salaries are skipped.
                const double toman = real(q.netSalary) / kRialsPerToman;
                if (toman <= 0) {
                    return;
                }
                const money::Toman amount = money::whole(toman);
                sums.salaryExpenses.add(amount);
                // All slips share one group, whose count is therefore the number of slips counted.
                ExpenseGroup& group = acc._expenseGroups[kSalaryGroup];
                group.amount.add(amount);
                ++group.count;
                acc.day(*date).expenses.add(amount);
            });
        } catch (const std::exception& e) {
            qWarning() << "ProfitLossService: Error querying Salary Slips: " << e.what();
            throw;
        }
    } catch (const ReadSuperseded&) {
        // A superseded read is no error, so it passes on without the critical log line. Handlers
        // are tried in order, so this one must stay ahead of the general one.
        throw;
    } catch (const std::exception& e) {
        qWarning() << "ProfitLossService: Critical error computing P&L statement: " << e.what();
        throw;
    }

    s.grossSales = sums.grossSales.value();
    s.totalDiscounts = sums.totalDiscounts.value();
    s.netRevenue = sums.netRevenue.value();
    s.costOfGoodsSold = sums.costOfGoodsSold.value();
    s.generalExpenses = sums.generalExpenses.value();
    s.salaryExpenses = sums.salaryExpenses.value();
    // Worked example for the steps below: revenue 1000, cost 600 and expenses 300 give a gross
    // profit of 400 and a net profit of 100, with a cost ratio of 60, gross margin 40, expense
    // ratio 30 and net margin 10.
    const money::Toman r = s.netRevenue;
    const money::Toman c = s.costOfGoodsSold;
    const money::Toman e = money::Total(s.generalExpenses).add(s.salaryExpenses).value();
    s.grossProfit = money::Total(r).subtract(c).value();
    s.netProfit = money::Total(s.grossProfit).subtract(e).value();
    s.totalExpenses = e;
    // Without positive revenue the four ratios keep their zeros, which avoids a division by zero
    // and sends the break-even step to its else branch.
    if (r > 0) {
        s.costOfGoodsRatio = percentOf(c, r);
        s.grossMargin = percentOf(s.grossProfit, r);
        s.expenseRatio = percentOf(e, r);
        s.netMargin = percentOf(s.netProfit, r);
    }
    // A net profit of exactly zero counts as profitable.
    s.isProfitable = s.netProfit >= 0;
    s.averageProfitPerInvoice =
        s.invoiceCount > 0 ? money::whole(double(s.netProfit) / double(s.invoiceCount)) : 0;
    if (s.grossMargin > 0) {
        // Revenue at which gross profit just covers the expenses: 300 at a margin of 40 percent
        // gives 750, and revenue of 1000 is then about 133 percent of the way. With no expenses
        // the point is 0 and progress is set to 100 instead of dividing by it.
        const double breakEven = double(e) / (s.grossMargin / 100);
        s.breakEvenRevenue = money::whole(breakEven);
        s.breakEvenProgress = breakEven > 0 ? double(r) / breakEven * 100 : 100;
    } else {
        // With no positive margin, more sales at that margin would not cover the expenses, so the
        // figure is set to twice the expenses (300 gives 600) and progress stays at 0.
        s.breakEvenRevenue = e > 0 ? money::Total(e).add(e).value() : 0;
        s.breakEvenProgress = 0;
    }

    for (const auto& [name, group] : acc._expenseGroups) {
        s.expenseBreakdown.append({name, group.amount.value(),
                                   e > 0 ? percentOf(group.amount.value(), e) : 0, group.count});
    }
    // The map hands the groups over in name order and the sort is stable, so equal amounts stay
    // ordered by name.
    std::stable_sort(s.expenseBreakdown.begin(), s.expenseBreakdown.end(),
                     [](const auto& a, const auto& b) { return a.amount > b.amount; });
    // The points come out oldest first. A day that no sale tally, expense or salary touched has no
    // point at all, so the dates may have gaps.
    for (const auto& [key, day] : acc._days) {
        const money::Toman grossProfit =
            money::Total(day.revenue.value()).subtract(day.costOfGoods.value()).value();
        s.dailyTrend.append({day.label, day.revenue.value(), day.costOfGoods.value(),
                             day.expenses.value(), grossProfit,
                             money::Total(grossProfit).subtract(day.expenses.value()).value()});
    }
    // Profit here is revenue less cost of goods only; general expenses and salaries are not shared
    // out among categories.
    for (const auto& [name, category] : acc._categories) {
        const money::Toman revenue = category.revenue.value();
        const money::Toman profit =
            money::Total(revenue).subtract(category.costOfGoods.value()).value();
        s.categoryProfitability.append({name, revenue, category.costOfGoods.value(), profit,
                                        revenue > 0 ? percentOf(profit, revenue) : 0,
                                        category.unitsSold});
    }
    std::stable_sort(s.categoryProfitability.begin(), s.categoryProfitability.end(),
                     [](const auto& a, const auto& b) { return a.profit > b.profit; });
    s.dateRangeText = _formatDateRangeDisplay(rangeStart, rangeEnd, period);
    return s;
}

QFuture<ReadResult<ProfitLossStatement>> ProfitLossService::getProfitLossStatement(
    AnalyticsPeriod period, std::optional<QDate> rangeStart, std::optional<QDate> rangeEnd,
    ReadTicketPtr ticket) {
    // The time is taken at the call, not when the worker gets to it, so a read that waits past
    // midnight still answers for the day it was asked. The lambda copies its arguments and holds
    // the ticket while statementOn() uses the bare pointer.
    const QDateTime now = _now();
    return dashboardreads::run(
        _db, ticket,
        [=](QSqlDatabase& db) {
            return statementOn(db, period, rangeStart, rangeEnd, now, ticket.get());
        },
        readsTheBook(period, rangeStart, rangeEnd) ? dashboardreads::Lane::Book
                                                   : dashboardreads::Lane::Pages);
}

bool ProfitLossService::readsTheBook(AnalyticsPeriod period, std::optional<QDate> rangeStart,
                                     std::optional<QDate> rangeEnd) {
    // This must stay the same test as in statementOn(), or a range could be read on the wrong
    // lane.
    const bool ranged = rangeStart && rangeEnd;
    return ranged || period == AnalyticsPeriod::allTime;
}

// The signs in brackets show how each line enters the sum above the next "(=)" line. General
// expenses and salaries are listed apart, and their combined total is not printed. Margins get one
// decimal and read "0.0" when there was no revenue.
QString ProfitLossService::summaryText(const ProfitLossStatement& s) {
    const QString rule(40, u'-');
    const QString toman = QStringLiteral(" تومان");
    QString t;
    t += QStringLiteral("صورت سود و زیان دوره مالی: ") + s.dateRangeText + u'\n';
    t += rule + u'\n';
    t += QStringLiteral("(+) فروش ناخالص: ") + _formatNumber(s.grossSales) + toman + u'\n';
    t += QStringLiteral("(-) کل تخفیفات: ") + _formatNumber(s.totalDiscounts) + toman + u'\n';
    t += QStringLiteral("(=) فروش خالص: ") + _formatNumber(s.netRevenue) + toman + u'\n';
    t += QStringLiteral("(-) بهای تمام‌شده کالای فروش‌رفته: ") +
         _formatNumber(s.costOfGoodsSold) + toman + u'\n';
    t += QStringLiteral("(=) سود ناخالص: ") + _formatNumber(s.grossProfit) +
         QStringLiteral(" تومان (حاشیه: ") + percent(s.grossMargin) + QStringLiteral("%)\n");
    t += QStringLiteral("(-) هزینه‌های جاری عمومی: ") +
         _formatNumber(s.generalExpenses) + toman + u'\n';
    t += QStringLiteral("(-) حقوق و دستمزد پرسنل: ") + _formatNumber(s.salaryExpenses) + toman +
         u'\n';
    t += QStringLiteral("(=) سود خالص نهایی: ") + _formatNumber(s.netProfit) +
         QStringLiteral(" تومان (حاشیه خالص: ") + percent(s.netMargin) + QStringLiteral("%)\n");
    t += rule + u'\n';
    t += QStringLiteral("تعداد کل فاکتورها: ") + QString::number(s.invoiceCount) + u'\n';
    t += QStringLiteral("نقطه سربه سر فروش: ") + _formatNumber(s.breakEvenRevenue) + toman + u'\n';
    return t;
}
