/*
 * Reads, fills and updates the SmsTemplates table through a DB reference that the store borrows
 * and does not own. A read returns the stored rows, or, when there are none, inserts the built-in
 * texts and returns them with their new ids. Those ids are what a later update or activation uses
 * to find its row. Writes that take several statements run in one transaction.
 */
#include "db/sms_template_store.h"

#include "db/db.h"

// The device's SMS wordings. The five defaults fill an empty table on first read.

SmsTemplateStore::SmsTemplateStore(DB& db) : _db(db) {}

QList<SmsTemplate> SmsTemplateStore::defaultTemplates() {
    // A marker means the same in all five texts: $1 invoice number, $2 item count, $3 discount, $4
    // total, $5 link, $6 paid, $7 remaining. Only the last text uses all seven.
    const QStringList texts = {
        QStringLiteral("✅ فاکتور شماره $1\nتعداد کالا: $2\nجمع کل قابل پرداخت: $4\n"
                       "مبلغ پرداخت شده: $6\nمبلغ باقی مانده: $7\nلینک مشاهده فاکتور: $5"),
        QStringLiteral("🎉 سفارش شما با موفقیت ثبت شد!\nشماره فاکتور: $1\nمبلغ نهایی: $4\n"
                       "مبلغ پرداخت شده: $6\nمشاهده جزئیات: $5"),
        QStringLiteral("💰 تخفیف ویژه شما اعمال شد\nفاکتور: $1\nتعداد محصولات: $2\n"
                       "مبلغ تخفیف: $3\nقابل پرداخت: $4\nمبلغ پرداخت شده: $6\nلینک فاکتور: $5"),
        QStringLiteral(
            "🧾 پرداخت جزئی انجام شد\nفاکتور: $1\nجمع کل: $4\n"
            "مبلغ پرداخت شده: $6\nمبلغ باقی مانده: $7\nمشاهده فاکتور: $5"),
        QStringLiteral("📦 خلاصه خرید شما\nفاکتور: $1\nتعداد محصولات: $2\n"
                       "جمع کل قابل پرداخت: $4\nمبلغ تخفیف: $3\nمبلغ پرداخت شده: $6\n"
                       "مبلغ باقی مانده: $7\nلینک فاکتور: $5"),
    };
    QList<SmsTemplate> templates;
    for (const QString& text : texts) {
        SmsTemplate smsTemplate;
        smsTemplate.content = text;
        // The list is empty only on the first pass, so the first text gets 1 and the other four
        // get 0.
        smsTemplate.isActive = templates.isEmpty() ? 1 : 0;
        templates.append(smsTemplate);
    }
    return templates;
}

QList<SmsTemplate> SmsTemplateStore::getTemplates() {
    bool ok = false;
    const QList<QVariantMap> rows =
        _db.selectRows(QStringLiteral("SELECT * FROM SmsTemplates ORDER BY id ASC"), {}, &ok);
    // A failed read must end here: its rows would look like an empty table and start the fill.
    if (!ok) {
        return {};
    }
    QList<SmsTemplate> templates;
    if (!rows.isEmpty()) {
        for (const QVariantMap& row : rows) {
            templates.append(SmsTemplate::fromMap(row));
        }
        return templates;
    }
    templates = defaultTemplates();
    // All five or none, so a failure never leaves a half-filled table.
    const bool filled = _db.transaction([&] {
        for (SmsTemplate& smsTemplate : templates) {
            // The id is bound as null, and the one the database assigned is read back below.
            const SqlResult result = _db.run(
                QStringLiteral("INSERT INTO SmsTemplates (id, content, isActive) VALUES (?, ?, ?)"),
                {QVariant(), smsTemplate.content, smsTemplate.isActive});
            if (!result.ok) {
                return false;
            }
            smsTemplate.id = result.lastInsertId.toLongLong();
        }
        return true;
    });
    return filled ? templates : QList<SmsTemplate>();
}

bool SmsTemplateStore::updateTemplate(const SmsTemplate& smsTemplate) {
    if (!smsTemplate.id) {
        return false;
    }
    return _db.exec(QStringLiteral("UPDATE SmsTemplates SET id = ?, content = ?, isActive = ? "
                                   "WHERE id = ?"),
                    {*smsTemplate.id, smsTemplate.content, smsTemplate.isActive, *smsTemplate.id});
}

bool SmsTemplateStore::setActiveTemplate(qint64 id) {
    return _db.transaction([&] {
        // Clearing comes first, since the other order would wipe the flag just set.
        return _db.exec(QStringLiteral("UPDATE SmsTemplates SET isActive = 0")) &&
               _db.exec(QStringLiteral("UPDATE SmsTemplates SET isActive = 1 WHERE id = ?"), {id});
    });
}
