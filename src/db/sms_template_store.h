#pragma once

#include "models/sms_template.h"

#include <QList>

class DB;

// The SMS templates.
// Made where needed over the one connection: SmsTemplateStore(DB::instance()).<read or write>.
class SmsTemplateStore {
public:
    explicit SmsTemplateStore(DB& db);

    // Every template, id ascending; an empty table is first filled with the five defaults.
    // Empty only when the database failed.
    QList<SmsTemplate> getTemplates();
    static QList<SmsTemplate> defaultTemplates();
    [[nodiscard]] bool updateTemplate(const SmsTemplate& smsTemplate);
    // Marks that template alone active (none when the id does not exist).
    [[nodiscard]] bool setActiveTemplate(qint64 id);

private:
    DB& _db;
};
