/*
 * Drives the login, code entry and sign-up screens with key presses, clicks and direct calls, then
 * checks what reached a server double, what was shown and what the database holds. Before each
 * test init() opens a new database, starts a server and replaces the hooks in the process-wide
 * authPorts() with lambdas that record into the test object's members. A screen's request
 * therefore travels over HttpClient to the server, and its outcome comes back as entries in
 * _shown, _sheets, _pushed, _shellOpened or _signedIn. Replies arrive through the event loop, so
 * the tests wait with the QTRY macros before comparing. cleanup() takes all of this down in
 * reverse dependency order and puts the default ports back.
 */
#include "db/db.h"
#include "platform/clock.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/code_countdown.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/otp_code_field.h"
#include "screens/auth/otp_screen.h"
#include "screens/auth/sign_up_screen.h"
#include "screens/auth/signup_otp_screen.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "util/number_entry_rule.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "support/recording_messages.h"
#include "support/test_env.h"
#include "ui/root_view.h"
#include "constants.h"
#include "db/account_store.h"
#include "db/queue_number_store.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using testserver::HttpState;

namespace {
// One fixed day for both the fake clock and the store fixture, so dated data does not depend on
// the day the tests run.
const QDate kToday(2025, 3, 7);

// Types any text, Persian digits included, as key presses with that text.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // The key code is 0 and the character travels only as the event's text, so a Persian digit
        // and an ASCII one take the same path through the widget.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // sendEvent delivers to the given widget whether or not it has the focus and returns once
        // it is handled, so callers can compare the field's text on the next line.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}
}  // namespace

// Sign-in and sign-up through their screens against the server double.
class SignInTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and around each data row, so no
    // row sees the messages or requests of the one before.
    void init();
    void cleanup();

    // Qt Test pairs a function with the one of the same name ending in _data and runs it once per
    // row added there.
    void loginSubmit_data();
    void loginSubmit();
    void phoneFieldKeepsDigits();
    void signInEndToEnd();
    void signInFillsTheWindowsHolders();
    void secondCompletionWhileVerifyingIsIgnored();
    void refusedCodeLeavesDatabaseAlone();
    void failedDownloadKeepsSheetOpen();
    void countdownAndResend();
    void signUpSubmit_data();
    void signUpSubmit();
    void signUpEndToEnd();

private:
    // A message as a screen asked for it, copied out of ShownMessage so that it can be compared
    // after the screen is gone.
    struct Shown {
        QString kind;  // "error", "success"
        QString text;
        int seconds = 0;
    };
    // Enters a code box by box. The code must not be longer than the field has boxes, since
    // character i goes to box i.
    void typeCode(OtpCodeField* field, const QString& code);

    // The database is given this object's address in init(), so it belongs to the test object,
    // which outlives each open database; cleanup() passes nullptr before closing.
    FakeClock _clock{QDateTime(kToday, QTime(12, 0))};
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    // Borrowed from _server and set again by each init(); it is valid only while that server
    // exists.
    HttpState* _state = nullptr;
    QList<Shown> _shown;
    RecordingMessages _messages;
    QStringList _pushed;
    // Guarded pointers, because a closed sheet is deleted while its entry stays: the list's size
    // still tells how many sheets were opened.
    QList<QPointer<QWidget>> _sheets;
    // A count and not a flag, so that opening the shell twice would fail the comparison with 1.
    int _shellOpened = 0;
    // Filled by the sign-in hook of either the screens or the download; empty means that no
    // account was handed over.
    std::optional<userModel> _signedIn;
    // Parent of the screens, and made parent of the sheets as they open, so deleting it in
    // cleanup() deletes them too.
    QWidget* _window = nullptr;
};

void SignInTest::init() {
    // When a check in init() fails, Qt Test skips the test function, so the tests can rely on an
    // open database and a running server.
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sign-in"))));
    DB::instance().setClock(&_clock);
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->start(0));
    _state = &HttpState::of(*_server);
    _state->addStore(StoreFixture::small(kToday));
    // Fixes the code the server issues, so the tests can type 4821 without reading it from a
    // message, and 1111 is certain to be a wrong one.
    _state->setFixedCode(QStringLiteral("4821"));
    _http = std::make_unique<HttpClient>();
    // The address is given as a function that asks the current server, not as a text copied once.
    _http->setBaseAddress([this] { return _server->baseAddress(); });
    _shown.clear();
    _pushed.clear();
    _sheets.clear();
    _shellOpened = 0;
    _signedIn.reset();
    _window = new QWidget;
    _window->resize(1200, 800);

    AuthPorts& ports = authPorts();
    // Starting from an empty set drops what an earlier test changed, such as the 60000 ms finish
    // delay of secondCompletionWhileVerifyingIsIgnored().
    ports = AuthPorts{};
    ports.http = [this]() -> HttpClient& { return *_http; };
    _messages.onShown = [this](const ShownMessage& message) {
        _shown.append({message.kind, message.text, message.seconds});
    };
    ports.pushNamed = [this](QWidget*, const QString& route) { _pushed << route; };
    ports.openShell = [this](QWidget*) { ++_shellOpened; };
    // Stands in for the modal presentation: the sheet becomes a visible child of the test window.
    // The QVERIFY leaves only this lambda, so a dismissible sheet is reported as a failure and
    // also never recorded.
    ports.openSheet = [this](QWidget*, QWidget* sheet, double, bool dismissible) {
        QVERIFY(!dismissible);
        sheet->setParent(_window);
        sheet->resize(_window->size());
        sheet->show();
        _sheets << sheet;
    };
    // Deletion waits for the event loop, so a sheet can ask to be closed from its own handler and
    // still return into its code.
    ports.closeSheet = [](QWidget* view) { view->deleteLater(); };
    // This hook does the real clearing instead of recording a call, because the tests compare the
    // rows that are left after a sign-in or a refused code.
    ports.clearDatabase = [] {
        return AccountStore(DB::instance()).clearDatabase(AccountStore::UnsentSales::Keep);
    };
    // Only the sign-in hook is set here. signInFillsTheWindowsHolders() replaces the whole
    // function with the program's own wiring.
    ports.downloadPorts = [this](QWidget*) {
        InitDownloadPorts download;
        download.signIn = [this](const userModel& account) { _signedIn = account; };
        return download;
    };
    ports.signIn = [this](const userModel& account) { _signedIn = account; };
    // Fixed device values, so the request fields can be compared with literals on whatever machine
    // the tests run.
    ports.deviceId = [] { return QStringLiteral("WIN_DESK-7_ali"); };
    ports.deviceName = [] { return QStringLiteral("DESK-7"); };
    // Lets a finished download go on at once; a test that needs to catch it at its last step
    // raises this.
    ports.downloadFinishDelayMs = 0;
}

void SignInTest::cleanup() {
    // The window goes first, because its screens and sheets use the client, the server and the
    // database that are taken down below.
    delete _window;
    _window = nullptr;
    authPorts() = defaultAuthPorts(DB::instance());
    // The client goes before the server, since its address function dereferences _server.
    _http.reset();
    _server.reset();
    DB::instance().setClock(nullptr);
    DB::instance().close();
}

void SignInTest::typeCode(OtpCodeField* field, const QString& code) {
    for (int i = 0; i < code.size(); ++i) {
        QLineEdit* box = field->box(i);
        // The focus is set explicitly for each box, so this helper does not depend on the field
        // moving it; refusedCodeLeavesDatabaseAlone() tests that movement on its own.
        box->setFocus();
        typeText(box, QString(code[i]));
    }
}

// The rows run from numbers refused on the screen, through the server's own verdicts, to prepared
// answers that replace them. A row can expect an error together with the sign-up route, since a
// refusal may do both.
void SignInTest::loginSubmit_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QByteArray>("answer");  // empty: the double's own answer
    QTest::addColumn<QString>("expectedError");
    QTest::addColumn<bool>("expectRequest");
    QTest::addColumn<bool>("expectSheet");
    QTest::addColumn<bool>("expectSignup");

    QTest::newRow("empty") << "" << QByteArray() << "شماره همراه خود را وارد کنید" << false << false
                           << false;
    // Seven digits of the required eleven: the length is checked before sending, so no request is
    // expected.
    QTest::newRow("short") << "0912000" << QByteArray() << "شماره تلفن باید 11 رقم باشد" << false
                           << false << false;
    QTest::newRow("known number") << "09120000001" << QByteArray() << "" << true << true << false;
    // The server's own refusal of an unregistered number shows its error and also leads on to
    // sign-up.
    QTest::newRow("unknown number") << "09129999999" << QByteArray()
                                    << "کاربری با این شماره ثبت نشده است" << true << false << true;
    // With no message in the refusal the screen uses a text of its own and still leads to sign-up.
    QTest::newRow("refused without message") << "09129999999" << QByteArray(R"({"check":false})")
                                             << "اطلاعات کاربری یافت نشد" << true << false << true;
    // Same number as the two rows above, but here the server gives another reason: its text is
    // shown as it came and sign-up is not opened. The message, not the false verdict alone,
    // decides the route.
    QTest::newRow("refused, other message")
        << "09129999999" << QByteArray(R"({"check":false,"message":"حساب مسدود است"})")
        << "حساب مسدود است" << true << false << false;
    // The text "true" is not accepted as the boolean true; such an answer counts as a failed
    // connection, just like one that is not JSON, and no sheet opens.
    QTest::newRow("check not a bool")
        << "09120000001" << QByteArray(R"({"check":"true"})")
        << "خطای ارتباط با سرور. لطفاً اینترنت را بررسی کنید." << true << false << false;
    QTest::newRow("not JSON") << "09120000001" << QByteArray("<html>")
                              << "خطای ارتباط با سرور. لطفاً اینترنت را بررسی کنید." << true << false
                              << false;
}

// Runs one press of the send button and checks its four visible effects: the request, the message,
// the sheet and the route.
void SignInTest::loginSubmit() {
    QFETCH(QString, phone);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expectedError);
    QFETCH(bool, expectRequest);
    QFETCH(bool, expectSheet);
    QFETCH(bool, expectSignup);

    if (!answer.isEmpty()) {
        // The prepared answer has to be in place before the click, because the click sends the
        // request.
        _state->answerNext(QStringLiteral("apis/login-d"), answer);
    }
    auto* login = new LoginScreen(DB::instance(), _window);
    _window->show();
    login->phoneField()->setText(phone);
    QTest::mouseClick(login->sendButton(), Qt::LeftButton);
    if (expectRequest) {
        // The click returns before the event loop has handled a reply, so the busy state can be
        // seen here; the QTRY below then runs the loop until the reply is in.
        QVERIFY(login->isBusy());
        QVERIFY(!login->sendButton()->isEnabled());
        // A second press while the request is out sends nothing more.
        login->_submitLogin();
        QTRY_VERIFY(!login->isBusy());
    }
    // A count of exactly 1 also proves that the second _submitLogin() call was dropped, and 0 that
    // a local refusal stayed local.
    QCOMPARE(_state->requestsTo(QStringLiteral("apis/login-d")).size(), expectRequest ? 1 : 0);
    if (expectRequest) {
        const auto request = _state->requestsTo(QStringLiteral("apis/login-d")).first();
        QCOMPARE(request.field(QStringLiteral("phone")), phone);
        QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
    }
    if (expectedError.isEmpty()) {
        QVERIFY(_shown.isEmpty());
    } else {
        QCOMPARE(_shown.size(), 1);
        QCOMPARE(_shown[0].kind, QStringLiteral("error"));
        QCOMPARE(_shown[0].text, expectedError);
        QCOMPARE(_shown[0].seconds, 4);
    }
    QCOMPARE(_sheets.size(), expectSheet ? 1 : 0);
    if (expectSheet) {
        QVERIFY(qobject_cast<OTPScreen*>(_sheets[0].data()));
        QCOMPARE(static_cast<OTPScreen*>(_sheets[0].data())->phone(), phone);
    }
    // The whole list is compared, so a route pushed twice fails as well as a wrong one.
    QCOMPARE(_pushed, expectSignup ? QStringList{QStringLiteral("signup")} : QStringList{});
    // Holds for every row: whether refused, failed or accepted, the button must be usable again.
    QVERIFY(login->sendButton()->isEnabled());
}

// Checks the filtering while typing: other digits become ASCII, other characters vanish, and the
// length stops at eleven.
void SignInTest::phoneFieldKeepsDigits() {
    auto* login = new LoginScreen(DB::instance(), _window);
    _window->show();
    QLineEdit* field = login->phoneField();
    // The focus checks below mean something only in an active window, so the test waits until it
    // is one.
    QApplication::setActiveWindow(_window);
    QVERIFY(QTest::qWaitForWindowActive(_window));
    field->setFocus();
    // Persian 0, 9, 1, 2, an Arabic 3 and an ASCII 4, mixed with a letter, a dash and a space: six
    // digits remain, 091234.
    typeText(field, QStringLiteral("۰۹a۱۲-٣ 4"));
    QCOMPARE(field->text(), QStringLiteral("091234"));
    QVERIFY(field->hasFocus());
    // Five more digits bring the six to eleven, the full length.
    QTest::keyClicks(field, QStringLiteral("56789"));
    QCOMPARE(field->text(), QStringLiteral("09123456789"));
    QVERIFY(!field->hasFocus());            // the eleventh digit gives up the focus
    QVERIFY(_state->requests().isEmpty());  // nothing sent before the button or Enter
    // A twelfth digit is refused as it is typed, on both screens' phone fields, with the
    // field's own message: no number longer than a phone number's is ever sent.
    const QString refused =
        numberentry::refusal(numberentry::Verdict::Beyond, numberentry::phone());
    typeText(field, QStringLiteral("0"));
    QCOMPARE(field->text(), QStringLiteral("09123456789"));
    QCOMPARE(_shown.last().text, refused);
    auto* signUp = new SignUpScreen(DB::instance(), _window);
    signUp->phoneField()->setFocus();
    // Eleven Persian digits and one ASCII 0: the first eleven are kept as ASCII and the twelfth is
    // refused with the same text as on the login screen.
    typeText(signUp->phoneField(), QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹0"));
    QCOMPARE(signUp->phoneField()->text(), QStringLiteral("09123456789"));
    QCOMPARE(_shown.last().text, refused);
    // Ten Arabic and ten Persian digits map to 0 to 9 twice, and the x is dropped, which leaves
    // twenty characters. This function itself has no length limit.
    QCOMPARE(digitsOnly(QStringLiteral("٠١٢٣٤٥٦٧٨٩۰۱۲۳۴۵۶۷۸۹x")),
             QStringLiteral("01234567890123456789"));
}

// Follows one sign-in from the phone field to the opened shell, then checks what was sent and what
// was stored.
void SignInTest::signInEndToEnd() {
    auto* login = new LoginScreen(DB::instance(), _window);
    _window->show();
    login->phoneField()->setText(QStringLiteral("09120000001"));
    // Return in the phone field must submit just as the button does.
    QTest::keyClick(login->phoneField(), Qt::Key_Return);
    QTRY_COMPARE(_sheets.size(), 1);
    auto* sheet = qobject_cast<OTPScreen*>(_sheets[0].data());
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->countdown().isRunning());
    QCOMPARE(sheet->timerText(), QStringLiteral("02:00"));
    QCOMPARE(_state->lastCode(QStringLiteral("09120000001")), QStringLiteral("4821"));

    typeCode(sheet->codeField(), QStringLiteral("۴821"));  // a Persian digit becomes ASCII
    // No button was pressed: filling the fourth box starts the check by itself.
    QVERIFY(sheet->isVerifying());
    // The long timeout covers the code check and the whole download behind it, since the shell
    // opens only after both.
    QTRY_COMPARE_WITH_TIMEOUT(_shellOpened, 1, 20000);
    QVERIFY(!sheet->isVerifying());

    const auto check = _state->requestsTo(QStringLiteral("apis/checkOtp-d"));
    QCOMPARE(check.size(), 1);
    QCOMPARE(check[0].field(QStringLiteral("phone")), QStringLiteral("09120000001"));
    QCOMPARE(check[0].field(QStringLiteral("pin")), QStringLiteral("4821"));
    QCOMPARE(check[0].field(QStringLiteral("deviceId")), QStringLiteral("WIN_DESK-7_ali"));
    QCOMPARE(check[0].field(QStringLiteral("deviceName")), QStringLiteral("DESK-7"));
    // The download identifies the device with the same deviceId as the code check did.
    const auto summary = _state->pageRequests(QStringLiteral("summary"));
    QCOMPARE(summary.size(), 1);
    QCOMPARE(summary[0].field(QStringLiteral("deviceId")), QStringLiteral("WIN_DESK-7_ali"));

    QCOMPARE(AccountStore(DB::instance()).getUser().size(), 1);
    QCOMPARE(AccountStore(DB::instance()).getUser()[0].userCode, QStringLiteral("SC-7-f3a9c1"));
    QCOMPARE(
        DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProducts")).toInt(),
        3);
    QVERIFY(_signedIn);
    // The account handed to the hook must be the one whose code was stored above: id 7, code
    // SC-7-f3a9c1.
    QCOMPARE(_signedIn->id, std::optional<qint64>(7));
    QVERIFY(_shown.isEmpty());
}

void SignInTest::signInFillsTheWindowsHolders() {
    // The program's own wiring of the holders, reached through the root view of the window that
    // shows the code sheet.
    authPorts().downloadPorts = defaultAuthPorts(DB::instance()).downloadPorts;
    auto* root = new MyApp(_window);
    _window->show();
    // The root view's own first load (of the empty database) runs first, so whatever the
    // holders hold afterwards came from the download.
    QTRY_VERIFY(root->hasNotifierStoreProducts() && root->hasInvoiceState());
    // An empty list here shows that the first load found nothing, so products seen later cannot
    // come from it.
    QVERIFY(root->notifierStoreProducts().productList().isEmpty());
    // Ids 999 and 998 are not among the downloaded ones, so if either planted entry survived, the
    // comparisons below would fail.
    StoreProducts stale;
    stale.id = 999;
    stale.name = QStringLiteral("کالای حساب قبلی");
    root->notifierStoreProducts().setProducts({stale});
    WaitingInvoice staleOrder;
    staleOrder.id = 998;
    root->invoiceState().setInvoices({staleOrder});
    // Compared as a difference later, because the root view's own start may already have
    // refreshed.
    const int refreshesBefore = root->statisticsProvider().refreshCount();
    int productNotices = 0;
    // Connected after the stale product is planted, so the notice for planting it is not counted.
    connect(&root->notifierStoreProducts(), &NotifierStoreProducts::changed, this,
            [&] { ++productNotices; });

    // The sheet is opened without the login screen, so no request has made a code yet; makeCode()
    // does that on the server before the code is entered.
    auto* sheet = new OTPScreen(DB::instance(), QStringLiteral("09120000001"), _window);
    sheet->show();
    _state->makeCode(QStringLiteral("09120000001"));
    sheet->codeField()->setCode(QStringLiteral("4821"));
    QTRY_COMPARE_WITH_TIMEOUT(_shellOpened, 1, 20000);
    QVERIFY(_shown.isEmpty());

    // Every downloaded product, in the order of the pages (the first load would have ordered
    // them by stock), and nothing of the list held before.
    QList<qint64> productIds;
    for (const StoreProducts& product : root->notifierStoreProducts().productList()) {
        productIds << product.id;
    }
    QCOMPARE(productIds, (QList<qint64>{101, 102, 103}));
    // One notice for emptying the old account's list, one for the downloaded list.
    QCOMPARE(productNotices, 2);
    // A fractional stock of 12.5 must come through the download unrounded.
    QCOMPARE(root->notifierStoreProducts().productList()[1].count, 12.5);
    // The open table orders as stored by the download.
    QCOMPARE(root->invoiceState().invoices().size(), 1);
    QCOMPARE(root->invoiceState().invoices()[0].id, 601);
    QCOMPARE(root->invoiceState().invoices()[0].turn, 21);
    QCOMPARE(root->statisticsProvider().refreshCount(), refreshesBefore + 1);
    // The account is the signed-in one and this process counts as checked.
    QVERIFY(constants::hasUser());
    QCOMPARE(constants::user().userCode, QStringLiteral("SC-7-f3a9c1"));
    QVERIFY(constants::sessionChecked());
    constants::clearUser();
}

void SignInTest::secondCompletionWhileVerifyingIsIgnored() {
    // One minute is longer than the 20 second wait below, so the download stays held at its last
    // step for the rest of the test.
    authPorts().downloadFinishDelayMs = 60000;
    auto* sheet = new OTPScreen(DB::instance(), QStringLiteral("09120000001"), _window);
    _window->show();
    sheet->show();
    _state->makeCode(QStringLiteral("09120000001"));
    sheet->codeField()->setCode(QStringLiteral("4821"));
    QVERIFY(sheet->isVerifying());
    // The code edited and completed again while the first check is out.
    sheet->codeField()->box(3)->setText(QString());
    // Three digits leave the field incomplete; the full code after it is then a new completion and
    // not a repeat.
    sheet->codeField()->setCode(QStringLiteral("482"));
    sheet->codeField()->setCode(QStringLiteral("4821"));
    // A direct call bypasses the field, so the guard has to be in verifyCode() itself and not only
    // in how the field reports completion.
    sheet->verifyCode(QStringLiteral("4821"));
    // Once the download runs (held at its last step here), a completion starts nothing either.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->download() && sheet->download()->progress().progress() == 1.0,
                             20000);
    QVERIFY(sheet->download()->isRunning());
    QVERIFY(sheet->isVerifying());
    sheet->verifyCode(QStringLiteral("4821"));
    QCoreApplication::processEvents();  // a request would have been written by now
    // Four attempts in all, from two completed codes and two direct calls, yet a single check and
    // a single download.
    QCOMPARE(_state->requestsTo(QStringLiteral("apis/checkOtp-d")).size(), 1);
    QCOMPARE(_state->pageRequests(QStringLiteral("summary")).size(), 1);
    QCOMPARE(_shellOpened, 0);
}

void SignInTest::refusedCodeLeavesDatabaseAlone() {
    // This row represents data from before the sign-in. It must survive, which shows that clearing
    // does not happen before a code is accepted.
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (1, 'کهنه')")));
    auto* sheet = new OTPScreen(DB::instance(), QStringLiteral("09120000001"), _window);
    _window->show();
    sheet->show();
    _state->makeCode(QStringLiteral("09120000001"));
    typeCode(sheet->codeField(), QStringLiteral("1111"));
    QTRY_VERIFY(!sheet->isVerifying());
    QCOMPARE(_shown.size(), 1);
    QCOMPARE(_shown[0].text, QStringLiteral("کد تایید اشتباه است"));
    // The refused code is gone and the first box has the focus: the next code is typed whole.
    QCOMPARE(sheet->codeField()->code(), QString());
    // Waited for and not compared at once, as the focus may return only after the busy state has
    // ended.
    QTRY_VERIFY(sheet->codeField()->box(0)->hasFocus());
    QCOMPARE(
        DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProviders")).toInt(),
        1);

    // Typed key by key where the focus is, the new code is checked once, when whole.
    for (const QChar digit : QStringLiteral("1112")) {
        // The focused widget is looked up anew for each digit, so this passes only if the field
        // moves the focus from box to box.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        typeText(focused, QString(digit));
    }
    // Two in total: the refused 1111 and this one. A check sent for each digit would give more.
    QTRY_COMPARE(_state->requestsTo(QStringLiteral("apis/checkOtp-d")).size(), 2);
    QCOMPARE(
        _state->requestsTo(QStringLiteral("apis/checkOtp-d")).last().field(QStringLiteral("pin")),
        QStringLiteral("1112"));
    QTRY_VERIFY(!sheet->isVerifying());

    // A refusal without a message text is a failed check.
    _state->answerNext(QStringLiteral("apis/checkOtp-d"), R"({"check":false})");
    sheet->verifyCode(QStringLiteral("1113"));
    QTRY_VERIFY(!sheet->isVerifying());
    QCOMPARE(_shown.last().text, QStringLiteral("خطا در بررسی کد تایید"));
    QCOMPARE(_shellOpened, 0);

    // The field itself: typing over one box of a full code (it never drops below four) is a new
    // code as well.
    OtpCodeField field;
    QStringList completed;
    // Collects each completed code in order, so a missing or a repeated signal both show in the
    // final comparison.
    connect(&field, &OtpCodeField::completed, this,
            [&completed](const QString& code) { completed << code; });
    field.show();
    field.setCode(QStringLiteral("1112"));
    QLineEdit* last = field.box(3);
    last->setFocus();
    // The cursor stands behind the 2 already in the box, so the 3 has to replace it: 1112 becomes
    // 1113.
    last->setCursorPosition(1);
    typeText(last, QStringLiteral("3"));
    QCOMPARE(field.code(), QStringLiteral("1113"));
    QCOMPARE(completed, (QStringList{QStringLiteral("1112"), QStringLiteral("1113")}));
}

void SignInTest::failedDownloadKeepsSheetOpen() {
    // Refuses the first step of the download, so the failure comes after the code itself was
    // accepted.
    _state->refuseSummary(std::nullopt);
    auto* sheet = new OTPScreen(DB::instance(), QStringLiteral("09120000001"), _window);
    _window->show();
    sheet->show();
    _state->makeCode(QStringLiteral("09120000001"));
    sheet->verifyCode(QStringLiteral("4821"));
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVerifying(), 20000);
    QCOMPARE(_shown.size(), 1);
    // The screen's own sentence is followed by the text of the failure underneath it, so both
    // parts are compared as one.
    QCOMPARE(
        _shown[0].text,
        QStringLiteral(
            "خطایی در همگام‌سازی رخ داد: Exception: خطا در دریافت خلاصه"));
    QCOMPARE(_shown[0].seconds, 4);
    QCOMPARE(_shellOpened, 0);
    QVERIFY(!_signedIn);
    // No account row may remain after a failed download, and no sign-in hook may have run.
    QCOMPARE(AccountStore(DB::instance()).getUser().size(), 0);
    QVERIFY(!_window->findChild<QWidget*>(QStringLiteral("syncProgressDialog")));
}

void SignInTest::countdownAndResend() {
    auto* sheet = new OTPScreen(DB::instance(), QStringLiteral("09120000001"), _window);
    _window->show();
    sheet->show();
    QTRY_VERIFY(sheet->countdown().isRunning());
    QCOMPARE(sheet->timerLabel()->text(), QStringLiteral("02:00"));
    QVERIFY(!sheet->resendButton()->isEnabled());
    // Ticks are given by hand, so two minutes need not pass: 120 seconds less 119 leaves 00:01.
    for (int i = 0; i < 119; ++i) {
        sheet->countdown().tick();
    }
    QCOMPARE(sheet->timerText(), QStringLiteral("00:01"));
    // The 120th tick shows 00:00 but still does not free the button; that takes the 121st.
    sheet->countdown().tick();
    QCOMPARE(sheet->timerLabel()->text(), QStringLiteral("00:00"));
    QVERIFY(!sheet->resendButton()->isEnabled());
    sheet->countdown().tick();  // the tick after 00:00 allows the resend
    QVERIFY(sheet->resendButton()->isEnabled());
    QVERIFY(!sheet->countdown().isRunning());

    // Refused: the countdown stays as it was.
    _state->answerNext(QStringLiteral("apis/login-d"), R"({"check":false,"message":"x"})");
    // The resend goes to the same route as the login, so the refusal prepared for that route
    // answers it.
    QTest::mouseClick(sheet->resendButton(), Qt::LeftButton);
    QVERIFY(sheet->isResending());
    QVERIFY(!sheet->resendButton()->isEnabled());
    QTRY_VERIFY(!sheet->isResending());
    QCOMPARE(_shown.last().text, QStringLiteral("خطا در ارسال مجدد کد"));
    // A refused resend can be tried again at once, without waiting out another countdown.
    QVERIFY(sheet->resendAllowed());

    // Accepted: 02:00 again and the button disabled.
    QTest::mouseClick(sheet->resendButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isResending());
    // Nothing was prepared for this second press, so the server gives its own answer, an
    // acceptance.
    QCOMPARE(_shown.last().kind, QStringLiteral("success"));
    QCOMPARE(_shown.last().text, QStringLiteral("کد تایید مجدداً ارسال شد"));
    QCOMPARE(_shown.last().seconds, 3);
    QCOMPARE(sheet->timerLabel()->text(), QStringLiteral("02:00"));
    QVERIFY(!sheet->resendButton()->isEnabled());

    QCOMPARE(CodeCountdown::formatSeconds(75), QStringLiteral("01:15"));
}

// The first three rows are stopped on the screen, in the order terms, phone, name; the last three
// reach the server. expectedDefiner doubles as the sign that a request is expected.
void SignInTest::signUpSubmit_data() {
    QTest::addColumn<bool>("terms");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("expectedError");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expectedDefiner");  // empty: no request

    // Everything is wrong here, yet only the terms error is expected, so that check comes before
    // the others.
    QTest::newRow("terms unticked, all empty") << false << ""
                                               << ""
                                               << ""
                                               << "باید با قوانین و مقررات موافقت کنید" << 4 << "";
    QTest::newRow("10 digits") << true << "0912345678"
                               << "کافه"
                               << ""
                               << "شماره تلفن باید 11 رقم باشد" << 4 << "";
    QTest::newRow("no name") << true << "09123456789"
                             << ""
                             << ""
                             << "نام فروشگاه را وارد کنید" << 4 << "";
    // Only an empty name is refused. Three spaces pass and are sent untrimmed, and the empty
    // referrer goes out as "0".
    QTest::newRow("blank name is sent") << true << "09123456789"
                                        << "   "
                                        << ""
                                        << "" << 0 << "0";
    // Sign-up asks for eleven digits but not for a leading 09, and a referrer that was given
    // replaces the "0".
    QTest::newRow("not 09, referrer") << true << "12345678901"
                                      << "کافه"
                                      << "R-55"
                                      << "" << 0 << "R-55";
    // The form is valid, so the request is sent; the error comes with the reply, and no code sheet
    // opens.
    QTest::newRow("already registered") << true << "09120000001"
                                        << "کافه"
                                        << ""
                                        << "این شماره قبلاً ثبت شده است" << 4 << "0";
}

void SignInTest::signUpSubmit() {
    QFETCH(bool, terms);
    QFETCH(QString, phone);
    QFETCH(QString, name);
    QFETCH(QString, referrer);
    QFETCH(QString, expectedError);
    QFETCH(int, seconds);
    QFETCH(QString, expectedDefiner);

    auto* screen = new SignUpScreen(DB::instance(), _window);
    _window->show();
    screen->termsBox()->setChecked(terms);
    screen->phoneField()->setText(phone);
    screen->storeNameField()->setText(name);
    screen->referrerField()->setText(referrer);
    QTest::keyClick(screen->storeNameField(), Qt::Key_Return);
    // Rows refused on the screen pass here at once; the others wait for the reply.
    QTRY_VERIFY(!screen->isBusy());
    const auto requests = _state->requestsTo(QStringLiteral("apis/signup-d"));
    QCOMPARE(requests.size(), expectedDefiner.isEmpty() ? 0 : 1);
    if (!requests.isEmpty()) {
        QCOMPARE(requests[0].field(QStringLiteral("definer")), expectedDefiner);
        QCOMPARE(requests[0].field(QStringLiteral("name")), name);
        QCOMPARE(requests[0].field(QStringLiteral("phone")), phone);
    }
    if (expectedError.isEmpty()) {
        QVERIFY(_shown.isEmpty());
        QCOMPARE(_sheets.size(), 1);
        auto* sheet = qobject_cast<SignupOtpScreen*>(_sheets[0].data());
        QVERIFY(sheet);
        // The sheet gets the definer from the form, because its resend and its verification have
        // to send it again.
        QCOMPARE(sheet->definer(), expectedDefiner);
    } else {
        QCOMPARE(_shown.size(), 1);
        QCOMPARE(_shown[0].text, expectedError);
        QCOMPARE(_shown[0].seconds, seconds);
        QVERIFY(_sheets.isEmpty());
    }
}

void SignInTest::signUpEndToEnd() {
    // Two rows left by earlier use of the database, a reminder and a provider; both must be gone
    // once the new account exists.
    QVERIFY(DB::instance().exec(QStringLiteral(
        "INSERT INTO Reminders (id, title, description, date, addedDate) VALUES (1, 'r', '', "
        "'2025-03-08', '2025-03-01')")));
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (1, 'x')")));
    auto* screen = new SignUpScreen(DB::instance(), _window);
    _window->show();
    screen->phoneField()->setText(QStringLiteral("09131112233"));
    screen->storeNameField()->setText(QStringLiteral("نانوایی سحر"));
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(_sheets.size(), 1);
    auto* sheet = qobject_cast<SignupOtpScreen*>(_sheets[0].data());
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->countdown().isRunning());
    // 121 ticks, counting i from 0 to 120: 120 to reach 00:00 and one more to allow the resend.
    for (int i = 0; i <= 120; ++i) {
        sheet->countdown().tick();
    }
    sheet->resendCode();
    QTRY_VERIFY(!sheet->isResending());
    // The accepted resend restarts the full two minutes.
    QCOMPARE(sheet->timerText(), QStringLiteral("02:00"));

    typeCode(sheet->codeField(), QStringLiteral("4821"));
    QTRY_COMPARE_WITH_TIMEOUT(_shellOpened, 1, 20000);
    QCOMPARE(_shown.last().text, QStringLiteral("اطلاعات کاربری ایجاد شد"));

    // "definer" "0" in the request, the resend and the verification.
    for (const QString& path :
         {QStringLiteral("apis/signup-d"), QStringLiteral("apis/signup/otp-d")}) {
        for (const auto& request : _state->requestsTo(path)) {
            QCOMPARE(request.field(QStringLiteral("definer")), QStringLiteral("0"));
            QCOMPARE(request.field(QStringLiteral("name")), QStringLiteral("نانوایی سحر"));
        }
    }
    // The first submission and the resend share this route, hence two requests.
    QCOMPARE(_state->requestsTo(QStringLiteral("apis/signup-d")).size(), 2);
    const auto verify = _state->requestsTo(QStringLiteral("apis/signup/otp-d"));
    QCOMPARE(verify.size(), 1);
    QCOMPARE(verify[0].field(QStringLiteral("pin")), QStringLiteral("4821"));

    const QList<userModel> users = AccountStore(DB::instance()).getUser();
    QCOMPARE(users.size(), 1);
    // The phone number typed on the form becomes the user name.
    QCOMPARE(users[0].userName, QStringLiteral("09131112233"));
    QCOMPARE(users[0].name, std::optional<QString>(QStringLiteral("نانوایی سحر")));
    // The form does not ask for these four, so the stored account carries the same placeholder
    // word in each.
    for (const auto& field : {users[0].status, users[0].province, users[0].city, users[0].area}) {
        QCOMPARE(field, std::optional<QString>(QStringLiteral("نامشخص")));
    }
    // The id and the code stored here must belong to an account that the server really holds.
    QVERIFY(_server->hasAccount(*users[0].id));
    QCOMPARE(_server->accountCode(*users[0].id), users[0].userCode);
    QCOMPARE(DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(),
             1);
    QCOMPARE(QueueNumberStore(DB::instance()).getCurrentTurn(), 0);
    QCOMPARE(
        DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProviders")).toInt(),
        0);
    // Reminders are the account's and cleared with its data; a new account has none to download.
    QCOMPARE(DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM Reminders")).toInt(),
             0);
    QVERIFY(_signedIn);
    QCOMPARE(_signedIn->userCode, users[0].userCode);
}

// Generates main() with the application object the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SignInTest)
#include "sign_in_test.moc"
