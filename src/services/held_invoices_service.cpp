#include "services/held_invoices_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/documents_folder.h"

namespace {

// The file's text, or nothing when it is missing or holds only white space. Throws-free: a read
// failure is reported through *error.
std::optional<QByteArray> readText(const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return QByteArray();
    }
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

HeldInvoicesService& HeldInvoicesService::instance() {
    static HeldInvoicesService* service = new HeldInvoicesService;
    return *service;
}

QString HeldInvoicesService::_getFile() const {
    return DocumentsFolder::path() + QLatin1Char('/') + heldFileName();
}

QString HeldInvoicesService::_getActiveTabsFile() const {
    return DocumentsFolder::path() + QLatin1Char('/') + activeTabsFileName();
}

void HeldInvoicesService::_setCount() {
    _heldCount = int(_held.size());
    emit heldCountChanged(_heldCount);
}

void HeldInvoicesService::init() {
    if (_isLoaded) {
        return;
    }
    QString error;
    const std::optional<QByteArray> text = readText(_getFile(), &error);
    if (text) {
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(*text, &parse);
        if (!error.isEmpty() || parse.error != QJsonParseError::NoError || !document.isArray()) {
            if (error.isEmpty()) {
                error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                : QStringLiteral("not a list");
            }
            qDebug().noquote() << "❌ خطا در بارگذاری فاکتورهای معلق: " + error;
            _heldFileUnread = true;
        } else {
            QList<HeldInvoiceData> records;
            for (const QJsonValue& element : document.array()) {
                if (!element.isObject()) {
                    continue;
                }
                QString recordError;
                if (auto record = HeldInvoiceData::fromJson(element.toObject(), &recordError)) {
                    records.append(*record);
                } else {
                    qDebug().noquote()
                        << "⚠️ خطا در تبدیل فاکتور معلق: " + recordError;
                }
            }
            _held = records;
        }
    }
    _isLoaded = true;
    _setCount();
}

void HeldInvoicesService::parkInvoice(const HeldInvoiceData& record) {
    init();
    auto same = std::find_if(_held.begin(), _held.end(),
                             [&](const HeldInvoiceData& held) { return held.id == record.id; });
    if (same != _held.end()) {
        *same = record;
    } else {
        _held.prepend(record);
    }
    _setCount();
    _saveToDisk();
}

void HeldInvoicesService::removeHeldInvoice(const QString& id) {
    init();
    _held.removeIf([&](const HeldInvoiceData& held) { return held.id == id; });
    _setCount();
    _saveToDisk();
}

bool HeldInvoicesService::_write(const QString& path, const QByteArray& text, bool* unread,
                                 QString* error) {
    if (*unread && QFile::exists(path)) {
        // Keep what could not be read rather than writing over it.
        const QString aside =
            path + QStringLiteral(".unreadable-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (QFile::rename(path, aside)) {
            qDebug().noquote() << "Unreadable file kept as " + aside;
            *unread = false;
        }
    } else {
        *unread = false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(text) != text.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool HeldInvoicesService::_saveToDisk() {
    QString text = QStringLiteral("[");
    for (const HeldInvoiceData& record : _held) {
        if (text.size() > 1) {
            text += QLatin1Char(',');
        }
        text += record.toJson();
    }
    text += QLatin1Char(']');
    QString error;
    if (!_write(_getFile(), text.toUtf8(), &_heldFileUnread, &error)) {
        qDebug().noquote() << "❌ خطا در ذخیره فاکتورهای معلق روی دیسک: " + error;
        return false;
    }
    return true;
}

bool HeldInvoicesService::saveActiveTabs(int activeIndex, const QList<HeldInvoiceData>& tabs) {
    QString list = QStringLiteral("[");
    for (const HeldInvoiceData& tab : tabs) {
        if (list.size() > 1) {
            list += QLatin1Char(',');
        }
        list += tab.toJson();
    }
    list += QLatin1Char(']');
    const QString text = QStringLiteral("{\"activeIndex\":") + QString::number(activeIndex) +
                         QStringLiteral(",\"tabs\":") + list + QLatin1Char('}');
    QString error;
    if (!_write(_getActiveTabsFile(), text.toUtf8(), &_tabsFileUnread, &error)) {
        qDebug().noquote() << "❌ خطا در ذخیره تبهای فعال روی دیسک: " + error;
        return false;
    }
    return true;
}

std::optional<std::pair<int, QList<HeldInvoiceData>>> HeldInvoicesService::loadActiveTabs() {
    QString error;
    const std::optional<QByteArray> text = readText(_getActiveTabsFile(), &error);
    if (!text) {
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(*text, &parse);
    if (error.isEmpty() && parse.error != QJsonParseError::NoError) {
        error = parse.errorString();
    } else if (error.isEmpty() && !document.isObject()) {
        error = QStringLiteral("not an object");
    }
    const QJsonObject root = document.object();
    const QJsonValue tabsValue = root.value(QStringLiteral("tabs"));
    if (error.isEmpty() && !tabsValue.isUndefined() && !tabsValue.isArray()) {
        error = QStringLiteral("tabs is not a list");
    }
    if (!error.isEmpty()) {
        qDebug().noquote() << "❌ خطا در بارگذاری تبهای فعال: " + error;
        _tabsFileUnread = true;
        return std::nullopt;
    }
    const QJsonValue indexValue = root.value(QStringLiteral("activeIndex"));
    int index = 0;
    if (indexValue.isDouble() && indexValue.toVariant().typeId() != QMetaType::Double) {
        index = int(std::clamp<qint64>(indexValue.toInteger(), INT_MIN, INT_MAX));
    }
    QList<HeldInvoiceData> tabs;
    for (const QJsonValue& element : tabsValue.toArray()) {
        if (!element.isObject()) {
            continue;
        }
        QString recordError;
        if (auto tab = HeldInvoiceData::fromJson(element.toObject(), &recordError)) {
            tabs.append(*tab);
        } else {
            qDebug().noquote()
                << "⚠️ خطا در تبدیل اطلاعات تب فاکتور: " + recordError;
        }
    }
    if (tabs.isEmpty()) {
        return std::nullopt;
    }
    return std::pair{std::clamp(index, 0, int(tabs.size()) - 1), tabs};
}

void HeldInvoicesService::resetForTests() {
    _held.clear();
    _isLoaded = false;
    _heldCount = 0;
    _heldFileUnread = false;
    _tabsFileUnread = false;
}
