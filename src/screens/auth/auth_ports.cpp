#include "screens/auth/auth_ports.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "link/device_identity.h"
#include "link/server_link.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "route/navigator.h"
#include "services/http_client.h"
#include "ui/root_view.h"

#include <QPointer>

namespace {

// The shared holders belong to the root view of the window; the root view makes a holder the
// first time it is read. Without a root view (a bare window), a holder placed in the window's
// tree is used.
MyApp* rootOf(QWidget* window) {
    if (!window) {
        return nullptr;
    }
    if (auto* root = qobject_cast<MyApp*>(window)) {
        return root;
    }
    return window->findChild<MyApp*>();
}

NotifierStoreProducts* productsOf(QWidget* window) {
    if (MyApp* root = rootOf(window)) {
        return &root->notifierStoreProducts();
    }
    return window ? window->findChild<NotifierStoreProducts*>() : nullptr;
}

InvoiceState* invoiceStateOf(QWidget* window) {
    if (MyApp* root = rootOf(window)) {
        return &root->invoiceState();
    }
    return window ? window->findChild<InvoiceState*>() : nullptr;
}

StatisticsProvider* statisticsOf(QWidget* window) {
    if (MyApp* root = rootOf(window)) {
        return &root->statisticsProvider();
    }
    return window ? window->findChild<StatisticsProvider*>() : nullptr;
}

}  // namespace

AuthPorts& authPorts() {
    static AuthPorts ports = defaultAuthPorts();
    return ports;
}

QString digitsOnly(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            digits += c;
        } else if (u >= 0x06F0 && u <= 0x06F9) {  // Persian digits
            digits += QChar(u'0' + (u - 0x06F0));
        } else if (u >= 0x0660 && u <= 0x0669) {  // Arabic-Indic digits
            digits += QChar(u'0' + (u - 0x0660));
        }
    }
    return digits;
}

AuthPorts defaultAuthPorts() {
    AuthPorts ports;
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
    ports.showError = [](QWidget* context, const QString& text, int seconds) {
        showError(context, text, seconds);
    };
    ports.showSuccess = [](QWidget* context, const QString& text, int seconds) {
        showSuccess(context, text, seconds);
    };
    ports.openSheet = [](QWidget* context, QWidget* sheet, double heightFactor, bool dismissible) {
        BottomSheetOptions options;
        options.isDismissible = dismissible;
        if (heightFactor > 0 && context && context->window()) {
            options.height = context->window()->height() * heightFactor;
        }
        customModalBottomSheet(context, sheet, {}, options);
    };
    ports.closeSheet = [](QWidget* view) { CustomModalBottomSheet::closeEnclosing(view); };
    ports.pushNamed = [](QWidget* from, const QString& route) {
        Navigator* navigator = Navigator::of(from);
        if (!navigator) {
            navigator = Navigator::root();
        }
        if (navigator) {
            navigator->pushNamed(route);
        }
    };
    ports.openShell = [](QWidget* from) {
        // The home page becomes the only page: nothing of the way in (start gate, onboarding,
        // sign-in) stays beneath it for a back request to reveal, and the sheet that holds
        // `from` goes too.
        QWidget* window = from ? from->window() : nullptr;
        Navigator* navigator = Navigator::root();
        if (window) {
            for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(window)) {
                sheet->closeWith();
            }
        }
        if (navigator) {
            navigator->pushNamedAndRemoveAll(QStringLiteral("entry_point"));
        }
    };
    ports.signIn = [](const userModel& account) {
        constants::setUser(account);
        linkFollowStoredAccount();  // the link is the new account's from now on
    };
    ports.clearDatabase = [] {
        // Sales made offline and never sent stay: they exist nowhere else, and the uploader
        // sends them once the account's link is up.
        const bool cleared = DB::instance().clearDatabase(DB::UnsentSales::Keep);
        // The previous account's link closes with its rows.
        linkFollowStoredAccount();
        return cleared;
    };
    ports.downloadPorts = [](QWidget* context) {
        // The window is read when each step runs: the sheet may be gone by then, the window
        // stays.
        QPointer<QWidget> window = context ? context->window() : nullptr;
        InitDownloadPorts download;
        download.clearSharedProducts = [window] {
            if (NotifierStoreProducts* products = productsOf(window)) {
                products->clear();
            }
        };
        download.setProducts = [window](const QList<StoreProducts>& downloaded) {
            if (NotifierStoreProducts* products = productsOf(window)) {
                products->setProducts(downloaded);
            }
        };
        download.refreshHolders = [window] {
            if (StatisticsProvider* statistics = statisticsOf(window)) {
                statistics->refresh();
            }
            if (InvoiceState* orders = invoiceStateOf(window)) {
                orders->setInvoices(DB::instance().getInvoices());
            }
        };
        download.signIn = [](const userModel& account) {
            constants::setUser(account);
            // The account was confirmed just now: the home page need not check it again.
            constants::setSessionChecked();
        };
        download.startLink = [] { linkFollowStoredAccount(); };
        return download;
    };
    ports.openUrl = [](const QUrl& url) {
        auto* launcher = PlatformServices::instance().get<UrlLauncher>(
            QString::fromLatin1(platform_service_names::urlLauncher));
        DesktopUrlLauncher fallback;
        UrlLauncher& use = launcher ? *launcher : static_cast<UrlLauncher&>(fallback);
        if (use.canLaunch(url)) {
            use.launch(url);
        }
    };
    ports.deviceId = [] { return globalDeviceId(); };
    ports.deviceName = [] { return globalDeviceName(); };
    return ports;
}
