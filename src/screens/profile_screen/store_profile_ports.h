#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class ConnectingState;
class HttpClient;
class LocationService;
class MapTileSource;
class ProgramRestarter;
class QWidget;

// What the store profile page and the address sheets need of the rest of the program. The
// defaults wire the shared HTTP client, the bottom sheet, the window's connection holder, the bus,
// the platform services and real timers; tests replace single entries.
struct StoreProfilePorts {
    std::function<HttpClient&()> http;
    // The connection holder of the window that shows `context` (nullptr when there is none).
    std::function<ConnectingState*(QWidget* context)> connectingState;
    // Hands a message's JSON text to the server link ("sendMessage" on the bus).
    std::function<void(const QString& message)> sendMessage;
    // The picture the user picks for the logo; empty when the user cancels.
    std::function<QString(QWidget* context)> pickImage;
    std::function<LocationService&()> location;
    // Runs `action` after `milliseconds` unless `context` is gone by then.
    std::function<void(QWidget* context, int milliseconds, std::function<void()> action)> after;
    std::function<ProgramRestarter&()> restarter;
    // Opens `sheet` as a bottom sheet of `heightFactor` of the window's height; `closed` runs
    // when it closes, whatever closed it.
    std::function<void(QWidget* context, QWidget* sheet, double heightFactor,
                       std::function<void()> closed)>
        openSheet;
    // Closes the sheet that holds `view`.
    std::function<void(QWidget* view)> closeSheet;
    // Where the maps take their tiles.
    std::function<MapTileSource*()> tiles;
};

// The process-wide ports the views read when they act.
StoreProfilePorts& storeProfilePorts();
// The wiring to the real program.
StoreProfilePorts defaultStoreProfilePorts();
