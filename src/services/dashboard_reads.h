#pragma once

#include <QFuture>
#include <QSqlDatabase>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "db/db.h"
#include "db/read_result.h"

class QThreadPool;

// A page's claim on its latest read: a newer load of the page, or the page's end, supersedes it,
// and the read stops at its next row instead of running on for nobody.
class ReadTicket {
public:
    // True once superseded, and for every ticket once the application ends.
    bool superseded() const;
    void supersede() { _superseded.store(true, std::memory_order_relaxed); }
    // Throws ReadSuperseded when superseded: called by a computation between its rows.
    void check() const;

private:
    std::atomic<bool> _superseded{false};
};
using ReadTicketPtr = std::shared_ptr<ReadTicket>;

struct ReadSuperseded : std::runtime_error {
    ReadSuperseded() : std::runtime_error("superseded by a newer read") {}
};

// The management dashboards' reads run on threads of their own, never on the application's
// shared pool: a whole-store figure takes seconds, and the home figures, a search or a list
// waiting behind it in the shared pool waited that long. A period's read runs on the pages'
// thread; a read that may have to wait for the store's book (the whole period, a range read from
// the book's days) runs on the book's thread, where the book is made, so no period's read waits
// behind the book's making. A superseded read gives its thread up at its next row, so the latest
// load goes next.
namespace dashboardreads {

// Where a read runs: the pages' thread, or the book's thread (behind the book's making).
enum class Lane { Pages, Book };

QThreadPool& pool(Lane lane = Lane::Pages);
// Runs `work` (given a ticket to check between its rows) on a thread of its own beside the
// pages' reads, so a page never waits behind it: the work a page's read may otherwise have to do
// first (the dashboards' book made). Newer work replaces work not yet done.
void runInBackground(std::function<void(const ReadTicket&)> work);
// Stops the background work at its next row: the store is leaving.
void dropBackgroundWork();
// Set as the application ends: every ticket reads as superseded and the pool is waited for, so
// no read opens a connection with Qt's SQL drivers on their way out.
bool stopping();

// Runs `compute` (a function of a connection giving a value, throwing when a statement fails) on
// the lane's thread over a read-only connection of its own, as dbrecords::computeReadOnWorker
// does on the shared pool: the future carries the value, or a failure with the reason. A read
// whose ticket is superseded before it starts opens nothing.
template <typename Compute>
auto run(DB& db, ReadTicketPtr ticket, Compute compute, Lane lane = Lane::Pages)
    -> QFuture<ReadResult<std::invoke_result_t<Compute, QSqlDatabase&>>> {
    using Value = std::invoke_result_t<Compute, QSqlDatabase&>;
    db.database();  // open (and create) the file before the worker reads it
    return QtConcurrent::run(&pool(lane), [filePath = db.filePath(), ticket = std::move(ticket),
                                           compute = std::move(compute)]() {
        if (stopping() || (ticket && ticket->superseded())) {
            return ReadResult<Value>::failure(QString::fromUtf8(ReadSuperseded().what()));
        }
        ReadResult<Value> result;
        QString error;
        const bool opened = DB::withWorkerConnection(
            filePath,
            [&](QSqlDatabase& connection) {
                try {
                    result = ReadResult<Value>::success(compute(connection));
                } catch (const std::exception& e) {
                    result = ReadResult<Value>::failure(QString::fromUtf8(e.what()));
                }
            },
            &error);
        if (!opened) {
            result = ReadResult<Value>::failure(error);
        }
        return result;
    });
}

}  // namespace dashboardreads
