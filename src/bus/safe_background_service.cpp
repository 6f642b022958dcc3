/*
 * Hands named events to their listeners through the event loop of the thread the bus lives in.
 * Subscribing stores an entry under a fresh id, and the returned handle uses that id to take the
 * entry out again. A raise notes the ids present at that moment and queues a delivery, which looks
 * each id up once more before calling it. Working with ids rather than entries lets listeners come
 * and go between a raise and its delivery.
 */
#include "bus/safe_background_service.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>

#include <exception>

BusSubscription::BusSubscription(SafeBackgroundService* bus, QString name, quint64 id)
    : _bus(bus), _name(std::move(name)), _id(id) {}

BusSubscription::BusSubscription(BusSubscription&& other) noexcept
    : _bus(std::move(other._bus)), _name(std::move(other._name)), _id(other._id) {
    // The source is emptied by hand so that its destructor finds nothing to cancel and the moved
    // subscription stays in place.
    other._bus = nullptr;
    other._id = 0;
}

BusSubscription& BusSubscription::operator=(BusSubscription&& other) noexcept {
    if (this != &other) {
        // The listener held so far is unsubscribed before the new one takes over. Without the self
        // check, assigning a subscription to itself would cancel it.
        cancel();
        _bus = std::move(other._bus);
        _name = std::move(other._name);
        _id = other._id;
        other._bus = nullptr;
        other._id = 0;
    }
    return *this;
}

BusSubscription::~BusSubscription() {
    cancel();
}

void BusSubscription::cancel() {
    // The guarded pointer turns null when the bus is destroyed, so a subscription may outlive its
    // bus. Clearing both fields below makes a second cancel do nothing.
    if (_bus && _id != 0) {
        _bus->unsubscribe(_name, _id);
    }
    _bus = nullptr;
    _id = 0;
}

bool BusSubscription::isActive() const {
    return _bus && _id != 0;
}

SafeBackgroundService::SafeBackgroundService(QObject* parent) : QObject(parent) {}

BusSubscription SafeBackgroundService::on(const QString& name, Listener listener,
                                          QObject* context) {
    const quint64 id = _nextId++;
    // Whether a context was given is stored apart, since a null pointer could later mean either
    // none or one that has been destroyed.
    _listeners[name].push_back(Entry{id, std::move(listener), context, context != nullptr});
    return BusSubscription(this, name, id);
}

void SafeBackgroundService::emitLocal(const QString& name, const QVariantMap& data) {
    // A raise from another thread is queued whole, so the table is read here on the bus's own
    // thread and the listeners are picked when the hop arrives.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, name, data] { emitLocal(name, data); }, Qt::QueuedConnection);
        return;
    }
    const auto found = _listeners.constFind(name);
    if (found == _listeners.constEnd() || found->empty()) {
        return;
    }
    // Only the listeners subscribed now are reached, even if the delivery comes later.
    std::vector<quint64> ids;
    ids.reserve(found->size());
    for (const Entry& entry : *found) {
        ids.push_back(entry.id);
    }
    // Queued even on the owning thread, so the raiser finishes first and a listener that raises
    // again does not nest deliveries.
    QMetaObject::invokeMethod(
        this, [this, name, ids = std::move(ids), data] { deliver(name, ids, data); },
        Qt::QueuedConnection);
}

void SafeBackgroundService::invoke(const QString& name, const QVariantMap& data) {
    // This merely queues, so on the bus's thread the handler runs before the listeners. If the
    // handler throws, the queued delivery still goes out.
    emitLocal(name, data);
    if (_handler) {
        _handler(name, data);
    }
}

void SafeBackgroundService::setHandler(Handler handler) {
    _handler = std::move(handler);
}

bool SafeBackgroundService::hasHandler() const {
    return static_cast<bool>(_handler);
}

int SafeBackgroundService::listenerCount(const QString& name) const {
    const auto found = _listeners.constFind(name);
    return found == _listeners.constEnd() ? 0 : static_cast<int>(found->size());
}

void SafeBackgroundService::unsubscribe(const QString& name, quint64 id) {
    auto found = _listeners.find(name);
    if (found == _listeners.end()) {
        return;
    }
    // The list stays in the table even when emptied, which is why emitLocal tests for an empty
    // list as well as a missing name.
    std::erase_if(*found, [id](const Entry& entry) { return entry.id == id; });
}

void SafeBackgroundService::deliver(const QString& name, const std::vector<quint64>& ids,
                                    const QVariantMap& data) {
    for (const quint64 id : ids) {
        // Look the listener up again each time: an earlier listener may have cancelled it.
        Listener listener;
        {
            const auto found = _listeners.constFind(name);
            if (found == _listeners.constEnd()) {
                return;
            }
            for (const Entry& entry : *found) {
                if (entry.id == id && (!entry.hasContext || entry.context)) {
                    // Copied out because the callback may unsubscribe itself or add listeners
                    // while it runs, which would erase or move the entry.
                    listener = entry.listener;
                    break;
                }
            }
        }
        if (!listener) {
            continue;
        }
        // A listener that throws is logged and the remaining ones still get the event.
        try {
            listener(data);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Bus listener of" << name << "failed:" << error.what();
        } catch (...) {
            qWarning().noquote() << "Bus listener of" << name << "failed";
        }
    }
}
