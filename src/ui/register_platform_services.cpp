#include "ui/register_platform_services.h"

#include "platform/file_selector.h"
#include "platform/location_service.h"
#include "platform/platform_services.h"
#include "platform/speech_recognition.h"
#include "platform/url_launcher.h"
#include "ui/dialog_file_selector.h"

namespace {

// A service already present (a second call, or a fake put in by a test) is kept.
template <class Interface, class Implementation>
void registerOnce(PlatformServices& services, const char* name) {
    const QString key = QString::fromLatin1(name);
    if (!services.contains(key)) {
        services.registerService<Interface>(key, std::make_unique<Implementation>());
    }
}

}  // namespace

extern "C" int solvanta_register_platform_services() {
    namespace names = platform_service_names;
    PlatformServices& services = PlatformServices::instance();

    // (1) notifications: NotificationService (src/platform/notification_service.*) goes here.
    registerOnce<FileSelector, DialogFileSelector>(services, names::fileSelector);
    registerOnce<LocationService, UnavailableLocationService>(services, names::location);
    // (4) printing: PrintService (src/platform/print_service.*) goes here.
    registerOnce<SpeechRecognition, UnavailableSpeechRecognition>(services,
                                                                  names::speechRecognition);
    registerOnce<UrlLauncher, DesktopUrlLauncher>(services, names::urlLauncher);
    return 0;
}
