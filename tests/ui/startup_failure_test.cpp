#include "db/db.h"
#include "main.h"
#include "support/test_env.h"
#include "ui/startup_failure.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QtTest>

namespace {

// Makes the database file in folder unopenable in the given way.
void spoil(const QString& folder, const QString& how) {
    const QString file = QDir(folder).filePath(DB::kFileName);
    if (how == "folder in its place") {
        QDir().mkpath(file);
    } else if (how == "not a database") {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(8192, 'x'));
    }
}

}  // namespace

// A database that cannot be opened is told to the user in a box, not only on the error stream.
class StartupFailureTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        startup_failure::setReporter({});
        qunsetenv("SOLVANTA_DB_DIR");
        DB::instance().close();
    }

    void entryShowsTheReasonAndStops_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");  // a part of the database's own reason
        QTest::newRow("folder in its place") << "folder in its place"
                                             << "";
        QTest::newRow("not a database") << "not a database"
                                        << "not a database";
    }

    void entryShowsTheReasonAndStops() {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        const QString folder = testenv::freshDir(QStringLiteral("startup_failure"));
        spoil(folder, how);
        qputenv("SOLVANTA_DB_DIR", folder.toUtf8());

        QList<QPair<QWidget*, QString>> shown;
        startup_failure::setReporter([&](QWidget* parent, const QString& text) {
            shown.append({parent, text});
        });
        QMainWindow window;
        QCOMPARE(solvanta_app_main(&window, 0, nullptr), 1);

        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].first, &window);
        const QString text = shown[0].second;
        QVERIFY2(text.startsWith(QStringLiteral("پایگاه داده برنامه باز نشد")), qPrintable(text));
        QVERIFY(text.contains(QDir::toNativeSeparators(QDir(folder).filePath(DB::kFileName))));
        QVERIFY(text.contains(QStringLiteral("علت: ")));
        QVERIFY2(text.contains(reason, Qt::CaseInsensitive), qPrintable(text));
        QVERIFY(!window.centralWidget());  // nothing of the program was built
    }

    void textLeavesOutWhatIsUnknown_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral(
            "پایگاه داده برنامه باز نشد و برنامه بسته می‌شود.");
        // A path or an English reason is kept left to right inside the Persian text.
        const QChar ltr(0x2066);
        const QChar end(0x2069);
        QTest::newRow("both") << "/data/solvanta.db"
                              << "disk I/O error"
                              << head + "\nپرونده: " + ltr +
                                     QDir::toNativeSeparators("/data/solvanta.db") + end +
                                     "\nعلت: " + ltr + "disk I/O error" + end;
        QTest::newRow("no file") << ""
                                 << "driver" << head + "\nعلت: " + ltr + "driver" + end;
        QTest::newRow("blank reason") << ""
                                      << "  " << head;
    }

    void textLeavesOutWhatIsUnknown() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QCOMPARE(startup_failure::databaseText(file, reason), text);
    }

    // The real program under the offscreen platform, where no one can answer a box: it must
    // still end at once with the reason on the error stream, never wait on a hidden box.
    void programEndsWithoutWaitingOffscreen() {
        const QString folder = testenv::freshDir(QStringLiteral("startup_failure_program"));
        spoil(folder, "not a database");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SOLVANTA_DB_DIR", folder);
        environment.insert("SOLVANTA_SITE_API", "http://127.0.0.1:9/");
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationDirPath() + "/solvanta");
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(errors.contains("The database could not be opened"), qPrintable(errors));
    }
};

QTEST_MAIN(StartupFailureTest)
#include "startup_failure_test.moc"
