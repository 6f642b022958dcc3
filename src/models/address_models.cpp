#include "models/address_models.h"

#include "util/json_number.h"

#include <QJsonValue>

std::optional<AddressModels> AddressModels::fromAddAnswer(const QJsonObject& data) {
    // An id is a whole number (tolerantly read); a flag or a fraction is no id.
    const QJsonValue idValue = data.value(QStringLiteral("id"));
    const std::optional<double> real = idValue.isBool() ? std::nullopt : jsonnum::readReal(idValue);
    const std::optional<qint64> id = real ? jsonnum::readInt(idValue) : std::nullopt;
    if (!id || double(*id) != *real) {
        return std::nullopt;
    }
    AddressModels record;
    record.id = *id;
    const std::pair<const char*, QString*> texts[] = {
        {"name", &record.name},   {"address", &record.address}, {"receiver", &record.receiver},
        {"phone", &record.phone}, {"lat", &record.lat},         {"lon", &record.lon},
    };
    for (const auto& [key, target] : texts) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (!value.isString()) {
            return std::nullopt;
        }
        *target = value.toString();
    }
    return record;
}
