#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// The printable serial card: the product's name, its serial as a Code 128 symbol and the serial
// spelled out, black on white whatever the theme, so a printed sticker scans the same.
namespace barcodecard {

inline constexpr int kNameLimit = 43;
inline constexpr qreal kLetterSpacing = 10;
// The card's size in logical pixels.
inline constexpr QSizeF kSize{360, 190};

// The name as the card shows it: the first 43 characters and " ..." when longer.
QString shownName(const QString& name);
// Draws the card into the rectangle (frame, name, bars, spaced serial).
void paint(QPainter& painter, const QRectF& area, const QString& name, const QString& serial);
// The card as a picture at `pixelRatio` times its logical size.
QImage render(const QString& name, const QString& serial, qreal pixelRatio = 3.0);

// The export file's name: the product name made safe for one file in one folder (no path
// separator, "..", reserved or control character; "product" when nothing is left), then
// "_barcode.png".
QString exportFileName(const QString& name);
// Writes the card as PNG into `folder` (which must exist), overwriting a file of that name.
// The path written, or "" on failure.
QString exportPng(const QString& folder, const QString& name, const QString& serial);

}  // namespace barcodecard
