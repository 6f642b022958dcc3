// Broadcast branches of payments: a sale paid, several sales paid, a customer's payment document
// settling sales, and a customer transaction.
//
// Each branch runs inside the handler's transaction: a value it cannot read or a write that did
// not happen throws, and the whole broadcast is rolled back and left unmarked, so it can be applied
// again later. Events raised here reach the bus only once the transaction has committed.

#include "db/db.h"
#include "link/broadcast_branches.h"
#include "link/broadcast_reading.h"
#include "bus/bus_events.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

namespace broadcast {

BranchResult payMainStoreInvoice(const BroadcastContext& ctx) {
    const qint64 id = requireInt(ctx.data, QStringLiteral("invoiceId"));
    const QVariant paymentItems = ctx.data.value(QStringLiteral("paymentItems"));
    DB& db = DB::instance();
    needRows(SaleInvoiceStore(db).updateHasDebt(id), "updateHasDebt");
    needRows(SaleInvoiceStore(db).updatePayment(id, jsonText(paymentItems)), "updatePayment");
    ctx.service.invoke(busevent::approvedPayMainStoreInvoice,
                       {{"invoiceId", id}, {"paymentItems", paymentItems}});
    return BranchResult::Applied;
}

BranchResult payMultiInvoice(const BroadcastContext& ctx) {
    const QVariantList invoices = requireList(ctx.data, QStringLiteral("invoices"));
    QList<qint64> ids;
    for (const QVariant& v : invoices) ids.append(integerFromText(v, QStringLiteral("invoices")));
    for (qint64 id : std::as_const(ids))
        needRows(SaleInvoiceStore(DB::instance()).updateHasDebt(id), "updateHasDebt");
    ctx.service.invoke(busevent::approvedPayMultiInvoice, {{"items", invoices}});
    return BranchResult::Applied;
}

BranchResult payDocument(const BroadcastContext& ctx) {
    const QVariantMap details = requireMap(ctx.data, QStringLiteral("details"));
    QVariantList items;
    if (!isAbsent(details, QStringLiteral("invoice_ids")))
        items = requireList(details, QStringLiteral("invoice_ids"));
    struct Settled {
        qint64 id;
        std::optional<qint64> debt;
        bool partial;
    };
    QList<Settled> settled;
    for (const QVariant& item : std::as_const(items)) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw BroadcastReadError(QStringLiteral("invoice_ids: map expected"));
        const QVariantMap m = item.toMap();
        settled.append({requireInt(m, QStringLiteral("id")), optionalInt(m, QStringLiteral("debt")),
                        m.value(QStringLiteral("type")).toString() == QStringLiteral("partial")});
    }
    DB& db = DB::instance();
    need(CustomerStore(db).insertOrUpdateTransaction(details), "insertOrUpdateTransaction");
    for (const Settled& s : std::as_const(settled)) {
        // A sale this device does not hold (older than the first download) is skipped.
        if (!SaleInvoiceStore(db).getStoreMainInvoiceById(s.id))
            continue;
        needRows(SaleInvoiceStore(db).updatePartialStoreMainInvoice(s.id, s.debt, s.partial),
                 "updatePartialStoreMainInvoice");
    }
    if (ctx.sentByThisDevice())
        ctx.service.invoke(busevent::approvedPayDocument);
    return BranchResult::Applied;
}

BranchResult addStoreUserTransaction(const BroadcastContext& ctx) {
    const QVariantMap copy = ctx.data;
    need(CustomerStore(DB::instance()).insertOrUpdateTransaction(copy),
         "insertOrUpdateTransaction");
    ctx.service.invoke(busevent::transactionSynced, copy);
    return BranchResult::Applied;
}

}  // namespace broadcast
