#include <QtTest>

#include "db/customer_store.h"
#include "db/db.h"
#include "db/purchase_store.h"
#include "models/order_lines.h"
#include "models/sale_customer_id.h"
#include "server/download_rows.h"
#include "server/test_server.h"
#include "support/missed_frame.h"
#include "support/double_form_post.h"
#include "support/store_devices.h"
#include "support/sale_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <memory>

// A café's whole day on three devices of the demo store (A is this process, B and C real
// programs), with two devices that sign in later: D at midday and E at the end of the day, and A
// signing out and in again. The day makes every kind of record the store shares; one table order
// stays open across the late sign-ins and is checked out after them. Before each sign-in the day
// also runs every other route that changes the store (a production run at new prices, a cheque
// edited and paid, a purchase deleted, a supplier order approved and a line of one removed, a
// queue reset, the store's profile and logo, a raw material's sheet, an edit and a payment of a
// sale the store was downloaded with, a product made that day and restocked, and the other
// edits). Then every table of the database, listed from its schema, must
// hold the same rows on every device, and the late devices' downloads are the double's books as
// they stand.

namespace {

constexpr qint64 kStore = StoreDevices::kStore;
constexpr qint64 kEspresso = 101;
constexpr qint64 kSugar = 102;  // sold by the kilo
constexpr qint64 kCake = 103;
const QString kMember = QStringLiteral("09121111111");
const QString kFirstNew = QStringLiteral("09125550001");
const QString kSecondNew = QStringLiteral("09125550002");
const QString kCreditPhone = QStringLiteral("09124444444");

const QString kDeviceA = StoreDevices::kThisDevice;
const QString kDeviceB = QStringLiteral("WIN_DeviceB_tester");
const QString kDeviceC = QStringLiteral("WIN_DeviceC_tester");

// Columns of shared tables that are each device's own: a customer's `seqId` counts customers in
// the order this device came to hold them; a product's `pCount` is the counter's cart; the
// account row carries the device's own number and code.
const QHash<QString, QStringList>& ownColumns() {
    static const QHash<QString, QStringList> columns = {
        {QStringLiteral("StoreUsers"), {QStringLiteral("seqId")}},
        {QStringLiteral("StoreProducts"), {QStringLiteral("pCount")}},
        {QStringLiteral("Users"), {QStringLiteral("deviceNumber"), QStringLiteral("deviceCode")}},
    };
    return columns;
}

// Columns the first download writes by a rule of its own, not from the server's row, so a device
// that signed in holds another value than one that followed the broadcast; and why.
const QHash<QString, QHash<QString, QString>>& columnsByDownloadRule() {
    static const QHash<QString, QHash<QString, QString>> columns = {
        {QStringLiteral("StoreInitProducts"),
         {{QStringLiteral("inFormulaCount"),
           QStringLiteral("the download writes 0, a raw material added by broadcast keeps the "
                          "column's default")}}},
        {QStringLiteral("Users"),
         {{QStringLiteral("lastClubDate"),
           QStringLiteral("the account row comes from the sign-in answer, which names no club "
                          "date")}}},
    };
    return columns;
}

QString compact(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

struct SaleMoment {
    QString date;
    QString time;
    static SaleMoment now() {
        const QDateTime at = QDateTime::currentDateTime();
        return {at.date().toString(Qt::ISODate), at.time().toString(QStringLiteral("HH:mm:ss"))};
    }
};

// A counter sale as the counter sends it, with the queue number it drew.
QVariantMap counterSale(const QString& payId, const QVariantList& lines, qint64 turn,
                        const QString& phone = QString(), const QString& name = QString(),
                        bool credit = false, const SaleMoment& at = SaleMoment::now()) {
    return {{"type", "addMainOrder"},
            {"payId", payId},
            {"allOrders", lines},
            {"off", 0},
            {"clubOff", 0},
            {"user", phone},
            {"userName", name},
            {"hasDept", credit},
            {"debt", 0},
            {"activeSMS", false},
            {"deviceCode", QStringLiteral("DV9")},
            {"newSeqId", 1},
            {"turn", turn},
            {"date", at.date},
            {"time", at.time}};
}

// One table of one device: its key columns and its rows by key, each row as text per column.
struct TableRows {
    QMap<QString, QVariantMap> rows;
};

}  // namespace

class StoreDayEveryTableTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StoreDevices> _devices;
    // The queue numbers given out since the queue's last reset, and the first id the double gave
    // since then.
    QList<qint64> _turnsGiven;
    qint64 _firstIdSinceReset = 0;
    // The purchase of the morning, and the logo uploaded last with the address it was given.
    qint64 _morningPurchase = 0;
    QByteArray _logo;
    QString _logoPath;

    // ---- Devices ----

    QList<QVariantMap> rowsOn(const QString& device, const QString& sql) {
        return _devices->rowsOn(device, sql);
    }

    qint64 lastNumber() const { return _devices->lastNumber(); }

    // Every device applied the last broadcast and folded the sold lines it made.
    bool allCaughtUp() {
        return _devices->allCaughtUp([&](const QString& device) {
            return rowsOn(device, "SELECT COUNT(*) AS n FROM SoldLinesPending")
                       .value(0)
                       .value("n")
                       .toInt() <= 0;
        });
    }

    qint64 send(const QVariantMap& message, const QString& device = kDeviceA, int waitMs = 10000) {
        return _devices->send(message, device, waitMs);
    }

    QVariantMap answerOf(qint64 number) const { return _devices->answerOf(number); }

    // ---- Comparison ----

    // Every table of A's schema but the device's own ones.
    QStringList sharedTables() {
        QStringList names;
        for (const QVariantMap& row :
             rowsOn("A",
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite_%' ORDER BY name")) {
            const QString name = row.value("name").toString();
            // The customer search's full-text index and its shadow tables: each device builds
            // it from its StoreUsers rows, in the order it came to hold them.
            if (name.startsWith(QLatin1String("StoreUsersSearch")))
                continue;
            if (!missedframe::ownTables().contains(name))
                names << name;
        }
        return names;
    }

    // A device's rows of a table keyed by its primary key (by the whole row when it has none),
    // without the columns that are each device's own.
    TableRows tableOn(const QString& device, const QString& table) {
        QStringList key;
        for (const QVariantMap& column : rowsOn(device, "PRAGMA table_info(" + table + ")")) {
            if (column.value("pk").toInt() > 0)
                key << column.value("name").toString();
        }
        TableRows out;
        for (QVariantMap row : rowsOn(device, "SELECT * FROM " + table)) {
            for (const QString& own : ownColumns().value(table)) row.remove(own);
            for (const QString& ruled : columnsByDownloadRule().value(table).keys())
                row.remove(ruled);
            // A product without a picture: the download writes no address, a broadcast the
            // pictures' base address alone; both are shown as none.
            if (table == QLatin1String("StoreProducts") &&
                _devices->server().baseAddress().startsWith(row.value("image").toString()))
                row.insert("image", QString());
            QStringList parts;
            if (key.isEmpty()) {
                parts << compact(row);
            } else {
                for (const QString& column : std::as_const(key))
                    parts << row.value(column).toString();
            }
            QString id = parts.join(QLatin1Char('|'));
            while (out.rows.contains(id)) id += QLatin1Char('+');
            out.rows.insert(id, row);
        }
        return out;
    }

    // A column's value as stored: NULL apart from the empty text.
    static QString stored(const QVariant& value) {
        return value.isNull() ? QStringLiteral("<NULL>") : value.toString();
    }

    // What differs between A's table and the device's, one line per row or column.
    QStringList differencesWithA(const QString& device, const QString& table) {
        const TableRows here = tableOn("A", table);
        const TableRows there = tableOn(device, table);
        QStringList differences;
        QSet<QString> keys(here.rows.keyBegin(), here.rows.keyEnd());
        for (auto it = there.rows.cbegin(); it != there.rows.cend(); ++it) keys.insert(it.key());
        QStringList sorted(keys.cbegin(), keys.cend());
        sorted.sort();
        for (const QString& key : std::as_const(sorted)) {
            if (!here.rows.contains(key) || !there.rows.contains(key)) {
                differences << QStringLiteral("%1 %2 only on %3")
                                   .arg(table, key.left(120),
                                        here.rows.contains(key) ? QStringLiteral("A") : device);
                continue;
            }
            const QVariantMap& a = here.rows.value(key);
            const QVariantMap& b = there.rows.value(key);
            for (auto column = a.cbegin(); column != a.cend(); ++column) {
                const QString mine = stored(column.value());
                const QString theirs = stored(b.value(column.key()));
                if (mine != theirs)
                    differences << QStringLiteral("%1 %2 %3: A %4, %5 %6")
                                       .arg(table, key, column.key(), mine.left(160), device,
                                            theirs.left(160));
            }
        }
        return differences;
    }

    // Every shared table of every device equals A's.
    QStringList differencesEverywhere() {
        QStringList differences;
        if (!allCaughtUp())
            differences << QStringLiteral("not every device applied number %1").arg(lastNumber());
        const QStringList tables = sharedTables();
        for (const QString& device : _devices->devices()) {
            if (device == QLatin1String("A"))
                continue;
            for (const QString& table : tables) differences << differencesWithA(device, table);
        }
        return differences;
    }

    // No queue number was given out twice since the queue's last reset (counter sales, uploads,
    // table orders; what the store was downloaded with and what came before the reset had their
    // numbers before it).
    QStringList repeatedQueueNumbers() {
        const QString dates = "'" + todayTexts().join("', '") + "'";
        const QString since = QString::number(_firstIdSinceReset);
        QStringList repeated;
        for (const QVariantMap& row :
             rowsOn("A",
                    "SELECT turn, group_concat(what, ', ') AS given FROM (SELECT turn, 'sale ' "
                    "|| id AS what FROM StoreMainInvoices WHERE turn > 0 AND date IN (" +
                        dates + ") AND id >= " + since +
                        " AND id < 5000 UNION ALL SELECT turn, 'order ' || id FROM "
                        "WaitingInvoices WHERE turn > 0 AND id >= " +
                        since + " AND id < 5000) GROUP BY turn HAVING COUNT(*) > 1"))
            repeated << QStringLiteral("queue number %1 given to %2")
                            .arg(row.value("turn").toString(), row.value("given").toString());
        return repeated;
    }

    // Every device holds the supplier orders the store approved as approved.
    QStringList unapprovedSupplierOrders(const QList<qint64>& approved) {
        QStringList differences;
        for (const QString& device : _devices->devices()) {
            for (const qint64 id : approved) {
                const QString situation =
                    rowsOn(device,
                           "SELECT situation FROM InvoiceModels WHERE id = " + QString::number(id))
                        .value(0)
                        .value("situation")
                        .toString();
                if (situation != QStringLiteral("تایید شده فروشگاه"))
                    differences << QStringLiteral("supplier order %1 on %2: \"%3\"")
                                       .arg(id)
                                       .arg(device, situation);
            }
        }
        return differences;
    }

    // The download's queue number is the last one the store gave out since the queue's last
    // reset (0 when none was given since).
    QStringList staleQueueNumber() {
        qint64 lastGiven = 0;
        for (const qint64 turn : std::as_const(_turnsGiven)) lastGiven = std::max(lastGiven, turn);
        const QJsonObject summary = doublehttp::postForm(_devices->server(), "apis/init",
                                                         {{"code", _devices->store().userCode},
                                                          {"phone", _devices->store().phone},
                                                          {"sync_type", "summary"}});
        const qint64 turn = summary.value("currentTurn").toVariant().toLongLong();
        if (turn == lastGiven)
            return {};
        return {QStringLiteral("the download's currentTurn %1, the last number given out %2")
                    .arg(turn)
                    .arg(lastGiven)};
    }

    // The logo a device that signs in now shows: the one its home check names, which the double
    // serves as it was uploaded last.
    QStringList staleLogo() {
        const QJsonObject home = doublehttp::postForm(
            _devices->server(), "apis/home",
            {{"code", _devices->store().userCode}, {"phone", _devices->store().phone}});
        const QString shown = home.value("storeLogo").toString();
        if (shown != _logoPath)
            return {QStringLiteral("the home check's logo \"%1\", the one uploaded last \"%2\"")
                        .arg(shown, _logoPath)};
        QNetworkAccessManager http;
        http.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(
            http.get(QNetworkRequest(QUrl(_devices->server().baseAddress() + shown.mid(1)))));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000) ||
            reply->readAll() != _logo)
            return {QStringLiteral("the logo at %1 is not the one uploaded last").arg(shown)};
        return {};
    }

    // Today as a sale's date is stored (the download drops leading zeros).
    static QStringList todayTexts() {
        const QDate today = QDate::currentDate();
        return {today.toString(Qt::ISODate),
                QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day())};
    }

    // The number a counter draws next: one after the last the store gave out.
    qint64 nextTurn() {
        const qint64 turn =
            testserver::lastTurn(_devices->server().storeMemory(kStore), 0).toInteger() + 1;
        _turnsGiven << turn;
        return turn;
    }

    // ---- The day ----

    qint64 placeOrder(const QList<orderlines::NewLine>& lines, const QString& table,
                      const QString& device) {
        const qint64 n = send(salemessages::newTableOrder(lines, table), device);
        _turnsGiven << answerOf(n).value("turn").toLongLong();
        return answerOf(n).value("invoiceId").toLongLong();
    }

    qint64 checkout(qint64 order, const QVariantList& lines, const QString& phone,
                    const QString& device) {
        return send(salemessages::tableCheckout(order, lines, phone, 0, false), device);
    }

    // The morning, before D signs in: sales, orders, the purchases, the books and the staff.
    void morning(qint64* openOrder, qint64* laterOrder, qint64* newProduct, qint64* milk,
                 qint64* supplier) {
        QVERIFY(send(counterSale(
            "A-1", {salemessages::line(kEspresso, 2, 1500), salemessages::line(kSugar, 0.5, 2000)},
            nextTurn())));
        const qint64 first = placeOrder({{kSugar, 0.5, 0}, {kEspresso, 1, 0}}, "3", kDeviceB);
        const qint64 second = placeOrder({{kCake, 1, 0}}, "4", kDeviceC);
        *openOrder = placeOrder({{kEspresso, 2, 0}}, "7", kDeviceA);
        QVERIFY(first > 0 && second > 0 && *openOrder > 0);
        *laterOrder = second;
        QVERIFY(send({{"type", "editInvoiceOrders"},
                      {"allOrders",
                       orderlines::editedLinesText({{kSugar, 0.75, 0.5, 0}, {kEspresso, 1, 1, 0}})},
                      {"invoiceId", first},
                      {"tableNumber", "3"}},
                     kDeviceB));
        // A new supplier, and a purchase from it with lines at new prices.
        *supplier = answerOf(send({{"type", "addProvider"}, {"name", "پخش البرز"}}))
                        .value("providerId")
                        .toLongLong();
        QVERIFY(*supplier > 0);
        _morningPurchase =
            answerOf(
                send({{"type", "addFactorCheck"},
                      {"allLogs",
                       QVariantList{
                           salemessages::purchaseLine(kEspresso, 10, QStringLiteral("قهوه اسپرسو"),
                                                      QStringLiteral("عدد"), 1600, 950),
                           salemessages::purchaseLine(kCake, 2, QStringLiteral("کیک"),
                                                      QStringLiteral("عدد"), 0, 1700)}},
                      {"factorCode", "F-20"},
                      {"checkPrice", "13200"},
                      {"checkDate", ""},
                      {"checkDescription", ""},
                      {"checkSerial", ""},
                      {"selectedProviderId", *supplier},
                      {"hasCheck", "0"},
                      {"updateSerial", 0}},
                     kDeviceC))
                .value("checkId")
                .toLongLong();
        QVERIFY(_morningPurchase > 0);
        QVERIFY(send({{"type", "addNewExpense"},
                      {"name", "اجاره"},
                      {"price", "150000"},
                      {"date", QDate::currentDate().toString(Qt::ISODate)},
                      {"deviceCode", "DV9"}},
                     kDeviceB));
        QVERIFY(send({{"type", "addNewReminder"},
                      {"title", "تمدید بیمه"},
                      {"description", "بیمه مغازه"},
                      {"date", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                      {"addedDate", QDate::currentDate().toString(Qt::ISODate)}}));
        // A raw material, bought in, and a formula that uses it.
        *milk = answerOf(send({{"type", "addInitStoreProduct"},
                               {"name", "شیر"},
                               {"price", "400"},
                               {"count", "5"},
                               {"unit", "لیتر"}},
                              kDeviceC))
                    .value("productId")
                    .toLongLong();
        QVERIFY(*milk > 0);
        QVERIFY(send({{"type", "addInitFactorCheck"},
                      {"allLogs", QVariantList{QVariantMap{
                                      {"productId", *milk}, {"count", "3"}, {"price", "450"}}}},
                      {"factorCode", "M-1"},
                      {"checkPrice", "1350"},
                      {"checkDescription", ""},
                      {"selectedProviderId", *supplier},
                      {"hasCheck", "0"}},
                     kDeviceC));
        QVERIFY(send({{"type", "saveFormula"},
                      {"mainProductId", kCake},
                      {"allInitProduct",
                       QVariantList{QVariantMap{{"initProductId", *milk}, {"count", 0.25}}}}}));
        // A new product, and a barcode given to an old one.
        *newProduct = answerOf(send({{"type", "addStoreProduct"},
                                     {"name", "چای ماسالا"},
                                     {"count", "12"},
                                     {"price", "2500"},
                                     {"productionPrice", "900"},
                                     {"serial", "6260001000012"},
                                     {"unit", "عدد"},
                                     {"expired", ""},
                                     {"off", "0"},
                                     {"category", "نوشیدنی گرم"}},
                                    kDeviceB))
                          .value("productId")
                          .toLongLong();
        QVERIFY(*newProduct > 0);
        QVERIFY(send(
            {{"type", "updateProductSerial"}, {"productId", kCake}, {"serial", "6260001000029"}}));
        // A new employee and their attendance.
        const QVariantMap hired = answerOf(send({{"type", "storeEmployeeAction"},
                                                 {"action", "add"},
                                                 {"name", "علی رضایی"},
                                                 {"phone", "09350000001"},
                                                 {"nationalCode", "0012345678"},
                                                 {"role", "باریستا"},
                                                 {"baseSalary", 12000000},
                                                 {"hireDate", "1403-01-15"}},
                                                kDeviceB))
                                      .value("result")
                                      .toMap();
        QVERIFY(hired.value("id").toLongLong() > 0);
        QVERIFY(send({{"type", "storeEmployeeAction"},
                      {"action", "add_attendance"},
                      {"id", hired.value("id")},
                      {"date", "1403-05-01"},
                      {"checkIn", "08:00"},
                      {"checkOut", "16:30"},
                      {"delayMinutes", 10},
                      {"overtimeHours", 0.5},
                      {"absence", 0},
                      {"description", ""}},
                     kDeviceB));
        // B's order is checked out; a counter sale on C draws the next queue number.
        QVERIFY(checkout(
            first, {salemessages::line(kSugar, 0.75, 2000), salemessages::line(kEspresso, 1, 1600)},
            "", kDeviceB));
        QVERIFY(
            send(counterSale("C-1", {salemessages::line(kCake, 1, 49500)}, nextTurn()), kDeviceC));
    }

    qint64 postToDouble(const QString& path, QList<QPair<QString, QString>> fields) {
        fields.prepend({"phone", _devices->store().phone});
        fields.prepend({"code", _devices->store().userCode});
        const QJsonObject answer = doublehttp::postForm(_devices->server(), path, fields);
        return answer.value("check").toBool() ? 1 : 0;
    }

    // Every other route that changes the store, once before each sign-in (`round` 0 before D's,
    // 1 before A's and E's), each as its screen sends it.
    void storeChanges(int round, qint64 newProduct, qint64 milk, qint64 supplier,
                      qint64 openOrder) {
        // A production run of cakes at a new price and cost.
        QVERIFY(
            send({{"type", "editStoreProductCountByFormula"},
                  {"storeProductId", kCake},
                  {"newSalePrice", round == 0 ? "50000" : "52000"},
                  {"newProductionPrice", round == 0 ? "18000" : "18500"},
                  {"newCount", 2},
                  {"initProducts", QVariantList{QVariantMap{{"productId", milk}, {"count", 0.5}}}}},
                 kDeviceB));
        // A purchase on a cheque, then the cheque paid.
        const qint64 purchase =
            answerOf(send({{"type", "addFactorCheck"},
                           {"allLogs", QVariantList{salemessages::purchaseLine(
                                           kSugar, 5.0, QStringLiteral("شکر"),
                                           QStringLiteral("کیلو"), 2000, 1300)}},
                           {"factorCode", round == 0 ? "F-30" : "F-31"},
                           {"selectedProviderId", supplier},
                           {"hasCheck", "1"},
                           {"checkSerial", "CH-5"},
                           {"checkPrice", "6500"},
                           {"checkDescription", ""},
                           {"checkDate", "2027/1/17"},
                           {"updateSerial", 0}},
                          kDeviceC))
                .value("checkId")
                .toLongLong();
        QVERIFY(purchase > 0);
        // Edited on its sheet before it is paid: one more sack, the cheque raised with it.
        QVERIFY(send({{"checkId", purchase},
                      {"allLogs", QVariantList{salemessages::purchaseLine(
                                      kSugar, 6.0, QStringLiteral("شکر"), QStringLiteral("کیلو"),
                                      2000, 1300)}},
                      {"factorCode", round == 0 ? "F-30" : "F-31"},
                      {"selectedProviderId", supplier},
                      {"hasCheck", "1"},
                      {"checkSerial", "CH-5"},
                      {"checkPrice", "7800"},
                      {"checkDescription", "یک کیسه بیشتر"},
                      {"checkDate", "2027/1/18"},
                      {"type", "editFactorCheck"}},
                     kDeviceC));
        QVERIFY(send({{"checkId", purchase}, {"type", "changeCheckSituation"}}));
        // The morning's purchase deleted at the end of the day: its stock goes back.
        if (round == 1)
            QVERIFY(send({{"checkId", _morningPurchase}, {"type", "deleteCheck"}}, kDeviceB));
        // The raw material's sheet: renamed, repriced, its stock as the sheet holds it.
        const QString milkCount =
            rowsOn("A", "SELECT count FROM StoreInitProducts WHERE id = " + QString::number(milk))
                .value(0)
                .value("count")
                .toString();
        QVERIFY(!milkCount.isEmpty());
        QVERIFY(send({{"type", "updateStoreInitProduct"},
                      {"id", milk},
                      {"name", round == 0 ? "شیر پرچرب" : "شیر کم‌چرب"},
                      {"price", round == 0 ? "480" : "500"},
                      {"count", milkCount},
                      {"unit", "لیتر"}},
                     kDeviceC));
        // A new logo uploaded on the profile page.
        _logo = QByteArray("logo of round ") + QByteArray::number(round);
        const QJsonObject uploaded = doublehttp::postFile(
            _devices->server(), "apis/stores/edit-logo",
            {{"code", _devices->store().userCode}, {"phone", _devices->store().phone}}, "logo",
            _logo);
        QVERIFY(uploaded.value("check").toBool());
        _logoPath = uploaded.value("logo").toString();
        // A supplier order approved on A (its sheet changes A's row, the server tells the
        // store), and a line of another removed.
        const qint64 approved = round == 0 ? 801 : 807;
        if (round == 0)
            QVERIFY(postToDouble("apis/add-address-d", {{"storeName", "کافه"},
                                                        {"address", "خیابان آزادی"},
                                                        {"storePhone", "02100000000"},
                                                        {"receiver", "سارا"},
                                                        {"lat", "35.7"},
                                                        {"lon", "51.4"}}));
        QVERIFY(postToDouble("apis/invoices/approve", {{"invoiceId", QString::number(approved)},
                                                       {"addressId", "501"},
                                                       {"day", "شنبه 1403/1/4"}}));
        QVERIFY(PurchaseStore(DB::instance()).updateInvoiceSituation(approved));
        QVERIFY(postToDouble("apis/invoices/delete-order",
                             {{"orderId", round == 0 ? "9022" : "9012"}}));
        QVERIFY(allCaughtUp());
        // The store's profile.
        QVERIFY(send({{"type", "editStoreProfile"},
                      {"storeName", round == 0 ? "کافه نو" : "کافه نوتر"},
                      {"province", "تهران"},
                      {"city", "تهران"},
                      {"status", "کافه"},
                      {"area", "منطقه 3"},
                      {"managerName", "سارا احمدی"},
                      {"address", "خیابان آزادی، پلاک 14"}}));
        // A sale the store was downloaded with edited, another paid.
        if (round == 0)
            QVERIFY(send({{"type", "editMainOrder"},
                          {"invoiceId", 5003},
                          {"allOrders", QVariantList{salemessages::line(kEspresso, 3, 1500)}},
                          {"off", 0},
                          {"clubOff", 0},
                          {"debt", 0},
                          {"hasDept", false}}));
        else
            QVERIFY(send({{"invoiceId", 5002},
                          {"paymentItems", QVariantMap{{"نقدی", "91500"}}},
                          {"type", "payMainStoreInvoice"}}));
        // The product made this morning, restocked at new prices.
        QVERIFY(send({{"type", "editStoreProductCount"},
                      {"storeProductId", newProduct},
                      {"newCount", "4"},
                      {"changeType", "add"},
                      {"newSalePrice", round == 0 ? "2600" : "2700"},
                      {"newProductionPrice", round == 0 ? "4000" : "4100"}},
                     kDeviceB));
        // The other edits of the day.
        if (round == 0) {
            QVERIFY(send({{"type", "updateProviderName"},
                          {"providerId", supplier},
                          {"newName", "پخش البرز نو"}}));
            QVERIFY(send({{"type", "approveOrder"}, {"invoiceId", openOrder}}));
            QVERIFY(send({{"type", "updateReminder"},
                          {"id", 901},
                          {"title", "سفارش شیر و شکر"},
                          {"description", ""},
                          {"date", QDate::currentDate().addDays(4).toString(Qt::ISODate)},
                          {"addedDate", QDate::currentDate().toString(Qt::ISODate)}}));
            QVERIFY(send({{"type", "editStoreUser"},
                          {"userId", 12},
                          {"name", "رضا موسوی نو"},
                          {"address", "پونک"}}));
            QVERIFY(send({{"type", "updateTurnResetTime"}, {"resetTime", "06:30"}}));
        } else {
            QVERIFY(send({{"type", "deleteReminder"}, {"id", 901}}));
            QVERIFY(send({{"type", "deleteExpense"}, {"expenseId", 301}}));
        }
        // The queue reset («ریست نوبت»): the next number is 1 again.
        QVERIFY(send({{"type", "resetTurn"}}));
        _turnsGiven.clear();
        // The double numbers the store's sales and orders on from its next id (below the ids the
        // store was downloaded with).
        _firstIdSinceReset =
            _devices->server().storeMemory(kStore).value("nextId", 1000).toLongLong();
        QVERIFY(allCaughtUp());
    }

    // The afternoon, between D's sign-in and the end of the day.
    void afternoon(qint64 laterOrder) {
        // Two new customers in the same second, on A and on B, with the server's answer late:
        // each counter keeps its new customer before the answer comes, as the counter does.
        const SaleMoment at = SaleMoment::now();
        const qint64 guess = salecustomer::idOf(at.date, at.time, 0);
        QVERIFY(allCaughtUp());
        QVERIFY(_devices->openHere(QStringLiteral("B")));
        const bool savedOnB =
            CustomerStore(DB::instance())
                .addSaleCustomer(kSecondNew, "مشتری دوم", QString(), guess) != WriteResult::Failed;
        QVERIFY(_devices->openHere(QStringLiteral("A")));
        QVERIFY(savedOnB);
        QVERIFY(CustomerStore(DB::instance())
                    .addSaleCustomer(kFirstNew, "مشتری اول", QString(), guess) !=
                WriteResult::Failed);
        _devices->server().setAnswerDelay(QStringLiteral("addMainOrder"), 2500);
        const qint64 firstSale = send(counterSale("A-2", {salemessages::line(kEspresso, 1, 1600)},
                                                  nextTurn(), kFirstNew, "مشتری اول", false, at),
                                      kDeviceA, 15000);
        const qint64 secondSale = send(counterSale("B-2", {salemessages::line(kEspresso, 1, 1600)},
                                                   nextTurn(), kSecondNew, "مشتری دوم", false, at),
                                       kDeviceB, 15000);
        _devices->server().setAnswerDelay(QStringLiteral("addMainOrder"), 0);
        QVERIFY(firstSale && secondSale);
        QVERIFY(allCaughtUp());
        // A's club page gives the first of them a prize, by the id A holds.
        const qint64 firstId = DB::instance()
                                   .selectValue(QStringLiteral("SELECT id FROM StoreUsers WHERE "
                                                               "phone = ?"),
                                                {kFirstNew})
                                   .toLongLong();
        QVERIFY(firstId > 0);
        QVERIFY(send(
            {{"type", "updateWinnersLottery"},
             {"details", QVariantList{QVariantMap{{"userId", firstId}, {"discount", 1000}}}}}));
        // An offline sale of C uploaded, a credit sale to a new phone, C's order checked out.
        QVERIFY(send({{"type", "addPreMainInvoiceToMainInvoices"},
                      {"payId", "C-kept-1"},
                      {"allOrders", QVariantList{salemessages::line(kSugar, 1, 2000)}},
                      {"off", 0},
                      {"clubOff", 0},
                      {"user", ""},
                      {"hasDept", false},
                      {"debt", 0},
                      {"deviceCode", "DV9"},
                      {"newSeqId", 3},
                      {"turn", nextTurn()},
                      {"date", SaleMoment::now().date},
                      {"time", SaleMoment::now().time}},
                     kDeviceC));
        QVERIFY(send(counterSale("C-2", {salemessages::line(kEspresso, 2, 1600)}, nextTurn(),
                                 kCreditPhone, "نسیه", true),
                     kDeviceC));
        QVERIFY(checkout(laterOrder, {salemessages::line(kCake, 1, 49500)}, kMember, kDeviceC));
    }

private slots:
    void init() {
        _turnsGiven.clear();
        _firstIdSinceReset = 0;
        _morningPurchase = 0;
        _logo.clear();
        _logoPath.clear();
        _devices = std::make_unique<StoreDevices>(QStringLiteral("store_day_every_table"));
        QVERIFY(_devices->started());
    }
    void cleanup() { _devices.reset(); }

    void everyTableIsTheSameOnEveryDevice() {
        QVERIFY(_devices->signInHere("A", false));
        QVERIFY(_devices->copyHere("B") && _devices->copyHere("C"));
        QVERIFY(_devices->linkHere());
        QVERIFY(_devices->startProgram("B", "DeviceB"));
        QVERIFY(_devices->startProgram("C", "DeviceC"));
        QVERIFY(allCaughtUp());

        qint64 openOrder = 0;
        qint64 laterOrder = 0;
        qint64 newProduct = 0;
        qint64 milk = 0;
        qint64 supplier = 0;
        morning(&openOrder, &laterOrder, &newProduct, &milk, &supplier);
        if (QTest::currentTestFailed())
            return;
        const QStringList repeatedInTheMorning = repeatedQueueNumbers();
        storeChanges(0, newProduct, milk, supplier, openOrder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(_devices->signInLate("D", "DeviceD"));
        QStringList midday = differencesEverywhere() + staleQueueNumber() +
                             unapprovedSupplierOrders({801}) + staleLogo();
        afternoon(laterOrder);
        if (QTest::currentTestFailed())
            return;
        const QStringList repeatedInTheAfternoon = repeatedQueueNumbers();
        storeChanges(1, newProduct, milk, supplier, openOrder);
        if (QTest::currentTestFailed())
            return;
        // A signs out and in again, and E signs in fresh at the end of the day.
        QVERIFY(_devices->signInHere("A", true));
        QVERIFY(_devices->linkHere());
        QVERIFY(_devices->signInLate("E", "DeviceE"));
        QVERIFY(allCaughtUp());
        // The order open since the morning is checked out on B.
        QVERIFY(checkout(openOrder, {salemessages::line(kEspresso, 2, 1600)}, "", kDeviceB));

        QStringList differences = differencesEverywhere() + repeatedInTheMorning +
                                  repeatedInTheAfternoon + staleQueueNumber() +
                                  unapprovedSupplierOrders({801, 807}) + staleLogo();
        if (!midday.isEmpty())
            differences.prepend(QStringLiteral("at midday:\n  ") + midday.join("\n  "));
        // Every difference is printed: a failure message is cut short.
        for (const QString& difference : std::as_const(differences))
            qInfo().noquote() << difference;
        QVERIFY2(
            differences.isEmpty(),
            qPrintable(QStringLiteral("%1 differences, listed above").arg(differences.size())));
    }
};

QTEST_MAIN(StoreDayEveryTableTest)
#include "store_day_every_table_test.moc"
