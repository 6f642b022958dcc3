#include "ui/store_download_wiring.h"

#include "components/modal_loop.h"
#include "components/server_sign_out.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/sync_progress_dialog.h"
#include "services/http_client.h"
#include "services/store_download_restart.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// The window the pages are shown in; none in a process without one.
QWidget* pagesWindow() {
    Navigator* navigator = Navigator::root();
    return navigator ? navigator->window() : nullptr;
}

}  // namespace

// The window shows the download as a sign-in shows it (the progress over the whole window), and
// then leads back through the start: the shell opens on the store as downloaded, or, when the
// download failed (the store is gone from this device), the way to sign in again opens with the
// reason.
void installStoreDownloadRestart() {
    if (QCoreApplication::instance()->findChild<StoreDownloadRestart*>()) {
        return;
    }
    // Nothing is read here but the bus: the ports are asked when a run starts.
    StoreDownloadRestart::Ports ports;
    ports.database = []() -> DB& { return DB::instance(); };
    ports.http = []() -> HttpClient& { return authPorts().http(); };
    ports.download = [] {
        return authPorts().downloadPorts ? authPorts().downloadPorts(pagesWindow())
                                         : InitDownloadPorts{};
    };
    ports.deviceId = [] { return authPorts().deviceId ? authPorts().deviceId() : QString(); };
    auto* restart =
        new StoreDownloadRestart(constants::newService(), ports, QCoreApplication::instance());
    const auto shown = std::make_shared<QPointer<SyncProgressDialog>>();
    QObject::connect(restart, &StoreDownloadRestart::started, restart, [restart, shown] {
        QWidget* window = pagesWindow();
        if (window && restart->progress()) {
            *shown = SyncProgressDialog::open(window, *restart->progress());
            // Painted now: the clearing that follows holds this thread for a moment.
            (*shown)->repaint();
        }
    });
    QObject::connect(restart, &StoreDownloadRestart::finished, restart,
                     [shown](bool ok, const QString& message) {
                         if (*shown) {
                             (*shown)->close();
                         }
                         QPointer<QWidget> window = pagesWindow();
                         // Another sign-out that ended the run leads on itself.
                         if (!window || (!ok && message.isEmpty())) {
                             return;
                         }
                         returnToStart(window);
                         if (!ok) {
                             ModalLoop::afterLoops(window, [window, message] {
                                 if (window) {
                                     showError(window, message, 4);
                                 }
                             });
                         }
                     });
}
