#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <typeindex>

// Names under which the host registers the platform services, in the order it registers them.
namespace platform_service_names {
inline constexpr char notifications[] = "notifications";
inline constexpr char fileSelector[] = "file_selector";
inline constexpr char location[] = "location";
inline constexpr char printing[] = "printing";
inline constexpr char speechRecognition[] = "speech_recognition";
inline constexpr char urlLauncher[] = "url_launcher";
}  // namespace platform_service_names

// The registration order of the six services: notifications, file selector, location,
// printing, speech recognition, URL launcher.
const QStringList& platformServiceOrder();

// Holds one object per platform service name and remembers the order of registration.
// Screens look a service up by name and interface; tests put fakes in its place.
class PlatformServices {
public:
    static PlatformServices& instance();

    // Registers the service under its interface type T. A name registered again keeps its
    // first place in the order and gets the new object.
    template <class T>
    void registerService(const QString& name, std::unique_ptr<T> service) {
        std::shared_ptr<T> shared(std::move(service));
        store(name, std::type_index(typeid(T)), std::static_pointer_cast<void>(shared));
    }

    // The service under name, when it was registered with the interface T; else nullptr.
    template <class T>
    T* get(const QString& name) const {
        return static_cast<T*>(find(name, std::type_index(typeid(T))));
    }

    bool contains(const QString& name) const;
    QStringList registrationOrder() const { return _order; }
    void clear();

private:
    struct Entry {
        std::type_index type = std::type_index(typeid(void));
        std::shared_ptr<void> object;
    };

    void store(const QString& name, std::type_index type, std::shared_ptr<void> object);
    void* find(const QString& name, std::type_index type) const;

    std::map<QString, Entry> _services;
    QStringList _order;
};
