#pragma once

#include <QtGlobal>

// The amount a "sendToPos" message asks the card reader for: what the customer pays now. Every
// screen that starts a card payment takes it from here.
namespace posamount {

// In whole toman: on a cash sale the total less the invoice and club discounts; on a credit
// sale the cash part paid now. Never below 0; a fraction of the total is dropped.
qint64 amountDueNow(double totalPrice, qint64 off, qint64 clubOff, bool credit, qint64 cashPart);

}  // namespace posamount
