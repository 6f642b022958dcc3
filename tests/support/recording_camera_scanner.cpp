/*
 * Copies nextOutcome when scan() is called, so changing it afterwards affects only later scans.
 */
#include "support/recording_camera_scanner.h"

#include <QCoreApplication>
#include <QTimer>

void RecordingCameraScanner::scan(const QStringList& formats, int camera, Done done) {
    scans.append(Scan{formats, camera});
    QTimer::singleShot(0, QCoreApplication::instance(), [outcome = nextOutcome, done] {
        if (done) {
            done(outcome);
        }
    });
}
