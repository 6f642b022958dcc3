/*
 * Decodes both kinds of symbol through one helper, which repaints the picture on white and limits
 * the reader to the format asked for.
 */
#include "support/qr_reader.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QPainter>

namespace {

ZXing::Result readSymbol(const QImage& picture, ZXing::BarcodeFormat format) {
    QImage image(picture.size(), QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.drawImage(0, 0, picture);
    }
    // The view borrows the image's pixels. QImage pads rows to 4 bytes, so the stride is passed:
    // 101 pixels take 303 bytes in a row of 304.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::RGB, int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    return ZXing::ReadBarcode(view, hints);
}

}  // namespace

DecodedQr readQr(const QImage& picture) {
    const ZXing::Result result = readSymbol(picture, ZXing::BarcodeFormat::QRCode);
    if (!result.isValid()) {
        return {};
    }
    return {QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())};
}

QString readCode128(const QImage& picture) {
    const ZXing::Result result = readSymbol(picture, ZXing::BarcodeFormat::Code128);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}
