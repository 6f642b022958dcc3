#include "db/db_record_helpers.h"

#include <algorithm>

namespace dbrecords {

QString containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(QLatin1Char('%'));
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            escaped.append(QLatin1Char('\\'));
        }
        escaped.append(c);
    }
    escaped.append(QLatin1Char('%'));
    return escaped;
}

int pageSize(int requested) {
    return std::max(requested, 0);
}

int pageOffset(int requested) {
    return std::max(requested, 0);
}

}  // namespace dbrecords
