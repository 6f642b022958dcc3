#include "db/account_store.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

// The clearing of a store that signs out, at the scale of a real store: no byte of its rows stays
// in the database file or its log, and a worker's read in flight does not hold it.
namespace {

// A customer's phone written into many kinds of rows of the store.
const QByteArray kMarker = "09359876543";

// Every place the marker's bytes sit in the file at `path` (none when the file is absent).
qsizetype occurrencesIn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray bytes = file.readAll();
    qsizetype count = 0;
    for (qsizetype at = bytes.indexOf(kMarker); at >= 0; at = bytes.indexOf(kMarker, at + 1)) {
        ++count;
    }
    return count;
}

// A store of `invoices` sales to the marked customer, each with a few lines, beside the
// customer, an expense and the counter's own note of the customer.
bool fillStore(DB& db, int invoices) {
    userModel account;
    account.id = 7;
    account.userName = QStringLiteral("09120000001");
    account.userCode = QStringLiteral("c0de");
    account.name = QStringLiteral("کافه نارنج");
    if (!AccountStore(db).insertUser(account)) {
        return false;
    }
    const QString phone = QString::fromLatin1(kMarker);
    return db.transaction([&] {
        if (CustomerStore(db).addSaleCustomer(phone, QStringLiteral("مریم کاظمی"),
                                              QStringLiteral("خیابان ") + phone,
                                              5000) != WriteResult::Written ||
            !db.exec(QStringLiteral("INSERT INTO Expenses (name, price, date) VALUES (?, 1000, "
                                    "'2025-03-07')"),
                     {QStringLiteral("تسویه با ") + phone})) {
            return false;
        }
        // One statement for the many: a loop of bound inserts takes minutes at this size.
        return db.exec(
            QStringLiteral(
                "WITH RECURSIVE p(last, phone) AS (SELECT ?, ?), "
                "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n, p WHERE i < p.last) "
                "INSERT INTO StoreMainInvoices (id, off, phone, creator, paymentItems, date, "
                "time, allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered) "
                "SELECT i, 0, p.phone, p.phone, '[]', '2025-03-07', '10:00', "
                "'[{\"productId\":\"' || (i % 50) || '\",\"name\":\"کیک شکلاتی ' || "
                "p.phone || '\",\"count\":\"1\",\"basePrice\":\"150000\",\"note\":\"' || "
                "hex(randomblob(60)) || '\"}]', 0, 0, 150000, 0, 1 FROM n, p"),
            {invoices, phone});
    });
}

}  // namespace

class StoreClearingTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DB::instance().close(); }

    // Cleared as a sign-out clears it, the file and its log keep no copy of the marked phone,
    // whatever the store's size: the file is rebuilt, cut right after its last page (not at the
    // end of its 4 MB growth chunk), and the log emptied.
    void noByteOfTheLeftStoreStays_data() {
        QTest::addColumn<int>("invoices");
        QTest::newRow("demo-sized store") << 200;
        QTest::newRow("store of tens of MB") << 60000;
    }
    void noByteOfTheLeftStoreStays() {
        QFETCH(int, invoices);
        DB& db = DB::instance();
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("store-clearing"))));
        QVERIFY(fillStore(db, invoices));
        const QString file = db.filePath();
        const QString log = file + QStringLiteral("-wal");
        QVERIFY(occurrencesIn(file) + occurrencesIn(log) > invoices);
        QVERIFY(QFileInfo(file).size() + QFileInfo(log).size() > qint64(invoices) * 300);

        QVERIFY(AccountStore(db).clearDatabase());

        const qint64 pages = db.selectValue(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 pageBytes = db.selectValue(QStringLiteral("PRAGMA page_size")).toLongLong();
        QCOMPARE(occurrencesIn(file), 0);
        QCOMPARE(occurrencesIn(log), 0);
        QCOMPARE(QFileInfo(file).size(), pages * pageBytes);
        QVERIFY(!QFileInfo::exists(log) || QFileInfo(log).size() == 0);
        // The store goes on as before: the next store's rows are written and read.
        QVERIFY(AccountStore(db).insertUser(userModel{}));
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO Expenses (name, price, date) VALUES ('نان', "
                                   "5, '2025-03-08')")));
        QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Expenses")).toInt(), 1);
    }

    // A worker reading the store row by row (a page's figures) when the sign-out comes: the
    // clearing stops the read at its next row rather than wait for its end, and still empties
    // the log. Before, the clearing waited for the whole read and only then went on.
    void aReadInFlightIsStoppedNotWaitedFor() {
        DB& db = DB::instance();
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("store-clearing-read"))));
        constexpr int kRows = 3000;  // at 1 ms a row, three seconds if left to run
        QVERIFY(fillStore(db, kRows));
        std::atomic<int> rowsRead{0};
        std::atomic<bool> ended{false};
        std::atomic<bool> endedBeforeClearingReturned{false};
        std::atomic<bool> clearingReturned{false};
        QString readError;
        std::thread reader([&] {
            DB::withWorkerConnection(db.filePath(), [&](QSqlDatabase& connection) {
                QSqlQuery query(connection);
                query.setForwardOnly(true);
                if (!query.exec(QStringLiteral("SELECT id, allOrders FROM StoreMainInvoices"))) {
                    readError = query.lastError().text();
                    return;
                }
                while (query.next()) {
                    ++rowsRead;
                    QThread::msleep(1);
                }
                readError = query.lastError().text();
            });
            endedBeforeClearingReturned = !clearingReturned.load();
            ended = true;
        });
        QTRY_VERIFY(rowsRead.load() > 0);

        const bool cleared = AccountStore(db).clearDatabase();
        clearingReturned = true;
        reader.join();
        QVERIFY(cleared);
        QVERIFY(ended.load());
        QVERIFY2(endedBeforeClearingReturned.load(), "the read outlived the clearing");
        QVERIFY2(rowsRead.load() < kRows,
                 qPrintable(QStringLiteral("the clearing waited for all %1 rows").arg(kRows)));
        QVERIFY2(!readError.isEmpty(), "the stopped read must not pass for a whole one");
        const QString log = db.filePath() + QStringLiteral("-wal");
        QVERIFY(!QFileInfo::exists(log) || QFileInfo(log).size() == 0);
        QCOMPARE(occurrencesIn(db.filePath()), 0);

        // Once the clearing is over, worker reads run again.
        bool readAgain = false;
        QVERIFY(DB::withWorkerConnection(db.filePath(), [&](QSqlDatabase& connection) {
            QSqlQuery query(connection);
            readAgain = query.exec(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")) &&
                        query.next() && query.value(0).toInt() == 0;
        }));
        QVERIFY(readAgain);
    }
};

QTEST_GUILESS_MAIN(StoreClearingTest)
#include "store_clearing_test.moc"
