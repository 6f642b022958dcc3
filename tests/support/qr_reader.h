#pragma once

#include <QImage>
#include <QString>

// What a scanner reads from a QR code picture laid on a white ground (empty text when nothing).
struct DecodedQr {
    QString text;
    QString ecLevel;
};
DecodedQr readQr(const QImage& picture);

// What a scanner reads from a Code 128 picture laid on a white ground (empty when nothing).
QString readCode128(const QImage& picture);
