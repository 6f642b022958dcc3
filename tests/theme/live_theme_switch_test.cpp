/*
 * Builds each listed widget twice, once before and once after a live theme change, and compares
 * the two grabbed pictures pixel by pixel. The data function supplies factories instead of
 * finished widgets, so the test body decides which look each copy is built in. The applied theme
 * is global state: it is set before the first copy is built, changed while that copy is on screen,
 * and put back to light after each row.
 */
#include "components/desktop_shell.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "providers/theme_provider.h"
#include "screens/auth/code_countdown.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/otp_screen.h"
#include "screens/auth/sign_up_screen.h"
#include "screens/auth/sync_progress_dialog.h"
#include "screens/auth/views/components/terms_and_conditions.h"
#include "screens/onbording/on_bording_screen.h"
#include "services/init_download.h"
#include "support/shell_ports.h"
#include "support/test_env.h"
#include "theme/app_theme.h"
#include "theme/theme_mode_selector.h"

#include <QLabel>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<QWidget*()>;

// Pixels of two pictures of the same size that differ clearly in any channel.
int differingPixels(const QImage& a, const QImage& b) {
    // Pictures of unequal size count as wholly different: a first picture of 1100 by 760 gives
    // 836,000, far over the test's limit. The loop below can then use one set of coordinates for
    // both.
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // One channel is enough, and the limit itself still passes: red 100 against 124 is the
            // same pixel, 100 against 125 is a differing one.
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24) {
                ++count;
            }
        }
    }
    return count;
}

// The flag is captured by value, so the callback stays valid after this function returns. The
// fixed date gives both copies of a shell the same day, whenever the test runs.
DesktopShellPorts shellPortsWith(ShellConnection* connection, bool online) {
    return shellPorts(
        connection, [online] { return online; }, ShellAccount{QStringLiteral("کافه نارنج"), {}},
        QDate(2025, 3, 21));
}

}  // namespace

// Needed to carry a factory through a test data column; the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Factory)

class LiveThemeSwitchTest : public QObject {
    Q_OBJECT
private:
    ShellConnection _connection;
    SyncProgressController _progress;
    std::unique_ptr<ThemeProvider> _provider;

private slots:
    void initTestCase() {
        // The override comes before the provider is made, because the provider looks for its
        // stored mode in the documents folder.
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("live_theme_switch")));
        _provider = std::make_unique<ThemeProvider>();
        // A fixed status and fraction make both copies of the sync dialog show the same progress.
        _progress.updateStatus(QStringLiteral("دریافت محصولات"), 0.4);
    }

    void cleanup() { AppTheme::apply(AppTheme::lightTheme()); }

    // A widget built in one look and then switched live looks exactly like one built in the
    // other look: nothing keeps a colour of the look it was built in.
    void switchedWidgetMatchesOneBuiltInTheNewLook_data() {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("toDark");
        // Each factory is called twice per row, so it must return a new widget on every call; the
        // test body takes ownership of the result.
        const QList<std::pair<const char*, Factory>> widgets = {
            {"login", [] { return new LoginScreen(DB::instance()); }},
            {"sign-up", [] { return new SignUpScreen(DB::instance()); }},
            {"code sheet",
             [] { return new OTPScreen(DB::instance(), QStringLiteral("09120000001")); }},
            {"sync dialog", [this] { return new SyncProgressDialog(nullptr, _progress); }},
            {"terms", [] { return new TermsAndConditionsModal; }},
            {"onboarding", [] { return new OnBordingScreen; }},
            {"theme selector", [this] { return new ThemeModeSelector(_provider.get()); }},
            {"shell online",
             [this] {
                 return new DesktopShell(
                     new QLabel(QStringLiteral("صفحه")), 3, [](int) {},
                     shellPortsWith(&_connection, true));
             }},
            {"shell connecting",
             [this] {
                 return new DesktopShell(
                     new QLabel(QStringLiteral("صفحه")), 0, [](int) {},
                     shellPortsWith(&_connection, false));
             }},
        };
        for (const auto& [name, make] : widgets) {
            // Both directions are tried, since a colour kept from the light look and one kept from
            // the dark look are separate mistakes.
            for (const bool toDark : {true, false}) {
                QTest::addRow("%s to %s", name, toDark ? "dark" : "light")
                    << make << QSize(1100, 760) << toDark;
            }
        }
    }
    void switchedWidgetMatchesOneBuiltInTheNewLook() {
        QFETCH(Factory, make);
        QFETCH(QSize, size);
        QFETCH(bool, toDark);
        // Start in the look opposite to the target, so that the switch below really changes the
        // colours.
        AppTheme::apply(toDark ? AppTheme::lightTheme() : AppTheme::darkTheme());
        std::unique_ptr<QWidget> switched(make());
        switched->resize(size);
        switched->show();
        QVERIFY(QTest::qWaitForWindowExposed(switched.get()));

        AppTheme::apply(toDark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        std::unique_ptr<QWidget> fresh(make());
        fresh->resize(size);
        fresh->show();
        QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
        for (QWidget* w : {switched.get(), fresh.get()}) {
            // A running countdown would show different digits in the two copies. Waiting for it to
            // start first keeps it from starting after the stop.
            if (auto* sheet = qobject_cast<CodeSheet*>(w)) {
                QTRY_VERIFY(sheet->countdown().isRunning());
                sheet->countdown().stop();
            }
        }
        // Only one window holds the focus (a field's focus ring); animations run out on
        // their own.
        auto difference = [&] {
            for (QWidget* w : {switched.get(), fresh.get()}) {
                if (QWidget* focused = w->focusWidget()) {
                    focused->clearFocus();
                }
            }
            return differingPixels(switched->grab().toImage(), fresh->grab().toImage());
        };
        int differing = 0;
        // The comparison is repeated until it passes or times out, with focus cleared again each
        // time. The assignment keeps the last count for the failure message.
        QTRY_VERIFY2((differing = difference()) <= 150,
                     qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }
};

QTEST_MAIN(LiveThemeSwitchTest)
#include "live_theme_switch_test.moc"
