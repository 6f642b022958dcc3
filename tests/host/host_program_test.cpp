/*
 * Checks the host program from outside and its window from inside. The first two tests start the
 * program as a child process on the offscreen platform and judge it by exit status, exit code and
 * output; for the failure cases it is a copy with a chosen data folder. The other tests build a
 * HostMainWindow in this process and follow its painting, showing and closing, with a probe widget
 * recording what was drawn while the window was hidden. The child runs need the built program
 * beside the test binary.
 */
#include "first_paint_gate.h"
#include "host_main_window.h"
#include "host_paths.h"
#include "host_program.h"
#include "support/test_env.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

QString builtProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta");
}

// The defaults describe a run that did not finish, so a timeout fails the callers' NormalExit
// check.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// Runs the program from a folder of its own, never from where it lies.
Run runProgram(const QString& program, const QString& workingFolder,
               const QStringList& extraEnvironment = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(exitAfterFirstPaintVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("SOLVANTA_DB_DIR"), workingFolder);
    // No server is reached from these runs.
    environment.insert(QStringLiteral("SOLVANTA_SITE_API"), QStringLiteral("http://127.0.0.1:9/"));
    // Extras go in last and replace a setting above of the same name. Only the first = splits, so
    // A=b=c sets A to b=c.
    for (const QString& pair : extraEnvironment) {
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    }
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(program, {QStringLiteral("--first"), QStringLiteral("b c")});
    Run run;
    // False also when the program could not start. Killing and waiting again ends the child before
    // its QProcess goes out of scope, and the untouched Run tells the caller of the failure.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The program copied alone into folder, with whatever data/ the test gives it.
QString lonelyCopy(const QString& folder) {
    const QString copy = folder + QStringLiteral("/solvanta");
    // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(copy);
    if (!QFile::copy(builtProgram(), copy)) {
        return {};
    }
    QFile::setPermissions(copy, QFile::permissions(builtProgram()));
    return copy;
}

// Records, at its first paint, whether its window was on screen and how large it was.
class PaintProbe : public QLabel {
public:
    using QLabel::QLabel;
    int paints = 0;
    // Starts true so that a probe that is never painted fails the check for a hidden first paint.
    bool windowVisibleAtFirstPaint = true;
    QSize sizeAtFirstPaint;
    // Union of the regions painted while hidden; drawing in bands reaches full coverage only over
    // several paint events.
    QRegion paintedWhileHidden;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (paints++ == 0) {
            windowVisibleAtFirstPaint = window()->isVisible();
            sizeAtFirstPaint = size();
        }
        if (!window()->isVisible()) {
            paintedWhileHidden += event->region();
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

// The host program as a whole: found data folder, exit codes, the first paint, closing.
class HostProgramTest : public QObject {
    Q_OBJECT
private slots:
    void opensItsWindowFromAnotherFolder_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("96 dpi") << "1"
                                << "Solvanta 10,10 1280x720 physical 10,10 1280x720";
        // Logical geometry stays the same and only the physical one grows: 10 * 1.5 = 15, 1280 *
        // 1.5 = 1920, 720 * 1.5 = 1080.
        QTest::newRow("144 dpi") << "1.5"
                                 << "Solvanta 10,10 1280x720 physical 15,15 1920x1080";
    }
    void opensItsWindowFromAnotherFolder() {
        QFETCH(QString, scale);
        QFETCH(QString, expected);
        const QString folder = testenv::freshDir(QStringLiteral("host_opens_") + scale);
        const Run run =
            runProgram(builtProgram(), folder, {QStringLiteral("QT_SCALE_FACTOR=") + scale});
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("first paint: ") + expected), qPrintable(run.out));
    }

    void failsClearlyWithoutItsLibrary_data() {
        QTest::addColumn<QString>("library");  // what data/ holds as the library
        QTest::addColumn<QString>("message");
        QTest::newRow("no data folder") << ""
                                        << "cannot load the application library";
        QTest::newRow("not a library") << "garbage"
                                       << "cannot load the application library";
        QTest::newRow("a library without the entry") << "foreign"
                                                     << "is not a Solvanta application library";
    }
    void failsClearlyWithoutItsLibrary() {
        QFETCH(QString, library);
        QFETCH(QString, message);
        const QString folder = testenv::freshDir(QStringLiteral("host_lonely_") + library);
        const QString program = lonelyCopy(folder);
        QVERIFY(!program.isEmpty());
        // Both the place where a row puts its file and the path the error message must name.
        const QString target = appLibraryPath(dataFolderFor(program));
        if (library == QLatin1String("garbage")) {
            QVERIFY(QDir().mkpath(dataFolderFor(program)));
            // Local to this branch, so the file is flushed and closed before the program starts.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an ELF file at all");
        } else if (library == QLatin1String("foreign")) {
            // A genuine library without the expected entry, so the program must fail with a
            // different message than for a file it cannot load. A system that has none of these
            // skips the row.
            const QStringList candidates{QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"),
                                         QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
                                         QStringLiteral("/usr/lib/libz.so.1")};
            QString foreign;
            for (const QString& candidate : candidates) {
                if (QFile::exists(candidate)) {
                    foreign = candidate;
                    break;
                }
            }
            if (foreign.isEmpty()) {
                QSKIP("no foreign shared library at hand");
            }
            QVERIFY(QDir().mkpath(dataFolderFor(program)));
            QVERIFY(QFile::copy(foreign, target));
        }
        // Started from the build folder, whose data/ holds the real library: still not found.
        const Run run = runProgram(program, QCoreApplication::applicationDirPath());
        // The failure must be an orderly exit with code 1, not a crash while loading.
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("solvanta: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY2(run.err.contains(target), qPrintable(run.err));
        QVERIFY(!run.out.contains(QStringLiteral("first paint")));
    }

    // The first frame is drawn in bands: every part of the window is drawn before it shows,
    // also the last band of a height that is no whole number of them.
    void windowIsPaintedBeforeItIsShown_data() {
        QTest::addColumn<int>("startState");
        QTest::addColumn<int>("height");
        QTest::newRow("normal") << int(Qt::WindowNoState) << 360;
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << 360;
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << 360;
        QTest::newRow("the program's own height") << int(Qt::WindowNoState) << 720;
        QTest::newRow("one pixel more") << int(Qt::WindowNoState) << 721;
        QTest::newRow("one pixel high") << int(Qt::WindowNoState) << 1;
    }
    void windowIsPaintedBeforeItIsShown() {
        QFETCH(int, startState);
        QFETCH(int, height);
        HostMainWindow window;
        window.resize(640, height);
        window.setWindowState(Qt::WindowStates(startState));
        auto* probe = new PaintProbe(QStringLiteral("سولوانتا"));
        window.setCentralWidget(probe);
        QVERIFY(!window.isVisible());

        showAfterFirstPaint(window);

        QVERIFY(probe->paints >= 1);
        QVERIFY(!probe->windowVisibleAtFirstPaint);
        QVERIFY(!probe->sizeAtFirstPaint.isEmpty());
        // What is left of the widget's area after removing the parts drawn while hidden. If only
        // 720 of 721 pixel rows were drawn, one would remain and the message would report 1 px.
        const QRegion unpainted = QRegion(probe->rect()) - probe->paintedWhileHidden;
        QVERIFY2(unpainted.isEmpty(),
                 qPrintable(QStringLiteral("not drawn before shown: %1 px high")
                                .arg(unpainted.boundingRect().height())));
        QVERIFY(window.isVisible());
        // Whatever state was set beforehand, the window ends up normal, so a minimised or
        // maximised start is not carried over.
        QCOMPARE(window.windowState(), Qt::WindowNoState);
    }

    void firstPaintOnScreenIsAnnouncedOnce() {
        HostMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("x")));
        // Attached before showing, or an announcement made at once would be missed.
        QSignalSpy shown(&window, &HostMainWindow::firstPaintShown);
        showAfterFirstPaint(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(shown.count(), 1);
        window.update();
        // repaint draws at once, whereas update only queues, so a further paint has happened by
        // the count below.
        window.repaint();
        QCOMPARE(shown.count(), 1);
    }

    void closingTheMainWindowEndsTheLoop_data() {
        QTest::addColumn<bool>("quitWhenClosed");
        QTest::addColumn<bool>("refuseClose");
        QTest::addColumn<int>("expectedExit");
        QTest::newRow("quits on close") << true << false << 0;
        QTest::newRow("not asked to quit") << false << false << 7;
        QTest::newRow("close refused by the application") << true << true << 7;
    }
    void closingTheMainWindowEndsTheLoop() {
        QFETCH(bool, quitWhenClosed);
        QFETCH(bool, refuseClose);
        QFETCH(int, expectedExit);

        HostMainWindow window;
        window.setQuitWhenClosed(quitWhenClosed);
        // Another top-level window of the application stays open meanwhile.
        QWidget other;
        // With another window open, Qt's own quitting after the last window closes cannot end the
        // loop; exit code 0 has to come from the main window.
        other.show();
        window.show();
        // Event filters run before the window's own handler. Ignoring the event and returning true
        // keeps the window open, as an application that refuses to close would.
        struct Refuser : QObject {
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Close) {
                    event->ignore();
                    return true;
                }
                return false;
            }
        } refuser;
        if (refuseClose) {
            window.installEventFilter(&refuser);
        }
        // Queued so that the close happens inside exec; a quit before the loop starts would have
        // no effect.
        QTimer::singleShot(0, &window, &QWidget::close);
        // Ends the loop when closing did not. Code 7 tells this fallback from the 0 of a normal
        // quit.
        QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), expectedExit);
    }
};

QTEST_MAIN(HostProgramTest)
#include "host_program_test.moc"
