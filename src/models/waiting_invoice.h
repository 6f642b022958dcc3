#pragma once

#include <QString>
#include <QVariantMap>

// An open table order, a row of WaitingInvoices.
struct WaitingInvoice {
    qint64 id = 0;  // The server's id.
    QString sender;
    QString number;  // The order's author as the new-order notification names it.
    QString tableNumber = QStringLiteral("0");
    // The lines as JSON text, kept exactly as received (it may use bare keys and single quotes).
    QString allOrders = QStringLiteral("{}");
    QString address;  // Empty for a table.
    bool approved = false;
    bool deleting = false;  // Only while the list deletes it; never stored.
    int turn = 0;           // Queue number; 0 when none.

    void setTurn(int value) { turn = value; }

    // Reads a table row or an order as the server broadcasts it; never fails on a value.
    static WaitingInvoice fromJson(const QVariantMap& map);
    // "id", "sender", "number", "tableNumber", "allOrders", "address", "approved" (bool), "turn".
    QVariantMap toJson() const;
};
