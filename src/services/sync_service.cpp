/*
 * Uploads unregistered invoices one by one, as a chain of steps driven by timers on the Qt event
 * loop. A run counts and lists the rows, then _sendNext hands one to _syncSingleInvoice, which
 * sends it and arms the poll timer. _poll asks the backend whether that pay id is registered, and
 * _invoiceAnswered moves on to the next row or ends the run at the first one left unconfirmed.
 * Each way out of a run goes through _answer, which frees _runUnderWay for the next. Runs start by
 * themselves only after initialize().
 */
#include "services/sync_service.h"

#include "bus/store_reset.h"
#include "models/debt_rules.h"
#include "util/json_number.h"
#include "util/money.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <exception>

const QString SyncService::readyText = QStringLiteral("همگام‌سازی آماده است");
const QString SyncService::nothingToSendText =
    QStringLiteral("فاکتور معلقی برای همگام‌سازی وجود ندارد");
const QString SyncService::runningText =
    QStringLiteral("همگام‌سازی در حال اجراست...");
const QString SyncService::allSyncedText =
    QStringLiteral("تمام فاکتورها همگام‌سازی شده‌اند");
const QString SyncService::preparingText =
    QStringLiteral("در حال آماده‌سازی برای همگام‌سازی...");
const QString SyncService::allDoneText = QStringLiteral(
    "همگام‌سازی تمام فاکتورها با موفقیت انجام شد");
const QString SyncService::errorPrefix = QStringLiteral("خطا در همگام‌سازی: ");

namespace {

const QString kLinkIdleText = QStringLiteral("سولوانتا");

// A bool is taken as it is; another value counts as set only when it reads as exactly 1, so 0, 2
// or a value that does not read gives false.
bool flag(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    return jsonnum::intOr(value, 0) == 1;
}

// One JSON value as compact text.
QString jsonText(const QJsonValue& value) {
    // QJsonDocument holds only an array or an object at its top, so the value is wrapped in a
    // one-element array and the two brackets are cut off again: ["a"] becomes "a".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

// The object is made on the first call and not deleted here. Its timers belong to the thread that
// makes that call, which therefore needs a running event loop.
SyncService& SyncService::instance() {
    static SyncService* service = new SyncService(defaultSyncBackend());
    return *service;
}

SyncService::SyncService(SyncBackend backend, SyncTimings timings, QObject* parent)
    : QObject(parent), _backend(std::move(backend)), _timings(timings), _statusText(readyText) {
    // Registered so that a queued connection can carry the result.
    qRegisterMetaType<SyncResult>();
    // Single shot, because _poll arms it again itself: a slow lookup cannot pile up ticks, and
    // none follows once the invoice is answered.
    _pollTimer.setSingleShot(true);
    connect(&_pollTimer, &QTimer::timeout, this, &SyncService::_poll);
    connect(&_periodicTimer, &QTimer::timeout, this, [this] {
        refreshPendingCount();
        if (_pendingCount > 0 && !_runUnderWay) {
            syncAllPending();
        }
    });
    connect(&StoreReset::instance(), &StoreReset::forgotten, this, &SyncService::_forgetStore);
}

void SyncService::_forgetStore() {
    // What is left of a run belongs to the signed-out store: none of it may go out on the next
    // account's link, and a pay id no longer found is no registration.
    _pollTimer.stop();
    _payId.clear();
    // _runUnderWay stays set until _answer, so a slot on changed() cannot start a new run in the
    // middle of this reset.
    const bool running = _runUnderWay;
    _isSyncing = false;
    _pendingCount = 0;
    _statusText = readyText;
    emit changed();
    // Callers waiting on the run still get their answer, a failed one. Without this call
    // _runUnderWay would stay set and every later run would be refused.
    if (running) {
        _answer({false, _totalCount, _registered, _statusText});
    }
}

// Counts the invoices taken up, not those confirmed: while the third of four is still waiting for
// its registration this gives 0.75.
double SyncService::syncProgress() const {
    if (_totalCount < 1) {
        return 0.0;
    }
    return qBound(0.0, double(_syncedCount) / double(_totalCount), 1.0);
}

void SyncService::initialize() {
    if (_isInitialized) {
        return;
    }
    _isInitialized = true;
    // The first count waits for the event loop, so initialize() returns without reading the
    // database.
    QTimer::singleShot(0, this, [this] { refreshPendingCount(); });
    if (_backend.watchSituation) {
        _situationWatch =
            _backend.watchSituation([this](const QVariantMap& data) { _onSituation(data); });
    }
    _periodicTimer.start(_timings.periodicMs);
}

void SyncService::_onSituation(const QVariantMap& data) {
    if (data.value(QStringLiteral("text")).toString() != kLinkIdleText) {
        return;
    }
    // Each matching status text gets its own delayed shot. When several come close together, the
    // test of _runUnderWay keeps the later ones from asking for a second run.
    QTimer::singleShot(_timings.onlineDelayMs, this, [this] {
        // Counted again: a sign-in may have brought back sales kept for its store.
        refreshPendingCount();
        if (_pendingCount > 0 && !_runUnderWay) {
            syncAllPending();
        }
    });
}

// A backend without the function, a count that failed and a thrown std::exception all end as no
// value, so callers have one kind of failure to handle.
std::optional<int> SyncService::_count() {
    try {
        return _backend.countUnregistered ? _backend.countUnregistered() : std::nullopt;
    } catch (const std::exception& error) {
        qWarning() << "SyncService: Error refreshing pending count:" << error.what();
        return std::nullopt;
    }
}

int SyncService::refreshPendingCount() {
    const std::optional<int> count = _count();
    if (!count) {
        qWarning() << "SyncService: Error refreshing pending count: the count failed";
        return _pendingCount;
    }
    if (*count != _pendingCount) {
        _pendingCount = *count;
        emit changed();
    }
    return _pendingCount;
}

void SyncService::syncAllPending(Done done) {
    // A second caller is not queued: it gets an unsuccessful answer at once with the figures of
    // the current run, and hears nothing when that run ends.
    if (_runUnderWay) {
        if (done) {
            done({false, _totalCount, _syncedCount, runningText});
        }
        return;
    }
    // Set before the first emit, so a slot that calls back into this method is refused. _isSyncing
    // comes on later, only once there is something to send.
    _runUnderWay = true;
    if (done) {
        _waiting.append(std::move(done));
    }
    _registered = 0;

    // A failed count must not read as "nothing to send": the invoices are still waiting.
    const std::optional<int> count = _count();
    if (!count) {
        _failRun(QStringLiteral("شمارش فاکتورهای معلق ممکن نشد"));
        return;
    }
    if (*count != _pendingCount) {
        _pendingCount = *count;
        emit changed();
    }
    // Nothing to send is a success with zero counts, and _isSyncing is never raised for it.
    if (_pendingCount == 0) {
        _statusText = allSyncedText;
        emit changed();
        _answer({true, 0, 0, nothingToSendText});
        return;
    }

    _isSyncing = true;
    _syncedCount = 0;
    // Provisional, for the display while the rows are read; the size of the list replaces it
    // below, since the two reads may differ.
    _totalCount = _pendingCount;
    _statusText = preparingText;
    emit changed();

    std::optional<QList<QVariantMap>> invoices;
    try {
        invoices = _backend.listUnregistered ? _backend.listUnregistered() : std::nullopt;
    } catch (const std::exception& error) {
        _failRun(QString::fromUtf8(error.what()));
        return;
    }
    // The count just said there is something to send, so an empty list is a failed read.
    if (!invoices || invoices->isEmpty()) {
        _failRun(QStringLiteral("خواندن فاکتورهای معلق ممکن نشد"));
        return;
    }
    // The run works on this snapshot. A sale stored from here on waits for a later run.
    _queue = *invoices;
    _totalCount = _queue.size();
    _syncedCount = 0;
    _sendNext();
}

// _syncedCount is both the cursor and the number shown. It is raised before the send, hence the
// index minus one: with 3 rows the calls send rows 0, 1 and 2, and the fourth finds 3 >= 3 and
// finishes.
void SyncService::_sendNext() {
    if (_syncedCount >= _queue.size()) {
        _finishRun();
        return;
    }
    ++_syncedCount;
    _statusText =
        QStringLiteral("در حال ارسال فاکتور %1 از %2...").arg(_syncedCount).arg(_totalCount);
    emit changed();
    _syncSingleInvoice(_queue.at(_syncedCount - 1));
}

QString SyncService::uploadMessage(const QVariantMap& invoice, const QString& customerName,
                                   const QString& deviceId) {
    // The sale's one payable rule: no more discount goes out than its lines' total leaves
    // (and so no more club credit is spent than the sale used), whatever the stored row says.
    // Lines that cannot be read, or none, leave the discounts as stored (the server refuses such
    // a sale).
    const qint64 storedOff = jsonnum::intOr(invoice.value(QStringLiteral("off")));
    const qint64 storedClubOff = jsonnum::intOr(invoice.value(QStringLiteral("clubOff")));
    const std::optional<qint64> linesTotal =
        debtrules::netTotal(invoice.value(QStringLiteral("allOrders")).toString());
    const money::SaleDiscounts discounts =
        linesTotal && *linesTotal > 0 ? money::saleDiscounts(*linesTotal, storedOff, storedClubOff)
                                      : money::SaleDiscounts{storedOff, storedClubOff, true};
    // A list of pairs, because a QJsonObject would sort the keys and lose the wire order.
    const QList<std::pair<QString, QJsonValue>> fields = {
        {QStringLiteral("user"), invoice.value(QStringLiteral("phone")).toString()},
        {QStringLiteral("userName"), customerName},
        {QStringLiteral("name"), customerName},
        {QStringLiteral("activeSMS"), false},
        {QStringLiteral("allOrders"), invoice.value(QStringLiteral("allOrders")).toString()},
        {QStringLiteral("off"), discounts.invoiceOff},
        {QStringLiteral("debt"), jsonnum::intOr(invoice.value(QStringLiteral("debt")))},
        {QStringLiteral("hasDept"), flag(invoice.value(QStringLiteral("hasDebt")))},
        {QStringLiteral("clubOff"), discounts.clubOff},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("deviceCode"), invoice.value(QStringLiteral("deviceCode")).toString()},
        {QStringLiteral("seqId"), jsonnum::intOr(invoice.value(QStringLiteral("seqId")))},
        {QStringLiteral("turn"), jsonnum::intOr(invoice.value(QStringLiteral("turn")))},
        {QStringLiteral("payId"), invoice.value(QStringLiteral("paymentItems")).toString()},
        // The time of sale travels with the sale, so every device books it when it happened
        // rather than when the link came back.
        {QStringLiteral("date"), invoice.value(QStringLiteral("date")).toString()},
        {QStringLiteral("time"), invoice.value(QStringLiteral("time")).toString()},
        {QStringLiteral("type"), QStringLiteral("addPreMainInvoiceToMainInvoices")},
    };
    QString text = QStringLiteral("{");
    for (const auto& [key, value] : fields) {
        // Longer than the opening brace means a field is already written, so a comma goes before
        // each field but the first.
        if (text.size() > 1) {
            text += QLatin1Char(',');
        }
        text += jsonText(key) + QLatin1Char(':') + jsonText(value);
    }
    return text + QLatin1Char('}');
}

void SyncService::_syncSingleInvoice(const QVariantMap& invoice) {
    try {
        const QString phone = invoice.value(QStringLiteral("phone")).toString();
        QString name;
        if (!phone.isEmpty() && _backend.customerName) {
            // A failed name lookup has its own catch: the invoice still goes out, with an empty
            // name, instead of ending the run.
            try {
                name = _backend.customerName(phone);
            } catch (const std::exception&) {
                name.clear();
            }
        }
        // Kept for _poll, which recognises the registration by this key alone.
        _payId = invoice.value(QStringLiteral("paymentItems")).toString();
        const QString deviceId = _backend.deviceId ? _backend.deviceId() : QString();
        if (_backend.send) {
            _backend.send(uploadMessage(invoice, name, deviceId));
        }
        // The time limit runs from after the send. With the default timings the lookups come about
        // every 300 ms, so the wait is given up at about the 17th, near 5100 ms, the first one
        // past 5000. A send that throws skips the wait and ends the run through the catch below.
        _sentAt.start();
        _pollTimer.start(_timings.pollMs);
    } catch (const std::exception& error) {
        qWarning() << "SyncService: Error syncing invoice" << invoice.value(QStringLiteral("id"))
                   << ":" << error.what();
        _invoiceAnswered(false);
    }
}

void SyncService::_poll() {
    // Starts as Failed, so a lookup that throws is treated like a failed read and runs into the
    // time limit.
    SyncBackend::Lookup state = SyncBackend::Lookup::Failed;
    try {
        state = _backend.lookup ? _backend.lookup(_payId) : SyncBackend::Lookup::Failed;
    } catch (const std::exception& error) {
        qWarning() << "SyncService: Error syncing invoice" << _payId << ":" << error.what();
    }
    // Tested before the time limit, so a registration found by the last lookup still counts.
    if (state == SyncBackend::Lookup::Registered) {
        _invoiceAnswered(true);
        return;
    }
    // A failed read is no confirmation: keep waiting until the time limit.
    if (_sentAt.elapsed() >= _timings.confirmTimeoutMs) {
        _invoiceAnswered(false);
        return;
    }
    _pollTimer.start(_timings.pollMs);
}

void SyncService::_invoiceAnswered(bool registered) {
    _payId.clear();
    // One unconfirmed invoice stops the whole run. The rows behind it are not sent; they stay
    // unregistered and a later run lists them again.
    if (!registered) {
        _statusText =
            QStringLiteral(
                "عدم پاسخگویی سرور در فاکتور %1؛ همگام‌سازی متوقف شد.")
                .arg(_syncedCount);
        emit changed();
        _finishRun();
        return;
    }
    ++_registered;
    _sendNext();
}

void SyncService::_finishRun() {
    // Recounted first, so that listeners to the closing changed() see the new pending count
    // together with the final text.
    refreshPendingCount();
    _isSyncing = false;
    if (_registered == _totalCount) {
        _statusText = allDoneText;
    } else {
        _statusText = QStringLiteral("%1 فاکتور از %2 با موفقیت همگام شدند")
                          .arg(_registered)
                          .arg(_totalCount);
    }
    emit changed();
    // One registered invoice is enough for success: 3 of 5 answers true, and only the counts and
    // the message show that two are left.
    _answer({_registered > 0, _totalCount, _registered, _statusText});
}

// Ends a run that fails before its first send; an invoice that fails later goes through
// _invoiceAnswered instead.
void SyncService::_failRun(const QString& error) {
    qWarning() << "SyncService: run failed:" << error;
    _isSyncing = false;
    _statusText = errorPrefix + error;
    emit changed();
    _answer({false, _totalCount, _registered, _statusText});
}

void SyncService::_answer(const SyncResult& result) {
    // The run's state is cleared and the callbacks are moved out before the first is called. A
    // callback may then start a new run at once, and its own callback lands in the emptied
    // _waiting, not in the list being walked. In that case runFinished for this run comes after
    // the new one has begun.
    _queue.clear();
    _runUnderWay = false;
    const QList<Done> waiting = std::exchange(_waiting, {});
    for (const Done& done : waiting) {
        done(result);
    }
    emit runFinished(result);
}
