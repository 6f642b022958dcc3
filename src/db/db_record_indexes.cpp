#include "db/db.h"

#include "db/customer_search.h"
#include "db/db_record_helpers.h"
#include "db/record_indexes.h"

namespace {

// Extra indexes for the record queries at store scale (named idx_records_*). The schema's own
// tables and columns stay as they are; these only serve the orderings, look-ups and aggregations
// below.
const char* const kRecordIndexes[] = {
    // The look-ups of every open (a scanned code, a name, a day, a sequence number).
    "CREATE INDEX IF NOT EXISTS idx_storeProducts_kID ON StoreProducts(kID)",
    "CREATE INDEX IF NOT EXISTS idx_storeProducts_name ON StoreProducts(name)",
    "CREATE INDEX IF NOT EXISTS idx_storeMainInvoices_date ON StoreMainInvoices(date)",
    "CREATE INDEX IF NOT EXISTS idx_storeMainInvoices_seqId ON StoreMainInvoices(seqId)",
    // Made with the schema too; listed here so that a bulk load leaves it out while filling.
    "CREATE INDEX IF NOT EXISTS idx_smi_phone_debt_date_time "
    "ON StoreMainInvoices(phone, hasDebt, date DESC, time DESC)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeProducts_price ON StoreProducts(price)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeProducts_count ON StoreProducts(count)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeProducts_off ON StoreProducts(off)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeProducts_name_nocase ON StoreProducts(name "
    "COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeProducts_lower_kID ON StoreProducts(LOWER(kID))",
    // A category's pages and the list of categories; a page is sorted from the category's rows.
    "CREATE INDEX IF NOT EXISTS idx_records_storeProducts_category ON StoreProducts(category)",
    // Next sequence number of a device: the same expression as getLatestInvoiceSeqId orders by.
    "CREATE INDEX IF NOT EXISTS idx_records_storeMainInvoices_device_seq "
    "ON StoreMainInvoices(deviceCode, CAST(seqId AS INTEGER))",
    // Offline invoices: few rows, looked up by their local payment id and listed by id.
    "CREATE INDEX IF NOT EXISTS idx_records_storeMainInvoices_unregistered "
    "ON StoreMainInvoices(paymentItems) WHERE isRegistered = 0",
    "CREATE INDEX IF NOT EXISTS idx_records_storeMainInvoices_unregistered_id "
    "ON StoreMainInvoices(id) WHERE isRegistered = 0",
    "CREATE INDEX IF NOT EXISTS idx_records_storeMainInvoices_hasDebt_phone "
    "ON StoreMainInvoices(phone) WHERE hasDebt = 1",
    "CREATE INDEX IF NOT EXISTS idx_records_storeUsers_seqId ON StoreUsers(seqId)",
    // The customer list's name order, and a phone's invoices newest first with their amounts
    // (the list's sums and the profile's pages and totals read only this index).
    "CREATE INDEX IF NOT EXISTS idx_records_storeUsers_name_nocase ON StoreUsers(name COLLATE "
    "NOCASE)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeMainInvoices_phone_id "
    "ON StoreMainInvoices(phone, id, finalPrice)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeCheck_provider ON StoreCheck(storeProviderId)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeInitProductFormula_main "
    "ON StoreInitProductFormula(mainProductId)",
    "CREATE INDEX IF NOT EXISTS idx_records_storeProviders_name ON StoreProviders(name)",
};

// Indexes earlier builds made and this one no longer keeps: a category in each ordering. No page
// of the program reads a category in an ordering, and each of them cost every product write
// (a new product, a stock change of a sale) another index page.
const char* const kRetiredIndexes[] = {
    "idx_records_storeProducts_category_price",
    "idx_records_storeProducts_category_count",
    "idx_records_storeProducts_category_off",
    "idx_records_storeProducts_category_name",
    // The same columns as idx_storeMainInvoices_date, which the dashboards' periods and the
    // calendar's month read as well: a second copy only cost every sale another index write.
    "idx_records_storeMainInvoices_date",
    // No read looks sales up or orders them by their queue number (the number of the day lives
    // in Settings); each sale wrote a leaf of it away from the others, a page more per sale in
    // a burst's commit.
    "idx_storeMainInvoices_turn",
};

}  // namespace

bool recordindexes::createAllButCustomerSearch(DB& db) {
    bool ok = true;
    for (const char* name : kRetiredIndexes) {
        ok = db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(name)) && ok;
    }
    for (const char* statement : kRecordIndexes) {
        ok = db.exec(QLatin1String(statement)) && ok;
    }
    for (const QString& statement : dbrecords::expenseDateIndexes()) {
        ok = db.exec(statement) && ok;
    }
    return ok;
}

bool DB::createRecordIndexes() {
    const bool ok = recordindexes::createAllButCustomerSearch(*this);
    return customersearch::create(*this) && ok;
}

bool DB::dropRecordIndexes() {
    for (const char* statement : kRecordIndexes) {
        // "CREATE INDEX IF NOT EXISTS <name> ON ...": the name is the sixth word.
        const QString name = QString::fromLatin1(statement).section(QLatin1Char(' '), 5, 5);
        if (!exec(QStringLiteral("DROP INDEX IF EXISTS ") + name)) {
            return false;
        }
    }
    for (const QString& statement : dbrecords::expenseDateIndexes()) {
        const QString name = statement.section(QLatin1Char(' '), 5, 5);
        if (!exec(QStringLiteral("DROP INDEX IF EXISTS ") + name)) {
            return false;
        }
    }
    return customersearch::drop(*this);
}
