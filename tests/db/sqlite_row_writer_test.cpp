/*
 * Inserts the same values through QSqlQuery and through SqliteRowWriter and compares what SQLite
 * then holds, type included. Each value of the data table goes into two tables of the same shape,
 * one per path, and the two are read back by one query. A second test follows one writer past a
 * refused row, then a writer whose statement names no existing table. The tests share the DB
 * singleton, which is opened before and closed after each of them.
 */
#include "db/db.h"
#include "db/sqlite_row_writer.h"
#include "support/test_env.h"

#include <QSqlQuery>
#include <QtTest>

#include <limits>

// The bulk writer must store exactly what QSqlQuery stores for the same values: the first
// download moved from one to the other, and the readers rely on the stored types.
class SqliteRowWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row too, so the plain CREATE TABLE statements need a
    // database without those tables every time.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("row_writer")))); }
    void cleanup() { DB::instance().close(); }

    void storesWhatQSqlQueryStores_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("persian text") << QVariant(QStringLiteral("چای سبز ‌ ۱۲"));
        QTest::newRow("digits as text") << QVariant(QStringLiteral("0012"));
        QTest::newRow("int") << QVariant(-7);
        // 2^53 + 1: a trip through a double would turn it into 9007199254740992.
        QTest::newRow("long long") << QVariant(qint64(9'007'199'254'740'993));
        QTest::newRow("min long long") << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("double") << QVariant(12.5);
        QTest::newRow("whole double") << QVariant(50.0);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        // Above the largest 32-bit signed int, 2,147,483,647, so a narrowing to int would show.
        QTest::newRow("unsigned") << QVariant(uint(4'000'000'000u));
        QTest::newRow("date") << QVariant(QDate(2025, 3, 7));
    }
    void storesWhatQSqlQueryStores() {
        QFETCH(QVariant, value);
        DB& db = DB::instance();
        // Column v has no declared type, so SQLite converts nothing on insert: '0012' stays text
        // and 50.0 stays real.
        QVERIFY(db.exec("CREATE TABLE ByQuery (n INTEGER, v)"));
        QVERIFY(db.exec("CREATE TABLE ByWriter (n INTEGER, v)"));

        QSqlQuery query(db.database());
        QVERIFY(query.prepare("INSERT INTO ByQuery (n, v) VALUES (?, ?)"));
        query.bindValue(0, 1);
        query.bindValue(1, value);
        QVERIFY(query.exec());

        SqliteRowWriter writer(db.database(), "INSERT INTO ByWriter (n, v) VALUES (?, ?)");
        QVERIFY(writer.isReady());
        QVERIFY2(writer.write({1, value}), qPrintable(writer.error()));

        // Type and literal together, so 50 and 50.0 differ: integer:50 against real:50.0. A NULL
        // reads as null:NULL, not as an empty result.
        const QString read = QStringLiteral("SELECT typeof(v) || ':' || quote(v) FROM %1");
        QCOMPARE(db.selectValue(read.arg("ByWriter")).toString(),
                 db.selectValue(read.arg("ByQuery")).toString());
    }

    void reportsAFailedRowAndGoesOn() {
        DB& db = DB::instance();
        QVERIFY(db.exec("CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
        SqliteRowWriter writer(db.database(), "INSERT INTO T (id, name) VALUES (?, ?)");
        QVERIFY(writer.write({1, "a"}));
        QVERIFY(!writer.write({2, QVariant()}));
        QVERIFY(writer.error().contains("NOT NULL"));
        // The failed row left no binding behind for the next one.
        QVERIFY(writer.write({3, "c"}));
        QCOMPARE(db.selectValue("SELECT group_concat(id || name) FROM T").toString(),
                 QString("1a,3c"));

        SqliteRowWriter broken(db.database(), "INSERT INTO Missing (id) VALUES (?)");
        QVERIFY(!broken.isReady());
        QVERIFY(!broken.error().isEmpty());
        QVERIFY(!broken.write({1}));
    }
};

QTEST_GUILESS_MAIN(SqliteRowWriterTest)
#include "sqlite_row_writer_test.moc"
