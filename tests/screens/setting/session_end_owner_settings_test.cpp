#include "components/server_sign_out.h"
#include "constants.h"
#include "db/account_store.h"
#include "db/db.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"
#include "link/server_link.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/otp_code_field.h"
#include "screens/setting/delete_session.h"
#include "screens/setting/pin_code_sheet.h"
#include "screens/setting/session_otp_screen.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "support/store_sign_in.h"
#include "support/two_devices.h"

#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <sys/prctl.h>

#include <csignal>

// The owner's device ends the account's sessions and the server ends them, but what follows goes
// wrong on this device: the answer never arrives (this device then finds its session ended and
// signs out as any ended device does), or its program is killed inside the clearing. Signed in
// again, the device has its own settings back: printers, paper, the SMS switch, the invoice
// text, the queue's reset time, its place on the map and the club's date.
namespace {

const QString kPhone = QStringLiteral("09120000001");
const QString kPin = QStringLiteral("4821");
const QString kOtpPath = QStringLiteral("apis/delete-sessions-otp-d");

bool seedOwnerDevice() {
    DB& db = DB::instance();
    SettingsStore settings(db);
    AccountStore::StoreProfile place;
    place.latitude = QStringLiteral("35.7001");
    place.longitude = QStringLiteral("51.4002");
    return settings.updateFirstPrinterName(QStringLiteral("XP-58")) == WriteResult::Written &&
           settings.updateSecondPrinterName(QStringLiteral("Kitchen")) == WriteResult::Written &&
           settings.updatePrinterPaperSize(QStringLiteral("58mm")) == WriteResult::Written &&
           settings.updateSendSMS(false) == WriteResult::Written &&
           settings.updateDefaultInvoiceText(QStringLiteral("با سپاس از خرید شما")) &&
           QueueNumberStore(db).updateTurnResetTime(QStringLiteral("06:45")) &&
           AccountStore(db).updateFirstUser(place) &&
           db.exec(QStringLiteral("UPDATE Users SET lastClubDate = '2025-02-20'"));
}

qint64 countHere(const QString& sql) {
    return DB::instance().selectValue(sql).toLongLong();
}

// The accounts in the database file, read beside the program that has it open; -1 when it
// cannot be read.
int accountsIn(const QString& file) {
    int count = -1;
    const QString name = QStringLiteral("owner-settings-read");
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        connection.setDatabaseName(file);
        connection.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (connection.open()) {
            QSqlQuery query(connection);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM Users")) && query.next()) {
                count = query.value(0).toInt();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// Kills the program (SIGKILL) and waits for it to go.
void killProgram(QProcess& program) {
    if (program.state() != QProcess::NotRunning) {
        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForFinished(10000);
    }
}

}  // namespace

class SessionEndOwnerSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void ownerKeepsItsSettings_data() {
        QTest::addColumn<int>("killAfterMs");
        // -1: this device signs out in its own process once it finds its session ended.
        QTest::newRow("answer lost") << -1;
        // Otherwise this device's clearing does not commit here (its program stopped as it
        // began); the program started again on its folder signs out as an ended session and is
        // killed that long after its link was refused, then started once more.
        QTest::newRow("killed as the clearing starts") << 0;
        QTest::newRow("killed inside the clearing") << 15;
        QTest::newRow("killed late in the clearing") << 60;
    }
    void ownerKeepsItsSettings() {
        QFETCH(int, killAfterMs);
        TwoDevices devices;
        QVERIFY2(devices.start(seedOwnerDevice), qPrintable(devices.error()));
        TestServer& server = devices.server();
        StoreFixture store = StoreFixture::small(QDate(2025, 3, 7));
        store.phone = kPhone;
        store.userId = TwoDevices::kStore;
        store.userCode = TwoDevices::kCode;
        testserver::HttpState& routes = testserver::HttpState::of(server);
        routes.addStore(store);
        routes.setFixedCode(kPin);

        const auto previous = ServerLink::setSessionRefusedHandler(
            killAfterMs < 0 ? ServerLink::SessionRefusedHandler([](QObject* context) {
                return signOutEndedSession(DB::instance(), context);
            })
                            : ServerLink::SessionRefusedHandler([](QObject*) { return true; }));
        auto restoreHandler = qScopeGuard([&] { ServerLink::setSessionRefusedHandler(previous); });

        QWidget window;
        QList<QPointer<QWidget>> sheets;
        AuthPorts& ports = authPorts();
        const AuthPorts saved = ports;
        auto restorePorts = qScopeGuard([&] { authPorts() = saved; });
        ports.openSheet = [&](QWidget*, QWidget* sheet, double, bool) {
            sheet->setParent(&window);
            sheets << sheet;
        };

        // The owner asks for the code and types it; the server ends the sessions, and the
        // answer this device gets back is not one it can read.
        DeleteSession sessions(DB::instance());
        sessions.requestRemoval();
        QTRY_COMPARE_WITH_TIMEOUT(sheets.size(), 1, 10000);
        auto* codeSheet = qobject_cast<SessionOTPScreen*>(sheets.first().data());
        QVERIFY(codeSheet);
        routes.answerNext(kOtpPath, QByteArray());
        codeSheet->codeSheet()->codeField()->setCode(kPin);
        QTRY_COMPARE_WITH_TIMEOUT(routes.requestsTo(kOtpPath).size(), 1, 10000);
        const QString fresh = server.endSessions(TwoDevices::kStore);
        routes.storeByPhone(kPhone)->userCode = fresh;
        store.userCode = fresh;

        if (killAfterMs < 0) {
            QTRY_VERIFY_WITH_TIMEOUT(!constants::hasUser(), 15000);
        } else {
            // The server closed the account's links, this device's among them.
            QTRY_COMPARE_WITH_TIMEOUT(server.openLinkCount(TwoDevices::kStore), 0, 15000);
            (void)devices.dropThisLink();
            constants::clearUser();
            const QString folder = devices.thisFolder();
            const QString file = DB::instance().filePath();
            DB::instance().close();
            QProcess program;
            program.setProcessEnvironment(devices.thisDeviceEnvironment());
            program.setWorkingDirectory(folder);
            program.setProcessChannelMode(QProcess::MergedChannels);
            program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            const QString path =
                QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta");
            const int refusedBefore = server.refusedLinkCount();
            program.start(path, {});
            QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
            QTRY_VERIFY2_WITH_TIMEOUT(server.refusedLinkCount() > refusedBefore,
                                      qPrintable(QString::fromUtf8(program.readAll())), 30000);
            QTest::qWait(killAfterMs);
            killProgram(program);
            // Started again, it ends what it began: signed out, its store's rows gone.
            program.start(path, {});
            QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
            const bool signedOut = QTest::qWaitFor([&] { return accountsIn(file) == 0; }, 30000);
            const QString output = QString::fromUtf8(program.readAll());
            killProgram(program);
            QVERIFY2(signedOut, qPrintable(output));
            QVERIFY(DB::instance().open(folder));
        }
        QCOMPARE(countHere(QStringLiteral("SELECT COUNT(*) FROM Users")), 0);
        QCOMPARE(countHere(QStringLiteral("SELECT COUNT(*) FROM Settings")), 0);

        // Signed in again: the device is as the owner had it.
        HttpClient http;
        http.setBaseAddress([&server] { return server.baseAddress(); });
        QVERIFY(storesignin::byDownload(http, store));
        DB& db = DB::instance();
        QCOMPARE(SettingsStore(db).getPrinterName(), QStringLiteral("XP-58"));
        QCOMPARE(SettingsStore(db).getSecondPrinterName(), QStringLiteral("Kitchen"));
        QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("58mm"));
        QCOMPARE(SettingsStore(db).getSendSMS(), std::optional<bool>(false));
        QCOMPARE(SettingsStore(db).getDefaultInvoiceText(),
                 std::optional<QString>(QStringLiteral("با سپاس از خرید شما")));
        QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("06:45"));
        const userModel account = AccountStore(db).getUser().first();
        QCOMPARE(account.latitude, std::optional<QString>(QStringLiteral("35.7001")));
        QCOMPARE(account.longitude, std::optional<QString>(QStringLiteral("51.4002")));
        QCOMPARE(account.lastClubDate, QStringLiteral("2025-02-20"));
        QCOMPARE(account.userCode, fresh);
    }
};

QTEST_MAIN(SessionEndOwnerSettingsTest)
#include "session_end_owner_settings_test.moc"
