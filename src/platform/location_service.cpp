#include "platform/location_service.h"

#include <QCoreApplication>
#include <QMetaObject>

const QString UnavailableLocationService::notAvailableMessage =
    QStringLiteral("Location services are not available on this device.");

void UnavailableLocationService::getCurrentPosition(PositionHandler, ErrorHandler onError) {
    if (!onError) {
        return;
    }
    // Like a real engine, the answer never comes back inside the call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [onError] { onError(notAvailableMessage); },
        Qt::QueuedConnection);
}
