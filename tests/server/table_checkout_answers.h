#pragma once

#include "server/broadcast_answers.h"

#include <QJsonArray>
#include <QVariantMap>

// A table order is sold once. The double holds the store's open table orders (its downloaded
// ones, and every order a numbered broadcast placed since, until one checked it out or deleted
// it) and answers a checkout ("addOrderToInvoices") of an order it no longer holds:
// - the same device's checkout that sold it, sent again (a frame repeated on the way): with the
//   answer that registered it, to that device only and not numbered again, so nothing is
//   registered twice;
// - any other (an order sold on another device, deleted, or never placed): refused as the server
//   refuses a sale, to the sender only and not numbered, nothing registered:
//   {"type": "addMainOrder", "check": false, "newMessage": <text>, "deviceId": <the sender's>,
//   "waitingInvoiceId": <the order's id>}, where the text is «این سفارش قبلا تسویه شده است» for
//   an order already sold and «سفارش پیدا نشد» otherwise. A device's "addMainOrder" branch reads
//   it as a refusal ("wrongAddMainProductSales" with that "newMessage", nothing stored), which the
//   checkout waiting for its answer shows.
namespace testserver {

// The store's open table orders as downloaded ("waiting_invoices" rows).
void rememberOpenTableOrders(QVariantMap& storeMemory, const QJsonArray& rows);
// Takes a numbered broadcast into the open and sold orders: "addOrder" opens one,
// "addOrderToInvoices" sells it, "deleteOrder" ends it.
void followTableOrders(QVariantMap& storeMemory, const QVariantMap& broadcast);
// Answers a checkout with `inner` only while the order is open. The sale then names the stock the
// double keeps after it ("allNewProductCount": each sold product's count and each the sale moved,
// unless the sender gave one), as after a counter sale, so a device that never held the order
// sets the same stock as the others.
Answer sellingOpenOrdersOnly(Answer inner);

}  // namespace testserver
