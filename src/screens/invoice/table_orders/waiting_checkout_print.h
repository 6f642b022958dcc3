#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

struct PrintFactorData;
class TableCart;

// The table checkout's printing: what the print sheet of a confirmed sale is given.
namespace checkoutprint {

// The sale's customer as the sheet knows it.
struct Customer {
    QString name;        // the chosen customer's name, else the order's
    QString typedPhone;  // the customer field's text
    QString chosenPhone;
    QString orderPhone;  // the phone the order was opened with ("0": none)
};

// The print sheet's data of the sale confirmed by `answer` ("invoiceId", "sendFactor", and the
// "turn" and "seqId" that `orders` gives when the answer has none).
PrintFactorData printData(const TableCart& cart, const QVariantMap& answer,
                          const QVariantMap& orders, const Customer& customer,
                          const QVariantList& allOrders);

}  // namespace checkoutprint
