#pragma once

#include "services/picture_shrink.h"

#include <QFuture>
#include <QString>

// A product picture as the add and edit messages carry it: upright, 100 pixels wide, JPEG at
// quality 90 lowered by 5 while over 20 KB (down to 10), as Base64 text beside the file's name.
struct ProductPicture {
    bool failed = false;  // the file could not be read, or the picture not encoded
    QString error;        // why, for the user's message and the log
    QString base64;       // empty when the file is no picture this build decodes
    QString fileName;     // the file's base name; empty with base64
    ShrunkPicture shrunk;
};

namespace productpicture {

inline constexpr ShrinkRules kRules{100, 20 * 1024, 90, 10, 5};

// The part of a path after its last "/" or "\": no folder of this device leaves it.
QString baseName(const QString& path);

// Reads and shrinks the picked file. A file that is not a picture gives no picture data and no
// error: the product is sent without one.
ProductPicture prepare(const QString& path);
// The same on a worker thread, so a large photo never holds up the window.
QFuture<ProductPicture> prepareAsync(const QString& path);

}  // namespace productpicture
