#include "server/http_routes.h"

#include "models/group_sms_rules.h"
#include "server/download_rows.h"
#include "server/store_account_memory.h"
#include "server/store_books.h"
#include "server/store_keeping_answers.h"
#include "server/store_profile_routes.h"
#include "server/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <utility>

namespace testserver {

QHttpServerResponse json(const QJsonObject& object) {
    return QHttpServerResponse(QByteArrayLiteral("application/json"),
                               QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QHttpServerResponse refused(const QString& message) {
    return json({{QStringLiteral("check"), false}, {QStringLiteral("message"), message}});
}

// The store whose "phone" and "code" the request carries, or nullptr.
StoreFixture* signedStore(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = state.storeByPhone(request.field(QStringLiteral("phone")));
    if (!store || !request.has(QStringLiteral("code")) ||
        request.field(QStringLiteral("code")) != store->userCode) {
        return nullptr;
    }
    return store;
}

namespace {

const QString kLogin = QStringLiteral("apis/login-d");
const QString kCheckOtp = QStringLiteral("apis/checkOtp-d");
const QString kInit = QStringLiteral("apis/init");
const QString kSignup = QStringLiteral("apis/signup-d");
const QString kSignupOtp = QStringLiteral("apis/signup/otp-d");
const QString kHelpMessages = QStringLiteral("apis/help/messages-d");
const QString kHelpSend = QStringLiteral("apis/help/send-message-d");
const QString kSendListSms = QStringLiteral("apis/send-list-sms-d");
const QString kSmsReports = QStringLiteral("apis/sms-reports-d");

// The store's SMS credit as the server counts it: the invoice SMS its sale answers sent
// (store_keeping_answers) are taken from it first, two each, never below 0.
int smsCreditNow(StoreFixture& store, TestServer& server) {
    QVariantMap& books = server.storeMemory(store.userId);
    const qint64 sent = books.take(QStringLiteral("invoiceSmsSent")).toLongLong();
    if (store.smsCredit != groupsms::kUnlimited && sent > 0)
        store.smsCredit = int(std::max<qint64>(0, store.smsCredit - 2 * sent));
    return store.smsCredit;
}

// "2024/3/7T10:00" and "2024-03-07" alike as a date; invalid when it is none.
QDate rowDate(const QString& text) {
    QString date = text.trimmed();
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    date = date.section(QLatin1Char('T'), 0, 0).section(QLatin1Char(' '), 0, 0);
    const QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return {};
    }
    return QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

// Runs the request through the log and the queued overrides; then the handler proper.
using Handler = std::function<QHttpServerResponse(const LoggedRequest&, HttpState&)>;

// A device whose session another device ended is signed out by any request it makes.
bool sessionEnded(HttpState& state) {
    return state.server().isEndedCode(state.requests().constLast().field(QStringLiteral("code")));
}

HttpRoute route(const QString& path, Handler handler) {
    return {
        path, QHttpServerRequest::Method::Post,
        [path, handler](const QHttpServerRequest& request, TestServer& server) {
            HttpState& state = HttpState::of(server);
            state.log(path, request);
            if (std::optional<QByteArray> body = state.takeOverride(path)) {
                return QHttpServerResponse(QByteArrayLiteral("application/json"), std::move(*body));
            }
            if (sessionEnded(state)) {
                return json({{QStringLiteral("check"), false}, {QStringLiteral("logout"), true}});
            }
            return handler(state.requests().constLast(), state);
        }};
}

QHttpServerResponse login(const LoggedRequest& request, HttpState& state) {
    const QString phone = request.field(QStringLiteral("phone"));
    if (!state.storeByPhone(phone)) {
        return refused(QStringLiteral("کاربری با این شماره ثبت نشده است"));
    }
    state.makeCode(phone);
    return json({{QStringLiteral("check"), true}});
}

QHttpServerResponse checkOtp(const LoggedRequest& request, HttpState& state) {
    const QString phone = request.field(QStringLiteral("phone"));
    StoreFixture* store = state.storeByPhone(phone);
    const QString code = state.lastCode(phone);
    if (!store || code.isEmpty() || request.field(QStringLiteral("pin")) != code) {
        return refused(QStringLiteral("کد تایید اشتباه است"));
    }
    // The store as it stands: its profile as edited, its queue as the day left it.
    const QVariantMap& books = state.server().storeMemory(store->userId);
    QJsonObject answer = accountNow(store->account, books);
    const QJsonValue turn = answer.value(QStringLiteral("currentTurn"));
    if (!turn.isNull() && !turn.isUndefined())
        answer.insert(QStringLiteral("currentTurn"), lastTurn(books, turn));
    if (const std::optional<QString> resetTime = turnResetTime(books))
        answer.insert(QStringLiteral("turnResetTime"), *resetTime);
    answer.insert(QStringLiteral("check"), true);
    const QString deviceId = request.field(QStringLiteral("deviceId"));
    if (!deviceId.isEmpty()) {
        // Each device of the store numbers its own invoices (store_books.h).
        const DeviceNumber device = numberDevice(
            state.server().storeMemory(store->userId), deviceId,
            std::max<qint64>(1, answer.value(QStringLiteral("deviceNumber")).toInteger(1)));
        answer.insert(QStringLiteral("deviceNumber"), device.number);
        answer.insert(QStringLiteral("deviceCode"), device.code);
    }
    answer.insert(QStringLiteral("userCode"), store->userCode);
    answer.insert(QStringLiteral("userId"), store->userId);
    return json(answer);
}

QHttpServerResponse init(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = state.storeByPhone(request.field(QStringLiteral("phone")));
    if (!store || request.field(QStringLiteral("code")) != store->userCode) {
        return refused(QStringLiteral("دسترسی غیرمجاز"));
    }
    const QString syncType = request.field(QStringLiteral("sync_type"));
    if (syncType == QLatin1String("summary")) {
        if (const auto& refusal = state.summaryRefusal()) {
            QJsonObject answer{{QStringLiteral("check"), false}};
            if (*refusal) {
                answer.insert(QStringLiteral("message"), **refusal);
            }
            return json(answer);
        }
        // The download reflects every broadcast numbered so far (the books follow each answer
        // as it is made); its pages are read from this same moment.
        const qint64 mark = state.server().downloadMark(
            store->userId, store->summary.value(QStringLiteral("last_temp_id")).toInteger());
        const QVariantMap& books = state.server().storeMemory(store->userId);
        if (!request.field(QStringLiteral("deviceId")).isEmpty())
            state.keepDownloadBooks(store->userId, books);
        QJsonObject counts;
        for (auto it = store->rows.cbegin(); it != store->rows.cend(); ++it) {
            counts.insert(it.key(), static_cast<int>(rowsNow(it.key(), it.value(), books).size()));
        }
        QJsonObject answer = store->summary;
        // The credit the home check reports, unless the fixture's summary names its own.
        if (!answer.contains(QStringLiteral("smsCount")))
            answer.insert(QStringLiteral("smsCount"), smsCreditNow(*store, state.server()));
        // The queue's last number given out in the store, not the one it started the day with.
        answer.insert(QStringLiteral("currentTurn"),
                      lastTurn(books, store->summary.value(QStringLiteral("currentTurn"))));
        if (const std::optional<QString> resetTime = turnResetTime(books))
            answer.insert(QStringLiteral("turnResetTime"), *resetTime);
        if (answer.contains(QStringLiteral("last_temp_id")) || mark > 0)
            answer.insert(QStringLiteral("last_temp_id"), mark);
        answer.insert(QStringLiteral("check"), true);
        answer.insert(QStringLiteral("counts"), counts);
        return json(answer);
    }

    bool pageOk = false;
    const int page = request.field(QStringLiteral("page")).toInt(&pageOk);
    if (!pageOk || page < 1) {
        return refused(QStringLiteral("صفحه نامعتبر"));
    }
    if (state.takePageRefusal(syncType, page)) {
        return json({{QStringLiteral("check"), false}});
    }
    const int batch = std::max(1, store->summary.value(QStringLiteral("batch_size")).toInt(1000));
    // The store as the double holds it now, not as it started (store_books.h).
    QJsonArray rows = rowsNow(syncType, store->rows.value(syncType),
                              state.booksForPage(store->userId, syncType, page));
    if (syncType == QLatin1String("invoices")) {
        // The server keeps back invoices older than "date_from".
        const QDate from = rowDate(request.field(QStringLiteral("date_from")));
        if (from.isValid()) {
            QJsonArray recent;
            for (const QJsonValue& row : std::as_const(rows)) {
                const QDate date = rowDate(row.toObject().value(QStringLiteral("date")).toString());
                if (!date.isValid() || date >= from) {
                    recent.append(row);
                }
            }
            rows = recent;
        }
    }
    QJsonArray slice;
    const qsizetype first = static_cast<qsizetype>(page - 1) * batch;
    for (qsizetype i = first; i < rows.size() && i < first + batch; ++i) {
        slice.append(rows.at(i));
    }
    if (std::optional<QJsonArray> replacement = state.pageReplacement(syncType, page)) {
        slice = *replacement;
    }
    return json({{QStringLiteral("check"), true},
                 {QStringLiteral("data"), slice},
                 {QStringLiteral("has_next"), first + batch < rows.size()}});
}

QHttpServerResponse signup(const LoggedRequest& request, HttpState& state) {
    const QString phone = request.field(QStringLiteral("phone"));
    if (state.storeByPhone(phone)) {
        return refused(QStringLiteral("این شماره قبلاً ثبت شده است"));
    }
    if (phone.size() != 11) {
        return refused(QStringLiteral("شماره همراه نامعتبر است"));
    }
    state.pendingSignups.insert(phone, request.field(QStringLiteral("name")));
    state.makeCode(phone);
    return json({{QStringLiteral("check"), true}});
}

QHttpServerResponse signupOtp(const LoggedRequest& request, HttpState& state) {
    const QString phone = request.field(QStringLiteral("phone"));
    const QString code = state.lastCode(phone);
    if (!state.pendingSignups.contains(phone) || code.isEmpty() ||
        request.field(QStringLiteral("pin")) != code) {
        return refused(QStringLiteral("کد تایید اشتباه است"));
    }
    StoreFixture store;
    store.phone = phone;
    store.userId = state.nextUserId++;
    store.userCode = QStringLiteral("SU-%1-%2")
                         .arg(store.userId)
                         .arg(QRandomGenerator::global()->bounded(100000, 999999));
    store.account = {{QStringLiteral("storeName"), request.field(QStringLiteral("name"))}};
    state.pendingSignups.remove(phone);
    state.addStore(store);
    return json({{QStringLiteral("check"), true},
                 {QStringLiteral("userCode"), store.userCode},
                 {QStringLiteral("userId"), store.userId}});
}

// ---- Store profile, logo, delivery addresses and map tiles ----------------------------------

const QString kProvinces = QStringLiteral("apis/get-provinces-d");
const QString kCities = QStringLiteral("apis/get-city-d");
const QString kEditLogo = QStringLiteral("apis/stores/edit-logo");
const QString kAddAddress = QStringLiteral("apis/add-address-d");
const QString kEditAddress = QStringLiteral("apis/edit-address");
// The server's way to remove an address is not known; the double decides: a form post of "id",
// "code" and "phone" answered with "check".
const QString kDeleteAddress = QStringLiteral("apis/delete-address-d");

HttpRoute getRoute(const QString& path, Handler handler) {
    HttpRoute made = route(path, std::move(handler));
    made.methods = QHttpServerRequest::Method::Get;
    return made;
}

// ---------------------------------------------------------------------------------------------

// ---- Support chat: the store's conversation, kept per store; a sent message joins it. ----

QHttpServerResponse helpMessages(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return refused(QStringLiteral("دسترسی غیرمجاز"));
    }
    return json(
        {{QStringLiteral("check"), true}, {QStringLiteral("messages"), store->helpMessages}});
}

QHttpServerResponse helpSend(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return refused(QStringLiteral("دسترسی غیرمجاز"));
    }
    const QString text = request.field(QStringLiteral("message")).trimmed();
    if (text.isEmpty()) {
        return refused(QStringLiteral("متن پیام خالی است"));
    }
    qint64 id = 0;
    for (const QJsonValue& message : std::as_const(store->helpMessages)) {
        id = std::max(id, qint64(message.toObject().value(QStringLiteral("id")).toDouble()));
    }
    ++id;
    store->helpMessages.prepend(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("date"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("type"), 0}});
    return json({{QStringLiteral("check"), true}, {QStringLiteral("id"), id}});
}

// ---- The home page's start-up check ----
// An unknown account is answered "userExists" false; the upgrade notice is the "media/" file
// "media/upgrade.json" (none unless a test puts one there).

const QString kHome = QStringLiteral("apis/home");

// The store's own SMS credit, unless the test set the home answer itself.
void reportSmsCredit(QJsonObject& answer, StoreFixture* store, TestServer& server) {
    if (store && store->home.isEmpty()) {
        answer.insert(QStringLiteral("smsCount"), smsCreditNow(*store, server));
    }
}

QHttpServerResponse home(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    // A link account without a store of these routes (the two-device harness) exists too.
    if (!store && !state.server().hasAccountCode(request.field(QStringLiteral("code")))) {
        return json({{QStringLiteral("check"), true}, {QStringLiteral("userExists"), false}});
    }
    QJsonObject answer{{QStringLiteral("check"), true}, {QStringLiteral("userExists"), true}};
    QJsonObject values = !store || store->home.isEmpty()
                             ? QJsonObject{{QStringLiteral("activeProvider"), true},
                                           {QStringLiteral("storeLogo"), QString()},
                                           {QStringLiteral("smsCount"), 250}}
                             : store->home;
    // Each device of the store has a number of its own: the one the code check gave it, or a new
    // one for a device the double has not numbered yet (one signed in before the double started,
    // or an account of the two-device harness, whose first device gets 1).
    const QString deviceId = request.field(QStringLiteral("deviceId"));
    if ((!store || store->home.isEmpty()) && !deviceId.isEmpty()) {
        const qint64 accountId =
            store ? store->userId
                  : state.server().accountOfCode(request.field(QStringLiteral("code")));
        const qint64 first =
            store ? std::max<qint64>(
                        1, store->account.value(QStringLiteral("deviceNumber")).toInteger(1))
                  : 1;
        const DeviceNumber device =
            numberDevice(state.server().storeMemory(accountId), deviceId, first);
        values.insert(QStringLiteral("deviceNumber"), device.number);
        values.insert(QStringLiteral("deviceCode"), device.code);
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        answer.insert(it.key(), it.value());
    }
    // The logo the store uploaded last.
    if (store) {
        if (const std::optional<QString> logo = logoOf(state.server().storeMemory(store->userId)))
            answer.insert(QStringLiteral("storeLogo"), *logo);
    }
    reportSmsCredit(answer, store, state.server());
    return json(answer);
}

// ---- Group SMS: nothing is sent for real. Each accepted batch is recorded with its text, the
// day, the situation "ارسال شده", the count of numbers and one "response" per phone, whose
// "statustext" is "ارسال شده" and whose "cost" the double sets at 1,200 rial per part of 62
// UTF-16 units. The report lists the store's batches, newest first. A code or phone that is
// not the store's gets "check" false.

QHttpServerResponse sendListSms(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return json({{QStringLiteral("check"), false}});
    }
    const QString text = request.field(QStringLiteral("message"));
    const QStringList phones =
        request.field(QStringLiteral("allUsers")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const qint64 parts = std::max<qint64>(1, (text.size() + 61) / 62);
    QJsonArray responses;
    for (const QString& phone : phones) {
        responses.append(QJsonObject{{QStringLiteral("receptor"), phone},
                                     {QStringLiteral("statustext"), QStringLiteral("ارسال شده")},
                                     {QStringLiteral("cost"), 1200 * parts}});
    }
    // Every part sent to every number is one SMS of the credit (an unlimited credit stays).
    if (smsCreditNow(*store, state.server()) != groupsms::kUnlimited) {
        store->smsCredit =
            int(std::max<qint64>(0, store->smsCredit - parts * qint64(phones.size())));
    }
    store->smsBatches.prepend(QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("date"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("situation"), QStringLiteral("ارسال شده")},
        {QStringLiteral("message"), QString()},
        {QStringLiteral("numbers"), int(phones.size())},
        {QStringLiteral("response"), responses}});
    return json({{QStringLiteral("check"), true}, {QStringLiteral("send"), true}});
}

QHttpServerResponse smsReports(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return json({{QStringLiteral("check"), false}});
    }
    return json(
        {{QStringLiteral("check"), true}, {QStringLiteral("allReports"), store->smsBatches}});
}

// ---- The add-product form's look-ups: categories and the central catalogue ----------------

const QString kStoreCategories = QStringLiteral("apis/store-categories");
const QString kMainProduct = QStringLiteral("apis/get-main-product");

// Multipart "code", "phone", "all": the categories; an unknown account is signed out.
QHttpServerResponse storeCategories(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = state.storeByPhone(request.field(QStringLiteral("phone")));
    if (!store || request.field(QStringLiteral("code")) != store->userCode) {
        return json({{QStringLiteral("check"), false}, {QStringLiteral("logout"), true}});
    }
    return json({{QStringLiteral("check"), true},
                 {QStringLiteral("allCategories"), centralcatalogue::categories()}});
}

// The edit sheet's "code", "phone", "productId": the categories and the product's own category
// ("categoryName", from the store's products as they stand; "" when the product is not among
// them).
// A wrong code is answered with "check" false (this request has no sign-out).
const QString kProductCategories = QStringLiteral("apis/store-categories-d");

QHttpServerResponse productCategories(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = state.storeByPhone(request.field(QStringLiteral("phone")));
    if (!store || request.field(QStringLiteral("code")) != store->userCode) {
        return json({{QStringLiteral("check"), false}});
    }
    const qint64 id = request.field(QStringLiteral("productId")).toLongLong();
    QString categoryName;
    // The products as the store holds them now: added, renamed or recategorised during the day.
    for (const QJsonValue& row :
         rowsNow(QStringLiteral("products"), store->rows.value(QStringLiteral("products")),
                 state.server().storeMemory(store->userId))) {
        const QJsonObject product = row.toObject();
        if (product.value(QStringLiteral("id")).toVariant().toLongLong() == id) {
            categoryName = product.value(QStringLiteral("category")).toString();
            break;
        }
    }
    return json({{QStringLiteral("check"), true},
                 {QStringLiteral("allCategories"), centralcatalogue::categories()},
                 {QStringLiteral("categoryName"), categoryName}});
}

// "storeType" and "text": the catalogue products whose name holds the text or whose serial is it.
QHttpServerResponse mainProduct(const LoggedRequest& request, HttpState&) {
    const QString text = request.field(QStringLiteral("text")).trimmed();
    QJsonArray found;
    for (const QJsonValue& value : centralcatalogue::products()) {
        const QJsonObject product = value.toObject();
        if (!text.isEmpty() &&
            (product.value(QStringLiteral("name")).toString().contains(text, Qt::CaseInsensitive) ||
             product.value(QStringLiteral("serial")).toVariant().toString() == text)) {
            found.append(product);
        }
    }
    return json({{QStringLiteral("check"), true}, {QStringLiteral("products"), found}});
}

// ---- Restaurant tables: every store has the tables "1" to "8"; a wrong code logs out. ----

const QString kStoreTables = QStringLiteral("apis/get-store-table");

QHttpServerResponse storeTables(const LoggedRequest& request, HttpState& state) {
    if (!signedStore(request, state)) {
        return json({{QStringLiteral("check"), false},
                     {QStringLiteral("logout"), true},
                     {QStringLiteral("message"), QStringLiteral("دسترسی غیرمجاز")}});
    }
    QJsonArray tables;
    for (const QString& code : state.tablesOf(request.field(QStringLiteral("phone")))) {
        tables.append(QJsonObject{{QStringLiteral("code"), code}});
    }
    return json({{QStringLiteral("check"), true},
                 {QStringLiteral("logout"), false},
                 {QStringLiteral("allTable"), tables}});
}

const QString kAddStoreTable = QStringLiteral("apis/add-store-table-d");

// Numbers are kept as sent ("012" and "12" are two tables).
QHttpServerResponse addStoreTable(const LoggedRequest& request, HttpState& state) {
    if (!signedStore(request, state)) {
        return json({{QStringLiteral("check"), false},
                     {QStringLiteral("logout"), true},
                     {QStringLiteral("message"), QStringLiteral("دسترسی غیرمجاز")}});
    }
    const QString number = request.field(QStringLiteral("tableNumber"));
    QStringList& tables = state.tablesOf(request.field(QStringLiteral("phone")));
    if (number.isEmpty() || tables.contains(number)) {
        return json({{QStringLiteral("check"), false},
                     {QStringLiteral("logout"), false},
                     {QStringLiteral("message"), QStringLiteral("این میز قبلا ثبت شده است")}});
    }
    tables.append(number);
    return json({{QStringLiteral("check"), true}, {QStringLiteral("logout"), false}});
}

// ---- Device settings: the access code and the removal of other sessions ----
// The access code is checked by "apis/checkOtp-d" like a sign-in code; a session removal's code
// by its own path, which answers the account as the server knows it.

const QString kAccessOtp = QStringLiteral("apis/change-access-otp");
const QString kDeleteSessions = QStringLiteral("apis/delete-sessions-d");
const QString kDeleteSessionsOtp = QStringLiteral("apis/delete-sessions-otp-d");

QHttpServerResponse accessOtp(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return refused(QStringLiteral("دسترسی غیرمجاز"));
    }
    state.makeCode(store->phone);
    return json({{QStringLiteral("check"), true}});
}

QHttpServerResponse deleteSessions(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return json({{QStringLiteral("check"), false},
                     {QStringLiteral("logout"), true},
                     {QStringLiteral("message"), QStringLiteral("دسترسی غیرمجاز")}});
    }
    state.makeCode(store->phone);
    return json({{QStringLiteral("check"), true}, {QStringLiteral("logout"), false}});
}

QHttpServerResponse deleteSessionsOtp(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    const QString code = store ? state.lastCode(store->phone) : QString();
    if (!store || code.isEmpty() || request.field(QStringLiteral("pin")) != code) {
        return refused(QStringLiteral("کد تایید اشتباه است"));
    }
    // Every other device of the account is signed out; the asker gets the new code.
    store->userCode = state.server().endSessions(store->userId);
    const QJsonObject account =
        accountNow(store->account, state.server().storeMemory(store->userId));
    return json({{QStringLiteral("check"), true},
                 {QStringLiteral("userCode"), store->userCode},
                 {QStringLiteral("userName"), store->phone},
                 {QStringLiteral("status"), account.value(QStringLiteral("storeStatus"))},
                 {QStringLiteral("province"), account.value(QStringLiteral("storeProvince"))},
                 {QStringLiteral("city"), account.value(QStringLiteral("storeCity"))},
                 {QStringLiteral("area"), account.value(QStringLiteral("storeArea"))}});
}

}  // namespace

// ---- Supplier orders ----
// The double keeps each store's supplier orders with their lines and days (store fixtures). An
// approval or a removed line changes the order here and is announced to the store as the server
// announces a changed order, an "addNewProviderOrder" broadcast of its new state, so every device
// and a later sign-in hold it as it stands. An order whose last line was removed is gone: its
// detail is refused and it is no longer announced (the device that removed it deletes its row).

const QString kInvoiceDetail = QStringLiteral("apis/invoice-detail");
const QString kDeleteOrderLine = QStringLiteral("apis/invoices/delete-order");
const QString kApproveOrder = QStringLiteral("apis/invoices/approve");

// The order's new state, as its broadcast carries it.
void announceSupplierOrder(HttpState& state, const StoreFixture& store, const QJsonObject& order) {
    QVariantMap broadcast{{QStringLiteral("message"), QStringLiteral("addNewProviderOrder")}};
    for (const char* key :
         {"invoiceId", "logo", "firstProduct", "provider", "finalPrice", "date", "situation"})
        broadcast.insert(QLatin1String(key), order.value(QLatin1String(key)).toVariant());
    state.server().injectBroadcast(store.userId, broadcast);
}

qsizetype supplierOrderIndex(const StoreFixture& store, qint64 invoiceId) {
    for (qsizetype i = 0; i < store.supplierOrders.size(); ++i) {
        if (store.supplierOrders[i].toObject().value(QStringLiteral("invoiceId")).toInteger() ==
            invoiceId) {
            return i;
        }
    }
    return -1;
}

QHttpServerResponse invoiceDetail(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return json({{QStringLiteral("check"), false}, {QStringLiteral("logout"), true}});
    }
    const qsizetype at =
        supplierOrderIndex(*store, request.field(QStringLiteral("invoiceId")).toLongLong());
    if (at < 0) {
        return refused(QStringLiteral("سفارش پیدا نشد"));
    }
    QJsonObject order = store->supplierOrders[at].toObject();
    QJsonObject answer{{QStringLiteral("check"), true}};
    for (const char* key : {"products", "days", "mainOff", "payedPrice", "remindedPrice",
                            "referenceId", "cancelText"}) {
        if (order.contains(QLatin1String(key))) {
            answer.insert(QLatin1String(key), order.value(QLatin1String(key)));
        }
    }
    if (order.contains(QStringLiteral("payedPrice"))) {
        answer.insert(QStringLiteral("date"), order.value(QStringLiteral("date")));
    }
    return json(answer);
}

QHttpServerResponse deleteOrderLine(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return json({{QStringLiteral("check"), false}, {QStringLiteral("logout"), true}});
    }
    const qint64 lineId = request.field(QStringLiteral("orderId")).toLongLong();
    for (qsizetype i = 0; i < store->supplierOrders.size(); ++i) {
        QJsonObject order = store->supplierOrders[i].toObject();
        QJsonArray lines = order.value(QStringLiteral("products")).toArray();
        for (qsizetype l = 0; l < lines.size(); ++l) {
            if (lines[l].toObject().value(QStringLiteral("id")).toInteger() == lineId) {
                lines.removeAt(l);
                const qint64 invoiceId = order.value(QStringLiteral("invoiceId")).toInteger();
                if (lines.isEmpty()) {
                    store->supplierOrders.removeAt(i);
                    dropSupplierOrder(state.server().storeMemory(store->userId), invoiceId);
                    return json({{QStringLiteral("check"), true}});
                }
                // Its first product and its total after the removal.
                qint64 total = 0;
                for (const QJsonValue& line : std::as_const(lines))
                    total += qint64(std::llround(
                        line.toObject().value(QStringLiteral("finalPrice")).toDouble()));
                order.insert(QStringLiteral("products"), lines);
                order.insert(QStringLiteral("firstProduct"),
                             lines.first().toObject().value(QStringLiteral("productName")));
                order.insert(QStringLiteral("finalPrice"),
                             total - order.value(QStringLiteral("mainOff")).toInteger());
                store->supplierOrders[i] = order;
                announceSupplierOrder(state, *store, order);
                return json({{QStringLiteral("check"), true}});
            }
        }
    }
    return json({{QStringLiteral("check"), false}});
}

QHttpServerResponse approveOrder(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return json({{QStringLiteral("check"), false}, {QStringLiteral("logout"), true}});
    }
    auto refuse = [](const QString& message) {
        return json({{QStringLiteral("check"), false},
                     {QStringLiteral("logout"), false},
                     {QStringLiteral("message"), message}});
    };
    const qsizetype at =
        supplierOrderIndex(*store, request.field(QStringLiteral("invoiceId")).toLongLong());
    if (at < 0) {
        return refuse(QStringLiteral("سفارش پیدا نشد"));
    }
    QJsonObject order = store->supplierOrders[at].toObject();
    if (order.value(QStringLiteral("situation")).toString() != QStringLiteral("در انتظار تایید")) {
        return refuse(QStringLiteral("این سفارش قبلا تایید شده است"));
    }
    const qint64 addressId = request.field(QStringLiteral("addressId")).toLongLong();
    const QList<QJsonObject> addresses = state.addresses.value(store->phone);
    if (std::none_of(addresses.cbegin(), addresses.cend(), [&](const QJsonObject& address) {
            return address.value(QStringLiteral("id")).toInteger() == addressId;
        })) {
        return refuse(QStringLiteral("آدرس انتخاب شده پیدا نشد"));
    }
    if (!order.value(QStringLiteral("days"))
             .toArray()
             .contains(request.field(QStringLiteral("day")))) {
        return refuse(QStringLiteral("روز انتخاب شده برای این سفارش نیست"));
    }
    order.insert(QStringLiteral("situation"), QStringLiteral("تایید شده فروشگاه"));
    store->supplierOrders[at] = order;
    announceSupplierOrder(state, *store, order);
    return json({{QStringLiteral("check"), true}});
}

const std::vector<HttpRoute>& httpRoutes() {
    static const std::vector<HttpRoute> routes = {
        route(kLogin, login),
        route(kCheckOtp, checkOtp),
        booksRoute(),
        route(kInit, init),
        route(kSignup, signup),
        route(kSignupOtp, signupOtp),
        // Store profile, logo, delivery addresses and map tiles.
        getRoute(kProvinces, provinces),
        route(kCities, cities),
        route(kEditLogo, editLogo),
        route(kAddAddress, addAddress),
        route(kEditAddress, editAddress),
        route(kDeleteAddress, deleteAddress),
        mediaRoute(),
        tilesRoute(),
        // Supplier orders
        route(kInvoiceDetail, invoiceDetail),
        route(kDeleteOrderLine, deleteOrderLine),
        route(kApproveOrder, approveOrder),
        // Support chat
        route(kHelpMessages, helpMessages),
        route(kHelpSend, helpSend),
        // Group SMS
        route(kSendListSms, sendListSms),
        route(kSmsReports, smsReports),
        // The add-product form's look-ups
        route(kStoreCategories, storeCategories),
        route(kMainProduct, mainProduct),
        route(kProductCategories, productCategories),
        // Table orders
        route(kStoreTables, storeTables),
        // The home page's start-up check
        route(kHome, home),
        // Device settings
        route(kAccessOtp, accessOtp),
        route(kDeleteSessions, deleteSessions),
        route(kDeleteSessionsOtp, deleteSessionsOtp),
        route(kAddStoreTable, addStoreTable),
    };
    return routes;
}

}  // namespace testserver
