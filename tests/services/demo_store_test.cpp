#include "db/customer_store.h"
#include "db/db.h"
#include "db/purchase_store.h"
#include "db/sale_invoice_store.h"
#include "models/debt_rules.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "server/broadcast_answers.h"
#include "server/server_program.h"
#include "server/store_books.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "services/supplier_records.h"
#include "support/double_form_post.h"
#include "support/test_env.h"

#include <QtTest>

#include <memory>

// The demo store a newcomer signs in to on the double (the store solvanta_test_server serves)
// tells one story: a fresh device signs in and downloads it, and every figure it then shows reads
// the same from each place that shows it, and the same as the double's own books. The figures
// are the table below, worked out by hand from the store's sales, debts and purchase.

namespace {

struct InvoiceFigures {
    qint64 id;
    QStringList lines;  // "name × count", as the detail lists them
    qint64 total;       // the detail's total: the lines after their discounts
    qint64 payable;     // what the detail says is left to pay
    qint64 reportNet;   // the sales report's figure: less the invoice and club discounts
};

struct DebtFigures {
    QString phone;
    qint64 owed;
};

const QList<InvoiceFigures> kInvoices = {
    {5001, {"قهوه اسپرسو × 2.5"}, 2250, 2250, 2250},
    {5002, {"کیک × 2", "قهوه اسپرسو × 1"}, 91500, 91500, 91500},
    {5003, {"شکر × 0.5", "قهوه اسپرسو × 2"}, 3950, 3350, 3350},
};
const QList<DebtFigures> kDebts = {
    {"09121111111", 2250},
    {"09122222222", 91500},
    {"09123333333", 0},
};
constexpr qint64 kPurchase = 186000;  // F-12: 5 × 30,000 + 40 × 900, all on an open cheque
constexpr int kSmsCredit = 250;

}  // namespace

class DemoStoreTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    StoreFixture _store;

    QJsonObject post(const QString& path, const QList<QPair<QString, QString>>& fields) {
        return doublehttp::postForm(*_server, path, fields);
    }

    // What each reading of the debts gives for a customer on this device.
    struct DebtReadings {
        qint64 ledger = 0;        // the ledger's balance after its newest row
        qint64 invoiceCards = 0;  // the totals the open invoices' cards show
        qint64 openInvoices = 0;  // the owed amounts of the open-invoices list
        qint64 settleSheet = 0;   // the owed amounts of the open sales a payment spreads over
    };
    DebtReadings readDebts(const QString& phone) {
        CustomerStore customers(DB::instance());
        DebtReadings read;
        const QList<QVariantMap> ledger =
            debtrules::buildLedger(customers.getTransactionsByPhone(phone));
        if (!ledger.isEmpty())
            read.ledger = ledger.first().value("runningBalance").toLongLong();
        for (const QVariantMap& row : customers.getInvoicesWithDebtByPhone(phone, 0)) {
            read.invoiceCards +=
                debtrules::netTotal(row.value("allOrders").toString()).value_or(-1'000'000);
            read.openInvoices += debtrules::owedOfRow(row).value_or(-1'000'000);
        }
        for (const QVariantMap& row : customers.getUserDebtInvoices(phone))
            read.settleSheet += debtrules::owedOfRow(row).value_or(-1'000'000);
        return read;
    }
    qint64 booksDebt(const QString& phone) {
        return testserver::storeBooks(_server->storeMemory(_store.userId))
            .value("debts")
            .toObject()
            .value(phone)
            .toInteger();
    }

private slots:
    void initTestCase() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("demo-store"))));
        _server = std::make_unique<TestServer>();
        _store = testserver::setUpProgramServer(*_server, {}, QDate::currentDate());
        testserver::HttpState::of(*_server).setFixedCode("1234");
        QVERIFY(_server->start(0));

        // A fresh device signs in and downloads the store.
        const QString deviceId = QStringLiteral("WIN_Newcomer_sara");
        QCOMPARE(post("apis/login-d", {{"phone", _store.phone}}).value("check").toBool(), true);
        const QJsonObject answer = post(
            "apis/checkOtp-d", {{"phone", _store.phone}, {"pin", "1234"}, {"deviceId", deviceId}});
        QString error;
        const auto values = InitAccountValues::fromCheckAnswer(_store.phone, answer, &error);
        QVERIFY2(values, qPrintable(error));
        _http = std::make_unique<HttpClient>();
        _http->setBaseAddress([this] { return _server->baseAddress(); });
        InitDownload download(*_http, DB::instance());
        download.setFinishDelayMs(0);
        download.setDeviceId(deviceId);
        QSignalSpy finished(&download, &InitDownload::finished);
        QVERIFY(download.start(*values));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY2(finished.first().value(0).toBool(),
                 qPrintable(finished.first().value(1).toString()));
    }
    void cleanupTestCase() {
        _http.reset();
        _server.reset();
        DB::instance().close();
    }

    // Its device code is its own, none the store's sales were numbered under.
    void freshDeviceNumbersUnderACodeOfItsOwn() {
        const QString code = DB::instance().selectValue("SELECT deviceCode FROM Users").toString();
        QVERIFY(!code.isEmpty());
        QCOMPARE(
            DB::instance()
                .selectValue("SELECT COUNT(*) FROM StoreMainInvoices WHERE deviceCode = ?", {code})
                .toInt(),
            0);
    }

    void invoicesReadTheSameEverywhere_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < kInvoices.size(); ++i)
            QTest::newRow(qPrintable(QString::number(kInvoices.at(i).id))) << i;
    }
    void invoicesReadTheSameEverywhere() {
        QFETCH(int, row);
        const InvoiceFigures& expected = kInvoices.at(row);
        const auto stored = SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(expected.id);
        QVERIFY(stored);
        QVERIFY(QDate::fromString(stored->date, "yyyy-M-d").isValid());
        QVERIFY(!stored->time.isEmpty());

        const DetailLines lines = invoicedetail::readLines(stored->allOrders);
        QVERIFY2(!lines.error, qPrintable(lines.error.value_or(QString())));
        QStringList shown;
        for (const StoreOrder& order : lines.orders)
            shown << order.name + " × " + invoicedetail::countText(order.count);
        QCOMPARE(shown, expected.lines);
        QCOMPARE(lines.total, expected.total);
        QCOMPARE(invoicedetail::payable(lines.total, stored->off, stored->clubOff, stored->hasDebt,
                                        stored->debt),
                 expected.payable);
        QCOMPARE(
            DB::instance()
                .selectValue("SELECT netPrice FROM SoldInvoices WHERE invoiceId = ?", {expected.id})
                .toLongLong(),
            expected.reportNet);
    }

    void debtsReadTheSameEverywhere_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < kDebts.size(); ++i) QTest::newRow(qPrintable(kDebts.at(i).phone)) << i;
    }
    void debtsReadTheSameEverywhere() {
        QFETCH(int, row);
        const DebtFigures& expected = kDebts.at(row);
        const DebtReadings read = readDebts(expected.phone);
        QCOMPARE(read.ledger, expected.owed);
        QCOMPARE(read.invoiceCards, expected.owed);
        QCOMPARE(read.openInvoices, expected.owed);
        QCOMPARE(read.settleSheet, expected.owed);
        QCOMPARE(booksDebt(expected.phone), expected.owed);
    }

    // A part payment of 1,500 of the first customer's 2,250, as the debts page sends it: the
    // double's books then hold the 750 left, and a device downloading later owes the same.
    void partPaymentLeavesTheSameDebtInTheBooks() {
        const QString phone = kDebts.first().phone;
        const QList<QVariantMap> open =
            CustomerStore(DB::instance()).getInvoicesWithDebtByPhone(phone, 0);
        const QString message = debtrules::paymentDocumentMessage(
            "WIN_Newcomer_sara", "1500", debtrules::spreadPayment(open, 1500), phone,
            "پرداخت جزئی");
        QVariantMap memoryCopy = _server->storeMemory(_store.userId);
        testserver::AnswerContext context{_store.userId, memoryCopy};
        QVERIFY(!testserver::answerFor(
                     QJsonDocument::fromJson(message.toUtf8()).object().toVariantMap(), context)
                     .isEmpty());
        QCOMPARE(
            testserver::storeBooks(memoryCopy).value("debts").toObject().value(phone).toInteger(),
            750);
        qint64 owedLater = 0;
        for (const QJsonValue& value :
             testserver::rowsNow("invoices", _store.rows.value("invoices"), memoryCopy)) {
            const QJsonObject invoice = value.toObject();
            if (invoice.value("name").toString() != phone ||
                !(invoice.value("hasDebt").toBool() || invoice.value("hasDebt").toInt() == 1))
                continue;
            QVariantMap row = invoice.toVariantMap();
            row.insert("allOrders",
                       QString::fromUtf8(QJsonDocument(invoice.value("orders").toArray())
                                             .toJson(QJsonDocument::Compact)));
            owedLater += debtrules::owedOfRow(row).value_or(-1'000'000);
        }
        QCOMPARE(owedLater, 750);
    }

    // The purchase's cheque, its lines, the supplier's totals and its chart's cost agree.
    void purchaseAmountsAgree() {
        const QList<StoreCheck> checks = PurchaseStore(DB::instance()).getAllStoreChecks();
        QCOMPARE(checks.size(), 1);
        const StoreCheck& purchase = checks.first();
        QCOMPARE(purchase.factorCode, QStringLiteral("F-12"));
        QCOMPARE(purchase.price, kPurchase);
        QCOMPARE(qint64(suppliers::logTotal(purchase.allLogs)), kPurchase);
        QCOMPARE(qint64(suppliers::chartCost(purchase)), kPurchase);
        const suppliers::DetailData detail =
            suppliers::detailData(checks, QDateTime::currentDateTime());
        QVERIFY(detail.ok);
        QCOMPARE(qint64(detail.totals.purchase), kPurchase);
        QCOMPARE(qint64(detail.totals.cheques), kPurchase);
        QVERIFY(QDate::fromString(purchase.date, "yyyy/M/d").isValid());
    }

    // The settings page (the home check's figure) and the credit sheet (the summary's) show one
    // credit, and a group SMS lowers both alike.
    void smsCreditReadsTheSameOnBothPages() {
        const auto credits = [this] {
            const QJsonObject home = post("apis/home", {{"phone", _store.phone},
                                                        {"code", _store.userCode},
                                                        {"deviceId", "WIN_Newcomer_sara"}});
            const QJsonObject summary = post(
                "apis/init",
                {{"phone", _store.phone}, {"code", _store.userCode}, {"sync_type", "summary"}});
            return std::pair{home.value("smsCount").toInt(-1), summary.value("smsCount").toInt(-1)};
        };
        QCOMPARE(credits(), std::pair(kSmsCredit, kSmsCredit));
        QVERIFY(post("apis/send-list-sms-d", {{"phone", _store.phone},
                                              {"code", _store.userCode},
                                              {"message", "سلام"},
                                              {"allUsers", "09121111111,09122222222"}})
                    .value("check")
                    .toBool());
        QCOMPARE(credits(), std::pair(kSmsCredit - 2, kSmsCredit - 2));
    }
};

QTEST_MAIN(DemoStoreTest)
#include "demo_store_test.moc"
