// The host platform on Linux: the program keeps the terminal it was started from, there is no
// COM, and the window manager draws the title bar in the desktop's own theme.

#include "command_line.h"
#include "host_platform.h"

namespace {

class LinuxHostPlatform : public HostPlatform {
public:
    void prepareConsole() override {}
    void initializeCom() override {}
    void uninitializeCom() override {}

    std::vector<std::string> collectArguments(int argc, const char* const* argv) override {
        return argumentsAfterProgramName(argc, argv);
    }

    bool placeWindow(std::uintptr_t, const WindowRect&) override { return false; }
    void applyTitleBarTheme(std::uintptr_t) override {}
    void observeNativeMessage(std::uintptr_t, const char*, void*) override {}
};

}  // namespace

std::unique_ptr<HostPlatform> createHostPlatform() {
    return std::make_unique<LinuxHostPlatform>();
}
