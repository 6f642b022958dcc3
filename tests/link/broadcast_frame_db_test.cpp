#include "db/db.h"
#include "link/broadcast_handler.h"
#include "link/db_link_database.h"
#include "bus/event_outlet.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/settings_store.h"
#include "db/sold_line_fold.h"
#include "db/worker_write_connection.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <thread>
#include <QtTest>

namespace {

struct RecordingOutlet : EventOutlet {
    QStringList names;
    void invoke(const QString& name, const QVariantMap&) override { names << name; }
};

// Writes a reminder-free row into a real table, then fails when the broadcast says so.
broadcast::BranchResult writesThenMaybeFails(const broadcast::BroadcastContext& ctx) {
    if (!AccountStore(DB::instance()).upsertTemporaryData(ctx.data.value("sideId").toLongLong())) {
        throw broadcast::BroadcastError("write failed");
    }
    ctx.service.invoke("approvedSomething");
    if (ctx.data.value("fail").toBool()) {
        throw broadcast::BroadcastError("allOrders is not a list");
    }
    return broadcast::BranchResult::Applied;
}

// Like writesThenMaybeFails, but takes longer than a burst's slice.
broadcast::BranchResult writesSlowly(const broadcast::BroadcastContext& ctx) {
    QThread::msleep(BroadcastHandler::kBurstSliceMs + 10);
    return writesThenMaybeFails(ctx);
}

// What another connection sees of the side rows each time an event arrives: only what was
// committed.
struct CommittedRowsOutlet : EventOutlet {
    QList<qint64> seen;
    void invoke(const QString& name, const QVariantMap&) override {
        if (name != QLatin1String("approvedSomething")) {
            return;
        }
        qint64 rows = -1;
        DB::withWorkerConnection(DB::instance().filePath(), [&](QSqlDatabase& connection) {
            QSqlQuery query(connection);
            if (query.exec("SELECT COUNT(*) FROM TemporaryData WHERE id >= 5000") && query.next()) {
                rows = query.value(0).toLongLong();
            }
        });
        seen << rows;
    }
};

}  // namespace

// The frame over the real database: one broadcast is one transaction.
class BroadcastFrameDbTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failedBranchRollsBackItsWritesAndNumber();
    void accountAndSettingsAsTheLinkSeesThem();
    void realBranchWhoseWriteFailsIsTriedAgain_data();
    void realBranchWhoseWriteFailsIsTriedAgain();
    void burstAppliesEachBroadcastOnItsOwn();
    void burstEventsFollowTheCommitOfTheirSlice();
    void broadcastInsideATransactionDoesNotWaitForTheFold();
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
    QCOMPARE(AccountStore(DB::instance()).getLastTemporaryDataId(), 0);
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
    QVERIFY(AccountStore(DB::instance()).insertUser(account));
    QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
    QCOMPARE(database.firstAccount(), std::optional<LinkAccount>(LinkAccount{42, "c0de"}));
    QCOMPARE(database.firstRun(), std::optional<bool>(true));
    database.clearFirstRun();
    QCOMPARE(database.firstRun(), std::optional<bool>(false));
}

void BroadcastFrameDbTest::realBranchWhoseWriteFailsIsTriedAgain_data() {
    QTest::addColumn<QString>("broadcast");  // JSON, without its running number
    QTest::addColumn<QString>("blocked");    // "INSERT ON table" / "DELETE ON table"
    QTest::addColumn<QString>("written");    // a count that is 1 once the branch applied
    QTest::addColumn<QString>("event");
    QTest::newRow("new product")
        << R"({"message":"addStoreProduct","productId":50,"name":"tea","count":"2","price":"1000",)"
           R"("serial":"s","productionPrice":"800","unitName":"u","expiredDate":"","off":0,)"
           R"("category":"c","deviceId":"WIN_other"})"
        << "INSERT ON StoreProducts"
        << "SELECT COUNT(*) FROM StoreProducts WHERE id = 50"
        << "addNewStoreProduct";
    QTest::newRow("new expense")
        << R"({"message":"addNewExpense","id":60,"name":"rent","price":"5000","date":[2025,3,7]})"
        << "INSERT ON Expenses"
        << "SELECT COUNT(*) FROM Expenses WHERE id = 60"
        << "approvedAddNewExpense";
    QTest::newRow("new supplier") << R"({"message":"addProvider","providerId":70,"name":"bakery"})"
                                  << "INSERT ON StoreProviders"
                                  << "SELECT COUNT(*) FROM StoreProviders WHERE id = 70"
                                  << "approveAddStoreProvider";
    QTest::newRow("product deleted") << R"({"message":"deleteStoreProduct","productId":1})"
                                     << "DELETE ON StoreProducts"
                                     << "SELECT COUNT(*) = 0 FROM StoreProducts WHERE id = 1"
                                     << "approvedDeleteStoreProduct";
    // Writes that used to fail quietly: a club credit and the queue number of a sale.
    QTest::newRow("club credit")
        << R"({"message":"updateWinnersLottery","details":[{"userId":3,"discount":1000}]})"
        << "UPDATE ON StoreUsers"
        << "SELECT COUNT(*) FROM StoreUsers WHERE id = 3 AND lottery = 1500"
        << "approvedUpdateWinnersLottery";
    const QString sale = R"({"message":"addMainOrder","deviceId":"WIN_me","invoiceId":77,"off":0,)"
                         R"("phone":"","debt":0,"allOrders":[],"allNewProductCount":[]%1})";
    QTest::newRow("queue number given")
        << sale.arg(R"(,"turn":9)") << "UPDATE ON Settings"
        << "SELECT COUNT(*) FROM StoreMainInvoices, Settings WHERE StoreMainInvoices.id = 77 AND "
           "turn = 9 AND currentTurn = 9"
        << "approvedAddMainProductSales";
    QTest::newRow("queue number drawn")
        << sale.arg(QString()) << "UPDATE ON Settings"
        << "SELECT COUNT(*) FROM StoreMainInvoices, Settings WHERE StoreMainInvoices.id = 77 AND "
           "turn = 1 AND currentTurn = 1"
        << "approvedAddMainProductSales";
}

// The database refuses a real branch's write: nothing of the broadcast stays, its running
// number is not stored, and the next frame carrying it applies once the database takes writes.
void BroadcastFrameDbTest::realBranchWhoseWriteFailsIsTriedAgain() {
    QFETCH(QString, broadcast);
    QFETCH(QString, blocked);
    QFETCH(QString, written);
    QFETCH(QString, event);
    QVERIFY(bfix::seedAccount());
    QVERIFY(bfix::seedProduct(1, 5));
    QVERIFY(
        bfix::exec("INSERT INTO StoreUsers (id, seqId, name, phone, lottery) VALUES "
                   "(3, 1, 'a', '0912', 500)"));
    QVERIFY(SettingsStore(DB::instance())
                .insertDefaultSettings(2));  // a queue number of the day before
    QVERIFY(AccountStore(DB::instance()).upsertTemporaryData(99));
    DbLinkDatabase database;
    RecordingOutlet outlet;
    BroadcastHandler handler(database, outlet, "WIN_me");
    const QString operation = blocked.section(' ', 0, 0);
    const QString table = blocked.section(' ', 2, 2);
    QVERIFY(bfix::exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE %1 ON %2 BEGIN "
                                      "SELECT RAISE(ABORT, 'disk I/O error'); END")
                           .arg(operation, table)));

    QVariantMap frame = bfix::json(broadcast);
    frame.insert("temporaryId", 100);
    QCOMPARE(handler._processSocketMessage(frame), BroadcastHandler::Outcome::Failed);
    QCOMPARE(bfix::value(written), QString("0"));
    QVERIFY(!database.wasApplied(100));
    QCOMPARE(database.lastAppliedId(), 99);
    QVERIFY(!outlet.names.contains(event));

    QVERIFY(bfix::exec("DROP TRIGGER temp.refuse"));
    frame.insert("temporaryId", 101);  // the backlog or the next echo brings it again
    QCOMPARE(handler._processSocketMessage(frame), BroadcastHandler::Outcome::Applied);
    QCOMPARE(bfix::value(written), QString("1"));
    QVERIFY(database.wasApplied(101));
    QVERIFY(outlet.names.contains(event));
}

// A burst shares commits, yet each broadcast stays all or nothing: a failed one leaves neither
// its writes, its number nor its events, and the others around it apply.
void BroadcastFrameDbTest::burstAppliesEachBroadcastOnItsOwn() {
    DbLinkDatabase database;
    RecordingOutlet outlet;
    BroadcastHandler handler(database, outlet, "WIN_me");
    handler.setKinds({{"sideWrite", &writesThenMaybeFails}});
    QVERIFY(AccountStore(DB::instance()).upsertTemporaryData(10));

    const QList<QueuedBroadcast> burst{
        {{{"type", "sideWrite"}, {"sideId", 5000}, {"temporaryId", 20}}},
        {{{"type", "sideWrite"}, {"sideId", 5001}, {"fail", true}, {"temporaryId", 21}}},
        {{{"type", "sideWrite"}, {"sideId", 5002}, {"temporaryId", 22}}},
        {{{"type", "sideWrite"}, {"sideId", 5003}, {"temporaryId", 20}}},  // delivered twice
        {{{"type", "sideWrite"}, {"sideId", 5004}}, true, 23},             // a backlog entry
        {{}, true, 24},                                                    // an empty entry
    };
    using O = BroadcastHandler::Outcome;
    QCOMPARE(handler.processBurst(burst),
             (std::vector<O>{O::Applied, O::Failed, O::Applied, O::AlreadyApplied, O::Applied,
                             O::Applied}));
    for (const qint64 id : {20, 22, 23, 24, 5000, 5002, 5004}) {
        QVERIFY2(database.wasApplied(id), qPrintable(QString::number(id)));
    }
    for (const qint64 id : {21, 5001, 5003}) {
        QVERIFY2(!database.wasApplied(id), qPrintable(QString::number(id)));
    }
    QCOMPARE(outlet.names.count("approvedSomething"), 3);
    QCOMPARE(DB::instance().transactionDepth(), 0);
}

// Events reach the bus only once their broadcast is committed, and a slow broadcast closes its
// slice: the next ones do not hold its events back.
void BroadcastFrameDbTest::burstEventsFollowTheCommitOfTheirSlice() {
    DbLinkDatabase database;
    CommittedRowsOutlet outlet;
    BroadcastHandler handler(database, outlet, "WIN_me");
    handler.setKinds({{"slowWrite", &writesSlowly}, {"sideWrite", &writesThenMaybeFails}});
    const QList<QueuedBroadcast> burst{
        {{{"type", "slowWrite"}, {"sideId", 5000}, {"temporaryId", 30}}},
        {{{"type", "sideWrite"}, {"sideId", 5001}, {"temporaryId", 31}}},
        {{{"type", "slowWrite"}, {"sideId", 5002}, {"temporaryId", 32}}},
    };
    handler.processBurst(burst);
    QCOMPARE(outlet.seen.size(), 3);
    QCOMPARE(outlet.seen.at(0), 1);  // the slow one was committed alone
    // The quick one shares its slice with the slow one after it when it is done within the
    // slice; on a loaded machine it may close its slice alone. Either way its row is committed
    // before its event comes.
    QVERIFY2(outlet.seen.at(1) == 2 || outlet.seen.at(1) == 3,
             qPrintable(QString::number(outlet.seen.at(1))));
    QCOMPARE(outlet.seen.at(2), 3);
}

// A broadcast applied inside a transaction already holds the store's write lock. The fold holds
// the writers' turn while it waits for that lock: waiting for the turn then stalled the broadcast
// until the fold's wait for the lock ran out (5 s), and the fold failed.
void BroadcastFrameDbTest::broadcastInsideATransactionDoesNotWaitForTheFold() {
    DbLinkDatabase database;
    RecordingOutlet outlet;
    BroadcastHandler handler(database, outlet, "WIN_me");
    handler.setKinds({{"sideWrite", &writesThenMaybeFails}});
    const QString filePath = DB::instance().filePath();
    std::atomic<bool> turnHeld{false};
    std::atomic<bool> foldWrote{false};
    std::thread fold;
    qint64 waitedMs = -1;
    BroadcastHandler::Outcome outcome = BroadcastHandler::Outcome::Failed;
    const bool committed = DB::instance().transaction([&] {
        if (!AccountStore(DB::instance()).upsertTemporaryData(4000)) {
            return false;
        }
        // As the fold does: the turn first, then a write on a connection of its own.
        fold = std::thread([&] {
            const std::unique_lock turn = SoldLineFolder::instance().writerTurn();
            turnHeld = true;
            foldWrote = workerwrite::run(filePath, "a fold's batch", [](QSqlDatabase& c, QString*) {
                return QSqlQuery(c).exec(QStringLiteral("CREATE TABLE FoldStandIn (id INTEGER)"));
            });
        });
        while (!turnHeld) {
            QThread::msleep(1);
        }
        QThread::msleep(100);  // the stand-in is in its wait for the write lock
        QElapsedTimer waited;
        waited.start();
        outcome = handler._processSocketMessage(
            {{"type", "sideWrite"}, {"sideId", 6000}, {"temporaryId", 12}});
        waitedMs = waited.elapsed();
        return true;
    });
    fold.join();
    QVERIFY(committed);
    QCOMPARE(outcome, BroadcastHandler::Outcome::Applied);
    QVERIFY2(waitedMs < 2000, qPrintable(QStringLiteral("waited %1 ms").arg(waitedMs)));
    QVERIFY(foldWrote);  // once the transaction committed, the fold's write went through
    QVERIFY(database.wasApplied(6000));
}

QTEST_GUILESS_MAIN(BroadcastFrameDbTest)
#include "broadcast_frame_db_test.moc"
