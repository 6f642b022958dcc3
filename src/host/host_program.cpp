#include "host_program.h"

#include "first_paint_gate.h"
#include "host_main_window.h"
#include "host_paths.h"
#include "host_platform.h"
#include "window_placement.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QLibrary>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

using RegisterServicesFunction = int (*)();
using AppEntryFunction = int (*)(QMainWindow*, int, const char* const*);

void reportError(const QString& message) {
    std::fprintf(stderr, "solvanta: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Hands every native message to the platform, which keeps the title bar in the user's theme.
class NativeMessageObserver : public QAbstractNativeEventFilter {
public:
    NativeMessageObserver(HostPlatform& platform, std::uintptr_t window)
        : _platform(platform), _window(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        _platform.observeNativeMessage(_window, eventType.constData(), message);
        return false;
    }

private:
    HostPlatform& _platform;
    std::uintptr_t _window;
};

// Qt places windows in device-independent pixels and scales them by the screen's ratio itself.
// The physical rectangle follows the program's own rule (truncation) and is mapped back, which
// is exact wherever the ratio gives whole pixels (1, 1.5, 2); the platform may then place the
// native window exactly.
void placeMainWindow(QWidget& window) {
    const QPoint origin(mainWindowLogicalRect.x, mainWindowLogicalRect.y);
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const auto dpi = static_cast<unsigned>(std::lround(standardDpi * ratio));
    const WindowRect physical = scaleToDpi(mainWindowLogicalRect, dpi);
    const auto logical = [ratio](int value) {
        return static_cast<int>(std::lround(value / ratio));
    };
    window.move(logical(physical.x), logical(physical.y));
    window.resize(logical(physical.width), logical(physical.height));
}

}  // namespace

HostProgram::HostProgram(HostPlatform& platform, std::vector<std::string> arguments,
                         QString dataFolder)
    : _platform(platform), _arguments(std::move(arguments)), _dataFolder(std::move(dataFolder)) {}

int HostProgram::run() {
    // The host's resources live in a static library; the linker keeps them only when named.
    Q_INIT_RESOURCE(host);
    HostMainWindow window;
    window.setWindowTitle(QStringLiteral("Solvanta"));
    // The icon is read once the window has painted: reading the picture first loads every image
    // plug-in of the system to ask which one reads it (about 20 ms the first frame waited for).
    QObject::connect(
        &window, &HostMainWindow::firstPaintShown, &window,
        [&window] { window.setWindowIcon(QIcon(QStringLiteral(":/host/solvanta.png"))); },
        Qt::QueuedConnection);
    placeMainWindow(window);

    // The native window exists from here on, still hidden.
    const WId nativeWindow = window.winId();
    if (nativeWindow == 0) {
        reportError(QStringLiteral("the main window could not be created."));
        return 1;
    }
    // Where the platform can, it puts the outer frame at the exact physical rectangle.
    _platform.placeWindow(static_cast<std::uintptr_t>(nativeWindow), mainWindowLogicalRect);
    _platform.applyTitleBarTheme(static_cast<std::uintptr_t>(nativeWindow));
    NativeMessageObserver observer(_platform, static_cast<std::uintptr_t>(nativeWindow));
    qApp->installNativeEventFilter(&observer);

    const QString libraryPath = appLibraryPath(_dataFolder);
    QLibrary library(libraryPath);
    if (!library.load()) {
        reportError(QStringLiteral("cannot load the application library %1: %2")
                        .arg(libraryPath, library.errorString()));
        return 1;
    }
    const auto registerServices =
        reinterpret_cast<RegisterServicesFunction>(library.resolve(registerPlatformServicesSymbol));
    const auto entry = reinterpret_cast<AppEntryFunction>(library.resolve(appEntrySymbol));
    if (!registerServices || !entry) {
        const char* missing = !entry ? appEntrySymbol : registerPlatformServicesSymbol;
        reportError(QStringLiteral("%1 is not a Solvanta application library: it has no %2.")
                        .arg(libraryPath, QString::fromLatin1(missing)));
        return 1;
    }

    registerServices();

    std::vector<const char*> argv;
    argv.reserve(_arguments.size() + 1);
    for (const std::string& argument : _arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    const int started = entry(&window, static_cast<int>(_arguments.size()), argv.data());
    if (started != 0) {
        reportError(
            QStringLiteral("the application library could not start (code %1).").arg(started));
        return 1;
    }

    if (qEnvironmentVariable(exitAfterFirstPaintVariable) == QLatin1String("1")) {
        QObject::connect(&window, &HostMainWindow::firstPaintShown, &window, [&window] {
            const QRect frame = window.frameGeometry();
            const double ratio = window.devicePixelRatioF();
            const auto physical = [ratio](int value) { return qRound(value * ratio); };
            std::printf("first paint: %s %d,%d %dx%d physical %d,%d %dx%d\n",
                        qPrintable(window.windowTitle()), frame.x(), frame.y(), window.width(),
                        window.height(), physical(frame.x()), physical(frame.y()),
                        physical(window.width()), physical(window.height()));
            std::fflush(stdout);
            QTimer::singleShot(0, &window, &QWidget::close);
        });
    }

    window.setQuitWhenClosed(true);
    showAfterFirstPaint(window);
    const int exitCode = QApplication::exec();
    qApp->removeNativeEventFilter(&observer);
    return exitCode;
}
