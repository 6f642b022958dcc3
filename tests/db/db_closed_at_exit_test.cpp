#include "db/db.h"
#include "support/test_env.h"

#include <QSqlDatabase>
#include <QtTest>

#include <cstdio>

// The store left open by whoever used it last is closed when the application object goes, while
// Qt can still release the connection: nothing of SQLite outlives the program's own end.
class DbClosedAtExitTest : public QObject {
    Q_OBJECT

private slots:
    void storeLeftOpenByItsUser() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-closed-at-exit"))));
        QVERIFY(DB::instance().exec(QStringLiteral("CREATE TABLE Kept (id INTEGER)")));
        QVERIFY(QSqlDatabase::contains(DB::kConnectionName));
    }
};

int main(int argc, char** argv) {
    int failed = 0;
    {
        QCoreApplication app(argc, argv);
        DbClosedAtExitTest test;
        QTEST_SET_MAIN_SOURCE_PATH
        failed = QTest::qExec(&test, argc, argv);
    }
    if (DB::instance().isOpen() || QSqlDatabase::contains(DB::kConnectionName)) {
        std::fprintf(stderr, "FAIL: the store is still open after the application has gone\n");
        return 1;
    }
    return failed;
}

#include "db_closed_at_exit_test.moc"
