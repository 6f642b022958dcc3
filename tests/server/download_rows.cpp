/*
 * Keeps a store's download in step with the broadcasts made since. followInDownload turns a
 * broadcast into row changes, which ChangeLog appends to a list in the store's memory, and
 * withChanges later replays that list, in order, over the rows of one sync type. The rows
 * themselves are never stored here, so whether a change finds its row is settled only at replay.
 * The same memory holds the queue number: rememberStartingTurn seeds it from the download's data,
 * followQueue moves it with the broadcasts, and lastTurn and turnResetTime read it back.
 */
#include "server/download_rows.h"

#include "db/queue_number_store.h"
#include "models/record_fields.h"
#include "models/store_check.h"
#include "util/json_number.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <algorithm>
#include <functional>

namespace testserver {

namespace {

// The list of changes in the store's memory, oldest first. Each entry is a map of "kind" (the sync
// type), "change" (a Change as a number), "key" (the row's id as text) and "row" (the columns).
const QString kChanges = QStringLiteral("downloadChanges");
const QString kTurn = QStringLiteral("turn");
// The queue's daily cycle ("2025-03-07") the last number (or the reset) belongs to, the moment
// of the last reset ("ریست نوبت"), and the store's daily reset time ("06:30").
const QString kTurnCycle = QStringLiteral("turnCycle");
// Kept as ISO text with whole seconds, and written only by a manual reset. The daily reset leaves
// no mark here; it shows as a change of cycle.
const QString kTurnResetAt = QStringLiteral("turnResetAt");
const QString kTurnResetTime = QStringLiteral("turnResetTime");
// True once a broadcast has changed the reset time. A time taken from the starting data does not
// set it, which is how turnResetTime tells the two apart.
const QString kTurnResetTimeChanged = QStringLiteral("turnResetTimeChanged");

// Put replaces the whole row or appends a new one, Merge overwrites only the columns it names in a
// row already there, and Drop removes the row. Merge and Drop do nothing when the row is absent.
// The value goes into the store's memory as a number and is cast back in withChanges.
enum class Change { Put, Merge, Drop };

// Formulas are found by the product they make, one row for each; rows of the other sync types are
// found by "id". Logging and replay both ask here, so they agree on the column.
QString keyColumnOf(const QString& syncType) {
    return syncType == QLatin1String("init_formulas") ? QStringLiteral("mainProductId")
                                                      : QStringLiteral("id");
}

// Ids are compared as the decimal text of a whole number. An id that cannot be read as one gives
// an empty text, which ChangeLog::add refuses, so a downloaded row with an unreadable id can never
// match a logged change.
QString keyText(const QVariant& value) {
    const std::optional<qint64> whole = jsonnum::readWhole(value);
    return whole ? QString::number(*whole) : QString();
}

// Missing, null and empty text all count as not given. A zero does count as given, so a discount
// of 0 still gets through.
bool given(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    return map.contains(QLatin1String(key)) && !value.isNull() &&
           !(value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// A list or map a broadcast carries as itself or as JSON text of it.
QVariant decoded(const QVariant& value) {
    // Only text is parsed: "[1,2]" becomes a list and "{}" an empty map, while text that is not a
    // JSON list or object is handed back unchanged.
    if (value.typeId() != QMetaType::QString)
        return value;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    return document.isNull() ? value : document.toVariant();
}

// Copies only the keys that are present, so a Merge made from the result leaves the columns the
// sender did not mention as they were. A key present with a null value is still copied.
QVariantMap picked(const QVariantMap& from, std::initializer_list<const char*> keys) {
    QVariantMap out;
    for (const char* key : keys) {
        if (from.contains(QLatin1String(key)))
            out.insert(QLatin1String(key), from.value(QLatin1String(key)));
    }
    return out;
}

// The store's list of row changes, written one at a time.
class ChangeLog {
public:
    // Works on a copy of the list and writes it back when destroyed. Until then the store's memory
    // holds the old list, so two logs open on the same memory would lose the changes of the one
    // that ends first.
    explicit ChangeLog(QVariantMap& memory)
        : _memory(memory), _changes(memory.value(kChanges).toList()) {}
    // The list goes back only if something was added, so a broadcast that logs nothing leaves the
    // memory untouched.
    ~ChangeLog() {
        if (_changed)
            _memory.insert(kChanges, _changes);
    }
    // A copy would write its own list back as well, and the last one destroyed would overwrite the
    // other's changes.
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    // Records one change for a later replay. An id that is not a whole number makes the call do
    // nothing, so callers need not check it first.
    void add(const QString& syncType, Change change, const QVariant& id,
             const QVariantMap& row = {}) {
        const QString key = keyText(id);
        if (key.isEmpty())
            return;
        // A Put stands for the whole row, so it must carry its own key column, written as a
        // number. A Merge lands in a row that already has one.
        QVariantMap full = row;
        if (change == Change::Put)
            full.insert(keyColumnOf(syncType), key.toLongLong());
        _changes.append(QVariantMap{
            {"kind", syncType}, {"change", static_cast<int>(change)}, {"key", key}, {"row", full}});
        _changed = true;
    }

private:
    // Must outlive the log, since the destructor still writes to it.
    QVariantMap& _memory;
    QVariantList _changes;
    bool _changed = false;
};

// A purchase's columns as every device writes them from its broadcast: the due date in the
// padded form a device stores ("2027/01/17" for "2027/1/17").
QVariantMap purchaseRow(const QVariantMap& b) {
    // All six columns are set each time, so merging this row into a held purchase overwrites all
    // six, with null where the broadcast lacks the field. Only a date sent as text is padded;
    // another kind of value passes through as it is.
    const QVariant date = b.value(QStringLiteral("checkDate"));
    return {{"storeProviderId", b.value(QStringLiteral("providerId"))},
            {"price", b.value(QStringLiteral("checkPrice"))},
            {"factorCode", b.value(QStringLiteral("factorCode"))},
            {"code", b.value(QStringLiteral("checkSerial"))},
            {"description", b.value(QStringLiteral("checkDescription"))},
            {"date", date.typeId() == QMetaType::QString
                         ? QVariant(recordfields::padDate(date.toString()))
                         : date}};
}

// The lines of a table order as every device stores them: text as received, a map as it is, a
// list keyed by position.
QVariant orderLinesRow(const QVariant& value) {
    // A list of two lines becomes {"0": first, "1": second}. Text is not parsed here, unlike in
    // decoded.
    if (value.typeId() != QMetaType::QVariantList)
        return value;
    QVariantMap byPosition;
    const QVariantList list = value.toList();
    for (qsizetype i = 0; i < list.size(); ++i) byPosition.insert(QString::number(i), list.at(i));
    return byPosition;
}

// Follows a staff action from its answer: "payload" is what the device asked for and "result" what
// came of it. New rows take their id from the result, and the action name picks the table and the
// kind of change.
void followStaff(ChangeLog& log, const QVariantMap& b) {
    const QVariantMap result = b.value(QStringLiteral("result")).toMap();
    const QVariant check = result.value(QStringLiteral("check"));
    // Only a real boolean true counts as success. A missing check, a 1 or the text "true" changes
    // no row.
    if (check.typeId() != QMetaType::Bool || !check.toBool())
        return;
    const QVariantMap payload = b.value(QStringLiteral("payload")).toMap();
    const QString action = b.value(QStringLiteral("action")).toString();
    const QVariant id = result.value(QStringLiteral("id"));
    if (action == QLatin1String("add")) {
        const QVariantMap employee = result.value(QStringLiteral("employee")).toMap();
        log.add(QStringLiteral("employees"), Change::Put, employee.value(QStringLiteral("id")),
                employee);
    } else if (action == QLatin1String("edit")) {
        log.add(
            QStringLiteral("employees"), Change::Merge, id,
            picked(payload, {"name", "phone", "nationalCode", "role", "baseSalary", "hireDate"}));
    } else if (action == QLatin1String("toggle")) {
        log.add(QStringLiteral("employees"), Change::Merge, id,
                {{"isActive", result.value(QStringLiteral("isActive")).toBool() ? 1 : 0}});
    } else if (action == QLatin1String("add_attendance")) {
        // Two ids are in play: the payload's "id" is the employee, stored as "employeeId", and the
        // result's "id" is the new attendance row. Swapping them would file the row under the
        // wrong key. The salary slip below works the same way.
        QVariantMap row = picked(payload, {"date", "checkIn", "checkOut", "delayMinutes",
                                           "overtimeHours", "absence", "description"});
        row.insert(QStringLiteral("employeeId"), payload.value(QStringLiteral("id")));
        log.add(QStringLiteral("attendance"), Change::Put, id, row);
    } else if (action == QLatin1String("add_salary_slip")) {
        QVariantMap row = picked(
            payload, {"year", "month", "baseSalary", "overtimePay", "bonuses", "deductionsAdvance",
                      "deductionsInsurance", "deductionsTax", "otherDeductions", "netSalary",
                      "isPaid", "trackingCode", "description", "paymentDate"});
        row.insert(QStringLiteral("employeeId"), payload.value(QStringLiteral("id")));
        log.add(QStringLiteral("salary_slips"), Change::Put, id, row);
    } else if (action == QLatin1String("toggle_salary_slip_paid")) {
        // Here the payload's "id" is the slip itself. The paid flag becomes 1 only for a value
        // that reads as 1; anything else, unreadable values included, becomes 0.
        log.add(QStringLiteral("salary_slips"), Change::Merge, payload.value(QStringLiteral("id")),
                {{"isPaid", jsonnum::readWhole(payload.value(QStringLiteral("isPaid"))) ==
                                    std::optional<qint64>(1)
                                ? 1
                                : 0}});
    }
}

void followProductEdit(ChangeLog& log, const QVariantMap& b) {
    QVariantMap row;
    // Pairs of the name in the message and the column in the row. Fields sent empty are skipped,
    // so an edit cannot blank one of these columns; "serial" lands in "kID", for example.
    for (const auto& [sent, column] :
         {std::pair{"name", "name"}, std::pair{"category", "category"}, std::pair{"off", "off"},
          std::pair{"serial", "kID"}, std::pair{"unitName", "unit"},
          std::pair{"productImage", "image"}, std::pair{"expiredDate", "expired"}}) {
        if (given(b, sent))
            row.insert(QLatin1String(column), b.value(QLatin1String(sent)));
    }
    // Held to a looser test than the fields above: an empty text is written too, and only a
    // missing or null value leaves the held properties alone.
    if (b.contains(QStringLiteral("items")) && !b.value(QStringLiteral("items")).isNull())
        row.insert(QStringLiteral("items"), b.value(QStringLiteral("items")));
    log.add(QStringLiteral("products"), Change::Merge, b.value(QStringLiteral("productId")), row);
}

using Follow = std::function<void(ChangeLog&, const QVariantMap&)>;

// What each broadcast does to the download's rows, as the devices store it.
const QHash<QString, Follow>& follows() {
    // Built once, on the first call, and shared after that, so iterators from separate calls
    // belong to the same table. A type without an entry changes no row, though it may still move
    // the queue number.
    static const QHash<QString, Follow> table = {
        {QStringLiteral("addProvider"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("providers"), Change::Put,
                     b.value(QStringLiteral("providerId")),
                     {{"name", b.value(QStringLiteral("name"))}});
         }},
        {QStringLiteral("updateProviderName"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("providers"), Change::Merge,
                     b.value(QStringLiteral("providerId")),
                     {{"name", b.value(QStringLiteral("newName"))}});
         }},
        {QStringLiteral("addCheck"),
         [](ChangeLog& log, const QVariantMap& b) {
             QVariantMap row = purchaseRow(b);
             row.insert(QStringLiteral("allLogs"), decoded(b.value(QStringLiteral("allLogs"))));
             row.insert(QStringLiteral("addedDate"), b.value(QStringLiteral("addedDate")));
             row.insert(QStringLiteral("isPassed"), b.value(QStringLiteral("isPassed")));
             row.insert(QStringLiteral("checkType"), QStringLiteral("main"));
             log.add(QStringLiteral("checks"), Change::Put, b.value(QStringLiteral("checkId")),
                     row);
         }},
        {QStringLiteral("addInitFactorCheck"),
         [](ChangeLog& log, const QVariantMap& b) {
             // The same columns as a purchase under "addCheck", but the paid state arrives as
             // "situation" and the row is marked "init". Without "allLogs" it gets an empty list.
             QVariantMap row = purchaseRow(b);
             row.insert(QStringLiteral("allLogs"), b.contains(QStringLiteral("allLogs"))
                                                       ? decoded(b.value(QStringLiteral("allLogs")))
                                                       : QVariant(QVariantList()));
             row.insert(QStringLiteral("addedDate"), b.value(QStringLiteral("addedDate")));
             row.insert(QStringLiteral("isPassed"), b.value(QStringLiteral("situation")));
             row.insert(QStringLiteral("checkType"), QStringLiteral("init"));
             log.add(QStringLiteral("checks"), Change::Put, b.value(QStringLiteral("checkId")),
                     row);
             // Each bought material's price as the purchase set it (its count is the stock the
             // double keeps).
             for (const QVariant& item : b.value(QStringLiteral("newCount")).toList()) {
                 const QVariantMap entry = item.toMap();
                 // A material sent without a price keeps the one it has; a Merge with a null would
                 // wipe it.
                 if (entry.contains(QStringLiteral("price")))
                     log.add(QStringLiteral("init_products"), Change::Merge,
                             entry.value(QStringLiteral("productId")),
                             {{"price", entry.value(QStringLiteral("price"))}});
             }
         }},
        {QStringLiteral("editCheck"),
         [](ChangeLog& log, const QVariantMap& b) {
             // A Merge, because this message carries only the shared purchase columns: the row
             // keeps its "allLogs", "addedDate", "isPassed" and "checkType".
             log.add(QStringLiteral("checks"), Change::Merge, b.value(QStringLiteral("checkId")),
                     purchaseRow(b));
         }},
        {QStringLiteral("editFactorCheck"),
         [](ChangeLog& log, const QVariantMap& b) {
             QVariantMap row = purchaseRow(b);
             row.insert(QStringLiteral("allLogs"), decoded(b.value(QStringLiteral("allLogs"))));
             log.add(QStringLiteral("checks"), Change::Merge, b.value(QStringLiteral("checkId")),
                     row);
         }},
        {QStringLiteral("changeCheckSituation"),
         [](ChangeLog& log, const QVariantMap& b) {
             // Paid, in the value every device writes for it.
             log.add(QStringLiteral("checks"), Change::Merge, b.value(QStringLiteral("checkId")),
                     {{"isPassed", StoreCheck::kPaid}});
         }},
        {QStringLiteral("deleteCheck"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("checks"), Change::Drop, b.value(QStringLiteral("checkId")));
         }},
        {QStringLiteral("deleteInitCheck"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("checks"), Change::Drop, b.value(QStringLiteral("checkId")));
         }},
        {QStringLiteral("updateInitStoreProduct"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("init_products"), Change::Merge,
                     b.value(QStringLiteral("productId")), picked(b, {"name", "price", "unit"}));
         }},
        {QStringLiteral("saveFormula"),
         [](ChangeLog& log, const QVariantMap& b) {
             // A Put under the made product's id, so saving a formula again replaces the earlier
             // one instead of adding a second.
             log.add(QStringLiteral("init_formulas"), Change::Put,
                     b.value(QStringLiteral("mainProductId")),
                     {{"allInitProduct", decoded(b.value(QStringLiteral("allInitProduct")))}});
         }},
        {QStringLiteral("addNewExpense"),
         [](ChangeLog& log, const QVariantMap& b) {
             // The date comes either as three numbers or as text: [2025, 3, 7] becomes
             // "2025-03-07", and text is kept as sent.
             const QVariantList parts = b.value(QStringLiteral("date")).toList();
             const QString date =
                 parts.size() == 3
                     ? QDate(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt())
                           .toString(QStringLiteral("yyyy-MM-dd"))
                     : b.value(QStringLiteral("date")).toString();
             log.add(QStringLiteral("expenses"), Change::Put, b.value(QStringLiteral("id")),
                     {{"name", b.value(QStringLiteral("name"))},
                      {"date", date},
                      {"price", b.value(QStringLiteral("price"))},
                      {"deviceCode", b.value(QStringLiteral("deviceCode"))}});
         }},
        {QStringLiteral("editStoreProductCount"),
         [](ChangeLog& log, const QVariantMap& b) {
             // A write-off booked as an expense.
             if (b.value(QStringLiteral("isExpense")).toString() != QLatin1String("1"))
                 return;
             log.add(QStringLiteral("expenses"), Change::Put, b.value(QStringLiteral("expenseId")),
                     {{"name", b.value(QStringLiteral("expenseName"))},
                      {"date", b.value(QStringLiteral("expenseDate"))},
                      {"price", b.value(QStringLiteral("expensePrice"))}});
         }},
        {QStringLiteral("deleteExpense"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("expenses"), Change::Drop,
                     b.value(QStringLiteral("expenseId")));
         }},
        {QStringLiteral("addNewReminder"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("reminders"), Change::Put, b.value(QStringLiteral("id")),
                     picked(b, {"title", "description", "date", "addedDate"}));
         }},
        {QStringLiteral("updateReminder"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("reminders"), Change::Merge, b.value(QStringLiteral("id")),
                     picked(b, {"title", "description", "date", "addedDate"}));
         }},
        {QStringLiteral("deleteReminder"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("reminders"), Change::Drop, b.value(QStringLiteral("id")));
         }},
        {QStringLiteral("addOrder"),
         [](ChangeLog& log, const QVariantMap& b) {
             // An order the store placed with itself is no table order.
             if (b.contains(QStringLiteral("sender")) && b.contains(QStringLiteral("storeId")) &&
                 b.value(QStringLiteral("sender")).toString() ==
                     b.value(QStringLiteral("storeId")).toString())
                 return;
             // Placed again, an order changes its lines only (a merge of a row not held yet
             // changes nothing, the put that follows makes it).
             const QVariant lines = orderLinesRow(b.value(QStringLiteral("orders")));
             // The log cannot tell whether the order is already held, so it records both cases and
             // the replay picks. For a held order the Merge swaps its lines and the Put is
             // skipped; for a new one the Merge finds nothing and the Put appends it.
             log.add(QStringLiteral("waiting_invoices"), Change::Merge,
                     b.value(QStringLiteral("invoiceId")), {{"allOrders", lines}});
             // "onlyIfNew" is an instruction to withChanges, not a column; it is taken out before
             // the row is written. It protects the approval, address and number of an order placed
             // again from being reset.
             log.add(QStringLiteral("waiting_invoices"), Change::Put,
                     b.value(QStringLiteral("invoiceId")),
                     {{"sender", b.value(QStringLiteral("sender"))},
                      {"number", b.value(QStringLiteral("number"))},
                      {"tableNumber", b.contains(QStringLiteral("tableNumber"))
                                          ? b.value(QStringLiteral("tableNumber"))
                                          : QVariant(QStringLiteral("0"))},
                      {"allOrders", lines},
                      {"approved", 0},
                      {"address", b.value(QStringLiteral("address"))},
                      {"turn", b.value(kTurn)},
                      {"onlyIfNew", true}});
         }},
        {QStringLiteral("approveOrder"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("waiting_invoices"), Change::Merge,
                     b.value(QStringLiteral("invoiceId")), {{"approved", 1}});
         }},
        {QStringLiteral("editInvoiceOrders"),
         [](ChangeLog& log, const QVariantMap& b) {
             // Unlike at placing, JSON text is parsed here and a list stays a list instead of
             // being keyed by position.
             log.add(QStringLiteral("waiting_invoices"), Change::Merge,
                     b.value(QStringLiteral("invoiceId")),
                     {{"allOrders", decoded(b.value(QStringLiteral("allOrders")))}});
         }},
        {QStringLiteral("deleteOrder"),
         [](ChangeLog& log, const QVariantMap& b) {
             // A deleted order and one moved to the invoices ("addOrderToInvoices" below) both end
             // the same way for this table: the row leaves the waiting orders.
             log.add(QStringLiteral("waiting_invoices"), Change::Drop,
                     b.value(QStringLiteral("invoiceId")));
         }},
        {QStringLiteral("addOrderToInvoices"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("waiting_invoices"), Change::Drop,
                     b.value(QStringLiteral("invoiceId")));
         }},
        {QStringLiteral("storeEmployeeActionBroadcast"), followStaff},
        {QStringLiteral("updateStoreProduct"), followProductEdit},
        {QStringLiteral("updateProductSerial"),
         [](ChangeLog& log, const QVariantMap& b) {
             log.add(QStringLiteral("products"), Change::Merge,
                     b.value(QStringLiteral("productId")),
                     {{"kID", b.value(QStringLiteral("serial"))}});
         }},
        {QStringLiteral("addStoreProduct"),
         [](ChangeLog& log, const QVariantMap& b) {
             // A product made without properties holds an empty set of them.
             log.add(QStringLiteral("products"), Change::Merge,
                     b.value(QStringLiteral("productId")),
                     {{"items", b.contains(QStringLiteral("items")) &&
                                        !b.value(QStringLiteral("items")).isNull()
                                    ? b.value(QStringLiteral("items"))
                                    : QVariant(QStringLiteral("{}"))}});
         }},
        {QStringLiteral("editStoreUser"),
         [](ChangeLog& log, const QVariantMap& b) {
             // The user's id may come under either name, and "userId" wins when both are there.
             // Name and address are both written each time, so one missing from the message ends
             // up empty.
             const QVariant id = b.contains(QStringLiteral("userId"))
                                     ? b.value(QStringLiteral("userId"))
                                     : b.value(QStringLiteral("id"));
             log.add(QStringLiteral("users"), Change::Merge, id,
                     {{"name", b.value(QStringLiteral("name"), QString())},
                      {"address", b.value(QStringLiteral("address"), QString())}});
         }},
    };
    return table;
}

// The queue number a broadcast gave out, for the kinds that draw one. A checked-out table order
// carries the number its order drew when it was placed (and counted then).
std::optional<qint64> turnGiven(const QString& type, const QVariantMap& b) {
    static const QStringList drawing{QStringLiteral("addMainOrder"),
                                     QStringLiteral("addPreMainInvoiceToMainInvoices"),
                                     QStringLiteral("addOrder")};
    if (!drawing.contains(type))
        return std::nullopt;
    // Zero, a negative or an unreadable number counts as no number given, so it cannot touch the
    // queue.
    const std::optional<qint64> turn = jsonnum::readWhole(b.value(kTurn));
    return turn && *turn > 0 ? turn : std::nullopt;
}

// Without a stored time, or with a blank one, the queue's day turns at midnight.
QString resetTimeOf(const QVariantMap& storeMemory) {
    const QString time = storeMemory.value(kTurnResetTime).toString().trimmed();
    return time.isEmpty() ? QStringLiteral("00:00") : time;
}

// The cycle texts stored and compared in this code come from here, which is why plain text
// equality is enough to tell whether two moments share a cycle.
QString cycleAt(const QVariantMap& storeMemory, const QDateTime& moment) {
    return QueueNumberStore::turnCycleDateAt(moment, resetTimeOf(storeMemory));
}

// When a sale's number was given: the moment the sale names, else now (a table order, a sale
// without its moment).
QDateTime givenAt(const QVariantMap& b) {
    // The cuts drop what follows the part needed: "2025-03-07T10:15:30" gives the date,
    // "10:15:30.250" gives 10:15:30. Both must be valid; a time without seconds, such as "10:15",
    // makes the whole moment fall back to now.
    const QDate date = QDate::fromString(b.value(QStringLiteral("date")).toString().left(10),
                                         QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(b.value(QStringLiteral("time")).toString().left(8),
                                         QStringLiteral("HH:mm:ss"));
    if (date.isValid() && time.isValid())
        return QDateTime(date, time);
    return QDateTime::currentDateTime();
}

// The last number given out counts what was given since the queue's last reset, the daily one
// or a manual one: a number given before it (an offline sale uploaded later) raises nothing.
void followQueue(QVariantMap& storeMemory, const QString& type, const QVariantMap& b) {
    const QDateTime now = QDateTime::currentDateTime();
    // A manual reset stores 0 under the current cycle, so lastTurn reports 0 instead of its
    // fallback. The moment is kept too, to turn away numbers given earlier in the same cycle.
    if (type == QLatin1String("resetTurn")) {
        storeMemory.insert(kTurn, 0);
        storeMemory.insert(kTurnCycle, cycleAt(storeMemory, now));
        storeMemory.insert(kTurnResetAt, now.toString(Qt::ISODate));
        return;
    }
    if (type == QLatin1String("updateTurnResetTime")) {
        const QString time = b.value(QStringLiteral("resetTime")).toString().trimmed();
        // A blank time is ignored. A new one changes only when later cycles are reckoned to begin;
        // the last number stays stored.
        if (!time.isEmpty()) {
            storeMemory.insert(kTurnResetTime, time);
            storeMemory.insert(kTurnResetTimeChanged, true);
        }
        return;
    }
    const std::optional<qint64> turn = turnGiven(type, b);
    if (!turn)
        return;
    const QDateTime at = givenAt(b);
    // The stored reset has no milliseconds: a reset at 12:00:00.700 reads back as 12:00:00, so a
    // sale stamped 12:00:00 still counts. With no manual reset yet this is invalid and the check
    // below skips it.
    const QDateTime resetAt =
        QDateTime::fromString(storeMemory.value(kTurnResetAt).toString(), Qt::ISODate);
    const QString cycle = cycleAt(storeMemory, now);
    if (cycleAt(storeMemory, at) != cycle || (resetAt.isValid() && at < resetAt))
        return;
    // A number stored in an earlier cycle counts as 0, so the first number of a new day is taken
    // even when it is lower. Within a cycle the larger wins: with 7 stored, a late 5 leaves 7 and
    // an 8 gives 8. If yesterday ended at 7, a 1 today gives 1.
    const qint64 last = storeMemory.value(kTurnCycle).toString() == cycle
                            ? storeMemory.value(kTurn, 0).toLongLong()
                            : 0;
    storeMemory.insert(kTurn, std::max(*turn, last));
    storeMemory.insert(kTurnCycle, cycle);
}

}  // namespace

// Call it once for each broadcast, in the order they are sent: the changes are appended and
// replayed in that order, and a second call would log them twice.
void followInDownload(QVariantMap& storeMemory, const QVariantMap& broadcast) {
    QString type = broadcast.value(QStringLiteral("type")).toString();
    // Some broadcasts name their kind under "message" instead of "type".
    if (type.isEmpty())
        type = broadcast.value(QStringLiteral("message")).toString();
    // Has to come before the table lookup, because kinds such as "resetTurn" and "addMainOrder"
    // move the queue but have no entry there and would leave at the return below.
    followQueue(storeMemory, type, broadcast);
    const auto found = follows().constFind(type);
    if (found == follows().constEnd())
        return;
    // Lives until the end of the function, where its destructor stores what the entry logged.
    ChangeLog log(storeMemory);
    (*found)(log, broadcast);
}

// Returns the rows with the logged changes of this sync type applied and leaves the memory as it
// is, so each download replays the full list over the rows it is given. A Put of row 5, a Merge of
// its price and a Drop of 5 leave no row 5.
QJsonArray withChanges(const QString& syncType, const QJsonArray& rows,
                       const QVariantMap& storeMemory) {
    const QVariantList changes = storeMemory.value(kChanges).toList();
    const QString keyColumn = keyColumnOf(syncType);
    QJsonArray out = rows;
    // A linear search made afresh for each change, since a Put or a Drop before it may have added
    // a row or shifted the positions.
    const auto indexOf = [&](const QString& key) -> qsizetype {
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (keyText(out.at(i).toObject().value(keyColumn).toVariant()) == key)
                return i;
        }
        return -1;
    };
    for (const QVariant& item : changes) {
        const QVariantMap change = item.toMap();
        if (change.value(QStringLiteral("kind")).toString() != syncType)
            continue;
        const QString key = change.value(QStringLiteral("key")).toString();
        QVariantMap row = change.value(QStringLiteral("row")).toMap();
        const qsizetype at = indexOf(key);
        switch (static_cast<Change>(change.value(QStringLiteral("change")).toInt())) {
            case Change::Put:
                // The take comes first in the condition so that the marker is removed from a new
                // row as well; with the two tests swapped it would end up in the download as a
                // column.
                if (row.take(QStringLiteral("onlyIfNew")).toBool() && at >= 0)
                    break;
                // The replacement is complete: columns the old row had and the logged one lacks
                // are gone.
                if (at >= 0)
                    out.replace(at, QJsonObject::fromVariantMap(row));
                else
                    out.append(QJsonObject::fromVariantMap(row));
                break;
            case Change::Merge:
                if (at >= 0) {
                    QJsonObject merged = out.at(at).toObject();
                    for (auto it = row.cbegin(); it != row.cend(); ++it)
                        merged.insert(it.key(), QJsonValue::fromVariant(it.value()));
                    out.replace(at, merged);
                }
                break;
            case Change::Drop:
                if (at >= 0)
                    out.removeAt(at);
                break;
        }
    }
    return out;
}

// Seeds the queue with the highest number in use: from the summary, the open orders and this
// cycle's sales. With 4 in the summary, 6 on an open order, 9 on a sale today and 30 on one from
// yesterday, it stores 9.
void rememberStartingTurn(QVariantMap& storeMemory, const QJsonValue& summaryTurn,
                          const QJsonArray& sales, const QJsonArray& openOrders,
                          const QString& resetTime) {
    // Stored before the cycle is worked out below, which depends on it. The changed mark is left
    // alone, as this is the store's existing time and no change to it.
    if (!resetTime.trimmed().isEmpty())
        storeMemory.insert(kTurnResetTime, resetTime.trimmed());
    const QString cycle = cycleAt(storeMemory, QDateTime::currentDateTime());
    qint64 turn = jsonnum::readWhole(summaryTurn).value_or(0);
    const auto raise = [&](const QJsonObject& row) {
        turn = std::max(turn, jsonnum::readWhole(row.value(kTurn)).value_or(0));
    };
    // Open orders count whatever their date; only the sales are filtered by cycle.
    for (const QJsonValue& row : openOrders) raise(row.toObject());
    for (const QJsonValue& value : sales) {
        // Sales of this cycle only: "2026/1/5T10:00:00" and "2026-01-05" alike.
        const QJsonObject row = value.toObject();
        // "2026/1/5T10:00:00" is cut to "2026/1/5" and becomes "2026-1-5", then the parts 2026, 1
        // and 5. Splitting into numbers accepts unpadded months and days, which a fixed
        // "yyyy-MM-dd" pattern would refuse.
        QString date = row.value(QStringLiteral("date")).toString().section(u'T', 0, 0);
        date.replace(u'/', u'-');
        const QStringList parts = date.section(u' ', 0, 0).split(u'-');
        // The hour comes from the sale's own "time" field, not from the date text. Without a
        // readable one the sale is placed at noon of its day.
        const QTime time = QTime::fromString(row.value(QStringLiteral("time")).toString().left(5),
                                             QStringLiteral("HH:mm"));
        if (parts.size() == 3 &&
            cycleAt(storeMemory,
                    QDateTime(QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()),
                              time.isValid() ? time : QTime(12, 0))) == cycle)
            raise(row);
    }
    // When no number was found nothing is stored, so lastTurn goes on returning its fallback.
    if (turn > 0) {
        storeMemory.insert(kTurn, turn);
        storeMemory.insert(kTurnCycle, cycle);
    }
}

// The last number given out, for the download to carry. It tests for the key and not for a
// positive number, because a 0 left by a manual reset is an answer of its own and must not give
// way to the fallback.
QJsonValue lastTurn(const QVariantMap& storeMemory, const QJsonValue& fallback) {
    if (!storeMemory.contains(kTurn))
        return fallback;
    // The daily reset came since the last number: the next is 1.
    if (storeMemory.value(kTurnCycle).toString() !=
        cycleAt(storeMemory, QDateTime::currentDateTime()))
        return 0;
    return storeMemory.value(kTurn).toLongLong();
}

// Empty until a broadcast has changed the reset time, so a caller can tell a new time from the one
// the store started with.
std::optional<QString> turnResetTime(const QVariantMap& storeMemory) {
    if (!storeMemory.value(kTurnResetTimeChanged).toBool())
        return std::nullopt;
    return resetTimeOf(storeMemory);
}

}  // namespace testserver
