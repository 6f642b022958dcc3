#pragma once

#include <QProcessEnvironment>
#include <QString>

// This device's identity on the link and the computer name the sign-in screens show, formed
// once at start-up from COMPUTERNAME and USERNAME.
struct DeviceIdentity {
    QString deviceId;    // "WIN_" + computer + "_" + user, every blank turned into "_"
    QString deviceName;  // the computer name, blanks kept

    // Unset variables fall back to "Windows PC" and "User".
    static DeviceIdentity fromEnvironment(const QProcessEnvironment& environment);
    // The form used when the environment cannot be read at all.
    static DeviceIdentity fallback(qint64 nowMs);

    // Reads the process environment (falling back as above) and publishes the result as the
    // process-wide values below.
    static const DeviceIdentity& initialize();
};

// The values formed at start-up (empty before initialize()).
QString globalDeviceId();
QString globalDeviceName();
