/*
 * Runs one order from dictation to sale on this device and reads the stored rows back from both.
 * TwoDevices starts the pair with the data from seedStore, a recording speech service supplies the
 * spoken text, and linesOf brings the two stored forms of an order to one array for comparison.
 * Each submit is followed by a wait for the sheet to finish and for the broadcast to be applied on
 * both sides, and only then are rows compared.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "platform/platform_services.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/order_product_inputs.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/counter/voice_listening_dialog.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "support/broadcast_fixture.h"
#include "support/last_broadcast.h"
#include "support/recording_messages.h"
#include "support/recording_speech_recognition.h"
#include "support/table_order_services.h"
#include "support/table_order_sheets.h"
#include "support/test_env.h"
#include "support/two_devices.h"
#include "db/product_store.h"

// Dictated lines through the real link and the store's second device: a table order taken on
// this device with a scanned code and one dictated phrase reaches the other device with both
// lines; at the checkout one more dictated product is added and the order sold; both devices
// hold the sale once, with the dictated line.
namespace {

// The chain stops at the first statement that fails and returns false, which makes the start of
// the devices fail. Product 1 has to exist before the last update, since an UPDATE that matches no
// row still succeeds and would leave the code unset.
bool seedStore() {
    DB& db = DB::instance();
    return db.exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           bfix::seedProduct(1, 10, 15000, 7000, QStringLiteral("قهوه")) &&
           bfix::seedProduct(2, 5, 20000, 9000, QStringLiteral("کیک")) &&
           bfix::seedProduct(3, 9, 8000, 3000, QStringLiteral("چای")) &&
           db.exec(QStringLiteral("UPDATE StoreProducts SET kID = '6260001' WHERE id = 1"));
}

// The lines of a stored order (a map keyed "0", "1", …) or of a sale (a list).
QJsonArray linesOf(const QString& allOrders) {
    // Text that is not valid JSON gives an empty document and so an empty array, which the size
    // checks of the callers catch.
    const QJsonDocument doc = QJsonDocument::fromJson(allOrders.toUtf8());
    if (doc.isArray()) {
        return doc.array();
    }
    QJsonArray lines;
    const QJsonObject byIndex = doc.object();
    // Counts upwards instead of iterating the object, because QJsonObject sorts its keys as text
    // and would put "10" before "2". The loop ends at the first missing number: keys "0" and "1"
    // give two lines.
    for (int i = 0; byIndex.contains(QString::number(i)); ++i) {
        lines.append(byIndex.value(QString::number(i)));
    }
    return lines;
}

}  // namespace

// Holds a single long scenario, since each stage works on what the one before it stored: the
// order's id leads to the approval, and the approved order to the sale.
class OrderVoiceTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void dictatedLinesReachTheOtherDeviceAndTheSale() {
        TwoDevices devices;
        // Comes first because the product list below is read from the database that this call
        // seeds.
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        // PlatformServices takes ownership; the raw pointer is kept to deliver results and is
        // valid until clear().
        auto* speech = new RecordingSpeechRecognition;
        PlatformServices::instance().registerService<SpeechRecognition>(
            QString::fromLatin1(platform_service_names::speechRecognition),
            std::unique_ptr<SpeechRecognition>(speech));

        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        InvoiceState invoices;
        NotifierStoreProducts products;
        // The sheets look products up in this shared list, so it is loaded from the seeded rows
        // rather than written out again.
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        QWidget window;
        window.resize(1200, 800);
        QList<QPointer<QWidget>> sheets;
        QStringList messages;
        RecordingMessages recorded;
        recorded.onShown = [&messages](const ShownMessage& shown) { messages << shown.text; };
        // The table list holds only "5", the table selected below.
        TableOrderServices services =
            tableOrderServices(connection, invoices, products, {QStringLiteral("5")});
        openSheetsIn(services, window, sheets);

        // ---- The order: coffee scanned, two teas dictated.
        AddStoreNewInvoice sheet(DB::instance(), services, &window);
        // Connected before the submit, so the signal cannot be missed.
        QSignalSpy sheetClosed(&sheet, &AddStoreNewInvoice::finished);
        sheet.selectTable(QStringLiteral("5"));
        // Hands over the code directly, without key events. The coffee is added before the
        // dictation, which fixes it as the first line and the tea as the second.
        sheet.productInputs()->lookUpCode(QStringLiteral("6260001"));
        sheet.productInputs()->micButton()->click();
        speech->deliverResult(QStringLiteral("دو تا چای"), true);
        QCOMPARE(sheet.cart().lines().size(), 2);
        QVERIFY(messages.contains(QStringLiteral("محصول چای به تعداد 2 اضافه شد")));
        sheet.submit();
        QTRY_COMPARE_WITH_TIMEOUT(sheetClosed.size(), 1, 10000);
        // The sheet finishing says nothing about the other device, so this has to hold before its
        // rows are read.
        QVERIFY(lastBroadcastAppliedOnBoth(devices));
        QCOMPARE(invoices.invoices().size(), 1);
        const qint64 orderId = invoices.invoices().first().id;
        const auto other =
            devices.otherRows(QStringLiteral("SELECT id, allOrders FROM WaitingInvoices"));
        QCOMPARE(other.size(), 1);
        const QJsonArray taken = linesOf(other.first().value("allOrders").toString());
        QCOMPARE(taken.size(), 2);
        // Index 1 is the dictated tea, product 3 with a count of 2; a list in another order would
        // fail here.
        QCOMPARE(taken[1].toObject().value("productId").toInt(), 3);
        QCOMPARE(taken[1].toObject().value("count").toDouble(), 2.0);

        // ---- Approved, then settled with a dictated cake and sold.
        TablesOrder page(DB::instance(), services);
        // Counted before the approval. Without waiting for this number to grow, the next check
        // could look at the order's own broadcast, already applied, and pass too early.
        const auto sentBefore = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        QVERIFY(page.approveNow(orderId));
        QTRY_VERIFY_WITH_TIMEOUT(
            devices.server().storedBroadcasts(TwoDevices::kStore).size() > sentBefore, 10000);
        QVERIFY(lastBroadcastAppliedOnBoth(devices));
        page.registerOrder(orderId);
        // registerOrder opens the checkout through the services, which append it to sheets. The
        // cast gives null if the last sheet is of another type or already deleted.
        auto* checkout = qobject_cast<WaitingInvoicePayment*>(sheets.last().data());
        QVERIFY(checkout);
        QSignalSpy checkoutClosed(checkout, &WaitingInvoicePayment::finished);
        // Loads the two stored lines first, so the dictated cake becomes the third.
        checkout->_loadInitialOrders();
        checkout->productInputs()->micButton()->click();
        speech->deliverResult(QStringLiteral("یک کیک"), true);
        QCOMPARE(checkout->cart().lines().size(), 3);
        QCOMPARE(checkout->cart().lines().last().isNew, std::optional<qint64>(1));
        checkout->finalSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(checkoutClosed.size(), 1, 15000);
        QVERIFY(lastBroadcastAppliedOnBoth(devices));

        const QString saleQuery = QStringLiteral("SELECT id, allOrders FROM StoreMainInvoices");
        const auto here = DB::instance().selectRows(saleQuery);
        const auto there = devices.otherRows(saleQuery);
        QCOMPARE(here.size(), 1);
        QCOMPARE(there.size(), 1);
        // An equal id shows that both devices hold the same sale, and the equal text that its
        // lines arrived unchanged.
        QCOMPARE(here.first().value("id"), there.first().value("id"));
        QCOMPARE(here.first().value("allOrders"), there.first().value("allOrders"));
        const QJsonArray sold = linesOf(here.first().value("allOrders").toString());
        QCOMPARE(sold.size(), 3);
        // Index 2 is the cake, product 2 with a count of 1, which was never part of the stored
        // table order.
        QCOMPARE(sold[2].toObject().value("productId").toInt(), 2);
        QCOMPARE(sold[2].toObject().value("count").toDouble(), 1.0);
        QVERIFY(devices.otherRunning());
        // The dialogs still waiting to close go before the speech service they use.
        qDeleteAll(window.findChildren<VoiceListeningDialog*>());
        // Ends the life of the recorder; speech must not be used after this.
        PlatformServices::instance().clear();
    }

    // Runs after the test function even when it failed, and after its local objects are gone, so
    // the account and the database singleton are reset in either case.
    void cleanup() {
        constants::clearUser();
        DB::instance().close();
    }
};

QTEST_MAIN(OrderVoiceTwoDevicesTest)
#include "order_voice_two_devices_test.moc"
