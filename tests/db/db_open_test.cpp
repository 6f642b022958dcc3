/*
 * Checks what opening a store file leaves on disk and how the helpers of DB behave on it. The
 * first group compares a newly made file with the expected version, tables, columns and indexes;
 * the second prepares older, newer or damaged files and opens them; the third covers map inserts,
 * bound values, transactions and error reports. All share the singleton DB, opened on a new folder
 * before a test and closed after it. Tests that prepare a file by hand close that store first and
 * use a separate raw connection, which must be gone before DB opens the file.
 */
#include "db/db.h"
#include "support/test_env.h"

#include <QtTest>

// Opening a file: creation of the schema, the open step, the statement and transaction helpers.
class DbOpenTest : public QObject {
    Q_OBJECT

private slots:
    // Also runs before each data row, so the table checks look at a newly created file for each
    // table.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-open")))); }
    void cleanup() { DB::instance().close(); }

    // Slots run in this order, but each starts from its own new file and none needs the result of
    // another.
    void newFileHasSchemaVersionAndWal();
    void newFileHasEveryTableAndColumn_data();
    void newFileHasEveryTableAndColumn();
    void newFileHasTheThirteenIndexes();
    void newFileHasNoRows();
    void reopenKeepsRowsAndRunsNothing();
    void fileAboveCurrentVersionOpensUnchanged();
    void failedCreationLeavesFileUntouched();
    void replaceResetsMissingColumnsToDefaults();
    void insertMapLeavesUnknownKeysOut();
    void valuesAreBoundNeverSpliced();
    void transactionCommitsAndRollsBack();
    void nestedTransactionRollsBackInnerOnly();
    void transactionRollsBackOnException();
    void failedStatementReportsError();
};

// The version number in the file decides whether the creation step runs on a later open, so it has
// to be written together with the schema. The tests below that expect 47 must change along with
// it.
void DbOpenTest::newFileHasSchemaVersionAndWal() {
    DB& db = DB::instance();
    QCOMPARE(db.selectValue(QStringLiteral("PRAGMA user_version")).toInt(), 47);
    QCOMPARE(db.selectValue(QStringLiteral("PRAGMA journal_mode")).toString(),
             QStringLiteral("wal"));
    QVERIFY(QFile::exists(db.filePath()));
    // Callers pass a folder and DB adds the file name; the raw connections further down depend on
    // this same name.
    QCOMPARE(QFileInfo(db.filePath()).fileName(), QStringLiteral("solvanta.db"));
}

// One row for each of the 24 schema tables. A changed column must be changed here too, and a new
// column goes in at its place, since the order counts.
void DbOpenTest::newFileHasEveryTableAndColumn_data() {
    QTest::addColumn<QString>("table");
    // Columns are joined by "|". In "latitude TEXT 1 '35.6892' 0" the column is NOT NULL, has that
    // default and is not part of the key. A "-" means no default, which differs from '', a default
    // of empty text. Quotes belong to the value, as SQLite reports a default the way it was
    // written.
    QTest::addColumn<QString>("declaration");

    // Each table's columns as "name type notnull default pk" lines, so a wrong declaration
    // shows exactly where it differs.
    QTest::newRow("Users")
        << "Users"
        << "id INTEGER 0 - 1|userName TEXT 1 - 0|userCode TEXT 1 - 0|name TEXT 0 - 0|"
           "phone TEXT 0 - 0|status TEXT 0 - 0|province TEXT 0 - 0|city TEXT 0 - 0|"
           "area TEXT 0 - 0|latitude TEXT 1 '35.6892' 0|longitude TEXT 1 '51.3890' 0|"
           "address TEXT 1 '' 0|lastClubDate TEXT 1 '' 0|deviceNumber INTEGER 0 - 0|"
           "deviceCode TEXT 0 - 0|managerName TEXT 0 - 0";
    // "deleting INTEGER 0 0 0" reads as nullable, default 0, not in the key; the three zeros mean
    // different things.
    QTest::newRow("Expenses") << "Expenses"
                              << "id INTEGER 0 - 1|name TEXT 0 - 0|date TEXT 0 - 0|"
                                 "price TEXT 0 - 0|deleting INTEGER 0 0 0|"
                                 "deviceCode TEXT 1 '' 0";
    // Counts are REAL and so can hold fractions, while prices are INTEGER.
    QTest::newRow("StoreProducts")
        << "StoreProducts"
        << "id INTEGER 0 - 1|name TEXT 1 - 0|items TEXT 1 - 0|count REAL 1 - 0|"
           "pCount REAL 1 - 0|unit TEXT 1 - 0|expired TEXT 1 - 0|price INTEGER 1 - 0|"
           "off INTEGER 1 - 0|productionPrice INTEGER 1 - 0|finalPrice INTEGER 1 - 0|"
           "saleCount REAL 1 - 0|pSaleCount REAL 1 - 0|kID TEXT 1 - 0|image TEXT 1 - 0|"
           "pastProductionPrice INTEGER 1 0 0|pastPrice INTEGER 1 0 0|"
           "activePastPrice INTEGER 1 0 0|description TEXT 1 '' 0|category TEXT 1 '' 0";
    // The address may be NULL and defaults to empty text, so a reader can meet either, depending
    // on whether an insert named the column.
    QTest::newRow("WaitingInvoices")
        << "WaitingInvoices"
        << "id INTEGER 0 - 1|sender TEXT 1 - 0|number TEXT 1 - 0|tableNumber TEXT 1 - 0|"
           "allOrders TEXT 1 - 0|approved INTEGER 1 - 0|address TEXT 0 '' 0|"
           "turn INTEGER 1 0 0";
    // Apart from the key, each column is NOT NULL with a default, so a row can be inserted with
    // nothing but an id.
    QTest::newRow("Settings")
        << "Settings"
        << "id INTEGER 0 - 1|sendNotification INTEGER 1 1 0|sendSMS INTEGER 1 1 0|"
           "printFactor INTEGER 1 1 0|firstRun INTEGER 1 1 0|viewReports INTEGER 1 1 0|"
           "addProduct INTEGER 1 1 0|editProduct INTEGER 1 1 0|viewExpense INTEGER 1 1 0|"
           "updateInvoice INTEGER 1 1 0|addPurchaseOrder INTEGER 1 1 0|"
           "onlineApp INTEGER 1 1 0|addMainOrder INTEGER 1 1 0|decreaseCount INTEGER 1 0 0|"
           "viewInitProducts INTEGER 1 0 0|printerName TEXT 1 '' 0|"
           "secondPrinterName TEXT 1 '' 0|printerPaperSize TEXT 1 '80mm' 0|"
           "defaultInvoiceText TEXT 1 '' 0|activePastPrice INTEGER 1 0 0|"
           "viewPersonnel INTEGER 1 0 0|turnResetTime TEXT 1 '00:00' 0|"
           "lastTurnResetDate TEXT 1 '' 0|currentTurn INTEGER 1 0 0";
    // SQLite has no boolean type; table_info repeats the declared word, so BOOLEAN has to stand
    // here as written. The seqId is TEXT in this table.
    QTest::newRow("StoreMainInvoices")
        << "StoreMainInvoices"
        << "id INTEGER 0 - 1|seqId TEXT 0 - 0|turn INTEGER 1 0 0|off INTEGER 1 - 0|"
           "clubOff INTEGER 1 0 0|phone TEXT 1 - 0|paymentItems TEXT 1 - 0|date TEXT 1 - 0|"
           "time TEXT 1 - 0|allOrders TEXT 1 - 0|debt INTEGER 1 - 0|hasDebt BOOLEAN 1 - 0|"
           "finalPrice INTEGER 1 - 0|remindPrice INTEGER 1 - 0|creator TEXT 1 '' 0|"
           "selected BOOLEAN 1 0 0|isRegistered INTEGER 1 1 0|deviceCode TEXT 1 '' 0";
    // Here seqId is an INTEGER, unlike the column of the same name in StoreMainInvoices.
    QTest::newRow("StoreUsers") << "StoreUsers"
                                << "id INTEGER 0 - 1|seqId INTEGER 0 - 0|name TEXT 1 - 0|"
                                   "phone TEXT 1 - 0|selected INTEGER 0 1 0|"
                                   "lottery INTEGER 0 0 0|address TEXT 0 '' 0";
    QTest::newRow("PopularProducts")
        << "PopularProducts"
        << "id INTEGER 0 - 1|name TEXT 1 - 0|unit TEXT 1 - 0|minSale INTEGER 1 - 0|"
           "description TEXT 0 - 0|productionDate TEXT 0 - 0|expiredDate TEXT 0 - 0|"
           "providerName TEXT 0 - 0|providerId INTEGER 0 - 0|image TEXT 0 - 0|"
           "images TEXT 0 - 0|allFeatures TEXT 0 - 0|allOff TEXT 0 - 0|"
           "basePrice INTEGER 1 - 0|salePrice INTEGER 1 - 0|offPrice INTEGER 0 - 0|"
           "offType TEXT 0 - 0|off INTEGER 0 - 0|isSaved INTEGER 0 0 0|"
           "isExist INTEGER 0 1 0|mainOff TEXT 0 - 0";
    QTest::newRow("ProviderCardModels")
        << "ProviderCardModels"
        << "id INTEGER 0 - 1|name TEXT 1 - 0|image TEXT 0 - 0|status TEXT 0 - 0|"
           "province TEXT 0 - 0|city TEXT 0 - 0|address TEXT 0 - 0|level TEXT 0 - 0";
    // The key shows 0 for NOT NULL because table_info reports only what was declared. An INTEGER
    // PRIMARY KEY still gets a number from SQLite when an insert leaves it out.
    QTest::newRow("CategoryModel") << "CategoryModel"
                                   << "id INTEGER 0 - 1|name TEXT 1 - 0|image TEXT 1 - 0";
    QTest::newRow("InvoiceModels")
        << "InvoiceModels"
        << "id INTEGER 0 - 1|logo TEXT 0 - 0|firstProduct TEXT 0 - 0|provider TEXT 0 - 0|"
           "finalPrice INTEGER 0 - 0|date TEXT 0 - 0|payedPrice INTEGER 0 - 0|"
           "remindedPrice INTEGER 0 - 0|referenceId TEXT 0 - 0|situation TEXT 0 - 0|"
           "cancelText TEXT 0 - 0";
    // The same columns in the same order as PopularProducts, but without NOT NULL or defaults: a
    // flag left out is NULL here, where PopularProducts gives isSaved 0 and isExist 1.
    QTest::newRow("Bookmarks")
        << "Bookmarks"
        << "id INTEGER 0 - 1|name TEXT 0 - 0|unit TEXT 0 - 0|minSale INTEGER 0 - 0|"
           "description TEXT 0 - 0|productionDate TEXT 0 - 0|expiredDate TEXT 0 - 0|"
           "providerName TEXT 0 - 0|providerId INTEGER 0 - 0|image TEXT 0 - 0|"
           "images TEXT 0 - 0|allFeatures TEXT 0 - 0|allOff TEXT 0 - 0|"
           "basePrice INTEGER 0 - 0|salePrice INTEGER 0 - 0|offPrice INTEGER 0 - 0|"
           "offType TEXT 0 - 0|off INTEGER 0 - 0|isSaved INTEGER 0 - 0|"
           "isExist INTEGER 0 - 0|mainOff TEXT 0 - 0";
    QTest::newRow("TemporaryData") << "TemporaryData"
                                   << "id INTEGER 0 - 1|date TEXT 0 - 0";
    QTest::newRow("StoreProviders") << "StoreProviders"
                                    << "id INTEGER 0 - 1|name TEXT 1 - 0";
    // The last two columns are the ones with defaults; replaceResetsMissingColumnsToDefaults
    // relies on 0 and 'main'.
    QTest::newRow("StoreCheck")
        << "StoreCheck"
        << "id INTEGER 0 - 1|storeProviderId INTEGER 1 - 0|price INTEGER 1 - 0|"
           "factorCode TEXT 1 - 0|code TEXT 1 - 0|description TEXT 1 - 0|allLogs TEXT 1 - 0|"
           "date TEXT 1 - 0|addedDate TEXT 1 - 0|isPassed INTEGER 1 - 0|"
           "finalPrice INTEGER 0 0 0|checkType TEXT 0 'main' 0";
    // The description is required, though empty text satisfies NOT NULL.
    QTest::newRow("Reminders") << "Reminders"
                               << "id INTEGER 0 - 1|title TEXT 1 - 0|description TEXT 1 - 0|"
                                  "date TEXT 1 - 0|addedDate TEXT 1 - 0";
    QTest::newRow("StoreInitProducts")
        << "StoreInitProducts"
        << "id INTEGER 0 - 1|name TEXT 1 - 0|price INTEGER 1 - 0|count REAL 1 - 0|"
           "inFormulaCount TEXT 0 '' 0|unit TEXT 1 - 0";
    QTest::newRow("StoreInitProductFormula")
        << "StoreInitProductFormula"
        << "id INTEGER 0 - 1|mainProductId INTEGER 1 - 0|allInitProduct TEXT 1 - 0";
    QTest::newRow("SmsTemplates") << "SmsTemplates"
                                  << "id INTEGER 0 - 1|content TEXT 1 - 0|isActive INTEGER 0 0 0";
    // failedCreationLeavesFileUntouched plants a table of this name without these columns to make
    // the creation fail.
    QTest::newRow("StoreUserTransactions")
        << "StoreUserTransactions"
        << "id INTEGER 0 - 1|phone TEXT 1 - 0|date TEXT 1 - 0|amount INTEGER 1 - 0|"
           "transactionType TEXT 1 - 0|invoiceId INTEGER 0 0 0|description TEXT 1 - 0";
    // Only the name is required from the caller: baseSalary is NOT NULL but falls back to 0, and
    // isActive to 1.
    QTest::newRow("StoreEmployees")
        << "StoreEmployees"
        << "id INTEGER 0 - 1|name TEXT 1 - 0|phone TEXT 0 - 0|nationalCode TEXT 0 - 0|"
           "role TEXT 0 - 0|baseSalary INTEGER 1 0 0|hireDate TEXT 0 - 0|"
           "isActive INTEGER 0 1 0|addedDate TEXT 0 - 0";
    // The default is compared as text, so 0.0 and 0 would count as different declarations.
    QTest::newRow("EmployeeAttendance")
        << "EmployeeAttendance"
        << "id INTEGER 0 - 1|employeeId INTEGER 1 - 0|date TEXT 1 - 0|checkIn TEXT 0 - 0|"
           "checkOut TEXT 0 - 0|overtimeHours REAL 0 0.0 0|delayMinutes INTEGER 0 0 0|"
           "absence INTEGER 0 0 0|description TEXT 0 - 0";
    QTest::newRow("EmployeeAdvancePayments")
        << "EmployeeAdvancePayments"
        << "id INTEGER 0 - 1|employeeId INTEGER 1 - 0|amount INTEGER 1 - 0|"
           "requestDate TEXT 1 - 0|isDeducted INTEGER 0 0 0|description TEXT 0 - 0";
    // Employee, year, month, base salary and net salary have no default, so an insert without one
    // of them fails.
    QTest::newRow("EmployeeSalarySlips")
        << "EmployeeSalarySlips"
        << "id INTEGER 0 - 1|employeeId INTEGER 1 - 0|year INTEGER 1 - 0|"
           "month INTEGER 1 - 0|baseSalary INTEGER 1 - 0|overtimePay INTEGER 0 0 0|"
           "bonuses INTEGER 0 0 0|deductionsAdvance INTEGER 0 0 0|"
           "deductionsInsurance INTEGER 0 0 0|deductionsTax INTEGER 0 0 0|"
           "otherDeductions INTEGER 0 0 0|netSalary INTEGER 1 - 0|paymentDate TEXT 0 - 0|"
           "isPaid INTEGER 0 0 0|trackingCode TEXT 0 - 0|description TEXT 0 - 0|"
           "addedDate TEXT 0 - 0";
}

// Rebuilds the declaration text from what SQLite reports and compares it in one go. A missing
// table yields no rows and so an empty text, which fails as well.
void DbOpenTest::newFileHasEveryTableAndColumn() {
    QFETCH(QString, table);
    QFETCH(QString, declaration);
    QStringList lines;
    for (const QVariantMap& row :
         DB::instance().selectRows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        const QVariant defaultValue = row.value(QStringLiteral("dflt_value"));
        // The arg() call with several texts fills the places in a single pass, so a "%" inside a
        // default would not be taken for a place to fill.
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(row.value(QStringLiteral("name")).toString(),
                          row.value(QStringLiteral("type")).toString(),
                          row.value(QStringLiteral("notnull")).toString(),
                          defaultValue.isNull() ? QStringLiteral("-") : defaultValue.toString(),
                          row.value(QStringLiteral("pk")).toString());
    }
    QCOMPARE(lines.join(QLatin1Char('|')), declaration);
}

// Indexes SQLite makes by itself for a constraint have no SQL text, so "sql IS NOT NULL" keeps
// them out. The underscores are escaped because a bare "_" in LIKE matches any character.
void DbOpenTest::newFileHasTheThirteenIndexes() {
    const QList<QVariantMap> rows = DB::instance().selectRows(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                       "NULL AND name NOT LIKE 'idx\\_records\\_%' ESCAPE '\\' ORDER BY name"));
    // Other query files may add indexes of their own ("idx_records_..."); the schema's own set
    // is exactly these thirteen.
    QStringList found;
    for (const QVariantMap& row : rows) {
        const QString name = row.value(QStringLiteral("name")).toString();
        if (!name.startsWith(QStringLiteral("idx_records_"))) {
            found << name;
        }
    }
    QStringList expected = {"idx_users_phone",
                            "idx_users_userCode",
                            "idx_storeUsers_phone",
                            "idx_smi_phone_debt_date_time",
                            "idx_storeUserTransactions_phone_date",
                            "idx_storeEmployees_name",
                            "idx_employeeAttendance_emp_date",
                            "idx_employeeSalarySlips_emp_ym",
                            "idx_storeProducts_kID",
                            "idx_storeProducts_name",
                            "idx_storeMainInvoices_date",
                            "idx_storeMainInvoices_seqId",
                            "idx_waitingInvoices_address"};
    // Sorted by character code, as SQLite does for ORDER BY, so capitals come before small
    // letters: idx_storeUserTransactions_phone_date stands before idx_storeUsers_phone. Comparing
    // the whole lists catches an extra index as well as a missing one.
    expected.sort();
    QCOMPARE(found, expected);
    // The customer-debt index orders date and time newest first.
    const QVariant debtIndex =
        DB::instance().selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"),
                                   {QStringLiteral("idx_smi_phone_debt_date_time")});
    // SQLite keeps the CREATE statement as text, so this also depends on the spacing between the
    // columns in it.
    QVERIFY(debtIndex.toString().contains(QStringLiteral("phone, hasDebt, date DESC, time DESC")));
}

// Creating the schema must not seed data. SQLite's own tables are left out, since they may hold
// rows for its bookkeeping.
void DbOpenTest::newFileHasNoRows() {
    DB& db = DB::instance();
    const QList<QVariantMap> tables = db.selectRows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "AND name NOT LIKE 'StoreUsersSearch_%'"));
    // The schema's tables, the three of the sold lines with their notes still to fold, the
    // customer search index (whose own tables hold its settings), the stock counts' order and
    // the dashboards' book with its journal and its days.
    QCOMPARE(tables.size(), 24 + 4 + 1 + 1 + 3);
    for (const QVariantMap& row : tables) {
        const QString table = row.value(QStringLiteral("name")).toString();
        // A table name cannot be bound as a value, so it is put into the text inside double
        // quotes.
        QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt(),
                 0);
    }
}

// Uses dropped and planted indexes as markers: whether one is there after a reopen tells which
// step of open() has run.
void DbOpenTest::reopenKeepsRowsAndRunsNothing() {
    DB& db = DB::instance();
    // Taken while the store is open, as both the path and the store itself are given up on
    // closing.
    const QString folder = QFileInfo(db.filePath()).absolutePath();
    QVERIFY(db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (?, ?)"),
                    {7, QStringLiteral("پخش البرز")}));
    // This index belongs to the creation step. If that step ran again on the next open, the index
    // would be back.
    QVERIFY(db.exec(QStringLiteral("DROP INDEX idx_users_phone")));
    db.close();
    QVERIFY(db.open(folder));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT name FROM StoreProviders WHERE id = ?"), {7})
                 .toString(),
             QStringLiteral("پخش البرز"));
    // A file at the current version gets no creation step, so a creation index stays away.
    QVERIFY(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                           {QStringLiteral("idx_users_phone")})
                .toInt() == 0);
    // ...while the open step makes its indexes on every open.
    QVERIFY(db.exec(QStringLiteral("DROP INDEX idx_storeProducts_kID")));
    // Closing first makes the next open() go through its whole path on the existing file.
    db.close();
    QVERIFY(db.open(folder));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                            {QStringLiteral("idx_storeProducts_kID")})
                 .toInt(),
             1);
    QCOMPARE(db.database().connectionName(), DB::instance().database().connectionName());
    // An index an earlier build kept for category pages in an ordering goes; the category's
    // own index stays.
    QVERIFY(
        db.exec(QStringLiteral("CREATE INDEX idx_records_storeProducts_category_price ON "
                               "StoreProducts(category, price)")));
    // So does the second index on the invoices' date an earlier build kept.
    QVERIFY(
        db.exec(QStringLiteral("CREATE INDEX idx_records_storeMainInvoices_date ON "
                               "StoreMainInvoices(date)")));
    // And the queue number's index, which no read used.
    QVERIFY(db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_storeMainInvoices_turn ON StoreMainInvoices(turn)")));
    db.close();
    QVERIFY(db.open(folder));
    // Index names are unique within a database, so the count is 1 when the index exists and 0 when
    // it does not.
    const auto indexCount = [&](const char* name) {
        return db
            .selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                         {QLatin1String(name)})
            .toInt();
    };
    QCOMPARE(indexCount("idx_records_storeProducts_category_price"), 0);
    // The test does not create this index itself, so finding it shows that open() has made it.
    QCOMPARE(indexCount("idx_records_storeProducts_category"), 1);
    QCOMPARE(indexCount("idx_records_storeMainInvoices_date"), 0);
    // The schema's own index on the date survives although it covers the same column as the one
    // removed, so the clean-up goes by name.
    QCOMPARE(indexCount("idx_storeMainInvoices_date"), 1);
    QCOMPARE(indexCount("idx_storeMainInvoices_turn"), 0);
}

// A file numbered 52, above the current 47, is accepted and gets no schema: the Users table is not
// created.
void DbOpenTest::fileAboveCurrentVersionOpensUnchanged() {
    DB& db = DB::instance();
    const QString folder = testenv::freshDir(QStringLiteral("db-future"));
    db.close();
    {
        // The inner block matters: the connection and the query must be destroyed before
        // removeDatabase(), or Qt warns that the connection is still in use.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "future");
        raw.setDatabaseName(QDir(folder).filePath(QStringLiteral("solvanta.db")));
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Future (id INTEGER PRIMARY KEY)")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 52")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("future"));
    QVERIFY(db.open(folder));
    // What stays unchanged is the schema; the version number itself is written down from 52 to 47.
    QCOMPARE(db.selectValue(QStringLiteral("PRAGMA user_version")).toInt(), 47);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                            {QStringLiteral("Users")})
                 .toInt(),
             0);
}

// Creation is all or nothing. A file on which it fails keeps its old version and tables, reports
// the error, and can be opened once the obstacle is gone.
void DbOpenTest::failedCreationLeavesFileUntouched() {
    DB& db = DB::instance();
    const QString folder = testenv::freshDir(QStringLiteral("db-broken"));
    // Lets go of the store that init() opened, so that the later open() starts on the prepared
    // file.
    db.close();
    {
        // A stray table without the columns of a later index makes the creation step fail
        // half-way, after most tables were made.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "broken");
        raw.setDatabaseName(QDir(folder).filePath(QStringLiteral("solvanta.db")));
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // The single column x gives an index on phone and date nothing to refer to.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE StoreUserTransactions (x INTEGER)")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("broken"));
    QVERIFY(!db.open(folder));
    // The error text must outlive the failed open, since the caller reads it when the store is
    // already closed.
    QVERIFY(!db.lastError().isEmpty());
    QVERIFY(!db.isOpen());
    {
        // Looks at the file through a connection of its own, because DB is closed and a further
        // open() could alter what is being checked.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "broken");
        raw.setDatabaseName(QDir(folder).filePath(QStringLiteral("solvanta.db")));
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // next() has to move to the first row before value() can be read.
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'")) &&
                q.next());
        // The one table left is the stray one. SQLite can roll back CREATE TABLE, so the tables
        // made before the failure are gone too.
        QCOMPARE(q.value(0).toInt(), 1);
        // With the stray table gone nothing stands in the way of the creation step, and version 0
        // makes it run from the start.
        QVERIFY(q.exec(QStringLiteral("DROP TABLE StoreUserTransactions")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("broken"));
    // The next open tries again and succeeds.
    QVERIFY(db.open(folder));
    QCOMPARE(db.selectValue(QStringLiteral("PRAGMA user_version")).toInt(), 47);
}

// Replace removes the old row and inserts a new one, so a column the second map leaves out does
// not keep its value: finalPrice goes from 900 to 0 and checkType from "init" to "main". To keep
// the other columns, use updateMap.
void DbOpenTest::replaceResetsMissingColumnsToDefaults() {
    DB& db = DB::instance();
    QVERIFY(db.insertMap(QStringLiteral("StoreCheck"),
                         {{"id", 3},
                          {"storeProviderId", 1},
                          {"price", 100},
                          {"factorCode", "f"},
                          {"code", "c"},
                          {"description", "d"},
                          {"allLogs", "[]"},
                          {"date", "2025/03/07"},
                          {"addedDate", "2025-03-07"},
                          {"isPassed", 1},
                          {"finalPrice", 900},
                          {"checkType", "init"}},
                         DB::Conflict::Replace)
                .ok);
    // The same id as before, with finalPrice and checkType left out on purpose.
    QVERIFY(db.insertMap(QStringLiteral("StoreCheck"),
                         {{"id", 3},
                          {"storeProviderId", 1},
                          {"price", 100},
                          {"factorCode", "f"},
                          {"code", "c"},
                          {"description", "d"},
                          {"allLogs", "[]"},
                          {"date", "2025/03/07"},
                          {"addedDate", "2025-03-07"},
                          {"isPassed", 11}},
                         DB::Conflict::Replace)
                .ok);
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM StoreCheck WHERE id = 3"));
    // The read gives an empty optional when no row matches, so this comes before the values are
    // used.
    QVERIFY(row);
    QCOMPARE(row->value("finalPrice").toInt(), 0);
    QCOMPARE(row->value("checkType").toString(), QStringLiteral("main"));
    // The column is a plain integer and 11 is kept as it is; code reading isPassed cannot assume
    // only 0 or 1.
    QCOMPARE(row->value("isPassed").toInt(), 11);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreCheck")).toInt(), 1);
}

// Column names cannot be bound, so the keys of a map are matched against the table's real columns
// and the rest are left out. The insert goes on with the keys that match.
void DbOpenTest::insertMapLeavesUnknownKeysOut() {
    DB& db = DB::instance();
    const SqlResult result =
        db.insertMap(QStringLiteral("StoreProviders"),
                     {{"id", 5}, {"name", "x"}, {"name) VALUES (1,'y'); DROP TABLE Users; --", 1}});
    QVERIFY(result.ok);
    // With an explicit id, the last insert id is that same id.
    QCOMPARE(result.lastInsertId.toInt(), 5);
    // All 16 columns of Users are still there, so the SQL inside the key was not run.
    QCOMPARE(db.columnsOf(QStringLiteral("Users")).size(), 16);
    // The condition is SQL text with its own placeholder, filled from the list that follows it;
    // the unknown key is dropped here as well.
    QVERIFY(db.updateMap(QStringLiteral("StoreProviders"), {{"name", "z"}, {"bogus", 1}},
                         QStringLiteral("id = ?"), {5})
                .ok);
    QCOMPARE(
        db.selectValue(QStringLiteral("SELECT name FROM StoreProviders WHERE id = 5")).toString(),
        QStringLiteral("z"));
    // A table that does not exist has no columns; nothing is written.
    QVERIFY(db.columnsOf(QStringLiteral("Users; DROP TABLE Users")).isEmpty());
}

// A value goes to SQLite apart from the statement, so quotes and semicolons in it remain ordinary
// characters.
void DbOpenTest::valuesAreBoundNeverSpliced() {
    DB& db = DB::instance();
    // Put straight into the statement, this text would end the literal after x and empty the
    // table.
    const QString hostile = QStringLiteral("x'); DELETE FROM StoreProviders; --");
    QVERIFY(db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (?, ?)"),
                    {1, hostile}));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (?, ?)"),
                    {2, QStringLiteral("y")}));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT name FROM StoreProviders WHERE id = ?"), {1})
                 .toString(),
             hostile);
    // Two rows show that the DELETE inside the name did not run when either insert was made.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProviders")).toInt(), 2);
}

// The callback's answer decides: true commits, false rolls back, and transaction() returns whether
// the unit was kept.
void DbOpenTest::transactionCommitsAndRollsBack() {
    DB& db = DB::instance();
    QVERIFY(db.transaction([&] {
        return db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (1, 'a')"));
    }));
    // Records that the first insert went through; without it, a missing row could just as well
    // mean that the insert had failed.
    bool firstWritten = false;
    QVERIFY(!db.transaction([&] {
        firstWritten =
            db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (2, 'b')"));
        // The second insert breaks NOT NULL: the first one of this unit goes too.
        return db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (3, NULL)"));
    }));
    QVERIFY(firstWritten);
    // Only row 1 from the committed unit is left.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProviders")).toInt(), 1);
    // The depth must return to 0 after a rollback too, or the next unit would be treated as nested
    // and not be committed on its own.
    QCOMPARE(db.transactionDepth(), 0);
}

// A unit inside another can be undone alone, but it becomes permanent only with the outer one.
void DbOpenTest::nestedTransactionRollsBackInnerOnly() {
    DB& db = DB::instance();
    bool innerWritten = false;
    QVERIFY(db.transaction([&] {
        const bool outer =
            db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (1, 'outer')"));
        const bool inner = db.transaction([&] {
            innerWritten = db.exec(
                QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (2, 'inner')"));
            // Rolls back row 2 although its insert worked, which innerWritten confirms below.
            return false;
        });
        // The failed inner unit does not force the outer one to fail; the outer callback chooses,
        // and here it returns true, so row 1 is kept.
        return outer && !inner;
    }));
    QVERIFY(innerWritten);
    // Joins the names of all rows, so a surviving second row would show up as "outer,inner".
    QCOMPARE(
        db.selectValue(QStringLiteral("SELECT group_concat(name) FROM StoreProviders")).toString(),
        QStringLiteral("outer"));
    // An inner unit that succeeds is undone with the outer one.
    bool innerCommitted = false;
    QVERIFY(!db.transaction([&] {
        innerCommitted = db.transaction([&] {
            return db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (4, 'd')"));
        });
        // The inner unit has already answered true, yet row 4 disappears with this one. A true
        // answer from a nested unit is therefore no proof that its data is stored.
        return false;
    }));
    QVERIFY(innerCommitted);
    // Still the single row from the first part.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProviders")).toInt(), 1);
}

// An exception thrown by the callback rolls the unit back and then reaches the caller, so callers
// have to be ready to catch it.
void DbOpenTest::transactionRollsBackOnException() {
    DB& db = DB::instance();
    bool thrown = false;
    try {
        // The exception passes through, so there is no answer to look at.
        static_cast<void>(db.transaction([&]() -> bool {
            // Throws only once the insert has worked, so there is something to undo. If the insert
            // failed, no exception would come and the check on thrown would fail.
            if (db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (9, 'e')"))) {
                throw std::runtime_error("broken broadcast");
            }
            return false;
        }));
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Leaving by an exception has to bring the depth down just like an ordinary return.
    QCOMPARE(db.transactionDepth(), 0);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProviders")).toInt(), 0);
    // The connection is usable afterwards, outside any transaction.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO StoreProviders (id, name) VALUES (9, 'e')")));
}

// Errors come back as a flag, a false answer and a text, not as an exception.
void DbOpenTest::failedStatementReportsError() {
    DB& db = DB::instance();
    // Starts as true, so the read must lower it itself.
    bool ok = true;
    const QList<QVariantMap> rows =
        db.selectRows(QStringLiteral("SELECT * FROM NoSuchTable"), {}, &ok);
    QVERIFY(!ok);
    // A failed read looks like an empty table in the list alone, hence the need for the flag where
    // the difference matters.
    QVERIFY(rows.isEmpty());
    // The text comes from SQLite and names the missing table.
    QVERIFY(db.lastError().contains(QStringLiteral("NoSuchTable")));
    // The name is NOT NULL and has no default, so leaving it out makes the statement fail.
    QVERIFY(!db.exec(QStringLiteral("INSERT INTO StoreProviders (id) VALUES (1)")));
}

// Runs the slots under a QCoreApplication, enough for the SQLite driver, so no display is needed.
QTEST_GUILESS_MAIN(DbOpenTest)
#include "db_open_test.moc"
