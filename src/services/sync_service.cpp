#include "services/sync_service.h"

#include "util/json_number.h"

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

bool flag(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    return jsonnum::intOr(value, 0) == 1;
}

// One JSON value as compact text.
QString jsonText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

SyncService& SyncService::instance() {
    static SyncService* service = new SyncService(defaultSyncBackend());
    return *service;
}

SyncService::SyncService(SyncBackend backend, SyncTimings timings, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_timings(timings), m_statusText(readyText) {
    qRegisterMetaType<SyncResult>();
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &SyncService::_poll);
    connect(&m_periodicTimer, &QTimer::timeout, this, [this] {
        refreshPendingCount();
        if (m_pendingCount > 0 && !m_runUnderWay) {
            syncAllPending();
        }
    });
}

double SyncService::syncProgress() const {
    if (m_totalCount < 1) {
        return 0.0;
    }
    return qBound(0.0, double(m_syncedCount) / double(m_totalCount), 1.0);
}

void SyncService::initialize() {
    if (m_isInitialized) {
        return;
    }
    m_isInitialized = true;
    QTimer::singleShot(0, this, [this] { refreshPendingCount(); });
    if (m_backend.watchSituation) {
        m_situationWatch =
            m_backend.watchSituation([this](const QVariantMap& data) { _onSituation(data); });
    }
    m_periodicTimer.start(m_timings.periodicMs);
}

void SyncService::_onSituation(const QVariantMap& data) {
    if (data.value(QStringLiteral("text")).toString() != kLinkIdleText) {
        return;
    }
    QTimer::singleShot(m_timings.onlineDelayMs, this, [this] {
        if (m_pendingCount > 0 && !m_runUnderWay) {
            syncAllPending();
        }
    });
}

std::optional<int> SyncService::_count() {
    try {
        return m_backend.countUnregistered ? m_backend.countUnregistered() : std::nullopt;
    } catch (const std::exception& error) {
        qWarning() << "SyncService: Error refreshing pending count:" << error.what();
        return std::nullopt;
    }
}

int SyncService::refreshPendingCount() {
    const std::optional<int> count = _count();
    if (!count) {
        qWarning() << "SyncService: Error refreshing pending count: the count failed";
        return m_pendingCount;
    }
    if (*count != m_pendingCount) {
        m_pendingCount = *count;
        emit changed();
    }
    return m_pendingCount;
}

void SyncService::syncAllPending(Done done) {
    if (m_runUnderWay) {
        if (done) {
            done({false, m_totalCount, m_syncedCount, runningText});
        }
        return;
    }
    m_runUnderWay = true;
    if (done) {
        m_waiting.append(std::move(done));
    }
    m_registered = 0;

    // A failed count must not read as "nothing to send": the invoices are still waiting.
    const std::optional<int> count = _count();
    if (!count) {
        _failRun(QStringLiteral("شمارش فاکتورهای معلق ممکن نشد"));
        return;
    }
    if (*count != m_pendingCount) {
        m_pendingCount = *count;
        emit changed();
    }
    if (m_pendingCount == 0) {
        m_statusText = allSyncedText;
        emit changed();
        _answer({true, 0, 0, nothingToSendText});
        return;
    }

    m_isSyncing = true;
    m_syncedCount = 0;
    m_totalCount = m_pendingCount;
    m_statusText = preparingText;
    emit changed();

    std::optional<QList<QVariantMap>> invoices;
    try {
        invoices = m_backend.listUnregistered ? m_backend.listUnregistered() : std::nullopt;
    } catch (const std::exception& error) {
        _failRun(QString::fromUtf8(error.what()));
        return;
    }
    // The count just said there is something to send, so an empty list is a failed read.
    if (!invoices || invoices->isEmpty()) {
        _failRun(QStringLiteral("خواندن فاکتورهای معلق ممکن نشد"));
        return;
    }
    m_queue = *invoices;
    m_totalCount = m_queue.size();
    m_syncedCount = 0;
    _sendNext();
}

void SyncService::_sendNext() {
    if (m_syncedCount >= m_queue.size()) {
        _finishRun();
        return;
    }
    ++m_syncedCount;
    m_statusText =
        QStringLiteral("در حال ارسال فاکتور %1 از %2...").arg(m_syncedCount).arg(m_totalCount);
    emit changed();
    _syncSingleInvoice(m_queue.at(m_syncedCount - 1));
}

QString SyncService::uploadMessage(const QVariantMap& invoice, const QString& customerName,
                                   const QString& deviceId) {
    const QList<std::pair<QString, QJsonValue>> fields = {
        {QStringLiteral("user"), invoice.value(QStringLiteral("phone")).toString()},
        {QStringLiteral("userName"), customerName},
        {QStringLiteral("name"), customerName},
        {QStringLiteral("activeSMS"), false},
        {QStringLiteral("allOrders"), invoice.value(QStringLiteral("allOrders")).toString()},
        {QStringLiteral("off"), jsonnum::intOr(invoice.value(QStringLiteral("off")))},
        {QStringLiteral("debt"), jsonnum::intOr(invoice.value(QStringLiteral("debt")))},
        {QStringLiteral("hasDept"), flag(invoice.value(QStringLiteral("hasDebt")))},
        {QStringLiteral("clubOff"), jsonnum::intOr(invoice.value(QStringLiteral("clubOff")))},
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
        if (!phone.isEmpty() && m_backend.customerName) {
            try {
                name = m_backend.customerName(phone);
            } catch (const std::exception&) {
                name.clear();
            }
        }
        m_payId = invoice.value(QStringLiteral("paymentItems")).toString();
        const QString deviceId = m_backend.deviceId ? m_backend.deviceId() : QString();
        if (m_backend.send) {
            m_backend.send(uploadMessage(invoice, name, deviceId));
        }
        m_sentAt.start();
        m_pollTimer.start(m_timings.pollMs);
    } catch (const std::exception& error) {
        qWarning() << "SyncService: Error syncing invoice" << invoice.value(QStringLiteral("id"))
                   << ":" << error.what();
        _invoiceAnswered(false);
    }
}

void SyncService::_poll() {
    SyncBackend::Lookup state = SyncBackend::Lookup::Failed;
    try {
        state = m_backend.lookup ? m_backend.lookup(m_payId) : SyncBackend::Lookup::Failed;
    } catch (const std::exception& error) {
        qWarning() << "SyncService: Error syncing invoice" << m_payId << ":" << error.what();
    }
    if (state == SyncBackend::Lookup::Registered) {
        _invoiceAnswered(true);
        return;
    }
    // A failed read is no confirmation: keep waiting until the time limit.
    if (m_sentAt.elapsed() >= m_timings.confirmTimeoutMs) {
        _invoiceAnswered(false);
        return;
    }
    m_pollTimer.start(m_timings.pollMs);
}

void SyncService::_invoiceAnswered(bool registered) {
    m_payId.clear();
    if (!registered) {
        m_statusText =
            QStringLiteral(
                "عدم پاسخگویی سرور در فاکتور %1؛ همگام‌سازی "
                "متوقف "
                "شد.")
                .arg(m_syncedCount);
        emit changed();
        _finishRun();
        return;
    }
    ++m_registered;
    _sendNext();
}

void SyncService::_finishRun() {
    refreshPendingCount();
    m_isSyncing = false;
    if (m_registered == m_totalCount) {
        m_statusText = allDoneText;
    } else {
        m_statusText = QStringLiteral("%1 فاکتور از %2 با موفقیت همگام شدند")
                           .arg(m_registered)
                           .arg(m_totalCount);
    }
    emit changed();
    _answer({m_registered > 0, m_totalCount, m_registered, m_statusText});
}

void SyncService::_failRun(const QString& error) {
    qWarning() << "SyncService: run failed:" << error;
    m_isSyncing = false;
    m_statusText = errorPrefix + error;
    emit changed();
    _answer({false, m_totalCount, m_registered, m_statusText});
}

void SyncService::_answer(const SyncResult& result) {
    m_queue.clear();
    m_runUnderWay = false;
    const QList<Done> waiting = std::exchange(m_waiting, {});
    for (const Done& done : waiting) {
        done(result);
    }
    emit runFinished(result);
}
