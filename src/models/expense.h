#pragma once

#include <QString>
#include <QVariantMap>

// A named amount spent on a date, a row of Expenses.
struct Expense {
    qint64 id = 0;  // The server's id.
    QString name;
    QString date;   // Gregorian, year, month and day joined by "-".
    QString price;  // Toman, as text.
    QString deviceCode;
    bool deleting = false;  // Only while the expense book deletes it.

    // "id", "name", "date", "price", "deviceCode", "deleting".
    QVariantMap toJson() const;
};
