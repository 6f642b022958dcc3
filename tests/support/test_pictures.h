#pragma once

#include <QByteArray>
#include <QImage>

// Pictures the picture tests feed to the shrinking code.
namespace testpictures {

// The image's file bytes in `format` ("png", "jpeg"), at `quality` (-1: the format's default).
QByteArray encoded(const QImage& image, const char* format, int quality = -1);
// Soft shapes, as a logo or a photo of a shop front has: JPEG makes it small.
QImage smooth(int width, int height);
// Random pixels: no quality makes it small.
QImage noise(int width, int height, quint32 seed = 7);

}  // namespace testpictures
