/*
 * Chains the steps that lead to a position answer. A switched-off service or a denied permission
 * does not end the call: the request is still made, and its outcome reaches the caller through the
 * two callbacks.
 */
#include "screens/profile_screen/device_position.h"

#include "components/show_message.h"
#include "platform/location_service.h"
#include "screens/profile_screen/store_profile_ports.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

void askDevicePosition(QWidget* context, std::function<void()> serviceOff,
                       std::function<void(const GeoPoint&)> found, std::function<void()> failed) {
    StoreProfilePorts& ports = storeProfilePorts();
    LocationService& service = ports.location();
    if (!service.isLocationServiceEnabled()) {
        showError(context, QStringLiteral("دسترسی به موقعیت مکانی شما غیر فعال است"), 4);
        if (serviceOff) {
            serviceOff();
        }
    }
    if (service.checkPermission() == LocationPermission::Denied) {
        service.requestPermission();
    }
    // The answer can come after the page is gone, and the callbacks may use it. The guard turns
    // null when the widget is destroyed, so neither runs then.
    QPointer<QWidget> guard(context);
    service.getCurrentPosition(
        [guard, found](const GeoPosition& position) {
            if (guard && found) {
                found({position.latitude, position.longitude});
            }
        },
        [guard, failed](const QString& message) {
            qDebug() << "position not available:" << message;
            if (guard && failed) {
                failed();
            }
        });
}
