#pragma once

#include <QString>

#include <string>
#include <vector>

class HostPlatform;

// Names of the application library's exported functions that the host calls.
inline constexpr char registerPlatformServicesSymbol[] = "solvanta_register_platform_services";
inline constexpr char appEntrySymbol[] = "solvanta_app_main";

// For the program's own tests only: when this environment variable is "1", the host prints the
// window's title and geometry once the window has been painted on screen, then closes it.
inline constexpr char exitAfterFirstPaintVariable[] = "SOLVANTA_HOST_EXIT_AFTER_FIRST_PAINT";

// Runs the program inside an existing QApplication: opens the main window, loads the
// application library from the data folder, registers the platform services, runs the
// library's entry with the arguments and the event loop. Returns the process exit code: 0 after
// a normal close, 1 when the window or the library fails (the reason goes to standard error).
class HostProgram {
public:
    HostProgram(HostPlatform& platform, std::vector<std::string> arguments, QString dataFolder);

    int run();

private:
    HostPlatform& _platform;
    std::vector<std::string> _arguments;
    QString _dataFolder;
};
