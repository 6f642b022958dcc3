/*
 * Connects one bare device to a running server double over a local web socket and checks the state
 * that its messages leave behind. Each test sends messages in order, waits for the answers, then
 * reads the server's stock, its customer transactions or the frames the device got. The server
 * numbers invoices from 1000, and later messages refer to earlier ones by those numbers, so adding
 * or moving a message shifts the ids after it. The server and device are made anew for each data
 * row. The last test needs neither and only parses the text form of an answer delay.
 */
#include "server/server_program.h"
#include "server/test_server.h"
#include "support/bare_link_device.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QtTest>

// What the double keeps beyond its echoes: the stock of table orders and deleted sales, the
// customer transactions of credit sales and settlements, and answers held back on request.

namespace {

constexpr qint64 kStore = 3;
// The path holds the store number and the code that init registers with addAccount; change them
// together or the link will not match the account.
const QString kPath = QStringLiteral("/ws/main/3/3/1/abc/");

// The count is the line's whole quantity and addCount the part that this message adds, which is
// what moves the stock: orderLine(5, 3) takes 3 more units, not 5.
QVariantMap orderLine(double count, double added) {
    return {{"productId", 1}, {"count", count}, {"addCount", added}, {"addedCount", 0}};
}

// The off of a line is a percentage: two units at 1500 with off 10 come to 2700. The off of a
// whole sale, by contrast, is an amount.
QVariantMap saleLine(double count, qint64 price = 1500, qint64 off = 0) {
    return {{"productId", 1}, {"count", count}, {"basePrice", price}, {"off", off}};
}

}  // namespace

class TestServerKeepingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    // Declared after the server so that it is destroyed first, the same order that cleanup
    // follows.
    std::unique_ptr<BareLinkDevice> _device;

    // Gives -1 when product 1 has no kept stock, so a lost entry cannot pass for a count of 0.
    double kept() { return _server->storeStock(kStore).value(1, -1.0); }

private slots:
    void init() {
        // Qt Test calls this before each test and each data row, so stock and invoice numbers
        // start over every time.
        _server = std::make_unique<TestServer>();
        _server->addAccount(kStore, "abc");
        // Keeps stored broadcasts from being sent on connecting, as the tests read the device's
        // last frame as the answer to what they just sent.
        _server->setBacklogOnConnect(false);
        // Must come before the address is built, because the port is known only once the server
        // listens.
        QVERIFY(_server->start());
        // The ten units of product 1 are the starting point of the stock figures below.
        _server->setStoreStock(kStore, {{1, 10.0}});
        _device = std::make_unique<BareLinkDevice>();
        _device->socket.open(
            QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(_server->port()).arg(kPath)));
        // Opening is asynchronous, and both ends are waited for: the server must have taken the
        // link and the socket must be connected before a test sends anything.
        QTRY_COMPARE(_server->openLinkCount(), 1);
        QTRY_COMPARE(_device->socket.state(), QAbstractSocket::ConnectedState);
    }
    void cleanup() {
        _device.reset();
        _server.reset();
    }

    // An order placed at a table (id 1000) reserves its added units; what follows moves them as
    // the devices' order branches move theirs.
    void tableOrdersMoveTheKeptStock_data() {
        QTest::addColumn<QVariantList>("then");
        QTest::addColumn<double>("stock");
        // Raises the order from 2 units to 5 by adding 3, so the stock goes from 8 to 5.
        const QVariantMap edit{{"type", "editInvoiceOrders"},
                               {"invoiceId", 1000},
                               {"allOrders", QVariantMap{{"0", orderLine(5, 3)}}}};
        const QVariantMap remove{{"type", "deleteOrder"}, {"invoiceId", 1000}};
        // Has no allOrders, so the sale takes the lines as they were ordered.
        const QVariantMap sell{{"type", "addOrderToInvoices"},
                               {"waitingInvoiceId", 1000},
                               {"off", 0},
                               {"user", ""},
                               {"debt", 0},
                               {"hasDept", false}};
        // A copy with its own lines, so the sale differs from the order: one unit where two were
        // reserved.
        QVariantMap sellFewer = sell;
        sellFewer.insert("allOrders", QVariantList{saleLine(1)});

        QTest::newRow("placed") << QVariantList{} << 8.0;
        QTest::newRow("placed, edited") << QVariantList{edit} << 5.0;
        QTest::newRow("placed, deleted") << QVariantList{remove} << 10.0;
        // The delete must give back both the 2 units first placed and the 3 added by the edit: 10
        // - 2 - 3 + 5 = 10.
        QTest::newRow("placed, edited, deleted") << QVariantList{edit, remove} << 10.0;
        // The units were already taken when the order was placed, so selling them must not take
        // them again.
        QTest::newRow("placed, sold as ordered") << QVariantList{sell} << 8.0;
        // Two units were reserved and one is sold, so one returns: 10 - 2 + 1 = 9.
        QTest::newRow("placed, one sold of two") << QVariantList{sellFewer} << 9.0;
        // The sale is kept like a counter sale: deleting it gives the sold units back.
        QTest::newRow("placed, sold, sale deleted")
            << QVariantList{sellFewer,
                            QVariantMap{{"type", "deleteMainStoreInvoice"}, {"invoiceId", 1001}}}
            << 10.0;
    }
    void tableOrdersMoveTheKeptStock() {
        QFETCH(QVariantList, then);
        QFETCH(double, stock);
        QVERIFY(_device->sendAndWait({{"type", "addNewWaitingInvoice"},
                                      {"tableName", "3"},
                                      {"number", "ali"},
                                      {"allOrders", QVariantMap{{"0", orderLine(2, 2)}}}}));
        // The data rows have 1000 written into their messages, so a different number must fail
        // here and not as a puzzling stock figure.
        QCOMPARE(_device->frames.last().value("invoiceId").toLongLong(), 1000);
        // Waiting for each answer makes sure that a message is handled before the next one and
        // before the stock is read.
        for (const QVariant& message : then) QVERIFY(_device->sendAndWait(message.toMap()));
        QCOMPARE(kept(), stock);
    }

    // A deleted sale gives its units back and tells every device the new counts; a sale the
    // double never registered comes back with an empty list; a sender's own list is kept.
    void deletedSaleCarriesProductCount() {
        // Two lines of the same product, 3 and 1, take 4 of the 10 units.
        QVERIFY(_device->sendAndWait({{"type", "addMainOrder"},
                                      {"allOrders", QVariantList{saleLine(3), saleLine(1)}},
                                      {"payId", "P-1"}}));
        QCOMPARE(kept(), 6.0);
        QVERIFY(_device->sendAndWait({{"type", "deleteMainStoreInvoice"}, {"invoiceId", 1000}}));
        const QVariantList counts = _device->frames.last().value("productCount").toList();
        // The sale had two lines but one product, so its count is told once, as the new total of
        // 10 and not the 4 units returned.
        QCOMPARE(counts.size(), 1);
        QCOMPARE(counts.at(0).toMap().value("productId").toLongLong(), 1);
        QCOMPARE(counts.at(0).toMap().value("count").toDouble(), 10.0);
        QCOMPARE(kept(), 10.0);
        // Deleted once: a repeat gives nothing back.
        QVERIFY(_device->sendAndWait({{"type", "deleteMainStoreInvoice"}, {"invoiceId", 1000}}));
        QCOMPARE(_device->frames.last().value("productCount").toList(), QVariantList{});
        QCOMPARE(kept(), 10.0);
        // Invoice 7 was not registered, which by itself would give an empty list, so the 4 that
        // comes back can only be the sender's.
        const QVariantList own{QVariantMap{{"productId", 1}, {"count", 4}}};
        QVERIFY(_device->sendAndWait(
            {{"type", "deleteMainStoreInvoice"}, {"invoiceId", 7}, {"productCount", own}}));
        QCOMPARE(_device->frames.last()
                     .value("productCount")
                     .toList()
                     .value(0)
                     .toMap()
                     .value("count")
                     .toDouble(),
                 4.0);
    }

    // A credit sale books what it leaves owing, once per sale whichever message registers it;
    // settling it books the same amount as a payment, once; a cash sale books nothing.
    void creditSalesAndSettlementsAreTransactions() {
        // 2 × 1500 less 10 % = 2700; less 1000 paid now, 200 off and 100 club off: 1400 owed.
        const QVariantMap credit{{"type", "addMainOrder"},
                                 {"user", "09121234567"},
                                 {"hasDept", true},
                                 {"debt", 1000},
                                 {"off", 200},
                                 {"clubOff", 100},
                                 {"allOrders", QVariantList{saleLine(2, 1500, 10)}},
                                 {"payId", "P-1"}};
        // Two frames are awaited: the sale's answer and the transaction broadcast that the booking
        // causes.
        QVERIFY(_device->sendAndWait(credit, 2));
        // The same sale under another message type, recognised by its payId P-1, so only the
        // answer is awaited and no second debt may appear.
        QVariantMap upload = credit;
        upload.insert("type", "addPreMainInvoiceToMainInvoices");
        QVERIFY(_device->sendAndWait(upload));
        // Still carries debt 1000 but has hasDept false, which alone must keep it from being
        // booked. The new payId makes it a separate sale.
        QVariantMap cash = credit;
        cash.insert("hasDept", false);
        cash.insert("payId", "P-2");
        QVERIFY(_device->sendAndWait(cash));
        QVariantMap second = credit;
        second.insert("payId", "P-3");
        second.insert("debt", 1500);  // 2700 - 1500 - 200 - 100
        QVERIFY(_device->sendAndWait(second, 2));
        QVariantMap paidInFull = credit;
        paidInFull.insert("payId", "P-4");
        // Here 2700 - 2700 - 200 - 100 is below zero, so a negative remainder must not be booked
        // either.
        paidInFull.insert("debt", 2700);  // nothing left owing: nothing booked
        QVERIFY(_device->sendAndWait(paidInFull));

        QVariantList transactions = _server->customerTransactions(kStore);
        // Five messages leave two debts, for P-1 and P-3. The second is under invoice 1002, which
        // fits the upload having taken no number of its own.
        QCOMPARE(transactions.size(), 2);
        const QVariantMap debt = transactions.at(0).toMap();
        QCOMPARE(debt.value("transactionType").toString(), QString("debt"));
        QCOMPARE(debt.value("amount").toLongLong(), 1400);
        QCOMPARE(debt.value("phone").toString(), QString("09121234567"));
        QCOMPARE(debt.value("invoiceIds").toLongLong(), 1000);
        QCOMPARE(transactions.at(1).toMap().value("amount").toLongLong(), 900);
        QCOMPARE(transactions.at(1).toMap().value("invoiceIds").toLongLong(), 1002);
        // Every device gets the booking as the server's own broadcast, numbered.
        const QList<QVariantMap> sent = _device->ofType("addStoreUserTransaction");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value("amount").toLongLong(), 1400);
        // The same id in the broadcast and in the kept transaction shows that both are one
        // booking.
        QCOMPARE(sent.at(0).value("id"), debt.value("id"));
        QVERIFY(sent.at(0).value("temporaryId").toLongLong() > 0);

        // The first settlement brings a payment broadcast along with its answer; the repeat below
        // waits for the answer alone, as the debt is already settled.
        QVERIFY(_device->sendAndWait(
            {{"type", "payMainStoreInvoice"}, {"invoiceId", 1000}, {"paymentItems", "{}"}}, 2));
        QVERIFY(_device->sendAndWait(
            {{"type", "payMainStoreInvoice"}, {"invoiceId", 1000}, {"paymentItems", "{}"}}));
        // Of these three only 1002 still owes anything: 1001 was the cash sale and 1003 was paid
        // in full. One payment of 900 follows, hence two frames.
        QVERIFY(_device->sendAndWait(
            {{"type", "payMultiInvoice"}, {"invoices", QVariantList{1001, 1002, 1003}}}, 2));
        transactions = _server->customerTransactions(kStore);
        QCOMPARE(transactions.size(), 4);
        QCOMPARE(transactions.at(2).toMap().value("transactionType").toString(),
                 QString("payment"));
        QCOMPARE(transactions.at(2).toMap().value("amount").toLongLong(), 1400);
        QCOMPARE(transactions.at(3).toMap().value("amount").toLongLong(), 900);
        QCOMPARE(transactions.at(3).toMap().value("invoiceIds").toLongLong(), 1002);

        // A payment document is the transaction its answer carries.
        QVERIFY(_device->sendAndWait({{"type", "payDocument"},
                                      {"data", QVariantMap{{"phone", "09121234567"},
                                                           {"amount", 500},
                                                           {"transactionType", "document"},
                                                           {"invoice_ids", QVariantList{}}}}}));
        // The document is added as a fifth transaction, although it names no invoice.
        transactions = _server->customerTransactions(kStore);
        QCOMPARE(transactions.size(), 5);
        QCOMPARE(transactions.at(4).toMap().value("id"),
                 _device->frames.last().value("details").toMap().value("id"));
    }

    // Answers to a chosen type are held back; the others still come at once.
    void heldBackAnswersComeLate() {
        _server->setAnswerDelay("addMainOrder", 600);
        QCOMPARE(_server->answerDelay("addMainOrder"), 600);
        QElapsedTimer clock;
        clock.start();
        // Sent without waiting, so that the reminder goes out while this answer is still held.
        _device->send({{"type", "addMainOrder"}, {"allOrders", QVariantList{saleLine(1)}}});
        QVERIFY(_device->sendAndWait({{"type", "addNewReminder"}}));
        // The reminder's answer is the last frame so far, so the held answer did not block it.
        QCOMPARE(_device->frames.last().value("type").toString(), QString("addNewReminder"));
        QTRY_VERIFY(!_device->ofType("addMainOrder").isEmpty());
        // The clock starts before the send, so it covers the whole 600 ms; the 50 ms of slack
        // allow for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 550);
        // Numbered when it was made: before the reminder sent after it.
        QVERIFY(_device->ofType("addMainOrder").first().value("temporaryId").toLongLong() <
                _device->ofType("addNewReminder").first().value("temporaryId").toLongLong());

        // Zero lifts the hold, and the next sale's answer comes straight back.
        _server->setAnswerDelay("addMainOrder", 0);
        QCOMPARE(_server->answerDelay("addMainOrder"), 0);
        QVERIFY(_device->sendAndWait({{"type", "addMainOrder"}}));
        QCOMPARE(_device->frames.last().value("type").toString(), QString("addMainOrder"));
    }

    void readsAnswerHolds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("type and delay") << "addMainOrder:6000" << true << "addMainOrder" << 6000;
        QTest::newRow("zero lifts it") << "addMainOrder:0" << true << "addMainOrder" << 0;
        // Blanks are dropped around the type as well as around the number.
        QTest::newRow("blanks") << " deleteOrder : 50 " << true << "deleteOrder" << 50;
        QTest::newRow("no delay") << "addMainOrder" << false << "" << 0;
        QTest::newRow("no type") << ":300" << false << "" << 0;
        QTest::newRow("not a number") << "addMainOrder:soon" << false << "" << 0;
        QTest::newRow("negative") << "addMainOrder:-5" << false << "" << 0;
        // Ten minutes are 600000 ms, so this is the first value over the limit.
        QTest::newRow("beyond ten minutes") << "addMainOrder:600001" << false << "" << 0;
    }
    void readsAnswerHolds() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const auto hold = testserver::parseAnswerHold(text);
        QCOMPARE(hold.has_value(), ok);
        // A refused text gives no hold to read; its type and milliseconds in the data are only
        // fillers.
        if (ok) {
            QFETCH(QString, type);
            QFETCH(int, milliseconds);
            QCOMPARE(hold->type, type);
            QCOMPARE(hold->milliseconds, milliseconds);
        }
    }
};

// No window is needed; the core application still provides the event loop that the sockets run on.
QTEST_GUILESS_MAIN(TestServerKeepingTest)
#include "test_server_keeping_test.moc"
