// A report row's invoices read with only the columns the row shows must be, in those fields,
// exactly the invoices read whole, whatever odd values the file holds.
#include "db/db.h"
#include "db/sale_report_reads.h"
#include "models/sale_report_figures.h"
#include "support/test_env.h"

#include <QtTest>

class SaleReportRowReadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsMatchTheWholeRecords();
    void orderAndMissingIds();
};

void SaleReportRowReadsTest::initTestCase() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sale_report_row_reads"))));
    // id, phone, date, hasDebt, allOrders, finalPrice, off, clubOff: fair values, then values of
    // the wrong type, numbers as text, reals where whole numbers belong, and text that is no
    // number.
    const QList<QVariantList> rows = {
        {1, "09120000001", "2025-03-05", 0, R"([{"count":1,"price":100}])", 100, 0, 0},
        {2, QByteArray("\x01\x02", 2), 20250305, "yes", 5, "1,000", "0x10", QVariant(true)},
        {3, "", "abc", "1", R"([{)", "9000.5", "12.7", "250"},
        {4, 9121234567LL, "2025-03-05T08:00", "true", "", "abc", 12.9, -5},
        {5, "0912 000", "2025-3-5", 2, R"([{"count":"2","price":"1500","off":10}])", 1e3, "x", 0.5},
        {6, "علی", "2025-02-31", "false", "[]", -1, 500, "7.5"},
        {7, "09120000007", "2025-03-05 10:00", 1, R"({"count":2,"price":100})", "", "", ""},
    };
    for (const QVariantList& row : rows) {
        QVERIFY(DB::instance().exec(
            QStringLiteral("INSERT INTO StoreMainInvoices (id, phone, date, hasDebt, allOrders, "
                           "finalPrice, off, clubOff, seqId, paymentItems, time, debt, "
                           "remindPrice, deviceCode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, "
                           "'[{\"a\":1}]', '10:00', 3, 4, 'D1')"),
            row));
    }
}

void SaleReportRowReadsTest::rowsMatchTheWholeRecords() {
    const QList<qint64> ids = {1, 2, 3, 4, 5, 6, 7};
    bool ok = false;
    const QList<StoreMainInvoice> rows =
        salereportreads::invoiceRowsByIds(DB::instance().database(), ids, &ok);
    QVERIFY(ok);
    const QList<StoreMainInvoice> whole =
        salereportreads::invoicesByIds(DB::instance().database(), ids);
    QCOMPARE(rows.size(), ids.size());
    QCOMPARE(whole.size(), ids.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QByteArray what = QByteArray::number(ids[i]);
        const StoreMainInvoice& row = rows[i];
        const StoreMainInvoice& full = whole[i];
        QVERIFY2(row.id == full.id, what.constData());
        QVERIFY2(row.phone == full.phone, what.constData());
        QVERIFY2(row.date == full.date, what.constData());
        QVERIFY2(row.hasDebt == full.hasDebt, what.constData());
        QVERIFY2(row.allOrders == full.allOrders, what.constData());
        QVERIFY2(row.finalPrice == full.finalPrice, what.constData());
        QVERIFY2(row.off == full.off, what.constData());
        QVERIFY2(row.clubOff == full.clubOff, what.constData());
        QVERIFY2(salereport::invoiceNetPrice(row) == salereport::invoiceNetPrice(full),
                 what.constData());
    }
}

void SaleReportRowReadsTest::orderAndMissingIds() {
    bool ok = false;
    // In the order asked, an id the file lacks left out.
    const QList<StoreMainInvoice> rows =
        salereportreads::invoiceRowsByIds(DB::instance().database(), {6, 99, 1, 4}, &ok);
    QVERIFY(ok);
    QList<qint64> got;
    for (const StoreMainInvoice& row : rows) {
        got << row.id;
    }
    QCOMPARE(got, (QList<qint64>{6, 1, 4}));
    ok = false;
    QVERIFY(salereportreads::invoiceRowsByIds(DB::instance().database(), {}, &ok).isEmpty());
    QVERIFY(ok);
}

QTEST_MAIN(SaleReportRowReadsTest)
#include "sale_report_row_reads_test.moc"
