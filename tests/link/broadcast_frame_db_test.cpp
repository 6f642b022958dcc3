#include "db/db.h"
#include "link/broadcast_handler.h"
#include "link/db_link_database.h"
#include "services/event_outlet.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

struct RecordingOutlet : EventOutlet {
    QStringList names;
    void invoke(const QString& name, const QVariantMap&) override { names << name; }
};

// Writes a reminder-free row into a real table, then fails when the broadcast says so.
broadcast::BranchResult writesThenMaybeFails(const broadcast::BroadcastContext& ctx) {
    if (!DB::instance().upsertTemporaryData(ctx.data.value("sideId").toLongLong())) {
        throw broadcast::BroadcastError("write failed");
    }
    ctx.service.invoke("approvedSomething");
    if (ctx.data.value("fail").toBool()) {
        throw broadcast::BroadcastError("allOrders is not a list");
    }
    return broadcast::BranchResult::Applied;
}

}  // namespace

// The frame over the real database: one broadcast is one transaction.
class BroadcastFrameDbTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failedBranchRollsBackItsWritesAndNumber();
    void accountAndSettingsAsTheLinkSeesThem();
};

void BroadcastFrameDbTest::init() {
    QVERIFY(DB::instance().open(testenv::freshDir("broadcast-frame")));
}

void BroadcastFrameDbTest::cleanup() {
    DB::instance().close();
}

void BroadcastFrameDbTest::failedBranchRollsBackItsWritesAndNumber() {
    DbLinkDatabase database;
    RecordingOutlet outlet;
    BroadcastHandler handler(database, outlet, "WIN_me");
    handler.setKinds({{"sideWrite", &writesThenMaybeFails}});

    QCOMPARE(handler._processSocketMessage(
                 {{"type", "sideWrite"}, {"sideId", 5000}, {"fail", true}, {"temporaryId", 10}}),
             BroadcastHandler::Outcome::Failed);
    QVERIFY(!database.wasApplied(5000));  // the branch's own write is gone too
    QVERIFY(!database.wasApplied(10));
    QCOMPARE(DB::instance().getLastTemporaryDataId(), 0);
    QCOMPARE(outlet.names, QStringList{"socket_activity"});
    QCOMPARE(DB::instance().transactionDepth(), 0);

    QCOMPARE(handler._processSocketMessage(
                 {{"type", "sideWrite"}, {"sideId", 6000}, {"temporaryId", 11}}),
             BroadcastHandler::Outcome::Applied);
    QVERIFY(database.wasApplied(6000));
    QVERIFY(database.wasApplied(11));
    QCOMPARE(database.firstAppliedId(), 11);
    QCOMPARE(database.lastAppliedId(), 6000);
    QCOMPARE(outlet.names.last(), QString("approvedSomething"));
}

void BroadcastFrameDbTest::accountAndSettingsAsTheLinkSeesThem() {
    DbLinkDatabase database;
    QCOMPARE(database.firstAccount(), std::nullopt);
    QCOMPARE(database.firstRun(), std::nullopt);  // no Settings row yet
    database.clearFirstRun();                     // and nothing to clear

    userModel account;
    account.id = 42;
    account.userName = "09120000000";
    account.userCode = "c0de";
    QVERIFY(DB::instance().insertUser(account));
    DB::instance().insertDefaultSettings();
    QCOMPARE(database.firstAccount(), std::optional<LinkAccount>(LinkAccount{42, "c0de"}));
    QCOMPARE(database.firstRun(), std::optional<bool>(true));
    database.clearFirstRun();
    QCOMPARE(database.firstRun(), std::optional<bool>(false));
}

QTEST_GUILESS_MAIN(BroadcastFrameDbTest)
#include "broadcast_frame_db_test.moc"
