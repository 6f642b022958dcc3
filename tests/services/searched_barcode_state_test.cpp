/*
 * Drives the sales counter's state object the way a window would, through its edit and confirm
 * methods, and watches its notices, its print requests, the events it hands to the bus and the
 * rows it leaves in a real store. `services` supplies what the state depends on: a recorded bus, a
 * connection up or down, a fixed clock and predictable pay ids. A confirmed sale goes one of two
 * ways: online it is sent and waits for an answer, a refusal or a time-out, with `deliver` in the
 * server's place; offline it is written at once.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "services/account_sign_out.h"
#include "services/searched_barcode_state.h"
#include "services/card_reader.h"
#include "bus/safe_background_service.h"
#include "support/broadcast_fixture.h"
#include "support/invoice_builder.h"
#include "support/product_builder.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

// The counter's state without a window: totals, line edits, the amount fields, the checks of the
// confirmation, the sale message, the offline commit and the answers of the server.

namespace {

// A product in this unit is weighed: fractions of it can be sold and a new line starts at 0, where
// a piece starts at 1.
const QString kWeight = QStringLiteral("کیلو");

// Costs are half the prices in whole numbers, so 333 gives 166. The code is 626 followed by the
// id, so product 1 gets 6261. The product is only built, not stored; some tests put it straight
// into a cart without a row in StoreProducts.
StoreProducts product(qint64 id, double count, qint64 price, const QString& unit = "عدد",
                      qint64 pastPrice = 0, qint64 off = 0) {
    return ProductBuilder(id)
        .count(count)
        .unit(unit)
        .price(price)
        .pastPrice(pastPrice)
        .cost(price / 2)
        .pastCost(pastPrice / 2)
        .off(off)
        .code(QStringLiteral("626%1").arg(id));
}

// One event the state handed to the bus. For sendMessage the data holds the JSON text under
// `message`.
struct Sent {
    QString name;
    QVariantMap data;
};

}  // namespace

// Qt Test runs all slots on one object, so these members live on from test to test and init has to
// reset them. States are built inside the tests and are gone before cleanup runs, which matters
// because they are given bare pointers to the bus, the connection and the clock kept here.
class SearchedBarcodeStateTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3))};
    std::unique_ptr<SafeBackgroundService> _bus;
    std::unique_ptr<ConnectingState> _connection;
    QList<Sent> _sent;
    int _pendingRefreshes = 0;
    int _idCounter = 0;

    // Each call replaces the connection, so a state built from an earlier call would be left with
    // a pointer to a deleted one: call it once per state, or keep the result and reuse it.
    // `online` is only the link; the shop's own online switch is a setting in the store, on after
    // init, and both are needed for a sale to be sent.
    CounterServices services(bool online) {
        _connection = std::make_unique<ConnectingState>();
        if (online) {
            _connection->setTextMain(ConnectingState::onlineText());
        }
        CounterServices s;
        s.bus = _bus.get();
        s.connection = _connection.get();
        s.refreshPendingCount = [this] { ++_pendingRefreshes; };
        // init sets the counter back to 0, so the first id drawn in a test is PAY-1 and the next
        // PAY-2, and answers can be written in advance.
        s.generateUniqueId = [this] { return QStringLiteral("PAY-%1").arg(++_idCounter); };
        s.clock = &_clock;
        // An hour, so that the wait for an answer cannot run out during a test; the tests about
        // the time-out set 20 ms instead.
        s.responseTimeoutMs = 3'600'000;
        return s;
    }
    // Keeps the order of sending and skips other events. Requests to the card reader are sent
    // under the same event name, so they show up here as well as sales.
    QStringList sentMessages() const {
        QStringList out;
        for (const Sent& s : _sent) {
            if (s.name == QLatin1String("sendMessage")) {
                out << s.data.value(QStringLiteral("message")).toString();
            }
        }
        return out;
    }
    // A state with two lines: three of product 1 (333, 10 % off) and 0.75 of the weighed 2.
    std::unique_ptr<SearchedBarcodeState> twoLineSale(bool online) {
        // At list price the lines come to 3 × 333 = 999 and 0.75 × 120,000 = 90,000; the 10 % on
        // the first is a line discount and changes neither figure. Typing the quantities changes
        // only the lines: the stored stock stays at 10 and 5 until the sale is committed.
        auto state = std::make_unique<SearchedBarcodeState>(services(online));
        state->getData();
        state->addProduct(*ProductStore(DB::instance()).getProductById(1));
        state->addProduct(*ProductStore(DB::instance()).getProductById(2));
        state->quantityTextEdited(0, QStringLiteral("3"));
        state->applyDiscountText(0, QStringLiteral("10"));
        state->quantityTextEdited(1, QStringLiteral("0.75"));
        return state;
    }
    // Raises a bus event and returns once every listener subscribed before it has had it.
    void deliver(const QString& name, const QVariantMap& data) {
        // The sentinel subscribes last, so its turn comes after the state's. QTRY_VERIFY keeps the
        // event loop running while it waits, because the event may arrive later than the call.
        bool delivered = false;
        auto sentinel = _bus->on(name, [&](const QVariantMap&) { delivered = true; });
        _bus->emitLocal(name, data);
        QTRY_VERIFY(delivered);
    }
    // The condition is pasted into the SQL as it stands; the default, 1, is true for every row and
    // counts them all.
    int rows(const QString& where = QStringLiteral("1")) {
        return bfix::value(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE ") + where)
            .toInt();
    }

private slots:
    // Order matters: the default settings are written before the online switch is updated, and the
    // account is seeded before it is read back and given device code D1. D1 and device-A then turn
    // up in the outgoing sales. The event list and both counters are emptied because they belong
    // to the shared test object.
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("counter_state")));
        DB::instance().setClock(&_clock);
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QCOMPARE(SettingsStore(DB::instance()).updateOnlineApp(true), WriteResult::Written);
        QVERIFY(bfix::seedAccount());
        userModel account = AccountStore(DB::instance()).getUser().value(0);
        account.deviceCode = QStringLiteral("D1");
        constants::setUser(account);
        constants::setDeviceId(QStringLiteral("device-A"));
        // Bread: product 1, 10 in stock at 333, bought at 200. Cheese below: product 2, 5 kilos at
        // 120,000, bought at 90,000. Many of the expected figures in the tests come from these.
        QVERIFY(bfix::seedProduct(1, 10, 333, 200, QStringLiteral("نان")));
        StoreProducts cheese = product(2, 5, 120000, kWeight);
        cheese.name = QStringLiteral("پنیر");
        cheese.productionPrice = 90000;
        QVERIFY(ProductStore(DB::instance()).insertProduct(cheese));
        _bus = std::make_unique<SafeBackgroundService>();
        _sent.clear();
        // Stands in the server's place: what is sent is only recorded, so an online sale stays
        // unanswered until a test calls deliver or the wait runs out.
        _bus->setHandler([this](const QString& name, const QVariantMap& data) {
            _sent.append({name, data});
        });
        _pendingRefreshes = 0;
        _idCounter = 0;
    }
    void cleanup() {
        // The user and the database's clock are global, so they are put back for whatever runs
        // next; the clock pointer in particular must not stay behind, as the clock belongs to this
        // object.
        constants::clearUser();
        DB::instance().setClock(nullptr);
        DB::instance().close();
        _bus.reset();
    }

    void totals_data() {
        QTest::addColumn<bool>("usePastPrice");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("lineOff");
        QTest::addColumn<qint64>("activePast");
        QTest::addColumn<QString>("off");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("payable");
        // Product 1: price 333, past price 300.
        // 899.1 exactly: the line is whole toman, as the print sheet, the stored row and the
        // reports have it.
        QTest::newRow("3 x 333 at 10 % is 899")
            << true << 3.0 << qint64(10) << qint64(0) << "" << false << "" << 899.0 << 899.0;
        QTest::newRow("100 % off is free")
            << true << 2.0 << qint64(100) << qint64(0) << "" << false << "" << 0.0 << 0.0;
        // The flag on the line and the shop's setting must both be on for the past price: 2 × 300
        // = 600, otherwise 2 × 333 = 666.
        QTest::newRow("past price in force")
            << true << 2.0 << qint64(0) << qint64(1) << "" << false << "" << 600.0 << 600.0;
        QTest::newRow("past price flagged, mode off")
            << false << 2.0 << qint64(0) << qint64(1) << "" << false << "" << 666.0 << 666.0;
        QTest::newRow("credit with empty cash part")
            << true << 3.0 << qint64(0) << qint64(0) << "99" << true << "" << 999.0 << 900.0;
        // On credit, payable is what the customer still owes: 999 - 99 = 900, and with 400 in cash
        // 500. Off credit the 400 is kept but not subtracted.
        QTest::newRow("credit with cash part")
            << true << 3.0 << qint64(0) << qint64(0) << "99" << true << "400" << 999.0 << 500.0;
        QTest::newRow("cash part kept but unused off credit")
            << true << 3.0 << qint64(0) << qint64(0) << "" << false << "400" << 999.0 << 999.0;
        QTest::newRow("discount above total pays nothing, not less")
            << true << 1.0 << qint64(0) << qint64(0) << "5000" << false << "" << 333.0 << 0.0;
    }
    void totals() {
        QFETCH(bool, usePastPrice);
        QFETCH(double, quantity);
        QFETCH(qint64, lineOff);
        QFETCH(qint64, activePast);
        QFETCH(QString, off);
        QFETCH(bool, credit);
        QFETCH(QString, cash);
        QFETCH(double, total);
        QFETCH(double, payable);
        QCOMPARE(SettingsStore(DB::instance()).updatePastPrice(usePastPrice), WriteResult::Written);
        // Set in the store before the product is read, because the line is a copy and wouldn't see
        // a later change.
        QVERIFY(bfix::exec("UPDATE StoreProducts SET pastPrice = 300 WHERE id = 1"));
        SearchedBarcodeState state(services(false));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        state.quantityTextEdited(0, QString::number(quantity));
        state.applyDiscountText(0, QString::number(lineOff));
        if (activePast == 1) {
            state.togglePastPrice(0);
        }
        state.setHasDept(true);  // the cash field is read in credit mode only
        state.setCashPaidText(cash);
        state.setHasDept(credit);
        state.setOffText(off);
        // The invoice discount and the cash part enter payable only; the total stays the sum of
        // the lines, and with one line it equals that line's finalPrice.
        QCOMPARE(state.totalPrice(), total);
        QCOMPARE(state.cartItems().at(0).finalPrice, total);
        QCOMPARE(state.payable(), payable);
        QCOMPARE(state.totalCount(), quantity);
    }

    void normalizePhone_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normal");
        QTest::newRow("0098") << "00989121234567"
                              << "09121234567";
        QTest::newRow("98") << "989121234567"
                            << "09121234567";
        QTest::newRow("ten digits") << "9121234567"
                                    << "09121234567";
        QTest::newRow("persian digits, blanks, dashes") << " ۰۹۱۲-۱۲۳ ۴۵۶۷ "
                                                        << "09121234567";
        QTest::newRow("arabic-indic") << "٠٩١٢١٢٣٤٥٦٧"
                                      << "09121234567";
        QTest::newRow("letters only") << "abc"
                                      << "";
        QTest::newRow("short stays") << "12345"
                                     << "12345";
    }
    // The function only tidies: blanks, dashes and letters fall away, other digits become ASCII,
    // and a country prefix or a missing 0 is settled. It doesn't judge, so 12345 comes back as it
    // is and is refused later, by the checks before sending.
    void normalizePhone() {
        QFETCH(QString, typed);
        QFETCH(QString, normal);
        QCOMPARE(SearchedBarcodeState::normalizePhone(typed), normal);
    }

    // The quantity rules of the line: field, buttons, the dialog, and what the field shows.
    void lineQuantities_data() {
        // `quantity` is what the line sells (pSaleCount) and `left` what remains of the stock
        // (pCount); the two add up to 5 in each row. `text` is what the field shows, which may
        // differ from what is sold while typing: 7 typed shows 7 and counts 5.
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("text");
        // Piece product: stock 5; weighed: stock 5.
        QTest::newRow("typed above stock is bounded and said, text as typed")
            << false << 2.0 << "type"
            << "7" << 5.0 << 0.0 << "7";
        QTest::newRow("typed 0 on a piece is refused, not sold as 1") << false << 2.0 << "type"
                                                                      << "0" << 2.0 << 3.0 << "0";
        QTest::newRow("typed nonsense is refused") << false << 2.0 << "type"
                                                   << "x" << 2.0 << 3.0 << "x";
        QTest::newRow("typed 0 on a weight is refused") << true << 1.0 << "type"
                                                        << "0" << 1.0 << 4.0 << "0";
        QTest::newRow("negative weight changes nothing") << true << 1.0 << "type"
                                                         << "-2" << 1.0 << 4.0 << "-2";
        // Leaving the field replaces the typed figure by the one in force, so 7 turns into 5. An
        // emptied field isn't filled in again, so the missing entry stays visible and still counts
        // as refused.
        QTest::newRow("leaving shows the applied quantity") << false << 2.0 << "finish"
                                                            << "7" << 5.0 << 0.0 << "5";
        QTest::newRow("leaving an emptied count leaves it empty, refused")
            << false << 2.0 << "finish"
            << "" << 2.0 << 3.0 << "";
        QTest::newRow("leaving a weight shows it as held") << true << 1.0 << "finish"
                                                           << "0.5" << 0.5 << 4.5 << "0.5";
        QTest::newRow("plus on 1.25 kilo") << true << 1.25 << "plus"
                                           << "" << 2.25 << 2.75 << "2.25";
        QTest::newRow("minus on 2.25 kilo") << true << 2.25 << "minus"
                                            << "" << 1.25 << 3.75 << "1.25";
        // The button takes off a whole 1, so it needs at least 1 on the line: 1 piece goes to 0,
        // but 0.5 kilo stays.
        QTest::newRow("minus below 1 does nothing") << true << 0.5 << "minus"
                                                    << "" << 0.5 << 4.5 << "0.5";
        QTest::newRow("minus on 1 piece leaves 0") << false << 1.0 << "minus"
                                                   << "" << 0.0 << 5.0 << "0";
        QTest::newRow("dialog caps at the stock") << false << 1.0 << "dialog"
                                                  << "9" << 5.0 << 0.0 << "5";
        QTest::newRow("dialog nonsense reapplies") << false << 2.0 << "dialog"
                                                   << "abc" << 2.0 << 3.0 << "2";
        QTest::newRow("dialog persian digits taken as ascii") << false << 2.0 << "dialog"
                                                              << "۴" << 4.0 << 1.0 << "4";
        QTest::newRow("typed arabic-indic digit taken as ascii") << false << 2.0 << "type"
                                                                 << "1٢3" << 5.0 << 0.0 << "123";
    }
    void lineQuantities() {
        QFETCH(bool, weighed);
        QFETCH(double, start);
        QFETCH(QString, action);
        QFETCH(QString, input);
        QFETCH(double, quantity);
        QFETCH(double, left);
        QFETCH(QString, text);
        SearchedBarcodeState state(services(false));
        QVERIFY(state.addProduct(product(9, 5, 100, weighed ? kWeight : QStringLiteral("عدد"))));
        // Sets the starting quantity before the spy is attached, so that only notices of the
        // action under test are counted.
        state._applyItemQuantity(0, start);
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        if (action == QLatin1String("type")) {
            state.quantityTextEdited(0, input);
        } else if (action == QLatin1String("finish")) {
            state.quantityTextEdited(0, input);
            state.quantityEditFinished(0);
        } else if (action == QLatin1String("plus")) {
            state.increaseQuantity(0);
        } else if (action == QLatin1String("minus")) {
            state.decreaseQuantity(0);
        } else {
            state.applyQuantityDialogText(0, input);
        }
        const StoreProducts& line = state.cartItems().at(0);
        QCOMPARE(line.pSaleCount, quantity);
        QCOMPARE(line.pCount, left);
        QCOMPARE(line.quantityText, text);
        // A figure above the stock is said, typed or given in the dialog; nothing else typed is.
        if (input == QLatin1String("9") || input == QLatin1String("7") ||
            input == QStringLiteral("1٢3")) {
            // A notice carries its kind, its text and the seconds it is shown, in this order;
            // at(1) is the text. Exactly one is expected, also for the row that types 7 and then
            // leaves the field.
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.at(0).at(1).toString(),
                     QStringLiteral("حداکثر مقدار موجودی در انبار: 5"));
        } else if (action == QLatin1String("type")) {
            // A refused 0, minus sign or letter raises nothing while typing; for an empty or 0
            // count the message comes at confirmation, as a later test shows.
            QCOMPARE(notices.size(), 0);
        }
    }

    // Every path that sets a line's quantity, given more than the stock (10): the line counts the
    // stock and is held, so F9 and the card reader refuse with the bound beside it and nothing
    // is sent; a sound entry by another path ends the hold and is what is sold.
    void everyQuantityPathHoldsTheBound_data() {
        // Eight ways of asking for too much, each followed by three ways of putting it right, make
        // 24 rows. `minus` expects 9 because it starts from the bounded 10.
        QTest::addColumn<QString>("tooMany");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<double>("sold");
        // "new ...": the line enters with that quantity, as a new line.
        const QStringList tooMany{"typed", "dialog",     "custom", "plus",
                                  "scan",  "spoken",     "new custom", "new spoken"};
        const QList<std::pair<QString, double>> sound{
            {"typed", 2.0}, {"dialog", 2.0}, {"minus", 9.0}};
        for (const QString& path : tooMany) {
            for (const auto& [next, sold] : sound) {
                QTest::addRow("%s, then %s", qPrintable(path), qPrintable(next))
                    << path << next << sold;
            }
        }
    }
    void everyQuantityPathHoldsTheBound() {
        QFETCH(QString, tooMany);
        QFETCH(QString, sound);
        QFETCH(double, sold);
        // Gives the stored products the code that the scan path passes to _addProductBySerial.
        QVERIFY(DB::instance().exec(QStringLiteral("UPDATE StoreProducts SET kID = '6261'")));
        SearchedBarcodeState state(services(true));
        state.getData();
        const StoreProducts bread = *ProductStore(DB::instance()).getProductById(1);
        // The paths named `new` begin with an empty cart, so the line is created by the oversized
        // request itself; the others need a line to change.
        if (!tooMany.startsWith(QLatin1String("new "))) {
            QVERIFY(state.addProduct(bread));
        }
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        if (tooMany == "new custom") {
            state._addProductWithCustomQty(bread, 999);
        } else if (tooMany == "new spoken") {
            state._parseAndAddProducts(QStringLiteral("۲۰ تا نان"), {bread});
        } else if (tooMany == "typed") {
            state.quantityTextEdited(0, QStringLiteral("999"));
        } else if (tooMany == "dialog") {
            state.applyQuantityDialogText(0, QStringLiteral("999"));
        } else if (tooMany == "custom") {
            state._addProductWithCustomQty(bread, 999);
        } else if (tooMany == "spoken") {
            state._parseAndAddProducts(QStringLiteral("۲۰ تا نان"), {bread});
        } else {
            // Plus and scan add one at a time, so the line is first brought to exactly 10, which
            // is allowed; the next one is what goes over.
            state.quantityTextEdited(0, QStringLiteral("10"));
            if (tooMany == "plus") {
                state.increaseQuantity(0);
            } else {
                state._addProductBySerial(QStringLiteral("6261"));
            }
        }
        const QString bound = QStringLiteral("حداکثر مقدار موجودی در انبار: 10");
        QCOMPARE(state.cartItems().size(), 1);
        QCOMPARE(state.cartItems().at(0).pSaleCount, 10.0);
        // The hold keeps the text of the refusal with the line. It is needed because pSaleCount
        // alone, a proper 10, no longer shows that more was asked for.
        QCOMPARE(state.cartItems().at(0).quantityHold, std::optional<QString>(bound));
        QVERIFY(!notices.isEmpty());
        QCOMPARE(notices.last().at(1).toString(), bound);
        notices.clear();
        // F9 and the card reader each say the bound once and stop before anything leaves: no event
        // of any name on the bus, no row, and the stored stock still 10.
        state.approveFactor();
        state.sendPayment();
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(0).at(1).toString(), bound);
        QCOMPARE(notices.at(1).at(1).toString(), bound);
        QVERIFY(_sent.isEmpty());
        QCOMPARE(rows(), 0);
        QCOMPARE(ProductStore(DB::instance()).getProductById(1)->count, 10.0);

        if (sound == "typed") {
            state.quantityTextEdited(0, QStringLiteral("2"));
        } else if (sound == "dialog") {
            state.applyQuantityDialogText(0, QStringLiteral("۲"));
        } else {
            state.decreaseQuantity(0);
        }
        // Only once the hold is gone does the same confirmation go through, and the count in the
        // message is the corrected one, not the bounded 10.
        QVERIFY(!state.heldEntry());
        QCOMPARE(state.cartItems().at(0).pSaleCount, sold);
        state.approveFactor();
        QCOMPARE(sentMessages().size(), 1);
        const QJsonObject message = QJsonDocument::fromJson(sentMessages().at(0).toUtf8()).object();
        QCOMPARE(message.value("allOrders").toArray().at(0).toObject().value("count").toDouble(),
                 sold);
    }

    // An emptied count or a typed 0 is refused with the field's message at F9, never sold as 1.
    void emptyOrZeroCountRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("emptied") << "" << QStringLiteral("لطفا مقدار را وارد کنید");
        QTest::newRow("0") << "0"
                           << QStringLiteral(
                                  "مقدار نمی‌تواند کمتر از ۱ باشد");
        QTest::newRow("Persian 0")
            << "۰" << QStringLiteral("مقدار نمی‌تواند کمتر از ۱ باشد");
    }
    void emptyOrZeroCountRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        SearchedBarcodeState state(services(true));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        // The line first holds a sound 3. Clearing the field or typing 0 must not let that 3, or a
        // default of 1, be sold in place of what the field shows.
        state.quantityTextEdited(0, QStringLiteral("3"));
        state.quantityTextEdited(0, typed);
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        state.approveFactor();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), message);
        QVERIFY(sentMessages().isEmpty());
    }

    // A held line whose product was deleted on the other device: the action says it was
    // deleted and takes it out; the hold went with it.
    void heldLineOfADeletedProduct() {
        SearchedBarcodeState state(services(true));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        // 999 is above the stock of 10, which puts the line on hold; the deletion then has to win
        // over the hold, or the cashier would be told of a bound for a product that is gone.
        state.quantityTextEdited(0, QStringLiteral("999"));
        QVERIFY(state.heldEntry());
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM StoreProducts WHERE id = 1")));
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        QVERIFY(state.dropDeletedLines());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.at(0).at(1).toString().startsWith(
            QStringLiteral("این کالا از فهرست کالاها حذف شده")));
        QVERIFY(!state.heldEntry());
        QVERIFY(state.cartItems().isEmpty());
        // The result says whether a line was taken out, so a second call on the now empty cart
        // gives false.
        QVERIFY(!state.dropDeletedLines());
    }

    void lineDialogs_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("off");
        // A discount that does not read or passes 100 is refused: the line keeps its 20 %.
        QTest::newRow("discount 150 refused") << "off"
                                              << "150" << qint64(500) << qint64(20);
        QTest::newRow("discount -5 refused") << "off"
                                             << "-5" << qint64(500) << qint64(20);
        QTest::newRow("discount abc refused") << "off"
                                              << "abc" << qint64(500) << qint64(20);
        QTest::newRow("discount emptied is 0") << "off"
                                               << "" << qint64(500) << qint64(0);
        // Eighteen nines still fit in a qint64, so this is a readable number refused for its size,
        // unlike abc.
        QTest::newRow("price of 18 nines refused")
            << "price"
            << "999999999999999999" << qint64(500) << qint64(20);
        QTest::newRow("price abc kept") << "price"
                                        << "abc" << qint64(500) << qint64(20);
        QTest::newRow("price -10 kept") << "price"
                                        << "-10" << qint64(500) << qint64(20);
        // 0 is a price of its own, a free line, and is not treated as a missing entry.
        QTest::newRow("price 0 taken") << "price"
                                       << "0" << qint64(0) << qint64(20);
        QTest::newRow("price 750 taken") << "price"
                                         << "750" << qint64(750) << qint64(20);
        QTest::newRow("price in persian digits taken") << "price"
                                                       << "۷۵۰" << qint64(750) << qint64(20);
        QTest::newRow("discount in arabic-indic digits taken") << "off"
                                                               << "١٥" << qint64(500) << qint64(15);
    }
    void lineDialogs() {
        QFETCH(QString, dialog);
        QFETCH(QString, input);
        QFETCH(qint64, price);
        QFETCH(qint64, off);
        SearchedBarcodeState state(services(false));
        // Price 500 and 20 % off are the values a refused entry has to leave in place; each dialog
        // must also leave the other figure alone.
        QVERIFY(state.addProduct(product(9, 5, 500, QStringLiteral("عدد"), 0, 20)));
        if (dialog == QLatin1String("off")) {
            state.applyDiscountText(0, input);
        } else {
            state.applyPriceText(0, input);
        }
        QCOMPARE(state.cartItems().at(0).price, price);
        QCOMPARE(state.cartItems().at(0).off, off);
    }

    // A price changed for one invoice is the line's: the product and the next sale keep theirs.
    void lineIsACopy() {
        const StoreProducts source = *ProductStore(DB::instance()).getProductById(1);
        SearchedBarcodeState state(services(false));
        QVERIFY(state.addProduct(source));
        state.applyPriceText(0, QStringLiteral("999"));
        // Raising the count on the line doesn't lower the stored stock, which is still 10 below;
        // that happens when the sale is stored.
        state.increaseQuantity(0);
        QCOMPARE(state.cartItems().at(0).price, qint64(999));
        QCOMPARE(source.price, qint64(333));
        QCOMPARE(ProductStore(DB::instance()).getProductById(1)->price, qint64(333));
        QCOMPARE(ProductStore(DB::instance()).getProductById(1)->count, 10.0);
        // The same product again adds no second line.
        QVERIFY(!state.addProduct(source));
        QCOMPARE(state.cartItems().size(), 1);
        // removeLine takes the product's id, not its position: the only line is at position 0, and
        // 1 removes it.
        state.removeLine(1);
        QVERIFY(state.cartItems().isEmpty());
        QCOMPARE(state.payable(), 0.0);
    }

    void amountFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("errors");
        // The invoice: 3 x 333 = 999; the fields start at off 100 and cash 200 (credit on).
        QTest::newRow("off with a letter refused, said once") << "off"
                                                              << "1a۲3"
                                                              << "100" << qint64(100) << 1;
        QTest::newRow("off in persian digits read") << "off"
                                                    << "۱۲3"
                                                    << "123" << qint64(123) << 0;
        QTest::newRow("off empty reads 0") << "off"
                                           << ""
                                           << "" << qint64(0) << 0;
        QTest::newRow("off of 20 digits refused") << "off"
                                                  << "99999999999999999999"
                                                  << "100" << qint64(100) << 1;
        // The limit for cash is 999 - 100 = 899. One more is a readable amount that is too high,
        // so the field falls to 0, while text that doesn't read leaves the 200 in place.
        QTest::newRow("cash up to total less discount") << "cash"
                                                        << "899"
                                                        << "899" << qint64(899) << 0;
        QTest::newRow("cash above total less discount") << "cash"
                                                        << "900"
                                                        << "0" << qint64(0) << 1;
        QTest::newRow("cash of 20 digits refused, the cash part kept") << "cash"
                                                                       << "99999999999999999999"
                                                                       << "200" << qint64(200) << 1;
        QTest::newRow("cash with a sign refused") << "cash"
                                                  << "-5"
                                                  << "200" << qint64(200) << 1;
        QTest::newRow("cash persian digits taken as ascii") << "cash"
                                                            << "۵۰۰"
                                                            << "500" << qint64(500) << 0;
        QTest::newRow("cash arabic-indic digits taken as ascii") << "cash"
                                                                 << "٣٠٠"
                                                                 << "300" << qint64(300) << 0;
    }
    void amountFields() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, value);
        QFETCH(int, errors);
        SearchedBarcodeState state(services(false));
        QVERIFY(state.addProduct(product(9, 5, 333)));
        state.quantityTextEdited(0, QStringLiteral("3"));
        // Credit comes first because the cash field is only read in that mode, and the discount
        // before the cash because the cash is measured against the total less it.
        state.setHasDept(true);
        state.setOffText(QStringLiteral("100"));
        state.setCashPaidText(QStringLiteral("200"));
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        if (field == QLatin1String("off")) {
            state.setOffText(typed);
            QCOMPARE(state.offText(), shown);
            QCOMPARE(state.off(), value);
        } else {
            state.setCashPaidText(typed);
            QCOMPARE(state.cashPaidText(), shown);
            QCOMPARE(state.cashPaid(), value);
        }
        QCOMPARE(notices.size(), errors);
        QVERIFY(state.payable() >= 0);
    }

    // The checks of the confirmation, in order; a refused sale sends and stores nothing.
    void confirmationChecks_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("storedStock");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("seconds");
        // Product 1: 333 a piece; the invoice holds `quantity` of it (10 in stock when added).
        QTest::newRow("weighed line at 0")
            << "0" << 10.0 << "" << false << ""
            << ""
            << "تعداد محصولات وارد شده نمی تواند کمتر از 1 باشد." << 2;
        // Three were fine when typed, with 10 on the line; the store has 2 by the time of
        // confirmation, so the check has to read the store again.
        QTest::newRow("stock sold elsewhere meanwhile")
            << "3" << 2.0 << "" << false << ""
            << ""
            << "تعداد یکی از سفارش ها بیش از تعداد موجودی می باشد" << 2;
        QTest::newRow("phone not 09") << "3" << 10.0 << "08121234567" << false << ""
                                      << ""
                                      << "شماره تلفن باید ۱۱ رقم و با ۰۹ شروع شود" << 2;
        QTest::newRow("credit without phone")
            << "3" << 10.0 << "abc" << true << ""
            << ""
            << "در حالت پرداخت نسیه باید شماره تلفن کاربر را وارد کنید" << 2;
        // The cash passes when it is set, as 900 is below 999; the discount of 100 comes after it
        // and lowers the limit to 899. The cash field cannot catch this, so the confirmation does.
        QTest::newRow("cash above total less discount")
            << "3" << 10.0 << "9121234567" << true << "900"
            << "100"
            << "در حالتی که پرداخت نسیه فعال است، حجم پرداخت نقدی نمی تواند بیشتر از جمع کل فاکتور باشد"
            << 4;
        // Here the field itself refuses 1,000 and shows 0. Selling with that 0 would book the
        // whole amount as owed, so the refused entry goes on blocking the sale.
        QTest::newRow("cash above total, shown as 0, holds the sale")
            << "3" << 10.0 << "9121234567" << true << "1000"
            << ""
            << "در حالتی که پرداخت نسیه فعال است، میزان پرداخت نقدی نمی تواند بیشتر از جمع کل فاکتور باشد"
            << 2;
        QTest::newRow("discount above total")
            << "1" << 10.0 << "" << false << ""
            << "334"
            << "تخفیف فاکتور نمی تواند بیشتر از جمع کل فاکتور باشد" << 2;
        QTest::newRow("discount equal to total passes") << "1" << 10.0 << "" << false << ""
                                                        << "333"
                                                        << "" << 0;
        // Cash and discount together make the full 999, which is still allowed, and the phone is
        // accepted with Persian digits and blanks.
        QTest::newRow("cash equal to total less discount passes")
            << "3" << 10.0 << "۰۹۱۲ ۱۲۳ ۴۵۶۷" << true << "899"
            << "100"
            << "" << 0;
    }
    void confirmationChecks() {
        QFETCH(QString, quantity);
        QFETCH(double, storedStock);
        QFETCH(QString, phone);
        QFETCH(bool, credit);
        QFETCH(QString, cash);
        QFETCH(QString, off);
        QFETCH(QString, error);
        QFETCH(int, seconds);
        SearchedBarcodeState state(services(true));
        state.getData();
        // The cart takes the stored product: the store holds it as weighed or counted.
        const StoreProducts line = product(1, 10, 333, quantity == "0" ? kWeight : "عدد");
        QVERIFY(DB::instance().exec(
            QStringLiteral("UPDATE StoreProducts SET unit = ? WHERE id = 1"), {line.unit}));
        QVERIFY(state.addProduct(line));
        if (quantity != "0") {
            // A new weighed line starts at 0 (a typed 0 is refused as the field's entry).
            state.quantityTextEdited(0, quantity);
        }
        state.setCustomerPhoneText(phone);
        state.setHasDept(credit);
        state.setCashPaidText(cash);
        state.setOffText(off);
        // Has to follow the edits: the quantity is typed against the 10 of the line, and the store
        // changes behind its back.
        QVERIFY(ProductStore(DB::instance()).updateProductCount(1, storedStock));
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        state.approveFactor();
        // A sale that passes is only sent; with an hour to wait it is still unanswered here, so
        // the state stays submitting.
        if (error.isEmpty()) {
            QCOMPARE(sentMessages().size(), 1);
            QVERIFY(state.isSubmitting());
            return;
        }
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), error);
        QCOMPARE(notices.at(0).at(2).toInt(), seconds);
        QVERIFY(!state.isSubmitting());
        QVERIFY(sentMessages().isEmpty());
        QCOMPARE(rows(), 0);
        QCOMPARE(state.cartItems().size(), 1);
    }

    void emptyCartRefused() {
        SearchedBarcodeState state(services(true));
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        // F9 and the card reader both refuse an empty cart; their notices differ in how long they
        // stay, 2 and 3 seconds.
        state.approveFactor();
        state.sendPayment();
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("محصولی در سبد فروش ثبت نشده است"));
        QCOMPARE(notices.at(0).at(2).toInt(), 2);
        QCOMPARE(notices.at(1).at(2).toInt(), 3);
        QVERIFY(_sent.isEmpty());
    }

    // The message: the keys in the wire order, the lines as the cart holds them, the pay id last.
    void saleMessage() {
        auto state = twoLineSale(true);
        state->setCustomerPhoneText(QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"));
        state->setCustomerNameText(QStringLiteral(" مریم "));
        state->setHasDept(true);
        state->setCashPaidText(QStringLiteral("500"));
        state->setOffText(QStringLiteral("99"));
        // The last reset is on the fixed clock's day, so the count goes on and 6 becomes turn 7.
        QVERIFY(
            bfix::exec("UPDATE Settings SET currentTurn = 6, lastTurnResetDate = '2024-03-07'"));
        // The number 41 makes the new sale 42, although the earlier one is from the day before:
        // sale numbers don't start again with a new day.
        StoreMainInvoice earlier;
        earlier.id = 5;
        earlier.seqId = 41;
        earlier.deviceCode = QStringLiteral("D1");
        earlier.date = QStringLiteral("2024-03-06");
        earlier.allOrders = QStringLiteral("[]");
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(earlier));
        state->approveFactor();
        QCOMPARE(sentMessages().size(), 1);
        QCOMPARE(_sent.last().data.value("deviceId").toString(), QStringLiteral("device-A"));
        const QString text = sentMessages().first();
        // The text itself is compared, since parsing it into a QJsonObject would lose the order of
        // the keys and the way a count is written, 3.0 and not 3. The name went in with blanks
        // around it and comes out trimmed, under both userName and name.
        QCOMPARE(
            text.left(text.indexOf(QLatin1String("\"allOrders\""))),
            QStringLiteral(
                "{\"user\":\"09121234567\",\"userName\":\"مریم\",\"name\":\"مریم\",\"activeSMS\":true,"));
        QVERIFY(text.contains(
            "\"allOrders\":[{\"count\":3.0,\"name\":\"نان\",\"productId\":1,\"basePrice\":333,\"off\":10,\"productionPrice\":200},{\"count\":0.75,\"name\":\"پنیر\",\"productId\":2,\"basePrice\":120000,\"off\":0,\"productionPrice\":90000}],"));
        QVERIFY(text.endsWith(
            "\"off\":99,\"debt\":500,\"hasDept\":true,\"clubOff\":0,\"deviceId\":\"device-A\","
            "\"newSeqId\":42,\"turn\":7,\"deviceCode\":\"D1\",\"date\":\"2024-03-07\","
            "\"time\":\"09:05:03\",\"type\":\"addMainOrder\","
            "\"payId\":\"PAY-1\"}"));
        QVERIFY(state->isSubmitting());
        // The customer was saved locally on the way.
        QCOMPARE(bfix::value("SELECT name FROM StoreUsers WHERE phone = '09121234567'"),
                 QStringLiteral("مریم"));
    }

    // Offline (switch off or link down): the row as sent, the stock from the database lowered in
    // the same step, the uploader told, the print sheet opened with the local id.
    void offlineCommit_data() {
        // Either condition alone is enough to keep a sale from being sent, so each row breaks one
        // and leaves the other in order.
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<bool>("switchOn");
        QTest::newRow("online switch off") << true << false;
        QTest::newRow("link down") << false << true;
    }
    void offlineCommit() {
        QFETCH(bool, linkUp);
        QFETCH(bool, switchOn);
        QCOMPARE(SettingsStore(DB::instance()).updateOnlineApp(switchOn), WriteResult::Written);
        StatisticsProvider statistics;
        auto state = twoLineSale(linkUp);
        QSignalSpy prints(state.get(), &SearchedBarcodeState::printRequested);
        QSignalSpy notices(state.get(), &SearchedBarcodeState::notice);
        QList<QVariantMap> stockEvents;
        // Subscribed before the confirmation so that no stock event is missed.
        auto watch = _bus->on(QStringLiteral("changeProductCount"),
                              [&](const QVariantMap& data) { stockEvents << data; });
        // Another sale lowered the stored stock after the lines were added.
        QVERIFY(ProductStore(DB::instance()).updateProductCount(1, 4));
        state->approveFactor();

        QVERIFY(sentMessages().isEmpty());
        QCOMPARE(rows(), 1);
        const StoreMainInvoice row =
            SaleInvoiceStore(DB::instance()).getStoreMainInvoices().first();
        // The local id is the clock's milliseconds times 1,000, which leaves 999 free ids before
        // the next millisecond.
        QCOMPARE(row.id, _clock.now().toMSecsSinceEpoch() * 1000);
        QCOMPARE(row.date, QStringLiteral("2024-03-07"));
        QCOMPARE(row.time, QStringLiteral("09:05:03"));
        QCOMPARE(row.paymentItems, QStringLiteral("PAY-1"));
        QVERIFY(!row.isRegistered);
        // No earlier sale or turn exists in the fresh store, so both counts begin at 1.
        QCOMPARE(row.seqId, qint64(1));
        QCOMPARE(row.turn, qint64(1));
        QCOMPARE(row.deviceCode, QStringLiteral("D1"));
        QCOMPARE(row.finalPrice, 999.0 + 90000.0);  // the lines at list price, as every sale's row
        QVERIFY(row.allOrders.startsWith(QStringLiteral("[{\"count\":3.0,\"name\":\"نان\"")));
        // The bread is taken from the 4 in the store at that moment, 4 - 3 = 1, not from the 10
        // the line was made with, which would give 7. The cheese goes from 5 to 4.25.
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 1.0);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(2).value(), 4.25);
        // One event for each line, and they may arrive after approveFactor has returned, hence the
        // waiting compare. The count sent is the new stock, not the amount sold.
        QTRY_COMPARE(stockEvents.size(), 2);
        QCOMPARE(stockEvents.at(0).value("count").toDouble(), 1.0);
        QVERIFY(_connection->notSaveInvoice());
        QCOMPARE(_pendingRefreshes, 1);
        QCOMPARE(
            notices.last().at(1).toString(),
            QStringLiteral(
                "فاکتور به صورت آفلاین ثبت شد و در صف همگام‌سازی ذخیره گردید ⚡"));
        QCOMPARE(prints.size(), 1);
        const auto args = prints.at(0).at(0).value<PrintFactorArgs>();
        QCOMPARE(args.invoiceId, row.id);
        QVERIFY(!args.sendFactor);
        QCOMPARE(args.cartItems.size(), 2);

        // Frozen until the print sheet closes; F9 sells nothing twice.
        QVERIFY(state->invoiceFrozen());
        // Each of these would change or repeat a sale already stored. They are ignored without a
        // second row, and closing the print sheet is what empties the cart and opens the counter
        // again.
        state->approveFactor();
        state->increaseQuantity(0);
        state->setOffText(QStringLiteral("5"));
        state->removeLine(1);
        QCOMPARE(rows(), 1);
        QCOMPARE(state->cartItems().size(), 2);
        QCOMPARE(state->off(), qint64(0));
        state->printSheetClosed();
        QVERIFY(state->cartItems().isEmpty());
        QVERIFY(!state->invoiceFrozen());
    }

    // A time-out commit lowers the stock as stored then, never below 0; two sales stored in the
    // same millisecond keep both rows.
    void offlineStockFloorAndSameMoment() {
        CounterServices s = services(true);
        // Short enough to let the wait run out while QTRY_VERIFY is turning the event loop.
        s.responseTimeoutMs = 20;
        for (int sale = 1; sale <= 2; ++sale) {
            SearchedBarcodeState state(s);
            state.getData();
            QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(2)));
            state.quantityTextEdited(0, QStringLiteral("3"));
            state.approveFactor();
            QVERIFY(state.isSubmitting());
            // Another device sold most of it while this sale waited for its answer.
            QVERIFY(ProductStore(DB::instance()).updateProductCount(2, 1));
            QTRY_VERIFY(state.isPrinting());
            // 1 in the store less 3 sold would be -2; the stock stops at 0.
            QCOMPARE(ProductStore(DB::instance()).getProductCount(2).value(), 0.0);
            state.printSheetClosed();
            // Back to 5 so the second round can type 3 again. The clock stands still, so both
            // sales are stored at the same moment, and the two rows counted below show that the
            // second didn't replace the first.
            QVERIFY(ProductStore(DB::instance()).updateProductCount(2, 5));
        }
        QCOMPARE(rows(), 2);
        QCOMPARE(rows(QStringLiteral("paymentItems = 'PAY-1'")), 1);
        QCOMPARE(rows(QStringLiteral("paymentItems = 'PAY-2'")), 1);
    }

    // A failed write leaves no row and no stock change; the invoice stays open.
    void offlineCommitFailure() {
        QCOMPARE(SettingsStore(DB::instance()).updateOnlineApp(false), WriteResult::Written);
        // The trigger lets product 1 through and refuses product 2, so a commit that had already
        // lowered the bread must take that back as well: its stock is still 10 afterwards.
        QVERIFY(
            bfix::exec("CREATE TRIGGER refuse BEFORE UPDATE OF count ON StoreProducts "
                       "WHEN NEW.id = 2 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        auto state = twoLineSale(false);
        QSignalSpy notices(state.get(), &SearchedBarcodeState::notice);
        QSignalSpy prints(state.get(), &SearchedBarcodeState::printRequested);
        state->approveFactor();
        QCOMPARE(rows(), 0);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 10.0);
        QCOMPARE(prints.size(), 0);
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.at(0).at(1).toString().startsWith(
            QStringLiteral("خطا در ثبت آفلاین فاکتور: ")));
        // The database's own message is passed on in the notice, and the sale can be tried again
        // because the cart is neither emptied nor frozen.
        QVERIFY(notices.at(0).at(1).toString().contains(QStringLiteral("disk full")));
        QCOMPARE(notices.at(0).at(2).toInt(), 3);
        QVERIFY(!state->invoiceFrozen());
        QCOMPARE(state->cartItems().size(), 2);
    }

    // A failed read of the products' stock or of the device's last sale number, or a failed
    // draw of the queue number, refuses the sale with its message: nothing stored, nothing sent,
    // no queue number used up, the cart kept whole (a product that cannot be read is not one
    // deleted). Once the store answers again the same cart goes out under the right numbers.
    void unreadableStoreRefusesTheSale_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("breaking");
        QTest::addColumn<QString>("mending");
        QTest::addColumn<QString>("message");
        // Renaming a table makes reads of it fail while its rows stay intact, so renaming it back
        // mends the store completely. The trigger does the same for the queue number, whose draw
        // has to write to Settings.
        const QString hideInvoices = "ALTER TABLE StoreMainInvoices RENAME TO Unreadable";
        const QString showInvoices = "ALTER TABLE Unreadable RENAME TO StoreMainInvoices";
        const QString refuseTurn =
            "CREATE TRIGGER refuse BEFORE UPDATE ON Settings "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END";
        const QString allowTurn = "DROP TRIGGER refuse";
        const QString hideProducts = "ALTER TABLE StoreProducts RENAME TO Unreadable";
        const QString showProducts = "ALTER TABLE Unreadable RENAME TO StoreProducts";
        const QString stockText =
            "خواندن موجودی کالاها ممکن نشد؛ اقلام فاکتور نگه داشته شد. دوباره تلاش کنید";
        const QString seqText =
            "خواندن شماره آخرین فاکتور ممکن نشد؛ فاکتور ثبت و ارسال نشد. دوباره تلاش کنید";
        const QString turnText =
            "گرفتن شماره نوبت ممکن نشد؛ فاکتور ثبت و ارسال نشد. دوباره تلاش کنید";
        QTest::newRow("stock, online") << true << hideProducts << showProducts << stockText;
        QTest::newRow("stock, offline") << false << hideProducts << showProducts << stockText;
        QTest::newRow("sale number, online") << true << hideInvoices << showInvoices << seqText;
        QTest::newRow("sale number, offline") << false << hideInvoices << showInvoices << seqText;
        QTest::newRow("queue number, online") << true << refuseTurn << allowTurn << turnText;
        QTest::newRow("queue number, offline") << false << refuseTurn << allowTurn << turnText;
    }
    void unreadableStoreRefusesTheSale() {
        QFETCH(bool, online);
        QFETCH(QString, breaking);
        QFETCH(QString, mending);
        QFETCH(QString, message);
        QVERIFY(
            SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(InvoiceBuilder(900).seq(41)));
        // Draws turn 1 beforehand; together with the sale number 41 above this fixes what the
        // retry must get, 42 and 2. A turn used up by the refused try would make it 3.
        QCOMPARE(QueueNumberStore(DB::instance()).getNextTurn(), 1);
        QCOMPARE(SettingsStore(DB::instance()).updateOnlineApp(online), WriteResult::Written);

        auto state = twoLineSale(online);
        QSignalSpy notices(state.get(), &SearchedBarcodeState::notice);
        QSignalSpy prints(state.get(), &SearchedBarcodeState::printRequested);
        // Broken only around the first confirmation, after the cart is filled, so the failure
        // falls in the confirmation itself.
        QVERIFY(bfix::exec(breaking));
        state->approveFactor();
        QVERIFY(bfix::exec(mending));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).value<CounterNotice>(), CounterNotice::Error);
        QCOMPARE(notices.at(0).at(1).toString(), message);
        QVERIFY(sentMessages().isEmpty());
        QCOMPARE(prints.size(), 0);
        // The one row is the sale numbered 41 stored at the start.
        QCOMPARE(rows(), 1);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 10.0);
        QCOMPARE(QueueNumberStore(DB::instance()).getCurrentTurn(), 1);
        QVERIFY(!state->isSubmitting());
        QVERIFY(!state->invoiceFrozen());
        QCOMPARE(state->cartItems().size(), 2);

        // Online the sale waits for its answer and isn't stored yet, so the seeded row is still
        // alone; offline it is the second row and nothing goes to the bus, which is why the
        // numbers are read from lastSentMessage.
        state->approveFactor();
        const QJsonObject sale =
            QJsonDocument::fromJson(state->lastSentMessage().toUtf8()).object();
        QCOMPARE(sale.value("newSeqId").toInteger(), 42);
        QCOMPARE(sale.value("turn").toInteger(), 2);
        QCOMPARE(sentMessages().size(), online ? 1 : 0);
        QCOMPARE(rows(), online ? 1 : 2);
    }

    // No answer in time: the sale is stored as it was sent, whatever happens to the screen.
    void timeoutStoresTheSaleAsSent() {
        CounterServices s = services(true);
        s.responseTimeoutMs = 20;
        SearchedBarcodeState state(s);
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        state.quantityTextEdited(0, QStringLiteral("2"));
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        state.approveFactor();
        QVERIFY(state.isSubmitting());
        // Edits while sending change nothing.
        state.quantityTextEdited(0, QStringLiteral("5"));
        state.setOffText(QStringLiteral("100"));
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(2)) == false);
        QTRY_COMPARE(rows(), 1);
        const StoreMainInvoice row =
            SaleInvoiceStore(DB::instance()).getStoreMainInvoices().first();
        // 2 × 333, the quantity at the moment of sending. The later 5 and the discount of 100 must
        // not get in, since the server may already have received the sale without them.
        QCOMPARE(row.finalPrice, 666.0);
        QCOMPARE(row.off, qint64(0));
        QCOMPARE(row.paymentItems, QStringLiteral("PAY-1"));
        QCOMPARE(ProductStore(DB::instance()).getProductCount(1).value(), 8.0);
        QCOMPARE(
            notices.last().at(1).toString(),
            QStringLiteral(
                "ارتباط با سرور کند بود؛ فاکتور به‌صورت آفلاین ثبت و در صف همگام‌سازی قرار گرفت ⚡"));
        // A late answer of this sale is ignored by the counter.
        deliver(QStringLiteral("approvedAddMainProductSales"),
                {{"invoiceId", 1000}, {"payId", "PAY-1"}, {"seqId", 1}});
        // The sale was settled by the time-out, so the answer neither closes the print sheet nor
        // adds a row.
        QVERIFY(state.isPrinting());
        QCOMPARE(rows(), 1);
    }

    // The store signs out (its session ended) while a sale waits for the server's answer: the
    // sale is kept at once as an unsent sale of that store, set aside for its next sign-in, not
    // lost with the counter nor left for the next store.
    void signOutKeepsTheSaleAwaitingItsAnswer() {
        SearchedBarcodeState state(services(true));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        state.approveFactor();
        QVERIFY(state.isSubmitting());
        // Read before the sign-out, which ends the account it comes from.
        const qint64 store = AccountStore(DB::instance()).getUser().first().id.value_or(0);
        accountsignout::signOut(DB::instance(), AccountStore::UnsentSales::Keep);
        QVERIFY(!state.isSubmitting());
        // The sale is not among the invoices; it is in KeptSales with the store's id and its pay
        // id, so it can be matched to its owner.
        QCOMPARE(rows(), 0);
        const QList<QVariantMap> kept =
            DB::instance().selectRows(QStringLiteral("SELECT accountId, payId FROM KeptSales"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().value(QStringLiteral("accountId")).toLongLong(), store);
        QCOMPARE(kept.first().value(QStringLiteral("payId")).toString(), QStringLiteral("PAY-1"));
    }

    // Only this sale's answer ends the wait. The answer charges no SMS: the sale's broadcast
    // lowers the store's SMS credit on every device (and the server's), whoever sold it.
    void answers_data() {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<qint64>("smsBefore");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("invoiceId");
        QTest::addColumn<qint64>("smsAfter");
        QTest::newRow("this sale, text id, sendFactor True")
            << QVariantMap{{"invoiceId", "125"},
                           {"payId", "PAY-1"},
                           {"sendFactor", "True"},
                           {"seqId", 1}}
            << qint64(50) << true << qint64(125) << qint64(50);
        QTest::newRow("unlimited SMS stays")
            << QVariantMap{{"invoiceId", 7}, {"payId", "PAY-1"}, {"sendFactor", "true"}}
            << qint64(-100) << true << qint64(7) << qint64(-100);
        QTest::newRow("sendFactor false")
            << QVariantMap{{"invoiceId", 7}, {"payId", "PAY-1"}, {"sendFactor", "false"}}
            << qint64(50) << true << qint64(7) << qint64(50);
        // The sequence number fits but the pay id does not, and the pay id decides. Only an answer
        // without one is matched by its sequence number, which may come as a number or as text.
        QTest::newRow("another sale's answer")
            << QVariantMap{{"invoiceId", 9}, {"payId", "PAY-0"}, {"seqId", 1}} << qint64(50)
            << false << qint64(0) << qint64(50);
        QTest::newRow("no pay id, other sequence")
            << QVariantMap{{"invoiceId", 9}, {"seqId", 77}} << qint64(50) << false << qint64(0)
            << qint64(50);
        QTest::newRow("no pay id, same sequence") << QVariantMap{{"invoiceId", 9}, {"seqId", "1"}}
                                                  << qint64(50) << true << qint64(9) << qint64(50);
    }
    void answers() {
        QFETCH(QVariantMap, answer);
        QFETCH(qint64, smsBefore);
        QFETCH(bool, accepted);
        QFETCH(qint64, invoiceId);
        QFETCH(qint64, smsAfter);
        // The count is a global, set before the sale so that any charge made by the answer would
        // show.
        constants::setSmsCount(int(smsBefore));
        StatisticsProvider statistics;
        CounterServices s = services(true);
        // `statistics` is declared before the state, so it outlives the state that is given its
        // pointer.
        s.statistics = &statistics;
        SearchedBarcodeState state(s);
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        QSignalSpy prints(&state, &SearchedBarcodeState::printRequested);
        // The first sale of the fresh store, so it waits for PAY-1 with sequence number 1.
        state.approveFactor();
        deliver(QStringLiteral("approvedAddMainProductSales"), answer);
        QCOMPARE(state.isSubmitting(), !accepted);
        QCOMPARE(prints.size(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(prints.at(0).at(0).value<PrintFactorArgs>().invoiceId, invoiceId);
            QCOMPARE(statistics.refreshCount(), 1);
        }
        QCOMPARE(qint64(constants::smsCount().value_or(0)), smsAfter);
        // An accepted answer opens the print sheet and refreshes the statistics but stores no
        // invoice itself.
        QCOMPARE(rows(), 0);
    }

    void refusalReopensTheInvoice() {
        SearchedBarcodeState state(services(true));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        state.approveFactor();
        // A refusal is matched by pay id like an answer: the one for PAY-9 must not end this
        // sale's wait or show its text.
        deliver(QStringLiteral("wrongAddMainProductSales"),
                {{"newMessage", "other"}, {"payId", "PAY-9"}});
        QVERIFY(state.isSubmitting());
        deliver(QStringLiteral("wrongAddMainProductSales"),
                {{"newMessage", "موجودی کافی نیست"}, {"payId", "PAY-1"}});
        QVERIFY(!state.isSubmitting());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("موجودی کافی نیست"));
        QCOMPARE(notices.at(0).at(2).toInt(), 5);
        QCOMPARE(state.cartItems().size(), 1);
        // Editing works again, which shows that the refused sale is open, not only that the
        // waiting flag is down.
        state.increaseQuantity(0);
        QCOMPARE(state.cartItems().at(0).pSaleCount, 2.0);
    }

    // The card reader is asked for what is due now, never the total before discounts.
    void cardReader_data() {
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<QString>("off");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("notice");
        // Invoice: 3 x 333 = 999.
        QTest::newRow("cash sale less discount") << true << "99" << false << ""
                                                 << ""
                                                 << "{\"price\":900,\"type\":\"sendToPos\"}"
                                                 << "در صورتی که نرم افزار";
        // Only the 300 handed over now goes to the reader; the other 699 is owed.
        QTest::newRow("credit sends the cash part") << true << "" << true << "300"
                                                    << "9121234567"
                                                    << "{\"price\":300,\"type\":\"sendToPos\"}"
                                                    << "در صورتی که نرم افزار";
        QTest::newRow("credit without cash: nothing due") << true << "" << true << ""
                                                          << "09121234567"
                                                          << ""
                                                          << "مبلغی برای پرداخت";
        QTest::newRow("all discounted: nothing due") << true << "999" << false << ""
                                                     << ""
                                                     << ""
                                                     << "مبلغی برای پرداخت";
        QTest::newRow("phone checked as on confirmation") << true << "" << false << ""
                                                          << "12345"
                                                          << ""
                                                          << "شماره تلفن باید";
        QTest::newRow("link down") << false << "" << false << ""
                                   << ""
                                   << ""
                                   << "ارتباط با سرور برقرار نیست";
    }
    void cardReader() {
        QFETCH(bool, linkUp);
        QFETCH(QString, off);
        QFETCH(bool, credit);
        QFETCH(QString, cash);
        QFETCH(QString, phone);
        QFETCH(QString, sent);
        QFETCH(QString, notice);
        SearchedBarcodeState state(services(linkUp));
        QVERIFY(state.addProduct(product(1, 10, 333)));
        state.quantityTextEdited(0, QStringLiteral("3"));
        state.setOffText(off);
        state.setHasDept(credit);
        state.setCashPaidText(cash);
        state.setCustomerPhoneText(phone);
        QSignalSpy notices(&state, &SearchedBarcodeState::notice);
        state.sendPayment();
        // A request that is sent raises one notice as well, so the count is 1 in each row, and
        // only the beginning of its text is compared.
        QCOMPARE(sentMessages(), sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.at(0).at(1).toString().startsWith(notice),
                 qPrintable(notices.at(0).at(1).toString()));
    }

    void cardReaderAmount_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<qint64>("off");
        QTest::addColumn<qint64>("club");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<qint64>("cash");
        QTest::addColumn<qint64>("due");
        QTest::newRow("cash") << 899.1 << qint64(0) << qint64(0) << false << qint64(0)
                              << qint64(899);
        QTest::newRow("cash less both discounts")
            << 10000.0 << qint64(1000) << qint64(500) << false << qint64(0) << qint64(8500);
        // 80 + 80 is more than 100; the amount stops at 0, and at 0 there is no message to send.
        QTest::newRow("discounts above total")
            << 100.0 << qint64(80) << qint64(80) << false << qint64(0) << qint64(0);
        // The cash part is taken as given; the discounts aren't subtracted from it.
        QTest::newRow("credit: the cash part")
            << 10000.0 << qint64(1000) << qint64(0) << true << qint64(2500) << qint64(2500);
    }
    void cardReaderAmount() {
        QFETCH(double, total);
        QFETCH(qint64, off);
        QFETCH(qint64, club);
        QFETCH(bool, credit);
        QFETCH(qint64, cash);
        QFETCH(qint64, due);
        QCOMPARE(cardreader::amountDueNow(total, off, club, credit, cash), due);
        QCOMPARE(cardreader::message(due).has_value(), due > 0);
    }

    // Saving the customer by phone never replaces another customer's row.
    void customerSaveKeepsOtherCustomers() {
        QCOMPARE(SettingsStore(DB::instance()).updateOnlineApp(false), WriteResult::Written);
        // This id is the clock's time in seconds. A new customer given an id from the same clock
        // would collide with the row, so a save that replaces on a clash would overwrite the
        // customer stored here.
        const qint64 nowId = _clock.now().toSecsSinceEpoch();
        QVERIFY(bfix::exec(QStringLiteral("INSERT INTO StoreUsers (id, seqId, name, phone) VALUES "
                                          "(%1, 1, 'Sara', '09120000009')")
                               .arg(nowId)));
        SearchedBarcodeState state(services(false));
        state.getData();
        QVERIFY(state.addProduct(*ProductStore(DB::instance()).getProductById(1)));
        state.setCustomerPhoneText(QStringLiteral("09121234567"));
        state.setCustomerNameText(QStringLiteral("Ali"));
        state.approveFactor();
        QCOMPARE(
            bfix::value(QStringLiteral("SELECT phone FROM StoreUsers WHERE id = %1").arg(nowId)),
            QStringLiteral("09120000009"));
        // Both customers are there: the old row unchanged and a new one under another id.
        QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreUsers"), QStringLiteral("2"));
        QCOMPARE(bfix::value("SELECT name FROM StoreUsers WHERE phone = '09121234567'"),
                 QStringLiteral("Ali"));
    }
};

QTEST_MAIN(SearchedBarcodeStateTest)
#include "searched_barcode_state_test.moc"
