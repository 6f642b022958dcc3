/*
 * Gives the server double a memory of a store's stock, debts, customers and prices, so that later
 * answers fit earlier messages. The wrapping functions run the inner answer first, then read the
 * broadcasts it produced (for prices, also the message received) and update maps and lists in the
 * context's storeMemory; debt booking also adds broadcasts of its own. Sales link the parts: a
 * sold table order is kept with its lines so a deletion can return the stock, and its id guards
 * against booking a debt, club discount or SMS twice. Opening customers and debts are seeded
 * through separate functions, which belong before the messages that build on them.
 */
#include "server/store_keeping_answers.h"

#include "models/order_lines.h"
#include "models/sale_customer_id.h"
#include "util/json_number.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace testserver {

namespace {

// Keys into storeMemory. The values come out as copies, so a changed map or list has to be
// inserted back under its key or the change is lost.
const QString kStock = QStringLiteral("stock");
const QString kProducts = QStringLiteral("products");
const QString kOrders = QStringLiteral("tableOrders");
const QString kSales = QStringLiteral("sales");
const QString kTransactions = QStringLiteral("transactions");
const QString kOwed = QStringLiteral("owed");

QString typeOf(const QVariantMap& message) {
    return message.value(QStringLiteral("type")).toString();
}

// An absent or unreadable id becomes 0, which followOrder, bookSaleDebt and others take to mean
// that there is no id.
qint64 idIn(const QVariant& value) {
    return jsonnum::readWhole(value).value_or(0);
}

double realIn(const QVariant& value) {
    return jsonnum::readReal(value).value_or(0.0);
}

// Adds `delta` to a product's kept stock; a product the double keeps no count of (neither in its
// stock nor among its products) is left alone. Returns whether it is kept.
bool moveKept(AnswerContext& context, qint64 productId, double delta) {
    // The maps are keyed by text, so ids are written as decimal strings wherever they are stored
    // or looked up.
    const QString key = QString::number(productId);
    QVariantMap stock = context.storeMemory.value(kStock).toMap();
    double before = 0.0;
    if (stock.contains(key)) {
        // Once a product has a stock entry, that entry is the base and the product's own "count"
        // is no longer read here.
        before = stock.value(key).toDouble();
    } else {
        const QVariantMap products = context.storeMemory.value(kProducts).toMap();
        if (!products.contains(key))
            return false;
        // The first move starts from the product's listed count: with a count of 10 and a delta of
        // -3 the stock entry becomes 7, and a later +1 makes it 8. The listed count itself is not
        // changed.
        before = products.value(key).toMap().value(QStringLiteral("count")).toDouble();
    }
    // There is no lower limit: taking 5 from a stock of 3 keeps -2, so that giving the 5 back
    // returns to 3.
    stock.insert(key, before + delta);
    context.storeMemory.insert(kStock, stock);
    return true;
}

// Reads the stock entry alone and gives 0 when there is none, even if the product is listed with a
// count. Call it after moveKept has returned true, which guarantees the entry.
double keptCount(const AnswerContext& context, qint64 productId) {
    return context.storeMemory.value(kStock).toMap().value(QString::number(productId)).toDouble();
}

// The lines of a table order in any form a message carries them (a map, a list, or text of
// either), as a map keyed by line.
QVariantMap orderLinesOf(const QVariant& value) {
    // The exact stored type decides the branch, so a text is not mistaken for a list; a value of
    // any other type gives an empty map.
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QVariantList) {
        // Positions become the keys "0", "1" and so on. The map sorts them as text, so "10" comes
        // before "2" when it is walked directly.
        QVariantMap byPosition;
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            byPosition.insert(QString::number(i), list.at(i));
        return byPosition;
    }
    if (value.typeId() == QMetaType::QString)
        return orderlines::parseAllOrders(value.toString());
    return {};
}

// Quantity per product of some lines (order lines or sale lines).
QHash<qint64, double> quantitiesOf(const QList<QVariantMap>& lines, const QString& key) {
    // Lines of the same product are added up, so 2 and 1.5 of one product give 3.5. Lines without
    // a product id are skipped.
    QHash<qint64, double> out;
    for (const QVariantMap& line : lines) {
        if (const auto id = orderlines::productIdOf(line))
            out[*id] += realIn(line.value(key));
    }
    return out;
}

// Takes a list or its JSON text. Text that does not parse gives no lines, and an item that is not
// a map becomes an empty line, which quantitiesOf then skips for want of a product id.
QList<QVariantMap> saleLinesOf(const QVariant& value) {
    QVariantList list = value.toList();
    if (value.typeId() == QMetaType::QString)
        list = QJsonDocument::fromJson(value.toString().toUtf8()).array().toVariantList();
    QList<QVariantMap> lines;
    for (const QVariant& item : std::as_const(list)) lines << item.toMap();
    return lines;
}

// Replaces whatever was remembered for the order, so the lines passed in must be the full set and
// not just the changed ones.
void rememberOrder(AnswerContext& context, qint64 orderId, const QVariantMap& lines) {
    QVariantMap orders = context.storeMemory.value(kOrders).toMap();
    orders.insert(QString::number(orderId), lines);
    context.storeMemory.insert(kOrders, orders);
}

// Removes the order as it reads it. A second delete or sale of the same order finds no lines and
// so cannot give the reserved stock back again.
QVariantMap takeOrder(AnswerContext& context, qint64 orderId) {
    QVariantMap orders = context.storeMemory.value(kOrders).toMap();
    const QVariantMap lines = orders.take(QString::number(orderId)).toMap();
    context.storeMemory.insert(kOrders, orders);
    return lines;
}

// Lowers the kept stock by each line's "addCount", as the order branches lower a device's.
void reserveAdded(AnswerContext& context, const QVariantMap& lines) {
    for (const QVariantMap& line : orderlines::orderedLines(lines)) {
        // "addCount" is a change, not a total: 2 takes two from the stock, and -1 puts one back.
        if (const auto id = orderlines::productIdOf(line))
            moveKept(context, *id, -realIn(line.value(QStringLiteral("addCount"))));
    }
}

// Moves stock through the life of a table order. From a stock of 10, an order with "count" and
// "addCount" 3 leaves 7; deleting it restores 10, while selling only 2 of the 3 ends at 8.
void followOrder(const QVariantMap& broadcast, AnswerContext& context) {
    const QString type = typeOf(broadcast);
    const qint64 orderId = idIn(broadcast.value(QStringLiteral("invoiceId")));
    if (orderId < 1)
        return;
    if (type == QLatin1String("addOrder")) {
        const QVariantMap lines = orderLinesOf(broadcast.value(QStringLiteral("orders")));
        reserveAdded(context, lines);
        rememberOrder(context, orderId, lines);
    } else if (type == QLatin1String("editInvoiceOrders")) {
        const QVariantMap lines = orderLinesOf(broadcast.value(QStringLiteral("allOrders")));
        // An edit carries full lines whose "addCount" holds the difference. Going from 3 to 5
        // means "count" 5 and "addCount" 2: the stock falls by 2, while the remembered lines hold
        // all 5 for a later return.
        reserveAdded(context, lines);
        rememberOrder(context, orderId, lines);
    } else if (type == QLatin1String("deleteOrder")) {
        const QVariantMap lines = takeOrder(context, orderId);
        // The return uses "count", the total held by the order, since "addCount" covers only the
        // latest change.
        const auto given = quantitiesOf(orderlines::orderedLines(lines), QStringLiteral("count"));
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            moveKept(context, it.key(), it.value());
    } else if (type == QLatin1String("addOrderToInvoices")) {
        const QList<QVariantMap> reservedLines =
            orderlines::orderedLines(takeOrder(context, orderId));
        // Without lines of its own, the sale is taken to have sold just what the order held, and
        // the stock does not move.
        const bool soldGiven = broadcast.contains(QStringLiteral("allOrders"));
        const QList<QVariantMap> soldLines =
            soldGiven ? saleLinesOf(broadcast.value(QStringLiteral("allOrders"))) : reservedLines;
        const auto reserved = quantitiesOf(reservedLines, QStringLiteral("count"));
        const auto sold = quantitiesOf(soldLines, QStringLiteral("count"));
        // Both sides are needed: a product that was reserved but not sold goes back in full, and
        // one sold without being reserved is taken now.
        QSet<qint64> products(reserved.keyBegin(), reserved.keyEnd());
        for (auto it = sold.cbegin(); it != sold.cend(); ++it) products.insert(it.key());
        for (const qint64 id : std::as_const(products))
            moveKept(context, id, reserved.value(id) - sold.value(id));
        // Kept like a counter sale, so a later deletion gives its lines back.
        QVariantList kept;
        // Stored as a list under "lines", the form saleLinesOf reads when answerDeleteSale gives
        // the goods back.
        for (const QVariantMap& line : soldLines) kept << line;
        QVariantMap sales = context.storeMemory.value(kSales).toMap();
        // Starts from any sale already kept under the new id, so keys not written below survive.
        QVariantMap sale =
            sales.value(QString::number(idIn(broadcast.value(QStringLiteral("newInvoiceId")))))
                .toMap();
        sale.insert(QStringLiteral("lines"), kept);
        sale.insert(QStringLiteral("phone"), broadcast.value(QStringLiteral("phone")).toString());
        // The books and a later download show it with the figures a counter sale keeps: its
        // discounts, cash part, credit flag, number, device and moment of sale.
        for (const char* key : {"off", "clubOff", "debt", "hasDebt", "seqId", "deviceCode", "turn",
                                "deviceId", "date", "time"}) {
            // Copies just the keys the broadcast has, so an absent one does not replace a kept
            // figure with an empty value.
            if (broadcast.contains(QLatin1String(key)))
                sale.insert(QLatin1String(key), broadcast.value(QLatin1String(key)));
        }
        sales.insert(QString::number(idIn(broadcast.value(QStringLiteral("newInvoiceId")))), sale);
        context.storeMemory.insert(kSales, sales);
    }
}

// A sale the sender asked to be refused ("check" false) registers nothing.
bool refusedSale(const QVariantMap& broadcast) {
    // Only a real boolean false refuses the sale; an absent "check" or the text "false" lets it
    // count as registered.
    const QVariant check = broadcast.value(QStringLiteral("check"));
    return check.typeId() == QMetaType::Bool && !check.toBool();
}

// The id a sale answer registered (a counter sale, an upload or a table order sold); 0 for any
// other answer.
qint64 registeredSaleId(const QVariantMap& broadcast) {
    const QString type = typeOf(broadcast);
    if (type == QLatin1String("addMainOrder") ||
        type == QLatin1String("addPreMainInvoiceToMainInvoices"))
        return idIn(broadcast.value(QStringLiteral("invoiceId")));
    // This broadcast carries two ids: "invoiceId" names the table order that closes, and
    // "newInvoiceId" the sale that takes its place.
    if (type == QLatin1String("addOrderToInvoices"))
        return idIn(broadcast.value(QStringLiteral("newInvoiceId")));
    return 0;
}

// ---- Customer transactions ----

QVariantList transactions(const AnswerContext& context) {
    return context.storeMemory.value(kTransactions).toList();
}

qint64 nextTransactionId(AnswerContext& context) {
    // The stored number is the next one to give out, so the first transaction gets 5000 and the
    // second 5001.
    const qint64 id =
        context.storeMemory.value(QStringLiteral("nextTransactionId"), 5000).toLongLong();
    context.storeMemory.insert(QStringLiteral("nextTransactionId"), id + 1);
    return id;
}

void keepTransaction(AnswerContext& context, const QVariantMap& transaction) {
    QVariantList list = transactions(context);
    list << transaction;
    context.storeMemory.insert(kTransactions, list);
}

// What a sale leaves owing: its lines after their percent discounts, each rounded to whole toman
// (halves away from zero), less the part paid now and both discounts; never below 0.
qint64 owedBySale(const QVariantMap& sale) {
    // The line's "off" is a percentage, while the sale's "off" is an amount. One line of 3 at 1500
    // with 10 percent off comes to 4050; with "debt" 1000, "off" 50 and "clubOff" 0, the sale
    // leaves 3000 owing.
    qint64 lines = 0;
    for (const QVariantMap& line : saleLinesOf(sale.value(QStringLiteral("allOrders")))) {
        // Keeps a percentage above 100 from making the line negative, and one below 0 from raising
        // its price.
        const double off = std::clamp(realIn(line.value(QStringLiteral("off"))), 0.0, 100.0);
        // Rounding comes before adding, and the order matters: two lines of 10.5 give 11 + 11 =
        // 22, where rounding their sum would give 21.
        lines += jsonnum::roundToInt(realIn(line.value(QStringLiteral("basePrice"))) *
                                     realIn(line.value(QStringLiteral("count"))) * (100.0 - off) /
                                     100.0);
    }
    // "debt" is subtracted because, despite its name, it holds the part already paid.
    const qint64 owed = lines - jsonnum::intOr(sale.value(QStringLiteral("debt"))) -
                        jsonnum::intOr(sale.value(QStringLiteral("off"))) -
                        jsonnum::intOr(sale.value(QStringLiteral("clubOff")));
    return std::max<qint64>(owed, 0);
}

// Accepts the flag as a boolean, as the number 1 or as text, ignoring case and outer spaces.
// Anything else, such as 2 or an absent value, is false.
bool flagIn(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

QVariantMap owedMemory(const AnswerContext& context) {
    return context.storeMemory.value(kOwed).toMap();
}

// Books one transaction and returns the broadcast that announces it. Each call takes a new id, so
// callers must check beforehand that the debt or payment has not been booked already.
Outgoing booked(AnswerContext& context, const QString& phone, qint64 amount, const QString& type,
                qint64 invoiceId, const QString& description) {
    const QVariantMap transaction{
        {"id", nextTransactionId(context)},
        {"phone", phone},
        {"date", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {"amount", amount},
        {"transactionType", type},
        {"invoiceIds", invoiceId},
        {"description", description}};
    keepTransaction(context, transaction);
    // The kept transaction and its broadcast share the same id and values; the message "type" goes
    // on the copy alone, as the kind of booking is in "transactionType".
    QVariantMap broadcast = transaction;
    broadcast.insert(QStringLiteral("type"), QStringLiteral("addStoreUserTransaction"));
    return Outgoing{broadcast};
}

// A registered credit sale books its debt once, whichever of its messages registers it.
void bookSaleDebt(const QVariantMap& broadcast, qint64 saleId, AnswerContext& context,
                  QList<Outgoing>& out) {
    const QString phone = broadcast.value(QStringLiteral("phone")).toString();
    if (saleId < 1 || phone.isEmpty() || !flagIn(broadcast.value(QStringLiteral("hasDebt"))))
        return;
    // An entry stays here after it is settled, only marked so. Its presence therefore stops a
    // repeated registration from booking the debt again, even after payment.
    QVariantMap owed = owedMemory(context);
    if (owed.contains(QString::number(saleId)))
        return;
    const qint64 amount = owedBySale(broadcast);
    if (amount < 1)
        return;  // paid in full at the sale: nothing owed, nothing to settle
    // "paidAtSale": the cash part, from which a payment document's new "debt" of the sale is
    // read as what the customer has paid since; "left": what a settlement still books.
    owed.insert(QString::number(saleId),
                QVariantMap{{"phone", phone},
                            {"amount", amount},
                            {"paidAtSale", jsonnum::intOr(broadcast.value(QStringLiteral("debt")))},
                            {"left", amount}});
    context.storeMemory.insert(kOwed, owed);
    out << booked(context, phone, amount, QStringLiteral("debt"), saleId,
                  QStringLiteral("فروش نسیه"));
}

// A settled sale books what it still owed as a payment (what part payments left of its debt);
// a sale without a debt, or one its part payments paid off, books nothing.
void bookSettlement(qint64 saleId, AnswerContext& context, QList<Outgoing>& out) {
    QVariantMap owed = owedMemory(context);
    // An unknown sale gives an empty map, which is how a sale without a debt is recognised.
    const QVariantMap entry = owed.value(QString::number(saleId)).toMap();
    if (entry.isEmpty() || entry.value(QStringLiteral("settled")).toBool())
        return;
    // Marked settled before the amount is checked, so a second settlement message stops above and
    // books no second payment.
    QVariantMap settled = entry;
    settled.insert(QStringLiteral("settled"), true);
    settled.insert(QStringLiteral("left"), 0);
    owed.insert(QString::number(saleId), settled);
    context.storeMemory.insert(kOwed, owed);
    // Reads the entry as it was before "left" was set to 0 in the copy. If 1200 of a debt of 3000
    // is still open, a payment of 1200 is booked; an entry without "left" counts as wholly open.
    const qint64 left =
        entry.value(QStringLiteral("left"), entry.value(QStringLiteral("amount"))).toLongLong();
    if (left < 1)
        return;
    out << booked(context, entry.value(QStringLiteral("phone")).toString(), left,
                  QStringLiteral("payment"), saleId, QStringLiteral("تسویه فاکتور"));
}

// A payment document pays the sales it names: a "partial" entry's "debt" is what the customer
// has now paid of that sale in all (the cash part included), a "full" one pays it off.
void followPaymentDocument(const QVariantMap& details, AnswerContext& context) {
    QVariantMap owed = owedMemory(context);
    for (const QVariant& item : details.value(QStringLiteral("invoice_ids")).toList()) {
        const QVariantMap paid = item.toMap();
        const QString key = QString::number(idIn(paid.value(QStringLiteral("id"))));
        QVariantMap entry = owed.value(key).toMap();
        // Sales without a known debt and settled ones are passed over, so a late document cannot
        // reopen a debt.
        if (entry.isEmpty() || entry.value(QStringLiteral("settled")).toBool())
            continue;
        const qint64 amount = entry.value(QStringLiteral("amount")).toLongLong();
        // Starts at 0, so an entry of any type other than "partial" pays the sale off.
        qint64 left = 0;
        if (paid.value(QStringLiteral("type")).toString() == QLatin1String("partial")) {
            // The document's "debt" is a running total, so the cash paid at the sale is taken off
            // first. With "amount" 3000 and "paidAtSale" 1000, a "debt" of 2500 means 1500 paid
            // since and 1500 left. Working from the full amount each time means a repeated
            // document does not count twice.
            const qint64 paidSince = jsonnum::intOr(paid.value(QStringLiteral("debt"))) -
                                     entry.value(QStringLiteral("paidAtSale")).toLongLong();
            // A total below the cash part leaves the whole debt open instead of raising it, and an
            // overpayment leaves 0 instead of a negative rest.
            left = std::clamp<qint64>(amount - paidSince, 0, amount);
        }
        entry.insert(QStringLiteral("left"), left);
        // A partial payment that reaches the full amount closes the sale too, so bookSettlement
        // will not book a further payment for it.
        if (left == 0)
            entry.insert(QStringLiteral("settled"), true);
        // The sale's paid part as every device stores it from this document.
        if (paid.contains(QStringLiteral("debt")))
            entry.insert(QStringLiteral("storedDebt"),
                         jsonnum::intOr(paid.value(QStringLiteral("debt"))));
        owed.insert(key, entry);
    }
    context.storeMemory.insert(kOwed, owed);
}

// ---- Club credit ----

const QString kClub = QStringLiteral("clubCredit");
// Maps a customer's id to a phone, whereas the club credit is kept by phone. A prize names its
// winner by id and needs this map to reach the credit.
const QString kCustomers = QStringLiteral("customers");
const QString kClubSpent = QStringLiteral("clubSpent");

// Gives an empty text for an unknown id, which moveClubCredit ignores.
QString phoneOfCustomer(const AnswerContext& context, qint64 customerId) {
    return context.storeMemory.value(kCustomers)
        .toMap()
        .value(QString::number(customerId))
        .toString();
}

void moveClubCredit(AnswerContext& context, const QString& phone, qint64 delta) {
    if (phone.isEmpty() || delta == 0)
        return;
    QVariantMap credit = context.storeMemory.value(kClub).toMap();
    // The credit stops at 0: spending 500 from 300 leaves 0, not -200. A phone with no credit yet
    // starts from 0.
    credit.insert(phone, std::max<qint64>(0, credit.value(phone).toLongLong() + delta));
    context.storeMemory.insert(kClub, credit);
}

// A registered sale spends the club discount it took from its customer's credit, once per sale.
void spendClubCredit(const QVariantMap& broadcast, qint64 saleId, AnswerContext& context) {
    const QString phone = broadcast.value(QStringLiteral("phone")).toString();
    const qint64 clubOff = jsonnum::intOr(broadcast.value(QStringLiteral("clubOff")));
    QVariantMap spent = context.storeMemory.value(kClubSpent).toMap();
    if (saleId < 1 || phone.isEmpty() || clubOff < 1 || spent.contains(QString::number(saleId)))
        return;
    // The sale is marked as spent before the credit moves; a second message registering the same
    // sale then leaves the credit alone.
    spent.insert(QString::number(saleId), clubOff);
    context.storeMemory.insert(kClubSpent, spent);
    moveClubCredit(context, phone, -clubOff);
}

// A sale to a phone no customer of the store has makes that customer, as every device makes it:
// named as the sale names it ("userName") and numbered by the sale's moment (the next free id
// from there). A device that signs in later downloads it, and a club prize given to its id
// reaches its credit.
void keepSaleCustomer(const QVariantMap& broadcast, AnswerContext& context) {
    const QString phone = broadcast.value(QStringLiteral("phone")).toString();
    QVariantMap customers = context.storeMemory.value(kCustomers).toMap();
    // The map is keyed by id, so the phone has to be searched for among the values.
    if (phone.isEmpty() ||
        std::find(customers.cbegin(), customers.cend(), QVariant(phone)) != customers.cend())
        return;
    qint64 id = salecustomer::idOf(broadcast.value(QStringLiteral("date")).toString(),
                                   broadcast.value(QStringLiteral("time")).toString(),
                                   QDateTime::currentSecsSinceEpoch());
    while (customers.contains(QString::number(id))) ++id;
    // From here on the phone is known, so the next sale to it makes no second customer.
    customers.insert(QString::number(id), phone);
    context.storeMemory.insert(kCustomers, customers);
    // Holds whole customer rows, while the map above holds only phones. Both must use the same id,
    // or a prize to the downloaded customer would miss its credit.
    QVariantMap added = context.storeMemory.value(QStringLiteral("addedCustomers")).toMap();
    added.insert(QString::number(id),
                 QVariantMap{{"id", id},
                             {"name", broadcast.value(QStringLiteral("userName")).toString()},
                             {"phone", phone},
                             {"address", QString()}});
    context.storeMemory.insert(QStringLiteral("addedCustomers"), added);
}

// An invoice SMS the server sent with a sale ("sendFactor" true) is taken from the store's SMS
// credit, once per sale; the HTTP routes settle the count before they report the credit.
void countInvoiceSms(const QVariantMap& broadcast, qint64 saleId, AnswerContext& context) {
    // An absent flag sends nothing. A text counts as true unless it is empty, "0" or "false".
    const QVariant send = broadcast.value(QStringLiteral("sendFactor"));
    if (!(send.toBool() || send.toString() == QLatin1String("true")))
        return;
    // Used as a set of sale ids: what matters is that the key is there, not its value.
    QVariantMap counted = context.storeMemory.value(QStringLiteral("smsSales")).toMap();
    if (counted.contains(QString::number(saleId)))
        return;
    counted.insert(QString::number(saleId), true);
    context.storeMemory.insert(QStringLiteral("smsSales"), counted);
    context.storeMemory.insert(
        QStringLiteral("invoiceSmsSent"),
        context.storeMemory.value(QStringLiteral("invoiceSmsSent")).toLongLong() + 1);
}

}  // namespace

// The inner answer is captured by value, so the returned function can outlive this call. Its
// broadcasts are followed in the order they were made and returned unchanged.
Answer keepingOrderStock(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) {
        const QList<Outgoing> out = inner(received, context);
        for (const Outgoing& o : out) followOrder(o.broadcast, context);
        return out;
    };
}

// Removes a kept sale, returns its lines to the stock and tells the devices the resulting counts.
// If 3 of a product were sold and 7 are kept, its "productCount" entry says 10.
QList<Outgoing> answerDeleteSale(const QVariantMap& received, AnswerContext& context) {
    QVariantMap broadcast = received;
    const qint64 saleId = idIn(received.value(QStringLiteral("invoiceId")));
    QVariantMap sales = context.storeMemory.value(kSales).toMap();
    // Taken out, not just read: deleting the sale again finds no lines and returns no stock twice.
    const QVariantMap sale = sales.take(QString::number(saleId)).toMap();
    context.storeMemory.insert(kSales, sales);
    // Kept so a later download leaves out a deleted sale of the store's own rows too.
    QVariantMap deleted = context.storeMemory.value(QStringLiteral("deletedSales")).toMap();
    deleted.insert(QString::number(saleId), true);
    context.storeMemory.insert(QStringLiteral("deletedSales"), deleted);
    // A message that already brings its counts is passed on as it came, and the kept stock is not
    // moved.
    if (broadcast.contains(QStringLiteral("productCount")))
        return {Outgoing{broadcast}};
    QVariantList counts;
    const auto given =
        quantitiesOf(saleLinesOf(sale.value(QStringLiteral("lines"))), QStringLiteral("count"));
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        // The count is read after the move, so it is the new total and not the quantity returned.
        // Products without a kept count are left out of the list.
        if (moveKept(context, it.key(), it.value()))
            counts << QVariantMap{{"productId", it.key()}, {"count", keptCount(context, it.key())}};
    }
    broadcast.insert(QStringLiteral("productCount"), counts);
    return {Outgoing{broadcast}};
}

Answer recordingTransactions(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) {
        QList<Outgoing> out = inner(received, context);
        if (context.storeMemory.value(QStringLiteral("transactionsOff")).toBool())
            return out;
        // Collected apart because the loop is still walking the answers, and the new broadcasts
        // must not be added to the list meanwhile.
        QList<Outgoing> bookedNow;
        for (const Outgoing& o : std::as_const(out)) {
            const QVariantMap& broadcast = o.broadcast;
            const QString type = typeOf(broadcast);
            if (refusedSale(broadcast))
                continue;
            // An id of 0 is false, so broadcasts that register no sale fall through to the payment
            // branches.
            if (const qint64 saleId = registeredSaleId(broadcast)) {
                // A sold table order names its discount "newInvoiceOff", while owedBySale reads
                // "off". The copy bridges this without changing what is sent.
                QVariantMap sale = broadcast;
                if (type == QLatin1String("addOrderToInvoices"))
                    sale.insert(QStringLiteral("off"),
                                broadcast.value(QStringLiteral("newInvoiceOff")));
                bookSaleDebt(sale, saleId, context, bookedNow);
            } else if (type == QLatin1String("payMainStoreInvoice")) {
                bookSettlement(idIn(broadcast.value(QStringLiteral("invoiceId"))), context,
                               bookedNow);
            } else if (type == QLatin1String("payMultiInvoice")) {
                // Each sale gets a payment of its own; an id named twice books once, as the first
                // pass marks it settled.
                for (const QVariant& id : broadcast.value(QStringLiteral("invoices")).toList())
                    bookSettlement(idIn(id), context, bookedNow);
            } else if (type == QLatin1String("payDocument")) {
                // The document's own transaction, which its broadcast already carries.
                const QVariantMap details = broadcast.value(QStringLiteral("details")).toMap();
                // Kept with the values it came with, so it takes no number from nextTransactionId
                // and adds no further broadcast.
                keepTransaction(context, details);
                followPaymentDocument(details, context);
            }
        }
        // The bookings follow the answers, so a device hears of a sale before the debt that refers
        // to it.
        return out + bookedNow;
    };
}

// Seeds the debts of sales that exist from the start, without booking a transaction for them. Such
// a sale can then be settled like a new one, and registering it again books no second debt.
void rememberOpenDebts(QVariantMap& storeMemory, const QVariantList& invoiceRows,
                       const QVariantList& transactionRows) {
    QVariantMap owed = storeMemory.value(kOwed).toMap();
    for (const QVariant& item : invoiceRows) {
        const QVariantMap row = item.toMap();
        const QString phone = row.value(QStringLiteral("name")).toString();
        const qint64 saleId = idIn(row.value(QStringLiteral("id")));
        if (saleId < 1 || phone.isEmpty() || !flagIn(row.value(QStringLiteral("hasDebt"))))
            continue;
        // These rows hold the phone under "name" and the lines under "orders"; the lines are
        // copied to "allOrders", where owedBySale looks for them.
        QVariantMap sale = row;
        sale.insert(QStringLiteral("allOrders"), row.value(QStringLiteral("orders")));
        const qint64 amount = owedBySale(sale);
        if (amount < 1)
            continue;
        // Overwrites an entry of the same sale, so seeding again after payments would make the
        // whole amount open once more.
        owed.insert(QString::number(saleId),
                    QVariantMap{{"phone", phone},
                                {"amount", amount},
                                {"paidAtSale", jsonnum::intOr(row.value(QStringLiteral("debt")))},
                                {"left", amount}});
    }
    storeMemory.insert(kOwed, owed);
    // Kept under a key of its own, so customerTransactions does not return these rows.
    storeMemory.insert(QStringLiteral("openingTransactions"), transactionRows);
}

Answer keepingClubCredit(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) {
        const QList<Outgoing> out = inner(received, context);
        for (const Outgoing& o : out) {
            const QVariantMap& broadcast = o.broadcast;
            const QString type = typeOf(broadcast);
            if (refusedSale(broadcast))
                continue;
            // One sale may be registered by several messages; the three steps each check for
            // themselves whether they have already been done.
            if (const qint64 saleId = registeredSaleId(broadcast)) {
                keepSaleCustomer(broadcast, context);
                spendClubCredit(broadcast, saleId, context);
                countInvoiceSms(broadcast, saleId, context);
            } else if (type == QLatin1String("updateWinnersLottery")) {
                for (const QVariant& item : broadcast.value(QStringLiteral("details")).toList()) {
                    const QVariantMap winner = item.toMap();
                    // A prize adds its "discount" to the credit; an unknown winner gives an empty
                    // phone and changes nothing.
                    moveClubCredit(
                        context,
                        phoneOfCustomer(context, idIn(winner.value(QStringLiteral("userId")))),
                        jsonnum::intOr(winner.value(QStringLiteral("discount"))));
                }
            } else if (type == QLatin1String("addNewStoreUser")) {
                // The broadcast serves as a single customer row, so a "lottery" value in it also
                // sets the credit.
                rememberCustomers(context.storeMemory, {broadcast});
                // A device that signs in later downloads the customer with the store's own.
                QVariantMap added =
                    context.storeMemory.value(QStringLiteral("addedCustomers")).toMap();
                added.insert(QString::number(idIn(broadcast.value(QStringLiteral("id")))),
                             broadcast);
                context.storeMemory.insert(QStringLiteral("addedCustomers"), added);
            }
        }
        return out;
    };
}

Answer keepingPastPrices(Answer inner) {
    return [inner](const QVariantMap& received, AnswerContext& context) {
        // Must be read before the inner answer runs, which may overwrite the prices. The copy
        // keeps the old values whatever happens to the memory afterwards.
        const QVariantMap before = context.storeMemory.value(QStringLiteral("products")).toMap();
        const QList<Outgoing> out = inner(received, context);
        QVariantMap products = context.storeMemory.value(QStringLiteral("products")).toMap();
        // Writes the old price beside the new one: when 1500 becomes 1800, "pastPrice" is 1500.
        // The value comes from the earlier copy, so a product named twice in one message still
        // gets the price from before it.
        const auto makePast = [&](qint64 id, const char* price, const char* past) {
            const QString key = QString::number(id);
            // A product that is new has no earlier price, and one that is gone must not be brought
            // back by the insert below.
            if (!before.contains(key) || !products.contains(key))
                return;
            QVariantMap product = products.value(key).toMap();
            product.insert(QLatin1String(past),
                           before.value(key).toMap().value(QLatin1String(price)));
            products.insert(key, product);
        };
        const QString type = typeOf(received);
        if (type == QLatin1String("addFactorCheck")) {
            QVariant lines = received.value(QStringLiteral("allLogs"));
            if (lines.typeId() == QMetaType::QString)
                lines = QJsonDocument::fromJson(lines.toString().toUtf8()).toVariant();
            for (const QVariant& item : lines.toList()) {
                const QVariantMap line = item.toMap();
                const qint64 id = idIn(line.value(QStringLiteral("productId")));
                // A line whose price is absent, unreadable or 0 sets no new price, so the past one
                // stays as it is.
                if (jsonnum::readInt(line.value(QStringLiteral("salePrice"))).value_or(0) > 0)
                    makePast(id, "price", "pastPrice");
                if (jsonnum::readInt(line.value(QStringLiteral("productionPrice"))).value_or(0) > 0)
                    makePast(id, "productionPrice", "pastProductionPrice");
            }
        } else if (type == QLatin1String("updateStoreProduct")) {
            // Goes by the broadcasts and not the request, so an edit that was answered with none
            // leaves the past prices alone.
            for (const Outgoing& o : out) {
                const qint64 id = idIn(o.broadcast.value(QStringLiteral("productId")));
                if (o.broadcast.contains(QStringLiteral("price")))
                    makePast(id, "price", "pastPrice");
                if (o.broadcast.contains(QStringLiteral("productionPrice")))
                    makePast(id, "productionPrice", "pastProductionPrice");
            }
        } else {
            // A stock raise ("add") or production.
            const bool raised =
                type == QLatin1String("editStoreProductCountByFormula") ||
                received.value(QStringLiteral("changeType")).toString() == QLatin1String("add");
            const qint64 id = idIn(received.value(QStringLiteral("storeProductId")));
            if (raised) {
                // A raise moves both prices whether or not they changed; with an unchanged price,
                // the past one becomes equal to it.
                makePast(id, "price", "pastPrice");
                makePast(id, "productionPrice", "pastProductionPrice");
            }
        }
        // makePast changes only the local map, so this one insert after all branches is what
        // stores its work.
        context.storeMemory.insert(QStringLiteral("products"), products);
        return out;
    };
}

void rememberCustomers(QVariantMap& storeMemory, const QVariantList& rows) {
    QVariantMap customers = storeMemory.value(kCustomers).toMap();
    QVariantMap credit = storeMemory.value(kClub).toMap();
    for (const QVariant& item : rows) {
        const QVariantMap row = item.toMap();
        const qint64 id = idIn(row.value(QStringLiteral("id")));
        const QString phone = row.value(QStringLiteral("phone")).toString();
        if (id < 1 || phone.isEmpty())
            continue;
        customers.insert(QString::number(id), phone);
        // A row with "lottery" replaces the credit, while a row without it leaves the credit
        // gathered so far.
        if (row.contains(QStringLiteral("lottery")))
            credit.insert(phone, jsonnum::intOr(row.value(QStringLiteral("lottery"))));
    }
    storeMemory.insert(kCustomers, customers);
    storeMemory.insert(kClub, credit);
}

// Appends the message with its time of arrival, oldest first, and answers with no broadcast.
QList<Outgoing> answerCardReader(const QVariantMap& received, AnswerContext& context) {
    QVariantList kept = context.storeMemory.value(QStringLiteral("cardReader")).toList();
    QVariantMap message = received;
    message.insert(QStringLiteral("receivedAt"),
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    kept << message;
    context.storeMemory.insert(QStringLiteral("cardReader"), kept);
    return {};
}

// Gives the transactions in the order they were booked, those of payment documents included.
QVariantList customerTransactions(const QVariantMap& storeMemory) {
    return storeMemory.value(kTransactions).toList();
}

}  // namespace testserver
