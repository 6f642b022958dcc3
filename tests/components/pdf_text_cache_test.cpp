/*
 * Draws the same text into two one-page PDFs, once with Canvas::text and once with
 * TextCache::draw, and compares what streamsOf takes out of them. A data row gives the text, its
 * box, size, weight and alignment; pdfOf turns the row into a PDF, with a flag choosing the way of
 * drawing. Some boxes are measured from the text itself, so the fonts must be loaded before the
 * rows are built.
 */
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include "components/pdf_canvas.h"
#include "platform/print_service.h"
#include "theme/app_fonts.h"

// A text drawn from the cache of shaped texts must come out in the PDF exactly as drawText puts
// it there: the same glyphs at the same places, clipped where drawText clips.
namespace {

// The drawing instructions of every stream of a PDF, inflated; the file's dates and ids are left
// out, so two files drawn alike compare equal.
QList<QByteArray> streamsOf(const QByteArray& pdf) {
    QList<QByteArray> streams;
    static const QRegularExpression start(QStringLiteral("stream\r?\n"));
    qsizetype at = 0;
    while (true) {
        // Latin-1 turns each byte into exactly one character, so an offset found in the string is
        // also a byte offset in pdf.
        const QRegularExpressionMatch match = start.match(QString::fromLatin1(pdf), at);
        if (!match.hasMatch()) {
            break;
        }
        const qsizetype begin = match.capturedEnd();
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0) {
            break;
        }
        QByteArray packed = pdf.mid(begin, end - begin);
        // A zlib stream with the usual 32 KB window begins with the byte 0x78, which is 'x'.
        if (!packed.startsWith('x')) {  // not deflated
            streams << packed;
            at = end;
            continue;
        }
        // qUncompress wants the size first; it grows its buffer when the guess is short.
        const quint32 guess = 1u << 20;
        // The size goes in front with its highest byte first, so the lowest byte is prepended
        // first: 1 << 20 ends up as 00 10 00 00.
        packed.prepend(char(guess & 0xff))
            .prepend(char((guess >> 8) & 0xff))
            .prepend(char((guess >> 16) & 0xff))
            .prepend(char((guess >> 24) & 0xff));
        streams << qUncompress(packed);
        at = end;
    }
    return streams;
}

// One data row as a single value: both PDFs are made from the same Drawn, so only the way of
// drawing can tell them apart.
struct Drawn {
    QString text;
    QRectF area;  // points
    double size;
    bool bold;
    Qt::Alignment alignment;
};

// One page with the text, drawn by drawText itself or from the cache.
QByteArray pdfOf(const Drawn& drawn, bool cached) {
    PrintDocument document;
    // The callback holds drawn and cached by reference, so it must not be run after pdfOf returns.
    document.paint = [&](QPagedPaintDevice& device) {
        return pdfcanvas::paintPages(device, 1, [&](pdfcanvas::Canvas& canvas, int) {
            const QFont font = pdfcanvas::fontOf(drawn.size, drawn.bold);
            if (!cached) {
                canvas.text(drawn.area, drawn.text, font, Qt::black, drawn.alignment);
                return;
            }
            // A device takes one active painter at a time, so the cache draws with the one already
            // open on the page instead of opening its own.
            QPainter* painter = device.paintEngine()->painter();
            // A new cache for each PDF: this object never holds entries from an earlier row.
            pdfcanvas::TextCache cache(&device);
            painter->setPen(Qt::black);
            // The cache draws on the bare painter, so the box in points goes through canvas.device
            // first, and the pen is set by hand where canvas.text takes a colour.
            cache.draw(*painter, canvas.device(drawn.area), drawn.text, font, drawn.alignment);
        });
    };
    return document.toPdf();
}

}  // namespace

class PdfTextCacheTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before any data function, which matters because the rows below call
    // lineHeightOf and widthOf. If loading fails, no test runs.
    void initTestCase() { QVERIFY(AppFonts::load()); }

    void drawnAsDrawTextDrawsIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bold");
        // Kept as a plain int, so each row casts its flag with int(); a value of another type
        // would not match the column. The test casts it back to Qt::Alignment.
        QTest::addColumn<int>("alignment");
        const QString title = QStringLiteral("جمع مبلغ فاکتورها: 186384000 تومان");
        QTest::newRow("fits, right")
            << title << QRectF(10, 10, 400, 20) << 12.0 << false << int(Qt::AlignRight);
        QTest::newRow("fits, centre")
            << title << QRectF(10, 10, 400, 20) << 12.0 << true << int(Qt::AlignHCenter);
        QTest::newRow("fits, left")
            << QStringLiteral("شماره فاکتور: 1024") << QRectF(10, 10, 400, 20) << 12.0 << true
            << int(Qt::AlignLeft);
        // A line of 14 points in a row of its own line height: a hair too tall.
        QTest::newRow("a hair too tall")
            << QStringLiteral("نام مشتری")
            << QRectF(10, 10, 120, pdfcanvas::lineHeightOf(pdfcanvas::fontOf(14, true))) << 14.0
            << true << int(Qt::AlignRight);
        const QString number = QStringLiteral("شماره فاکتور: 1024");
        // Measured with the size and weight of the two rows that use it (12, not bold). Their
        // boxes are 0.01 point narrower and 0.01 point wider than the text, one on each side of
        // the limit where it stops fitting.
        const double numberWidth = pdfcanvas::widthOf(number, pdfcanvas::fontOf(12, false));
        QTest::newRow("a hair too wide") << number << QRectF(10, 10, numberWidth - 0.01, 20) << 12.0
                                         << false << int(Qt::AlignRight);
        QTest::newRow("just fits") << number << QRectF(10, 10, numberWidth + 0.01, 20) << 12.0
                                   << false << int(Qt::AlignRight);
        // A box 8 points high for 14-point text, so the overflow here is in height, not width.
        QTest::newRow("too tall") << QStringLiteral("تاریخ") << QRectF(10, 10, 120, 8) << 14.0
                                  << false << int(Qt::AlignHCenter);
        // The same title as in the 400-point rows, now in 60 points: the alignment decides which
        // part of the text lies inside the box.
        QTest::newRow("too wide, right")
            << title << QRectF(10, 10, 60, 20) << 12.0 << false << int(Qt::AlignRight);
        QTest::newRow("too wide, centre")
            << title << QRectF(10, 10, 60, 20) << 12.0 << false << int(Qt::AlignHCenter);
        // A space at the end can count towards the width or hang outside it, which moves the
        // visible letters; these rows hold the cache to drawText's choice for each alignment.
        QTest::newRow("space at the end, right")
            << QStringLiteral("مجموع خرید ") << QRectF(10, 10, 80, 20) << 12.0 << true
            << int(Qt::AlignRight);
        QTest::newRow("space at the end, left")
            << QStringLiteral("مجموع خرید ") << QRectF(10, 10, 80, 20) << 12.0 << true
            << int(Qt::AlignLeft);
        QTest::newRow("space at the end, too wide")
            << QStringLiteral("مجموع خرید ") << QRectF(10, 10, 40, 20) << 12.0 << false
            << int(Qt::AlignRight);
        QTest::newRow("space at the start") << QStringLiteral(" قیمت") << QRectF(10, 10, 80, 20)
                                            << 12.0 << true << int(Qt::AlignRight);
        QTest::newRow("space at the end") << QStringLiteral("قیمت ") << QRectF(10, 10, 80, 20)
                                          << 12.0 << true << int(Qt::AlignHCenter);
    }
    void drawnAsDrawTextDrawsIt() {
        QFETCH(QString, text);
        QFETCH(QRectF, area);
        QFETCH(double, size);
        QFETCH(bool, bold);
        QFETCH(int, alignment);
        const Drawn drawn{text, area, size, bold, Qt::Alignment(alignment)};
        const QList<QByteArray> plain = streamsOf(pdfOf(drawn, false));
        const QList<QByteArray> cached = streamsOf(pdfOf(drawn, true));
        // With no streams at all the loop below would compare nothing and the test would pass.
        QVERIFY(!plain.isEmpty());
        // Checked before the loop, which uses plain's indexes on cached; a failed QCOMPARE returns
        // from the test here.
        QCOMPARE(cached.size(), plain.size());
        for (qsizetype i = 0; i < plain.size(); ++i) {
            QCOMPARE(cached[i], plain[i]);
        }
    }
};

// Measuring and drawing text with QFont needs a GUI application object, which this macro creates
// before the tests run.
QTEST_MAIN(PdfTextCacheTest)
#include "pdf_text_cache_test.moc"
