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
    void refusedWriteLeavesTheNumberForTheNextTry_data();
    void refusedWriteLeavesTheNumberForTheNextTry();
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
    QVERIFY(DB::instance().insertDefaultSettings());
    QCOMPARE(database.firstAccount(), std::optional<LinkAccount>(LinkAccount{42, "c0de"}));
    QCOMPARE(database.firstRun(), std::optional<bool>(true));
    database.clearFirstRun();
    QCOMPARE(database.firstRun(), std::optional<bool>(false));
}

// A write the database refuses inside a real branch (a club credit, a queue number) fails the
// broadcast: its running number is not stored, so the same broadcast applies once the database
// takes writes again, and nothing is lost.
void BroadcastFrameDbTest::refusedWriteLeavesTheNumberForTheNextTry_data() {
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QVariantMap>("broadcast");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("club credit")
        << "CREATE TRIGGER refuse BEFORE UPDATE ON StoreUsers BEGIN "
           "SELECT RAISE(ABORT, 'refused'); END"
        << QVariantMap{{"type", "updateWinnersLottery"},
                       {"details", QVariantList{QVariantMap{{"userId", 3}, {"discount", 1000}}}},
                       {"temporaryId", 10}}
        << "SELECT lottery FROM StoreUsers WHERE id = 3"
        << "500"
        << "1500";
    const QVariantMap sale{{"type", "addMainOrder"},
                           {"deviceId", "WIN_other"},
                           {"invoiceId", 77},
                           {"off", 0},
                           {"phone", ""},
                           {"debt", 0},
                           {"allOrders", QVariantList{}},
                           {"allNewProductCount", QVariantList{}},
                           {"temporaryId", 10}};
    QVariantMap numbered = sale;
    numbered.insert("turn", 9);
    QTest::newRow("queue number given") << "CREATE TRIGGER refuse BEFORE UPDATE ON Settings BEGIN "
                                           "SELECT RAISE(ABORT, 'refused'); END"
                                        << numbered
                                        << "SELECT COUNT(*) || '/' || (SELECT currentTurn FROM "
                                           "Settings) FROM StoreMainInvoices"
                                        << "0/2"
                                        << "1/9";
    QTest::newRow("queue number drawn") << "CREATE TRIGGER refuse BEFORE UPDATE ON Settings BEGIN "
                                           "SELECT RAISE(ABORT, 'refused'); END"
                                        << sale
                                        << "SELECT COUNT(*) || '/' || (SELECT currentTurn FROM "
                                           "Settings) FROM StoreMainInvoices"
                                        << "0/2"
                                        << "1/1";
}

void BroadcastFrameDbTest::refusedWriteLeavesTheNumberForTheNextTry() {
    QFETCH(QString, refusal);
    QFETCH(QVariantMap, broadcast);
    QFETCH(QString, check);
    QFETCH(QString, before);
    QFETCH(QString, after);
    DB& db = DB::instance();
    userModel account;
    account.id = 42;
    QVERIFY(db.insertUser(account));
    QVERIFY(db.insertDefaultSettings(2));
    QVERIFY(
        db.exec("INSERT INTO StoreUsers (id, seqId, name, phone, lottery) VALUES "
                "(3, 1, 'a', '0912', 500)"));
    QVERIFY(db.exec(refusal));

    DbLinkDatabase database;
    RecordingOutlet outlet;
    BroadcastHandler handler(database, outlet, "WIN_me");
    QCOMPARE(handler._processSocketMessage(broadcast), BroadcastHandler::Outcome::Failed);
    QVERIFY(!database.wasApplied(10));
    QCOMPARE(db.selectValue(check).toString(), before);

    QVERIFY(db.exec("DROP TRIGGER refuse"));
    QCOMPARE(handler._processSocketMessage(broadcast), BroadcastHandler::Outcome::Applied);
    QVERIFY(database.wasApplied(10));
    QCOMPARE(db.selectValue(check).toString(), after);
}

QTEST_GUILESS_MAIN(BroadcastFrameDbTest)
#include "broadcast_frame_db_test.moc"
