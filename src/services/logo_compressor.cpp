/*
 * Shrinks a picture to an uploadable JPEG by handing this namespace's limits to the shared
 * shrinker and translating its answer into a CompressedLogo. The file variant does the same on a
 * worker thread, between reading the picked file and writing the upload file. Read and write
 * failures come back in the result's outcome and error.
 */
#include "services/logo_compressor.h"

#include "services/picture_shrink.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace logo_compressor {

CompressedLogo compress(const QByteArray& picture) {
    ShrinkRules rules;
    rules.width = kWidth;
    rules.maxBytes = kTargetBytes;
    rules.firstQuality = kFirstQuality;
    rules.lastQuality = kLastQuality;
    rules.qualityStep = kQualityStep;
    const ShrunkPicture shrunk = pictureshrink::shrink(picture, rules);
    CompressedLogo result;
    // The result starts as failed, so an outcome without a case here would stay a failure.
    switch (shrunk.outcome) {
        case ShrunkPicture::Outcome::ok:
            result.outcome = CompressedLogo::Outcome::ok;
            break;
        case ShrunkPicture::Outcome::undecodable:
            result.outcome = CompressedLogo::Outcome::undecodable;
            break;
        case ShrunkPicture::Outcome::failed:
            result.outcome = CompressedLogo::Outcome::failed;
            break;
    }
    result.jpeg = shrunk.jpeg;
    result.size = shrunk.size;
    result.quality = shrunk.quality;
    result.error = shrunk.error;
    return result;
}

QString uploadFilePath() {
    return QDir::temp().filePath(QStringLiteral("upload_image.jpg"));
}

QFuture<CompressedLogo> compressFileAsync(const QString& path) {
    // The path is captured by value because the task can outlive the caller's string.
    return QtConcurrent::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            CompressedLogo failed;
            failed.error =
                QStringLiteral("the picked file could not be read: ") + file.errorString();
            return failed;
        }
        CompressedLogo result = compress(file.readAll());
        // Nothing is written in this case and an upload file from an earlier run stays in place,
        // so check the outcome before sending it.
        if (result.outcome != CompressedLogo::Outcome::ok) {
            return result;
        }
        // QSaveFile replaces the target only in commit(), so a failed or short write leaves the
        // earlier upload file whole.
        QSaveFile out(uploadFilePath());
        if (!out.open(QIODevice::WriteOnly) || out.write(result.jpeg) != result.jpeg.size() ||
            !out.commit()) {
            result.outcome = CompressedLogo::Outcome::failed;
            result.error =
                QStringLiteral("the upload file could not be written: ") + out.errorString();
        }
        return result;
    });
}

}  // namespace logo_compressor
