/*
 * Calls the functions of defaultSyncBackend() directly against a database opened afresh for each
 * test, and in one test runs a SyncService on top of them. Sales are stored through
 * SaleInvoiceStore and then counted, listed or looked up by their pay id. Read failures are
 * brought about by dropping the invoice table while the database stays open. The sending test puts
 * its own handler on the shared bus, which cleanup() takes off again.
 */
#include <QJsonDocument>
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "support/invoice_builder.h"
#include "bus/safe_background_service.h"
#include "services/sync_service.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

// The uploader's backend over the real database and the shared bus. A failed read must never
// pass for "nothing to send" or "registered".

namespace {

// The pay id ends up in the row's paymentItems column, which is where the listing is checked and
// what the lookup goes by. The id also serves as the seqId.
StoreMainInvoice offlineSale(qint64 id, const QString& payId, const QString& phone = {}) {
    return InvoiceBuilder(id).seq(id).time("09:30").phone(phone).offline(payId);
}

using Lookup = SyncBackend::Lookup;

}  // namespace

class SyncServiceBackendTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sync_backend")))); }
    void cleanup() {
        // The bus outlives the test, and the handler set in the sending test holds a reference to
        // a local list, so it must be gone before anything else is sent.
        constants::newService().setHandler({});
        DB::instance().close();
    }

    void countsAndListsUnregisteredOldestFirst() {
        DB& db = DB::instance();
        // Stored in the order 9, 3, so the expected 3, 9 can only come from sorting and not from
        // the order of insertion. Both sales have the same date and time.
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offlineSale(9, "PAY-9")));
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offlineSale(3, "PAY-3")));
        // A third row that is already registered: with it in the table, the count and the list
        // must still give 2.
        StoreMainInvoice registered = offlineSale(5, "{}");
        registered.isRegistered = true;
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(registered));

        const SyncBackend backend = defaultSyncBackend();
        QCOMPARE(backend.countUnregistered(), std::optional<int>(2));
        const std::optional<QList<QVariantMap>> rows = backend.listUnregistered();
        QVERIFY(rows);
        QCOMPARE(rows->size(), 2);
        QCOMPARE(rows->at(0).value("paymentItems").toString(), QString("PAY-3"));
        QCOMPARE(rows->at(1).value("paymentItems").toString(), QString("PAY-9"));
        QCOMPARE(rows->at(0).value("time").toString(), QString("09:30"));

        // The upload built from a listed row carries the time of sale.
        const QVariantMap message =
            QJsonDocument::fromJson(
                SyncService::uploadMessage(rows->at(0), QString(), "WIN_a").toUtf8())
                .toVariant()
                .toMap();
        QCOMPARE(message.value("date").toString(), QString("2025-03-07"));
        QCOMPARE(message.value("time").toString(), QString("09:30"));
        QCOMPARE(message.value("payId").toString(), QString("PAY-3"));
    }

    void lookupTellsPendingRegisteredAndFailed() {
        DB& db = DB::instance();
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offlineSale(1, "PAY-1")));
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offlineSale(2, "PAY-2")));
        const SyncBackend backend = defaultSyncBackend();
        QCOMPARE(backend.lookup("PAY-1"), Lookup::Pending);
        // The return value is the number of rows changed. After it PAY-1 counts as registered,
        // while PAY-2 beside it must stay pending, so the update may touch only the row it names.
        QCOMPARE(SaleInvoiceStore(db).updateStoreMainInvoiceByPaymentItems("PAY-1", 700), 1);
        QCOMPARE(backend.lookup("PAY-1"), Lookup::Registered);
        QCOMPARE(backend.lookup("PAY-2"), Lookup::Pending);
        // "{}" is what every registered row holds: it never names a pending sale.
        QCOMPARE(backend.lookup("{}"), Lookup::Registered);

        // With the table gone each read fails, and the answers must differ from valid ones: Failed
        // instead of Registered, and no value instead of a count of 0 or an empty list, which
        // would mean that all is sent.
        QVERIFY(db.exec("DROP TABLE StoreMainInvoices"));
        QCOMPARE(backend.lookup("PAY-2"), Lookup::Failed);
        QCOMPARE(backend.countUnregistered(), std::nullopt);
        QCOMPARE(backend.listUnregistered(), std::nullopt);
    }

    void brokenTableEndsTheRunWithAnError() {
        DB& db = DB::instance();
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offlineSale(1, "PAY-1")));
        SyncService service(defaultSyncBackend());
        // A good read first, so that there is a known count of 1 to keep when the next read fails.
        QCOMPARE(service.refreshPendingCount(), 1);
        QVERIFY(db.exec("DROP TABLE StoreMainInvoices"));
        // The count is kept as it was, and the run reports an error rather than "all synced".
        QCOMPARE(service.refreshPendingCount(), 1);
        std::optional<SyncResult> answer;
        service.syncAllPending([&](const SyncResult& result) { answer = result; });
        // The callback may run only after the call has returned, so the event loop is kept turning
        // until the answer is there.
        QTRY_VERIFY(answer);
        QVERIFY(!answer->success);
        QVERIFY(answer->message.startsWith(SyncService::errorPrefix));
        QVERIFY(service.statusText().startsWith(SyncService::errorPrefix));
        // A failed run must also leave the syncing state, or the service would go on reporting
        // itself as busy.
        QVERIFY(!service.isSyncing());
    }

    void customerNameAndSendingOverTheBus() {
        DB& db = DB::instance();
        StoreUser customer;
        customer.id = 4;
        customer.seqId = 1;
        customer.name = QStringLiteral("مریم");
        customer.phone = QStringLiteral("09121111111");
        QVERIFY(CustomerStore(db).insertStoreUser(customer));
        const SyncBackend backend = defaultSyncBackend();
        QCOMPARE(backend.customerName("09121111111"), QStringLiteral("مریم"));
        // A phone with no stored customer gives an empty name, not an error.
        QCOMPARE(backend.customerName("09129999999"), QString());

        QList<std::pair<QString, QVariantMap>> requests;
        constants::newService().setHandler([&](const QString& name, const QVariantMap& data) {
            requests.append({name, data});
        });
        // Set before the send, because the request on the bus carries the device id beside the
        // message.
        constants::setDeviceId("WIN_FRONT_cashier");
        backend.send(R"({"type":"addPreMainInvoiceToMainInvoices"})");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].first, QString("sendMessage"));
        QCOMPARE(requests[0].second.value("deviceId").toString(), QString("WIN_FRONT_cashier"));
        // The message travels as the same JSON text that was passed in, neither parsed nor rebuilt
        // on the way.
        QCOMPARE(requests[0].second.value("message").toString(),
                 QString(R"({"type":"addPreMainInvoiceToMainInvoices"})"));
        QCOMPARE(backend.deviceId(), QString("WIN_FRONT_cashier"));
    }
};

QTEST_GUILESS_MAIN(SyncServiceBackendTest)
#include "sync_service_backend_test.moc"
