#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "support/bare_link_device.h"
#include "support/double_form_post.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QWebSocket>
#include <QtTest>

// The double keeps the store's books as the server does, read through its books route: stock of
// products added during the day, part payments and settlements, club credit, the card reader's
// messages, raw materials used past a deleted purchase, a number per device, and a download that
// is the store as it stands.

namespace {

// The store's own credit sales, still open: 5001 owes 2,250 (of 09121111111), 5002 91,500.
constexpr qint64 kOpeningDebt = 2250;
const QStringList kOpeningSales{QStringLiteral("5001"), QStringLiteral("5002")};

QVariantMap line(qint64 productId, double count, qint64 price, qint64 off = 0) {
    return {{"productId", productId}, {"count", count}, {"basePrice", price}, {"off", off}};
}

}  // namespace

class TestServerBooksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<BareLinkDevice> _device;
    QNetworkAccessManager _http;
    StoreFixture _store = StoreFixture::small(QDate::currentDate());

    QJsonObject get(const QString& path) {
        std::unique_ptr<QNetworkReply> reply(
            _http.get(QNetworkRequest(QUrl(_server->baseAddress() + path))));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    QJsonObject post(const QString& path, const QList<QPair<QString, QString>>& fields) {
        return doublehttp::postForm(*_server, path, fields);
    }
    QJsonObject books() { return get(QStringLiteral("double/books/%1").arg(_store.userId)); }
    // Every row of a download kind, page after page.
    QJsonArray download(const QString& kind) {
        QJsonArray rows;
        for (int page = 1; page < 50; ++page) {
            const QJsonObject answer = post("apis/init", {{"phone", _store.phone},
                                                          {"code", _store.userCode},
                                                          {"sync_type", kind},
                                                          {"page", QString::number(page)}});
            for (const QJsonValue& row : answer.value("data").toArray()) rows.append(row);
            if (!answer.value("has_next").toBool())
                break;
        }
        return rows;
    }
    static QJsonObject rowWithId(const QJsonArray& rows, qint64 id) {
        for (const QJsonValue& row : rows) {
            if (row.toObject().value("id").toInteger() == id)
                return row.toObject();
        }
        return {};
    }

private slots:
    void init() {
        _server = std::make_unique<TestServer>();
        _server->setBacklogOnConnect(false);
        QVERIFY(_server->start());
        testserver::HttpState::of(*_server).addStore(_store);
        testserver::HttpState::of(*_server).setFixedCode("1234");
        _http.setProxy(QNetworkProxy::NoProxy);
        // Numbered after the running number the store's first download hands out.
        _server->setNextTemporaryId(_store.userId, 9877);
        _device = std::make_unique<BareLinkDevice>();
        _device->socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/main/%2/%2/1/%3/")
                                      .arg(_server->port())
                                      .arg(_store.userId)
                                      .arg(_store.userCode)));
        QTRY_COMPARE(_device->socket.state(), QAbstractSocket::ConnectedState);
    }
    void cleanup() {
        _device.reset();
        _server.reset();
    }

    // A product added during the day (opening stock 100) is counted like a downloaded one:
    // sold, edited and deleted, its stock follows, and every answer carries the new count.
    void productAddedDuringTheDayFollowsItsSales() {
        const QVariantMap added = _device->answerTo({{"type", "addStoreProduct"},
                                                     {"name", "دمنوش"},
                                                     {"price", "8000"},
                                                     {"count", "100"},
                                                     {"category", "نوشیدنی"}});
        const qint64 id = added.value("productId").toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(books().value("stock").toObject().value(QString::number(id)).toDouble(), 100.0);

        const QVariantMap sale = _device->answerTo(
            {{"type", "addMainOrder"},
             {"payId", "P-1"},
             {"allOrders", QVariantList{line(id, 1, 8000), line(id, 0.375, 8000)}}});
        QCOMPARE(
            sale.value("allNewProductCount").toList().value(0).toMap().value("count").toDouble(),
            98.625);
        const qint64 saleId = sale.value("invoiceId").toLongLong();
        const QVariantMap other =
            _device->answerTo({{"type", "addMainOrder"},
                               {"payId", "P-2"},
                               {"allOrders", QVariantList{line(id, 2, 8000)}}});
        const QVariantMap edited =
            _device->answerTo({{"type", "editMainOrder"},
                               {"invoiceId", saleId},
                               {"allOrders", QVariantList{line(id, 1, 8000)}}});
        QCOMPARE(
            edited.value("allNewProductCount").toList().value(0).toMap().value("count").toDouble(),
            97.0);
        const QVariantMap deleted = _device->answerTo(
            {{"type", "deleteMainStoreInvoice"}, {"invoiceId", other.value("invoiceId")}});
        QCOMPARE(deleted.value("productCount").toList().value(0).toMap().value("count").toDouble(),
                 99.0);
        QCOMPARE(books().value("stock").toObject().value(QString::number(id)).toDouble(), 99.0);
    }

    // Credit sale of 30,000 with nothing paid, a part payment of 12,000, then a settlement: the
    // settlement books the 18,000 left and the customer owes nothing. A sale its documents paid
    // in full books no settlement at all.
    void settlementBooksWhatIsLeft() {
        const QString phone = QStringLiteral("09121111111");
        const QVariantMap credit{{"type", "addMainOrder"},
                                 {"payId", "P-1"},
                                 {"user", phone},
                                 {"hasDept", true},
                                 {"debt", 0},
                                 {"allOrders", QVariantList{line(101, 2, 15000)}}};
        QVERIFY(!_device->answerTo(credit, 2).isEmpty());
        const qint64 saleId = _device->last("addMainOrder").value("invoiceId").toLongLong();
        const auto document = [&](const QString& kind, qint64 paidInAll, qint64 amount,
                                  qint64 invoiceId) {
            return QVariantMap{
                {"type", "payDocument"},
                {"data",
                 QVariantMap{{"phone", phone},
                             {"amount", amount},
                             {"transactionType", "document"},
                             {"invoice_ids",
                              QVariantList{QVariantMap{
                                  {"id", invoiceId}, {"type", kind}, {"debt", paidInAll}}}}}}};
        };
        QVERIFY(!_device->answerTo(document("partial", 12000, 12000, saleId)).isEmpty());
        QVERIFY(!_device
                     ->answerTo({{"type", "payMainStoreInvoice"},
                                 {"invoiceId", saleId},
                                 {"paymentItems", "{}"}},
                                2)
                     .isEmpty());
        QJsonArray transactions = books().value("transactions").toArray();
        QCOMPARE(transactions.size(), 3);
        QCOMPARE(transactions.at(2).toObject().value("transactionType").toString(), "payment");
        QCOMPARE(transactions.at(2).toObject().value("amount").toInteger(), 18000);
        // What the customer owes is the store's own credit sale 5001 (2,250) alone.
        QCOMPARE(books().value("debts").toObject().value(phone).toInteger(), kOpeningDebt);

        // Paid off by documents: the settlement that follows books nothing more.
        QVariantMap second = credit;
        second.insert("payId", "P-2");
        QVERIFY(!_device->answerTo(second, 2).isEmpty());
        const qint64 secondId = _device->last("addMainOrder").value("invoiceId").toLongLong();
        QVERIFY(!_device->answerTo(document("partial", 10000, 10000, secondId)).isEmpty());
        QVERIFY(!_device->answerTo(document("full", 30000, 20000, secondId)).isEmpty());
        QVERIFY(
            !_device->answerTo({{"type", "payMultiInvoice"}, {"invoices", QVariantList{secondId}}})
                 .isEmpty());
        QCOMPARE(books().value("transactions").toArray().size(), 6);
        QCOMPARE(books().value("debts").toObject().value(phone).toInteger(), kOpeningDebt);
        QCOMPARE(books().value("openDebts").toObject().keys(), kOpeningSales);
    }

    // The customer's club credit (5,000 from the download) is spent once by the sale that takes
    // it, whichever message registers that sale; a lottery win raises it again.
    void clubCreditIsSpentOnce() {
        const QString phone = QStringLiteral("09121111111");
        QCOMPARE(books().value("clubCredit").toObject().value(phone).toInteger(), 5000);
        QVariantMap sale{{"type", "addMainOrder"},
                         {"payId", "P-1"},
                         {"user", phone},
                         {"clubOff", 1500},
                         {"allOrders", QVariantList{line(101, 2, 15000)}}};
        QVERIFY(!_device->answerTo(sale).isEmpty());
        sale.insert("type", "addPreMainInvoiceToMainInvoices");
        QVERIFY(!_device->answerTo(sale).isEmpty());
        QCOMPARE(books().value("clubCredit").toObject().value(phone).toInteger(), 3500);
        QVERIFY(!_device
                     ->answerTo({{"type", "updateWinnersLottery"},
                                 {"details",
                                  QVariantList{QVariantMap{{"userId", 11}, {"discount", 700}}}}})
                     .isEmpty());
        QCOMPARE(books().value("clubCredit").toObject().value(phone).toInteger(), 4200);
        QCOMPARE(rowWithId(download("users"), 11).value("lottery").toInteger(), 4200);
    }

    // The card reader's messages are kept with their amount and not sent back to the desktops.
    void cardReaderMessagesAreKeptNotEchoed() {
        _device->send({{"type", "sendToPos"}, {"price", 28500.0}});
        const QVariantMap next = _device->answerTo({{"type", "addNewReminder"}});
        QCOMPARE(next.value("type").toString(), QString("addNewReminder"));
        QCOMPARE(_device->frames.size(), 1);
        const QJsonArray kept = books().value("cardReader").toArray();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).toObject().value("type").toString(), "sendToPos");
        QCOMPARE(kept.at(0).toObject().value("price").toDouble(), 28500.0);
    }

    // A raw material bought, used by a production, then its purchase deleted: the server's
    // count goes below 0 (4.25 + 5 - 8 - 5).
    void deletedMaterialPurchaseMayGoBelowZero() {
        const QVariantMap bought = _device->answerTo(
            {{"type", "addInitFactorCheck"},
             {"allLogs",
              QVariantList{QVariantMap{{"productId", 701}, {"count", "5"}, {"price", 100}}}}});
        QVERIFY(!_device
                     ->answerTo({{"type", "editStoreProductCountByFormula"},
                                 {"storeProductId", 101},
                                 {"newCount", 10},
                                 {"initProducts",
                                  QVariantList{QVariantMap{{"productId", 701}, {"count", 8}}}}})
                     .isEmpty());
        const QVariantMap deleted =
            _device->answerTo({{"type", "deleteInitCheck"}, {"checkId", bought.value("checkId")}});
        QCOMPARE(deleted.value("newCount").toList().value(0).toMap().value("count").toDouble(),
                 -3.75);
        QCOMPARE(books().value("materialStock").toObject().value("701").toDouble(), -3.75);
    }

    // Each device that signs in gets a number of its own (the account's for the first); a device
    // signing in again keeps its number, and the home check tells each its own.
    void eachDeviceGetsItsOwnNumber() {
        const auto signIn = [&](const QString& deviceId) {
            post("apis/login-d", {{"phone", _store.phone}});
            return post("apis/checkOtp-d",
                        {{"phone", _store.phone}, {"pin", "1234"}, {"deviceId", deviceId}});
        };
        const QJsonObject a = signIn("WIN_A");
        const QJsonObject b = signIn("WIN_B");
        QCOMPARE(a.value("deviceCode").toString(), "DV2");
        QCOMPARE(a.value("deviceNumber").toInteger(), 2);
        QCOMPARE(b.value("deviceCode").toString(), "DV3");
        QCOMPARE(b.value("deviceNumber").toInteger(), 3);
        QCOMPARE(signIn("WIN_A").value("deviceCode").toString(), "DV2");
        QCOMPARE(signIn("WIN_C").value("deviceCode").toString(), "DV4");
        const QJsonObject home =
            post("apis/home",
                 {{"phone", _store.phone}, {"code", _store.userCode}, {"deviceId", "WIN_B"}});
        QCOMPARE(home.value("deviceCode").toString(), "DV3");
        QCOMPARE(books().value("devices").toObject().size(), 3);
    }

    // A device signing in after the day's changes downloads the store as it stands: stock after
    // the sales and a deleted sale, the product added today, the sales and their debt, without
    // the deleted sale.
    void laterSignInDownloadsTheStoreAsItStands() {
        const qint64 added = _device
                                 ->answerTo({{"type", "addStoreProduct"},
                                             {"name", "دمنوش"},
                                             {"price", "8000"},
                                             {"count", "20"},
                                             {"category", "نوشیدنی"}})
                                 .value("productId")
                                 .toLongLong();
        QVERIFY(
            !_device
                 ->answerTo({{"type", "addMainOrder"},
                             {"payId", "P-1"},
                             {"user", "09122222222"},
                             {"hasDept", true},
                             {"debt", 1000},
                             {"deviceCode", "DV2"},
                             {"newSeqId", 7},
                             {"allOrders", QVariantList{line(101, 3, 1500), line(added, 2, 8000)}}},
                            2)
                 .isEmpty());
        const QVariantMap sale = _device->last("addMainOrder");
        _device->answerTo({{"type", "deleteMainStoreInvoice"}, {"invoiceId", 5002}});

        // 40 less the 3 sold, and the deleted sale of the store's own rows gives its 1 back.
        const QJsonArray products = download("products");
        QCOMPARE(rowWithId(products, 101).value("count").toDouble(), 38.0);
        QCOMPARE(rowWithId(products, added).value("count").toDouble(), 18.0);
        QCOMPARE(rowWithId(products, added).value("name").toString(), "دمنوش");
        const QJsonArray invoices = download("invoices");
        QVERIFY(rowWithId(invoices, 5002).isEmpty());
        QVERIFY(!rowWithId(invoices, 5001).isEmpty());
        const QJsonObject stored = rowWithId(invoices, sale.value("invoiceId").toLongLong());
        QCOMPARE(stored.value("name").toString(), "09122222222");
        QCOMPARE(stored.value("debt").toInteger(), 1000);
        QCOMPARE(stored.value("device").toString(), "DV2");
        QCOMPARE(stored.value("orders").toArray().size(), 2);
        QCOMPARE(download("user_transactions").size(), 3);  // the fixture's two and today's debt
        const QJsonObject summary =
            post("apis/init",
                 {{"phone", _store.phone}, {"code", _store.userCode}, {"sync_type", "summary"}});
        QCOMPARE(summary.value("counts").toObject().value("products").toInt(), 4);
        QCOMPARE(summary.value("counts").toObject().value("invoices").toInt(), 3);
        // The download holds these answers: the device goes on after the last of them.
        QCOMPARE(summary.value("last_temp_id").toInteger(),
                 _server->storedBroadcasts(_store.userId).constLast().id);
    }

    // A shop's day on two devices, kept by hand: every figure below is computed from the test's
    // own table of sales (line percent discounts rounded per line to whole toman, then the
    // invoice and club discounts), not from the double's or the program's code, and compared
    // with the double's books and with what a device signing in at the end downloads.
    void aShopsDayBalancesOnTheDouble() {
        BareLinkDevice b;
        b.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/main/%2/%2/1/%3/")
                               .arg(_server->port())
                               .arg(_store.userId)
                               .arg(_store.userCode)));
        QTRY_COMPARE(b.socket.state(), QAbstractSocket::ConnectedState);
        BareLinkDevice& a = *_device;
        // Every answer goes to both devices; an action is done once both hold all of them.
        int answered = 0;
        const auto act = [&](BareLinkDevice& device, const QVariantMap& message, int answers) {
            device.send(message);
            answered += answers;
            if (!QTest::qWaitFor(
                    [&] { return a.frames.size() >= answered && b.frames.size() >= answered; },
                    5000))
                return QVariantMap();
            return device.frames.at(answered - answers);
        };

        QHash<qint64, double> stock{{101, 40}, {102, 12.5}, {103, 3}};
        struct Line {
            qint64 product;
            double count;
            qint64 price;
            qint64 off;
        };
        struct Sale {
            BareLinkDevice* device = nullptr;
            QString payId = {};
            QList<Line> lines = {};
            qint64 off = 0;
            qint64 clubOff = 0;
            QString phone = {};
            bool credit = false;
            qint64 cash = 0;
        };
        const auto net = [](const Sale& sale) {
            qint64 sum = 0;
            for (const Line& l : sale.lines)
                sum += qRound64(double(l.price) * l.count * double(100 - l.off) / 100.0);
            return sum - sale.off - sale.clubOff;
        };
        QHash<QString, qint64> saleIds;
        const auto sell = [&](const Sale& sale) {
            QVariantList lines;
            for (const Line& l : sale.lines) {
                lines << line(l.product, l.count, l.price, l.off);
                stock[l.product] -= l.count;
            }
            QVariantMap message{{"type", "addMainOrder"},  {"payId", sale.payId},
                                {"allOrders", lines},      {"off", sale.off},
                                {"clubOff", sale.clubOff}, {"user", sale.phone},
                                {"hasDept", sale.credit},  {"debt", sale.cash}};
            const QVariantMap answer = act(*sale.device, message, sale.credit ? 2 : 1);
            saleIds.insert(sale.payId, answer.value("invoiceId").toLongLong());
        };

        // A product made during the day, sold on both devices.
        const qint64 tea = act(a,
                               {{"type", "addStoreProduct"},
                                {"name", "دمنوش"},
                                {"price", "8000"},
                                {"count", "50"},
                                {"category", "نوشیدنی"}},
                               1)
                               .value("productId")
                               .toLongLong();
        QVERIFY(tea > 0);
        stock.insert(tea, 50);
        const QString regular = QStringLiteral("09122222222");
        const QString member = QStringLiteral("09121111111");
        const QList<Sale> sales{
            {&a, "A-1", {{101, 2, 1500, 10}}, 200},
            {&b, "B-1", {{102, 0.375, 120000, 0}}},
            {&a, "A-2", {{103, 1, 30000, 0}}, 0, 0, regular, true, 0},
            {&b, "B-2", {{101, 1, 1500, 0}, {103, 1, 30000, 0}}, 0, 1500, member},
            {&a, "A-3", {{tea, 3, 8000, 0}}},
            {&b, "B-3", {{tea, 2, 8000, 5}}},
        };
        for (const Sale& sale : sales) sell(sale);

        // The credit sale: 12,000 paid on account, then settled.
        const qint64 credit = saleIds.value("A-2");
        QVERIFY(!act(b,
                     {{"type", "payDocument"},
                      {"data",
                       QVariantMap{{"phone", regular},
                                   {"amount", 12000},
                                   {"transactionType", "document"},
                                   {"invoice_ids",
                                    QVariantList{QVariantMap{
                                        {"id", credit}, {"type", "partial"}, {"debt", 12000}}}}}}},
                     1)
                     .isEmpty());
        QVERIFY(!act(a, {{"type", "payMainStoreInvoice"}, {"invoiceId", credit}}, 2).isEmpty());
        // A purchase of espresso, then its deletion; B's weighed sale deleted.
        const QVariantMap bought =
            act(a,
                {{"type", "addFactorCheck"},
                 {"allLogs",
                  QVariantList{QVariantMap{{"productId", 101}, {"count", 10}, {"price", 900}}}}},
                1);
        stock[101] += 10;
        QCOMPARE(books().value("stock").toObject().value("101").toDouble(), stock.value(101));
        QVERIFY(
            !act(b, {{"type", "deleteCheck"}, {"checkId", bought.value("checkId")}}, 1).isEmpty());
        stock[101] -= 10;
        QVERIFY(
            !act(a, {{"type", "deleteMainStoreInvoice"}, {"invoiceId", saleIds.value("B-1")}}, 1)
                 .isEmpty());
        stock[102] += 0.375;

        // The figures of the day, from the table.
        qint64 dayTotal = 0;
        for (const Sale& sale : sales) {
            if (sale.payId != QLatin1String("B-1"))
                dayTotal += net(sale);
        }
        QCOMPARE(dayTotal, qint64(2500 + 30000 + 30000 + 24000 + 15200));

        const QJsonObject held = books();
        for (auto it = stock.cbegin(); it != stock.cend(); ++it)
            QCOMPARE(held.value("stock").toObject().value(QString::number(it.key())).toDouble(),
                     it.value());
        qint64 registered = 0;
        for (const QJsonValue& value : held.value("invoices").toArray()) {
            Sale kept;
            const QJsonObject invoice = value.toObject();
            for (const QJsonValue& l : invoice.value("lines").toArray()) {
                const QJsonObject o = l.toObject();
                kept.lines << Line{o.value("productId").toInteger(), o.value("count").toDouble(),
                                   o.value("basePrice").toInteger(), o.value("off").toInteger()};
            }
            kept.off = invoice.value("off").toInteger();
            kept.clubOff = invoice.value("clubOff").toInteger();
            registered += net(kept);
        }
        QCOMPARE(held.value("invoices").toArray().size(), 5);
        QCOMPARE(registered, dayTotal);
        // The day's credit sale is settled: the customer owes the store's own 5002 (91,500).
        QCOMPARE(held.value("debts").toObject().value(regular).toInteger(), 91500);
        QCOMPARE(held.value("clubCredit").toObject().value(member).toInteger(), 5000 - 1500);
        QCOMPARE(held.value("openDebts").toObject().keys(), kOpeningSales);

        // A third device signing in at the end of the day downloads the same store.
        const QJsonArray products = download("products");
        for (auto it = stock.cbegin(); it != stock.cend(); ++it)
            QCOMPARE(rowWithId(products, it.key()).value("count").toVariant().toString().toDouble(),
                     it.value());
        const QJsonArray invoices = download("invoices");
        for (const QString& payId : saleIds.keys())
            QCOMPARE(rowWithId(invoices, saleIds.value(payId)).isEmpty(), payId == "B-1");
        QCOMPARE(rowWithId(download("users"), 11).value("lottery").toInteger(), 3500);
    }
};

QTEST_GUILESS_MAIN(TestServerBooksTest)
#include "test_server_books_test.moc"
