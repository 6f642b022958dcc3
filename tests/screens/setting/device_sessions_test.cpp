#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/otp_code_field.h"
#include "screens/setting/delete_session.h"
#include "screens/setting/pin_code_sheet.h"
#include "screens/setting/session_otp_screen.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/recording_messages.h"
#include "support/shown_message.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"

#include <QFileInfo>
#include <QtTest>

#include <memory>

using testserver::HttpState;

Q_DECLARE_METATYPE(ShownMessage)

namespace {
const QDate kToday(2025, 3, 7);
}  // namespace

// Removing the account's other sessions against the server double.
class DeviceSessionsTest : public QObject {
    Q_OBJECT

    FakeClock _clock{QDateTime(kToday, QTime(12, 0))};
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    HttpState* _state = nullptr;
    StoreFixture _store;
    QList<ShownMessage> _shown;
    RecordingMessages _messages;
    QList<QPointer<QWidget>> _sheets;
    int _shellOpened = 0;
    QWidget* _window = nullptr;

    void signInHere() {
        userModel user;
        user.id = _store.userId;
        user.userName = _store.phone;
        user.userCode = _store.userCode;
        user.deviceNumber = 3;
        user.deviceCode = QStringLiteral("AB12");
        QVERIFY(AccountStore(DB::instance()).insertUser(user));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings(9));
        constants::setUser(user);
    }

    void addUnsentSale() {
        QVERIFY(DB::instance().exec(QStringLiteral(
            "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, "
            "time, allOrders, debt, hasDebt, finalPrice, remindPrice, "
            "isRegistered) VALUES (-17, 0, '', 'TST-100017-1741330000000', '2025-03-07', "
            "'10:00', '{}', "
            "0, 0, 1000, 0, 0)")));
    }

    // The sessions sheet, then the code sheet with the right code, until the shell opens.
    void endSessionsWithTheRightCode() {
        DeleteSession sessions(DB::instance());
        sessions.requestRemoval();
        QTRY_COMPARE(_sheets.size(), 1);
        auto* codeSheet = qobject_cast<SessionOTPScreen*>(_sheets.first().data());
        QVERIFY(codeSheet);
        codeSheet->codeSheet()->codeField()->setCode(QStringLiteral("4821"));
        QTRY_COMPARE(_shellOpened, 1);
    }

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("device_sessions"))));
        DB::instance().setClock(&_clock);
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _state = &HttpState::of(*_server);
        _store = StoreFixture::small(kToday);
        _state->addStore(_store);
        _state->setFixedCode(QStringLiteral("4821"));
        _http = std::make_unique<HttpClient>();
        _http->setBaseAddress([this] { return _server->baseAddress(); });
        _shown.clear();
        _sheets.clear();
        _shellOpened = 0;
        _window = new QWidget;
        _window->resize(1200, 800);

        AuthPorts& ports = authPorts();
        ports = AuthPorts{};
        ports.http = [this]() -> HttpClient& { return *_http; };
        _messages.onShown = [this](const ShownMessage& message) {
            if (message.kind == QLatin1String("error")) {
                _shown.append(message);
            }
        };
        ports.openShell = [this](QWidget*) { ++_shellOpened; };
        ports.openSheet = [this](QWidget*, QWidget* sheet, double, bool) {
            sheet->setParent(_window);
            sheet->show();
            _sheets << sheet;
        };
        ports.clearDatabase = [] {
            return AccountStore(DB::instance()).clearDatabase(AccountStore::UnsentSales::Keep);
        };
        ports.clearForSessionReset = [] {
            return AccountStore(DB::instance())
                .clearDatabase(AccountStore::UnsentSales::Keep,
                               AccountStore::DeviceKept::Everything);
        };
        ports.downloadPorts = [](QWidget*) {
            InitDownloadPorts download;
            download.signIn = [](const userModel& account) { constants::setUser(account); };
            return download;
        };
        ports.deviceId = [] { return QStringLiteral("WIN_DESK-7_ali"); };
        ports.downloadFinishDelayMs = 0;
        signInHere();
    }

    void cleanup() {
        delete _window;
        authPorts() = defaultAuthPorts(DB::instance());
        _http.reset();
        _server.reset();
        DB::instance().setClock(nullptr);
        DB::instance().close();
    }

    // A right code leaves one account row with this device's id and device fields, a Settings
    // row and the downloaded store; the shell then opens.
    void rightCodeStartsAfreshWithTheStoresData() {
        addUnsentSale();
        DeleteSession sessions(DB::instance());
        sessions.requestRemoval();
        QTRY_COMPARE(_sheets.size(), 1);
        QVERIFY(!sessions.isBusy());
        auto* codeSheet = qobject_cast<SessionOTPScreen*>(_sheets.first().data());
        QVERIFY(codeSheet);
        const auto asked = _state->requestsTo(QStringLiteral("apis/delete-sessions-d"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].field("code"), _store.userCode);
        QCOMPARE(asked[0].field("phone"), _store.phone);

        codeSheet->codeSheet()->codeField()->setCode(QStringLiteral("0000"));
        QTRY_COMPARE(_shown.size(), 1);
        QCOMPARE(_shown[0], (ShownMessage{"error", QStringLiteral("کد تایید اشتباه است"), 4}));
        QCOMPARE(QueueNumberStore(DB::instance()).getCurrentTurn(), 9);  // nothing changed
        // The sessions go on: the settings kept as the code went out are forgotten, so a later
        // sign-out keeps the rights alone, as ever.
        QCOMPARE(DB::instance()
                     .selectValue(QStringLiteral("SELECT COUNT(*) FROM ResetDeviceSettings"))
                     .toInt(),
                 0);

        codeSheet->codeSheet()->codeField()->setCode(QStringLiteral("4821"));
        QTRY_COMPARE(_shellOpened, 1);
        const QList<userModel> users = AccountStore(DB::instance()).getUser();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0].id, std::optional<qint64>(_store.userId));
        QCOMPARE(users[0].deviceNumber, std::optional<qint64>(3));
        QCOMPARE(users[0].deviceCode, std::optional<QString>(QStringLiteral("AB12")));
        // The other devices' sessions ended with the old code; this device holds the new one.
        QVERIFY(users[0].userCode != _store.userCode);
        QCOMPARE(users[0].userCode, _state->storeByPhone(_store.phone)->userCode);
        QVERIFY(_server->isEndedCode(_store.userCode));
        QCOMPARE(users[0].status, _store.account.value("storeStatus").toString());
        QVERIFY(SettingsStore(DB::instance()).getSendSMS().has_value());
        QVERIFY(DB::instance()
                    .selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProducts"))
                    .toInt() > 0);
        QCOMPARE(AccountStore(DB::instance()).unsentInvoiceCount(), 1);  // the offline sale is kept
    }

    // Through the reset the device keeps what the answer and the download do not bring again:
    // the store's name, address and manager, the map point and club date, this device's rights,
    // switches and paper size; the queue number is the download's.
    void resetKeepsWhatTheDownloadDoesNotBring() {
        DB& db = DB::instance();
        userModel user = constants::user();
        user.name = QStringLiteral("کافه نارنج");
        user.address = QStringLiteral("تهران، خیابان ولیعصر");
        user.managerName = QStringLiteral("مریم احمدی");
        user.latitude = QStringLiteral("35.7");
        user.longitude = QStringLiteral("51.4");
        user.lastClubDate = QStringLiteral("2025-03-01");
        QVERIFY(db.exec(QStringLiteral("DELETE FROM Users")));
        QVERIFY(AccountStore(db).insertUser(user));
        constants::setUser(user);
        QVERIFY(SettingsStore(db).updatePrinterPaperSize(QStringLiteral("A5")) ==
                WriteResult::Written);
        QVERIFY(SettingsStore(db).updateViewReport(false) == WriteResult::Written);
        QVERIFY(SettingsStore(db).updateSendSMS(false) == WriteResult::Written);

        endSessionsWithTheRightCode();

        const QList<userModel> users = AccountStore(db).getUser();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0].name, user.name);
        QCOMPARE(users[0].address, user.address);
        QCOMPARE(users[0].managerName, user.managerName);
        QCOMPARE(users[0].latitude, user.latitude);
        QCOMPARE(users[0].longitude, user.longitude);
        QCOMPARE(users[0].lastClubDate, user.lastClubDate);
        QCOMPARE(users[0].status, _store.account.value("storeStatus").toString());
        QCOMPARE(constants::user().name, user.name);
        QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("A5"));
        QCOMPARE(SettingsStore(db).getViewReports(), std::optional<bool>(false));
        QCOMPARE(SettingsStore(db).getSendSMS(), std::optional<bool>(false));
        QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 1);
    }

    // The device signed in as a sign-in leaves it (the account in memory without a place on the
    // map, the club's draw since written to the row only): ending the other sessions keeps every
    // setting of this device, with no failing write.
    void resetKeepsTheDeviceSettingsOfASignedInDevice() {
        DB& db = DB::instance();
        QVERIFY(AccountStore(db).updateLastClubDate() == WriteResult::Written);
        QVERIFY(SettingsStore(db).updateFirstPrinterName(QStringLiteral("XP-80C")) ==
                WriteResult::Written);
        QVERIFY(SettingsStore(db).updateSecondPrinterName(QStringLiteral("Kitchen")) ==
                WriteResult::Written);
        QVERIFY(SettingsStore(db).updateAddProduct(false) == WriteResult::Written);
        QVERIFY(SettingsStore(db).updateDecreaseCount(false) == WriteResult::Written);
        QVERIFY(QueueNumberStore(db).updateTurnResetTime(QStringLiteral("06:30")));
        const userModel before = AccountStore(db).getUser().first();
        QVERIFY(!constants::user().latitude.has_value());
        QTest::failOnWarning(QRegularExpression(QStringLiteral("NOT NULL|could not be kept")));
        endSessionsWithTheRightCode();
        const userModel after = AccountStore(db).getUser().first();
        QCOMPARE(after.lastClubDate, QStringLiteral("2025-03-07"));
        QCOMPARE(after.latitude, before.latitude);
        QCOMPARE(after.longitude, before.longitude);
        QCOMPARE(SettingsStore(db).getPrinterName(), QStringLiteral("XP-80C"));
        QCOMPARE(SettingsStore(db).getSecondPrinterName(), QStringLiteral("Kitchen"));
        // The queue number never goes back (the store's, which the download brings, is ahead of
        // this device's here); its reset time stays this device's.
        QVERIFY2(QueueNumberStore(db).getCurrentTurn() >= 9,
                 qPrintable(QString::number(QueueNumberStore(db).getCurrentTurn())));
        QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("06:30"));
        QCOMPARE(SettingsStore(db).getAddProduct(), std::optional<bool>(false));
        QCOMPARE(SettingsStore(db).getDecreaseCount(), std::optional<bool>(false));
        QCOMPARE(SettingsStore(db).getViewReports(), std::optional<bool>(true));
    }

    // The reset's clearing keeps the device's own settings in its own transaction: a program
    // killed before the download stored the account again (its database left as the clearing
    // committed it) finds them all at the same account's next download, and nothing is lost.
    void deviceSettingsOutliveAKillDuringTheReset() {
        DB& db = DB::instance();
        QVERIFY(AccountStore(db).updateLastClubDate() == WriteResult::Written);
        AccountStore::StoreProfile place;
        place.latitude = QStringLiteral("35.7001");
        place.longitude = QStringLiteral("51.4002");
        QVERIFY(AccountStore(db).updateFirstUser(place));
        QVERIFY(SettingsStore(db).updateFirstPrinterName(QStringLiteral("XP-80C")) ==
                WriteResult::Written);
        QVERIFY(SettingsStore(db).updatePrinterPaperSize(QStringLiteral("58mm")) ==
                WriteResult::Written);
        QVERIFY(SettingsStore(db).updateSendSMS(false) == WriteResult::Written);
        QVERIFY(QueueNumberStore(db).updateTurnResetTime(QStringLiteral("06:30")));
        QVERIFY(authPorts().clearForSessionReset());
        // Killed here: the next start opens what the clearing committed.
        const QString folder = QFileInfo(db.filePath()).absolutePath();
        db.close();
        QVERIFY(db.open(folder));
        constants::clearUser();
        QVERIFY(storesignin::byDownload(*_http, _store));
        const userModel after = AccountStore(db).getUser().first();
        QCOMPARE(after.lastClubDate, QStringLiteral("2025-03-07"));
        QCOMPARE(after.latitude, std::optional<QString>(QStringLiteral("35.7001")));
        QCOMPARE(after.longitude, std::optional<QString>(QStringLiteral("51.4002")));
        QCOMPARE(SettingsStore(db).getPrinterName(), QStringLiteral("XP-80C"));
        QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("58mm"));
        QCOMPARE(SettingsStore(db).getSendSMS(), std::optional<bool>(false));
        QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("06:30"));
    }

    // The "logout" answer is taken by the HTTP client, which signs the device out: the account
    // and the store's rows go, the sale made offline stays, and the sheet adds no message of its
    // own: the one shown is the sign-out's notice.
    void logoutAnswerSignsOut() {
        addUnsentSale();
        _state->answerNext(QStringLiteral("apis/delete-sessions-d"),
                           QByteArray(R"({"check": false, "logout": true})"));
        DeleteSession sessions(DB::instance());
        sessions.requestRemoval();
        QTRY_VERIFY(!constants::hasUser());
        QVERIFY(AccountStore(DB::instance()).getUser().isEmpty());
        QCOMPARE(DB::instance()
                     .selectValue(QStringLiteral("SELECT COUNT(*) FROM KeptSales "
                                                 "WHERE accountId = ?"),
                                  {_store.userId})
                     .toInt(),
                 1);
        QCOMPARE(
            _shown,
            (QList<ShownMessage>{
                {QStringLiteral("error"),
                 QStringLiteral("اطلاعات کاربری اشتباه است مجددا وارد حساب کاربری شوید"), 4}}));
        QVERIFY(_sheets.isEmpty());
    }

    void refusedRemovals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ShownMessage>("shown");
        QTest::addColumn<bool>("cleared");
        const QString serverError =
            QStringLiteral("خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید.");
        QTest::newRow("message") << QByteArray(
                                        R"({"check": false, "logout": false, "message": "x"})")
                                 << ShownMessage{"error", serverError + QStringLiteral(" x"), 5}
                                 << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << ShownMessage{"error", serverError, 4}
                                  << false;
        QTest::newRow("logout missing")
            << QByteArray(R"({"check": false})") << ShownMessage{"error", serverError, 4} << false;
    }
    void refusedRemovals() {
        QFETCH(QByteArray, body);
        QFETCH(ShownMessage, shown);
        QFETCH(bool, cleared);
        addUnsentSale();
        _state->answerNext(QStringLiteral("apis/delete-sessions-d"), body);
        DeleteSession sessions(DB::instance());
        sessions.requestRemoval();
        QTRY_COMPARE(_shown.size(), 1);
        QCOMPARE(_shown[0], shown);
        QVERIFY(_sheets.isEmpty());
        QCOMPARE(AccountStore(DB::instance()).getUser().isEmpty(), cleared);
        QCOMPARE(AccountStore(DB::instance()).unsentInvoiceCount(), 1);
        if (!cleared) {
            QVERIFY(!sessions.isBusy());
        }
    }
};

QTEST_MAIN(DeviceSessionsTest)
#include "device_sessions_test.moc"
