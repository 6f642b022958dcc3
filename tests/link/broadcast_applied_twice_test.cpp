#include <QtTest>

#include "bus/event_outlet.h"
#include "constants.h"
#include "db/db.h"
#include "link/broadcast_handler.h"
#include "link/broadcast_kinds.h"
#include "link/db_link_database.h"
#include "platform/clock.h"
#include "support/broadcast_fixture.h"

#include <set>

// Every kind of broadcast, those that carry a change (a table order placed or edited, a purchase
// and its previous prices, club credit given and spent, stock raised or lowered by an amount, a
// sale's invoice SMS) as well as those that carry a state, changes nothing when it comes again
// under its running number: a duplicated live frame, the backlog page that holds it, that page
// fetched again. The day of samples is applied once, then again each of those ways, and every
// store table must read as it did after the first time.
namespace {

struct RecordingOutlet : EventOutlet {
    QStringList names;
    void invoke(const QString& name, const QVariantMap&) override { names << name; }
};

}  // namespace

class BroadcastAppliedTwiceTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};

private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("broadcast_applied_twice")));
        DB::instance().setClock(&_clock);
        QVERIFY(bfix::seedStore());
    }
    void cleanup() { DB::instance().setClock(nullptr); }

    void aSecondTimeChangesNothing_data() {
        QTest::addColumn<QString>("again");
        QTest::newRow("the live frame twice") << "live";
        QTest::newRow("the backlog page over the live frames") << "backlog";
        QTest::newRow("the backlog page fetched twice") << "backlog twice";
    }
    void aSecondTimeChangesNothing() {
        QFETCH(QString, again);
        DbLinkDatabase database;
        RecordingOutlet outlet;
        BroadcastHandler handler(database, outlet, bfix::kThisDevice);
        QList<QueuedBroadcast> page;
        std::set<QString> kinds;
        qint64 number = 100;
        for (QVariantMap sample : bfix::sampleBroadcasts()) {
            sample.insert(QStringLiteral("temporaryId"), ++number);
            kinds.insert(sample.value(QStringLiteral("message")).toString());
            QCOMPARE(handler._processSocketMessage(sample), BroadcastHandler::Outcome::Applied);
            page.append(QueuedBroadcast{sample, true, number});
        }
        QCOMPARE(kinds.size(), broadcast::broadcastKinds().size());
        const QString once = bfix::dump();

        const int rounds = again == QLatin1String("backlog twice") ? 2 : 1;
        for (int round = 0; round < rounds; ++round) {
            if (again == QLatin1String("live")) {
                for (const QueuedBroadcast& item : std::as_const(page))
                    QCOMPARE(handler._processSocketMessage(item.data),
                             BroadcastHandler::Outcome::AlreadyApplied);
            } else {
                for (const BroadcastHandler::Outcome outcome : handler.processBurst(page))
                    QCOMPARE(outcome, BroadcastHandler::Outcome::AlreadyApplied);
            }
        }
        QCOMPARE(bfix::dump(), once);
    }

    // A sale whose answer says the server sent its invoice SMS takes two from the store's SMS
    // credit on the device that applies it, once, however often it comes.
    void aSaleSmsIsChargedOnce_data() {
        QTest::addColumn<QVariantMap>("sale");
        QTest::newRow("counter sale")
            << bfix::json(R"({"message":"addMainOrder","deviceId":"device-B","invoiceId":777,"off":0,"phone":"0912","debt":0,"hasDebt":false,"seqId":"3","turn":"7","deviceCode":"D2","date":"2025-03-07","time":"09:10","allOrders":[{"basePrice":12000,"count":2}],"allNewProductCount":[],"sendFactor":true,"temporaryId":300})");
        QTest::newRow("table order checked out")
            << bfix::json(R"({"message":"addOrderToInvoices","deviceId":"device-B","newInvoiceId":900,"invoiceId":12,"phone":"0912","userDbId":3,"newUserPhone":"0912","newInvoiceOff":0,"debt":0,"sendFactor":true,"temporaryId":300})");
    }
    void aSaleSmsIsChargedOnce() {
        QFETCH(QVariantMap, sale);
        DbLinkDatabase database;
        RecordingOutlet outlet;
        BroadcastHandler handler(database, outlet, bfix::kThisDevice);
        constants::setSmsCount(50);
        QCOMPARE(handler._processSocketMessage(sale), BroadcastHandler::Outcome::Applied);
        QCOMPARE(handler._processSocketMessage(sale), BroadcastHandler::Outcome::AlreadyApplied);
        QCOMPARE(handler.processBurst({QueuedBroadcast{sale, true, 300}}).front(),
                 BroadcastHandler::Outcome::AlreadyApplied);
        QCOMPARE(constants::smsCount(), std::optional<int>(48));
        constants::setSmsCount(std::nullopt);
    }
};

QTEST_MAIN(BroadcastAppliedTwiceTest)
#include "broadcast_applied_twice_test.moc"
