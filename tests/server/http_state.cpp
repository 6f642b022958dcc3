/*
 * Keeps the state behind the server double's HTTP endpoints and turns raw request bodies into
 * named fields and file parts. One HttpState hangs off a TestServer as a child object, and of()
 * finds it or creates it on first use. Adding a store feeds its downloaded rows into the
 * TestServer's memory, which later page reads draw on. Logging decodes a request once, and the log
 * queries then filter those decoded entries. Faults are queued or counted per path or page, and
 * the take methods use them up as they hand them out.
 */
#include "server/http_state.h"

#include "server/download_rows.h"
#include "server/downloaded_sales.h"
#include "server/store_books.h"
#include "server/store_keeping_answers.h"
#include "server/table_checkout_answers.h"
#include "server/test_server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

namespace testserver {

namespace {

// Refusals and replacements are both filed under this key, so page 2 of "products" is "products#2"
// in either table.
QString pageKey(const QString& syncType, int page) {
    return syncType + QLatin1Char('#') + QString::number(page);
}

// A small drawn picture for a fixture product: a coloured square with a lighter disc (no text:
// the double's program has no fonts).
QByteArray productPicture(qint64 id) {
    QImage image(160, 160, QImage::Format_RGB32);
    // The hue comes from the id, so a product gets the same colour on every run: id 10 gives 470 %
    // 360 = 110. Since 47 and 360 share no factor, 360 consecutive ids all differ in hue.
    image.fill(QColor::fromHsv(int(id * 47 % 360), 140, 220));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.drawEllipse(QRect(40, 40, 80, 80));
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

}  // namespace

// Tells a field that was sent empty from one that was not sent, which field() cannot do because it
// returns an empty string for both.
bool LoggedRequest::has(const QString& name) const {
    return std::any_of(fields.cbegin(), fields.cend(),
                       [&](const auto& field) { return field.first == name; });
}

// When a name was sent more than once, the first value wins; later ones can only be read from the
// fields list itself.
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
    // The body is split while still encoded, so an escaped "%26" inside a value does not start a
    // new field. An empty body, or a doubled "&", gives empty pieces that are skipped.
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // Blanks are restored before percent-decoding, so that an escaped plus survives: "a%2Bb+c"
        // becomes "a+b c". The other order would turn both into blanks.
        pair.replace('+', ' ');
        const qsizetype equals = pair.indexOf('=');
        // Only the first "=" separates, so a value may contain more of them. A piece with none is
        // a name with an empty value.
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return fields;
}

bool decodeMultipart(const QByteArray& contentType, const QByteArray& body,
                     QList<QPair<QString, QString>>* fields, QList<LoggedFile>* files) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) {
        return false;
    }
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0) {
        return false;
    }
    // The 9 is the length of "boundary=". The quotes a client may put around the value are not
    // part of the delimiter and are taken off below.
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        // Position is now just behind a delimiter, where two dashes mark the end of the body and a
        // line break starts another part.
        if (body.mid(position, 2) == "--") {
            break;  // the closing delimiter
        }
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        // A part needs a blank line after its headers and a delimiter after its data. If the blank
        // line found lies beyond the next delimiter, it belongs to a later part and this one is
        // malformed.
        if (headersEnd < 0 || next < 0 || headersEnd > next) {
            return false;
        }
        const QByteArray headers = body.mid(position, headersEnd - position);
        // The data starts behind the four bytes of the blank line and stops before the line break
        // that precedes the delimiter. With headersEnd at 60 and next at 70, it is the 6 bytes
        // from 64 on.
        const QByteArray data = body.mid(headersEnd + 4, next - headersEnd - 4);
        QString name;
        QString fileName;
        bool isFile = false;
        QByteArray partType;
        // Splitting at the line feed leaves a carriage return on the line, which the trim removes.
        // Header names are matched in lower case, while values are taken from the untouched text.
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const QByteArray lower = trimmed.toLower();
            if (lower.startsWith("content-disposition:")) {
                for (const QByteArray& piece : trimmed.split(';')) {
                    const QByteArray item = piece.trimmed();
                    auto quoted = [](const QByteArray& value) {
                        QByteArray v = value;
                        if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2) {
                            v = v.mid(1, v.size() - 2);
                        }
                        return QString::fromUtf8(v);
                    };
                    if (item.startsWith("name=")) {
                        name = quoted(item.mid(5));
                    } else if (item.startsWith("filename=")) {
                        fileName = quoted(item.mid(9));
                        // The presence of a file name decides, not its content, so a part with an
                        // empty file name still counts as a file.
                        isFile = true;
                    }
                }
            } else if (lower.startsWith("content-type:")) {
                partType = trimmed.mid(13).trimmed();
            }
        }
        if (isFile) {
            files->append({name, fileName, partType, data});
        } else {
            fields->append({name, QString::fromUtf8(data)});
        }
        // Skips the line break only, so position stands on the delimiter itself, as the top of the
        // loop expects.
        position = next + 2;
    }
    return true;
}

HttpState::HttpState(TestServer& server) : QObject(&server), _server(&server) {
    // of() searches by this name, so the two literals must stay equal; otherwise each call would
    // create another state.
    setObjectName(QStringLiteral("testserver::HttpState"));
    // The central catalogue's pictures are served like any other media.
    media.insert(centralcatalogue::imagePath().mid(1), centralcatalogue::imageBytes());
}

// The state is owned by the server as its child, so the reference is good for as long as the
// server lives.
HttpState& HttpState::of(TestServer& server) {
    if (auto* state = server.findChild<HttpState*>(QStringLiteral("testserver::HttpState"),
                                                   Qt::FindDirectChildrenOnly)) {
        return *state;
    }
    return *new HttpState(server);
}

void HttpState::addStore(const StoreFixture& store) {
    // The phone identifies a store: adding one with a known phone replaces the earlier entry. This
    // changes the list, so pointers from storeByPhone() must not be kept across the call.
    _stores.erase(std::remove_if(_stores.begin(), _stores.end(),
                                 [&](const StoreFixture& s) { return s.phone == store.phone; }),
                  _stores.end());
    _stores.append(store);
    _server->addAccount(store.userId, store.userCode);
    // The double's own stock starts as the store's products were downloaded.
    QHash<qint64, double> stock;
    for (const QJsonValue& row : store.rows.value(QStringLiteral("products"))) {
        const QJsonObject product = row.toObject();
        const QJsonValue count = product.value(QStringLiteral("count"));
        stock.insert(product.value(QStringLiteral("id")).toVariant().toLongLong(),
                     count.isString() ? count.toString().toDouble() : count.toDouble());
    }
    _server->setStoreStock(store.userId, stock);
    // The products' pictures are served under "media/" (a missing one answers 404).
    for (const QJsonValue& row : store.rows.value(QStringLiteral("products"))) {
        const QJsonObject product = row.toObject();
        const QString image = product.value(QStringLiteral("image")).toString();
        // Media keys carry no leading slash, so "/media/a.jpg" is stored as "media/a.jpg". A
        // picture already present under that key is kept rather than drawn over.
        if (image.startsWith(QLatin1String("/media/")) && !media.contains(image.mid(1))) {
            media.insert(
                image.mid(1),
                productPicture(product.value(QStringLiteral("id")).toVariant().toLongLong()));
        }
    }
    // Bulk price changes are answered from the prices the store downloads.
    _server->rememberProducts(store.userId,
                              store.rows.value(QStringLiteral("products")).toVariantList());
    // Club credit is kept per customer from the credit the store downloads.
    _server->rememberCustomers(store.userId,
                               store.rows.value(QStringLiteral("users")).toVariantList());
    // Its credit sales owe what the download says, and settle like the day's.
    rememberOpenDebts(_server->storeMemory(store.userId),
                      store.rows.value(QStringLiteral("invoices")).toVariantList(),
                      store.rows.value(QStringLiteral("user_transactions")).toVariantList());
    // Table orders are numbered on from the last queue number the store gave out.
    // (Its devices take the reset time of the code check before the summary's.)
    const QJsonValue accountReset = store.account.value(QStringLiteral("turnResetTime"));
    // The account's reset time is used only when it is text that is not blank; otherwise the
    // summary's is passed.
    rememberStartingTurn(_server->storeMemory(store.userId),
                         store.summary.value(QStringLiteral("currentTurn")),
                         store.rows.value(QStringLiteral("invoices")),
                         store.rows.value(QStringLiteral("waiting_invoices")),
                         accountReset.isString() && !accountReset.toString().trimmed().isEmpty()
                             ? accountReset.toString()
                             : store.summary.value(QStringLiteral("turnResetTime")).toString());
    // Its sales as downloaded, which a later edit or payment changes like the day's, and its
    // open table orders, which a checkout sells once.
    rememberDownloadedSales(_server->storeMemory(store.userId),
                            store.rows.value(QStringLiteral("invoices")));
    rememberOpenTableOrders(_server->storeMemory(store.userId),
                            store.rows.value(QStringLiteral("waiting_invoices")));
    // Purchases and production are answered from the raw materials the store downloads.
    _server->rememberInitProducts(
        store.userId, store.rows.value(QStringLiteral("init_products")).toVariantList());
}

// Starts a new download for the store: an earlier one is replaced and its reading position goes
// back to before the first kind. The map is a copy, so later changes to the store's memory do not
// reach it.
void HttpState::keepDownloadBooks(qint64 storeId, const QVariantMap& books) {
    _downloads.insert(storeId, DownloadBooks{books});
}

// The list below is the download order, and a page counts as part of the download only if it lies
// after the last one read. After "users" 1, both "users" 2 and "products" 1 read the kept books.
// Asking for "users" 1 again, or for a kind not listed, ends the download and reads the live
// memory. Use the returned reference before the next call, which may drop the books it points to.
const QVariantMap& HttpState::booksForPage(qint64 storeId, const QString& syncType, int page) {
    static const QStringList order{QStringLiteral("users"),
                                   QStringLiteral("products"),
                                   QStringLiteral("invoices"),
                                   QStringLiteral("expenses"),
                                   QStringLiteral("checks"),
                                   QStringLiteral("providers"),
                                   QStringLiteral("waiting_invoices"),
                                   QStringLiteral("init_products"),
                                   QStringLiteral("init_formulas"),
                                   QStringLiteral("user_transactions"),
                                   QStringLiteral("reminders"),
                                   QStringLiteral("employees"),
                                   QStringLiteral("attendance"),
                                   QStringLiteral("advances"),
                                   QStringLiteral("salary_slips")};
    const auto found = _downloads.find(storeId);
    const int kind = static_cast<int>(order.indexOf(syncType));
    if (found != _downloads.end() && kind >= 0 &&
        (kind > found->kind || (kind == found->kind && page > found->page))) {
        // Both are stored together because page numbers are compared only within one kind: after
        // "users" 3, "products" 1 still moves forward.
        found->kind = kind;
        found->page = page;
        return found->books;
    }
    // Dropping the books makes the change final: following pages read the live memory too, until
    // keepDownloadBooks() is called again.
    _downloads.remove(storeId);
    return _server->storeMemory(storeId);
}

// Points into the state's own list, so changes made through it stay with the store.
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

// Bodies queue up behind those already waiting for the path; takeOverride() removes them from the
// front.
void HttpState::answerNext(const QString& path, const QByteArray& body, int times) {
    for (int i = 0; i < times; ++i) {
        _overrides[path].append(body);
    }
}

// Counts add up: asking for 2 and then 1 refuses the page three times.
void HttpState::refusePage(const QString& syncType, int page, int times) {
    _pageRefusals[pageKey(syncType, page)] += times;
}

void HttpState::replacePage(const QString& syncType, int page, const QJsonArray& rows) {
    _pageReplacements.insert(pageKey(syncType, page), rows);
}

void HttpState::refuseSummary(const std::optional<QString>& message) {
    // The outer optional now holds a value even when the message is empty, so a refusal without a
    // message stays distinct from no refusal.
    _summaryRefusal = message;
}

QString HttpState::makeCode(const QString& phone) {
    // Padded to four digits, so 7 is sent as "0007".
    const QString code = _fixedCode.isEmpty()
                             ? QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000),
                                                        4, 10, QLatin1Char('0'))
                             : _fixedCode;
    // Stored before the signal is emitted, so a receiver that calls lastCode() already gets the
    // new code.
    _codes.insert(phone, code);
    emit codeSent(phone, code);
    return code;
}

void HttpState::log(const QString& path, const QHttpServerRequest& request) {
    LoggedRequest entry;
    entry.path = path;
    entry.contentType = request.value(QByteArrayLiteral("Content-Type"));
    entry.method = request.method() == QHttpServerRequest::Method::Get ? QByteArrayLiteral("GET")
                                                                       : QByteArrayLiteral("POST");
    entry.body = request.body();
    entry.multipart =
        decodeMultipart(entry.contentType, request.body(), &entry.fields, &entry.files);
    if (entry.multipart) {
    } else if (entry.contentType.trimmed().toLower().startsWith("application/json")) {
        // The handlers look members up by name; the raw body keeps their order.
        const QJsonObject object = QJsonDocument::fromJson(request.body()).object();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            entry.fields.append({it.key(), it.value().toVariant().toString()});
        }
    } else {
        entry.fields = decodeForm(request.body());
    }
    _requests.append(entry);
}

// The first call for a phone creates its list. Tables removed later do not come back, since even
// an empty list counts as present.
QStringList& HttpState::tablesOf(const QString& phone) {
    auto it = tables.find(phone);
    if (it == tables.end()) {
        QStringList initial;
        for (int code = 1; code <= 8; ++code) {
            initial << QString::number(code);
        }
        it = tables.insert(phone, initial);
    }
    return *it;
}

std::optional<QByteArray> HttpState::takeOverride(const QString& path) {
    auto it = _overrides.find(path);
    // A used-up list stays in the hash, hence the second test. An empty body that was queued is
    // still returned as an answer, unlike nullopt.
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

// Unlike a refusal, a replacement is not used up and applies to every later request of the page.
// An empty array is a valid replacement, meaning a page without rows.
std::optional<QJsonArray> HttpState::pageReplacement(const QString& syncType, int page) const {
    const auto it = _pageReplacements.constFind(pageKey(syncType, page));
    if (it == _pageReplacements.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

}  // namespace testserver
