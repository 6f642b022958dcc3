/*
 * Turns a picked file into the picture data a product message carries. prepare does the work in
 * the calling thread, leaving scaling and encoding to pictureshrink; prepareAsync runs it on a
 * pool thread.
 */
#include "services/product_picture.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace productpicture {

QString baseName(const QString& path) {
    // lastIndexOf gives -1 for a missing separator, so the larger index is the last one of either
    // kind: "a\b/c.png" gives "c.png".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

ProductPicture prepare(const QString& path) {
    ProductPicture result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failed = true;
        result.error = file.errorString();
        return result;
    }
    result.shrunk = pictureshrink::shrink(file.readAll(), kRules);
    switch (result.shrunk.outcome) {
        case ShrunkPicture::Outcome::ok:
            result.base64 = QString::fromLatin1(result.shrunk.jpeg.toBase64());
            result.fileName = baseName(path);
            break;
        // failed stays false here; the decoder's reason remains in shrunk.error.
        case ShrunkPicture::Outcome::undecodable:
            break;
        case ShrunkPicture::Outcome::failed:
            result.failed = true;
            result.error = result.shrunk.error;
            break;
    }
    return result;
}

QFuture<ProductPicture> prepareAsync(const QString& path) {
    // The path is copied, as the task may outlive the caller's string.
    return QtConcurrent::run([path] { return prepare(path); });
}

}  // namespace productpicture
