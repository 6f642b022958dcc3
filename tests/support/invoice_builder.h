#pragma once

#include "models/store_main_invoice.h"

#include <QString>

// The sale invoice the tests store: a registered sale of 2025-03-07 at 10:00 from device "D1",
// no customer, no lines, no payment items, amount 0. The chained setters change only what a test
// is about: InvoiceBuilder(5).phone("0912").lines(R"([...])").build().
class InvoiceBuilder {
public:
    explicit InvoiceBuilder(qint64 id);

    InvoiceBuilder& date(const QString& date);
    InvoiceBuilder& time(const QString& time);
    InvoiceBuilder& phone(const QString& phone);
    InvoiceBuilder& lines(const QString& allOrders);
    InvoiceBuilder& device(const QString& deviceCode);
    InvoiceBuilder& seq(qint64 seqId);
    InvoiceBuilder& turn(qint64 turn);
    InvoiceBuilder& finalPrice(qint64 amount);
    // On credit: the debt and the flag together (no debt clears the flag).
    InvoiceBuilder& debt(qint64 amount);
    // Kept offline under its payment key, not yet registered on the server.
    InvoiceBuilder& offline(const QString& payId);

    StoreMainInvoice build() const { return _invoice; }
    operator StoreMainInvoice() const { return _invoice; }

private:
    StoreMainInvoice _invoice;
};
