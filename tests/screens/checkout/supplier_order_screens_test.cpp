/*
 * Runs the order hub, the list and detail pages, the line removal sheet and the approval sheet
 * against a local server and a newly opened database. init() wires the ports so that error
 * messages, bottom bars and shell openings are recorded, and empties the lists and totals in
 * constants, which outlive a single test. A test usually inserts rows or queues an answer, creates
 * a page or sheet, and waits for isLoading() to fall or finished to fire. It then compares three
 * places that must agree: the widget, the shared lists and the database.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/checkout/all_orders_category.h"
#include "screens/checkout/bottom_message_bar.h"
#include "screens/checkout/card_grid.h"
#include "screens/checkout/supplier_order_ports.h"
#include "screens/checkout/views/approve_address.h"
#include "screens/checkout/views/edit_order.h"
#include "screens/checkout/views/order_detail_page.h"
#include "screens/checkout/views/order_list_page.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/recording_messages.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/purchase_store.h"

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace checkout;
using supplierorders::OrderState;
using testserver::HttpState;

namespace {

const QString kWaiting = QStringLiteral("در انتظار تایید");
const QString kStoreApproved = QStringLiteral("تایید شده فروشگاه");

// Makes an order that differs only in id, situation and date. The date is Gregorian as stored,
// while the list page shows it converted. The price 1250000 matters to the search test, as its
// digits can match a query too.
InvoiceModels row(qint64 id, const QString& situation, const QString& date = "2024-03-20") {
    InvoiceModels o;
    o.id = id;
    o.situation = situation;
    o.date = date;
    o.provider = QStringLiteral("لبنیات");
    o.firstProduct = QStringLiteral("شیر");
    o.finalPrice = 1250000;
    o.referenceId = QStringLiteral("0");
    o.cancelText = QStringLiteral("0");
    return o;
}

// Keeps the list's order, so comparing the result checks the sorting as well as which orders are
// present.
QList<qint64> ids(const QList<InvoiceModels>& orders) {
    QList<qint64> list;
    for (const InvoiceModels& o : orders) {
        list << o.id;
    }
    return list;
}

QList<qint64> lineIds() {
    QList<qint64> list;
    for (const OrderCart& line : constants::allOrders()) {
        list << line.id;
    }
    return list;
}

// A server that takes connections and never answers.
class SilentServer : public QTcpServer {
public:
    SilentServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Connections are taken off the queue but nothing is read or written, so the client is
            // connected and only its own timeout can end the request. The sockets are children of
            // the server and are deleted with it.
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setParent(this);
            }
        });
    }
};

// An order's detail with `count` lines, as the server answers it.
QByteArray detailWithLines(int count) {
    QStringList products;
    for (int i = 1; i <= count; ++i) {
        products << QStringLiteral(R"({"id":%1,"provider":"","allOff":0,"image":"","date":"",)"
                                   R"("productName":"نان باگت %1","price":25000,"off":0,)"
                                   R"("finalPrice":25000,"offType":"","count":1})")
                        .arg(i);
    }
    // The joined lines replace the single %1 here, so a count of 0 would still give valid JSON
    // with an empty products array.
    return QStringLiteral(R"({"mainOff":0,"days":[],"products":[%1]})")
        .arg(products.join(u','))
        .toUtf8();
}

}  // namespace

// The supplier-order screens against the server double.
class SupplierOrderScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("supplier_orders"))));
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _state = &HttpState::of(*_server);
        _store = StoreFixture::small(QDate(2025, 3, 7));
        _state->addStore(_store);
        _http = std::make_unique<HttpClient>();
        // The base address is copied into the closure; aSilentServerEndsInAnError later replaces
        // it to point the same client elsewhere.
        _http->setBaseAddress([base = _server->baseAddress()] { return base; });
        userModel user;
        user.id = _store.userId;
        user.userName = _store.phone;
        user.userCode = _store.userCode;
        // The user is stored both in the database and in constants; noAccountSendsNothing has to
        // clear both to be signed out.
        QVERIFY(AccountStore(DB::instance()).insertUser(user));
        constants::setUser(user);
        _errors.clear();
        _bars.clear();
        _shellOpened = 0;
        SupplierOrderPorts& ports = supplierOrderPorts();
        // Start from the defaults on each test, then override; assigning them after the overrides
        // would undo those.
        ports = defaultSupplierOrderPorts();
        ports.http = [this]() -> HttpClient& { return *_http; };
        _messages.onShown = [this](const ShownMessage& shown) {
            // Only messages of kind "error" are kept, so a test that counts _errors is not
            // disturbed by other kinds.
            if (shown.kind == QLatin1String("error")) {
                _errors << shown.text;
            }
        };
        // Records the text and still shows the real bar, so the bar's own code runs in the
        // approval tests as well.
        ports.showBar = [this](QWidget* context, const QString& text) {
            _bars << text;
            BottomMessageBar::show(context, text);
        };
        ports.openShell = [this] { ++_shellOpened; };
        // These lists are shared by the whole process; rows left by one test would otherwise show
        // up in the next one's comparisons.
        for (int s = 0; s < supplierorders::kStateCount; ++s) {
            supplierorders::sharedList(OrderState(s)).clear();
        }
        constants::allAddress().clear();
        constants::allOrders().clear();
        constants::allOrdersCount() = 0;
        constants::allOrdersPrice() = 0;
        // Serves as parent for the hubs, some detail pages and the modal sheets, so a test can
        // create them with new and leave deleting them to cleanup().
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 860);
        _window->show();
    }
    void cleanup() {
        // The window goes first, taking its child pages and sheets with it while the HTTP client,
        // the server and the database they use still exist.
        _window.reset();
        _http.reset();
        _server.reset();
        DB::instance().close();
    }

    // ---- the hub ----

    void hubOnAnEmptyTable() {
        auto* hub = new AllOrdersCategory(DB::instance(), _window.get());
        // Loading is already on when the constructor returns and the result comes later through
        // the event loop, which is why the counts are read only after the wait.
        QVERIFY(hub->isLoading());
        QTRY_VERIFY(!hub->isLoading());
        for (int s = 0; s < supplierorders::kStateCount; ++s) {
            QCOMPARE(hub->count(OrderState(s)), 0);
        }
        QCOMPARE(hub->totalText(), QStringLiteral("مجموع 0 سفارش ثبت شده"));
        QVERIFY(hub->newOrdersText().isEmpty());
        // The six state cards stay on the hub even when their count is 0; only a search takes
        // cards away.
        QCOMPARE(hub->shownCards().size(), 6);
        for (const _CategoryData& card : hub->shownCards()) {
            QVERIFY(!card.isUrgent);
            QCOMPARE(card.count, 0);
        }
    }

    // An order of an unknown state counts as awaiting, and the awaiting list shows it too.
    void unknownStatesAreAwaitingOnTheHubAndItsList() {
        // Row 3 has an empty situation and is counted with rows 1 and 2, giving 3 awaiting; row 4
        // is cancelled. The four together make the total of 4, so no order drops out of the sum
        // because its state is unknown.
        for (const InvoiceModels& o : {row(1, kWaiting), row(2, kWaiting), row(3, QString()),
                                       row(4, QStringLiteral("لغو شده"))}) {
            QVERIFY(PurchaseStore(DB::instance()).insertInvoiceModel(o));
        }
        auto* hub = new AllOrdersCategory(DB::instance(), _window.get());
        hub->resize(1200, 800);
        QTRY_VERIFY(!hub->isLoading());
        QCOMPARE(hub->count(OrderState::Waiting), 3);
        QCOMPARE(hub->count(OrderState::Cancelled), 1);
        QCOMPARE(hub->totalText(), QStringLiteral("مجموع 4 سفارش ثبت شده"));
        QCOMPARE(hub->newOrdersText(), QStringLiteral("3 سفارش جدید نیازمند اقدام"));
        QVERIFY(hub->shownCards().first().isUrgent);
        // Loading the hub also fills the shared awaiting list, and row 3 must be in it just as it
        // is in the count.
        QCOMPARE(ids(constants::waitingInvoice()), (QList<qint64>{1, 2, 3}));

        // Created after the first load has ended, so the single signal expected further down can
        // only come from the recount when the list is closed.
        QSignalSpy hubLoads(hub, &AllOrdersCategory::loaded);
        hub->_openCategoryPage(OrderState::Waiting);
        auto* list = qobject_cast<OrderListPage*>(hub->pages()->currentPage());
        QVERIFY(list);
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(ids(list->invoices()), (QList<qint64>{1, 2, 3}));
        QCOMPARE(list->headerPillText(), QStringLiteral("3 سفارش"));
        // Closing the list recounts, even when nothing changed, and draws the hub again in its
        // order: banner, search, section title, cards.
        QVERIFY(hub->pages()->pop());
        QTRY_COMPARE(hubLoads.count(), 1);
        QCOMPARE(hub->totalText(), QStringLiteral("مجموع 4 سفارش ثبت شده"));
        // Two steps up from the search field: first the box around it, then the content widget
        // whose layout holds the hub's parts from top to bottom.
        QWidget* content = hub->searchField()->parentWidget()->parentWidget();
        QList<QWidget*> order;
        for (int i = 0; i < content->layout()->count(); ++i) {
            // Layout items without a widget, such as spacers, and hidden widgets are skipped, so
            // the indexes below refer to what a user would see.
            if (QWidget* w = content->layout()->itemAt(i)->widget(); w && !w->isHidden()) {
                order << w;
            }
        }
        QCOMPARE(order.size(), 4);
        QCOMPARE(order[1], hub->searchField()->parentWidget());
        QCOMPARE(order[3], static_cast<QWidget*>(hub->cardGrid()));
    }

    // The hub going while a category page and an order's detail are open above it (as the
    // removal of an order's last line does) closes those pages without calling back into it.
    void theHubGoesWithItsPagesOpen() {
        QVERIFY(PurchaseStore(DB::instance()).insertInvoiceModel(row(1, kWaiting)));
        auto* hub = new AllOrdersCategory(DB::instance(), _window.get());
        QTRY_VERIFY(!hub->isLoading());
        hub->_openCategoryPage(OrderState::Waiting);
        auto* list = qobject_cast<OrderListPage*>(hub->pages()->currentPage());
        QVERIFY(list);
        QTRY_VERIFY(!list->isLoading());
        // Watchers under the application object are taken as the number of database reads. An
        // equal count after the delete shows that closing the two open pages did not make the
        // dying hub start another load.
        const int readsBefore = int(qApp->findChildren<QFutureWatcherBase*>().size());
        delete hub;
        QCOMPARE(int(qApp->findChildren<QFutureWatcherBase*>().size()), readsBefore);
    }

    void hubSearchNarrowsTheCards_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("sending") << "ارسال" << QStringList{"در حال ارسال"};
        // The match reaches beyond the title: four of these five titles do not contain the query
        // word. Only the card for orders being sent is left out.
        QTest::newRow("orders") << "سفارش"
                                << QStringList{"جدیدترین سفارش‌ها",
                                               "تایید شده فروشگاه",
                                               "در حال پردازش و بسته‌بندی",
                                               "تحویل داده شده", "لغو شده و مرجوعی"};
        // A query of blanks is treated as no query, so all six cards stay.
        QTest::newRow("blanks only")
            << "   "
            << QStringList{"جدیدترین سفارش‌ها",
                           "تایید شده فروشگاه",
                           "در حال پردازش و بسته‌بندی",
                           "در حال ارسال",
                           "تحویل داده شده",
                           "لغو شده و مرجوعی"};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }
    void hubSearchNarrowsTheCards() {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        auto* hub = new AllOrdersCategory(DB::instance(), _window.get());
        QTRY_VERIFY(!hub->isLoading());
        // Filtering happens inside setText, so the cards can be read straight away without
        // waiting.
        hub->searchField()->setText(query);
        QStringList shown;
        for (const _CategoryData& card : hub->shownCards()) {
            shown << card.title;
        }
        QCOMPARE(shown, titles);
        // The section pill counts the cards shown, not the six states: the first row gives 1, the
        // last gives 0.
        QCOMPARE(hub->sectionPillText(), QString::number(titles.size()) + " وضعیت");
        QCOMPARE(hub->cardGrid()->cards().size(), titles.size());
    }

    void cardGridColumnsFollowTheWidth() {
        // Lives on the stack although it has a parent. It is destroyed at the end of the test and
        // leaves _window's children then, well before cleanup() deletes the window.
        CardGrid hubGrid(supplierorders::hubColumns, 16, 175, _window.get());
        hubGrid.setCards({new QWidget, new QWidget, new QWidget, new QWidget});
        hubGrid.show();
        // Both limits belong to the wider layout: 1000 still gives three columns and 999 gives
        // two, 600 gives two and 599 gives one. The grid is shown first so that each resize takes
        // effect at once.
        for (const auto& [width, columns] :
             QList<QPair<int, int>>{{1000, 3}, {999, 2}, {600, 2}, {599, 1}}) {
            hubGrid.resize(width, 400);
            QCOMPARE(hubGrid.columns(), columns);
        }
    }

    // ---- the list pages ----

    // The five pages past approval publish their rows; the awaiting page never does.
    void listPagesPublishTheirRows_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("publishes");
        QTest::newRow("awaiting") << int(OrderState::Waiting) << false;
        QTest::newRow("store-approved") << int(OrderState::StoreApproved) << true;
        QTest::newRow("cancelled") << int(OrderState::Cancelled) << true;
    }
    void listPagesPublishTheirRows() {
        QFETCH(int, state);
        QFETCH(bool, publishes);
        const OrderState s = OrderState(state);
        QVERIFY(
            PurchaseStore(DB::instance()).insertInvoiceModel(row(7, supplierorders::stateText(s))));
        QVERIFY(PurchaseStore(DB::instance())
                    .insertInvoiceModel(row(8, supplierorders::stateText(s), "2025-01-01")));
        // Row 99 is a marker. A page that publishes replaces it with 7 and 8; the awaiting page
        // must leave it alone, which an empty list could not tell apart from clearing it.
        supplierorders::sharedList(s) = {row(99, QStringLiteral("x"))};
        std::unique_ptr<OrderListPage> page(OrderListPage::create(DB::instance(), s));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(ids(page->invoices()), (QList<qint64>{7, 8}));
        // The stored 2025-01-01 reads as 1403/10/12 in the Solar Hijri calendar. Row 8 also has
        // the later date yet comes second, so the list does not put the newest date first.
        QCOMPARE(page->invoices().at(1).date, QStringLiteral("1403/10/12"));
        const QList<qint64> expected = publishes ? QList<qint64>{7, 8} : QList<qint64>{99};
        QCOMPARE(ids(supplierorders::sharedList(s)), expected);
    }

    void listEmptyStateAndSearch() {
        std::unique_ptr<OrderListPage> page(
            OrderListPage::create(DB::instance(), OrderState::Sending));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->showsEmptyState());
        QCOMPARE(page->headerPillText(), QStringLiteral("0 سفارش"));
        // With no orders there is nothing to search, so the whole box around the field is hidden,
        // not just the field.
        QVERIFY(page->searchField()->parentWidget()->isHidden());

        QVERIFY(PurchaseStore(DB::instance())
                    .insertInvoiceModel(row(3120, QStringLiteral("در حال ارسال"))));
        // A row added behind the page's back appears only after getData() reads the table again.
        page->getData();
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(!page->showsEmptyState());
        page->searchField()->setText(QStringLiteral("zzz"));
        // The same empty state serves a search without matches, but now the search box must stay
        // visible, or the user could not clear the query. The pill keeps counting the loaded
        // orders, so it says 1 while no row is shown.
        QVERIFY(page->showsEmptyState());
        QVERIFY(!page->searchField()->parentWidget()->isHidden());
        QCOMPARE(page->headerPillText(), QStringLiteral("1 سفارش"));
        // A part of a number is enough: "12" lies inside the id 3120, and also inside the price
        // 1250000.
        page->searchField()->setText(QStringLiteral("12"));
        QCOMPARE(ids(page->shownRows()), (QList<qint64>{3120}));
    }

    // ---- the detail pages ----

    void detailComesFromTheServer_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("multipart");
        QTest::newRow("awaiting: a multipart form") << int(OrderState::Waiting) << true;
        QTest::newRow("store-approved: JSON") << int(OrderState::StoreApproved) << false;
    }
    void detailComesFromTheServer() {
        QFETCH(int, state);
        QFETCH(bool, multipart);
        std::unique_ptr<OrderDetailPage> page(
            OrderDetailPage::create(DB::instance(), OrderState(state), 801));
        QVERIFY(page->isLoading());
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->loadError().isEmpty());
        const QList<testserver::LoggedRequest> sent = _state->requestsTo("apis/invoice-detail");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].multipart, multipart);
        if (multipart) {
            // The list comparison fixes the order of the form fields as well as their values, and
            // the invoice id travels as text, here "801".
            QCOMPARE(sent[0].fields, (QList<QPair<QString, QString>>{{"code", _store.userCode},
                                                                     {"phone", _store.phone},
                                                                     {"invoiceId", "801"}}));
        } else {
            QCOMPARE(sent[0].contentType, QByteArray("application/json; charset=UTF-8"));
            // The body is compared byte for byte, so a change in the order of members or in
            // spacing fails here even though the JSON would mean the same.
            QCOMPARE(sent[0].body, QStringLiteral(R"({"code":"%1","phone":"%2","invoiceId":"801"})")
                                       .arg(_store.userCode, _store.phone)
                                       .toUtf8());
        }
        QCOMPARE(lineIds(), (QList<qint64>{9011, 9012}));
        QCOMPARE(constants::allOrdersCount(), qint64(3));
        QCOMPARE(constants::allOrdersPrice(), qint64(160501));
        QCOMPARE(page->days().size(), 3);
        // Amounts are split at the thousand, so 160501 reads as 160 thousand and 501. Apart from
        // the state text, both request styles must lead to the same summary.
        QCOMPARE(page->summaryValues(),
                 (QStringList{"3",
                              OrderState(state) == OrderState::Waiting ? "در انتظار تایید فروشگاه"
                                                                       : "تایید شده فروشگاه",
                              "5 هزار تومان", "160 هزار و501 تومان"}));
    }

    void namesAreCutOnTheAwaitingPageOnly() {
        // The limit is 38 characters. A name of exactly 38 is left as it is; one of 39 keeps its
        // first 38 and gains three dots, so the result is 41 long.
        const QString exact(38, QLatin1Char('a'));
        const QString longer(39, QLatin1Char('b'));
        QCOMPARE(OrderDetailPage::shortName(exact), exact);
        QCOMPARE(OrderDetailPage::shortName(longer), QString(38, QLatin1Char('b')) + "...");
        // A line reads as the whole, grouped toman the order's total counts.
        QCOMPARE(OrderDetailPage::lineAmountText(45500.5), QStringLiteral("45,501 تومان"));
        QCOMPARE(OrderDetailPage::lineAmountText(120000), QStringLiteral("120,000 تومان"));
        const QByteArray answer =
            QStringLiteral(
                R"({"mainOff":0,"days":[],"products":[{"id":1,"provider":"","allOff":0,"image":"",)"
                R"("date":"","productName":"%1","price":0,"off":0,"finalPrice":750,"offType":"",)"
                R"("count":1}]})")
                .arg(longer)
                .toUtf8();
        // The 2 makes the answer serve two requests, one for each page opened below; the pages
        // then differ only in how they treat the same long name.
        _state->answerNext("apis/invoice-detail", answer, 2);
        std::unique_ptr<OrderDetailPage> waiting(
            OrderDetailPage::create(DB::instance(), OrderState::Waiting, 801));
        QTRY_VERIFY(!waiting->isLoading());
        QCOMPARE(waiting->shownLineNames(), QStringList{OrderDetailPage::shortName(longer)});
        // Below one thousand there is no thousands part, so 750 is written alone.
        QCOMPARE(waiting->summaryValues().last(), QStringLiteral("750 تومان"));
        std::unique_ptr<OrderDetailPage> approved(
            OrderDetailPage::create(DB::instance(), OrderState::StoreApproved, 801));
        QTRY_VERIFY(!approved->isLoading());
        QCOMPARE(approved->shownLineNames(), QStringList{longer});
    }

    void receivedAndCancelledPagesReadTheirExtras() {
        // Orders 804 and 805 use the server's own stock of answers, so no answer is queued here.
        // The values checked are extras that go beyond the lines and totals the other states read.
        std::unique_ptr<OrderDetailPage> received(
            OrderDetailPage::create(DB::instance(), OrderState::Received, 804));
        QTRY_VERIFY(!received->isLoading());
        QVERIFY(received->loadError().isEmpty());
        QCOMPARE(received->payedPrice(), qint64(340000));
        QCOMPARE(received->referenceId(), QStringLiteral("REF-55120"));
        QCOMPARE(received->requestDate(), QDate(2024, 3, 10));
        received.reset();

        std::unique_ptr<OrderDetailPage> cancelled(
            OrderDetailPage::create(DB::instance(), OrderState::Cancelled, 805));
        QTRY_VERIFY(!cancelled->isLoading());
        QVERIFY(cancelled->cancelText().contains(QStringLiteral("موجودی")));
        // No discount row, and the final price in digits.
        QCOMPARE(cancelled->summaryValues(), (QStringList{"1", "لغو شده", "150000"}));
    }

    // A bad answer shows an error with a retry; the lines and totals shown stay whole.
    void badAnswersLeaveTheShownOrderAlone_data() {
        QTest::addColumn<QByteArray>("answer");
        // Each row fails at a different depth: the text cannot be parsed, products is absent, days
        // has the wrong type, and finally one line lacks count. The last one shows that a line
        // must be checked in full before shared state is touched.
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>");
        QTest::newRow("no products") << QByteArray(R"({"mainOff":0,"days":[]})");
        QTest::newRow("days a text") << QByteArray(R"({"mainOff":0,"days":"x","products":[]})");
        QTest::newRow("a line without count")
            << QByteArray(R"({"mainOff":0,"days":[],"products":[{"id":1,"provider":"",)"
                          R"("allOff":0,"image":"","date":"","productName":"a","price":0,)"
                          R"("off":0,"finalPrice":1,"offType":""}]})");
    }
    void badAnswersLeaveTheShownOrderAlone() {
        QFETCH(QByteArray, answer);
        constants::allOrders() = {OrderCart{5, {}, {}, "kept", 1, 1, 0, {}, 4}};
        constants::allOrdersCount() = 4;
        constants::allOrdersPrice() = 77;
        _state->answerNext("apis/invoice-detail", answer);
        std::unique_ptr<OrderDetailPage> page(
            OrderDetailPage::create(DB::instance(), OrderState::Sending, 801));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(!page->loadError().isEmpty());
        QCOMPARE(lineIds(), QList<qint64>{5});
        QCOMPARE(constants::allOrdersCount(), qint64(4));
        QCOMPARE(constants::allOrdersPrice(), qint64(77));
        // The kept line belongs to whatever was shown before; this page must not present it as
        // part of an order it failed to load.
        QVERIFY(page->shownLineNames().isEmpty());
        // The retry loads the real answer.
        page->retryButton()->click();
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->loadError().isEmpty());
        QCOMPARE(lineIds(), (QList<qint64>{9011, 9012}));
    }

    void noAccountSendsNothing() {
        // Both copies of the account go, the stored row and the one in constants, so neither can
        // supply the code and phone a request needs.
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM Users")));
        constants::clearUser();
        for (OrderState state : {OrderState::Waiting, OrderState::Processing}) {
            std::unique_ptr<OrderDetailPage> page(
                OrderDetailPage::create(DB::instance(), state, 801));
            QTRY_VERIFY(!page->isLoading());
            QVERIFY(!page->loadError().isEmpty());
        }
        EditOrder sheet(DB::instance(), 9011, 801, 2, 120000, false);
        sheet.remove();
        // The sheet gives up inside remove() itself, so its loading flag is already down without
        // any wait.
        QVERIFY(!sheet.isLoading());
        // One error, not three: the two detail pages report through loadError(), and only the
        // sheet shows a message.
        QCOMPARE(_errors.size(), 1);
        QVERIFY(_state->requests().isEmpty());
    }

    // A server that never answers ends in an error and a usable button, not a spinner.
    void aSilentServerEndsInAnError() {
        SilentServer silent;
        // No port is given, so the system picks a free one; it is read back with serverPort() for
        // the address below.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        _http->setBaseAddress([port = silent.serverPort()] {
            return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        });
        // Short enough for three requests to time out one after another, each well within the
        // default wait of QTRY_VERIFY and QTRY_COMPARE.
        _http->setTimeoutMs(200);
        std::unique_ptr<OrderDetailPage> page(
            OrderDetailPage::create(DB::instance(), OrderState::Waiting, 801));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(!page->loadError().isEmpty());
        // The page is not shown in this test, so isVisible() would be false; isVisibleTo asks
        // whether the button would appear once the page does.
        QVERIFY(page->retryButton()->isVisibleTo(page.get()));

        EditOrder sheet(DB::instance(), 9011, 801, 2, 120000, false);
        QSignalSpy removal(&sheet, &EditOrder::finished);
        sheet.remove();
        QVERIFY(sheet.isLoading());
        QTRY_COMPARE(removal.count(), 1);
        QVERIFY(!sheet.isLoading());
        QCOMPARE(removal.first().first().toBool(), false);

        auto days = std::make_shared<QList<DayModels>>(QList<DayModels>{{"شنبه", true}});
        // One chosen day and one chosen address get the approval past its own checks, so that a
        // request really goes out.
        constants::allAddress() = {AddressModels{56, "a", "b", "c", "", "", "", true}};
        ApproveAddress approval(DB::instance(), days, 801);
        QSignalSpy approved(&approval, &ApproveAddress::finished);
        approval.approve();
        // The button is off from the moment the request starts, which blocks a second approval,
        // and must come back on after the failure so the user can try again.
        QVERIFY(!approval.confirmButton()->isEnabled());
        QTRY_COMPARE(approved.count(), 1);
        QVERIFY(approval.confirmButton()->isEnabled());
    }

    // Only the answer of the detail opened last may replace the shared lines.
    void aLateAnswerLeavesTheNewerPageAlone() {
        std::unique_ptr<OrderDetailPage> older(
            OrderDetailPage::create(DB::instance(), OrderState::StoreApproved, 801));
        std::unique_ptr<OrderDetailPage> newer(
            OrderDetailPage::create(DB::instance(), OrderState::StoreApproved, 802));
        // Connected before the event loop has run since the pages were created, so the dropped
        // answer cannot slip by unseen.
        QSignalSpy dropped(older.get(), &OrderDetailPage::answerDropped);
        QTRY_VERIFY(!newer->isLoading());
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(lineIds(), (QList<qint64>{9021, 9022}));
        QCOMPARE(constants::allOrdersPrice(), qint64(470000));
        // Dropping the answer does not end the older page's loading: it neither shows lines nor
        // reports an error.
        QVERIFY(older->isLoading());
    }

    // ---- removing a line ----

    void removingOneOfTwoLines() {
        QVERIFY(PurchaseStore(DB::instance()).insertInvoiceModel(row(801, kWaiting)));
        auto* page = OrderDetailPage::create(DB::instance(), OrderState::Waiting, 801);
        // The window becomes the owner of the raw pointer, and it is also where the sheet is
        // searched for afterwards.
        page->setParent(_window.get());
        page->resize(_window->size());
        page->show();
        QTRY_VERIFY(!page->isLoading());
        page->removeLine(1);
        auto* sheet = _window->findChild<EditOrder*>();
        QVERIFY(sheet);
        sheet->removeButton()->click();
        QTRY_VERIFY(!_window->findChild<EditOrder*>());
        const QList<testserver::LoggedRequest> sent =
            _state->requestsTo("apis/invoices/delete-order");
        QCOMPARE(sent.size(), 1);
        // orderId is the id of the line, 9012, and not the id of the order, 801.
        QCOMPARE(sent[0].body, QStringLiteral(R"({"code":"%1","orderId":"9012","phone":"%2"})")
                                   .arg(_store.userCode, _store.phone)
                                   .toUtf8());
        QCOMPARE(lineIds(), QList<qint64>{9011});
        QCOMPARE(constants::allOrdersCount(), qint64(2));
        // 45500.5 came in as 45501 and goes out as 45501.
        QCOMPARE(constants::allOrdersPrice(), qint64(160501 - 45501));
        QCOMPARE(page->shownLineNames().size(), 1);
        // One line is left, so the order lives on: the page stays, the shell is not opened and the
        // local row is kept.
        QCOMPARE(_shellOpened, 0);
        QCOMPARE(PurchaseStore(DB::instance()).getAllInvoiceModels().size(), 1);
    }

    // The last line: the awaiting page deletes the local row only once the server confirmed.
    void removingTheLastLine_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("awaiting") << int(OrderState::Waiting) << false << 0;
        QTest::newRow("awaiting, refused") << int(OrderState::Waiting) << true << 1;
        QTest::newRow("store-approved keeps its row")
            << int(OrderState::StoreApproved) << false << 1;
    }
    void removingTheLastLine() {
        QFETCH(int, state);
        QFETCH(bool, refused);
        QFETCH(int, rowsLeft);
        // The stored row is an awaiting one in each case, even when the store-approved page is
        // opened, so whether it survives depends on the page's state and the server's answer.
        QVERIFY(PurchaseStore(DB::instance()).insertInvoiceModel(row(801, kWaiting)));
        constants::waitingInvoice() = {row(801, kWaiting)};
        constants::storeApproveInvoice() = {row(801, kStoreApproved)};
        // One line with a count of 2. Emptying the order goes by lines, so a single removal ends
        // it although two pieces were ordered.
        _state->answerNext(
            "apis/invoice-detail",
            R"({"mainOff":0,"days":[],"products":[{"id":9011,"provider":"","allOff":0,"image":"",)"
            R"("date":"","productName":"a","price":0,"off":0,"finalPrice":120000,"offType":"",)"
            R"("count":2}]})");
        // Queued only for the refusal; the other cases get the server's own answer to the removal.
        if (refused) {
            _state->answerNext("apis/invoices/delete-order", R"({"check":false})");
        }
        auto* page = OrderDetailPage::create(DB::instance(), OrderState(state), 801);
        page->setParent(_window.get());
        page->show();
        QTRY_VERIFY(!page->isLoading());
        page->removeLine(0);
        auto* sheet = _window->findChild<EditOrder*>();
        QVERIFY(sheet);
        QSignalSpy done(sheet, &EditOrder::finished);
        // The spy has to be in place before this click, because finished is also emitted for a
        // refusal and is the only sign to wait for there, as the sheet stays open.
        sheet->removeButton()->click();
        if (refused) {
            QTRY_COMPARE(done.count(), 1);
            QVERIFY(_window->findChild<EditOrder*>());
            QVERIFY(!sheet->isLoading());
            QCOMPARE(_errors.size(), 1);
            QCOMPARE(constants::allOrdersPrice(), qint64(120000));
            QCOMPARE(constants::waitingInvoice().size(), 1);
            QCOMPARE(_shellOpened, 0);
        } else {
            // Opening the shell marks the end of a successful last removal, so the checks after it
            // need no waits of their own.
            QTRY_COMPARE(_shellOpened, 1);
            // Order 801 leaves both shared lists whichever page removed it, while the database row
            // goes only in the awaiting case.
            QVERIFY(constants::waitingInvoice().isEmpty());
            QVERIFY(constants::storeApproveInvoice().isEmpty());
            QVERIFY(constants::allOrders().isEmpty());
        }
        QCOMPARE(PurchaseStore(DB::instance()).getAllInvoiceModels().size(), rowsLeft);
    }

    void anUnusableRemovalAnswerKeepsTheSheet_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not JSON") << QByteArray("oops");
        // The text "true" is not the boolean true. Reading it loosely would report a removal the
        // server did not clearly confirm.
        QTest::newRow("check a text") << QByteArray(R"({"check":"true"})");
    }
    void anUnusableRemovalAnswerKeepsTheSheet() {
        QFETCH(QByteArray, answer);
        _state->answerNext("apis/invoices/delete-order", answer);
        constants::allOrdersPrice() = 10;
        EditOrder sheet(DB::instance(), 9011, 801, 2, 120000, true);
        QSignalSpy done(&sheet, &EditOrder::finished);
        sheet.remove();
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(!sheet.isLoading());
        // The price of 10 set above must be unchanged, since totals may drop only after a
        // confirmed removal.
        QCOMPARE(constants::allOrdersPrice(), qint64(10));
        QCOMPARE(_shellOpened, 0);
        QCOMPARE(_errors.size(), 1);
    }

    // ---- approval ----

    void approvalChecksTheAddressFirstThenTheDay() {
        auto days = std::make_shared<QList<DayModels>>(
            QList<DayModels>{{"شنبه", false}, {"یکشنبه", false}});
        ApproveAddress sheet(DB::instance(), days, 801);
        QCOMPARE(sheet.addressTileCount(), 0);
        // Neither an address nor a day is chosen, yet only the address message appears: the checks
        // stop at the first failure.
        sheet.approve();
        QCOMPARE(_bars, QStringList{"یک آدرس را انتخاب کنید"});

        // The list is replaced while the sheet is open, and the taps below already use it, so the
        // sheet works on the shared list and not on a copy made at its start.
        constants::allAddress() = {AddressModels{55, "a", "x", "r", "", "", "", false},
                                   AddressModels{56, "b", "y", "s", "", "", "", false}};
        sheet.tapAddress(0);
        // Addresses are a single choice: choosing the second one clears the first.
        sheet.tapAddress(1);
        QVERIFY(!constants::allAddress()[0].selected);
        QVERIFY(constants::allAddress()[1].selected);
        sheet.tapDay(1);
        // Tapping the chosen day again clears it. With days 0 and 1 both unset, approve() gets
        // past the address and stops at the day.
        sheet.tapDay(1);
        QVERIFY(!days->at(0).selected && !days->at(1).selected);
        sheet.approve();
        QCOMPARE(_bars.last(), QStringLiteral("یک روز را جهت دریافت کالا انتخاب کنید"));
        // Both refused attempts ended before any request was sent.
        QVERIFY(_state->requests().isEmpty());
        // The address chosen stays chosen for the next sheet of this run.
        ApproveAddress again(DB::instance(), std::make_shared<QList<DayModels>>(), 802);
        QCOMPARE(again.addressTileCount(), 2);
        QVERIFY(constants::allAddress()[1].selected);
    }

    // A tap on a tile redraws the tiles from inside that tap.
    void tilesCanBeTappedWithTheMouse() {
        constants::allAddress() = {AddressModels{55, "a", "x", "r", "", "", "", false}};
        auto days = std::make_shared<QList<DayModels>>(
            QList<DayModels>{{"شنبه", false}, {"یکشنبه", false}});
        auto* sheet = new ApproveAddress(DB::instance(), days, 801);
        customModalBottomSheet(_window.get(), sheet);
        QTRY_VERIFY(sheet->isVisible());
        for (const QString& name : {QStringLiteral("dayTile"), QStringLiteral("addressTile")}) {
            // Looked up afresh for each kind of tile, because a tap rebuilds them and a pointer
            // taken before it may be dead afterwards.
            QWidget* tile = sheet->findChild<QWidget*>(name);
            QVERIFY(tile);
            // A real press and release goes through the tile's own event handling, which calling
            // tapDay() or tapAddress() directly would skip.
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
            QCoreApplication::processEvents();
        }
        QVERIFY(days->at(0).selected);
        QVERIFY(constants::allAddress()[0].selected);
    }

    void approvalSendsFiveMembersAndMovesTheOrder() {
        QVERIFY(PurchaseStore(DB::instance()).insertInvoiceModel(row(801, kWaiting)));
        constants::waitingInvoice() = {row(801, kWaiting)};
        // The server gets an address 56 for this phone, the same id the request will name.
        _state->addresses[_store.phone] = {QJsonObject{{"id", 56}}};
        constants::allAddress() = {AddressModels{56, "a", "x", "r", "", "", "", true}};
        auto days = std::make_shared<QList<DayModels>>(
            QList<DayModels>{{"شنبه 1403/1/4", false}, {"یکشنبه 1403/1/5", false}});
        auto* sheet = new ApproveAddress(DB::instance(), days, 801);
        QVariant result;
        bool closed = false;
        // The callback writes to locals by reference, so the test must wait for closed before it
        // reads the result or returns.
        customModalBottomSheet(_window.get(), sheet, [&](const QVariant& value) {
            result = value;
            closed = true;
        });
        sheet->tapDay(1);
        sheet->confirmButton()->click();
        QTRY_VERIFY(closed);
        const QList<testserver::LoggedRequest> sent = _state->requestsTo("apis/invoices/approve");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].contentType, QByteArray("application/json; charset=UTF-8"));
        // The day goes out as its full text, "یکشنبه 1403/1/5", not as an index, and both ids are
        // sent as strings.
        QCOMPARE(sent[0].body, QStringLiteral(R"({"code":"%1","phone":"%2","invoiceId":"801",)"
                                              R"("addressId":"56","day":"یکشنبه 1403/1/5"})")
                                   .arg(_store.userCode, _store.phone)
                                   .toUtf8());
        // The value handed over on closing tells whoever opened the sheet that the order changed.
        QCOMPARE(result.toMap().value("change").toBool(), true);
        QVERIFY(constants::waitingInvoice().isEmpty());
        // The row is kept and only its situation changes from awaiting to store-approved, while
        // the shared awaiting list drops the order.
        QCOMPARE(PurchaseStore(DB::instance()).getAllInvoiceModels().first().situation,
                 kStoreApproved);
        QCOMPARE(_bars.last(),
                 QStringLiteral("سفارش های شما تایید شد و در انتظار تایید تامین کننده می باشد"));
    }

    void approvalRefusalsAndFailures_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("loggedOut");
        // A proper refusal shows the server's own message. An answer that cannot be read has none
        // to show, so the fixed text about the connection appears instead.
        QTest::newRow("refused") << QByteArray(R"({"check":false,"logout":false,"message":"نه"})")
                                 << "نه" << false;
        QTest::newRow("not JSON")
            << QByteArray("oops")
            << "ارسال تایید ممکن نشد. اتصال به سرور را بررسی کنید و دوباره تلاش کنید." << false;
    }
    void approvalRefusalsAndFailures() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, bar);
        QFETCH(bool, loggedOut);
        QVERIFY(PurchaseStore(DB::instance()).insertInvoiceModel(row(801, kWaiting)));
        constants::waitingInvoice() = {row(801, kWaiting)};
        constants::allAddress() = {AddressModels{56, "a", "x", "r", "", "", "", true}};
        _state->answerNext("apis/invoices/approve", answer);
        // The day is already chosen, as is the address above, so approve() goes straight to the
        // request.
        ApproveAddress sheet(
            DB::instance(), std::make_shared<QList<DayModels>>(QList<DayModels>{{"d", true}}), 801);
        QSignalSpy done(&sheet, &ApproveAddress::finished);
        sheet.approve();
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(_bars.last(), bar);
        // In both cases the stored situation and the shared list stay as they were, and the button
        // works again for another attempt.
        QCOMPARE(PurchaseStore(DB::instance()).getAllInvoiceModels().first().situation, kWaiting);
        QCOMPARE(constants::waitingInvoice().size(), 1);
        QCOMPARE(AccountStore(DB::instance()).getUser().isEmpty(), loggedOut);
        if (!loggedOut) {
            QVERIFY(sheet.confirmButton()->isEnabled());
        }
    }

    // A "logout" answer never reaches the sheet: the HTTP client hands it to the sign-out, and
    // the order keeps its state.
    void approvalLogoutGoesToTheSignOut() {
        QVERIFY(PurchaseStore(DB::instance()).insertInvoiceModel(row(801, kWaiting)));
        constants::waitingInvoice() = {row(801, kWaiting)};
        constants::allAddress() = {AddressModels{56, "a", "x", "r", "", "", "", true}};
        _state->answerNext("apis/invoices/approve", R"({"check":false,"logout":true})");
        int signOuts = 0;
        // The handler is set through the class and not on this test's client, so the previous one
        // is put back below. The lambda also refers to the local signOuts and must not be called
        // after the test ends. It returns true each time, since the counter is raised before the
        // comparison.
        const HttpClient::SessionEndedHandler previous =
            HttpClient::setSessionEndedHandler([&signOuts](QObject*) { return ++signOuts > 0; });
        ApproveAddress sheet(
            DB::instance(), std::make_shared<QList<DayModels>>(QList<DayModels>{{"d", true}}), 801);
        QSignalSpy done(&sheet, &ApproveAddress::finished);
        sheet.approve();
        QTRY_COMPARE(signOuts, 1);
        HttpClient::setSessionEndedHandler(previous);
        // With the answer taken by the handler, the sheet reports neither success nor failure.
        QCOMPARE(done.count(), 0);
        QCOMPARE(PurchaseStore(DB::instance()).getAllInvoiceModels().first().situation, kWaiting);
        QCOMPARE(constants::waitingInvoice().size(), 1);
    }

    void theBottomBarClosesOnItsCross() {
        BottomMessageBar* bar = BottomMessageBar::show(_window.get(), QStringLiteral("پیام"));
        QVERIFY(bar);
        // The window can be asked for its current bar, and must name the very one show() returned.
        QCOMPARE(BottomMessageBar::current(_window.get()), bar);
        QCOMPARE(bar->text(), QStringLiteral("پیام"));
        QVERIFY(bar->geometry().bottom() > _window->height() / 2);
        bar->findChild<QToolButton*>(QStringLiteral("bottomMessageClose"))->click();
        // Closing may take a moment, so the test waits until the window no longer has a current
        // bar.
        QTRY_VERIFY(!BottomMessageBar::current(_window.get()));
    }

    // An order's detail page is as tall as its lines: the summary follows the last line at the
    // body's spacing, whether the order has one line or three, on every state's page.
    void summaryFollowsTheLastLine_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("lines");
        // Two states by two line counts give four rows, each named after its pair, such as
        // "sending, 3 line(s)".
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
        // The answer has to be queued before create(), which starts the request at once.
        _state->answerNext(QStringLiteral("apis/invoice-detail"), detailWithLines(lines));
        std::unique_ptr<OrderDetailPage> page(
            OrderDetailPage::create(DB::instance(), OrderState(state), 801));
        // A window with room to spare: nothing squeezes the body.
        page->resize(1000, 900);
        page->show();
        // Without a window on screen the layout may not have been applied, and the positions read
        // below would mean nothing.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->loadError().isEmpty());
        QCoreApplication::processEvents();

        // Rows are found by object name, so "detailLine" and "detailSummary" are part of what the
        // page must keep. The number of rows is checked first, as an empty list would leave
        // lastBottom at 0.
        const QList<QWidget*> rows = page->findChildren<QWidget*>(QStringLiteral("detailLine"));
        QCOMPARE(rows.size(), lines);
        QWidget* summary = page->findChild<QWidget*>(QStringLiteral("detailSummary"));
        QVERIFY(summary);
        int lastBottom = 0;
        for (QWidget* row : rows) {
            // Positions are mapped into the page, since rows and summary may have different
            // parents. A last row ending at 310 needs a summary starting at 324.
            lastBottom = std::max(lastBottom, row->mapTo(page.get(), QPoint(0, row->height())).y());
        }
        const int summaryTop = summary->mapTo(page.get(), QPoint(0, 0)).y();
        // The body's spacing, and no blank beneath the lines.
        QCOMPARE(summaryTop - lastBottom, 14);
    }

private:
    std::unique_ptr<TestServer> _server;
    // Borrowed from the current server and replaced in each init(); the server's end in cleanup()
    // ends its use.
    HttpState* _state = nullptr;
    StoreFixture _store;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<QWidget> _window;
    QStringList _errors;
    // Its onShown hook is set again in each init() and passes errors on to _errors.
    RecordingMessages _messages;
    QStringList _bars;
    // Raised by the openShell port in place of opening a real shell.
    int _shellOpened = 0;
};

QTEST_MAIN(SupplierOrderScreensTest)
#include "supplier_order_screens_test.moc"
