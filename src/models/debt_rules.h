#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// What a customer still owes on credit sales, how a payment is spread over them, and the ledger of
// debts and payments. Plain functions, so every total the debts screen shows and every message it
// sends is checked without a window.
namespace debtrules {

// The sum of a sale's line totals after their line discounts, each rounded: price × count, less
// "off" percent when that is 1 or more. Lines are a JSON list (or an object keyed by position),
// also when stored as JSON text inside a JSON string. Nothing when the text holds no lines.
std::optional<qint64> netTotal(const QString& allOrders);

// Net total less the part paid (`debt`), the invoice discount and the club discount: what the
// counter's payable leaves open; never below 0.
qint64 owedAmount(qint64 netTotal, qint64 debt, qint64 off, qint64 clubOff);

// The owed amount of a stored sale row (allOrders, debt, off, clubOff read tolerantly); nothing
// when its lines cannot be read. Every page, print and message that states what a customer owes
// reads it here.
std::optional<qint64> owedOfRow(const QVariantMap& row);
std::optional<qint64> owedOf(const QVariant& allOrders, const QVariant& debt, const QVariant& off,
                             const QVariant& clubOff);

// One element of a payment document's "invoice_ids".
struct PaymentEntry {
    qint64 id = 0;
    bool full = false;
    qint64 debt = 0;  // the sale's paid part after the payment
    bool operator==(const PaymentEntry&) const = default;
};

// Spreads `amount` over open sales given newest first. Each takes what it still owes (never below
// 0): a sale owing no more than what is left is paid in full (its paid part becomes its stored
// finalPrice), the first that owes more gets the rest on top of its paid part. A sale whose lines
// cannot be read is passed over. What is left when the sales run out is in no entry.
QList<PaymentEntry> spreadPayment(const QList<QVariantMap>& openSalesNewestFirst, qint64 amount);

// {"id", "type": "full"|"partial", "debt"} in that order.
QVariantList entriesJson(const QList<PaymentEntry>& entries);

// The message that settles the marked sales.
QString settlementMessage(const QList<qint64>& ids);
// The message of a payment document; `amount` is sent as typed.
QString paymentDocumentMessage(const QString& deviceId, const QString& amount,
                               const QList<PaymentEntry>& entries, const QString& phone,
                               const QString& description);

// The refusal of a phone typed for a reload, or nothing when it may be reloaded.
std::optional<QString> phoneRefusal(const QString& trimmed);

// A transaction's date as the ledger shows it: "2024-03-20 14:35:10" -> "1403/1/1 14:35",
// "2024-3-20" -> "1403/1/1"; any text it cannot read ("2024.3.20", "2024-3-20 9:5") unchanged.
QString formatTxDate(const QString& text);

// A stored "YYYY-M-D[ H:M[:S]]" read as a moment, as the number YYYYMMDDhhmmss (so numbers
// order as moments do); nothing when it is no calendar date and time.
std::optional<qint64> transactionMoment(const QString& text);

// Whether a transaction raises the customer's balance ("debt"); every other type lowers it, and
// the row's label and colour follow the same rule.
bool raisesBalance(const QString& transactionType);

// The ledger: the transactions ordered oldest first by their moment (unreadable dates first, then
// by text), then id, each given "absAmount" and "runningBalance" (the balance after it), handed
// back newest first.
QList<QVariantMap> buildLedger(QList<QVariantMap> rows);

}  // namespace debtrules
