#include <QtTest>

#include "constants.h"
#include "bus/safe_background_service.h"
#include "db/account_store.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "models/debt_rules.h"
#include "models/order_lines.h"
#include "server/server_program.h"
#include "server/store_books.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/double_form_post.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

// A café's day on three devices of the demo store and the double, then devices that sign in
// later. A is this process; B and C are real programs that start from A's first download. The
// day's changes are the messages the screens send (sales with every kind of discount and a
// weighed line, two table orders placed, edited and checked out, a purchase that changes a
// price, a bulk change, a credit sale to a new phone and its part payment, a club prize to that
// customer, a sale deleted). Then a fresh device D signs in (its download, then the backlog), and
// A signs out and in again. Every table the store shares must then hold the same rows on every
// device, compared column by column, and agree with the double's books; also when the whole
// backlog reaches every device twice more.

namespace {

constexpr qint64 kStore = 7;
constexpr qint64 kEspresso = 101;
constexpr qint64 kSugar = 102;  // sold by the kilo
constexpr qint64 kCake = 103;
const QString kMember = QStringLiteral("09121111111");  // club credit 5,000
const QString kNegar = QStringLiteral("09123333333");
const QString kNewPhone = QStringLiteral("09124444444");

const QString kDeviceA = QStringLiteral("WIN_DeviceA_tester");
const QString kDeviceB = QStringLiteral("WIN_DeviceB_tester");
const QString kDeviceC = QStringLiteral("WIN_DeviceC_tester");

// The tables every device of the store holds alike, each with its key, and the columns that are
// each device's own: a customer's `seqId` counts the customers in the order this device came to
// hold them (its download, then the day); a product's `pCount` is the counter's cart (the stock
// left once the line in the cart is taken), which only the download sets to the stock.
struct SharedTable {
    const char* name;
    const char* key;
    QStringList ownColumns;
};
const QList<SharedTable> kShared = {
    {"StoreProducts", "id", {QStringLiteral("pCount")}},
    {"StoreMainInvoices", "id", {}},
    {"StoreUsers", "id", {QStringLiteral("seqId")}},
    {"StoreUserTransactions", "id", {}},
    {"WaitingInvoices", "id", {}},
    {"InvoiceModels", "id", {}},
};

DbLinkDatabase& linkDatabase() {
    static DbLinkDatabase database;
    return database;
}

QString compact(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

QVariantMap objectOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

QVariantMap line(qint64 product, double count, qint64 price, qint64 off = 0) {
    return {{"productId", product}, {"count", count},       {"basePrice", price},
            {"off", off},           {"productionPrice", 0}, {"name", QString()}};
}

// A counter sale as the counter sends it.
QVariantMap counterSale(const QString& device, const QString& payId, const QVariantList& lines,
                        qint64 off, qint64 clubOff, const QString& phone, bool credit = false,
                        qint64 cash = 0, const QString& name = QString()) {
    const QDateTime now = QDateTime::currentDateTime();
    static int turn = 100;  // the number the selling counter drew
    return {{"type", "addMainOrder"},
            {"payId", payId},
            {"allOrders", lines},
            {"off", off},
            {"clubOff", clubOff},
            {"user", phone},
            {"userName", name},
            {"hasDept", credit},
            {"debt", cash},
            {"activeSMS", false},
            {"deviceId", device},
            {"deviceCode", QStringLiteral("DV9")},
            {"newSeqId", 1},
            {"turn", ++turn},
            {"date", now.date().toString(Qt::ISODate)},
            {"time", now.time().toString(QStringLiteral("HH:mm:ss"))}};
}

// A device's rows of a table, by key, each row as text per column.
using TableRows = QMap<QString, QVariantMap>;

}  // namespace

class LateDeviceDayTest : public QObject {
    Q_OBJECT

    struct Program {
        QString name;
        QString folder;
        std::unique_ptr<QProcess> process;
        QString output;
    };

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    StoreFixture _store;
    QString _folder;
    std::vector<Program> _programs;

    // ---- Devices ----

    QString databaseOf(const QString& name) const {
        return _folder + QLatin1Char('/') + name + QLatin1Char('/') + DB::kFileName;
    }

    // This process signs in to the store on the database in `name`: the download, then the link.
    bool signInHere(const QString& name, bool fresh) {
        if (ServerLink* link = desktopLink())
            link->closeForLogout();
        DB& db = DB::instance();
        db.close();
        if (!db.open(_folder + QLatin1Char('/') + name))
            return false;
        if (fresh && !AccountStore(db).clearDatabase())
            return false;
        constants::setDeviceId(kDeviceA);
        if (constants::hasUser())
            constants::clearUser();
        if (!storesignin::byDownload(*_http, _store))
            return false;
        // The credit the home check reads at sign-in.
        constants::setSmsCount(
            doublehttp::postForm(
                *_server, "apis/init",
                {{"code", _store.userCode}, {"phone", _store.phone}, {"sync_type", "summary"}})
                .value("smsCount")
                .toInt(-1));
        return true;
    }

    bool linkHere() {
        initDesktopWebSocket(linkDatabase(), kDeviceA);
        return QTest::qWaitFor(
            [] { return desktopLink() && desktopLink()->desktopSocketConnected(); }, 10000);
    }

    // A real program playing a device from the database in `name`.
    bool startProgram(const QString& name, const QString& computer) {
        Program program;
        program.name = name;
        program.folder = _folder + QLatin1Char('/') + name;
        program.process = std::make_unique<QProcess>();
        QProcess& process = *program.process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SOLVANTA_DB_DIR", program.folder);
        environment.insert("SOLVANTA_SITE_API", _server->baseAddress());
        environment.insert("HOME", program.folder + QStringLiteral("/home"));
        environment.insert("SOLVANTA_DOCUMENTS_DIR", program.folder + QStringLiteral("/documents"));
        for (const char* unset : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                  "SOLVANTA_HOST_EXIT_AFTER_FIRST_PAINT"})
            environment.remove(QString::fromLatin1(unset));
        environment.insert("COMPUTERNAME", computer);
        environment.insert("USERNAME", "tester");
        QDir().mkpath(program.folder + QStringLiteral("/home"));
        QDir().mkpath(program.folder + QStringLiteral("/documents"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(program.folder);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/solvanta"), {});
        if (!process.waitForStarted(10000))
            return false;
        _programs.push_back(std::move(program));
        Program& started = _programs.back();
        return QTest::qWaitFor(
                   [&] {
                       started.output += QString::fromLocal8Bit(started.process->readAll());
                       return started.process->state() != QProcess::Running ||
                              started.output.contains(QLatin1String("Desktop WebSocket connected"));
                   },
                   90000) &&
               started.process->state() == QProcess::Running;
    }

    // A copy of this device's database for another device, as it stands.
    bool copyHere(const QString& name) {
        QDir().mkpath(_folder + QLatin1Char('/') + name);
        return DB::instance().exec(QStringLiteral("VACUUM INTO ?"), {databaseOf(name)});
    }

    QList<QVariantMap> rowsOn(const QString& device, const QString& sql) {
        if (device == QLatin1String("A"))
            return DB::instance().selectRows(sql);
        QList<QVariantMap> rows;
        const QString connectionName = QStringLiteral("late-") + QUuid::createUuid().toString();
        {
            QSqlDatabase connection =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            connection.setDatabaseName(databaseOf(device));
            connection.setConnectOptions(
                QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
            if (connection.open()) {
                QSqlQuery query(connection);
                if (query.exec(sql)) {
                    while (query.next()) {
                        QVariantMap row;
                        const QSqlRecord record = query.record();
                        for (int i = 0; i < record.count(); ++i)
                            row.insert(record.fieldName(i),
                                       query.value(i).isNull() ? QVariant() : query.value(i));
                        rows << row;
                    }
                }
            }
            connection.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
        return rows;
    }

    bool applied(const QString& device, qint64 number) {
        return !rowsOn(device,
                       QStringLiteral("SELECT id FROM TemporaryData WHERE id = %1").arg(number))
                    .isEmpty();
    }

    QStringList devices() const {
        QStringList names{QStringLiteral("A")};
        for (const Program& program : _programs) names << program.name;
        return names;
    }

    qint64 lastNumber() const {
        const QList<TestServer::BacklogEntry> kept = _server->storedBroadcasts(kStore);
        return kept.isEmpty() ? 0 : kept.last().id;
    }

    // Every device has applied every broadcast the double numbered.
    bool allCaughtUp() {
        const qint64 last = lastNumber();
        return QTest::qWaitFor(
            [&] {
                for (const QString& device : devices()) {
                    if (!applied(device, last))
                        return false;
                }
                return true;
            },
            90000);
    }

    // Sends a message as a screen of A does, in the name of `device`; the running number of its
    // answer (0 when none came).
    qint64 send(QVariantMap message, const QString& device = kDeviceA) {
        if (!message.contains(QStringLiteral("deviceId")))
            message.insert(QStringLiteral("deviceId"), device);
        const qint64 before = lastNumber();
        constants::newService().invoke(QStringLiteral("sendMessage"),
                                       {{QStringLiteral("message"), compact(message)},
                                        {QStringLiteral("deviceId"), kDeviceA}});
        if (!QTest::qWaitFor([&] { return lastNumber() > before; }, 10000))
            return 0;
        const QList<TestServer::BacklogEntry> kept = _server->storedBroadcasts(kStore);
        for (const TestServer::BacklogEntry& entry : kept) {
            if (entry.id > before)
                return QTest::qWaitFor([&] { return applied("A", entry.id); }, 10000) ? entry.id
                                                                                      : 0;
        }
        return 0;
    }
    QVariantMap answerOf(qint64 number) const {
        for (const TestServer::BacklogEntry& entry : _server->storedBroadcasts(kStore)) {
            if (entry.id == number)
                return entry.data;
        }
        return {};
    }

    // ---- Comparison ----

    TableRows tableOn(const QString& device, const SharedTable& table) {
        TableRows rows;
        for (QVariantMap row :
             rowsOn(device, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table.name)))) {
            for (const QString& own : table.ownColumns) row.remove(own);
            rows.insert(row.value(QLatin1String(table.key)).toString(), row);
        }
        return rows;
    }

    // Every shared table of `device` equals A's, row for row and column by column.
    void compareWithA(const QString& device) {
        for (const SharedTable& table : kShared) {
            const TableRows here = tableOn(QStringLiteral("A"), table);
            const TableRows there = tableOn(device, table);
            QStringList differences;
            QSet<QString> keys(here.keyBegin(), here.keyEnd());
            for (auto it = there.cbegin(); it != there.cend(); ++it) keys.insert(it.key());
            for (const QString& key : std::as_const(keys)) {
                if (!here.contains(key) || !there.contains(key)) {
                    differences << QStringLiteral("%1 %2 only on %3")
                                       .arg(QLatin1String(table.name), key,
                                            here.contains(key) ? QStringLiteral("A") : device);
                    continue;
                }
                const QVariantMap& a = here.value(key);
                const QVariantMap& b = there.value(key);
                for (auto column = a.cbegin(); column != a.cend(); ++column) {
                    if (column.value().toString() != b.value(column.key()).toString())
                        differences << QStringLiteral("%1 %2 %3: A %4, %5 %6")
                                           .arg(QLatin1String(table.name), key, column.key(),
                                                column.value().toString(), device,
                                                b.value(column.key()).toString());
                }
            }
            QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
        }
    }

    // A's shared figures equal the double's books: each product's stock and prices, each sale
    // and its discounts, paid part and credit flag, each customer's club credit, the debts, and
    // the store's SMS credit as every device holds it.
    void compareWithBooks() {
        const QVariantMap& memory = _server->storeMemory(kStore);
        const QJsonObject books = testserver::storeBooks(memory);
        QStringList differences;
        const auto differ = [&](const QString& what, const QVariant& device, const QVariant& kept) {
            if (device.toDouble() != kept.toDouble())
                differences << QStringLiteral("%1: A %2, the double %3")
                                   .arg(what, device.toString(), kept.toString());
        };
        const QJsonObject stock = books.value("stock").toObject();
        for (const QVariantMap& row : rowsOn(
                 "A", "SELECT id, count, price, pastPrice, productionPrice FROM StoreProducts")) {
            const QString id = row.value("id").toString();
            differ("stock of " + id, row.value("count"), stock.value(id).toVariant());
            const QVariantMap held = memory.value("products").toMap().value(id).toMap();
            differ("price of " + id, row.value("price"), held.value("price"));
            if (held.contains("pastPrice"))
                differ("previous price of " + id, row.value("pastPrice"), held.value("pastPrice"));
        }
        const QJsonObject credit = books.value("clubCredit").toObject();
        for (const QVariantMap& row : rowsOn("A", "SELECT phone, lottery FROM StoreUsers"))
            differ("club credit of " + row.value("phone").toString(), row.value("lottery"),
                   credit.value(row.value("phone").toString()).toVariant());
        int customers = 0;
        for (const QJsonValue& value :
             testserver::rowsNow("users", _store.rows.value("users"), memory)) {
            ++customers;
            differ("customer " + value.toObject().value("phone").toString() + " on A",
                   rowsOn("A", "SELECT COUNT(*) AS n FROM StoreUsers WHERE phone = '" +
                                   value.toObject().value("phone").toString() + "'")
                       .value(0)
                       .value("n"),
                   1);
        }
        differ("customers", rowsOn("A", "SELECT COUNT(*) AS n FROM StoreUsers").value(0).value("n"),
               customers);
        QSet<qint64> sold;
        for (const QJsonValue& value :
             testserver::rowsNow("invoices", _store.rows.value("invoices"), memory)) {
            const QJsonObject sale = value.toObject();
            const QString id = QString::number(sale.value("id").toVariant().toLongLong());
            sold.insert(id.toLongLong());
            const QVariantMap row =
                rowsOn("A", "SELECT * FROM StoreMainInvoices WHERE id = " + id).value(0);
            if (row.isEmpty()) {
                differences << "sale " + id + " missing on A";
                continue;
            }
            differ("off of " + id, row.value("off"), sale.value("off").toVariant());
            differ("club discount of " + id, row.value("clubOff"),
                   sale.value("clubOff").toVariant());
            differ("paid part of " + id, row.value("debt"), sale.value("debt").toVariant());
            if (row.value("phone").toString() != sale.value("name").toString())
                differences << "customer of " + id;
        }
        differ("sales",
               rowsOn("A", "SELECT COUNT(*) AS n FROM StoreMainInvoices").value(0).value("n"),
               int(sold.size()));
        const QJsonObject summary = doublehttp::postForm(
            *_server, "apis/init",
            {{"code", _store.userCode}, {"phone", _store.phone}, {"sync_type", "summary"}});
        differ("SMS credit", constants::smsCount().value_or(-1),
               summary.value("smsCount").toVariant());
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    void compareEverywhere() {
        QVERIFY(allCaughtUp());
        for (const QString& device : devices()) {
            if (device == QLatin1String("A"))
                continue;
            compareWithA(device);
            if (QTest::currentTestFailed())
                return;
        }
        compareWithBooks();
    }

    // ---- The day ----

    void aDayOnThreeDevices() {
        // A counter sale on A: a line and an invoice discount, a weighed line, club credit.
        QVERIFY(send(counterSale(kDeviceA, "A-1",
                                 {line(kEspresso, 2, 1500, 10), line(kSugar, 0.5, 2000, 5)}, 200,
                                 1000, kMember)));
        // Two table orders, B's (sugar 0.5 kg and an espresso) and C's (a cake and sugar
        // 0.375 kg); B's is edited to 0.75 kg of sugar.
        const auto placeOrder = [&](const QList<orderlines::NewLine>& lines, const QString& table,
                                    const QString& device) {
            const qint64 n = send({{"type", "addNewWaitingInvoice"},
                                   {"allOrders", objectOf(orderlines::newOrderLinesText(lines))},
                                   {"number", ""},
                                   {"tableName", table}},
                                  device);
            return answerOf(n).value("invoiceId").toLongLong();
        };
        const qint64 first = placeOrder({{kSugar, 0.5, 0}, {kEspresso, 1, 0}}, "3", kDeviceB);
        const qint64 second = placeOrder({{kCake, 1, 0}, {kSugar, 0.375, 0}}, "4", kDeviceC);
        QVERIFY(first > 0 && second > 0);
        QVERIFY(send({{"type", "editInvoiceOrders"},
                      {"allOrders",
                       orderlines::editedLinesText({{kSugar, 0.75, 0.5, 0}, {kEspresso, 1, 1, 0}})},
                      {"invoiceId", first},
                      {"tableNumber", "3"}},
                     kDeviceB));
        // A purchase of espresso at new prices (1,500 becomes the previous price), then 10 % on
        // espresso and cake in bulk.
        QVERIFY(send({{"type", "addFactorCheck"},
                      {"allLogs", QVariantList{QVariantMap{{"productId", kEspresso},
                                                           {"count", 10},
                                                           {"productName", "قهوه اسپرسو"},
                                                           {"productUnit", "عدد"},
                                                           {"salePrice", 1600},
                                                           {"productionPrice", 950},
                                                           {"newSerial", QVariant()}}}},
                      {"factorCode", "F-20"},
                      {"selectedProviderId", 0},
                      {"hasCheck", "0"},
                      {"checkSerial", ""},
                      {"checkPrice", ""},
                      {"checkDescription", ""},
                      {"checkDate", ""},
                      {"updateSerial", 0}}));
        QVERIFY(send({{"type", "bulkIncreasePrice"},
                      {"increaseType", "percentage"},
                      {"value", "10"},
                      {"productIds", QVariantList{kEspresso, kCake}}},
                     kDeviceC));
        // Both orders checked out: B's for cash, C's to نگار with her invoice SMS.
        const auto checkout = [&](qint64 order, const QVariantList& lines, qint64 off,
                                  const QString& phone, bool sms, const QString& device) {
            return send({{"user", phone},
                         {"activeSMS", sms},
                         {"allOrders", lines},
                         {"off", off},
                         {"debt", 0},
                         {"hasDept", false},
                         {"clubOff", 0},
                         {"deviceCode", "DV9"},
                         {"newSeqId", 2},
                         {"waitingInvoiceId", order},
                         {"type", "addOrderToInvoices"}},
                        device);
        };
        QVERIFY(checkout(first, {line(kSugar, 0.75, 2000, 5), line(kEspresso, 1, 1760)}, 0, "",
                         false, kDeviceB));
        QVERIFY(checkout(second, {line(kCake, 1, 49500), line(kSugar, 0.375, 2000, 5)}, 500, kNegar,
                         true, kDeviceC));
        // C sells on credit to a new phone; A takes 1,000 of it.
        const qint64 credit = send(counterSale(kDeviceC, "C-1", {line(kEspresso, 2, 1500)}, 0, 0,
                                               kNewPhone, true, 0, "Test One"),
                                   kDeviceC);
        QVERIFY(credit);
        const qint64 creditSale = answerOf(credit).value("invoiceId").toLongLong();
        const QList<debtrules::PaymentEntry> entries = debtrules::spreadPayment(
            DB::instance().selectRows(
                QStringLiteral("SELECT * FROM StoreMainInvoices WHERE id = ?"), {creditSale}),
            1000);
        QCOMPARE(entries.size(), 1);
        QVERIFY(send(objectOf(
            debtrules::paymentDocumentMessage(kDeviceA, "1000", entries, kNewPhone, QString()))));
        // A's club page gives the new customer a prize of 1,000.
        const qint64 customer =
            DB::instance()
                .selectValue(QStringLiteral("SELECT id FROM StoreUsers WHERE phone = ?"),
                             {kNewPhone})
                .toLongLong();
        QVERIFY(customer > 0);
        QVERIFY(send(
            {{"type", "updateWinnersLottery"},
             {"details", QVariantList{QVariantMap{{"userId", customer}, {"discount", 1000}}}}}));
        // B sells a cake, and the sale is deleted from A's invoice detail.
        const qint64 cake =
            send(counterSale(kDeviceB, "B-1", {line(kCake, 1, 49500)}, 0, 0, ""), kDeviceB);
        QVERIFY(cake);
        QVERIFY(send({{"type", "deleteMainStoreInvoice"},
                      {"invoiceId", answerOf(cake).value("invoiceId")}}));
    }

    // The whole backlog reaches every device again, twice; a broadcast after it shows when every
    // device has gone through it.
    void replayBacklogTwice() {
        const QList<TestServer::BacklogEntry> all = _server->storedBroadcasts(kStore);
        _server->sendBacklogFrame(kStore, all, false);
        _server->sendBacklogFrame(kStore, all, false);
        _server->injectBroadcast(kStore, {{"message", "replayBarrier"}});
    }

private slots:
    void init() {
        _folder = testenv::freshDir(QStringLiteral("late_device_day"));
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start());
        _store = testserver::setUpProgramServer(*_server, {}, QDate::currentDate());
        _server->addAccount(kStore, _store.userCode);
        qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
        _http = std::make_unique<HttpClient>();
        _http->setBaseAddress([this] { return _server->baseAddress(); });
    }
    void cleanup() {
        for (Program& program : _programs) {
            program.process->kill();
            program.process->waitForFinished(10000);
        }
        _programs.clear();
        if (ServerLink* link = desktopLink())
            link->closeForLogout();
        DB::instance().close();
        _http.reset();
        _server.reset();
    }

    void lateDevicesHoldWhatTheOthersHold_data() {
        QTest::addColumn<bool>("replayed");
        QTest::newRow("backlog once") << false;
        QTest::newRow("backlog replayed twice") << true;
    }
    void lateDevicesHoldWhatTheOthersHold() {
        QFETCH(bool, replayed);
        QElapsedTimer took;
        took.start();

        // A signs in; B and C start from what A downloaded and follow the store from there.
        QVERIFY(signInHere("A", false));
        QVERIFY(copyHere("B") && copyHere("C"));
        QVERIFY(linkHere());
        QVERIFY(startProgram("B", "DeviceB"));
        QVERIFY(startProgram("C", "DeviceC"));
        QVERIFY(allCaughtUp());

        aDayOnThreeDevices();
        if (QTest::currentTestFailed())
            return;
        compareEverywhere();
        if (QTest::currentTestFailed())
            return;

        // D signs in fresh at the end of the day: its download, then the backlog after it.
        QVERIFY(signInHere("D", true));
        DB::instance().close();
        QVERIFY(DB::instance().open(_folder + QStringLiteral("/A")));
        QVERIFY(linkHere());
        QVERIFY(startProgram("D", "DeviceD"));
        if (replayed)
            replayBacklogTwice();
        compareEverywhere();
        if (QTest::currentTestFailed())
            return;

        // A signs out and in again.
        QVERIFY(signInHere("A", true));
        QVERIFY(linkHere());
        if (replayed)
            replayBacklogTwice();
        compareEverywhere();
        qInfo() << "the day and the late devices took" << took.elapsed() << "ms";
    }
};

QTEST_MAIN(LateDeviceDayTest)
#include "late_device_day_test.moc"
