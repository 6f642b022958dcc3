#pragma once

#include <QJsonValue>
#include <QString>

// One line of a supplier order as the server reports it in the order's detail. Never stored.
struct OrderCart {
    qint64 id = 0;      // the line's id on the server (sent back to remove the line)
    QJsonValue allOff;  // the server's "allOff", kept as received
    QString image;      // the product picture's path on the server's media host
    QString productName;
    qint64 price = 0;       // the server's "price"; not shown
    double finalPrice = 0;  // the line's total after its discount; may carry a fraction
    qint64 off = 0;
    QString offType;
    qint64 count = 0;
};

// One delivery day the supplier offers for an order; `selected` marks the approval's choice.
struct DayModels {
    QString name;  // exactly as the server words it, and sent back so
    bool selected = false;
};
