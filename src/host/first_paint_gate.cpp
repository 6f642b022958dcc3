#include "first_paint_gate.h"

#include <QImage>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int kBandHeight = 64;
}  // namespace

void showAfterFirstPaint(QWidget& window) {
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    // Drawn band by band into one band-sized image: a window-sized one was 3.6 MB of memory new
    // to the process, and the first touch of each of its pages cost more than the drawing.
    const int bandHeight = std::clamp(window.height(), 1, kBandHeight);
    QImage band(window.width(), bandHeight, QImage::Format_ARGB32_Premultiplied);
    for (int top = 0; top < window.height(); top += bandHeight) {
        band.fill(Qt::transparent);
        window.render(&band, QPoint(), QRegion(0, top, window.width(), bandHeight));
    }
    window.showNormal();
}
