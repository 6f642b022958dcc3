#include "support/two_devices.h"

#include "constants.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "bus/safe_background_service.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>

namespace {

// The store's running numbers start above the marker both devices begin with, so the other
// device applies every broadcast of the test, live or (when it connects late) from the backlog.
constexpr qint64 kMarker = 99;

// The longest wait for the other program's link: its start, one attempt that runs out of the
// link's 10 seconds, the 5 seconds before the next, and that one, with room for a slow machine.
constexpr int kOtherLinkWaitMs = 90'000;

QString compact(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

DbLinkDatabase& linkDatabase() {
    static DbLinkDatabase database;
    return database;
}

}  // namespace

TwoDevices::TwoDevices() : _server(std::make_unique<TestServer>()) {
    _other.setProcessChannelMode(QProcess::MergedChannels);
}

TwoDevices::~TwoDevices() {
    if (_other.state() != QProcess::NotRunning) {
        _other.kill();
        _other.waitForFinished(10000);
    }
    if (ServerLink* link = desktopLink()) {
        link->closeForLogout();
    }
    DB::instance().close();
    _server.reset();
}

bool TwoDevices::fail(const QString& why) {
    _error = why;
    return false;
}

bool TwoDevices::start(const std::function<bool()>& seed) {
    _server->addAccount(kStore, kCode);
    if (!_server->start()) {
        return fail(QStringLiteral("the server double cannot listen"));
    }
    _server->setNextTemporaryId(kStore, kMarker + 1);

    _folder = testenv::freshDir(QStringLiteral("two_devices"));
    DB& db = DB::instance();
    const QString here = _folder + QStringLiteral("/this");
    const bool seeded =
        db.open(here) &&
        db.exec(
            QStringLiteral(
                "INSERT INTO Users (id, userName, userCode, name) VALUES (?, '09120000001', ?, 'کافه آزمون')"),
            {kStore, kCode}) &&
        SettingsStore(db).insertDefaultSettings(0, QStringLiteral("00:00")) &&
        AccountStore(db).upsertTemporaryData(kMarker);
    if (!seeded) {
        return fail(QStringLiteral("this device's database: ") + db.lastError());
    }
    if (seed && !seed()) {
        return fail(QStringLiteral("the test's seed failed: ") + db.lastError());
    }

    // This device, as the program starts it.
    qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
    constants::setDeviceId(kThisDevice);
    if (constants::hasUser()) {
        constants::clearUser();
    }
    const QList<userModel> users = AccountStore(db).getUser();
    if (users.size() == 1) {
        constants::setUser(users.first());
    }
    initDesktopWebSocket(linkDatabase(), kThisDevice);
    // Open on both ends: the double counts a link before this side has read the handshake's
    // answer, and a message sent before that is dropped.
    const bool thisLinked = QTest::qWaitFor(
        [&] {
            return _server->openLinkCount(kStore) == 1 && desktopLink() &&
                   desktopLink()->desktopSocketConnected();
        },
        10000);
    if (!thisLinked) {
        return fail(QStringLiteral("this device's link did not open"));
    }

    // The other device starts from the same store: a copy of this device's file.
    const QString there = _folder + QStringLiteral("/other");
    QDir().mkpath(there);
    _otherDatabase = there + QLatin1Char('/') + DB::kFileName;
    if (!db.exec(QStringLiteral("VACUUM INTO ?"), {_otherDatabase})) {
        return fail(QStringLiteral("copying the database: ") + db.lastError());
    }
    return startOther();
}

QString TwoDevices::thisFolder() const {
    return _folder + QStringLiteral("/this");
}

QString TwoDevices::thisDocuments() const {
    return _folder + QStringLiteral("/this-documents");
}

QProcessEnvironment TwoDevices::thisDeviceEnvironment() const {
    return deviceEnvironment(thisFolder(), thisDocuments(), QStringLiteral("ThisDevice"));
}

QProcessEnvironment TwoDevices::deviceEnvironment(const QString& folder, const QString& documents,
                                                  const QString& computer) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SOLVANTA_DB_DIR"), folder);
    environment.insert(QStringLiteral("SOLVANTA_SITE_API"), _server->baseAddress());
    environment.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    environment.insert(QStringLiteral("SOLVANTA_DOCUMENTS_DIR"), documents);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "SOLVANTA_HOST_EXIT_AFTER_FIRST_PAINT"}) {
        environment.remove(QString::fromLatin1(name));
    }
    // The identity is made of these two where they are set: "WIN_<computer>_tester".
    environment.insert(QStringLiteral("COMPUTERNAME"), computer);
    environment.insert(QStringLiteral("USERNAME"), QStringLiteral("tester"));
    QDir().mkpath(folder + QStringLiteral("/home"));
    QDir().mkpath(documents);
    return environment;
}

bool TwoDevices::dropThisLink(int timeoutMs) {
    const int before = _server->openLinkCount(kStore);
    if (ServerLink* link = desktopLink()) {
        link->closeForLogout();
    }
    return QTest::qWaitFor([&] { return _server->openLinkCount(kStore) < before; }, timeoutMs);
}

bool TwoDevices::reopenThisLink(int timeoutMs) {
    const int before = _server->openLinkCount(kStore);
    initDesktopWebSocket(linkDatabase(), kThisDevice);
    // Open on both ends: a message sent before this side knows it is up would be dropped.
    return QTest::qWaitFor(
        [&] {
            return _server->openLinkCount(kStore) > before && desktopLink() &&
                   desktopLink()->desktopSocketConnected();
        },
        timeoutMs);
}

bool TwoDevices::restartOther() {
    if (_other.state() != QProcess::NotRunning) {
        _other.kill();
        _other.waitForFinished(10000);
    }
    (void)otherOutput();  // keep what it printed before it went
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta");
    _other.start(program, {});
    if (!_other.waitForStarted(10000)) {
        return fail(QStringLiteral("the program did not start again: ") + _other.errorString());
    }
    return true;
}

bool TwoDevices::startOther() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta");
    if (!QFile::exists(program)) {
        return fail(QStringLiteral("no program at ") + program);
    }
    const QString there = QFileInfo(_otherDatabase).absolutePath();
    _other.setProcessEnvironment(deviceEnvironment(there, there + QStringLiteral("/documents"),
                                                   QStringLiteral("OtherDevice")));
    _other.setWorkingDirectory(there);
    // Dies with the test process, even when that one crashes.
    _other.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    _other.start(program, {});
    if (!_other.waitForStarted(10000)) {
        return fail(QStringLiteral("the program did not start: ") + _other.errorString());
    }
    // Open on both ends, as the program reports it: the double counts the link before the
    // program has read the handshake's answer, and a slow program (a loaded machine, the
    // sanitizers) may let that attempt time out and open another one five seconds later. So the
    // wait ends on the program's own word, and allows for its start, a timed-out attempt and the
    // retry; it ends at once when the program stops.
    const bool linked = QTest::qWaitFor(
        [&] {
            return !otherRunning() ||
                   (_server->openLinkCount(kStore) == 2 &&
                    otherOutput().contains(QLatin1String("Desktop WebSocket connected")));
        },
        kOtherLinkWaitMs);
    if (!linked || !otherRunning()) {
        return fail(QStringLiteral("the other device's link did not open:\n") + otherOutput());
    }
    return true;
}

qint64 TwoDevices::send(QVariantMap message, int timeoutMs) {
    if (!message.contains(QStringLiteral("deviceId"))) {
        message.insert(QStringLiteral("deviceId"), kThisDevice);
    }
    const qsizetype before = _server->storedBroadcasts(kStore).size();
    constants::newService().invoke(
        QStringLiteral("sendMessage"),
        {{QStringLiteral("message"), compact(message)}, {QStringLiteral("deviceId"), kThisDevice}});
    if (!QTest::qWaitFor([&] { return _server->storedBroadcasts(kStore).size() > before; },
                         timeoutMs)) {
        return 0;
    }
    return _server->storedBroadcasts(kStore).at(before).id;
}

bool TwoDevices::waitAppliedHere(qint64 number, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            bool ok = false;
            const QVariant found = DB::instance().selectValue(
                QStringLiteral("SELECT COUNT(*) FROM TemporaryData WHERE id = ?"), {number}, &ok);
            return ok && found.toLongLong() > 0;
        },
        timeoutMs);
}

bool TwoDevices::waitAppliedOnOther(qint64 number, int timeoutMs) {
    return QTest::qWaitFor(
               [&] {
                   bool ok = false;
                   const QList<QVariantMap> rows = otherRows(
                       QStringLiteral("SELECT id FROM TemporaryData WHERE id = ?"), {number}, &ok);
                   return (ok && !rows.isEmpty()) || !otherRunning();
               },
               timeoutMs) &&
           otherRunning();
}

QString TwoDevices::otherValue(const QString& sql) const {
    const QList<QVariantMap> rows = otherRows(sql);
    return rows.isEmpty() ? QString() : rows.first().values().first().toString();
}

QList<QVariantMap> TwoDevices::otherRows(const QString& sql, const QVariantList& values,
                                         bool* ok) const {
    if (ok) {
        *ok = false;
    }
    QList<QVariantMap> rows;
    const QString name = QStringLiteral("two-devices-") + QUuid::createUuid().toString();
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        connection.setDatabaseName(_otherDatabase);
        connection.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (connection.open()) {
            QSqlQuery query(connection);
            query.prepare(sql);
            for (const QVariant& value : values) {
                query.addBindValue(value);
            }
            if (query.exec()) {
                while (query.next()) {
                    QVariantMap row;
                    const QSqlRecord record = query.record();
                    for (int i = 0; i < record.count(); ++i) {
                        // NULL as DB's own reads give it: an invalid value.
                        const QVariant value = query.value(i);
                        row.insert(record.fieldName(i), value.isNull() ? QVariant() : value);
                    }
                    rows << row;
                }
                if (ok) {
                    *ok = true;
                }
            }
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QString TwoDevices::otherOutput() {
    _output += QString::fromLocal8Bit(_other.readAll());
    if (_other.state() != QProcess::NotRunning || _other.error() == QProcess::FailedToStart) {
        return _output;
    }
    // A program that went away prints nothing of it: say how it ended.
    const QString end = _other.exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("the program crashed (signal %1)")
                            : QStringLiteral("the program exited with code %1");
    return _output + QLatin1Char('\n') + end.arg(_other.exitCode());
}

bool TwoDevices::otherRunning() const {
    return _other.state() == QProcess::Running;
}
