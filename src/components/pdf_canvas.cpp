#include "components/pdf_canvas.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

#include "theme/app_fonts.h"
#include "theme/print_font.h"

namespace pdfcanvas {

const QImage& measureSurface() {
    static const QImage surface = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return surface;
}

QFont fontOf(double size, bool bold) {
    QFont font(AppFonts::printFamily());
    font.setPointSizeF(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    // A hair of letter spacing turns the font's ligatures off (the letters still join): a
    // ligature glyph stands for two letters, and the PDF's text layer would keep only one.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.01);
    return font;
}

double lineHeightOf(const QFont& font) {
    return QFontMetricsF(font, &measureSurface()).height() * 72.0 / kMeasureDpi;
}

double widthOf(const QString& text, const QFont& font) {
    if (text.isEmpty()) {
        return 0.0;
    }
    QTextLayout layout(text, font, const_cast<QImage*>(&measureSurface()));
    layout.setTextOption(rightToLeft(Qt::AlignRight));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(text.size());
    layout.endLayout();
    return line.naturalTextWidth() * 72.0 / kMeasureDpi;
}

QTextOption rightToLeft(Qt::Alignment alignment) {
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

QStringList wrapText(const QString& text, const QFont& font, double width, int maxLines) {
    if (text.isEmpty()) {
        return {};
    }
    QTextLayout layout(text, font, const_cast<QImage*>(&measureSurface()));
    QTextOption option = rightToLeft(Qt::AlignRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    const double deviceWidth = std::max(1.0, width) * kMeasureDpi / 72.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(deviceWidth);
        lines.append(text.mid(line.textStart(), line.textLength()));
        if (maxLines > 0 && lines.size() >= maxLines) {
            break;
        }
    }
    layout.endLayout();
    return lines;
}

bool paintPages(QPagedPaintDevice& device, int pageCount,
                const std::function<void(Canvas& canvas, int page)>& paintPage) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(Qt::RightToLeft);
    Canvas canvas(painter, device.logicalDpiX() / 72.0);
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0 && !device.newPage()) {
            return false;
        }
        paintPage(canvas, page);
    }
    return painter.end();
}

}  // namespace pdfcanvas
