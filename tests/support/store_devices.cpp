/*
 * Plays several devices of one store: A runs in this process, and each other device is a separate
 * program with its own folder and database, all using one test server. A message is sent through
 * this process's service and is known by its number among the server's stored broadcasts; a device
 * has applied it when its TemporaryData table holds that number. The other devices are followed
 * through their database files and, while starting, their output. A must be open and linked before
 * send() can succeed, and the waits keep the event loop running meanwhile.
 */
#include "support/store_devices.h"

#include "constants.h"
#include "bus/safe_background_service.h"
#include "db/account_store.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "server/http_state.h"
#include "server/server_program.h"
#include "server/store_account_memory.h"
#include "support/double_form_post.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>

namespace {

// This process's link keeps its database for as long as the process runs.
DbLinkDatabase& storeDevicesLinkDatabase() {
    static DbLinkDatabase database;
    return database;
}

}  // namespace

StoreDevices::StoreDevices(const QString& folderName)
    : _server(std::make_unique<TestServer>()), _folder(testenv::freshDir(folderName)) {
    // When the server cannot start, _started is not set to true and the rest of the set-up is
    // skipped.
    if (!_server->start())
        return;
    _store = testserver::setUpProgramServer(*_server, {}, QDate::currentDate());
    _server->addAccount(kStore, _store.userCode);
    qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
    _http = std::make_unique<HttpClient>();
    _http->setBaseAddress([this] { return _server->baseAddress(); });
    _started = true;
}

// Takes things down from the users to what they use: the programs, this process's link, its
// database, and the server last.
StoreDevices::~StoreDevices() {
    for (Program& program : _programs) {
        program.process->kill();
        program.process->waitForFinished(10000);
    }
    _programs.clear();
    if (ServerLink* link = desktopLink())
        link->closeForLogout();
    DB::instance().close();
    // Goes before the server, because its base address lambda reads _server.
    _http.reset();
    _server.reset();
}

QString StoreDevices::folderOf(const QString& name) const {
    return _folder + QLatin1Char('/') + name;
}

QString StoreDevices::databaseOf(const QString& name) const {
    return folderOf(name) + QLatin1Char('/') + DB::kFileName;
}

// Signs the store in on this process's database `name`, which is left open. An earlier link is
// closed before the database is switched, and `fresh` empties the database first. The account then
// comes from the server in two requests, phone and code, and byDownload() finishes the sign-in.
bool StoreDevices::signInHere(const QString& name, bool fresh) {
    if (ServerLink* link = desktopLink())
        link->closeForLogout();
    DB& db = DB::instance();
    db.close();
    if (!db.open(folderOf(name)))
        return false;
    if (fresh && !AccountStore(db).clearDatabase())
        return false;
    constants::setDeviceId(kThisDevice);
    if (constants::hasUser())
        constants::clearUser();
    // The account as the double's code check answers it now (the store's profile and queue as
    // the day left them), not as the store started.
    StoreFixture now = _store;
    if (!doublehttp::postForm(*_server, QStringLiteral("apis/login-d"), {{"phone", _store.phone}})
             .value(QStringLiteral("check"))
             .toBool())
        return false;
    QJsonObject answer =
        doublehttp::postForm(*_server, QStringLiteral("apis/checkOtp-d"),
                             {{"phone", _store.phone},
                              {"pin", testserver::HttpState::of(*_server).lastCode(_store.phone)}});
    // take() reads `check` and removes it in one go, so it does not end up in the account.
    if (!answer.take(QStringLiteral("check")).toBool())
        return false;
    answer.remove(QStringLiteral("userCode"));
    answer.remove(QStringLiteral("userId"));
    // `now` is a copy, so _store keeps the account it was set up with.
    now.account = answer;
    return storesignin::byDownload(*_http, now);
}

bool StoreDevices::openHere(const QString& name) {
    DB::instance().close();
    return DB::instance().open(folderOf(name));
}

bool StoreDevices::linkHere() {
    initDesktopWebSocket(storeDevicesLinkDatabase(), kThisDevice);
    // Ready means that the socket is connected and the supplier orders are in A's database. Each
    // wait has 10 seconds of its own, so this can take 20.
    return QTest::qWaitFor([] { return desktopLink() && desktopLink()->desktopSocketConnected(); },
                           10000) &&
           QTest::qWaitFor([this] { return holdsSupplierOrders(QStringLiteral("A")); }, 10000);
}

// True at once when the store has no supplier orders; otherwise one missing row is enough for
// false.
bool StoreDevices::holdsSupplierOrders(const QString& device) {
    // A link that opens gets the store's supplier orders, not numbered (the double's
    // acceptSocket): nothing else tells when the device has them.
    for (const QVariantMap& order : testserver::supplierOrdersNow(_server->storeMemory(kStore))) {
        if (rowsOn(device, QStringLiteral("SELECT id FROM InvoiceModels WHERE id = %1")
                               .arg(order.value(QStringLiteral("invoiceId")).toLongLong()))
                .isEmpty())
            return false;
    }
    return true;
}

bool StoreDevices::copyHere(const QString& name) {
    QDir().mkpath(folderOf(name));
    // VACUUM INTO writes a consistent copy of the open database, and fails when the target file
    // already exists and is not empty.
    return DB::instance().exec(QStringLiteral("VACUUM INTO ?"), {databaseOf(name)});
}

// Starts the program as device `name` and returns true once it is linked and has the supplier
// orders. SOLVANTA_DB_DIR points it at the folder where signInHere() and copyHere() put the
// database of that name.
bool StoreDevices::startProgram(const QString& name, const QString& computer) {
    Program program;
    program.name = name;
    program.folder = folderOf(name);
    program.process = std::make_unique<QProcess>();
    QProcess& process = *program.process;
    // Merged, so the line waited for below is found whichever stream it is written to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SOLVANTA_DB_DIR", program.folder);
    environment.insert("SOLVANTA_SITE_API", _server->baseAddress());
    environment.insert("HOME", program.folder + QStringLiteral("/home"));
    environment.insert("SOLVANTA_DOCUMENTS_DIR", program.folder + QStringLiteral("/documents"));
    // The XDG folders would take precedence over the HOME set above, and the program could then
    // share the user's own files.
    for (const char* unset : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                              "SOLVANTA_HOST_EXIT_AFTER_FIRST_PAINT"})
        environment.remove(QString::fromLatin1(unset));
    // The identity is made of these two: "WIN_<computer>_tester".
    environment.insert("COMPUTERNAME", computer);
    environment.insert("USERNAME", "tester");
    QDir().mkpath(program.folder + QStringLiteral("/home"));
    QDir().mkpath(program.folder + QStringLiteral("/documents"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(program.folder);
    // Dies with the test process, even when that one crashes.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta"), {});
    if (!process.waitForStarted(10000))
        return false;
    // Listed before the waits, so the destructor also stops a program that started but never
    // linked.
    _programs.push_back(std::move(program));
    Program& started = _programs.back();
    return QTest::qWaitFor(
               [&] {
                   // Output is added up because the awaited line may arrive in pieces. A program
                   // that exits ends the wait early, and the state check after it turns that into
                   // false.
                   started.output += QString::fromLocal8Bit(started.process->readAll());
                   return started.process->state() != QProcess::Running ||
                          started.output.contains(QLatin1String("Desktop WebSocket connected"));
               },
               90000) &&
           started.process->state() == QProcess::Running &&
           QTest::qWaitFor([this, name] { return holdsSupplierOrders(name); }, 30000);
}

bool StoreDevices::signInLate(const QString& name, const QString& computer) {
    // The order matters: signing in uses this process's only DB and closes A's link, so A is
    // opened and linked again before the new program starts on the other database.
    return signInHere(name, true) && openHere(QStringLiteral("A")) && linkHere() &&
           startProgram(name, computer);
}

QStringList StoreDevices::devices() const {
    QStringList names{QStringLiteral("A")};
    for (const Program& program : _programs) names << program.name;
    return names;
}

// Reads from A through the open DB, and from another device through a read-only connection to its
// file, which its program may be writing to. A failed open or query gives an empty list, just like
// no rows, so callers poll.
QList<QVariantMap> StoreDevices::rowsOn(const QString& device, const QString& sql) {
    if (device == QLatin1String("A"))
        return DB::instance().selectRows(sql);
    QList<QVariantMap> rows;
    // Qt keeps connections in a global list by name, so each call makes a name of its own.
    const QString connectionName =
        QStringLiteral("store-devices-") + QUuid::createUuid().toString();
    {
        QSqlDatabase connection =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        connection.setDatabaseName(databaseOf(device));
        connection.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (connection.open()) {
            QSqlQuery query(connection);
            if (query.exec(sql)) {
                while (query.next()) {
                    QVariantMap row;
                    const QSqlRecord record = query.record();
                    // A NULL column is stored as an invalid QVariant, not as a typed null.
                    for (int i = 0; i < record.count(); ++i)
                        row.insert(record.fieldName(i),
                                   query.value(i).isNull() ? QVariant() : query.value(i));
                    rows << row;
                }
            }
        }
        connection.close();
    }
    // Comes after the block because Qt wants no connection or query object left when the name is
    // removed.
    QSqlDatabase::removeDatabase(connectionName);
    return rows;
}

bool StoreDevices::applied(const QString& device, qint64 number) {
    return !rowsOn(device, QStringLiteral("SELECT id FROM TemporaryData WHERE id = %1").arg(number))
                .isEmpty();
}

// Takes the last entry as the newest; 0 means that nothing is stored.
qint64 StoreDevices::lastNumber() const {
    const QList<TestServer::BacklogEntry> kept = _server->storedBroadcasts(kStore);
    return kept.isEmpty() ? 0 : kept.last().id;
}

bool StoreDevices::allCaughtUp(const std::function<bool(const QString& device)>& settled) {
    // Fixed before the wait, so broadcasts stored meanwhile are not waited for. Only this number
    // is looked up, and all devices must pass, with `settled` when given, in the same round.
    const qint64 last = lastNumber();
    return QTest::qWaitFor(
        [&] {
            for (const QString& device : devices()) {
                if (!applied(device, last) || (settled && !settled(device)))
                    return false;
            }
            return true;
        },
        90000);
}

qint64 StoreDevices::send(QVariantMap message, const QString& device, int waitMs) {
    const qint64 number = sendNumbered(std::move(message), device, waitMs);
    // Sending and applying each get waitMs, so the call can take twice that. 0 stands for either
    // one failing.
    return number > 0 &&
                   QTest::qWaitFor([&] { return applied(QStringLiteral("A"), number); }, waitMs)
               ? number
               : 0;
}

// Sends the message as `device` and returns its number without waiting for a device to apply it. A
// deviceId already in the message is kept, while the outer one is this device's, whose service
// sends it.
qint64 StoreDevices::sendNumbered(QVariantMap message, const QString& device, int waitMs) {
    if (!message.contains(QStringLiteral("deviceId")))
        message.insert(QStringLiteral("deviceId"), device);
    // Read before sending, so the new broadcast is known by its higher number: with 41 before, the
    // first entry above it, say 42, is returned. Nothing else should be sent meanwhile.
    const qint64 before = lastNumber();
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact));
    constants::newService().invoke(
        QStringLiteral("sendMessage"),
        {{QStringLiteral("message"), text}, {QStringLiteral("deviceId"), kThisDevice}});
    if (!QTest::qWaitFor([&] { return lastNumber() > before; }, waitMs))
        return 0;
    for (const TestServer::BacklogEntry& entry : _server->storedBroadcasts(kStore)) {
        if (entry.id > before)
            return entry.id;
    }
    return 0;
}

// Returns the stored data of broadcast `number`, or an empty map when no entry has it.
QVariantMap StoreDevices::answerOf(qint64 number) const {
    for (const TestServer::BacklogEntry& entry : _server->storedBroadcasts(kStore)) {
        if (entry.id == number)
            return entry.data;
    }
    return {};
}
