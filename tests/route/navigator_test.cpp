/*
 * Checks which page a route name builds, which pages stay in a Navigator after pushes,
 * replacements, removals and back requests, and when the splash screen moves on. The history tests
 * put a Navigator in a window of their own and compare routeNames(), which runs from the bottom
 * page to the top one. The splash tests need the event loop to turn, since the splash finishes on
 * a timer and removed pages are deleted later.
 */
#include "components/splash_screen.h"
#include "route/navigator.h"
#include "route/router.h"
#include "screens/entry_point/placeholder_page.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The generator makes a label for whatever name it is given, so the history tests need no real
// screens. A route added with addRoute wins over it, which the splash tests depend on. The window
// passed as parent deletes the navigator.
Navigator* navigatorWithPages(QWidget* parent) {
    auto* nav = new Navigator(parent);
    nav->setRouteGenerator([](const QString& name) { return new QLabel(name); });
    return nav;
}

}  // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
private slots:
    // Names must match to the letter: a different case, a different spelling, an unknown name and
    // an empty one land on the fallback page. The route itself is spelled "onbording", so
    // "onboarding" reaches the same page by falling back.
    void routeTableResolvesNamesExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("viewName");
        QTest::newRow("onboarding") << "onbording"
                                    << "OnBordingScreen";
        QTest::newRow("login") << "login"
                               << "LoginScreen";
        QTest::newRow("gate again") << "checkConnections"
                                    << "CheckConnections";
        QTest::newRow("signup") << "signup"
                                << "SignUpScreen";
        QTest::newRow("profile") << "profile"
                                 << "ProfileScreen";
        QTest::newRow("unknown") << "nowhere"
                                 << "OnBordingScreen";
        QTest::newRow("other spelling") << "onboarding"
                                        << "OnBordingScreen";
        QTest::newRow("other case") << "Login"
                                    << "OnBordingScreen";
        QTest::newRow("empty") << ""
                               << "OnBordingScreen";
    }
    void routeTableResolvesNamesExactly() {
        QFETCH(QString, name);
        QFETCH(QString, viewName);
        // The page has no parent here, so the unique_ptr has to delete it.
        std::unique_ptr<QWidget> page(router::generateRoute(name));
        QVERIFY(page);
        QCOMPARE(page->objectName(), viewName);
    }

    void replacementAndRemovalKeepTheRightHistory() {
        QWidget window;
        Navigator* nav = navigatorWithPages(&window);
        nav->pushNamed("a");
        nav->pushNamed("login");
        nav->pushNamed("b");
        // Replacement touches the top page alone: b goes, while a and login stay beneath c.
        nav->pushReplacementNamed("c");
        QCOMPARE(nav->routeNames(), (QStringList{"a", "login", "c"}));

        // Removal works down from the top and stops at the named page, which is kept: c goes,
        // login stays and d lands on it.
        nav->pushNamedAndRemoveUntil("d", "login");
        QCOMPARE(nav->routeNames(), (QStringList{"a", "login", "d"}));

        // No page of that name: every page beneath goes.
        nav->pushNamedAndRemoveUntil("entry", "nothing");
        QCOMPARE(nav->routeNames(), QStringList{"entry"});
        QCOMPARE(nav->count(), 1);
        QCOMPARE(nav->currentRouteName(), QString("entry"));

        nav->pushNamed("x");
        nav->pushNamedAndRemoveAll("/");
        QCOMPARE(nav->routeNames(), QStringList{"/"});
    }

    void theLastPageIsNeverPopped() {
        QWidget window;
        Navigator* nav = navigatorWithPages(&window);
        nav->pushNamed("only");
        QWidget* only = nav->currentPage();
        // pop() reports false on a lone page and leaves it in place; requestBack() must hold to
        // the same rule, or the window would be left without a page.
        QVERIFY(!nav->pop());
        nav->requestBack();
        QCOMPARE(nav->currentPage(), only);
        QCOMPARE(nav->currentWidget(), only);

        nav->pushNamed("above");
        nav->requestBack();
        QCOMPARE(nav->routeNames(), QStringList{"only"});
        QCOMPARE(nav->currentWidget(), only);
    }

    void removedPagesAreDeleted() {
        QWidget window;
        Navigator* nav = navigatorWithPages(&window);
        QPointer<QWidget> first = nav->pushNamed("first");
        nav->pushReplacementNamed("second");
        // The QPointer turns null when the replaced page is really destroyed, which may take a
        // turn of the event loop, hence the waiting check.
        QTRY_VERIFY(first.isNull());
        QVERIFY(!nav->contains(first));
    }

    void splashHandsOverToTheGateOnce() {
        QWidget window;
        Navigator* nav = navigatorWithPages(&window);
        nav->addRoute("/", [] { return new SplashScreen(nullptr, 1); });
        nav->addRoute("/home", [] { return new QLabel("gate"); });
        nav->pushNamed("/");
        QTRY_COMPARE(nav->routeNames(), QStringList{"/home"});
    }

    void splashRemovedEarlyLeadsNowhere() {
        QWidget window;
        Navigator* nav = navigatorWithPages(&window);
        // Counts how often the "/home" page is built, so any move to the gate shows up even if
        // that page were removed again.
        int gates = 0;
        nav->addRoute("/home", [&gates] {
            ++gates;
            return new QLabel("gate");
        });
        auto* splash = new SplashScreen(nullptr, 5);
        QSignalSpy finished(splash, &SplashScreen::finished);
        nav->push("/", splash);
        QPointer<SplashScreen> alive(splash);
        nav->pushNamedAndRemoveAll("login");  // the splash leaves before its time
        QTRY_VERIFY(alive.isNull());          // and its timer with it
        // Checked after the splash is gone: from then on it can emit nothing more, so a count of
        // zero is final.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(gates, 0);
        QCOMPARE(nav->routeNames(), QStringList{"login"});
    }

    void splashCoveredByAnotherPageDoesNotNavigate() {
        QWidget window;
        Navigator* nav = navigatorWithPages(&window);
        int gates = 0;
        nav->addRoute("/home", [&gates] {
            ++gates;
            return new QLabel("gate");
        });
        auto* splash = new SplashScreen(nullptr, 1);
        QSignalSpy finished(splash, &SplashScreen::finished);
        nav->push("/", splash);
        nav->pushNamed("above");
        // The splash still reports that it has finished while covered; what must not happen is the
        // push of "/home" over the page above it.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(gates, 0);
        QCOMPARE(nav->routeNames(), (QStringList{"/", "above"}));
    }

    void rootNavigatorStartsOnTheSplash() {
        QWidget window;
        Navigator* nav = router::createRootNavigator(&window);
        // root() gives the navigator just created, and of() finds the same one starting from a
        // page inside it.
        QCOMPARE(Navigator::root(), nav);
        QCOMPARE(nav->routeNames(), QStringList{"/"});
        QVERIFY(qobject_cast<SplashScreen*>(nav->currentPage()));
        QCOMPARE(Navigator::of(nav->currentPage()), nav);
    }
};

QTEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
