/*
 * Builds the stores and the product catalogue that the test server answers with, as plain JSON
 * held in memory. A store starts from a shared account object, then gets its summary and its
 * download rows, filed under the name of their kind; rows refer to one another by id, phone or
 * invoice number, so a figure or id changed in one kind usually has to change in another. The
 * small store is written by hand with sums that agree and deliberately mixed value forms, while
 * the large one is generated by counting loops and needs no random numbers. Supplier orders pass
 * through one builder that works out their totals, and the broadcasts are later cut from those
 * finished orders. The catalogue part stands apart from the stores and draws its own picture.
 */
#include "server/store_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace {

// Both stores start from this object, and large() then replaces the store's name and kind. The
// device number and code must agree, since a device code is "DV" and its number: 2 gives "DV2".
// The sales in the fixtures carry "DV1", so they belong to another till than the one this account
// describes.
QJsonObject baseAccount() {
    return {
        {QStringLiteral("storeName"), QStringLiteral("کافه نمونه")},
        {QStringLiteral("storeStatus"), QStringLiteral("کافه")},
        {QStringLiteral("storeProvince"), QStringLiteral("تهران")},
        {QStringLiteral("storeCity"), QStringLiteral("تهران")},
        {QStringLiteral("storeArea"), QStringLiteral("منطقه 3")},
        {QStringLiteral("address"), QStringLiteral("خیابان آزادی، پلاک 12")},
        {QStringLiteral("managerName"), QStringLiteral("سارا احمدی")},
        {QStringLiteral("deviceNumber"), 2},
        {QStringLiteral("deviceCode"), QStringLiteral("DV2")},
        {QStringLiteral("currentTurn"), QJsonValue::Null},
        {QStringLiteral("turnResetTime"), QStringLiteral("06:30")},
    };
}

// Gives zero-padded dates, 2024-03-05 for the fifth of March, so that comparing them as text also
// sorts them by day. An invalid date becomes an empty string. Some rows avoid this helper on
// purpose of form and write "yyyy/M/d", which would give 2024/3/5 for the same day.
QString isoDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// One line of a supplier order as the server's detail lists it.
QJsonObject orderLine(qint64 id, const QString& provider, const QString& name, qint64 price,
                      double finalPrice, qint64 count) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("provider"), provider},
            {QStringLiteral("allOff"), QJsonValue::Null},
            {QStringLiteral("image"), QStringLiteral("/media/products/%1.jpg").arg(id)},
            {QStringLiteral("date"), QStringLiteral("2024-03-18")},
            {QStringLiteral("productName"), name},
            {QStringLiteral("price"), price},
            {QStringLiteral("off"), 0},
            {QStringLiteral("finalPrice"), finalPrice},
            {QStringLiteral("offType"), QStringLiteral("درصد")},
            {QStringLiteral("count"), count}};
}

// One line of a sale as the counter writes it.
QJsonObject saleLine(qint64 productId, const QString& name, const QJsonValue& basePrice,
                     const QJsonValue& count, qint64 off, qint64 productionPrice) {
    // basePrice and count are taken as JSON values and stored in the form the caller gives, so one
    // sale can hold the number 1000 beside the text "2.5" and another 1500.0 beside 1. "off" is a
    // percentage of this line, unlike the invoice's own "off", which is an amount of money.
    return {{QStringLiteral("productId"), productId},
            {QStringLiteral("name"), name},
            {QStringLiteral("basePrice"), basePrice},
            {QStringLiteral("count"), count},
            {QStringLiteral("off"), off},
            {QStringLiteral("productionPrice"), productionPrice}};
}

// One line of a purchase of products as the purchase screen sends it.
QJsonObject purchaseLine(qint64 productId, const QString& name, const QString& unit, double count,
                         qint64 salePrice, qint64 productionPrice) {
    // The line keeps its own sale and production price next to the product id, so the purchase can
    // be added up without the product rows: 5 at a production price of 30,000 is 150,000. An empty
    // unit is stored as an empty string, while newSerial is an explicit null, present in every
    // line.
    return {{QStringLiteral("productId"), productId},
            {QStringLiteral("count"), count},
            {QStringLiteral("productName"), name},
            {QStringLiteral("productUnit"), unit},
            {QStringLiteral("salePrice"), salePrice},
            {QStringLiteral("productionPrice"), productionPrice},
            {QStringLiteral("newSerial"), QJsonValue::Null}};
}

// Makes a whole order out of finished lines, so its total and first product can't drift from what
// the lines say. mainOff is an amount of money taken from the sum once, after the lines' own
// reductions. The three days are the same for every order, whatever its date.
QJsonObject supplierOrder(qint64 id, const QString& provider, const QString& situation,
                          const QString& date, const QJsonArray& lines, qint64 mainOff) {
    qint64 total = 0;
    for (const QJsonValue& line : lines) {
        // Each line is rounded to a whole amount before it is added, with halves going away from
        // zero, so the order of rounding and adding matters to the total. Lines of 120,000 and
        // 45,500.5 add up as 120,000 + 45,501 = 165,501. finalPrice is added as it stands and
        // isn't multiplied by the count; a line without one would add 0.
        total +=
            qint64(std::llround(line.toObject().value(QStringLiteral("finalPrice")).toDouble()));
    }
    // An order without lines still gets every key: the check before first() matters because an
    // empty array has no first element, and firstProduct is then an empty string. With a sum of
    // 165,501 and a mainOff of 5,000, finalPrice becomes 160,501.
    return {{QStringLiteral("invoiceId"), id},
            {QStringLiteral("logo"), QString()},
            {QStringLiteral("firstProduct"),
             lines.isEmpty()
                 ? QString()
                 : lines.first().toObject().value(QStringLiteral("productName")).toString()},
            {QStringLiteral("provider"), provider},
            {QStringLiteral("finalPrice"), total - mainOff},
            {QStringLiteral("date"), date},
            {QStringLiteral("situation"), situation},
            {QStringLiteral("products"), lines},
            {QStringLiteral("days"),
             QJsonArray{QStringLiteral("شنبه 1403/1/4"), QStringLiteral("یکشنبه 1403/1/5"),
                        QStringLiteral("دوشنبه 1403/1/6")}},
            {QStringLiteral("mainOff"), mainOff}};
}

}  // namespace

// Turns every supplier order of the store into the message that announces it, in the order the
// list holds them. It reads supplierOrders at the time of the call, so orders added or altered
// beforehand are included, and an empty list gives no messages.
QList<QVariantMap> StoreFixture::supplierOrderBroadcasts() const {
    QList<QVariantMap> broadcasts;
    for (const QJsonValue& value : supplierOrders) {
        const QJsonObject order = value.toObject();
        QVariantMap broadcast{{QStringLiteral("message"), QStringLiteral("addNewProviderOrder")}};
        // Only these header values travel in the message. The lines, the days and mainOff are left
        // out, as are the extra keys of the received and the cancelled order, so a receiver can't
        // rebuild the full order from a broadcast. The names must match the keys supplierOrder()
        // writes, because a key that isn't found would be sent as an invalid value with no error.
        for (const char* key :
             {"invoiceId", "logo", "firstProduct", "provider", "finalPrice", "date", "situation"}) {
            broadcast.insert(QLatin1String(key), order.value(QLatin1String(key)).toVariant());
        }
        broadcasts.append(broadcast);
    }
    return broadcasts;
}

// Sales, debts, the expense, the cheque and the reminder are dated from the day passed in, so the
// store looks equally recent whenever a test runs. Attendance, advances, supplier orders and
// support messages keep fixed dates and don't move with it. Ids are unique only within their kind:
// 801 is both a transaction and a supplier order, and 901 both a reminder and a support message.
StoreFixture StoreFixture::small(const QDate& today) {
    StoreFixture store;
    store.phone = QStringLiteral("09120000001");
    // The user id is also the middle part of the userCode, 7 here and 8 in large(), so the two are
    // changed together. Phone, id and code all differ between the two stores, which lets both be
    // held at once without being mixed up.
    store.userId = 7;
    store.userCode = QStringLiteral("SC-7-f3a9c1");
    store.account = baseAccount();
    // The summary disagrees with the account on purpose of content: the account has a null
    // currentTurn and a reset at 06:30, while here the turn is the text "7" and the reset 05:00.
    // The value a client ends up with therefore shows which of the two it took. With a batch size
    // of 2, the kinds that have three rows don't fit into one batch.
    store.summary = {
        {QStringLiteral("batch_size"), 2},
        {QStringLiteral("last_temp_id"), 9876},
        {QStringLiteral("currentTurn"), QStringLiteral("7")},
        {QStringLiteral("turnResetTime"), QStringLiteral("05:00")},
    };

    // The phone is what ties a customer to sales and debts, whose rows hold no customer id, so it
    // must stay equal to the "name" of the invoices and the "phone" of the transactions. The three
    // rows differ in shape: "lottery" is a number, missing, or the text "2500", and "selected" is
    // missing, 0 or 1, so a reader has to cope with each.
    store.rows.insert(QStringLiteral("users"),
                      QJsonArray{
                          QJsonObject{{QStringLiteral("id"), 11},
                                      {QStringLiteral("name"), QStringLiteral("مریم کاظمی")},
                                      {QStringLiteral("phone"), QStringLiteral("09121111111")},
                                      {QStringLiteral("address"), QStringLiteral("ونک")},
                                      {QStringLiteral("lottery"), 5000}},
                          QJsonObject{{QStringLiteral("id"), 12},
                                      {QStringLiteral("name"), QStringLiteral("رضا موسوی")},
                                      {QStringLiteral("phone"), QStringLiteral("09122222222")},
                                      {QStringLiteral("selected"), 0}},
                          QJsonObject{{QStringLiteral("id"), 13},
                                      {QStringLiteral("name"), QStringLiteral("نگار")},
                                      {QStringLiteral("phone"), QStringLiteral("09123333333")},
                                      {QStringLiteral("selected"), 1},
                                      {QStringLiteral("lottery"), QStringLiteral("2500")}},
                      });
    // Ids 101 to 103 are used by the sale lines, the cheque's purchase lines and the formula.
    // Numbers come as integers, as doubles and as text ("12.5", "2000.0"), and the cake leaves out
    // "off", "unit" and "image" altogether. The counts and prices are those of now: the coffee
    // sells at 1,500, though its oldest sale below was made at 1,000.
    store.rows.insert(QStringLiteral("products"),
                      QJsonArray{
                          QJsonObject{{QStringLiteral("id"), 101},
                                      {QStringLiteral("name"), QStringLiteral("قهوه اسپرسو")},
                                      {QStringLiteral("count"), 40},
                                      {QStringLiteral("price"), 1500.0},
                                      {QStringLiteral("productionPrice"), QStringLiteral("900")},
                                      {QStringLiteral("off"), 0},
                                      {QStringLiteral("pastSalePrice"), 1400},
                                      {QStringLiteral("pastProductionPrice"), 850},
                                      {QStringLiteral("activePastPrice"), 0},
                                      {QStringLiteral("kID"), QStringLiteral("6260001000012")},
                                      {QStringLiteral("unit"), QStringLiteral("عدد")},
                                      {QStringLiteral("expired"), QStringLiteral("")},
                                      {QStringLiteral("image"), QStringLiteral("/media/p101.jpg")},
                                      {QStringLiteral("category"), QStringLiteral("نوشیدنی گرم")},
                                      {QStringLiteral("items"),
                                       QJsonObject{{QStringLiteral("size"), QStringLiteral("L")}}}},
                          QJsonObject{{QStringLiteral("id"), 102},
                                      {QStringLiteral("name"), QStringLiteral("شکر")},
                                      {QStringLiteral("count"), QStringLiteral("12.5")},
                                      {QStringLiteral("price"), QStringLiteral("2000.0")},
                                      {QStringLiteral("productionPrice"), 1200},
                                      {QStringLiteral("off"), 5},
                                      {QStringLiteral("unit"), QStringLiteral("کیلو")},
                                      {QStringLiteral("image"), QStringLiteral("")},
                                      {QStringLiteral("category"), QStringLiteral("مواد")}},
                          QJsonObject{{QStringLiteral("id"), 103},
                                      {QStringLiteral("name"), QStringLiteral("کیک")},
                                      {QStringLiteral("count"), 3},
                                      {QStringLiteral("price"), 45000},
                                      {QStringLiteral("productionPrice"), 30000},
                                      {QStringLiteral("category"), QStringLiteral("شیرینی")}},
                      });

    // One store's story: three sales of its old till "DV1" (numbers 41 to 43), two of them on
    // credit, nothing paid yet, their debt booked to the customer's account; and one purchase
    // whose lines make its cheque. Every figure here is the same on every screen that shows it.
    const QDate recent = today.addDays(-3);
    // "name" holds the customer's phone, not a name. "debt" is 0 in all three sales, so what
    // separates the credit sales is hasDebt, written as 1, true and false, and the amount owed
    // stands only in user_transactions. A changed price, count or reduction in 5001 or 5002 must
    // be carried over to the amount booked there. seqId is the till's own running number and is
    // unrelated to the id; the first date has slashes and a time, the others neither.
    store.rows.insert(
        QStringLiteral("invoices"),
        QJsonArray{
            // 2.5 × 1,000 less 10 % = 2,250, all of it owed.
            QJsonObject{{QStringLiteral("id"), 5001},
                        {QStringLiteral("seqId"), QStringLiteral("41")},
                        {QStringLiteral("turn"), QStringLiteral("15")},
                        {QStringLiteral("off"), 0},
                        {QStringLiteral("clubOff"), 0},
                        {QStringLiteral("name"), QStringLiteral("09121111111")},
                        {QStringLiteral("date"),
                         recent.toString(QStringLiteral("yyyy/M/d")) + QStringLiteral("T10:00:00")},
                        {QStringLiteral("time"), QStringLiteral("10:00")},
                        {QStringLiteral("orders"),
                         QJsonArray{saleLine(101, QStringLiteral("قهوه اسپرسو"), 1000,
                                             QStringLiteral("2.5"), 10, 850)}},
                        {QStringLiteral("debt"), 0},
                        {QStringLiteral("hasDebt"), 1},
                        {QStringLiteral("paymentItems"), QJsonArray{}},
                        {QStringLiteral("device"), QStringLiteral("DV1")}},
            // 2 × 45,000 + 1,500 = 91,500, all of it owed.
            QJsonObject{
                {QStringLiteral("id"), 5002},
                {QStringLiteral("seqId"), 42},
                {QStringLiteral("turn"), 3},
                {QStringLiteral("off"), 0},
                {QStringLiteral("clubOff"), QStringLiteral("0")},
                {QStringLiteral("name"), QStringLiteral("09122222222")},
                {QStringLiteral("date"), isoDate(today.addDays(-1))},
                {QStringLiteral("time"), QStringLiteral("18:45")},
                {QStringLiteral("orders"),
                 QJsonArray{saleLine(103, QStringLiteral("کیک"), 45000, 2, 0, 30000),
                            saleLine(101, QStringLiteral("قهوه اسپرسو"), 1500.0, 1, 0, 900)}},
                {QStringLiteral("debt"), 0},
                {QStringLiteral("hasDebt"), true},
                {QStringLiteral("device"), QStringLiteral("DV1")}},
            // Today: 0.5 × 2,000 less 5 % = 950 and 2 × 1,500 = 3,000, less 500 off and 100 of
            // the customer's club credit: 3,350, paid.
            QJsonObject{{QStringLiteral("id"), 5003},
                        {QStringLiteral("seqId"), 43},
                        {QStringLiteral("turn"), 4},
                        {QStringLiteral("off"), 500.0},
                        {QStringLiteral("clubOff"), QStringLiteral("100")},
                        {QStringLiteral("name"), QStringLiteral("09123333333")},
                        {QStringLiteral("date"), isoDate(today)},
                        {QStringLiteral("time"), QStringLiteral("09:10")},
                        {QStringLiteral("orders"),
                         QJsonArray{saleLine(102, QStringLiteral("شکر"), 2000, 0.5, 5, 1200),
                                    saleLine(101, QStringLiteral("قهوه اسپرسو"), 1500, 2, 0, 900)}},
                        {QStringLiteral("debt"), 0},
                        {QStringLiteral("hasDebt"), false},
                        {QStringLiteral("device"), QStringLiteral("DV1")}},
        });
    // The expense falls on the same day as sale 5001, three days back, so a report over that day
    // has both money owed by a customer and money spent.
    store.rows.insert(QStringLiteral("expenses"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), 301},
                                             {QStringLiteral("name"), QStringLiteral("اجاره")},
                                             {QStringLiteral("date"), isoDate(recent)},
                                             {QStringLiteral("price"), 25000000}}});
    // The purchase that brought the coffee and cakes in at today's prices: 5 × 30,000 + 40 × 900
    // = 186,000, all of it on an open cheque due in a month.
    store.rows.insert(
        QStringLiteral("checks"),
        QJsonArray{QJsonObject{
            {QStringLiteral("id"), 401},
            {QStringLiteral("storeProviderId"), 501},
            {QStringLiteral("price"), 186000.0},
            {QStringLiteral("code"), QStringLiteral("CH-88")},
            {QStringLiteral("description"), QStringLiteral("خرید قهوه")},
            {QStringLiteral("date"), today.addDays(30).toString(QStringLiteral("yyyy/M/d"))},
            {QStringLiteral("addedDate"), isoDate(today.addDays(-4))},
            {QStringLiteral("factorCode"), QStringLiteral("F-12")},
            {QStringLiteral("allLogs"),
             QJsonArray{purchaseLine(103, QStringLiteral("کیک"), QString(), 5, 45000, 30000),
                        purchaseLine(101, QStringLiteral("قهوه اسپرسو"), QStringLiteral("عدد"), 40,
                                     1500, 900)}},
            {QStringLiteral("isPassed"), 1}}});
    // The id 501 is the storeProviderId of the cheque above; with another number here the cheque
    // would point at a supplier that doesn't exist in this store.
    store.rows.insert(
        QStringLiteral("providers"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), 501},
                               {QStringLiteral("name"), QStringLiteral("پخش قهوه")}}});
    // allOrders is the text "[]" and not a JSON array, unlike the "orders" of a registered sale,
    // so a reader has to parse the string first and then finds no lines. The turn, number and
    // table are text as well, while approved is a number.
    store.rows.insert(QStringLiteral("waiting_invoices"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), 601},
                                             {QStringLiteral("turn"), QStringLiteral("21")},
                                             {QStringLiteral("number"), QStringLiteral("2")},
                                             {QStringLiteral("sender"), QStringLiteral("DV1")},
                                             {QStringLiteral("tableNumber"), QStringLiteral("5")},
                                             {QStringLiteral("allOrders"), QStringLiteral("[]")},
                                             {QStringLiteral("approved"), 0}}});
    // This is a raw material with its own stock, apart from the products for sale. Its count is
    // text with a fraction, in the unit the row names, and the formula's count below is measured
    // in that same unit.
    store.rows.insert(QStringLiteral("init_products"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), 701},
                                             {QStringLiteral("name"), QStringLiteral("دانه قهوه")},
                                             {QStringLiteral("count"), QStringLiteral("4.25")},
                                             {QStringLiteral("price"), 800000},
                                             {QStringLiteral("unit"), QStringLiteral("کیلو")}}});
    // Ties product 101 to raw material 701, so both ids must exist in their own lists. One unit of
    // the coffee takes 0.018 of the beans, so a stock of 4.25 is enough for 236 of them: 236 ×
    // 0.018 = 4.248, and one more would need 4.266.
    store.rows.insert(
        QStringLiteral("init_formulas"),
        QJsonArray{QJsonObject{{QStringLiteral("mainProductId"), 101},
                               {QStringLiteral("allInitProduct"),
                                QJsonArray{QJsonObject{{QStringLiteral("initProductId"), 701},
                                                       {QStringLiteral("count"), 0.018}}}}}});
    // The debts of the two credit sales, as the server books them: what each left owing.
    store.rows.insert(
        QStringLiteral("user_transactions"),
        QJsonArray{
            QJsonObject{{QStringLiteral("id"), 801},
                        {QStringLiteral("phone"), QStringLiteral("09121111111")},
                        {QStringLiteral("date"), isoDate(recent) + QStringLiteral(" 10:00:00")},
                        {QStringLiteral("amount"), 2250},
                        {QStringLiteral("transactionType"), QStringLiteral("debt")},
                        {QStringLiteral("invoiceId"), 5001},
                        {QStringLiteral("description"), QStringLiteral("فروش نسیه")}},
            QJsonObject{
                {QStringLiteral("id"), 802},
                {QStringLiteral("phone"), QStringLiteral("09122222222")},
                {QStringLiteral("date"), isoDate(today.addDays(-1)) + QStringLiteral(" 18:45:00")},
                {QStringLiteral("amount"), 91500},
                {QStringLiteral("transactionType"), QStringLiteral("debt")},
                {QStringLiteral("invoiceId"), 5002},
                {QStringLiteral("description"), QStringLiteral("فروش نسیه")}}});
    // Due two days ahead and added three days ago, so on the day passed in the reminder is already
    // known but not yet due. Its description is present and empty.
    store.rows.insert(QStringLiteral("reminders"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), 901},
                                             {QStringLiteral("title"), QStringLiteral("سفارش شیر")},
                                             {QStringLiteral("description"), QStringLiteral("")},
                                             {QStringLiteral("date"), isoDate(today.addDays(2))},
                                             {QStringLiteral("addedDate"), isoDate(recent)}}});
    // Attendance, advances and the salary slip all name this employee by id 31. The base salary is
    // repeated in the slip, so a change here has to be made there too.
    store.rows.insert(QStringLiteral("employees"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), 31},
                                             {QStringLiteral("name"), QStringLiteral("حسین")},
                                             {QStringLiteral("role"), QStringLiteral("باریستا")},
                                             {QStringLiteral("baseSalary"), 120000000}}});
    // The two dates are in different calendars: 2024-03-20 is Gregorian and 1402-12-29 is Persian,
    // which is 2024-03-19, the day before. A reader that takes both as Gregorian would place them
    // centuries apart. The second row also has no checkIn and no delayMinutes.
    store.rows.insert(
        QStringLiteral("attendance"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), 41},
                               {QStringLiteral("employeeId"), 31},
                               {QStringLiteral("date"), QStringLiteral("2024-03-20")},
                               {QStringLiteral("checkIn"), QStringLiteral("08:05")},
                               {QStringLiteral("delayMinutes"), 5}},
                   QJsonObject{{QStringLiteral("id"), 42},
                               {QStringLiteral("employeeId"), 31},
                               {QStringLiteral("date"), QStringLiteral("1402-12-29")}}});
    // The amount equals the gap between the base and the net salary on the slip below: 120,000,000
    // − 115,000,000 = 5,000,000. Change one and the figures no longer match.
    store.rows.insert(
        QStringLiteral("advances"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), 51},
                               {QStringLiteral("employeeId"), 31},
                               {QStringLiteral("amount"), 5000000},
                               {QStringLiteral("requestDate"), QStringLiteral("2024-03-20")}}});
    // The year 1403 is a Persian calendar year, so month 12 is counted in that calendar too and
    // can't be compared directly with the Gregorian date of the advance.
    store.rows.insert(QStringLiteral("salary_slips"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), 61},
                                             {QStringLiteral("employeeId"), 31},
                                             {QStringLiteral("year"), 1403},
                                             {QStringLiteral("month"), 12},
                                             {QStringLiteral("baseSalary"), 120000000},
                                             {QStringLiteral("netSalary"), 115000000}}});
    // One supplier order in every state, the awaiting ones with the lines of the totals example.
    const QString bakery = QStringLiteral("نان و شیرینی البرز");
    // The supplier's name stands both on the order and on each of its lines; taking it from one
    // constant keeps the two equal.
    const QString dairy = QStringLiteral("لبنیات پگاه شمال");
    // Built apart from the list because this order carries three keys that supplierOrder() doesn't
    // write. They are added to the finished object, so they play no part in its total.
    QJsonObject received = supplierOrder(
        804, dairy, QStringLiteral("دریافت شده"), QStringLiteral("2024-03-10"),
        {orderLine(9041, dairy, QStringLiteral("ماست کم چرب ۹۰۰ گرمی"), 90000, 85000, 4)}, 0);
    received.insert(QStringLiteral("payedPrice"), 340000);
    received.insert(QStringLiteral("remindedPrice"), 0);
    received.insert(QStringLiteral("referenceId"), QStringLiteral("REF-55120"));
    // The cancelled order needs its own step for the same reason: cancelText is present on this
    // order alone, and a reader must expect it to be missing on the others.
    QJsonObject cancelled = supplierOrder(
        805, bakery, QStringLiteral("لغو شده"), QStringLiteral("2024-03-05"),
        {orderLine(9051, bakery, QStringLiteral("کیک یزدی بسته ۱۲ عددی"), 150000, 150000, 1)}, 0);
    cancelled.insert(
        QStringLiteral("cancelText"),
        QStringLiteral(
            "موجودی کالا در انبار تامین‌کننده تمام شده بود"));
    // The list isn't sorted by date or by id: 803 of 15 March comes before 806 of 16 March, and
    // 807, the latest of them, is last. A screen that wants an order has to sort for itself. Two
    // orders are awaiting approval, 801 and 807. Order 801 has the half amount that tests
    // rounding: 120,000 + 45,501 − 5,000 = 160,501.
    store.supplierOrders = QJsonArray{
        supplierOrder(
            801, bakery, QStringLiteral("در انتظار تایید"), QStringLiteral("2024-03-20"),
            {orderLine(9011, bakery, QStringLiteral("نان تست سبوس‌دار"), 60000,
                       120000, 2),
             orderLine(9012, bakery, QStringLiteral("شیرینی دانمارکی کره‌ای"),
                       46000, 45500.5, 1)},
            5000),
        supplierOrder(
            802, dairy, QStringLiteral("تایید شده فروشگاه"), QStringLiteral("2024-03-18"),
            {orderLine(9021, dairy, QStringLiteral("شیر پرچرب یک لیتری"), 32000, 320000, 10),
             orderLine(9022, dairy, QStringLiteral("پنیر سفید ۴۰۰ گرمی"), 75000, 150000, 2)},
            0),
        supplierOrder(
            803, dairy, QStringLiteral("در حال پردازش"), QStringLiteral("2024-03-15"),
            {orderLine(9031, dairy, QStringLiteral("کره حیوانی ۱۰۰ گرمی"), 48000, 240000, 5)},
            10000),
        supplierOrder(806, bakery, QStringLiteral("در حال ارسال"), QStringLiteral("2024-03-16"),
                      {orderLine(9061, bakery, QStringLiteral("نان باگت"), 25000, 250000, 10)}, 0),
        received,
        cancelled,
        supplierOrder(
            807, dairy, QStringLiteral("در انتظار تایید"), QStringLiteral("2025-01-01"),
            {orderLine(9071, dairy, QStringLiteral("دوغ گازدار ۱.۵ لیتری"), 45000, 90000, 2)}, 0),
    };
    // Support answers (type 1) after the store's questions (type 0), newest first; one date
    // carries a time, as the server sometimes sends it.
    store.helpMessages = QJsonArray{
        QJsonObject{
            {QStringLiteral("id"), 904},
            {QStringLiteral("text"), QStringLiteral("بله، از بخش تنظیمات چاپگر را انتخاب کنید.")},
            {QStringLiteral("date"), QStringLiteral("2024-03-21 09:15:00")},
            {QStringLiteral("type"), 1}},
        QJsonObject{
            {QStringLiteral("id"), 903},
            {QStringLiteral("text"),
             QStringLiteral(
                 "آیا می‌شود فاکتور را روی چاپگر حرارتی چاپ کرد؟")},
            {QStringLiteral("date"), QStringLiteral("2024-03-20")},
            {QStringLiteral("type"), 0}},
        QJsonObject{
            {QStringLiteral("id"), 902},
            {QStringLiteral("text"),
             QStringLiteral(
                 "سلام، خوش آمدید. چطور می‌توانیم کمک کنیم؟")},
            {QStringLiteral("date"), QStringLiteral("2024-03-19")},
            {QStringLiteral("type"), 1}},
        QJsonObject{{QStringLiteral("id"), 901},
                    {QStringLiteral("text"), QStringLiteral("سلام")},
                    {QStringLiteral("date"), QStringLiteral("2024-03-19")},
                    {QStringLiteral("type"), 0}},
    };
    return store;
}

// The caller chooses how many products and sales there are, while the customers are fixed at
// 2,000. A count of zero or less leaves that kind with an empty array. The same day and counts
// give the same store each time, so a test can work out any row from its number.
StoreFixture StoreFixture::large(const QDate& today, int products, int invoices) {
    StoreFixture store;
    store.phone = QStringLiteral("09350000002");
    store.userId = 8;
    store.userCode = QStringLiteral("SC-8-77d0e4");
    store.account = baseAccount();
    // insert() replaces the value under an existing key, so these two lines must come after the
    // base account is assigned; the other account values stay as they were.
    store.account.insert(QStringLiteral("storeName"), QStringLiteral("هایپر نمونه"));
    store.account.insert(QStringLiteral("storeStatus"), QStringLiteral("سوپرمارکت"));
    // There are no turn values here, unlike in the small store's summary, so the account's null
    // turn and 06:30 reset are the ones this store has. At 1,000 rows a batch, the 2,000 customers
    // fill exactly two.
    store.summary = {{QStringLiteral("batch_size"), 1000},
                     {QStringLiteral("last_temp_id"), 120000}};

    QJsonArray customers;
    // The number is padded to seven digits behind 0912, so the phones run from 09120000001 to
    // 09120002000 with eleven digits each. The invoices below build their customer's phone the
    // same way, and the padding has to stay equal in both.
    for (int i = 1; i <= 2000; ++i) {
        customers.append(QJsonObject{
            {QStringLiteral("id"), i},
            {QStringLiteral("name"), QStringLiteral("مشتری %1").arg(i)},
            {QStringLiteral("phone"), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0'))}});
    }
    store.rows.insert(QStringLiteral("users"), customers);

    QJsonArray productRows;
    // Stock runs from 0.5 to 49.5 and is never whole or empty: product 50 has 0.5, product 49 has
    // 49.5. Both prices rise with i, so the margin is 2,000 for every product. The kID is 626 and
    // ten padded digits, thirteen in all, and so unique; the categories repeat from 0 to 39.
    for (int i = 1; i <= products; ++i) {
        productRows.append(QJsonObject{
            {QStringLiteral("id"), i},
            {QStringLiteral("name"), QStringLiteral("کالای %1").arg(i)},
            {QStringLiteral("count"), (i % 50) + 0.5},
            {QStringLiteral("price"), 10000.0 + i},
            {QStringLiteral("productionPrice"), 8000 + i},
            {QStringLiteral("kID"), QStringLiteral("626%1").arg(i, 10, 10, QLatin1Char('0'))},
            {QStringLiteral("unit"), QStringLiteral("عدد")},
            {QStringLiteral("image"), QStringLiteral("")},
            {QStringLiteral("category"), QStringLiteral("دسته %1").arg(i % 40)}});
    }
    store.rows.insert(QStringLiteral("products"), productRows);

    QJsonArray invoiceRows;
    for (int i = 1; i <= invoices; ++i) {
        // The sales spread over 90 days ending today, but not in the order of their ids: 1 is
        // yesterday, 89 is 89 days ago, 90 is today and 91 is yesterday again.
        const QDate date = today.addDays(-(i % 90));
        // Each phone falls within the 2,000 customers, as i % 2000 + 1 gives 1 to 2,000. Product
        // ids stay within 1 to products in the same way, and std::max keeps the divisor from being
        // 0 when no products are asked for. Both lines may name the same product: when i equals
        // products, both give id 1. Prices are fixed and not taken from the products, so every
        // sale comes to 2 × 12,000 + 30,000 less 10 % = 51,000. Every tenth is on credit, with no
        // transaction rows to match.
        invoiceRows.append(QJsonObject{
            {QStringLiteral("id"), i},
            {QStringLiteral("seqId"), i},
            {QStringLiteral("turn"), (i % 200) + 1},
            {QStringLiteral("off"), 0},
            {QStringLiteral("clubOff"), 0},
            {QStringLiteral("name"),
             QStringLiteral("0912%1").arg((i % 2000) + 1, 7, 10, QLatin1Char('0'))},
            {QStringLiteral("date"), isoDate(date)},
            {QStringLiteral("time"), QStringLiteral("12:30")},
            {QStringLiteral("orders"),
             QJsonArray{
                 QJsonObject{{QStringLiteral("productId"), (i % std::max(products, 1)) + 1},
                             {QStringLiteral("basePrice"), 12000},
                             {QStringLiteral("count"), 2}},
                 QJsonObject{{QStringLiteral("productId"), ((i * 7) % std::max(products, 1)) + 1},
                             {QStringLiteral("basePrice"), 30000},
                             {QStringLiteral("count"), 1},
                             {QStringLiteral("off"), 10}}}},
            {QStringLiteral("debt"), 0},
            {QStringLiteral("hasDebt"), i % 10 == 0 ? 1 : 0},
            {QStringLiteral("device"), QStringLiteral("DV1")}});
    }
    store.rows.insert(QStringLiteral("invoices"), invoiceRows);
    store.rows.insert(
        QStringLiteral("providers"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                               {QStringLiteral("name"), QStringLiteral("پخش مرکزی")}}});
    return store;
}

namespace centralcatalogue {

// The rows differ in how they give a picture: the first has a path, the second no "image" key and
// the third an empty string. One sale price is text. Two names begin with the same word, so a
// search for it must find two rows and not just one. Their categories must also appear in
// categories().
QJsonArray products() {
    return QJsonArray{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("چای سبز گلستان")},
                    {QStringLiteral("serial"), QStringLiteral("6260100200301")},
                    {QStringLiteral("salePrice"), 45000},
                    {QStringLiteral("productionPrice"), 38000},
                    {QStringLiteral("category"), QStringLiteral("نوشیدنی")},
                    {QStringLiteral("unit"), QStringLiteral("بسته")},
                    {QStringLiteral("image"), imagePath()}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("چای سیاه ممتاز")},
                    {QStringLiteral("serial"), QStringLiteral("6260100200318")},
                    {QStringLiteral("salePrice"), QStringLiteral("52000")},
                    {QStringLiteral("productionPrice"), 44000},
                    {QStringLiteral("category"), QStringLiteral("نوشیدنی")},
                    {QStringLiteral("unit"), QStringLiteral("بسته")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("قهوه ترک")},
                    {QStringLiteral("serial"), QStringLiteral("6260100200325")},
                    {QStringLiteral("salePrice"), 120000},
                    {QStringLiteral("productionPrice"), 98000},
                    {QStringLiteral("category"), QStringLiteral("نوشیدنی گرم")},
                    {QStringLiteral("unit"), QStringLiteral("کیلو")},
                    {QStringLiteral("image"), QString()}},
    };
}

// The first name is the beginning of the second, so a filter that compares only part of the text
// would mix the two; they have to be matched whole. Four of the six have no product in products(),
// which gives a filter an empty result to show.
QJsonArray categories() {
    return QJsonArray{QStringLiteral("نوشیدنی"), QStringLiteral("نوشیدنی گرم"),
                      QStringLiteral("لبنیات"),  QStringLiteral("خشکبار"),
                      QStringLiteral("شیرینی"),  QStringLiteral("مواد شوینده")};
}

// Kept in one place so that the path in the first catalogue row and the path the picture is served
// under can't differ. Its ending agrees with the JPEG data imageBytes() makes.
QString imagePath() {
    return QStringLiteral("/media/catalogue/green-tea.jpg");
}

// The picture is drawn and encoded on the first call and kept for the rest of the run. Later calls
// return the same bytes, and the copy is cheap because QByteArray shares its data until someone
// writes to it. C++ guarantees that the static is set up once even if several threads call at the
// same time.
QByteArray imageBytes() {
    static const QByteArray bytes = [] {
        QImage image(240, 180, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient leaf(0, 0, 240, 180);
        leaf.setColorAt(0, QColor(46, 125, 50));
        leaf.setColorAt(1, QColor(200, 230, 160));
        // A new QImage of this size holds undefined pixels, so the fill has to cover the whole
        // rectangle before anything else is drawn; otherwise the encoded bytes could differ
        // between runs.
        painter.fillRect(image.rect(), leaf);
        // An alpha of 180 out of 255 lets about 29 % of the gradient show through the circle. The
        // blending happens while painting, which matters because JPEG can't store transparency. No
        // pen is set, so the circle also gets the painter's default thin black outline.
        painter.setBrush(QColor(255, 255, 255, 180));
        painter.drawEllipse(QRectF(70, 40, 100, 100));
        // Painting is ended before the image is read for encoding, so that nothing is still being
        // drawn into it.
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The buffer writes straight into the jpeg array, so the array holds the encoded file once
        // this returns. The format is named outright because a buffer has no file ending to tell
        // it from. If Qt has no JPEG writer available, nothing is encoded and the array stays
        // empty.
        image.save(&buffer, "jpeg", 85);
        return jpeg;
    }();
    return bytes;
}

}  // namespace centralcatalogue
