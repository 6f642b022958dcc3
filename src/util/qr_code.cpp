/*
 * Turns text into a grid of QR modules and draws that grid with round shapes. encode() builds the
 * QrMatrix, paint() draws it with a given painter, and render() wraps paint() to make an image. A
 * matrix of size 0 stands for failure along the whole path, so passing it on draws nothing or
 * gives a null image.
 */
#include "util/qr_code.h"

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QDebug>
#include <QPainter>

#include <exception>

namespace qrcode {

namespace {

// The three finder patterns are 7 x 7 modules in the corners but the lower right.
bool inFinder(int x, int y, int size) {
    // Seven modules from start, end excluded: in a code of size 21 the far corner covers 14 to 20.
    const auto corner = [](int v, int start) { return v >= start && v < start + 7; };
    return (corner(x, 0) && corner(y, 0)) || (corner(x, size - 7) && corner(y, 0)) ||
           (corner(x, 0) && corner(y, size - 7));
}

}  // namespace

QrMatrix encode(const QString& text) {
    QrMatrix matrix;
    if (text.isEmpty()) {
        return matrix;
    }
    try {
        // Level 1 of the writer's 0-8 scale is QR's L; no quiet zone, one pixel per module.
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                          .setEccLevel(1)
                                          .setMargin(0)
                                          .encode(text.toStdString(), 0, 0);
        // Only one side length is stored and the row index rests on it, so a grid that is not
        // square cannot be kept.
        if (bits.width() <= 0 || bits.width() != bits.height()) {
            return matrix;
        }
        matrix.size = bits.width();
        // For size 21 this is 441 entries, and the module at x 3, y 2 sits at 2 * 21 + 3 = 45, the
        // same formula as QrMatrix::at().
        matrix.modules.resize(std::size_t(matrix.size) * std::size_t(matrix.size));
        for (int y = 0; y < matrix.size; ++y) {
            for (int x = 0; x < matrix.size; ++x) {
                matrix.modules[std::size_t(y) * std::size_t(matrix.size) + std::size_t(x)] =
                    bits.get(x, y);
            }
        }
    } catch (const std::exception& error) {
        qWarning() << "QR encoding failed:" << error.what();
        // A fresh matrix, since the local one may already have its size set when resize() throws.
        return {};
    }
    return matrix;
}

void paint(QPainter& painter, const QRectF& square, const QrMatrix& matrix, const QColor& colour) {
    if (matrix.isNull()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side decides: a 210 x 300 rectangle and 21 modules give 10 units each, with the
    // code at the top left.
    const qreal module = std::min(square.width(), square.height()) / matrix.size;
    const QPointF origin = square.topLeft();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (!matrix.at(x, y) || inFinder(x, y, matrix.size)) {
                continue;
            }
            const QPointF centre = origin + QPointF((x + 0.5) * module, (y + 0.5) * module);
            // A radius of 0.45 leaves a tenth of a module between neighbouring dots.
            painter.drawEllipse(centre, module * 0.45, module * 0.45);
        }
    }
    // Each finder: a ring one module wide with its middle three modules from the centre, and a
    // disc three modules across; the 1:1:3:1:1 run through the centre stays as scanners expect.
    const QList<QPoint> corners = {{0, 0}, {matrix.size - 7, 0}, {0, matrix.size - 7}};
    for (const QPoint& corner : corners) {
        const QPointF centre =
            origin + QPointF((corner.x() + 3.5) * module, (corner.y() + 3.5) * module);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, module));
        // The pen straddles its path, so radius 3 inks from 2.5 to 3.5 modules; the disc ends at
        // 1.5, which leaves one clear module between them.
        painter.drawEllipse(centre, 3 * module, 3 * module);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, 1.5 * module, 1.5 * module);
    }
    painter.restore();
}

QImage render(const QrMatrix& matrix, int side, const QColor& colour) {
    // Below one pixel per module the dots would merge: size 21 needs a side of at least 21.
    if (matrix.isNull() || side < matrix.size) {
        return {};
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    // A new QImage holds uninitialised pixels, and paint() leaves the ground untouched.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, side, side), matrix, colour);
    painter.end();
    return image;
}

}  // namespace qrcode
