#include "db/db.h"
#include "db/sold_line_fold.h"
#include "db/sold_line_reads.h"
#include "db/sqlite_api.h"
#include "support/test_env.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QtTest>

#include <functional>

// Other connections write to the store's file at any moment: the checkpointer starting its log
// again, the sold lines' fold on a worker, a worker's one-time build. A transaction of the
// store's connection that reads before it writes without having taken the write lock fails at
// its first write with "database is locked" when one of them committed since its read (SQLite
// cannot wait that out: its snapshot is already stale). Every path of the store's connection
// that reads and then writes in one transaction must therefore begin with the write lock.

namespace {

// Another connection to the store's file that commits a row just before each statement the
// store's connection starts, whenever the write lock is free (it never waits for it).
class CommitsBetweenStatements {
public:
    using Callback = int (*)(unsigned type, void* self, void* statement, void* sql);
    using Trace = int (*)(void* db, unsigned mask, Callback callback, void* self);
    static constexpr unsigned kTraceStatement = 0x01;  // SQLITE_TRACE_STMT

    CommitsBetweenStatements(QSqlDatabase store, const QString& path)
        : _store(SqliteApi::handle(store)),
          _trace(reinterpret_cast<Trace>(SqliteApi::symbol("sqlite3_trace_v2"))) {
        _other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        _other.setDatabaseName(path);
        _other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (_store != nullptr && _trace != nullptr && _other.open()) {
            _handle = SqliteApi::handle(_other);
            _trace(_store, kTraceStatement, &onStatement, this);
        }
    }
    ~CommitsBetweenStatements() {
        if (_handle != nullptr) {
            _trace(_store, 0, nullptr, nullptr);
        }
        _other.close();
        _other = QSqlDatabase();
        QSqlDatabase::removeDatabase(kName);
    }
    CommitsBetweenStatements(const CommitsBetweenStatements&) = delete;
    CommitsBetweenStatements& operator=(const CommitsBetweenStatements&) = delete;

    bool isReady() const { return _handle != nullptr; }
    int commits() const { return _commits; }

private:
    static inline const QString kName = QStringLiteral("second-writer");

    static int onStatement(unsigned, void* self, void*, void*) {
        auto* writer = static_cast<CommitsBetweenStatements*>(self);
        if (SqliteApi::get()->exec(writer->_handle, "INSERT INTO Elsewhere DEFAULT VALUES", nullptr,
                                   nullptr, nullptr) == SqliteApi::kOk) {
            ++writer->_commits;
        }
        return 0;
    }

    void* _store = nullptr;
    Trace _trace = nullptr;
    QSqlDatabase _other;
    void* _handle = nullptr;
    int _commits = 0;
};

// Sales stored with their sold lines left to the fold (as a burst of broadcasts leaves them).
bool storeSales(int count) {
    return DB::instance().exec(
        QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
            "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, allOrders, "
            "debt, hasDebt, finalPrice, remindPrice) SELECT x, 0, '', '[]', '2025-02-01', "
            "'10:00', '[{\"productId\":' || (1 + x % 3) || ',\"count\":2,\"basePrice\":500}]', 0, "
            "0, 1000, 0 FROM n"),
        {count});
}

int noted() {
    return DB::instance()
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM SoldLinesPending"))
        .toInt();
}

struct Path {
    const char* name;
    std::function<bool()> setUp;
    // The read then the writes, on the store's connection; empty when it succeeded, else why not.
    std::function<QString()> run;
    // What the path wrote, checked afterwards.
    std::function<bool()> done;
};

QString failure(bool ok) {
    return ok ? QString() : DB::instance().lastError();
}

const QList<Path>& paths() {
    static const QList<Path> table = {
        {"a read of the sold lines folds the sales noted since", [] { return storeSales(5); },
         [] {
             const auto read = soldlinereads::readProductsSalesCount(DB::instance().database());
             return read.ok ? QString() : read.error;
         },
         [] { return noted() == 0; }},
        {"a backlog folded in one set-based batch", [] { return storeSales(400); },
         [] {
             QString error;
             int folded = 0;
             return soldlinefold::foldOn(DB::instance().database(), 0, &folded, &error) &&
                            folded == 400
                        ? QString()
                        : error;
         },
         [] { return noted() == 0; }},
        {"a transaction that reads before it writes", [] { return storeSales(5); },
         [] {
             DB& db = DB::instance();
             return failure(db.transaction([&] {
                 const QVariant last =
                     db.selectValue(QStringLiteral("SELECT MAX(id) FROM StoreMainInvoices"));
                 return db.exec(QStringLiteral("UPDATE StoreMainInvoices SET off = 10 WHERE id "
                                               "= ?"),
                                {last});
             }));
         },
         [] {
             return DB::instance()
                        .selectValue(
                            QStringLiteral("SELECT off FROM StoreMainInvoices WHERE id = 5"))
                        .toInt() == 10;
         }},
    };
    return table;
}

}  // namespace

class SecondWriterTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Only the path under test folds the noted sales.
        SoldLineFolder::instance().setEnabled(false);
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("second_writer"))));
        QVERIFY(
            DB::instance().exec(QStringLiteral("CREATE TABLE Elsewhere (id INTEGER PRIMARY KEY)")));
    }
    void cleanup() {
        DB::instance().close();
        SoldLineFolder::instance().setEnabled(true);
    }

    void aCommitElsewhereBetweenReadAndWriteIsWaitedFor_data() {
        QTest::addColumn<int>("path");
        for (int i = 0; i < paths().size(); ++i) {
            QTest::newRow(paths()[i].name) << i;
        }
    }
    void aCommitElsewhereBetweenReadAndWriteIsWaitedFor() {
        QFETCH(int, path);
        const Path& under = paths()[path];
        QVERIFY(under.setUp());
        QString error;
        int commits = 0;
        {
            CommitsBetweenStatements other(DB::instance().database(), DB::instance().filePath());
            QVERIFY(other.isReady());
            error = under.run();
            commits = other.commits();
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The other connection did write meanwhile, before the path took the lock.
        QVERIFY(commits > 0);
        QVERIFY(under.done());
    }
};

QTEST_GUILESS_MAIN(SecondWriterTest)
#include "second_writer_test.moc"
