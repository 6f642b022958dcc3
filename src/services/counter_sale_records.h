#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "models/store_products.h"

struct CounterSentSale;

// The device's stored copies of counter sales: the offline copy of a sale that could not be
// answered, and a sale that went out found again after a restart.
class CounterSaleRecords {
public:
    struct Stored {
        bool written = false;
        qint64 rowId = 0;
        QString failure;
        // The stock of each product the sale took, as now stored.
        QList<std::pair<qint64, double>> newStock;
    };

    // Writes the sale as an unregistered invoice of this device (kept under its pay id until the
    // sync queue sends it) and lowers the stock it takes: both or neither.
    static Stored storeOffline(const CounterSentSale& sale, const QDateTime& now);

    // The number of the invoice stored for a sale that went out under this pay id, if any: its
    // unregistered copy, or the invoice of this device with its sequence number and the same
    // products and quantities. The number is the server's id, or an offline sale's sequence
    // number.
    static std::optional<qint64> storedSaleNumber(const QString& payId, qint64 sentSeqId,
                                                  const QList<StoreProducts>& lines);
};
