#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// How a picture is made small for sending: scaled to `width` pixels wide (height in proportion,
// narrower pictures enlarged), then JPEG at `firstQuality`, lowered by `qualityStep` while the
// bytes exceed `maxBytes`, never below `lastQuality`; the last try is kept even when it is still
// larger.
struct ShrinkRules {
    int width = 100;
    qint64 maxBytes = 20 * 1024;
    int firstQuality = 90;
    int lastQuality = 10;
    int qualityStep = 5;
};

struct ShrunkPicture {
    enum class Outcome {
        ok,
        undecodable,  // the bytes are no picture this build can read
        failed,       // the picture could not be encoded
    };
    Outcome outcome = Outcome::failed;
    QByteArray jpeg;
    QSize size;
    int quality = 0;
    int encodings = 0;  // how many JPEG encodings were tried
    QString error;      // for the debug log
};

namespace pictureshrink {

// Turns the picture upright by its orientation tag, scales it and encodes it as the rules say.
// A large photo is decoded at a reduced size, so a phone picture costs a fraction of a full
// decode. Safe on any thread.
ShrunkPicture shrink(const QByteArray& picture, const ShrinkRules& rules);

}  // namespace pictureshrink
