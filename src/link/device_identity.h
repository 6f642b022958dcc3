#pragma once

#include <QProcessEnvironment>
#include <QString>

// This device's identity on the link and the computer name the sign-in screens show, formed
// once at start-up from COMPUTERNAME and USERNAME.
struct DeviceIdentity {
    QString deviceId;    // "WIN_" + computer + "_" + user, every blank turned into "_"
    QString deviceName;  // the computer name, blanks kept

    // The machine's own names, used where the Windows variables are absent (any other system):
    // without them every such device would share one identity and take the others' broadcasts
    // as its own.
    struct LocalNames {
        QString hostName;
        QString loginName;
    };

    // Unset variables fall back to the local names, then to "Windows PC" and "User".
    static DeviceIdentity fromEnvironment(const QProcessEnvironment& environment,
                                          const LocalNames& local = {});
    // The form used when the environment cannot be read at all.
    static DeviceIdentity fallback(qint64 nowMs);
    // This machine's host name and the login name of the process's user (empty when unknown).
    static LocalNames localNames(const QProcessEnvironment& environment);

    // Reads the process environment (falling back as above) and publishes the result as the
    // process-wide values below.
    static const DeviceIdentity& initialize();
};

// The values formed at start-up (empty before initialize()).
QString globalDeviceId();
QString globalDeviceName();
