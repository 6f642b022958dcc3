#include "db/period_rows.h"

#include <QCalendar>
#include <QJsonArray>
#include <QSet>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <stdexcept>

#include "util/date_text.h"

namespace periodrows {

namespace {

// A date written the usual way ("2025-03-07..."), whose text order is its day's order.
const QString kUsualForm =
    QStringLiteral("(date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')");

}  // namespace

void runEach(QSqlDatabase db, const QString& sql, const QVariantList& values,
             const std::function<void(const QSqlQuery&)>& row) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw std::runtime_error(query.lastError().text().toStdString());
    }
    while (query.next()) {
        row(query);
    }
}

void forEachRow(QSqlDatabase db, const QString& table, const QString& select,
                const std::optional<Days>& days, const std::function<void(const QSqlQuery&)>& row,
                const QString& where) {
    const QString base = QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + table;
    const QString also = where.isEmpty() ? QString() : QStringLiteral(" AND (") + where + u')';
    if (!days) {
        runEach(db, base + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where), {},
                row);
        return;
    }
    // The usual form only: a date written another way can sort inside the span's text range
    // ("2025-3-20" between "2015-01-01" and "2036-01-01") and is read by its year below.
    runEach(db, base + QStringLiteral(" WHERE date >= ? AND date < ? AND ") + kUsualForm + also,
            {datetext::writeDate(days->first), datetext::writeDate(days->last.addDays(1))}, row);
    // Dates written another way ("1403/12/17", "2025-3-7") begin with their year: only the
    // Gregorian and Jalali years of the span are looked through, by the index.
    const QCalendar jalali(QCalendar::System::Jalali);
    QSet<int> years;
    for (int year = days->first.year(); year <= days->last.year(); ++year) {
        years.insert(year);
    }
    for (int year = jalali.partsFromDate(days->first).year;
         year <= jalali.partsFromDate(days->last).year; ++year) {
        years.insert(year);
    }
    for (const int year : std::as_const(years)) {
        runEach(db,
                base + QStringLiteral(" WHERE date >= ? AND date < ? AND NOT ") + kUsualForm + also,
                {QString::number(year), QString::number(year + 1)}, row);
    }
}

QList<QJsonObject> invoiceLines(const QVariant& allOrders) {
    QList<QJsonObject> lines;
    if (allOrders.isNull()) {
        return lines;
    }
    QJsonArray items;
    if (allOrders.typeId() == QMetaType::QString || allOrders.typeId() == QMetaType::QByteArray) {
        const QJsonDocument document = QJsonDocument::fromJson(allOrders.toString().toUtf8());
        if (!document.isArray()) {
            return lines;
        }
        items = document.array();
    } else if (allOrders.typeId() == QMetaType::QVariantList) {
        items = QJsonArray::fromVariantList(allOrders.toList());
    }
    for (const auto& item : items) {
        if (item.isObject()) {
            lines.append(item.toObject());
        }
    }
    return lines;
}

}  // namespace periodrows
