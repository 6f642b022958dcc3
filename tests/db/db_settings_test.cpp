/*
 * Exercises the Settings row through SettingsStore and QueueNumberStore against a real database,
 * opened before each test and closed after it. The DB singleton is the shared state: most checks
 * build a new store for each call, so a written value has to come back through the database and
 * not from a store object. A test begins with no Settings row, and those that need one call
 * insertDefaultSettings() first. Some checks read raw columns with SQL as well, which catches a
 * getter and setter that agree with each other but use the wrong column.
 */
#include "db/db.h"
#include "support/test_env.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"

#include <QtTest>

// The Settings row: defaults, flags, printers and the invoice text.
class DbSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before each data row, so the five
    // rows of flagReadsTrueOnlyForOne() each get their own open. If the open fails, the test body
    // is not run.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-settings")))); }
    // Runs after a failed test too, so the next init() does not find the singleton still open.
    void cleanup() { DB::instance().close(); }

    void defaultRowHoldsTheDefaults();
    void defaultRowIsMadeOnlyOnce();
    void missingRowReadsAsNoValue();
    void flagReadsTrueOnlyForOne_data();
    void flagReadsTrueOnlyForOne();
    void everyFlagWritesItsOwnColumn();
    void printersAndPaperSize();
    void invoiceTextMakesBareRow();
    void invoiceTextReadsTheRowItWrites();
    void firstRunFollowsLowestRow();
};

// The two arguments land in currentTurn and turnResetTime; the other values come from the insert
// itself. The raw columns are checked first, then the same row through the getters.
void DbSettingsTest::defaultRowHoldsTheDefaults() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings(12, QStringLiteral("06:30")));
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
    QVERIFY(row);
    QCOMPARE(row->value("id").toInt(), 1);
    QCOMPARE(row->value("currentTurn").toInt(), 12);
    QCOMPARE(row->value("turnResetTime").toString(), QStringLiteral("06:30"));
    // Passes for NULL as well as for empty text, since both turn into an equal QString.
    QCOMPARE(row->value("lastTurnResetDate").toString(), QString());
    QCOMPARE(row->value("activePastPrice").toInt(), 1);
    QCOMPARE(SettingsStore(db).getPastPrice(), std::optional<bool>(true));
    QCOMPARE(SettingsStore(db).getSendNotification(), std::optional<bool>(true));
    QCOMPARE(SettingsStore(db).getDecreaseCount(), std::optional<bool>(false));
    QCOMPARE(SettingsStore(db).viewInitProducts(), std::optional<bool>(false));
    QCOMPARE(SettingsStore(db).getViewPersonnel(), std::optional<bool>(false));
    QCOMPARE(SettingsStore(db).getAddMainOrder(), std::optional<bool>(true));
    // Compared with a plain bool: this getter has no separate answer for a missing row, which
    // reads as false.
    QCOMPARE(SettingsStore(db).getFirstRunOfFirstRecord(), true);
    QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("80mm"));
    // An optional holding empty text means the row exists with no text set; std::nullopt would
    // mean there is no row.
    QCOMPARE(SettingsStore(db).getDefaultInvoiceText(), std::optional<QString>(QString()));
}

// A second insertDefaultSettings() succeeds but leaves the existing row alone. The turn stays 40
// and not 3, and the reset time stays 00:00 from the first call and not 09:00.
void DbSettingsTest::defaultRowIsMadeOnlyOnce() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    // Move two values away from their defaults, so that a second insert that overwrote the row
    // would show.
    QCOMPARE(SettingsStore(db).updateViewPersonnel(true), WriteResult::Written);
    QVERIFY(QueueNumberStore(db).setCurrentTurn(40));
    QVERIFY(SettingsStore(db).insertDefaultSettings(3, QStringLiteral("09:00")));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 1);
    QCOMPARE(SettingsStore(db).getViewPersonnel(), std::optional<bool>(true));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 40);
    QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("00:00"));
}

void DbSettingsTest::missingRowReadsAsNoValue() {
    DB& db = DB::instance();
    QCOMPARE(SettingsStore(db).getViewReports(), std::nullopt);
    QCOMPARE(SettingsStore(db).getSendSMS(), std::nullopt);
    // NothingToChange here means no row was matched. The count below confirms that these updates
    // do not create one, unlike updateDefaultInvoiceText().
    QCOMPARE(SettingsStore(db).updateViewReport(false), WriteResult::NothingToChange);
    QCOMPARE(SettingsStore(db).updateFirstPrinterName(QStringLiteral("POS-80")),
             WriteResult::NothingToChange);
    QCOMPARE(SettingsStore(db).updateFirstRun(0), WriteResult::NothingToChange);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 0);
    QCOMPARE(SettingsStore(db).getViewReports(), std::nullopt);
    QCOMPARE(SettingsStore(db).getPrinterName(), QString());
    QCOMPARE(SettingsStore(db).getSecondPrinterName(), QString());
    // The paper size falls back to 80mm with no row, while the printer names above fall back to
    // empty text.
    QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("80mm"));
    QCOMPARE(SettingsStore(db).getDefaultInvoiceText(), std::nullopt);
    QCOMPARE(SettingsStore(db).getFirstRunOfFirstRecord(), false);
}

// Only a stored 1 may read as true. A plain QVariant::toBool() would also give true for 2, "yes"
// and 1.5, so those rows fail if the getter is simplified that way.
void DbSettingsTest::flagReadsTrueOnlyForOne_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("one") << QVariant(1) << true;
    QTest::newRow("zero") << QVariant(0) << false;
    QTest::newRow("two") << QVariant(2) << false;
    QTest::newRow("text") << QVariant(QStringLiteral("yes")) << false;
    QTest::newRow("real") << QVariant(1.5) << false;
}

void DbSettingsTest::flagReadsTrueOnlyForOne() {
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    // Written with SQL because the setter takes a bool and could not store 2, "yes" or 1.5.
    QVERIFY(db.exec(QStringLiteral("UPDATE Settings SET viewExpense = ? WHERE id = 1"), {stored}));
    QCOMPARE(SettingsStore(db).getViewExpense(), std::optional<bool>(expected));
}

// Flips each flag in turn and compares the whole row before and after. sendNotification, for
// example, starts true, so false is written, its column must hold 0 and the rest of the row must
// be unchanged. A new flag needs an entry in the table below to be covered.
void DbSettingsTest::everyFlagWritesItsOwnColumn() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    struct Flag {
        const char* column;
        // Member pointers tie each setter and getter to a column, needed because the names do not
        // always match: updateViewReport() goes with viewReports.
        WriteResult (SettingsStore::*write)(bool);
        std::optional<bool> (SettingsStore::*read)();
    };
    const Flag flags[] = {
        {"sendNotification", &SettingsStore::updateSendNotification,
         &SettingsStore::getSendNotification},
        {"sendSMS", &SettingsStore::updateSendSMS, &SettingsStore::getSendSMS},
        {"printFactor", &SettingsStore::updatePrintFactor, &SettingsStore::getPrintFactor},
        {"viewReports", &SettingsStore::updateViewReport, &SettingsStore::getViewReports},
        {"addProduct", &SettingsStore::updateAddProduct, &SettingsStore::getAddProduct},
        {"editProduct", &SettingsStore::updateEditProduct, &SettingsStore::getEditProduct},
        {"viewExpense", &SettingsStore::updateViewExpense, &SettingsStore::getViewExpense},
        {"updateInvoice", &SettingsStore::updateUpdateInvoice, &SettingsStore::getUpdateInvoice},
        {"addPurchaseOrder", &SettingsStore::updateAddPurchaseOrder,
         &SettingsStore::getAddPurchaseOrder},
        {"onlineApp", &SettingsStore::updateOnlineApp, &SettingsStore::getOnlineApp},
        {"addMainOrder", &SettingsStore::updateAddMainOrder, &SettingsStore::getAddMainOrder},
        {"decreaseCount", &SettingsStore::updateDecreaseCount, &SettingsStore::getDecreaseCount},
        {"viewInitProducts", &SettingsStore::updateViewInitProduct,
         &SettingsStore::viewInitProducts},
        {"activePastPrice", &SettingsStore::updatePastPrice, &SettingsStore::getPastPrice},
        {"viewPersonnel", &SettingsStore::updateViewPersonnel, &SettingsStore::getViewPersonnel},
    };
    SettingsStore settings(db);
    for (const Flag& flag : flags) {
        // Taken again on each pass, because flags flipped earlier stay flipped. The unchecked
        // dereference relies on the default row inserted above.
        const QVariantMap before = *db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
        // Writing the opposite of the current value guarantees a visible change whatever the
        // default is.
        const bool wanted = !((settings.*flag.read)().value());
        // The column name is the failure message, as a loop has no data row name to tell which
        // flag failed.
        QVERIFY2((settings.*flag.write)(wanted) == WriteResult::Written, flag.column);
        QCOMPARE((settings.*flag.read)(), std::optional<bool>(wanted));
        QVariantMap after = *db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
        QCOMPARE(after.value(QLatin1String(flag.column)).toInt(), wanted ? 1 : 0);
        // No other column moved.
        after.insert(QLatin1String(flag.column), before.value(QLatin1String(flag.column)));
        QCOMPARE(after, before);
    }
}

// Names are written and read back, then cleared. A cleared paper size reads as 80mm, a cleared
// second printer as empty text.
void DbSettingsTest::printersAndPaperSize() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    QCOMPARE(SettingsStore(db).updateFirstPrinterName(QStringLiteral("XP-80C")),
             WriteResult::Written);
    QCOMPARE(SettingsStore(db).updateSecondPrinterName(QStringLiteral("آشپزخانه")),
             WriteResult::Written);
    QCOMPARE(SettingsStore(db).updatePrinterPaperSize(QStringLiteral("A5")), WriteResult::Written);
    QCOMPARE(SettingsStore(db).getPrinterName(), QStringLiteral("XP-80C"));
    QCOMPARE(SettingsStore(db).getSecondPrinterName(), QStringLiteral("آشپزخانه"));
    QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("A5"));
    // Clearing counts as a write on an existing row, so the result is Written and not
    // NothingToChange.
    QCOMPARE(SettingsStore(db).updatePrinterPaperSize(QString()), WriteResult::Written);
    QCOMPARE(SettingsStore(db).updateSecondPrinterName(QString()), WriteResult::Written);
    QCOMPARE(SettingsStore(db).getPrinterPaperSize(), QStringLiteral("80mm"));
    QCOMPARE(SettingsStore(db).getSecondPrinterName(), QString());
}

// Saving the invoice text with no row creates row 1 without the usual defaults: activePastPrice
// reads 0 here, against 1 after insertDefaultSettings().
void DbSettingsTest::invoiceTextMakesBareRow() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).updateDefaultInvoiceText(QStringLiteral("از خرید شما سپاسگزاریم")));
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
    QVERIFY(row);
    QCOMPARE(row->value("id").toInt(), 1);
    QCOMPARE(row->value("activePastPrice").toInt(), 0);
    QCOMPARE(SettingsStore(db).getDefaultInvoiceText(),
             std::optional<QString>(QStringLiteral("از خرید شما سپاسگزاریم")));
    // The bare row already counts as the Settings row, so this call neither adds a second one nor
    // fills in the defaults; past price stays false.
    QVERIFY(SettingsStore(db).insertDefaultSettings(5));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 1);
    QCOMPARE(SettingsStore(db).getPastPrice(), std::optional<bool>(false));
    QVERIFY(SettingsStore(db).updateDefaultInvoiceText(QStringLiteral("متن تازه")));
    QCOMPARE(SettingsStore(db).getDefaultInvoiceText(),
             std::optional<QString>(QStringLiteral("متن تازه")));
}

// A Settings row that is not id 1 (a table once emptied and refilled): the saved closing text
// is read back from the row the save wrote, blanks and all.
void DbSettingsTest::invoiceTextReadsTheRowItWrites() {
    DB& db = DB::instance();
    // With 7 as the sole id, a save or read tied to id 1 would miss this row.
    QVERIFY(
        db.exec(QStringLiteral("INSERT INTO Settings (id, defaultInvoiceText) VALUES (7, 'x')")));
    QVERIFY(SettingsStore(db).updateDefaultInvoiceText(QStringLiteral("  با سپاس  ")));
    // Reads row 7 directly, so the save is proved on its own before the getter is tried.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT defaultInvoiceText FROM Settings WHERE id = 7"))
                 .toString(),
             QStringLiteral("  با سپاس  "));
    QCOMPARE(SettingsStore(db).getDefaultInvoiceText(),
             std::optional<QString>(QStringLiteral("  با سپاس  ")));
}

void DbSettingsTest::firstRunFollowsLowestRow() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    // The default row starts with the flag true, so 0 goes first to make a real change; 1 then
    // turns it back.
    QCOMPARE(SettingsStore(db).updateFirstRun(0), WriteResult::Written);
    QCOMPARE(SettingsStore(db).getFirstRunOfFirstRecord(), false);
    QCOMPARE(SettingsStore(db).updateFirstRun(1), WriteResult::Written);
    QCOMPARE(SettingsStore(db).getFirstRunOfFirstRecord(), true);
}

// Runs without a GUI application. The moc include below is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(DbSettingsTest)
#include "db_settings_test.moc"
