// Broadcasts applied per second through BroadcastHandler into the large store (100k products,
// 1M invoices): each broadcast in its own transaction with its running number, the database
// tuned as the program opens it. The store is copied first, so the shared file stays as
// generated.
#include "support/bench_main.h"
#include "db/db.h"
#include "link/broadcast_handler.h"
#include "link/db_link_database.h"
#include "bus/event_outlet.h"
#include "support/store_generator.h"
#include "db/sold_line_fold.h"
#include "db/db_record_helpers.h"
#include "db/worker_write_connection.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// The events go nowhere: the figure is the handler and the database.
class DiscardingOutlet : public EventOutlet {
public:
    void invoke(const QString&, const QVariantMap&) override {}
};

constexpr qint64 kLargeProducts = 100'000;

// The large store copied into a folder of this run, opened as the program opens it.
bool openCopyOfLargeStore() {
    static QTemporaryDir copy;
    static bool ready = false;
    if (!ready) {
        const QString source = QDir(StoreGenerator::largeStoreFolder()).filePath(DB::kFileName);
        DB::instance().close();
        if (!copy.isValid() || !QFile::copy(source, copy.filePath(DB::kFileName))) {
            return false;
        }
        ready = true;
    }
    const QString path = copy.filePath(DB::kFileName);
    if (DB::instance().isOpen() && DB::instance().filePath() == path) {
        return true;
    }
    // The open builds the sold lines of the million invoices (some 270 MB of log): written back
    // before anything is timed, as it is long before a store's first broadcast.
    return DB::instance().open(copy.path()) &&
           DB::instance().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QString journalSettings() {
    DB& db = DB::instance();
    static const char* const levels[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    const int synchronous = db.selectValue(QStringLiteral("PRAGMA synchronous")).toInt();
    const QString journal = db.selectValue(QStringLiteral("PRAGMA journal_mode")).toString();
    return QStringLiteral("synchronous=%1 journal_mode=%2")
        .arg(QString::fromLatin1(synchronous >= 0 && synchronous < 4 ? levels[synchronous] : "?"),
             journal);
}

// Running numbers above anything the store holds, one per broadcast of the whole run.
qint64 nextRunningNumber() {
    static qint64 next = 0;
    if (next == 0) {
        next = DB::instance()
                   .selectValue(QStringLiteral("SELECT MAX(id) FROM TemporaryData"))
                   .toLongLong() +
               1'000'000;
    }
    return next++;
}

qint64 nextNewId() {
    static qint64 next = 50'000'000;
    return next++;
}

// The device every benchmark applies the broadcasts on, over the copy of the large store.
struct BenchDevice {
    DbLinkDatabase database;
    DiscardingOutlet outlet;
    BroadcastHandler handler{database, outlet, QStringLiteral("WIN_bench_device")};
};

// Opens the copy of the large store; a run that cannot is skipped with the reason.
bool openLargeStoreFor(benchmark::State& state) {
    if (!openCopyOfLargeStore()) {
        state.SkipWithError("cannot copy or open the large store");
        return false;
    }
    return true;
}

// A run in which a broadcast was not applied is marked, not timed as a fast one; every run is
// labelled with the journal settings it ran under.
void finishRun(benchmark::State& state, qint64 failed) {
    if (failed > 0) {
        state.SkipWithError("a broadcast was not applied");
    }
    state.SetLabel(journalSettings().toStdString());
}

using Frame = QVariantMap (*)(qint64 iteration);

QVariantMap newProduct(qint64) {
    const qint64 id = nextNewId();
    return {{"message", "addStoreProduct"},
            {"deviceId", "WIN_other_device"},
            {"temporaryId", nextRunningNumber()},
            {"productId", id},
            {"name", QStringLiteral("کالای تازه %1").arg(id)},
            {"count", "12.5"},
            {"price", "15000"},
            {"serial", QStringLiteral("k%1").arg(id)},
            {"productionPrice", 12000},
            {"unitName", QStringLiteral("عدد")},
            {"expiredDate", ""},
            {"off", 0},
            {"items", QVariantMap{{"size", "L"}}},
            {"category", QStringLiteral("نوشیدنی")}};
}

QVariantMap productEdit(qint64 iteration) {
    const qint64 id = 1 + (iteration * 7919) % kLargeProducts;
    return {{"message", "updateStoreProduct"},
            {"deviceId", "WIN_other_device"},
            {"temporaryId", nextRunningNumber()},
            {"productId", id},
            {"name", QStringLiteral("کالای ویرایش‌شده %1").arg(id)},
            {"category", ""},
            {"off", ""},
            {"price", 12000 + iteration % 100},
            {"productionPrice", ""},
            {"serial", ""},
            {"unitName", ""},
            {"productImage", "a.jpg"},
            {"expiredDate", "2025-03-07"}};
}

QVariantMap sale(qint64 iteration) {
    QVariantList lines;
    QVariantList counts;
    for (int line = 0; line < 3; ++line) {
        const qint64 product = 1 + (iteration * 7919 + line * 104729) % kLargeProducts;
        lines.append(QVariantMap{{"productId", product},
                                 {"name", QStringLiteral("کالا %1").arg(product)},
                                 {"basePrice", 12000 + line * 1000},
                                 {"count", line + 1},
                                 {"off", 0}});
        counts.append(QVariantMap{{"productId", product}, {"count", 40 - line}});
    }
    return {{"message", "addMainOrder"},
            {"deviceId", "WIN_other_device"},
            {"temporaryId", nextRunningNumber()},
            {"invoiceId", nextNewId()},
            {"off", 0},
            {"phone", "09120000000"},
            {"debt", 0},
            {"hasDebt", false},
            {"seqId", QString::number(iteration)},
            {"turn", QString::number(1 + iteration % 200)},
            {"deviceCode", "D2"},
            // The sales land on the store's last sale day, as a sale made today does.
            {"date", StoreGenerator::lastSaleDay().toString(QStringLiteral("yyyy-MM-dd"))},
            {"time", "09:10"},
            {"allOrders", lines},
            {"allNewProductCount", counts}};
}

// Raw SQLite writing what a sale broadcast writes at least, on a connection of its own to the
// same file: the invoice row (its triggers, part of the file, fire as for the program) and the
// stock of its three products, `size` sales per transaction; `count` sales in all. Sales per
// second. The connection is tuned as the program's is (journal sync, temporary storage and page
// cache) and copies no log back itself (the program's checkpoints run on a thread of their own),
// so raw SQLite does not look slower than it is.
double rawSalesPerSecond(int size, qint64 count) {
    double perSecond = 0;
    const QString cacheSize =
        DB::instance().selectValue(QStringLiteral("PRAGMA cache_size")).toString();
    workerwrite::run(
        DB::instance().filePath(), "raw sales", [&](QSqlDatabase& connection, QString*) {
            dbrecords::registerSoldLineFunctions(connection);
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            // As the program's: an insert that fires triggers keeps a statement journal, which
            // in a file cost raw SQLite a third of its time.
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA cache_size = ") + cacheSize);
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            QSqlQuery invoice(connection);
            invoice.prepare(QStringLiteral(
                "INSERT INTO StoreMainInvoices (id, seqId, turn, off, clubOff, phone, "
                "paymentItems, "
                "date, time, allOrders, debt, hasDebt, finalPrice, remindPrice, deviceCode) VALUES "
                "(?, ?, ?, 0, 0, '09120000000', '[]', ?, '09:10', ?, 0, 0, ?, 0, 'D2')"));
            QSqlQuery stock(connection);
            stock.prepare(
                QStringLiteral("UPDATE StoreProducts SET count = count - ? WHERE id = ?"));
            QSqlQuery begin(connection);
            const QString date =
                StoreGenerator::lastSaleDay().toString(QStringLiteral("yyyy-MM-dd"));
            // The sales are made before the clock starts: the figure is SQLite's alone.
            struct RawSale {
                QVariant id, seqId, turn;
                QString lines;
                QList<std::pair<QVariant, QVariant>> stock;
            };
            const qint64 total = (count + size - 1) / size * size;
            std::vector<RawSale> sales;
            sales.reserve(size_t(total));
            for (qint64 iteration = 0; iteration < total; ++iteration) {
                const QVariantMap frame = sale(iteration);
                RawSale made{frame.value(QStringLiteral("invoiceId")),
                             frame.value(QStringLiteral("seqId")),
                             frame.value(QStringLiteral("turn")),
                             QString::fromUtf8(QJsonDocument::fromVariant(
                                                   frame.value(QStringLiteral("allOrders")))
                                                   .toJson(QJsonDocument::Compact)),
                             {}};
                for (const QVariant& line : frame.value(QStringLiteral("allOrders")).toList()) {
                    made.stock.append({line.toMap().value(QStringLiteral("count")),
                                       line.toMap().value(QStringLiteral("productId"))});
                }
                sales.push_back(std::move(made));
            }
            QElapsedTimer timer;
            timer.start();
            qint64 written = 0;
            while (written < count) {
                begin.exec(QStringLiteral("BEGIN"));
                for (int i = 0; i < size; ++i) {
                    const RawSale& made = sales[size_t(written + i)];
                    invoice.addBindValue(made.id);
                    invoice.addBindValue(made.seqId);
                    invoice.addBindValue(made.turn);
                    invoice.addBindValue(date);
                    invoice.addBindValue(made.lines);
                    invoice.addBindValue(12000 + 2 * 13000 + 3 * 14000);
                    invoice.exec();
                    for (const auto& [sold, product] : made.stock) {
                        stock.addBindValue(sold);
                        stock.addBindValue(product);
                        stock.exec();
                    }
                }
                begin.exec(QStringLiteral("COMMIT"));
                written += size;
            }
            perSecond = double(written) / std::max(1e-9, double(timer.nsecsElapsed()) / 1e9);
            // Untimed: the log these writes left is copied back, so the next run does not pay it.
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            return true;
        });
    return perSecond;
}

// pause: a wait between broadcasts, not timed (a store's devices sell at a human pace; the
// checkpoints then run between them).
void applyBroadcasts(benchmark::State& state, Frame frame,
                     std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    if (!openLargeStoreFor(state)) {
        return;
    }
    BenchDevice device;
    BroadcastHandler& handler = device.handler;
    qint64 iteration = 0;
    qint64 failed = 0;
    // The longest single broadcast: how long the UI thread can be held by one; and how many
    // held it past a frame (16 ms), to tell a rare stall from a steady cost.
    qint64 slowestNs = 0;
    qint64 overFrame = 0;
    qint64 totalNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        // Making the frame is counted too (a few microseconds): the figure errs low.
        const QVariantMap data = frame(iteration++);
        if (handler._processSocketMessage(data) != BroadcastHandler::Outcome::Applied) {
            ++failed;
        }
        const qint64 appliedNs = timer.nsecsElapsed();
        slowestNs = std::max(slowestNs, appliedNs);
        overFrame += appliedNs > 16'000'000 ? 1 : 0;
        totalNs += appliedNs;
        if (pause.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(pause);
            state.ResumeTiming();
        }
    }
    finishRun(state, failed);
    state.counters["slowest_ms"] = double(slowestNs) / 1e6;
    state.counters["over_16ms"] = double(overFrame);
    state.SetItemsProcessed(state.iterations());
    if (frame == &sale && pause.count() == 0) {
        const double programPerSecond =
            double(state.iterations()) / std::max(1e-9, double(totalNs) / 1e9);
        const double rawPerSecond = rawSalesPerSecond(1, 2000);
        state.counters["program_per_s"] = programPerSecond;
        state.counters["raw_sqlite_per_s"] = rawPerSecond;
        state.counters["ratio"] = rawPerSecond / std::max(1e-9, programPerSecond);
    }
}

// `count` frames in a row, as the link queues them.
QList<QueuedBroadcast> framesOf(Frame frame, qint64 count, qint64& iteration) {
    QList<QueuedBroadcast> frames;
    frames.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        frames.append(QueuedBroadcast{frame(iteration++)});
    }
    return frames;
}

// How long the slices held the UI thread: the longest, and how many past a frame (16 ms).
struct SliceTimes {
    qint64 slowestNs = 0;
    qint64 overFrame = 0;
    qint64 slices = 0;
    qint64 applied = 0;

    // One slice of `burst` from `next` on, timed.
    void apply(BroadcastHandler& handler, const QList<QueuedBroadcast>& burst, qsizetype& next,
               std::vector<BroadcastHandler::Outcome>& outcomes) {
        QElapsedTimer timer;
        timer.start();
        const qsizetype first = next;
        handler.processSlice(burst, next, outcomes);
        const qint64 ns = timer.nsecsElapsed();
        slowestNs = std::max(slowestNs, ns);
        overFrame += ns > 16'000'000 ? 1 : 0;
        ++slices;
        applied += next - first;
    }
    // Also raw SQLite committing as often as the program did (its mean sales per slice, one
    // commit each): what the same writes cost under the same bound on the UI thread.
    void report(benchmark::State& state, double programPerSecond) const {
        state.counters["slowest_slice_ms"] = double(slowestNs) / 1e6;
        state.counters["over_16ms"] = double(overFrame);
        const int perSlice =
            std::max(1, int(std::lround(double(applied) / double(std::max<qint64>(1, slices)))));
        const double rawPerSecond = rawSalesPerSecond(perSlice, std::max(perSlice, 2000));
        state.counters["sales_per_slice"] = double(perSlice);
        state.counters["raw_sqlite_slice_per_s"] = rawPerSecond;
        state.counters["slice_ratio"] = rawPerSecond / std::max(1e-9, programPerSecond);
    }
};

// Bursts of state.range(0) broadcasts as the link queues them (a backlog frame, or live frames
// read together), applied a slice at a time as the link does, returning to the event loop
// between slices. Per broadcast: the burst's time over its size; slowest_slice_ms is the longest
// the UI thread was held at once, over_16ms how many slices held it past a frame.
void applyBursts(benchmark::State& state, Frame frame) {
    if (!openLargeStoreFor(state)) {
        return;
    }
    BenchDevice device;
    BroadcastHandler& handler = device.handler;
    const int size = static_cast<int>(state.range(0));
    qint64 iteration = 0;
    qint64 failed = 0;
    qint64 slowestNs = 0;
    qint64 totalNs = 0;
    SliceTimes slices;
    QElapsedTimer timer;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<QueuedBroadcast> burst = framesOf(frame, size, iteration);
        std::vector<BroadcastHandler::Outcome> outcomes(size_t(size),
                                                        BroadcastHandler::Outcome::Failed);
        state.ResumeTiming();
        timer.start();
        for (qsizetype next = 0; next < burst.size();) {
            slices.apply(handler, burst, next, outcomes);
        }
        const qint64 burstNs = timer.nsecsElapsed();
        for (const BroadcastHandler::Outcome outcome : outcomes) {
            failed += outcome != BroadcastHandler::Outcome::Applied ? 1 : 0;
        }
        slowestNs = std::max(slowestNs, burstNs);
        totalNs += burstNs;
    }
    finishRun(state, failed);
    state.counters["slowest_burst_ms"] = double(slowestNs) / 1e6;
    state.SetItemsProcessed(state.iterations() * size);
    const double programPerSecond =
        double(state.iterations() * size) / std::max(1e-9, double(totalNs) / 1e9);
    slices.report(state, programPerSecond);
    const double rawPerSecond = rawSalesPerSecond(size, std::max<qint64>(size, 2000));
    state.counters["program_per_s"] = programPerSecond;
    state.counters["raw_sqlite_per_s"] = rawPerSecond;
    state.counters["ratio"] = rawPerSecond / std::max(1e-9, programPerSecond);
}

// Sales arriving steadily from other devices at state.range(0) a second, 4,000 of them, taken
// as the link takes them: each turn of the event loop applies one slice of what has arrived by
// then, so the faster they come, the more share a commit. Items per second: the sales applied
// over the time from the first arrival to the last one applied (the arrival rate when the
// device keeps up); slowest_slice_ms and over_16ms as for the bursts (slice_ratio tells only
// where the device fell behind); backlog_max the most sales ever waiting.
void BM_ApplySaleSteadyArrival(benchmark::State& state) {
    if (!openLargeStoreFor(state)) {
        return;
    }
    BenchDevice device;
    BroadcastHandler& handler = device.handler;
    const double perSecond = double(state.range(0));
    constexpr qint64 kSales = 4000;
    qint64 iteration = 0;
    qint64 failed = 0;
    qint64 backlogMax = 0;
    double seconds = 0;
    SliceTimes slices;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<QueuedBroadcast> arrivals = framesOf(&sale, kSales, iteration);
        std::vector<BroadcastHandler::Outcome> outcomes(size_t(kSales),
                                                        BroadcastHandler::Outcome::Failed);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        for (qsizetype next = 0; next < arrivals.size();) {
            // What has arrived by now; none yet: wait for the next one, as the idle loop does.
            const qint64 arrived = std::min<qint64>(
                kSales, 1 + qint64(double(clock.nsecsElapsed()) / 1e9 * perSecond));
            if (arrived <= next) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            backlogMax = std::max<qint64>(backlogMax, arrived - next);
            const QList<QueuedBroadcast> waiting = arrivals.mid(next, arrived - next);
            std::vector<BroadcastHandler::Outcome> sliceOutcomes(size_t(waiting.size()),
                                                                 BroadcastHandler::Outcome::Failed);
            qsizetype taken = 0;
            slices.apply(handler, waiting, taken, sliceOutcomes);
            std::copy(sliceOutcomes.begin(), sliceOutcomes.begin() + taken,
                      outcomes.begin() + next);
            next += taken;
        }
        seconds += double(clock.nsecsElapsed()) / 1e9;
        for (const BroadcastHandler::Outcome outcome : outcomes) {
            failed += outcome != BroadcastHandler::Outcome::Applied ? 1 : 0;
        }
    }
    finishRun(state, failed);
    const double appliedPerSecond = double(state.iterations() * kSales) / std::max(1e-9, seconds);
    state.counters["applied_per_s"] = appliedPerSecond;
    slices.report(state, appliedPerSecond);
    state.counters["backlog_max"] = double(backlogMax);
    state.SetItemsProcessed(state.iterations() * kSales);
}

// The sold lines of noted sales worked out afterwards (the worker's part of a sale), in the
// worker's batches: per sale folded. The notes are made untimed with the worker held off.
void BM_FoldSaleNotes(benchmark::State& state) {
    if (!openLargeStoreFor(state)) {
        return;
    }
    SoldLineFolder::instance().setEnabled(false);
    BenchDevice device;
    DB& db = DB::instance();
    qint64 iteration = 0;
    qint64 failed = 0;
    qint64 folded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<QueuedBroadcast> burst;
        for (int i = 0; i < SoldLineFolder::kBatch; ++i) {
            burst.append(QueuedBroadcast{sale(iteration++)});
        }
        for (const BroadcastHandler::Outcome outcome : device.handler.processBurst(burst)) {
            failed += outcome != BroadcastHandler::Outcome::Applied ? 1 : 0;
        }
        state.ResumeTiming();
        int count = 0;
        QString error;
        if (!soldlinefold::foldOn(db.database(), SoldLineFolder::kBatch, &count, &error)) {
            ++failed;
        }
        folded += count;
    }
    SoldLineFolder::instance().setEnabled(true);
    finishRun(state, failed);
    state.SetItemsProcessed(folded);
}

// The process's CPU time in seconds (every thread).
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The one-time fold of a store whose last state.range(0) invoices are all noted (a first start
// on a file written before the sold lines were kept, or a bulk load of sales): folded in the
// worker's batches, growing as it grows them, until none is left, as the folder does it. CPU
// seconds and wall seconds.
void BM_FoldNotedBacklog(benchmark::State& state) {
    if (!openLargeStoreFor(state)) {
        return;
    }
    SoldLineFolder::instance().setEnabled(false);
    DB& db = DB::instance();
    qint64 failed = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO SoldLinesPending (invoiceId) SELECT "
                                    "id FROM StoreMainInvoices ORDER BY id DESC LIMIT ?"),
                     {QVariant(qint64(state.range(0)))})) {
            ++failed;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = processCpuSeconds();
        int count = 0;
        int limit = SoldLineFolder::kBatch;
        bool full = false;
        do {
            QString error;
            if (!soldlinefold::foldOn(db.database(), limit, &count, &error)) {
                ++failed;
                break;
            }
            full = limit > 0 && count >= limit;
            limit = soldlinefold::nextBatchOn(db.database(), limit);
        } while (full);
        cpu = processCpuSeconds() - cpuBefore;
        wall = double(timer.nsecsElapsed()) / 1e9;
    }
    SoldLineFolder::instance().setEnabled(true);
    finishRun(state, failed);
    // Raw SQLite: the same invoices' lines taken apart by SQLite's own JSON functions into a
    // table of the connection's own, in one statement, no reading of odd forms.
    const double rawCpuBefore = processCpuSeconds();
    QElapsedTimer rawTimer;
    rawTimer.start();
    const bool rawFolded = db.exec(
        QStringLiteral(
            "CREATE TEMP TABLE RawFold AS SELECT i.id AS invoiceId, j.key AS line, "
            "json_extract(j.value, '$.productId') AS productId, json_extract(j.value, "
            "'$.count') AS quantity, json_extract(j.value, '$.count') * "
            "json_extract(j.value, '$.basePrice') AS amount, i.date AS date FROM (SELECT id, "
            "date, allOrders FROM StoreMainInvoices ORDER BY id DESC LIMIT ?) i, "
            "json_each(i.allOrders) j"),
        {QVariant(qint64(state.range(0)))});
    const double rawCpu = processCpuSeconds() - rawCpuBefore;
    state.counters["raw_sqlite_wall_s"] = double(rawTimer.nsecsElapsed()) / 1e9;
    if (!rawFolded || !db.exec(QStringLiteral("DROP TABLE temp.RawFold"))) {
        state.counters["raw_sqlite_failed"] = 1;
    }
    state.counters["cpu_s"] = cpu;
    state.counters["wall_s"] = wall;
    state.counters["raw_sqlite_cpu_s"] = rawCpu;
    state.counters["ratio"] = cpu / std::max(1e-9, rawCpu);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A writer of the store's connection while the folder works through a backlog of noted sales
// (state.range(0) of the newest invoices, as after a bulk load): every 100 ms for ten seconds a
// broadcast's write (the writers' turn, a one-row write, the folder told), as the UI thread makes
// it; the fold works in the pauses. Its
// longest and median wait, against the same write with no fold running (raw). A writer waits at
// most for one batch of SoldLineFolder::kMaxBatch invoices.
void BM_WriterWaitDuringFold(benchmark::State& state) {
    if (!openLargeStoreFor(state)) {
        return;
    }
    DB& db = DB::instance();
    SoldLineFolder& folder = SoldLineFolder::instance();
    qint64 failed = 0;
    if (!db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS BenchWriterMarks (at INTEGER)"))) {
        ++failed;
    }
    auto write = [&] {
        const auto asked = std::chrono::steady_clock::now();
        {
            const std::unique_lock turn = folder.writerTurn();
            if (!db.exec(QStringLiteral("INSERT INTO BenchWriterMarks (at) VALUES (1)"))) {
                ++failed;
            }
        }
        return double(std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - asked)
                          .count()) /
               1000.0;
    };
    auto median = [](std::vector<double> waits) {
        if (waits.empty()) {
            return 0.0;
        }
        std::nth_element(waits.begin(), waits.begin() + waits.size() / 2, waits.end());
        return waits[waits.size() / 2];
    };
    std::vector<double> raw;
    for (int i = 0; i < 50; ++i) {
        raw.push_back(write());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<double> waits;
    qint64 left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.setEnabled(false);
        if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO SoldLinesPending (invoiceId) SELECT "
                                    "id FROM StoreMainInvoices ORDER BY id DESC LIMIT ?"),
                     {QVariant(qint64(state.range(0)))})) {
            ++failed;
        }
        folder.setEnabled(true);
        state.ResumeTiming();
        folder.noteWrites(db.filePath());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            waits.push_back(write());
            folder.noteWrites(db.filePath());
        }
        left = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM SoldLinesPending")).toLongLong();
        state.PauseTiming();
        if (!folder.waitUntilIdle(600'000)) {
            ++failed;
        }
        state.ResumeTiming();
    }
    finishRun(state, failed);
    state.counters["wait_max_ms"] =
        waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
    state.counters["wait_median_ms"] = median(waits);
    state.counters["raw_max_ms"] = *std::max_element(raw.begin(), raw.end());
    state.counters["raw_median_ms"] = median(raw);
    state.counters["notes_left"] = double(left);
}

void BM_ApplyNewProduct(benchmark::State& state) {
    applyBroadcasts(state, &newProduct);
}
void BM_ApplyProductEdit(benchmark::State& state) {
    applyBroadcasts(state, &productEdit);
}
void BM_ApplySale(benchmark::State& state) {
    applyBroadcasts(state, &sale);
}
void BM_ApplySaleBurst(benchmark::State& state) {
    applyBursts(state, &sale);
}
void BM_ApplySaleEvery20ms(benchmark::State& state) {
    applyBroadcasts(state, &sale, std::chrono::milliseconds(20));
}

BENCHMARK(BM_ApplyNewProduct)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ApplyProductEdit)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ApplySale)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ApplySaleBurst)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_ApplySaleSteadyArrival)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_FoldSaleNotes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_WriterWaitDuringFold)
    ->Arg(20'000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_FoldNotedBacklog)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
// Past one checkpoint's worth of log (some 400 sales).
BENCHMARK(BM_ApplySaleEvery20ms)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Core);
}
