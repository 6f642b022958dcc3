/*
 * Measures the gap between an order's last line and its summary on a detail page that is really
 * laid out. Each test starts a local server and an HTTP client, signs in the fixture's user, and
 * queues a made-up answer with the wanted number of lines. The page then loads that answer, and
 * the geometry is read only after the window is exposed, loading has ended and pending events have
 * run.
 */
#include "constants.h"
#include "db/account_store.h"
#include "db/db.h"
#include "screens/checkout/supplier_order_ports.h"
#include "screens/checkout/views/order_detail_page.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/test_env.h"

#include <QtTest>

#include <memory>

using namespace checkout;
using supplierorders::OrderState;
using testserver::HttpState;

// An order's detail page is as tall as its lines: the summary follows the last line at the
// body's spacing, whether the order has one line or three, on every state's page.
namespace {

// Builds the JSON by joining one object per line with commas; arg(i) fills both %1 places of an
// object, so a count of 3 gives ids 1, 2 and 3 with matching numbers in the names.
QByteArray detailWithLines(int count) {
    QStringList products;
    for (int i = 1; i <= count; ++i) {
        products << QStringLiteral(R"({"id":%1,"provider":"","allOff":0,"image":"","date":"",)"
                                   R"("productName":"نان باگت %1","price":25000,"off":0,)"
                                   R"("finalPrice":25000,"offType":"","count":1})")
                        .arg(i);
    }
    return QStringLiteral(R"({"mainOff":0,"days":[],"products":[%1]})")
        .arg(products.join(u','))
        .toUtf8();
}

}  // namespace

class SupplierOrderDetailLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("supplier_order_layout"))));
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _state = &HttpState::of(*_server);
        _store = StoreFixture::small(QDate(2025, 3, 7));
        _state->addStore(_store);
        _http = std::make_unique<HttpClient>();
        // The address is copied into the closure, so calling it does not touch _server.
        _http->setBaseAddress([base = _server->baseAddress()] { return base; });
        userModel user;
        user.id = _store.userId;
        user.userName = _store.phone;
        user.userCode = _store.userCode;
        QVERIFY(AccountStore(DB::instance()).insertUser(user));
        constants::setUser(user);
        SupplierOrderPorts& ports = supplierOrderPorts();
        // Defaults go in first and wipe what an earlier test set; the other way round they would
        // overwrite the http port below.
        ports = defaultSupplierOrderPorts();
        ports.http = [this]() -> HttpClient& { return *_http; };
        constants::allOrders().clear();
    }
    void cleanup() {
        // The client goes before the server it talks to.
        _http.reset();
        _server.reset();
        DB::instance().close();
    }

    void summaryFollowsTheLastLine_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("lines");
        for (const OrderState state : {OrderState::Waiting, OrderState::Sending}) {
            for (const int lines : {1, 3}) {
                QTest::addRow("%s, %d line(s)",
                              state == OrderState::Waiting ? "awaiting" : "sending", lines)
                    << int(state) << lines;
            }
        }
    }
    void summaryFollowsTheLastLine() {
        QFETCH(int, state);
        QFETCH(int, lines);
        // Queued before the page exists, because creating the page already starts its request.
        _state->answerNext(QStringLiteral("apis/invoice-detail"), detailWithLines(lines));
        std::unique_ptr<OrderDetailPage> page(
            OrderDetailPage::create(DB::instance(), OrderState(state), 801));
        // A window with room to spare: nothing squeezes the body.
        page->resize(1000, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->loadError().isEmpty());
        // Lets posted layout requests run, so the positions below are final.
        QCoreApplication::processEvents();

        const QList<QWidget*> rows = page->findChildren<QWidget*>(QStringLiteral("detailLine"));
        QCOMPARE(rows.size(), lines);
        QWidget* summary = page->findChild<QWidget*>(QStringLiteral("detailSummary"));
        QVERIFY(summary);
        int lastBottom = 0;
        for (QWidget* row : rows) {
            // Row bottoms are mapped into the page's coordinates, and the largest wins, whatever
            // order findChildren returns. A last row at y 200 with height 40 ends at 240, so the
            // summary must start at 254.
            lastBottom = std::max(lastBottom, row->mapTo(page.get(), QPoint(0, row->height())).y());
        }
        const int summaryTop = summary->mapTo(page.get(), QPoint(0, 0)).y();
        // The body's spacing, and no blank beneath the lines.
        QCOMPARE(summaryTop - lastBottom, 14);
    }

private:
    std::unique_ptr<TestServer> _server;
    // Not owned: taken from the current _server in init(), so it must not be used after cleanup().
    HttpState* _state = nullptr;
    StoreFixture _store;
    std::unique_ptr<HttpClient> _http;
};

QTEST_MAIN(SupplierOrderDetailLayoutTest)
#include "supplier_order_detail_layout_test.moc"
