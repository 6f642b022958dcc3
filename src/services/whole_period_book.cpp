#include "services/whole_period_book.h"

#include <QDebug>
#include <QUuid>

#include <QMutex>

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include "db/dashboard_book_rows.h"
#include "db/db.h"
#include "db/worker_write_connection.h"
#include "services/dashboard_reads.h"
#include "services/period_sales.h"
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

// A write of the book on a write connection of its own to the read connection's file.
bool writeBook(const QSqlDatabase& db, const std::function<bool(QSqlDatabase&, QString*)>& write) {
    return workerwrite::run(db.databaseName(), "the dashboards' book", write);
}

// Reads every invoice in one snapshot into new tallies kept under a new book.
std::optional<SalesTallies> build(QSqlDatabase db, const ReadTicket* ticket) {
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!writeBook(db, [&](QSqlDatabase& writer, QString* error) {
            return dashboardbook::begin(writer, token, error);
        })) {
        return std::nullopt;
    }
    SalesTallies tallies;
    qint64 throughSeq = 0;
    {
        // The journal from here on holds what this snapshot does not.
        const ReadSnapshot snapshot(db);
        const std::optional<dashboardbook::State> state = dashboardbook::readState(db);
        if (!state || state->token != token) {
            return std::nullopt;  // made anew or dropped meanwhile: read the invoices instead
        }
        throughSeq = dashboardbook::journalEnd(db);
        tallies = PeriodSales::readInvoices(db, std::nullopt, {}, ticket);
    }
    if (ticket != nullptr) {
        ticket->check();
    }
    const bool keepable = !tallies.overflowed();
    writeBook(db, [&](QSqlDatabase& writer, QString* error) {
        return keepable ? dashboardbook::save(writer, token, throughSeq, kept(tallies), error)
                        : dashboardbook::forget(writer, token, error);
    });
    return tallies;
}

// The kept book with the journal after its mark applied (and kept again after many rows), or
// nothing when the store has none that can serve.
std::optional<SalesTallies> readKept(QSqlDatabase db, const ReadTicket* ticket) {
    std::optional<SalesTallies> tallies;
    std::optional<dashboardbook::State> state;
    qint64 throughSeq = 0;
    int applied = 0;
    {
        const ReadSnapshot snapshot(db);
        state = dashboardbook::readState(db);
        if (state && state->hasFigures) {
            tallies = SalesTallies::deserialized(qUncompress(dashboardbook::readFigures(db)));
        }
        if (!tallies) {
            return std::nullopt;
        }
        throughSeq = state->throughSeq;
        QHash<QString, QDate> dates;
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
    }
    if (tallies->overflowed()) {
        return std::nullopt;
    }
    if (applied >= WholePeriodBook::kSaveAfterRows) {
        writeBook(db, [&](QSqlDatabase& writer, QString* error) {
            return dashboardbook::save(writer, state->token, throughSeq, kept(*tallies), error);
        });
    }
    return tallies;
}

// One maker of a store's book at a time: a page's read that finds it being made in the
// background waits for it instead of reading every invoice a second time.
std::shared_ptr<std::timed_mutex> makerOf(const QString& filePath) {
    static QMutex lock;
    static QHash<QString, std::shared_ptr<std::timed_mutex>> makers;
    const QMutexLocker locker(&lock);
    std::shared_ptr<std::timed_mutex>& maker = makers[filePath];
    if (!maker) {
        maker = std::make_shared<std::timed_mutex>();
    }
    return maker;
}

}  // namespace

std::optional<SalesTallies> WholePeriodBook::read(QSqlDatabase db, const ReadTicket* ticket) {
    try {
        if (std::optional<SalesTallies> tallies = readKept(db, ticket)) {
            return tallies;
        }
        const std::shared_ptr<std::timed_mutex> maker = makerOf(db.databaseName());
        while (!maker->try_lock_for(std::chrono::milliseconds(20))) {
            if (ticket != nullptr) {
                ticket->check();
            }
        }
        const std::unique_lock made(*maker, std::adopt_lock);
        if (std::optional<SalesTallies> tallies = readKept(db, ticket)) {
            return tallies;  // made meanwhile
        }
        return build(db, ticket);
    } catch (const ReadSuperseded&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "WholePeriodBook: the book could not be read:" << e.what();
        return std::nullopt;
    }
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
