#include "link/device_identity.h"

#include <QDateTime>

#include <exception>

namespace {

DeviceIdentity& current() {
    static DeviceIdentity identity;
    return identity;
}

}  // namespace

DeviceIdentity DeviceIdentity::fromEnvironment(const QProcessEnvironment& environment) {
    const QString computer =
        environment.value(QStringLiteral("COMPUTERNAME"), QStringLiteral("Windows PC"));
    const QString user = environment.value(QStringLiteral("USERNAME"), QStringLiteral("User"));
    QString id = QStringLiteral("WIN_") + computer + QLatin1Char('_') + user;
    // Only the blank itself: tabs and other characters stay as they are.
    id.replace(QLatin1Char(' '), QLatin1Char('_'));
    return DeviceIdentity{id, computer};
}

DeviceIdentity DeviceIdentity::fallback(qint64 nowMs) {
    return DeviceIdentity{QStringLiteral("win_device_%1").arg(nowMs),
                          QStringLiteral("Windows Desktop")};
}

const DeviceIdentity& DeviceIdentity::initialize() {
    try {
        current() = fromEnvironment(QProcessEnvironment::systemEnvironment());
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
