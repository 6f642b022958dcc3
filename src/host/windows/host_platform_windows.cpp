// The host platform on Windows: console for diagnostics, the COM apartment, the command line
// read again as UTF-16, and the title bar following the user's app theme. Free of Qt: the
// native window arrives as its HWND value.

#include "host_platform.h"
#include "title_bar_theme.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <cstring>
#include <io.h>
#include <iostream>

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD immersiveDarkModeAttribute = 20;
constexpr wchar_t personalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t lightThemeValue[] = L"AppsUseLightTheme";

// UTF-8 of a wide text; empty for no text, an empty text, or one that is not valid UTF-16.
std::string wideToUtf8(const wchar_t* text) {
    if (!text) {
        return {};
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    const int length = size - 1;
    if (length <= 0) {
        return {};
    }
    std::string converted(static_cast<std::size_t>(length), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length,
                                            converted.data(), length, nullptr, nullptr);
    return written == 0 ? std::string() : converted;
}

void reopenOnConsole(FILE* stream, int descriptor) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
        _dup2(_fileno(stdout), descriptor);
    }
}

void openDebugConsole() {
    if (!AllocConsole()) {
        return;
    }
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
}

std::optional<std::uint32_t> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, personalizeKey, lightThemeValue,
                                        RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool isColourChange(const MSG& message) {
    if (message.message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        return true;
    }
    // Switching the app theme in the settings is announced as "ImmersiveColorSet".
    if (message.message == WM_SETTINGCHANGE && message.lParam != 0) {
        const auto* area = reinterpret_cast<const wchar_t*>(message.lParam);
        return std::wcscmp(area, L"ImmersiveColorSet") == 0;
    }
    return false;
}

class WindowsHostPlatform : public HostPlatform {
public:
    void prepareConsole() override {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
            openDebugConsole();
        }
    }

    void initializeCom() override {
        // The result is ignored: an apartment set up earlier in the thread is fine.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }

    void uninitializeCom() override { CoUninitialize(); }

    std::vector<std::string> collectArguments(int, const char* const*) override {
        // argv is in the ANSI code page; the command line itself is UTF-16.
        std::vector<std::string> arguments;
        int count = 0;
        wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
        if (!split) {
            return arguments;
        }
        for (int i = 1; i < count; ++i) {
            arguments.push_back(wideToUtf8(split[i]));
        }
        LocalFree(split);
        return arguments;
    }

    bool placeWindow(std::uintptr_t nativeWindow, const WindowRect& logical) override {
        if (nativeWindow == 0) {
            return false;
        }
        // The origin is taken unscaled to find the monitor.
        const HMONITOR monitor =
            MonitorFromPoint(POINT{logical.x, logical.y}, MONITOR_DEFAULTTONEAREST);
        UINT dpiX = standardDpi;
        UINT dpiY = standardDpi;
        if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) {
            dpiX = standardDpi;
        }
        const WindowRect physical = scaleToDpi(logical, dpiX);
        return SetWindowPos(reinterpret_cast<HWND>(nativeWindow), nullptr, physical.x, physical.y,
                            physical.width, physical.height, SWP_NOZORDER | SWP_NOACTIVATE) != 0;
    }

    void applyTitleBarTheme(std::uintptr_t nativeWindow) override {
        const std::optional<bool> dark = darkTitleBarFor(readAppsUseLightTheme());
        if (!dark || nativeWindow == 0) {
            return;
        }
        const BOOL value = *dark ? TRUE : FALSE;
        DwmSetWindowAttribute(reinterpret_cast<HWND>(nativeWindow), immersiveDarkModeAttribute,
                              &value, sizeof(value));
    }

    void observeNativeMessage(std::uintptr_t nativeWindow, const char* eventType,
                              void* message) override {
        if (!eventType || !message || std::strcmp(eventType, "windows_generic_MSG") != 0) {
            return;
        }
        const auto* msg = static_cast<const MSG*>(message);
        if (reinterpret_cast<std::uintptr_t>(msg->hwnd) == nativeWindow && isColourChange(*msg)) {
            applyTitleBarTheme(nativeWindow);
        }
    }
};

}  // namespace

std::unique_ptr<HostPlatform> createHostPlatform() {
    return std::make_unique<WindowsHostPlatform>();
}
