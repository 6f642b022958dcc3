/*
 * Drives one supplier order, invoice 801, through a single long test in which each stage relies on
 * the state left by the one before. A broadcast injected at the test server reaches the databases
 * of both devices and raises the hub's count; the detail page then loads the order, one line is
 * removed, and the rest is approved. Results are read from the hub, the two databases, the shared
 * lists in constants, and the server's log of requests.
 */
#include "constants.h"
#include "db/db.h"
#include "screens/checkout/all_orders_category.h"
#include "screens/checkout/supplier_order_ports.h"
#include "screens/checkout/views/approve_address.h"
#include "screens/checkout/views/edit_order.h"
#include "screens/checkout/views/order_detail_page.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "services/http_client.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"

#include <QPushButton>
#include <QtTest>

using namespace checkout;
using supplierorders::OrderState;
using testserver::HttpState;

// A supplier order from the server's broadcast to its approval, through the real link of this
// device, with the real program as the store's second device.
class SupplierOrdersTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void anOrderFromBroadcastToApproval();
};

void SupplierOrdersTwoDevicesTest::anOrderFromBroadcastToApproval() {
    TwoDevices devices;
    StoreFixture store = StoreFixture::small(QDate(2025, 3, 7));
    store.userCode = TwoDevices::kCode;
    HttpState& http = HttpState::of(devices.server());
    http.addStore(store);
    QVERIFY2(devices.start(), qPrintable(devices.error()));

    HttpClient client;
    // The address is copied into the lambda, after the start, so the client holds no reference to
    // devices.
    client.setBaseAddress([base = devices.server().baseAddress()] { return base; });
    QStringList bars;
    int shells = 0;
    // ports is a reference to the shared ports, so these assignments reach the widgets built
    // below. The defaults must be assigned first, since assigning them later would wipe the
    // overrides.
    SupplierOrderPorts& ports = supplierOrderPorts();
    ports = defaultSupplierOrderPorts();
    ports.http = [&]() -> HttpClient& { return client; };
    ports.showBar = [&](QWidget*, const QString& text) { bars << text; };
    RecordingMessages messages;
    messages.onShown = [&](const ShownMessage& shown) {
        if (shown.kind == QLatin1String("error")) {
            bars << shown.text;
        }
    };
    ports.openShell = [&] { ++shells; };

    QWidget window;
    window.resize(1280, 860);
    auto* hub = new AllOrdersCategory(DB::instance(), &window);
    window.show();
    // The counts below are a baseline, so they are read only once the first load has settled.
    QTRY_VERIFY(!hub->isLoading());
    const int waitingBefore = hub->count(OrderState::Waiting);
    const int approvedBefore = hub->count(OrderState::StoreApproved);

    // The server broadcasts a new order: the open hub counts it, on both devices.
    QVariantMap broadcast = store.supplierOrderBroadcasts().first();
    // The queries and request bodies below spell out 801, so the fixture's first broadcast must
    // carry that id.
    QCOMPARE(broadcast.value("invoiceId").toLongLong(), qint64(801));
    const qint64 number = devices.server().injectBroadcast(TwoDevices::kStore, broadcast);
    // The number returned by the injection identifies this broadcast on both devices. Waiting for
    // it here keeps a slow link apart from a hub that fails to count.
    QVERIFY(devices.waitAppliedHere(number));
    QTRY_COMPARE(hub->count(OrderState::Waiting), waitingBefore + 1);
    QVERIFY(devices.waitAppliedOnOther(number));
    const QList<QVariantMap> there =
        devices.otherRows(QStringLiteral("SELECT situation FROM InvoiceModels WHERE id = 801"));
    QCOMPARE(there.size(), 1);
    QCOMPARE(there.first().value("situation").toString(), QStringLiteral("در انتظار تایید"));

    // The detail opens with the double's lines and days.
    auto* detail = OrderDetailPage::create(DB::instance(), OrderState::Waiting, 801);
    // setParent hides a widget, so show() has to come after it. As a child of the window, the page
    // is also within reach of the recursive findChild calls below.
    detail->setParent(&window);
    detail->resize(window.size());
    detail->show();
    QTRY_VERIFY(!detail->isLoading());
    QVERIFY(detail->loadError().isEmpty());
    QCOMPARE(constants::allOrders().size(), 2);
    QCOMPARE(detail->days().size(), 3);

    // One line is removed.
    detail->removeLine(1);
    // removeLine only brings up the EditOrder dialog; the click on its button carries the removal
    // on, and the dialog leaving the object tree marks the end.
    auto* removal = window.findChild<EditOrder*>();
    QVERIFY(removal);
    removal->removeButton()->click();
    QTRY_VERIFY(!window.findChild<EditOrder*>());
    const QList<testserver::LoggedRequest> removed =
        http.requestsTo(QStringLiteral("apis/invoices/delete-order"));
    QCOMPARE(removed.size(), 1);
    // The body is compared byte for byte, so key order and the quotes around the number count too.
    QCOMPARE(removed.first().body,
             QByteArray(R"({"code":"two-devices-code","orderId":"9012","phone":"09120000001"})"));
    QCOMPARE(constants::allOrders().size(), 1);

    // The order is approved with an address and a day.
    http.addresses[store.phone] = {QJsonObject{{"id", 56}}};
    // The server and the local list must agree on id 56, because tapping the first address has to
    // send "addressId":"56".
    constants::allAddress() = {AddressModels{56, "کافه", "تهران", "علی", "", "", "", false}};
    detail->openAction();
    auto* approval = window.findChild<ApproveAddress*>();
    QVERIFY(approval);
    approval->tapAddress(0);
    approval->tapDay(0);
    approval->confirmButton()->click();
    QTRY_VERIFY(!window.findChild<ApproveAddress*>());
    const QList<testserver::LoggedRequest> approved =
        http.requestsTo(QStringLiteral("apis/invoices/approve"));
    QCOMPARE(approved.size(), 1);
    QCOMPARE(approved.first().body,
             QStringLiteral(R"({"code":"two-devices-code","phone":"09120000001",)"
                            R"("invoiceId":"801","addressId":"56","day":"شنبه 1403/1/4"})")
                 .toUtf8());
    // The page reloads its detail after the approval.
    QTRY_COMPARE(http.requestsTo(QStringLiteral("apis/invoice-detail")).size(), 2);
    // The approval must also have changed the row in this device's own database, not just the
    // server.
    QCOMPARE(DB::instance()
                 .selectValue(QStringLiteral("SELECT situation FROM InvoiceModels WHERE id = 801"))
                 .toString(),
             QStringLiteral("تایید شده فروشگاه"));

    hub->getData();
    QTRY_VERIFY(!hub->isLoading());
    // The broadcast raised the waiting count by one and the approval took it back, so it equals
    // the baseline, while the approved count has gained one.
    QCOMPARE(hub->count(OrderState::Waiting), waitingBefore);
    QCOMPARE(hub->count(OrderState::StoreApproved), approvedBefore + 1);
    QCOMPARE(shells, 0);
}

QTEST_MAIN(SupplierOrdersTwoDevicesTest)
#include "supplier_orders_two_devices_test.moc"
