/*
 * Turns an expense into a map keyed by member name, the price staying text as in the struct.
 */
#include "models/expense.h"

QVariantMap Expense::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("date"), date},
            {QStringLiteral("price"), price},
            {QStringLiteral("deviceCode"), deviceCode},
            {QStringLiteral("deleting"), deleting}};
}
