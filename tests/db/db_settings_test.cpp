#include "db/db.h"
#include "support/test_env.h"

#include <QtTest>

// The Settings row: defaults, flags, printers and the invoice text.
class DbSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-settings")))); }
    void cleanup() { DB::instance().close(); }

    void defaultRowHoldsTheDefaults();
    void defaultRowIsMadeOnlyOnce();
    void missingRowReadsAsNoValue();
    void flagReadsTrueOnlyForOne_data();
    void flagReadsTrueOnlyForOne();
    void everyFlagWritesItsOwnColumn();
    void printersAndPaperSize();
    void invoiceTextMakesBareRow();
    void firstRunFollowsLowestRow();
};

void DbSettingsTest::defaultRowHoldsTheDefaults() {
    DB& db = DB::instance();
    QVERIFY(db.insertDefaultSettings(12, QStringLiteral("06:30")));
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
    QVERIFY(row);
    QCOMPARE(row->value("id").toInt(), 1);
    QCOMPARE(row->value("currentTurn").toInt(), 12);
    QCOMPARE(row->value("turnResetTime").toString(), QStringLiteral("06:30"));
    QCOMPARE(row->value("lastTurnResetDate").toString(), QString());
    QCOMPARE(row->value("activePastPrice").toInt(), 1);
    QCOMPARE(db.getPastPrice(), std::optional<bool>(true));
    QCOMPARE(db.getSendNotification(), std::optional<bool>(true));
    QCOMPARE(db.getDecreaseCount(), std::optional<bool>(false));
    QCOMPARE(db.viewInitProducts(), std::optional<bool>(false));
    QCOMPARE(db.getViewPersonnel(), std::optional<bool>(false));
    QCOMPARE(db.getAddMainOrder(), std::optional<bool>(true));
    QCOMPARE(db.getFirstRunOfFirstRecord(), true);
    QCOMPARE(db.getPrinterPaperSize(), QStringLiteral("80mm"));
    QCOMPARE(db.getDefaultInvoiceText(), std::optional<QString>(QString()));
}

void DbSettingsTest::defaultRowIsMadeOnlyOnce() {
    DB& db = DB::instance();
    QVERIFY(db.insertDefaultSettings());
    QCOMPARE(db.updateViewPersonnel(true), WriteResult::Written);
    QVERIFY(db.setCurrentTurn(40));
    QVERIFY(db.insertDefaultSettings(3, QStringLiteral("09:00")));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 1);
    QCOMPARE(db.getViewPersonnel(), std::optional<bool>(true));
    QCOMPARE(db.getCurrentTurn(), 40);
    QCOMPARE(db.getTurnResetTime(), QStringLiteral("00:00"));
}

void DbSettingsTest::missingRowReadsAsNoValue() {
    DB& db = DB::instance();
    QCOMPARE(db.getViewReports(), std::nullopt);
    QCOMPARE(db.getSendSMS(), std::nullopt);
    QCOMPARE(db.updateViewReport(false), WriteResult::NothingToChange);
    QCOMPARE(db.updateFirstPrinterName(QStringLiteral("POS-80")), WriteResult::NothingToChange);
    QCOMPARE(db.updateFirstRun(0), WriteResult::NothingToChange);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 0);
    QCOMPARE(db.getViewReports(), std::nullopt);
    QCOMPARE(db.getPrinterName(), QString());
    QCOMPARE(db.getSecondPrinterName(), QString());
    QCOMPARE(db.getPrinterPaperSize(), QStringLiteral("80mm"));
    QCOMPARE(db.getDefaultInvoiceText(), std::nullopt);
    QCOMPARE(db.getFirstRunOfFirstRecord(), false);
}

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
    QVERIFY(db.insertDefaultSettings());
    QVERIFY(db.exec(QStringLiteral("UPDATE Settings SET viewExpense = ? WHERE id = 1"), {stored}));
    QCOMPARE(db.getViewExpense(), std::optional<bool>(expected));
}

void DbSettingsTest::everyFlagWritesItsOwnColumn() {
    DB& db = DB::instance();
    QVERIFY(db.insertDefaultSettings());
    struct Flag {
        const char* column;
        WriteResult (DB::*write)(bool);
        std::optional<bool> (DB::*read)();
    };
    const Flag flags[] = {
        {"sendNotification", &DB::updateSendNotification, &DB::getSendNotification},
        {"sendSMS", &DB::updateSendSMS, &DB::getSendSMS},
        {"printFactor", &DB::updatePrintFactor, &DB::getPrintFactor},
        {"viewReports", &DB::updateViewReport, &DB::getViewReports},
        {"addProduct", &DB::updateAddProduct, &DB::getAddProduct},
        {"editProduct", &DB::updateEditProduct, &DB::getEditProduct},
        {"viewExpense", &DB::updateViewExpense, &DB::getViewExpense},
        {"updateInvoice", &DB::updateUpdateInvoice, &DB::getUpdateInvoice},
        {"addPurchaseOrder", &DB::updateAddPurchaseOrder, &DB::getAddPurchaseOrder},
        {"onlineApp", &DB::updateOnlineApp, &DB::getOnlineApp},
        {"addMainOrder", &DB::updateAddMainOrder, &DB::getAddMainOrder},
        {"decreaseCount", &DB::updateDecreaseCount, &DB::getDecreaseCount},
        {"viewInitProducts", &DB::updateViewInitProduct, &DB::viewInitProducts},
        {"activePastPrice", &DB::updatePastPrice, &DB::getPastPrice},
        {"viewPersonnel", &DB::updateViewPersonnel, &DB::getViewPersonnel},
    };
    for (const Flag& flag : flags) {
        const QVariantMap before = *db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
        const bool wanted = !((db.*flag.read)().value());
        QVERIFY2((db.*flag.write)(wanted) == WriteResult::Written, flag.column);
        QCOMPARE((db.*flag.read)(), std::optional<bool>(wanted));
        QVariantMap after = *db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
        QCOMPARE(after.value(QLatin1String(flag.column)).toInt(), wanted ? 1 : 0);
        // No other column moved.
        after.insert(QLatin1String(flag.column), before.value(QLatin1String(flag.column)));
        QCOMPARE(after, before);
    }
}

void DbSettingsTest::printersAndPaperSize() {
    DB& db = DB::instance();
    QVERIFY(db.insertDefaultSettings());
    QCOMPARE(db.updateFirstPrinterName(QStringLiteral("XP-80C")), WriteResult::Written);
    QCOMPARE(db.updateSecondPrinterName(QStringLiteral("آشپزخانه")), WriteResult::Written);
    QCOMPARE(db.updatePrinterPaperSize(QStringLiteral("A5")), WriteResult::Written);
    QCOMPARE(db.getPrinterName(), QStringLiteral("XP-80C"));
    QCOMPARE(db.getSecondPrinterName(), QStringLiteral("آشپزخانه"));
    QCOMPARE(db.getPrinterPaperSize(), QStringLiteral("A5"));
    QCOMPARE(db.updatePrinterPaperSize(QString()), WriteResult::Written);
    QCOMPARE(db.updateSecondPrinterName(QString()), WriteResult::Written);
    QCOMPARE(db.getPrinterPaperSize(), QStringLiteral("80mm"));
    QCOMPARE(db.getSecondPrinterName(), QString());
}

void DbSettingsTest::invoiceTextMakesBareRow() {
    DB& db = DB::instance();
    QVERIFY(db.updateDefaultInvoiceText(QStringLiteral("از خرید شما سپاسگزاریم")));
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
    QVERIFY(row);
    QCOMPARE(row->value("id").toInt(), 1);
    QCOMPARE(row->value("activePastPrice").toInt(), 0);
    QCOMPARE(db.getDefaultInvoiceText(),
             std::optional<QString>(QStringLiteral("از خرید شما سپاسگزاریم")));
    QVERIFY(db.insertDefaultSettings(5));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 1);
    QCOMPARE(db.getPastPrice(), std::optional<bool>(false));
    QVERIFY(db.updateDefaultInvoiceText(QStringLiteral("متن تازه")));
    QCOMPARE(db.getDefaultInvoiceText(), std::optional<QString>(QStringLiteral("متن تازه")));
}

void DbSettingsTest::firstRunFollowsLowestRow() {
    DB& db = DB::instance();
    QVERIFY(db.insertDefaultSettings());
    QCOMPARE(db.updateFirstRun(0), WriteResult::Written);
    QCOMPARE(db.getFirstRunOfFirstRecord(), false);
    QCOMPARE(db.updateFirstRun(1), WriteResult::Written);
    QCOMPARE(db.getFirstRunOfFirstRecord(), true);
}

QTEST_GUILESS_MAIN(DbSettingsTest)
#include "db_settings_test.moc"
