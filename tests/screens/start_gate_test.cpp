/*
 * Checks the start gate's decisions with counting ports in place of the database. A navigator
 * shows the gate, the gate reads the number of accounts when the event loop runs, and the tests
 * compare the route history with the counted reads, clearings and refreshes. Changing the fixture
 * between the first check and a press on retry lets one test cover both a failure and the recovery
 * from it.
 */
#include "route/navigator.h"
#include "support/recording_messages.h"
#include "ui/start_gate.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Records what the gate did with its ports.
struct GateFixture {
    // No value stands for a failed read; the default 0 leads to clearing and onboarding.
    std::optional<int> rows = 0;
    int reads = 0;
    int clears = 0;
    bool clearingWorks = true;
    int refreshes = 0;
    QStringList errors;
    RecordingMessages messages;

    // The ports read the fixture at each call, so a test can change rows or clearingWorks after
    // the gate has been built and before it retries.
    StartGatePorts ports() {
        messages.onShown = [this](const ShownMessage& shown) {
            if (shown.kind == QLatin1String("error")) {
                // Text and duration are joined into one string, so an error shown for 3 seconds is
                // compared as "text|3".
                errors << QStringLiteral("%1|%2").arg(shown.text).arg(shown.seconds);
            }
        };
        StartGatePorts p;
        p.readAccounts = [this] {
            ++reads;
            return rows;
        };
        p.clearDatabase = [this] {
            ++clears;
            return clearingWorks;
        };
        p.refreshStatistics = [this](QWidget*) { ++refreshes; };
        return p;
    }
};

// The window owns the navigator. The gate's check has not run yet when this returns, so callers
// can still fetch the gate page and must wait for the result.
Navigator* gateNavigator(QWidget* window, GateFixture& fixture) {
    auto* nav = new Navigator(window);
    nav->addRoute("/home", [&fixture] { return new CheckConnections(fixture.ports()); });
    nav->setRouteGenerator([](const QString& name) { return new QLabel(name); });
    nav->pushNamed("/home");
    return nav;
}

}  // namespace

// Each test builds its own window and fixture, so no counts carry over from one to the next.
class StartGateTest : public QObject {
    Q_OBJECT
private slots:
    void accountRowsDecideTheWay_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<int>("clears");
        QTest::newRow("no account") << 0 << QStringList{"/home", "onbording"} << 1;
        QTest::newRow("one account") << 1 << QStringList{"entry_point"} << 0;
        // Two accounts are cleared just as an empty start is; only a single account is left alone.
        QTest::newRow("two accounts") << 2 << QStringList{"/home", "onbording"} << 1;
    }
    void accountRowsDecideTheWay() {
        QFETCH(int, rows);
        QFETCH(QStringList, history);
        QFETCH(int, clears);
        QWidget window;
        GateFixture fixture;
        fixture.rows = rows;
        Navigator* nav = gateNavigator(&window, fixture);
        QTRY_COMPARE(nav->routeNames(), history);
        QCOMPARE(fixture.clears, clears);
        // Exactly one read shows that the waiting did not set off a second check.
        QCOMPARE(fixture.reads, 1);
        // The statistics are refreshed in every case, once.
        QCOMPARE(fixture.refreshes, 1);
        QVERIFY(fixture.errors.isEmpty());
    }

    void backFromOnboardingShowsTheWaitingViewWithoutANewCheck() {
        QWidget window;
        GateFixture fixture;
        Navigator* nav = gateNavigator(&window, fixture);
        QTRY_COMPARE(nav->routeNames(), (QStringList{"/home", "onbording"}));
        nav->requestBack();
        auto* gate = qobject_cast<CheckConnections*>(nav->currentPage());
        QVERIFY(gate);
        QVERIFY(gate->isLoading());
        // Delivers whatever is still queued, so a second check started by going back would show up
        // in the read count.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(fixture.reads, 1);
        QCOMPARE(nav->routeNames(), QStringList{"/home"});
    }

    void aFailedReadShowsTheErrorPageAndRetryReadsAgain() {
        QWidget window;
        GateFixture fixture;
        fixture.rows = std::nullopt;
        Navigator* nav = gateNavigator(&window, fixture);
        auto* gate = qobject_cast<CheckConnections*>(nav->currentPage());
        // The route does not change on a failure, so the test waits for the read itself.
        QTRY_COMPARE(fixture.reads, 1);
        QCOMPARE(fixture.errors, QStringList{"بارگزاری اطلاعات با خطا همراه بود|3"});
        QVERIFY(!gate->isLoading());
        // A failed read must not be taken for "no accounts", which would clear the stored data.
        QCOMPARE(fixture.clears, 0);
        QCOMPARE(nav->routeNames(), QStringList{"/home"});
        auto* error = gate->findChild<QWidget*>("gateError");
        // The window is never shown, so isVisible would be false here; isVisibleTo asks only about
        // the widgets up to the gate.
        QVERIFY(error && error->isVisibleTo(gate));

        fixture.rows = 1;
        auto* retry = gate->findChild<QPushButton*>("retryButton");
        QVERIFY(retry);
        retry->click();
        // No waiting here: the click reads and navigates before it returns.
        QCOMPARE(fixture.reads, 2);
        QCOMPARE(nav->routeNames(), QStringList{"entry_point"});
    }

    void aFailedClearingStaysOnTheErrorPage() {
        QWidget window;
        GateFixture fixture;
        // Rows stay at the default 0, so the gate has to clear, and that is the step that fails.
        fixture.clearingWorks = false;
        Navigator* nav = gateNavigator(&window, fixture);
        auto* gate = qobject_cast<CheckConnections*>(nav->currentPage());
        QTRY_COMPARE(fixture.clears, 1);
        QCOMPARE(fixture.errors, QStringList{"بارگزاری اطلاعات با خطا همراه بود|3"});
        QVERIFY(!gate->isLoading());
        QCOMPARE(nav->routeNames(), QStringList{"/home"});

        fixture.clearingWorks = true;
        gate->findChild<QPushButton*>("retryButton")->click();
        // The second clearing is the retry's; only after it succeeds does onboarding open.
        QCOMPARE(fixture.clears, 2);
        QCOMPARE(nav->routeNames(), (QStringList{"/home", "onbording"}));
    }

    void aGateNoLongerShownDoesNotNavigate() {
        QWidget window;
        GateFixture fixture;
        fixture.rows = 1;
        auto* nav = new Navigator(&window);
        nav->setRouteGenerator([](const QString& name) { return new QLabel(name); });
        // Pushed directly, so the test can cover the gate before the event loop has run its check.
        nav->push("/home", new CheckConnections(fixture.ports()));
        nav->pushNamed("above");  // covers the gate before its check runs
        QTRY_COMPARE(fixture.reads, 1);
        // The read still takes place, but its single account must not replace the history with
        // "entry_point" while another page is on top.
        QCOMPARE(nav->routeNames(), (QStringList{"/home", "above"}));
    }
};

QTEST_MAIN(StartGateTest)
#include "start_gate_test.moc"
