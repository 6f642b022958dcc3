#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// QR codes drawn the program's way: finder patterns as a ring around a disc, data modules as
// dots, in one colour on a transparent ground.
namespace qrcode {

// The modules of a QR code, row by row; empty when the text could not be encoded.
struct QrMatrix {
    int size = 0;
    std::vector<bool> modules;

    bool isNull() const { return size == 0; }
    bool at(int x, int y) const {
        return modules[std::size_t(y) * std::size_t(size) + std::size_t(x)];
    }
};

// The smallest QR code that holds the text at error-correction level L.
QrMatrix encode(const QString& text);

// Paints the code to fill the square.
void paint(QPainter& painter, const QRectF& square, const QrMatrix& matrix, const QColor& colour);

// The code as a square image of the given side on a transparent ground; a null image when the
// matrix is empty or the side too small.
QImage render(const QrMatrix& matrix, int side, const QColor& colour);

}  // namespace qrcode
