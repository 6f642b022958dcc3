/*
 * Drives the tables page through its ports against a local server double, so a save travels from
 * the number field through the real HTTP client to the server's recorded requests and back into
 * the page's list and last message. Each test starts with a new server, client and recording print
 * service, and builds its pages after that setup. Checks on the server's side count requests
 * before and after an action, which shows whether a refusal was made in the page or by the server.
 * The link test follows one link through the QR image, the clipboard and a rendered PDF.
 */
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "screens/setting/tables.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/fake_answers.h"
#include "support/qr_reader.h"
#include "support/test_env.h"
#include "util/number_entry_rule.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using testserver::HttpState;

namespace {

const QDate kToday(2025, 3, 7);

}  // namespace

// The tables page against the server double: listing, registering, the link and its QR code.
class TablesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> _server;
    // Its base address comes from a lambda that reads _server, so the client has to go before the
    // server does.
    std::unique_ptr<HttpClient> _http;
    // Belongs to the current server, so init fetches it again for each test.
    HttpState* _state = nullptr;
    StoreFixture _store;
    std::shared_ptr<RecordingPrintService> _print;
    // Counts the sessions the HTTP client reports as ended; init sets it back to zero so that rows
    // don't add up.
    int _logouts = 0;
    // The handler is set on the class, not on one client, so the earlier one is kept here and put
    // back in cleanup.
    HttpClient::SessionEndedHandler _previousSessionEnd;
    QString _docs;

    // The ports capture the fixture and read its members when called, so a page must be gone
    // before cleanup resets the client and the server. The tests keep their pages in local
    // variables, which ensures this.
    std::unique_ptr<Tables> makePage() {
        Tables::Ports ports;
        ports.post = [this](const QString& path, const FormFields& fields, QObject* context,
                            HttpClient::Completion done) {
            _http->postForm(path, fields, context, std::move(done));
        };
        ports.printService = [this]() -> PrintService& { return *_print; };
        ports.baseAddress = [this] { return _server->baseAddress(); };
        ports.documentsFolder = [this] { return _docs; };
        auto page = std::make_unique<Tables>(ports);
        page->resize(900, 700);
        page->show();
        return page;
    }

private slots:
    // The store must be in the server's state before a page asks for its tables, and a failed
    // start here makes Qt Test skip the test function.
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _state = &HttpState::of(*_server);
        _store = StoreFixture::small(kToday);
        _state->addStore(_store);
        _http = std::make_unique<HttpClient>();
        _http->setBaseAddress([this] { return _server->baseAddress(); });
        _print = std::make_shared<RecordingPrintService>();
        _logouts = 0;
        // The pre-increment makes the handler return true at each call while it counts.
        _previousSessionEnd =
            HttpClient::setSessionEndedHandler([this](QObject*) { return ++_logouts > 0; });
        _docs = testenv::freshDir(QStringLiteral("tables-docs"));
        // The id 42 is the last part of the table link, and the user code is what the server gets
        // as "code" when a table is added.
        userModel user;
        user.id = 42;
        user.userName = _store.phone;
        user.userCode = _store.userCode;
        user.status = QStringLiteral("کافه");
        constants::setUser(user);
    }
    // The handler goes back first because it captures this fixture; the client is dropped before
    // the server whose address it asks for.
    void cleanup() {
        HttpClient::setSessionEndedHandler(_previousSessionEnd);
        _http.reset();
        _server.reset();
    }

    // The token is 31 characters: 8 random, the table "7" at index 8, 7 random, the user id "42"
    // at index 16, then 13 random.
    void tokenLayout() {
        const QString token =
            Tables::generateRandomString(QStringLiteral("7"), QStringLiteral("42"));
        QCOMPARE(token.size(), 31);
        QCOMPARE(token.mid(8, 1), QStringLiteral("7"));
        QCOMPARE(token.mid(16, 2), QStringLiteral("42"));
        const QRegularExpression random(QStringLiteral("^[A-Za-z0-9]+$"));
        // Only the 28 random characters are joined and matched, since the table and the user id
        // were compared on their own above.
        QVERIFY(random.match(token.left(8) + token.mid(9, 7) + token.mid(18)).hasMatch());
        QVERIFY(token != Tables::generateRandomString(QStringLiteral("7"), QStringLiteral("42")));
    }

    // Registering on one page, listed by the next; numbers compare as text.
    void registerAndList() {
        auto page = makePage();
        // The list comes with the server's answer, so the test runs the event loop until loading
        // ends before it reads the list.
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->registered().size(), 8);
        QVERIFY(!page->tableChosen());

        QTest::keyClicks(page->numberField(), QStringLiteral("1a2"));  // digits only
        QCOMPARE(page->numberField()->text(), QStringLiteral("12"));
        QVERIFY(page->tableChosen());
        QCOMPARE(page->currentTable(), QStringLiteral("12"));
        page->save();
        QTRY_VERIFY(!page->isSaving());
        // A newly registered number goes to the front of the list.
        QCOMPARE(page->registered().first(), QStringLiteral("12"));
        QVERIFY(!page->tableChosen());
        // After a successful save the number and the token both return to "0", the state in which
        // no table counts as chosen.
        QCOMPARE(page->currentTable(), QStringLiteral("0"));
        QCOMPARE(page->currentToken(), QStringLiteral("0"));
        QCOMPARE(lastShownMessage(page.get()), QStringLiteral("میز با موفقیت ثبت شد"));

        // The request count before the duplicate is kept; it must not change, because the page
        // refuses "12" from its own list without asking the server.
        const int sent = _state->requestsTo(QStringLiteral("apis/add-store-table-d")).size();
        page->pickTable(QStringLiteral("12"));
        page->save();
        QCOMPARE(lastShownMessage(page.get()), QStringLiteral("شماره میز 12 قبلا ثبت شده است"));
        QCOMPARE(_state->requestsTo(QStringLiteral("apis/add-store-table-d")).size(), sent);

        // "012" and "12" are different tables: the leading zero gets past the duplicate check and
        // must reach the server unchanged.
        page->numberField()->setText(QStringLiteral("012"));
        page->save();
        QTRY_VERIFY(!page->isSaving());
        const auto adds = _state->requestsTo(QStringLiteral("apis/add-store-table-d"));
        QCOMPARE(adds.last().field("tableNumber"), QStringLiteral("012"));
        QCOMPARE(adds.last().field("code"), _store.userCode);

        // A new page has only the server's answer to go by, so finding both numbers in it proves
        // that they were stored and not just added to the first page's list.
        auto second = makePage();
        QTRY_VERIFY(!second->isLoading());
        QVERIFY(second->registered().contains(QStringLiteral("12")));
        QVERIFY(second->registered().contains(QStringLiteral("012")));
    }

    // A 21-digit table number typed key by key: the keys past the bound are refused, and the
    // "1234" they leave is no number anybody typed, so the save is refused with the same message
    // and nothing is sent. After a Backspace the person's "123" is saved.
    // The number held at the bound is no table the person named: the save, the link and the
    // code's file all refuse it with the field's message until the next edit.
    void tableNumberTypedPastTheBoundIsNotSaved() {
        auto page = makePage();
        QTRY_VERIFY(!page->isLoading());
        // The expected text is built from the same number rule, with 9999 as its bound: "1234"
        // fits, and a fifth key would make 12345, which does not.
        const QString beyond =
            numberentry::refusal(numberentry::Verdict::Beyond, numberentry::wholeUpTo(9999, 1));
        const int sent = _state->requestsTo(QStringLiteral("apis/add-store-table-d")).size();
        QTest::keyClicks(page->numberField(), QStringLiteral("123456789012345678901"));
        QCOMPARE(page->numberField()->text(), QStringLiteral("1234"));
        page->save();
        // Gives a request sent by mistake time to reach the server before the count is compared.
        QTest::qWait(200);
        QVERIFY(!page->isSaving());
        QCOMPARE(lastShownMessage(page.get()), beyond);
        QCOMPARE(_state->requestsTo(QStringLiteral("apis/add-store-table-d")).size(), sent);
        QVERIFY(!page->registered().contains(QStringLiteral("1234")));
        // A known text in the clipboard shows whether a refused copy wrote to it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const std::vector<std::pair<const char*, std::function<void()>>> others{
            {"the link copied", [&page] { page->copyLink(); }},
            {"the PDF written", [&page] { page->generatePDF(); }},
        };
        for (const auto& [action, press] : others) {
            // Replaces the last message, so the refusal left by the previous action cannot pass
            // for this one.
            showInfo(page.get(), QStringLiteral("-"), 1);
            press();
            QVERIFY2(lastShownMessage(page.get()) == beyond, action);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            QVERIFY2(_print->jobs.isEmpty(), action);
            QVERIFY2(page->savedPdfPath().isEmpty(), action);
        }

        // Deleting one digit turns "1234" into "123" and counts as an edit, which ends the
        // refusal.
        QTest::keyClick(page->numberField(), Qt::Key_Backspace);
        page->save();
        QTRY_VERIFY(!page->isSaving());
        const auto adds = _state->requestsTo(QStringLiteral("apis/add-store-table-d"));
        QCOMPARE(adds.size(), sent + 1);
        QCOMPARE(adds.last().field("tableNumber"), QStringLiteral("123"));
    }

    void refusedAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("logouts");
        // The HTTP client takes the "logout" answer: the page shows nothing of its own.
        QTest::newRow("logout") << QByteArray(R"({"check": false, "logout": true})") << QString()
                                << 1;
        // With both flags true the client does not end the session; the page shows its general
        // server error with the answer's own "m" at the end.
        QTest::newRow("check and logout both true")
            << QByteArray(R"({"check": true, "logout": true, "message": "m"})")
            << QStringLiteral("خطای سرور رخ داد. لطفا با پشتیبان سولوانتا تماس بگیرید. m") << 0;
        // An answer without "logout" is treated as a connection error, even though "check" is true
        // and the table list is there.
        QTest::newRow("logout missing") << QByteArray(R"({"check": true, "allTable": []})")
                                        << QStringLiteral("خطا در ارتباط با سرور") << 0;
        QTest::newRow("not JSON") << QByteArray("oops") << QStringLiteral("خطا در ارتباط با سرور")
                                  << 0;
    }
    void refusedAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, logouts);
        // The answer is queued before the page exists, because the page asks for its tables
        // without being told to.
        _state->answerNext(QStringLiteral("apis/get-store-table"), body);
        auto page = makePage();
        // The logout row waits for the handler's counter; the other rows wait for the page to stop
        // loading.
        if (logouts) {
            QTRY_COMPARE(_logouts, logouts);
        } else {
            QTRY_VERIFY(!page->isLoading());
        }
        QCOMPARE(lastShownMessage(page.get()), message);
        QCOMPARE(_logouts, logouts);
        QVERIFY(page->registered().isEmpty());
    }

    // The code decodes to the link; the PDF is one A4 page holding the same code.
    void linkQrAndPdf() {
        auto page = makePage();
        QTRY_VERIFY(!page->isLoading());
        page->numberField()->setText(QStringLiteral("12"));
        const QString link = page->tableLink();
        // The token is random, so the expected link takes it from the page; the table number
        // stands before it and the user id after it.
        QCOMPARE(link, _server->baseAddress() + QStringLiteral("apis/stores/table/12/") +
                           page->currentToken() + QStringLiteral("/42"));
        QCOMPARE(readQr(page->codeImage(300)).text, link);

        page->copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);

        page->generatePDF();
        QCOMPARE(_print->jobs.size(), 1);
        const QString path = QDir(_docs).filePath(QStringLiteral("table_qr_code_12.pdf"));
        QCOMPARE(_print->jobs[0].kind, QStringLiteral("pdf"));
        QCOMPARE(_print->jobs[0].jobName, path);
        QCOMPARE(page->savedPdfPath(), path);
        // The print service double only records the PDF's bytes, so the test writes them to the
        // chosen path for the tools below to read.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(_print->jobs[0].pdf);
        out.close();
        // Needs pdfinfo and pdftoppm on the machine; if a tool cannot be started, waitForFinished
        // returns false and the test fails.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        QVERIFY(info.waitForFinished(60000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        // The line break after the 1 keeps counts such as 10 from matching.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("(A4)")), qPrintable(text));
        QProcess render;
        const QString prefix = QDir(_docs).filePath(QStringLiteral("page"));
        // With -singlefile the picture is named page.png, without a page number, which is the name
        // read below. At 72 dots per inch an A4 page is about 595 by 842 pixels, and the code must
        // still be readable at that size.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                      QStringLiteral("-singlefile"), path, prefix});
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(readQr(QImage(prefix + QStringLiteral(".png"))).text, link);

        // A new pick gives a new link.
        page->pickTable(QStringLiteral("3"));
        // The same table is picked twice, so only a new token can make the two links differ.
        const QString first = page->tableLink();
        page->pickTable(QStringLiteral("3"));
        QVERIFY(page->tableLink() != first);
    }
};

QTEST_MAIN(TablesTest)
#include "tables_test.moc"
