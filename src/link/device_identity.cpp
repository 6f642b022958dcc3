/*
 * Forms the device's id and display name and keeps them in one process-wide object. initialize()
 * reads the environment, gathers the local names, builds the identity and stores it; the two
 * global getters then return copies of its fields, so initialize() has to run before them.
 */
#include "link/device_identity.h"

#include <QDateTime>
#include <QSysInfo>

#include <exception>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

DeviceIdentity& current() {
    static DeviceIdentity identity;
    return identity;
}

}  // namespace

DeviceIdentity DeviceIdentity::fromEnvironment(const QProcessEnvironment& environment,
                                               const LocalNames& local) {
    // Presence decides, not content: a variable that is set but empty is taken as it is, and the
    // local name is tried only when the variable is missing.
    const auto named = [&](const char* variable, const QString& localName, const char* absent) {
        const QString name = QString::fromLatin1(variable);
        if (environment.contains(name)) {
            return environment.value(name);
        }
        return localName.isEmpty() ? QString::fromLatin1(absent) : localName;
    };
    const QString computer = named("COMPUTERNAME", local.hostName, "Windows PC");
    const QString user = named("USERNAME", local.loginName, "User");
    // With computer "FRONT DESK" and user "till" this gives "WIN_FRONT DESK_till", and the
    // replacement below makes it "WIN_FRONT_DESK_till".
    QString id = QStringLiteral("WIN_") + computer + QLatin1Char('_') + user;
    // Only the blank itself: tabs and other characters stay as they are.
    id.replace(QLatin1Char(' '), QLatin1Char('_'));
    return DeviceIdentity{id, computer};
}

DeviceIdentity::LocalNames DeviceIdentity::localNames(const QProcessEnvironment& environment) {
    LocalNames names;
    names.hostName = QSysInfo::machineHostName();
    names.loginName = environment.value(QStringLiteral("USER"));
    if (names.loginName.isEmpty()) {
        names.loginName = environment.value(QStringLiteral("LOGNAME"));
    }
#if defined(Q_OS_UNIX)
    // USER and LOGNAME may both be missing, so the password entry of the effective user is the
    // last source; without one the name stays empty.
    if (names.loginName.isEmpty()) {
        if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) {
            names.loginName = QString::fromLocal8Bit(entry->pw_name);
        }
    }
#endif
    return names;
}

// The id ends in the given time, so unlike the usual one it differs from one start to the next.
DeviceIdentity DeviceIdentity::fallback(qint64 nowMs) {
    return DeviceIdentity{QStringLiteral("win_device_%1").arg(nowMs),
                          QStringLiteral("Windows Desktop")};
}

const DeviceIdentity& DeviceIdentity::initialize() {
    try {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        current() = fromEnvironment(environment, localNames(environment));
    } catch (const std::exception&) {
        current() = fallback(QDateTime::currentMSecsSinceEpoch());
    }
    return current();
}

QString globalDeviceId() {
    return current().deviceId;
}

QString globalDeviceName() {
    return current().deviceName;
}
