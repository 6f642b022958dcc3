// solvanta_test_server: the server double as a program, so the application can be pointed at it
// (SOLVANTA_SITE_API=<printed address>).
#include "server/http_routes.h"
#include "server/server_program.h"
#include "server/test_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Solvanta test server"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption accountOption(
        QStringLiteral("account"), QStringLiteral("An account whose link is accepted, as ID:CODE."),
        QStringLiteral("ID:CODE"));
    parser.addOption(portOption);
    parser.addOption(accountOption);
    parser.process(application);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "solvanta_test_server: --port needs a number from 0 to 65535\n");
        return 2;
    }

    QList<testserver::ProgramAccount> accounts;
    for (const QString& text : parser.values(accountOption)) {
        const std::optional<testserver::ProgramAccount> account =
            testserver::parseProgramAccount(text);
        if (!account) {
            std::fprintf(stderr, "solvanta_test_server: --account needs ID:CODE\n");
            return 2;
        }
        accounts.append(*account);
    }
    TestServer server;
    // A demo store to sign in with by hand; the accounts given here win over its own.
    const StoreFixture demo =
        testserver::setUpProgramServer(server, accounts, QDate::currentDate());
    if (!server.start(static_cast<quint16>(port))) {
        std::fprintf(stderr, "solvanta_test_server: cannot listen on port %u\n", port);
        return 1;
    }
    // The account code never appears here: only the account id.
    QObject::connect(&server, &TestServer::linkOpened, [](qint64 accountId) {
        std::printf("link opened: account %lld\n", static_cast<long long>(accountId));
        std::fflush(stdout);
    });
    QObject::connect(&server, &TestServer::linkClosed, [](qint64 accountId) {
        std::printf("link closed: account %lld\n", static_cast<long long>(accountId));
        std::fflush(stdout);
    });
    // The one-time codes the demo store "sends" are printed here.
    testserver::HttpState& http = testserver::HttpState::of(server);
    std::printf("demo store: %s\n", qPrintable(demo.phone));
    QObject::connect(&http, &testserver::HttpState::codeSent,
                     [](const QString& phone, const QString& code) {
                         std::printf("code for %s: %s\n", qPrintable(phone), qPrintable(code));
                         std::fflush(stdout);
                     });
    std::printf("%s\n", qPrintable(server.baseAddress()));
    std::fflush(stdout);
    return application.exec();
}
