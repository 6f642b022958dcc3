/*
 * Counts invoices into today, yesterday, the current Jalali month and the previous one, and keeps
 * the totals with chart points made from them. A refresh takes one moment as its present, hands a
 * worker job the reading and counting, and gives the outcome to a callback that stores it and
 * notifies. The static calculation over given rows uses the same counter, so both paths share one
 * set of period rules. A generation number ties each refresh to the store it began in; a sign-out
 * raises it and zeroes the figures, so a late outcome is dropped.
 */
#include "providers/statistics_provider.h"

#include <QCalendar>
#include <QDebug>
#include <QPointer>
#include <QSqlError>

#include <cmath>

#include "bus/store_reset.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "db/read_result.h"
#include "db/sales_by_date.h"
#include "platform/clock.h"
#include "util/date_text.h"
#include "util/money_text.h"
#include "util/worker_result.h"

namespace {

const QCalendar kJalali(QCalendar::System::Jalali);

struct YearMonth {
    int year = 0;
    int month = 0;
    bool operator==(const YearMonth&) const = default;
};

// Reads an amount of any numeric or text type as a whole number, cutting the fraction towards
// zero: "12500.75" gives 12500 and "12x" gives 0. The 9.0e18 bound stays below the qint64 limit,
// because converting a larger double is undefined behaviour.
qint64 amountOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: {
            const double real = std::trunc(value.toDouble());
            return std::isfinite(real) && std::fabs(real) < 9.0e18 ? qint64(real) : 0;
        }
        case QMetaType::QString: {
            bool ok = false;
            const double real = std::trunc(value.toString().trimmed().toDouble(&ok));
            return ok && std::isfinite(real) && std::fabs(real) < 9.0e18 ? qint64(real) : 0;
        }
        default:
            return 0;
    }
}

SalesData point(const QString& name, qint64 amount, const QColor& color) {
    return SalesData{name + QStringLiteral("\n ") + moneytext::groupDigits(amount), amount, color};
}

}  // namespace

StatisticsProvider::StatisticsProvider(QObject* parent) : QObject(parent) {
    // The signed-out store's figures go, and a count of them still under way is not taken.
    connect(&StoreReset::instance(), &StoreReset::forgotten, this, [this] {
        // Must move on before the figures are applied: a listener may start a refresh from the
        // signals sent there, and with the old number its outcome would be dropped and the
        // refreshing flag left set.
        ++_generation;
        _apply(SalesFigures{}, true);
    });
}

void StatisticsProvider::setNow(std::function<QDateTime()> now) {
    _now = std::move(now);
}

std::optional<QDate> StatisticsProvider::_tryParseDate(const QString& text,
                                                       QHash<QString, QDate>* cache) {
    return datetext::readStoredDate(text, cache);
}

namespace {

// Counts invoices into the four periods one row at a time, so a pass over a million invoices
// holds no more than the figures and the date cache.
class PeriodCounter {
public:
    explicit PeriodCounter(const QDateTime& now)
        : _today(now.date()), _yesterday(now.addSecs(-86400).date()) {
        const QCalendar::YearMonthDay t = kJalali.partsFromDate(_today);
        _current = {t.year, t.month};
        // In the first Jalali month the previous one is month 12 of the year before: from 1403/1
        // it is 1402/12.
        _previous = t.month == 1 ? YearMonth{t.year - 1, 12} : YearMonth{t.year, t.month - 1};
    }

    // An unreadable price still counts as one invoice: "abc" adds 0 to the amount and 1 to the
    // count. An unreadable date drops the row from both.
    void add(const QVariant& dateValue, const QVariant& priceValue) {
        addGroup(dateValue.isNull() ? QString() : dateValue.toString(), amountOf(priceValue), 1);
    }

    // `count` invoices of one date text whose amounts sum to `amount`.
    void addGroup(const QString& dateText, qint64 amount, qint64 count) {
        const auto date = StatisticsProvider::_tryParseDate(dateText, &_cache);
        if (!date) {
            return;
        }
        if (*date == _today) {
            _f.todaySales += amount;
            _f.todayInvoiceCount += count;
        } else if (*date == _yesterday) {
            _f.yesterdaySales += amount;
            _f.yesterdayInvoiceCount += count;
        }
        // Tested apart from the day match above, since one invoice can belong to a day and a
        // month. When today is 1403/01/01, an invoice of 1402/12/29 adds to yesterday and to the
        // previous month.
        const QCalendar::YearMonthDay j = kJalali.partsFromDate(*date);
        const YearMonth month{j.year, j.month};
        if (month == _current) {
            _f.currentMonthSales += amount;
            _currentCount += count;
        } else if (month == _previous) {
            _f.previousMonthSales += amount;
            _previousCount += count;
        }
    }

    // The days the four periods cover: the previous Jalali month's first to the current one's
    // last (today and yesterday lie within).
    QDate firstDay() const { return kJalali.dateFromParts(_previous.year, _previous.month, 1); }
    // The month's real last day, not today, so an invoice dated later in the current month is read
    // and counted in that month. For 1403/1 the range runs from 1402/12/01 to 1403/01/31.
    QDate lastDay() const {
        return kJalali.dateFromParts(_current.year, _current.month,
                                     kJalali.daysInMonth(_current.month, _current.year));
    }

    // The month counts are kept as integers while counting and become doubles only in this copy;
    // the counter itself is unchanged.
    SalesFigures figures() const {
        SalesFigures f = _f;
        f.currentMonthInvoiceCount = double(_currentCount);
        f.previousMonthInvoiceCount = double(_previousCount);
        return f;
    }

private:
    QDate _today;
    QDate _yesterday;
    YearMonth _current;
    YearMonth _previous;
    SalesFigures _f;
    qint64 _currentCount = 0;
    qint64 _previousCount = 0;
    QHash<QString, QDate> _cache;
};

}  // namespace

SalesFigures StatisticsProvider::compute(const QList<std::pair<QVariant, QVariant>>& rows,
                                         const QDateTime& now) {
    PeriodCounter counter(now);
    for (const auto& [date, price] : rows) {
        counter.add(date, price);
    }
    return counter.figures();
}

void StatisticsProvider::refresh() {
    // A sign-out also clears this flag, so a refresh for the next store can start while the old
    // count is still running.
    if (_isRefreshing) {
        return;
    }
    _isRefreshing = true;
    _isLoading = true;
    ++_refreshCount;
    emit changed();

    // Read once and copied into the job, so the whole count uses the same day and month borders
    // even if midnight passes meanwhile.
    const QDateTime now = _now ? _now() : Clock::system().now();
    auto done = [this, generation = _generation](const ReadResult<SalesFigures>& outcome) {
        // Leaves the flags alone as well: by now they may belong to a newer refresh.
        if (generation != _generation) {
            return;  // counted in a store signed out since
        }
        if (!outcome.ok) {
            qDebug() << "Error refreshing statistics: " << outcome.error;
        } else {
            qDebug().noquote() << QStringLiteral(
                                      "Statistics refreshed: today %1 invoices, %2 toman")
                                      .arg(outcome.value.todayInvoiceCount)
                                      .arg(outcome.value.todaySales);
        }
        _apply(outcome.value, outcome.ok);
    };
    if (!DB::instance().isOpen()) {
        // No store is open (before sign-in): there is nothing to count, and nothing to create.
        workerresult::answerLater(
            this, ReadResult<SalesFigures>::failure(QStringLiteral("no database is open")), done);
        return;
    }
    workerresult::onResult(
        this,
        dbrecords::readOnWorker(DB::instance(),
                                [now](QSqlDatabase connection) {
                                    // A day's sales are what its invoices came to after every
                                    // discount, as the sales report counts them (the stored
                                    // finalPrice is the lines at list price); only the two months'
                                    // invoices are read.
                                    PeriodCounter counter(now);
                                    const ReadResult<QList<DateTextSales>> grouped =
                                        readNetSalesByDateTextWithin(connection, counter.firstDay(),
                                                                     counter.lastDay());
                                    // A failed read yields no partial figures.
                                    if (!grouped.ok) {
                                        return ReadResult<SalesFigures>::failure(grouped.error);
                                    }
                                    for (const DateTextSales& group : grouped.value) {
                                        counter.addGroup(group.date, group.wholeSum, group.count);
                                    }
                                    return ReadResult<SalesFigures>::success(counter.figures());
                                }),
        done);
}

// Ends a refresh, and also serves sign-out, which passes zeroed figures as a success. On failure
// the earlier figures and chart points stay, but the flags are still cleared and both signals
// sent. The flags are reset before the signals, so listeners see the refresh as ended.
void StatisticsProvider::_apply(const SalesFigures& figures, bool ok) {
    if (ok) {
        _figures = figures;
        _dailyData = {point(QStringLiteral("دیروز"), figures.yesterdaySales, QColor(255, 152, 0)),
                      point(QStringLiteral("امروز"), figures.todaySales, QColor(76, 175, 80))};
        _monthlyData = {
            point(QStringLiteral("ماه گذشته"), figures.previousMonthSales, QColor(156, 39, 176)),
            point(QStringLiteral("ماه جاری"), figures.currentMonthSales, QColor(255, 64, 129))};
        _maxDailySales = std::max(figures.yesterdaySales, figures.todaySales);
        _maxMonthlySales = std::max(figures.previousMonthSales, figures.currentMonthSales);
    }
    _lastRefreshOk = ok;
    _isLoading = false;
    _isRefreshing = false;
    emit changed();
    emit refreshed();
}
