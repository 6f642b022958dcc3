/*
 * Wires the ports of the store profile to the real program: the HTTP client, the window's
 * connection holder, the bus, the picture dialog, location, timers, the restarter, bottom sheets
 * and map tiles. Each entry is a function that finds its service when it is called, not when the
 * struct is filled. Callers reach the entries through one shared struct, which is built from the
 * defaults on first use and can be changed in place.
 */
#include "screens/profile_screen/store_profile_ports.h"

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "bus/bus_events.h"
#include "platform/file_selector.h"
#include "platform/location_service.h"
#include "platform/platform_services.h"
#include "platform/program_restarter.h"
#include "providers/connecting_state.h"
#include "services/http_client.h"
#include "services/map_tile_source.h"
#include "bus/safe_background_service.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QWidget>

StoreProfilePorts& storeProfilePorts() {
    // Filled once, on the first call. The caller gets a reference, so an entry replaced through it
    // stays replaced for the whole process until it is assigned again.
    static StoreProfilePorts ports = defaultStoreProfilePorts();
    return ports;
}

StoreProfilePorts defaultStoreProfilePorts() {
    StoreProfilePorts ports;
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
    ports.connectingState = [](QWidget* context) -> ConnectingState* {
        // The search starts at the top-level window and goes down through its children at any
        // depth, so any widget inside the window finds the same holder. A null context ends in
        // nullptr.
        QWidget* window = context ? context->window() : nullptr;
        return window ? window->findChild<ConnectingState*>() : nullptr;
    };
    ports.sendMessage = [](const QString& message) {
        constants::newService().invoke(busevent::sendMessage,
                                       {{QStringLiteral("message"), message}});
    };
    ports.pickImage = [](QWidget*) {
        return pickPictureFile(
            QStringLiteral("انتخاب تصویر"),
            {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
             QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")});
    };
    ports.location = []() -> LocationService& {
        // Static, because the port hands out a reference that must outlive the call. The
        // registered service is looked up anew each time, so one registered later takes over from
        // this fallback.
        static UnavailableLocationService unavailable;
        auto* service = PlatformServices::instance().get<LocationService>(
            QString::fromLatin1(platform_service_names::location));
        return service ? *service : unavailable;
    };
    ports.after = [](QWidget* context, int milliseconds, std::function<void()> action) {
        // With the context as the timer's receiver, Qt drops the action when that widget is
        // destroyed first.
        QTimer::singleShot(milliseconds, context, std::move(action));
    };
    ports.restarter = []() -> ProgramRestarter& { return ProgramRestarter::current(); };
    ports.openSheet = [](QWidget* context, QWidget* sheet, double heightFactor,
                         std::function<void()> closed) {
        BottomSheetOptions options;
        // A factor of 0.5 in a window 800 high gives a sheet of 400. Without a positive factor or
        // a context, the options keep their default height.
        if (heightFactor > 0 && context && context->window()) {
            options.height = context->window()->height() * heightFactor;
        }
        customModalBottomSheet(
            context, sheet,
            [closed = std::move(closed)](const QVariant&) {
                // An empty std::function throws when called, and a caller may pass no closing
                // action.
                if (closed) {
                    closed();
                }
            },
            options);
    };
    ports.closeSheet = [](QWidget* view) { CustomModalBottomSheet::closeEnclosing(view); };
    ports.tiles = []() -> MapTileSource* { return &MapTileSource::shared(); };
    return ports;
}
