#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include "models/store_products.h"

struct CounterSentSale;

// What the print sheet is opened with after a sale.
struct PrintFactorArgs {
    QList<StoreProducts> cartItems;
    double totalCount = 0;
    QString customerName;
    QString customerPhone;
    qint64 off = 0;
    bool hasDept = false;
    bool sendFactor = false;
    qint64 clubOff = 0;
    qint64 cashPaid = 0;
    qint64 remindPrice = 0;
    qint64 finalPrice = 0;
    qint64 invoiceId = 0;
    QVariantList allOrders;
    qint64 turn = 0;
    qint64 seqId = 0;

    // The sheet of a sale that went out, under the number, turn and sequence it was stored with.
    static PrintFactorArgs forSale(const CounterSentSale& sale, qint64 invoiceId, qint64 turn,
                                   qint64 seqId, bool sendFactor);
};

Q_DECLARE_METATYPE(PrintFactorArgs)
