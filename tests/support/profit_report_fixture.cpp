/*
 * Calls ordersOf once per invoice, in id order; a count below 1 gives an input without invoices.
 */
#include "support/profit_report_fixture.h"

taxreportpdf::Input profitReportFixture(int count, const std::function<QString(int)>& ordersOf) {
    taxreportpdf::Input input;
    input.storeName = QStringLiteral("فروشگاه نمونه");
    input.fromField = QStringLiteral("2025-3-1");
    input.toField = QStringLiteral("2025-3-7");
    for (int i = 1; i <= count; ++i) {
        StoreMainInvoice invoice;
        invoice.id = i;
        invoice.seqId = i;
        // The day stays within 1 to 7: invoice 1 falls on the 2nd, 6 on the 7th and 7 on the 1st.
        invoice.date = QStringLiteral("2025-03-0%1").arg(1 + i % 7);
        invoice.allOrders = ordersOf(i);
        input.invoices.append(invoice);
    }
    return input;
}
