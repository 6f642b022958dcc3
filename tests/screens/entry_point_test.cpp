/*
 * Exercises the shell that holds the program's pages: when a page is built, which access flag
 * guards it, what a back request does and what runs after the start. EntryFixture supplies ports
 * whose lambdas read and write its own members, so a test steers flags and time by assignment and
 * afterwards reads what was built, shown or closed. Those lambdas point back at the fixture, so it
 * is declared before the entry point and must outlive it. Refusals and error messages both land in
 * errors as "text|seconds".
 */
#include "db/db.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/desktop_shell.h"
#include "route/navigator.h"
#include "screens/auth/auth_ports.h"
#include "screens/entry_point/entry_point.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <map>

// Lets FlagAnswer travel through QVariant as a test column. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(FlagAnswer)

namespace {

const QString kReports = QStringLiteral(
    "دسترسی شما به بخش گزارشات محدود شده است. از قسمت تنظیمات وارد بخش دسترسی‌ها شوید و سطح دسترسی خود را تعیین کنید.");

// The entry point's surroundings: flags, clock, messages and the start-up loads, recorded.
struct EntryFixture {
    // Answers for single flags; a flag without an entry here gets otherFlags, which grants by
    // default. Tests may change it between two selections.
    std::map<AccessFlag, FlagAnswer> flags;
    FlagAnswer otherFlags = FlagAnswer::Granted;
    // Grows on each read whatever the answer, so an empty list proves that no flag was asked for.
    std::vector<AccessFlag> flagReads;
    QStringList errors;
    // Moves only when a test advances it, which makes the 3 s limit of the back rule exact to the
    // millisecond.
    QDateTime now = QDateTime(QDate(2025, 3, 21), QTime(10, 0));
    // Three states: true for an unsent sale, false for all sent, and nullopt for a read that
    // failed.
    std::optional<bool> unsent = false;
    // Keeps each value passed, so a test can tell "set to false" from "not set".
    std::vector<bool> notSaveInvoice;
    int uploaderStarts = 0;
    int windowCloses = 0;
    std::vector<int> built;  // the pages created, in order
    RecordingAccessGate gate;
    RecordingMessages messages;

    // The lambdas capture this, so the fixture must not be copied or moved once the ports have
    // been handed out.
    EntryPointPorts ports() {
        messages.onShown = [this](const ShownMessage& shown) {
            // Other kinds of message are left out, so an empty errors list does not mean that
            // nothing was shown.
            if (shown.kind == QLatin1String("error")) {
                errors << QStringLiteral("%1|%2").arg(shown.text).arg(shown.seconds);
            }
        };
        gate.answer = [this](AccessFlag f) {
            flagReads.push_back(f);
            auto it = flags.find(f);
            return it == flags.end() ? otherFlags : it->second;
        };
        gate.onRefusal = [this](const QString& text, int seconds) {
            errors << QStringLiteral("%1|%2").arg(text).arg(seconds);
        };
        EntryPointPorts p;
        // Notes the index and returns null, which leaves the building to the entry point. The
        // order of creation can be watched without replacing the real pages.
        p.createPage = [this](int index) -> QWidget* {
            built.push_back(index);
            return nullptr;  // the program's own page
        };
        p.readHasUnsentInvoices = [this] { return unsent; };
        p.setNotSaveInvoice = [this](QWidget*, bool v) { notSaveInvoice.push_back(v); };
        p.startUploader = [this] { ++uploaderStarts; };
        p.now = [this] { return now; };
        // Counts the request instead of closing, so the test's widgets are still there to be
        // checked.
        p.closeWindow = [this](QWidget*) { ++windowCloses; };
        p.shell.today = [] { return QDate(2025, 3, 21); };
        return p;
    }
};

QString titleOf(EntryPoint& entry) {
    return entry.shell()->titleText();
}

}  // namespace

class EntryPointTest : public QObject {
    Q_OBJECT
private slots:
    void nineteenPagesHaveTheirPlacesAndHomeIsSelected() {
        EntryFixture fixture;
        EntryPoint entry(DB::instance(), fixture.ports());
        auto* stack = entry.findChild<QStackedWidget*>("pageStack");
        QVERIFY(stack);
        // The stack has a place for each page from the start, although only home has been built,
        // so an index means the same page throughout.
        QCOMPARE(stack->count(), 19);
        QCOMPARE(entry.selectedIndex(), 0);
        QCOMPARE(stack->currentWidget(), entry.page(0));
        QCOMPARE(entry.page(0)->objectName(), QString("HomeScreen"));
        QCOMPARE(entry.page(18)->objectName(), QString("HelpScreen"));
    }

    // Only home is built at start; a page is built once, when first shown, and a refused page
    // is never built. Whatever was shown stays shown while another page is built.
    void pagesAreBuiltWhenFirstShown() {
        EntryFixture fixture;
        fixture.flags[AccessFlag::ViewReports] = FlagAnswer::Denied;
        EntryPoint entry(DB::instance(), fixture.ports());
        QCOMPARE(fixture.built, std::vector<int>{0});
        auto* stack = entry.findChild<QStackedWidget*>("pageStack");
        QCOMPARE(stack->currentWidget()->objectName(), QString("HomeScreen"));

        entry.selectPage(5);  // refused
        entry.selectPage(11);
        entry.selectPage(3);
        entry.selectPage(11);
        // Page 11 was selected twice but appears once, and the refused page 5 does not appear at
        // all.
        QCOMPARE(fixture.built, (std::vector<int>{0, 11, 3}));
        // A built page takes over its place instead of being added. Otherwise the count would grow
        // and the indexes behind it would shift.
        QCOMPARE(stack->count(), 19);
        QCOMPARE(stack->currentWidget(), entry.page(11));
        QCOMPARE(stack->indexOf(entry.page(3)), 3);
        QCOMPARE(entry.page(3)->objectName(), QString("TablesOrder"));

        // Reaching a page from outside builds it in its place, without showing it.
        QCOMPARE(entry.page(16)->objectName(), QString("StoreProfile"));
        QCOMPARE(fixture.built, (std::vector<int>{0, 11, 3, 16}));
        QCOMPARE(stack->indexOf(entry.page(16)), 16);
        QCOMPARE(stack->currentWidget(), entry.page(11));
        QCOMPARE(entry.selectedIndex(), 11);
    }

    void accessGates_data() {
        QTest::addColumn<int>("index");
        // Carried as an int and cast back to AccessFlag in the test.
        QTest::addColumn<int>("flag");
        QTest::addColumn<FlagAnswer>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("section");  // the part of the message that names the page

        const auto rows = std::vector<std::tuple<int, AccessFlag, QString>>{
            {1, AccessFlag::AddProduct, "افزودن محصول"},
            {2, AccessFlag::ViewInitProducts, "انبار مواد اولیه"},
            {4, AccessFlag::ViewPersonnel, "مدیریت پرسنل"},
            {5, AccessFlag::ViewReports, "گزارشات"},
            {8, AccessFlag::ViewExpense, "هزینه‌ها"},
            {9, AccessFlag::ViewReports, "گزارشات"},
            {10, AccessFlag::AddPurchaseOrder, "ثبت فاکتور خرید"},
            // The suppliers page is gated by the purchase right as well.
            {14, AccessFlag::AddPurchaseOrder, "ثبت فاکتور خرید"},
        };
        // Eight guarded pages with three answers each give 24 rows, named like "5 flag not 1".
        // Pages 5 and 9 share one flag and one message.
        for (const auto& [index, flag, section] : rows) {
            const QByteArray name = QByteArray::number(index);
            QTest::newRow(name + " granted")
                << index << int(flag) << FlagAnswer::Granted << true << section;
            QTest::newRow(name + " flag not 1")
                << index << int(flag) << FlagAnswer::Denied << false << section;
            // A missing settings row refuses the page with the same message as a denial, so the
            // absence of a setting does not open anything.
            QTest::newRow(name + " no Settings row")
                << index << int(flag) << FlagAnswer::NoRow << false << section;
        }
    }
    void accessGates() {
        QFETCH(int, index);
        QFETCH(int, flag);
        QFETCH(FlagAnswer, answer);
        QFETCH(bool, opens);
        QFETCH(QString, section);
        EntryFixture fixture;
        fixture.flags[AccessFlag(flag)] = answer;
        EntryPoint entry(DB::instance(), fixture.ports());
        entry.selectPage(3);  // an unguarded page first, so "unchanged" is visible
        const QString before = titleOf(entry);

        auto* tile = entry.findChild<QPushButton*>(QStringLiteral("navTile_%1").arg(index));
        QVERIFY(tile);
        // Clicks the real tile instead of calling selectPage(), so the tile's own highlight is
        // tested too.
        tile->click();

        // Page 3 reads no flag, so the last read belongs to the page just clicked.
        QCOMPARE(fixture.flagReads.back(), AccessFlag(flag));
        if (opens) {
            QCOMPARE(entry.selectedIndex(), index);
            QVERIFY(fixture.errors.isEmpty());
            QVERIFY(titleOf(entry) != before);
        } else {
            QCOMPARE(entry.selectedIndex(), 3);
            QCOMPARE(titleOf(entry), before);
            // The clicked tile must not stay highlighted after a refusal: the mark belongs to the
            // page that is still shown.
            auto* highlighted = entry.findChild<QPushButton*>("navTile_3");
            QVERIFY(highlighted->property("selected").toBool());
            QVERIFY(!entry.findChild<QPushButton*>(QStringLiteral("navTile_%1").arg(index))
                         ->property("selected")
                         .toBool());
            // Exactly one message, shown for 5 seconds, naming the section that was refused.
            QCOMPARE(fixture.errors.size(), 1);
            const QString expected =
                QStringLiteral(
                    "دسترسی شما به بخش %1 محدود شده است. از قسمت تنظیمات وارد بخش دسترسی‌ها شوید و سطح دسترسی خود را تعیین کنید.|5")
                    .arg(section);
            QCOMPARE(fixture.errors.first(), expected);
        }
    }

    void unguardedPagesOpenWithoutReadingAFlag() {
        EntryFixture fixture;
        // Any flag that was read would now refuse its page, so a guard added by mistake fails the
        // selection as well as the flagReads check.
        fixture.otherFlags = FlagAnswer::NoRow;  // no Settings row at all
        EntryPoint entry(DB::instance(), fixture.ports());
        // These 11 pages and the eight guarded ones in accessGates_data make up all 19. A new page
        // belongs in one of the two lists.
        for (int index : {0, 3, 6, 7, 11, 12, 13, 15, 16, 17, 18}) {
            entry.selectPage(index);
            QCOMPARE(entry.selectedIndex(), index);
        }
        QVERIFY(fixture.flagReads.empty());
        QVERIFY(fixture.errors.isEmpty());
    }

    // Failed differs from Denied and NoRow: the page stays closed in all three cases, but only a
    // failed read shows no message.
    void aFailedFlagReadChangesNothingAndSaysNothing() {
        EntryFixture fixture;
        fixture.flags[AccessFlag::ViewExpense] = FlagAnswer::Failed;
        EntryPoint entry(DB::instance(), fixture.ports());
        entry.selectPage(8);
        QCOMPARE(entry.selectedIndex(), 0);
        QVERIFY(fixture.errors.isEmpty());
    }

    void theSelectedPageIsGatedAgain() {
        EntryFixture fixture;
        EntryPoint entry(DB::instance(), fixture.ports());
        entry.selectPage(5);
        QCOMPARE(entry.selectedIndex(), 5);
        fixture.flags[AccessFlag::ViewReports] = FlagAnswer::Denied;
        // Selecting the page already shown asks the gate again. The refusal gives its message but
        // does not take the user off the page.
        entry.selectPage(5);
        QCOMPARE(fixture.flagReads.size(), std::size_t(2));
        QCOMPARE(fixture.errors, QStringList{kReports + "|5"});
        QCOMPARE(entry.selectedIndex(), 5);
    }

    // On home, the first request at 0 ms asks, and the second at 3001 ms asks again and becomes
    // the new start. A request from page 3 at that same moment only returns home. The last one, at
    // 6001 ms, is exactly 3000 ms after the second and closes the window; had the visit to page 3
    // cleared the stored time, it would ask once more.
    void backRule() {
        EntryFixture fixture;
        EntryPoint entry(DB::instance(), fixture.ports());
        const QString exitMessage = QStringLiteral("برای خروج دوباره دکمه خروج را بزنید|2");

        // Away from home: back returns home, without a message and without touching the time.
        entry.selectPage(11);
        entry.onBackRequested();
        QCOMPARE(entry.selectedIndex(), 0);
        QVERIFY(fixture.errors.isEmpty());

        // The first request on home always asks for a second one.
        entry.onBackRequested();
        QCOMPARE(fixture.errors, QStringList{exitMessage});
        QCOMPARE(fixture.windowCloses, 0);

        // More than 3 s later: asked again, and the 3 s start over.
        fixture.now = fixture.now.addMSecs(3001);
        entry.onBackRequested();
        QCOMPARE(fixture.errors.size(), 2);
        QCOMPARE(fixture.windowCloses, 0);

        // A leave of home in between does not touch the stored time.
        entry.selectPage(3);
        entry.onBackRequested();
        QCOMPARE(fixture.errors.size(), 2);

        // Exactly 3 s later (the bound included): the window closes instead of emptying.
        fixture.now = fixture.now.addMSecs(3000);
        entry.onBackRequested();
        QCOMPARE(fixture.errors.size(), 2);
        QCOMPARE(fixture.windowCloses, 1);
    }

    void theOnlyPageIsNeverPoppedByTheBackRule() {
        EntryFixture fixture;
        QWidget window;
        auto* nav = new Navigator(&window);
        auto* entry = new EntryPoint(DB::instance(), fixture.ports());
        nav->push("entry_point", entry);
        // The first request only asks. The second, 500 ms later, reaches the closing port, which
        // shows that the entry point answers back requests itself before the navigator could
        // remove its route.
        nav->requestBack();
        fixture.now = fixture.now.addMSecs(500);
        nav->requestBack();
        QCOMPARE(fixture.windowCloses, 1);
        QCOMPARE(nav->routeNames(), QStringList{"entry_point"});
        QCOMPARE(nav->currentWidget(), entry);
    }

    // However the user came in, a completed sign-in leaves the home page as the only page: a
    // back request can never reveal the way in (with the account's link still open), and two
    // back requests on home close the window.
    void signingInLeavesTheHomePageAlone_data() {
        // The routes opened one after another before the code sheet; the last one is the page that
        // the sheet covers.
        QTest::addColumn<QStringList>("wayIn");
        QTest::newRow("sign-in") << QStringList{"/home", "onbording", "login"};
        QTest::newRow("sign-up then sign-in")
            << QStringList{"/home", "onbording", "signup", "login"};
        QTest::newRow("sign-in then sign-up")
            << QStringList{"/home", "onbording", "login", "signup"};
    }
    void signingInLeavesTheHomePageAlone() {
        QFETCH(QStringList, wayIn);
        EntryFixture fixture;
        QWidget window;
        window.resize(1200, 800);
        auto* nav = new Navigator(&window);
        nav->resize(window.size());
        // The root is static and shared by the whole program, so it is cleared again at the end of
        // the slot.
        Navigator::setRoot(nav);
        // Empty widgets are enough for the way in, since only the route names matter.
        // "entry_point" alone builds the real thing.
        for (const QString& name : wayIn) {
            nav->addRoute(name, [] { return new QWidget; });
        }
        nav->addRoute("entry_point",
                      [&fixture] { return new EntryPoint(DB::instance(), fixture.ports()); });
        for (const QString& name : wayIn) {
            nav->pushNamed(name);
        }
        window.show();
        // The code sheet over the last page completes the sign-in.
        auto* codeSheet = new QWidget;
        // Starts from a widget inside a sheet, as a real sign-in does, so opening the shell has to
        // clear the sheet along with the pages below it.
        customModalBottomSheet(nav->currentPage(), codeSheet);
        defaultAuthPorts(DB::instance()).openShell(codeSheet);

        QCOMPARE(nav->routeNames(), QStringList{"entry_point"});
        QVERIFY(CustomModalBottomSheet::openSheets(&window).isEmpty());
        // The first request only asks for a second one. If a page of the way in were left on the
        // stack, the route check below would show it.
        nav->requestBack();
        QCOMPARE(fixture.windowCloses, 0);
        fixture.now = fixture.now.addMSecs(500);
        nav->requestBack();
        QCOMPARE(fixture.windowCloses, 1);
        QCOMPARE(nav->routeNames(), QStringList{"entry_point"});
        // The window deletes the navigator at the end of the slot, and the static pointer would
        // otherwise be left dangling.
        Navigator::setRoot(nullptr);
    }

    void startUpLoads_data() {
        QTest::addColumn<bool>("readOk");
        QTest::addColumn<bool>("unsent");
        QTest::newRow("an unsent sale") << true << true;
        QTest::newRow("all sent") << true << false;
        // The unsent value is not used here, because a failed read is passed on as nullopt.
        QTest::newRow("read fails") << false << false;
    }
    void startUpLoads() {
        QFETCH(bool, readOk);
        QFETCH(bool, unsent);
        EntryFixture fixture;
        fixture.unsent = readOk ? std::optional<bool>(unsent) : std::nullopt;
        EntryPoint entry(DB::instance(), fixture.ports());
        QVERIFY(fixture.notSaveInvoice.empty());  // the loads run after the start, not inside it
        QTRY_COMPARE(fixture.uploaderStarts, readOk ? 1 : 0);
        // When the read fails, the wait above ends at once because the count is already 0. Running
        // the queued events gives an unwanted start the chance to happen before the checks.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (readOk) {
            // The flag is set exactly once, and also when it is false, so "all sent" is reported
            // and not just left out.
            QCOMPARE(fixture.notSaveInvoice, std::vector<bool>{unsent});
        } else {
            QVERIFY(fixture.notSaveInvoice.empty());
            // A failed read starts no upload and leaves the flag alone, since nothing is known
            // about the invoices.
            QCOMPARE(fixture.uploaderStarts, 0);
        }
    }
};

// Creates the QApplication for the widgets and the event loop that runs the loads queued at the
// start.
QTEST_MAIN(EntryPointTest)
#include "entry_point_test.moc"
