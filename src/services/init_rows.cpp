/*
 * Turns one downloaded JSON row into the list of column values for its table, and names the
 * columns those values belong to. A caller passes the kind's sync type: columnsOf gives the column
 * names and convert gives the values, and the two lists match by position only. Both look the kind
 * up in one table, rowWriters, which holds either a converter function or a list of fields read
 * under their own names. Lenient readers turn absent or oddly typed fields into defaults, while a
 * field the row cannot do without throws RowError. A RowContext passed along with the rows carries
 * what outlives a single row: the customer counter, the picture prefix, today's date and the
 * collected product list.
 */
#include "services/init_rows.h"

#include "models/store_main_invoice.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace initrows {

namespace {

// Text for a column: never a null QString, which SQLite would store as NULL and a NOT NULL
// column would refuse.
QString columnText(const QString& text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Gives the text of a JSON value of whatever kind. Lists and objects come back as compact JSON, so
// a nested structure can sit in a text column. The result may still be a null QString when the
// fall-back is one, which is why textOf passes it through columnText.
QString textForm(const QJsonValue& value, const QString& fallback) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            return jsonnum::numberText(value.toVariant()).value_or(fallback);
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        // Null and an absent field are treated alike: both leave the switch and take the
        // fall-back.
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return fallback;
}

// A text field: a text or a number (kept as its text); absent, null or another kind gives the
// fall-back.
QString plainText(const QJsonValue& value, const QString& fallback = QString()) {
    // Narrower than textOf: a bool, list or object is not turned into text here but gives the
    // fall-back, so a name or phone column never receives "true" or a piece of JSON.
    if (value.isString() || value.isDouble()) {
        return textOf(value);
    }
    return columnText(fallback);
}

// Numbers are read tolerantly: 1500, 1500.0 and "1500" are the same price.
qint64 intOf(const QJsonValue& value, qint64 fallback = 0) {
    // With the default fall-back, a missing field and a real 0 look the same afterwards. Where
    // that difference matters, use requiredInt to refuse the row or intOrNull to store NULL.
    return jsonnum::intOr(value, fallback);
}

double realOf(const QJsonValue& value, double fallback = 0.0) {
    return jsonnum::realOr(value, fallback);
}

// An id or key the row cannot do without.
qint64 requiredInt(const QJsonObject& row, const char* key) {
    const std::optional<qint64> value = jsonnum::readInt(row.value(QLatin1String(key)));
    // The exception names the field, so whoever catches it can tell which one made the row
    // unusable. A value of 0 is present and passes; only an unreadable one throws.
    if (!value) {
        throw initrows::RowError(std::string("the field \"") + key +
                                 "\" is missing or not a number");
    }
    return *value;
}

// A value "as it comes" for an integer column: a number (or numeric text), else NULL.
QVariant intOrNull(const QJsonValue& value) {
    const std::optional<qint64> number = jsonnum::readInt(value);
    // An invalid QVariant is bound as SQL NULL, which keeps "not given" apart from 0.
    return number ? QVariant(*number) : QVariant();
}

// "hasDebt" arrives as true or as 1; both mean the invoice is (partly) on credit.
bool flagOf(const QJsonValue& value) {
    if (value.isBool()) {
        return value.toBool();
    }
    const std::optional<qint64> number = jsonnum::readInt(value);
    // Only exactly 1 counts as set: 0, 2 and unreadable values all give false.
    return number && *number == 1;
}

// A list that may also arrive as its JSON text.
QJsonArray listOf(const QJsonValue& value) {
    if (value.isArray()) {
        return value.toArray();
    }
    // The text is parsed only to see whether it holds a list. Broken JSON or an object falls
    // through to the empty list, so the caller simply loops over nothing.
    if (value.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        if (document.isArray()) {
            return document.array();
        }
    }
    return {};
}

// The order given here is the order of the table's columns in the row, so it must follow the order
// of the values the matching converter returns.
QStringList columns(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names) {
        list << QLatin1String(name);
    }
    return list;
}

}  // namespace

// Keeps every kind of value, lists and objects included, and never returns a null QString, even
// when the fall-back is null.
QString textOf(const QJsonValue& value, const QString& fallback) {
    return columnText(textForm(value, fallback));
}

// Lets the caller tell an absent field from an empty text: "" comes back as a present, empty
// value, while null, a bool, a list or an object gives nullopt.
std::optional<QString> optionalText(const QJsonValue& value) {
    if (value.isString() || value.isDouble()) {
        return textOf(value);
    }
    return std::nullopt;
}

// Brings a date to the form year-month-day with two-digit month and day. For example "1403/5/7
// 10:20" becomes "1403-5-7 10:20", then "1403-5-7", then "1403-05-07". Only the layout changes,
// the numbers are not moved to another calendar.
QString formatCustomDate(const QString& text, const QDate& today) {
    const QString trimmed = text.trimmed();
    // A row without a date is given the day the caller passes in, so the column is not left empty.
    if (trimmed.isEmpty()) {
        return datetext::writeDate(today);
    }
    QString date = trimmed;
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The time is cut off at "T" or at a space before the split on dashes; otherwise a time zone
    // such as "-03:30" would add parts to the date.
    date = date.section(QLatin1Char('T'), 0, 0);
    date = date.section(QLatin1Char(' '), 0, 0);
    const std::optional<datetext::DateNumbers> numbers =
        datetext::readDateNumbers(date.split(QLatin1Char('-')));
    if (!numbers) {
        // A text that cannot be read as a date is handed back exactly as it came, untrimmed and
        // with its slashes, so nothing of it is lost.
        return text;
    }
    // Zero-padded like every stored date, so that text order is date order.
    return QStringLiteral("%1-%2-%3")
        .arg(numbers->year)
        .arg(numbers->month, 2, 10, QLatin1Char('0'))
        .arg(numbers->day, 2, 10, QLatin1Char('0'));
}

// Joins the server's base and a picture's path. One closing slash of the base is dropped because
// the path brings its own: "S/" and "/a.png" give "S/a.png".
QString pictureAddress(const QString& image, const QString& serverBase) {
    // A product without a picture keeps an empty text; joining anyway would store the bare server
    // base as if it were a picture.
    if (image.isEmpty()) {
        return QString(QLatin1String(""));
    }
    QString prefix = serverBase;
    if (prefix.endsWith(QLatin1Char('/'))) {
        prefix.chop(1);
    }
    return prefix + image;
}

// Rewrites a Gregorian date as Jalali and leaves other texts alone. The year decides: 2024-03-20
// is above 1500 and becomes the first day of 1403, while 1403-01-01 is taken as Jalali already. A
// converted date therefore passes through a second time unchanged.
QString attendanceDate(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    const std::optional<datetext::DateNumbers> numbers =
        datetext::readDateNumbers(text.split(QLatin1Char('-')));
    if (!numbers || numbers->year <= 1500) {
        return text;
    }
    const QDate gregorian(numbers->year, numbers->month, numbers->day);
    // Three readable numbers can still name no real day, such as 2024-02-30; such a text is kept
    // as it came instead of being converted.
    if (!gregorian.isValid()) {
        return text;
    }
    return datetext::writeJalali(gregorian, QLatin1Char('-'));
}

// Works out one order line from its base price, count and "off". An absent field counts as 0. The
// total in invoices differs from the sum of these amounts wherever "off" has an effect, because it
// adds base price and count alone.
qint64 invoiceLineAmount(const QJsonObject& line) {
    const qint64 basePrice = intOf(line.value(QStringLiteral("basePrice")));
    const double count = realOf(line.value(QStringLiteral("count")));
    const qint64 off = intOf(line.value(QStringLiteral("off")));
    return money::lineAmount(basePrice, count, double(off));
}

namespace {

// The customer's seqId is not read from the row but numbered here, in the order the rows are
// converted: with the counter at 4 the next customer gets 5. The same context must therefore be
// kept from one page to the next, or the numbering would begin again.
QVariantList users(const QJsonObject& row, RowContext& context) {
    const QJsonValue selected = row.value(QStringLiteral("selected"));
    // A customer counts as selected unless the row says otherwise: absent, null, true and 1 give
    // 1, while false and 0 give 0.
    const bool isSelected = selected.isUndefined() || selected.isNull() || flagOf(selected);
    return {intOf(row.value(QStringLiteral("id"))),
            ++context.customerCounter,
            plainText(row.value(QStringLiteral("name"))),
            plainText(row.value(QStringLiteral("phone"))),
            plainText(row.value(QStringLiteral("address"))),
            isSelected ? 1 : 0,
            intOf(row.value(QStringLiteral("lottery")))};
}

// Fills a StoreProducts first and builds the column values from it, so the product kept in memory
// and the stored row agree.
QVariantList products(const QJsonObject& row, RowContext& context) {
    StoreProducts product;
    product.id = requiredInt(row, "id");
    const QJsonValue category = row.value(QStringLiteral("category"));
    // The category must be a text, and a number is refused too, unlike in the fields read by
    // plainText. An empty text is accepted.
    if (!category.isString()) {
        throw RowError("the field \"category\" is missing or not a text");
    }
    product.category = columnText(category.toString());
    product.name = plainText(row.value(QStringLiteral("name")));
    product.count = realOf(row.value(QStringLiteral("count")));
    // Both counts start out equal; a "pCount" in the row is not read.
    product.pCount = product.count;
    product.price = intOf(row.value(QStringLiteral("price")));
    product.productionPrice = intOf(row.value(QStringLiteral("productionPrice")));
    product.off = intOf(row.value(QStringLiteral("off")));
    // The field and the column have different names here: "pastSalePrice" fills pastPrice.
    product.pastPrice = intOf(row.value(QStringLiteral("pastSalePrice")));
    product.pastProductionPrice = intOf(row.value(QStringLiteral("pastProductionPrice")));
    product.activePastPrice = intOf(row.value(QStringLiteral("activePastPrice")));
    product.kID = plainText(row.value(QStringLiteral("kID")));
    product.unit = plainText(row.value(QStringLiteral("unit")));
    product.expired = plainText(row.value(QStringLiteral("expired")));
    product.image =
        pictureAddress(plainText(row.value(QStringLiteral("image"))), context.imagePrefix);
    // Items may arrive as a list, an object or a ready text. When absent, the column gets the
    // four-letter text "null", which is valid JSON, and not an SQL NULL.
    product.items = textOf(row.value(QStringLiteral("items")), QStringLiteral("null"));
    product.finalPrice = 0.0;
    product.saleCount = 0.0;
    product.pSaleCount = 0.0;
    product.quantityText = StoreProducts::formatQuantity(0.0);
    // The list is optional, and the caller owns it. Appending comes after the checks that throw,
    // so a refused row does not reach it.
    if (context.products) {
        context.products->append(product);
    }
    // The values stand in the order of the column list under "products" in rowWriters. The three
    // literal zeros fill finalPrice, saleCount and pSaleCount, so inserting or moving a value here
    // means changing that list as well.
    return {product.id,
            product.name,
            product.items,
            product.count,
            product.pCount,
            product.unit,
            product.expired,
            product.price,
            product.off,
            product.productionPrice,
            0,
            0.0,
            0.0,
            product.kID,
            product.image,
            product.pastProductionPrice,
            product.pastPrice,
            product.activePastPrice,
            product.category};
}

// Computes the invoice's total and remainder from its order lines and does not read a total from
// the row. The lines may come as a list or as JSON text; with neither, the total is that of no
// lines.
QVariantList invoices(const QJsonObject& row, RowContext& context) {
    const QJsonArray orders = listOf(row.value(QStringLiteral("orders")));
    // The stored totals by the rule every sale is stored with (StoreMainInvoice::remindFor).
    money::ExactGrossTotal lines;
    // Lines of 1000 by 2 and 500 by 3 give a total of 3500. An entry that is not an object turns
    // into an empty one and adds 0 by 0.
    for (const QJsonValue& value : orders) {
        const QJsonObject line = value.toObject();
        lines.add(intOf(line.value(QStringLiteral("basePrice"))),
                  realOf(line.value(QStringLiteral("count"))));
    }
    const double total = lines.value();
    const qint64 turn = intOf(row.value(QStringLiteral("turn")));
    const bool hasDebt = flagOf(row.value(QStringLiteral("hasDebt")));
    // Read as a real number first, so that a debt with a fraction is rounded by roundToInt before
    // it is used for the remainder and stored.
    const qint64 debt = jsonnum::roundToInt(realOf(row.value(QStringLiteral("debt"))));
    const double remind = StoreMainInvoice::remindFor(total, debt, hasDebt);
    const QJsonValue ordersValue = row.value(QStringLiteral("orders"));
    const QJsonValue payments = row.value(QStringLiteral("paymentItems"));
    // Several fields land in columns of another name: "name" fills phone, "orders" fills allOrders
    // and "device" fills deviceCode. The sequence number is stored as text. The fixed 0 and 1 near
    // the end mark the invoice as not selected and as registered.
    return {intOf(row.value(QStringLiteral("id"))),
            QString::number(intOf(row.value(QStringLiteral("seqId")))),
            turn,
            intOf(row.value(QStringLiteral("off"))),
            intOf(row.value(QStringLiteral("clubOff"))),
            plainText(row.value(QStringLiteral("name"))),
            textOf(payments, QStringLiteral("[]")),
            formatCustomDate(plainText(row.value(QStringLiteral("date"))), context.today),
            plainText(row.value(QStringLiteral("time"))),
            textOf(ordersValue, QStringLiteral("[]")),
            debt,
            hasDebt ? 1 : 0,
            total,
            remind,
            0,
            1,
            textOf(row.value(QStringLiteral("device")))};
}

// The price is kept as text, "0" when absent, unlike the integer prices of the other converters.
// The 0 after it fills the deleting column.
QVariantList expenses(const QJsonObject& row, RowContext&) {
    return {requiredInt(row, "id"), plainText(row.value(QStringLiteral("name"))),
            plainText(row.value(QStringLiteral("date"))),
            textOf(row.value(QStringLiteral("price")), QStringLiteral("0")), 0,
            // The device that wrote it, as a broadcast stores it; empty when the row names none.
            plainText(row.value(QStringLiteral("deviceCode")))};
}

// Only the id is required. A missing provider id or price becomes 0, and missing logs become the
// text "[]", so the column still holds a JSON list.
QVariantList checks(const QJsonObject& row, RowContext&) {
    return {requiredInt(row, "id"), intOf(row.value(QStringLiteral("storeProviderId"))),
            intOf(row.value(QStringLiteral("price"))),
            plainText(row.value(QStringLiteral("factorCode"))),
            plainText(row.value(QStringLiteral("code"))),
            plainText(row.value(QStringLiteral("description"))),
            textOf(row.value(QStringLiteral("allLogs")), QStringLiteral("[]")),
            plainText(row.value(QStringLiteral("date"))),
            plainText(row.value(QStringLiteral("addedDate"))),
            intOf(row.value(QStringLiteral("isPassed"))),
            // A purchase of raw materials stays one ("init"): its lines are priced by "price",
            // not "productionPrice". A row that names no kind is one of products.
            row.value(QStringLiteral("checkType")).toString() == QLatin1String("init")
                ? QStringLiteral("init")
                : QStringLiteral("main")};
}

// The orders are stored as JSON text whether they came as a list or as text already, and a row
// without a queue number gets 0.
QVariantList waitingInvoices(const QJsonObject& row, RowContext&) {
    const qint64 turn = intOf(row.value(QStringLiteral("turn")));
    return {requiredInt(row, "id"),
            plainText(row.value(QStringLiteral("sender"))),
            plainText(row.value(QStringLiteral("number"))),
            plainText(row.value(QStringLiteral("tableNumber"))),
            textOf(row.value(QStringLiteral("allOrders")), QStringLiteral("[]")),
            intOf(row.value(QStringLiteral("approved"))),
            plainText(row.value(QStringLiteral("address"))),
            turn};
}

QVariantList initProducts(const QJsonObject& row, RowContext&) {
    const qint64 id = requiredInt(row, "id");
    const std::optional<double> count = jsonnum::readReal(row.value(QStringLiteral("count")));
    // An absent count refuses the row instead of passing for an empty stock; a count of 0 that is
    // really there is accepted.
    if (!count) {
        throw RowError("the field \"count\" is missing or not a number");
    }
    // The 0 fills inFormulaCount, which is not read from the row.
    return {id,
            plainText(row.value(QStringLiteral("name"))),
            intOf(row.value(QStringLiteral("price"))),
            *count,
            0,
            plainText(row.value(QStringLiteral("unit")))};
}

// The row is keyed by the main product's id, so that field is the required one. Missing
// ingredients are stored as the text "null", as the items of a product are.
QVariantList initFormulas(const QJsonObject& row, RowContext&) {
    return {requiredInt(row, "mainProductId"),
            textOf(row.value(QStringLiteral("allInitProduct")), QStringLiteral("null"))};
}

// How a column's value is read from the row's field of the same name.
enum class FieldKind {
    RequiredInt,  // the row is refused without it
    Int,
    IntOrNull,
    IntOrOne,  // 1 where absent
    Real,
    Text,
    JalaliDate,  // a Gregorian date turned into its Jalali text
};

// The name is held as a bare pointer and not copied, so it must outlive the table; the string
// literals used in rowWriters do.
struct SameNameColumn {
    const char* name;
    FieldKind kind;
};

// Reads one column of a kind that has no converter. The same name serves as the JSON key and as
// the column name, so such a kind fits only while the two agree.
QVariant readField(const QJsonObject& row, const SameNameColumn& column) {
    const QJsonValue value = row.value(QLatin1String(column.name));
    switch (column.kind) {
        case FieldKind::RequiredInt:
            return requiredInt(row, column.name);
        case FieldKind::Int:
            return intOf(value);
        case FieldKind::IntOrNull:
            return intOrNull(value);
        case FieldKind::IntOrOne:
            return intOf(value, 1);
        case FieldKind::Real:
            return realOf(value);
        case FieldKind::Text:
            return plainText(value);
        case FieldKind::JalaliDate:
            return attendanceDate(plainText(value));
    }
    // Each kind returns inside the switch. A new FieldKind without a case of its own would end up
    // here and store NULL.
    return {};
}

// A kind is written either by its own converter or, where every column simply reads the field
// of its name, by its list of such columns.
struct RowWriter {
    QStringList columns;
    // When set, this function alone produces the values, and sameNameColumns stays empty. When
    // null, convert walks sameNameColumns instead.
    QVariantList (*convert)(const QJsonObject& row, RowContext& context) = nullptr;
    QList<SameNameColumn> sameNameColumns = {};
};

// Fills the column names and the field readers in one pass, so for these kinds the two cannot get
// out of step.
RowWriter byName(std::initializer_list<SameNameColumn> list) {
    RowWriter writer;
    for (const SameNameColumn& column : list) {
        writer.columns << QLatin1String(column.name);
        writer.sameNameColumns << column;
    }
    return writer;
}

// The one table of all kinds, keyed by sync type. It is built at the first call and not changed
// afterwards, so references into it, such as those columnsOf returns, stay valid.
const QHash<QString, RowWriter>& rowWriters() {
    // For an entry with a converter, the compiler does not check that the column list and the
    // returned values have the same length and order; both must be edited together.
    static const QHash<QString, RowWriter> writers = {
        {QStringLiteral("users"),
         {columns({"id", "seqId", "name", "phone", "address", "selected", "lottery"}), users}},
        {QStringLiteral("products"),
         {columns({"id", "name", "items", "count", "pCount", "unit", "expired", "price", "off",
                   "productionPrice", "finalPrice", "saleCount", "pSaleCount", "kID", "image",
                   "pastProductionPrice", "pastPrice", "activePastPrice", "category"}),
          products}},
        {QStringLiteral("invoices"),
         {columns({"id", "seqId", "turn", "off", "clubOff", "phone", "paymentItems", "date", "time",
                   "allOrders", "debt", "hasDebt", "finalPrice", "remindPrice", "selected",
                   "isRegistered", "deviceCode"}),
          invoices}},
        {QStringLiteral("expenses"),
         {columns({"id", "name", "date", "price", "deleting", "deviceCode"}), expenses}},
        {QStringLiteral("checks"),
         {columns({"id", "storeProviderId", "price", "factorCode", "code", "description", "allLogs",
                   "date", "addedDate", "isPassed", "checkType"}),
          checks}},
        {QStringLiteral("providers"),
         byName({{"id", FieldKind::RequiredInt}, {"name", FieldKind::Text}})},
        {QStringLiteral("waiting_invoices"),
         {columns({"id", "sender", "number", "tableNumber", "allOrders", "approved", "address",
                   "turn"}),
          waitingInvoices}},
        {QStringLiteral("init_products"),
         {columns({"id", "name", "price", "count", "inFormulaCount", "unit"}), initProducts}},
        {QStringLiteral("init_formulas"),
         {columns({"mainProductId", "allInitProduct"}), initFormulas}},
        {QStringLiteral("user_transactions"), byName({{"id", FieldKind::IntOrNull},
                                                      {"phone", FieldKind::Text},
                                                      {"date", FieldKind::Text},
                                                      {"amount", FieldKind::Int},
                                                      {"transactionType", FieldKind::Text},
                                                      {"invoiceId", FieldKind::Int},
                                                      {"description", FieldKind::Text}})},
        {QStringLiteral("reminders"), byName({{"id", FieldKind::IntOrNull},
                                              {"title", FieldKind::Text},
                                              {"description", FieldKind::Text},
                                              {"date", FieldKind::Text},
                                              {"addedDate", FieldKind::Text}})},
        {QStringLiteral("employees"), byName({{"id", FieldKind::IntOrNull},
                                              {"name", FieldKind::Text},
                                              {"phone", FieldKind::Text},
                                              {"nationalCode", FieldKind::Text},
                                              {"role", FieldKind::Text},
                                              {"baseSalary", FieldKind::Int},
                                              {"hireDate", FieldKind::Text},
                                              {"isActive", FieldKind::IntOrOne},
                                              {"addedDate", FieldKind::Text}})},
        {QStringLiteral("attendance"), byName({{"id", FieldKind::IntOrNull},
                                               {"employeeId", FieldKind::IntOrNull},
                                               {"date", FieldKind::JalaliDate},
                                               {"checkIn", FieldKind::Text},
                                               {"checkOut", FieldKind::Text},
                                               {"overtimeHours", FieldKind::Real},
                                               {"delayMinutes", FieldKind::Int},
                                               {"absence", FieldKind::Int},
                                               {"description", FieldKind::Text}})},
        {QStringLiteral("advances"), byName({{"id", FieldKind::IntOrNull},
                                             {"employeeId", FieldKind::IntOrNull},
                                             {"amount", FieldKind::Int},
                                             {"requestDate", FieldKind::JalaliDate},
                                             {"isDeducted", FieldKind::Int},
                                             {"description", FieldKind::Text}})},
        {QStringLiteral("salary_slips"), byName({{"id", FieldKind::IntOrNull},
                                                 {"employeeId", FieldKind::IntOrNull},
                                                 {"year", FieldKind::Int},
                                                 {"month", FieldKind::Int},
                                                 {"baseSalary", FieldKind::Int},
                                                 {"overtimePay", FieldKind::Int},
                                                 {"bonuses", FieldKind::Int},
                                                 {"deductionsAdvance", FieldKind::Int},
                                                 {"deductionsInsurance", FieldKind::Int},
                                                 {"deductionsTax", FieldKind::Int},
                                                 {"otherDeductions", FieldKind::Int},
                                                 {"netSalary", FieldKind::Int},
                                                 {"paymentDate", FieldKind::Text},
                                                 {"isPaid", FieldKind::Int},
                                                 {"trackingCode", FieldKind::Text},
                                                 {"description", FieldKind::Text},
                                                 {"addedDate", FieldKind::Text}})},
    };
    return writers;
}

}  // namespace

const QStringList& columnsOf(const QString& syncType) {
    // Static because a reference to it is returned. An unknown kind gives this empty list here,
    // whereas convert throws for it.
    static const QStringList none;
    const auto it = rowWriters().constFind(syncType);
    return it == rowWriters().constEnd() ? none : it->columns;
}

// Returns the values in the order of columnsOf for the same sync type. It can change the context:
// a customer advances the counter and a product is appended to the list, so converting a row twice
// would skip a number or list the product twice. RowError from a field reader passes straight
// through to the caller.
QVariantList convert(const QString& syncType, const QJsonObject& row, RowContext& context) {
    const auto it = rowWriters().constFind(syncType);
    if (it == rowWriters().constEnd()) {
        throw RowError("unknown kind");
    }
    if (it->convert) {
        return it->convert(row, context);
    }
    QVariantList values;
    for (const SameNameColumn& column : it->sameNameColumns) {
        values << readField(row, column);
    }
    return values;
}

}  // namespace initrows
