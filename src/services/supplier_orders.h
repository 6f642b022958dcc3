#pragma once

#include "models/invoice_models.h"
#include "models/order_cart.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

// The store's orders with its suppliers: their six states, the in-memory lists by state, the
// order detail the server sends, and the request bodies of the supplier-order screens. Nothing
// here draws; the screens in screens/checkout use it.
namespace supplierorders {

enum class OrderState { Waiting, StoreApproved, Processing, Sending, Received, Cancelled };
inline constexpr int kStateCount = 6;

// The state of a `situation` text: compared exactly; any other text is awaiting approval.
OrderState stateOf(const QString& situation);
// The exact text of a state.
const QString& stateText(OrderState state);
// The shared list of the state (constants::waitingInvoice() ...).
QList<InvoiceModels>& sharedList(OrderState state);

// The rows sorted into the six states, each list in the order given.
using SortedOrders = std::array<QList<InvoiceModels>, kStateCount>;
SortedOrders sortByState(const QList<InvoiceModels>& rows);
// Replaces the six shared lists in one step.
void publishSorted(SortedOrders sorted);

// A stored Gregorian "YYYY-MM-DD" as the list pages show it, in the Jalali calendar without
// leading zeros (2024-03-20 -> "1403/1/1"); any text that is no such date stays as it is.
QString listDate(const QString& stored);
// The rows of one state (the same rule as the hub's, so a list shows what the hub counts),
// their dates rewritten for display.
QList<InvoiceModels> rowsOfState(const QList<InvoiceModels>& rows, OrderState state);
// The list pages' search: the supplier, the first item or the order number contains `query`.
bool matchesSearch(const InvoiceModels& order, const QString& query);

// The hub's card grid: 3 columns from 1000 px, 2 from 600 px, else 1.
int hubColumns(int width);
// The list pages' card grid: 2 columns from 750 px, else 1.
int listColumns(int width);

// ---- Order detail ----

// What a detail page reads besides the lines, days and discount.
enum class DetailExtras { None, Payment, Cancellation };

struct OrderDetail {
    QList<OrderCart> lines;
    QList<DayModels> days;
    qint64 mainOff = 0;
    qint64 count = 0;  // the sum of the lines' counts
    qint64 price = 0;  // the lines' rounded prices less mainOff
    // Payment (received orders).
    qint64 payedPrice = 0;
    qint64 remindedPrice = 0;
    QString referenceId;
    QDate date;
    // Cancellation.
    QString cancelText;
};

// A line's price as it counts in the order's total: rounded, halves away from zero (1000.5 ->
// 1001, -2.5 -> -3). The removal of the line takes off the same amount.
qint64 lineTotal(double finalPrice);

// Reads a detail answer whole; nothing when a key is missing or of another kind (`error` then
// names it, for the debug log).
std::optional<OrderDetail> readOrderDetail(const QJsonObject& answer, DetailExtras extras,
                                           QString* error = nullptr);
// Makes the detail the shared lines and totals (constants::allOrders() ...).
void publishDetail(const OrderDetail& detail);
// After the server removed a line: drops it from the shared lines and lowers the totals.
void removeLine(qint64 lineId, qint64 count, qint64 total);

// The detail pages take a ticket when they load; only the answer of the latest ticket may
// replace the shared lines, so a late answer leaves a page opened since alone.
quint64 takeDetailTicket();
bool isLatestDetailTicket(quint64 ticket);

// ---- Request bodies (members in the order the server reads them) ----

using Members = QList<QPair<QString, QString>>;
Members detailMembers(const QString& code, const QString& phone, qint64 invoiceId);
Members deleteLineMembers(const QString& code, qint64 lineId, const QString& phone);
Members approveMembers(const QString& code, const QString& phone, qint64 invoiceId,
                       qint64 addressId, const QString& day);

inline const QString kDetailPath = QStringLiteral("apis/invoice-detail");
inline const QString kDeleteLinePath = QStringLiteral("apis/invoices/delete-order");
inline const QString kApprovePath = QStringLiteral("apis/invoices/approve");

}  // namespace supplierorders
