#pragma once

#include <QString>

// The refusals of an action that pays against or takes from a stored balance (a customer's
// debts, a customer's club credit, a supplier's open debt), said by every form alike when the
// figure stored at the moment the person acts does not allow it.
namespace balancemessage {

// A club discount above the customer's club credit as stored now.
QString clubCreditAbove(qint64 credit);
// A payment above what the customer still owes as stored now.
QString paymentAboveDebt();
// A sale to settle was settled or paid meanwhile (on another device).
QString settledMeanwhile();
// A supplier's debt or cheque paid meanwhile (on another device).
QString purchasePaidMeanwhile();
// The stored figure could not be read: nothing goes.
QString balanceUnread();

}  // namespace balancemessage
