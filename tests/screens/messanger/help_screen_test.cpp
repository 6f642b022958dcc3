/*
 * Runs the support chat screen in a widget window against a test HTTP server and checks both what
 * the screen shows and which requests arrived. A new server, store, HTTP client and window are
 * made for every test and every data row; open() joins them into a screen through its ports and
 * records error messages as "text|seconds". The screen is already loading when open() returns, so
 * a test waits for that to end, may script the answer to the next request, acts through the
 * widgets and waits again. One test leaves the page out and hands JSON straight to the function
 * that reads the load answer.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "screens/messanger/help_message.h"
#include "screens/messanger/help_message_list.h"
#include "screens/messanger/help_screen.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/recording_messages.h"
#include "support/recording_url_launcher.h"

#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using testserver::HttpState;

namespace {

// The two paths pick requests out of the server's log and name the request whose next answer a
// test replaces.
const QString kLoad = QStringLiteral("apis/help/messages-d");
const QString kSend = QStringLiteral("apis/help/send-message-d");

// Reduces a list to its texts in list order, so the list before and after a reload can be compared
// in one check that covers both content and order.
QStringList texts(const QList<HelpMessage>& messages) {
    QStringList list;
    for (const HelpMessage& m : messages) {
        list << m.text;
    }
    return list;
}

}  // namespace

// The support chat against the server double.
class HelpScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // so no row sees the requests, messages or URLs of the row before.
    void init() {
        _server = std::make_unique<TestServer>();
        // The server has to be running before its base address is read below, because the lambda
        // given to the client keeps a copy of the address and does not ask the server again.
        QVERIFY(_server->start(0));
        _state = &HttpState::of(*_server);
        _store = StoreFixture::small(QDate(2025, 3, 7));
        _state->addStore(_store);
        _http = std::make_unique<HttpClient>();
        _http->setBaseAddress([base = _server->baseAddress()] { return base; });
        // The screen is not handed the user; it reports the signed-in one kept by constants. The
        // load test relies on this: it expects the store's code and phone in the request's "code"
        // and "phone" fields.
        userModel user;
        user.id = _store.userId;
        user.userName = _store.phone;
        user.userCode = _store.userCode;
        constants::setUser(user);
        // A new recorder drops the URLs noted by the previous row, which callListDials needs
        // because it compares the whole list of checked URLs.
        _launcher = RecordingUrlLauncher();
        _errors.clear();
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 760);
    }
    // The window goes first because it owns the screen, and the screen's ports reach into _http.
    // The client goes before the server it talks to.
    void cleanup() {
        _window.reset();
        _http.reset();
        _server.reset();
    }

    // ---- reading the load answer ----

    void loadAnswerIsReadWholeOrNotAtAll_data() {
        // Each row gives a raw answer, whether it is usable at all, and the messages expected from
        // it. Days are checked in the Jalali calendar, so 2024-03-20 is expected as 1403/01/01.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QStringList>("fields");  // per message: id|text|jalali date|type

        QTest::newRow("plain") << QByteArray(R"({"check":true,"messages":[
            {"id":5,"text":"سلام","date":"2024-03-20","type":1}]})")
                               << true << QStringList{"5|سلام|1403/01/01|1"};
        // Both separators between day and time are covered, a blank and a "T". The second time is
        // 23:59, so any shift by a time zone would move the day and show up here.
        QTest::newRow("a time after the day keeps the day")
            << QByteArray(
                   R"({"check":true,"messages":[{"id":5,"text":"a","date":"2024-03-20 10:00","type":0},
                {"id":6,"text":"b","date":"2024-03-20T23:59:00","type":0}]})")
            << true << QStringList{"5|a|1403/01/01|0", "6|b|1403/01/01|0"};
        QTest::newRow("no type is the store's, no text an empty bubble")
            << QByteArray(R"({"check":true,"messages":[{"id":7,"date":"2024-03-20"}]})") << true
            << QStringList{"7||1403/01/01|0"};
        // Date parts are read one by one. "abcd-03-20" falls back to 2024-03-20, "2025" to
        // 2025-01-01 (1403/10/12), and both "2025-7" and "2025-07-x" to 2025-07-01 (1404/04/10).
        QTest::newRow("year no number is 2024, missing month and day are 1")
            << QByteArray(R"({"check":true,"messages":[{"id":1,"text":"x","date":"abcd-03-20"},
                {"id":2,"text":"y","date":"2025"},{"id":3,"text":"z","date":"2025-7"},
                {"id":4,"text":"w","date":"2025-07-x"}]})")
            << true
            << QStringList{"1|x|1403/01/01|0", "2|y|1403/10/12|0", "3|z|1404/04/10|0",
                           "4|w|1404/04/10|0"};
        // 8.0 has no fraction and "9" is a whole number in text, so both count as ids; the next
        // rows show that 2.5 and "abc" do not.
        QTest::newRow("ids as integral real and text")
            << QByteArray(
                   R"({"check":true,"messages":[{"id":8.0,"date":"2024-03-20"},{"id":"9","date":"2024-03-20"}]})")
            << true << QStringList{"8||1403/01/01|0", "9||1403/01/01|0"};
        QTest::newRow("empty list")
            << QByteArray(R"({"check":true,"messages":[]})") << true << QStringList{};
        // The first message is sound and only the second has a bad id, yet nothing is returned:
        // one unreadable message makes the whole answer unusable.
        QTest::newRow("id with a fraction")
            << QByteArray(
                   R"({"check":true,"messages":[{"id":1,"date":"2024-03-20"},{"id":2.5,"date":"2024-03-20"}]})")
            << false << QStringList{};
        QTest::newRow("id a word")
            << QByteArray(R"({"check":true,"messages":[{"id":"abc","date":"2024-03-20"}]})")
            << false << QStringList{};
        QTest::newRow("no id") << QByteArray(R"({"check":true,"messages":[{"date":"2024-03-20"}]})")
                               << false << QStringList{};
        QTest::newRow("no messages list")
            << QByteArray(R"({"check":true})") << false << QStringList{};
        QTest::newRow("messages not a list")
            << QByteArray(R"({"check":true,"messages":{"id":1}})") << false << QStringList{};
        QTest::newRow("check false")
            << QByteArray(R"({"check":false,"messages":[]})") << false << QStringList{};
        // Only the JSON value true is an acceptance; the text "true" is refused.
        QTest::newRow("check as text")
            << QByteArray(R"({"check":"true","messages":[]})") << false << QStringList{};
        // Unlike a part that is no number, which gets a default, a day that is numeric but not in
        // the calendar, such as 30 February, makes the answer unusable.
        QTest::newRow("no calendar day")
            << QByteArray(R"({"check":true,"messages":[{"id":1,"date":"2024-02-30"}]})") << false
            << QStringList{};
    }
    void loadAnswerIsReadWholeOrNotAtAll() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, usable);
        QFETCH(QStringList, fields);
        // The reader returns no value for an unusable answer and an empty list for an answer
        // without messages. The two must stay apart, because a refused reload keeps the shown list
        // while an empty one is a valid result.
        const std::optional<QList<HelpMessage>> read =
            help_messages::readLoadAnswer(QJsonDocument::fromJson(answer).object());
        QCOMPARE(read.has_value(), usable);
        // An unusable answer has no messages to compare, and reading through the empty optional
        // below would be undefined.
        if (!read) {
            return;
        }
        QStringList got;
        for (const HelpMessage& m : *read) {
            QVERIFY(!m.sending);
            // The id takes %1, the two-string call fills %2 and %3 in a single pass, and the type
            // takes %4. The result has the form of the expected "5|a|1403/01/01|0".
            got << QStringLiteral("%1|%2|%3|%4")
                       .arg(m.id)
                       .arg(m.text, help_messages::dateText(m.date))
                       .arg(m.type);
        }
        QCOMPARE(got, fields);
    }

    // ---- the page against the double ----

    void loadShowsNewestAtTheBottom() {
        // No event has been processed since the screen was built, so the loading state can be seen
        // before the answer arrives.
        HelpScreen* screen = open();
        QVERIFY(screen->isLoading());
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(_state->requestsTo(kLoad).size(), 1);
        const testserver::LoggedRequest request = _state->requestsTo(kLoad).first();
        QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.field("code"), _store.userCode);
        QCOMPARE(request.field("phone"), _store.phone);

        QCOMPARE(screen->messages().size(), 4);
        // messages() runs from newest to oldest while the rows of the model run from oldest to
        // newest, so the bottom row, 3, must hold the newest of the four messages, 904, and row 0
        // the oldest, 901.
        HelpMessageModel* model = screen->messageList()->messageModel();
        // The first message of the answer is the last row.
        QCOMPARE(model->atRow(3).id, 904);
        QCOMPARE(model->atRow(0).id, 901);
        QCOMPARE(help_messages::dateText(model->atRow(3).date), QStringLiteral("1403/01/02"));
        QCOMPARE(help_messages::dateText(model->atRow(2).date), QStringLiteral("1403/01/01"));
        QCOMPARE(screen->findChild<QStackedWidget*>("helpBody")->currentWidget(),
                 screen->messageList());
        QScrollBar* bar = screen->messageList()->verticalScrollBar();
        // The scroll range is settled only once the list has been laid out, so the position is
        // polled and not read once.
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void unusableLoadKeepsTheShownList_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("id no integer") << QByteArray(
            R"({"check":true,"messages":[{"id":"x","text":"new","date":"2024-03-20"}]})");
        QTest::newRow("no messages") << QByteArray(R"({"check":true})");
        QTest::newRow("refused") << QByteArray(R"({"check":false,"messages":[]})");
        QTest::newRow("not JSON") << QByteArray("<html>");
    }
    void unusableLoadKeepsTheShownList() {
        QFETCH(QByteArray, answer);
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        const QStringList before = texts(screen->messages());
        QCOMPARE(before.size(), 4);
        // The scripted answer is set after the first load has ended; set earlier, it would be used
        // up by that load and there would be no list to keep.
        _state->answerNext(kLoad, answer);
        screen->findChild<QToolButton*>("helpRefresh")->click();
        QVERIFY(screen->isLoading());
        QTRY_VERIFY(!screen->isLoading());
        // Two logged requests show that the refresh really went out, so the unchanged list is the
        // result of refusing the answer and not of skipping the request.
        QCOMPARE(_state->requestsTo(kLoad).size(), 2);
        QCOMPARE(texts(screen->messages()), before);
        QCOMPARE(screen->findChild<QStackedWidget*>("helpBody")->currentWidget(),
                 screen->messageList());
    }

    void failedFirstLoadShowsTheWelcome() {
        // The id 1.5 makes the answer unusable. With no earlier list to fall back on, the screen
        // shows its empty page instead of the message list.
        _state->answerNext(kLoad, R"({"check":true,"messages":[{"id":1.5,"date":"2024-03-20"}]})");
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(screen->messages().isEmpty());
        QCOMPARE(screen->findChild<QStackedWidget*>("helpBody")->currentWidget()->objectName(),
                 QStringLiteral("helpEmpty"));
    }

    void sendIsTrimmedAcknowledgedAndKeptOnReload() {
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        // The blanks around the text must be gone from both the bubble and the request, while
        // those between the words stay.
        screen->messageField()->setPlainText(
            QStringLiteral("  چاپگر وصل نمی‌شود  "));
        screen->findChild<QToolButton*>("helpSend")->click();

        // At once: the bubble at the bottom, marked as being sent, and the field empty.
        QVERIFY(screen->isSending());
        QVERIFY(!screen->findChild<QToolButton*>("helpSend")->isEnabled());
        QCOMPARE(screen->messageField()->toPlainText(), QString());
        // Until the server answers, the new message stands first in the list with the id -1 and
        // today's date, which comes from the fixed day of the ports, 2025-03-07, and not from the
        // clock.
        const HelpMessage& pending = screen->messages().first();
        QCOMPARE(pending.text, QStringLiteral("چاپگر وصل نمی‌شود"));
        QCOMPARE(pending.id, -1);
        QVERIFY(pending.sending);
        QCOMPARE(pending.date, QDate(2025, 3, 7));
        QCOMPARE(pending.type, 0);

        QTRY_VERIFY(!screen->isSending());
        const testserver::LoggedRequest sent = _state->requestsTo(kSend).first();
        // The fields are compared as an ordered list of pairs, so an extra, missing or moved field
        // fails as well as a wrong value.
        QCOMPARE(sent.fields,
                 (QList<QPair<QString, QString>>{{"code", _store.userCode},
                                                 {"phone", _store.phone},
                                                 {"message", "چاپگر وصل نمی‌شود"},
                                                 {"productId", "0"},
                                                 {"hasProduct", "0"},
                                                 {"providerId", ""}}));
        // The answer replaces the provisional -1 with the server's id, 905, which follows the
        // store's newest message, 904.
        QCOMPARE(screen->messages().first().id, 905);
        QVERIFY(!screen->messages().first().sending);
        QVERIFY(!screen->messages().first().failed);
        QVERIFY(_errors.isEmpty());

        // The reload must give five messages and not six: the list from the server takes the place
        // of the local one, so the sent bubble is not shown twice.
        screen->refresh();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->messages().size(), 5);
        QCOMPARE(screen->messages().first().text,
                 QStringLiteral("چاپگر وصل نمی‌شود"));
        QCOMPARE(screen->messages().first().id, 905);
    }

    void blankTextIsNotSent_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("spaces") << "    ";
        QTest::newRow("new lines and tabs") << "\n\t \n";
        QTest::newRow("empty") << "";
    }
    void blankTextIsNotSent() {
        QFETCH(QString, text);
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        screen->messageField()->setPlainText(text);
        screen->findChild<QToolButton*>("helpSend")->click();
        // Return is tried as well as the button, since both send. The text must come out
        // unchanged, so a refused Return adds no line break either.
        QTest::keyClick(screen->messageField(), Qt::Key_Return);
        QVERIFY(!screen->isSending());
        QCOMPARE(screen->messageField()->toPlainText(), text);
        QCOMPARE(screen->messages().size(), 4);
        QCOMPARE(_state->requestsTo(kSend).size(), 0);
    }

    void twoQuickSendsMakeOneRequest() {
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        screen->messageField()->setPlainText(QStringLiteral("اول"));
        QTest::keyClick(screen->messageField(), Qt::Key_Return);
        // The first message is still on its way, so the button and Enter are both refused. The
        // second text has to stay in the field for the person to send later.
        screen->messageField()->setPlainText(QStringLiteral("دوم"));
        screen->findChild<QToolButton*>("helpSend")->click();
        QTest::keyClick(screen->messageField(), Qt::Key_Enter);
        QTRY_VERIFY(!screen->isSending());
        QCOMPARE(_state->requestsTo(kSend).size(), 1);
        QCOMPARE(_state->requestsTo(kSend).first().field("message"), QStringLiteral("اول"));
        QCOMPARE(screen->messageField()->toPlainText(), QStringLiteral("دوم"));
    }

    void failedSendIsMarkedNotSent_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("failed");
        QTest::newRow("refused") << QByteArray(R"({"check":false})")
                                 << "خطا در ارسال پیام به پشتیبانی" << qint64(-1) << true;
        QTest::newRow("check as text") << QByteArray(R"({"check":"true","id":3})")
                                       << "خطا در ارسال پیام به پشتیبانی" << qint64(-1) << true;
        QTest::newRow("unreadable") << QByteArray("Bad gateway")
                                    << "ارتباط با سرور پشتیبانی برقرار نشد" << qint64(-1) << true;
        // An acceptance without an id is still an acceptance: the message gets the id 0, is not
        // marked as failed and no error is shown.
        QTest::newRow("accepted without id")
            << QByteArray(R"({"check":true})") << QString() << qint64(0) << false;
    }
    void failedSendIsMarkedNotSent() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        QFETCH(qint64, id);
        QFETCH(bool, failed);
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        _state->answerNext(kSend, answer);
        screen->messageField()->setPlainText(QStringLiteral("سلام"));
        screen->findChild<QToolButton*>("helpSend")->click();
        QTRY_VERIFY(!screen->isSending());
        // The expected entry ends in "|3" because open() records each error together with the
        // seconds it is shown.
        QCOMPARE(_errors, error.isEmpty() ? QStringList() : QStringList{error + "|3"});
        // It stays in the list, no longer turning: marked "not sent" when it was not accepted.
        QCOMPARE(screen->messages().size(), 5);
        const HelpMessage& message = screen->messages().first();
        QCOMPARE(message.text, QStringLiteral("سلام"));
        QVERIFY(!message.sending);
        QCOMPARE(message.failed, failed);
        QCOMPARE(message.id, id);
        QVERIFY(screen->findChild<QToolButton*>("helpSend")->isEnabled());
    }

    void serverDownShowsConnectionError() {
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        // The server is stopped only after the first load, so it is the send that fails. _state
        // came from this server, and nothing is read through it from here on.
        _server.reset();
        screen->messageField()->setPlainText(QStringLiteral("سلام"));
        screen->findChild<QToolButton*>("helpSend")->click();
        QTRY_VERIFY(!screen->isSending());
        QCOMPARE(_errors, QStringList{"ارتباط با سرور پشتیبانی برقرار نشد|3"});
        QVERIFY(screen->messages().first().failed);
    }

    // The row is the position in the call sheet, 0 for the support line and 1 for the sales line.
    // The two flags are the launcher's answers to "can this be opened" and "did it open".
    void callListDials_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("canLaunch");
        QTest::addColumn<bool>("launches");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("error");
        const QString support = constants::supportPhone();
        const QString sales = constants::salesPhone();
        QTest::newRow("support line") << 0 << true << true << support << QString();
        QTest::newRow("sales line") << 1 << true << true << sales << QString();
        QTest::newRow("cannot open tel:")
            << 0 << false << true << support
            << QStringLiteral("امکان برقراری تماس با شماره %1 میسر نیست").arg(support);
        QTest::newRow("launcher fails")
            << 1 << true << false << sales << QStringLiteral("خطا در برقراری تماس");
    }
    void callListDials() {
        QFETCH(int, row);
        QFETCH(bool, canLaunch);
        QFETCH(bool, launches);
        QFETCH(QString, number);
        QFETCH(QString, error);
        _launcher.canLaunchAnswer = canLaunch;
        _launcher.launchAnswer = launches;
        HelpScreen* screen = open();
        QTRY_VERIFY(!screen->isLoading());
        screen->findChild<QToolButton*>("helpCall")->click();
        QList<CustomModalBottomSheet*> sheets = CustomModalBottomSheet::openSheets(_window.get());
        QCOMPARE(sheets.size(), 1);
        auto* call =
            sheets.first()->findChild<QPushButton*>(QStringLiteral("callButton%1").arg(row));
        QVERIFY(call);
        QCOMPARE(call->text(), QStringLiteral("تماس"));
        call->click();
        // The sheet must close whatever the launcher answers.
        QTRY_VERIFY(CustomModalBottomSheet::openSheets(_window.get()).isEmpty());
        QCOMPARE(_launcher.checked, QList<QUrl>{QUrl(QStringLiteral("tel:") + number)});
        // Where the launcher says it cannot open the address, no launch is tried. Where it can,
        // one launch is recorded even if that launch then fails.
        QCOMPARE(_launcher.launched.size(), canLaunch ? 1 : 0);
        QCOMPARE(_errors, error.isEmpty() ? QStringList() : QStringList{error + "|3"});
    }

private:
    // Builds the screen as a child of _window, which owns it, so the returned pointer is valid
    // until cleanup(). The ports hold functions that look up the client and launcher at each call.
    HelpScreen* open() {
        HelpScreenPorts ports;
        ports.http = [this]() -> HttpClient& { return *_http; };
        ports.today = [] { return QDate(2025, 3, 7); };
        ports.urlLauncher = [this]() -> UrlLauncher& { return _launcher; };
        // Only errors are kept, so messages of other kinds do not disturb the tests that expect
        // _errors to be empty.
        _messages.onShown = [this](const ShownMessage& shown) {
            if (shown.kind == QLatin1String("error")) {
                _errors << QStringLiteral("%1|%2").arg(shown.text).arg(shown.seconds);
            }
        };
        auto* screen = new HelpScreen(ports, _window.get());
        screen->resize(_window->size());
        _window->show();
        return screen;
    }

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<QWidget> _window;
    // Not owned; init() takes it anew from each test's server.
    HttpState* _state = nullptr;
    StoreFixture _store;
    RecordingUrlLauncher _launcher;
    QStringList _errors;
    RecordingMessages _messages;
};

// The widgets need the application object that this main creates. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(HelpScreenTest)
#include "help_screen_test.moc"
