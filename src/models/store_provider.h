#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A supplier (one StoreProviders row).
class StoreProvider {
public:
    qint64 id = 0;
    QString name;

    QVariantMap toMap() const;
    QJsonObject toJson() const;
    // Fails when "id" or "name" is missing or unusable.
    static std::optional<StoreProvider> fromMap(const QVariantMap& map, QString* error = nullptr);
};
