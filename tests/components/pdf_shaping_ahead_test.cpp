// Texts shaped on a thread ahead of the writer: the file is the one the writer makes alone,
// whether the thread draws the same texts, fewer, others from some point on, or is stopped.
#include <QtTest>

#include <atomic>

#include "components/pdf_canvas.h"
#include "components/pdf_page_writer.h"
#include "theme/app_fonts.h"
#include "util/work_progress.h"

namespace {

constexpr double kLineHeight = 16.0;
constexpr int kLinesPerPage = 45;

// A line of the document: its text and whether it is bold.
using Line = std::pair<QString, bool>;

// The lines one under another, 45 to a page, each measured then drawn as a report does.
void draw(PdfPageWriter& writer, const QList<Line>& lines, const WorkProgress* stop = nullptr) {
    const QFont plain = pdfcanvas::fontOf(10, false);
    const QFont bold = pdfcanvas::fontOf(10, true);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (stop != nullptr && stop->isCancelled()) {
            return;
        }
        if (i % kLinesPerPage == 0) {
            writer.newPage();
        }
        const QFont& font = lines[i].second ? bold : plain;
        const double width = writer.widthOf(lines[i].first, font);
        writer.text(
            QRectF(0, double(i % kLinesPerPage) * kLineHeight, std::max(width, 400.0), kLineHeight),
            lines[i].first, font, Qt::black, Qt::AlignRight);
    }
}

QByteArray written(const QList<Line>& lines, const QList<Line>* ahead) {
    PdfPageWriter writer(QSizeF(595.28, 841.89), QPointF(57, 56.89));
    if (ahead != nullptr) {
        writer.shapeAhead([ahead = *ahead](PdfPageWriter& shaper, WorkProgress& stop) {
            draw(shaper, ahead, &stop);
        });
    }
    draw(writer, lines);
    return writer.finish(QStringLiteral("نمونه"));
}

// Repeated headers and states, numbers, dates, Latin and mixed texts in two faces; past the
// thread's lead and the writer's text cache, so both turn over.
QList<Line> reportLines(int count) {
    QList<Line> lines;
    for (int i = 0; i < count; ++i) {
        switch (i % 6) {
            case 0:
                lines.append({QStringLiteral("شماره فاکتور: %1").arg(i), true});
                break;
            case 1:
                lines.append({QString::number(i * 1237), false});
                break;
            case 2:
                lines.append({QStringLiteral("1403/11/%1").arg(1 + i % 30), false});
                break;
            case 3:
                lines.append({QStringLiteral("نام محصول"), i % 4 == 3});
                break;
            case 4:
                lines.append({QStringLiteral("Coffee %1 گرم").arg(i), false});
                break;
            default:
                lines.append({QStringLiteral("پرداخت شده"), false});
        }
    }
    return lines;
}

}  // namespace

class PdfShapingAheadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(AppFonts::load()); }

    void fileIsTheWritersOwn_data() {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<QList<Line>>("ahead");
        const QList<Line> report = reportLines(40000);
        const QList<Line> small = reportLines(300);
        QList<Line> parted = small;
        parted[150].first = QStringLiteral("متنی دیگر");
        QList<Line> otherFace = small;
        otherFace[20].second = !otherFace[20].second;
        QTest::newRow("the same texts, a few") << small << small;
        QTest::newRow("the same texts, more than the thread's lead and the cache")
            << report << report;
        QTest::newRow("another text halfway") << small << parted;
        QTest::newRow("the same text in another face") << small << otherFace;
        QTest::newRow("the thread stops at half") << small << small.mid(0, 150);
        QTest::newRow("the thread draws nothing") << small << QList<Line>();
        QTest::newRow("the thread draws more") << small.mid(0, 100) << small;
    }
    void fileIsTheWritersOwn() {
        QFETCH(QList<Line>, lines);
        QFETCH(QList<Line>, ahead);
        const QByteArray alone = written(lines, nullptr);
        const QByteArray withAhead = written(lines, &ahead);
        QVERIFY(alone.size() > 1000);
        QVERIFY2(
            withAhead == alone,
            qPrintable(
                QStringLiteral("%1 bytes against %2").arg(withAhead.size()).arg(alone.size())));
    }

    // A writer let go early (a cancelled report) stops its thread where it is and waits for it.
    void writerLetGoStopsTheThread() {
        const QList<Line> lines = reportLines(200000);
        std::atomic<bool> stopped = false;
        {
            PdfPageWriter writer(QSizeF(595.28, 841.89), QPointF(57, 56.89));
            writer.shapeAhead([&lines, &stopped](PdfPageWriter& shaper, WorkProgress& stop) {
                draw(shaper, lines, &stop);
                stopped = stop.isCancelled();
            });
            draw(writer, lines.mid(0, 50));
        }
        // It could not have finished: the writer took only the first page's texts.
        QVERIFY(stopped);
    }
};

QTEST_MAIN(PdfShapingAheadTest)
#include "pdf_shaping_ahead_test.moc"
