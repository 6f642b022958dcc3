/*
 * Runs the uploader against a store kept in memory, with no database and no network. The store's
 * closures stand for the service's backend: sending a message records it and marks its pay id
 * registered, which the service then finds by polling the lookup. Each test fills a store, builds
 * a service on it with short timings, lets the event loop run, and compares the result, the status
 * text and the messages sent. The closures point back into the store, so it has to be declared
 * before the service and outlive it.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "services/sync_service.h"

// A store of unregistered invoices and a link whose echoes the test controls.
struct FakeStore {
    QList<QVariantMap> rows;  // unregistered rows, oldest first
    QStringList sent;         // every message written to the link
    QHash<QString, QString> customers;
    // Pay ids that count as uploaded. Rows are never taken out of the list; a row stops being
    // pending once its pay id is in here.
    QSet<QString> registered;
    // The three failure switches are read at each call, so a test can turn them between two runs
    // of the same service.
    bool countFails = false;
    bool listFails = false;
    bool lookupFails = false;
    // Pay ids whose echo never comes back.
    QSet<QString> silent;

    // The numbers come from the size before the append: the first row gets id 1 and seqId 7, the
    // second id 2 and seqId 8. The pay id is stored under "paymentItems", the key that pending()
    // and the list closure compare with the registered set.
    void add(const QString& payId, const QString& phone = QString()) {
        rows.append({{"id", rows.size() + 1},
                     {"phone", phone},
                     {"allOrders", "[]"},
                     {"off", 10},
                     {"debt", 0},
                     {"hasDebt", false},
                     {"clubOff", 0},
                     {"deviceCode", "D1"},
                     {"seqId", rows.size() + 7},
                     {"turn", 3},
                     {"paymentItems", payId},
                     {"date", "2025-03-07"},
                     {"time", "09:05:30"}});
    }

    // Counts rows, not pay ids: two rows added with the same pay id would both stop being pending
    // after one echo.
    int pending() const {
        int n = 0;
        for (const QVariantMap& row : rows) {
            n += registered.contains(row["paymentItems"].toString()) ? 0 : 1;
        }
        return n;
    }

    // The closures capture this, so a copied or moved store would leave the service working on the
    // old one. watchSituation stays unset here; the link test puts its own in.
    SyncBackend backend() {
        SyncBackend b;
        // No value means the read failed, which the service must tell apart from a count of 0.
        b.countUnregistered = [this]() -> std::optional<int> {
            if (countFails) {
                return std::nullopt;
            }
            return pending();
        };
        b.listUnregistered = [this]() -> std::optional<QList<QVariantMap>> {
            if (listFails) {
                return std::nullopt;
            }
            QList<QVariantMap> open;
            for (const QVariantMap& row : rows) {
                if (!registered.contains(row["paymentItems"].toString())) {
                    open.append(row);
                }
            }
            return open;
        };
        // A failed lookup is an answer of its own: neither registered nor still pending.
        b.lookup = [this](const QString& payId) {
            if (lookupFails) {
                return SyncBackend::Lookup::Failed;
            }
            return registered.contains(payId) ? SyncBackend::Lookup::Registered
                                              : SyncBackend::Lookup::Pending;
        };
        b.customerName = [this](const QString& phone) { return customers.value(phone); };
        b.send = [this](const QString& message) {
            sent.append(message);
            const QString payId =
                QJsonDocument::fromJson(message.toUtf8()).object()["payId"].toString();
            // A silent message has already been added to the sent list, so the tests can count the
            // attempt even though no confirmation follows.
            if (!silent.contains(payId)) {
                // Registered before the service first asks. An echo on a timer of its own raced
                // the confirmation's time limit: on a loaded machine both came due together and
                // the first poll, handled before the echo, gave up on a sale that was confirmed.
                registered.insert(payId);
            }
        };
        b.deviceId = [] { return QStringLiteral("WIN_PC_user"); };
        return b;
    }
};

namespace {
// A poll each millisecond against a limit of 60 leaves room for many lookups before an invoice is
// given up, while a test of a silent link still ends quickly.
SyncTimings fastTimings() {
    SyncTimings t;
    t.pollMs = 1;
    t.confirmTimeoutMs = 60;
    t.periodicMs = 40;
    t.onlineDelayMs = 5;
    return t;
}

// Starts one run and spins the event loop until its callback has come, for at most 5 seconds. On a
// timeout the test is marked failed and the caller gets a default result, so its own checks still
// run on something defined.
SyncResult runOnce(SyncService& service) {
    std::optional<SyncResult> result;
    service.syncAllPending([&](const SyncResult& r) { result = r; });
    // The QTRY macro leaves its function with a bare return when it fails, which a function
    // returning SyncResult can't hold; the void lambda gives it a place to return from.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000); }();
    return result.value_or(SyncResult{});
}
}  // namespace

// Each slot makes its own store and service, so no state passes from one test to the next. A slot
// ending in _data supplies the rows for the slot of the same name without it.
class SyncServiceTest : public QObject {
    Q_OBJECT
private slots:
    void uploadMessageCarriesTheSale() {
        FakeStore store;
        store.add("ABC-123456-1700000000000", "09120000000");
        const QString text =
            SyncService::uploadMessage(store.rows[0], QStringLiteral("مریم"), "WIN_PC_user");
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(message["type"].toString(), QString("addPreMainInvoiceToMainInvoices"));
        QCOMPARE(message["payId"].toString(), QString("ABC-123456-1700000000000"));
        QCOMPARE(message["user"].toString(), QString("09120000000"));
        QCOMPARE(message["userName"].toString(), QString("مریم"));
        QCOMPARE(message["name"].toString(), QString("مریم"));
        // The default of true makes a missing key fail here; with the usual default of false, an
        // absent flag would look like a correct one. The same holds for "hasDept" below.
        QCOMPARE(message["activeSMS"].toBool(true), false);
        QCOMPARE(message["allOrders"].toString(), QString("[]"));
        QCOMPARE(message["off"].toInt(), 10);
        // The stored row calls it "hasDebt" while the message key is "hasDept"; the two spellings
        // must not be evened out.
        QCOMPARE(message["hasDept"].toBool(true), false);
        QCOMPARE(message["seqId"].toInt(), 7);
        QCOMPARE(message["turn"].toInt(), 3);
        QCOMPARE(message["deviceId"].toString(), QString("WIN_PC_user"));
        QCOMPARE(message["deviceCode"].toString(), QString("D1"));
        // The time of sale travels with the sale.
        QCOMPARE(message["date"].toString(), QString("2025-03-07"));
        QCOMPARE(message["time"].toString(), QString("09:05:30"));
        // Keys go out in the wire order: "user" first, "type" last.
        QVERIFY(text.startsWith(QStringLiteral("{\"user\":")));
        // The raw text is checked because QJsonObject keeps its keys sorted: once parsed, the
        // order they were sent in is gone.
        QVERIFY(text.endsWith(QStringLiteral("\"type\":\"addPreMainInvoiceToMainInvoices\"}")));
    }

    void uploadMessageReadsStoredFlags_data() {
        QTest::addColumn<QVariant>("hasDebt");
        QTest::addColumn<bool>("expected");
        QTest::newRow("bool true") << QVariant(true) << true;
        QTest::newRow("stored 1") << QVariant(1) << true;
        QTest::newRow("stored 0") << QVariant(0) << false;
        // The flag is true for a true bool or a 1 only. A plain QVariant::toBool() would read 2 as
        // true and fail this row.
        QTest::newRow("stored 2") << QVariant(2) << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void uploadMessageReadsStoredFlags() {
        QFETCH(QVariant, hasDebt);
        QFETCH(bool, expected);
        // The row holds just two keys, and name and device id are empty, so the message must still
        // come out as readable JSON when the other columns are absent.
        const QVariantMap row{{"hasDebt", hasDebt}, {"paymentItems", "X"}};
        const QJsonObject message =
            QJsonDocument::fromJson(SyncService::uploadMessage(row, {}, {}).toUtf8()).object();
        QCOMPARE(message["hasDept"].toBool(), expected);
    }

    void threeConfirmedWalkThroughTheStatusTexts() {
        FakeStore store;
        store.add("A");
        store.add("B", "0912");
        store.add("C");
        store.customers.insert("0912", "Ali");
        SyncService service(store.backend(), fastTimings());
        QStringList texts;
        connect(&service, &SyncService::changed, [&] {
            // The signal also fires for changes other than the text, so a text equal to the last
            // one is dropped and the list holds only the steps.
            if (texts.isEmpty() || texts.last() != service.statusText()) {
                texts.append(service.statusText());
            }
        });
        const SyncResult result = runOnce(service);
        QVERIFY(result.success);
        QCOMPARE(result.totalCount, 3);
        QCOMPARE(result.syncedCount, 3);
        QCOMPARE(result.message, SyncService::allDoneText);
        // The texts are looked up one by one, since others may stand between them.
        QVERIFY(texts.contains(QStringLiteral("در حال ارسال فاکتور 1 از 3...")));
        QVERIFY(texts.contains(QStringLiteral("در حال ارسال فاکتور 2 از 3...")));
        QVERIFY(texts.contains(QStringLiteral("در حال ارسال فاکتور 3 از 3...")));
        QCOMPARE(service.statusText(), SyncService::allDoneText);
        QCOMPARE(service.pendingCount(), 0);
        QVERIFY(!service.isSyncing());
        QCOMPARE(store.sent.size(), 3);
        // Messages go out in row order, so the second is B, whose phone 0912 belongs to Ali. A was
        // added without a phone and goes out with an empty name.
        const QJsonObject second = QJsonDocument::fromJson(store.sent[1].toUtf8()).object();
        QCOMPARE(second["userName"].toString(), QString("Ali"));
        const QJsonObject first = QJsonDocument::fromJson(store.sent[0].toUtf8()).object();
        QCOMPARE(first["userName"].toString(), QString());
    }

    void unconfirmedInvoiceStopsTheRun_data() {
        QTest::addColumn<QStringList>("silent");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("synced");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("status");
        // A is confirmed, B is sent and times out, C is never sent: 1 synced, 2 sent. One
        // confirmed invoice is enough for the run to count as a success; the next row, with none
        // confirmed, is a failure.
        QTest::newRow("second silent") << QStringList{"B"} << true << 1 << 2
                                       << QStringLiteral("1 فاکتور از 3 با موفقیت همگام شدند");
        QTest::newRow("first silent") << QStringList{"A"} << false << 0 << 1
                                      << QStringLiteral("0 فاکتور از 3 با موفقیت همگام شدند");
    }
    void unconfirmedInvoiceStopsTheRun() {
        QFETCH(QStringList, silent);
        QFETCH(bool, success);
        QFETCH(int, synced);
        QFETCH(int, sent);
        QFETCH(QString, status);
        FakeStore store;
        store.add("A");
        store.add("B");
        store.add("C");
        store.silent = QSet<QString>(silent.begin(), silent.end());
        SyncService service(store.backend(), fastTimings());
        QStringList texts;
        connect(&service, &SyncService::changed, [&] { texts.append(service.statusText()); });
        const SyncResult result = runOnce(service);
        QCOMPARE(result.success, success);
        QCOMPARE(result.syncedCount, synced);
        QCOMPARE(result.totalCount, 3);
        QCOMPARE(store.sent.size(), sent);  // nothing after the silent one is tried
        QCOMPARE(result.message, status);
        // The count sent is also the position of the invoice that got no answer: 2 when B is
        // silent. This text is sought among those seen on the way, as the result's message carries
        // the tally instead.
        QVERIFY(texts.contains(
            QStringLiteral(
                "عدم پاسخگویی سرور در فاکتور %1؛ همگام‌سازی متوقف شد.")
                .arg(sent)));
        // The silent invoice stays pending along with those never tried: 3 - 1 = 2 when B is
        // silent.
        QCOMPARE(service.pendingCount(), 3 - synced);
    }

    void nothingPendingAnswersTheConstant() {
        FakeStore store;
        SyncService service(store.backend(), fastTimings());
        const SyncResult result = runOnce(service);
        QVERIFY(result.success);
        QCOMPARE(result.totalCount, 0);
        // The callback's message and the status line use two different constants for the same
        // outcome.
        QCOMPARE(result.message, SyncService::nothingToSendText);
        QCOMPARE(service.statusText(), SyncService::allSyncedText);
        QVERIFY(store.sent.isEmpty());
    }

    // A failed read of the pending invoices is an error, never "all synced".
    void failedReadsReportAnError_data() {
        QTest::addColumn<bool>("countFails");
        QTest::addColumn<bool>("listFails");
        QTest::newRow("list fails") << false << true;
        QTest::newRow("count fails") << true << false;
    }
    void failedReadsReportAnError() {
        QFETCH(bool, countFails);
        QFETCH(bool, listFails);
        FakeStore store;
        // With a sale waiting, a service that took the failed read for an empty store would end in
        // success and be caught below.
        store.add("A");
        store.countFails = countFails;
        store.listFails = listFails;
        SyncService service(store.backend(), fastTimings());
        const SyncResult result = runOnce(service);
        QVERIFY(!result.success);
        QVERIFY(result.message.startsWith(SyncService::errorPrefix));
        QVERIFY(service.statusText().startsWith(SyncService::errorPrefix));
        QVERIFY(service.statusText() != SyncService::allDoneText);
        QVERIFY(!service.isSyncing());
        QVERIFY(store.sent.isEmpty());
        // The uploader is ready for the next run once the database answers again.
        store.countFails = store.listFails = false;
        QVERIFY(runOnce(service).success);
        // One message over both runs: the failed run sent nothing, and the second sent the sale
        // once.
        QCOMPARE(store.sent.size(), 1);
    }

    // A lookup that fails is no confirmation: the run waits its time out.
    void failedLookupIsNotAConfirmation() {
        FakeStore store;
        store.add("A");
        // The echo still comes and registers A in the store; only the lookup hides it. The run may
        // therefore not take a failed answer for a registered one, and has to end without a synced
        // invoice.
        store.lookupFails = true;
        SyncService service(store.backend(), fastTimings());
        const SyncResult result = runOnce(service);
        QVERIFY(!result.success);
        QCOMPARE(result.syncedCount, 0);
    }

    void callDuringARunAnswersAtOnce() {
        FakeStore store;
        store.add("A");
        store.add("B");
        SyncService service(store.backend(), fastTimings());
        std::optional<SyncResult> first;
        service.syncAllPending([&](const SyncResult& r) { first = r; });
        QVERIFY(service.isSyncing());
        std::optional<SyncResult> second;
        // No event loop runs between the two calls, so the first run is still open. The second is
        // answered inside the call and starts nothing, or the two sales would go out twice.
        service.syncAllPending([&](const SyncResult& r) { second = r; });
        QVERIFY(second.has_value());  // at once, without waiting
        QVERIFY(!second->success);
        QCOMPARE(second->message, SyncService::runningText);
        QTRY_VERIFY(first.has_value());
        QVERIFY(first->success);
        QCOMPARE(first->syncedCount, 2);
        QCOMPARE(store.sent.size(), 2);  // each invoice sent once
    }

    void progressIsBounded() {
        FakeStore store;
        SyncService service(store.backend(), fastTimings());
        // Before the first run the progress is exactly 0 and the status is the ready text.
        QCOMPARE(service.syncProgress(), 0.0);
        QCOMPARE(service.statusText(), SyncService::readyText);
    }

    void refreshNotifiesOnlyOnChange() {
        FakeStore store;
        store.add("A");
        SyncService service(store.backend(), fastTimings());
        QSignalSpy spy(&service, &SyncService::changed);
        // The first refresh takes the count to 1 and signals. The second reads 1 again and stays
        // silent, so listeners aren't redrawn for nothing.
        QCOMPARE(service.refreshPendingCount(), 1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(service.refreshPendingCount(), 1);
        QCOMPARE(spy.count(), 1);
        store.countFails = true;
        QCOMPARE(service.refreshPendingCount(), 1);  // the old count on failure
        QCOMPARE(spy.count(), 1);
    }

    void linkUpTriggersOneRunOnlyForTheIdleStatus() {
        FakeStore store;
        store.add("A");
        std::function<void(const QVariantMap&)> situation;
        // The backend is a copy, yet its closures still work on the same store; only the link
        // watcher is added to it.
        SyncBackend backend = store.backend();
        backend.watchSituation = [&](std::function<void(const QVariantMap&)> listener) {
            situation = std::move(listener);
            // The listener is kept in a local so the test can play the link itself; there is no
            // subscription to hold, hence the empty pointer.
            return std::shared_ptr<void>();
        };
        SyncTimings timings = fastTimings();
        // With the usual 40 ms the periodic tick could send the sale first and the test couldn't
        // tell which trigger had done it.
        timings.periodicMs = 1000000;  // only the link trigger in this test
        SyncService service(backend, timings);
        service.initialize();
        service.initialize();  // only the first call acts
        QTRY_COMPARE(service.pendingCount(), 1);
        QVERIFY(situation);
        situation({{"text", QStringLiteral("به روزرسانی")}});
        QCoreApplication::processEvents();  // a send would have been scheduled by now
        QVERIFY(store.sent.isEmpty());
        situation({{"text", QStringLiteral("سولوانتا")}});
        QTRY_COMPARE(store.sent.size(), 1);
        // The message is sent before its confirmation is looked up, so the pending count is read
        // only after the run has ended.
        QTRY_VERIFY(!service.isSyncing());
        QCOMPARE(service.pendingCount(), 0);
    }

    void periodicTickUploads() {
        FakeStore store;
        SyncService service(store.backend(), fastTimings());
        service.initialize();
        QCoreApplication::processEvents();  // the first count: nothing to send
        QCOMPARE(service.pendingCount(), 0);
        QVERIFY(store.sent.isEmpty());
        // Nothing tells the service about this row, and this backend has no link watcher, so the
        // upload can only come from the periodic tick.
        store.add("A");  // a sale kept offline after start-up
        QTRY_COMPARE(store.sent.size(), 1);
        QTRY_COMPARE(service.pendingCount(), 0);
    }
};

// The timers and QTRY waits need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(SyncServiceTest)
#include "sync_service_test.moc"
