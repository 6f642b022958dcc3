#include "platform/url_launcher.h"

#include <QDesktopServices>

bool DesktopUrlLauncher::canLaunch(const QUrl& url) {
    // A relative or scheme-less text would be taken as a local file by the system.
    return url.isValid() && !url.isRelative() && !url.scheme().isEmpty();
}

bool DesktopUrlLauncher::launch(const QUrl& url) {
    return canLaunch(url) && QDesktopServices::openUrl(url);
}
