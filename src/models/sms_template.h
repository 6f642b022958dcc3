#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One stored SMS text with numbered placeholders "$1" to "$7", a row of SmsTemplates.
struct SmsTemplate {
    std::optional<qint64> id;  // No value until the row is stored.
    QString content;
    int isActive = 0;  // 1 for the active template.

    // Reads "id" (integer or empty), "content" and "isActive" (missing reads as 0).
    static SmsTemplate fromMap(const QVariantMap& row);
    // "id" (NULL without value), "content", "isActive".
    QVariantMap toMap() const;
};
