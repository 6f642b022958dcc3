/*
 * Builds the tables and indexes of a database file by running two fixed lists of SQL statements
 * through exec, one at a time and in list order. createSchema runs the general list and then hands
 * over to createStaffTables, which can also be called alone because its statements refer to no
 * table of the first list. Both stop at the first statement that fails and report just true or
 * false. Every statement carries IF NOT EXISTS, so running either method again over a finished
 * file changes nothing.
 */
#include "db/db.h"

// The creation step of a new file: every table and the first eight indexes, in the order the
// file has always been built in. Nothing is inserted: the Settings row, the account row and
// the SMS templates are made later by their own methods.

namespace {

// Adjacent string literals join, so the two-part indexes are one element each, and a forgotten
// comma would merge two statements. Most ids are plain INTEGER PRIMARY KEY, where SQLite may hand
// out a deleted top id again: with rows 1, 2, 3 and row 3 deleted, the next insert without an id
// gets 3. The AUTOINCREMENT tables would give 4. idx_smi_phone_debt_date_time puts phone and
// hasDebt before the descending date and time, so a query fixing the first two can read the newest
// invoices first without a sort; another column order would lose that.
const char* const kCreateStatements[] = {
    R"(CREATE TABLE IF NOT EXISTS Users (
        id INTEGER PRIMARY KEY,
        userName TEXT NOT NULL,
        userCode TEXT NOT NULL,
        name TEXT,
        phone TEXT,
        status TEXT,
        province TEXT,
        city TEXT,
        area TEXT,
        latitude TEXT NOT NULL DEFAULT '35.6892',
        longitude TEXT NOT NULL DEFAULT '51.3890',
        address TEXT NOT NULL DEFAULT '',
        lastClubDate TEXT NOT NULL DEFAULT '',
        deviceNumber INTEGER,
        deviceCode TEXT,
        managerName TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS Expenses (
        id INTEGER PRIMARY KEY,
        name TEXT,
        date TEXT,
        price TEXT,
        deleting INTEGER DEFAULT 0,
        deviceCode TEXT NOT NULL DEFAULT ''
    ))",
    R"(CREATE TABLE IF NOT EXISTS StoreProducts (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL,
        items TEXT NOT NULL,
        count REAL NOT NULL,
        pCount REAL NOT NULL,
        unit TEXT NOT NULL,
        expired TEXT NOT NULL,
        price INTEGER NOT NULL,
        off INTEGER NOT NULL,
        productionPrice INTEGER NOT NULL,
        finalPrice INTEGER NOT NULL,
        saleCount REAL NOT NULL,
        pSaleCount REAL NOT NULL,
        kID TEXT NOT NULL,
        image TEXT NOT NULL,
        pastProductionPrice INTEGER NOT NULL DEFAULT 0,
        pastPrice INTEGER NOT NULL DEFAULT 0,
        activePastPrice INTEGER NOT NULL DEFAULT 0,
        description TEXT NOT NULL DEFAULT '',
        category TEXT NOT NULL DEFAULT ''
    ))",
    R"(CREATE TABLE IF NOT EXISTS WaitingInvoices (
        id INTEGER PRIMARY KEY,
        sender TEXT NOT NULL,
        number TEXT NOT NULL,
        tableNumber TEXT NOT NULL,
        allOrders TEXT NOT NULL,
        approved INTEGER NOT NULL,
        address TEXT DEFAULT '',
        turn INTEGER NOT NULL DEFAULT 0
    ))",
    R"(CREATE TABLE IF NOT EXISTS Settings (
        id INTEGER PRIMARY KEY,
        sendNotification INTEGER NOT NULL DEFAULT 1,
        sendSMS INTEGER NOT NULL DEFAULT 1,
        printFactor INTEGER NOT NULL DEFAULT 1,
        firstRun INTEGER NOT NULL DEFAULT 1,
        viewReports INTEGER NOT NULL DEFAULT 1,
        addProduct INTEGER NOT NULL DEFAULT 1,
        editProduct INTEGER NOT NULL DEFAULT 1,
        viewExpense INTEGER NOT NULL DEFAULT 1,
        updateInvoice INTEGER NOT NULL DEFAULT 1,
        addPurchaseOrder INTEGER NOT NULL DEFAULT 1,
        onlineApp INTEGER NOT NULL DEFAULT 1,
        addMainOrder INTEGER NOT NULL DEFAULT 1,
        decreaseCount INTEGER NOT NULL DEFAULT 0,
        viewInitProducts INTEGER NOT NULL DEFAULT 0,
        printerName TEXT NOT NULL DEFAULT '',
        secondPrinterName TEXT NOT NULL DEFAULT '',
        printerPaperSize TEXT NOT NULL DEFAULT '80mm',
        defaultInvoiceText TEXT NOT NULL DEFAULT '',
        activePastPrice INTEGER NOT NULL DEFAULT 0,
        viewPersonnel INTEGER NOT NULL DEFAULT 0,
        turnResetTime TEXT NOT NULL DEFAULT '00:00',
        lastTurnResetDate TEXT NOT NULL DEFAULT '',
        currentTurn INTEGER NOT NULL DEFAULT 0
    ))",
    R"(CREATE TABLE IF NOT EXISTS StoreMainInvoices (
        id INTEGER PRIMARY KEY,
        seqId TEXT,
        turn INTEGER NOT NULL DEFAULT 0,
        off INTEGER NOT NULL,
        clubOff INTEGER NOT NULL DEFAULT 0,
        phone TEXT NOT NULL,
        paymentItems TEXT NOT NULL,
        date TEXT NOT NULL,
        time TEXT NOT NULL,
        allOrders TEXT NOT NULL,
        debt INTEGER NOT NULL,
        hasDebt BOOLEAN NOT NULL,
        finalPrice INTEGER NOT NULL,
        remindPrice INTEGER NOT NULL,
        creator TEXT NOT NULL DEFAULT '',
        selected BOOLEAN NOT NULL DEFAULT 0,
        isRegistered INTEGER NOT NULL DEFAULT 1,
        deviceCode TEXT NOT NULL DEFAULT ''
    ))",
    R"(CREATE TABLE IF NOT EXISTS StoreUsers (
        id INTEGER PRIMARY KEY,
        seqId INTEGER,
        name TEXT NOT NULL,
        phone TEXT NOT NULL,
        selected INTEGER DEFAULT 1,
        lottery INTEGER DEFAULT 0,
        address TEXT DEFAULT ''
    ))",
    R"(CREATE TABLE IF NOT EXISTS PopularProducts (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL,
        unit TEXT NOT NULL,
        minSale INTEGER NOT NULL,
        description TEXT,
        productionDate TEXT,
        expiredDate TEXT,
        providerName TEXT,
        providerId INTEGER,
        image TEXT,
        images TEXT,
        allFeatures TEXT,
        allOff TEXT,
        basePrice INTEGER NOT NULL,
        salePrice INTEGER NOT NULL,
        offPrice INTEGER,
        offType TEXT,
        off INTEGER,
        isSaved INTEGER DEFAULT 0,
        isExist INTEGER DEFAULT 1,
        mainOff TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS ProviderCardModels (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL,
        image TEXT,
        status TEXT,
        province TEXT,
        city TEXT,
        address TEXT,
        level TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS CategoryModel (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL,
        image TEXT NOT NULL
    ))",
    R"(CREATE TABLE IF NOT EXISTS InvoiceModels (
        id INTEGER PRIMARY KEY,
        logo TEXT,
        firstProduct TEXT,
        provider TEXT,
        finalPrice INTEGER,
        date TEXT,
        payedPrice INTEGER,
        remindedPrice INTEGER,
        referenceId TEXT,
        situation TEXT,
        cancelText TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS Bookmarks (
        id INTEGER PRIMARY KEY,
        name TEXT,
        unit TEXT,
        minSale INTEGER,
        description TEXT,
        productionDate TEXT,
        expiredDate TEXT,
        providerName TEXT,
        providerId INTEGER,
        image TEXT,
        images TEXT,
        allFeatures TEXT,
        allOff TEXT,
        basePrice INTEGER,
        salePrice INTEGER,
        offPrice INTEGER,
        offType TEXT,
        off INTEGER,
        isSaved INTEGER,
        isExist INTEGER,
        mainOff TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS TemporaryData (
        id INTEGER PRIMARY KEY,
        date TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS StoreProviders (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL
    ))",
    R"(CREATE TABLE IF NOT EXISTS StoreCheck (
        id INTEGER PRIMARY KEY,
        storeProviderId INTEGER NOT NULL,
        price INTEGER NOT NULL,
        factorCode TEXT NOT NULL,
        code TEXT NOT NULL,
        description TEXT NOT NULL,
        allLogs TEXT NOT NULL,
        date TEXT NOT NULL,
        addedDate TEXT NOT NULL,
        isPassed INTEGER NOT NULL,
        finalPrice INTEGER DEFAULT 0,
        checkType TEXT DEFAULT 'main'
    ))",
    R"(CREATE TABLE IF NOT EXISTS Reminders (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        title TEXT NOT NULL,
        description TEXT NOT NULL,
        date TEXT NOT NULL,
        addedDate TEXT NOT NULL
    ))",
    R"(CREATE TABLE IF NOT EXISTS StoreInitProducts (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        name TEXT NOT NULL,
        price INTEGER NOT NULL,
        count REAL NOT NULL,
        inFormulaCount TEXT DEFAULT '',
        unit TEXT NOT NULL
    ))",
    R"(CREATE TABLE IF NOT EXISTS StoreInitProductFormula (
        id INTEGER PRIMARY KEY,
        mainProductId INTEGER NOT NULL,
        allInitProduct TEXT NOT NULL
    ))",
    R"(CREATE TABLE IF NOT EXISTS SmsTemplates (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        content TEXT NOT NULL,
        isActive INTEGER DEFAULT 0
    ))",
    "CREATE INDEX IF NOT EXISTS idx_users_phone ON Users(phone)",
    "CREATE INDEX IF NOT EXISTS idx_users_userCode ON Users(userCode)",
    "CREATE INDEX IF NOT EXISTS idx_storeUsers_phone ON StoreUsers(phone)",
    "CREATE INDEX IF NOT EXISTS idx_smi_phone_debt_date_time "
    "ON StoreMainInvoices(phone, hasDebt, date DESC, time DESC)",
    R"(CREATE TABLE IF NOT EXISTS StoreUserTransactions (
        id INTEGER PRIMARY KEY,
        phone TEXT NOT NULL,
        date TEXT NOT NULL,
        amount INTEGER NOT NULL,
        transactionType TEXT NOT NULL,
        invoiceId INTEGER DEFAULT 0,
        description TEXT NOT NULL
    ))",
    "CREATE INDEX IF NOT EXISTS idx_storeUserTransactions_phone_date "
    "ON StoreUserTransactions(phone, date DESC)",
};

}  // namespace

namespace {
// The four staff tables and their indexes; shared with the upgrade to version 44.
const char* const kStaffStatements[] = {
    R"(CREATE TABLE IF NOT EXISTS StoreEmployees (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL,
        phone TEXT,
        nationalCode TEXT,
        role TEXT,
        baseSalary INTEGER NOT NULL DEFAULT 0,
        hireDate TEXT,
        isActive INTEGER DEFAULT 1,
        addedDate TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS EmployeeAttendance (
        id INTEGER PRIMARY KEY,
        employeeId INTEGER NOT NULL,
        date TEXT NOT NULL,
        checkIn TEXT,
        checkOut TEXT,
        overtimeHours REAL DEFAULT 0.0,
        delayMinutes INTEGER DEFAULT 0,
        absence INTEGER DEFAULT 0,
        description TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS EmployeeAdvancePayments (
        id INTEGER PRIMARY KEY,
        employeeId INTEGER NOT NULL,
        amount INTEGER NOT NULL,
        requestDate TEXT NOT NULL,
        isDeducted INTEGER DEFAULT 0,
        description TEXT
    ))",
    R"(CREATE TABLE IF NOT EXISTS EmployeeSalarySlips (
        id INTEGER PRIMARY KEY,
        employeeId INTEGER NOT NULL,
        year INTEGER NOT NULL,
        month INTEGER NOT NULL,
        baseSalary INTEGER NOT NULL,
        overtimePay INTEGER DEFAULT 0,
        bonuses INTEGER DEFAULT 0,
        deductionsAdvance INTEGER DEFAULT 0,
        deductionsInsurance INTEGER DEFAULT 0,
        deductionsTax INTEGER DEFAULT 0,
        otherDeductions INTEGER DEFAULT 0,
        netSalary INTEGER NOT NULL,
        paymentDate TEXT,
        isPaid INTEGER DEFAULT 0,
        trackingCode TEXT,
        description TEXT,
        addedDate TEXT
    ))",
    "CREATE INDEX IF NOT EXISTS idx_storeEmployees_name ON StoreEmployees(name)",
    "CREATE INDEX IF NOT EXISTS idx_employeeAttendance_emp_date "
    "ON EmployeeAttendance(employeeId, date)",
    "CREATE INDEX IF NOT EXISTS idx_employeeSalarySlips_emp_ym "
    "ON EmployeeSalarySlips(employeeId, year, month)",
};

}  // namespace

// A table that already exists is left as it is, even when its columns differ from the ones listed,
// so a column added to the list reaches new files only and older files need their own ALTER TABLE
// step. Renaming a column needs care as well: the sold lines' triggers and fills name id, date,
// time, phone, deviceCode, off, clubOff, finalPrice and allOrders of StoreMainInvoices, and the
// settings methods name the Settings columns in their SQL. No foreign keys are declared, so
// deleting a parent row leaves the rows that carry its id.
bool DB::createSchema() {
    // Order matters because SQLite refuses an index on a table that does not exist yet.
    // StoreUserTransactions comes after the first four indexes, and its own index follows it
    // directly; a new index must likewise stand somewhere below its table.
    for (const char* statement : kCreateStatements) {
        // Stopping here keeps later statements from running against a half-made schema. No
        // transaction is opened in this method, so the tables made before the failure stay unless
        // the caller has one open and rolls it back. Calling again is possible in either case,
        // since the finished statements are passed over.
        if (!exec(QString::fromUtf8(statement))) {
            return false;
        }
    }
    // The staff tables come last and their result becomes the result of the whole creation, so
    // true means that both lists ran to the end.
    return createStaffTables();
}

// Kept apart from createSchema so that a new file and an upgraded one get the same staff tables
// from one list. A change to that list therefore affects both paths. The employeeId columns are
// plain integers that SQLite does not check against StoreEmployees. The index on employeeId, year
// and month speeds up finding a slip but is not UNIQUE, so the schema accepts two slips of one
// employee for the same month; keeping them single is up to the code that writes them.
bool DB::createStaffTables() {
    // The four tables stand before the three indexes in the list, so each index finds its table.
    for (const char* statement : kStaffStatements) {
        // As in createSchema, the first failure ends the run and what was already made is not
        // undone here.
        if (!exec(QString::fromUtf8(statement))) {
            return false;
        }
    }
    // Reached also when everything existed beforehand: true means the statements ran, not that
    // something was created.
    return true;
}
