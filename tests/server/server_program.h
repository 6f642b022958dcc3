#pragma once

#include "server/store_fixtures.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class TestServer;

namespace testserver {

// An account named on solvanta_test_server's command line ("--account ID:CODE").
struct ProgramAccount {
    qint64 id = 0;
    QString code;
};

// Reads "ID:CODE"; none when the id is not a number or either part is empty.
std::optional<ProgramAccount> parseProgramAccount(const QString& text);

// Answers held back by the program ("--hold TYPE:MS", or "hold TYPE MS" on its input).
struct AnswerHold {
    QString type;
    int milliseconds = 0;
};

// Reads "TYPE:MS"; none when the type is empty or MS is not a number from 0 to 600000.
std::optional<AnswerHold> parseAnswerHold(const QString& text);

// What the program serves: the demo store to sign in with by hand, then the accounts of the
// command line, which win. An account with the demo store's id gives the demo store its code,
// so signing in hands out that code and the link opened with it is accepted. Returns the demo
// store as served.
StoreFixture setUpProgramServer(TestServer& server, const QList<ProgramAccount>& accounts,
                                const QDate& today);

}  // namespace testserver
