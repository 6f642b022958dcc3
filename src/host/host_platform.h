#pragma once

// What the host program needs from the operating system beyond Qt. Kept free of Qt so that the
// Windows form compiles with the plain Windows headers.

#include "window_placement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HostPlatform {
public:
    virtual ~HostPlatform() = default;

    // Joins the console of the parent process; under a debugger without one, opens a new console
    // for the standard streams. With neither, the program runs without a console.
    virtual void prepareConsole() = 0;
    // The main thread is a single-threaded COM apartment for the whole run.
    virtual void initializeCom() = 0;
    virtual void uninitializeCom() = 0;
    // The command-line arguments after the program name, in order, as UTF-8. An argument that
    // cannot be converted is passed as "". Read before Qt takes its own options out of argv.
    virtual std::vector<std::string> collectArguments(int argc, const char* const* argv) = 0;
    // Places the native window, frame included, at the rectangle given in 96-DPI units scaled
    // to the DPI of the monitor nearest its origin. False when the platform leaves it to Qt.
    virtual bool placeWindow(std::uintptr_t nativeWindow, const WindowRect& logical) = 0;
    // Sets the title bar of the native window dark or light after the user's app theme.
    virtual void applyTitleBarTheme(std::uintptr_t nativeWindow) = 0;
    // Sees each native message of the process; re-applies the title bar theme when the
    // system's colour setting changes. Never consumes a message.
    virtual void observeNativeMessage(std::uintptr_t nativeWindow, const char* eventType,
                                      void* message) = 0;
};

std::unique_ptr<HostPlatform> createHostPlatform();
