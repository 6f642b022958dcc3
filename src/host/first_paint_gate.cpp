#include "first_paint_gate.h"

#include <QImage>
#include <QLayout>
#include <QWidget>

void showAfterFirstPaint(QWidget& window) {
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    window.render(&frame);
    window.showNormal();
}
