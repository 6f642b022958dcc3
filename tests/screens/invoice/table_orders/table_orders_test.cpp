/*
 * Drives the table order screens (orders page, new-order sheet with its catalogue pane, and
 * checkout) against a real store in a fresh directory, with no server behind them. A Fixture hands
 * the screens recording ports, so a test acts on a screen, reads the message it put on the bus,
 * and then plays the server's answer itself with emitLocal or a held callback. The store, the
 * signed-in account and the device id are process-wide, so a Fixture must be built before any
 * screen that uses them. Bus events arrive on a later turn of the event loop, which is why the
 * tests read messages through sentNow and wait for effects with QTRY macros.
 */
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <QtTest>

#include "bus/bus_events.h"
#include "components/image_widget.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "models/order_lines.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/add_table_order_catalogue.h"
#include "screens/invoice/printing/print_factor.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "server/http_state.h"
#include "server/test_server.h"
#include "services/server_answer_wait.h"
#include "services/image_fetcher.h"
#include "support/product_builder.h"
#include "support/recording_messages.h"
#include "support/shown_message.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

namespace {

// The account's status picks the mode: with kCafe the new-order sheet asks for the table list and
// needs a table, with kShop it sends no such request and an open order is recognised by its phone
// number.
const QString kCafe = QStringLiteral("کافه");
const QString kShop = QStringLiteral("سوپرمارکت");
// The unit that makes a line a weighed one: it enters an order with 0 and takes fractions, while a
// counted product enters with 1.
const QString kKilo = QStringLiteral("کیلو");

// The cost is half the price in whole numbers, so the cake at 20,000 costs 10,000, which is the
// productionPrice saleMessage expects. Stock is a double because weighed goods keep fractions,
// such as the 3.5 kg of sugar.
StoreProducts product(qint64 id, const QString& name, qint64 price, double stock,
                      const QString& unit = QStringLiteral("عدد"), qint64 off = 0,
                      const QString& category = QString()) {
    return ProductBuilder(id)
        .name(name)
        .count(stock)
        .unit(unit)
        .price(price)
        .off(off)
        .cost(price / 2)
        .code(QStringLiteral("k%1").arg(id))
        .category(category);
}

// One device: a fresh store, its holders on a bus of its own, and ports that record what the
// screens open, post, show and send.
struct Fixture {
    // One sheet a screen asked to open. Nothing is shown and nothing blocks; the test plays the
    // person by calling done with the result the sheet would have closed with. The view is a
    // QPointer, so it turns null if the widget is destroyed first.
    struct Opened {
        QPointer<QWidget> view;
        double share = 0;
        std::function<void(const QVariant&)> done;
    };

    // Must stay above the holders: members are built in order of declaration and destroyed in
    // reverse, and invoices and products take this bus in their constructors.
    SafeBackgroundService bus;
    ConnectingState connection;
    InvoiceState invoices{bus};
    NotifierStoreProducts products{bus};
    RecordingMessages messages;
    QList<ShownMessage> shown;
    // Payloads of the sendMessage event. They are appended when the event loop runs, so read them
    // through sentNow() or lastMessage() to see what was just submitted.
    QList<QVariantMap> sent;
    QList<Opened> opened;
    QList<PrintFactorData> printed;
    // The callback of the last print sheet. Calling it plays the person closing that sheet, which
    // is what lets the checkout finish in saleConfirmation.
    std::function<void()> printClosed;
    QList<FormFields> posts;
    // The completion of the last table-list request, kept until the test decides on the answer. It
    // stays empty when no sheet has posted, as in phone mode, so newOrderChecks tests it before
    // calling it.
    HttpClient::Completion tableAnswer;
    // The subscription that fills sent. It is declared after that list, so it is destroyed before
    // the list its handler appends to.
    BusSubscription listening;
    // Parent of the views the screens open. As the last member it is destroyed first, and takes
    // those views with it while the bus and the holders they point to still exist.
    QWidget window;

    explicit Fixture(const QString& status = kCafe, bool withProducts = true) {
        DB& db = DB::instance();
        // The store is a singleton that may still be open from the test before, so it is closed
        // and reopened on a new directory. That keeps rows from passing between tests, and between
        // the two rounds of registerLeavesProductsAndLinesAlone.
        db.close();
        db.open(testenv::freshDir(QStringLiteral("table_orders")));
        QVERIFY(SettingsStore(db).insertDefaultSettings());
        // These values come back in the expected messages: userCode and userName are the "code"
        // and "phone" of the table request, and deviceCode is the D1 under which the sale is
        // numbered in saleMessage.
        userModel account;
        account.id = 7;
        account.userName = QStringLiteral("09125550000");
        account.userCode = QStringLiteral("secret-code");
        account.status = status;
        account.deviceCode = QStringLiteral("D1");
        constants::setUser(account);
        constants::setDeviceId(QStringLiteral("WIN_me"));
        // The catalogue tests pass false and insert rows of their own, since they count pages and
        // the five products here would shift the offsets.
        if (withProducts) {
            // The expected totals rest on these figures. After its 10 % the coffee costs 13,500,
            // the cake is 20,000, the sugar 1,000 a kilo, the tea 8,000 and the water 2,000.
            // Changing one changes the sums in cards_data and in the message tests.
            QList<StoreProducts> list = {
                product(1, QStringLiteral("قهوه"), 15000, 10, QStringLiteral("عدد"), 10),
                product(2, QStringLiteral("کیک"), 20000, 5),
                product(3, QStringLiteral("شکر"), 1000, 3.5, kKilo),
                product(4, QStringLiteral("چای"), 8000, 9),
                product(5, QStringLiteral("آب"), 2000, 9),
            };
            for (const StoreProducts& p : list) {
                QVERIFY(ProductStore(db).insertProduct(p));
            }
            // The same products go to the store and to the shared holder, because tests check
            // both: a stock or saleCount changed in one alone would otherwise go unseen.
            products.setProducts(list);
        }
        listening =
            bus.on(busevent::sendMessage, [this](const QVariantMap& data) { sent.append(data); });
        window.resize(1200, 800);
        messages.onShown = [this](const ShownMessage& message) { shown.append(message); };
    }

    // The link counts as down until this is called. Tests of a new order, a deletion or a sale
    // that should go out need it first; deleteRefusedWithTheLinkDown leaves it out on purpose.
    void goOnline() { connection.setTextMain(ConnectingState::onlineText()); }

    // The result carries raw pointers to members and lambdas that capture this fixture, so the
    // fixture must outlive every screen built from it. Declaring it first in a test is enough,
    // since locals are destroyed in reverse.
    TableOrderServices services() {
        TableOrderServices s;
        s.bus = &bus;
        s.connection = &connection;
        s.invoices = &invoices;
        s.products = &products;
        s.openSheet = [this](QWidget*, QWidget* view, double share,
                             std::function<void(const QVariant&)> done) {
            // Gives the view an owner: the fixture's window deletes it, so a test need not.
            view->setParent(&window);
            opened.append({view, share, std::move(done)});
        };
        s.openPrintSheet = [this](QWidget*, const PrintFactorData& data,
                                  std::function<void()> closed) {
            // Keeps the callback instead of calling it, so a test can look at the checkout while
            // its print sheet counts as still open.
            printed.append(data);
            printClosed = std::move(closed);
        };
        s.post = [this](const QString& path, const FormFields& fields, QObject*,
                        HttpClient::Completion done) {
            // QCOMPARE returns from this lambda when it fails, so a request to another path fails
            // the test and leaves posts and tableAnswer as they were.
            QCOMPARE(path, QStringLiteral("apis/get-store-table"));
            posts.append(fields);
            tableAnswer = std::move(done);
        };
        return s;
    }

    // An open order as the broadcast handler stores it and the shared list holds it.
    void addOrder(qint64 id, const QString& lines, const QString& table = QStringLiteral("5"),
                  const QString& number = QStringLiteral("09121112222"), bool approved = false) {
        WaitingInvoice order;
        order.id = id;
        // Differs from the customer's number on purpose: registerLeavesProductsAndLinesAlone tells
        // by it which of the two phones the checkout was filled with.
        order.sender = QStringLiteral("09129998888");
        order.number = number;
        order.tableNumber = table;
        order.allOrders = lines;
        order.approved = approved;
        order.turn = 3;
        // Stores the row only; no stock is taken for it. With an order for 2 cakes stored this
        // way, the cake still stands at 5.
        QVERIFY(TableOrderStore(DB::instance()).insertInvoice(order));
        QList<WaitingInvoice> all = invoices.invoices();
        // The page reads the shared list, not the row just inserted, so the order has to be put
        // there as well. Add orders before building the page, or wait for it to follow.
        all.prepend(order);
        invoices.setInvoices(all);
    }

    // What was sent so far (the bus delivers on the event loop).
    QList<QVariantMap>& sentNow() {
        QCoreApplication::processEvents();
        return sent;
    }
    // Gives an empty string when nothing was sent, so a comparison fails with readable text
    // instead of calling last() on an empty list.
    QString lastMessage() {
        const QList<QVariantMap>& all = sentNow();
        return all.isEmpty() ? QString() : all.last().value(QStringLiteral("message")).toString();
    }
};

// Collects the labels at any depth below the widget, whether visible or not. Text on buttons and
// in line edits is not included.
QStringList texts(const QWidget* widget) {
    QStringList all;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            all << label->text();
        }
    }
    return all;
}

// Compares whole labels, not parts of them. That is what lets cards_data demand "۸.۵ عدد کالا" and
// at the same time rule out "۸ عدد کالا".
bool shows(const QWidget* widget, const QString& text) {
    return texts(widget).contains(text);
}

// Reads the stored count, not the shared holder's. The product must exist, because the result is
// dereferenced unchecked.
double stockOf(qint64 productId) {
    return ProductStore(DB::instance()).getProductById(productId)->count;
}

// Two of each product but half a kilo of sugar, 8.5 in all. The total is 27,000 for coffee, 40,000
// for cake, 500 for sugar, 16,000 for tea and 4,000 for water: the 87,500 in cards_data.
QString fiveLines() {
    QList<orderlines::NewLine> lines;
    for (qint64 id = 1; id <= 5; ++id) {
        lines.append({id, id == 3 ? 0.5 : 2.0, 0});
    }
    return orderlines::newOrderLinesText(lines);
}

}  // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data fills the rows that
// its namesake reads with QFETCH. The tests that build no Fixture (priceText, tileRules,
// normalizesPhones) call static helpers and touch no store.
class TableOrdersTest : public QObject {
    Q_OBJECT
private slots:
    // ---------------------------------------------------------------- the orders page

    void emptyPage() {
        Fixture f;
        TablesOrder page(DB::instance(), f.services());
        QVERIFY(shows(&page, QStringLiteral("هیچ سفارش فعالی ثبت نشده است")));
        QVERIFY(shows(&page, QStringLiteral("۰ سفارش فعال")));
        // The three counters of the page. The header "۰ سفارش فعال" is not among them, as the
        // count is of labels that read exactly "۰".
        QCOMPARE(texts(&page).count(QStringLiteral("۰")), 3);
        QVERIFY(page.cards().isEmpty());
    }

    // "shown" lists labels the card must have word for word. "notShown" lists labels that a
    // fraction cut to a whole number, or the other mode, would give, such as "۰ کیلو" for half a
    // kilo.
    void cards_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");
        // Half a kilo of sugar shows as the counter shows it; the coffee's 10 % is off the total.
        QTest::newRow("table mode, five lines")
            << kCafe << fiveLines()
            << QStringList{"میز شماره: ۵", "سفارش شماره #۱۲", "+ ۲ مورد دیگر",      "۲ عدد",
                           "۵۰۰ گرم",      "۸.۵ عدد کالا",    "مجموع: ۸۷,۵۰۰ تومان"}
            << QStringList{"سفارش مشتری", "۰ کیلو", "۸ عدد کالا"};
        // Below one kilo a weight is written in grams, from one kilo on in kilos. The weights add
        // up to 0.375 + 1.25 = 1.625, which at 1,000 a kilo makes 1,625.
        QTest::newRow("weighed lines from a gram to kilos")
            << kCafe << orderlines::newOrderLinesText({{3, 0.375, 0}, {3, 1.25, 0}})
            << QStringList{"۳۷۵ گرم", "۱.۲۵ کیلو", "۱.۶۲۵ عدد کالا", "مجموع: ۱,۶۲۵ تومان"}
            << QStringList{"۰ کیلو", "۱ کیلو"};
        // The same stored order carries table 5, yet in phone mode the card shows the customer's
        // phone and no table number.
        QTest::newRow("phone mode")
            << kShop << orderlines::newOrderLinesText({{2, 1.0, 0}})
            << QStringList{"سفارش مشتری", "تلفن: ۰۹۱۲۱۱۱۲۲۲۲", "۱ عدد کالا", "مجموع: ۲۰,۰۰۰ تومان"}
            << QStringList{"میز شماره: ۵"};
        // Lines stored as a list are read like those stored as an object with numbered keys. One
        // coffee at 13,500 and two cakes at 40,000 make 53,500, and two lines are few enough to
        // need no "more items" label.
        QTest::newRow("a JSON list")
            << kCafe << R"([{"productId":1,"count":1},{"productId":2,"count":2}])"
            << QStringList{"قهوه", "کیک", "۳ عدد کالا", "مجموع: ۵۳,۵۰۰ تومان"}
            << QStringList{"+ ۱ مورد دیگر"};
        // The keys have no quotes, so this is not strict JSON, and it still has to be read: two
        // cakes make 40,000.
        QTest::newRow("relaxed text")
            << kCafe << "{0: {productId: 2, count: 2}}"
            << QStringList{"کیک", "۲ عدد کالا", "مجموع: ۴۰,۰۰۰ تومان"} << QStringList{};
        // Text that cannot be read gives a card with no lines and a total of 0, not a missing
        // card, so the order can still be reached.
        QTest::newRow("unreadable lines")
            << kCafe << "{{{" << QStringList{"۰ عدد کالا", "مجموع: ۰ تومان"} << QStringList{"قهوه"};
        // Product 99 is not in the store. Neither its 4 pieces nor a price for it may enter the
        // figures, which leaves one tea at 8,000.
        QTest::newRow("a deleted product is left out")
            << kCafe << R"({"0":{"productId":99,"count":4},"1":{"productId":4,"count":1}})"
            << QStringList{"چای", "۱ عدد کالا", "مجموع: ۸,۰۰۰ تومان"} << QStringList{};
    }
    void cards() {
        QFETCH(QString, status);
        QFETCH(QString, lines);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, notShown);
        Fixture f(status);
        // The order has to be in the list before the page is built, because the cards are checked
        // at once, without waiting for the event loop.
        f.addOrder(12, lines);
        TablesOrder page(DB::instance(), f.services());
        QCOMPARE(page.cards().size(), 1);
        QWidget* card = page.cardOf(12);
        for (const QString& text : shown) {
            // A failure prints all the labels of the card, so the wrong text can be read from the
            // log.
            QVERIFY2(shows(card, text), qPrintable(text + " | " + texts(card).join(" | ")));
        }
        for (const QString& text : notShown) {
            QVERIFY2(!shows(card, text), qPrintable(text));
        }
        // Whatever the lines, the card's buttons work.
        QVERIFY(card->findChild<QPushButton*>(QStringLiteral("mainButton")));
        // Also run for the rows with unreadable lines and with a deleted product: the checkout
        // opens for those too.
        page.registerOrder(12);
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(qobject_cast<WaitingInvoicePayment*>(f.opened.first().view));
    }

    // The card's total is the one the checkout settles the order for, line discounts and
    // weighed lines included.
    void cardTotalIsTheCheckouts_data() {
        QTest::addColumn<QString>("lines");
        QTest::newRow("discount and half a kilo") << fiveLines();
        // A weight that does not divide evenly: 0.333 kg at 1,000 is 333. Card and checkout have
        // to treat the fraction alike or the totals part.
        QTest::newRow("a third of a kilo") << orderlines::newOrderLinesText({{3, 0.333, 0}});
        // The same discounted product on two lines: 0.5 and 1.5 coffees at 13,500 come to 6,750
        // and 20,250, together 27,000.
        QTest::newRow("discounted halves")
            << orderlines::newOrderLinesText({{1, 0.5, 0}, {1, 1.5, 0}});
    }
    void cardTotalIsTheCheckouts() {
        QFETCH(QString, lines);
        Fixture f;
        f.addOrder(12, lines);
        TablesOrder page(DB::instance(), f.services());
        page.registerOrder(12);
        QCOMPARE(f.opened.size(), 1);
        auto* checkout = qobject_cast<WaitingInvoicePayment*>(f.opened.first().view);
        QVERIFY(checkout);
        QTRY_VERIFY(!checkout->cart().lines().isEmpty());  // its lines come in the next turn
        // The expected label is built from the checkout's own sum and not from a fixed figure, so
        // the test holds the two screens to each other even when the pricing rules change.
        const QString total = QStringLiteral("مجموع: ") +
                              TablesOrder::_formatPrice(checkout->cart().sumPrice()) +
                              QStringLiteral(" تومان");
        QVERIFY2(shows(page.cardOf(12), total),
                 qPrintable(total + " | " + texts(page.cardOf(12)).join(" | ")));
    }

    void countersFollowTheList() {
        Fixture f;
        f.addOrder(12, fiveLines());
        // Already approved and without a phone, so its card must say it is ready for the invoice
        // and offer no approve button, in contrast to order 12.
        f.addOrder(13, fiveLines(), QStringLiteral("6"), QString(), true);
        TablesOrder page(DB::instance(), f.services());
        QVERIFY(shows(&page, QStringLiteral("۲ سفارش فعال")));
        QVERIFY(shows(page.cardOf(13), QStringLiteral("آماده ثبت فاکتور")));
        QVERIFY(shows(page.cardOf(12), QStringLiteral("در انتظار تایید")));
        QVERIFY(page.cardOf(12)->findChild<QPushButton*>(QStringLiteral("approveButton")));
        QVERIFY(!page.cardOf(13)->findChild<QPushButton*>(QStringLiteral("approveButton")));
        // Plays the server's removal broadcast. The page is never told directly: the shared list
        // drops the order and the page follows it, hence the wait below.
        f.bus.emitLocal(busevent::removeInvoice, {{"invoiceId", 13}, {"decreaseCount", true}});
        QTRY_VERIFY(shows(&page, QStringLiteral("۱ سفارش فعال")));
        QCOMPARE(page.cards().size(), 1);
    }

    // Checks the grouping at its edges: 999 has no separator, 1000 is the first to get one, and
    // 1234567 gets two. The digits come out Persian.
    void priceText_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << qint64(999) << "۹۹۹";
        QTest::newRow("1000") << qint64(1000) << "۱,۰۰۰";
        QTest::newRow("0") << qint64(0) << "۰";
        QTest::newRow("1234567") << qint64(1234567) << "۱,۲۳۴,۵۶۷";
    }
    void priceText() {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(TablesOrder::_formatPrice(amount), text);
    }

    void approveStoresTheLinesThenSends() {
        Fixture f;
        // Both marks are set to 1 here so that the zeros checked after the approval prove they
        // were cleared.
        f.addOrder(12, "{0: {productId: 2, count: 1, isNew: 1, addedCount: 1}}");
        TablesOrder page(DB::instance(), f.services());
        // Asking only opens the confirmation sheet. Nothing is stored or sent until its
        // done(true), which stands for the person's yes.
        page.askApprove(12);
        QCOMPARE(f.opened.size(), 1);
        f.opened.first().done(true);
        QCOMPARE(
            f.lastMessage(),
            QStringLiteral("{\"type\":\"approveOrder\",\"tableNumber\":\"5\",\"invoiceId\":12}"));
        // An approval's payload holds the message alone, unlike a new order's, which also carries
        // the deviceId beside the message.
        QCOMPARE(f.sentNow().last().keys(), QStringList{"message"});
        // The approval is stored on this device straight away, without waiting for an echo; a
        // deletion does wait for one.
        const WaitingInvoice stored = *TableOrderStore(DB::instance()).getInvoiceById(12);
        QVERIFY(stored.approved);
        const QVariantMap line =
            orderlines::orderedLines(orderlines::parseAllOrders(stored.allOrders)).first();
        QCOMPARE(line.value("isNew").toInt(), 0);
        QCOMPARE(line.value("addedCount").toInt(), 0);
        QTRY_VERIFY(shows(page.cardOf(12), QStringLiteral("آماده ثبت فاکتور")));
    }

    void approveOfUnreadableLinesSendsNothing() {
        Fixture f;
        f.addOrder(12, "{{{");
        TablesOrder page(DB::instance(), f.services());
        // approveNow skips the confirmation sheet. With lines it cannot read it returns false
        // before storing or sending, so the order stays unapproved.
        QVERIFY(!page.approveNow(12));
        QVERIFY(f.sentNow().isEmpty());
        QVERIFY(!TableOrderStore(DB::instance()).getInvoiceById(12)->approved);
    }

    // The row and its stock go with the server's echo only: the card shows its ring till then.
    void deleteWaitsForTheEcho() {
        Fixture f;
        // A deletion is sent only over an open link, so without this the test would end in the
        // refusal that deleteRefusedWithTheLinkDown covers.
        f.goOnline();
        f.addOrder(12, fiveLines());
        TablesOrder page(DB::instance(), f.services());
        page.askDelete(12);
        f.opened.first().done(true);
        QCOMPARE(
            f.lastMessage(),
            QStringLiteral("{\"type\":\"deleteOrder\",\"tableNumber\":\"5\",\"invoiceId\":12}"));
        // The card is looked up again on every try instead of being kept in a pointer, so the
        // check holds even if the page replaces the card while it updates.
        QTRY_VERIFY(page.cardOf(12) && page.cardOf(12)
                                           ->findChild<QPushButton*>(QStringLiteral("deleteButton"))
                                           ->property("deleteSent")
                                           .toBool());
        // The message has gone out, but the row is still stored and the cake still has its 5.
        // Removing either here would leave this device wrong if the server refused.
        QVERIFY(TableOrderStore(DB::instance()).getInvoiceById(12));
        QCOMPARE(stockOf(2), 5.0);
        // Plays the server's echo of the deletion; only now may the card go.
        f.bus.emitLocal(busevent::removeInvoice, {{"invoiceId", 12}, {"decreaseCount", false}});
        QTRY_VERIFY(page.cards().isEmpty());
    }

    // With the link down the deletion would be lost: refused at once, nothing sent, the card
    // ready to be deleted again.
    void deleteRefusedWithTheLinkDown() {
        Fixture f;
        f.addOrder(12, fiveLines());
        TablesOrder page(DB::instance(), f.services());
        page.askDelete(12);
        f.opened.first().done(true);
        QVERIFY(f.sent.isEmpty());
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text, ServerAnswerWait::linkDownText());
        QVERIFY(page.cardOf(12));
        // The "deleteSent" property must stay unset after a refusal, since it marks a card that is
        // waiting for an echo, and none will come.
        QVERIFY(!page.cardOf(12)
                     ->findChild<QPushButton*>(QStringLiteral("deleteButton"))
                     ->property("deleteSent")
                     .toBool());
        QVERIFY(TableOrderStore(DB::instance()).getInvoiceById(12));
    }

    // The checkout gets the order's lines; the reserved quantities are not written into any
    // product, and an edit's lines are left to the broadcast that stores them.
    void registerLeavesProductsAndLinesAlone() {
        // Both states are run because approval changes which phone the checkout starts with. The
        // fixture is built inside the loop, so the second round starts from a fresh store.
        for (const bool approved : {false, true}) {
            Fixture f;
            f.addOrder(12, fiveLines(), QStringLiteral("5"), QStringLiteral("09121112222"),
                       approved);
            TablesOrder page(DB::instance(), f.services());
            page.registerOrder(12);
            auto* checkout = qobject_cast<WaitingInvoicePayment*>(f.opened.first().view);
            QVERIFY(checkout);
            // An approved order fills in the sender's phone, one not yet approved the order's own
            // number.
            QCOMPARE(checkout->customerField()->text(),
                     approved ? QStringLiteral("09129998888") : QStringLiteral("09121112222"));
            // The order holds 2 cakes, yet saleCount stays 0 in the store and in the shared
            // holder: the checkout keeps its quantities in its own cart.
            QCOMPARE(ProductStore(DB::instance()).getProductById(2)->saleCount, 0.0);
            QCOMPARE(f.products.findProduct(2)->saleCount, 0.0);
            // The sheet closes as if an edit had been made and hands back foreign text. The page
            // must not write it to the row; the broadcast is what stores an edit.
            f.opened.first().done(QVariantMap{{"edited", true}, {"orders", "other text"}});
            QCOMPARE(TableOrderStore(DB::instance()).getInvoiceById(12)->allOrders, fiveLines());
        }
    }

    void theListFollowsAStoredEdit() {
        Fixture f;
        f.addOrder(12, fiveLines());
        // The broadcast brings the lines as a map, and the list must hold them as text again. The
        // keys come out sorted, so "count" stands before "productId" in the expected string
        // although the map was written the other way round.
        f.bus.emitLocal(
            busevent::approveEditInvoiceOrder,
            {{"invoiceId", 12},
             {"orders", QVariantMap{{"0", QVariantMap{{"productId", 2}, {"count", 4}}}}}});
        QTRY_COMPARE(f.invoices.invoices().first().allOrders,
                     QStringLiteral("{\"0\":{\"count\":4,\"productId\":2}}"));
    }

    // ---------------------------------------------------------------- the new-order sheet

    void newOrderMessage() {
        Fixture f;
        f.goOnline();  // a new order goes only over an open link
        AddStoreNewInvoice sheet(DB::instance(), f.services());
        QVERIFY(sheet.isTableService());
        // The request goes out from the sheet's constructor, so the completion is already there to
        // be answered on the next lines.
        QCOMPARE(f.posts.size(), 1);
        QCOMPARE(f.posts.first(), (FormFields{{"code", "secret-code"}, {"phone", "09125550000"}}));
        // Table codes arrive as strings. The table must be in this answer before selectTable is
        // called, as on the real screen.
        f.tableAnswer(HttpAnswer{true,
                                 QJsonObject{{"check", true},
                                             {"logout", false},
                                             {"allTable", QJsonArray{QJsonObject{{"code", "4"}},
                                                                     QJsonObject{{"code", "5"}}}}},
                                 200,
                                 true,
                                 {}});
        QCOMPARE(sheet.tables().size(), 2);
        sheet.selectTable("5");
        // A counted product enters with 1, and the plus(0) further down makes it the 2.0 of the
        // expected message.
        sheet._toggleSelection(2);
        sheet._toggleSelection(3);  // weighed: enters with 0 kg
        QCOMPARE(sheet.cart().lines().at(1).quantityText, QStringLiteral("0.0"));
        // Twenty nines into the weight are refused where they are typed: the line keeps 0 kg
        // (never 1e+20 kg and a stock of -1e+20).
        QLineEdit* weight = nullptr;
        // Both lines have a field with this object name. The weighed one is recognised by its
        // "0.0", so the search has to run before anything is typed into it.
        for (QLineEdit* field : sheet.findChildren<QLineEdit*>(QStringLiteral("lineQuantity"))) {
            if (field->text() == QLatin1String("0.0")) {
                weight = field;
            }
        }
        QVERIFY(weight);
        weight->selectAll();
        // insert() puts in the whole text at once, as a paste does, in place of the selection.
        weight->insert(QStringLiteral("99999999999999999999"));
        QCOMPARE(weight->text(), QStringLiteral("0.0"));
        QCOMPARE(sheet.cart().lines().at(1).pSaleCount, 0.0);
        // The refused paste holds the order until the weight is typed again.
        weight->setFocus();
        // Selecting first makes the keys replace the "0.0"; without it they would be added to it.
        weight->selectAll();
        QTest::keyClicks(weight, QStringLiteral("0.5"));
        sheet.plus(0);
        sheet.submit();
        // The lines are an object keyed by position, counts are written with a decimal point, and
        // a new line's addCount equals its count. The phone is empty because table mode does not
        // need one. The text is compared whole, so the order of the keys matters too.
        QCOMPARE(f.lastMessage(),
                 QStringLiteral(
                     "{\"type\":\"addNewWaitingInvoice\",\"allOrders\":{\"0\":{\"productId\":2,"
                     "\"count\":2.0,\"addCount\":2.0,\"activePastPrice\":0,\"addedCount\":0,"
                     "\"isNew\":1},\"1\":{\"productId\":3,\"count\":0.5,\"addCount\":0.5,"
                     "\"activePastPrice\":0,\"addedCount\":0,\"isNew\":1}},\"number\":\"\","
                     "\"deviceId\":\"WIN_me\",\"tableName\":\"5\"}"));
        QCOMPARE(f.sentNow().last().value("deviceId").toString(), QStringLiteral("WIN_me"));
        // The sheet keeps waiting for the server's echo, and while it does, submit() sends
        // nothing; the second call below relies on that.
        QVERIFY(sheet.isLoading());
        // A second tap while waiting sends nothing more.
        sheet.submit();
        QCOMPARE(f.sentNow().size(), 1);
    }

    // An empty "error" means the order must go out. The other rows break one rule each, so the
    // message names the rule that was checked.
    void newOrderChecks_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<qint64>>("picked");
        QTest::addColumn<QString>("error");
        const QList<qint64> one{2};
        QTest::newRow("no lines") << kCafe << ""
                                  << "5" << QList<qint64>{} << "محصولی در سبد فروش ثبت نشده است";
        // A weighed product is picked and its weight never typed, so the line still has the 0 it
        // entered with and must not be sent.
        QTest::newRow("a weighed line at 0 kg")
            << kCafe << ""
            << "5" << QList<qint64>{3} << "محصولات وارد شده باید حداقل یک عدد باشد";
        // Ten and twelve digits stand on either side of the 11 required. The phone is optional in
        // table mode, but once given it has to be whole.
        QTest::newRow("a phone of 10") << kCafe << "0912111222"
                                       << "5" << one << "شماره تلفن باید 11 رقم باشد";
        QTest::newRow("a phone of 12") << kCafe << "091211122223"
                                       << "5" << one << "شماره تلفن باید 11 رقم باشد";
        QTest::newRow("no table chosen") << kCafe << ""
                                         << "" << one << "شماره میز را وارد کنید";
        // Table 7 is taken by order 40, which the test adds before the sheet is built.
        QTest::newRow("a table with an open order")
            << kCafe << ""
            << "7" << one << "برای میز شماره 7 یک سفارش باز وجود دارد.";
        // In phone mode there is no table to go by, so order 40 is found by the customer's number.
        QTest::newRow("a customer with an open order")
            << kShop << "09123334444"
            << "" << one << "برای این مشتری یک سفارش باز وجود دارد.";
        // The same phone as order 40 but another table: in table mode only the table may hold one
        // open order, so this one goes out.
        QTest::newRow("table mode takes a phone with an open order") << kCafe << "09123334444"
                                                                     << "5" << one << "";
        // Phone mode accepts an order with no phone at all; the length is checked for a number
        // that was given.
        QTest::newRow("phone mode without a phone") << kShop << ""
                                                    << "" << one << "";
    }
    void newOrderChecks() {
        QFETCH(QString, status);
        QFETCH(QString, phone);
        QFETCH(QString, table);
        QFETCH(QList<qint64>, picked);
        QFETCH(QString, error);
        Fixture f(status);
        f.goOnline();  // a new order goes only over an open link
        f.addOrder(40, "{}", QStringLiteral("7"), QStringLiteral("09123334444"));
        AddStoreNewInvoice sheet(DB::instance(), f.services());
        // In phone mode the sheet made no request and there is nothing to answer.
        if (f.tableAnswer) {
            f.tableAnswer(HttpAnswer{
                true,
                QJsonObject{{"check", true},
                            {"logout", false},
                            {"allTable",
                             QJsonArray{QJsonObject{{"code", "5"}}, QJsonObject{{"code", "7"}}}}},
                200,
                true,
                {}});
        }
        if (!table.isEmpty()) {
            sheet.selectTable(table);
        }
        for (const qint64 id : picked) {
            sheet._toggleSelection(id);
        }
        sheet.phoneField()->setText(phone);
        sheet.submit();
        if (error.isEmpty()) {
            QVERIFY(f.shown.isEmpty());
            QCOMPARE(f.sentNow().size(), 1);
        } else {
            // Compares the whole list, so a second message after the first refusal would fail the
            // test as well.
            QCOMPARE(f.shown, (QList<ShownMessage>{{"error", error, 4}}));
            QVERIFY(f.sentNow().isEmpty());
            // A refused order must leave the sheet ready; if it stayed loading, submit() would
            // send nothing after the correction.
            QVERIFY(!sheet.isLoading());
        }
    }

    // Only the echo of this sheet's order closes it; another order's, or an edit, does not.
    void newOrderClosesOnItsOwnEcho() {
        Fixture f(kShop);
        f.goOnline();  // a new order goes only over an open link
        AddStoreNewInvoice sheet(DB::instance(), f.services());
        QSignalSpy finished(&sheet, &AddStoreNewInvoice::finished);
        sheet._toggleSelection(2);
        sheet.phoneField()->setText(QStringLiteral("09121234567"));
        sheet.submit();
        // An edit's broadcast while the sheet waits for its own order. It must be passed over even
        // though it reports a success.
        f.bus.emitLocal(busevent::approveEditInvoiceOrder,
                        {{"invoiceId", 9}, {"orders", QVariantMap{}}});
        // Another device's new order. Neither echo's id is known to the sheet beforehand, and both
        // have table "0", so the phone number is what tells this one from the sheet's own.
        f.bus.emitLocal(busevent::approveAddNewWaitingInvoice,
                        {{"invoiceId", 1001}, {"tableNumber", "0"}, {"number", "09120000000"}});
        f.bus.emitLocal(busevent::approveAddNewWaitingInvoice,
                        {{"invoiceId", 1002}, {"tableNumber", "0"}, {"number", "09121234567"}});
        QTRY_COMPARE(finished.size(), 1);
        // The sheet finishes with an invalid QVariant: a new order has no result to hand to its
        // opener.
        QVERIFY(!finished.first().first().isValid());
        QVERIFY(!sheet.isLoading());
    }

    void newOrderLineControls() {
        Fixture f(kShop);
        AddStoreNewInvoice sheet(DB::instance(), f.services());
        sheet._toggleSelection(1);  // 15,000 at 10 %
        // Three coffees at 15,000 less 10 % are 3 × 13,500 = 40,500. The sheet's sum label uses
        // Latin digits, unlike the cards.
        sheet.typed(0, QStringLiteral("3"));
        QCOMPARE(sheet.cart().sumPrice(), 40500.0);
        QVERIFY(sheet.findChild<QLabel*>(QStringLiteral("sumPrice"))->text() ==
                QStringLiteral("40,500 تومان"));
        // Letters are refused: the line keeps its 3, never counted as 1.
        sheet.typed(0, QStringLiteral("abc"));
        QCOMPARE(sheet.cart().lines().first().pSaleCount, 3.0);
        QVERIFY(sheet.catalogue()->tileMarked(1));
        // Deleting a line has to undo the selection too. If the product stayed selected, its tile
        // would stay marked and the next tap would take it off instead of adding it.
        sheet.deleteLine(0);
        QVERIFY(sheet.cart().lines().isEmpty());
        QVERIFY(!sheet.selectedProductIds().contains(1));
        QVERIFY(!sheet.catalogue()->tileMarked(1));
        QCOMPARE(stockOf(1), 10.0);  // nothing is written by the sheet
    }

    void tableListAnswers_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("tables");
        QTest::addColumn<QString>("error");
        // A "logout" answer never reaches the sheet: the HTTP client signs out itself.
        QTest::newRow("refused") << QJsonObject{{"check", false},
                                                {"logout", false},
                                                {"message", "x"}}
                                 << 0 << "خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید. x";
        // "true" as text is not a boolean, so the answer counts neither as a list nor as a
        // refusal: no tables and no message.
        QTest::newRow("not booleans") << QJsonObject{{"check", "true"}} << 0 << "";
    }
    void tableListAnswers() {
        QFETCH(QJsonObject, answer);
        QFETCH(int, tables);
        QFETCH(QString, error);
        Fixture f;
        AddStoreNewInvoice sheet(DB::instance(), f.services());
        // The HTTP side succeeds with 200 in every row; what is tested is how the sheet reads the
        // body.
        f.tableAnswer(HttpAnswer{true, answer, 200, true, {}});
        QCOMPARE(sheet.tables().size(), tables);
        QCOMPARE(f.shown.isEmpty() ? QString() : f.shown.first().text, error);
    }

    void noTableRequestOutsideTableMode() {
        Fixture f(kShop);
        AddStoreNewInvoice sheet(DB::instance(), f.services());
        // The request is made in table mode alone, so nothing is posted here and no table chips
        // are built.
        QVERIFY(f.posts.isEmpty());
        QVERIFY(!sheet.findChild<QToolButton*>(QStringLiteral("tableChip")));
    }

    // ---------------------------------------------------------------- the catalogue pane

    void cataloguePages_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("offsets");
        // The offsets expected before each further load, in pages of 20. With 45 products the last
        // page brings 5; with exactly 40 the second page is full, so one more load has to come
        // back empty before the pane knows the list has ended.
        QTest::newRow("45 products") << 45 << QList<int>{20, 40, 45};
        QTest::newRow("exactly 40") << 40 << QList<int>{20, 40, 40};
    }
    void cataloguePages() {
        QFETCH(int, count);
        QFETCH(QList<int>, offsets);
        Fixture f(kCafe, false);
        for (int id = 1; id <= count; ++id) {
            // Odd ids go to the first category and even ids to the second, which makes the content
            // of a filtered page predictable.
            QVERIFY(ProductStore(DB::instance())
                        .insertProduct(product(
                            id, QStringLiteral("p%1").arg(id), 100, 1, QStringLiteral("عدد"), 0,
                            id % 2 ? QStringLiteral("نوشیدنی") : QStringLiteral("کیک"))));
        }
        OrderCataloguePane pane(DB::instance(), [](qint64) { return false; });
        // The loading steps are called by hand, so the state can be checked after each without
        // waiting for the event loop.
        pane._loadCategories();
        QCOMPARE(pane.categories(), (QStringList{"نوشیدنی", "کیک"}));
        pane._loadProducts();
        QCOMPARE(pane.catalogProducts().first().id, qint64(count));  // newest first
        for (const int offset : offsets) {
            QCOMPARE(pane.productOffset(), offset);
            pane._loadMore();
        }
        // The last load in the loop started at the end of the list. It must have added nothing and
        // switched off both the flag and the cell that asks for more.
        QVERIFY(!pane.hasMoreProducts());
        QVERIFY(!pane.showsMoreCell());
        // Choosing a category starts again from the first page. The even ids leave 22 of 45 or 20
        // of 40, so that page is full in both rows and the offset is 20.
        pane._onCategorySelected(QStringLiteral("کیک"));
        QCOMPARE(pane.productOffset(), 20);
        QCOMPARE(pane.catalogProducts().first().category, QStringLiteral("کیک"));
        // No category means all products again, once more from the first page and not from where
        // the list stood before the filter.
        pane._onCategorySelected(std::nullopt);
        QCOMPARE(pane.productOffset(), 20);
        QCOMPARE(pane.catalogProducts().first().id, qint64(count));
    }

    void tileRules() {
        // A name of 20 characters is kept whole; at 21 it is cut to 20 and the dots are added, so
        // the result may be 23 long.
        QCOMPARE(OrderCataloguePane::tileName(QString(20, u'ب')), QString(20, u'ب'));
        QCOMPARE(OrderCataloguePane::tileName(QString(21, u'ب')),
                 QString(20, u'ب') + QStringLiteral("..."));
        // The address of the picture folder without a file name stands for no picture, just as an
        // empty address does. The base is static, so it stays set for the tests that follow.
        ImageWidget::setImageHostBase(QStringLiteral("http://img.test"));
        QVERIFY(!OrderCataloguePane::hasPicture(
            QStringLiteral("http://img.test/media/main_product_images/")));
        QVERIFY(!OrderCataloguePane::hasPicture(QString()));
        QVERIFY(OrderCataloguePane::hasPicture(
            QStringLiteral("http://img.test/media/main_product_images/a.jpg")));
    }

    // A picture the image host no longer has (404, 410) is cleared from its product, not asked
    // for again; a passing failure of the host (500, 503) forgets nothing.
    void pictureForgottenOnlyWhenMissing_data() {
        QTest::addColumn<int>("hostStatus");  // 0: the host has no such file and says 404
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("404") << 0 << true;
        QTest::newRow("410") << 410 << true;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("503") << 503 << false;
    }
    void pictureForgottenOnlyWhenMissing() {
        QFETCH(int, hostStatus);
        QFETCH(bool, forgotten);
        Fixture f(kCafe, false);
        TestServer host;
        QVERIFY(host.start());
        // 0 leaves the test server to its normal answer, which is 404 for a file it does not have;
        // another value is sent as the status for pictures.
        testserver::HttpState::of(host).mediaFailureStatus = hostStatus;
        const QString picture =
            host.baseAddress() + QStringLiteral("media/main_product_images/gone.jpg");
        StoreProducts p = product(1, QStringLiteral("قهوه"), 100, 1);
        p.image = picture;
        QVERIFY(ProductStore(DB::instance()).insertProduct(p));
        OrderCataloguePane pane(DB::instance(), [](qint64) { return false; });
        pane._loadProducts();
        // A cleared picture can be waited for, but one that is kept cannot, so the other rows go
        // on to wait for a later fetch to end before they look.
        if (forgotten) {
            QTRY_VERIFY_WITH_TIMEOUT(
                ProductStore(DB::instance()).getProductById(1)->image.isEmpty(), 10000);
            return;
        }
        // A fetch of the same address asked after the pane's ends after the pane's answer.
        bool answered = false;
        ImageFetcher::instance().fetch({picture}, &pane,
                                       [&answered](const FetchedImage&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(ProductStore(DB::instance()).getProductById(1)->image, picture);
    }

    // ---------------------------------------------------------------- the checkout

    void normalizesPhones_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("phone");
        // The country code gives way to a leading 0, blanks are dropped and Persian digits become
        // Latin ones.
        QTest::newRow("+98 and Persian digits") << "+98 ۹۱۲ ۳۴۵ ۶۷۸۹"
                                                << "09123456789";
        QTest::newRow("0098") << "0098 912 345 6789"
                              << "09123456789";
        QTest::newRow("ten digits from 9") << "9123456789"
                                           << "09123456789";
        QTest::newRow("Arabic-Indic") << "٠٩١٢٣٤٥٦٧٨٩"
                                      << "09123456789";
        // Too short to be completed, so it is left as typed. submitChecks relies on such a number
        // still being there to be refused.
        QTest::newRow("five digits stay") << "12345"
                                          << "12345";
    }
    void normalizesPhones() {
        QFETCH(QString, typed);
        QFETCH(QString, phone);
        QCOMPARE(WaitingInvoicePayment::normalizePhone(typed), phone);
    }

    void saleMessage() {
        Fixture f;
        f.goOnline();
        // The last sale of device D1 has seqId 7, so the sale sent below must carry newSeqId 8.
        StoreMainInvoice earlier;
        earlier.id = 500;
        earlier.seqId = 7;
        earlier.deviceCode = QStringLiteral("D1");
        earlier.date = QStringLiteral("2025-01-01");
        earlier.time = QStringLiteral("10:00");
        earlier.allOrders = QStringLiteral("[]");
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(earlier));
        // The "0" stands for an order without a phone: customerAndAddressAtStart shows that it
        // leaves the customer field empty. The 12 is the order's id and comes back as
        // waitingInvoiceId.
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{2, 2.0, 0}})), "0", "", true,
            12, f.services());
        // Loads the lines at once. On the page they come in a later turn of the event loop, which
        // cardTotalIsTheCheckouts has to wait for.
        checkout._loadInitialOrders();
        checkout.customerField()->setText(QStringLiteral("+98 ۹۱۲ ۳۴۵ ۶۷۸۹"));
        checkout.offField()->setText("5000");
        // Cash typed, then credit switched off again: a cash sale owes no debt.
        checkout.creditSwitch()->setChecked(true);
        // The 1000 stands in the field and in the cart when credit is switched off, so a debt left
        // behind by either would show in the message as something other than 0.
        checkout.cashField()->setText("1000");
        checkout.cart().setCashText("1000");
        checkout.creditSwitch()->setChecked(false);
        // The switch explains itself as information, not as a failed operation.
        QCOMPARE(f.shown.last(),
                 (ShownMessage{"info",
                               QStringLiteral("در این حالت هزینه فاکتور به صورت نقدی توسط خریدار "
                                              "پرداخت می گردد"),
                               3}));
        // The sale's moment goes with it, as the counter sends its own.
        FakeClock clock{QDateTime(QDate(2025, 3, 7), QTime(14, 21, 11))};
        DB::instance().setClock(&clock);
        checkout.finalSubmit();
        // The store outlives this local clock and keeps only a pointer to it, so the pointer must
        // be taken back before the test ends.
        DB::instance().setClock(nullptr);
        QCOMPARE(
            f.lastMessage(),
            QStringLiteral(
                "{\"user\":\"09123456789\",\"activeSMS\":true,\"allOrders\":[{\"count\":2.0,\"name\":\"کیک\",\"productId\":2,\"basePrice\":20000,\"off\":0,\"productionPrice\":10000}],\"off\":5000,\"debt\":0,\"hasDept\":false,\"clubOff\":0,\"deviceId\":\"WIN_me\",\"deviceCode\":\"D1\",\"newSeqId\":8,\"waitingInvoiceId\":12,\"date\":\"2025-03-07\",\"time\":\"14:21:11\",\"type\":\"addOrderToInvoices\"}"));
        QVERIFY(checkout.isSubmitting());
        checkout.finalSubmit();  // a second tap while waiting
        QCOMPARE(f.sentNow().size(), 1);
    }

    // What may be sold is the stock plus what this order has reserved: with 0 left and 3 reserved,
    // 3 is still fine, and with 2 left the line may be raised to 5.
    void submitChecks_data() {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("ordered");
        QTest::addColumn<QString>("typed");  // the line's quantity field
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("error");
        // SQL run just before the submit. Renaming the invoices table makes the read of the last
        // sale number fail, which must stop the sale.
        QTest::addColumn<QString>("breaking");  // a statement that makes the store fail
        // The order reserved 3 and the stock shows what is left after that.
        QTest::newRow("all the stock reserved by this order") << 0.0 << 3.0 << ""
                                                              << "" << true << ""
                                                              << "";
        QTest::newRow("raised within stock and reservation") << 2.0 << 3.0 << "5"
                                                             << "" << true << ""
                                                             << "";
        QTest::newRow("a phone of five digits")
            << 2.0 << 3.0 << ""
            << "12345" << true << "شماره تلفن باید ۱۱ رقم و با ۰۹ شروع شود"
            << "";
        QTest::newRow("link down") << 2.0 << 3.0 << ""
                                   << "" << false << "اتصال با سرور بر قرار نیست"
                                   << "";
        // Never numbered 1 from a read that failed.
        QTest::newRow("last sale number unreadable")
            << 2.0 << 3.0 << ""
            << "" << true
            << "خواندن شماره آخرین فاکتور ممکن نشد؛ فاکتور ثبت و ارسال نشد. دوباره تلاش کنید"
            << "ALTER TABLE StoreMainInvoices RENAME TO Unreadable";
    }
    void submitChecks() {
        QFETCH(double, stock);
        QFETCH(double, ordered);
        QFETCH(QString, typed);
        QFETCH(QString, phone);
        QFETCH(bool, online);
        QFETCH(QString, error);
        QFETCH(QString, breaking);
        Fixture f;
        if (online) {
            f.goOnline();
        }
        // The store and the shared holder get the same stock, so the result does not depend on
        // which of them the checkout asks.
        QVERIFY(ProductStore(DB::instance()).updateProductCount(2, stock));
        f.products.onChangeProductCount({{"productId", 2}, {"count", stock}});
        // The order is stored, as every checkout's is: its reservation is read from there.
        f.addOrder(12, orderlines::newOrderLinesText({{2, ordered, 0}}));
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{2, ordered, 0}})), "0", "",
            true, 12, f.services());
        checkout._loadInitialOrders();
        // An empty text means the line keeps the quantity it was ordered with.
        if (!typed.isEmpty()) {
            checkout.typed(0, typed);
        }
        checkout.customerField()->setText(phone);
        // Comes after the lines are loaded, so the failure meets finalSubmit and not the setting
        // up of the checkout.
        if (!breaking.isEmpty()) {
            QVERIFY(DB::instance().exec(breaking));
        }
        checkout.finalSubmit();
        if (error.isEmpty()) {
            QVERIFY2(f.shown.isEmpty(), qPrintable(f.shown.isEmpty() ? "" : f.shown.first().text));
            QCOMPARE(f.sentNow().size(), 1);
        } else {
            QVERIFY(f.sentNow().isEmpty());
            QVERIFY(!f.shown.isEmpty());
            QCOMPARE(f.shown.last().text, error);
        }
    }

    // A figure beyond the largest amount in the discount or the cash field is a slip or a wrong
    // paste: it is refused with the money fields' message, the field keeps its amount, and the
    // sale goes out with what the field shows once the person has edited it again (it used to send
    // 0 under 20 pasted digits).
    void checkoutAmountsRefuseFiguresBeyondTheBound_data() {
        // "typed" is entered key by key before the paste, and "kept" is what the field must still
        // show afterwards. The bound is 1,000,000,000,000, so 1000000000001 is the smallest whole
        // figure refused.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("discount: 20 digits pasted") << "off"
                                                    << "12"
                                                    << "12345678901234567890"
                                                    << "12";
        QTest::newRow("discount: one toman beyond") << "off"
                                                    << ""
                                                    << "1000000000001"
                                                    << "";
        QTest::newRow("cash: 20 digits pasted") << "cash"
                                                << "12"
                                                << "12345678901234567890"
                                                << "12";
        QTest::newRow("cash: one toman beyond") << "cash"
                                                << ""
                                                << "1000000000001"
                                                << "";
    }
    void checkoutAmountsRefuseFiguresBeyondTheBound() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        Fixture f;
        f.goOnline();
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{2, 2.0, 0}})), "0", "", true,
            12, f.services());
        checkout._loadInitialOrders();
        checkout.customerField()->setText(QStringLiteral("09123456789"));
        QLineEdit* edit =
            field == QLatin1String("off") ? checkout.offField() : checkout.cashField();
        // The cash field belongs to a credit sale; with the switch off the sale would report a
        // debt of 0, as saleMessage shows.
        if (field == QLatin1String("cash")) {
            checkout.creditSwitch()->setChecked(true);
        }
        // Drops what the setup has shown, so the comparison below sees the refusal alone.
        f.shown.clear();
        QTest::keyClicks(edit, typed);
        // Goes in at the cursor, after the 12. The paste is refused as a whole: no leading part of
        // it may stay behind.
        edit->insert(pasted);
        QCOMPARE(edit->text(), kept);
        // Said once, by the field's number entry, not by the screen.
        QCOMPARE(
            f.shown,
            (QList<ShownMessage>{
                {QStringLiteral("error"),
                 QStringLiteral(
                     "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد"),
                 3}}));
        QCOMPARE(f.messages.contexts.last(), static_cast<QWidget*>(edit));
        QVERIFY(f.sentNow().isEmpty());
        // An empty field converts to 0, which is the amount the cart must have in the rows where
        // nothing was typed.
        const qint64 amount = kept.toLongLong();
        QCOMPARE(field == QLatin1String("off") ? checkout.cart().invoiceOff()
                                               : checkout.cart().cashFieldAmount(),
                 amount);
        // What the field kept is not what was pasted: the sale waits for the person's next edit,
        // then goes out with what the field shows.
        checkout.finalSubmit();
        QVERIFY(f.sentNow().isEmpty());
        // Typing over the kept amount is the edit that releases the sale; the 15 replaces the 12
        // and is not added to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("15"));
        checkout.finalSubmit();
        QCOMPARE(f.sentNow().size(), 1);
        const QJsonObject sale = QJsonDocument::fromJson(f.lastMessage().toUtf8()).object();
        // The discount is sent as "off", while the cash field's amount is sent under the key
        // "debt".
        QCOMPARE(sale.value(field == QLatin1String("off") ? QStringLiteral("off")
                                                          : QStringLiteral("debt"))
                     .toInteger(),
                 qint64(15));
    }

    void zeroAndEmptyAreRefused() {
        Fixture f;
        f.goOnline();
        WaitingInvoicePayment empty(DB::instance(), QVariantMap{}, "0", "", true, 12, f.services());
        empty._loadInitialOrders();
        // Submitting and asking the card reader each refuse an empty cart on their own, hence two
        // messages.
        empty.finalSubmit();
        empty.cardReader();
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown.first().text, QStringLiteral("محصولی در سبد فروش ثبت نشده است"));
        WaitingInvoicePayment weighed(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{3, 0.5, 0}})), "0", "", true,
            12, f.services());
        weighed._loadInitialOrders();
        // From 0.5 a full step down would be -0.5; the line stops at 0, and a line at 0 cannot be
        // sold.
        weighed.minus(0);  // below 1 kg: down to 0, never below
        QCOMPARE(weighed.cart().lines().first().pSaleCount, 0.0);
        weighed.finalSubmit();
        QCOMPARE(f.shown.last().text,
                 QStringLiteral("تعداد کالای وارد شده نمی تواند کمتر از 1 باشد."));
        QVERIFY(f.sentNow().isEmpty());
    }

    // Only the confirmation of this sheet's own sale opens its print sheet.
    void saleConfirmation() {
        Fixture f;
        f.goOnline();
        // A known SMS balance, so that the check further down can tell that the sheet did not
        // charge for the invoice.
        constants::setSmsCount(50);
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{2, 2.0, 0}})), "0", "", true,
            12, f.services());
        checkout._loadInitialOrders();
        QSignalSpy finished(&checkout, &WaitingInvoicePayment::finished);
        // Before it sends, a confirmation is nobody's.
        f.bus.emitLocal(busevent::approvedAddMainProductSales,
                        {{"invoiceId", 900}, {"orderId", 12}, {"sendFactor", true}});
        // Delivers confirmation 900 before the sale is submitted. Left in the queue it would
        // arrive while the checkout waits, with the right order id, and would be taken for the
        // answer to this sale.
        QCoreApplication::processEvents();
        checkout.finalSubmit();
        // Order 13 belongs to another checkout, so its confirmation must open nothing here.
        f.bus.emitLocal(busevent::approvedAddMainProductSales,
                        {{"invoiceId", 901}, {"orderId", 13}, {"sendFactor", true}});
        f.bus.emitLocal(busevent::approvedAddMainProductSales, {{"invoiceId", 902},
                                                                {"orderId", 12},
                                                                {"sendFactor", "true"},
                                                                {"turn", 4},
                                                                {"seqId", 8}});
        QTRY_COMPARE(f.printed.size(), 1);
        // One more turn of the event loop, so that a second print sheet would have had its chance
        // to open before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(f.printed.size(), 1);
        QCOMPARE(f.printed.first().invoiceId, qint64(902));
        QCOMPARE(f.printed.first().turn, qint64(4));
        QCOMPARE(f.printed.first().seqId, qint64(8));
        QCOMPARE(f.printed.first().finalPrice, qint64(40000));
        // The invoice SMS is charged by the sale's broadcast on every device, not by the sheet.
        QCOMPARE(constants::smsCount(), std::optional<int>(50));
        // The sale is done, but the checkout stays open behind its print sheet and finishes when
        // that is closed.
        QVERIFY(!checkout.isSubmitting());
        QVERIFY(finished.isEmpty());
        f.printClosed();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toMap(), (QVariantMap{{"edited", true}}));
    }

    void refusedSaleCanBeSentAgain() {
        Fixture f;
        f.goOnline();
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{2, 1.0, 0}})), "0", "", true,
            12, f.services());
        checkout._loadInitialOrders();
        checkout.finalSubmit();
        // The refusal ends the waiting and its text is shown as it came. The flag must drop, or
        // the next finalSubmit would be ignored as a second tap.
        f.bus.emitLocal(busevent::wrongAddMainProductSales, {{"newMessage", "رد شد"}});
        QTRY_VERIFY(!checkout.isSubmitting());
        QCOMPARE(f.shown.last(), (ShownMessage{"error", "رد شد", 5}));
        checkout.finalSubmit();
        QCOMPARE(f.sentNow().size(), 2);
    }

    void editRoundTrip() {
        Fixture f;
        f.goOnline();
        // The stored order and the lines given to the checkout are the same, as they are when the
        // page opens it.
        f.addOrder(
            12,
            R"({"0":{"productId":2,"count":2,"isNew":0},"1":{"productId":4,"count":1,"isNew":1}})");
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(
                R"({"0":{"productId":2,"count":2,"isNew":0},"1":{"productId":4,"count":1,"isNew":1}})"),
            "0", "addr", true, 12, f.services());
        checkout._loadInitialOrders();
        QSignalSpy finished(&checkout, &WaitingInvoicePayment::finished);
        // Raises the cake from 2 to 3. The message gives the new count together with addCount 1.0,
        // the difference from what was ordered.
        checkout.plus(0);
        // A deleted line gives nothing back here: its stock returns with the server's echo.
        checkout.deleteLineNow(4);
        QCOMPARE(stockOf(4), 9.0);
        QCOMPARE(f.products.findProduct(4)->count, 9.0);
        checkout.editOrder();
        // Here allOrders is a string that holds JSON, hence the doubled escapes, while a new order
        // sends an object. The checkout's address goes out as tableNumber, and the deleted tea is
        // simply absent.
        QCOMPARE(f.lastMessage(),
                 QStringLiteral("{\"type\":\"editInvoiceOrders\",\"deviceId\":\"WIN_me\","
                                "\"allOrders\":\"{\\\"0\\\":{\\\"productId\\\":2,\\\"count\\\":3.0,"
                                "\\\"addCount\\\":1.0,\\\"addedCount\\\":0,\\\"isNew\\\":0}}\","
                                "\"invoiceId\":12,\"tableNumber\":\"addr\"}"));
        // The sheet is waiting for its echo, so the second tap must not send the edit twice.
        checkout.editOrder();
        QCOMPARE(f.sentNow().size(), 1);
        // Another order's edit does not close this sheet.
        f.bus.emitLocal(busevent::approveEditInvoiceOrder,
                        {{"invoiceId", 13}, {"orders", QVariantMap{{"x", 1}}}});
        // The echo carries no lines, so the one line in the result comes from the checkout itself.
        f.bus.emitLocal(busevent::approveEditInvoiceOrder, {{"invoiceId", 12}});
        QTRY_COMPARE(finished.size(), 1);
        const QVariantMap result = finished.first().first().toMap();
        QCOMPARE(result.value("edited").toBool(), true);
        QCOMPARE(result.value("orders").toList().size(), 1);
    }

    // The reader is asked for what the customer pays now, not the sum before discounts.
    void cardReaderAsksThePayable() {
        Fixture f;
        f.goOnline();
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{2, 2.0, 0}})), "0", "", true,
            12, f.services());
        checkout._loadInitialOrders();
        // Two cakes are 40,000, and less the discount of 5,000 the reader is asked for 35,000.
        checkout.offField()->setText("5000");
        checkout.cardReader();
        // Reads the last message again at each call and compares it as an object, so the order of
        // its keys does not matter here.
        const auto sentPrice = [&f] {
            return QJsonDocument::fromJson(f.lastMessage().toUtf8()).object();
        };
        QCOMPARE(sentPrice(), (QJsonObject{{"price", 35000}, {"type", "sendToPos"}}));
        QCOMPARE(f.sentNow().last().keys(), QStringList{"message"});
        checkout.customerField()->setText("09121234567");
        checkout.creditSwitch()->setChecked(true);
        // On credit the customer pays just the cash part now, so the reader is asked for 12,000
        // and the 35,000 is left out of it.
        checkout.cart().setCashText("12000");
        checkout.cardReader();
        QCOMPARE(sentPrice(), (QJsonObject{{"price", 12000}, {"type", "sendToPos"}}));
    }

    void customerAndAddressAtStart() {
        Fixture f(kShop);
        StoreUser user;
        user.id = 31;
        user.name = QStringLiteral("مریم");
        user.phone = QStringLiteral("09121112222");
        user.address = QStringLiteral("خیابان اول");
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(user));
        f.addOrder(12, "{}");
        // The number matches a stored customer, so the checkout starts with that customer chosen
        // and the name loaded.
        WaitingInvoicePayment known(DB::instance(), QVariantMap{}, "09121112222", "تهران", false,
                                    12, f.services());
        QVERIFY(known.customerChosen());
        QCOMPARE(known.loadedCustomerName(), QStringLiteral("مریم"));
        QVERIFY(shows(&known, QStringLiteral("آدرس ارسال: تهران")));
        // The number "0" matches no customer and must not appear in the field as if it were a
        // phone. Order 99 is not stored, and the checkout still opens with its title.
        WaitingInvoicePayment none(DB::instance(), QVariantMap{}, "0", "", false, 99, f.services());
        QVERIFY(!none.customerChosen());
        QVERIFY(none.customerField()->text().isEmpty());
        QVERIFY(shows(&none, QStringLiteral("ثبت فاکتور منتظر")));
    }
};

// The screens are widgets and need the application object that this main creates. The generated
// moc file has to be included after the class because the class is declared in a source file.
QTEST_MAIN(TableOrdersTest)
#include "table_orders_test.moc"
