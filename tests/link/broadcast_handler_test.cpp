#include "link/broadcast_handler.h"
#include "link/broadcast_kinds.h"
#include "server/memory_link_database.h"
#include "bus/event_outlet.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Keeps events in arrival order together with their data, so a test can check both the order and
// that an event is missing.
struct RecordingOutlet : EventOutlet {
    QList<QPair<QString, QVariantMap>> events;
    void invoke(const QString& name, const QVariantMap& data) override {
        events << qMakePair(name, data);
    }
    // Dropping the data lets a test compare the whole sequence at once; one extra or missing event
    // makes the lists differ.
    QStringList names() const {
        QStringList list;
        for (const auto& event : events) {
            list << event.first;
        }
        return list;
    }
};

// The branches are free functions without access to the test object, so their writes go through
// this pointer. It does not own the database; init() sets it to the _db member.
MemoryLinkDatabase* gDatabase = nullptr;

// Test branches: each "writes" a row into the memory database, then behaves as its name says.
broadcast::BranchResult writesAndSucceeds(const broadcast::BroadcastContext& ctx) {
    // The row is the kind's text, so _db.rows later shows which kinds ran and in what order.
    gDatabase->rows << ctx.kind;
    // The result of sentByThisDevice() travels in the event data, because that is the only way the
    // test can see it from outside the branch.
    ctx.service.invoke("written", {{"own", ctx.sentByThisDevice()}});
    return broadcast::BranchResult::Applied;
}

// Writes a row and raises an event before it looks at the data, so when it throws there is
// something of both to undo. The text "not a list" makes it throw; an empty QVariantList passes,
// since only the type is checked.
broadcast::BranchResult writesThenFails(const broadcast::BroadcastContext& ctx) {
    gDatabase->rows << ctx.kind;
    ctx.service.invoke("halfway");
    if (ctx.data.value("allOrders").typeId() != QMetaType::QVariantList) {
        throw broadcast::BroadcastError("allOrders is not a list");
    }
    return broadcast::BranchResult::Applied;
}

// Refuses by its return value rather than by throwing. That difference matters: the event raised
// here must still be delivered, while the events of a throwing branch must not.
broadcast::BranchResult rejects(const broadcast::BroadcastContext& ctx) {
    ctx.service.invoke("wrongAddMainProductSales");
    return broadcast::BranchResult::NotApplied;
}

}  // namespace

class BroadcastHandlerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void dispatchTableIsCompleteAndOrdered();
    void kindIsChosen_data();
    void kindIsChosen();
    void unknownKindStillStoresItsNumber();
    void replayedEntryDoesNotStoreTemporaryId();
    void rejectedSaleKeepsItsEventButNotItsNumber();
    void failedBranchLeavesNothingHalfWritten();
    void badTemporaryIdIsAFailure_data();
    void badTemporaryIdIsAFailure();
    void repeatedBroadcastIsAppliedOnce();
    void databaseFailureNeverReachesCaller();
    void sentByThisDevice_data();
    void sentByThisDevice();

private:
    MemoryLinkDatabase _db;
    RecordingOutlet _outlet;
    // Declared after _db and _outlet because it works on both; members are destroyed in reverse
    // order, so the handler goes first.
    std::unique_ptr<BroadcastHandler> _handler;
};

// QtTest runs this before every test function and before every data row, so rows, numbers and
// events never carry over from one case to the next.
void BroadcastHandlerTest::init() {
    _db = MemoryLinkDatabase{};
    // Number 1 counts as applied from the start. Tests rely on it: lastAppliedId() is 1 when
    // nothing was recorded, and the set's size includes it.
    _db.applied = {1};
    gDatabase = &_db;
    _outlet.events.clear();
    _handler = std::make_unique<BroadcastHandler>(_db, _outlet, "WIN_PC_me");
    // A fixed time lets the "socket_activity" timestamp be compared exactly.
    _handler->setClock([] { return qint64(1700000000123); });
    _handler->setKinds({{"addMainOrder", &rejects},
                        {"writes", &writesAndSucceeds},
                        {"editMainOrder", &writesThenFails}});
}

void BroadcastHandlerTest::dispatchTableIsCompleteAndOrdered() {
    const QStringList expected = {"addMainOrder",
                                  "storeEmployeeActionBroadcast",
                                  "resetTurn",
                                  "updateTurnResetTime",
                                  "addOrder",
                                  "approveOrder",
                                  "deleteOrder",
                                  "addOrderToInvoices",
                                  "addPreMainInvoiceToMainInvoices",
                                  "editMainOrder",
                                  "editInvoiceOrders",
                                  "addCheck",
                                  "editCheck",
                                  "addNewProviderOrder",
                                  "addProvider",
                                  "changeCheckSituation",
                                  "updateProviderName",
                                  "updateStoreProduct",
                                  "deleteMainStoreInvoice",
                                  "payMainStoreInvoice",
                                  "addStoreProduct",
                                  "payMultiInvoice",
                                  "addNewExpense",
                                  "addNewReminder",
                                  "updateReminder",
                                  "deleteReminder",
                                  "addNewStoreUser",
                                  "deleteCheck",
                                  "deleteExpense",
                                  "addInitStoreProduct",
                                  "updateInitStoreProduct",
                                  "deleteStoreProduct",
                                  "deleteMultipleStoreProducts",
                                  "bulkIncreasePrice",
                                  "editStoreUser",
                                  "editStoreProfile",
                                  "updateProductSerial",
                                  "updateWinnersLottery",
                                  "payDocument",
                                  "sendSMS",
                                  "saveFormula",
                                  "addStoreUserTransaction",
                                  "addInitFactorCheck",
                                  "deleteInitCheck",
                                  "editFactorCheck",
                                  "editStoreProductCountByFormula",
                                  "editStoreProductCount",
                                  "printInPc"};
    const auto& kinds = broadcast::broadcastKinds();
    QStringList names;
    for (const auto& kind : kinds) {
        QVERIFY2(kind.branch != nullptr, qPrintable(kind.name));
        names << kind.name;
    }
    // Must come before the lookups by index below: QCOMPARE leaves the function on a mismatch, so
    // entries 29 and 30 are read only when all 48 names are in place.
    QCOMPARE(names, expected);
    // Kinds 30 and 31 share one branch; every other kind has its own.
    QVERIFY(kinds[29].branch == kinds[30].branch);
    // A set of the branch pointers counts shared ones once. The 48 names with one shared pair give
    // 47; tying another kind to a branch already in use would give 46 and fail.
    QSet<broadcast::Branch> distinct;
    for (const auto& kind : kinds) {
        distinct.insert(kind.branch);
    }
    QCOMPARE(distinct.size(), 47);
}

void BroadcastHandlerTest::kindIsChosen_data() {
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<QStringList>("rows");
    // If type were preferred, "nope" would match nothing and no row would be written.
    QTest::newRow("message wins over type")
        << QVariantMap{{"message", "writes"}, {"type", "nope"}} << QStringList{"writes"};
    // The key is present but holds null, which must count the same as a missing message.
    QTest::newRow("null message falls back to type")
        << QVariantMap{{"message", QVariant::fromValue(nullptr)}, {"type", "writes"}}
        << QStringList{"writes"};
    QTest::newRow("type alone") << QVariantMap{{"type", "writes"}} << QStringList{"writes"};
    // "Writes" matches no entry, so no row appears, yet the outcome expected below is still
    // Applied.
    QTest::newRow("comparison is case-sensitive")
        << QVariantMap{{"type", "Writes"}} << QStringList{};
    QTest::newRow("neither is the empty kind") << QVariantMap{{"x", 1}} << QStringList{};
}

void BroadcastHandlerTest::kindIsChosen() {
    QFETCH(QVariantMap, data);
    QFETCH(QStringList, rows);
    // Applied is expected for every row, even those that write nothing, because an unknown or
    // empty kind is not a failure. The rows are what tell a match from a miss.
    QCOMPARE(_handler->_processSocketMessage(data), BroadcastHandler::Outcome::Applied);
    QCOMPARE(_db.rows, rows);
    // "socket_activity" always comes first, with the handling time.
    QCOMPARE(_outlet.events.first().first, QString("socket_activity"));
    QCOMPARE(_outlet.events.first().second.value("timestamp").toLongLong(), 1700000000123LL);
}

void BroadcastHandlerTest::unknownKindStillStoresItsNumber() {
    // ignoreMessage also demands the message: the test fails if this exact text is never logged.
    QTest::ignoreMessage(QtDebugMsg, "Unknown message type: somethingNew");
    QCOMPARE(_handler->_processSocketMessage({{"message", "somethingNew"}, {"temporaryId", 57}}),
             BroadcastHandler::Outcome::Applied);
    QVERIFY(_db.wasApplied(57));
    // A number sent as 58.0 or as text is still a whole number.
    _handler->_processSocketMessage({{"type", "writes"}, {"temporaryId", 58.0}});
    _handler->_processSocketMessage({{"type", "writes"}, {"temporaryId", "59"}});
    QCOMPARE(_db.lastAppliedId(), 59);
    // The four are the seeded 1 plus 57, 58 and 59. The cast is there because QCOMPARE wants both
    // sides to have the same type.
    QCOMPARE(_db.applied.size(), size_t(4));
}

void BroadcastHandlerTest::replayedEntryDoesNotStoreTemporaryId() {
    const QVariantMap data{{"type", "writes"}, {"temporaryId", 70}};
    // The second argument marks a replay. Without an entry id as third argument, the temporaryId
    // inside the data is ignored for recording, so 70 stays unapplied although the row is written.
    QCOMPARE(_handler->_processSocketMessage(data, true), BroadcastHandler::Outcome::Applied);
    QCOMPARE(_db.rows, QStringList{"writes"});  // applied the same way
    QVERIFY(!_db.wasApplied(70));
    // With the entry's id, the replay records that id instead.
    _handler->_processSocketMessage(data, true, 71);
    QVERIFY(_db.wasApplied(71));
    QVERIFY(!_db.wasApplied(70));
}

void BroadcastHandlerTest::rejectedSaleKeepsItsEventButNotItsNumber() {
    QCOMPARE(_handler->_processSocketMessage(
                 {{"message", "addMainOrder"}, {"check", false}, {"temporaryId", 80}}),
             BroadcastHandler::Outcome::NotApplied);
    // A refused broadcast is not recorded, so the same number could still be applied later.
    QVERIFY(!_db.wasApplied(80));
    QCOMPARE(_outlet.names(), (QStringList{"socket_activity", "wrongAddMainProductSales"}));
}

void BroadcastHandlerTest::failedBranchLeavesNothingHalfWritten() {
    // The pattern is anchored at the start, so the log line has to name the failing kind right
    // after the fixed text.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^Error processing socket message: editMainOrder"));
    QCOMPARE(_handler->_processSocketMessage(
                 {{"type", "editMainOrder"}, {"allOrders", "not a list"}, {"temporaryId", 90}}),
             BroadcastHandler::Outcome::Failed);
    QVERIFY(_db.rows.isEmpty());   // the write before the failure is rolled back
    QVERIFY(!_db.wasApplied(90));  // and the number is not recorded
    // The branch raised "halfway" before it threw. Its absence here means a branch's events have
    // to be held back until the branch has come through without an error.
    QCOMPARE(_outlet.names(), QStringList{"socket_activity"});  // no event of the branch

    // The next broadcast is handled as usual, and the failed one can be applied again.
    QCOMPARE(_handler->_processSocketMessage({{"type", "writes"}, {"temporaryId", 91}}),
             BroadcastHandler::Outcome::Applied);
    // 90 is accepted although 91 is already recorded: the repeat check looks at the single number,
    // not at the highest one applied. A check against lastAppliedId() would lose this broadcast.
    QCOMPARE(_handler->_processSocketMessage(
                 {{"type", "editMainOrder"}, {"allOrders", QVariantList{}}, {"temporaryId", 90}}),
             BroadcastHandler::Outcome::Applied);
    QCOMPARE(_db.rows, (QStringList{"writes", "editMainOrder"}));
    QVERIFY(_db.wasApplied(90));
}

void BroadcastHandlerTest::badTemporaryIdIsAFailure_data() {
    QTest::addColumn<QVariantMap>("data");
    // Here the number 5 is fine and the kind is at fault; a message that is not text must fail
    // rather than fall back to type or count as unknown.
    QTest::newRow("kind not text") << QVariantMap{{"message", 12}, {"temporaryId", 5}};
    // 5.5 has no whole value and must fail, whereas 58.0 is accepted as 58 in
    // unknownKindStillStoresItsNumber.
    QTest::newRow("fractional number") << QVariantMap{{"type", "writes"}, {"temporaryId", 5.5}};
    QTest::newRow("text not a number") << QVariantMap{{"type", "writes"}, {"temporaryId", "five"}};
    QTest::newRow("a list") << QVariantMap{{"type", "writes"}, {"temporaryId", QVariantList{5}}};
}

void BroadcastHandlerTest::badTemporaryIdIsAFailure() {
    QFETCH(QVariantMap, data);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error processing socket message"));
    QCOMPARE(_handler->_processSocketMessage(data), BroadcastHandler::Outcome::Failed);
    QVERIFY(_db.rows.isEmpty());
    // Still the seeded 1, so no part of the bad number was recorded, neither 5 from 5.5 nor the 5
    // inside the list.
    QCOMPARE(_db.lastAppliedId(), 1);
    // "socket_activity" goes out even for a broadcast that fails, so it cannot depend on the
    // number or kind being readable.
    QCOMPARE(_outlet.names(), QStringList{"socket_activity"});
}

void BroadcastHandlerTest::repeatedBroadcastIsAppliedOnce() {
    const QVariantMap data{{"type", "writes"}, {"temporaryId", 100}};
    QCOMPARE(_handler->_processSocketMessage(data), BroadcastHandler::Outcome::Applied);
    QCOMPARE(_handler->_processSocketMessage(data), BroadcastHandler::Outcome::AlreadyApplied);
    // The replay path, given the entry's id 100, must meet the same check as the live path, so a
    // broadcast already applied live is skipped when the backlog brings it.
    QCOMPARE(_handler->_processSocketMessage(data, true, 100),
             BroadcastHandler::Outcome::AlreadyApplied);
    QCOMPARE(_db.rows, QStringList{"writes"});
}

void BroadcastHandlerTest::databaseFailureNeverReachesCaller() {
    _db.failing = true;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("database unavailable"));
    QCOMPARE(_handler->_processSocketMessage({{"type", "writes"}, {"temporaryId", 5}}),
             BroadcastHandler::Outcome::Failed);
    // A burst whose transaction cannot even begin passes its broadcasts over (unrecorded, so the
    // backlog brings them again) rather than trying the first one forever on the UI thread.
    const QList<QueuedBroadcast> burst{{{{"type", "writes"}, {"temporaryId", 6}}},
                                       {{{"type", "writes"}, {"temporaryId", 7}}}};
    using O = BroadcastHandler::Outcome;
    // One outcome per broadcast, in the order of the burst, even when none of them could be tried
    // properly.
    QCOMPARE(_handler->processBurst(burst), (std::vector<O>{O::Failed, O::Failed}));
    _db.failing = false;
    QVERIFY(!_db.wasApplied(6) && !_db.wasApplied(7));
}

void BroadcastHandlerTest::sentByThisDevice_data() {
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<bool>("own");
    QTest::newRow("same text") << QVariantMap{{"deviceId", "WIN_PC_me"}} << true;
    QTest::newRow("another device") << QVariantMap{{"deviceId", "WIN_PC_other"}} << false;
    // Differs from the handler's own id only in case, which is enough to make it another device.
    QTest::newRow("exact text only") << QVariantMap{{"deviceId", "win_pc_me"}} << false;
    QTest::newRow("no deviceId") << QVariantMap{} << false;
    QTest::newRow("null deviceId")
        << QVariantMap{{"deviceId", QVariant::fromValue(nullptr)}} << false;
}

void BroadcastHandlerTest::sentByThisDevice() {
    QFETCH(QVariantMap, data);
    QFETCH(bool, own);
    // The rows hold only deviceId; the type is added here so that each one reaches
    // writesAndSucceeds, which reports the answer.
    data.insert("type", "writes");
    _handler->_processSocketMessage(data);
    // The branch's event follows "socket_activity", so it is the last one. Checking its name first
    // makes sure the "own" value below comes from the branch.
    QCOMPARE(_outlet.events.last().first, QString("written"));
    QCOMPARE(_outlet.events.last().second.value("own").toBool(), own);
}

// Runs with a core application and no GUI. The class with Q_OBJECT is defined in this .cpp, so its
// moc output is included after it.
QTEST_GUILESS_MAIN(BroadcastHandlerTest)
#include "broadcast_handler_test.moc"
