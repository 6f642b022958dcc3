#pragma once

#include <QString>
#include <QVariantMap>

// A sale made on the store's other device (TwoDevices::kOtherDevice, device code "D2", 2025-03-07
// at 09:10), as the double broadcasts it ("addMainOrder"): `lines` is the JSON list of its lines;
// on credit, `paid` is what was paid at the sale.
QVariantMap otherDeviceSale(qint64 id, qint64 seqId, const QString& lines,
                            const QString& phone = QString(), bool credit = false, qint64 paid = 0);
