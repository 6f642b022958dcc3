/*
 * Logs each operation by name and answers from the public fields. The permission and service
 * questions are answered at once, the position later through the application's event queue.
 */
#include "support/recording_location_service.h"

#include <QCoreApplication>
#include <QMetaObject>

bool RecordingLocationService::isLocationServiceEnabled() {
    operations.append(QStringLiteral("isLocationServiceEnabled"));
    return enabled;
}

LocationPermission RecordingLocationService::checkPermission() {
    operations.append(QStringLiteral("checkPermission"));
    return permission;
}

LocationPermission RecordingLocationService::requestPermission() {
    operations.append(QStringLiteral("requestPermission"));
    // The new permission stays: a later checkPermission() returns it too.
    permission = permissionAfterRequest;
    return permission;
}

void RecordingLocationService::getCurrentPosition(PositionHandler onPosition,
                                                  ErrorHandler onError) {
    operations.append(QStringLiteral("getCurrentPosition"));
    // Copied now, so a test may change the fields or destroy this object before the queued answer
    // is delivered.
    const QString failure = error;
    const GeoPosition answer = position;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [failure, answer, onPosition, onError] {
            if (!failure.isEmpty()) {
                if (onError) {
                    onError(failure);
                }
            } else if (onPosition) {
                onPosition(answer);
            }
        },
        Qt::QueuedConnection);
}
