// The purchase, sale and profit report: line values, the page's range, paging and summary, and
// its PDF read back with poppler's tools.
#include "components/animated_glass_message.h"
#include "db/db.h"
#include "models/profit_report.h"
#include "platform/clock.h"
#include "platform/print_service.h"
#include "screens/reports/tax_report.h"
#include "screens/reports/tax_report_pdf.h"
#include "support/invoice_builder.h"
#include "support/printed_pdf.h"
#include "support/test_env.h"
#include "db/sale_invoice_store.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Gives the text of the last card shown in the window, or an empty string when none is up, so a
// missing message fails a comparison instead of reading from an empty list.
QString lastMessage(QWidget* window) {
    const auto cards = AnimatedGlassMessage::shownIn(window);
    return cards.isEmpty() ? QString() : cards.last()->text();
}

}  // namespace

// Each test runs on its own freshly opened database, with a recording print service and a new
// window, all set up in init() and taken down in cleanup(). Tests that need the page get it from
// openPage(); the others call the report's functions directly.
class TaxReportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineValues_data();
    void lineValues();
    void numberTexts();
    void rangePagingAndSummary();
    void badRangeShowsTheMessage();
    void failedExportLeavesTheButtonUsable();
    void pdfOfARange();
    void pdfWithoutInvoicesOrStoreName();
    void pdfStatesWhatThePageSays();

private:
    TaxReport* openPage();

    // Fixed at noon on 7 March 2025 and handed to the page by address, so it has to outlive the
    // page; cleanup() destroys the window while this member is still there.
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(12, 0))};
    // Shared with PrintService, so a test can read the recorded jobs after the page has printed.
    std::shared_ptr<RecordingPrintService> _print;
    std::unique_ptr<QWidget> _window;
};

void TaxReportTest::init() {
    // A failed check in init() makes Qt Test skip the test function, so no test runs without its
    // database.
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("tax_report"))));
    _print = std::make_shared<RecordingPrintService>();
    PrintService::setInstance(_print);
    _window = std::make_unique<QWidget>();
    _window->resize(1100, 800);
}

void TaxReportTest::cleanup() {
    // The window goes first, while the database the page was built on is still open. The recorder
    // is then taken out of PrintService, so that it does not stay installed after the test.
    _window.reset();
    PrintService::setInstance(nullptr);
    DB::instance().close();
}

TaxReport* TaxReportTest::openPage() {
    // The window is passed as the parent, which is why no test deletes the page itself. No range
    // is picked here: a test that wants invoices calls pickRange() and waits for the load to end.
    auto* page = new TaxReport(DB::instance(), _window.get(), &_clock);
    page->resize(_window->size());
    _window->show();
    return page;
}

void TaxReportTest::lineValues_data() {
    // The cells hold values with their decimals, while the two amounts are whole numbers. Both are
    // checked because they can differ for the same line.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cells");  // purchase, sale, count, purchase value, sale value
    QTest::addColumn<qint64>("purchaseAmount");
    QTest::addColumn<qint64>("saleAmount");
    QTest::newRow("count as text")
        << R"({"name":"چای","count":"1.5","productionPrice":1000,"basePrice":1500})"
        << QStringList{"1000", "1500", "1.5", "1500.0", "2250.0"} << 1500LL << 2250LL;
    // 0.5 × 1001 is 500.5: the text keeps the half, the whole amount is 500 and not 501.
    QTest::newRow("half of 1001") << R"({"count":0.5,"productionPrice":0,"basePrice":1001})"
                                  << QStringList{"0", "1001", "0.5", "0.0", "500.5"} << 0LL
                                  << 500LL;
    // A missing productionPrice counts as 0, so the purchase side is 0 while the sale side is
    // still 2 × 700 = 1400.
    QTest::newRow("no purchase price")
        << R"({"count":2,"basePrice":700})" << QStringList{"0", "700", "2.0", "0.0", "1400.0"}
        << 0LL << 1400LL;
    // A count that can't be read as a number becomes 0. The unit prices 5 and 9 stay, but both
    // line values are 0.
    QTest::newRow("count no number") << R"({"count":"abc","productionPrice":5,"basePrice":9})"
                                     << QStringList{"5", "9", "0.0", "0.0", "0.0"} << 0LL << 0LL;
}

void TaxReportTest::lineValues() {
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    QFETCH(qint64, purchaseAmount);
    QFETCH(qint64, saleAmount);
    bool ok = false;
    // readLines() takes a JSON array, so the single line is wrapped in brackets. ok is checked
    // before first(), which must not be called on an empty list.
    const QList<profitreport::Line> lines = profitreport::readLines("[" + line + "]", &ok);
    QVERIFY(ok);
    const profitreport::Line& l = lines.first();
    QCOMPARE((QStringList{QString::number(l.purchasePrice), QString::number(l.salePrice),
                          profitreport::realText(l.count), profitreport::realText(l.purchaseValue),
                          profitreport::realText(l.saleValue)}),
             cells);
    QCOMPARE(l.purchaseAmount, purchaseAmount);
    QCOMPARE(l.saleAmount, saleAmount);
}

void TaxReportTest::numberTexts() {
    QCOMPARE(profitreport::oneDecimal(1.5), QStringLiteral("1.5"));
    QCOMPARE(profitreport::oneDecimal(2), QStringLiteral("2.0"));
    // The stored form has no leading zeros, and neither has the result: 24 March 2024 is day 5 of
    // month 1 of 1403. An empty date stays empty instead of turning into some default day.
    QCOMPARE(profitreport::jalaliSlashText(QStringLiteral("2024-3-24")),
             QStringLiteral("1403/1/5"));
    QVERIFY(profitreport::jalaliSlashText(QString()).isEmpty());
}

void TaxReportTest::rangePagingAndSummary() {
    // 120 invoices are two full steps of 50 and a rest of 20. Half lie on the first day of the
    // range and half on the last, so leaving out either end day would lose 60.
    for (int i = 1; i <= 120; ++i) {
        QVERIFY(
            SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(i)
                        .seq(i)
                        .date(i <= 60 ? "2025-03-01" : "2025-03-03")
                        .lines(
                            R"([{"name":"نان","count":1,"productionPrice":900,"basePrice":1000}])")));
    }
    // One day after the first range, so it must not count there. It is bought at 5000 and sold at
    // 1000, which makes it the loss checked further down.
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(500)
                        .date("2025-03-04")
                        .lines(R"([{"count":1,"productionPrice":5000,"basePrice":1000}])")));
    TaxReport* page = openPage();
    // Nothing is summed until a range is picked, although the database already holds 121 invoices.
    QCOMPARE(page->summary().invoiceCount, 0);
    page->pickRange(QDate(2025, 3, 1), QDate(2025, 3, 3));
    QCOMPARE(page->fromDateText(), QStringLiteral("2025-3-1"));
    // The range is loaded asynchronously; the figures are only read once loading has ended.
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->allInvoices().size(), 120);  // both end days included
    QCOMPARE(page->visibleCount(), 50);
    page->loadMoreInvoices();
    QCOMPARE(page->visibleCount(), 100);
    // The first of these two calls goes from 100 to 120, the second finds nothing left and must
    // not push the count past the end.
    page->loadMoreInvoices();
    page->loadMoreInvoices();
    QCOMPARE(page->visibleCount(), 120);
    QCOMPARE(page->summary().invoiceCount, 120);
    QCOMPARE(page->summary().itemCount, 120.0);
    // 120 × 900 = 108000 bought and 120 × 1000 = 120000 sold, which leaves 12000.
    QCOMPARE(page->summary().purchase, 108000);
    QCOMPARE(page->summary().sale, 120000);
    QCOMPARE(page->summary().profit(), 12000);
    // Looks the table up again on each call, so it reads what is there after the latest range. It
    // gives null when the table or the cell is missing, hence the QVERIFY before each use.
    const auto profitCell = [page] {
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("summaryTable"));
        return table ? table->item(0, TaxReport::kProfitColumn) : nullptr;
    };
    QVERIFY(profitCell());
    QCOMPARE(profitCell()->text(), QStringLiteral("12,000"));
    QCOMPARE(profitCell()->foreground().color(), QColor(0x2E, 0x7D, 0x32));

    // The same day at both ends is a valid range and covers that one day: 1000 − 5000 = −4000.
    page->pickRange(QDate(2025, 3, 4), QDate(2025, 3, 4));
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->summary().invoiceCount, 1);
    QCOMPARE(page->summary().profit(), -4000);  // purchases above sales
    // A loss: its minus kept before the digits in the Persian table, and not drawn green.
    QVERIFY(profitCell());
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Without them the minus could move
    // to the other side of the digits in right-to-left text.
    QCOMPARE(profitCell()->text(), QStringLiteral("\u2066-4,000\u2069"));
    QVERIFY(profitCell()->foreground().color() != QColor(0x2E, 0x7D, 0x32));

    // A range without invoices has to bring the summary back to zero, not leave the loss of the
    // previous range standing.
    page->pickRange(QDate(2025, 3, 5), QDate(2025, 3, 6));
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->summary().invoiceCount, 0);
    QCOMPARE(page->summary().itemCount, 0.0);
}

void TaxReportTest::badRangeShowsTheMessage() {
    TaxReport* page = openPage();
    // A null QDate as the start makes the range invalid. The message is expected as soon as the
    // call returns, and no load may have been started.
    page->pickRange(QDate(), QDate(2025, 3, 1));
    QCOMPARE(lastMessage(_window.get()), QStringLiteral("بازه تاریخی انتخاب شده اشتباه است"));
    QVERIFY(!page->isLoading());
}

void TaxReportTest::failedExportLeavesTheButtonUsable() {
    TaxReport* page = openPage();
    // No range picked yet: no document, a message that asks for the range, and the button back
    // to normal.
    QVERIFY(!page->generatePdf());
    QCOMPARE(lastMessage(_window.get()), QStringLiteral("ابتدا بازه تاریخ گزارش را انتخاب کنید"));
    QVERIFY(!page->isGeneratingPdf());
    QVERIFY(page->pdfButton()->isEnabled());
    QVERIFY(_print->jobs.isEmpty());
}

void TaxReportTest::pdfOfARange() {
    // The document is built straight from an Input, without page or database, so only the layout
    // and its sums are under test.
    taxreportpdf::Input input;
    input.storeName = QStringLiteral("فروشگاه نمونه");
    input.fromField = QStringLiteral("2024-3-24");
    input.toField = QStringLiteral("2024-3-25");
    for (int i = 1; i <= 12; ++i) {
        // Each invoice has a whole count and a half count, so the rows hold a value with a
        // decimal: 0.5 × 2001 = 1000.5.
        input.invoices.append(
            InvoiceBuilder(i)
                .seq(i)
                .date("2024-03-24")
                .lines(
                    R"([{"name":"نوشابه خانواده","count":1,"productionPrice":800,"basePrice":1200},)"
                    R"({"name":"کیک","count":0.5,"productionPrice":1001,"basePrice":2001}])"));
    }
    int pages = 0;
    const PrintDocument document = taxreportpdf::document(input, nullptr, &pages);
    QVERIFY(document.isValid());
    const QByteArray pdf = document.toPdf();
    const QString info = printedpdf::infoOf(pdf);
    // A4 in points: 210 × 297 mm.
    QVERIFY2(info.contains(QStringLiteral("595.28 x 841.89 pts")), qPrintable(info));
    QVERIFY(pages > 1);  // more invoices than one page holds flow on
    // The page count reported through the out parameter must agree with the PDF itself. The \b
    // keeps a count of 1 from matching "Pages: 12".
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))));

    const QString raw = printedpdf::textOf(pdf);
    // Drawn as text and joined by Qt: the text layer holds the joined forms of the store's name
    // (feh initial, reh final), never the isolated forms a letter-by-letter conversion makes.
    QVERIFY2(raw.contains(QString::fromUtf16(u"\uFED3\uFEAE")), qPrintable(raw.left(200)));
    QVERIFY(!raw.contains(QChar(0xFED1)));  // feh isolated
    QVERIFY(!raw.contains(QChar(0xFEE5)));  // noon isolated
    // The rows are compared without spaces: the store name is put in with a space and looked for
    // without one. D1-12 belongs to the last invoice, so finding it shows that the list runs on to
    // its end.
    const QString all = printedpdf::rowsOf(pdf).join(QLatin1Char('\n'));
    for (const QString& expected :
         {QStringLiteral("فروشگاهنمونه"), QStringLiteral("1403/1/5"), QStringLiteral("1403/1/6"),
          QStringLiteral("مجموعکلفاکتورها"), QStringLiteral("نوشابهخانواده"),
          QStringLiteral("1000.5"), QStringLiteral("D1-12")}) {
        QVERIFY2(all.contains(expected), qPrintable(expected + "\n" + all.left(1500)));
    }
    // Grand total: 12 × (1 + 0.5) items, purchase 12 × (800 + 500), sale 12 × (1200 + 1000).
    QVERIFY2(all.contains(QStringLiteral("18.0")) && all.contains(QStringLiteral("15600")) &&
                 all.contains(QStringLiteral("26400")),
             qPrintable(all.right(400)));
}

void TaxReportTest::pdfWithoutInvoicesOrStoreName() {
    taxreportpdf::Input input;
    input.fromField = QStringLiteral("2024-3-24");
    input.toField = QStringLiteral("2024-3-24");
    int pages = 0;
    const PrintDocument document = taxreportpdf::document(input, nullptr, &pages);
    QVERIFY(document.isValid());  // a store without a name still exports
    QCOMPARE(pages, 1);
    const QString all = printedpdf::rowsOf(document.toPdf()).join(QLatin1Char('\n'));
    // With no invoices the document is still one page, and an item total of zero is printed as
    // 0.0.
    QVERIFY2(all.contains(QStringLiteral("0.0")), qPrintable(all));

    // The same empty case through the page: once a range is picked, an export succeeds even if no
    // invoice falls in it, and hands over exactly one job.
    TaxReport* page = openPage();
    page->pickRange(QDate(2024, 3, 24), QDate(2024, 3, 24));
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(page->generatePdf());
    QCOMPARE(_print->jobs.size(), 1);
    QCOMPARE(_print->jobs[0].jobName, QStringLiteral("Document"));
}

// The page and its PDF state the same figures by the same rule: the discounts given away (a
// line's own, the invoice's and the club's), what came in and the profit on it, the items with
// their decimals; each invoice under its number, the range in Jalali days.
void TaxReportTest::pdfStatesWhatThePageSays() {
    StoreMainInvoice espresso =
        InvoiceBuilder(1)
            .device("DV1")
            .seq(1001)
            .date("2025-03-01")
            .lines(
                R"([{"name":"اسپرسو","count":1.25,"productionPrice":2000,"basePrice":4000,"off":10}])");
    // Comes on top of the line's own off of 10, which is a percentage: 1.25 × 4000 = 5000, of
    // which 10% is 500, so 800 is given away in all.
    espresso.off = 300;
    StoreMainInvoice tea =
        InvoiceBuilder(2)
            .device("DV2")
            .seq(7)
            .date("2025-03-02")
            .lines(R"([{"name":"چای","count":2,"productionPrice":500,"basePrice":1500}])");
    // The third kind of discount, on the other invoice, so leaving out any one of the three
    // changes the total. Both discounts are set before the invoices are stored.
    tea.clubOff = 250;
    QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(espresso));
    QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(tea));

    TaxReport* page = openPage();
    page->pickRange(QDate(2025, 3, 1), QDate(2025, 3, 2));
    QTRY_VERIFY(!page->isLoading());
    // Sale 5000 + 3000 at list price; given away 500 + 300 on the first, 250 on the second.
    const profitreport::Summary& summary = page->summary();
    QCOMPARE(summary.itemCount, 3.25);
    // 1.25 × 2000 + 2 × 500 = 3500.
    QCOMPARE(summary.purchase, 3500);
    QCOMPARE(summary.sale, 8000);
    QCOMPARE(summary.discounts, 1050);
    // Net is 8000 − 1050 = 6950, and profit is taken from net, not from the list-price sale: 6950
    // − 3500 = 3450.
    QCOMPARE(summary.net, 6950);
    QCOMPARE(summary.profit(), 3450);
    // The texts of all line edits are gathered, so the check does not depend on which field holds
    // which end of the range. 1 March 2025 is 1403/12/11.
    QStringList fields;
    for (QLineEdit* field : page->findChildren<QLineEdit*>()) {
        fields << field->text();
    }
    QVERIFY2(fields.contains(QStringLiteral("1403/12/11")) &&
                 fields.contains(QStringLiteral("1403/12/12")),
             qPrintable(fields.join(QLatin1Char(' '))));
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        labels << label->text();
    }
    QVERIFY2(labels.contains(QStringLiteral("شماره فاکتور: DV1-1001")),
             qPrintable(labels.join(QLatin1Char('|'))));

    QVERIFY(page->generatePdf());
    QCOMPARE(_print->jobs.size(), 1);
    // Reads the very bytes the page handed to the print service, so page and PDF are compared over
    // the same loaded range.
    const QString all = printedpdf::rowsOf(_print->jobs[0].pdf).join(QLatin1Char('\n'));
    for (const QString& expected :
         {QStringLiteral("1403/12/11"), QStringLiteral("1403/12/12"), QStringLiteral("DV1-1001"),
          QStringLiteral("تخفیفات"), QStringLiteral("خالص"), QStringLiteral("سود"),
          QStringLiteral("3.25"), QStringLiteral("1050"), QStringLiteral("6950"),
          QStringLiteral("3450"),
          // The first invoice's own line: given away 800 of 5000, 4200 came in.
          QStringLiteral("4200")}) {
        QVERIFY2(all.contains(expected), qPrintable(expected + "\n" + all.right(1500)));
    }
    // 3.25 items cut to one decimal could come out as 3.3, which would contradict the page.
    QVERIFY2(!all.contains(QStringLiteral("3.3")), qPrintable(all.right(600)));
}

QTEST_MAIN(TaxReportTest)
#include "tax_report_test.moc"
