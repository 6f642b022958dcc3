#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include "models/store_products.h"

// A counter sale as it went out: the offline commit of a time-out stores exactly this, and the
// print sheet shows it.
struct CounterSentSale {
    QString message;
    QVariantList lines;
    QString linesText;
    qint64 off = 0;
    qint64 clubOff = 0;
    qint64 cashPart = 0;
    bool hasDept = false;
    qint64 total = 0;
    qint64 payable = 0;
    qint64 seqId = 0;
    // The device code the sale went out under: the home check may number the device while the
    // counter waits, and a late answer finds the kept copy by the code it was sent with.
    QString deviceCode;
    qint64 turn = 0;
    QString phone;
    QString customerName;
    QString payId;
    // When the sale was confirmed: sent with it and kept by its offline copy, so every device
    // files it under the same day and time whenever it applies it.
    QString date;
    QString time;
    double totalCount = 0;
    QList<StoreProducts> cartItems;
};
