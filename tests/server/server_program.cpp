#include "server/server_program.h"

#include "server/http_routes.h"
#include "server/second_store.h"
#include "server/test_server.h"

namespace testserver {

std::optional<ProgramAccount> parseProgramAccount(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool idOk = false;
    const qint64 id = text.left(colon).toLongLong(&idOk);
    if (colon <= 0 || !idOk || colon + 1 >= text.size()) {
        return std::nullopt;
    }
    return ProgramAccount{id, text.mid(colon + 1)};
}

std::optional<AnswerHold> parseAnswerHold(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool msOk = false;
    const int milliseconds = text.mid(colon + 1).trimmed().toInt(&msOk);
    const QString type = text.left(colon).trimmed();
    if (colon <= 0 || type.isEmpty() || !msOk || milliseconds < 0 || milliseconds > 600000) {
        return std::nullopt;
    }
    return AnswerHold{type, milliseconds};
}

StoreFixture setUpProgramServer(TestServer& server, const QList<ProgramAccount>& accounts,
                                const QDate& today) {
    StoreFixture demo = StoreFixture::small(today);
    for (const ProgramAccount& account : accounts) {
        if (account.id == demo.userId) {
            demo.userCode = account.code;
        }
    }
    HttpState::of(server).addStore(demo);
    // The demo store's supplier orders reach a signed-in device as the backlog of broadcasts,
    // numbered after the running number its first download hands out.
    server.setNextTemporaryId(demo.userId,
                              demo.summary.value(QStringLiteral("last_temp_id")).toInteger() + 1);
    for (const QVariantMap& broadcast : demo.supplierOrderBroadcasts()) {
        server.addMissedBroadcast(demo.userId, broadcast);
    }
    // A second account to sign in with after the first (phone 09120000002).
    HttpState::of(server).addStore(secondstore::fixture(today));
    // After the demo store, so that a code given here is the one the link accepts.
    for (const ProgramAccount& account : accounts) {
        server.addAccount(account.id, account.code);
    }
    return demo;
}

}  // namespace testserver
