/*
 * Builds credit sales, customers and ledger entries with fixed, predictable values and stores them
 * through DB::instance(), which must be open first. The storing helpers check with QVERIFY, which
 * on failure marks the test failed but returns only from the helper, so the caller runs on unless
 * it asks QTest::currentTestFailed().
 */
#pragma once

#include "db/db.h"
#include "models/store_main_invoice.h"
#include "models/store_user.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

#include <QString>
#include <QtTest>

// Small builders the debts screen tests share.
namespace debttest {

inline const QString kPhone = QStringLiteral("09121111111");
inline const QString kOtherPhone = QStringLiteral("09122222222");

// A credit sale of one line worth `worth`, with `paid` paid at sale time.
inline StoreMainInvoice creditSale(qint64 id, const QString& phone, qint64 worth, qint64 paid,
                                   const QString& date = QStringLiteral("2024-03-20"),
                                   qint64 off = 0) {
    StoreMainInvoice invoice;
    invoice.id = id;
    // Repeats after a hundred sales, so only the id tells sales apart.
    invoice.seqId = id % 100;
    invoice.phone = phone;
    invoice.date = date;
    // The minute comes from the id to vary the time: id 3 gives 10:03, id 61 gives 10:01 again.
    invoice.time = QStringLiteral("10:%1").arg(id % 60, 2, 10, QLatin1Char('0'));
    invoice.allOrders =
        QStringLiteral(R"([{"productId":1,"basePrice":%1,"count":1,"off":0}])").arg(worth);
    // The field holds what has been paid, not what is owed. Owed is worth - off - debt, so 1,000
    // with 200 paid owes 800.
    invoice.debt = paid;
    invoice.off = off;
    invoice.hasDebt = true;
    // The price before `off` is taken away.
    invoice.finalPrice = double(worth);
    invoice.paymentItems = QStringLiteral("[]");
    invoice.deviceCode = QStringLiteral("DV1");
    return invoice;
}

inline void storeSale(const StoreMainInvoice& invoice) {
    QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(invoice));
}

inline void storeCustomer(qint64 id, const QString& name, const QString& phone) {
    StoreUser user;
    user.id = id;
    user.name = name;
    user.phone = phone;
    QVERIFY(CustomerStore(DB::instance()).insertStoreUser(user));
}

// An invoiceId of 0 marks an entry that belongs to no sale.
inline void storeTransaction(qint64 id, const QString& phone, const QString& date, qint64 amount,
                             const QString& type, qint64 invoiceId = 0) {
    QVERIFY(CustomerStore(DB::instance())
                .insertOrUpdateTransaction({{"id", id},
                                            {"phone", phone},
                                            {"date", date},
                                            {"amount", amount},
                                            {"transactionType", type},
                                            {"invoiceIds", invoiceId}}));
}

}  // namespace debttest
