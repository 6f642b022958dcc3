#pragma once

#include "models/store_products.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <stdexcept>

// Turning the rows of a page into table rows. Each converter gives the values in the order of
// its kind's columns; a required field that is missing or of the wrong kind throws RowError.
namespace initrows {

class RowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the converters share across the rows of one download.
struct RowContext {
    QString imagePrefix;  // the server base address without its trailing "/"
    QDate today;          // for invoices without a date
    qint64 customerCounter = 0;
    QList<StoreProducts>* products = nullptr;
};

// The fixed column list of a table the download writes.
const QStringList& columnsOf(const QString& syncType);
// One row of the kind in column order.
QVariantList convert(const QString& syncType, const QJsonObject& row, RowContext& context);

// An invoice date as stored: "/" read as "-", a time part dropped, three numeric parts written
// as year, two-digit month and two-digit day; other texts kept as they are; empty gives today.
QString formatCustomDate(const QString& text, const QDate& today);
// An attendance or advance date: a Gregorian "Y-M-D" (year above 1500) becomes the Jalali date
// "1403-01-01"; any other text is kept as it came.
QString attendanceDate(const QString& text);
// The amount of one invoice line: basePrice × count, less its percent "off", rounded.
qint64 invoiceLineAmount(const QJsonObject& line);

// A product picture's address as stored from a downloaded row's "image": the server's base
// address without its trailing "/" followed by the server's path; none stays empty. The first
// download and the products re-download store it alike, so a picture shown before a
// re-download is asked for at the same address after it.
QString pictureAddress(const QString& image, const QString& serverBase);

// A value "in text form": texts as they are, numbers as their stored text, lists and objects as
// compact JSON; null and absent give the fall-back.
QString textOf(const QJsonValue& value, const QString& fallback = QString());
// A text or a number (kept as its text); absent for null, absent and any other kind.
std::optional<QString> optionalText(const QJsonValue& value);

}  // namespace initrows
