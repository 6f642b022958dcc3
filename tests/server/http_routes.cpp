#include "server/http_routes.h"

#include "server/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace testserver {

namespace {

const QString kLogin = QStringLiteral("apis/login-d");
const QString kCheckOtp = QStringLiteral("apis/checkOtp-d");
const QString kInit = QStringLiteral("apis/init");
const QString kSignup = QStringLiteral("apis/signup-d");
const QString kSignupOtp = QStringLiteral("apis/signup/otp-d");

QHttpServerResponse json(const QJsonObject& object) {
    return QHttpServerResponse(QByteArrayLiteral("application/json"),
                               QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QHttpServerResponse refused(const QString& message) {
    return json({{QStringLiteral("check"), false}, {QStringLiteral("message"), message}});
}

QString pageKey(const QString& syncType, int page) {
    return syncType + QLatin1Char('#') + QString::number(page);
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

HttpRoute route(const QString& path, Handler handler) {
    return {path, QHttpServerRequest::Method::Post,
            [path, handler](const QHttpServerRequest& request, TestServer& server) {
                HttpState& state = HttpState::of(server);
                state.log(path, request);
                if (std::optional<QByteArray> body = state.takeOverride(path)) {
                    return QHttpServerResponse(QByteArrayLiteral("application/json"),
                                               std::move(*body));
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
    QJsonObject answer = store->account;
    answer.insert(QStringLiteral("check"), true);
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
        QJsonObject counts;
        for (auto it = store->rows.cbegin(); it != store->rows.cend(); ++it) {
            counts.insert(it.key(), static_cast<int>(it.value().size()));
        }
        QJsonObject answer = store->summary;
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
    QJsonArray rows = store->rows.value(syncType);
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

}  // namespace

const std::vector<HttpRoute>& httpRoutes() {
    static const std::vector<HttpRoute> routes = {
        route(kLogin, login),   route(kCheckOtp, checkOtp),   route(kInit, init),
        route(kSignup, signup), route(kSignupOtp, signupOtp),
    };
    return routes;
}

// ---------------------------------------------------------------------------------------------

bool LoggedRequest::has(const QString& name) const {
    return std::any_of(fields.cbegin(), fields.cend(),
                       [&](const auto& field) { return field.first == name; });
}

QString LoggedRequest::field(const QString& name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

QList<QPair<QString, QString>> decodeForm(const QByteArray& body) {
    QList<QPair<QString, QString>> fields;
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        pair.replace('+', ' ');
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return fields;
}

HttpState::HttpState(TestServer& server) : QObject(&server), _server(&server) {
    setObjectName(QStringLiteral("testserver::HttpState"));
}

HttpState& HttpState::of(TestServer& server) {
    if (auto* state = server.findChild<HttpState*>(QStringLiteral("testserver::HttpState"),
                                                   Qt::FindDirectChildrenOnly)) {
        return *state;
    }
    return *new HttpState(server);
}

void HttpState::addStore(const StoreFixture& store) {
    _stores.erase(std::remove_if(_stores.begin(), _stores.end(),
                                 [&](const StoreFixture& s) { return s.phone == store.phone; }),
                  _stores.end());
    _stores.append(store);
    _server->addAccount(store.userId, store.userCode);
    // Bulk price changes are answered from the prices the store downloads.
    _server->rememberProducts(store.userId,
                              store.rows.value(QStringLiteral("products")).toVariantList());
}

StoreFixture* HttpState::storeByPhone(const QString& phone) {
    for (StoreFixture& store : _stores) {
        if (store.phone == phone) {
            return &store;
        }
    }
    return nullptr;
}

QList<LoggedRequest> HttpState::requestsTo(const QString& path) const {
    QList<LoggedRequest> list;
    for (const LoggedRequest& request : _requests) {
        if (request.path == path) {
            list << request;
        }
    }
    return list;
}

QList<LoggedRequest> HttpState::pageRequests(const QString& syncType) const {
    QList<LoggedRequest> list;
    for (const LoggedRequest& request : _requests) {
        if (request.path == kInit && request.field(QStringLiteral("sync_type")) == syncType) {
            list << request;
        }
    }
    return list;
}

void HttpState::answerNext(const QString& path, const QByteArray& body, int times) {
    for (int i = 0; i < times; ++i) {
        _overrides[path].append(body);
    }
}

void HttpState::refusePage(const QString& syncType, int page, int times) {
    _pageRefusals[pageKey(syncType, page)] += times;
}

void HttpState::replacePage(const QString& syncType, int page, const QJsonArray& rows) {
    _pageReplacements.insert(pageKey(syncType, page), rows);
}

void HttpState::refuseSummary(const std::optional<QString>& message) {
    _summaryRefusal = message;
}

QString HttpState::makeCode(const QString& phone) {
    const QString code = _fixedCode.isEmpty()
                             ? QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000),
                                                        4, 10, QLatin1Char('0'))
                             : _fixedCode;
    _codes.insert(phone, code);
    emit codeSent(phone, code);
    return code;
}

void HttpState::log(const QString& path, const QHttpServerRequest& request) {
    LoggedRequest entry;
    entry.path = path;
    entry.contentType = request.value(QByteArrayLiteral("Content-Type"));
    entry.fields = decodeForm(request.body());
    _requests.append(entry);
}

std::optional<QByteArray> HttpState::takeOverride(const QString& path) {
    auto it = _overrides.find(path);
    if (it == _overrides.end() || it->isEmpty()) {
        return std::nullopt;
    }
    return it->takeFirst();
}

bool HttpState::takePageRefusal(const QString& syncType, int page) {
    auto it = _pageRefusals.find(pageKey(syncType, page));
    if (it == _pageRefusals.end() || *it <= 0) {
        return false;
    }
    --*it;
    return true;
}

std::optional<QJsonArray> HttpState::pageReplacement(const QString& syncType, int page) const {
    const auto it = _pageReplacements.constFind(pageKey(syncType, page));
    if (it == _pageReplacements.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

}  // namespace testserver
