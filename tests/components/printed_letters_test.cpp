/*
 * Prints lines of text to a PDF, reads them back with the pdftotext program and compares them by
 * position with what was printed. printedLines makes the whole trip, and both sides pass through
 * searchable before they are compared. Every data row is printed in regular and in bold, and
 * pdftotext must be installed for the test to pass.
 */
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "components/pdf_canvas.h"
#include "platform/print_service.h"
#include "support/persian_letters.h"
#include "support/printed_pdf.h"
#include "support/test_env.h"
#include "util/money_text.h"

// A customer searches or copies a printed invoice: every letter drawn in the PDF must come back
// as text, whatever shape the font gives it beside its neighbours.
namespace {

using persianletters::searchable;
using persianletters::wordsAround;

using printedpdf::run;

// The lines the PDF's text layer gives back, one per printed line, in letters of their own.
QStringList printedLines(const QStringList& lines, bool bold) {
    constexpr double kLineHeight = 16.0;
    constexpr int kLinesPerPage = 45;
    // Rounds up: 45 lines give 89 / 45 = 1 page, 46 give 90 / 45 = 2.
    const int pages = int((lines.size() + kLinesPerPage - 1) / kLinesPerPage);
    PrintDocument document;
    document.paint = [&](QPagedPaintDevice& device) {
        return pdfcanvas::paintPages(device, pages, [&](pdfcanvas::Canvas& canvas, int page) {
            const QFont font = pdfcanvas::fontOf(10, bold);
            for (int row = 0; row < kLinesPerPage; ++row) {
                const int index = page * kLinesPerPage + row;
                if (index >= lines.size()) {
                    break;
                }
                canvas.text(QRectF(0, row * kLineHeight, 400, kLineHeight), lines[index], font,
                            Qt::black, Qt::AlignRight);
            }
        });
    };
    static int count = 0;
    // The counter gives each call a directory name of its own, as one data row prints twice,
    // regular then bold.
    const QString path = testenv::freshDir(QStringLiteral("printed_letters_%1").arg(++count)) +
                         QStringLiteral("/letters.pdf");
    QFile file(path);
    // Writing nothing counts as failure too. The caller then gets an empty list and compares every
    // line with an empty string.
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toPdf()) <= 0) {
        return {};
    }
    // Closing flushes what QFile still buffers, so pdftotext reads the whole file.
    file.close();
    // With -layout the text keeps its printed rows, and "-" sends it to standard output instead of
    // a file.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    QStringList printed;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Blank rows in the output are dropped so that positions match the input. A line given to
        // printedLines must therefore not become empty in searchable, or all lines after it would
        // be compared one place off.
        if (!searchable(line).isEmpty()) {
            printed << searchable(line);
        }
    }
    return printed;
}

}  // namespace

class PrintedLettersTest : public QObject {
    Q_OBJECT
private slots:
    void everyLetterKeepsItsText_data() {
        QTest::addColumn<QStringList>("lines");
        for (const QChar letter : persianletters::all()) {
            QTest::newRow(qPrintable(QString(letter))) << wordsAround(QString(letter));
        }
        QTest::newRow("digits") << QStringList{
            QStringLiteral("۰۱۲۳۴۵۶۷۸۹"), QStringLiteral("0123456789"),
            moneytext::signedAmount(-1485000) + QStringLiteral(" تومان"), moneytext::toman(1200),
            QStringLiteral("۱۴۰۵/۰۹/۲۴")};
        QTest::newRow("words") << QStringList{QStringLiteral("پرداخت در کارتخوان"),
                                              QStringLiteral("قابل پرداخت"),
                                              QStringLiteral("تخفیف"),
                                              QStringLiteral("پیتزا مخصوص"),
                                              QStringLiteral("نیمه‌پز"),
                                              QStringLiteral("لا"),
                                              QStringLiteral("سلام")};
    }
    void everyLetterKeepsItsText() {
        QFETCH(QStringList, lines);
        for (const bool bold : {false, true}) {
            const QStringList printed = printedLines(lines, bold);
            QStringList lost;
            for (int i = 0; i < lines.size(); ++i) {
                const QString expected = searchable(lines[i]);
                // Lines are matched by position alone: if the third of seven disappears, the
                // fourth is compared with it, and the last with an empty string.
                const QString got = i < printed.size() ? printed[i] : QString();
                if (got != expected) {
                    lost << QStringLiteral("%1 → %2").arg(expected, got);
                }
            }
            // The message names the weight and shows at most the first 12 lost lines.
            QVERIFY2(lost.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2")
                                    .arg(bold ? "bold" : "regular")
                                    .arg(lost.mid(0, 12).join(QStringLiteral("، ")))));
        }
    }
};

QTEST_MAIN(PrintedLettersTest)
#include "printed_letters_test.moc"
