/*
 * Checks how account arguments become the accounts that a server double serves. An argument is
 * parsed into an id and a code, setUpProgramServer applies the list to the server along with a
 * demo store, and the tests ask for the resulting codes through the returned fixture, the HTTP
 * state and the link accounts. The last test starts the server and opens real links to see which
 * code is let in. The same fixed date is used throughout, so that fixtures built separately can be
 * compared.
 */
#include "server/http_routes.h"
#include "server/server_program.h"
#include "server/test_server.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

// The stores and accounts the server double serves as a program.
class TestServerProgramTest : public QObject {
    Q_OBJECT
private slots:
    void readsAccountArguments_data();
    void readsAccountArguments();
    void commandLineAccountsWin_data();
    void commandLineAccountsWin();
    void linkOpensWithTheGivenCode();
};

void TestServerProgramTest::readsAccountArguments_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("code");
    QTest::newRow("id and code") << "7:CODE" << true << qint64(7) << "CODE";
    // The text is split at the first colon only, so 12:a:b gives id 12 and code a:b.
    QTest::newRow("colon inside the code") << "12:a:b" << true << qint64(12) << "a:b";
    QTest::newRow("no code") << "7:" << false << qint64(0) << "";
    QTest::newRow("no id") << ":CODE" << false << qint64(0) << "";
    QTest::newRow("id not a number") << "x7:CODE" << false << qint64(0) << "";
    QTest::newRow("no colon") << "7" << false << qint64(0) << "";
}

void TestServerProgramTest::readsAccountArguments() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, id);
    QFETCH(QString, code);
    const auto account = testserver::parseProgramAccount(text);
    QCOMPARE(account.has_value(), valid);
    if (valid) {
        QCOMPARE(account->id, id);
        QCOMPARE(account->code, code);
    }
}

void TestServerProgramTest::commandLineAccountsWin_data() {
    // The built-in code, expected wherever no argument names the demo store's id, 7.
    const QString demoCode = StoreFixture::small(QDate(2025, 3, 7)).userCode;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("demoCode");  // the code signing in to the demo store hands out
    QTest::addColumn<qint64>("otherId");    // an extra account served beside it (0: none)
    QTest::addColumn<QString>("otherCode");
    QTest::newRow("no accounts") << QStringList{} << demoCode << qint64(0) << "";
    QTest::newRow("the demo store's id") << QStringList{"7:CODE"} << "CODE" << qint64(0) << "";
    QTest::newRow("another account") << QStringList{"9:NINE"} << demoCode << qint64(9) << "NINE";
    // LAST replaces FIRST for id 7, and the account for 9 between them is kept.
    QTest::newRow("both, the last code of an id wins")
        << QStringList{"7:FIRST", "9:NINE", "7:LAST"} << "LAST" << qint64(9) << "NINE";
}

void TestServerProgramTest::commandLineAccountsWin() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, demoCode);
    QFETCH(qint64, otherId);
    QFETCH(QString, otherCode);
    QList<testserver::ProgramAccount> accounts;
    for (const QString& text : arguments) {
        // Dereferenced without a check, so the data rows must hold only arguments that parse.
        accounts.append(*testserver::parseProgramAccount(text));
    }
    TestServer server;
    const StoreFixture demo = testserver::setUpProgramServer(server, accounts, QDate(2025, 3, 7));
    QCOMPARE(demo.userCode, demoCode);
    // Signing in by phone must hand out the same code that the link accounts accept, or a device
    // could sign in and then be refused its link.
    QCOMPARE(testserver::HttpState::of(server).storeByPhone(demo.phone)->userCode, demoCode);
    QCOMPARE(server.accountCode(demo.userId), demoCode);
    if (otherId != 0) {
        QCOMPARE(server.accountCode(otherId), otherCode);
    }
}

void TestServerProgramTest::linkOpensWithTheGivenCode() {
    TestServer server;
    testserver::setUpProgramServer(server, {{7, "CODE"}}, QDate(2025, 3, 7));
    server.setBacklogOnConnect(false);
    QVERIFY(server.start());
    const auto path = [&](const QString& code) {
        return QUrl(
            QStringLiteral("ws://127.0.0.1:%1/ws/main/7/7/1/%2/").arg(server.port()).arg(code));
    };
    QWebSocket given;
    given.open(path("CODE"));
    // The first link is waited for before the second opens, so each counter change belongs to a
    // known link.
    QTRY_COMPARE(server.acceptedLinkCount(), 1);
    QWebSocket builtIn;
    // The given code replaces the built-in one instead of being added beside it, so this link must
    // be refused and the accepted count stay at 1.
    builtIn.open(path(StoreFixture::small(QDate(2025, 3, 7)).userCode));
    QTRY_COMPARE(server.refusedLinkCount(), 1);
    QCOMPARE(server.acceptedLinkCount(), 1);
}

QTEST_GUILESS_MAIN(TestServerProgramTest)
#include "test_server_program_test.moc"
