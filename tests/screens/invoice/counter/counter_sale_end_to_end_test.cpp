#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/printing/print_factor.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "services/searched_barcode_state.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "services/sync_service.h"
#include "support/broadcast_fixture.h"
#include "support/fast_sync.h"
#include "support/last_broadcast.h"
#include "support/shown_counter.h"
#include "support/test_env.h"
#include "support/online_two_devices.h"
#include "db/product_store.h"
#include "db/settings_store.h"

// Counter sales through the real link, the server double and the real broadcast handler, seen
// from this device (the test process, which sells) and from the real program running as the
// store's second device with its own database.

namespace {

bool seedStore() {
    return DB::instance().exec(
               QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(DB::instance()).updateOnlineApp(true) == WriteResult::Written &&
           bfix::seedProduct(1, 10, 1500, 900, QStringLiteral("قهوه")) &&
           bfix::seedProduct(2, 4, 2000, 1200, QStringLiteral("شکر"));
}

int count(const QString& sql) {
    return bfix::value(sql).toInt();
}

}  // namespace

class CounterSaleEndToEndTest : public QObject {
    Q_OBJECT
    OnlineTwoDevices _online;

    TwoDevices& devices() { return _online.devices(); }

    CounterServices services(StatisticsProvider* statistics, int timeoutMs = 4000) {
        CounterServices s;
        s.connection = &_online.connection();
        s.statistics = statistics;
        s.responseTimeoutMs = timeoutMs;
        return s;
    }
    qint64 lastNumber() { return lastBroadcastNumber(devices()); }
    // The other device has applied everything the store broadcast: its invoices (registered,
    // each once) and its stock of product 1; its figures count the invoices as today's.
    void checkOtherDevice(const QList<qint64>& invoices, double stock) {
        QVERIFY(devices().waitAppliedHere(lastNumber()));
        QVERIFY2(devices().waitAppliedOnOther(lastNumber()), qPrintable(devices().otherOutput()));
        bool ok = false;
        const auto rows = devices().otherRows(
            QStringLiteral("SELECT id, isRegistered, date, finalPrice FROM StoreMainInvoices "
                           "ORDER BY id"),
            {}, &ok);
        QVERIFY(ok);
        QList<qint64> ids;
        QList<std::pair<QVariant, QVariant>> figures;
        for (const QVariantMap& row : rows) {
            ids << row.value("id").toLongLong();
            QCOMPARE(row.value("isRegistered").toInt(), 1);
            figures.append({row.value("date"), row.value("finalPrice")});
        }
        QCOMPARE(ids, invoices);
        const auto stockRows =
            devices().otherRows(QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1"));
        QCOMPARE(stockRows.value(0).value("count").toDouble(), stock);
        const SalesFigures today =
            StatisticsProvider::compute(figures, QDateTime::currentDateTime());
        QCOMPARE(today.todayInvoiceCount, qint64(invoices.size()));
    }

private slots:
    void init() {
        QVERIFY2(_online.start(seedStore, {{1, 10.0}, {2, 4.0}}), qPrintable(_online.error()));
    }
    void cleanup() { _online.end(); }

    // This device's counter confirms a two-line sale: the print sheet shows the server's id, and
    // the other device holds the invoice under that id with its stock lowered.
    void onlineSaleReachesTheOtherDevice() {
        StatisticsProvider statistics;
        ShownCounter shown(800, services(&statistics));
        SearchedBarcode* counter = shown.counter;
        QVERIFY(shown.waitUntilReady());

        // Both products found by name in the whole catalogue and chosen from the hits.
        InvoicePanel* panel = counter->panel();
        for (const QString& name : {QStringLiteral("قهوه"), QStringLiteral("شکر")}) {
            panel->productSearchField()->setText(name + QStringLiteral("   "));
            panel->runSearchNow();
            QVERIFY(panel->searchHits());
            panel->chooseHit(0);
        }
        QTRY_COMPARE(panel->lineCards().size(), 2);
        QTest::keyClick(panel->lineCards().at(0)->quantityField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(panel->lineCards().at(0)->quantityField(), QStringLiteral("3"));
        QCOMPARE(counter->state().cartItems().at(0).pSaleCount, 3.0);
        counter->state().applyDiscountText(1, QStringLiteral("10"));
        QCOMPARE(counter->state().totalPrice(), 4500.0 + 1800.0);

        QTest::mouseClick(counter->approveButton(), Qt::LeftButton);
        QTRY_VERIFY(counter->printSheet());
        auto* sheet = counter->printSheet()->findChild<PrintFactor*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->data().invoiceId, qint64(1000));
        QCOMPARE(sheet->data().products.size(), 2);
        QCOMPARE(sheet->data().finalPrice, qint64(4500 + 1800));
        auto* idLabel = sheet->findChild<QLabel*>(QStringLiteral("invoiceNumber"));
        QVERIFY(idLabel);
        QTRY_VERIFY2(idLabel->text().contains(QStringLiteral("1000")), qPrintable(idLabel->text()));
        QTRY_COMPARE(statistics.refreshCount(), 1);
        // On A: the invoice under the server's id, the stock the double computed.
        QCOMPARE(count("SELECT isRegistered FROM StoreMainInvoices WHERE id = 1000"), 1);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 7.0);
        QCOMPARE(devices().server().storeStock(TwoDevices::kStore).value(1), 7.0);
        // The sheet closes: the invoice is emptied for the next sale.
        counter->printSheet()->closeWith();
        QTRY_VERIFY(counter->state().cartItems().isEmpty());
        QVERIFY(!counter->state().invoiceFrozen());

        checkOtherDevice({1000}, 7.0);
    }

    // A key the line's quantity or the invoice discount refused leaves the text before it on
    // screen, which is not what the person meant: confirming does nothing (no sale on either
    // device or the double) until the field is edited again; then the sale goes as shown.
    void refusedEntryHoldsTheSale_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("meant");
        QTest::addColumn<qint64>("finalPrice");
        QTest::addColumn<qint64>("off");
        QTest::newRow("quantity, a letter") << "quantity"
                                            << "2a"
                                            << "2" << qint64(3000) << qint64(0);
        QTest::newRow("discount, twenty nines") << "discount"
                                                << "99999999999999999999"
                                                << "500" << qint64(1500) << qint64(500);
    }
    void refusedEntryHoldsTheSale() {
        QFETCH(QString, field);
        QFETCH(QString, refused);
        QFETCH(QString, meant);
        QFETCH(qint64, finalPrice);
        QFETCH(qint64, off);
        StatisticsProvider statistics;
        ShownCounter shown(800, services(&statistics));
        SearchedBarcode* counter = shown.counter;
        QVERIFY(shown.waitUntilReady());
        InvoicePanel* panel = counter->panel();
        panel->productSearchField()->setText(QStringLiteral("قهوه   "));
        panel->runSearchNow();
        QVERIFY(panel->searchHits());
        panel->chooseHit(0);
        QTRY_COMPARE(panel->lineCards().size(), 1);

        QLineEdit* typed = field == QLatin1String("discount")
                               ? panel->offField()
                               : panel->lineCards().at(0)->quantityField();
        typed->setFocus();
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typed, refused);

        const int broadcastsBefore = devices().server().storedBroadcasts(TwoDevices::kStore).size();
        QTest::mouseClick(counter->approveButton(), Qt::LeftButton);
        QTest::keyClick(counter, Qt::Key_F9);
        QTest::qWait(300);
        QVERIFY(!counter->printSheet());
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices"), 0);
        QCOMPARE(devices().server().storedBroadcasts(TwoDevices::kStore).size(), broadcastsBefore);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 10.0);

        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typed, meant);
        QTest::mouseClick(counter->approveButton(), Qt::LeftButton);
        QTRY_VERIFY(counter->printSheet());
        auto* sheet = counter->printSheet()->findChild<PrintFactor*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->data().finalPrice, finalPrice);
        QCOMPARE(sheet->data().off, off);
        counter->printSheet()->closeWith();
        QTRY_VERIFY(counter->state().cartItems().isEmpty());
    }

    // Sales stored while the link is down reach both devices exactly once when it returns.
    void offlineSalesUploadedOnce() {
        // The counter sees the link down.
        _online.connection().setTextMain(ConnectingState::connectingText());
        StatisticsProvider statistics;
        for (int sale = 0; sale < 2; ++sale) {
            SearchedBarcodeState state(services(&statistics));
            state.getData();
            QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
            state.quantityTextEdited(0, QStringLiteral("2"));
            state.approveFactor();
            QVERIFY(state.isPrinting());
            state.printSheetClosed();
        }
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 6.0);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"), 2);

        QVERIFY(devices().server().receivedOfType(QStringLiteral("addMainOrder")).isEmpty());
        // The link is back: the uploader sends both.
        _online.connection().setTextMain(ConnectingState::onlineText());
        SyncService sync(defaultSyncBackend(), fastSync());
        std::optional<SyncResult> result;
        sync.syncAllPending([&](const SyncResult& r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->syncedCount, 2);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 1"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices"), 2);
        const auto uploads =
            devices().server().receivedOfType(QStringLiteral("addPreMainInvoiceToMainInvoices"));
        QCOMPARE(uploads.size(), 2);
        QVERIFY(uploads.at(0).value("payId") != uploads.at(1).value("payId"));
        QCOMPARE(devices().server().storeStock(TwoDevices::kStore).value(1), 6.0);

        checkOtherDevice({1000, 1001}, 6.0);
    }

    // An invoice parked at the counter, kept across a restart in its file, restored and
    // confirmed: the store gets it as one sale and the parked record is gone.
    void parkedInvoiceRestoredAfterRestartSellsOnce() {
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("parked_sale_docs")));
        HeldInvoicesService& held = HeldInvoicesService::instance();
        held.resetForTests();
        StatisticsProvider statistics;
        CounterTabsPrompts prompts;
        prompts.askPark = [](const QString&, int, double) {
            return CounterTabsPrompts::ParkAnswer{QStringLiteral("میز ۲"), QString()};
        };
        prompts.confirmClose = [](const QString&) {
            return CounterTabsPrompts::CloseAnswer::Cancel;
        };
        prompts.confirmDelete = [](const HeldInvoiceData&) { return true; };
        {
            SearchedBarcodeState state(services(&statistics));
            CounterTabs tabs(state, prompts);
            state.getData();
            tabs._loadPersistedTabs();
            QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
            QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(2)));
            state.quantityTextEdited(0, QStringLiteral("3"));
            tabs._holdCurrentInvoice();
            QCOMPARE(held.heldCount(), 1);
            QVERIFY(state.cartItems().isEmpty());
        }
        // Nothing was sold while it was parked.
        QVERIFY(devices().server().receivedOfType(QStringLiteral("addMainOrder")).isEmpty());

        held.resetForTests();  // as after a restart: the parked file is read again
        SearchedBarcodeState state(services(&statistics));
        CounterTabs tabs(state, prompts);
        state.getData();
        tabs._loadPersistedTabs();
        held.init();
        QCOMPARE(held.heldCount(), 1);
        const HeldInvoiceData parked = held.heldInvoices().first();
        QCOMPARE(parked.title, QStringLiteral("میز ۲"));
        tabs._restoreHeldInvoice(parked);
        QCOMPARE(held.heldCount(), 0);
        QCOMPARE(state.cartItems().size(), 2);
        QCOMPARE(state.totalPrice(), 3 * 1500.0 + 2000.0);

        state.approveFactor();
        QTRY_VERIFY(state.isPrinting());
        state.printSheetClosed();
        QCOMPARE(devices().server().receivedOfType(QStringLiteral("addMainOrder")).size(), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices"), 1);
        QCOMPARE(count("SELECT isRegistered FROM StoreMainInvoices WHERE id = 1000"), 1);
        QCOMPARE(devices().server().storeStock(TwoDevices::kStore).value(1), 7.0);
        QCOMPARE(devices().server().storeStock(TwoDevices::kStore).value(2), 3.0);
        // The parked file no longer holds it, for this process and the next.
        held.resetForTests();
        held.init();
        QCOMPARE(held.heldCount(), 0);

        checkOtherDevice({1000}, 7.0);
    }

    // The answer comes after the counter gave up waiting, comes after the upload, or comes twice:
    // every time one invoice on each device and one registration of the pay id.
    void lateAnswers_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("delayed past the wait") << "delayed";
        QTest::newRow("withheld past the upload") << "withheld";
        QTest::newRow("delayed and duplicated") << "duplicated";
        // The home check numbers the device while the counter waits: the kept copy is still the
        // sale that went out, under the number it went out with.
        QTest::newRow("device numbered meanwhile") << "renumbered";
    }
    void lateAnswers() {
        QFETCH(QString, mode);
        TestServer& server = devices().server();
        if (mode == QLatin1String("withheld")) {
            server.setEchoMode(TestServer::EchoMode::Withhold);
        } else {
            server.setEchoDelay(300);
            server.setDuplicateEchoes(mode == QLatin1String("duplicated"));
        }
        StatisticsProvider statistics;
        SearchedBarcodeState state(services(&statistics, 50));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        state.quantityTextEdited(0, QStringLiteral("2"));
        state.approveFactor();
        QVERIFY(state.isSubmitting());
        if (mode == QLatin1String("renumbered")) {
            userModel user = constants::user();
            user.deviceNumber = 2;
            user.deviceCode = QStringLiteral("D2");
            constants::setUser(user);
            QVERIFY(DB::instance().exec(QStringLiteral("UPDATE Users SET deviceCode = 'D2'")));
        }
        // The wait ends: the sale is kept offline, its stock lowered here.
        QTRY_VERIFY(state.isPrinting());
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"), 1);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 8.0);

        SyncService sync(defaultSyncBackend(), fastSync());
        if (mode == QLatin1String("withheld")) {
            // The upload is answered before the sale's own answer is let through.
            server.setEchoMode(TestServer::EchoMode::Normal);
            std::optional<SyncResult> result;
            sync.syncAllPending([&](const SyncResult& r) { result = r; });
            QTRY_VERIFY(result.has_value());
            QCOMPARE(result->syncedCount, 1);
            server.releaseWithheld();
        }
        QTRY_COMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices WHERE id = 1000 AND "
                           "isRegistered = 1"),
                     1);
        QVERIFY(devices().waitAppliedHere(lastNumber()));
        // Nothing left for the uploader; a run now sends nothing.
        std::optional<SyncResult> again;
        sync.syncAllPending([&](const SyncResult& r) { again = r; });
        QTRY_VERIFY(again.has_value());
        QCOMPARE(again->totalCount, 0);
        QCOMPARE(count("SELECT COUNT(*) FROM StoreMainInvoices"), 1);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 8.0);
        QCOMPARE(server.storeStock(TwoDevices::kStore).value(1), 8.0);
        QSet<qint64> ids;
        for (const auto& entry : server.storedBroadcasts(TwoDevices::kStore)) {
            ids.insert(entry.data.value(QStringLiteral("invoiceId")).toLongLong());
        }
        QCOMPARE(ids, QSet<qint64>{1000});

        checkOtherDevice({1000}, 8.0);
    }
};

QTEST_MAIN(CounterSaleEndToEndTest)
#include "counter_sale_end_to_end_test.moc"
