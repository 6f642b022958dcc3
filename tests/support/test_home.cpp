// Linked into every test program: before main() runs, HOME and the documents folder point into a
// folder of this run, so no test reads or writes the real home (Qt's own settings file, the
// documents folder's JSON files, caches), and the server address is one on this machine.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

struct TestHome {
    // Made by this process; none in a test's own child process, which shares its parent's.
    std::unique_ptr<QTemporaryDir> folder;

    static QString root() {
        QString base = qEnvironmentVariable("SOLVANTA_TEST_TMP");
        if (base.isEmpty()) {
            base = QDir::temp().filePath(QStringLiteral("solvanta-tests"));
        }
        QDir().mkpath(base);
        return QDir(base).filePath(QStringLiteral("home-XXXXXX"));
    }

    TestHome() {
        // A test that starts itself again as a child (to kill it mid-write, say) hands it this
        // home: a killed child never removes a folder of its own.
        QString home = qEnvironmentVariable("SOLVANTA_TEST_HOME");
        if (home.isEmpty() || !QDir(home).exists()) {
            folder = std::make_unique<QTemporaryDir>(root());
            if (!folder->isValid()) {
                qFatal("no temporary home folder for the test");
            }
            // Kept for a look after a failure, as the tests' own folders are.
            folder->setAutoRemove(!qEnvironmentVariableIsSet("SOLVANTA_KEEP_TEST_FILES"));
            home = folder->path();
            qputenv("SOLVANTA_TEST_HOME", home.toUtf8());
        }
        QDir().mkpath(home + QStringLiteral("/Documents"));
        qputenv("HOME", home.toUtf8());
        // What the program writes to the system's temporary folder (the compressed logo, Qt's
        // runtime folder) goes with the home too.
        QDir().mkpath(home + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (home + QStringLiteral("/tmp")).toUtf8());
        qputenv("SOLVANTA_DOCUMENTS_DIR", (home + QStringLiteral("/Documents")).toUtf8());
        // Qt prefers these to HOME where they are set.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_STATE_HOME");
        // A test that builds screens without naming a server must never reach the real one: the
        // default address becomes a closed port on this machine. Map tiles likewise.
        if (qEnvironmentVariableIsEmpty("SOLVANTA_SITE_API")) {
            qputenv("SOLVANTA_SITE_API", "http://127.0.0.1:9/");
        }
        if (qEnvironmentVariableIsEmpty("SOLVANTA_TILE_URL")) {
            qputenv("SOLVANTA_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
        }
    }
};

const TestHome testHome;

}  // namespace
