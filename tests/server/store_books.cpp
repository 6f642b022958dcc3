/*
 * Derives what a store looks like now from its memory, in two forms: storeBooks gives a JSON
 * summary, which booksRoute serves, and rowsNow gives the rows of a download. rowsNow picks a
 * function by the kind of rows; that function starts from the fixture's rows, lays the held
 * counts, prices, credit or payments over them and appends what was added since, and withChanges
 * has the last word. Both forms only read the memory. numberDevice is the one function here that
 * writes to it, giving devices their numbers.
 */
#include "server/store_books.h"

#include "server/download_rows.h"
#include "server/downloaded_sales.h"
#include "server/test_server.h"
#include "util/json_number.h"

#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace testserver {

namespace {

const QString kDevices = QStringLiteral("devices");

// A missing key gives an empty map, so readers work unchanged on a store where nothing has
// happened yet.
QVariantMap mapIn(const QVariantMap& memory, const char* key) {
    return memory.value(QLatin1String(key)).toMap();
}

// Turns a row's id into the text the memory's maps use as key. An id that is not a whole number
// becomes 0, so such rows share one key.
QString keyOf(const QJsonValue& id) {
    return QString::number(jsonnum::readWhole(id).value_or(0));
}

// The store's registered sales, oldest id first, each with the pay id it was registered under.
QJsonArray registeredSales(const QVariantMap& memory) {
    // The memory maps pay id to sale id; this turns it round, to look up the pay id of a sale.
    QHash<qint64, QString> payIds;
    const QVariantMap registered = mapIn(memory, "payIds");
    for (auto it = registered.cbegin(); it != registered.cend(); ++it)
        payIds.insert(it.value().toLongLong(), it.key());
    const QVariantMap sales = mapIn(memory, "sales");
    QList<qint64> ids;
    for (auto it = sales.cbegin(); it != sales.cend(); ++it) {
        // The store's sales as downloaded are its own rows, not registered here.
        if (!isDownloadedSale(it.value().toMap()))
            ids << it.key().toLongLong();
    }
    // The map's keys are in text order, where 10 comes before 9, hence the numeric sort.
    std::sort(ids.begin(), ids.end());
    QJsonArray list;
    for (const qint64 id : std::as_const(ids)) {
        QJsonObject sale = QJsonObject::fromVariantMap(sales.value(QString::number(id)).toMap());
        sale.insert(QStringLiteral("id"), id);
        // A pay id the sale already carries is kept; otherwise it is looked up, and stays empty
        // when none was registered.
        if (sale.value(QStringLiteral("payId")).toString().isEmpty())
            sale.insert(QStringLiteral("payId"), payIds.value(id));
        list.append(sale);
    }
    return list;
}

// Debts less payments and documents, by phone, from the booked transactions.
QJsonObject debtsByPhone(const QVariantList& transactions) {
    QHash<QString, qint64> owed;
    for (const QVariant& item : transactions) {
        const QVariantMap transaction = item.toMap();
        const qint64 amount = jsonnum::intOr(transaction.value(QStringLiteral("amount")));
        const QString phone = transaction.value(QStringLiteral("phone")).toString();
        // A phone seen first starts from 0. Anything but a debt is subtracted: a debt of 500 and a
        // payment of 200 leave 300, and paying more than was owed leaves a negative balance. A
        // balance of 0 is still listed.
        owed[phone] +=
            transaction.value(QStringLiteral("transactionType")).toString() == QLatin1String("debt")
                ? amount
                : -amount;
    }
    QJsonObject out;
    for (auto it = owed.cbegin(); it != owed.cend(); ++it) out.insert(it.key(), it.value());
    return out;
}

QHttpServerResponse jsonAnswer(const QJsonObject& object) {
    return QHttpServerResponse(QByteArrayLiteral("application/json"),
                               QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Sets a row's number to what the double holds now; an unchanged one keeps the form the row gave
// it (a text, a real), as the fixture's rows try the forms a server sends.
void keepChanged(QJsonObject& row, const QString& key, double now) {
    // Compared as numbers: a row with the text 40 keeps it while 40 is held and gets the number 35
    // once 35 is held. A value that is missing or unreadable counts as changed.
    const std::optional<double> before = jsonnum::readReal(row.value(key));
    if (!before || *before != now)
        row.insert(key, now);
}

// A product row of the download from an "addStoreProduct" answer.
QJsonObject addedProductRow(const QVariantMap& added) {
    // The count is a starting value: CurrentRows::add puts the held stock over it when there is
    // one. The prices stay text unless the held price differs.
    return {{QStringLiteral("id"), added.value(QStringLiteral("productId")).toLongLong()},
            {QStringLiteral("name"), added.value(QStringLiteral("name")).toString()},
            {QStringLiteral("count"), 0},
            {QStringLiteral("price"), added.value(QStringLiteral("price")).toString()},
            {QStringLiteral("productionPrice"),
             added.value(QStringLiteral("productionPrice")).toString()},
            {QStringLiteral("off"), added.value(QStringLiteral("off")).toLongLong()},
            {QStringLiteral("kID"), added.value(QStringLiteral("serial")).toString()},
            {QStringLiteral("unit"), added.value(QStringLiteral("unitName")).toString()},
            {QStringLiteral("expired"), added.value(QStringLiteral("expiredDate")).toString()},
            {QStringLiteral("image"), added.value(QStringLiteral("productImage")).toString()},
            {QStringLiteral("category"), added.value(QStringLiteral("category")).toString()}};
}

// Download rows as the store stands: each with the count (and price) the double holds now,
// listed once by id.
struct CurrentRows {
    QJsonArray rows;
    // Ids added so far. add does not test it; callers do, before adding something that may already
    // stand among the fixture's rows.
    QSet<QString> listed;

    // The row is taken by value, so the fixture's own row is not touched. Materials pass no
    // prices, which leaves the price columns as they came.
    void add(QJsonObject row, const QVariantMap& stock, const QVariantMap& prices = {}) {
        const QString key = keyOf(row.value(QStringLiteral("id")));
        if (stock.contains(key))
            keepChanged(row, QStringLiteral("count"), stock.value(key).toDouble());
        const QVariantMap held = prices.value(key).toMap();
        // The prices as the day's answers left them, the previous ones included.
        for (const auto& [column, kept] :
             {std::pair{"price", "price"}, std::pair{"productionPrice", "productionPrice"},
              std::pair{"pastSalePrice", "pastPrice"},
              std::pair{"pastProductionPrice", "pastProductionPrice"}}) {
            // Without this test a price that is not held would read as 0 and overwrite the row's.
            if (held.contains(QLatin1String(kept)))
                keepChanged(row, QLatin1String(column), held.value(QLatin1String(kept)).toDouble());
        }
        listed.insert(key);
        rows.append(row);
    }
};

QJsonArray productsNow(const QJsonArray& fixtureRows, const QVariantMap& memory) {
    // An empty map says nothing about deletions, so the filter below then lets the fixture's rows
    // through; once it has entries, a row whose id is not among them is left out.
    const QVariantMap products = mapIn(memory, "products");
    const QVariantMap stock = mapIn(memory, "stock");
    CurrentRows current;
    for (const QJsonValue& row : fixtureRows) {
        // A product the store deleted is no longer among the ones the double holds.
        if (products.isEmpty() ||
            products.contains(keyOf(row.toObject().value(QStringLiteral("id")))))
            current.add(row.toObject(), stock, products);
    }
    const QVariantMap added = mapIn(memory, "addedProducts");
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        // An added product must still be among the held ones, so one that was added and then
        // deleted does not come back.
        if (!current.listed.contains(it.key()) && products.contains(it.key()))
            current.add(addedProductRow(it.value().toMap()), stock, products);
    }
    return current.rows;
}

QJsonArray materialsNow(const QJsonArray& fixtureRows, const QVariantMap& memory) {
    const QVariantMap stock = mapIn(memory, "initStock");
    CurrentRows current;
    for (const QJsonValue& row : fixtureRows) current.add(row.toObject(), stock);
    const QVariantMap added = mapIn(memory, "addedMaterials");
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        if (current.listed.contains(it.key()))
            continue;
        const QVariantMap material = it.value().toMap();
        // The added broadcast keeps the count it was sent with, and the stock corrects it: a
        // material added with 5 and followed by a purchase of 3 is listed with 8.
        current.add({{QStringLiteral("id"), it.key().toLongLong()},
                     {QStringLiteral("name"), material.value(QStringLiteral("name")).toString()},
                     {QStringLiteral("price"), material.value(QStringLiteral("price")).toString()},
                     {QStringLiteral("count"), material.value(QStringLiteral("count")).toString()},
                     {QStringLiteral("unit"), material.value(QStringLiteral("unit")).toString()}},
                    stock);
    }
    return current.rows;
}

QJsonArray customersNow(const QJsonArray& fixtureRows, const QVariantMap& memory) {
    const QVariantMap credit = mapIn(memory, "clubCredit");
    const QVariantMap customers = mapIn(memory, "customers");
    QJsonArray rows;
    QSet<QString> listed;
    for (const QJsonValue& value : fixtureRows) {
        QJsonObject row = value.toObject();
        const QString phone = row.value(QStringLiteral("phone")).toString();
        // Credit is kept by phone, not by id. A customer without an entry keeps the row's own
        // lottery value.
        if (credit.contains(phone))
            row.insert(QStringLiteral("lottery"), credit.value(phone).toLongLong());
        listed.insert(keyOf(row.value(QStringLiteral("id"))));
        rows.append(row);
    }
    const QVariantMap added = mapIn(memory, "addedCustomers");
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        if (listed.contains(it.key()))
            continue;
        const QVariantMap customer = it.value().toMap();
        const QString phone = customer.value(QStringLiteral("phone")).toString();
        rows.append(QJsonObject{
            {QStringLiteral("id"), it.key().toLongLong()},
            {QStringLiteral("name"), customer.value(QStringLiteral("name")).toString()},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("address"), customer.value(QStringLiteral("address")).toString()},
            {QStringLiteral("lottery"), credit.value(phone).toLongLong()}});
    }
    return rows;
}

QJsonArray invoicesNow(const QJsonArray& fixtureRows, const QVariantMap& memory) {
    const QVariantMap deleted = mapIn(memory, "deletedSales");
    const QVariantMap owed = mapIn(memory, "owed");
    const QVariantMap sales = mapIn(memory, "sales");
    QJsonArray rows;
    for (const QJsonValue& value : fixtureRows) {
        QJsonObject row = value.toObject();
        const QString key = keyOf(row.value(QStringLiteral("id")));
        if (deleted.contains(key))
            continue;
        // An edit or a payment of the day.
        const QVariantMap sale = sales.value(key).toMap();
        // The row is replaced here, so the debt columns have to be set after it.
        if (isDownloadedSale(sale))
            row = downloadedSaleNow(row, sale);
        // A credit sale of the store's own rows that was paid since: its paid part and credit
        // flag as the payments left them on every device (an untouched one keeps the form its
        // row gave them).
        const QVariantMap debt = owed.value(key).toMap();
        if (debt.contains(QStringLiteral("storedDebt")))
            row.insert(QStringLiteral("debt"),
                       debt.value(QStringLiteral("storedDebt")).toLongLong());
        // Only ever cleared here; an open debt leaves the flag as the row has it.
        if (debt.value(QStringLiteral("settled")).toBool())
            row.insert(QStringLiteral("hasDebt"), false);
        rows.append(row);
    }
    for (const QJsonValue& value : registeredSales(memory)) {
        const QJsonObject sale = value.toObject();
        const QVariantMap debt = owed.value(keyOf(sale.value(QStringLiteral("id")))).toMap();
        // The flag may come as a number or as a boolean. toBool gives false for anything but a
        // JSON boolean, so both readings are needed.
        bool hasDebt = jsonnum::readWhole(sale.value(QStringLiteral("hasDebt"))).value_or(0) != 0 ||
                       sale.value(QStringLiteral("hasDebt")).toBool();
        qint64 paid = jsonnum::intOr(sale.value(QStringLiteral("debt")));
        // With no entry in owed, the sale's own flag and paid part stand. With an entry, its
        // settled value decides the flag, and the paid part changes only if storedDebt is there.
        if (!debt.isEmpty()) {
            // What a settlement and the payment documents made of it since, as every device
            // stores it: the credit flag, and the paid part a document names.
            hasDebt = !debt.value(QStringLiteral("settled")).toBool();
            if (debt.contains(QStringLiteral("storedDebt")))
                paid = debt.value(QStringLiteral("storedDebt")).toLongLong();
        }
        // Several columns change name: name holds the customer's phone, orders the sale's lines,
        // device its deviceCode, and debt the part already paid. A QJsonObject drops a key whose
        // value is undefined, so a column the sale lacks is missing from the row; without the
        // explicit {} below, paymentItems would go missing too.
        rows.append(QJsonObject{
            {QStringLiteral("id"), sale.value(QStringLiteral("id"))},
            {QStringLiteral("seqId"), sale.value(QStringLiteral("seqId"))},
            {QStringLiteral("turn"), sale.value(QStringLiteral("turn"))},
            {QStringLiteral("off"), sale.value(QStringLiteral("off"))},
            {QStringLiteral("clubOff"), sale.value(QStringLiteral("clubOff"))},
            {QStringLiteral("name"), sale.value(QStringLiteral("phone"))},
            {QStringLiteral("date"), sale.value(QStringLiteral("date"))},
            {QStringLiteral("time"), sale.value(QStringLiteral("time"))},
            {QStringLiteral("orders"), sale.value(QStringLiteral("lines"))},
            {QStringLiteral("debt"), paid},
            {QStringLiteral("hasDebt"), hasDebt},
            // A registered sale's payment forms, {} until it is paid, as every device stores it.
            {QStringLiteral("paymentItems"), sale.contains(QStringLiteral("paymentItems"))
                                                 ? sale.value(QStringLiteral("paymentItems"))
                                                 : QJsonValue(QJsonObject())},
            {QStringLiteral("device"), sale.value(QStringLiteral("deviceCode"))}});
    }
    return rows;
}

QJsonArray transactionsNow(const QJsonArray& fixtureRows, const QVariantMap& memory) {
    QJsonArray rows = fixtureRows;
    for (const QVariant& item : memory.value(QStringLiteral("transactions")).toList()) {
        QJsonObject row = QJsonObject::fromVariantMap(item.toMap());
        // invoiceId is filled from invoiceIds before that name is removed; the other way round the
        // link to the invoices would be lost. An invoiceId already there wins.
        if (!row.contains(QStringLiteral("invoiceId")))
            row.insert(QStringLiteral("invoiceId"), row.value(QStringLiteral("invoiceIds")));
        row.remove(QStringLiteral("invoiceIds"));
        row.remove(QStringLiteral("invoice_ids"));
        rows.append(row);
    }
    return rows;
}

}  // namespace

QJsonObject storeBooks(const QVariantMap& storeMemory) {
    // Only these are listed as transactions, while the balances also count the opening ones: an
    // opening debt of 500 and a payment of 200 today list one transaction and a balance of 300.
    const QVariantList transactions = storeMemory.value(QStringLiteral("transactions")).toList();
    // The customers' balances start from the transactions the store was downloaded with.
    const QVariantList balanced =
        storeMemory.value(QStringLiteral("openingTransactions")).toList() + transactions;
    QJsonObject openDebts;
    const QVariantMap owed = mapIn(storeMemory, "owed");
    // Settled debts are left out; an entry without a settled value counts as open.
    for (auto it = owed.cbegin(); it != owed.cend(); ++it) {
        const QVariantMap debt = it.value().toMap();
        if (!debt.value(QStringLiteral("settled")).toBool())
            openDebts.insert(it.key(), QJsonObject::fromVariantMap(debt));
    }
    QJsonArray deleted;
    const QVariantMap deletedSales = mapIn(storeMemory, "deletedSales");
    for (auto it = deletedSales.cbegin(); it != deletedSales.cend(); ++it)
        deleted.append(it.key().toLongLong());
    return {
        {QStringLiteral("invoices"), registeredSales(storeMemory)},
        {QStringLiteral("deletedInvoices"), deleted},
        {QStringLiteral("transactions"), QJsonArray::fromVariantList(transactions)},
        {QStringLiteral("debts"), debtsByPhone(balanced)},
        {QStringLiteral("openDebts"), openDebts},
        {QStringLiteral("purchases"), QJsonObject::fromVariantMap(mapIn(storeMemory, "purchases"))},
        {QStringLiteral("materialPurchases"),
         QJsonObject::fromVariantMap(mapIn(storeMemory, "materialPurchases"))},
        {QStringLiteral("stock"), QJsonObject::fromVariantMap(mapIn(storeMemory, "stock"))},
        {QStringLiteral("materialStock"),
         QJsonObject::fromVariantMap(mapIn(storeMemory, "initStock"))},
        {QStringLiteral("clubCredit"),
         QJsonObject::fromVariantMap(mapIn(storeMemory, "clubCredit"))},
        {QStringLiteral("cardReader"),
         QJsonArray::fromVariantList(storeMemory.value(QStringLiteral("cardReader")).toList())},
        {QStringLiteral("devices"), QJsonObject::fromVariantMap(mapIn(storeMemory, "devices"))}};
}

HttpRoute booksRoute() {
    return {QStringLiteral("double/books"), QHttpServerRequest::Method::Get,
            [](const QHttpServerRequest& request, TestServer& server) {
                // What follows the base path: empty or a slash asks for the stores together, and
                // /8 asks for store 8.
                const QString rest =
                    request.url().path().mid(QStringLiteral("/double/books").size());
                if (rest.isEmpty() || rest == QLatin1String("/")) {
                    QJsonObject stores;
                    for (const qint64 id : server.storeIds())
                        stores.insert(QString::number(id), storeBooks(server.storeMemory(id)));
                    return jsonAnswer({{QStringLiteral("stores"), stores}});
                }
                bool ok = false;
                const qint64 id = rest.mid(1).toLongLong(&ok);
                // The slash test is needed because mid(1) drops the first character unseen: x8
                // would otherwise be read as 8. An id the server does not hold is answered with
                // 404, as is one that is not a number.
                if (!ok || !rest.startsWith(QLatin1Char('/')) || !server.storeIds().contains(id))
                    return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
                return jsonAnswer(storeBooks(server.storeMemory(id)));
            },
            true};
}

DeviceNumber numberDevice(QVariantMap& storeMemory, const QString& deviceId, qint64 firstNumber) {
    // A device that already has a number gets it back and the memory stays unchanged.
    if (const auto known = deviceNumberOf(storeMemory, deviceId))
        return *known;
    QVariantMap devices = storeMemory.value(kDevices).toMap();
    // A new number is one above the highest given and not below firstNumber: from firstNumber 2,
    // with 2 and 5 given, the next is 6. Gaps are not filled.
    qint64 number = firstNumber;
    for (const QVariant& given : std::as_const(devices))
        number = std::max(number, given.toLongLong() + 1);
    devices.insert(deviceId, number);
    storeMemory.insert(kDevices, devices);
    return {number, QStringLiteral("DV%1").arg(number)};
}

// Only looks up: a device without a number gets none here, and an empty id is treated as unknown.
std::optional<DeviceNumber> deviceNumberOf(const QVariantMap& storeMemory,
                                           const QString& deviceId) {
    const QVariantMap devices = storeMemory.value(kDevices).toMap();
    if (deviceId.isEmpty() || !devices.contains(deviceId))
        return std::nullopt;
    const qint64 number = devices.value(deviceId).toLongLong();
    return DeviceNumber{number, QStringLiteral("DV%1").arg(number)};
}

QJsonArray rowsNow(const QString& syncType, const QJsonArray& fixtureRows,
                   const QVariantMap& storeMemory) {
    // Kinds not named below pass on with the fixture's rows as they are, and withChanges still
    // sees them.
    QJsonArray rows = fixtureRows;
    if (syncType == QLatin1String("products"))
        rows = productsNow(fixtureRows, storeMemory);
    else if (syncType == QLatin1String("init_products"))
        rows = materialsNow(fixtureRows, storeMemory);
    else if (syncType == QLatin1String("users"))
        rows = customersNow(fixtureRows, storeMemory);
    else if (syncType == QLatin1String("invoices"))
        rows = invoicesNow(fixtureRows, storeMemory);
    else if (syncType == QLatin1String("user_transactions"))
        rows = transactionsNow(fixtureRows, storeMemory);
    // Then what the day's broadcasts changed of the rows' other columns and of the other kinds.
    return withChanges(syncType, rows, storeMemory);
}

}  // namespace testserver
