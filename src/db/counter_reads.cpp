#include "db/counter_reads.h"

#include <algorithm>

#include "db/customer_search.h"
#include "db/db.h"

QList<QVariantMap> CounterReads::customersMatching(const QString& text) const {
    if (text.size() > 3) {
        // Every character is matched as itself: "%", "_" and "\\" are escaped. LIKE already
        // ignores ASCII case, so the name needs no LOWER() (which costs more than the scan).
        QString pattern = QStringLiteral("%");
        for (const QChar c : text.toLower()) {
            if (c == u'\\' || c == u'%' || c == u'_') {
                pattern += u'\\';
            }
            pattern += c;
        }
        pattern += u'%';
        QStringList conditions{QStringLiteral("name LIKE ? ESCAPE '\\'")};
        QVariantList values{pattern};
        // Conditions that cannot hold are left out, so a text that matches nobody reads each
        // row once: phones hold digits, and a number's text only digits and a sign.
        const bool hasDigit =
            std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
        const bool numeric = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'-';
        });
        if (hasDigit) {
            conditions << QStringLiteral("phone LIKE ? ESCAPE '\\'");
            values << pattern;
        }
        if (numeric) {
            // A number longer than the largest id (or sequence number) is inside none of them;
            // both maxima come from an index.
            for (const char* column : {"id", "seqId"}) {
                const qint64 largest =
                    _db.selectValue(QStringLiteral("SELECT MAX(%1) FROM StoreUsers")
                                        .arg(QLatin1String(column)))
                        .toLongLong();
                if (text.size() <= QString::number(largest).size()) {
                    conditions << QStringLiteral("CAST(%1 AS TEXT) LIKE ? ESCAPE '\\'")
                                      .arg(QLatin1String(column));
                    values << pattern;
                }
            }
        }
        // Every condition is a containment of the text, so the trigram index may choose the
        // rows to test.
        return customersearch::selectContaining(
            _db, text.toLower(), QStringLiteral("id, seqId, name, phone, address, selected"),
            conditions.join(QStringLiteral(" OR ")), values, 10);
    }
    bool whole = false;
    const qint64 number = text.toLongLong(&whole);
    if (!whole) {
        return {};
    }
    return _db.selectRows(
        QStringLiteral("SELECT id, seqId, name, phone, address, selected FROM StoreUsers "
                       "WHERE id = ? OR seqId = ? LIMIT 10"),
        {number, number});
}
