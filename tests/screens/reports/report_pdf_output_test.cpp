// The two report PDFs as drawn row by row: the same text and pages as the documents laid out
// whole before (their text read back with pdftotext), the pages counted without drawing, and a
// cancelled painting that leaves no file.
#include "platform/print_service.h"
#include "screens/reports/sale_report_pdf.h"
#include "screens/reports/tax_report_pdf.h"
#include "support/printed_pdf.h"
#include "support/profit_report_fixture.h"
#include "support/test_env.h"
#include "ui/qt_print_service.h"
#include "util/work_progress.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <array>

namespace {

// A small report: a wrapped name, an expense, Latin letters and digits; `extra` rows more carry
// it over pages.
QList<std::array<QString, 5>> saleFixtureRows(int extra) {
    // Columns are date, number, name, amount and status, all ready-made text. The expected text
    // repeats strings such as "2,252" and "1403-1-1" as they stand, so number formatting and date
    // padding belong to whoever fills the rows. The long name of row 502 wraps to three lines in
    // the expected text, where its amount is read back beside the second line.
    QList<std::array<QString, 5>> rows = {
        {"1403-12-16", "500", "بدون نام", "2,252", "پرداخت شده"},
        {"1403-12-15", "D7-9", "حقوق", "4,000", "هزینه"},
        {"1403-12-15", "501", "علی رضایی", "1,234,567", "بدهکار"},
        {"1403-12-14", "502", "فروشگاه بزرگ لوازم خانگی و آشپزخانه محمدی و پسران در تهران",
         "12,000", "پرداخت شده"},
        {"1403-12-14", "503", "09121234567", "0", "پرداخت شده"},
        {"1403-1-1", "504", "Mary Smith", "99", "بدهکار"},
    };
    // Everything is derived from i, so each run builds the same rows and the stored hash stays
    // comparable. Days run from 1 to 28 and start over (i = 28 gives day 1 again), each ninth row
    // from i = 0 has a name long enough to wrap, and each third one is marked as owing. Changing
    // any of these formulas changes the text behind kSaleLargeSha1 and may move the page breaks.
    for (int i = 0; i < extra; ++i) {
        rows.append({QStringLiteral("1403-11-%1").arg(1 + i % 28), QString::number(1000 + i),
                     i % 9 == 0 ? QStringLiteral("مشتری با نام بسیار بلند برای شکستن سطر %1").arg(i)
                                : QStringLiteral("مشتری %1").arg(i),
                     QString::number(i * 1234),
                     i % 3 ? QStringLiteral("پرداخت شده") : QStringLiteral("بدهکار")});
    }
    return rows;
}

// Set by hand to agree with the six fixed rows: 2,252 + 1,234,567 + 12,000 + 0 + 99 = 1,248,918
// over five invoices, and 4,000 for the one expense. The rows added by `extra` do not enter these
// sums, so the long report prints the same totals. The last line of the expected text is derived
// from them: 1,248,918 - 4,000 - 300 = 1,244,618.
salereport::Totals saleFixtureTotals() {
    salereport::Totals totals;
    totals.invoiceCount = 5;
    totals.expenseCount = 1;
    totals.totalSales = 1248918;
    totals.totalExpenses = 4000;
    totals.totalProductionCost = 300;
    return totals;
}

// What the documents laid out whole gave for the same input (pdftotext, its reading order).
const char16_t kSaleSmallText[] =
    u"\u202B\uFB94\uFEB0\u0627\u0631\u0634 \uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631 "
    u"\uFEEB\uFE8E\u202C\n"
    u"\n"
    u"\u202B\uFE91\uFE8E\u0632\u0647 \uFE97\uFE8E\u0631\uFBFE\uFEA6\u202A 1403/12/1 "
    u":\u202C\uFE97\uFE8E \u202A1403/12/17\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE97\uFE8E\u0631\uFBFE\uFEA6\u202C\n"
    u"\n"
    u"\u202B\uFEB7\uFEE4\uFE8E\u0631\u0647\u202C\n"
    u"\n"
    u"\u202B\uFEE7\uFE8E\u0645 \uFEE3\uFEB8\uFE98\uFEAE\u06CC\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFE92\uFEE0\uFECE\u202C\n"
    u"\n"
    u"\u202B\u0648\uFEBF\uFECC\uFBFF\uFE96\u202C\n"
    u"\n"
    u"\u202B\u202A1403-12-16\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A500\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE91\uFEAA\u0648\u0646 \uFEE7\uFE8E\u0645\u202C\n"
    u"\n"
    u"\u202B\u202A2,252\u202C\u202C\n"
    u"\n"
    u"\u202B\uFB58\uFEAE\u062F\u0627\uFEA7\uFE96 \uFEB7\uFEAA\u0647\u202C\n"
    u"\n"
    u"\u202B\u202A1403-12-15\u202C\u202C\n"
    u"\n"
    u"\u202B\u202AD7-9\u202C\u202C\n"
    u"\n"
    u"\u202B\uFEA3\uFED8\uFEEE\u0642\u202C\n"
    u"\n"
    u"\u202B\u202A4,000\u202C\u202C\n"
    u"\n"
    u"\u202B\uFEEB\uFEB0\uFBFE\uFEE8\uFEEA\u202C\n"
    u"\n"
    u"\u202B\u202A1403-12-15\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A501\u202C\u202C\n"
    u"\n"
    u"\u202B\uFECB\uFEE0\uFBFD \u0631\uFEBF\uFE8E\uFBFE\uFBFD\u202C\n"
    u"\n"
    u"\u202B\u202A1,234,567\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE91\uFEAA\uFEEB\uFB91\uFE8E\u0631\u202C\n"
    u"\n"
    u"\u202B\u202A1403-12-14\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A502\u202C\u202C\n"
    u"\n"
    u"\u202B\uFED3\uFEAE\u0648\uFEB7\uFB95\uFE8E\u0647 \uFE91\uFEB0\u0631\u06AF "
    u"\uFEDF\uFEEE\u0627\u0632\u0645 \uFEA7\uFE8E\uFEE7\uFB95\uFBFD\u202C\n"
    u"\u202B\u0648 \u0622\uFEB7\uFB59\uFEB0\uFEA7\uFE8E\uFEE7\uFEEA \uFEE3\uFEA4\uFEE4\uFEAA\u06CC "
    u"\u0648 \uFB58\uFEB4\uFEAE\u0627\u0646 \u202A12,000\u202C\u202C\n"
    u"\n"
    u"\u202B\uFB58\uFEAE\u062F\u0627\uFEA7\uFE96 \uFEB7\uFEAA\u0647\u202C\n"
    u"\n"
    u"\u202B\u062F\u0631 \uFE97\uFEEC\uFEAE\u0627\u0646\u202C\n"
    u"\u202B\u202A1403-12-14\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A503\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A09121234567\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A0\u202C\u202C\n"
    u"\n"
    u"\u202B\uFB58\uFEAE\u062F\u0627\uFEA7\uFE96 \uFEB7\uFEAA\u0647\u202C\n"
    u"\n"
    u"\u202B\u202A1403-1-1\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A504\u202C\u202C\n"
    u"\n"
    u"\u202B\u202AMary Smith\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A99\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE91\uFEAA\uFEEB\uFB91\uFE8E\u0631\u202C\n"
    u"\n"
    u"\u202B\u0627\uFEC3\uFEFC\uFECB\uFE8E\u062A \uFB90\uFEE0\uFBFD\u202A:\u202C\u202C\n"
    u"\u202B\uFE97\uFECC\uFEAA\u0627\u062F \uFB90\uFEDE "
    u"\uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\uFEEB\uFE8E\u202A5 :\u202C\u202C\n"
    u"\u202B\uFE97\uFECC\uFEAA\u0627\u062F \uFB90\uFEDE "
    u"\uFEEB\uFEB0\uFBFE\uFEE8\uFEEA\uFEEB\uFE8E\u202A1 :\u202C\u202C\n"
    u"\u202B\uFE9F\uFEE4\uFECA \uFEE3\uFE92\uFEE0\uFECE "
    u"\uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\uFEEB\uFE8E\u202A 1248918 "
    u":\u202C\uFE97\uFEEE\uFEE3\uFE8E\u0646\u202C\n"
    u"\u202B\uFE9F\uFEE4\uFECA \uFEE3\uFE92\uFEE0\uFECE "
    u"\uFEEB\uFEB0\uFBFE\uFEE8\uFEEA\uFEEB\uFE8E\u202A 4000 "
    u":\u202C\uFE97\uFEEE\uFEE3\uFE8E\u0646\u202C\n"
    u"\u202B\uFEEB\uFEB0\uFBFE\uFEE8\uFEEA \uFE97\uFEEE\uFEDF\uFBFF\uFEAA \uFB90\uFE8E\uFEFB\u202A "
    u"300 :\u202C\uFE97\uFEEE\uFEE3\uFE8E\u0646\u202C\n"
    u"\u202B\uFEB3\uFEEE\u062F \uFEA7\uFE8E\uFEDF\uFEBA\u202A 1244618 "
    u":\u202C\uFE97\uFEEE\uFEE3\uFE8E\u0646\u202C\n"
    u"\n"
    u"\f";
// Hash of the text above, so the two must be changed together: the test compares the literal first
// and then this value.
const char kSaleSmallSha1[] = "cda513d9033b8e6cd65495f6b9c7b9b625d13762";
// For the long report only the page count and a hash of the text are kept. A mismatch tells that
// something changed but not where; the small report is the one that shows a readable difference.
constexpr int kSaleLargePages = 7;
const char kSaleLargeSha1[] = "bde816167d30cc2990984f8f8b9feab7b35ea2cd";
const char16_t kTaxSmallText[] =
    u"\u202B\uFED3\uFEAE\u0648\uFEB7\uFB95\uFE8E\u0647 \uFEE7\uFEE4\uFEEE\uFEE7\uFEEA\u202C\n"
    u"\u202B\u202A1403/12/11\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A1403/12/17\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE97\uFE8E\u0631\uFBFE\uFEA6 \uFE9B\uFE92\uFE96\u202A1403/12/12 :\u202C\u202C\n"
    u"\u202B\uFEE7\uFE8E\u0645 \uFEE3\uFEA4\uFEBC\uFEEE\u0644\u202C\n"
    u"\u202B\uFEE7\uFEEE\uFEB7\uFE8E\uFE91\uFEEA \uFEA7\uFE8E\uFEE7\uFEEE\u0627\u062F\u0647\u202C\n"
    u"\u202B\uFB90\uFBFF\uFB8F \uFEB7\uFB91\uFEFC\uFE97\uFBFD \uFE91\uFE8E \u0631\u0648\uFB90\uFEB6 \u0648\u202C\n"
    u"\u202B\uFEE3\uFED0\uFEB0 \uFED3\uFEE8\uFEAA\u0642 \u0648 \uFE91\uFE8E\u062F\u0627\u0645 \u0632\uFEE3\uFBFF\uFEE8\uFBFD\u202C\n"
    u"\n"
    u"\u202B\uFEB7\uFEE4\uFE8E\u0631\u0647 \uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\u202A1 :\u202C\u202C\n"
    u"\u202B\uFED7\uFBFF\uFEE4\uFE96\u202C\n"
    u"\n"
    u"\u202B\uFED7\uFBFF\uFEE4\uFE96\u202C\n"
    u"\n"
    u"\u202B\uFEA7\uFEAE\uFBFE\uFEAA)\u062A(\u202C\n"
    u"\n"
    u"\u202B\uFED3\uFEAE\u0648\u0634)\u062A(\u202C\n"
    u"\n"
    u"\u202B\uFE97\uFECC\uFEAA\u0627\u062F\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFEA0\uFEE4\uFEEE\u0639 \uFEA7\uFEAE\uFBFE\uFEAA\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFEA0\uFEE4\uFEEE\u0639 \uFED3\uFEAE\u0648\u0634\u202C\n"
    u"\n"
    u"\u202B)\u062A(\u202C\n"
    u"\n"
    u"\u202B)\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A800\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A1200\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A1.0\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A800.0\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A1200.0\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A1001\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A2001\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A0.5\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A500.5\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A1000.5\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE9F\uFEE4\uFECA \uFB90\uFEDE \uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\u202A :\u202C\uFE97\uFECC\uFEAA\u0627\u062F\u202A - 1.5 :\u202C\uFEA7\uFEAE\uFBFE\uFEAA\u202A - 1300 :\u202C\uFED3\uFEAE\u0648\u0634\u202A - 2200 :\u202C\uFE97\uFEA8\uFED4\uFBFF\uFED2\u202A - 0 :\u202C\uFEA7\uFE8E\uFEDF\uFEBA\u202A2200 :\u202C\u202C\n"
    u"\u202B\uFE97\uFE8E\u0631\uFBFE\uFEA6 \uFE9B\uFE92\uFE96\u202A1403/12/13 :\u202C\u202C\n"
    u"\u202B\uFEE7\uFE8E\u0645 \uFEE3\uFEA4\uFEBC\uFEEE\u0644\u202C\n"
    u"\u202B\uFB7C\uFE8E\u06CC\u202C\n"
    u"\n"
    u"\u202B\uFEB7\uFEE4\uFE8E\u0631\u0647 \uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\u202A2 :\u202C\u202C\n"
    u"\u202B\uFED7\uFBFF\uFEE4\uFE96\u202C\n"
    u"\n"
    u"\u202B\uFED7\uFBFF\uFEE4\uFE96\u202C\n"
    u"\n"
    u"\u202B\uFEA7\uFEAE\uFBFE\uFEAA)\u062A(\u202C\n"
    u"\n"
    u"\u202B\uFED3\uFEAE\u0648\u0634)\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A100\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A150\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE97\uFECC\uFEAA\u0627\u062F\u202C\n"
    u"\u202B\u202A0.0\u202C\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFEA0\uFEE4\uFEEE\u0639 \uFEA7\uFEAE\uFBFE\uFEAA\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFEA0\uFEE4\uFEEE\u0639 \uFED3\uFEAE\u0648\u0634\u202C\n"
    u"\n"
    u"\u202B)\u062A(\u202C\n"
    u"\n"
    u"\u202B)\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A0.0\u202C\u202C\n"
    u"\n"
    u"\u202B\u202A0.0\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE9F\uFEE4\uFECA \uFB90\uFEDE \uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\u202A :\u202C\uFE97\uFECC\uFEAA\u0627\u062F\u202A - 0.0 :\u202C\uFEA7\uFEAE\uFBFE\uFEAA\u202A - 0 :\u202C\uFED3\uFEAE\u0648\u0634\u202A - 0 :\u202C\uFE97\uFEA8\uFED4\uFBFF\uFED2\u202A - 0 :\u202C\uFEA7\uFE8E\uFEDF\uFEBA\u202A0 :\u202C\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFEA0\uFEE4\uFEEE\u0639 \uFB90\uFEDE \uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\uFEEB\uFE8E\u202C\n"
    u"\u202B\uFE97\uFECC\uFEAA\u0627\u062F \uFED3\uFE8E\uFB90\uFE98\uFEEE\u0631\uFEEB\uFE8E\u202C\n"
    u"\n"
    u"\u202B\u202A2\u202C\u202C\n"
    u"\n"
    u"\u202B\uFE97\uFECC\uFEAA\u0627\u062F \uFB90\uFEDE \u0627\uFED7\uFEFC\u0645\u202C\n"
    u"\n"
    u"\u202B\u202A1.5\u202C\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFEA0\uFEE4\uFEEE\u0639 \uFEA7\uFEAE\uFBFE\uFEAA )\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A1300\u202C\u202C\n"
    u"\n"
    u"\u202B\uFEE3\uFEA0\uFEE4\uFEEE\u0639 \uFED3\uFEAE\u0648\u0634 )\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A2200\u202C\u202C\n"
    u"\n"
    u"\u202B\uFB90\uFEDE \uFE97\uFEA8\uFED4\uFBFF\uFED4\uFE8E\u062A )\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A0\u202C\u202C\n"
    u"\n"
    u"\u202B\uFED3\uFEAE\u0648\u0634 \uFEA7\uFE8E\uFEDF\uFEBA )\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A2200\u202C\u202C\n"
    u"\n"
    u"\u202B\uFEB3\uFEEE\u062F )\u062A(\u202C\n"
    u"\n"
    u"\u202B\u202A900\u202C\u202C\n"
    u"\n"
    u"\u000C";
const char kTaxSmallSha1[] = "846a71eb9c8fb621905a6aeb072f0b7fbfda6f88";
// Page breaks depend on row heights, so a change of font, margin or wrapping can alter this count
// even when the words stay the same.
constexpr int kTaxLargePages = 12;
const char kTaxLargeSha1[] = "5cb5ff9bd85ac09bb799bdcf0ecd57a24e354fd1";

// Hashes the UTF-8 bytes of the extracted text, not the PDF, whose bytes may differ between runs,
// for instance through a creation date. toHex() gives lowercase digits, so the stored constants
// have to be lowercase too.
QString sha1Of(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The period is only printed in the heading and does not select rows: the row dated 1403-1-1 lies
// outside 1403/12/1 to 1403/12/17 and still stands in the expected text. The input is shared
// because document() takes it as a shared pointer, while the test goes on to use it for
// pageCount().
std::shared_ptr<salereportpdf::Input> saleInput(int extra) {
    auto input = std::make_shared<salereportpdf::Input>();
    input->fromText = QStringLiteral("1403/12/1");
    input->toText = QStringLiteral("1403/12/17");
    input->lines = saleFixtureRows(extra);
    input->totals = saleFixtureTotals();
    return input;
}

taxreportpdf::Input taxInput(int count) {
    return profitReportFixture(count, [](int i) {
        // Odd i gives two order lines, one with a fractional count and one with a name that wraps;
        // even i gives a single line whose count is the text "x", which must come out as 0.0 and
        // add nothing to the sums. Mixing both kinds makes the invoice blocks differ in height,
        // which matters once they are spread over pages.
        return i % 2
                   ? QStringLiteral(
                         R"([{"name":"نوشابه خانواده","count":1,"productionPrice":800,"basePrice":1200},{"name":"کیک شکلاتی با روکش و مغز فندق و بادام زمینی","count":0.5,"productionPrice":1001,"basePrice":2001}])")
                   : QStringLiteral(
                         R"([{"name":"چای","count":"x","productionPrice":100,"basePrice":150}])");
    });
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to get the rows
// for the test of the same name. Both reading tests follow one path: build the input, paint it to
// PDF bytes, then check the page count, the count obtained from the report code and the extracted
// text. The last test goes through the print service instead, since it is about files.
class ReportPdfOutputTest : public QObject {
    Q_OBJECT
private slots:
    void salesReportReadsAsBefore_data();
    void salesReportReadsAsBefore();
    void profitReportReadsAsBefore_data();
    void profitReportReadsAsBefore();
    void cancelledPaintingLeavesNoFile();
};

// The column names and types must match the QFETCH lines of the test, and each row streams its
// values in column order.
void ReportPdfOutputTest::salesReportReadsAsBefore_data() {
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("textSha1");
    QTest::newRow("six rows, one wrapped") << 0 << 1 << QString(kSaleSmallSha1);
    // 6 fixed rows + 130 generated ones = 136.
    QTest::newRow("136 rows over pages") << 130 << kSaleLargePages << QString(kSaleLargeSha1);
}

void ReportPdfOutputTest::salesReportReadsAsBefore() {
    QFETCH(int, extra);
    QFETCH(int, pages);
    QFETCH(QString, textSha1);
    const auto input = saleInput(extra);
    // Painting to bytes in memory leaves the print service out, so a failure points to the drawing
    // or to the text extraction.
    const QByteArray pdf = salereportpdf::document(input).toPdf();
    QCOMPARE(printedpdf::pageCount(pdf), pages);
    // The count made from the input alone must agree with the pages really painted. If the
    // measuring and the drawing ever broke rows differently, the two would drift apart, most
    // likely in the long report.
    QCOMPARE(salereportpdf::pageCount(*input), pages);
    const QString text = printedpdf::textOf(pdf);
    // Only the short report has its full text stored. Comparing it before the hash makes a failure
    // show the differing text rather than two unlike digests.
    if (extra == 0) {
        QCOMPARE(text, QString::fromUtf16(kSaleSmallText));
    }
    QCOMPARE(sha1Of(text), textSha1);
}

// The number of invoices takes the place of `extra`; the other two columns mean the same as in the
// sales test.
void ReportPdfOutputTest::profitReportReadsAsBefore_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("textSha1");
    QTest::newRow("two invoices") << 2 << 1 << QString(kTaxSmallSha1);
    QTest::newRow("forty invoices over pages") << 40 << kTaxLargePages << QString(kTaxLargeSha1);
}

void ReportPdfOutputTest::profitReportReadsAsBefore() {
    QFETCH(int, count);
    QFETCH(int, pages);
    QFETCH(QString, textSha1);
    // Starts at 0, which neither data row expects, so a count that was never written fails the
    // comparison below.
    int counted = 0;
    // This report hands its page count back through the pointer, whereas the sales report has a
    // separate function for it.
    const PrintDocument document = taxreportpdf::document(taxInput(count), nullptr, &counted);
    const QByteArray pdf = document.toPdf();
    QCOMPARE(printedpdf::pageCount(pdf), pages);
    QCOMPARE(counted, pages);
    const QString text = printedpdf::textOf(pdf);
    // Tied to the "two invoices" row: with another count there, the literal would no longer be
    // compared and only the hash would remain.
    if (count == 2) {
        QCOMPARE(text, QString::fromUtf16(kTaxSmallText));
    }
    QCOMPARE(sha1Of(text), textSha1);
}

void ReportPdfOutputTest::cancelledPaintingLeavesNoFile() {
    // Cancelled before its rows are drawn: the painting stops part way and nothing is written.
    auto progress = std::make_shared<WorkProgress>();
    // Cancelling before the document is even built makes the outcome independent of timing: no
    // thread and no race decide how far the painting gets.
    progress->cancel();
    const PrintDocument sales = salereportpdf::document(saleInput(130), progress);
    // A cancelled progress must not make the document itself invalid. Otherwise savePdf() could
    // refuse it outright and the checks below would say nothing about a painting that stops.
    QVERIFY(sales.isValid());
    const QString dir = testenv::freshDir(QStringLiteral("report_pdf_cancel"));
    QtPrintService printing;
    // The caller has to learn of the cancellation from the return value, and the next check makes
    // sure that no partly written file stays behind.
    QVERIFY(!printing.savePdf(sales, dir + QStringLiteral("/sales.pdf")));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/sales.pdf")));
    // Also requires that a total was set: with both figures at zero, 0 < 0 would fail.
    QVERIFY(progress->done() < progress->total());

    auto taxProgress = std::make_shared<WorkProgress>();
    taxProgress->cancel();
    const PrintDocument profit =
        taxreportpdf::document(taxInput(40), nullptr, nullptr, taxProgress);
    // Uses the same service object as the cancelled sales report, so one abandoned painting must
    // not stand in for the result of the next.
    QVERIFY(!printing.savePdf(profit, dir + QStringLiteral("/profit.pdf")));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/profit.pdf")));

    // Not cancelled, the same document is written whole.
    const PrintDocument whole =
        salereportpdf::document(saleInput(130), std::make_shared<WorkProgress>());
    // The counterpart to the refusals above: same rows, same folder and same service, with only
    // the cancellation gone. Without it, a savePdf() that failed for every document would pass
    // this test.
    QVERIFY(printing.savePdf(whole, dir + QStringLiteral("/whole.pdf")));
    QVERIFY(QFile::exists(dir + QStringLiteral("/whole.pdf")));
}

// Painting text needs fonts and so a GUI application object, which QTEST_MAIN sets up when the GUI
// module is linked; the guiless variant would not do. The moc include below is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ReportPdfOutputTest)
#include "report_pdf_output_test.moc"
