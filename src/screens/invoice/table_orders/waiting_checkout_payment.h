#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class TableCart;

// The table checkout's payment: the checks its sale and its card-reader request share, and the
// sale message ("addOrderToInvoices") it sends.
namespace checkoutpayment {

// A line of no quantity, refused by the sale and the edit alike.
QString zeroLineText();
// The link is down (the edit and the card reader; the sale has its own words).
QString noLinkText();

// Why the cart's payment may not go as it stands (credit without a phone, a cash part or a
// discount above the total), or nothing when it may.
std::optional<QString> refusal(const TableCart& cart, const QString& phone);

// What the sale message carries beside the cart.
struct SaleParties {
    QString phone;
    bool activeSMS = false;
    QString deviceId;
    QString deviceCode;
    qint64 newSeqId = 0;
    qint64 waitingInvoiceId = 0;
    QDateTime confirmed;  // the sale's moment, fixed where the person confirms
};

// The "addOrderToInvoices" message of the cart's sale, its members in the server's order. The
// cash part is a debt only on credit: a cash sale owes nothing.
QString saleMessage(const TableCart& cart, const SaleParties& parties);

}  // namespace checkoutpayment
