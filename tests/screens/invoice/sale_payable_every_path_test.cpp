/*
 * Runs each pair of discounts through four blocks in turn: the counter, the table checkout, the
 * invoice edit and the upload message of an offline sale. The counter block writes to the
 * database, so its sale is deleted and the club credit restored before the checkout starts. The
 * checkout block switches the shared connection text and bus handler and puts both back at its
 * end. Every data row gets a new database, account, product and bus from init(), and cleanup()
 * takes the process-wide state down again.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "constants.h"
#include "db/account_store.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "models/order_lines.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/detail/edit_invoice_cart.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "services/cart.h"
#include "services/searched_barcode_state.h"
#include "services/sync_service.h"
#include "support/broadcast_fixture.h"
#include "support/product_builder.h"
#include "support/recording_messages.h"

// A sale's payable is never below zero, by one rule on every sale path: the invoice discount
// and the club discount together may not pass the lines' total. The counter, the table
// checkout and the invoice edit refuse such a sale with the counter's message and store or send
// nothing; an offline sale's upload sends no more discount than the lines leave, so no more
// club credit is spent than the sale used. A bill of 2,450 is sold on each path.
// unity: alone (a program of its own: it sets the process's account and device)

namespace {

constexpr qint64 kCake = 1;
constexpr qint64 kBill = 2450;
const QString kPhone = QStringLiteral("09121111111");
// The sale's one line as stored.
const QString kSoldLines = QStringLiteral(
    R"([{"productId":1,"name":"کیک","basePrice":2450,"productionPrice":1000,"off":0,"count":1}])");

}  // namespace

class SalePayableEveryPathTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};
    // Made anew for each data row. The services hold it as a raw pointer, so whatever is built on
    // it lives in an inner block that ends before cleanup() resets it.
    std::unique_ptr<SafeBackgroundService> _bus;
    // Its text decides whether a sale path sees the link as up: the checkout block sets the online
    // text and then empties it again.
    ConnectingState _connection;
    int _payIds = 0;

    // The link is down: the counter keeps a sale on this device.
    CounterServices offlineCounter() {
        CounterServices s;
        s.bus = _bus.get();
        s.connection = &_connection;
        s.refreshPendingCount = [] {};
        // Counts up from PAY-1 within a data row, as init() sets the counter back to 0.
        s.generateUniqueId = [this] { return QStringLiteral("PAY-%1").arg(++_payIds); };
        s.clock = &_clock;
        // One hour, so that no response timeout can fire while the test runs.
        s.responseTimeoutMs = 3'600'000;
        return s;
    }

    // The club credit is kept in the customer's lottery field, which is also the column restored
    // between the counter and the checkout.
    static void giveCredit(qint64 credit) {
        StoreUser member;
        member.id = 1;
        member.name = QStringLiteral("عضو باشگاه");
        member.phone = kPhone;
        member.lottery = credit;
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(member));
    }
    static qint64 storedCredit() {
        return CustomerStore(DB::instance()).getUserLotteryByPhone(kPhone);
    }
    static int storedSales() {
        return SaleInvoiceStore(DB::instance()).getStoreMainInvoices().size();
    }

private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("sale_payable")));
        // The database gets the address of this object's clock, so cleanup() takes it away again
        // with nullptr.
        DB::instance().setClock(&_clock);
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(bfix::seedAccount());
        // value(0) gives a default account instead of failing on an empty list; seedAccount() has
        // just stored the one meant here.
        userModel account = AccountStore(DB::instance()).getUser().value(0);
        account.deviceCode = QStringLiteral("D1");
        account.status = QStringLiteral("کافه");
        constants::setUser(account);
        constants::setDeviceId(QStringLiteral("device-A"));
        // With 50 in stock and one sold on each path, stock cannot be the reason for a refusal;
        // only the discounts can.
        QVERIFY(ProductStore(DB::instance())
                    .insertProduct(ProductBuilder(kCake)
                                       .name(QStringLiteral("کیک"))
                                       .count(50)
                                       .price(kBill)
                                       .cost(1000)
                                       .code(QStringLiteral("626001"))));
        _bus = std::make_unique<SafeBackgroundService>();
        _bus->setHandler([](const QString&, const QVariantMap&) {});
        _payIds = 0;
    }
    void cleanup() {
        constants::clearUser();
        DB::instance().setClock(nullptr);
        DB::instance().close();
        _bus.reset();
    }

    void everySalePathKeepsThePayableRule_data() {
        QTest::addColumn<qint64>("off");   // the invoice discount
        QTest::addColumn<qint64>("club");  // the club discount: the customer's whole credit
        QTest::addColumn<bool>("fits");
        // The blocker: a bill of 2,450 with 5,000 of club credit applied.
        QTest::newRow("club credit above the bill") << qint64(0) << qint64(5000) << false;
        // Each discount alone would fit, but 1,000 + 2,000 = 3,000 passes 2,450, so a path that
        // checked them one by one would let this through.
        QTest::newRow("invoice and club discounts together above the bill")
            << qint64(1000) << qint64(2000) << false;
        // One above the bill, the smallest discount that must be refused.
        QTest::newRow("invoice discount above the bill, no club")
            << qint64(2451) << qint64(0) << false;
        // 450 + 2,000 = 2,450 leaves a payable of exactly zero, which is still allowed.
        QTest::newRow("both discounts exactly the bill") << qint64(450) << qint64(2000) << true;
        QTest::newRow("club credit within the bill") << qint64(0) << qint64(2000) << true;
    }
    void everySalePathKeepsThePayableRule() {
        QFETCH(qint64, off);
        QFETCH(qint64, club);
        QFETCH(bool, fits);
        const QString refusal = cartmessage::discountAboveTotal();
        giveCredit(club);

        // The counter (offline, so it stores the sale itself).
        {
            SearchedBarcodeState counter(offlineCounter());
            counter.getData();
            QSignalSpy notices(&counter, &SearchedBarcodeState::notice);
            QVERIFY(counter.addProduct(*ProductStore(DB::instance()).getProductById(kCake)));
            StoreUser member = *CustomerStore(DB::instance()).getStoreUserByPhone(kPhone);
            // Choosing the customer returns the credit on offer. It is not taken as a discount
            // until the club answer is applied below.
            QCOMPARE(counter.chooseCustomer(member), club);
            if (club > 0) {
                counter.applyClubAnswer(true);
            }
            counter.setOffText(off > 0 ? QString::number(off) : QString());
            counter.approveFactor();
            QStringList told;
            // The notice's second argument is its text.
            for (const QList<QVariant>& n : std::as_const(notices)) {
                told << n.at(1).toString();
            }
            // The equality checks both directions: the refusal must appear when the discounts do
            // not fit and must be absent when they do.
            QVERIFY2(told.contains(refusal) == !fits, qPrintable(told.join(u'|')));
            QVERIFY2(storedSales() == (fits ? 1 : 0), qPrintable(told.join(u'|')));
            // A sale that fits spends the whole credit, as club is all the customer has; a refused
            // one leaves it untouched.
            QCOMPARE(storedCredit(), fits ? 0 : club);
        }
        // Undoes the counter's sale and its spending, so that the checkout starts from the same
        // credit.
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM StoreMainInvoices")));
        QVERIFY(DB::instance().exec(QStringLiteral("UPDATE StoreUsers SET lottery = ?"), {club}));

        // The table checkout: «اعمال» on the club's offer, then «ثبت نهایی».
        {
            // With the link up, the checkout sends its sale over the bus, where the handler below
            // collects it.
            _connection.setTextMain(ConnectingState::onlineText());
            InvoiceState invoices(*_bus);
            NotifierStoreProducts products(*_bus);
            products.setProducts(ProductStore(DB::instance()).getProducts(10));
            QList<QVariantMap> sent;
            // The handler keeps a reference to sent, a local of this block, so it has to be
            // replaced before the block ends.
            _bus->setHandler([&sent](const QString& name, const QVariantMap& data) {
                if (name == busevent::sendMessage) {
                    sent.append(data);
                }
            });
            RecordingMessages shown;
            TableOrderServices services;
            services.bus = _bus.get();
            services.connection = &_connection;
            services.invoices = &invoices;
            services.products = &products;
            WaitingInvoicePayment checkout(
                DB::instance(),
                orderlines::parseAllOrders(orderlines::newOrderLinesText({{kCake, 1.0, 0}})), "0",
                "", true, 12, services);
            // The order's lines have to be loaded before the sum is checked and the discounts are
            // entered.
            checkout._loadInitialOrders();
            QCOMPARE(checkout.cart().sumPrice(), kBill);
            checkout.customerField()->setText(kPhone);
            if (club > 0) {
                checkout.lotteryAnswered(QVariantMap{{"approvedDiscount", true}}, club);
            }
            checkout.offField()->setText(off > 0 ? QString::number(off) : QString());
            checkout.finalSubmit();
            QVERIFY2(shown.texts(QStringLiteral("error")).contains(refusal) == !fits,
                     qPrintable(shown.texts(QStringLiteral("error")).join(u'|')));
            QVERIFY2(sent.size() == (fits ? 1 : 0),
                     qPrintable(shown.texts(QStringLiteral("error")).join(u'|')));
            QCOMPARE(sent.size(), fits ? 1 : 0);
            if (fits) {
                // The event carries the message as JSON text inside its map, so it is parsed a
                // second time here.
                const QJsonObject message =
                    QJsonDocument::fromJson(sent.first().value("message").toString().toUtf8())
                        .object();
                // The two discounts travel in separate fields, for example 2,000 in clubOff and
                // 450 in off, and are not merged into one.
                QCOMPARE(message.value("clubOff").toInteger(), club);
                QCOMPARE(message.value("off").toInteger(), off);
            }
            _connection.setTextMain(QString());
            _bus->setHandler([](const QString&, const QVariantMap&) {});
        }
        // The handler only collected the message and nothing applied it, so the checkout has not
        // spent any credit here.
        QCOMPARE(storedCredit(), club);

        // The invoice edit of a stored sale that took the club discount.
        {
            EditInvoiceCart edit;
            const QString lines = kSoldLines;
            edit.load(lines,
                      [](qint64 id) { return ProductStore(DB::instance()).getProductDetails(id); });
            QCOMPARE(edit.sumPrice(), kBill);
            edit.setInvoiceOff(QString::number(off));
            // No value from refusal() means the edit is accepted, which is compared as an empty
            // string.
            QCOMPARE(edit.refusal(lines, club).value_or(QString()),
                     fits ? QString() : EditInvoiceCart::offAboveSumText);
            QCOMPARE(EditInvoiceCart::offAboveSumText, refusal);
        }

        // The upload of a sale kept offline: no more discount goes out than the lines leave.
        {
            // The discounts go in uncapped, even in the rows that the other paths refuse, so the
            // limit has to come from uploadMessage().
            const QVariantMap kept{{"phone", kPhone},
                                   {"allOrders", kSoldLines},
                                   {"off", off},
                                   {"clubOff", club},
                                   {"debt", 0},
                                   {"hasDebt", 0},
                                   {"deviceCode", "D1"},
                                   {"seqId", 3},
                                   {"turn", 1},
                                   {"paymentItems", "PAY-9"},
                                   {"date", "2025-03-07"},
                                   {"time", "09:05:03"}};
            const QJsonObject message =
                QJsonDocument::fromJson(
                    SyncService::uploadMessage(kept, QString(), "device-A").toUtf8())
                    .object();
            const qint64 sentOff = message.value("off").toInteger();
            const qint64 sentClub = message.value("clubOff").toInteger();
            QVERIFY2(sentOff + sentClub <= kBill, qPrintable(QString::number(sentOff + sentClub)));
            QCOMPARE(sentOff, std::min(off, kBill));
            // The invoice discount is served first and the club discount gets the rest. With 1,000
            // and 2,000 the club part drops to 1,450; with 2,451 and 0 the invoice part drops to
            // 2,450 and nothing is left for the club; with 0 and 5,000 the club part is 2,450.
            QCOMPARE(sentClub, std::min(club, kBill - std::min(off, kBill)));
            if (fits) {
                QCOMPARE(sentClub, club);
            }
        }
    }
};

QTEST_MAIN(SalePayableEveryPathTest)
#include "sale_payable_every_path_test.moc"
