#include "bus/event_outlet.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "db/product_store.h"
#include "db/sold_line_fold.h"
#include "db/sold_line_reads.h"
#include "link/broadcast_handler.h"
#include "link/db_link_database.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// A sale's sold lines are worked out after its commit. Every read in between (on the main
// connection, which folds the noted invoices, and on a worker's read-only one, which reads
// through views) answers as a full build of the sold lines would, however the invoices changed
// while their fold waited.

namespace {

class DiscardingOutlet : public EventOutlet {
public:
    void invoke(const QString&, const QVariantMap&) override {}
};

QString sale(qint64 id, const QString& phone, const QString& lines,
             const QString& date = QStringLiteral("2025-02-01")) {
    return QStringLiteral(
               R"({"message":"addMainOrder","invoiceId":%1,"off":0,"phone":"%2","debt":0,)"
               R"("hasDebt":false,"date":"%3","time":"10:00","allOrders":%4,)"
               R"("allNewProductCount":[]})")
        .arg(id)
        .arg(phone, date, lines);
}

QString edit(qint64 id, const QString& phone, const QString& lines) {
    return QStringLiteral(
               R"({"message":"editMainOrder","invoiceId":%1,"off":0,"phone":"%2","debt":0,)"
               R"("hasDebt":false,"paymentItems":{},"allOrders":%3,"allNewProductCount":[]})")
        .arg(id)
        .arg(phone, lines);
}

QString removal(qint64 id) {
    return QStringLiteral(
               R"({"message":"deleteMainStoreInvoice","invoiceId":%1,"allNewProductCount":[]})")
        .arg(id);
}

const QString kPhoneA = QStringLiteral("09120000011");
const QString kPhoneB = QStringLiteral("09120000022");

// Applies the frames as one burst, as the link hands a backlog over; false when one was not
// applied.
bool applyBurst(const QStringList& frames) {
    DbLinkDatabase database;
    DiscardingOutlet outlet;
    BroadcastHandler handler(database, outlet, QStringLiteral("WIN_fold_test"));
    QList<QueuedBroadcast> burst;
    for (const QString& frame : frames) {
        burst.append(QueuedBroadcast{bfix::json(frame)});
    }
    const auto outcomes = handler.processBurst(burst);
    return std::all_of(outcomes.begin(), outcomes.end(), [](BroadcastHandler::Outcome outcome) {
        return outcome == BroadcastHandler::Outcome::Applied;
    });
}

int noted() {
    return DB::instance()
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM SoldLinesPending"))
        .toInt();
}

template <typename T>
QString failureOr(const ReadResult<T>& result, const std::function<QString(const T&)>& text) {
    return result.ok ? text(result.value) : QStringLiteral("failed: ") + result.error;
}

// Every read of the sold lines over `connection`, as text.
QString everyRead(QSqlDatabase connection) {
    QStringList out;
    out << failureOr<QHash<qint64, qint64>>(
        soldlinereads::readProductsSalesCount(connection), [](const auto& counts) {
            QStringList pairs;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                pairs << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
            }
            pairs.sort();
            return QStringLiteral("units ") + pairs.join(' ');
        });
    out << failureOr<QList<ProductStore::ProductSales>>(
        soldlinereads::readProductSalesBetween(connection, "2025-01-01", "2025-12-31"),
        [](const auto& sales) {
            QStringList rows;
            for (const auto& s : sales) {
                rows << QStringLiteral("%1:%2:%3").arg(s.productId).arg(s.quantity).arg(s.amount);
            }
            return QStringLiteral("between ") + rows.join(' ');
        });
    for (qint64 product = 1; product <= 4; ++product) {
        out << failureOr<QList<QVariantMap>>(
            soldlinereads::readUsersByProductId(connection, product, 10), [](const auto& users) {
                QStringList ids;
                for (const QVariantMap& user : users) {
                    ids << user.value("id").toString();
                }
                return QStringLiteral("buyers ") + ids.join(' ');
            });
        out << failureOr<ProductStore::ProductTrade>(
            ProductStore::readProductTrade(connection, product), [](const auto& trade) {
                QStringList lines;
                for (const auto& line : trade.sales) {
                    lines << QStringLiteral("%1:%2:%3")
                                 .arg(line.date)
                                 .arg(line.count)
                                 .arg(line.price);
                }
                return QStringLiteral("trade ") + lines.join(' ');
            });
    }
    const auto ids = [](const QList<qint64>& list) {
        QStringList text;
        for (const qint64 id : list) {
            text << QString::number(id);
        }
        return text.join(' ');
    };
    out << failureOr<QList<qint64>>(ProductStore::readBestSellerRanking(connection, QString()),
                                    ids);
    out << failureOr<QList<qint64>>(
        ProductStore::readBestSellerPage(connection, QString(), std::nullopt, 10, 0), ids);
    return out.join('\n');
}

// Every read on a worker's connection, alone and inside another read (which made its views).
QString everyReadOnWorker() {
    QString alone;
    QString nested;
    if (!DB::withWorkerConnection(DB::instance().filePath(), [&](QSqlDatabase& connection) {
            alone = everyRead(connection);
            const SoldLinesCaughtUp outer(connection);
            nested = outer.ok() ? everyRead(connection) : outer.error();
        })) {
        return QStringLiteral("no worker connection");
    }
    return alone == nested ? alone : QStringLiteral("inside another read:\n") + nested;
}

QList<QVariantMap> tableRows() {
    DB& db = DB::instance();
    QList<QVariantMap> rows = db.selectRows(QStringLiteral(
        "SELECT invoiceId, line, productId, typeof(quantity) AS qt, quantity, typeof(amount) AS "
        "at, amount, date FROM SoldLines ORDER BY invoiceId, line"));
    rows += db.selectRows(
        QStringLiteral("SELECT productId, units, lines FROM SoldProductTotals WHERE lines <> 0 "
                       "ORDER BY productId"));
    return rows;
}

}  // namespace

class SoldLineFoldTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sold_line_fold"))));
        for (qint64 product = 1; product <= 4; ++product) {
            QVERIFY(
                bfix::seedProduct(product, 100, 1000, 800, QStringLiteral("کالا %1").arg(product)));
        }
        QVERIFY(bfix::exec(
            QStringLiteral(
                "INSERT INTO StoreUsers (id, name, phone) VALUES (1, 'الف', '%1'), (2, 'ب', '%2')")
                .arg(kPhoneA, kPhoneB)));
    }
    void cleanup() {
        SoldLineFolder::instance().setEnabled(true);
        DB::instance().close();
    }

    void readsBeforeTheFoldEqualAFullBuild_data() {
        QTest::addColumn<QStringList>("burst");
        // Invoices 1 to 3 are stored and folded before each burst.
        QTest::newRow("new sales")
            << QStringList{sale(10, kPhoneA, R"([{"productId":1,"count":2,"basePrice":1000}])"),
                           sale(11, kPhoneB,
                                R"([{"productId":"2","count":"1.5","basePrice":2500},)"
                                R"({"productId":1,"count":0.29,"basePrice":100}])")};
        QTest::newRow("a waiting sale edited")
            << QStringList{sale(10, kPhoneA, R"([{"productId":1,"count":2,"basePrice":1000}])"),
                           edit(10, kPhoneB, R"([{"productId":3,"count":5,"basePrice":700}])")};
        QTest::newRow("a folded sale edited")
            << QStringList{edit(2, kPhoneA,
                                R"([{"productId":4,"count":1,"basePrice":900},)"
                                R"({"productId":1,"count":7,"basePrice":10}])")};
        QTest::newRow("a waiting sale removed") << QStringList{
            sale(10, kPhoneA, R"([{"productId":1,"count":2,"basePrice":1000}])"),
            sale(11, kPhoneA, R"([{"productId":2,"count":1,"basePrice":1000}])"), removal(10)};
        QTest::newRow("a folded sale removed, another edited twice") << QStringList{
            removal(1), edit(3, kPhoneA, R"([{"productId":2,"count":1,"basePrice":50}])"),
            edit(3, kPhoneB, R"([{"productId":4,"count":3,"basePrice":60}])")};
        QTest::newRow("lines as text, lines no read takes") << QStringList{
            sale(10, kPhoneA, "\"[{\\\"productId\\\":3,\\\"count\\\":1}]\""),
            sale(11, kPhoneB,
                 R"([{"productId":"x","count":1},{"count":2},{"productId":2.5,"count":1},)"
                 R"({"productId":" 2 ","count":"1.25","basePrice":"3"}])")};
    }

    void readsBeforeTheFoldEqualAFullBuild() {
        QFETCH(QStringList, burst);
        DB& db = DB::instance();
        SoldLineFolder::instance().setEnabled(false);
        QVERIFY(applyBurst(
            {sale(1, kPhoneA, R"([{"productId":1,"count":1,"basePrice":1000}])", "2025-01-05"),
             sale(2, kPhoneB,
                  R"([{"productId":2,"count":3,"basePrice":400},)"
                  R"({"productId":3,"count":1,"basePrice":90}])"),
             sale(3, kPhoneB, R"([{"productId":3,"count":2,"basePrice":90}])", "2025-03-01")}));
        QVERIFY(noted() > 0);
        const SoldLinesCaughtUp folded(db.database());
        QVERIFY2(folded.ok(), qPrintable(folded.error()));
        QCOMPARE(noted(), 0);

        QVERIFY(applyBurst(burst));
        QVERIFY(noted() > 0);
        // A worker reads through the views and leaves the notes to the writer.
        const QString onWorker = everyReadOnWorker();
        QVERIFY(noted() > 0);
        const QString onMain = everyRead(db.database());
        QCOMPARE(noted(), 0);
        const QList<QVariantMap> foldedRows = tableRows();

        QVERIFY(db.dropSoldLines());
        QVERIFY(db.createSoldLines());
        const QString built = everyRead(db.database());
        QVERIFY(!built.contains(QStringLiteral("failed")));
        QCOMPARE(onWorker, built);
        QCOMPARE(onMain, built);
        QCOMPARE(foldedRows, tableRows());
    }

    void notesAreFoldedOnceTheWritesPause() {
        DB& db = DB::instance();
        QStringList burst;
        for (int i = 0; i < 120; ++i) {
            burst << sale(100 + i, i % 2 ? kPhoneA : kPhoneB,
                          QStringLiteral(R"([{"productId":%1,"count":%2,"basePrice":300}])")
                              .arg(1 + i % 4)
                              .arg(1 + i % 3));
        }
        burst << removal(100)
              << edit(101, kPhoneA, R"([{"productId":4,"count":9,"basePrice":20}])");
        QVERIFY(applyBurst(burst));
        QVERIFY(SoldLineFolder::instance().waitUntilIdle(10000));
        QCOMPARE(noted(), 0);
        const QList<QVariantMap> folded = tableRows();
        QVERIFY(db.dropSoldLines());
        QVERIFY(db.createSoldLines());
        QCOMPARE(folded, tableRows());
    }

    // A writer on the UI thread that comes while the fold works through a backlog of thousands
    // of invoices waits at most for one batch of the largest size, never for the backlog: a
    // batch's statements give way to it, and no batch is larger than that. The bound is that
    // batch's own cost, timed here on the same machine and load, so a busy machine slows both
    // sides alike. Once the writers stop, everything is folded as a full build would make it. A
    // broadcast asks for the writers' turn; any other write of the store's connection (a sale
    // kept offline, a product edited) meets the batch's lock in SQLite.
    void aWriterDoesNotWaitForALongBatch_data() {
        QTest::addColumn<bool>("throughTheTurn");
        QTest::newRow("a broadcast, through the writers' turn") << true;
        QTest::newRow("a write of the store's connection") << false;
    }
    void aWriterDoesNotWaitForALongBatch() {
        QFETCH(bool, throughTheTurn);
        DB& db = DB::instance();
        SoldLineFolder::instance().setEnabled(false);
        QStringList lines;
        for (int line = 0; line < 80; ++line) {
            lines << QStringLiteral(R"({"productId":%1,"count":1,"basePrice":300})")
                         .arg(1 + line % 4);
        }
        const QString store =
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO StoreMainInvoices (id, seqId, off, phone, paymentItems, date, time, "
                "allOrders, debt, hasDebt, finalPrice, remindPrice) SELECT i, i, 0, '%1', '{}', "
                "'2025-02-01', '10:00', ?, 0, 0, 12000, 0 FROM n")
                .arg(kPhoneA);
        // An older store, folded (its sales without lines, to keep the set-up short); then a
        // day's backlog of sales of eighty lines each, noted: less than half the store, so the
        // fold takes it in batches of growing size (25, then the largest), each of them a writer
        // could wait for.
        constexpr int kNoted = 9'000;
        QVERIFY(db.exec(store, {1, 10'000, QStringLiteral("[]")}));
        QVERIFY(soldlinefold::foldOn(db.database(), 0, nullptr, nullptr));
        QVERIFY(
            db.exec(store, {10'001, 10'000 + kNoted, QLatin1Char('[') + lines.join(',') + ']'}));
        QCOMPARE(noted(), kNoted);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE WriterMarks (at INTEGER NOT NULL)")));
        // The set-up's log is copied back first: what is timed is the fold and the writers.
        QVERIFY(db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        // One batch of the largest size, folded and undone: what a writer may wait for.
        QElapsedTimer oneBatch;
        oneBatch.start();
        int calibrated = 0;
        QString error;
        bool batchFolded = false;
        QVERIFY(!db.transaction([&] {
            batchFolded =
                soldlinefold::foldOn(db.database(), SoldLineFolder::kMaxBatch, &calibrated, &error);
            return false;  // undone: the fold takes the whole backlog
        }));
        QVERIFY2(batchFolded, qPrintable(error));
        const auto batchCost = std::chrono::milliseconds(oneBatch.elapsed());
        QCOMPARE(calibrated, SoldLineFolder::kMaxBatch);
        QCOMPARE(noted(), kNoted);

        SoldLineFolder::instance().setEnabled(true);
        SoldLineFolder::instance().noteWrites(db.filePath());
        std::chrono::nanoseconds longestWait{0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
        while (std::chrono::steady_clock::now() < until) {
            const auto asked = std::chrono::steady_clock::now();
            if (throughTheTurn) {
                const std::unique_lock turn = SoldLineFolder::instance().writerTurn();
                longestWait = std::max(longestWait, std::chrono::steady_clock::now() - asked);
            } else {
                QVERIFY(db.exec(QStringLiteral("INSERT INTO WriterMarks (at) VALUES (1)")));
                longestWait = std::max(longestWait, std::chrono::steady_clock::now() - asked);
            }
            // A broadcast every 200 ms: room between them for the fold's small batches, also
            // on an instrumented build on a busy machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const int left = noted();
        QVERIFY2(left < kNoted, "the fold made no progress between the writers");
        // Besides the batch, its commit or the checkpointer's sync of the log (slow on a disk
        // other tests keep busy) may be waited for; the whole backlog takes many times longer.
        const auto bound = 3 * batchCost + std::chrono::milliseconds(250);
        QVERIFY2(longestWait < bound,
                 qPrintable(QStringLiteral("a writer waited %1 ms (one batch: %2 ms) with %3 "
                                           "notes left")
                                .arg(longestWait.count() / 1'000'000)
                                .arg(batchCost.count())
                                .arg(left)));

        QVERIFY(SoldLineFolder::instance().waitUntilIdle(60'000));
        QCOMPARE(noted(), 0);
        const QList<QVariantMap> folded = tableRows();
        QVERIFY(db.dropSoldLines());
        QVERIFY(db.createSoldLines());
        QCOMPARE(folded, tableRows());
    }

    // The fold's commits hold the writers' turn, so they must not copy the log back into the
    // file themselves (the store's checkpointer thread does that): SQLite's default has a commit
    // do it once the log passes a thousand pages, and a broadcast then waited for the copy and
    // its sync. Here no store connection is open (no checkpointer): the log is left long and
    // uncopied by another connection, and the file must not change while a sale is folded.
    void theFoldLeavesALongLogUncopied() {
        DB& db = DB::instance();
        SoldLineFolder::instance().setEnabled(false);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE Filler (b BLOB NOT NULL)")));
        const QString path = db.filePath();
        db.close();
        const QString name = QStringLiteral("sold_line_fold_long_log");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QVERIFY(dbrecords::registerSoldLineFunctions(other));
            QSqlQuery query(other);
            QVERIFY(query.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            QVERIFY(query.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                "INSERT INTO Filler (b) SELECT zeroblob(4000) FROM n")));
            const QString insertSale =
                QStringLiteral(
                    "INSERT INTO StoreMainInvoices (id, seqId, off, phone, paymentItems, date, "
                    "time, allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES (7, 7, 0, "
                    "'%1', '{}', '2025-02-01', '10:00', '%2', 0, 0, 600, 0)")
                    .arg(kPhoneA, QStringLiteral(R"([{"productId":1,"count":2,"basePrice":300}])"));
            QVERIFY(query.exec(insertSale));
            const auto fileBytes = [&path] {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
            const QByteArray before = fileBytes();
            QVERIFY(!before.isEmpty());

            SoldLineFolder::instance().setEnabled(true);
            SoldLineFolder::instance().noteWrites(path);
            QVERIFY(SoldLineFolder::instance().waitUntilIdle(10'000));
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM SoldLinesPending")) &&
                    query.next());
            QCOMPARE(query.value(0).toInt(), 0);
            QVERIFY2(fileBytes() == before, "the fold copied the log back into the file");
        }
        QSqlDatabase::removeDatabase(name);
    }

    void foldSwitchedOffMidwayStops() {
        QStringList burst;
        for (int i = 0; i < 2000; ++i) {
            burst << sale(
                1000 + i, kPhoneA,
                QStringLiteral(R"([{"productId":%1,"count":1,"basePrice":300}])").arg(1 + i % 4));
        }
        QVERIFY(applyBurst(burst));
        const int before = noted();
        // As the process ends: switched off while it works, the fold stops and stays stopped.
        QTRY_VERIFY_WITH_TIMEOUT(noted() < before, 10000);
        SoldLineFolder::instance().setEnabled(false);
        QVERIFY(SoldLineFolder::instance().waitUntilIdle(5000));
    }

    // A batch of a few hundred invoices or more is folded set-based (the lines' triggers set
    // aside, the product totals summed in bulk). It ends as a fold row by row would: the same
    // lines and totals, the triggers back as they were, also where some lines need SQL's reading,
    // invoices were edited or removed after an earlier fold, or a total leaves 64 bits (folded
    // row by row then; a full build refuses such a total, so only the lines are compared there).
    void aLargeBatchEndsAsARowByRowFold_data() {
        QTest::addColumn<QStringList>("burst");
        QTest::addColumn<bool>("totalsToo");
        QTest::newRow("plain lines") << QStringList{} << true;
        QTest::newRow("lines as text, lines no read takes, folded sales edited and removed")
            << QStringList{sale(10, kPhoneA, "\"[{\\\"productId\\\":3,\\\"count\\\":1}]\""),
                           sale(11, kPhoneB,
                                R"([{"productId":"x","count":1},{"count":2},)"
                                R"({"productId":" 2 ","count":"1.25","basePrice":"3"}])"),
                           edit(100, kPhoneB, R"([{"productId":4,"count":2.5,"basePrice":70}])"),
                           removal(101)}
            << true;
        QTest::newRow("a total past 64 bits")
            << QStringList{sale(12, kPhoneA,
                                R"([{"productId":1,"count":5000000000000000000,"basePrice":1},)"
                                R"({"productId":1,"count":5000000000000000000,"basePrice":1}])")}
            << false;
    }
    void aLargeBatchEndsAsARowByRowFold() {
        QFETCH(QStringList, burst);
        QFETCH(bool, totalsToo);
        if (totalsToo) {
            QTest::failOnWarning(QRegularExpression(QStringLiteral("row by row")));
        }
        DB& db = DB::instance();
        SoldLineFolder::instance().setEnabled(false);
        QStringList sales;
        for (int i = 0; i < 400; ++i) {
            sales << sale(100 + i, i % 2 ? kPhoneA : kPhoneB,
                          QStringLiteral(R"([{"productId":%1,"count":%2,"basePrice":300},)"
                                         R"({"productId":%3,"count":1,"basePrice":45}])")
                              .arg(1 + i % 4)
                              .arg(1 + i % 3)
                              .arg(4 - i % 3));
        }
        QVERIFY(applyBurst(sales));
        int folded = 0;
        QString error;
        QVERIFY2(soldlinefold::foldOn(db.database(), 50, &folded, &error), qPrintable(error));
        QCOMPARE(folded, 50);
        QVERIFY(applyBurst(burst));
        const int backlog = noted();
        QVERIFY(backlog >= 350);
        QVERIFY2(soldlinefold::foldOn(db.database(), 0, &folded, &error), qPrintable(error));
        QCOMPARE(folded, backlog);
        QCOMPARE(noted(), 0);
        QVERIFY(db.soldLinesCurrent());
        const QList<QVariantMap> setBased = tableRows();
        const qsizetype lines =
            db.selectValue(QStringLiteral("SELECT COUNT(*) FROM SoldLines")).toLongLong();

        // The same invoices noted again and folded in batches too small for the set-based way.
        QVERIFY(
            bfix::exec(QStringLiteral("INSERT OR IGNORE INTO SoldLinesPending (invoiceId) "
                                      "SELECT id FROM StoreMainInvoices")));
        do {
            QVERIFY2(soldlinefold::foldOn(db.database(), 25, &folded, &error), qPrintable(error));
        } while (folded == 25);
        const QList<QVariantMap> rowByRow = tableRows();
        if (totalsToo) {
            QCOMPARE(setBased, rowByRow);
            QVERIFY(db.dropSoldLines());
            QVERIFY(db.createSoldLines());
            QCOMPARE(setBased, tableRows());
        } else {
            QCOMPARE(setBased.mid(0, lines), rowByRow.mid(0, lines));
        }
        // Every invoice noted and folded in one batch: the table emptied at once, then refilled.
        QVERIFY(
            bfix::exec(QStringLiteral("INSERT OR IGNORE INTO SoldLinesPending (invoiceId) "
                                      "SELECT id FROM StoreMainInvoices")));
        QVERIFY2(soldlinefold::foldOn(db.database(), 0, &folded, &error), qPrintable(error));
        QVERIFY(db.soldLinesCurrent());
        QCOMPARE(tableRows().mid(0, lines), rowByRow.mid(0, lines));
        if (totalsToo) {
            QCOMPARE(tableRows(), rowByRow);
        }
        // The lines' triggers still keep the totals: a sale written now counts.
        QVERIFY(applyBurst({sale(9000, kPhoneA, R"([{"productId":2,"count":7,"basePrice":1}])")}));
        const qint64 before =
            db.selectValue(
                  QStringLiteral("SELECT lines FROM SoldProductTotals WHERE productId = 2"))
                .toLongLong();
        QVERIFY2(soldlinefold::foldOn(db.database(), 0, &folded, &error), qPrintable(error));
        QCOMPARE(db.selectValue(
                       QStringLiteral("SELECT lines FROM SoldProductTotals WHERE productId = 2"))
                     .toLongLong(),
                 before + 1);
    }

    // A fold's batch holds the turn while it waits for the store's write lock. A writer inside a
    // transaction of the store's connection holds that lock: waiting for the turn there would
    // stall both until the fold's wait ran out, so the turn is not waited for there. Anywhere
    // else it is, also on another thread while that connection is inside a transaction.
    void turnInsideATransactionIsNotWaitedFor_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<bool>("waits");
        QTest::newRow("in a transaction") << true << false << false;
        QTest::newRow("outside a transaction") << false << false << true;
        QTest::newRow("on a worker during a transaction") << true << true << true;
    }
    void turnInsideATransactionIsNotWaitedFor() {
        QFETCH(bool, inTransaction);
        QFETCH(bool, onWorker);
        QFETCH(bool, waits);
        constexpr auto kHeld = std::chrono::milliseconds(500);
        std::atomic<bool> held{false};
        std::thread batch([&held, kHeld] {
            const std::unique_lock turn = SoldLineFolder::instance().writerTurn();
            held = true;
            std::this_thread::sleep_for(kHeld);
        });
        while (!held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool owned = false;
        qint64 waitedMs = -1;
        const auto takeTurn = [&] {
            QElapsedTimer waited;
            waited.start();
            const std::unique_lock turn = SoldLineFolder::instance().writerTurn();
            waitedMs = waited.elapsed();
            owned = turn.owns_lock();
        };
        const auto takeTurnWhere = [&] {
            if (onWorker) {
                std::thread(takeTurn).join();
            } else {
                takeTurn();
            }
        };
        if (inTransaction) {
            QVERIFY(DB::instance().transaction([&] {
                takeTurnWhere();
                return true;
            }));
        } else {
            takeTurnWhere();
        }
        batch.join();
        QCOMPARE(owned, waits);
        if (!waits) {
            QVERIFY2(waitedMs < kHeld.count() / 2,
                     qPrintable(QStringLiteral("waited %1 ms").arg(waitedMs)));
        }
    }
};

QTEST_GUILESS_MAIN(SoldLineFoldTest)
#include "sold_line_fold_test.moc"
