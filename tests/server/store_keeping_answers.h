#pragma once

#include "server/broadcast_answers.h"

#include <QVariantList>
#include <QVariantMap>

// What the double keeps of a store beyond the answers of broadcast_answers: the stock that table
// orders reserve and sell, the stock a deleted sale gives back, and the customer transactions of
// credit sales and their settlements. Each is a wrapper or an answer the table there names.
namespace testserver {

// Table orders move the kept stock as their branches move a device's: a placed or edited order
// lowers it by each line's "addCount", a deleted order gives its lines' counts back, and a sold
// order moves it by reserved less sold. The double remembers each order's lines for that.
Answer keepingOrderStock(Answer inner);

// "deleteMainStoreInvoice": the sale's lines go back to the kept stock and the answer carries
// "productCount" [{productId, count}], the new count of each product the double keeps (empty
// for a sale it never registered); a "productCount" the sender gave is passed on.
QList<Outgoing> answerDeleteSale(const QVariantMap& received, AnswerContext& context);

// Credit sales and settlements become customer transactions: a registered sale with "hasDebt"
// and a phone books a "debt" of what it leaves owing (its lines after their percent discounts,
// each rounded to whole toman, less the part paid, the invoice and the club discount), once per
// sale and only when something is owed; "payMainStoreInvoice" and "payMultiInvoice" book a
// "payment" of what each named sale still owed; "payDocument" books the transaction its answer
// carries and pays the sales its "invoice_ids" name (a "partial" entry's "debt" is what has been
// paid of that sale in all, so a later settlement books only what is left; a "full" one leaves
// nothing to settle). A "debt" or "payment" goes to the store as an "addStoreUserTransaction"
// broadcast after the answer.
Answer recordingTransactions(Answer inner);

// The store's credit sales and their debts as it is downloaded ("invoices" rows with "id",
// "name", "orders", "debt", "off", "clubOff", "hasDebt"; "user_transactions" rows): each open
// credit sale of a customer owes what its lines leave after the part paid and both discounts, and
// a settlement or a payment document pays it as it pays a sale of the day. The books count the
// downloaded transactions with the day's.
void rememberOpenDebts(QVariantMap& storeMemory, const QVariantList& invoiceRows,
                       const QVariantList& transactionRows);

// Club credit as the server keeps it per customer (by phone): a customer's download row gives
// its "lottery", "updateWinnersLottery" raises each winner's ("details" [{userId, discount}]),
// and a registered sale (counter, upload or table) spends its "clubOff" from its customer's
// credit once per sale, never below 0. "addNewStoreUser" answers teach it the customer's id; a
// sale to a phone no customer has makes that customer, numbered by the sale's moment as every
// device numbers it (salecustomer::idOf), so a later download holds it and a prize reaches it.
// A sale that sent an invoice SMS ("sendFactor") takes it from the store's SMS credit (two per
// SMS, counted once per sale).
Answer keepingClubCredit(Answer inner);

// A product's previous prices as every device keeps them ("pastPrice", "pastProductionPrice" in
// the products the double holds, which a later download serves): a new purchase's line with a
// sale or buy price makes the price it replaces the previous one, a product edit that names a
// price likewise, and a stock raise or production (which carry the new prices) makes both current
// prices the previous ones. A purchase's edit and a bulk change leave them.
Answer keepingPastPrices(Answer inner);

// Teaches the club memory customers (rows with "id", "phone" and maybe "lottery").
void rememberCustomers(QVariantMap& storeMemory, const QVariantList& rows);

// "sendToPos" and "printInPos" are for the store's card reader, which the server relays them to:
// no desktop device gets them back. The double keeps each (with "receivedAt") for its books.
QList<Outgoing> answerCardReader(const QVariantMap& received, AnswerContext& context);

// The customer transactions booked for a store, oldest first (maps with "id", "phone", "date",
// "amount", "transactionType", "invoiceIds", "description").
QVariantList customerTransactions(const QVariantMap& storeMemory);

}  // namespace testserver
