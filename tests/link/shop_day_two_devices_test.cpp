#include <QtTest>

#include "constants.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "models/debt_rules.h"
#include "models/order_lines.h"
#include "models/raw_material_rules.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"
#include "screens/invoice/printing/print_customer_sheet.h"
#include "screens/invoice/printing/print_factor.h"
#include "server/store_books.h"
#include "server/test_server.h"
#include "services/searched_barcode_state.h"
#include "services/sync_service.h"
#include "support/bare_link_device.h"
#include "support/broadcast_fixture.h"
#include "support/fast_sync.h"
#include "support/two_devices.h"
#include "util/date_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A shop's day on two devices of one store. A is this process: its sales go through the counter's
// state as the counter screen drives it, its back-office changes are the messages the screens
// send. B is the real program, which applies everything the store does; its link is down for a
// stretch of the day (it catches up from the backlog) and it is killed around one of its sales.
// B's own sales cannot be typed into its screens from here: they come through B's link entry (a
// link of the store sending in B's name and device code) as B's counter sends them, its offline
// sale as B's upload of it. At the end every figure is computed from the test's own table of
// actions and compared with A, B and the double's books, to the toman.

namespace {

constexpr qint64 kEspresso = 1;
constexpr qint64 kSaffron = 2;  // sold by weight
constexpr qint64 kCake = 3;
// Raw materials a cake is made of.
constexpr qint64 kFlour = 71;
constexpr qint64 kMilk = 72;
const QString kRegular = QStringLiteral("09122222222");
const QString kMember = QStringLiteral("09121111111");
constexpr qint64 kMemberCredit = 5000;

bool seedStore() {
    DB& db = DB::instance();
    return db.exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           SettingsStore(db).updateOnlineApp(true) == WriteResult::Written &&
           bfix::seedProduct(kEspresso, 40, 1500, 900, QStringLiteral("اسپرسو")) &&
           bfix::seedProduct(kSaffron, 12.5, 120000, 90000, QStringLiteral("زعفران")) &&
           db.exec(QStringLiteral("UPDATE StoreProducts SET unit = 'کیلو' WHERE id = 2")) &&
           bfix::seedProduct(kCake, 10, 30000, 20000, QStringLiteral("کیک")) &&
           db.exec(
               QStringLiteral(
                   "INSERT INTO StoreUsers (id, name, phone, lottery) VALUES (11, 'عضو باشگاه', ?, ?), (12, 'مشتری', ?, 0)"),
               {kMember, kMemberCredit, kRegular}) &&
           db.exec(QStringLiteral(
               "INSERT INTO StoreInitProducts (id, name, price, count, unit) VALUES (71, 'آرد', 300, 20, 'کیلو'), (72, 'شیر', 500, 10, 'لیتر')"));
}

// One line of a sale as the test keeps it: a percent discount, rounded per line to the toman.
struct Line {
    qint64 product;
    double count;
    qint64 price;
    qint64 off = 0;
};

qint64 lineNet(const Line& l) {
    return qRound64(double(l.price) * l.count * double(100 - l.off) / 100.0);
}

// The net of a stored sale row (its lines, less the invoice and club discounts), by the same
// rule as the test's table: the row's own figures, read without the program's functions.
qint64 storedNet(const QVariantMap& row) {
    qint64 sum = 0;
    const QJsonArray lines =
        QJsonDocument::fromJson(row.value(QStringLiteral("allOrders")).toString().toUtf8()).array();
    for (const QJsonValue& value : lines) {
        const QJsonObject o = value.toObject();
        sum += lineNet({0, o.value("count").toVariant().toDouble(),
                        o.value("basePrice").toVariant().toLongLong(),
                        o.value("off").toVariant().toLongLong()});
    }
    return sum - row.value(QStringLiteral("off")).toLongLong() -
           row.value(QStringLiteral("clubOff")).toLongLong();
}

// The stock a third device is served of `table` (its opening rows plus the day's changes, as the
// double's download gives them) holds every count the test's table keeps; `what` names a row in
// a failure's message.
void checkServedCounts(const QString& table, const QJsonArray& opening, const QVariantMap& memory,
                       const QHash<qint64, double>& kept, const QString& what) {
    QHash<qint64, double> held;
    for (const QJsonValue& value : testserver::rowsNow(table, opening, memory)) {
        const QJsonObject row = value.toObject();
        held.insert(row.value("id").toVariant().toLongLong(),
                    row.value("count").toVariant().toDouble());
    }
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        QVERIFY2(qFuzzyCompare(1 + held.value(it.key(), -1), 1 + it.value()),
                 qPrintable(QStringLiteral("%1 %2 on the third device: %3, kept %4")
                                .arg(what)
                                .arg(it.key())
                                .arg(held.value(it.key(), -1))
                                .arg(it.value())));
    }
}

// A purchase of one product with no supplier and no cheque, as the purchase sheet sends it; with
// `editedCheck`, the sheet's edit of that purchase.
QVariantMap purchaseMessage(qint64 product, int count, int price, const QString& code,
                            qint64 editedCheck = 0) {
    QVariantMap message{
        {"type", "addFactorCheck"},
        {"allLogs",
         QVariantList{QVariantMap{{"productId", product}, {"count", count}, {"price", price}}}},
        {"factorCode", code},
        {"selectedProviderId", 0},
        {"hasCheck", "0"},
        {"checkSerial", ""},
        {"checkPrice", ""},
        {"checkDescription", ""},
        {"checkDate", ""},
        {"updateSerial", 0}};
    if (editedCheck > 0) {
        message.insert("type", "editFactorCheck");
        message.insert("checkId", editedCheck);
        message.remove("updateSerial");
    }
    return message;
}

const QString kDaySales = QStringLiteral(
    "SELECT id, date, deviceCode, allOrders, off, clubOff, phone, hasDebt, debt, isRegistered "
    "FROM StoreMainInvoices ORDER BY id");

// What a customer still owes on a device's stored sales: each open credit sale's net less the
// part paid of it ("debt": the cash part, then what payment documents made of it).
qint64 owedOn(const QList<QVariantMap>& rows, const QString& phone) {
    qint64 owed = 0;
    for (const QVariantMap& row : rows) {
        if (row.value(QStringLiteral("phone")).toString() == phone &&
            row.value(QStringLiteral("hasDebt")).toBool())
            owed += storedNet(row) - row.value(QStringLiteral("debt")).toLongLong();
    }
    return owed;
}

}  // namespace

class ShopDayTwoDevicesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TwoDevices> _devices;
    std::unique_ptr<BareLinkDevice> _bEntry;
    ConnectingState _connection;
    StatisticsProvider _statistics;

    // The day as kept by hand.
    QHash<qint64, double> _stock;
    QHash<qint64, double> _materials;
    struct Sale {
        QString device;  // "D1" (A) or "D2" (B)
        QList<Line> lines;
        qint64 off = 0;
        qint64 clubOff = 0;
        QString phone = {};
        bool credit = false;
        qint64 cash = 0;
        bool deleted = false;
    };
    QHash<qint64, Sale> _sales;  // by invoice id
    int _bSeq = 0;

    TestServer& server() { return _devices->server(); }
    qint64 lastNumber() {
        const QList<TestServer::BacklogEntry> kept = server().storedBroadcasts(TwoDevices::kStore);
        return kept.isEmpty() ? 0 : kept.last().id;
    }
    QVariantMap lastBroadcast() {
        return server().storedBroadcasts(TwoDevices::kStore).last().data;
    }
    // The invoice id of the first sale the double numbered after `number` (a credit sale's
    // transaction follows it).
    qint64 saleAfter(qint64 number) {
        for (const TestServer::BacklogEntry& entry :
             server().storedBroadcasts(TwoDevices::kStore)) {
            if (entry.id > number && entry.data.contains(QStringLiteral("invoiceId")))
                return entry.data.value(QStringLiteral("invoiceId")).toLongLong();
        }
        return 0;
    }
    // A product's stock in B's file.
    double stockOnB(qint64 product) {
        return _devices
            ->otherValue(
                QStringLiteral("SELECT count FROM StoreProducts WHERE id = %1").arg(product))
            .toDouble();
    }
    // What the double's books route gives for the store.
    QJsonObject books() { return testserver::storeBooks(server().storeMemory(TwoDevices::kStore)); }

    CounterServices services() {
        CounterServices s;
        s.connection = &_connection;
        s.statistics = &_statistics;
        s.responseTimeoutMs = 4000;
        return s;
    }

    void book(qint64 invoiceId, const Sale& sale) {
        for (const Line& l : sale.lines) _stock[l.product] -= l.count;
        _sales.insert(invoiceId, sale);
    }

    // A counter sale on A, typed as the counter screen takes it; returns its invoice id.
    // A sale kept offline is booked when its upload registers it (`registered` false).
    qint64 sellOnA(const Sale& sale, bool registered = true) {
        SearchedBarcodeState state(services());
        // What the counter said, for a failure's message.
        QObject::connect(&state, &SearchedBarcodeState::notice, &state,
                         [](CounterNotice, const QString& text, int) { qWarning() << text; });
        state.getData();
        for (int row = 0; row < sale.lines.size(); ++row) {
            const Line& l = sale.lines.at(row);
            const auto product = ProductStore(DB::instance()).getProductById(l.product);
            if (!product || !state.addProduct(*product)) {
                qWarning() << "cannot add product" << l.product;
                return 0;
            }
            state.quantityTextEdited(row, QString::number(l.count));
            if (l.off > 0)
                state.applyDiscountText(row, QString::number(l.off));
        }
        if (!sale.phone.isEmpty())
            state.setCustomerPhoneText(sale.phone);
        if (sale.credit) {
            state.setHasDept(true);
            state.setCashPaidText(QString::number(sale.cash));
        }
        if (sale.off > 0)
            state.setOffText(QString::number(sale.off));
        const qint64 before = lastNumber();
        state.approveFactor();
        if (!QTest::qWaitFor([&] { return state.isPrinting(); }, 10000))
            return 0;
        state.printSheetClosed();
        if (!registered)
            return -1;
        if (!QTest::qWaitFor([&] { return lastNumber() > before; }, 10000))
            return 0;
        const qint64 id = saleAfter(before);
        book(id, sale);
        return id;
    }

    // A sale of B as B's counter sends it (through B's link entry); "upload" sends it as B's
    // upload of a sale it kept while its link was down.
    QVariantMap bMessage(const Sale& sale, const QString& type) {
        QVariantList lines;
        for (const Line& l : sale.lines) {
            lines << QVariantMap{{"productId", l.product}, {"count", l.count},
                                 {"basePrice", l.price},   {"off", l.off},
                                 {"productionPrice", 0},   {"name", QString()}};
        }
        ++_bSeq;
        return {{"type", type},
                {"payId", QStringLiteral("B-%1").arg(_bSeq)},
                {"allOrders",
                 type == QLatin1String("addMainOrder")
                     ? QVariant(lines)
                     : QVariant(QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(lines))
                                                      .toJson(QJsonDocument::Compact)))},
                {"off", sale.off},
                {"clubOff", sale.clubOff},
                {"user", sale.phone},
                {"phone", sale.phone},
                {"hasDept", sale.credit},
                {"debt", sale.cash},
                {"deviceId", TwoDevices::kOtherDevice},
                {"deviceCode", "D2"},
                {"seqId", _bSeq},
                {"turn", 0},
                {"date", QDate::currentDate().toString(Qt::ISODate)},
                {"time", QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))}};
    }
    qint64 sendFromB(const QVariantMap& message, const Sale& sale) {
        const qint64 before = lastNumber();
        _bEntry->send(message);
        if (!QTest::qWaitFor([&] { return lastNumber() > before; }, 10000))
            return 0;
        const qint64 id = saleAfter(before);
        book(id, sale);
        return id;
    }

    // A message as a screen of A sends it; waits until A applied it.
    bool sendFromA(const QVariantMap& message) {
        const qint64 number = _devices->send(message);
        return number > 0 && _devices->waitAppliedHere(number);
    }

    // A third device signing in at the end of the day: what the double's download serves it,
    // from the store's opening rows (the products it was seeded with) and what the day changed.
    // It must hold the stock (products and materials), the sales total and the debts the table
    // keeps.
    void checkThirdDevice() {
        const QVariantMap memory = server().storeMemory(TwoDevices::kStore);
        QJsonArray opening;
        for (const auto& [id, name, price] :
             {std::tuple{kEspresso, "اسپرسو", 1500}, std::tuple{kSaffron, "زعفران", 120000},
              std::tuple{kCake, "کیک", 30000}}) {
            opening.append(QJsonObject{
                {"id", id}, {"name", QString::fromUtf8(name)}, {"price", price}, {"count", 0}});
        }
        checkServedCounts("products", opening, memory, _stock, QStringLiteral("product"));
        if (QTest::currentTestFailed())
            return;
        QJsonArray materials;
        for (qint64 id : {kFlour, kMilk})
            materials.append(QJsonObject{{"id", id}, {"name", "m"}, {"price", 0}, {"count", 0}});
        checkServedCounts("init_products", materials, memory, _materials,
                          QStringLiteral("material"));
        if (QTest::currentTestFailed())
            return;
        qint64 kept = 0;
        QList<qint64> keptIds;
        for (auto it = _sales.cbegin(); it != _sales.cend(); ++it) {
            if (it->deleted)
                continue;
            keptIds << it.key();
            kept += -it->off - it->clubOff;
            for (const Line& l : it->lines) kept += lineNet(l);
        }
        std::sort(keptIds.begin(), keptIds.end());
        QList<QVariantMap> rows;
        QList<qint64> ids;
        qint64 total = 0;
        for (const QJsonValue& value : testserver::rowsNow("invoices", {}, memory)) {
            const QJsonObject invoice = value.toObject();
            QVariantMap row = invoice.toVariantMap();
            row.insert("allOrders",
                       QString::fromUtf8(QJsonDocument(invoice.value("orders").toArray())
                                             .toJson(QJsonDocument::Compact)));
            row.insert("phone", invoice.value("name").toString());
            ids << invoice.value("id").toVariant().toLongLong();
            total += storedNet(row);
            rows << row;
        }
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, keptIds);
        QCOMPARE(total, kept);
        for (const QString& phone : {kRegular, kMember}) QCOMPARE(owedOn(rows, phone), 0);
    }

    void killAndRestartB() { QVERIFY2(_devices->restartOther(), qPrintable(_devices->error())); }

    void uploadOnA() {
        SyncService sync(defaultSyncBackend(), fastSync());
        std::optional<SyncResult> result;
        sync.syncAllPending([&](const SyncResult& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QVERIFY2(result->success, qPrintable(result->message));
    }

    // Every figure of the day, from the table, on A, on B and on the double.
    void checkBalances() {
        const qint64 last = lastNumber();
        QVERIFY(_devices->waitAppliedHere(last));
        QVERIFY2(_devices->waitAppliedOnOther(last, 90000), qPrintable(_devices->otherOutput()));

        // Stock of every product.
        const QJsonObject books = this->books();
        const QJsonObject stock = books.value(QStringLiteral("stock")).toObject();
        QHash<qint64, double> held;
        for (auto it = stock.begin(); it != stock.end(); ++it)
            held.insert(it.key().toLongLong(), it.value().toVariant().toDouble());
        for (auto it = _stock.cbegin(); it != _stock.cend(); ++it) {
            const QString which = QStringLiteral("product %1").arg(it.key());
            QVERIFY2(qFuzzyCompare(1 + held.value(it.key(), -1), 1 + it.value()),
                     qPrintable(which + QStringLiteral(" on the double: %1, kept %2")
                                            .arg(held.value(it.key(), -1))
                                            .arg(it.value())));
            const double here = ProductStore(DB::instance()).getProductCount(it.key()).value_or(-1);
            QVERIFY2(
                qFuzzyCompare(1 + here, 1 + it.value()),
                qPrintable(which + QStringLiteral(" on A: %1, kept %2").arg(here).arg(it.value())));
            const double there = stockOnB(it.key());
            QVERIFY2(qFuzzyCompare(1 + there, 1 + it.value()),
                     qPrintable(which +
                                QStringLiteral(" on B: %1, kept %2").arg(there).arg(it.value())));
        }

        // Stock of every raw material.
        const QJsonObject materials = books.value(QStringLiteral("materialStock")).toObject();
        for (auto it = _materials.cbegin(); it != _materials.cend(); ++it) {
            const QString which = QStringLiteral("material %1").arg(it.key());
            const double kept = materials.value(QString::number(it.key())).toVariant().toDouble();
            QVERIFY2(qFuzzyCompare(1 + kept, 1 + it.value()),
                     qPrintable(
                         which +
                         QStringLiteral(" on the double: %1, kept %2").arg(kept).arg(it.value())));
            const QString count =
                QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = %1").arg(it.key());
            const double here = DB::instance().selectValue(count).toDouble();
            QVERIFY2(
                qFuzzyCompare(1 + here, 1 + it.value()),
                qPrintable(which + QStringLiteral(" on A: %1, kept %2").arg(here).arg(it.value())));
            const double there = _devices->otherValue(count).toDouble();
            QVERIFY2(qFuzzyCompare(1 + there, 1 + it.value()),
                     qPrintable(which +
                                QStringLiteral(" on B: %1, kept %2").arg(there).arg(it.value())));
        }

        // The day's sales: each device's total and the store's, from the table.
        QHash<QString, qint64> kept;
        QHash<QString, qint64> owed;
        QList<qint64> keptIds;
        for (auto it = _sales.cbegin(); it != _sales.cend(); ++it) {
            if (it->deleted)
                continue;
            keptIds << it.key();
            qint64 net = -it->off - it->clubOff;
            for (const Line& l : it->lines) net += lineNet(l);
            kept[it->device] += net;
            kept[QStringLiteral("store")] += net;
        }
        std::sort(keptIds.begin(), keptIds.end());
        const auto totals = [](const QList<QVariantMap>& rows, QList<qint64>* ids) {
            QHash<QString, qint64> sums;
            for (const QVariantMap& row : rows) {
                ids->append(row.value(QStringLiteral("id")).toLongLong());
                sums[row.value(QStringLiteral("deviceCode")).toString()] += storedNet(row);
                sums[QStringLiteral("store")] += storedNet(row);
            }
            return sums;
        };
        QList<qint64> hereIds;
        const QList<QVariantMap> hereRows = DB::instance().selectRows(kDaySales);
        const QHash<QString, qint64> here = totals(hereRows, &hereIds);
        bool ok = false;
        QList<qint64> thereIds;
        const QList<QVariantMap> thereRows = _devices->otherRows(kDaySales, {}, &ok);
        QVERIFY(ok);
        const QHash<QString, qint64> there = totals(thereRows, &thereIds);
        QCOMPARE(hereIds, keptIds);
        QCOMPARE(thereIds, keptIds);
        for (const QString& key :
             {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("store")}) {
            QVERIFY2(here.value(key) == kept.value(key),
                     qPrintable(QStringLiteral("%1 on A: %2, kept %3")
                                    .arg(key)
                                    .arg(here.value(key))
                                    .arg(kept.value(key))));
            QVERIFY2(there.value(key) == kept.value(key),
                     qPrintable(QStringLiteral("%1 on B: %2, kept %3")
                                    .arg(key)
                                    .arg(there.value(key))
                                    .arg(kept.value(key))));
        }
        QHash<QString, qint64> onTheDouble;
        QList<qint64> doubleIds;
        for (const QJsonValue& value : books.value(QStringLiteral("invoices")).toArray()) {
            const QJsonObject invoice = value.toObject();
            QVariantMap row = invoice.toVariantMap();
            row.insert(QStringLiteral("allOrders"),
                       QString::fromUtf8(QJsonDocument(invoice.value("lines").toArray())
                                             .toJson(QJsonDocument::Compact)));
            doubleIds << invoice.value(QStringLiteral("id")).toInteger();
            onTheDouble[invoice.value(QStringLiteral("deviceCode")).toString()] += storedNet(row);
            onTheDouble[QStringLiteral("store")] += storedNet(row);
        }
        std::sort(doubleIds.begin(), doubleIds.end());
        QCOMPARE(doubleIds, keptIds);
        QCOMPARE(onTheDouble, kept);

        // The home screen's "today" on A: the day's sales, all of them unless the day ran past
        // midnight, when "today" is the sales stamped after it (A's rows equal the kept ones).
        // A refresh a sale started may have read before the last change: a new one reads it all.
        QTRY_VERIFY(!_statistics.isRefreshing());
        const QDateTime closing = QDateTime::currentDateTime();
        _statistics.setNow([closing] { return closing; });
        qint64 todaySales = 0;
        qint64 todayCount = 0;
        for (const QVariantMap& row : hereRows) {
            if (datetext::readStoredDate(row.value(QStringLiteral("date")).toString()) ==
                closing.date()) {
                todaySales += storedNet(row);
                ++todayCount;
            }
        }
        if (todayCount == keptIds.size())
            QCOMPARE(todaySales, kept.value(QStringLiteral("store")));
        QSignalSpy refreshed(&_statistics, &StatisticsProvider::refreshed);
        _statistics.refresh();
        QVERIFY(refreshed.wait(10000));
        _statistics.setNow({});
        QVERIFY(_statistics.lastRefreshOk());
        QCOMPARE(_statistics.todaySales(), todaySales);
        QCOMPARE(_statistics.todayInvoiceCount(), todayCount);

        // Each customer's debt: the credit sale was settled, so nobody owes anything; what is
        // left on each sale is nothing on either device; the member's club credit was spent once.
        const QJsonObject debts = books.value(QStringLiteral("debts")).toObject();
        for (const QString& phone : {kRegular, kMember})
            QCOMPARE(debts.value(phone).toInteger(), owed.value(phone));
        for (const QString& phone : {kRegular, kMember}) {
            QCOMPARE(owedOn(hereRows, phone), owed.value(phone));
            QCOMPARE(owedOn(thereRows, phone), owed.value(phone));
        }
        QCOMPARE(books.value(QStringLiteral("clubCredit")).toObject().value(kMember).toInteger(),
                 kMemberCredit - 1500);

        // The customers' ledger: the credit sale's debt (less its cash part), the part payment
        // and the settlement of what was left, the same on both devices and the double.
        QStringList ledger{QStringLiteral("%1 debt 25000").arg(kRegular),
                           QStringLiteral("%1 document 12000").arg(kRegular),
                           QStringLiteral("%1 payment 13000").arg(kRegular)};
        ledger.sort();
        const auto entries = [](const QList<QVariantMap>& rows) {
            QStringList list;
            for (const QVariantMap& row : rows) {
                list << QStringLiteral("%1 %2 %3")
                            .arg(row.value("phone").toString(),
                                 row.value("transactionType").toString(),
                                 row.value("amount").toString());
            }
            list.sort();
            return list;
        };
        const QString transactions =
            QStringLiteral("SELECT phone, transactionType, amount FROM StoreUserTransactions");
        QCOMPARE(entries(DB::instance().selectRows(transactions)), ledger);
        QCOMPARE(entries(_devices->otherRows(transactions)), ledger);
        QList<QVariantMap> booked;
        for (const QJsonValue& value : books.value(QStringLiteral("transactions")).toArray())
            booked << value.toObject().toVariantMap();
        QCOMPARE(entries(booked), ledger);
    }

private slots:
    void init() {
        _devices = std::make_unique<TwoDevices>();
        QVERIFY2(_devices->start(seedStore), qPrintable(_devices->error()));
        _stock = {{kEspresso, 40}, {kSaffron, 12.5}, {kCake, 10}};
        server().setStoreStock(TwoDevices::kStore, _stock);
        server().rememberProducts(
            TwoDevices::kStore, {QVariantMap{{"id", kEspresso}, {"price", 1500}, {"count", 40}},
                                 QVariantMap{{"id", kSaffron}, {"price", 120000}, {"count", 12.5}},
                                 QVariantMap{{"id", kCake}, {"price", 30000}, {"count", 10}}});
        _materials = {{kFlour, 20}, {kMilk, 10}};
        server().rememberInitProducts(TwoDevices::kStore,
                                      {QVariantMap{{"id", kFlour}, {"count", 20}},
                                       QVariantMap{{"id", kMilk}, {"count", 10}}});
        server().rememberCustomers(
            TwoDevices::kStore,
            {QVariantMap{{"id", 11}, {"phone", kMember}, {"lottery", kMemberCredit}},
             QVariantMap{{"id", 12}, {"phone", kRegular}, {"lottery", 0}}});
        _connection.setTextMain(ConnectingState::onlineText());
        _bEntry = std::make_unique<BareLinkDevice>();
        _bEntry->socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/main/%2/%2/1/%3/")
                                      .arg(server().port())
                                      .arg(TwoDevices::kStore)
                                      .arg(TwoDevices::kCode)));
        QTRY_COMPARE(_bEntry->socket.state(), QAbstractSocket::ConnectedState);
        _sales.clear();
        _bSeq = 0;
    }
    void cleanup() {
        _bEntry.reset();
        _devices.reset();
        _connection.setTextMain(ConnectingState::connectingText());
        constants::clearUser();
        DB::instance().close();
    }

    // The day, with B's offline sale uploaded and B's program killed at different moments.
    void aShopsDayBalances_data() {
        QTest::addColumn<QString>("kill");
        QTest::addColumn<bool>("uploadEarly");
        // B is killed around one of its sales: before its club sale is confirmed (the sale goes
        // while B starts again), after it kept its offline sale and before the upload (the upload
        // lands while B is down), or as the upload goes out (B may apply it from the backlog).
        // The upload goes as soon as B's link returns or at closing, after the day's edits.
        QTest::newRow("killed before confirm, upload at closing") << "beforeConfirm" << false;
        QTest::newRow("killed before the upload, upload at closing") << "beforeUpload" << false;
        QTest::newRow("killed during the upload, upload at closing") << "duringUpload" << false;
        QTest::newRow("killed before confirm, upload as the link returns")
            << "beforeConfirm" << true;
        QTest::newRow("killed before the upload, upload as the link returns")
            << "beforeUpload" << true;
        QTest::newRow("killed during the upload, upload as the link returns")
            << "duringUpload" << true;
    }
    void aShopsDayBalances() {
        QFETCH(QString, kill);
        QFETCH(bool, uploadEarly);

        // Morning: a sale with line and invoice discounts on A, a weighed line on A, a club
        // sale on B.
        QVERIFY(sellOnA({"D1", {{kEspresso, 2, 1500, 10}}, 200}));
        QVERIFY(sellOnA({"D1", {{kSaffron, 0.375, 120000}}}));
        const Sale club{"D2", {{kEspresso, 1, 1500}, {kCake, 1, 30000}}, 0, 1500, kMember};
        if (kill == QLatin1String("beforeConfirm")) {
            // B's program dies with the sale on its screen; the sale goes while it starts again.
            killAndRestartB();
        }
        QVERIFY(sendFromB(bMessage(club, "addMainOrder"), club));

        // B's link drops: its program starts again while the double takes no new link (A's link
        // and B's link entry stay open), so it misses whatever the store does meanwhile. B keeps a
        // sale it cannot send. A's counter, its link shown down, keeps one too.
        server().setRefuseLinks(true);
        killAndRestartB();
        const Sale offline{"D2", {{kCake, 2, 30000, 5}}, 1000};
        const QVariantMap kept = bMessage(offline, "addPreMainInvoiceToMainInvoices");
        _connection.setTextMain(ConnectingState::connectingText());
        const Sale offlineOnA{"D1", {{kEspresso, 4, 1500}}, 0};
        QVERIFY(sellOnA(offlineOnA, false));
        QCOMPARE(SaleInvoiceStore(DB::instance()).countUnregisteredInvoices(), 1);
        _connection.setTextMain(ConnectingState::onlineText());
        qint64 offlineId = 0;
        const auto upload = [&] {
            if (kill == QLatin1String("beforeUpload"))
                killAndRestartB();
            offlineId = sendFromB(kept, offline);
            QVERIFY(offlineId);
            if (kill == QLatin1String("duringUpload"))
                killAndRestartB();
            const qint64 before = lastNumber();
            uploadOnA();
            const qint64 id = saleAfter(before);
            QVERIFY(id > 0);
            book(id, offlineOnA);
        };

        // A credit sale with a cash part, a part payment and a settlement.
        const qint64 credit = sellOnA({"D1", {{kCake, 1, 30000}}, 0, 0, kRegular, true, 5000});
        QVERIFY(credit);
        // The part payment as the debts screen spreads and sends it.
        const QList<debtrules::PaymentEntry> entries = debtrules::spreadPayment(
            DB::instance().selectRows(
                QStringLiteral("SELECT * FROM StoreMainInvoices WHERE id = ?"), {credit}),
            12000);
        QCOMPARE(entries.size(), 1);
        QVERIFY(sendFromA(QJsonDocument::fromJson(
                              debtrules::paymentDocumentMessage(TwoDevices::kThisDevice, "12000",
                                                                entries, kRegular, QString())
                                  .toUtf8())
                              .object()
                              .toVariantMap()));
        QCOMPARE(books().value(QStringLiteral("debts")).toObject().value(kRegular).toInteger(),
                 30000 - 5000 - 12000);
        QCOMPARE(owedOn(DB::instance().selectRows(kDaySales), kRegular), 30000 - 5000 - 12000);
        QVERIFY(sendFromA({{"type", "payMainStoreInvoice"},
                           {"invoiceId", credit},
                           {"paymentItems", QVariantMap{}}}));

        // A product made during the day, sold on both devices.
        QVERIFY(sendFromA({{"type", "addStoreProduct"},
                           {"name", "دمنوش"},
                           {"price", "8000"},
                           {"productionPrice", "5000"},
                           {"count", "50"},
                           {"unit", "عدد"},
                           {"expired", ""},
                           {"serial", ""},
                           {"category", "نوشیدنی"},
                           {"off", "0"},
                           {"hasMainImage", "false"},
                           {"mainImageUrl", ""},
                           {"image_base64", ""},
                           {"image_filename", ""},
                           {"items", QVariantMap{}}}));
        const qint64 tea = lastBroadcast().value(QStringLiteral("productId")).toLongLong();
        QVERIFY(tea > 0);
        _stock.insert(tea, 50);
        const qint64 teaOnA = sellOnA({"D1", {{tea, 3, 8000}}});
        QVERIFY(teaOnA);

        // B's link returns: it catches up on what it missed while it had none.
        QCOMPARE(server().openLinkCount(TwoDevices::kStore), 2);  // A and B's link entry
        QCOMPARE(
            _devices->otherValue(
                QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE id = %1").arg(credit)),
            QStringLiteral("0"));
        // A cake sold on A last of all: B gets this newest count of cake before the credit
        // sale's older one (the double's answers to B's backlog requests are lost, its missed
        // entries come in frames played here), which must not set B's cake stock back.
        const qint64 lastCake = sellOnA({"D1", {{kCake, 1, 30000}}});
        QVERIFY(lastCake);
        const QList<TestServer::BacklogEntry> missed =
            server().storedBroadcasts(TwoDevices::kStore);
        QCOMPARE(missed.last().data.value(QStringLiteral("invoiceId")).toLongLong(), lastCake);
        server().setBacklogOnConnect(false);
        server().loseBacklogAnswers(1'000'000);
        server().setRefuseLinks(false);
        QTRY_COMPARE_WITH_TIMEOUT(server().openLinkCount(TwoDevices::kStore), 3, 30000);
        server().sendBacklogFrame(TwoDevices::kStore, {missed.last()}, false);
        QVERIFY2(_devices->waitAppliedOnOther(missed.last().id, 30000),
                 qPrintable(_devices->otherOutput()));
        QCOMPARE(stockOnB(kCake), _stock.value(kCake));
        server().sendBacklogFrame(TwoDevices::kStore, missed, false);
        server().loseBacklogAnswers(0);
        server().setBacklogOnConnect(true);
        QVERIFY2(_devices->waitAppliedOnOther(lastNumber(), 90000),
                 qPrintable(_devices->otherOutput()));
        QCOMPARE(stockOnB(kCake), _stock.value(kCake));
        if (uploadEarly)
            upload();
        const Sale teaOnB{"D2", {{tea, 2, 8000, 5}}};
        const qint64 teaB = sendFromB(bMessage(teaOnB, "addMainOrder"), teaOnB);
        QVERIFY(teaB);

        // A purchase of espresso.
        QVERIFY(sendFromA(purchaseMessage(kEspresso, 10, 900, "F-1")));
        _stock[kEspresso] += 10;
        const qint64 espressoCheck = lastBroadcast().value(QStringLiteral("checkId")).toLongLong();
        QVERIFY(espressoCheck > 0);
        // Its edit from the purchase sheet: 6 came, not 10.
        QVERIFY(sendFromA(purchaseMessage(kEspresso, 6, 900, "F-1", espressoCheck)));
        _stock[kEspresso] -= 4;
        // A purchase of cake on A, deleted from B's link entry: its stock comes and goes.
        QVERIFY(sendFromA(purchaseMessage(kCake, 5, 20000, "F-2")));
        const qint64 cakeCheck = lastBroadcast().value(QStringLiteral("checkId")).toLongLong();
        QVERIFY(cakeCheck > 0);
        QCOMPARE(ProductStore(DB::instance()).getProductCount(kCake).value_or(-1),
                 _stock.value(kCake) + 5);
        const qint64 beforeDeletion = lastNumber();
        _bEntry->send({{"type", "deleteCheck"},
                       {"checkId", cakeCheck},
                       {"deviceId", TwoDevices::kOtherDevice}});
        QTRY_VERIFY(lastNumber() > beforeDeletion);
        QVERIFY(_devices->waitAppliedHere(lastNumber()));

        // Four cakes made on A from the cake's formula (a quarter of flour, half a milk each), as
        // the production sheet sends them: the cake's stock rises, the materials fall.
        StoreInitProduct flour;
        flour.id = kFlour;
        flour.inFormulaCount = 0.25;
        StoreInitProduct milk;
        milk.id = kMilk;
        milk.inFormulaCount = 0.5;
        QVERIFY(sendFromA(
            QJsonDocument::fromJson(
                rawmaterial::productionMessage(kCake, "30000", 20000, 4, {flour, milk}).toUtf8())
                .object()
                .toVariantMap()));
        _stock[kCake] += 4;
        _materials[kFlour] -= 1;
        _materials[kMilk] -= 2;

        // A table order taken on A (3 espresso, 1 cake at table 5) and checked out there, as the
        // order sheet and the order's payment sheet send them.
        QVERIFY(sendFromA(
            {{"type", "addNewWaitingInvoice"},
             {"allOrders",
              QJsonDocument::fromJson(
                  orderlines::newOrderLinesText({{kEspresso, 3, 1500}, {kCake, 1, 30000}}).toUtf8())
                  .object()
                  .toVariantMap()},
             {"number", ""},
             {"deviceId", TwoDevices::kThisDevice},
             {"tableName", "5"}}));
        const qint64 order = lastBroadcast().value(QStringLiteral("invoiceId")).toLongLong();
        QVERIFY(order > 0);
        const Sale table{"D1", {{kEspresso, 3, 1500}, {kCake, 1, 30000, 10}}, 500};
        QVariantList tableLines;
        for (const Line& l : table.lines) {
            tableLines << QVariantMap{{"count", l.count},       {"name", QString()},
                                      {"productId", l.product}, {"basePrice", l.price},
                                      {"off", l.off},           {"productionPrice", 0}};
        }
        QVERIFY(sendFromA({{"user", ""},
                           {"activeSMS", false},
                           {"allOrders", tableLines},
                           {"off", table.off},
                           {"debt", 0},
                           {"hasDept", false},
                           {"clubOff", 0},
                           {"deviceId", TwoDevices::kThisDevice},
                           {"deviceCode", "D1"},
                           {"newSeqId", 100},
                           {"waitingInvoiceId", order},
                           {"type", "addOrderToInvoices"}}));
        const qint64 tableSale = lastBroadcast().value(QStringLiteral("newInvoiceId")).toLongLong();
        QVERIFY(tableSale > 0);
        book(tableSale, table);

        // A sale on A with no customer, whose customer is entered on the print sheet ("دریافت
        // خروجی", a name and phone, "تایید و چاپ"): one row of that customer on each device.
        const QString newPhone = QStringLiteral("09123333333");
        const qint64 walkIn = sellOnA({"D1", {{kEspresso, 1, 1500}}});
        QVERIFY(walkIn);
        {
            PrintFactorData printed;
            printed.invoiceId = walkIn;
            PrintFactorServices printing;
            printing.connection = &_connection;
            PrintFactor factor(DB::instance(), printed, printing);
            PrintCustomerSheet sheet(DB::instance(), &factor, [] {});
            sheet.nameField()->setText(QStringLiteral("مشتری تازه"));
            sheet.phoneField()->setText(newPhone);
            const qint64 before = lastNumber();
            sheet.confirmAndPrint();
            QTRY_VERIFY_WITH_TIMEOUT(lastNumber() > before, 10000);
            QVERIFY(_devices->waitAppliedHere(lastNumber()));
            QVERIFY2(_devices->waitAppliedOnOther(lastNumber(), 30000),
                     qPrintable(_devices->otherOutput()));
        }
        const QString rowsOfPhone =
            QStringLiteral("SELECT COUNT(*) FROM StoreUsers WHERE phone = '%1'").arg(newPhone);
        QCOMPARE(DB::instance().selectValue(rowsOfPhone).toString(), QStringLiteral("1"));
        QCOMPARE(_devices->otherValue(rowsOfPhone), QStringLiteral("1"));
        int onTheDouble = 0;
        for (const QJsonValue& row :
             testserver::rowsNow("users", {}, server().storeMemory(TwoDevices::kStore)))
            onTheDouble += row.toObject().value("phone").toString() == newPhone;
        QCOMPARE(onTheDouble, 1);

        // An edit of A's tea sale (3 down to 1) and the deletion of B's tea sale, from A's
        // invoice detail.
        QVERIFY(sendFromA({{"type", "editMainOrder"},
                           {"invoiceId", teaOnA},
                           {"allOrders", QVariantList{QVariantMap{{"count", 1.0},
                                                                  {"name", "دمنوش"},
                                                                  {"productId", tea},
                                                                  {"basePrice", 8000},
                                                                  {"off", 0},
                                                                  {"productionPrice", 5000}}}},
                           {"off", 0},
                           {"clubOff", 0},
                           {"debt", 0},
                           {"hasDept", false}}));
        _stock[tea] += 2;
        _sales[teaOnA].lines = {{tea, 1, 8000}};
        QVERIFY(sendFromA({{"type", "deleteMainStoreInvoice"}, {"invoiceId", teaB}}));
        _stock[tea] += 2;
        _sales[teaB].deleted = true;

        if (!uploadEarly)
            upload();
        checkBalances();
        if (QTest::currentTestFailed())
            return;
        checkThirdDevice();

        // B's offline sale keeps the moment B confirmed it, on every device.
        const QString moment =
            QStringLiteral("SELECT date || ' ' || time FROM StoreMainInvoices WHERE id = %1")
                .arg(offlineId);
        const QString confirmed =
            kept.value("date").toString() + QLatin1Char(' ') + kept.value("time").toString();
        QCOMPARE(DB::instance().selectValue(moment).toString(), confirmed);
        QCOMPARE(_devices->otherValue(moment), confirmed);
    }
};

QTEST_MAIN(ShopDayTwoDevicesTest)
#include "shop_day_two_devices_test.moc"
