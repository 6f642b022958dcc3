#pragma once

#include "db/read_result.h"
#include "db/write_result.h"
#include "models/expense.h"
#include "models/sale_report_pass.h"
#include "models/store_main_invoice.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class DB;

// The sale invoices, the sales report's pass and the offline invoices' registration.
// Made where needed over the one connection: SaleInvoiceStore(DB::instance()).<read or write>.
class SaleInvoiceStore {
public:
    explicit SaleInvoiceStore(DB& db);

    // Nothing when no such invoice, and nothing with *ok false when the read failed.
    std::optional<StoreMainInvoice> getStoreMainInvoiceById(qint64 id, bool* ok = nullptr);
    // Every invoice, largest id first. Heavy on a large store: for reports on a worker.
    QList<StoreMainInvoice> getStoreMainInvoices();
    // Invoices dated from `startDate` to `endDate`, both included (the end comes first). The
    // bounds are zero-padded before they are compared with the stored texts.
    QList<StoreMainInvoice> dateFilterStoreMainInvoices(const QString& endDate,
                                                        const QString& startDate);
    // The same read on a worker connection, for reports over long ranges; the static form reads
    // on a connection given, for a worker that sums the invoices before it hands them back.
    QFuture<ReadResult<QList<StoreMainInvoice>>> dateFilterStoreMainInvoicesAsync(
        const QString& endDate, const QString& startDate);
    static ReadResult<QList<StoreMainInvoice>> readInvoicesBetween(QSqlDatabase connection,
                                                                   const QString& endDate,
                                                                   const QString& startDate);
    // One page of the same, newest first (date, then id).
    QList<StoreMainInvoice> dateFilterStoreMainInvoicesPaginated(const QString& endDate,
                                                                 const QString& startDate,
                                                                 int pageSize, int offset);
    // The unregistered invoice kept under a local pay id; nothing with *ok false when the read
    // failed.
    std::optional<StoreMainInvoice> getInvoiceByPaymentItem(const QString& payId,
                                                            bool* ok = nullptr);
    // The sales report: one pass over the invoices and expenses of `query` (rows as keys,
    // totals, the recent window of `now`, chart points). Reads the whole range: use the Async
    // form on the UI thread.
    ReadResult<salereport::Pass> readSaleReport(const salereport::Query& query,
                                                const QDateTime& now);
    QFuture<ReadResult<salereport::Pass>> readSaleReportAsync(const salereport::Query& query,
                                                              const QDateTime& now);
    // The invoices and expenses with these ids, in the order of `ids` (missing ones left out).
    QList<StoreMainInvoice> getStoreMainInvoicesByIds(const QList<qint64>& ids);
    QList<Expense> getExpensesByIds(const QList<qint64>& ids);
    int countUnregisteredInvoices();
    QList<StoreMainInvoice> getAllUnregisteredInvoices();
    QList<StoreMainInvoice> getStorePreMainInvoicesPaginated(int pageSize, int offset);
    // The highest sequence number of a device as text; "0" when it has none, and "0" with *ok
    // false when the read failed (a sale must not be numbered from that).
    QString getLatestInvoiceSeqId(const QString& deviceCode, bool* ok = nullptr);

    // Writes the seventeen values, replacing a row with the same id; the date is zero-padded.
    [[nodiscard]] bool insertStoreMainInvoice(const StoreMainInvoice& invoice);
    [[nodiscard]] bool updateStoreMainInvoiceById(qint64 id, qint64 off, qint64 clubOff,
                                                  const QString& phone, const QString& allOrders,
                                                  qint64 debt, bool hasDebt, double finalPrice,
                                                  double remindPrice, const QString& paymentItems);
    // Sets debt when given, and hasDebt always. These three return the rows changed, -1 when the
    // write failed (0 means no such invoice).
    [[nodiscard]] int updatePartialStoreMainInvoice(qint64 id, std::optional<qint64> debt,
                                                    bool hasDebt);
    [[nodiscard]] int updatePayment(qint64 id, const QString& paymentItems);
    [[nodiscard]] int updateHasDebt(qint64 id);
    // Registers an offline invoice under the server's id; rows changed, 0 when none, -1 when the
    // write failed.
    [[nodiscard]] int updateStoreMainInvoiceByPaymentItems(const QString& payId, qint64 serverId);
    WriteResult deleteStoreMainInvoiceById(qint64 id);

private:
    DB& _db;
};
