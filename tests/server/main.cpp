// solvanta_test_server: the server double as a program, so the application can be pointed at it
// (SOLVANTA_SITE_API=<printed address>).
#include "server/http_routes.h"
#include "server/server_program.h"
#include "server/test_server.h"
#include "support/sample_tiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>

// Bad option values end the program with status 2 and a failed listen with 1, each with a line on
// stderr; otherwise the status is the event loop's. Accounts, holds and the demo store are all set
// on the server before start(), so the first link already meets them.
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
    const QCommandLineOption tilesOption(
        QStringLiteral("tiles"),
        QStringLiteral("Serve map tiles from DIR as tiles/<z>/<x>/<y>.png (point "
                       "SOLVANTA_TILE_URL at <address>tiles/{z}/{x}/{y}.png)."),
        QStringLiteral("DIR"));
    const QCommandLineOption sampleTilesOption(
        QStringLiteral("sample-tiles"),
        QStringLiteral("Fill the tiles folder with drawn tiles around Tehran first."));
    const QCommandLineOption holdOption(
        QStringLiteral("hold"),
        QStringLiteral("Hold back the answers to a sent type for MS milliseconds, as TYPE:MS "
                       "(addMainOrder:6000 lets the counter's 4-second fall-back run)."),
        QStringLiteral("TYPE:MS"));
    parser.addOption(holdOption);
    parser.addOption(portOption);
    parser.addOption(accountOption);
    parser.addOption(tilesOption);
    parser.addOption(sampleTilesOption);
    // All options must be added before this call. process() prints the help or an error and exits
    // by itself on --help or an unknown option, so the code below sees only options it knows.
    parser.process(application);

    bool portOk = false;
    // toUInt() fails on text that is not a number and on a negative one, so only the upper bound
    // is left to test: 70000 is read well but refused, since it would not fit the quint16 passed
    // to start().
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "solvanta_test_server: --port needs a number from 0 to 65535\n");
        return 2;
    }

    QList<testserver::ProgramAccount> accounts;
    // values() gives every occurrence, so --account can be repeated; one that cannot be read stops
    // the program before it listens.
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
    for (const QString& text : parser.values(holdOption)) {
        const std::optional<testserver::AnswerHold> hold = testserver::parseAnswerHold(text);
        if (!hold) {
            std::fprintf(stderr, "solvanta_test_server: --hold needs TYPE:MS\n");
            return 2;
        }
        server.setAnswerDelay(hold->type, hold->milliseconds);
    }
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
        // stdout is fully buffered when it is a pipe or a file, so without the flush a program
        // reading these lines would wait for them.
        std::fflush(stdout);
    });
    QObject::connect(&server, &TestServer::linkClosed, [](qint64 accountId) {
        std::printf("link closed: account %lld\n", static_cast<long long>(accountId));
        std::fflush(stdout);
    });
    // The one-time codes the demo store "sends" are printed here.
    testserver::HttpState& http = testserver::HttpState::of(server);
    if (parser.isSet(tilesOption)) {
        const QString folder = parser.value(tilesOption);
        // --sample-tiles is looked at only together with --tiles, as it needs the folder; the
        // tiles are drawn before the server is given the folder.
        if (parser.isSet(sampleTilesOption)) {
            const int written = sampletiles::write(folder, {35.7, 51.4}, 5, 17, 3);
            std::printf("sample tiles written: %d\n", written);
        }
        http.setTilesFolder(folder);
        std::printf("tiles: %stiles/{z}/{x}/{y}.png\n", qPrintable(server.baseAddress()));
    }
    std::printf("demo store: %s\n", qPrintable(demo.phone));
    QObject::connect(&http, &testserver::HttpState::codeSent,
                     [](const QString& phone, const QString& code) {
                         std::printf("code for %s: %s\n", qPrintable(phone), qPrintable(code));
                         std::fflush(stdout);
                     });
    // Printed only once the listen has succeeded and the signals are connected; the flush also
    // pushes out the demo store and tiles lines above.
    std::printf("%s\n", qPrintable(server.baseAddress()));
    std::fflush(stdout);
    // Controls typed on standard input, one a line: "cut" drops every link and every new one
    // (the line is down: aborted, never closed as a session refused), "restore" accepts links
    // again, "media-fail N" answers every picture with status N (0: serve them again), "hold TYPE
    // MS" holds back the answers to TYPE for MS milliseconds (0: at once again).
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            // At end of input the descriptor stays readable and the notifier would fire without
            // pause; switching it off stops that while the server runs on.
            commands.setEnabled(false);
            return;
        }
        // simplified() drops the newline and folds runs of spaces, and value(n) gives an empty
        // string for a missing word, so an empty or short line needs no length test.
        const QStringList words = QString::fromLocal8Bit(line).simplified().split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("cut")) {
            // Refusing comes first: a client that reconnects as soon as its link is aborted must
            // already be turned away.
            server.setRefuseLinks(true);
            server.abortLinks(0);
            std::printf("links cut\n");
        } else if (words.value(0) == QLatin1String("restore")) {
            server.setRefuseLinks(false);
            std::printf("links accepted again\n");
        } else if (words.value(0) == QLatin1String("hold")) {
            // Typed words are joined into the form --hold takes, so one parser serves both: "hold
            // addMainOrder 6000" is read as addMainOrder:6000.
            const std::optional<testserver::AnswerHold> hold =
                testserver::parseAnswerHold(words.value(1) + QLatin1Char(':') + words.value(2));
            if (hold) {
                server.setAnswerDelay(hold->type, hold->milliseconds);
                std::printf("answers to %s held back %d ms\n", qPrintable(hold->type),
                            hold->milliseconds);
            } else {
                std::printf("hold needs: hold TYPE MS\n");
            }
        } else if (words.value(0) == QLatin1String("media-fail")) {
            // toInt() gives 0 for a missing or unreadable number, so a bare "media-fail" serves
            // pictures again.
            http.mediaFailureStatus = words.value(1).toInt();
            std::printf("media status: %d\n", http.mediaFailureStatus);
        }
        std::fflush(stdout);
    });
    return application.exec();
}
