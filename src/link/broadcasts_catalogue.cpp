// Broadcast branches of the catalogue, customers, expenses, reminders, staff and the store's own
// profile. Only "addStoreProduct" treats the sending device differently.
//
// Each branch reads everything it needs before its first write, and any write that did not happen
// throws: the handler's transaction then leaves the broadcast wholly unapplied.

#include "constants.h"
#include "db/db.h"
#include "db/staff_store.h"
#include "link/broadcast_branches.h"
#include "link/broadcast_reading.h"
#include "link/price_order.h"
#include "bus/bus_events.h"
#include "db/account_store.h"
#include "db/customer_store.h"
#include "db/expense_store.h"
#include "db/product_store.h"

#include <QDate>

namespace broadcast {

namespace {

// Where the server keeps product pictures: its base address without the final "/", then the name.
QString productImagePath(const QString& name) {
    // The result is the base address without its trailing slash and the name set directly after
    // it. No separator is added, so a name has to bring its own leading "/". An empty name gives
    // the bare base address, which addStoreProduct relies on for a product without a picture.
    QString base = constants::siteAPI();
    if (base.endsWith(u'/'))
        base.chop(1);
    return base + name;
}

// Copies the named keys into a new row. A key the source lacks is still inserted, holding an
// invalid QVariant, so the row carries the full set of keys whatever the broadcast held. A caller
// that must keep "not sent" apart from "sent" has to add that key itself, as the "edit" action
// does with hireDate.
QVariantMap pick(const QVariantMap& from, std::initializer_list<const char*> keys) {
    QVariantMap row;
    for (const char* key : keys) row.insert(QLatin1String(key), from.value(QLatin1String(key)));
    return row;
}

// The stored value of a structured field (custom properties), never encoded twice.
QString propertiesText(const QVariant& value) {
    // Both callers test isAbsent first, so this sees a present value. Text that already holds a
    // JSON list or map passes through as it is, a list or map is encoded once, and other text
    // throws with "items" in the message.
    return structuredJsonText(value, "items");
}

// Shared by adding and updating. Missing texts become empty strings, while a present value of the
// wrong kind throws. The id stays optional because the callers differ: addNewReminder hands a
// reminder without one to the store, and updateReminder skips its write.
Reminder readReminder(const QVariantMap& data) {
    Reminder r;
    r.id = optionalInt(data, QStringLiteral("id"));
    r.title = textOr(data, QStringLiteral("title"), QString());
    r.description = textOr(data, QStringLiteral("description"), QString());
    r.date = textOr(data, QStringLiteral("date"), QString());
    r.addedDate = textOr(data, QStringLiteral("addedDate"), QString());
    return r;
}

// The event form of a reminder, with the same keys readReminder takes. A reminder without an id
// sends an invalid QVariant under "id" rather than 0, so listeners can't mistake it for a real
// number.
QVariantMap reminderPayload(const Reminder& r) {
    return {{"id", r.id ? QVariant(*r.id) : QVariant()},
            {"title", r.title},
            {"description", r.description},
            {"date", r.date},
            {"addedDate", r.addedDate}};
}

// The bulk kinds: the server's refusal ("e"), or the list it carried out.
std::optional<QVariantList> bulkList(const BroadcastContext& ctx, const QString& listKey,
                                     const QString& event) {
    // Tests for the key itself, not with isAbsent: an "e" that holds null is still a refusal and
    // is reported with the text "Error". Refusals go out on the same event as a success, told
    // apart by the "error" key. The caller gets nothing back and ends as Applied, so a refused
    // request is not retried.
    if (ctx.data.contains(QStringLiteral("e"))) {
        const QVariant e = ctx.data.value(QStringLiteral("e"));
        ctx.service.invoke(event, {{"error", e.isNull() ? QVariant(QStringLiteral("Error")) : e}});
        return std::nullopt;
    }
    // Neither a refusal nor a list counts as a refusal too. A value that is present but is no list
    // goes on to requireList and throws, which fails the broadcast instead. An empty list is a
    // valid answer and is returned.
    if (isAbsent(ctx.data, listKey)) {
        ctx.service.invoke(event, {{"error", QStringLiteral("Error")}});
        return std::nullopt;
    }
    return requireList(ctx.data, listKey);
}

}  // namespace

BranchResult storeEmployeeActionBroadcast(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const QString action = requireText(data, QStringLiteral("action"));
    const QVariant payloadValue = data.value(QStringLiteral("payload"));
    const QVariantMap result = requireMap(data, QStringLiteral("result"));
    const QVariant check = result.value(QStringLiteral("check"));
    // Only a real boolean true lets the action through; a 1 or the text "true" does not. Otherwise
    // the broadcast ends as Applied with no write and no event.
    if (check.typeId() != QMetaType::Bool || !check.toBool())
        return BranchResult::Applied;
    const QVariantMap payload = payloadValue.toMap();
    // The payload is checked only by the actions that call this, so "add" and "toggle", which take
    // their values from the result, work without one. For any other kind of value, payload is an
    // empty map, and reading it directly would hide the mistake as missing fields.
    auto payloadMap = [&]() {
        if (payloadValue.typeId() != QMetaType::QVariantMap)
            throw BroadcastReadError(QStringLiteral("field \"payload\": map expected"));
        return payload;
    };

    DB& db = DB::instance();
    if (action == QStringLiteral("add")) {
        // The new employee's row comes from the server's result, not from the request in the
        // payload. The staff writes answer with a number, and a negative one is turned into a
        // failed broadcast here.
        need(StaffStore(db).insertEmployee(requireMap(result, QStringLiteral("employee"))) >= 0,
             "insertEmployee");
    } else if (action == QStringLiteral("edit")) {
        const qint64 id = requireInt(result, QStringLiteral("id"));
        QVariantMap row =
            pick(payloadMap(), {"name", "phone", "nationalCode", "role", "baseSalary"});
        // pick would insert hireDate even when the payload has none, so it is added separately and
        // the row holds the key only when there is a value to write.
        if (!isAbsent(payload, QStringLiteral("hireDate")))
            row.insert(QStringLiteral("hireDate"), payload.value(QStringLiteral("hireDate")));
        need(StaffStore(db).updateEmployee(id, row) >= 0, "updateEmployee");
    } else if (action == QStringLiteral("toggle")) {
        const qint64 id = requireInt(result, QStringLiteral("id"));
        const bool active = requireBool(result, QStringLiteral("isActive"));
        need(StaffStore(db).toggleEmployeeActive(id, active) >= 0, "toggleEmployeeActive");
    } else if (action == QStringLiteral("add_attendance")) {
        QVariantMap row = pick(payloadMap(), {"date", "checkIn", "checkOut", "delayMinutes",
                                              "overtimeHours", "absence", "description"});
        // Two ids meet here: the result's "id" is the new attendance record, while the payload's
        // "id" is the employee it belongs to. Swapping them would attach the record to the wrong
        // person. The salary slip below follows the same scheme.
        row.insert(QStringLiteral("id"), result.value(QStringLiteral("id")));
        row.insert(QStringLiteral("employeeId"), payload.value(QStringLiteral("id")));
        need(StaffStore(db).insertAttendance(row) >= 0, "insertAttendance");
    } else if (action == QStringLiteral("add_salary_slip")) {
        QVariantMap row =
            pick(payloadMap(),
                 {"year", "month", "baseSalary", "overtimePay", "bonuses", "deductionsAdvance",
                  "deductionsInsurance", "deductionsTax", "otherDeductions", "netSalary", "isPaid",
                  "trackingCode", "description", "paymentDate"});
        row.insert(QStringLiteral("id"), result.value(QStringLiteral("id")));
        row.insert(QStringLiteral("employeeId"), payload.value(QStringLiteral("id")));
        need(StaffStore(db).insertSalarySlip(row) >= 0, "insertSalarySlip");
    } else if (action == QStringLiteral("toggle_salary_slip_paid")) {
        // Unlike in the two actions above, the payload's "id" here is the salary slip itself, not
        // the employee.
        const qint64 id = requireInt(payloadMap(), QStringLiteral("id"));
        // Paid means the whole number 1 in any form wholeNumber accepts, so 1, 1.0 and "1" count
        // as paid. 0, 2 or a missing value count as unpaid and do not throw.
        const bool paid =
            wholeNumber(payload.value(QStringLiteral("isPaid"))) == std::optional<qint64>(1);
        need(StaffStore(db).toggleSalarySlipPaid(id, paid) >= 0, "toggleSalarySlipPaid");
    }
    // The payload, result and sender let a waiting form tell its own answer from another's.
    QString sender = payload.value(QStringLiteral("deviceId")).toString();
    // The payload's device wins; the broadcast's own deviceId is used when the payload has none or
    // an empty one. If both are missing, the event carries an empty sender.
    if (sender.isEmpty()) {
        sender = data.value(QStringLiteral("deviceId")).toString();
    }
    // An action that matches none of the names above writes nothing, yet still reaches this event
    // and counts as applied.
    ctx.service.invoke(
        busevent::storeEmployeeActionBroadcast,
        {{"action", action}, {"payload", payload}, {"result", result}, {"deviceId", sender}});
    return BranchResult::Applied;
}

BranchResult updateStoreProduct(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 id = requireInt(data, QStringLiteral("productId"));
    DB& db = DB::instance();
    // Read before any write, because the prices stored now become the past prices further down. An
    // empty result is not an error yet: it throws only if a price is given.
    const std::optional<StoreProducts> stored = ProductStore(db).getProductById(id);

    // Empty text means unchanged; any other value, absence included, must have the field's type.
    auto given = [&](const char* key) {
        // Examples: "" gives false and the field is skipped. A missing key gives an invalid
        // QVariant, which is not a string, so the answer is true and the require call that follows
        // throws. A sender that wants a field left alone must therefore send it as empty text.
        const QVariant v = data.value(QLatin1String(key));
        return !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    auto storedProduct = [&]() -> const StoreProducts& {
        if (!stored)
            throw BroadcastReadError(QStringLiteral("product %1 is not stored here").arg(id));
        return *stored;
    };
    // Everything is read first, then written.
    std::vector<std::function<bool()>> writes;
    // Each field follows the same pattern: read and check now, queue the write for later. The
    // lambdas copy v because it is gone when the block ends, long before the queue runs. A bad
    // value in a late field such as expiredDate thus throws before the first write.
    if (given("name")) {
        const QString v = requireText(data, QStringLiteral("name"));
        writes.push_back([&db, id, v] { return ProductStore(db).updateProductName(id, v); });
    }
    if (given("category")) {
        const QString v = requireText(data, QStringLiteral("category"));
        writes.push_back([&db, id, v] { return ProductStore(db).updateProductCategory(id, v); });
    }
    if (given("off")) {
        const qint64 v = requireInt(data, QStringLiteral("off"));
        writes.push_back([&db, id, v] { return ProductStore(db).updateProductOff(id, v); });
    }
    // A price a newer broadcast set stays as it is; the other fields are written as they come.
    const PriceOrder priceOrder(ctx.runningNumber);
    // Asked once per kind and kept, since the same answer decides both whether the write is queued
    // and whether the price is recorded after it. A price that is not given is never asked about
    // and never recorded.
    const bool saleCurrent = given("price") && priceOrder.mayWrite(id, PriceOrder::Kind::Sale);
    const bool productionCurrent =
        given("productionPrice") && priceOrder.mayWrite(id, PriceOrder::Kind::Production);
    // The price is read and checked even when a newer broadcast holds the current one, so an
    // unreadable price fails the broadcast either way; only the write is left out.
    if (given("price")) {
        const qint64 v = boundedPrice(data.value(QStringLiteral("price")), QStringLiteral("price"));
        // The past price is what the product costs before this broadcast. With 100 stored and 120
        // sent, the past price becomes 100 and the sale price 120. The two writes form one step:
        // if saving the past price fails, && skips the new price and the step reports failure.
        const qint64 past = storedProduct().price;
        if (saleCurrent)
            writes.push_back([&db, id, v, past] {
                return ProductStore(db).updatePastSalePrice(id, past) &&
                       ProductStore(db).updateProductSalePrice(id, v);
            });
    }
    // Works like the sale price but under its own kind, so one broadcast may write the production
    // price while its sale price is held back, or the reverse.
    if (given("productionPrice")) {
        const qint64 v = requireInt(data, QStringLiteral("productionPrice"));
        const qint64 past = storedProduct().productionPrice;
        if (productionCurrent)
            writes.push_back([&db, id, v, past] {
                return ProductStore(db).updatePastProductionPrice(id, past) &&
                       ProductStore(db).updateProductProductionPrice(id, v);
            });
    }
    if (given("serial")) {
        const QString v = requireText(data, QStringLiteral("serial"));
        writes.push_back([&db, id, v] { return ProductStore(db).updateStoreProductSerial(id, v); });
    }
    if (given("unitName")) {
        const QString v = requireText(data, QStringLiteral("unitName"));
        writes.push_back([&db, id, v] { return ProductStore(db).updateProductUnit(id, v); });
    }
    // The joined address is stored, not the bare name. An empty name means unchanged and does not
    // reach this point, so an update can't reduce the picture to the base address the way
    // addStoreProduct does.
    if (given("productImage")) {
        const QString v = productImagePath(requireText(data, QStringLiteral("productImage")));
        writes.push_back([&db, id, v] { return ProductStore(db).updateProductImage(id, v); });
    }
    if (given("expiredDate")) {
        const QString v = requireText(data, QStringLiteral("expiredDate"));
        writes.push_back([&db, id, v] { return ProductStore(db).updateProductExpiredDate(id, v); });
    }
    // Absent properties leave the stored ones as they are.
    if (!isAbsent(data, QStringLiteral("items"))) {
        const QString v = propertiesText(data.value(QStringLiteral("items")));
        writes.push_back([&db, id, v] { return ProductStore(db).updateProductItems(id, v); });
    }
    // Writes run in the order they were queued, and the first that reports false throws, so those
    // after it do not run. The ones before it are undone by the handler's rollback.
    for (const auto& write : writes) need(write(), "updateStoreProduct");
    // Recorded after the writes, and only for a price this broadcast really set. Recording one
    // that was held back would credit this broadcast with a price that came from a newer one.
    if (saleCurrent)
        priceOrder.record({id}, PriceOrder::Kind::Sale);
    if (productionCurrent)
        priceOrder.record({id}, PriceOrder::Kind::Production);

    ctx.service.invoke(busevent::updateStoreProduct, data);
    // The product's id lets an open sheet tell its own product's update from another's.
    ctx.service.invoke(busevent::approvedUpdateStoreProduct, {{"productId", id}});
    return BranchResult::Applied;
}

BranchResult addStoreProduct(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    StoreProducts p;
    // Every field is read into p before insertProduct, so a value that cannot be read leaves no
    // half-filled product behind.
    p.id = requireInt(data, QStringLiteral("productId"));
    p.name = requireText(data, QStringLiteral("name"));
    p.count = boundedCount(data.value(QStringLiteral("count")), QStringLiteral("count"));
    // Both figures start from the same checked number: a count of 12 gives 12 in each.
    p.pCount = p.count;
    p.price = boundedPrice(data.value(QStringLiteral("price")), QStringLiteral("price"));
    p.kID = requireText(data, QStringLiteral("serial"));
    p.productionPrice = integerFromText(data.value(QStringLiteral("productionPrice")),
                                        QStringLiteral("productionPrice"));
    p.unit = requireText(data, QStringLiteral("unitName"));
    p.expired = requireText(data, QStringLiteral("expiredDate"));
    // A product without a picture keeps the base address alone, which the views read as none.
    p.image = productImagePath(isAbsent(data, QStringLiteral("productImage"))
                                   ? QString()
                                   : textForm(data.value(QStringLiteral("productImage"))));
    p.off = requireInt(data, QStringLiteral("off"));
    // Absent properties are stored as an empty JSON object, so the column holds readable JSON from
    // the start. In updateStoreProduct, absence instead leaves the stored properties alone.
    p.items = isAbsent(data, QStringLiteral("items"))
                  ? QStringLiteral("{}")
                  : propertiesText(data.value(QStringLiteral("items")));
    p.category = requireText(data, QStringLiteral("category"));
    // These have no source in the broadcast. A new product has no earlier price, so the past
    // prices start at 0 and are filled by the first price change in updateStoreProduct.
    p.finalPrice = 0;
    p.saleCount = 0;
    p.pastPrice = 0;
    p.pastProductionPrice = 0;
    p.activePastPrice = 0;
    need(ProductStore(DB::instance()).insertProduct(p), "insertProduct");

    ctx.service.invoke(
        busevent::addNewStoreProduct,
        {{"category", data.value(QStringLiteral("category"))}, {"product", p.toMap()}});
    // The first event goes out on any device that applies the broadcast; this second one only
    // where the request was made, to answer whoever is waiting for it.
    if (ctx.sentByThisDevice())
        ctx.service.invoke(busevent::approvedAddStoreProduct);
    return BranchResult::Applied;
}

BranchResult addNewExpense(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const QVariantList parts = requireList(data, QStringLiteral("date"));
    // The date arrives as a list in the order year, month, day. The size is checked first because
    // parts.at() below must not be called past the end.
    if (parts.size() != 3)
        throw BroadcastReadError(QStringLiteral("field \"date\": year, month and day expected"));
    const QDate date(static_cast<int>(integerFromText(parts.at(0), QStringLiteral("date"))),
                     static_cast<int>(integerFromText(parts.at(1), QStringLiteral("date"))),
                     static_cast<int>(integerFromText(parts.at(2), QStringLiteral("date"))));
    // QDate turns an impossible day into an invalid date, so 2023, 2, 30 is refused here. Valid
    // dates are also refused when the year lies outside 560 to 3798; both limits themselves are
    // accepted.
    if (!date.isValid() || date.year() < 560 || date.year() > 3798)
        throw BroadcastReadError(QStringLiteral("field \"date\": no such day"));
    Expense expense;
    expense.id = requireInt(data, QStringLiteral("id"));
    expense.name = requireText(data, QStringLiteral("name"));
    // textForm would turn a missing price into the text "null" and store it, so absence has to be
    // caught first.
    if (isAbsent(data, QStringLiteral("price")))
        throw BroadcastReadError(QStringLiteral("field \"price\" missing"));
    // The price is kept as text in the form it was sent: 2 becomes "2" and 2.0 becomes "2.0".
    expense.price = textForm(data.value(QStringLiteral("price")));
    expense.deviceCode = isAbsent(data, QStringLiteral("deviceCode"))
                             ? QString()
                             : textForm(data.value(QStringLiteral("deviceCode")));
    // Stored as zero-padded text, so 2024, 3, 5 becomes "2024-03-05", and such texts sort in date
    // order.
    expense.date = date.toString(QStringLiteral("yyyy-MM-dd"));
    need(ExpenseStore(DB::instance()).insertExpense(expense), "insertExpense");
    // What was stored, so the sheet that sent it can tell its own expense from another device's.
    ctx.service.invoke(busevent::approvedAddNewExpense, {{"id", expense.id},
                                                         {"name", expense.name},
                                                         {"price", expense.price},
                                                         {"date", expense.date},
                                                         {"deviceCode", expense.deviceCode}});
    return BranchResult::Applied;
}

BranchResult addNewReminder(const BroadcastContext& ctx) {
    const Reminder r = readReminder(ctx.data);
    // Only a negative answer is a failed write. The event below repeats what was read from the
    // broadcast, not what the store answered.
    need(ExpenseStore(DB::instance()).addReminder(r) >= 0, "addReminder");
    ctx.service.invoke(busevent::approvedAddNewReminder, reminderPayload(r));
    return BranchResult::Applied;
}

BranchResult updateReminder(const BroadcastContext& ctx) {
    const Reminder r = readReminder(ctx.data);
    // Without an id there is no row to address, so nothing is written. The event is still raised,
    // with an empty id.
    if (r.id)
        need(ExpenseStore(DB::instance())
                 .updateReminderRow(*r.id, r.title, r.description, r.date, r.addedDate),
             "updateReminderRow");
    ctx.service.invoke(busevent::approvedUpdateReminder, reminderPayload(r));
    return BranchResult::Applied;
}

BranchResult deleteReminder(const BroadcastContext& ctx) {
    const qint64 id = requireInt(ctx.data, QStringLiteral("id"));
    need(ExpenseStore(DB::instance()).deleteReminderRow(id), "deleteReminderRow");
    ctx.service.invoke(busevent::approvedDeleteReminder, {{"id", id}});
    return BranchResult::Applied;
}

BranchResult addNewStoreUser(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    const qint64 id = requireInt(data, QStringLiteral("id"));
    const QString name = textOr(data, QStringLiteral("name"), QString());
    const QString phone = textOr(data, QStringLiteral("phone"), QString());
    const QString address = textOr(data, QStringLiteral("address"), QString());
    DB& db = DB::instance();
    const std::optional<StoreUser> stored = CustomerStore(db).getStoreUserById(id);
    // A customer already stored with the same three values needs no write, and no event is raised
    // either. One difference is enough to go on.
    if (stored && stored->name == name && stored->phone == phone && stored->address == address)
        return BranchResult::Applied;
    // A customer is known by phone: the one this device saved by phone for a sale, before the
    // server named it, becomes the server's customer instead of a second row of the same phone.
    const std::optional<StoreUser> savedHere =
        stored || phone.isEmpty() ? std::nullopt : CustomerStore(db).getStoreUserByPhone(phone);
    // Renumbering has to come before the update, which finds the row by the server's id. If the
    // customer was saved here as 7 and the server says 52, row 7 becomes 52 and then receives the
    // new details. The phone is searched only when the id is unknown and the phone is not empty;
    // otherwise customers without a phone could be taken for one another.
    if (savedHere)
        need(CustomerStore(db).renumberStoreUser(savedHere->id, id), "renumberStoreUser");
    if (stored || savedHere) {
        // A customer known here keeps its number, selection and club credit.
        need(CustomerStore(db).updateStoreUserDetails(id, name, phone, address),
             "updateStoreUserDetails");
    } else {
        StoreUser user;
        user.id = id;
        user.name = name;
        user.phone = phone;
        user.address = address;
        user.seqId = 0;
        need(CustomerStore(db).insertStoreUser(user), "insertStoreUser");
    }
    // The id goes out in the form it came in, so one sent as text stays text, unlike the number
    // used for the writes.
    ctx.service.invoke(busevent::approvedAddNewStoreUser, {{"id", data.value(QStringLiteral("id"))},
                                                           {"name", name},
                                                           {"phone", phone},
                                                           {"address", address}});
    return BranchResult::Applied;
}

BranchResult deleteExpense(const BroadcastContext& ctx) {
    const qint64 id = requireInt(ctx.data, QStringLiteral("expenseId"));
    need(ExpenseStore(DB::instance()).deleteExpenseById(id), "deleteExpenseById");
    // The event carries the id as the number that was read, so listeners compare numbers even if
    // the broadcast sent it as text. The product deletion below does the same.
    ctx.service.invoke(busevent::approveDeleteExpense, {{"expenseId", id}});
    return BranchResult::Applied;
}

BranchResult deleteStoreProduct(const BroadcastContext& ctx) {
    const qint64 id = requireInt(ctx.data, QStringLiteral("productId"));
    need(ProductStore(DB::instance()).deleteStoreProduct(id), "deleteStoreProduct");
    ctx.service.invoke(busevent::approvedDeleteStoreProduct, {{"productId", id}});
    return BranchResult::Applied;
}

BranchResult deleteMultipleStoreProducts(const BroadcastContext& ctx) {
    const QString& event = busevent::approvedDeleteMultipleStoreProducts;
    const auto list = bulkList(ctx, QStringLiteral("productIds"), event);
    // bulkList has already raised the event with the error, so nothing is left to do.
    if (!list)
        return BranchResult::Applied;
    QList<qint64> ids;
    // All ids are converted before the first deletion, so one bad entry stops the broadcast while
    // no product has been touched.
    for (const QVariant& v : *list) ids.append(integerFromText(v, QStringLiteral("productIds")));
    for (qint64 id : std::as_const(ids))
        need(ProductStore(DB::instance()).deleteStoreProduct(id), "deleteStoreProduct");
    ctx.service.invoke(event, {{"productIds", *list}});
    return BranchResult::Applied;
}

BranchResult bulkIncreasePrice(const BroadcastContext& ctx) {
    const QString& event = busevent::approvedBulkIncreasePrice;
    const auto list = bulkList(ctx, QStringLiteral("updatedProducts"), event);
    if (!list)
        return BranchResult::Applied;
    QList<std::pair<qint64, qint64>> prices;
    for (const QVariant& v : *list) {
        // An entry that is no map becomes an empty one here, and its missing id then makes
        // integerFromText throw, so it fails the whole broadcast rather than being skipped.
        const QVariantMap m = v.toMap();
        prices.append({integerFromText(m.value(QStringLiteral("id")), QStringLiteral("id")),
                       boundedPrice(m.value(QStringLiteral("price")), QStringLiteral("price"))});
    }
    // A sale price a newer broadcast set stays (read as one set: a bulk change names thousands).
    const PriceOrder priceOrder(ctx.runningNumber);
    const QSet<qint64> newer = priceOrder.heldNewer(PriceOrder::Kind::Sale);
    // With prices for products 1, 2 and 3 and a newer one held for 2, only 1 and 3 remain.
    if (!newer.isEmpty())
        prices.removeIf([&](const auto& price) { return newer.contains(price.first); });
    // Built from the filtered list, so a product whose newer price was kept is not recorded under
    // this broadcast.
    QList<qint64> written;
    for (const auto& price : std::as_const(prices)) written.append(price.first);
    need(ProductStore(DB::instance()).updateProductSalePrices(prices), "updateProductSalePrices");
    priceOrder.record(written, PriceOrder::Kind::Sale);
    ctx.service.invoke(event, {{"updatedProducts", *list}});
    return BranchResult::Applied;
}

BranchResult editStoreUser(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    // "userId" takes precedence and "id" is the fallback. The choice rests on absence alone: a
    // "userId" that is present but is no whole number throws rather than falling back. With
    // neither key the broadcast ends as applied, with no write and no event.
    const auto id = isAbsent(data, QStringLiteral("userId"))
                        ? optionalInt(data, QStringLiteral("id"))
                        : optionalInt(data, QStringLiteral("userId"));
    if (!id)
        return BranchResult::Applied;
    const QString name = textOr(data, QStringLiteral("name"), QString());
    const QString address = textOr(data, QStringLiteral("address"), QString());
    DB& db = DB::instance();
    const auto stored = CustomerStore(db).getStoreUserById(*id);
    // Only name and address are compared, because those are the values this branch writes. Equal
    // values end here without an event.
    if (stored && stored->name == name && stored->address == address)
        return BranchResult::Applied;
    need(CustomerStore(db).updateStoreUser(*id, name, address), "updateStoreUser");
    // The customer and the values written, so a waiting profile knows its own save.
    ctx.service.invoke(busevent::approvedUpdateStoreUser,
                       {{"userId", *id}, {"name", name}, {"address", address}});
    return BranchResult::Applied;
}

BranchResult editStoreProfile(const BroadcastContext& ctx) {
    const QVariantMap& data = ctx.data;
    // Keeps a field that was not sent (no value) apart from one sent as empty text. A value of
    // another kind throws.
    auto optionalText = [&](const char* key) -> std::optional<QString> {
        const QString k = QLatin1String(key);
        if (isAbsent(data, k))
            return std::nullopt;
        return requireText(data, k);
    };
    DB& db = DB::instance();
    // Read before the update, since a position missing from the broadcast is filled from this
    // account.
    const QList<userModel> before = AccountStore(db).getUser();
    AccountStore::StoreProfile update;
    update.province = optionalText("province");
    update.name = optionalText("storeName");
    update.city = optionalText("city");
    update.status = optionalText("status");
    update.area = optionalText("area");
    update.managerName = optionalText("managerName");
    update.address = optionalText("address");
    // A position the broadcast does not carry stays as stored, never the text "null".
    auto position = [&](const char* key, const std::optional<QString>& stored) {
        if (!isAbsent(data, QLatin1String(key)))
            return textForm(data.value(QLatin1String(key)));
        return stored.value_or(QString());
    };
    const std::optional<QString> none;
    // Positions may arrive as numbers or text; textForm makes 35.5 into "35.5". The longitude
    // comes under the key "lan". With no stored account, or none of its positions set, a missing
    // one becomes empty text.
    update.latitude = position("lat", before.isEmpty() ? none : before.first().latitude);
    update.longitude = position("lan", before.isEmpty() ? none : before.first().longitude);
    need(AccountStore(db).updateFirstUser(update), "updateFirstUser");
    // The shell and printed invoices show the store's name from the account held in memory.
    const QList<userModel> after = AccountStore(db).getUser();
    // The account is read again after the write, so memory receives the complete stored row and
    // not just the fields this broadcast carried. With no account stored, the one in memory stays
    // as it is.
    if (!after.isEmpty())
        constants::setUser(after.first());
    ctx.service.invoke(busevent::approvedUpdateStoreProfile);
    return BranchResult::Applied;
}

BranchResult updateProductSerial(const BroadcastContext& ctx) {
    const qint64 id = requireInt(ctx.data, QStringLiteral("productId"));
    const QString serial = requireText(ctx.data, QStringLiteral("serial"));
    need(ProductStore(DB::instance()).updateStoreProductSerial(id, serial),
         "updateStoreProductSerial");
    ctx.service.invoke(busevent::approvedUpdateProductSerial,
                       {{"productId", id}, {"serial", serial}});
    return BranchResult::Applied;
}

BranchResult updateWinnersLottery(const BroadcastContext& ctx) {
    // One decoded entry of "details"; prize is read from the key "discount". The whole list is
    // decoded before the first credit, so an entry that cannot be read stops the broadcast before
    // any customer is credited.
    struct Winner {
        qint64 userId = 0;
        QString phone;
        qint64 prize = 0;
    };
    QList<Winner> winners;
    for (const QVariant& v : requireList(ctx.data, QStringLiteral("details"))) {
        if (v.typeId() != QMetaType::QVariantMap)
            throw BroadcastReadError(QStringLiteral("field \"details\": maps expected"));
        const QVariantMap m = v.toMap();
        winners.append({requireInt(m, QStringLiteral("userId")),
                        textOr(m, QStringLiteral("phone"), QString()),
                        requireInt(m, QStringLiteral("discount"))});
    }
    DB& db = DB::instance();
    // A customer is known by phone: a winner that carries one is credited by it, so the prize
    // reaches the same person on a device that numbered the customer otherwise. A winner not
    // stored here gets nothing. A failed credit fails the broadcast, so it is applied again
    // rather than lost.
    for (const Winner& w : std::as_const(winners)) {
        // A phone, when there is one, decides alone; userId is not tried as a second way if the
        // phone matches nobody. Credits add to what is stored, so they depend on the handler's
        // rollback: repeating a broadcast whose first credits had stayed would add them twice.
        if (w.phone.isEmpty())
            need(CustomerStore(db).increaseUserLotteryIfPossible(w.userId, w.prize),
                 "increaseUserLotteryIfPossible");
        else
            need(CustomerStore(db).increaseUserLotteryByPhone(w.phone, w.prize),
                 "increaseUserLotteryByPhone");
    }
    // Comes after the credits, so a failed credit throws before the date moves. An empty list of
    // winners still updates it.
    need(AccountStore(db).updateLastClubDate(), "updateLastClubDate");
    // The winners credited, so the club screen that sent them knows its own answer.
    QVariantList details;
    // userId is the number the broadcast gave, even for a winner credited by phone whose number on
    // this device differs.
    for (const Winner& w : std::as_const(winners))
        details.append(QVariantMap{{"userId", w.userId}, {"discount", w.prize}});
    ctx.service.invoke(busevent::approvedUpdateWinnersLottery, {{"details", details}});
    return BranchResult::Applied;
}

}  // namespace broadcast
