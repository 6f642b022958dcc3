#include "screens/auth/auth_ports.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "link/device_identity.h"
#include "link/server_link.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "route/navigator.h"
#include "services/account_sign_out.h"
#include "services/http_client.h"
#include "services/kept_sales_notice.h"
#include "services/whole_period_book.h"
#include "db/account_store.h"
#include "db/table_order_store.h"

#include <QPointer>

namespace {

template <typename Holder>
Holder* holderOf(QWidget* window, const std::function<Holder*(QWidget*)>& fromRoot) {
    if (!window) {
        return nullptr;
    }
    if (fromRoot) {
        if (Holder* holder = fromRoot(window)) {
            return holder;
        }
    }
    return window->findChild<Holder*>();
}

NotifierStoreProducts* productsOf(QWidget* window) {
    return holderOf(window, rootHolderLookup().products);
}

InvoiceState* invoiceStateOf(QWidget* window) {
    return holderOf(window, rootHolderLookup().invoiceState);
}

StatisticsProvider* statisticsOf(QWidget* window) {
    return holderOf(window, rootHolderLookup().statistics);
}

}  // namespace

RootHolderLookup& rootHolderLookup() {
    static RootHolderLookup lookup;
    return lookup;
}

ConnectingState* connectingStateOf(QWidget* widget) {
    return holderOf(widget ? widget->window() : nullptr, rootHolderLookup().connectingState);
}

namespace {

AuthPorts (*installedWiring)() = nullptr;

}  // namespace

void installAuthPorts(AuthPorts (*wiring)()) {
    installedWiring = wiring;
}

AuthPorts& authPorts() {
    static AuthPorts ports = installedWiring ? installedWiring() : AuthPorts();
    return ports;
}

AuthPorts defaultAuthPorts(DB& db) {
    AuthPorts ports;
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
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
    ports.openShell = [&db](QWidget* from) {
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
        // Sales of another store waiting on this device are not this store's: say so.
        if (const std::optional<QString> notice =
                keptSalesNotice(db, constants::user().id.value_or(0))) {
            showInfo(window ? window : navigator, *notice, 10);
        }
    };
    ports.signIn = [](const userModel& account) {
        constants::setUser(account);
        linkFollowStoredAccount();  // the link is the new account's from now on
    };
    ports.clearDatabase = [&db] {
        // Sales made offline and never sent stay: they exist nowhere else, and wait aside for
        // their own store's next sign-in. The previous account's link closes with its rows.
        return accountsignout::signOut(db, AccountStore::UnsentSales::Keep);
    };
    ports.clearForSessionReset = [&db] {
        return accountsignout::signOut(db, AccountStore::UnsentSales::Keep,
                                       AccountStore::DeviceKept::Everything);
    };
    ports.downloadPorts = [&db](QWidget* context) {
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
        download.refreshHolders = [window, &db] {
            if (StatisticsProvider* statistics = statisticsOf(window)) {
                statistics->refresh();
            }
            if (InvoiceState* orders = invoiceStateOf(window)) {
                orders->setInvoices(TableOrderStore(db).getInvoices());
            }
        };
        download.signIn = [&db](const userModel& account) {
            constants::setUser(account);
            // The download dropped the dashboards' book: made again in the background.
            WholePeriodBook::prepareInBackground(db.filePath());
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
