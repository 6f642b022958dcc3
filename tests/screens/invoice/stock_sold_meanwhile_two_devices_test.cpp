#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/detail/edit_invoice_cart.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "services/cart.h"
#include "support/broadcast_fixture.h"
#include "support/last_broadcast.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/table_order_sheets.h"
#include "support/two_devices.h"

// Coffee sold on the store's other device after a sheet was opened here: the table checkout and
// the sale edit count against the stock stored when they act, not the stock read when they
// opened. Above it they refuse with nothing sent (here, on the double, on the other device);
// within what is left they sell, and both devices end with the same stock.
// unity: alone (a program of its own: two devices and a window)

namespace {

constexpr qint64 kCoffee = 1;
const QString kStockQuery = QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1");

// Three coffees sold by the other device, as the double broadcasts the sale; `stockAfter` is
// the stock the sale leaves.
QVariantMap otherSaleOfThree(double stockAfter) {
    return {{"type", "addMainOrder"},
            {"deviceId", TwoDevices::kOtherDevice},
            {"invoiceId", 900},
            {"off", 0},
            {"phone", ""},
            {"debt", 0},
            {"seqId", 1},
            {"deviceCode", "D2"},
            {"date", "2025-03-07"},
            {"time", "10:00:00"},
            {"allOrders", QVariantList{QVariantMap{{"productId", kCoffee},
                                                   {"name", QStringLiteral("قهوه")},
                                                   {"basePrice", 15000},
                                                   {"productionPrice", 7000},
                                                   {"off", 0},
                                                   {"count", 3}}}},
            {"allNewProductCount",
             QVariantList{QVariantMap{{"productId", kCoffee}, {"count", stockAfter}}}}};
}

bool seedStore() {
    return DB::instance().exec(
               QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(DB::instance()).updateUpdateInvoice(true) == WriteResult::Written &&
           bfix::seedProduct(kCoffee, 10, 15000, 7000, QStringLiteral("قهوه"));
}

}  // namespace

class StockSoldMeanwhileTwoDevicesTest : public QObject {
    Q_OBJECT

    // The other device sells three coffees; true once both devices hold the stock it leaves.
    static bool sellThreeOnTheOther(TwoDevices& devices, double stockAfter) {
        devices.server().setStoreStock(TwoDevices::kStore, {{kCoffee, stockAfter}});
        const qint64 sold =
            devices.server().injectBroadcast(TwoDevices::kStore, otherSaleOfThree(stockAfter));
        return devices.waitAppliedHere(sold) && devices.waitAppliedOnOther(sold) &&
               bfix::value(kStockQuery).toDouble() == stockAfter;
    }
    static qsizetype broadcasts(TwoDevices& devices) {
        return devices.server().storedBroadcasts(TwoDevices::kStore).size();
    }
    // Presses an action that must be refused with `message`: nothing reaches the double, and
    // both devices keep the stock.
    static void refused(TwoDevices& devices, RecordingMessages& shown, const QString& message,
                        const std::function<void()>& press) {
        const qsizetype before = broadcasts(devices);
        const qsizetype told = shown.texts(QStringLiteral("error")).size();
        const QString stock = bfix::value(kStockQuery);
        press();
        QTest::qWait(300);
        QCOMPARE(broadcasts(devices), before);
        QVERIFY2(shown.texts(QStringLiteral("error")).mid(told).contains(message),
                 qPrintable(shown.texts(QStringLiteral("error")).mid(told).join(u'|')));
        QCOMPARE(bfix::value(kStockQuery), stock);
        QCOMPARE(devices.otherValue(kStockQuery), stock);
    }

private slots:
    void checkoutCountsTheStockStoredAtItsAction() {
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        devices.server().setStoreStock(TwoDevices::kStore, {{kCoffee, 10.0}});
        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        InvoiceState invoices;
        NotifierStoreProducts products;
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        QWidget window;
        QList<QPointer<QWidget>> sheets;
        RecordingMessages shown;
        TableOrderServices services =
            tableOrderServices(connection, invoices, products, {QStringLiteral("5")});
        openSheetsIn(services, window, sheets);

        // Table 5 orders two coffees: the order reserves them (10 -> 8).
        AddStoreNewInvoice order(DB::instance(), services);
        QSignalSpy ordered(&order, &AddStoreNewInvoice::finished);
        order.selectTable(QStringLiteral("5"));
        order._toggleSelection(kCoffee);
        order.typed(0, QStringLiteral("2"));
        order.submit();
        QTRY_COMPARE_WITH_TIMEOUT(ordered.size(), 1, 10000);
        QVERIFY(lastBroadcastAppliedOnBoth(devices));
        QCOMPARE(bfix::value(kStockQuery).toDouble(), 8.0);
        const qint64 orderId = invoices.invoices().first().id;
        TablesOrder page(DB::instance(), services);
        QVERIFY(page.approveNow(orderId));
        QVERIFY(lastBroadcastAppliedOnBoth(devices));

        // The checkout opens with 8 in stock and the order's 2: the line may take 10.
        page.registerOrder(orderId);
        auto* checkout = qobject_cast<WaitingInvoicePayment*>(sheets.last().data());
        QVERIFY(checkout);
        QSignalSpy closed(checkout, &WaitingInvoicePayment::finished);
        checkout->_loadInitialOrders();
        checkout->typed(0, QStringLiteral("10"));
        QVERIFY(!checkout->cart().heldEntry());

        // Three sold on the other device meanwhile: 5 in stock, so at most 7 for the order.
        QVERIFY2(sellThreeOnTheOther(devices, 5), qPrintable(devices.otherOutput()));
        refused(devices, shown, cartmessage::aboveStock(), [checkout] { checkout->finalSubmit(); });
        refused(devices, shown, cartmessage::aboveStock(), [checkout] { checkout->cardReader(); });
        // The sheet shows the stock stored now.
        QCOMPARE(checkout->cart().lines().first().count, 5.0);

        checkout->typed(0, QStringLiteral("7"));
        checkout->finalSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 15000);
        QVERIFY(lastBroadcastAppliedOnBoth(devices));
        QCOMPARE(bfix::value(kStockQuery).toDouble(), 0.0);
        QCOMPARE(devices.otherValue(kStockQuery).toDouble(), 0.0);
        const QJsonArray sold =
            QJsonDocument::fromJson(
                bfix::value(QStringLiteral("SELECT allOrders FROM StoreMainInvoices WHERE "
                                           "deviceCode = 'D1'"))
                    .toUtf8())
                .array();
        QCOMPARE(sold.size(), 1);
        QCOMPARE(sold[0][QStringLiteral("count")].toDouble(), 7.0);
    }

    void saleEditCountsTheStockStoredAtItsAction() {
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        devices.server().setStoreStock(TwoDevices::kStore, {{kCoffee, 10.0}});
        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        RecordingMessages shown;
        QWidget window;
        window.resize(1280, 860);
        window.show();

        // A sale of two coffees made here (10 -> 8).
        const qint64 made = devices.send(
            {{"type", "addMainOrder"},
             {"user", ""},
             {"allOrders",
              QJsonDocument::fromJson(
                  R"([{"productId":1,"name":"قهوه","basePrice":15000,"productionPrice":7000,"count":2,"off":0}])")
                  .array()
                  .toVariantList()},
             {"off", 0},
             {"debt", 0},
             {"hasDept", false},
             {"clubOff", 0},
             {"payId", "meanwhile-1"},
             {"newSeqId", 900},
             {"deviceCode", "D1"},
             {"date", "2025-03-09"},
             {"time", "12:00"}});
        QVERIFY(made > 0 && devices.waitAppliedHere(made) && devices.waitAppliedOnOther(made));
        QCOMPARE(bfix::value(kStockQuery).toDouble(), 8.0);
        const std::optional<StoreMainInvoice> sale =
            SaleInvoiceStore(DB::instance())
                .getStoreMainInvoiceById(
                    bfix::value(QStringLiteral("SELECT id FROM StoreMainInvoices "
                                               "WHERE seqId = '900'"))
                        .toLongLong());
        QVERIFY(sale);

        // The edit opens with 8 in stock and the sale's 2: the line is raised to 10.
        InvoiceScreenServices services;
        services.connection = &connection;
        auto* edit = new EditStoreInvoice(DB::instance(), *sale, services);
        customModalBottomSheet(&window, edit);
        for (int n = 0; n < 8; ++n) {
            edit->plus(0);
        }
        QCOMPARE(edit->cart().lines().first().pSaleCount, 10.0);
        QVERIFY(!edit->heldEntry());

        // Three sold on the other device meanwhile: 5 in stock, so at most 7 for the sale.
        QVERIFY2(sellThreeOnTheOther(devices, 5), qPrintable(devices.otherOutput()));
        refused(devices, shown, EditInvoiceCart::shortageText, [edit] { edit->submit(); });

        // One less asks 9 of the 7 the stock now allows: the line counts 7 and is held.
        edit->minus(0);
        QCOMPARE(edit->cart().lines().first().pSaleCount, 7.0);
        refused(devices, shown, cartmessage::stockBound(7), [edit] { edit->submit(); });
        // 6, then 7: within the stock, the hold ended.
        edit->minus(0);
        edit->plus(0);
        QVERIFY(!edit->heldEntry());
        const qsizetype before = broadcasts(devices);
        edit->submit();
        QTRY_VERIFY_WITH_TIMEOUT(broadcasts(devices) > before, 10000);
        const qint64 edited = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedHere(edited));
        QVERIFY2(devices.waitAppliedOnOther(edited), qPrintable(devices.otherOutput()));
        QCOMPARE(bfix::value(kStockQuery).toDouble(), 0.0);
        QCOMPARE(devices.otherValue(kStockQuery).toDouble(), 0.0);
    }
};

QTEST_MAIN(StockSoldMeanwhileTwoDevicesTest)
#include "stock_sold_meanwhile_two_devices_test.moc"
