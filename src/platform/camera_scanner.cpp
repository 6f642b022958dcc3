#include "platform/camera_scanner.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

std::unique_ptr<CameraScanner>& slot() {
    static std::unique_ptr<CameraScanner> scanner = std::make_unique<UnavailableCameraScanner>();
    return scanner;
}

}  // namespace

void UnavailableCameraScanner::scan(const QStringList&, int, Done done) {
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
        if (done) {
            done(Outcome{Outcome::Kind::Unavailable, QString(), QString()});
        }
    });
}

CameraScanner& cameraScanner() {
    return *slot();
}

void setCameraScanner(std::unique_ptr<CameraScanner> scanner) {
    slot() = scanner ? std::move(scanner) : std::make_unique<UnavailableCameraScanner>();
}
