/*
 * Turns a text into a row of Code 128 modules and draws such a row as bars. The two steps share
 * only the module list, so a caller can encode once and paint at different sizes. An empty list
 * stands for every text that could not be encoded, and paint draws nothing for it.
 */
#include "util/code128.h"

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QDebug>
#include <QPainter>

#include <exception>

namespace code128 {

std::vector<bool> encode(const QString& text) {
    std::vector<bool> modules;
    if (text.isEmpty()) {
        return modules;
    }
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            return modules;  // Code 128 sets A-C cover printable ASCII only
        }
    }
    try {
        // Width 0 and no margin: one pixel per module, the narrowest symbol.
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                          .setMargin(0)
                                          .encode(text.toStdString(), 0, 1);
        // The symbol is linear, so its first row holds the whole pattern.
        modules.resize(std::size_t(bits.width()));
        for (int x = 0; x < bits.width(); ++x) {
            modules[std::size_t(x)] = bits.get(x, 0);
        }
    } catch (const std::exception& error) {
        qWarning() << "Code 128 encoding failed:" << error.what();
        // Drops whatever was filled in, so a failure looks the same to the caller as a refused
        // text.
        modules.clear();
    }
    return modules;
}

void paint(QPainter& painter, const QRectF& area, const std::vector<bool>& modules,
           const QColor& colour) {
    if (modules.empty()) {
        return;
    }
    // The modules share the full width evenly: 100 modules over a width of 200 are 2 wide each.
    const qreal module = area.width() / qreal(modules.size());
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    std::size_t start = 0;
    while (start < modules.size()) {
        if (!modules[start]) {
            ++start;
            continue;
        }
        // `end` stops one past the last bar of the run. For bar, bar, space, bar the rectangles
        // cover modules 0 to 2 and 3 to 4.
        std::size_t end = start;
        while (end < modules.size() && modules[end]) {
            ++end;
        }
        // Runs of bars are drawn as one rectangle, so no hairline gaps appear between modules.
        painter.drawRect(QRectF(area.left() + qreal(start) * module, area.top(),
                                qreal(end - start) * module, area.height()));
        start = end;
    }
    painter.restore();
}

}  // namespace code128
