/*
 * Builds an address record from the server's answer, all or nothing: one unreadable field drops
 * the whole record.
 */
#include "models/address_models.h"

#include "util/json_number.h"

#include <QJsonValue>

std::optional<AddressModels> AddressModels::fromAddAnswer(const QJsonObject& data) {
    // An id is a whole number: a fraction or a flag is no id.
    const std::optional<qint64> id = jsonnum::readWhole(data.value(QStringLiteral("id")));
    if (!id) {
        return std::nullopt;
    }
    AddressModels record;
    record.id = *id;
    // Pairs a JSON key with the member it fills, so a new required text needs only a new pair.
    const std::pair<const char*, QString*> texts[] = {
        {"name", &record.name},   {"address", &record.address}, {"receiver", &record.receiver},
        {"phone", &record.phone}, {"lat", &record.lat},         {"lon", &record.lon},
    };
    for (const auto& [key, target] : texts) {
        const QJsonValue value = data.value(QLatin1String(key));
        // An empty text passes; a missing key, a null or a number does not.
        if (!value.isString()) {
            return std::nullopt;
        }
        *target = value.toString();
    }
    return record;
}
