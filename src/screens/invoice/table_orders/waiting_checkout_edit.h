#pragma once

#include <QString>
#include <QVariantList>

class TableCart;

// The table checkout's edit: the order's changed lines sent back as the still open order
// ("editInvoiceOrders").
namespace checkoutedit {

// The lines as the sheet keeps them after the edit: "productId", "count", "isNew".
QVariantList editedOrders(const TableCart& cart);

// The "editInvoiceOrders" message of order `invoiceId` at `tableNumber`.
QString editMessage(const TableCart& cart, const QString& deviceId, qint64 invoiceId,
                    const QString& tableNumber);

}  // namespace checkoutedit
