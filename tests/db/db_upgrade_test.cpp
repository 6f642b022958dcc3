/*
 * Builds SQLite files with the schema of an older version, lets DB::open upgrade them to version
 * 47 and checks that columns, defaults, indexes and rows come out right. buildFixture writes the
 * file through its own connection, closes it and returns the folder, which the test then hands to
 * the shared DB instance. Extra statements let a test bend the fixture before the upgrade sees it.
 * The helpers columns and count read through that same instance, so they make sense only after a
 * successful open. The last test makes a step fail and checks that the file is left as it was.
 */
#include "db/db.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/expense_store.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"
#include "db/sms_template_store.h"
#include "db/table_order_store.h"

#include <QSqlError>
#include <QtTest>

// Files written by earlier versions reach the current schema with every row kept.
class DbUpgradeTest : public QObject {
    Q_OBJECT

private slots:
    // There is no init: each test builds its own file and opens it. Closing here also covers a
    // test that stopped at a failed check with its database still open.
    void cleanup() { DB::instance().close(); }

    void everyVersionReachesTheCurrentSchema_data();
    void everyVersionReachesTheCurrentSchema();
    void fromVersion28NumbersRowsAndTrimsMarker();
    void fromVersion31DropsOldClubColumnsOfUsersOnly();
    void numberedInvoicesAreNotRenumbered();
    void fromVersion46AddsOnlyQueueColumns();
    void emptyMarkerTableStaysEmpty();
    void failingStepLeavesOldVersion();
};

namespace {

// A file as version `version` of the program left it: the tables and columns it had, filled
// with a few rows. What each version added follows the upgrade steps.
QString buildFixture(int version, const QStringList& extraStatements = {}) {
    // The folder is named after the version alone, and several tests build the same one, such as
    // 28 or 38. It has to start empty, because a file left from before would make the CREATE TABLE
    // statements fail.
    const QString folder = testenv::freshDir(QStringLiteral("db-upgrade-%1").arg(version));
    const QString name = QStringLiteral("fixture-%1").arg(version);
    {
        // The inner scope matters: the connection object and the query on it must be destroyed
        // before removeDatabase below, or Qt warns that the connection is still in use.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        raw.setDatabaseName(QDir(folder).filePath(QStringLiteral("solvanta.db")));
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // QString; qFatal ends the whole run instead.
        if (!raw.open()) {
            qFatal("cannot make fixture");
        }
        // Gives a column definition with a leading comma if the version already had it, otherwise
        // nothing, so the pieces can be put right after the last fixed column. For example, at(39,
        // "deviceNumber INTEGER") is ", deviceNumber INTEGER" for version 41 and empty for 38.
        auto at = [version](int added, const QString& column) {
            return version >= added ? QStringLiteral(", ") + column : QString();
        };
        QStringList sql;
        // Before 32 the table has four club columns, from 32 on lastClubDate in their place. A
        // version 31 file thus starts with 13 + 4 = 17 columns and must end with 13 + 1 + 2 = 16.
        sql << QStringLiteral(
                   "CREATE TABLE Users (id INTEGER PRIMARY KEY, userName TEXT NOT NULL, userCode "
                   "TEXT NOT NULL, name TEXT, phone TEXT, status TEXT, province TEXT, city TEXT, "
                   "area TEXT, latitude TEXT NOT NULL DEFAULT '35.6892', longitude TEXT NOT NULL "
                   "DEFAULT '51.3890', address TEXT NOT NULL DEFAULT '', managerName TEXT%1%2%3)")
                   .arg(version < 32 ? QStringLiteral(", clubMinSale INTEGER, clubOff INTEGER, "
                                                      "clubActive INTEGER, clubTime TEXT")
                                     : QStringLiteral(", lastClubDate TEXT NOT NULL DEFAULT ''"),
                        at(39, QStringLiteral("deviceNumber INTEGER")),
                        at(39, QStringLiteral("deviceCode TEXT")));
        sql << QStringLiteral(
                   "CREATE TABLE Expenses (id INTEGER PRIMARY KEY, name TEXT, date "
                   "TEXT, price TEXT, deleting INTEGER DEFAULT 0%1)")
                   .arg(at(42, QStringLiteral("deviceCode TEXT NOT NULL DEFAULT ''")));
        // Has no version-dependent part, and the column counts checked below leave this table out.
        sql << QStringLiteral(
            "CREATE TABLE StoreProducts (id INTEGER PRIMARY KEY, name TEXT NOT NULL, items TEXT "
            "NOT NULL, count REAL NOT NULL, pCount REAL NOT NULL, unit TEXT NOT NULL, expired "
            "TEXT NOT NULL, price INTEGER NOT NULL, off INTEGER NOT NULL, productionPrice INTEGER "
            "NOT NULL, finalPrice INTEGER NOT NULL, saleCount REAL NOT NULL, pSaleCount REAL NOT "
            "NULL, kID TEXT NOT NULL, image TEXT NOT NULL, pastProductionPrice INTEGER NOT NULL "
            "DEFAULT 0, pastPrice INTEGER NOT NULL DEFAULT 0, activePastPrice INTEGER NOT NULL "
            "DEFAULT 0, description TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT '')");
        // The fixtures built here go up to version 46, so the turn column is left out of each of
        // them and has to come from the upgrade. The same holds for turn in StoreMainInvoices.
        sql << QStringLiteral(
                   "CREATE TABLE WaitingInvoices (id INTEGER PRIMARY KEY, sender TEXT "
                   "NOT NULL, number TEXT NOT NULL, tableNumber TEXT NOT NULL, "
                   "allOrders TEXT NOT NULL, approved INTEGER NOT NULL%1%2)")
                   .arg(at(29, QStringLiteral("address TEXT DEFAULT ''")),
                        at(47, QStringLiteral("turn INTEGER NOT NULL DEFAULT 0")));
        // Column order matters here: 16 fixed columns and three later ones put printerName at
        // index 19, which the version 46 test relies on.
        sql << QStringLiteral(
                   "CREATE TABLE Settings (id INTEGER PRIMARY KEY, sendNotification INTEGER NOT "
                   "NULL DEFAULT 1, sendSMS INTEGER NOT NULL DEFAULT 1, printFactor INTEGER NOT "
                   "NULL DEFAULT 1, firstRun INTEGER NOT NULL DEFAULT 1, viewReports INTEGER NOT "
                   "NULL DEFAULT 1, addProduct INTEGER NOT NULL DEFAULT 1, editProduct INTEGER NOT "
                   "NULL DEFAULT 1, viewExpense INTEGER NOT NULL DEFAULT 1, updateInvoice INTEGER "
                   "NOT NULL DEFAULT 1, addPurchaseOrder INTEGER NOT NULL DEFAULT 1, addMainOrder "
                   "INTEGER NOT NULL DEFAULT 1, decreaseCount INTEGER NOT NULL DEFAULT 0, "
                   "viewInitProducts INTEGER NOT NULL DEFAULT 0, printerPaperSize TEXT NOT NULL "
                   "DEFAULT '80mm', activePastPrice INTEGER NOT NULL DEFAULT 0%1%2%3%4%5)")
                   .arg(at(31, QStringLiteral("defaultInvoiceText TEXT NOT NULL DEFAULT ''")),
                        at(33, QStringLiteral("onlineApp INTEGER NOT NULL DEFAULT 1")),
                        at(45, QStringLiteral("viewPersonnel INTEGER NOT NULL DEFAULT 0")),
                        at(46, QStringLiteral("printerName TEXT NOT NULL DEFAULT ''")),
                        at(46, QStringLiteral("secondPrinterName TEXT NOT NULL DEFAULT ''")));
        // clubOff also exists in this table and must survive the step that drops the column of the
        // same name from Users. seqId is TEXT here but INTEGER in StoreUsers, and the upgrade has
        // to keep that difference.
        sql << QStringLiteral(
                   "CREATE TABLE StoreMainInvoices (id INTEGER PRIMARY KEY, off INTEGER NOT NULL, "
                   "clubOff INTEGER NOT NULL DEFAULT 0, phone TEXT NOT NULL, paymentItems TEXT NOT "
                   "NULL, date TEXT NOT NULL, time TEXT NOT NULL, allOrders TEXT NOT NULL, debt "
                   "INTEGER NOT NULL, hasDebt BOOLEAN NOT NULL, finalPrice INTEGER NOT NULL, "
                   "remindPrice INTEGER NOT NULL, creator TEXT NOT NULL DEFAULT '', selected "
                   "BOOLEAN NOT NULL DEFAULT 0%1%2%3%4)")
                   .arg(at(33, QStringLiteral("isRegistered INTEGER NOT NULL DEFAULT 1")),
                        at(38, QStringLiteral("seqId TEXT")),
                        at(40, QStringLiteral("deviceCode TEXT NOT NULL DEFAULT ''")),
                        at(47, QStringLiteral("turn INTEGER NOT NULL DEFAULT 0")));
        // The 1 before the first marker is the default of selected; the optional columns follow it
        // directly.
        sql << QStringLiteral(
                   "CREATE TABLE StoreUsers (id INTEGER PRIMARY KEY, name TEXT NOT "
                   "NULL, phone TEXT NOT NULL, selected INTEGER DEFAULT 1%1%2%3)")
                   .arg(at(29, QStringLiteral("address TEXT DEFAULT ''")),
                        at(32, QStringLiteral("lottery INTEGER DEFAULT 0")),
                        at(38, QStringLiteral("seqId INTEGER")));
        sql << QStringLiteral("CREATE TABLE TemporaryData (id INTEGER PRIMARY KEY, date TEXT)");
        sql << QStringLiteral(
            "CREATE TABLE StoreProviders (id INTEGER PRIMARY KEY, name TEXT NOT "
            "NULL)");
        sql << QStringLiteral(
            "CREATE TABLE Reminders (id INTEGER PRIMARY KEY AUTOINCREMENT, title "
            "TEXT NOT NULL, description TEXT NOT NULL, date TEXT NOT NULL, "
            "addedDate TEXT NOT NULL)");
        // Version 35 has this table without isActive, and older files lack it altogether, so the
        // upgrade has to handle both cases.
        if (version >= 35) {
            sql << QStringLiteral(
                       "CREATE TABLE SmsTemplates (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, content TEXT NOT NULL%1)")
                       .arg(at(36, QStringLiteral("isActive INTEGER DEFAULT 0")));
        }
        // Files below version 44 must get these tables and the index from the upgrade. For 44 and
        // later they are already there and must be left as they are.
        if (version >= 44) {
            sql << QStringLiteral(
                "CREATE TABLE StoreEmployees (id INTEGER PRIMARY KEY, name TEXT "
                "NOT NULL, phone TEXT, nationalCode TEXT, role TEXT, baseSalary "
                "INTEGER NOT NULL DEFAULT 0, hireDate TEXT, isActive INTEGER "
                "DEFAULT 1, addedDate TEXT)");
            sql << QStringLiteral(
                "CREATE TABLE EmployeeAttendance (id INTEGER PRIMARY KEY, "
                "employeeId INTEGER NOT NULL, date TEXT NOT NULL, checkIn TEXT, "
                "checkOut TEXT, overtimeHours REAL DEFAULT 0.0, delayMinutes "
                "INTEGER DEFAULT 0, absence INTEGER DEFAULT 0, description TEXT)");
            sql << QStringLiteral(
                "CREATE TABLE EmployeeAdvancePayments (id INTEGER PRIMARY KEY, "
                "employeeId INTEGER NOT NULL, amount INTEGER NOT NULL, "
                "requestDate TEXT NOT NULL, isDeducted INTEGER DEFAULT 0, "
                "description TEXT)");
            sql << QStringLiteral(
                "CREATE TABLE EmployeeSalarySlips (id INTEGER PRIMARY KEY, employeeId INTEGER NOT "
                "NULL, year INTEGER NOT NULL, month INTEGER NOT NULL, baseSalary INTEGER NOT NULL, "
                "overtimePay INTEGER DEFAULT 0, bonuses INTEGER DEFAULT 0, deductionsAdvance "
                "INTEGER DEFAULT 0, deductionsInsurance INTEGER DEFAULT 0, deductionsTax INTEGER "
                "DEFAULT 0, otherDeductions INTEGER DEFAULT 0, netSalary INTEGER NOT NULL, "
                "paymentDate TEXT, isPaid INTEGER DEFAULT 0, trackingCode TEXT, description TEXT, "
                "addedDate TEXT)");
            sql << QStringLiteral(
                "CREATE INDEX idx_employeeSalarySlips_emp_ym ON "
                "EmployeeSalarySlips(employeeId, year, month)");
            sql << QStringLiteral(
                "INSERT INTO StoreEmployees (id, name, baseSalary) VALUES (3, 'حسین', 120000000)");
        }
        // Rows.
        sql << QStringLiteral(
            "INSERT INTO Users (id, userName, userCode, name, address) VALUES (42, '09121234567', 'c0de', 'کافه نارنج', 'شیراز')");
        // These values differ from the column defaults (80mm, 1 and 0), so a row that was
        // recreated instead of kept would show up.
        sql << QStringLiteral(
            "INSERT INTO Settings (id, printerPaperSize, viewReports, "
            "activePastPrice) VALUES (1, '58mm', 0, 1)");
        // Inserted out of id order, because the numbering is expected to follow the id: 10, 20, 30
        // become 1, 2, 3. The prices are 30000, 10000 and 20000, which add up to 60000, and the
        // three clubOff values of 5 add up to 15.
        for (int id : {30, 10, 20}) {
            sql << QStringLiteral(
                       "INSERT INTO StoreMainInvoices (id, off, clubOff, phone, paymentItems, "
                       "date, time, allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES "
                       "(%1, 0, 5, '0912', '[]', '2024-05-07', '10:00', '{}', 0, 0, %2, 0)")
                       .arg(id)
                       .arg(id * 1000);
            // Customers get the ids 31, 11 and 21. One arg call fills every %1, so customer 11 is
            // named c11 and has the phone 093511.
            sql << QStringLiteral(
                       "INSERT INTO StoreUsers (id, name, phone) VALUES (%1, 'c%1', "
                       "'0935%1')")
                       .arg(id + 1);
        }
        sql << QStringLiteral(
            "INSERT INTO WaitingInvoices (id, sender, number, tableNumber, "
            "allOrders, approved) VALUES (7, 's', 'n', '3', '{}', 1)");
        sql << QStringLiteral(
            "INSERT INTO Expenses (id, name, date, price) VALUES (1, 'آب', '2024-5-7', '20000')");
        // The highest id is neither first nor last in the list, so a trim that goes by insertion
        // order would keep the wrong one.
        sql << QStringLiteral("INSERT INTO TemporaryData (id) VALUES (5), (900), (17)");
        sql << QStringLiteral(
            "INSERT INTO Reminders (title, description, date, addedDate) VALUES "
            "('t', 'd', '2024-05-07', '2024-05-01')");
        // These run after the rows are in, so a test can change or delete them, and before the
        // version is written.
        sql << extraStatements;
        sql << QStringLiteral("PRAGMA user_version = %1").arg(version);
        QSqlQuery query(raw);
        // The statements run one by one because the SQLite driver takes a single statement per
        // call. The first failure ends the run, so no test goes on with a half-built file.
        for (const QString& statement : sql) {
            if (!query.exec(statement)) {
                qFatal("fixture statement failed: %s / %s", qPrintable(statement),
                       qPrintable(query.lastError().text()));
            }
        }
        raw.close();
    }
    // Only now are the connection and its query out of scope, so the name can be released and used
    // again by a later fixture of the same version.
    QSqlDatabase::removeDatabase(name);
    return folder;
}

// Tests compare positions in this list, so it matters that columns added by the upgrade come after
// the old ones.
QStringList columns(const QString& table) {
    return DB::instance().columnsOf(table);
}

// A table name cannot be bound as a value, so it is joined into the text; pass only fixed names.
int count(const QString& table) {
    return DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

}  // namespace

void DbUpgradeTest::everyVersionReachesTheCurrentSchema_data() {
    QTest::addColumn<int>("version");
    // The versions sit on both sides of the steps: 31 and 33 around the club change, 37 and 38
    // around the numbering, 41 and 43 around the expenses column, 43 and 44 around the staff
    // tables. 35 has the templates table without isActive, and 46 needs just the last step.
    for (int v : {28, 31, 33, 35, 37, 38, 41, 43, 44, 46}) {
        QTest::addRow("version %d", v) << v;
    }
}

void DbUpgradeTest::everyVersionReachesTheCurrentSchema() {
    QFETCH(int, version);
    DB& db = DB::instance();
    QVERIFY(db.open(buildFixture(version)));
    QCOMPARE(db.selectValue(QStringLiteral("PRAGMA user_version")).toInt(), 47);
    // Every column of the current schema is there (order aside: added columns come last).
    struct Expect {
        const char* table;
        int columns;
    };
    // The counts are those of version 47, whatever the starting point. Settings, for example, is
    // 16 fixed columns, five added up to 46 and three for the queue, which makes 24. A new column
    // in the schema means a new count here.
    for (const Expect& e :
         {Expect{"Users", 16}, Expect{"Expenses", 6}, Expect{"WaitingInvoices", 8},
          Expect{"Settings", 24}, Expect{"StoreMainInvoices", 18}, Expect{"StoreUsers", 7},
          Expect{"SmsTemplates", 3}, Expect{"StoreEmployees", 9}, Expect{"EmployeeAttendance", 9},
          Expect{"EmployeeAdvancePayments", 6}, Expect{"EmployeeSalarySlips", 17}}) {
        QCOMPARE(columns(QLatin1String(e.table)).size(), e.columns);
    }
    // The count alone would not notice an old column left in place of a missing new one, so a
    // dropped name is checked too.
    QVERIFY(!columns(QStringLiteral("Users")).contains(QStringLiteral("clubOff")));
    // Rows kept with their values.
    const QList<userModel> users = AccountStore(db).getUser();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].name, std::optional<QString>(QStringLiteral("کافه نارنج")));
    QCOMPARE(users[0].address, std::optional<QString>(QStringLiteral("شیراز")));
    QCOMPARE(users[0].lastClubDate, QString());
    QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("58mm"));
    QCOMPARE(SettingsStore(db).getViewReports(), std::optional<bool>(false));
    QCOMPARE(SettingsStore(db).getPastPrice(), std::optional<bool>(true));
    // The getter also gives 00:00 for a blank value, so this shows what callers see; the version
    // 46 test checks the stored text itself.
    QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("00:00"));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 0);
    QCOMPARE(count(QStringLiteral("StoreMainInvoices")), 3);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT SUM(finalPrice) FROM StoreMainInvoices"))
                 .toLongLong(),
             60000LL);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT SUM(clubOff) FROM StoreMainInvoices")).toInt(),
             15);
    // Versions before 33 had no such column, so their rows take the default. A minimum of 1 means
    // that no invoice came out as 0, that is, unregistered.
    QCOMPARE(
        db.selectValue(QStringLiteral("SELECT MIN(isRegistered) FROM StoreMainInvoices")).toInt(),
        1);
    QCOMPARE(TableOrderStore(db).getInvoiceById(7)->tableNumber, QStringLiteral("3"));
    // The waiting invoice was inserted without a turn, so the added column must give the old row
    // 0.
    QCOMPARE(TableOrderStore(db).getInvoiceById(7)->turn, 0);
    QCOMPARE(ExpenseStore(db).getAllExpenses().value(0).price, QStringLiteral("20000"));
    QCOMPARE(ExpenseStore(db).getAllExpenses().value(0).deviceCode, QString());
    QCOMPARE(count(QStringLiteral("Reminders")), 1);
    // The open step made its indexes; the upgrade made the staff ones.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                           "'index' AND name IN ('idx_storeProducts_kID', "
                                           "'idx_employeeSalarySlips_emp_ym')"))
                 .toInt(),
             2);
    // The templates table works whatever version made it.
    QCOMPARE(SmsTemplateStore(db).getTemplates().size(), 5);
}

void DbUpgradeTest::fromVersion28NumbersRowsAndTrimsMarker() {
    DB& db = DB::instance();
    QVERIFY(db.open(buildFixture(28)));
    // typeof shows how SQLite really stored the number. Invoices must hold text and customers an
    // integer, which toString or toInt alone would hide by converting.
    const QList<QVariantMap> invoices =
        db.selectRows(QStringLiteral("SELECT id, seqId, typeof(seqId) AS kind FROM "
                                     "StoreMainInvoices ORDER BY id"));
    QCOMPARE(invoices.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Rows come in id order, so invoice 10 must hold "1", invoice 20 "2" and invoice 30 "3".
        QCOMPARE(invoices[i].value("seqId").toString(), QString::number(i + 1));
        QCOMPARE(invoices[i].value("kind").toString(), QStringLiteral("text"));
    }
    const QList<QVariantMap> customers = db.selectRows(
        QStringLiteral("SELECT seqId, typeof(seqId) AS kind FROM StoreUsers ORDER BY id"));
    QCOMPARE(customers.value(0).value("seqId").toInt(), 1);
    QCOMPARE(customers.value(2).value("seqId").toInt(), 3);
    QCOMPARE(customers.value(0).value("kind").toString(), QStringLiteral("integer"));
    QCOMPARE(customers.value(0).value("seqId").toInt(), 1);
    // Of the marker rows 5, 900 and 17 only the highest is kept, so the last id still reads 900
    // after the trim.
    QCOMPARE(count(QStringLiteral("TemporaryData")), 1);
    QCOMPARE(AccountStore(db).getLastTemporaryDataId(), 900);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT address FROM StoreUsers LIMIT 1")).toString(),
             QString());
    QCOMPARE(db.selectValue(QStringLiteral("SELECT lottery FROM StoreUsers LIMIT 1")).toInt(), 0);
}

void DbUpgradeTest::fromVersion31DropsOldClubColumnsOfUsersOnly() {
    DB& db = DB::instance();
    const QString folder = buildFixture(31);
    QVERIFY(db.open(folder));
    // All four columns were in the version 31 Users table, so finding none of them shows that the
    // upgrade removed them.
    for (const char* dropped : {"clubMinSale", "clubOff", "clubActive", "clubTime"}) {
        QVERIFY(!columns(QStringLiteral("Users")).contains(QLatin1String(dropped)));
    }
    QVERIFY(columns(QStringLiteral("StoreMainInvoices")).contains(QStringLiteral("clubOff")));
    QVERIFY(columns(QStringLiteral("Users")).contains(QStringLiteral("lastClubDate")));
}

void DbUpgradeTest::numberedInvoicesAreNotRenumbered() {
    // A version-37 file whose invoices already carry a number in a column made by hand.
    DB& db = DB::instance();
    // Version 37 has no seqId yet, so the first extra statement adds it by hand. The step that
    // brings the column must cope with finding it there, or the open would fail.
    const QString folder = buildFixture(
        37, {QStringLiteral("ALTER TABLE StoreMainInvoices ADD COLUMN seqId TEXT"),
             QStringLiteral("UPDATE StoreMainInvoices SET seqId = '77' WHERE id = 20")});
    QVERIFY(db.open(folder));
    const QList<QVariantMap> invoices =
        db.selectRows(QStringLiteral("SELECT seqId FROM StoreMainInvoices ORDER BY id"));
    // One numbered invoice is enough to leave the whole table alone: 20 keeps 77, while 10 and 30
    // stay NULL instead of being filled in.
    QVERIFY(invoices[0].value("seqId").isNull());
    QCOMPARE(invoices[1].value("seqId").toString(), QStringLiteral("77"));
    QVERIFY(invoices[2].value("seqId").isNull());
    // Customers are judged on their own.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT group_concat(seqId) FROM (SELECT seqId FROM "
                                           "StoreUsers ORDER BY id)"))
                 .toString(),
             QStringLiteral("1,2,3"));
}

void DbUpgradeTest::fromVersion46AddsOnlyQueueColumns() {
    DB& db = DB::instance();
    // The extra marker row makes four. Had the trim run again, only 1000 would be left. seqId is
    // set to the id because the fixture inserts invoices without one.
    const QString folder =
        buildFixture(46, {QStringLiteral("INSERT INTO TemporaryData (id) VALUES (1000)"),
                          QStringLiteral("UPDATE StoreMainInvoices SET seqId = id")});
    QVERIFY(db.open(folder));
    // Step 38 did not run again: the marker rows all stay and the numbers are the old ones.
    QCOMPARE(count(QStringLiteral("TemporaryData")), 4);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT seqId FROM StoreMainInvoices WHERE id = 30"))
                 .toString(),
             QStringLiteral("30"));
    // A version 46 file has 21 Settings columns. Skipping 19 leaves the two printer names that
    // were there and then the three new ones, which also fixes the order in which they are added.
    QCOMPARE(columns(QStringLiteral("Settings")).mid(19),
             (QStringList{"printerName", "secondPrinterName", "turnResetTime", "lastTurnResetDate",
                          "currentTurn"}));
    // Reads the raw row, past the getters, to see the defaults the upgrade really stored.
    const auto settings = db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
    QCOMPARE(settings->value("turnResetTime").toString(), QStringLiteral("00:00"));
    QCOMPARE(settings->value("lastTurnResetDate").toString(), QString());
    QCOMPARE(settings->value("currentTurn").toInt(), 0);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT turn FROM StoreMainInvoices LIMIT 1")).toInt(),
             0);
}

void DbUpgradeTest::emptyMarkerTableStaysEmpty() {
    DB& db = DB::instance();
    // Starting at 33 takes the file through the marker trim with nothing to trim. The step must
    // not insert a row, and the last id then reads as 0.
    QVERIFY(db.open(buildFixture(33, {QStringLiteral("DELETE FROM TemporaryData")})));
    QCOMPARE(count(QStringLiteral("TemporaryData")), 0);
    QCOMPARE(AccountStore(db).getLastTemporaryDataId(), 0);
}

void DbUpgradeTest::failingStepLeavesOldVersion() {
    // Expenses made as a view: step 42 cannot add its column, after steps 39 and 40 ran.
    DB& db = DB::instance();
    // SQLite cannot add a column to a view, so the expenses step is bound to fail. The row itself
    // stays in ExpensesOld, ready for the repair below.
    const QString folder =
        buildFixture(38, {QStringLiteral("ALTER TABLE Expenses RENAME TO ExpensesOld"),
                          QStringLiteral("CREATE VIEW Expenses AS SELECT * FROM ExpensesOld")});
    QVERIFY(!db.open(folder));
    QVERIFY(!db.isOpen());
    {
        // The DB is closed after the failed open, so a separate connection looks at what is really
        // on disk.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "after");
        raw.setDatabaseName(QDir(folder).filePath(QStringLiteral("solvanta.db")));
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        QCOMPARE(q.value(0).toInt(), 38);
        // deviceNumber would have come from a step that had already run, so finding none shows
        // that the steps before the failure were undone as well. The upgrade is all or nothing,
        // and the stored version matches the schema.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('Users') WHERE name "
                                      "= 'deviceNumber'")) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM TemporaryData")) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        // Mend the file; the next open upgrades it.
        QVERIFY(q.exec(QStringLiteral("DROP VIEW Expenses")));
        // The view has to be dropped first, since it holds the name the table is about to take
        // back.
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE ExpensesOld RENAME TO Expenses")));
        raw.close();
    }
    // Waits until the connection and the query have gone out of scope, as in buildFixture.
    QSqlDatabase::removeDatabase(QStringLiteral("after"));
    // The file still says 38, so this open goes through the same steps from the start, this time
    // with a real Expenses table.
    QVERIFY(db.open(folder));
    QVERIFY(columns(QStringLiteral("Users")).contains(QStringLiteral("deviceNumber")));
    // The expense has lived through the failed upgrade, both renames and the second upgrade.
    QCOMPARE(ExpenseStore(db).getAllExpenses().value(0).name, QStringLiteral("آب"));
}

QTEST_GUILESS_MAIN(DbUpgradeTest)
#include "db_upgrade_test.moc"
