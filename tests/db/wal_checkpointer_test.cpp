#include "db/db.h"
#include "db/wal_checkpointer.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A page of the log and its frame header.
constexpr qint64 kFrameBytes = 4096 + 24;
// Small bounds, so that a few megabytes of writes cross them many times.
constexpr int kBackgroundFrames = 60;
constexpr int kWriterFrames = 600;
// Rows of nearly a page each: a commit of them adds about as many pages to the log.
constexpr int kRowsPerCommit = 20;
const QString kBody(1900, QChar(0x0645));  // 3,800 bytes of UTF-8

bool commitRows(QSqlDatabase& connection, const QString& table = QStringLiteral("T")) {
    if (!connection.transaction()) {
        return false;
    }
    QSqlQuery insert(connection);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (body) VALUES (?)").arg(table))) {
        return false;
    }
    for (int row = 0; row < kRowsPerCommit; ++row) {
        insert.bindValue(0, kBody);
        if (!insert.exec()) {
            return false;
        }
    }
    return connection.commit();
}

// `rows` rows of nearly a page each in one transaction, as a one-time build writes.
bool commitManyRows(QSqlDatabase& connection, int rows) {
    QSqlQuery insert(connection);
    if (!insert.prepare(
            QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                           "FROM n WHERE x < ?) INSERT INTO T (body) SELECT ? FROM n"))) {
        return false;
    }
    insert.bindValue(0, rows);
    insert.bindValue(1, kBody);
    return insert.exec();
}

qint64 rowCount(QSqlDatabase& connection) {
    QSqlQuery count(connection);
    return count.exec(QStringLiteral("SELECT COUNT(*) FROM T")) && count.next()
               ? count.value(0).toLongLong()
               : -1;
}

}  // namespace

// The log's pages are copied back on a thread of the checkpointer's own; the writer only does it
// when writes never pause, and nothing written is lost whenever the connection closes.
class WalCheckpointerTest : public QObject {
    Q_OBJECT

    QString _path;
    QSqlDatabase _connection;

    qint64 logFrames() const {
        return QFileInfo(_path + QStringLiteral("-wal")).size() / kFrameBytes;
    }

    // The salts of the log's header: new ones each time the log starts again from its beginning.
    QByteArray logSalts() const {
        QFile log(_path + QStringLiteral("-wal"));
        return log.open(QIODevice::ReadOnly) && log.seek(16) ? log.read(8) : QByteArray();
    }

private slots:
    void init() {
        _path = QDir(testenv::freshDir(QStringLiteral("wal_checkpointer"))).filePath("t.db");
        _connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "wal_checkpointer");
        _connection.setDatabaseName(_path);
        QVERIFY(_connection.open());
        QSqlQuery setUp(_connection);
        for (const char* statement :
             {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL",
              "CREATE TABLE T (id INTEGER PRIMARY KEY, body TEXT NOT NULL)"}) {
            QVERIFY2(setUp.exec(QString::fromLatin1(statement)),
                     qPrintable(setUp.lastError().text()));
        }
    }
    void cleanup() {
        _connection.close();
        _connection = QSqlDatabase();
        QSqlDatabase::removeDatabase("wal_checkpointer");
    }

    // Writes in bursts with pauses between them, as a store's broadcasts come: the thread copies
    // each burst, the log starts again from its beginning and the writer never checkpoints.
    void pausesLetTheThreadKeepTheLogShort() {
        WalCheckpointer checkpointer(kBackgroundFrames, kWriterFrames);
        QVERIFY(checkpointer.start(_connection, _path));
        constexpr int kBursts = 30;
        constexpr int kCommitsPerBurst = 4;  // some 85 pages, past the thread's bound
        for (int burst = 0; burst < kBursts; ++burst) {
            for (int commit = 0; commit < kCommitsPerBurst; ++commit) {
                QVERIFY(commitRows(_connection));
            }
            QTRY_VERIFY_WITH_TIMEOUT(checkpointer.isCaughtUp(), 20000);
        }
        QCOMPARE(checkpointer.writerCheckpoints(), 0);
        QVERIFY(checkpointer.backgroundCheckpoints() >= kBursts / 3);
        // About 2,600 pages were written; the log never held more than a few bursts of them.
        QVERIFY2(logFrames() < 4 * kBackgroundFrames, qPrintable(QString::number(logFrames())));
        QCOMPARE(rowCount(_connection), qint64(kBursts * kCommitsPerBurst * kRowsPerCommit));
        checkpointer.stop();
    }

    // With no pause the thread never copies the whole log, so it could only grow: past its
    // bound the writer copies the rest itself (once a checkpoint of the thread that may still be
    // running has ended), and the log starts again from its beginning.
    void aStreamWithoutPausesIsBoundedByTheWriter() {
        WalCheckpointer checkpointer(kBackgroundFrames, kWriterFrames);
        QVERIFY(checkpointer.start(_connection, _path));
        // Far more than any one checkpoint of the thread can take, even on a busy machine.
        constexpr int kMostCommits = 2000;
        int commits = 0;
        while (checkpointer.writerCheckpoints() == 0 && commits < kMostCommits) {
            QVERIFY(commitRows(_connection));
            ++commits;
        }
        QVERIFY2(checkpointer.writerCheckpoints() >= 1, "the writer never checkpointed");
        for (int more = 0; more < 10; ++more) {
            QVERIFY(commitRows(_connection));
        }
        checkpointer.stop();
        // The live log: only what came after the writer's checkpoint.
        QSqlQuery log(_connection);
        QVERIFY(log.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) && log.next());
        QVERIFY2(log.value(1).toInt() < kWriterFrames, qPrintable(log.value(1).toString()));
        QCOMPARE(rowCount(_connection), qint64(commits + 10) * kRowsPerCommit);
    }

    // A backlog of sales applied back to back (some ten pages of log each) never lets the thread
    // copy the whole log; the writer must not take over a checkpoint while the backlog lasts, as
    // its sync would hold the UI thread for a tenth of a second.
    void aBacklogOfSalesIsLeftToTheThread_data() {
        QTest::addColumn<int>("sales");
        QTest::newRow("1,500 sales") << 1500;
        QTest::newRow("5,000 sales") << 5000;
    }
    void aBacklogOfSalesIsLeftToTheThread() {
        QFETCH(int, sales);
        WalCheckpointer checkpointer;
        QVERIFY(checkpointer.start(_connection, _path));
        constexpr int kPagesPerSale = 10;
        const int commits = sales * kPagesPerSale / kRowsPerCommit;
        for (int commit = 0; commit < commits; ++commit) {
            QVERIFY(commitRows(_connection));
        }
        QCOMPARE(checkpointer.writerCheckpoints(), 0);
        // Once the writes pause the thread copies the rest, and the next write starts the log
        // again from its beginning.
        QTRY_VERIFY_WITH_TIMEOUT(checkpointer.isCaughtUp(), 60000);
        QVERIFY(commitRows(_connection));
        QCOMPARE(checkpointer.writerCheckpoints(), 0);
        checkpointer.stop();
        QSqlQuery log(_connection);
        QVERIFY(log.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) && log.next());
        QVERIFY2(log.value(1).toInt() <= 2 * kRowsPerCommit, qPrintable(log.value(1).toString()));
        QCOMPARE(rowCount(_connection), qint64(commits + 1) * kRowsPerCommit);
    }

    // Once the writes pause and the whole log is copied, the thread starts the log again from its
    // beginning itself. The write that did it before synced the log's new header to the disk
    // first: on the UI thread, a few milliseconds (tens on a busy disk) for the first broadcast
    // after every pause, which at a store's pace is nearly every one.
    void aPauseStartsTheLogAgainOnTheThread() {
        WalCheckpointer checkpointer(kBackgroundFrames, kWriterFrames);
        QVERIFY(checkpointer.start(_connection, _path));
        for (int burst = 0; burst < 3; ++burst) {
            for (int commit = 0; commit < 4; ++commit) {
                QVERIFY(commitRows(_connection));
            }
            const QByteArray salts = logSalts();
            QCOMPARE(salts.size(), 8);
            QTRY_VERIFY_WITH_TIMEOUT(checkpointer.isCaughtUp(), 20000);
            // No write came since: the new header is the thread's.
            QVERIFY(logSalts() != salts);
        }
        QCOMPARE(checkpointer.writerCheckpoints(), 0);
        checkpointer.stop();
        QCOMPARE(rowCount(_connection), qint64(3 * 4 * kRowsPerCommit));
    }

    // Under a steady stream (a sale every few milliseconds) the thread leaves starting the log
    // again to the next write: its own write would hold the writers' turn through a sync, and a
    // sale that came meanwhile waited for it. Only a pause of the quiet time is the thread's.
    // A gap of the stream longer than that (a busy machine) is not judged.
    void aSteadyStreamLeavesTheRestartToTheWriter() {
        WalCheckpointer checkpointer(kBackgroundFrames, kWriterFrames);
        QVERIFY(checkpointer.start(_connection, _path));
        constexpr int kCommits = 80;
        int judgedGaps = 0;
        for (int commit = 0; commit < kCommits; ++commit) {
            QElapsedTimer sinceCommitBegan;
            sinceCommitBegan.start();
            QVERIFY(commitRows(_connection));
            const QByteArray afterCommit = logSalts();
            QTest::qSleep(10);
            const QByteArray beforeNext = logSalts();
            if (sinceCommitBegan.elapsed() < WalCheckpointer::kQuietTime.count()) {
                ++judgedGaps;
                QVERIFY2(beforeNext == afterCommit,
                         qPrintable(QStringLiteral("the thread started the log again %1 ms "
                                                   "after a commit began")
                                        .arg(sinceCommitBegan.elapsed())));
            }
        }
        QVERIFY2(checkpointer.backgroundCheckpoints() >= kCommits / 10,
                 qPrintable(QString::number(checkpointer.backgroundCheckpoints())));
        checkpointer.stop();
        QCOMPARE(rowCount(_connection), qint64(kCommits * kRowsPerCommit));
        if (judgedGaps < kCommits / 4) {
            QSKIP("the machine was too busy for gaps shorter than the quiet time");
        }
    }

    // The copies grow the database file by whole chunks, not page by page: each change of its
    // size is more for the next sync to write.
    void copiesGrowTheFileByWholeChunks() {
        WalCheckpointer checkpointer(kBackgroundFrames, kWriterFrames);
        QVERIFY(checkpointer.start(_connection, _path));
        for (int burst = 0; burst < 3; ++burst) {
            for (int commit = 0; commit < 4; ++commit) {
                QVERIFY(commitRows(_connection));
            }
            QTRY_VERIFY_WITH_TIMEOUT(checkpointer.isCaughtUp(), 20000);
            const qint64 size = QFileInfo(_path).size();
            QVERIFY2(size > 0 && size % WalCheckpointer::kFileChunkBytes == 0,
                     qPrintable(QString::number(size)));
        }
        checkpointer.stop();
        QCOMPARE(rowCount(_connection), qint64(3 * 4 * kRowsPerCommit));
    }

    // A large write (the one-time build of the sold lines: hundreds of megabytes of log) leaves
    // a log file that SQLite reuses from its start but never shrinks while the program runs.
    // Once the log has been copied and starts again, its file is cut back to a bounded size.
    void theLogFileShrinksAfterALargeWrite() {
        cleanup();
        const QString folder = testenv::freshDir(QStringLiteral("wal_checkpointer_large"));
        DB& db = DB::instance();
        QVERIFY(db.open(folder));
        QVERIFY(db.exec("CREATE TABLE T (id INTEGER PRIMARY KEY, body TEXT)"));
        constexpr qint64 kMostLogBytes = 64 * 1024 * 1024;
        const QString log = db.filePath() + QStringLiteral("-wal");
        QSqlDatabase connection = db.database();
        const int rows = int(kMostLogBytes * 3 / 2 / kFrameBytes);
        QVERIFY(commitManyRows(connection, rows));
        QVERIFY2(QFileInfo(log).size() > kMostLogBytes,
                 qPrintable(QString::number(QFileInfo(log).size())));
        // A sale now and then, as a store goes on after the build.
        int sales = 0;
        const auto sellAndMeasure = [&] {
            ++sales;
            return commitRows(connection) && QFileInfo(log).size() <= kMostLogBytes;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(sellAndMeasure(),
                                  qPrintable(QString::number(QFileInfo(log).size())), 30000);
        QCOMPARE(db.selectValue("SELECT COUNT(*) FROM T").toLongLong(),
                 qint64(rows) + qint64(sales) * kRowsPerCommit);
        connection = QSqlDatabase();
        db.close();
        init();
    }

    // A write past the writer's bound with nothing after it (a store replaced by a download):
    // the writer copies it back itself, and once the writes pause the thread cuts the file,
    // though no write comes to start the log again: a step at a time (each step holds the
    // writers' turn), until it is back to its size.
    void aLargeWriteWithNothingAfterIsCutAtThePause() {
        WalCheckpointer checkpointer(kBackgroundFrames, kWriterFrames);
        QVERIFY(checkpointer.start(_connection, _path));
        const QString log = _path + QStringLiteral("-wal");
        const int rows =
            int((WalCheckpointer::kLogFileBytes + 3 * WalCheckpointer::kLogCutBytes) / kFrameBytes);
        QVERIFY(commitManyRows(_connection, rows));
        QVERIFY(checkpointer.writerCheckpoints() >= 1);
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(log).size() <= WalCheckpointer::kLogFileBytes,
                                  qPrintable(QString::number(QFileInfo(log).size())), 30000);
        checkpointer.stop();
        QCOMPARE(rowCount(_connection), qint64(rows));
    }

    // The program's own database: closed while its thread may be copying, opened again, twice
    // over; every row is there and the file is sound.
    void closingWhileItCopiesLosesNothing() {
        cleanup();
        const QString folder = testenv::freshDir(QStringLiteral("wal_checkpointer_db"));
        DB& db = DB::instance();
        qint64 written = 0;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(db.open(folder));
            QVERIFY(db.exec("CREATE TABLE IF NOT EXISTS T (id INTEGER PRIMARY KEY, body TEXT)"));
            {
                QSqlDatabase connection = db.database();
                // Past the thread's bound of the program (1,000 pages), then closed at once.
                for (int commit = 0; commit < 60; ++commit) {
                    QVERIFY(commitRows(connection));
                }
            }
            written += 60 * kRowsPerCommit;
            db.close();
        }
        QVERIFY(db.open(folder));
        QCOMPARE(db.selectValue("SELECT COUNT(*) FROM T").toLongLong(), written);
        QCOMPARE(db.selectValue("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        db.close();
        init();
    }
};

QTEST_GUILESS_MAIN(WalCheckpointerTest)
#include "wal_checkpointer_test.moc"
