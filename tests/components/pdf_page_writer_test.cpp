// The reports' own PDF writer: what it draws reads back as the texts drawn, every letter in every
// joining position, digits and Latin runs; its file renders as A4 pages; and the reports written
// by it hold the pages and words of the same reports painted through Qt's writer.
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>

#include "components/pdf_canvas.h"
#include "components/pdf_page_writer.h"
#include "screens/reports/sale_report_pdf.h"
#include "screens/reports/tax_report_pdf.h"
#include "support/persian_letters.h"
#include "support/printed_pdf.h"
#include "support/profit_report_fixture.h"
#include "support/test_env.h"
#include "theme/app_fonts.h"
#include "util/money_text.h"
#include "util/work_progress.h"

namespace {

using persianletters::searchable;
using persianletters::wordsAround;

QString saved(const QByteArray& pdf, const QString& name) {
    static int count = 0;
    const QString path = testenv::freshDir(QStringLiteral("pdf_page_writer_%1").arg(++count)) +
                         QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        return {};
    }
    return path;
}

constexpr double kLineHeight = 16.0;
constexpr int kLinesPerPage = 45;

// The lines written one under another, 45 to an A4 page, at the right edge of a 400 pt area.
QByteArray written(const QStringList& lines, bool bold) {
    PdfPageWriter writer(QSizeF(595.28, 841.89), QPointF(57, 56.89));
    const QFont font = pdfcanvas::fontOf(10, bold);
    for (int i = 0; i < lines.size(); ++i) {
        if (i % kLinesPerPage == 0) {
            writer.newPage();
        }
        writer.text(QRectF(0, (i % kLinesPerPage) * kLineHeight, 400, kLineHeight), lines[i], font,
                    Qt::black, Qt::AlignRight);
    }
    return writer.finish(QStringLiteral("نمونه"));
}

// The file's page contents, unpacked: the pages' streams come first, before the faces'.
QList<QByteArray> pageContents(const QByteArray& pdf) {
    static const QRegularExpression streamStart(
        QStringLiteral("/Length (\\d+)[^>]*/FlateDecode >>\nstream\n"));
    const qsizetype pages = pdf.count("/Type /Page /Parent");
    QList<QByteArray> contents;
    for (auto match = streamStart.globalMatch(QString::fromLatin1(pdf));
         match.hasNext() && contents.size() < pages;) {
        const auto found = match.next();
        QByteArray packed("\x00\x01\x00\x00", 4);  // a first guess of the unpacked size
        packed.append(pdf.mid(found.capturedEnd(), found.captured(1).toLongLong()));
        contents << qUncompress(packed);
    }
    return contents;
}

// `text` with its ASCII digits replaced by others from `lowest` to `lowest` + 4, the same for the
// same `seed`.
QString otherDigits(const QString& text, quint32 seed, int lowest) {
    QRandomGenerator random(seed);
    QString other = text;
    for (QChar& c : other) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            c = QChar(u'0' + lowest + random.bounded(5));
        }
    }
    return other;
}

// The glyphs a file gives widths for, with their widths ("12 [540]").
QSet<QByteArray> glyphWidths(const QByteArray& pdf) {
    static const QRegularExpression entry(QStringLiteral("(\\d+ \\[\\d+\\])"));
    QSet<QByteArray> widths;
    const qsizetype start = pdf.indexOf("/W [");
    const QString list = QString::fromLatin1(pdf.mid(start, pdf.indexOf("] >>", start) - start));
    for (auto match = entry.globalMatch(list); match.hasNext();) {
        widths.insert(match.next().captured(1).toLatin1());
    }
    return widths;
}

QStringList sortedWords(const QString& text) {
    QStringList words;
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (!searchable(word).isEmpty()) {
            words << searchable(word);
        }
    }
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

class PdfPageWriterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(AppFonts::load()); }

    void textsReadBackAsDrawn_data() {
        QTest::addColumn<QStringList>("lines");
        // Where a line mixes directions a reader orders the signs around its digits its own way
        // (it did so for Qt's writer too): its characters are compared, not their order.
        QTest::addColumn<bool>("inOrder");
        for (const QChar letter : persianletters::all()) {
            QTest::newRow(qPrintable(QString(letter))) << wordsAround(QString(letter)) << true;
        }
        QTest::newRow("digits") << QStringList{QStringLiteral("۰۱۲۳۴۵۶۷۸۹"),
                                               QStringLiteral("0123456789"),
                                               moneytext::signedAmount(-1485000) +
                                                   QStringLiteral(" تومان"),
                                               moneytext::toman(1200),
                                               QStringLiteral("۱۴۰۵/۰۹/۲۴"),
                                               QStringLiteral("1,234,567")}
                                << true;
        QTest::newRow("latin") << QStringList{QStringLiteral("Mary Smith"), QStringLiteral("D7-9"),
                                              QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                                              QStringLiteral("abcdefghijklmnopqrstuvwxyz")}
                               << true;
        QTest::newRow("mixed")
            << QStringList{QStringLiteral("بازه تاریخ: 1403/12/1 تا 1403/12/17"),
                           QStringLiteral("تعداد کل فاکتورها: 5"),
                           QStringLiteral("جمع کل فاکتور: تعداد: 1.5 - خرید: 1300 - فروش: 2200"),
                           QStringLiteral("قیمت خرید(ت)"),
                           QStringLiteral("کافه Blue"),
                           QStringLiteral("نیمه‌پز"),
                           QStringLiteral("لا"),
                           QStringLiteral("پرداخت شده")}
            << false;
    }
    void textsReadBackAsDrawn() {
        QFETCH(QStringList, lines);
        QFETCH(bool, inOrder);
        const auto same = [inOrder](QString expected, QString got) {
            if (!inOrder) {
                std::sort(expected.begin(), expected.end());
                std::sort(got.begin(), got.end());
            }
            return expected == got;
        };
        for (const bool bold : {false, true}) {
            const QString path = saved(written(lines, bold), QStringLiteral("lines.pdf"));
            QVERIFY(!path.isEmpty());
            const QString text = printedpdf::run(QStringLiteral("pdftotext"),
                                                 {QStringLiteral("-layout"), path, "-"});
            QStringList printed;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                if (!searchable(line).isEmpty()) {
                    printed << searchable(line);
                }
            }
            QStringList lost;
            for (int i = 0; i < lines.size(); ++i) {
                const QString expected = searchable(lines[i]);
                const QString got = i < printed.size() ? printed[i] : QString();
                if (!same(expected, got)) {
                    lost << QStringLiteral("%1 → %2").arg(expected, got);
                }
            }
            QVERIFY2(lost.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2")
                                    .arg(bold ? "bold" : "regular")
                                    .arg(lost.mid(0, 12).join(QStringLiteral("، ")))));
        }
    }

    void rendersAsA4Pages() {
        QStringList lines;
        for (int i = 0; i < 100; ++i) {
            lines << QStringLiteral("سطر شماره %1 با مبلغ %2").arg(i).arg(i * 1250);
        }
        const QByteArray pdf = written(lines, false);
        // Each object where the cross-reference table says it starts.
        const qsizetype table = pdf.lastIndexOf("\nxref\n0 ") + 1;
        QVERIFY(table > 0);
        const QList<QByteArray> entries = pdf.mid(table).split('\n');
        const int objects = entries.value(1).split(' ').value(1).toInt();
        QVERIFY(objects > 1);
        for (int object = 1; object < objects; ++object) {
            const qsizetype offset = entries.value(2 + object).left(10).toLongLong();
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj\n"),
                     qPrintable(QStringLiteral("object %1 at %2").arg(object).arg(offset)));
        }
        QCOMPARE(printedpdf::pageCount(pdf), 3);
        QVERIFY2(printedpdf::infoOf(pdf).contains(QStringLiteral("595.28 x 841.89 pts")),
                 qPrintable(printedpdf::infoOf(pdf)));

        const QString path = saved(pdf, QStringLiteral("pages.pdf"));
        const QString prefix = path + QStringLiteral(".page");
        printedpdf::run(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                         QStringLiteral("-f"), QStringLiteral("3"), path, prefix});
        QImage page(prefix + QStringLiteral("-3.png"));
        QVERIFY2(!page.isNull(), "pdftoppm rendered no page");
        QVERIFY2(qAbs(page.width() - 595.28) < 1 && qAbs(page.height() - 841.89) < 1,
                 qPrintable(QStringLiteral("%1×%2").arg(page.width()).arg(page.height())));
        // Ink where the last ten lines are, at the right end of the 400 pt area; none below.
        int inkAbove = 0;
        int inkBelow = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 128) {
                    (y < 57 + 10 * kLineHeight + 2 ? inkAbove : inkBelow) += 1;
                }
            }
        }
        QVERIFY(inkAbove > 200);
        QCOMPARE(inkBelow, 0);
    }

    // The reports written by the own writer: the pages and words the painted ones have.
    void reportsHoldTheSamePagesAndWords() {
        auto sales = std::make_shared<salereportpdf::Input>();
        sales->fromText = QStringLiteral("1403/12/1");
        sales->toText = QStringLiteral("1403/12/17");
        for (int i = 0; i < 120; ++i) {
            sales->lines.append(
                {QStringLiteral("1403-11-%1").arg(1 + i % 28), QString::number(1000 + i),
                 i % 9 == 0 ? QStringLiteral("مشتری با نام بسیار بلند برای شکستن سطر %1").arg(i)
                            : QStringLiteral("مشتری %1").arg(i),
                 moneytext::groupDigits(i * 1234),
                 i % 3 ? QStringLiteral("پرداخت شده") : QStringLiteral("بدهکار")});
        }
        const QByteArray paintedSales = salereportpdf::document(sales, nullptr, false).toPdf();
        const QByteArray ownSales = salereportpdf::document(sales, nullptr, true).toPdf();
        QCOMPARE(printedpdf::pageCount(ownSales), printedpdf::pageCount(paintedSales));
        QCOMPARE(sortedWords(printedpdf::textOf(ownSales)),
                 sortedWords(printedpdf::textOf(paintedSales)));

        taxreportpdf::Input profit;
        profit.storeName = QStringLiteral("فروشگاه نمونه");
        profit.fromField = QStringLiteral("2025-3-1");
        profit.toField = QStringLiteral("2025-3-7");
        for (int i = 1; i <= 30; ++i) {
            StoreMainInvoice invoice;
            invoice.id = i;
            invoice.seqId = i;
            invoice.date = QStringLiteral("2025-03-0%1").arg(1 + i % 7);
            invoice.allOrders = QStringLiteral(
                R"([{"name":"نوشابه خانواده","count":1,"productionPrice":800,"basePrice":1200},{"name":"کیک شکلاتی با روکش و مغز فندق و بادام زمینی","count":0.5,"productionPrice":1001,"basePrice":2001}])");
            profit.invoices.append(invoice);
        }
        const QByteArray paintedProfit =
            taxreportpdf::document(profit, nullptr, nullptr, nullptr, false).toPdf();
        const QByteArray ownProfit =
            taxreportpdf::document(profit, nullptr, nullptr, nullptr, true).toPdf();
        QVERIFY(printedpdf::pageCount(ownProfit) > 1);
        QCOMPARE(printedpdf::pageCount(ownProfit), printedpdf::pageCount(paintedProfit));
        QCOMPARE(sortedWords(printedpdf::textOf(ownProfit)),
                 sortedWords(printedpdf::textOf(paintedProfit)));
    }

    // A reader gathers lines into paragraphs and orders them from where the glyphs stand, the
    // order they come in and the faces' ascent and descent: the own writer's reports read back
    // line for line as the painted ones, wrapped cells, stacked totals and "(ت)" headers too.
    void reportsReadBackInThePaintedOrder_data() {
        QTest::addColumn<bool>("sales");
        QTest::addColumn<int>("rows");
        QTest::newRow("sales, a name wrapped over three lines") << true << 1;
        QTest::newRow("sales over pages") << true << 60;
        QTest::newRow("profit, one invoice") << false << 1;
        QTest::newRow("profit over pages") << false << 12;
    }
    void reportsReadBackInThePaintedOrder() {
        QFETCH(bool, sales);
        QFETCH(int, rows);
        QByteArray painted;
        QByteArray own;
        if (sales) {
            auto input = std::make_shared<salereportpdf::Input>();
            input->fromText = QStringLiteral("1403/12/1");
            input->toText = QStringLiteral("1403/12/17");
            input->totals.invoiceCount = rows;
            input->totals.totalSales = 1248918;
            input->totals.totalExpenses = 4000;
            input->totals.totalProductionCost = 300;
            for (int i = 0; i < rows; ++i) {
                input->lines.append(
                    {QStringLiteral("1403-12-%1").arg(1 + i % 28), QString::number(500 + i),
                     i % 4 == 0 ? QStringLiteral(
                                      "فروشگاه بزرگ لوازم خانگی و آشپزخانه محمدی و پسران در تهران")
                                : QStringLiteral("Mary Smith %1").arg(i),
                     moneytext::groupDigits(12000 + i), QStringLiteral("پرداخت شده")});
            }
            input->lines.append({QStringLiteral("1403-12-14"), QStringLiteral("D7-9"),
                                 QStringLiteral("حقوق"), QStringLiteral("4,000"),
                                 QStringLiteral("هزینه")});
            painted = salereportpdf::document(input, nullptr, false).toPdf();
            own = salereportpdf::document(input, nullptr, true).toPdf();
        } else {
            const taxreportpdf::Input input = profitReportFixture(rows, [](int) {
                return QStringLiteral(
                    R"([{"name":"چای","count":2,"productionPrice":100,"basePrice":150},{"name":"کیک شکلاتی با روکش و مغز فندق و بادام زمینی","count":0.5,"productionPrice":1001,"basePrice":2001}])");
            });
            painted = taxreportpdf::document(input, nullptr, nullptr, nullptr, false).toPdf();
            own = taxreportpdf::document(input, nullptr, nullptr, nullptr, true).toPdf();
        }
        QVERIFY(!own.isEmpty());
        const QStringList ownLines = printedpdf::textOf(own).split(QLatin1Char('\n'));
        const QStringList paintedLines = printedpdf::textOf(painted).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::max(ownLines.size(), paintedLines.size()); ++i) {
            QCOMPARE(ownLines.value(i), paintedLines.value(i));
        }
    }

    // Every packed stream is a whole zlib stream of the length its dictionary gives, a blank
    // page's too (it was once written with no bytes at all, which a strict reader refuses).
    void streamsAreWholeEvenOnABlankPage_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qsizetype>("leastBytes");
        QTest::newRow("no page drawn on") << QStringList() << qsizetype(0);
        QTest::newRow("a blank page before a written one")
            << (QStringList(kLinesPerPage, QString()) << QStringLiteral("سلام 123"))
            << qsizetype(0);
        QTest::newRow("a page of text")
            << QStringList(10, QStringLiteral("شیر 45493")) << qsizetype(0);
        // Past the file's first buffer, so what was written is carried into a larger one.
        QStringList many;
        for (int i = 0; i < kLinesPerPage * 2600; ++i) {
            many << QStringLiteral("شیر %1").arg(i);
        }
        QTest::newRow("a file larger than its first buffer") << many << qsizetype((2 << 20) + 1);
    }
    void streamsAreWholeEvenOnABlankPage() {
        QFETCH(QStringList, lines);
        QFETCH(qsizetype, leastBytes);
        const QByteArray pdf = written(lines, false);
        QVERIFY2(pdf.size() >= leastBytes, qPrintable(QString::number(pdf.size())));
        static const QRegularExpression streamStart(
            QStringLiteral("/Length (\\d+)[^>]*/FlateDecode >>\nstream\n"));
        int streams = 0;
        for (auto match = streamStart.globalMatch(QString::fromLatin1(pdf)); match.hasNext();) {
            const auto found = match.next();
            const qsizetype length = found.captured(1).toLongLong();
            const QByteArray stream = pdf.mid(found.capturedEnd(), length);
            QVERIFY2(pdf.mid(found.capturedEnd() + length, 10) == "\nendstream",
                     qPrintable(found.captured(0)));
            // A zlib header (deflate, its check bits right) and at least an end block and the
            // check sum after it.
            QVERIFY2(stream.size() >= 8 && (stream[0] & 0x0F) == 8 &&
                         ((quint8(stream[0]) << 8) | quint8(stream[1])) % 31 == 0,
                     qPrintable(found.captured(0)));
            ++streams;
        }
        // The pages, and once text is drawn the face's file and its character map.
        QVERIFY(streams >= (lines.isEmpty() ? 1 : 3));
        QCOMPARE(printedpdf::pageCount(pdf),
                 std::max(1, int((lines.size() + kLinesPerPage - 1) / kLinesPerPage)));
    }

    // Texts that differ only in their digits are drawn from one shaping of their kind once it
    // is met often: each must still be drawn, glyph for glyph and place for place, as when it
    // is the only text of its kind in the file.
    void textsOfOneKindDrawnAsAlone_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("invoice number") << QStringLiteral("شماره فاکتور: 991831");
        QTest::newRow("invoice totals")
            << QStringLiteral("جمع کل فاکتور: تعداد: 4.0 - خرید: 598500 - فروش: 855000");
        QTest::newRow("product name") << QStringLiteral("کیک 31865");
        QTest::newRow("date") << QStringLiteral("تاریخ ثبت: 1403/11/20");
        QTest::newRow("digits alone") << QStringLiteral("0123456789");
        QTest::newRow("digits first") << QStringLiteral("12 عدد");
        QTest::newRow("latin around digits") << QStringLiteral("D7-9 Blue 42");
        QTest::newRow("persian digits beside") << QStringLiteral("۱۲ عدد و 45 قلم");
        QTest::newRow("brackets") << QStringLiteral("خرید (1250) تومان");
        QTest::newRow("grouped amount") << moneytext::toman(1234567);
        QTest::newRow("many digits")
            << QStringLiteral("کد ") + QStringLiteral("1234567890").repeated(6);
        QTest::newRow("more digits than a kind holds")
            << QStringLiteral("کد ") + QStringLiteral("1234567890").repeated(12);
    }
    void textsOfOneKindDrawnAsAlone() {
        QFETCH(QString, text);
        const QRectF area(0, 0, 400, kLineHeight);
        for (const bool bold : {false, true}) {
            const QFont font = pdfcanvas::fontOf(10, bold);
            // One of the kind to a page, the text itself last. The digits 5 to 9 come only
            // once the kind is taken up, so their glyphs reach the face's widths only from it.
            QStringList kind;
            for (quint32 seed = 1; seed <= 30; ++seed) {
                kind << otherDigits(text, seed, seed <= 12 ? 0 : 5);
            }
            kind << text;
            PdfPageWriter writer(QSizeF(595.28, 841.89), QPointF(57, 56.89));
            for (const QString& each : std::as_const(kind)) {
                writer.newPage();
                writer.text(area, each, font, Qt::black, Qt::AlignRight);
            }
            const QByteArray pdf = writer.finish();
            const QList<QByteArray> drawn = pageContents(pdf);
            QCOMPARE(drawn.size(), kind.size());
            QSet<QByteArray> widths;
            for (qsizetype i = 0; i < kind.size(); ++i) {
                PdfPageWriter alone(QSizeF(595.28, 841.89), QPointF(57, 56.89));
                alone.newPage();
                alone.text(area, kind[i], font, Qt::black, Qt::AlignRight);
                const QByteArray alonePdf = alone.finish();
                const QList<QByteArray> expected = pageContents(alonePdf);
                QVERIFY2(!expected.value(0).isEmpty() && drawn[i] == expected.value(0),
                         qPrintable(QStringLiteral("%1 %2 (%3 of the kind)")
                                        .arg(bold ? "bold" : "regular", kind[i])
                                        .arg(i + 1)));
                widths.unite(glyphWidths(alonePdf));
            }
            QCOMPARE(glyphWidths(pdf), widths);
        }
    }

    // A cancelled writing gives no bytes, so no half report is saved or printed as done.
    void cancelledWritingGivesNoPdf() {
        auto sales = std::make_shared<salereportpdf::Input>();
        for (int i = 0; i < 200; ++i) {
            sales->lines.append({QStringLiteral("1403-11-1"), QString::number(i),
                                 QStringLiteral("مشتری"), QStringLiteral("1,000"),
                                 QStringLiteral("بدهکار")});
        }
        auto progress = std::make_shared<WorkProgress>();
        progress->cancel();
        QVERIFY(salereportpdf::document(sales, progress, true).toPdf().isEmpty());
        QVERIFY(progress->done() < progress->total());
        QCOMPARE(
            printedpdf::pageCount(
                salereportpdf::document(sales, std::make_shared<WorkProgress>(), true).toPdf()),
            printedpdf::pageCount(salereportpdf::document(sales).toPdf()));
    }
};

QTEST_MAIN(PdfPageWriterTest)
#include "pdf_page_writer_test.moc"
