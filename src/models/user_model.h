#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The store account signed in on this device: the one row of the Users table.
struct userModel {
    std::optional<qint64> id;
    QString userName;  // The store's mobile number.
    QString userCode;  // The account code: a credential, never logged.
    std::optional<QString> name;
    std::optional<QString> status;
    std::optional<QString> address;
    std::optional<QString> latitude;
    std::optional<QString> longitude;
    std::optional<QString> province;
    std::optional<QString> city;
    std::optional<QString> area;
    QString lastClubDate;  // "2025-03-07", empty when no lottery was drawn yet.
    std::optional<qint64> deviceNumber;
    std::optional<QString> deviceCode;
    std::optional<QString> managerName;

    static userModel fromMap(const QVariantMap& row);
    // Every field keyed by its column; fields without value as NULL. No key for `phone`.
    QVariantMap toMap() const;
};
