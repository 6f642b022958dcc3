/*
 * Checks how the theme mode is loaded from a JSON file, changed, and stored again, with a fresh
 * documents folder for every test and data row. A provider starts light and loads the file only
 * when events are processed, so the tests turn the event loop once after construction. Setting or
 * toggling the mode notifies and writes the file before the call returns, so those results are
 * checked without turning the loop again.
 */
#include "platform/documents_folder.h"
#include "providers/theme_provider.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

// This path must match the one the provider uses, since tests both plant a file here and read back
// what the provider wrote.
QString themeFile(const QString& documents) {
    return documents + QStringLiteral("/SolvantaConfig/app_theme.json");
}

// Opening a file for writing does not create missing folders, so the parent path is made first.
// The bytes are flushed when the file object goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array, so a comparison with the expected JSON
// fails for either.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ThemeProviderTest : public QObject {
    Q_OBJECT
private:
    QString _documents;

private slots:
    // Runs before each data row as well as each plain test, so a mode stored by one row is not
    // loaded by the next.
    void init() {
        _documents = testenv::freshDir(QStringLiteral("theme_provider"));
        DocumentsFolder::setOverride(_documents);
    }
    void cleanupTestCase() { DocumentsFolder::setOverride(QString()); }

    // Any JSON object counts as loaded and notifies, even when its mode is absent, unknown or not
    // a string and falls back to light. Content that is not an object, or does not parse, logs a
    // warning and sends no notification.
    void startsLightThenLoadsStoredMode_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("notified");
        QTest::newRow("dark") << QByteArray("{\"themeMode\":\"dark\"}") << int(ThemeMode::Dark)
                              << true;
        QTest::newRow("system") << QByteArray("{\"themeMode\":\"system\"}")
                                << int(ThemeMode::System) << true;
        QTest::newRow("light") << QByteArray("{\"themeMode\":\"light\"}") << int(ThemeMode::Light)
                               << true;
        // The stored text is matched by exact case: "Dark" is not "dark", so it gives light.
        QTest::newRow("other case")
            << QByteArray("{\"themeMode\":\"Dark\"}") << int(ThemeMode::Light) << true;
        QTest::newRow("empty object") << QByteArray("{}") << int(ThemeMode::Light) << true;
        QTest::newRow("not a string")
            << QByteArray("{\"themeMode\":1}") << int(ThemeMode::Light) << true;
        QTest::newRow("bare number") << QByteArray("5") << int(ThemeMode::Light) << false;
        QTest::newRow("array") << QByteArray("[\"dark\"]") << int(ThemeMode::Light) << false;
        QTest::newRow("broken") << QByteArray("{\"themeMode\":\"da") << int(ThemeMode::Light)
                                << false;
    }
    void startsLightThenLoadsStoredMode() {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(bool, notified);
        writeFile(themeFile(_documents), content);
        // The expected warning must be announced before it is logged. The test also fails if it
        // never comes, so these rows prove that the warning is given.
        if (!notified) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Error loading theme preference: "));
        }
        ThemeProvider provider;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        // The constructor does not wait for the file: the first frame is light.
        QCOMPARE(provider.themeMode(), ThemeMode::Light);
        // The load runs here, after the spy is attached, so its notification is counted.
        QCoreApplication::processEvents();
        QCOMPARE(int(provider.themeMode()), mode);
        QCOMPARE(changed.count(), notified ? 1 : 0);
    }

    // Unlike an empty object, which also ends in light, a missing file sends no notification.
    void noFileStaysLightSilently() {
        ThemeProvider provider;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        QCoreApplication::processEvents();
        QCOMPARE(provider.themeMode(), ThemeMode::Light);
        QCOMPARE(changed.count(), 0);
        // Looking the file up made its folder.
        QVERIFY(QFileInfo(_documents + QStringLiteral("/SolvantaConfig")).isDir());
    }

    void setThemeModeNotifiesThenStores_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("dark") << int(ThemeMode::Dark) << QByteArray("{\"themeMode\":\"dark\"}");
        // The provider is already light here, yet setting light must still notify once and write
        // the file.
        QTest::newRow("light") << int(ThemeMode::Light) << QByteArray("{\"themeMode\":\"light\"}");
        QTest::newRow("system") << int(ThemeMode::System)
                                << QByteArray("{\"themeMode\":\"system\"}");
    }
    void setThemeModeNotifiesThenStores() {
        QFETCH(int, mode);
        QFETCH(QByteArray, stored);
        ThemeProvider provider;
        // Lets the initial load finish first, so that it can neither replace the mode set below
        // nor be counted by the spy.
        QCoreApplication::processEvents();
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        provider.setThemeMode(ThemeMode(mode));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(int(provider.themeMode()), mode);
        // The bytes are compared exactly: compact JSON, with no spaces and no closing newline.
        QCOMPARE(readFile(themeFile(_documents)), stored);

        // A second provider (the next start) reads it back.
        ThemeProvider next;
        QCoreApplication::processEvents();
        QCOMPARE(int(next.themeMode()), mode);
    }

    // Dark turns to light and the other modes turn to dark. System therefore goes to dark without
    // regard to the look the system has at that moment.
    void toggleLooksOnlyAtDark_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("light to dark") << int(ThemeMode::Light) << int(ThemeMode::Dark);
        QTest::newRow("dark to light") << int(ThemeMode::Dark) << int(ThemeMode::Light);
        QTest::newRow("system to dark") << int(ThemeMode::System) << int(ThemeMode::Dark);
    }
    void toggleLooksOnlyAtDark() {
        QFETCH(int, from);
        QFETCH(int, to);
        ThemeProvider provider;
        QCoreApplication::processEvents();
        provider.setThemeMode(ThemeMode(from));
        provider.toggleTheme();
        QCOMPARE(int(provider.themeMode()), to);
        QCOMPARE(readFile(themeFile(_documents)),
                 QByteArray("{\"themeMode\":\"") +
                     ThemeProvider::modeToText(ThemeMode(to)).toUtf8() + QByteArray("\"}"));
    }

    void removedFolderIsMadeAgainOnNextChange() {
        ThemeProvider provider;
        QCoreApplication::processEvents();
        provider.setThemeMode(ThemeMode::Dark);
        // The folder existed after the first store, so the next store has to create it again
        // instead of relying on the earlier one.
        QVERIFY(QDir(_documents + QStringLiteral("/SolvantaConfig")).removeRecursively());
        provider.setThemeMode(ThemeMode::System);
        QCOMPARE(readFile(themeFile(_documents)), QByteArray("{\"themeMode\":\"system\"}"));
    }

    void unwritableFileKeepsModeForTheRun() {
        // The file's place is taken by a folder: the store fails, the mode still holds.
        QDir().mkpath(themeFile(_documents));
        ThemeProvider provider;
        // A folder cannot be read as a file either, so the load warns before the store does. Each
        // warning is announced just ahead of the step that logs it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading theme preference: "));
        QCoreApplication::processEvents();
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving theme preference: "));
        provider.setThemeMode(ThemeMode::Dark);
        // The notification and the new mode do not depend on the store succeeding.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.themeMode(), ThemeMode::Dark);
    }
};

QTEST_GUILESS_MAIN(ThemeProviderTest)
#include "theme_provider_test.moc"
