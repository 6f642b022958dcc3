#include "db/db.h"
#include "db/sqlite_row_reader.h"
#include "support/test_env.h"

#include <QSqlQuery>
#include <QtTest>

// The row reader must give exactly what QSqlQuery gives for every kind of stored value: the
// sales report's pass moved from one to the other, and its figures read the types (a whole
// number and a real, a text that spells a number, NULL) each in its own way.
class SqliteRowReaderTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("row_reader")))); }
    void cleanup() { DB::instance().close(); }

    void readsWhatQSqlQueryReads_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("null") << "NULL";
        QTest::newRow("whole") << "-7";
        QTest::newRow("large whole") << "9007199254740993";
        QTest::newRow("real") << "12.5";
        QTest::newRow("whole real") << "50.0";
        QTest::newRow("empty text") << "''";
        QTest::newRow("digits as text") << "'0012'";
        QTest::newRow("persian text") << "'چای سبز ‌ ۱۲'";
        QTest::newRow("text with a nul") << "'a' || char(0) || 'b'";
        QTest::newRow("blob") << "x'00ff10'";
        QTest::newRow("empty blob") << "x''";
        // Bytes that are no UTF-8: SQLite's own conversion decides what they read as.
        QTest::newRow("broken utf-8") << "CAST(x'61e28262' AS TEXT)";
    }
    void readsWhatQSqlQueryReads() {
        QFETCH(QString, stored);
        DB& db = DB::instance();
        QVERIFY(db.exec("CREATE TABLE T (v)"));
        QVERIFY(db.exec("INSERT INTO T (v) VALUES (" + stored + ")"));

        QSqlQuery query(db.database());
        QVERIFY(query.exec("SELECT v FROM T"));
        QVERIFY(query.next());
        const QVariant expected = query.value(0);
        query.finish();

        SqliteRowReader reader(db.database(), "SELECT v FROM T", {});
        QVERIFY2(reader.isReady(), qPrintable(reader.error()));
        QVERIFY(reader.next());
        const QVariant read = reader.value(0);
        QCOMPARE(read.metaType(), expected.metaType());
        QCOMPARE(read.isNull(), expected.isNull());
        QCOMPARE(read, expected);
        // As the report read a text column: empty for NULL, else the value as text.
        const QString expectedText = expected.isNull() ? QString() : expected.toString();
        QCOMPARE(reader.text(0), expectedText);
        QCOMPARE(reader.text(0).isNull(), expectedText.isNull());
        QVERIFY(!reader.next());
        QVERIFY(reader.error().isEmpty());
    }

    void bindsEveryValueAndReadsEveryRow() {
        DB& db = DB::instance();
        QVERIFY(db.exec("CREATE TABLE T (id INTEGER PRIMARY KEY, date TEXT, price)"));
        for (int id = 1; id <= 300; ++id) {
            QVERIFY(db.exec(QStringLiteral("INSERT INTO T VALUES (%1, '2025-03-%2', %3)")
                                .arg(id)
                                .arg(1 + id % 28, 2, 10, QLatin1Char('0'))
                                .arg(id * 10)));
        }
        SqliteRowReader reader(db.database(),
                               "SELECT id, price FROM T WHERE date >= ? AND date <= ? AND "
                               "price > ? ORDER BY id",
                               {QStringLiteral("2025-03-05"), QStringLiteral("2025-03-10"), 500});
        QList<qint64> ids;
        while (reader.next()) {
            QCOMPARE(reader.value(1).toLongLong(), reader.value(0).toLongLong() * 10);
            ids << reader.value(0).toLongLong();
        }
        QVERIFY(reader.error().isEmpty());
        const QVariant expected = db.selectValue(
            "SELECT count(*) FROM T WHERE date >= '2025-03-05' AND date <= '2025-03-10' AND "
            "price > 500");
        QCOMPARE(ids.size(), expected.toLongLong());
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
    }

    void reportsAQueryThatCannotRun() {
        SqliteRowReader reader(DB::instance().database(), "SELECT id FROM Missing", {});
        QVERIFY(!reader.isReady());
        QVERIFY(!reader.error().isEmpty());
        QVERIFY(!reader.next());
    }
};

QTEST_GUILESS_MAIN(SqliteRowReaderTest)
#include "sqlite_row_reader_test.moc"
