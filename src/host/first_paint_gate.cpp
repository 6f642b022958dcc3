#include "first_paint_gate.h"

#include <QBackingStore>
#include <QImage>
#include <QLayout>
#include <QWidget>

void showAfterFirstPaint(QWidget& window) {
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    // The frame is drawn into the window's own backing store, the buffer it is then shown from:
    // a separate frame of the window's size was a second buffer whose pages were all new to the
    // process (about 10 ms of page faults for 1280x720, before the shown buffer's own).
    QBackingStore* store = window.backingStore();
    if (store) {
        store->resize(window.size());
        store->beginPaint(QRegion(window.rect()));
    }
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    QImage spare;
    if (!device) {
        spare = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
        spare.fill(Qt::transparent);
        device = &spare;
    }
    window.render(device);
    if (store) {
        store->endPaint();
    }
    window.showNormal();
}
