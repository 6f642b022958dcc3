#include "services/init_download.h"

#include "db/db.h"
#include "link/device_identity.h"
#include "platform/clock.h"
#include "services/http_client.h"
#include "util/date_text.h"
#include "util/json_number.h"

#include <QCalendar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

const QString kInitPath = QStringLiteral("apis/init");
const QString kProviders = QStringLiteral("providers");
const QString kInvoices = QStringLiteral("invoices");
const QString kProducts = QStringLiteral("products");

// Text for a column: never a null QString, which SQLite would store as NULL and a NOT NULL
// column would refuse.
QString columnText(const QString& text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// A value "in text form": texts as they are, numbers as their decimal text, lists and objects
// as compact JSON; null and absent give the fall-back.
QString textOf(const QJsonValue& value, const QString& fallback = QString());

QString textForm(const QJsonValue& value, const QString& fallback) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            const double number = value.toDouble();
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
                return QString::number(static_cast<qint64>(number));
            }
            return QString::number(number, 'g', 17);
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return fallback;
}

QString textOf(const QJsonValue& value, const QString& fallback) {
    return columnText(textForm(value, fallback));
}

// A text field: a text or a number (kept as its text); absent, null or another kind gives the
// fall-back.
QString plainText(const QJsonValue& value, const QString& fallback = QString()) {
    if (value.isString() || value.isDouble()) {
        return textOf(value);
    }
    return columnText(fallback);
}

std::optional<QString> optionalText(const QJsonValue& value) {
    if (value.isString() || value.isDouble()) {
        return textOf(value);
    }
    return std::nullopt;
}

// Numbers are read tolerantly: 1500, 1500.0 and "1500" are the same price.
qint64 intOf(const QJsonValue& value, qint64 fallback = 0) {
    return jsonnum::intOr(value, fallback);
}

double realOf(const QJsonValue& value, double fallback = 0.0) {
    return jsonnum::realOr(value, fallback);
}

// An id or key the row cannot do without.
qint64 requiredInt(const QJsonObject& row, const char* key) {
    const std::optional<qint64> value = jsonnum::readInt(row.value(QLatin1String(key)));
    if (!value) {
        throw initrows::RowError(std::string("the field \"") + key +
                                 "\" is missing or not a number");
    }
    return *value;
}

// A value "as it comes" for an integer column: a number (or numeric text), else NULL.
QVariant intOrNull(const QJsonValue& value) {
    const std::optional<qint64> number = jsonnum::readInt(value);
    return number ? QVariant(*number) : QVariant();
}

// "hasDebt" arrives as true or as 1; both mean the invoice is (partly) on credit.
bool flagOf(const QJsonValue& value) {
    if (value.isBool()) {
        return value.toBool();
    }
    const std::optional<qint64> number = jsonnum::readInt(value);
    return number && *number == 1;
}

// A list that may also arrive as its JSON text.
QJsonArray listOf(const QJsonValue& value) {
    if (value.isArray()) {
        return value.toArray();
    }
    if (value.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        if (document.isArray()) {
            return document.array();
        }
    }
    return {};
}

QStringList columns(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names) {
        list << QLatin1String(name);
    }
    return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<InitAccountValues> InitAccountValues::fromCheckAnswer(const QString& phone,
                                                                    const QJsonObject& answer,
                                                                    QString* error) {
    const QJsonValue code = answer.value(QStringLiteral("userCode"));
    if (!code.isString() || code.toString().isEmpty()) {
        if (error) {
            *error = QStringLiteral("the answer holds no account code");
        }
        return std::nullopt;
    }
    InitAccountValues values;
    values.phone = phone;
    values.userCode = code.toString();
    if (const std::optional<qint64> id = jsonnum::readInt(answer.value(QStringLiteral("userId")))) {
        values.userId = *id;
    }
    values.storeName = optionalText(answer.value(QStringLiteral("storeName")));
    values.status = optionalText(answer.value(QStringLiteral("storeStatus")));
    values.province = optionalText(answer.value(QStringLiteral("storeProvince")));
    values.city = optionalText(answer.value(QStringLiteral("storeCity")));
    values.area = optionalText(answer.value(QStringLiteral("storeArea")));
    values.address = optionalText(answer.value(QStringLiteral("address")));
    values.managerName = optionalText(answer.value(QStringLiteral("managerName")));
    if (const std::optional<qint64> number =
            jsonnum::readInt(answer.value(QStringLiteral("deviceNumber")))) {
        values.deviceNumber = *number;
    }
    values.deviceCode = optionalText(answer.value(QStringLiteral("deviceCode")));
    values.currentTurn = answer.value(QStringLiteral("currentTurn"));
    values.turnResetTime = answer.value(QStringLiteral("turnResetTime"));
    return values;
}

void SyncProgressController::updateStatus(const QString& status, double progress) {
    _status = status;
    _progress = progress;
    emit changed();
}

const QList<InitKind>& initKinds() {
    static const QList<InitKind> kinds = {
        {QStringLiteral("users"), QStringLiteral("مشتریان"), 0.1, 0.1,
         QStringLiteral("StoreUsers")},
        {QStringLiteral("products"), QStringLiteral("کالاها"), 0.2, 0.2,
         QStringLiteral("StoreProducts")},
        {QStringLiteral("invoices"), QStringLiteral("فاکتورها"), 0.4, 0.3,
         QStringLiteral("StoreMainInvoices")},
        {QStringLiteral("expenses"), QStringLiteral("هزینه‌ها"), 0.7, 0.1,
         QStringLiteral("Expenses")},
        {QStringLiteral("checks"), QStringLiteral("چک‌ها"), 0.8, 0.1,
         QStringLiteral("StoreCheck")},
        {QStringLiteral("providers"), QStringLiteral("تامین‌کنندگان"), 0.9, 0.05,
         QStringLiteral("StoreProviders")},
        {QStringLiteral("waiting_invoices"), QStringLiteral("فاکتورهای معلق"), 0.95, 0.05,
         QStringLiteral("WaitingInvoices")},
        {QStringLiteral("init_products"), QStringLiteral("مواد اولیه"), 0.95, 0.05,
         QStringLiteral("StoreInitProducts")},
        {QStringLiteral("init_formulas"), QStringLiteral("فرمول مواد اولیه"), 0.95, 0.05,
         QStringLiteral("StoreInitProductFormula")},
        {QStringLiteral("user_transactions"), QStringLiteral("گردش حساب مشتریان"), 0.98, 0.02,
         QStringLiteral("StoreUserTransactions")},
        {QStringLiteral("reminders"), QStringLiteral("یادآوری‌ها"), 0.98, 0.005,
         QStringLiteral("Reminders")},
        {QStringLiteral("employees"), QStringLiteral("پرسنل"), 0.985, 0.005,
         QStringLiteral("StoreEmployees")},
        {QStringLiteral("attendance"), QStringLiteral("حضور و غیاب"), 0.99, 0.003,
         QStringLiteral("EmployeeAttendance")},
        {QStringLiteral("advances"), QStringLiteral("مساعده‌ها"), 0.993, 0.003,
         QStringLiteral("EmployeeAdvancePayments")},
        {QStringLiteral("salary_slips"), QStringLiteral("فیش‌های حقوقی"), 0.996, 0.004,
         QStringLiteral("EmployeeSalarySlips")},
    };
    return kinds;
}

// ---------------------------------------------------------------------------------------------

namespace initrows {

QString formatCustomDate(const QString& text, const QDate& today) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return datetext::writeDate(today);
    }
    QString date = trimmed;
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    date = date.section(QLatin1Char('T'), 0, 0);
    date = date.section(QLatin1Char(' '), 0, 0);
    const std::optional<datetext::DateNumbers> numbers =
        datetext::readDateNumbers(date.split(QLatin1Char('-')));
    if (!numbers) {
        return text;
    }
    // Zero-padded like every stored date, so that text order is date order.
    return QStringLiteral("%1-%2-%3")
        .arg(numbers->year)
        .arg(numbers->month, 2, 10, QLatin1Char('0'))
        .arg(numbers->day, 2, 10, QLatin1Char('0'));
}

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
    if (!gregorian.isValid()) {
        return text;
    }
    return datetext::writeJalali(gregorian, QLatin1Char('-'));
}

qint64 invoiceLineAmount(const QJsonObject& line) {
    const qint64 basePrice = intOf(line.value(QStringLiteral("basePrice")));
    const double count = realOf(line.value(QStringLiteral("count")));
    qint64 amount = jsonnum::roundToInt(static_cast<double>(basePrice) * count);
    const qint64 off = intOf(line.value(QStringLiteral("off")));
    if (off > 0) {
        amount =
            jsonnum::roundToInt(static_cast<double>(amount) -
                                static_cast<double>(off) * static_cast<double>(amount) / 100.0);
    }
    return amount;
}

namespace {

QVariantList users(const QJsonObject& row, RowContext& context) {
    const QJsonValue selected = row.value(QStringLiteral("selected"));
    const bool isSelected = selected.isUndefined() || selected.isNull() || flagOf(selected);
    return {intOf(row.value(QStringLiteral("id"))),
            ++context.customerCounter,
            plainText(row.value(QStringLiteral("name"))),
            plainText(row.value(QStringLiteral("phone"))),
            plainText(row.value(QStringLiteral("address"))),
            isSelected ? 1 : 0,
            intOf(row.value(QStringLiteral("lottery")))};
}

QVariantList products(const QJsonObject& row, RowContext& context) {
    StoreProducts product;
    product.id = requiredInt(row, "id");
    const QJsonValue category = row.value(QStringLiteral("category"));
    if (!category.isString()) {
        throw RowError("the field \"category\" is missing or not a text");
    }
    product.category = columnText(category.toString());
    product.name = plainText(row.value(QStringLiteral("name")));
    product.count = realOf(row.value(QStringLiteral("count")));
    product.pCount = product.count;
    product.price = intOf(row.value(QStringLiteral("price")));
    product.productionPrice = intOf(row.value(QStringLiteral("productionPrice")));
    product.off = intOf(row.value(QStringLiteral("off")));
    product.pastPrice = intOf(row.value(QStringLiteral("pastSalePrice")));
    product.pastProductionPrice = intOf(row.value(QStringLiteral("pastProductionPrice")));
    product.activePastPrice = intOf(row.value(QStringLiteral("activePastPrice")));
    product.kID = plainText(row.value(QStringLiteral("kID")));
    product.unit = plainText(row.value(QStringLiteral("unit")));
    product.expired = plainText(row.value(QStringLiteral("expired")));
    const QString image = plainText(row.value(QStringLiteral("image")));
    product.image = image.isEmpty() ? QString(QLatin1String("")) : context.imagePrefix + image;
    product.items = textOf(row.value(QStringLiteral("items")), QStringLiteral("null"));
    product.finalPrice = 0.0;
    product.saleCount = 0.0;
    product.pSaleCount = 0.0;
    product.quantityText = StoreProducts::formatQuantity(0.0);
    if (context.products) {
        context.products->append(product);
    }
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

QVariantList invoices(const QJsonObject& row, RowContext& context) {
    const QJsonArray orders = listOf(row.value(QStringLiteral("orders")));
    qint64 total = 0;
    for (const QJsonValue& line : orders) {
        total += invoiceLineAmount(line.toObject());
    }
    const qint64 turn = intOf(row.value(QStringLiteral("turn")));
    context.queueNumber = std::max(context.queueNumber, turn);
    const bool hasDebt = flagOf(row.value(QStringLiteral("hasDebt")));
    const double debt = realOf(row.value(QStringLiteral("debt")));
    const qint64 remind = hasDebt ? jsonnum::roundToInt(static_cast<double>(total) - debt) : 0;
    const QJsonValue ordersValue = row.value(QStringLiteral("orders"));
    const QJsonValue payments = row.value(QStringLiteral("paymentItems"));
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
            jsonnum::roundToInt(debt),
            hasDebt ? 1 : 0,
            total,
            remind,
            0,
            1,
            textOf(row.value(QStringLiteral("device")))};
}

QVariantList expenses(const QJsonObject& row, RowContext&) {
    return {requiredInt(row, "id"),
            plainText(row.value(QStringLiteral("name"))),
            plainText(row.value(QStringLiteral("date"))),
            textOf(row.value(QStringLiteral("price")), QStringLiteral("0")),
            0,
            QString(QLatin1String(""))};
}

QVariantList checks(const QJsonObject& row, RowContext&) {
    return {requiredInt(row, "id"),
            intOf(row.value(QStringLiteral("storeProviderId"))),
            intOf(row.value(QStringLiteral("price"))),
            plainText(row.value(QStringLiteral("factorCode"))),
            plainText(row.value(QStringLiteral("code"))),
            plainText(row.value(QStringLiteral("description"))),
            textOf(row.value(QStringLiteral("allLogs")), QStringLiteral("[]")),
            plainText(row.value(QStringLiteral("date"))),
            plainText(row.value(QStringLiteral("addedDate"))),
            intOf(row.value(QStringLiteral("isPassed"))),
            QStringLiteral("main")};
}

QVariantList waitingInvoices(const QJsonObject& row, RowContext& context) {
    const qint64 turn = intOf(row.value(QStringLiteral("turn")));
    context.queueNumber = std::max(context.queueNumber, turn);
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
    if (!count) {
        throw RowError("the field \"count\" is missing or not a number");
    }
    return {id,
            plainText(row.value(QStringLiteral("name"))),
            intOf(row.value(QStringLiteral("price"))),
            *count,
            0,
            plainText(row.value(QStringLiteral("unit")))};
}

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

struct SameNameColumn {
    const char* name;
    FieldKind kind;
};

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
    return {};
}

// A kind is written either by its own converter or, where every column simply reads the field
// of its name, by its list of such columns.
struct RowWriter {
    QStringList columns;
    QVariantList (*convert)(const QJsonObject& row, RowContext& context) = nullptr;
    QList<SameNameColumn> sameNameColumns;
};

RowWriter byName(std::initializer_list<SameNameColumn> list) {
    RowWriter writer;
    for (const SameNameColumn& column : list) {
        writer.columns << QLatin1String(column.name);
        writer.sameNameColumns << column;
    }
    return writer;
}

const QHash<QString, RowWriter>& rowWriters() {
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
    static const QStringList none;
    const auto it = rowWriters().constFind(syncType);
    return it == rowWriters().constEnd() ? none : it->columns;
}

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

// ---------------------------------------------------------------------------------------------

InitDownload::InitDownload(HttpClient& http, DB& db, InitDownloadPorts ports, QObject* parent)
    : QObject(parent), _http(http), _db(db), _ports(std::move(ports)) {}

InitDownload::~InitDownload() = default;

QString InitDownload::failureText(const QString& reason) {
    return QStringLiteral("خطایی در همگام‌سازی رخ داد: ") + reason;
}

bool InitDownload::start(const InitAccountValues& values) {
    if (_running) {
        return false;
    }
    _running = true;
    ++_run;
    _values = values;
    _counts.clear();
    _pageSize = 1000;
    _lastTempId = 0;
    _products.clear();
    _state = {};
    _rows = {};
    _rows.products = &_products;
    QString prefix = _http.baseAddress();
    if (prefix.endsWith(QLatin1Char('/'))) {
        prefix.chop(1);
    }
    _rows.imagePrefix = prefix;
    const QDateTime now = _db.clock().now();
    _rows.today = now.date();
    // 90 days as the server counts them: 7,776,000 seconds before now, as a local date.
    _dateFrom = datetext::writeDate(now.addSecs(-7776000).date());

    _progress.updateStatus(QString(), 0.0);
    if (_ports.clearSharedProducts) {
        _ports.clearSharedProducts();
    }
    if (!_db.isOpen() && !_db.database().isOpen()) {
        fail(QStringLiteral("پایگاه داده باز نشد"), QStringLiteral("the database is not open"));
        return true;
    }
    _progress.updateStatus(QStringLiteral("دریافت متادیتای سیستم..."), 0.05);
    requestSummary();
    return true;
}

void InitDownload::requestSummary() {
    const QString deviceId = _deviceId.isEmpty() ? globalDeviceId() : _deviceId;
    const FormFields fields{{QStringLiteral("code"), _values.userCode},
                            {QStringLiteral("phone"), _values.phone},
                            {QStringLiteral("sync_type"), QStringLiteral("summary")},
                            {QStringLiteral("deviceId"), deviceId}};
    const quint64 run = _run;
    _http.postForm(kInitPath, fields, this, [this, run](const HttpAnswer& answer) {
        if (run == _run && _running) {
            onSummary(answer);
        }
    });
}

void InitDownload::onSummary(const HttpAnswer& answer) {
    if (!answer.ok) {
        fail(answer.answered ? QStringLiteral("پاسخ سرور قابل خواندن نیست")
                             : QStringLiteral("ارتباط با سرور برقرار نشد"),
             answer.error);
        return;
    }
    const QJsonValue check = answer.json.value(QStringLiteral("check"));
    if (!check.isBool()) {
        fail(QStringLiteral("پاسخ سرور قابل خواندن نیست"),
             QStringLiteral("summary: \"check\" is not a bool"));
        return;
    }
    if (!check.toBool()) {
        const QJsonValue message = answer.json.value(QStringLiteral("message"));
        const QString text = message.isString() && !message.toString().isEmpty()
                                 ? message.toString()
                                 : QStringLiteral("خطا در دریافت خلاصه");
        fail(QStringLiteral("Exception: ") + text, QStringLiteral("summary refused"));
        return;
    }

    const QJsonObject counts = answer.json.value(QStringLiteral("counts")).toObject();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        _counts.insert(it.key(), std::max<qint64>(0, intOf(it.value())));
    }
    const qint64 batch = intOf(answer.json.value(QStringLiteral("batch_size")), 1000);
    // A page size of 0 or less would never end the paging; the server's default stands in.
    _pageSize = batch > 0 ? batch : 1000;
    _lastTempId = intOf(answer.json.value(QStringLiteral("last_temp_id")));

    // The account row itself is written only after the last page (finishPages).
    _account = {};
    _account.id = _values.userId;
    _account.userName = _values.phone;
    _account.userCode = _values.userCode;
    _account.name = _values.storeName;
    _account.status = _values.status;
    _account.address = _values.address;
    _account.province = _values.province;
    _account.city = _values.city;
    _account.area = _values.area;
    _account.deviceNumber = _values.deviceNumber;
    _account.deviceCode = _values.deviceCode;
    _account.managerName = _values.managerName;

    qint64 queue = 0;
    const QJsonValue summaryTurn = answer.json.value(QStringLiteral("currentTurn"));
    if (!_values.currentTurn.isUndefined() && !_values.currentTurn.isNull()) {
        queue = intOf(_values.currentTurn);
    } else if (!summaryTurn.isUndefined() && !summaryTurn.isNull()) {
        queue = intOf(summaryTurn);
    }
    _rows.queueNumber = std::max<qint64>(0, queue);

    QString resetTime = textOf(_values.turnResetTime).trimmed();
    if (resetTime.isEmpty()) {
        resetTime = textOf(answer.json.value(QStringLiteral("turnResetTime"))).trimmed();
    }
    if (resetTime.isEmpty()) {
        resetTime = QStringLiteral("00:00");
    }

    const int queueNumber = static_cast<int>(std::min<qint64>(_rows.queueNumber, INT_MAX));
    bool stored = _db.insertDefaultSettings(queueNumber, resetTime);
    if (stored && queueNumber > 0) {
        stored = _db.setCurrentTurn(queueNumber);
    }
    stored = stored && _db.updateTurnResetTime(resetTime);
    if (!stored) {
        fail(QStringLiteral("ذخیره تنظیمات در پایگاه داده ناموفق بود"), _db.lastError());
        return;
    }

    _state = {};
    _state.kindIndex = -1;
    nextKind();
}

void InitDownload::nextKind() {
    const QList<InitKind>& kinds = initKinds();
    while (++_state.kindIndex < kinds.size()) {
        const InitKind& kind = kinds[_state.kindIndex];
        const qint64 count = _counts.value(kind.syncType, 0);
        if (kind.syncType == kProviders) {
            // Providers are always asked for, once, whatever the summary says.
            _state.pages = 1;
        } else if (count == 0) {
            continue;
        } else {
            _state.pages = static_cast<int>((count + _pageSize - 1) / _pageSize);
        }
        _state.page = 1;
        _state.attempt = 0;
        requestPage();
        return;
    }
    finishPages();
}

void InitDownload::requestPage() {
    const InitKind& kind = initKinds()[_state.kindIndex];
    if (_state.attempt == 0) {
        _progress.updateStatus(QStringLiteral("دریافت %1 (صفحه %2 از %3)...")
                                   .arg(kind.label)
                                   .arg(_state.page)
                                   .arg(_state.pages),
                               kind.start + kind.weight * _state.page / _state.pages);
    }
    const FormFields fields{
        {QStringLiteral("code"), _values.userCode},
        {QStringLiteral("phone"), _values.phone},
        {QStringLiteral("sync_type"), kind.syncType},
        {QStringLiteral("page"), QString::number(_state.page)},
        {QStringLiteral("date_from"), kind.syncType == kInvoices ? _dateFrom : QString()}};
    const quint64 run = _run;
    _http.postForm(kInitPath, fields, this, [this, run](const HttpAnswer& answer) {
        if (run == _run && _running) {
            onPage(answer);
        }
    });
}

void InitDownload::onPage(const HttpAnswer& answer) {
    const InitKind& kind = initKinds()[_state.kindIndex];
    const QString where = QStringLiteral("%1 (صفحه %2)").arg(kind.label).arg(_state.page);
    if (!answer.ok) {
        fail(answer.answered ? QStringLiteral("پاسخ سرور برای %1 قابل خواندن نیست").arg(where)
                             : QStringLiteral("ارتباط با سرور هنگام دریافت %1 قطع شد").arg(where),
             answer.error);
        return;
    }
    const QJsonValue check = answer.json.value(QStringLiteral("check"));
    if (!check.isBool()) {
        fail(QStringLiteral("پاسخ سرور برای %1 قابل خواندن نیست").arg(where),
             QStringLiteral("%1 page %2: \"check\" is not a bool")
                 .arg(kind.syncType)
                 .arg(_state.page));
        return;
    }
    if (!check.toBool()) {
        // A refused page used to be skipped and the download reported complete without its
        // rows; it is asked for once more, and a second refusal fails the download.
        if (_state.attempt == 0) {
            _state.attempt = 1;
            requestPage();
            return;
        }
        fail(QStringLiteral("سرور %1 را نفرستاد").arg(where),
             QStringLiteral("%1 page %2 refused twice").arg(kind.syncType).arg(_state.page));
        return;
    }
    const QJsonValue data = answer.json.value(QStringLiteral("data"));
    if (!data.isUndefined() && !data.isNull() && !data.isArray()) {
        fail(QStringLiteral("پاسخ سرور برای %1 قابل خواندن نیست").arg(where),
             QStringLiteral("%1 page %2: \"data\" is not a list")
                 .arg(kind.syncType)
                 .arg(_state.page));
        return;
    }
    QString reason;
    if (!storePage(kind, data.toArray(), &reason)) {
        return fail(reason);
    }
    if (_state.page < _state.pages) {
        ++_state.page;
        _state.attempt = 0;
        requestPage();
        return;
    }
    completeKind();
}

bool InitDownload::storePage(const InitKind& kind, const QJsonArray& data, QString* reason) {
    // Every row is converted before anything is written, so a malformed row leaves no row of
    // its page behind; the page is then written in one transaction.
    QList<QVariantList> rows;
    rows.reserve(data.size());
    initrows::RowContext context = _rows;
    QList<StoreProducts> pageProducts;
    context.products = &pageProducts;
    int index = 0;
    try {
        for (const QJsonValue& element : data) {
            ++index;
            if (!element.isObject()) {
                throw initrows::RowError("the row is not an object");
            }
            rows.append(initrows::convert(kind.syncType, element.toObject(), context));
        }
    } catch (const initrows::RowError& error) {
        qWarning("first download: %s page %d row %d: %s", qPrintable(kind.syncType), _state.page,
                 index, error.what());
        *reason = QStringLiteral("ردیف %1 از %2 (صفحه %3) نامعتبر است")
                      .arg(index)
                      .arg(kind.label)
                      .arg(_state.page);
        return false;
    }

    const QStringList& columns = initrows::columnsOf(kind.syncType);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        marks << QStringLiteral("?");
    }
    // Table and column names come from the fixed tables above; values are bound.
    const QString statement =
        QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
            .arg(kind.table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QString dbError;
    const bool written = _db.transaction([&] {
        // The sold lines are made once from every downloaded invoice (finishPages), not by
        // their triggers row by row.
        if (kind.table == QLatin1String("StoreMainInvoices") && !_db.dropSoldLines()) {
            return false;
        }
        QSqlQuery query(_db.database());
        if (!query.prepare(statement)) {
            dbError = query.lastError().text();
            return false;
        }
        for (const QVariantList& values : rows) {
            for (qsizetype i = 0; i < values.size(); ++i) {
                query.bindValue(static_cast<int>(i), values[i]);
            }
            if (!query.exec()) {
                dbError = query.lastError().text();
                return false;
            }
        }
        return true;
    });
    if (!written) {
        qWarning("first download: writing %s page %d failed: %s", qPrintable(kind.syncType),
                 _state.page, qPrintable(dbError.isEmpty() ? _db.lastError() : dbError));
        *reason = QStringLiteral("ذخیره %1 (صفحه %2) در پایگاه داده ناموفق بود")
                      .arg(kind.label)
                      .arg(_state.page);
        return false;
    }
    // Counters and the queue number move on only with a page that is stored.
    _rows.customerCounter = context.customerCounter;
    _rows.queueNumber = context.queueNumber;
    _products.append(pageProducts);
    return true;
}

void InitDownload::completeKind() {
    if (initKinds()[_state.kindIndex].syncType == kProducts && _ports.setProducts) {
        _ports.setProducts(_products);
    }
    nextKind();
}

void InitDownload::finishPages() {
    const int queueNumber = static_cast<int>(std::min<qint64>(_rows.queueNumber, INT_MAX));
    // The account row and the replay marker make the data count as complete: the start gate
    // opens the shell on an account row, and replay continues after the marker.
    const bool stored = _db.transaction([&] {
        if (!_db.createSoldLines() || !_db.insertUser(_account)) {
            return false;
        }
        if (_lastTempId > 0 && !_db.upsertTemporaryData(_lastTempId)) {
            return false;
        }
        if (queueNumber > 0 && !_db.updateCurrentTurnIfGreater(queueNumber)) {
            return false;
        }
        return true;
    });
    if (!stored) {
        fail(QStringLiteral("ذخیره حساب کاربری در پایگاه داده ناموفق بود"), _db.lastError());
        return;
    }
    if (_ports.refreshHolders) {
        _ports.refreshHolders();
    }
    if (_ports.startLink) {
        _ports.startLink();
    }
    _progress.updateStatus(QStringLiteral("تکمیل نهایی..."), 1.0);
    const quint64 run = _run;
    QTimer::singleShot(_finishDelayMs, this, [this, run] {
        if (run == _run && _running) {
            succeed();
        }
    });
}

void InitDownload::succeed() {
    _running = false;
    if (_ports.signIn) {
        _ports.signIn(_account);
    }
    emit finished(true, QString());
}

void InitDownload::fail(const QString& reason, const QString& logDetail) {
    // The detail names paths, kinds and Qt's errors only: never a field of a request.
    qWarning("first download failed: %s%s%s", qPrintable(reason), logDetail.isEmpty() ? "" : " / ",
             qPrintable(logDetail));
    _running = false;
    emit finished(false, failureText(reason));
}
