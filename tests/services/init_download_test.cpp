/*
 * Runs the first download of a store against an HTTP server double and a real database opened in a
 * fresh directory, then compares the logged requests, the stored rows, the port calls and the
 * progress with expected values. init() builds the database, server, client and InitDownload anew
 * for each test, and cleanup() takes them down. Most tests change a StoreFixture or arm a fault in
 * _state, pass the store to runDownload(), and read the result through value(), rowCount() or the
 * store classes. The tests at the end skip the download and call the initrows converters directly.
 */
#include "db/db.h"
#include "platform/clock.h"
#include "providers/statistics_provider.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "services/init_download.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/product_store.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"

#include <QtTest>

#include <memory>

using testserver::HttpState;
using testserver::LoggedRequest;

namespace {

// The one date behind the fixtures, the fake clock and the converter tests. Expected values are
// worked out from it: the invoices' date_from of 2024-12-07 lies three months before it, and a
// sale without a date is stored as 2025-03-07. Changing it means changing those literals too.
const QDate kToday(2025, 3, 7);

// Every debug line written while a test runs, to prove what never appears in it.
QStringList& capturedLog() {
    // A function-local static, because a Qt message handler is a plain function and cannot capture
    // a list. It outlives the single test, so whoever reads it must clear it first.
    static QStringList lines;
    return lines;
}

// While installed it replaces the handler that was there before, so messages are gathered here and
// not passed on. Type and context are dropped; only the text is searched later.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    capturedLog() << message;
}

using storesignin::codeCheckAnswer;

}  // namespace

// The first download against the server double: the requests it sends, what it stores, and how
// it fails.
class InitDownloadTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. init() and cleanup() run around every test function, once
    // for each row of its data table, and a slot ending in _data fills the table for the slot it
    // is named after.
    void init();
    void cleanup();

    void downloadsEveryKindOfTheSmallStore();
    void storesRowsAsTheyAreRead();
    void invoiceWithoutDateOrLines();
    void pagingFollowsCountsAndBatchSize_data();
    void pagingFollowsCountsAndBatchSize();
    void queueNumberAndResetTime_data();
    void queueNumberAndResetTime();
    void replayMarkerOnlyWhenGiven();
    void remindersOfOtherIdsStay();
    void refusedPageIsAskedForAgain();
    void failures_data();
    void failures();
    void secondStartWhileRunningIsIgnored();
    void accountCodeNeverLogged();

    void invoiceDates_data();
    void invoiceDates();
    void attendanceDates_data();
    void attendanceDates();
    void invoiceAmounts_data();
    void invoiceAmounts();
    void productNumbersReadTolerantly_data();
    void productNumbersReadTolerantly();
    void rowsKeepTheirDeviceAndKind_data();
    void rowsKeepTheirDeviceAndKind();
    void requiredFields_data();
    void requiredFields();

private:
    // Runs a download of the store to its end; false when it did not finish in time.
    bool runDownload(const StoreFixture& store, bool* ok = nullptr, QString* message = nullptr);
    QVariant value(const QString& sql, const QVariantList& values = {});
    int rowCount(const QString& table);

    // Stands at noon of the test day. The database gets a pointer to it in init(), and the
    // statistics checks read the same clock, so "today" means the same day on both sides.
    FakeClock _clock{QDateTime(kToday, QTime(12, 0))};
    // The client's address callback reads _server, so the server has to be there for as long as
    // the client may send. Being declared first, it is also destroyed after the client and the
    // download.
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<InitDownload> _download;
    // Borrowed from the current server and looked up again in each init(); it must not be used
    // once cleanup() has dropped that server.
    HttpState* _state = nullptr;

    // What the ports saw.
    QStringList _portCalls;
    QList<StoreProducts> _handedProducts;
    // Stays empty until the signIn port is called, which lets failures() tell "never signed in"
    // from a sign-in with empty fields.
    std::optional<userModel> _signedIn;
    // One pair of text and fraction for each changed signal, in the order they came.
    QList<QPair<QString, double>> _statuses;
};

// A QVERIFY that fails in here keeps the test function from running at all, so no test works on a
// half-built set-up.
void InitDownloadTest::init() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("init-download"))));
    DB::instance().setClock(&_clock);
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->start(0));
    _state = &HttpState::of(*_server);
    _http = std::make_unique<HttpClient>();
    // The address is given as a function, not a text. It asks the server that is running now, and
    // the "server gone" case can replace it to send the same client elsewhere.
    _http->setBaseAddress([this] { return _server->baseAddress(); });

    // Qt Test runs all slots on one object, so what the ports recorded in the test before is still
    // here and would spoil the comparisons of whole lists.
    _portCalls.clear();
    _handedProducts.clear();
    _signedIn.reset();
    _statuses.clear();
    InitDownloadPorts ports;
    ports.clearSharedProducts = [this] { _portCalls << QStringLiteral("clearSharedProducts"); };
    // Keeps the list itself beside the call's name, so tests can check both when the products were
    // handed on and how many there were.
    ports.setProducts = [this](const QList<StoreProducts>& products) {
        _portCalls << QStringLiteral("setProducts");
        _handedProducts = products;
    };
    ports.refreshHolders = [this] { _portCalls << QStringLiteral("refreshHolders"); };
    // A QCOMPARE that fails inside this lambda marks the test as failed but by default returns
    // from the lambda only; the download goes on to its end.
    ports.startLink = [this] {
        _portCalls << QStringLiteral("startLink");
        // The link reads the account row: it must be there by now.
        QCOMPARE(AccountStore(DB::instance()).getUser().size(), 1);
    };
    ports.signIn = [this](const userModel& account) {
        _portCalls << QStringLiteral("signIn");
        _signedIn = account;
    };
    _download = std::make_unique<InitDownload>(*_http, DB::instance(), ports);
    _download->setFinishDelayMs(0);
    _download->setDeviceId(QStringLiteral("WIN_COUNTER-1_sara"));
    // The signal only says that something changed; text and fraction are read back from the
    // controller. The connection ends with this _download, so the next init() does not record each
    // change twice.
    connect(&_download->progress(), &SyncProgressController::changed, this, [this] {
        _statuses.append({_download->progress().status(), _download->progress().progress()});
    });
}

// Qt Test calls this after a failed test as well. The download goes first because it was built on
// the client, then the client because its address callback reads the server. The database is a
// shared instance, so it is told to forget this object's clock before it is closed.
void InitDownloadTest::cleanup() {
    _download.reset();
    _http.reset();
    _server.reset();
    DB::instance().setClock(nullptr);
    DB::instance().close();
}

// A true result only says that the download ended exactly once; whether it succeeded is in ok, so
// callers check both. False means that the check answer could not be read, start() refused,
// nothing ended within 20 seconds, or finished came more than once. In those cases ok and message
// keep the values the caller gave them, and the first and last reason leave a warning in the log.
bool InitDownloadTest::runDownload(const StoreFixture& store, bool* ok, QString* message) {
    _state->addStore(store);
    QString error;
    const auto values =
        InitAccountValues::fromCheckAnswer(store.phone, codeCheckAnswer(store), &error);
    if (!values) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // Made before start(), so that an end signalled at once would be recorded too.
    QSignalSpy finished(_download.get(), &InitDownload::finished);
    if (!_download->start(*values)) {
        return false;
    }
    // wait() reports only a signal that arrives while it waits. One emitted before it is already
    // in the spy, so an empty spy is what decides that the download did not finish.
    if (!finished.wait(20000) && finished.isEmpty()) {
        return false;
    }
    QCoreApplication::processEvents();  // a second completion would be on its way
    if (finished.size() != 1) {
        // The cast makes the argument fit %lld, whatever width the size type has on the platform.
        qWarning("finished %lld times", static_cast<long long>(finished.size()));
        return false;
    }
    if (ok) {
        *ok = finished[0][0].toBool();
    }
    if (message) {
        *message = finished[0][1].toString();
    }
    return true;
}

QVariant InitDownloadTest::value(const QString& sql, const QVariantList& values) {
    return DB::instance().selectValue(sql, values);
}

// A table name cannot be bound as an SQL parameter, so it is joined into the text. Pass only names
// written in the tests.
int InitDownloadTest::rowCount(const QString& table) {
    return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

void InitDownloadTest::downloadsEveryKindOfTheSmallStore() {
    const StoreFixture store = StoreFixture::small(kToday);
    bool ok = false;
    QString message;
    QVERIFY(runDownload(store, &ok, &message));
    QVERIFY2(ok, qPrintable(message));

    // The summary: who asks, for what, from which device; no page fields.
    const QList<LoggedRequest> init = _state->requestsTo(QStringLiteral("apis/init"));
    // Guards first() below, which must not be called on an empty list.
    QVERIFY(!init.isEmpty());
    const LoggedRequest& summary = init.first();
    QCOMPARE(summary.contentType, QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(summary.field(QStringLiteral("sync_type")), QStringLiteral("summary"));
    QCOMPARE(summary.field(QStringLiteral("code")), store.userCode);
    QCOMPARE(summary.field(QStringLiteral("phone")), store.phone);
    QCOMPARE(summary.field(QStringLiteral("deviceId")), QStringLiteral("WIN_COUNTER-1_sara"));
    QVERIFY(!summary.has(QStringLiteral("page")));
    QVERIFY(!summary.has(QStringLiteral("date_from")));

    // The kinds in their order, page by page (pages of 2 rows).
    QStringList asked;
    // Skips the summary and turns each page request into "kind:page". Comparing the whole list
    // afterwards fixes the order of the kinds, the number of pages and that no page was asked for
    // twice. With pages of 2 rows the 3 customers need users:1 and users:2, while the 2 attendance
    // rows fit in one page.
    for (const LoggedRequest& request : init.mid(1)) {
        asked << request.field(QStringLiteral("sync_type")) + QLatin1Char(':') +
                     request.field(QStringLiteral("page"));
        QVERIFY(!request.has(QStringLiteral("deviceId")));
        QCOMPARE(request.field(QStringLiteral("code")), store.userCode);
        const QString dateFrom = request.field(QStringLiteral("date_from"));
        // Comparing the text alone would not prove that an empty date_from was sent; has() shows
        // that the field is there.
        QVERIFY(request.has(QStringLiteral("date_from")));
        // Only invoices are limited in time: three months back from 2025-03-07 is 2024-12-07. The
        // other kinds send the field empty.
        if (request.field(QStringLiteral("sync_type")) == QLatin1String("invoices")) {
            QCOMPARE(dateFrom, QStringLiteral("2024-12-07"));
        } else {
            QCOMPARE(dateFrom, QString());
        }
    }
    QCOMPARE(asked, QStringList({"users:1", "users:2", "products:1", "products:2", "invoices:1",
                                 "invoices:2", "expenses:1", "checks:1", "providers:1",
                                 "waiting_invoices:1", "init_products:1", "init_formulas:1",
                                 "user_transactions:1", "reminders:1", "employees:1",
                                 "attendance:1", "advances:1", "salary_slips:1"}));

    // Every table holds its rows; the account row is the one the code check named.
    for (const auto& [table, count] : QList<QPair<QString, int>>{{"StoreUsers", 3},
                                                                 {"StoreProducts", 3},
                                                                 {"StoreMainInvoices", 3},
                                                                 {"Expenses", 1},
                                                                 {"StoreCheck", 1},
                                                                 {"StoreProviders", 1},
                                                                 {"WaitingInvoices", 1},
                                                                 {"StoreInitProducts", 1},
                                                                 {"StoreInitProductFormula", 1},
                                                                 {"StoreUserTransactions", 2},
                                                                 {"Reminders", 1},
                                                                 {"StoreEmployees", 1},
                                                                 {"EmployeeAttendance", 2},
                                                                 {"EmployeeAdvancePayments", 1},
                                                                 {"EmployeeSalarySlips", 1}}) {
        // The table's name is given as the message, since a failing count inside the loop would
        // not tell which table it belongs to.
        QVERIFY2(rowCount(table) == count, qPrintable(table));
    }
    // The sold lines are made once from the downloaded invoices and kept from then on.
    QCOMPARE(ProductStore(DB::instance()).getProductsSalesCount(),
             (QHash<qint64, qint64>{{101, 2 + 1 + 2}, {102, 0}, {103, 2}}));
    // sqlite_master lists what the schema holds. The three names found here show that what keeps
    // the sold lines current is in place once the download has ended.
    QCOMPARE(DB::instance()
                 .selectValue(QStringLiteral(
                     "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'soldLines_after%'"))
                 .toInt(),
             3);
    const QList<userModel> users = AccountStore(DB::instance()).getUser();
    QCOMPARE(users.size(), 1);
    // The expected value is wrapped in an optional because QCOMPARE needs the same type on both
    // sides; an unset field then fails the comparison and is not dereferenced.
    QCOMPARE(users[0].id, std::optional<qint64>(7));
    QCOMPARE(users[0].userName, store.phone);
    QCOMPARE(users[0].userCode, store.userCode);
    QCOMPARE(users[0].name, std::optional<QString>(QStringLiteral("کافه نمونه")));
    QCOMPARE(users[0].status, std::optional<QString>(QStringLiteral("کافه")));
    QCOMPARE(users[0].deviceNumber, std::optional<qint64>(2));
    QCOMPARE(users[0].deviceCode, std::optional<QString>(QStringLiteral("DV2")));
    QCOMPARE(users[0].managerName, std::optional<QString>(QStringLiteral("سارا احمدی")));
    QCOMPARE(users[0].latitude, std::optional<QString>(QStringLiteral("35.6892")));
    // The replay marker that came with the summary. replayMarkerOnlyWhenGiven() covers a
    // last_temp_id of 0, for which nothing is stored.
    QCOMPARE(AccountStore(DB::instance()).getLastTemporaryDataId(), qint64(9876));

    // The ports in their order, the products handed on, the account signed in.
    QCOMPARE(_portCalls, QStringList({"clearSharedProducts", "setProducts", "refreshHolders",
                                      "startLink", "signIn"}));
    QCOMPARE(_handedProducts.size(), 3);
    QVERIFY(_signedIn);
    QCOMPARE(_signedIn->userCode, store.userCode);

    // The progress from the first text to the last.
    QVERIFY(_statuses.size() > 3);
    // The run begins by setting the progress back to an empty text and 0, before the first request
    // is announced.
    QCOMPARE(_statuses[0], qMakePair(QString(), 0.0));
    QCOMPARE(_statuses[1], qMakePair(QStringLiteral("دریافت متادیتای سیستم..."), 0.05));
    QCOMPARE(_statuses[2].first, QStringLiteral("دریافت مشتریان (صفحه 1 از 2)..."));
    // Customers fill the stretch from 0.1 to 0.2, divided by their pages: page 1 of 2 gives 0.1 +
    // 0.1 × 1 / 2 = 0.15.
    QCOMPARE(_statuses[2].second, 0.1 + 0.1 * 1 / 2);
    QCOMPARE(_statuses.last(), qMakePair(QStringLiteral("تکمیل نهایی..."), 1.0));
    QVERIFY(!_download->isRunning());
}

void InitDownloadTest::storesRowsAsTheyAreRead() {
    // A reminder the device keeps from before, of another id.
    QVERIFY(DB::instance().exec(QStringLiteral(
        "INSERT INTO Reminders (id, title, description, date, addedDate) VALUES (3, 'old', '', "
        "'2025-01-01', '2025-01-01')")));
    const StoreFixture store = StoreFixture::small(kToday);
    bool ok = false;
    QVERIFY(runDownload(store, &ok));
    QVERIFY(ok);
    DB& db = DB::instance();

    // Customers are numbered across pages; "selected" absent counts as ticked.
    const QList<QVariantMap> customers = db.selectRows(
        QStringLiteral("SELECT id, seqId, selected, lottery FROM StoreUsers ORDER BY id"));
    // Page 1 holds two customers, so the third comes from page 2. Its seqId of 3 shows that the
    // numbering goes on and does not start at 1 again on each page.
    QCOMPARE(customers.size(), 3);
    QCOMPARE(customers[0].value("seqId").toInt(), 1);
    QCOMPARE(customers[2].value("seqId").toInt(), 3);
    QCOMPARE(customers[0].value("selected").toInt(), 1);
    QCOMPARE(customers[1].value("selected").toInt(), 0);
    QCOMPARE(customers[2].value("lottery").toInt(), 2500);

    // Products: "1500.0" and "2000.0" are prices, not 0; the picture gets the server address.
    auto product = [&](qint64 id) { return ProductStore(db).getProductById(id); };
    QCOMPARE(product(101)->price, qint64(1500));
    QCOMPARE(product(102)->price, qint64(2000));
    QCOMPARE(product(101)->productionPrice, qint64(900));
    QCOMPARE(product(101)->pastPrice, qint64(1400));
    QCOMPARE(product(102)->count, 12.5);
    QCOMPARE(product(102)->pCount, 12.5);
    QCOMPARE(product(102)->off, qint64(5));
    QString base = _server->baseAddress();
    // The server's address ends in a slash and the picture's path begins with one; one of them has
    // to go for the expected address to hold a single slash.
    base.chop(1);
    QCOMPARE(product(101)->image, base + QStringLiteral("/media/p101.jpg"));
    QCOMPARE(product(102)->image, QString());
    QCOMPARE(product(101)->items, QStringLiteral("{\"size\":\"L\"}"));
    // Product 103 holds the JSON word null as text, which is neither an empty text nor an SQL
    // NULL.
    QCOMPARE(product(103)->items, QStringLiteral("null"));

    // Invoices: the lines at list price as every stored sale holds them (2.5 × 1,000, its 10 %
    // left to the lines), debts whether "hasDebt" is 1 or true, dates normalised.
    const auto invoice = [&](qint64 id) {
        return SaleInvoiceStore(db).getStoreMainInvoiceById(id);
    };
    // The line's 10 % discount is not in this figure: 2.5 × 1,000 stays 2,500 here, and the stored
    // net price checked further down is 2,250.
    QCOMPARE(invoice(5001)->finalPrice, 2500.0);
    QVERIFY(invoice(5001)->hasDebt);
    // The whole amount is still owed on a sale in debt, so remindPrice equals finalPrice here and
    // for 5002.
    QCOMPARE(invoice(5001)->remindPrice, 2500.0);  // "hasDebt": 1 is a debt like true
    QCOMPARE(invoice(5001)->turn, qint64(15));
    QCOMPARE(invoice(5001)->seqId, qint64(41));
    QCOMPARE(invoice(5001)->date, QStringLiteral("2025-03-04"));
    QCOMPARE(invoice(5001)->deviceCode, QStringLiteral("DV1"));
    QCOMPARE(invoice(5001)->phone, QStringLiteral("09121111111"));
    QCOMPARE(invoice(5002)->finalPrice, 91500.0);
    QCOMPARE(invoice(5002)->remindPrice, 91500.0);
    QCOMPARE(invoice(5002)->clubOff, qint64(0));
    QCOMPARE(invoice(5003)->off, qint64(500));      // the real 500.0
    QCOMPARE(invoice(5003)->clubOff, qint64(100));  // the text "100"
    QCOMPARE(invoice(5003)->date, QStringLiteral("2025-03-07"));
    QCOMPARE(invoice(5003)->paymentItems, QStringLiteral("[]"));  // none sent
    QVERIFY(!invoice(5003)->hasDebt);
    QVERIFY(invoice(5003)->isRegistered);
    // The home figures sum each sale's stored net price, written as the sale is stored: 5003 is
    // today's one sale, its lines less the invoice and the club discounts; yesterday's 5002 its
    // lines.
    for (const auto& [id, net] :
         {std::pair{5001, 2250}, std::pair{5002, 91500}, std::pair{5003, 3350}}) {
        // 5001 comes to 2,500 less its line's 10 %, which is 2,250. 5003 comes to 3,350 after its
        // discounts of 500 and 100, so its lines make 3,950 before them.
        QCOMPARE(
            value(QStringLiteral("SELECT netPrice FROM SoldInvoices WHERE invoiceId = ?"), {id})
                .toLongLong(),
            qint64(net));
    }
    StatisticsProvider statistics;
    // Ties the provider's "today" to the fake clock. With the system's date neither 5003 nor 5002
    // would fall on today or yesterday.
    statistics.setNow([this] { return _clock.now(); });
    statistics.refresh();
    // refresh() only starts the work, so the figures may be read once isRefreshing() turns false.
    // QTRY_VERIFY keeps the event loop running while it waits, which a plain QVERIFY would not.
    QTRY_VERIFY(!statistics.isRefreshing());
    QCOMPARE(statistics.figures().todaySales, qint64(3350));
    QCOMPARE(statistics.figures().todayInvoiceCount, qint64(1));
    QCOMPARE(statistics.figures().yesterdaySales, qint64(91500));
    QCOMPARE(statistics.figures().yesterdayInvoiceCount, qint64(1));

    // Compared as text, so a price written with ".0" or an exponent would fail.
    QCOMPARE(value(QStringLiteral("SELECT price FROM Expenses WHERE id = 301")).toString(),
             QStringLiteral("25000000"));
    QCOMPARE(value(QStringLiteral("SELECT checkType FROM StoreCheck WHERE id = 401")).toString(),
             QStringLiteral("main"));
    QCOMPARE(value(QStringLiteral("SELECT price FROM StoreCheck WHERE id = 401")).toLongLong(),
             186000);
    QCOMPARE(value(QStringLiteral("SELECT turn FROM WaitingInvoices WHERE id = 601")).toInt(), 21);
    QCOMPARE(value(QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = 701")).toDouble(),
             4.25);
    // Must match to the character: count before initProductId, no blanks, and 0.018 without
    // trailing digits.
    QCOMPARE(value(QStringLiteral("SELECT allInitProduct FROM StoreInitProductFormula "
                                  "WHERE mainProductId = 101"))
                 .toString(),
             QStringLiteral("[{\"count\":0.018,\"initProductId\":701}]"));
    QCOMPARE(value(QStringLiteral("SELECT isActive FROM StoreEmployees WHERE id = 31")).toInt(), 1);
    // Attendance and advances are held by Jalali date, unlike the invoices above, whose dates stay
    // Gregorian. 1402-12-29 is the day before 1403-01-01, so the two rows stand on either side of
    // a new year. attendanceDates() tests the conversion alone.
    QCOMPARE(value(QStringLiteral("SELECT date FROM EmployeeAttendance WHERE id = 41")).toString(),
             QStringLiteral("1403-01-01"));
    QCOMPARE(value(QStringLiteral("SELECT date FROM EmployeeAttendance WHERE id = 42")).toString(),
             QStringLiteral("1402-12-29"));
    QCOMPARE(value(QStringLiteral("SELECT requestDate FROM EmployeeAdvancePayments WHERE id = 51"))
                 .toString(),
             QStringLiteral("1403-01-01"));
    QCOMPARE(value(QStringLiteral("SELECT netSalary FROM EmployeeSalarySlips WHERE id = 61"))
                 .toLongLong(),
             115000000);
}

// A sale row the server sends without a date, lines or payment forms: stored as today's, with
// no lines, and counted at 0 toman among today's sales.
void InitDownloadTest::invoiceWithoutDateOrLines() {
    StoreFixture store = StoreFixture::small(kToday);
    // Replaces the fixture's whole invoice list. Its sale 5003 is also of today, so if it had
    // stayed, today's count below would be 2 and the total would not be 0.
    store.rows.insert(
        QStringLiteral("invoices"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), 5009},
                               {QStringLiteral("seqId"), 44},
                               {QStringLiteral("turn"), 5},
                               {QStringLiteral("name"), QStringLiteral("09122222222")},
                               {QStringLiteral("date"), QStringLiteral("")},
                               {QStringLiteral("time"), QStringLiteral("09:10")},
                               {QStringLiteral("hasDebt"), false}}});
    bool ok = false;
    QVERIFY(runDownload(store, &ok));
    QVERIFY(ok);
    const auto stored = SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(5009);
    QVERIFY(stored);
    QCOMPARE(stored->date, QStringLiteral("2025-03-07"));  // no date: today
    QCOMPARE(stored->allOrders, QStringLiteral("[]"));
    QCOMPARE(stored->paymentItems, QStringLiteral("[]"));
    QVERIFY(!stored->hasDebt);
    QVERIFY(stored->isRegistered);
    StatisticsProvider statistics;
    statistics.setNow([this] { return _clock.now(); });
    statistics.refresh();
    QTRY_VERIFY(!statistics.isRefreshing());
    // A sale without lines adds nothing to the amount but still counts as a sale.
    QCOMPARE(statistics.figures().todaySales, qint64(0));
    QCOMPARE(statistics.figures().todayInvoiceCount, qint64(1));
}

// The number of pages is the count divided by the batch size, rounded up: 500 by 500 is 1 page,
// 501 by 500 is 2, and 2,500 by the default of 1,000 is 3. A batch size of 0 also falls back to
// 1,000, so 1,001 rows take 2 pages. Providers do not follow this rule: page 1 is asked for even
// with no rows, and nothing beyond it even with 7 rows in batches of 2.
void InitDownloadTest::pagingFollowsCountsAndBatchSize_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariant>("batchSize");  // invalid: no "batch_size" in the summary
    QTest::addColumn<int>("expectedRequests");

    QTest::newRow("2500 products, no batch size") << "products" << 2500 << QVariant() << 3;
    QTest::newRow("500 products by 500") << "products" << 500 << QVariant(500) << 1;
    QTest::newRow("501 products by 500") << "products" << 501 << QVariant(500) << 2;
    QTest::newRow("no customers") << "users" << 0 << QVariant(500) << 0;
    QTest::newRow("no providers: still page 1") << "providers" << 0 << QVariant(500) << 1;
    QTest::newRow("many providers: only page 1") << "providers" << 7 << QVariant(2) << 1;
    QTest::newRow("batch size 0 read as 1000") << "products" << 1001 << QVariant(0) << 2;
}

void InitDownloadTest::pagingFollowsCountsAndBatchSize() {
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(QVariant, batchSize);
    QFETCH(int, expectedRequests);

    StoreFixture store = StoreFixture::small(kToday);
    // Without the fixture's other rows, the requests and the progress belong to the kind under
    // test alone.
    store.rows.clear();
    store.summary.remove(QStringLiteral("batch_size"));
    // An invalid variant leaves the key out of the summary, which is a different case from sending
    // 0.
    if (batchSize.isValid()) {
        store.summary.insert(QStringLiteral("batch_size"), batchSize.toInt());
    }
    QJsonArray list;
    for (int i = 1; i <= rows; ++i) {
        // The category is there for the products, which are refused without one; see
        // requiredFields_data().
        list.append(QJsonObject{{QStringLiteral("id"), i},
                                {QStringLiteral("name"), QStringLiteral("ردیف %1").arg(i)},
                                {QStringLiteral("category"), QStringLiteral("c")}});
    }
    store.rows.insert(kind, list);
    bool ok = false;
    QString message;
    QVERIFY(runDownload(store, &ok, &message));
    QVERIFY2(ok, qPrintable(message));
    const QList<LoggedRequest> pages = _state->pageRequests(kind);
    QCOMPARE(pages.size(), expectedRequests);
    for (int i = 0; i < pages.size(); ++i) {
        // Pages are numbered from 1, so index 0 must hold page 1. With no pages expected the loop
        // does nothing and the size check above decides alone.
        QCOMPARE(pages[i].field(QStringLiteral("page")), QString::number(i + 1));
    }
    if (kind == QLatin1String("products") && rows == 2500) {
        // Looks for the first status that names the products. Its text must give page 1 of 3, and
        // its fraction 0.2 + 0.2 × 1 / 3, about 0.267, since products fill the stretch from 0.2 to
        // 0.4.
        const auto first = std::find_if(_statuses.cbegin(), _statuses.cend(), [](const auto& s) {
            return s.first.contains(QStringLiteral("کالاها"));
        });
        QVERIFY(first != _statuses.cend());
        QCOMPARE(first->first, QStringLiteral("دریافت کالاها (صفحه 1 از 3)..."));
        QCOMPARE(first->second, 0.2 + 0.2 * 1 / 3);
        QCOMPARE(rowCount(QStringLiteral("StoreProducts")), 2500);
        QCOMPARE(_handedProducts.size(), 2500);
    }
    // Kinds the summary does not count are not asked for at all (providers excepted).
    QCOMPARE(_state->pageRequests(QStringLiteral("invoices")).size(), 0);
}

// Queue number and reset time may each come from the code check or from the summary. The table
// covers which one is taken, the forms a value may have, and what is stored when neither gives
// one.
void InitDownloadTest::queueNumberAndResetTime_data() {
    QTest::addColumn<QJsonValue>("checkTurn");
    QTest::addColumn<QJsonValue>("summaryTurn");
    QTest::addColumn<QJsonValue>("checkReset");
    QTest::addColumn<QJsonValue>("summaryReset");
    QTest::addColumn<int>("invoiceTurn");  // 0: no invoice
    QTest::addColumn<int>("expectedTurn");
    QTest::addColumn<QString>("expectedReset");

    // Undefined means that the key is left out. It has to be asked for by name, because a default
    // QJsonValue is null, and null is a case of its own further down.
    const QJsonValue none(QJsonValue::Undefined);
    QTest::newRow("summary's turn as text")
        << none << QJsonValue("7") << QJsonValue("06:30") << none << 0 << 7 << "06:30";
    // The check's 4 is taken over the summary's 9. The check gives no reset time, so that one
    // comes from the summary with its blanks removed: the two values are chosen independently.
    QTest::newRow("code check wins")
        << QJsonValue(4) << QJsonValue(9) << none << QJsonValue(" 05:15 ") << 0 << 4 << "05:15";
    // The store's number counts since its last reset: an invoice's number given before it
    // does not raise it.
    QTest::newRow("not raised by an invoice")
        << QJsonValue("3") << none << QJsonValue(" ") << none << 15 << 3 << "00:00";
    // A null number is read as 0, and a missing reset time becomes midnight, as does the blank one
    // in the row above.
    QTest::newRow("null turn, no reset")
        << QJsonValue(QJsonValue::Null) << none << none << none << 0 << 0 << "00:00";
    QTest::newRow("turn as a real")
        << QJsonValue(12.0) << none << QJsonValue("23:00") << none << 2 << 12 << "23:00";
}

void InitDownloadTest::queueNumberAndResetTime() {
    QFETCH(QJsonValue, checkTurn);
    QFETCH(QJsonValue, summaryTurn);
    QFETCH(QJsonValue, checkReset);
    QFETCH(QJsonValue, summaryReset);
    QFETCH(int, invoiceTurn);
    QFETCH(int, expectedTurn);
    QFETCH(QString, expectedReset);

    StoreFixture store = StoreFixture::small(kToday);
    store.rows.clear();
    // The fixture brings values of its own for both settings. They are removed from both answers
    // first, so that only what the data row names is sent.
    store.account.remove(QStringLiteral("currentTurn"));
    store.account.remove(QStringLiteral("turnResetTime"));
    store.summary.remove(QStringLiteral("currentTurn"));
    store.summary.remove(QStringLiteral("turnResetTime"));
    if (!checkTurn.isUndefined()) {
        store.account.insert(QStringLiteral("currentTurn"), checkTurn);
    }
    if (!summaryTurn.isUndefined()) {
        store.summary.insert(QStringLiteral("currentTurn"), summaryTurn);
    }
    if (!checkReset.isUndefined()) {
        store.account.insert(QStringLiteral("turnResetTime"), checkReset);
    }
    if (!summaryReset.isUndefined()) {
        store.summary.insert(QStringLiteral("turnResetTime"), summaryReset);
    }
    if (invoiceTurn > 0) {
        // The sale is dated the day before the test day and carries its number as text.
        store.rows.insert(
            QStringLiteral("invoices"),
            QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                                   {QStringLiteral("turn"), QString::number(invoiceTurn)},
                                   {QStringLiteral("date"), QStringLiteral("2025-03-06")}}});
    }
    bool ok = false;
    QVERIFY(runDownload(store, &ok));
    QVERIFY(ok);
    QCOMPARE(QueueNumberStore(DB::instance()).getCurrentTurn(), expectedTurn);
    QCOMPARE(QueueNumberStore(DB::instance()).getTurnResetTime(), expectedReset);
    // Number and reset time share one row; a second row would mean that one was added where the
    // first should have been updated.
    QCOMPARE(rowCount(QStringLiteral("Settings")), 1);
}

void InitDownloadTest::replayMarkerOnlyWhenGiven() {
    StoreFixture store = StoreFixture::small(kToday);
    // 0 counts as no marker, so the table must stay empty. The unchanged fixture stores 9876.
    store.summary.insert(QStringLiteral("last_temp_id"), 0);
    bool ok = false;
    QVERIFY(runDownload(store, &ok));
    QVERIFY(ok);
    QCOMPARE(rowCount(QStringLiteral("TemporaryData")), 0);
}

void InitDownloadTest::remindersOfOtherIdsStay() {
    DB& db = DB::instance();
    // The store sends one reminder, with id 901. The old 901 must take the new title and 3 must be
    // left alone, which makes 2 rows: emptying the table first would leave 1.
    QVERIFY(db.exec(QStringLiteral(
        "INSERT INTO Reminders (id, title, description, date, addedDate) VALUES (3, 'قدیمی', '', '2025-01-01', '2025-01-01'), (901, 'کهنه', '', '2025-01-01', '2025-01-01')")));
    bool ok = false;
    QVERIFY(runDownload(StoreFixture::small(kToday), &ok));
    QVERIFY(ok);
    QCOMPARE(rowCount(QStringLiteral("Reminders")), 2);
    QCOMPARE(value(QStringLiteral("SELECT title FROM Reminders WHERE id = 901")).toString(),
             QStringLiteral("سفارش شیر"));
    QCOMPARE(value(QStringLiteral("SELECT title FROM Reminders WHERE id = 3")).toString(),
             QStringLiteral("قدیمی"));
}

void InitDownloadTest::refusedPageIsAskedForAgain() {
    // Refuses page 2 of the products once. The requests are then page 1, page 2 and page 2 again,
    // and the 3 stored rows show that asking again neither loses nor doubles one. Refusing it
    // twice ends the download, as the "page refused twice" row in failures_data() shows.
    _state->refusePage(QStringLiteral("products"), 2, 1);
    bool ok = false;
    QString message;
    QVERIFY(runDownload(StoreFixture::small(kToday), &ok, &message));
    QVERIFY2(ok, qPrintable(message));
    const QList<LoggedRequest> pages = _state->pageRequests(QStringLiteral("products"));
    QCOMPARE(pages.size(), 3);
    QCOMPARE(pages[1].field(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(pages[2].field(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(rowCount(QStringLiteral("StoreProducts")), 3);
}

void InitDownloadTest::failures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expectedMessage");  // empty: only the common prefix is checked
    // Pages stored before the fault stay in the table; nothing is rolled back. A fault on page 2
    // of the products leaves page 1's 2 rows, one in the expenses leaves all 3 because products
    // come earlier, and one in the summary leaves 0.
    QTest::addColumn<int>("productsKept");         // rows of pages stored before the failure

    const QString prefix = QStringLiteral("خطایی در همگام‌سازی رخ داد: ");
    QTest::newRow("summary refused")
        << "summary refused" << prefix + QStringLiteral("Exception: حساب مسدود است") << 0;
    QTest::newRow("summary refused, no message")
        << "summary refused silently" << prefix + QStringLiteral("Exception: خطا در دریافت خلاصه")
        << 0;
    QTest::newRow("summary not JSON") << "summary not json" << QString() << 0;
    // The text "true" is not accepted in place of the JSON value true.
    QTest::newRow("summary check not a bool") << "summary check text" << QString() << 0;
    QTest::newRow("page refused twice")
        << "page refused" << prefix + QStringLiteral("سرور کالاها (صفحه 2) را نفرستاد") << 2;
    // The row is counted within its page, not over the whole download: the third product is row 1
    // of page 2.
    QTest::newRow("malformed row: no category")
        << "malformed row" << prefix + QStringLiteral("ردیف 1 از کالاها (صفحه 2) نامعتبر است") << 2;
    QTest::newRow("malformed row: not an object") << "row not object" << QString() << 2;
    QTest::newRow("page data not a list") << "data not list" << QString() << 2;
    QTest::newRow("database error")
        << "database error"
        << prefix +
               QStringLiteral(
                   "ذخیره هزینه‌ها (صفحه 1) در پایگاه داده ناموفق بود")
        << 3;
    QTest::newRow("server gone") << "server gone" << QString() << 0;
}

void InitDownloadTest::failures() {
    QFETCH(QString, fault);
    QFETCH(QString, expectedMessage);
    QFETCH(int, productsKept);

    const StoreFixture store = StoreFixture::small(kToday);
    if (fault == QLatin1String("summary refused")) {
        _state->refuseSummary(QStringLiteral("حساب مسدود است"));
    } else if (fault == QLatin1String("summary refused silently")) {
        _state->refuseSummary(std::nullopt);
    } else if (fault == QLatin1String("summary not json")) {
        // The prepared answer goes to the next request to this path, and that is the summary, the
        // first thing a download asks for.
        _state->answerNext(QStringLiteral("apis/init"), "<html>502</html>");
    } else if (fault == QLatin1String("summary check text")) {
        _state->answerNext(QStringLiteral("apis/init"), R"({"check":"true","counts":{}})");
    } else if (fault == QLatin1String("page refused")) {
        _state->refusePage(QStringLiteral("products"), 2, 2);
    } else if (fault == QLatin1String("malformed row")) {
        // The row has an id but no category, which a product must have.
        _state->replacePage(QStringLiteral("products"), 2,
                            QJsonArray{QJsonObject{{QStringLiteral("id"), 103}}});
    } else if (fault == QLatin1String("row not object")) {
        _state->replacePage(QStringLiteral("products"), 2, QJsonArray{QJsonValue(103)});
    } else if (fault == QLatin1String("data not list")) {
        // Three prepared answers, used up in order. The summary counts only products, 3 in batches
        // of 2, so the next two requests are product pages 1 and 2. Page 1 is a proper list and is
        // stored; page 2 carries an object where the list should be.
        _state->answerNext(QStringLiteral("apis/init"),
                           R"({"check":true,"counts":{"products":3},"batch_size":2})");
        _state->answerNext(
            QStringLiteral("apis/init"),
            R"({"check":true,"data":[{"id":1,"category":"a"},{"id":2,"category":"b"}]})");
        _state->answerNext(QStringLiteral("apis/init"), R"({"check":true,"data":{"id":3}})");
    } else if (fault == QLatin1String("database error")) {
        // Takes away the table only the expenses need. Customers, products and invoices are stored
        // before the download reaches it.
        QVERIFY(DB::instance().exec(QStringLiteral("DROP TABLE Expenses")));
    }

    // Starts as true, so the check below passes only if the download really reported a failure.
    bool ok = true;
    QString message;
    if (fault == QLatin1String("server gone")) {
        _state->addStore(store);
        const auto values = InitAccountValues::fromCheckAnswer(store.phone, codeCheckAnswer(store));
        QVERIFY(values);
        // Points the client at a local address where no server is expected to answer. It need not
        // be put back, since init() makes a new client for the next test.
        _http->setBaseAddress([] { return QStringLiteral("http://127.0.0.1:1/"); });
        QSignalSpy finished(_download.get(), &InitDownload::finished);
        QVERIFY(_download->start(*values));
        QVERIFY(finished.wait(10000));
        ok = finished[0][0].toBool();
        message = finished[0][1].toString();
    } else {
        QVERIFY(runDownload(store, &ok, &message));
    }
    QVERIFY(!ok);
    // Every failure carries the common prefix, including those whose details come from Qt or the
    // parser and are not compared word for word.
    QVERIFY(
        message.startsWith(QStringLiteral("خطایی در همگام‌سازی رخ داد: ")));
    if (!expectedMessage.isEmpty()) {
        QCOMPARE(message, expectedMessage);
    }
    // A failed download leaves no account row and no replay marker: the next start clears the
    // partial data instead of opening the shell on it.
    QCOMPARE(AccountStore(DB::instance()).getUser().size(), 0);
    QCOMPARE(rowCount(QStringLiteral("TemporaryData")), 0);
    QCOMPARE(rowCount(QStringLiteral("StoreProducts")), productsKept);
    // The pages left the indexes and the sold lines out while filling; what was stored gets
    // them back, so a sale made before the next try is followed.
    QVERIFY(DB::instance().soldLinesCurrent());
    QCOMPARE(DB::instance()
                 .selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                                             "('idx_storeProducts_kID', "
                                             "'idx_smi_phone_debt_date_time')"))
                 .toInt(),
             2);
    // Only these two ports are ruled out. The others may or may not have been called by then,
    // depending on how far the download came.
    QVERIFY(!_portCalls.contains(QStringLiteral("startLink")));
    QVERIFY(!_portCalls.contains(QStringLiteral("signIn")));
    QVERIFY(!_signedIn);
    QVERIFY(!_download->isRunning());
}

void InitDownloadTest::secondStartWhileRunningIsIgnored() {
    const StoreFixture store = StoreFixture::small(kToday);
    _state->addStore(store);
    const auto values = InitAccountValues::fromCheckAnswer(store.phone, codeCheckAnswer(store));
    QVERIFY(values);
    QSignalSpy finished(_download.get(), &InitDownload::finished);
    QVERIFY(_download->start(*values));
    // Called before any event has been handled, so the first download is still under way. The
    // refused call must leave it undisturbed: the checks below find one end, one summary and the
    // customers' two pages, where a second run would have doubled them.
    QVERIFY(!_download->start(*values));
    QVERIFY(finished.wait(20000));
    QCoreApplication::processEvents();  // a second completion would be on its way
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished[0][0].toBool());
    const QList<LoggedRequest> summaries = _state->pageRequests(QStringLiteral("summary"));
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(_state->pageRequests(QStringLiteral("users")).size(), 2);
    // Once finished, a new run may start (a new code check).
    QVERIFY(_download->start(*values));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.size(), 2);
}

void InitDownloadTest::accountCodeNeverLogged() {
    // The list is static and may hold lines from an earlier use.
    capturedLog().clear();
    // From here until the handler is put back nothing may leave the function. A failing QVERIFY
    // returns at once and would leave captureMessage installed for the tests that follow, so the
    // results are kept in variables and checked afterwards.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    StoreFixture store = StoreFixture::small(kToday);
    bool ok = false;
    const bool ran = runDownload(store, &ok);
    // One refusal would be made good by asking again; two make the second run fail, so the lines
    // written for a failure are searched as well.
    _state->refusePage(QStringLiteral("users"), 1, 2);
    bool failedOk = true;
    const bool ranAgain = runDownload(store, &failedOk);
    qInstallMessageHandler(previous);
    QVERIFY(ran && ranAgain);
    QVERIFY(ok);
    QVERIFY(!failedOk);
    // With an empty log the loop below would pass without having looked at anything.
    QVERIFY(!capturedLog().isEmpty());  // the failure was logged ...
    for (const QString& line : capturedLog()) {
        QVERIFY2(!line.contains(store.userCode), qPrintable(line));  // ... without the code
    }
}

// A date of three numeric parts is written with dashes and two-digit month and day, and whatever
// follows a T or a blank is cut off: 2024/3/7 becomes 2024-03-07. A Jalali date is not converted.
// Text that does not fit is kept as it came, and only an empty or blank one becomes today.
void InitDownloadTest::invoiceDates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("slashes") << "2024/03/07"
                             << "2024-03-07";
    QTest::newRow("no leading zeros") << "2024/3/7"
                                      << "2024-03-07";
    QTest::newRow("time part") << "2024/03/07T10:00:00"
                               << "2024-03-07";
    QTest::newRow("blank and time") << "2024-03-07 10:00"
                                    << "2024-03-07";
    QTest::newRow("jalali") << "1403-01-05"
                            << "1403-01-05";
    QTest::newRow("not a date") << "abc"
                                << "abc";
    QTest::newRow("two parts") << "2024-03"
                               << "2024-03";
    QTest::newRow("letters in a part") << "2024-0x-07"
                                       << "2024-0x-07";
    QTest::newRow("empty") << ""
                           << "2025-03-07";
    QTest::newRow("blank") << "   "
                           << "2025-03-07";
}

void InitDownloadTest::invoiceDates() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(initrows::formatCustomDate(text, kToday), expected);
}

// Gregorian dates become Jalali, with zeros filled in: 2025-3-7 gives 1403-12-17. All else is kept
// as it is: dates already Jalali, dates with slashes, text that is no number, and days that do not
// exist such as 2024-02-31. Unlike an invoice's date, an empty one stays empty and does not become
// today.
void InitDownloadTest::attendanceDates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("gregorian") << "2024-03-20"
                               << "1403-01-01";
    QTest::newRow("gregorian, no zeros") << "2025-3-7"
                                         << "1403-12-17";
    QTest::newRow("jalali kept") << "1402-12-29"
                                 << "1402-12-29";
    QTest::newRow("slashes kept") << "2024/03/20"
                                  << "2024/03/20";
    QTest::newRow("not numbers") << "2024-xx-20"
                                 << "2024-xx-20";
    QTest::newRow("impossible day") << "2024-02-31"
                                    << "2024-02-31";
    QTest::newRow("empty") << ""
                           << "";
}

void InitDownloadTest::attendanceDates() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(initrows::attendanceDate(text), expected);
}

// A line is worth price times count less its percentage, in whole toman: 1,000 × 2.5 is 2,500, and
// 10 % off leaves 2,250. 999 × 0.333 is 332.667 and gives 333; 333 less 15 % is 283.05 and gives
// 283. A discount of -5 must not raise the price to 105, and a line with no fields at all is worth
// 0.
void InitDownloadTest::invoiceAmounts_data() {
    QTest::addColumn<QJsonObject>("line");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("count as text, 10 % off")
        << QJsonObject{{"basePrice", 1000}, {"count", "2.5"}, {"off", 10}} << qint64(2250);
    QTest::newRow("price as real")
        << QJsonObject{{"basePrice", 1500.0}, {"count", 2}} << qint64(3000);
    QTest::newRow("price as text with .0")
        << QJsonObject{{"basePrice", "1500.0"}, {"count", 1}} << qint64(1500);
    QTest::newRow("rounded weight")
        << QJsonObject{{"basePrice", 999}, {"count", 0.333}} << qint64(333);
    QTest::newRow("rounded discount")
        << QJsonObject{{"basePrice", 333}, {"count", 1}, {"off", 15}} << qint64(283);
    QTest::newRow("negative off ignored")
        << QJsonObject{{"basePrice", 100}, {"count", 1}, {"off", -5}} << qint64(100);
    QTest::newRow("nothing") << QJsonObject{} << qint64(0);
}

void InitDownloadTest::invoiceAmounts() {
    QFETCH(QJsonObject, line);
    QFETCH(qint64, expected);
    QCOMPARE(initrows::invoiceLineAmount(line), expected);
}

void InitDownloadTest::productNumbersReadTolerantly_data() {
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<QJsonValue>("count");
    QTest::addColumn<qint64>("expectedPrice");
    QTest::addColumn<double>("expectedCount");
    QTest::newRow("integers") << QJsonValue(1500) << QJsonValue(3) << qint64(1500) << 3.0;
    QTest::newRow("reals") << QJsonValue(1500.0) << QJsonValue(2.75) << qint64(1500) << 2.75;
    QTest::newRow("texts with .0")
        << QJsonValue("1500.0") << QJsonValue("4.0") << qint64(1500) << 4.0;
    QTest::newRow("half toman rounds")
        << QJsonValue(1500.5) << QJsonValue("0.5") << qint64(1501) << 0.5;
    QTest::newRow("not numbers") << QJsonValue("abc") << QJsonValue(QJsonValue::Null) << qint64(0)
                                 << 0.0;
}

void InitDownloadTest::productNumbersReadTolerantly() {
    QFETCH(QJsonValue, price);
    QFETCH(QJsonValue, count);
    QFETCH(qint64, expectedPrice);
    QFETCH(double, expectedCount);
    QList<StoreProducts> products;
    initrows::RowContext context;
    // convert() returns the values for the table and also adds the product to this list, so one
    // row has two results to check.
    context.products = &products;
    // The same price goes in under three keys, to show that all of them are read alike. The
    // server's pastSalePrice ends up in the column pastPrice.
    const QJsonObject row{{"id", 5},        {"category", "c"},          {"price", price},
                          {"count", count}, {"productionPrice", price}, {"pastSalePrice", price}};
    const QVariantList values = initrows::convert(QStringLiteral("products"), row, context);
    const QStringList& columns = initrows::columnsOf(QStringLiteral("products"));
    // Values and columns belong together by position, so both lists must be of one length before
    // an index found in one is used in the other.
    QCOMPARE(values.size(), columns.size());
    QCOMPARE(values[columns.indexOf("price")].toLongLong(), expectedPrice);
    QCOMPARE(values[columns.indexOf("productionPrice")].toLongLong(), expectedPrice);
    QCOMPARE(values[columns.indexOf("pastPrice")].toLongLong(), expectedPrice);
    QCOMPARE(values[columns.indexOf("count")].toDouble(), expectedCount);
    QCOMPARE(products.size(), 1);
    QCOMPARE(products[0].price, expectedPrice);
}

// A row keeps what the store holds of it: the device that wrote an expense, the kind of a
// purchase (a purchase of raw materials priced as one of products would cost nothing).
void InitDownloadTest::rowsKeepTheirDeviceAndKind_data() {
    // A purchase keeps init or main as sent; a missing or unknown kind falls back to main. An
    // expense that names no device gets an empty text and not some other device's code.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::newRow("expense of a device")
        << "expenses" << QJsonObject{{"id", 1}, {"deviceCode", "DV2"}} << "deviceCode"
        << "DV2";
    QTest::newRow("expense naming none") << "expenses" << QJsonObject{{"id", 1}} << "deviceCode"
                                         << "";
    QTest::newRow("purchase of raw materials")
        << "checks" << QJsonObject{{"id", 1}, {"checkType", "init"}} << "checkType"
        << "init";
    QTest::newRow("purchase of products")
        << "checks" << QJsonObject{{"id", 1}, {"checkType", "main"}} << "checkType"
        << "main";
    QTest::newRow("purchase naming no kind") << "checks" << QJsonObject{{"id", 1}} << "checkType"
                                             << "main";
    QTest::newRow("purchase of an unknown kind")
        << "checks" << QJsonObject{{"id", 1}, {"checkType", "x"}} << "checkType"
        << "main";
}

void InitDownloadTest::rowsKeepTheirDeviceAndKind() {
    QFETCH(QString, kind);
    QFETCH(QJsonObject, row);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    initrows::RowContext context;
    const QVariantList values = initrows::convert(kind, row, context);
    const QStringList& columns = initrows::columnsOf(kind);
    QCOMPARE(values.size(), columns.size());
    QCOMPARE(values[columns.indexOf(column)].toString(), stored);
}

// What makes a row unusable differs by kind. A product needs an id, which may be text, and a
// category that is not null; an expense needs its id, a formula its product, and a raw material a
// numeric count, though not a price. Customers and reminders are taken even without an id.
void InitDownloadTest::requiredFields_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("product without id") << "products" << QJsonObject{{"category", "c"}} << false;
    QTest::newRow("product id as text")
        << "products" << QJsonObject{{"id", "12"}, {"category", "c"}} << true;
    QTest::newRow("product without category") << "products" << QJsonObject{{"id", 1}} << false;
    QTest::newRow("product category null")
        << "products" << QJsonObject{{"id", 1}, {"category", QJsonValue::Null}} << false;
    QTest::newRow("expense without id") << "expenses" << QJsonObject{{"name", "x"}} << false;
    QTest::newRow("material count not a number")
        << "init_products" << QJsonObject{{"id", 1}, {"count", "زیاد"}} << false;
    QTest::newRow("material without price")
        << "init_products" << QJsonObject{{"id", 1}, {"count", "2"}} << true;
    QTest::newRow("formula without product") << "init_formulas" << QJsonObject{} << false;
    QTest::newRow("customer without id") << "users" << QJsonObject{{"name", "x"}} << true;
    QTest::newRow("reminder without id") << "reminders" << QJsonObject{{"title", "x"}} << true;
}

void InitDownloadTest::requiredFields() {
    QFETCH(QString, kind);
    QFETCH(QJsonObject, row);
    QFETCH(bool, accepted);
    // No product list is set here although product rows are converted too; convert() has to manage
    // without one.
    initrows::RowContext context;
    bool converted = false;
    // convert() refuses a row by throwing RowError. Only that type counts as a refusal; another
    // exception is not caught here and would fail the test.
    try {
        const QVariantList values = initrows::convert(kind, row, context);
        // A row counts as accepted only when it gives one value for each column, not merely
        // because nothing was thrown.
        converted = values.size() == initrows::columnsOf(kind).size();
    } catch (const initrows::RowError&) {
        converted = false;
    }
    QCOMPARE(converted, accepted);
}

// Runs the class under a QCoreApplication, which provides the event loop the spies and the network
// need without a display. The .moc file is included below because a class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(InitDownloadTest)
#include "init_download_test.moc"
