/*
 * Joins a sale's date and time into one text and reads it as local time, with seconds first and
 * then without, to get the id.
 */
#include "models/sale_customer_id.h"

#include <QDateTime>

namespace salecustomer {

qint64 idOf(const QString& date, const QString& time, qint64 fallback) {
    const QString written = date.trimmed() + QLatin1Char(' ') + time.trimmed();
    QDateTime moment = QDateTime::fromString(written, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        moment = QDateTime::fromString(written, QStringLiteral("yyyy-MM-dd HH:mm"));
    return moment.isValid() ? moment.toSecsSinceEpoch() : fallback;
}

}  // namespace salecustomer
