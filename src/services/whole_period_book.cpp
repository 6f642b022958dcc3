#include "services/whole_period_book.h"

#include <QDebug>
#include <QUuid>

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

#include "db/analytics_reads.h"
#include "db/dashboard_book_rows.h"
#include "db/db.h"
#include "db/worker_write_connection.h"
#include "services/dashboard_reads.h"
#include "services/period_sales.h"
#include "util/date_text.h"
#include "util/freed_memory.h"

namespace {

// One read transaction over a connection not already in one, ended however the reads end.
class ReadSnapshot {
public:
    explicit ReadSnapshot(QSqlDatabase db) : _db(db), _began(db.transaction()) {}
    ~ReadSnapshot() {
        if (_began) {
            _db.rollback();
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    QSqlDatabase _db;
    bool _began;
};

// The tallies as the book keeps them: compressed, so a save holds the store's other writers a
// third as long (the names of a hundred thousand products are most of them).
QByteArray kept(const SalesTallies& tallies) {
    return qCompress(tallies.serialized(), 1);
}

// Kept tallies read back; nothing for none kept or bytes this build did not write.
std::optional<SalesTallies> unkept(const QByteArray& bytes) {
    return bytes.isEmpty() ? std::nullopt : SalesTallies::deserialized(qUncompress(bytes));
}

// A write of the book on a write connection of its own to the read connection's file.
bool writeBook(const QSqlDatabase& db, const std::function<bool(QSqlDatabase&, QString*)>& write) {
    return workerwrite::run(db.databaseName(), "the dashboards' book", write);
}

// One maker of a store's book at a time, and how far it has come: a page's read that finds it
// being made in the background waits for it instead of reading every invoice a second time.
struct Maker {
    std::timed_mutex lock;
    std::atomic<qint64> read{-1};  // invoices read so far; -1 while no book is being made
    std::atomic<qint64> total{0};
};

std::shared_ptr<Maker> makerOf(const QString& filePath) {
    static QMutex lock;
    static QHash<QString, std::shared_ptr<Maker>> makers;
    const QMutexLocker locker(&lock);
    std::shared_ptr<Maker>& maker = makers[filePath];
    if (!maker) {
        maker = std::make_shared<Maker>();
    }
    return maker;
}

QMutex gObserverLock;
std::function<void()> gMakingObserver;

// Marks the maker as making while it lives.
class Making {
public:
    explicit Making(Maker& maker) : _maker(maker) {
        _maker.total = 0;
        _maker.read = 0;
    }
    ~Making() { _maker.read = -1; }
    Making(const Making&) = delete;
    Making& operator=(const Making&) = delete;

private:
    Maker& _maker;
};

// A book made by this build keeps its days: its token says so, so a book made before days were
// kept (which a range cannot be read from) is told apart without reading its figures.
const QString kKeepsDays = QStringLiteral("days-");

bool keepsDays(const dashboardbook::State& state) {
    return state.token.startsWith(kKeepsDays);
}

// The days of a book being made, kept a batch at a time as the invoices are read in date order.
class DayWriter {
public:
    DayWriter(const QSqlDatabase& db, const QString& token) : _db(db), _token(token) {}

    // The tallies of `day`: the day read last, or a new one (the one before is done).
    SalesTallies& of(const QDate& day) {
        const qint64 julian = day.toJulianDay();
        if (!_current || _currentDay != julian) {
            _finishCurrent();
            _currentDay = julian;
            _current.emplace(SalesTallies::Scope::WithoutProducts);
        }
        return *_current;
    }

    // Keeps what is left; false when a write failed or the book is no longer this maker's.
    bool finish() {
        _finishCurrent();
        if (!_flush()) {
            return false;
        }
        // A day met again after it was kept (a date written another way sorts elsewhere): its
        // kept figures and the rest added up.
        for (auto& [day, late] : _late) {
            const bool ok = writeBook(_db, [&](QSqlDatabase& writer, QString* error) {
                std::optional<SalesTallies> whole =
                    unkept(dashboardbook::readDay(writer, _token, day));
                if (!whole) {
                    whole.emplace(SalesTallies::Scope::WithoutProducts);
                }
                whole->merge(late);
                return dashboardbook::keepDays(writer, _token, {{day, kept(*whole)}}, error);
            });
            if (!ok) {
                return false;
            }
        }
        return _ok;
    }

private:
    static constexpr int kBatchDays = 256;

    void _finishCurrent() {
        if (!_current) {
            return;
        }
        if (_written.contains(_currentDay)) {
            auto late = _late.try_emplace(_currentDay, SalesTallies::Scope::WithoutProducts).first;
            late->second.merge(*_current);
        } else {
            _written.insert(_currentDay);
            _batch.append({_currentDay, kept(*_current)});
            if (_batch.size() >= kBatchDays) {
                _ok = _flush() && _ok;
            }
        }
        _current.reset();
    }

    bool _flush() {
        if (_batch.isEmpty() || !_ok) {
            _batch.clear();
            return _ok;
        }
        const bool ok = writeBook(_db, [&](QSqlDatabase& writer, QString* error) {
            return dashboardbook::keepDays(writer, _token, _batch, error);
        });
        _batch.clear();
        return ok;
    }

    QSqlDatabase _db;
    QString _token;
    std::optional<SalesTallies> _current;
    qint64 _currentDay = 0;
    QSet<qint64> _written;
    std::map<qint64, SalesTallies> _late;
    QList<dashboardbook::DayFigures> _batch;
    bool _ok = true;
};

// Reads every invoice in one snapshot into new tallies kept under a new book, with each day's.
std::optional<SalesTallies> build(QSqlDatabase db, Maker& maker, const ReadTicket* ticket) {
    const Making making(maker);
    {
        std::function<void()> observer;
        {
            const QMutexLocker locker(&gObserverLock);
            observer = gMakingObserver;
        }
        if (observer) {
            observer();
        }
    }
    const QString token = kKeepsDays + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!writeBook(db, [&](QSqlDatabase& writer, QString* error) {
            return dashboardbook::begin(writer, token, error);
        })) {
        return std::nullopt;
    }
    SalesTallies tallies;
    qint64 throughSeq = 0;
    bool daysKept = false;
    {
        // The journal from here on holds what this snapshot does not.
        const ReadSnapshot snapshot(db);
        const std::optional<dashboardbook::State> state = dashboardbook::readState(db);
        if (!state || state->token != token) {
            return std::nullopt;  // made anew or dropped meanwhile: read the invoices instead
        }
        throughSeq = dashboardbook::journalEnd(db);
        maker.total = dashboardbook::invoiceCount(db);
        DayWriter days(db, token);
        QHash<QString, QDate> dates;
        qint64 read = 0;
        analyticsreads::eachInvoiceFiguresByDate(
            db, [&](const analyticsreads::InvoiceFigures& row) {
                if (ticket != nullptr) {
                    ticket->check();
                }
                PeriodSales::addWithDay(
                    tallies, row, 1, &dates,
                    [&](const QDate& day) -> SalesTallies& { return days.of(day); });
                if (++read % 1024 == 0) {
                    maker.read = read;
                }
            });
        daysKept = days.finish();
    }
    if (ticket != nullptr) {
        ticket->check();
    }
    const bool keepable = daysKept && !tallies.overflowed();
    writeBook(db, [&](QSqlDatabase& writer, QString* error) {
        return keepable ? dashboardbook::save(writer, token, throughSeq, kept(tallies), {}, error)
                        : dashboardbook::forget(writer, token, error);
    });
    return tallies;
}

// A journal row, kept to bring its day's figures along when the book is kept.
struct JournalEntry {
    int sign;
    analyticsreads::InvoiceFigures invoice;
};

// The figures of the days `entries` touch, as of the book's mark, with the entries applied: what
// a save keeps beside the whole period's figures. Read in the book's snapshot.
QList<dashboardbook::DayFigures> daysWith(QSqlDatabase db, const QString& token,
                                          const std::map<qint64, QList<JournalEntry>>& entries) {
    QList<dashboardbook::DayFigures> days;
    for (const auto& [day, rows] : entries) {
        std::optional<SalesTallies> figures = unkept(dashboardbook::readDay(db, token, day));
        if (!figures) {
            figures.emplace(SalesTallies::Scope::WithoutProducts);
        }
        QHash<QString, QDate> dates;
        for (const JournalEntry& entry : rows) {
            PeriodSales::add(*figures, entry.invoice, entry.sign, &dates);
        }
        days.append({day, figures->invoiceCount() == 0 ? QByteArray() : kept(*figures)});
    }
    return days;
}

// The kept book with the journal after its mark applied (and kept again after many rows), or
// nothing when the store has none that can serve.
std::optional<SalesTallies> readKept(QSqlDatabase db, const ReadTicket* ticket) {
    std::optional<SalesTallies> tallies;
    std::optional<dashboardbook::State> state;
    qint64 throughSeq = 0;
    int applied = 0;
    QList<dashboardbook::DayFigures> days;
    {
        const ReadSnapshot snapshot(db);
        state = dashboardbook::readState(db);
        if (state && state->hasFigures && keepsDays(*state)) {
            tallies = SalesTallies::deserialized(qUncompress(dashboardbook::readFigures(db)));
        }
        if (!tallies) {
            return std::nullopt;
        }
        throughSeq = state->throughSeq;
        QHash<QString, QDate> dates;
        std::map<qint64, QList<JournalEntry>> byDay;
        dashboardbook::eachJournalRow(
            db, throughSeq,
            [&](qint64 seq, int sign, const analyticsreads::InvoiceFigures& invoice) {
                if (ticket != nullptr) {
                    ticket->check();
                }
                PeriodSales::add(*tallies, invoice, sign, &dates);
                throughSeq = seq;
                ++applied;
            });
        if (applied >= WholePeriodBook::kSaveAfterRows) {
            // The days the journal touched, brought to the same mark.
            dashboardbook::eachJournalRow(
                db, state->throughSeq,
                [&](qint64 seq, int sign, const analyticsreads::InvoiceFigures& invoice) {
                    if (seq > throughSeq) {
                        return;
                    }
                    const auto day = datetext::readStoredDate(
                        invoice.date.isNull() ? QString() : invoice.date.toString(), &dates);
                    if (day) {
                        byDay[day->toJulianDay()].append({sign, invoice});
                    }
                });
            days = daysWith(db, state->token, byDay);
        }
    }
    if (tallies->overflowed()) {
        return std::nullopt;
    }
    if (applied >= WholePeriodBook::kSaveAfterRows) {
        writeBook(db, [&](QSqlDatabase& writer, QString* error) {
            return dashboardbook::save(writer, state->token, throughSeq, kept(*tallies), days,
                                       error);
        });
    }
    return tallies;
}

// The sales of the days from `first` to `last` from the kept book's days and the journal after
// its mark, or nothing when the store has no book that keeps its days.
std::optional<SalesTallies> readKeptRange(QSqlDatabase db, const QDate& first, const QDate& last,
                                          const ReadTicket* ticket) {
    const ReadSnapshot snapshot(db);
    const std::optional<dashboardbook::State> state = dashboardbook::readState(db);
    if (!state || !state->hasFigures || !keepsDays(*state)) {
        return std::nullopt;
    }
    const qint64 firstDay = first.toJulianDay();
    const qint64 lastDay = last.toJulianDay();
    bool readable = true;
    const auto mergeDays = [&](SalesTallies& into, qint64 from, qint64 to, int sign) {
        dashboardbook::eachDay(db, state->token, from, to, [&](qint64, const QByteArray& figures) {
            if (ticket != nullptr) {
                ticket->check();
            }
            readable = into.mergeSerialized(qUncompress(figures), sign) && readable;
        });
    };
    // The fewer days are read: the range's own, or the whole period's less the days outside it.
    const qint64 inside = dashboardbook::dayCount(db, state->token, firstDay, lastDay);
    const qint64 all = dashboardbook::dayCount(db, state->token, std::numeric_limits<qint64>::min(),
                                               std::numeric_limits<qint64>::max());
    std::optional<SalesTallies> tallies;
    if (inside > all - inside) {
        tallies = unkept(dashboardbook::readFigures(db));
        if (!tallies) {
            return std::nullopt;
        }
        mergeDays(*tallies, std::numeric_limits<qint64>::min(), firstDay - 1, -1);
        mergeDays(*tallies, lastDay + 1, std::numeric_limits<qint64>::max(), -1);
    } else {
        tallies.emplace(SalesTallies::Scope::WithoutProducts);
        mergeDays(*tallies, firstDay, lastDay, 1);
    }
    if (!readable) {
        return std::nullopt;
    }
    QHash<QString, QDate> dates;
    const auto inRange = [&](const QDate& day) { return day >= first && day <= last; };
    dashboardbook::eachJournalRow(
        db, state->throughSeq,
        [&](qint64, int sign, const analyticsreads::InvoiceFigures& invoice) {
            if (ticket != nullptr) {
                ticket->check();
            }
            PeriodSales::add(*tallies, invoice, sign, &dates, inRange);
        });
    if (tallies->overflowed()) {
        return std::nullopt;
    }
    return tallies;
}

}  // namespace

std::optional<SalesTallies> WholePeriodBook::read(QSqlDatabase db, const ReadTicket* ticket) {
    try {
        if (std::optional<SalesTallies> tallies = readKept(db, ticket)) {
            return tallies;
        }
        const std::shared_ptr<Maker> maker = makerOf(db.databaseName());
        while (!maker->lock.try_lock_for(std::chrono::milliseconds(20))) {
            if (ticket != nullptr) {
                ticket->check();
            }
        }
        const std::unique_lock made(maker->lock, std::adopt_lock);
        if (std::optional<SalesTallies> tallies = readKept(db, ticket)) {
            return tallies;  // made meanwhile
        }
        return build(db, *maker, ticket);
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "WholePeriodBook: the book could not be read:" << e.what();
        return std::nullopt;
    }
}

std::optional<SalesTallies> WholePeriodBook::readRange(QSqlDatabase db, const QDate& first,
                                                       const QDate& last,
                                                       const ReadTicket* ticket) {
    try {
        if (std::optional<SalesTallies> tallies = readKeptRange(db, first, last, ticket)) {
            return tallies;
        }
        // No book that keeps its days: made (or waited for) first, then read.
        if (!read(db, ticket)) {
            return std::nullopt;
        }
        return readKeptRange(db, first, last, ticket);
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "WholePeriodBook: the book's days could not be read:" << e.what();
        return std::nullopt;
    }
}

std::optional<double> WholePeriodBook::makingProgress(const QString& filePath) {
    const std::shared_ptr<Maker> maker = makerOf(filePath);
    const qint64 read = maker->read;
    if (read < 0) {
        return std::nullopt;
    }
    const qint64 total = maker->total;
    return total > 0 ? std::min(1.0, double(read) / double(total)) : 0.0;
}

void WholePeriodBook::setMakingObserver(std::function<void()> observer) {
    const QMutexLocker locker(&gObserverLock);
    gMakingObserver = std::move(observer);
}

void WholePeriodBook::prepareInBackground(const QString& filePath) {
    dashboardreads::runInBackground([filePath](const ReadTicket& ticket) {
        DB::withWorkerConnection(filePath, [&](QSqlDatabase& connection) {
            try {
                read(connection, &ticket);
            } catch (const ReadSuperseded&) {
                // dropped as the store leaves; the connection is removed all the same
            }
        });
        freedmemory::giveBack();
    });
}
