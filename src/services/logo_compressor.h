#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QString>

// A store logo made small enough to upload: exactly 800 pixels wide (height in proportion,
// narrower pictures enlarged), JPEG at quality 90 and then 85, 80, ... down to 10 until it is
// at most 100 KB; the last try is kept even when it is still larger.
struct CompressedLogo {
    enum class Outcome {
        ok,
        undecodable,  // the file is no picture Qt can read
        failed,       // the file could not be read, encoded or written
    };
    Outcome outcome = Outcome::failed;
    QByteArray jpeg;
    QSize size;
    int quality = 0;
    QString error;  // for the debug log
};

namespace logo_compressor {

inline constexpr int kWidth = 800;
inline constexpr int kFirstQuality = 90;
inline constexpr int kLastQuality = 10;
inline constexpr int kQualityStep = 5;
inline constexpr qint64 kTargetBytes = 100 * 1024;

// The work on a picture already in memory (any format Qt reads).
CompressedLogo compress(const QByteArray& picture);

// Reads the file, compresses it and writes the result to "upload_image.jpg" in the system's
// temporary folder (replacing an earlier one), all on a worker thread.
QFuture<CompressedLogo> compressFileAsync(const QString& path);

// Where the compressed logo is written before it is sent.
QString uploadFilePath();

}  // namespace logo_compressor
