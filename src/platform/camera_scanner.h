#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Scans a barcode with a camera. The answer comes on the event loop, never inside scan().
class CameraScanner {
public:
    struct Outcome {
        enum class Kind {
            Barcode,      // `text` holds what was read (may be empty when nothing was read)
            Error,        // `errorCode` holds the scanner's code, e.g. "PERMISSION_NOT_GRANTED"
            Unavailable,  // no camera engine on this machine: nothing to tell the user
        };
        Kind kind = Kind::Unavailable;
        QString text;
        QString errorCode;
    };
    using Done = std::function<void(const Outcome& outcome)>;

    static inline const QString permissionNotGranted = QStringLiteral("PERMISSION_NOT_GRANTED");

    virtual ~CameraScanner() = default;

    // Every format a scan can ask for (all but "unknown"): Aztec, Code 39, Code 93, EAN-8,
    // EAN-13, Code 128, Data Matrix, QR, Interleaved 2 of 5, UPC-E, PDF417.
    static const QStringList& knownFormats();
    // Scans for the given formats on a camera (-1: the default one).
    virtual void scan(const QStringList& formats, int camera, Done done) = 0;
};

// This build has no camera engine: every scan answers Unavailable.
class UnavailableCameraScanner : public CameraScanner {
public:
    void scan(const QStringList& formats, int camera, Done done) override;
};

// The scanner screens use (the unavailable one unless one was set, e.g. a test's fake).
CameraScanner& cameraScanner();
void setCameraScanner(std::unique_ptr<CameraScanner> scanner);
