#include "ui/router.h"

#include "components/server_sign_out.h"
#include "components/splash_screen.h"
#include "db/db.h"
#include "link/server_link.h"
#include "route/navigator.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/sign_up_screen.h"
#include "screens/onbording/on_bording_screen.h"
#include "screens/entry_point/entry_point.h"
#include "screens/profile_screen/profile_screen.h"
#include "services/http_client.h"
#include "ui/start_gate.h"

#include <functional>

namespace router {

namespace {

struct RouteRow {
    const char* name;
    std::function<QWidget*()> create;
};

QWidget* onboardingScreen() {
    return new OnBordingScreen;
}

// The route table, compared in order. The screens of sign-in and onboarding take their rows'
// places here as they are written.
const QList<RouteRow>& routeTable() {
    static const QList<RouteRow> rows = {
        {"onbording", onboardingScreen},
        {"login", [] { return new LoginScreen(DB::instance()); }},
        {"checkConnections", [] { return new CheckConnections; }},
        {"signup", [] { return new SignUpScreen(DB::instance()); }},
        {"entry_point", [] { return new EntryPoint(DB::instance()); }},
        {"profile", [] { return new ProfileScreen(DB::instance()); }},
    };
    return rows;
}

// Wired when the library loads, before any screen acts: the sign-in screens' ports reach the
// program's one database, and the HTTP client and the link, which sit in the core below every
// window, reach the sign-out through these handlers (a refusal on either signs out the same way).
[[maybe_unused]] const bool kWired = [] {
    installAuthPorts([] { return defaultAuthPorts(DB::instance()); });
    const auto signOut = [](QObject* context) {
        return signOutEndedSession(DB::instance(), context);
    };
    HttpClient::setSessionEndedHandler(signOut);
    ServerLink::setSessionRefusedHandler(signOut);
    return true;
}();

}  // namespace

QWidget* generateRoute(const QString& name) {
    for (const RouteRow& row : routeTable()) {
        if (name == QLatin1String(row.name)) {
            return row.create();
        }
    }
    return onboardingScreen();
}

Navigator* createRootNavigator(QWidget* parent) {
    auto* nav = new Navigator(parent);
    nav->addRoute(QStringLiteral("/"), [] { return new SplashScreen; });
    nav->addRoute(QStringLiteral("/home"), [] { return new CheckConnections; });
    nav->setRouteGenerator(&generateRoute);
    Navigator::setRoot(nav);
    nav->pushNamed(QStringLiteral("/"));
    return nav;
}

}  // namespace router
