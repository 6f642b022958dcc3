#include "db/db.h"
#include "link/broadcast_handler.h"
#include "link/db_link_database.h"
#include "bus/event_outlet.h"
#include "support/broadcast_fixture.h"
#include "db/account_store.h"
#include "db/sale_invoice_store.h"

#include <QFuture>
#include <QtTest>

namespace {

struct SilentOutlet : EventOutlet {
    void invoke(const QString&, const QVariantMap&) override {}
};

}  // namespace

// A report's read on the worker connection while the link applies broadcasts on the UI thread:
// neither waits for the other into a failure, every broadcast applies, and every read sees the
// store whole (the sales before a broadcast or after it, never a half-written one).
class WorkerReadDuringBroadcastsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { DB::instance().close(); }

    void readsAndBroadcastsOverlap() {
        QVERIFY(bfix::openFresh(QStringLiteral("worker_read")));
        QVERIFY(bfix::seedStore());
        QVERIFY(AccountStore(DB::instance()).upsertTemporaryData(99));
        // Enough sales that a read takes a while.
        QVERIFY(bfix::exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
            "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, allOrders, "
            "debt, hasDebt, finalPrice, remindPrice) SELECT 100000 + i, 0, '', '{}', "
            "printf('2025-01-%02d', 1 + i % 28), '10:00', '[{\"basePrice\":1000,\"count\":1}]', "
            "0, 0, 1000, 0 FROM n"));
        const int before = bfix::rowCount("StoreMainInvoices");

        DbLinkDatabase database;
        SilentOutlet outlet;
        BroadcastHandler handler(database, outlet, bfix::kThisDevice);
        QList<QFuture<ReadResult<QList<StoreMainInvoice>>>> reads;
        const QList<QVariantMap> broadcasts = bfix::sampleBroadcasts();
        qint64 number = 100;
        for (QVariantMap broadcast : broadcasts) {
            reads << SaleInvoiceStore(DB::instance())
                         .dateFilterStoreMainInvoicesAsync("2099-01-01", "2000-01-01");
            broadcast.insert("temporaryId", number);
            QCOMPARE(handler._processSocketMessage(broadcast), BroadcastHandler::Outcome::Applied);
            QVERIFY(database.wasApplied(number));
            ++number;
        }
        const int after = bfix::rowCount("StoreMainInvoices");
        for (QFuture<ReadResult<QList<StoreMainInvoice>>>& read : reads) {
            const ReadResult<QList<StoreMainInvoice>> result = read.result();
            QVERIFY2(result.ok, qPrintable(result.error));  // a read never fails for the writes
            const qsizetype seen = result.value.size();
            QVERIFY2(seen >= qMin(before, after) - 3 && seen <= qMax(before, after) + 3,
                     qPrintable(QStringLiteral("%1 rows, the store had %2 then %3")
                                    .arg(seen)
                                    .arg(before)
                                    .arg(after)));
        }
    }
};

QTEST_GUILESS_MAIN(WorkerReadDuringBroadcastsTest)
#include "worker_read_during_broadcasts_test.moc"
