/*
 * Downloads the store's products again, page by page, and writes them into the local database.
 * start refuses a run that comes too soon after the last finished one, then _requestPage sends one
 * request at a time and its answer handler stores the page and asks for the next. Each run ends
 * through _finish, through _fail, or silently when the store signs out. _run numbers the runs so
 * that an answer to an ended one is dropped, and the time of the last finished run is shared by
 * all instances.
 */
#include "services/product_redownload.h"

#include "bus/store_reset.h"
#include "db/db.h"
#include "models/store_products.h"
#include "platform/clock.h"
#include "services/http_client.h"
#include "services/init_rows.h"
#include "util/json_number.h"
#include "util/money.h"
#include "db/account_store.h"
#include "db/product_store.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString kSyncError =
    QStringLiteral("خطا در همگام‌سازی کالاها از سرور");

// Gives any JSON value as column text: strings as they are, numbers through the shared number
// writer, lists and objects as compact JSON, so { "a": 1 } is kept as {"a":1}.
QString textOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) {
        return QString(QLatin1String(""));
    }
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return jsonnum::numberText(value.toVariant()).value_or(QString());
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString::fromUtf8(value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Whole numbers as the shared number reader takes them: 15000, 15000.0 and "15000" alike.
qint64 wholeOf(const QJsonValue& value) {
    return jsonnum::intOr(value, 0);
}

}  // namespace

ProductReDownload::ProductReDownload(HttpClient* http, const Clock* clock, QObject* parent)
    : QObject(parent), _http(http), _clock(clock) {
    // A run of the store signing out ends here: its later pages would land in the next store.
    connect(&StoreReset::instance(), &StoreReset::leaving, this, [this] {
        // Raising _run makes an answer still under way fail its run check, so nothing of it is
        // written. The run ends with neither finished nor failed, and no wait is recorded.
        if (_syncing) {
            ++_run;
            _setSyncing(false);
        }
    });
}

// A function-local static, so the wait holds across instances: making a new object does not get
// round it. It lasts only as long as the process. The reference lets _finish set it and the
// sign-out handler clear it.
std::optional<QDateTime>& ProductReDownload::lastProductSync() {
    static std::optional<QDateTime> last;
    return last;
}

namespace {
// The wait belongs to the store that ran the download: the next one signed in starts free.
[[maybe_unused]] const bool kWaitFollowsReset = [] {
    // Connected once, while the program's statics are set up, with no receiver object, so the wait
    // is cleared even when no ProductReDownload exists. The constant is there only to run this.
    QObject::connect(&StoreReset::instance(), &StoreReset::forgotten,
                     [] { ProductReDownload::lastProductSync().reset(); });
    return true;
}();
}  // namespace

QString ProductReDownload::waitText(qint64 remainingMs) {
    // Part seconds are dropped and a negative time counts as 0. 125000 ms is 125 seconds, shown as
    // 2 minutes and 5 seconds; 120000 shows minutes alone, and 45900 shows 45 seconds.
    const qint64 seconds = std::max<qint64>(0, remainingMs / 1000);
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    if (minutes >= 1 && rest >= 1) {
        return QStringLiteral("%1 دقیقه و %2 ثانیه").arg(minutes).arg(rest);
    }
    if (minutes >= 1) {
        return QStringLiteral("%1 دقیقه").arg(minutes);
    }
    return QStringLiteral("%1 ثانیه").arg(rest);
}

void ProductReDownload::_setSyncing(bool syncing) {
    // The flag changes before the signal, so a slot that calls start sees the new state.
    _syncing = syncing;
    emit syncingChanged(syncing);
}

void ProductReDownload::start() {
    if (_syncing) {
        return;
    }
    const QDateTime now = (_clock ? *_clock : Clock::system()).now();
    if (const auto& last = lastProductSync(); last) {
        // Measured from the end of the last finished run. A failed or abandoned run leaves that
        // time alone, so it can be tried again at once.
        const qint64 passed = last->msecsTo(now);
        if (passed < kWaitMs) {
            emit refused(
                QStringLiteral(
                    "به‌روزرسانی مجدد کالاها هر ۱۰ دقیقه یکبار مجاز است (") +
                waitText(kWaitMs - passed) + QStringLiteral(" دیگر صبر کنید)."));
            return;
        }
    }
    _setSyncing(true);
    const QList<userModel> users = AccountStore(DB::instance()).getUser();
    // The run is already marked as syncing here, so this exit has to clear the mark itself;
    // otherwise every later start would return at once.
    if (users.isEmpty()) {
        emit failed(QStringLiteral("اطلاعات کاربری یافت نشد."));
        _setSyncing(false);
        return;
    }
    _userCode = users.first().userCode;
    _userName = users.first().userName;
    _page = 1;
    _written = 0;
    // Has to precede the first request, which captures the number: answers left from an earlier
    // run then no longer match.
    ++_run;
    _requestPage();
}

void ProductReDownload::_requestPage() {
    const FormFields fields{{QStringLiteral("code"), _userCode},
                            {QStringLiteral("phone"), _userName},
                            {QStringLiteral("sync_type"), QStringLiteral("products")},
                            {QStringLiteral("page"), QString::number(_page)}};
    // The handler keeps a copy of the run number from the time of sending, while _run may move on
    // before the answer comes. Code and phone were read once in start, so all pages of a run ask
    // for the same user.
    _http->postFormWithin(
        QStringLiteral("apis/init"), fields, kRequestTimeoutMs, this,
        [this, run = _run](const HttpAnswer& answer) {
            if (run != _run) {
                return;  // the run ended with its store's sign-out
            }
            if (!answer.answered) {
                _fail(answer.error);
                return;
            }
            const QJsonValue data = answer.json.value(QStringLiteral("data"));
            // An empty "data" list still counts as served; only a missing one does not. A missing
            // "check" reads as false.
            const bool served = answer.status == 200 && answer.ok &&
                                answer.json.value(QStringLiteral("check")).toBool() &&
                                !data.isUndefined();
            if (!served) {
                if (_page == 1) {
                    // Nothing arrived: no success, no wait, the list stays as it is.
                    _fail(answer.ok
                              ? QStringLiteral("page 1 not served (HTTP %1)").arg(answer.status)
                              : answer.error);
                    return;
                }
                _finish();  // a later page missing ends the run with what arrived
                return;
            }
            if (!data.isArray()) {
                _fail(QStringLiteral("\"data\" is not a list"));
                return;
            }
            QString error;
            int written = 0;
            // Each page has a transaction of its own, so a failure on page 3 does not touch pages
            // 1 and 2. The first product that cannot be written fails its whole page, and the
            // page's count joins _written only after the transaction succeeds.
            const bool stored = DB::instance().transaction([&] {
                for (const QJsonValue& item : data.toArray()) {
                    if (!writeProduct(item.toObject(), _http->baseAddress(), &error)) {
                        return false;
                    }
                    ++written;
                }
                return true;
            });
            if (!stored) {
                _fail(error.isEmpty() ? QStringLiteral("the page could not be stored") : error);
                return;
            }
            _written += written;
            // The next page is asked for only once this one is stored, so one request is under way
            // at a time and _page needs no guard. A missing "has_next" reads as false and ends the
            // run.
            if (answer.json.value(QStringLiteral("has_next")).toBool()) {
                ++_page;
                _requestPage();
                return;
            }
            _finish();
        });
}

bool ProductReDownload::writeProduct(const QJsonObject& object, const QString& serverBase,
                                     QString* error) {
    const std::optional<qint64> id = jsonnum::readWhole(object.value(QStringLiteral("id")));
    // An id sent as text is refused even when it reads as a number, unlike the prices, where
    // "15000" is taken.
    if (!id || object.value(QStringLiteral("id")).isString()) {
        *error = QStringLiteral("a product's \"id\" is not an integer");
        return false;
    }
    const qint64 price = wholeOf(object.value(QStringLiteral("price")));
    const qint64 off = wholeOf(object.value(QStringLiteral("off")));
    // pastPrice stands in only when pastSalePrice is missing or null. A pastSalePrice of 0 is
    // kept: with 0 and a pastPrice of 900, 0 is stored.
    const QJsonValue pastSale = object.value(QStringLiteral("pastSalePrice"));
    const QJsonValue past = pastSale.isUndefined() || pastSale.isNull()
                                ? object.value(QStringLiteral("pastPrice"))
                                : pastSale;
    const QVariantMap columns{
        {QStringLiteral("name"), textOf(object.value(QStringLiteral("name")))},
        {QStringLiteral("count"), jsonnum::realOr(object.value(QStringLiteral("count")), 0.0)},
        {QStringLiteral("price"), price},
        {QStringLiteral("off"), off},
        {QStringLiteral("productionPrice"),
         wholeOf(object.value(QStringLiteral("productionPrice")))},
        {QStringLiteral("kID"), textOf(object.value(QStringLiteral("kID")))},
        {QStringLiteral("unit"), textOf(object.value(QStringLiteral("unit")))},
        {QStringLiteral("expired"), textOf(object.value(QStringLiteral("expired")))},
        {QStringLiteral("image"),
         initrows::pictureAddress(textOf(object.value(QStringLiteral("image"))), serverBase)},
        {QStringLiteral("pastProductionPrice"),
         wholeOf(object.value(QStringLiteral("pastProductionPrice")))},
        {QStringLiteral("pastPrice"), wholeOf(past)},
        {QStringLiteral("activePastPrice"),
         wholeOf(object.value(QStringLiteral("activePastPrice")))},
        {QStringLiteral("category"), textOf(object.value(QStringLiteral("category")))},
        {QStringLiteral("items"), textOf(object.value(QStringLiteral("items")))},
    };
    DB& db = DB::instance();
    // The price after discount is worked out here from the same price and off as the columns, so
    // the stored values agree.
    if (!ProductStore(db).writeDownloadedProduct(
            *id, columns, money::priceLessTruncatedDiscount(price, double(off)))) {
        *error = db.lastError();
        return false;
    }
    return true;
}

// The reason goes to the log alone; the user gets the one general message, or none when
// withMessage is false. Pages stored before the failure stay, and no wait begins.
void ProductReDownload::_fail(const QString& error, bool withMessage) {
    qDebug().noquote() << QStringLiteral("Error syncing products: ") + error;
    if (withMessage) {
        emit failed(kSyncError);
    }
    _setSyncing(false);
}

void ProductReDownload::_finish() {
    // Read back from the database rather than gathered from the pages, so the list also holds
    // products this run did not bring.
    _all = ProductStore(DB::instance()).getProducts();
    // Lowest stock first; the stable sort keeps products of equal count in the order the store
    // gave them.
    std::stable_sort(_all.begin(), _all.end(), [](const StoreProducts& a, const StoreProducts& b) {
        return a.count < b.count;
    });
    lastProductSync() = (_clock ? *_clock : Clock::system()).now();
    // The list and the wait are set before this signal, so a slot can read both. The run still
    // counts as syncing here, so a start called straight from such a slot does nothing.
    emit finished(_written);
    _setSyncing(false);
}
