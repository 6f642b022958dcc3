#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class SafeBackgroundService;

// Keeps one listener of the bus subscribed for as long as it lives; destroying (or cancel())
// unsubscribes. Move-only, so a view keeps its subscriptions as members and they end with it.
class BusSubscription {
public:
    BusSubscription() = default;
    BusSubscription(SafeBackgroundService* bus, QString name, quint64 id);
    BusSubscription(BusSubscription&& other) noexcept;
    BusSubscription& operator=(BusSubscription&& other) noexcept;
    BusSubscription(const BusSubscription&) = delete;
    BusSubscription& operator=(const BusSubscription&) = delete;
    ~BusSubscription();

    void cancel();
    bool isActive() const;

private:
    QPointer<SafeBackgroundService> _bus;
    QString _name;
    quint64 _id = 0;
};

// The in-process event bus. Events are a name and a data map (an event without payload arrives
// as an empty map). Delivery is asynchronous: emitLocal returns at once and every listener that
// was subscribed to the name at that moment gets the data in a later turn of the event loop, in
// the order events were raised and, for one event, in the order of subscription. A listener that
// subscribes after the raise never sees it; an event nobody listens to is lost.
// Use it from the thread that owns it (the UI thread); raises from other threads hop over to it.
class SafeBackgroundService : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const QVariantMap& data)>;
    using Handler = std::function<void(const QString& name, const QVariantMap& data)>;

    explicit SafeBackgroundService(QObject* parent = nullptr);

    // Subscribes to one event name. With a context object the listener is also dropped when the
    // context is destroyed, so a listener never runs against a deleted view.
    [[nodiscard]] BusSubscription on(const QString& name, Listener listener,
                                     QObject* context = nullptr);

    // Raises an event for the local listeners only; the handler is not called.
    void emitLocal(const QString& name, const QVariantMap& data = {});

    // Raises a request: local listeners of the name get it as with emitLocal, then the installed
    // handler (the server link) is called at once, inside this call. Errors of the handler reach
    // the caller.
    void invoke(const QString& name, const QVariantMap& data = {});

    // Installed once by the server link at start-up.
    void setHandler(Handler handler);
    bool hasHandler() const;

    int listenerCount(const QString& name) const;

private:
    friend class BusSubscription;
    struct Entry {
        quint64 id;
        Listener listener;
        QPointer<QObject> context;
        bool hasContext;
    };

    void unsubscribe(const QString& name, quint64 id);
    void deliver(const QString& name, const std::vector<quint64>& ids, const QVariantMap& data);

    QHash<QString, std::vector<Entry>> _listeners;
    Handler _handler;
    quint64 _nextId = 1;
};
