/*
 * Converts a supplier to a map or JSON and back, with toJson built on toMap so both share one set
 * of keys.
 */
#include "models/store_provider.h"

#include "models/record_fields.h"

QVariantMap StoreProvider::toMap() const {
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), recordfields::rowText(name)}};
}

QJsonObject StoreProvider::toJson() const {
    return QJsonObject::fromVariantMap(toMap());
}

std::optional<StoreProvider> StoreProvider::fromMap(const QVariantMap& map, QString* error) {
    recordfields::FieldReader r(map, QStringLiteral("StoreProvider"));
    StoreProvider provider;
    provider.id = r.requiredInt("id");
    provider.name = r.requiredText("name");
    // One check covers both reads, so a half-filled provider is never returned.
    if (!r.ok()) {
        if (error) {
            *error = r.error();
        }
        return std::nullopt;
    }
    return provider;
}
