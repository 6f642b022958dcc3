#pragma once

#include <QString>

#include <optional>

// The store's card reader is driven through the server: a "sendToPos" message carries the amount
// the customer is to pay on it. Every screen that sends one takes the amount from here, so the
// counter, a reprinted invoice and a table checkout always ask for the same sum.
namespace cardreader {

// What the customer pays now, in whole toman: on a cash sale the total less the invoice and club
// discounts; on a credit sale the cash part paid now. Never below 0; fractions are dropped.
qint64 amountDueNow(double totalPrice, qint64 off, qint64 clubOff, bool credit, qint64 cashPart);

// The "sendToPos" message for an amount ({"price": amount as a real, "type": "sendToPos"}), or
// nothing when nothing is due (the reader would only show 0).
std::optional<QString> message(qint64 amount);

// Shown when nothing is due, so the user knows why the reader stays idle.
QString nothingDueText();

}  // namespace cardreader
