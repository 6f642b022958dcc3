/*
 * Runs the home page's start-up account check against an in-process HTTP server and verifies what
 * it leaves behind. A test queues an answer on the server double, builds the check from a set of
 * ports, attaches signal spies, calls run() and waits for finished. The effects are then read from
 * three places: the process-wide values in constants, the members that the port callbacks fill,
 * and the double's request log. init() resets the shared values before each test, so a value an
 * answer must not touch can be recognised by its starting content. The last tests drive the page
 * itself through the same ports.
 */
#include "constants.h"
#include "db/db.h"
#include "providers/statistics_provider.h"
#include "screens/home/home_connection_check.h"
#include "screens/home/home_screen.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/recording_messages.h"
#include "support/sign_out_progress_watch.h"
#include "support/test_env.h"
#include "db/account_store.h"

#include <QDialog>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using testserver::HttpState;
using testserver::LoggedRequest;

namespace {

// Both paths are written as the double keys them: the same constant queues an answer, looks up
// logged requests and names the media file.
const QString kHome = QStringLiteral("apis/home");
const QString kUpgrade = QStringLiteral("media/upgrade.json");

}  // namespace

// The home page's start-up account check against the server double.
class HomeCheckTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. The server has to be started before its base
    // address is read, and the starting values (old.png, 7, false) are the ones rows expect when
    // an answer is not applied.
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _state = &HttpState::of(*_server);
        _store = StoreFixture::small(QDate(2025, 3, 7));
        _state->addStore(_store);
        _http = std::make_unique<HttpClient>();
        // The address is captured by value, so the callback does not reach back into the server
        // when the client asks for it.
        _http->setBaseAddress([base = _server->baseAddress()] { return base; });
        userModel user;
        user.id = 1;
        user.userName = _store.phone;
        user.userCode = _store.userCode;
        // The check takes the phone and code it sends from this user, which is why they are copied
        // from the store the double knows.
        constants::setUser(user);
        constants::setDeviceId(QStringLiteral("WIN_TILL_owner"));
        constants::setStoreLogo(QStringLiteral("old.png"));
        constants::setSmsCount(7);
        constants::setActiveProvider(false);
        _checked = false;
        _cleared = 0;
        _stored.clear();
        _launched.clear();
        _errors.clear();
    }
    // The client goes first, so no request of its own is still open when the server it talks to is
    // destroyed.
    void cleanup() {
        _http.reset();
        _server.reset();
    }

    // ---- reading the answer: keys in order, the first bad one ends the reading ----

    void answerIsAppliedInOrder_data() {
        // The columns describe the state after the check, not just what the answer holds. A row
        // whose answer is refused therefore repeats the starting values from init().
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<int>("sms");
        QTest::addColumn<bool>("provider");
        QTest::addColumn<QString>("device");  // "number|code" stored, or empty
        QTest::addColumn<bool>("checked");    // the session counts as checked
        QTest::addColumn<bool>("upgradeRead");
        QTest::addColumn<int>("dialog");  // 0 none, 1 optional, 2 mandatory

        QTest::newRow("full reply")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":true,
                "storeLogo":"media/l.png","smsCount":120,"deviceNumber":3,"deviceCode":"D3"})")
            << "media/l.png" << 120 << true << "3|D3" << true << false << 0;
        // A real without a fraction is accepted as a whole number: 4.0 is stored as "4|D4" and
        // -100.0 becomes a credit of -100. The empty logo is a valid value too and replaces
        // old.png.
        QTest::newRow("whole numbers sent as reals")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":false,
                "storeLogo":"","smsCount":-100.0,"deviceNumber":4.0,"deviceCode":"D4"})")
            << "" << -100 << false << "4|D4" << true << false << 0;
        // Without deviceNumber the update port is not called at all, and the reading still counts
        // as complete: the session is marked as checked.
        QTest::newRow("no device number keeps the device data")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":true,
                "storeLogo":"x","smsCount":5})")
            << "x" << 5 << true << "" << true << false << 0;
        // Build 90 would bring a dialog if it were read. A false check is an answer and not a
        // failure, so the upgrade file is not asked for either, yet the session stays unchecked.
        QTest::newRow("check false changes nothing")
            << QByteArray(R"({"check":false,"activeProvider":true,"storeLogo":"x","smsCount":5,
                "androidBuildNumber":90})")
            << "old.png" << 7 << false << "" << false << false << 0;
        // The reading breaks off at the missing code, after supplier switch, logo and credit were
        // applied. Those three are not rolled back, but the session stays unchecked and the
        // upgrade file is requested as after any failure.
        QTest::newRow("device number without code: earlier keys stay, notice read")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":true,
                "storeLogo":"x","smsCount":5,"deviceNumber":3})")
            << "x" << 5 << true << "" << false << true << 0;
        // This row pins the order supplier switch, logo, credit: the switch is already true when
        // the number 5 is met as logo, and the credit stays 7 because it comes later.
        QTest::newRow("logo not a text stops after the supplier switch")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":true,
                "storeLogo":5,"smsCount":5})")
            << "old.png" << 7 << true << "" << false << true << 0;
        QTest::newRow("check as text is a failure")
            << QByteArray(R"({"check":"true"})") << "old.png" << 7 << false << "" << false << true
            << 0;
        QTest::newRow("no JSON") << QByteArray("<html>") << "old.png" << 7 << false << "" << false
                                 << true << 0;
        // The minimum of 90 has no effect here, since a dialog needs a build above 67 in the first
        // place.
        QTest::newRow("build 67 brings no dialog")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":true,
                "storeLogo":"","smsCount":1,"androidBuildNumber":67,"minAndroidBuildNumber":90})")
            << "" << 1 << true << "" << true << false << 0;
        // 68 is above 67, so there is a dialog; the minimum 67 is not above 67, so the dialog may
        // be closed.
        QTest::newRow("build 68, minimum 67: optional")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":true,
                "storeLogo":"","smsCount":1,"androidBuildNumber":68,"minAndroidBuildNumber":67})")
            << "" << 1 << true << "" << true << false << 1;
        // With the minimum at 68 it is above 67 as well, which turns the same dialog into a
        // mandatory one.
        QTest::newRow("build 68, minimum 68: mandatory")
            << QByteArray(R"({"check":true,"userExists":true,"activeProvider":true,
                "storeLogo":"","smsCount":1,"androidBuildNumber":68,"minAndroidBuildNumber":68})")
            << "" << 1 << true << "" << true << false << 2;
    }
    void answerIsAppliedInOrder() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, logo);
        QFETCH(int, sms);
        QFETCH(bool, provider);
        QFETCH(QString, device);
        QFETCH(bool, checked);
        QFETCH(bool, upgradeRead);
        QFETCH(int, dialog);

        _state->answerNext(kHome, answer);
        HomeConnectionCheck check(ports());
        // The spies must be attached before run(), because finished can be emitted inside that
        // call, as checkedSessionSendsNothing() shows.
        QSignalSpy finished(&check, &HomeConnectionCheck::finished);
        QSignalSpy update(&check, &HomeConnectionCheck::updateAvailable);
        check.run();
        QTRY_COMPARE(finished.count(), 1);

        // value(0) yields an empty request when nothing was logged, so a missing request fails the
        // comparison below instead of reading past the list.
        const LoggedRequest sent = _state->requestsTo(kHome).value(0);
        // The fields are compared as a list of pairs, so their order in the form body counts, not
        // only their content.
        QCOMPARE(sent.fields, (QList<QPair<QString, QString>>{{"code", _store.userCode},
                                                              {"phone", _store.phone},
                                                              {"deviceId", "WIN_TILL_owner"}}));
        QCOMPARE(sent.contentType, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(constants::storeLogo(), logo);
        // -1 stands for a credit that was never set; no row expects it, so an unset credit cannot
        // pass.
        QCOMPARE(constants::smsCount().value_or(-1), sms);
        QCOMPARE(constants::activeProvider(), provider);
        // An empty device column means that the port was not called: value(0) on the empty list
        // gives an empty string.
        QCOMPARE(_stored.value(0), device);
        QCOMPARE(_checked, checked);
        // Where the file is requested, the double has none to give, so these rows expect a read
        // without a dialog.
        QCOMPARE(_state->requestsTo(kUpgrade).size(), upgradeRead ? 1 : 0);
        QCOMPARE(update.count(), dialog == 0 ? 0 : 1);
        // The argument may only be read when a signal was recorded, as first() on an empty list is
        // not allowed.
        if (dialog != 0) {
            QCOMPARE(update.first().first().toBool(), dialog == 2);
        }
        QCOMPARE(_cleared, 0);
    }

    // ---- the account is gone ----

    void unknownAccountClearsAndOpensOnboarding() {
        // The update keys are there too: nothing after "userExists" is read.
        _state->answerNext(kHome, R"({"check":true,"userExists":false,"activeProvider":true,
            "storeLogo":"x","smsCount":5,"androidBuildNumber":99,"minAndroidBuildNumber":99})");
        // The account's loss is reported with its own signal and the database is cleared once.
        // finished is emitted on this path too, so a caller can wait for it whatever the answer
        // was.
        HomeConnectionCheck check(ports());
        QSignalSpy gone(&check, &HomeConnectionCheck::accountGone);
        QSignalSpy update(&check, &HomeConnectionCheck::updateAvailable);
        QSignalSpy finished(&check, &HomeConnectionCheck::finished);
        check.run();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(gone.count(), 1);
        QCOMPARE(_cleared, 1);
        QCOMPARE(update.count(), 0);
        QCOMPARE(constants::storeLogo(), QStringLiteral("old.png"));
        // A lost account does not count as a checked session.
        QVERIFY(!_checked);
    }

    // The account the server no longer knows leaves the shown window as the person's own
    // sign-out does: the progress text is painted before the clearing holds the window.
    void unknownAccountSignsOutUnderItsProgressText() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("home_check_gone"))));
        userModel user = constants::user();
        // The user is inserted without an id and read back, so constants holds the row as the
        // database stored it, which the real clearing then works on.
        user.id = std::nullopt;
        QVERIFY(AccountStore(DB::instance()).insertUser(user));
        constants::setUser(AccountStore(DB::instance()).getUser().first());
        _state->answerNext(kHome, R"({"check":true,"userExists":false})");

        QWidget window;
        window.resize(600, 400);
        window.show();
        // Qt paints a widget only once its window is exposed, so without this wait there might be
        // no paint to count.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The clearing stays the real one. Only the client and the session flag are replaced, to
        // reach the double and to keep the flag from outliving the test.
        HomePorts real = defaultHomePorts(DB::instance());
        real.http = [this]() -> HttpClient& { return *_http; };
        real.sessionChecked = [this] { return _checked; };
        real.setSessionChecked = [this] { _checked = true; };
        auto* check = new HomeConnectionCheck(real, &window);
        // The watch has to exist before run(), since it counts paints made while the sign-out is
        // going on.
        SignOutProgressWatch progress;
        QSignalSpy finished(check, &HomeConnectionCheck::finished);
        check->run();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY2(progress.paintsAsTheStoreLeft() > 0,
                 qPrintable(QString::number(progress.paintsAsTheStoreLeft())));
        // The progress text must also be gone again by the time finished arrives.
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("signOutProgress")));
        QCOMPARE(AccountStore(DB::instance()).getUser().size(), 0);
        DB::instance().close();
    }

    // ---- once per process ----

    void checkedSessionSendsNothing() {
        _checked = true;
        HomeConnectionCheck check(ports());
        QSignalSpy finished(&check, &HomeConnectionCheck::finished);
        check.run();
        // A plain compare without waiting: with the session checked and the credit known from
        // init(), finished comes before run() returns.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(_state->requestsTo(kHome).size(), 0);
    }

    // A sign-in in this process checked the account but read no SMS credit: the check asks
    // the server for the credit alone, and applies nothing else of the answer. A credit known
    // already is left as it is, and nothing is asked.
    void checkedSessionReadsAMissingCredit_data() {
        QTest::addColumn<bool>("known");
        QTest::newRow("no credit read yet") << false;
        QTest::newRow("credit known") << true;
    }
    void checkedSessionReadsAMissingCredit() {
        QFETCH(bool, known);
        // The credit is changed through the double's own store object. No answer is queued in this
        // test, so the double builds its usual reply from that store.
        StoreFixture* store = _state->storeByPhone(_store.phone);
        QVERIFY(store);
        store->smsCredit = 120;
        _checked = true;
        // nullopt means "never read" and differs from a credit of zero; only the former makes the
        // check ask.
        constants::setSmsCount(known ? std::optional<int>(7) : std::nullopt);
        HomeConnectionCheck check(ports());
        QSignalSpy finished(&check, &HomeConnectionCheck::finished);
        check.run();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(_state->requestsTo(kHome).size(), known ? 0 : 1);
        QCOMPARE(constants::smsCount().value_or(-1), known ? 7 : 120);
        // The usual reply carries more than the credit, so the old logo, the empty device list and
        // the unread upgrade file show that the rest was left alone.
        QCOMPARE(constants::storeLogo(), QStringLiteral("old.png"));
        QVERIFY(_stored.isEmpty());
        QCOMPARE(_state->requestsTo(kUpgrade).size(), 0);
    }

    // ---- the upgrade notice when the server cannot be asked ----

    void upgradeNoticeAfterAFailure_data() {
        QTest::addColumn<QByteArray>("notice");  // empty: no file (404)
        QTest::addColumn<int>("dialog");

        // 70 is compared with the same 67 as the build numbers above; a missing isMandatory counts
        // as false.
        QTest::newRow("newer, no mandatory key: optional")
            << QByteArray(R"({"versionCode":70})") << 1;
        QTest::newRow("newer and mandatory")
            << QByteArray(R"({"versionCode":70,"isMandatory":true})") << 2;
        QTest::newRow("same version") << QByteArray(R"({"versionCode":67})") << 0;
        QTest::newRow("not found") << QByteArray() << 0;
        QTest::newRow("no JSON") << QByteArray("<html>") << 0;
    }
    void upgradeNoticeAfterAFailure() {
        QFETCH(QByteArray, notice);
        QFETCH(int, dialog);
        if (!notice.isEmpty()) {
            _state->media.insert(kUpgrade, notice);
        }
        // An unreadable home answer is what sends the check on to the upgrade file.
        _state->answerNext(kHome, "not json");
        HomeConnectionCheck check(ports());
        QSignalSpy update(&check, &HomeConnectionCheck::updateAvailable);
        QSignalSpy finished(&check, &HomeConnectionCheck::finished);
        check.run();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(update.count(), dialog == 0 ? 0 : 1);
        if (dialog != 0) {
            QCOMPARE(update.first().first().toBool(), dialog == 2);
        }
        // Even a notice that was read properly does not mark the session as checked, because the
        // account itself was not confirmed.
        QVERIFY(!_checked);
    }

    // Both requests end by time-out here: the home request by the client's limit, then the notice
    // by the port's own. Giving up still has to end in finished, without a dialog.
    void slowUpgradeNoticeIsGivenUp() {
        // A host that takes the connection and never answers.
        QTcpServer silent;
        // No port is given, so the system picks a free one, which the address callback then uses.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        _http->setBaseAddress([port = silent.serverPort()] {
            return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        });
        HomePorts slow = ports();
        slow.upgradeTimeoutMs = 300;
        // The home request itself has no limit of its own: make it fail at once instead.
        _http->setTimeoutMs(300);
        HomeConnectionCheck check(slow);
        QSignalSpy update(&check, &HomeConnectionCheck::updateAvailable);
        QSignalSpy finished(&check, &HomeConnectionCheck::finished);
        check.run();
        // The two waits of 300 ms add up to about 600 ms; the limit of 10 seconds only leaves room
        // for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(update.count(), 0);
    }

    // ---- end to end: the real database and the double's usual reply ----

    void deviceNumberReachesTheUsersRow() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("home_check_db"))));
        userModel user = constants::user();
        user.id = std::nullopt;
        QVERIFY(AccountStore(DB::instance()).insertUser(user));
        const QList<userModel> rows = AccountStore(DB::instance()).getUser();
        QCOMPARE(rows.size(), 1);
        constants::setUser(rows.first());

        // The device data goes through the real port here, so this covers the way into the
        // database that ports() replaces with a list.
        HomePorts real = defaultHomePorts(DB::instance());
        real.http = [this]() -> HttpClient& { return *_http; };
        real.sessionChecked = [this] { return _checked; };
        real.setSessionChecked = [this] { _checked = true; };
        HomeConnectionCheck first(real);
        QSignalSpy finished(&first, &HomeConnectionCheck::finished);
        first.run();
        QTRY_COMPARE(finished.count(), 1);

        // The columns are read with plain SQL, so the result does not depend on how AccountStore
        // maps a row.
        const QList<QVariantMap> stored =
            DB::instance().selectRows(QStringLiteral("SELECT deviceNumber, deviceCode FROM Users"));
        QCOMPARE(stored.size(), 1);
        // The double numbers the device: the account's number for its first device.
        QCOMPARE(stored.first().value(QStringLiteral("deviceNumber")).toLongLong(), 2);
        QCOMPARE(stored.first().value(QStringLiteral("deviceCode")).toString(),
                 QStringLiteral("DV2"));
        // The user held in memory has to follow the row, or the process would go on with the old
        // device data.
        QCOMPARE(constants::user().deviceNumber.value_or(0), 2);

        // A second home page in the same process asks nothing.
        HomeConnectionCheck second(real);
        QSignalSpy secondFinished(&second, &HomeConnectionCheck::finished);
        second.run();
        QCOMPARE(secondFinished.count(), 1);
        // The one request is that of the first check; the second found the session flag set by it.
        QCOMPARE(_state->requestsTo(kHome).size(), 1);
        DB::instance().close();
    }

    // ---- the page: update dialog and refresh report ----

    void mandatoryDialogStaysAndDownloadOpensTheSite() {
        QWidget window;
        HomeScreen page(DB::instance(), ports(), &window);
        page.showUpdateDialog(true);
        QDialog* dialog = page.updateDialog();
        QVERIFY(dialog);
        // A mandatory dialog differs in two ways: it has no close button, and a reject leaves it
        // visible.
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("closeUpdate")));
        dialog->reject();  // Escape
        QVERIFY(page.updateDialog() && page.updateDialog()->isVisible());
        dialog->findChild<QPushButton*>(QStringLiteral("directDownload"))->click();
        QCOMPARE(_launched, QList<QUrl>{QUrl(constants::siteAPI())});
        QVERIFY(_errors.isEmpty());
        // The launcher now reports failure, which must produce the error text while the dialog
        // stays open.
        _launchAnswer = false;
        dialog->findChild<QPushButton*>(QStringLiteral("directDownload"))->click();
        QCOMPARE(_errors, QStringList{QStringLiteral("امکان دانلود نرم افزار وجود ندارد")});
        QVERIFY(page.updateDialog());
        // init() does not reset this flag, so it is put back for the tests that follow.
        _launchAnswer = true;
    }

    void optionalDialogCloses() {
        QWidget window;
        HomeScreen page(DB::instance(), ports(), &window);
        page.showUpdateDialog(false);
        QPointer<QDialog> dialog = page.updateDialog();
        dialog->findChild<QPushButton*>(QStringLiteral("closeUpdate"))->click();
        // The QPointer turns null only when the dialog is destroyed, not when it is hidden; the
        // wait allows for a deletion that happens later in the event loop.
        QTRY_VERIFY(dialog.isNull());
    }

    void failedStatisticsRefreshIsReported() {
        // No database is open: the refresh fails, and the page must not say it worked.
        DB::instance().close();
        QWidget window;
        auto* stats = new StatisticsProvider(&window);
        HomePorts p = ports();
        p.statistics = [stats](QWidget*) { return stats; };
        HomeScreen page(DB::instance(), p, &window);
        page.refreshAllStatsAndCharts();
        // Waits for one message of either kind, so a wrong success report ends the wait at once
        // and fails on the next line.
        QTRY_COMPARE(_errors.size() + _successes.size(), 1);
        QCOMPARE(_successes.size(), 0);
    }

private:
    // Builds ports that record into this object instead of acting. The callbacks capture this, and
    // calling the method is also what connects the message recorder to the two lists.
    HomePorts ports() {
        HomePorts p;
        p.http = [this]() -> HttpClient& { return *_http; };
        p.clearDatabase = [this](QWidget*) {
            ++_cleared;
            return true;
        };
        // Number and code are joined to match the device column: 3 and "D3" become "3|D3". The
        // first argument is ignored.
        p.updateDeviceInfo = [this](qint64, qint64 number, const QString& code) {
            _stored << QStringLiteral("%1|%2").arg(number).arg(code);
            return true;
        };
        p.sessionChecked = [this] { return _checked; };
        p.setSessionChecked = [this] { _checked = true; };
        p.launchUrl = [this](const QUrl& url) {
            _launched << url;
            return _launchAnswer;
        };
        // Every kind other than "error" lands among the successes.
        _messages.onShown = [this](const ShownMessage& message) {
            (message.kind == QLatin1String("error") ? _errors : _successes) << message.text;
        };
        return p;
    }

    std::unique_ptr<TestServer> _server;
    // Taken anew from each test's server in init(), so it must not be used after cleanup().
    HttpState* _state = nullptr;
    StoreFixture _store;
    std::unique_ptr<HttpClient> _http;
    // Stands in for the once-per-process flag, so that each test can start with an unchecked
    // session.
    bool _checked = false;
    int _cleared = 0;
    QStringList _stored;
    QList<QUrl> _launched;
    bool _launchAnswer = true;
    QStringList _errors;
    QStringList _successes;
    RecordingMessages _messages;
};

// The moc include below is needed because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(HomeCheckTest)
#include "home_check_test.moc"
