/*
 * Keeps type-erased objects in a map by service name, plus a list of names in order of first
 * registration. The header's templates go through store and find, and the type_index kept beside
 * each object is what makes the cast back from void* valid.
 */
#include "platform/platform_services.h"

const QStringList& platformServiceOrder() {
    static const QStringList order{
        QString::fromLatin1(platform_service_names::notifications),
        QString::fromLatin1(platform_service_names::fileSelector),
        QString::fromLatin1(platform_service_names::location),
        QString::fromLatin1(platform_service_names::printing),
        QString::fromLatin1(platform_service_names::speechRecognition),
        QString::fromLatin1(platform_service_names::urlLauncher),
    };
    return order;
}

PlatformServices& PlatformServices::instance() {
    static PlatformServices services;
    return services;
}

bool PlatformServices::contains(const QString& name) const {
    return _services.find(name) != _services.end();
}

void PlatformServices::clear() {
    _services.clear();
    _order.clear();
}

void PlatformServices::store(const QString& name, std::type_index type,
                             std::shared_ptr<void> object) {
    // A null object leaves any earlier registration under this name in place.
    if (!object) {
        return;
    }
    if (!contains(name)) {
        _order.append(name);
    }
    _services[name] = Entry{type, std::move(object)};
}

void* PlatformServices::find(const QString& name, std::type_index type) const {
    const auto it = _services.find(name);
    // The type must match exactly: an object registered as a derived class is not found through
    // its base interface.
    if (it == _services.end() || it->second.type != type) {
        return nullptr;
    }
    return it->second.object.get();
}
