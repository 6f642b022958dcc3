#include "db/db.h"
#include "support/test_env.h"

#include <QtTest>

// Statements are kept prepared between calls; each call must still behave as a fresh one.
class DbStatementsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("statements")))); }
    void cleanup() { DB::instance().close(); }

    void repeatedStatementTakesEachCallsValues_data() {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("stored");
        QTest::newRow("text") << QVariantList{1, QStringLiteral("چای")} << "چای";
        QTest::newRow("empty text, not NULL") << QVariantList{2, QString()} << "";
        QTest::newRow("number as text") << QVariantList{3, 12.5} << "12.5";
        QTest::newRow("NULL") << QVariantList{4, QVariant()} << "<null>";
    }

    void repeatedStatementTakesEachCallsValues() {
        QFETCH(QVariantList, values);
        QFETCH(QString, stored);
        DB& db = DB::instance();
        QVERIFY(db.exec("CREATE TABLE IF NOT EXISTS T (id INTEGER PRIMARY KEY, v TEXT)"));
        // Every row goes through the same kept statement, one after another.
        for (int id = 1; id <= 4; ++id) {
            QVERIFY(db.exec("INSERT OR REPLACE INTO T (id, v) VALUES (?, ?)",
                            {id, QStringLiteral("before %1").arg(id)}));
        }
        QVERIFY(db.exec("INSERT OR REPLACE INTO T (id, v) VALUES (?, ?)", values));
        const QVariant value = db.selectValue("SELECT v FROM T WHERE id = ?", {values.first()});
        QCOMPARE(value.isNull() ? QString("<null>") : value.toString(), stored);
        // The other rows kept their own values.
        QCOMPARE(db.selectValue("SELECT COUNT(*) FROM T WHERE v LIKE 'before %'").toInt(), 3);
    }

    void tooFewValuesFailInsteadOfReusingOldOnes() {
        DB& db = DB::instance();
        QVERIFY(db.exec("CREATE TABLE T (id INTEGER PRIMARY KEY, v TEXT)"));
        QVERIFY(db.exec("INSERT INTO T (id, v) VALUES (?, ?)", {1, "a"}));
        QVERIFY(!db.exec("INSERT INTO T (id, v) VALUES (?, ?)", {2}));
        QVERIFY(!db.lastError().isEmpty());
        QVERIFY(!db.exec("INSERT INTO T (id, v) VALUES (?, ?)", {3, "c", "extra"}));
        QCOMPARE(db.selectValue("SELECT COUNT(*) FROM T").toInt(), 1);
    }

    void unfinishedReadHoldsNoSnapshot() {
        // A kept SELECT that stopped after its first row must not pin an old view of the file:
        // a write made later through another connection is seen by the next call.
        DB& db = DB::instance();
        QVERIFY(db.exec("CREATE TABLE T (id INTEGER PRIMARY KEY, v TEXT)"));
        for (int id = 1; id <= 3; ++id) {
            QVERIFY(db.exec("INSERT INTO T (id, v) VALUES (?, 'x')", {id}));
        }
        QVERIFY(db.selectFirst("SELECT id FROM T ORDER BY id").has_value());
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "statements-other");
            other.setDatabaseName(db.filePath());
            QVERIFY(other.open());
            QSqlQuery write(other);
            QVERIFY(write.exec("INSERT INTO T (id, v) VALUES (4, 'y')"));
            other.close();
        }
        QSqlDatabase::removeDatabase("statements-other");
        QCOMPARE(db.selectRows("SELECT id FROM T ORDER BY id").size(), 4);
    }

    void schemaChangeAndReopenAreSeen() {
        DB& db = DB::instance();
        QVERIFY(db.exec("CREATE TABLE T (id INTEGER PRIMARY KEY)"));
        QVERIFY(db.exec("INSERT INTO T (id) VALUES (1)"));
        QCOMPARE(db.selectFirst("SELECT * FROM T")->size(), 1);
        QVERIFY(db.exec("ALTER TABLE T ADD COLUMN v TEXT DEFAULT 'n'"));
        QCOMPARE(db.selectFirst("SELECT * FROM T")->value("v").toString(), QString("n"));

        // Another file: the statements of the first one are gone with its connection.
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("statements_other_file"))));
        bool ok = true;
        db.selectFirst("SELECT * FROM T", {}, &ok);
        QVERIFY(!ok);  // no table T in the new file
    }
};

QTEST_GUILESS_MAIN(DbStatementsTest)
#include "db_statements_test.moc"
