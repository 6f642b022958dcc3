#pragma once

#include "platform/camera_scanner.h"

#include <QList>

// A camera scanner for tests: records each scan's formats and camera, and answers with
// `nextOutcome` on the event loop.
class RecordingCameraScanner : public CameraScanner {
public:
    struct Scan {
        QStringList formats;
        int camera = 0;
    };
    QList<Scan> scans;
    Outcome nextOutcome;

    void scan(const QStringList& formats, int camera, Done done) override;
};
