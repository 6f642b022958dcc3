// The sales report PDF's table lines read on a worker's connection: customer names asked per
// phone in batches (no customer or an empty name gives the phone, two customers of one phone
// give the first), expenses, amounts and dates as printed, rows in the order of the keys, and a
// cancelled read that gives nothing.
#include "db/db.h"
#include "screens/reports/sale_report_pdf.h"
#include "support/invoice_builder.h"
#include "support/test_env.h"
#include "util/work_progress.h"
#include "db/customer_store.h"
#include "db/expense_store.h"
#include "db/sale_invoice_store.h"

#include <QtTest>

namespace {

// In the Persian calendar this is 1403-12-17, a date none of the expected lines carries, so a line
// that fell back to today would show up as a mismatch.
const QDate kToday(2025, 3, 7);

// The helper returns void because QVERIFY leaves the enclosing function with a bare return.
void addCustomer(qint64 id, const QString& phone, const QString& name) {
    StoreUser user;
    user.id = id;
    user.phone = phone;
    user.name = name;
    QVERIFY(CustomerStore(DB::instance()).insertStoreUser(user));
}

// Reads the lines over a separate connection to the open store's file, so DB::instance() must be
// open first. An empty result has two causes that callers can't tell apart: the connection did not
// open, or readLines itself gave nothing, as it does when cancelled.
std::optional<QList<salereportpdf::Line>> readOnWorker(const QList<salereport::RowKey>& keys,
                                                       WorkProgress* progress = nullptr) {
    std::optional<QList<salereportpdf::Line>> lines;
    const bool opened =
        DB::withWorkerConnection(DB::instance().filePath(), [&](QSqlDatabase& connection) {
            lines = salereportpdf::readLines(connection, keys, kToday, progress);
        });
    return opened ? lines : std::nullopt;
}

}  // namespace

class SaleReportLinesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row, not just each test function, so every
    // row reads a newly built store.
    void init();
    void cleanup() { DB::instance().close(); }

    void linesAsPrinted_data();
    void linesAsPrinted();
    void cancelledReadGivesNothing();
};

void SaleReportLinesTest::init() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sale_report_lines"))));
    addCustomer(1, QStringLiteral("09120000001"), QStringLiteral("مریم"));
    // This customer exists but has no name, which is a different case from invoice 13, whose phone
    // belongs to no customer.
    addCustomer(2, QStringLiteral("09120000002"), QString());
    // Customers 3 and 4 share a phone; invoice 14 must print the name of customer 3.
    addCustomer(3, QStringLiteral("09120000003"), QStringLiteral("اولی"));
    addCustomer(4, QStringLiteral("09120000003"), QStringLiteral("دومی"));
    const QString line = QStringLiteral(R"([{"count":1,"basePrice":1234567}])");
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(InvoiceBuilder(10).date("2025-03-06").lines(line)));
    // The debt changes only the status column: the printed amount is still the full 1,234,567.
    QVERIFY(
        SaleInvoiceStore(DB::instance())
            .insertStoreMainInvoice(
                InvoiceBuilder(11).date("2025-03-05").phone("09120000001").lines(line).debt(5)));
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(12).date("2025-03-05").phone("09120000002").lines(line)));
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(13).date("2025-03-05").phone("09129999999").lines(line)));
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(14).date("2025-03-05").phone("09120000003").lines(line)));
    // The slashes and missing zeros make this date unreadable to the report. It prints as
    // 1403-10-12, which is 2025-01-01, neither the day written here nor kToday.
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(15).date("2025/3/5").phone("09120000001").lines(line)));
    // The id equals that of invoice 12 on purpose or not, but the effect is that only the key's
    // expense flag separates the two records. The device is printed before the number, as D7-12.
    QVERIFY(ExpenseStore(DB::instance()).insertExpense({12, "حقوق", "2025-03-04", "4000", "D7"}));
    // With no device the number prints bare, as 13, and 2500000.5 prints as 2,500,000, not rounded
    // up.
    QVERIFY(
        ExpenseStore(DB::instance()).insertExpense({13, "اجاره", "2025-03-04", "2500000.5", ""}));
}

// The expected cells are, in order, date, number, customer or expense title, amount and status.
void SaleReportLinesTest::linesAsPrinted_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("expense");
    QTest::addColumn<QStringList>("line");
    const QString paid = QStringLiteral("پرداخت شده");
    QTest::newRow("no phone") << qint64(10) << false
                              << QStringList{"1403-12-16", "10", "بدون نام", "1,234,567", paid};
    QTest::newRow("named customer, in debt")
        << qint64(11) << false
        << QStringList{"1403-12-15", "11", "مریم", "1,234,567", QStringLiteral("بدهکار")};
    QTest::newRow("customer without a name")
        << qint64(12) << false << QStringList{"1403-12-15", "12", "09120000002", "1,234,567", paid};
    QTest::newRow("phone of no customer")
        << qint64(13) << false << QStringList{"1403-12-15", "13", "09129999999", "1,234,567", paid};
    QTest::newRow("two customers of one phone")
        << qint64(14) << false << QStringList{"1403-12-15", "14", "اولی", "1,234,567", paid};
    QTest::newRow("unreadable date")
        << qint64(15) << false << QStringList{"1403-10-12", "15", "مریم", "1,234,567", paid};
    QTest::newRow("expense of a device")
        << qint64(12) << true
        << QStringList{"1403-12-14", "D7-12", "حقوق", "4,000", QStringLiteral("هزینه")};
    QTest::newRow("expense with a fraction")
        << qint64(13) << true
        << QStringList{"1403-12-14", "13", "اجاره", "2,500,000", QStringLiteral("هزینه")};
}

void SaleReportLinesTest::linesAsPrinted() {
    QFETCH(qint64, id);
    QFETCH(bool, expense);
    QFETCH(QStringList, line);
    // Every row of the store in one read, the row under test in the middle: lines come in the
    // order of the keys, a key without a record gives none.
    QList<salereport::RowKey> keys;
    for (qint64 other = 10; other <= 15; ++other) {
        // An invoice under test is left out here because it is inserted below; for an expense all
        // six invoices stay, including the one with the same id.
        if (expense || other != id) {
            keys.append({other, false, 0});
        }
    }
    // For invoice 11 the keys become 10, 12, 13, 11, 14, 15, so lines sorted by id would put
    // another invoice at index 3.
    keys.insert(3, {id, expense, 0});
    keys.append({999, false, 0});
    const std::optional<QList<salereportpdf::Line>> lines = readOnWorker(keys);
    QVERIFY(lines.has_value());
    // Only key 999 has no record. An invoice row asks 7 keys and gets 6 lines; an expense row asks
    // 8 and gets 7. As 999 comes last, index 3 below is not shifted.
    QCOMPARE(lines->size(), keys.size() - 1);
    const salereportpdf::Line& got = (*lines)[3];
    QCOMPARE(QStringList(got.begin(), got.end()), line);
}

void SaleReportLinesTest::cancelledReadGivesNothing() {
    QList<salereport::RowKey> keys;
    for (qint64 id = 10; id <= 15; ++id) {
        keys.append({id, false, 0});
    }
    WorkProgress progress;
    // Cancelling before the read starts makes the outcome independent of timing.
    progress.cancel();
    QVERIFY(!readOnWorker(keys, &progress).has_value());
    WorkProgress counted;
    // The same keys read without cancelling give all six lines, which shows that the empty result
    // above came from the cancel and not from a connection that failed to open.
    QCOMPARE(readOnWorker(keys, &counted)->size(), 6);
    // Progress advances once per key here, ending at 6.
    QCOMPARE(counted.done(), 6);
}

QTEST_MAIN(SaleReportLinesTest)
#include "sale_report_lines_test.moc"
