#include "services/init_download.h"

#include "db/sqlite_row_writer.h"

#include "db/db.h"
#include "link/device_identity.h"
#include "platform/clock.h"
#include "services/http_client.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "db/account_store.h"
#include "db/kept_sales_store.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"

#include <QJsonArray>
#include <QTimer>

#include <climits>

namespace {

const QString kInitPath = QStringLiteral("apis/init");
const QString kProviders = QStringLiteral("providers");
const QString kInvoices = QStringLiteral("invoices");
const QString kProducts = QStringLiteral("products");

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
    values.storeName = initrows::optionalText(answer.value(QStringLiteral("storeName")));
    values.status = initrows::optionalText(answer.value(QStringLiteral("storeStatus")));
    values.province = initrows::optionalText(answer.value(QStringLiteral("storeProvince")));
    values.city = initrows::optionalText(answer.value(QStringLiteral("storeCity")));
    values.area = initrows::optionalText(answer.value(QStringLiteral("storeArea")));
    values.address = initrows::optionalText(answer.value(QStringLiteral("address")));
    values.managerName = initrows::optionalText(answer.value(QStringLiteral("managerName")));
    if (const std::optional<qint64> number =
            jsonnum::readInt(answer.value(QStringLiteral("deviceNumber")))) {
        values.deviceNumber = *number;
    }
    values.deviceCode = initrows::optionalText(answer.value(QStringLiteral("deviceCode")));
    values.currentTurn = answer.value(QStringLiteral("currentTurn"));
    values.turnResetTime = answer.value(QStringLiteral("turnResetTime"));
    return values;
}

InitAccountValues InitAccountValues::fromStoredAccount(const userModel& account) {
    InitAccountValues values;
    values.userId = account.id;
    values.phone = account.userName;
    values.userCode = account.userCode;
    values.status = account.status;
    values.city = account.city;
    values.province = account.province;
    values.storeName = account.name;
    values.area = account.area;
    values.deviceNumber = account.deviceNumber;
    values.deviceCode = account.deviceCode;
    values.managerName = account.managerName;
    values.address = account.address;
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

void InitDownload::abandon() {
    _running = false;
    ++_run;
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
        _counts.insert(it.key(), std::max<qint64>(0, jsonnum::intOr(it.value())));
    }
    const qint64 batch = jsonnum::intOr(answer.json.value(QStringLiteral("batch_size")), 1000);
    // A page size of 0 or less would never end the paging; the server's default stands in.
    _pageSize = batch > 0 ? batch : 1000;
    _lastTempId = jsonnum::intOr(answer.json.value(QStringLiteral("last_temp_id")));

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

    // The store's last queue number since its last reset, as the code check or else the
    // summary states it; none when neither does.
    _storeTurn.reset();
    const QJsonValue summaryTurn = answer.json.value(QStringLiteral("currentTurn"));
    if (!_values.currentTurn.isUndefined() && !_values.currentTurn.isNull()) {
        _storeTurn = std::max<qint64>(0, jsonnum::intOr(_values.currentTurn));
    } else if (!summaryTurn.isUndefined() && !summaryTurn.isNull()) {
        _storeTurn = std::max<qint64>(0, jsonnum::intOr(summaryTurn));
    }

    QString resetTime = initrows::textOf(_values.turnResetTime).trimmed();
    if (resetTime.isEmpty()) {
        resetTime = initrows::textOf(answer.json.value(QStringLiteral("turnResetTime"))).trimmed();
    }
    if (resetTime.isEmpty()) {
        resetTime = QStringLiteral("00:00");
    }

    const int queueNumber = static_cast<int>(std::min<qint64>(_storeTurn.value_or(0), INT_MAX));
    bool stored = SettingsStore(_db).insertDefaultSettings(queueNumber, resetTime);
    if (stored && queueNumber > 0) {
        stored = QueueNumberStore(_db).setCurrentTurn(queueNumber);
    }
    stored = stored && QueueNumberStore(_db).updateTurnResetTime(resetTime);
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

    // Table and column names come from the fixed tables above; values are bound.
    const QString statement =
        SqliteRowWriter::insertOrReplace(kind.table, initrows::columnsOf(kind.syncType));
    QString dbError;
    const bool written = _db.transaction([&] {
        // The sold lines and the record indexes are made once from every downloaded row
        // (finishPages), not row by row: the download fills an emptied store, and keeping a
        // dozen indexes in step with every insert cost more than the rest of the writing.
        if (kind.table == QLatin1String("StoreMainInvoices") && !_db.dropSoldLines()) {
            return false;
        }
        if (!_db.dropRecordIndexes()) {
            return false;
        }
        SqliteRowWriter writer(_db.database(), statement);
        for (const QVariantList& values : rows) {
            if (!writer.write(values)) {
                dbError = writer.error();
                return false;
            }
        }
        if (!writer.isReady()) {
            dbError = writer.error();
        }
        return writer.isReady();
    });
    if (!written) {
        qWarning("first download: writing %s page %d failed: %s", qPrintable(kind.syncType),
                 _state.page, qPrintable(dbError.isEmpty() ? _db.lastError() : dbError));
        *reason = QStringLiteral("ذخیره %1 (صفحه %2) در پایگاه داده ناموفق بود")
                      .arg(kind.label)
                      .arg(_state.page);
        return false;
    }
    // The counter moves on only with a page that is stored.
    _rows.customerCounter = context.customerCounter;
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
    std::optional<int> storeTurn;
    if (_storeTurn) {
        storeTurn = static_cast<int>(std::min<qint64>(*_storeTurn, INT_MAX));
    }
    // The account row and the replay marker make the data count as complete: the start gate
    // opens the shell on an account row, and replay continues after the marker.
    const bool stored = _db.transaction([&] {
        if (!_db.createRecordIndexes() || !_db.createSoldLines() ||
            !AccountStore(_db).insertUser(_account) ||
            !SettingsStore(_db).restoreDeviceRights(_account.id.value_or(0)) ||
            // Its sales made here and never sent are its own again, for the uploader to send.
            !KeptSalesStore(_db).restoreFor(_account.id.value_or(0))) {
            return false;
        }
        if (_lastTempId > 0 && !AccountStore(_db).upsertTemporaryData(_lastTempId)) {
            return false;
        }
        // After the device's own settings came back: the queue is the store's, never a kept
        // copy's, and its cycle is the one under the reset time now stored.
        return QueueNumberStore(_db).takeStoreTurn(storeTurn);
    });
    if (!stored) {
        fail(QStringLiteral("ذخیره حساب کاربری در پایگاه داده ناموفق بود"), _db.lastError());
        return;
    }
    // The account in memory is the stored row, as after a restart: the answer names no place on
    // the map nor the club's last draw, which the row holds (its defaults, or this device's kept
    // through a reset of ending sessions).
    const QList<userModel> rows = AccountStore(_db).getUser();
    if (!rows.isEmpty()) {
        _account = rows.first();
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
    // The pages left the indexes and the sold lines out while filling; what was stored keeps
    // them, so the look-ups and the triggers serve it until the download is tried again.
    // Each is made on its own: an index that cannot be made (its table gone) leaves the sold
    // lines to be made all the same.
    if (_db.isOpen()) {
        const bool indexes = _db.createRecordIndexes();
        const bool soldLines = _db.createSoldLines();
        if (!indexes || !soldLines) {
            qWarning("first download: restoring the indexes failed: %s",
                     qPrintable(_db.lastError()));
        }
    }
    _running = false;
    emit finished(false, failureText(reason));
}
