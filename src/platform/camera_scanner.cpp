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
    // The zero timer delivers the answer from the event loop, after scan() has returned; it needs
    // a running application object.
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
        if (done) {
            done(Outcome{Outcome::Kind::Unavailable, QString(), QString()});
        }
    });
}

CameraScanner& cameraScanner() {
    return *slot();
}

// Destroys the previous scanner, so references from cameraScanner() must not be kept across this
// call. Null brings back the unavailable one.
void setCameraScanner(std::unique_ptr<CameraScanner> scanner) {
    slot() = scanner ? std::move(scanner) : std::make_unique<UnavailableCameraScanner>();
}

const QStringList& CameraScanner::knownFormats() {
    static const QStringList formats = {
        QStringLiteral("aztec"),      QStringLiteral("code39"), QStringLiteral("code93"),
        QStringLiteral("ean8"),       QStringLiteral("ean13"),  QStringLiteral("code128"),
        QStringLiteral("dataMatrix"), QStringLiteral("qr"),     QStringLiteral("interleaved2of5"),
        QStringLiteral("upce"),       QStringLiteral("pdf417")};
    return formats;
}
