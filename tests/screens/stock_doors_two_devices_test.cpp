#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"
#include "db/settings_store.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/init_store_product/add_product_count_from_init.h"
#include "screens/init_store_product/formula_test_support.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "screens/store_products/minus_product_count.h"
#include "services/cart.h"
#include "support/broadcast_fixture.h"
#include "support/last_broadcast.h"
#include "support/other_device_sale.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/table_order_sheets.h"
#include "support/two_devices.h"
#include "support/typing.h"
#include "util/money_text.h"

// Every action that takes from a stored stock, a raw material's stock or a table order's
// reserved lines, found from the code (the writes of StoreProducts.count,
// StoreInitProducts.count and WaitingInvoices.allOrders the devices ask the server for): the
// form is opened, the other device changes the stored figure, and then the person acts. Beyond
// what is stored now the form refuses with its own message, and nothing is stored on either
// device nor in the double's books; within it the action goes and the screens' shared product
// holder follows the stock it stored (the event the counter and the home stock card follow).
// unity: alone (a program of its own: two devices and a window)

namespace {

constexpr qint64 kCoffee = 1;    // a product sold by the piece
constexpr qint64 kEspresso = 5;  // made from beans by a formula
constexpr qint64 kBread = 6;     // another formula's product, made on the other device
constexpr qint64 kBeans = 7;     // a raw material, by the kilo
const QString kCoffeeStock = QStringLiteral("SELECT count FROM StoreProducts WHERE id = 1");
const QString kEspressoStock = QStringLiteral("SELECT count FROM StoreProducts WHERE id = 5");
const QString kBeansStock = QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = 7");
const QString kExpenses = QStringLiteral("SELECT COUNT(*) FROM Expenses");
const QString kOrderLines = QStringLiteral("SELECT allOrders FROM WaitingInvoices");

bool seedStore() {
    DB& db = DB::instance();
    using namespace formulatest;
    return db.exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(db).updateUpdateInvoice(true) == WriteResult::Written &&
           bfix::seedProduct(kCoffee, 100, 15000, 1000, QStringLiteral("قهوه")) &&
           ProductStore(db).insertProduct(product(kEspresso, QStringLiteral("اسپرسو"))) &&
           ProductStore(db).insertProduct(product(kBread, QStringLiteral("نان"))) &&
           ProductStore(db).updateProductCount(kEspresso, 0) &&
           RawMaterialStore(db).insertMultipleProductsSafely(
               {material(kBeans, QStringLiteral("دانه قهوه"), 1000, 4.5)}) &&
           RawMaterialStore(db).insertStoreInitProductFormula(
               formula(kEspresso, QStringLiteral("[{\"initProductId\":7,\"count\":0.018}]"))) > 0 &&
           RawMaterialStore(db).insertStoreInitProductFormula(
               formula(kBread, QStringLiteral("[{\"initProductId\":7,\"count\":1.05}]"))) > 0;
}

// Coffees sold by the other device, as the double broadcasts such a sale; `stockAfter` is what
// the sale leaves.
QVariantMap otherSale(double sold, double stockAfter, qint64 invoiceId) {
    QVariantMap sale = otherDeviceSale(invoiceId, invoiceId, QStringLiteral("[]"));
    sale["allOrders"] = QVariantList{QVariantMap{{"productId", kCoffee},
                                                 {"name", QStringLiteral("قهوه")},
                                                 {"basePrice", 15000},
                                                 {"productionPrice", 1000},
                                                 {"off", 0},
                                                 {"count", sold}}};
    sale["allNewProductCount"] =
        QVariantList{QVariantMap{{"productId", kCoffee}, {"count", stockAfter}}};
    return sale;
}

}  // namespace

class StockDoorsTwoDevicesTest : public QObject {
    Q_OBJECT

    TwoDevices* _devices = nullptr;
    RecordingMessages* _shown = nullptr;

    // The other device sells coffees; true once both devices hold the stock the sale leaves.
    bool _otherSells(double sold, double stockAfter) {
        static qint64 invoice = 900;
        _devices->server().setStoreStock(TwoDevices::kStore, {{kCoffee, stockAfter}});
        const qint64 number = _devices->server().injectBroadcast(
            TwoDevices::kStore, otherSale(sold, stockAfter, ++invoice));
        return _devices->waitAppliedHere(number) && _devices->waitAppliedOnOther(number) &&
               bfix::value(kCoffeeStock).toDouble() == stockAfter;
    }

    // The other device makes bread from `beans` kilos; true once both devices applied it.
    bool _otherUsesBeans(double beans) {
        const qint64 number = _devices->server().injectBroadcast(
            TwoDevices::kStore,
            {{"type", "editStoreProductCountByFormula"},
             {"deviceId", TwoDevices::kOtherDevice},
             {"storeProductId", kBread},
             {"newSalePrice", "100"},
             {"newProductionPrice", "50"},
             {"newCount", 1},
             {"changeType", "add"},
             {"initProducts", QVariantList{QVariantMap{{"productId", kBeans}, {"count", beans}}}}});
        return _devices->waitAppliedHere(number) && _devices->waitAppliedOnOther(number);
    }

    // What must stay as it is when an action is refused: the broadcasts, these figures on both
    // devices and the double's stock books.
    struct Kept {
        qsizetype broadcasts = 0;
        QStringList here;
        QStringList other;
        QHash<qint64, double> serverStock;
        QHash<qint64, double> serverMaterials;
    };
    Kept _kept(const QStringList& queries) {
        Kept kept;
        kept.broadcasts = _devices->server().storedBroadcasts(TwoDevices::kStore).size();
        for (const QString& query : queries) {
            kept.here << bfix::value(query);
            kept.other << _devices->otherValue(query);
        }
        kept.serverStock = _devices->server().storeStock(TwoDevices::kStore);
        kept.serverMaterials = _devices->server().initStock(TwoDevices::kStore);
        return kept;
    }

    // Presses an action that must be refused with `message`: nothing reaches the double, and
    // both devices and the double's books keep `queries`' figures.
    void _refused(const QString& message, const QStringList& queries,
                  const std::function<void()>& press) {
        const Kept before = _kept(queries);
        const qsizetype told = _shown->texts(QStringLiteral("error")).size();
        press();
        QTest::qWait(300);
        const QStringList said = _shown->texts(QStringLiteral("error")).mid(told);
        QVERIFY2(said.contains(message), qPrintable(QStringLiteral("said: ") + said.join(u'|')));
        const Kept after = _kept(queries);
        QCOMPARE(after.broadcasts, before.broadcasts);
        QCOMPARE(after.here, before.here);
        QCOMPARE(after.other, before.other);
        QCOMPARE(after.serverStock, before.serverStock);
        QCOMPARE(after.serverMaterials, before.serverMaterials);
    }

    // The screens' shared holder shows the stock stored here, for the product.
    static void _holderFollows(NotifierStoreProducts& products, qint64 productId,
                               const QString& query) {
        QTRY_VERIFY(products.findProduct(productId));
        QTRY_COMPARE(products.findProduct(productId)->count, bfix::value(query).toDouble());
    }

    // ---- The rows ----

    // «کاهش موجودی کالا»: 100 typed with 100 in stock, 10 sold on the other device meanwhile.
    void _writeOff(NotifierStoreProducts& products, QWidget& window) {
        ProductSheetPorts ports;
        ports.isOnline = [](QWidget*) { return true; };
        // Shared with the sheet's completion, which may run after this row returns.
        const auto closed = std::make_shared<bool>(false);
        auto* sheet = new MinusProductCount(DB::instance(), kCoffee, QStringLiteral("قهوه"), 100,
                                            1000, ports);
        customModalBottomSheet(&window, sheet, [closed](const QVariant&) { *closed = true; });
        typeText(sheet->amountField(), QStringLiteral("100"));
        sheet->expenseBox()->click();
        QCOMPARE(sheet->expenseAmount(), 100000);
        QVERIFY2(_otherSells(10, 90), qPrintable(_devices->otherOutput()));
        // The sheet shows the stock stored now.
        QTRY_COMPARE(sheet->remainingStock(), 90.0);
        _refused(QStringLiteral("موجودی شما نمی تواند کمتر از صفر باشد"), {kCoffeeStock, kExpenses},
                 [sheet] { sheet->submit(); });
        QCOMPARE(bfix::value(kExpenses), QStringLiteral("0"));
        QCOMPARE(_devices->otherValue(kExpenses), QStringLiteral("0"));
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("100"));  // as typed

        // All that is left goes, and the expense is what was written off.
        sheet->amountField()->clear();
        typeText(sheet->amountField(), QStringLiteral("90"));
        QCOMPARE(sheet->expenseAmount(), 90000);
        sheet->submit();
        QTRY_VERIFY_WITH_TIMEOUT(*closed, 10000);
        QVERIFY(lastBroadcastAppliedOnBoth(*_devices));
        QCOMPARE(bfix::value(kCoffeeStock).toDouble(), 0.0);
        QCOMPARE(_devices->otherValue(kCoffeeStock).toDouble(), 0.0);
        QCOMPARE(bfix::value(QStringLiteral("SELECT price FROM Expenses")),
                 QStringLiteral("90000"));
        _holderFollows(products, kCoffee, kCoffeeStock);
    }

    // Production: 250 espressos need 4.5 kg of beans; the other device used 1.05 kg meanwhile.
    void _production(NotifierStoreProducts& products, QWidget& window, ConnectingState& link) {
        const auto results = std::make_shared<QList<QVariant>>();
        auto* sheet = new AddProductCountFromInit(DB::instance(), kEspresso, &link);
        customModalBottomSheet(&window, sheet,
                               [results](const QVariant& r) { results->append(r); });
        sheet->setCount(250);
        QTest::keyClicks(sheet->priceField(), QStringLiteral("60000"));
        QVERIFY2(_otherUsesBeans(1.05), qPrintable(_devices->otherOutput()));
        QCOMPARE(bfix::value(kBeansStock).toDouble(), 3.45);
        QTRY_COMPARE(sheet->lines().first().count, 3.45);  // shown as stored now
        _refused(QStringLiteral("موجودی ماده اولیه دانه قهوه کافی نیست"),
                 {kEspressoStock, kBeansStock}, [sheet] { sheet->apply(); });

        // 190 need 3.42 kg: they are made.
        sheet->setCount(190);
        sheet->apply();
        QTRY_COMPARE_WITH_TIMEOUT(results->size(), 1, 10000);
        QVERIFY(lastBroadcastAppliedOnBoth(*_devices));
        QCOMPARE(bfix::value(kEspressoStock).toDouble(), 190.0);
        QCOMPARE(_devices->otherValue(kEspressoStock).toDouble(), 190.0);
        QVERIFY(qAbs(bfix::value(kBeansStock).toDouble() - 0.03) < 1e-9);
        _holderFollows(products, kEspresso, kEspressoStock);
    }

    // A table order of two coffees (100 -> 98), approved; its checkout opened with 10 asked.
    WaitingInvoicePayment* _openCheckout(TableOrderServices& services, InvoiceState& invoices,
                                         QList<QPointer<QWidget>>& sheets) {
        AddStoreNewInvoice order(DB::instance(), services);
        QSignalSpy ordered(&order, &AddStoreNewInvoice::finished);
        order.selectTable(QStringLiteral("5"));
        order._toggleSelection(kCoffee);
        order.typed(0, QStringLiteral("2"));
        order.submit();
        if (!QTest::qWaitFor([&] { return ordered.size() == 1; }, 10000) ||
            !lastBroadcastAppliedOnBoth(*_devices) || invoices.invoices().isEmpty()) {
            return nullptr;
        }
        const qint64 orderId = invoices.invoices().first().id;
        TablesOrder page(DB::instance(), services);
        if (!page.approveNow(orderId) || !lastBroadcastAppliedOnBoth(*_devices)) {
            return nullptr;
        }
        page.registerOrder(orderId);
        auto* checkout = qobject_cast<WaitingInvoicePayment*>(sheets.last().data());
        if (checkout) {
            checkout->_loadInitialOrders();
        }
        return checkout;
    }

    // The checkout's «ویرایش» and «ثبت نهایی»: 98 in stock and the order's 2 let a line take 100;
    // 5 sold on the other device leave 93, so at most 95 for the order.
    void _checkout(bool edit, NotifierStoreProducts& products, TableOrderServices& services,
                   InvoiceState& invoices, QList<QPointer<QWidget>>& sheets) {
        WaitingInvoicePayment* checkout = _openCheckout(services, invoices, sheets);
        QVERIFY(checkout);
        QSignalSpy closed(checkout, &WaitingInvoicePayment::finished);
        checkout->typed(0, QStringLiteral("100"));
        QVERIFY(!checkout->cart().heldEntry());
        QVERIFY2(_otherSells(5, 93), qPrintable(_devices->otherOutput()));
        _refused(cartmessage::aboveStock(), {kCoffeeStock, kOrderLines}, [checkout, edit] {
            if (edit) {
                checkout->editOrder();
            } else {
                checkout->finalSubmit();
            }
        });
        QCOMPARE(checkout->cart().lines().first().count, 93.0);  // the stock stored now

        checkout->typed(0, QStringLiteral("95"));
        if (edit) {
            checkout->editOrder();
        } else {
            checkout->finalSubmit();
        }
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 15000);
        QVERIFY(lastBroadcastAppliedOnBoth(*_devices));
        QCOMPARE(bfix::value(kCoffeeStock).toDouble(), 0.0);
        QCOMPARE(_devices->otherValue(kCoffeeStock).toDouble(), 0.0);
        _holderFollows(products, kCoffee, kCoffeeStock);
    }

    // A new table order: 100 asked with 100 in stock, 10 sold on the other device meanwhile.
    void _newOrder(TableOrderServices& services, InvoiceState& invoices) {
        AddStoreNewInvoice order(DB::instance(), services);
        QSignalSpy ordered(&order, &AddStoreNewInvoice::finished);
        order.selectTable(QStringLiteral("5"));
        order._toggleSelection(kCoffee);
        order.typed(0, QStringLiteral("100"));
        QVERIFY2(_otherSells(10, 90), qPrintable(_devices->otherOutput()));
        _refused(cartmessage::aboveStock(), {kCoffeeStock, kOrderLines},
                 [&order] { order.submit(); });
        QVERIFY(invoices.invoices().isEmpty());
        // Refused on the stock stored now, the line shows that stock: 90 less the 100 asked.
        QCOMPARE(order.cart().lines().first().count, 90.0);
        QStringList shown;
        for (const QLabel* label : order.findChildren<QLabel*>()) shown << label->text();
        QVERIFY2(shown.contains(QStringLiteral("موجودی انبار: ") + moneytext::quantity(-10) +
                                QLatin1Char(' ') + order.cart().lines().first().unit),
                 qPrintable(shown.join(QLatin1Char('|'))));
        order.typed(0, QStringLiteral("90"));
        order.submit();
        QTRY_COMPARE_WITH_TIMEOUT(ordered.size(), 1, 10000);
        QVERIFY(lastBroadcastAppliedOnBoth(*_devices));
        QCOMPARE(bfix::value(kCoffeeStock).toDouble(), 0.0);
        QCOMPARE(_devices->otherValue(kCoffeeStock).toDouble(), 0.0);
    }

private slots:
    void everyStockWriteHoldsAtTheStoredFigure_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("write-off «کاهش موجودی کالا»") << QStringLiteral("writeOff");
        QTest::newRow("production from raw materials") << QStringLiteral("production");
        QTest::newRow("table checkout «ویرایش»") << QStringLiteral("checkoutEdit");
        QTest::newRow("table checkout «ثبت نهایی»") << QStringLiteral("checkoutSale");
        QTest::newRow("new table order") << QStringLiteral("newOrder");
    }

    void everyStockWriteHoldsAtTheStoredFigure() {
        QFETCH(QString, form);
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        devices.server().setStoreStock(TwoDevices::kStore,
                                       {{kCoffee, 100.0}, {kEspresso, 0.0}, {kBread, 0.0}});
        devices.server().rememberProducts(TwoDevices::kStore,
                                          {QVariantMap{{"id", kCoffee},
                                                       {"name", QStringLiteral("قهوه")},
                                                       {"price", 15000},
                                                       {"productionPrice", 1000},
                                                       {"count", 100}}});
        devices.server().rememberInitProducts(TwoDevices::kStore,
                                              {QVariantMap{{"id", kBeans}, {"count", 4.5}}});
        RecordingMessages shown;
        _devices = &devices;
        _shown = &shown;
        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        InvoiceState invoices;
        NotifierStoreProducts products;
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        QWidget window;
        window.resize(1280, 900);
        window.show();
        QList<QPointer<QWidget>> sheets;
        TableOrderServices services =
            tableOrderServices(connection, invoices, products, {QStringLiteral("5")});
        openSheetsIn(services, window, sheets);

        if (form == QLatin1String("writeOff")) {
            _writeOff(products, window);
        } else if (form == QLatin1String("production")) {
            _production(products, window, connection);
        } else if (form == QLatin1String("checkoutEdit")) {
            _checkout(true, products, services, invoices, sheets);
        } else if (form == QLatin1String("checkoutSale")) {
            _checkout(false, products, services, invoices, sheets);
        } else {
            _newOrder(services, invoices);
        }
        QVERIFY2(devices.otherRunning(), qPrintable(devices.otherOutput()));
        _devices = nullptr;
        _shown = nullptr;
    }
};

QTEST_MAIN(StockDoorsTwoDevicesTest)
#include "stock_doors_two_devices_test.moc"
