/*
 * Drives the profile hub inside a real navigator and window, by clicking its entries and by
 * changing the state it shows. Before each test, init opens a fresh database and resets the
 * process-wide account, SMS count, supplier switch and waiting invoices. A recording gate answers
 * from the real Settings row while counting the reads and keeping the refusals. Tests set up
 * whatever the hub must show at first, call openHub, and then look at the current page, the open
 * sheets, the menu or the tiles. Later changes to the connection state check that an open hub
 * follows them.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "providers/access_gate.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "route/navigator.h"
#include "ui/router.h"
#include "screens/components/page_back_button.h"
#include "screens/components/profile_menu_item_list_tile.h"
#include "screens/entry_point/placeholder_page.h"
#include "screens/messanger/help_screen.h"
#include "screens/profile_screen/profile_screen.h"
#include "support/recording_access_gate.h"
#include "support/test_env.h"
#include "theme/app_theme.h"
#include "db/settings_store.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The six flags that guard entries of the menu, by their Settings column.
const QHash<AccessFlag, QString>& flagColumns() {
    // Used in two ways: looked up by flag for the one column under test, and walked over its
    // values to switch off every guarded column. A flag missing here would give an empty column
    // name and a broken UPDATE.
    static const QHash<AccessFlag, QString> columns = {
        {AccessFlag::AddProduct, "addProduct"},
        {AccessFlag::ViewInitProducts, "viewInitProducts"},
        {AccessFlag::ViewPersonnel, "viewPersonnel"},
        {AccessFlag::ViewReports, "viewReports"},
        {AccessFlag::ViewExpense, "viewExpense"},
        {AccessFlag::AddPurchaseOrder, "addPurchaseOrder"},
    };
    return columns;
}

// The whole refusal sentence, with the section's name put in for %1. Tests compare it in full, so
// a change of wording in the gate must be made here too.
QString restricted(const QString& section) {
    return QStringLiteral(
               "دسترسی شما به بخش %1 محدود شده است. از قسمت تنظیمات وارد بخش دسترسی‌ها شوید و سطح دسترسی خود را تعیین کنید.")
        .arg(section);
}

// Keeps the order of the entries, so comparing the result checks the order of the menu as well as
// its content.
QStringList labels(const ProfileMenuGroup& group) {
    QStringList list;
    for (const ProfileMenuEntry& entry : group.entries) {
        list << entry.label;
    }
    return list;
}

}  // namespace

class ProfileScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The support page a test opens asks a server that is not there, and fails at once.
        qputenv("SOLVANTA_SITE_API", "http://127.0.0.1:9/");
    }

    // Runs before every test and every data row, so nothing a row changes reaches the next one.
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("profile"))));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        setAccount(QStringLiteral("کافه"));
        // These values live outside the test object and would outlast it: smsTile can leave the
        // count unset and supplierOrdersFollowActiveProvider begins with the supplier switch off.
        // Each is set again here before a hub is built.
        constants::setSmsCount(120);
        constants::setActiveProvider(true);
        constants::waitingInvoice().clear();
        _state = std::make_unique<ConnectingState>();
        _errors.clear();
        _flagReads = 0;
        _gate = std::make_unique<RecordingAccessGate>();
        // The answer comes from the stored row, so a tap is tested down to the Settings column it
        // depends on. The counter shows how often the gate was asked.
        _gate->answer = [this](AccessFlag flag) {
            ++_flagReads;
            return accessgate::readSettingsRow(flag);
        };
        // Text and duration are kept as one string, as "text|5" for a refusal shown for 5 seconds,
        // so one comparison checks both.
        _gate->onRefusal = [this](const QString& text, int seconds) {
            _errors << QStringLiteral("%1|%2").arg(text).arg(seconds);
        };
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 800);
        _nav = new Navigator(_window.get());
        _nav->resize(_window->size());
        // A plain page lies under the hub, which openHub pushes on top of it.
        _nav->push(QStringLiteral("entry_point"), new QWidget);
        _window->show();
    }

    // The window goes first because it holds the navigator, while the hub works with a bare
    // pointer to _state. The state has to outlive the hub, and the database is closed last. After
    // this _nav points to nothing until init sets it again.
    void cleanup() {
        _window.reset();
        _state.reset();
        _gate.reset();
        DB::instance().close();
    }

    void routeBuildsTheHub() {
        // The page comes back without a place in the navigator, so the test owns it and deletes it
        // itself.
        std::unique_ptr<QWidget> page(router::generateRoute(QStringLiteral("profile")));
        QVERIFY(qobject_cast<ProfileScreen*>(page.get()));
    }

    void gatedEntries_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("setting");  // "0", "1" or "no row"
        // The tile's view name, the flag that guards it and the section named in the refusal. Two
        // flags guard two entries each: ViewReports for SaleDetailReport and TaxReport,
        // AddPurchaseOrder for AllOrdersCategory and StoreProviders.
        const QList<std::tuple<QString, AccessFlag, QString>> entries = {
            {"AllStoreProducts", AccessFlag::AddProduct, "افزودن محصول"},
            {"MainInitStoreProducts", AccessFlag::ViewInitProducts, "انبار مواد اولیه"},
            {"StoreEmployeesScreen", AccessFlag::ViewPersonnel, "مدیریت پرسنل"},
            {"SaleDetailReport", AccessFlag::ViewReports, "گزارشات"},
            {"Expenses", AccessFlag::ViewExpense, "هزینه‌ها"},
            {"TaxReport", AccessFlag::ViewReports, "گزارشات"},
            {"AllOrdersCategory", AccessFlag::AddPurchaseOrder, "ثبت فاکتور خرید"},
            // The suppliers row asks the purchase right, as the side panel's suppliers page does.
            {"StoreProviders", AccessFlag::AddPurchaseOrder, "ثبت فاکتور خرید"},
        };
        for (const auto& [view, flag, section] : entries) {
            // Eight entries with three settings each make 24 rows, named for example "TaxReport no
            // row".
            for (const QString setting : {"0", "no row", "1"}) {
                QTest::newRow(qPrintable(view + " " + setting))
                    << view << int(flag) << section << setting;
            }
        }
    }
    void gatedEntries() {
        QFETCH(QString, view);
        QFETCH(int, flag);
        QFETCH(QString, section);
        QFETCH(QString, setting);
        // The hub is built before the flags are written, so the tap has to see values stored after
        // the page was opened.
        ProfileScreen* hub = openHub();
        // Every flag is off but this one, which is as the row says: the read must be its own.
        for (const QString& column : flagColumns()) {
            setFlag(column, 0);
        }
        // For "no row" the flag is first set to 0 and the row is deleted afterwards, as an UPDATE
        // on an empty table would change nothing.
        setFlag(flagColumns().value(AccessFlag(flag)), setting == "1" ? 1 : 0);
        // A missing Settings row must refuse just as a stored 0 does.
        if (setting == "no row") {
            QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM Settings")));
        }
        ProfileMenuListTile* tile = hub->entryTile(view);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
        // The count starts at 0 in init, so 1 covers building the hub and the tap together: the
        // build asks nothing and the tap asks once.
        QCOMPARE(_flagReads, 1);
        if (setting == "1") {
            QVERIFY(_errors.isEmpty());
            // Of the gated entries, this one opens in a bottom sheet over the hub; the others
            // become the navigator's current page.
            if (view == "AllOrdersCategory") {
                const auto sheets = CustomModalBottomSheet::openSheets(_window.get());
                QCOMPARE(sheets.size(), 1);
                QCOMPARE(sheets.first()->panel()->height(), 560);  // 0.7 of the window
                QCOMPARE(sheets.first()->view()->objectName(), QStringLiteral("pageFrame"));
                // The supplier-order hub itself, inside the frame.
                QVERIFY(sheets.first()->view()->findChild<QWidget*>(view));
            } else {
                QCOMPARE(_nav->currentPage()->objectName(), view);
            }
        } else {
            // A refusal gives exactly one message and opens nothing: the hub stays the current
            // page and no sheet appears.
            QCOMPARE(_errors, QStringList{restricted(section) + "|5"});
            QCOMPARE(_nav->currentPage(), hub);
            QVERIFY(CustomModalBottomSheet::openSheets(_window.get()).isEmpty());
        }
    }

    // The same open hub is tapped twice with the flag changed in between. The first tap is refused
    // and the second opens the report, with two reads in all, so an answer kept from the first tap
    // would fail here.
    void flagIsReadOnEveryTap() {
        ProfileScreen* hub = openHub();
        setFlag("viewReports", 0);
        QTest::mouseClick(hub->entryTile("TaxReport"), Qt::LeftButton);
        QCOMPARE(_errors.size(), 1);
        setFlag("viewReports", 1);
        QTest::mouseClick(hub->entryTile("TaxReport"), Qt::LeftButton);
        QCOMPARE(_flagReads, 2);
        QCOMPARE(_nav->currentPage()->objectName(), QStringLiteral("TaxReport"));
    }

    void ungatedEntriesOpenTheirScreens_data() {
        QTest::addColumn<QString>("control");  // an entry's view, or a button's object name
        QTest::addColumn<QString>("opens");
        QTest::addColumn<int>("sheetHeight");  // 0: a whole page
        // In these rows the entry's view name is also the object name of the page it opens.
        for (const char* view : {"TablesOrder", "DebtInvoice", "StoreUsersList", "CustomerClub",
                                 "MessagePanel", "FullCalendarPage", "Settings"}) {
            QTest::newRow(view) << QString(view) << QString(view) << 0;
        }
        // Opens as a sheet 400 high in the 800 high window, so it is checked by its panel and not
        // as the current page.
        QTest::newRow("PreInvoices") << "PreInvoices"
                                     << "PreInvoices" << 400;
        // This row and the next name a button, not a menu entry, and the opened page has a
        // different name from its control.
        QTest::newRow("ویرایش") << "editProfile"
                                << "StoreProfile" << 0;
        QTest::newRow("support card") << "openHelp"
                                      << "HelpScreen" << 0;
    }
    void ungatedEntriesOpenTheirScreens() {
        QFETCH(QString, control);
        QFETCH(QString, opens);
        QFETCH(int, sheetHeight);
        ProfileScreen* hub = openHub();
        // entryTile gives null for a name that is no menu entry, and the control is then looked up
        // as a button by its object name.
        if (ProfileMenuListTile* tile = hub->entryTile(control)) {
            QTest::mouseClick(tile, Qt::LeftButton);
        } else {
            auto* button = hub->findChild<QPushButton*>(control);
            QVERIFY(button);
            button->click();
        }
        // Neither building the hub nor opening one of these entries may ask the gate.
        QCOMPARE(_flagReads, 0);
        QVERIFY(_errors.isEmpty());
        if (sheetHeight > 0) {
            const auto sheets = CustomModalBottomSheet::openSheets(_window.get());
            QCOMPARE(sheets.size(), 1);
            QCOMPARE(sheets.first()->panel()->height(), sheetHeight);
            QCOMPARE(sheets.first()->view()->objectName(), opens);
            return;
        }
        QWidget* page = _nav->currentPage();
        QCOMPARE(page->objectName(), opens);
        if (opens == "HelpScreen") {
            QVERIFY(qobject_cast<HelpScreen*>(page));
        }
        // Each page opened from the hub leads back to it (the store profile draws its own arrow).
        QAbstractButton* back = page->findChild<PageBackButton*>();
        if (!back) {
            back = page->findChild<QPushButton*>(QStringLiteral("backButton"));
        }
        QVERIFY(back);
        // click() also works on a hidden button, so the wait for visibility is what proves that a
        // user could reach it.
        QTRY_VERIFY(back->isVisible());
        back->click();
        QCOMPARE(_nav->currentPage(), hub);
    }

    void menuFollowsTheBusinessType_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("first");
        // The first group starts with the business type followed by "من". The tables entry stands
        // between stock and staff for the first three types below and is absent for the others.
        const QString stock = "انبار مواد اولیه", staff = "مدیریت پرسنل", tables = "سفارش میزها";
        QTest::newRow("کافه") << "کافه" << QStringList{"کافه من", stock, tables, staff};
        QTest::newRow("رستوران") << "رستوران" << QStringList{"رستوران من", stock, tables, staff};
        QTest::newRow("فست فود") << "فست فود" << QStringList{"فست فود من", stock, tables, staff};
        QTest::newRow("فروشگاهی") << "فروشگاهی" << QStringList{"فروشگاهی من", stock, staff};
        QTest::newRow("نامشخص") << "نامشخص" << QStringList{"نامشخص من", stock, staff};
        // The type is compared exactly: with a trailing blank it no longer counts as a café, so
        // the tables entry is missing. The blank is kept in the label, which therefore shows two
        // spaces.
        QTest::newRow("کافه with a blank") << "کافه " << QStringList{"کافه  من", stock, staff};
    }
    void menuFollowsTheBusinessType() {
        QFETCH(QString, status);
        QFETCH(QStringList, first);
        setAccount(status);
        ProfileScreen* hub = openHub();
        QCOMPARE(hub->menu().size(), 4);
        QCOMPARE(labels(hub->menu()[0]), first);
        // Looking up the tile has to agree with the labels: no tile may exist for an entry that
        // the menu leaves out.
        QCOMPARE(bool(hub->entryTile("TablesOrder")), first.contains("سفارش میزها"));
        QCOMPARE(labels(hub->menu()[2]),
                 (QStringList{"مشتری‌های من",
                              "قرعه‌کشی باشگاه مشتریان", "پنل پیامکی",
                              "تامین‌کننده‌های من"}));
        QCOMPARE(labels(hub->menu()[3]),
                 (QStringList{"تقویم کاری", "تنظیمات نرم‌افزار"}));
        QCOMPARE(hub->menu()[3].title,
                 QStringLiteral("ابزارها و تنظیمات نرم‌افزار"));
    }

    void supplierOrdersFollowActiveProvider() {
        const QStringList finance = {"گزارش فروش", "فاکتورهای آفلاین", "گزارش فروش نسیه",
                                     "هزینه‌های جاری", "گزارش مالی فروش"};
        // Set before the hub is built, so the finance group starts without the supplier orders.
        constants::setActiveProvider(false);
        ProfileScreen* hub = openHub();
        QCOMPARE(labels(hub->menu()[1]), finance);
        QVERIFY(!hub->entryTile("AllOrdersCategory"));
        // A pulse of the link that changes nothing shown leaves the page as it is.
        QPointer<QWidget> card = hub->findChild<QWidget*>("storeCard");
        _state->triggerActivity();
        QCOMPARE(hub->findChild<QWidget*>("storeCard"), card.data());
        constants::setActiveProvider(true);
        _state->triggerActivity();  // the next change of the connection state shows it
        QCOMPARE(labels(hub->menu()[1]),
                 finance + QStringList{"سفارش تامین‌کننده‌ها"});
        QVERIFY(hub->entryTile("AllOrdersCategory"));
    }

    void markersFollowTheirSources() {
        ProfileScreen* hub = openHub();
        // All six must be in the menu, as marked() uses each tile without a null check.
        // AllOrdersCategory is there because init switches the supplier side on.
        const QStringList all = {"AllStoreProducts",  "SaleDetailReport", "PreInvoices",
                                 "AllOrdersCategory", "StoreProviders",   "Settings"};
        // Looks up the tiles anew on each call, so it holds no pointer to a tile that a refresh
        // has replaced.
        const auto marked = [&] {
            QStringList views;
            for (const QString& view : all) {
                if (hub->entryTile(view)->hasRedMarker()) {
                    views << view;
                }
            }
            return views;
        };
        QCOMPARE(marked(), QStringList());
        _state->setNotSaveInvoice(true);
        QCOMPARE(marked(), (QStringList{"SaleDetailReport", "PreInvoices"}));
        // Appending to this list does not go through the connection state. The change on the next
        // line is what makes the hub look again, so one refresh clears the two invoice markers and
        // sets the two supplier ones.
        constants::waitingInvoice().append(InvoiceModels());
        _state->setNotSaveInvoice(false);
        QCOMPARE(marked(), (QStringList{"AllOrdersCategory", "StoreProviders"}));
        constants::waitingInvoice().clear();
        // The logo itself does not matter here; setting it is the change of state after which the
        // emptied list is seen.
        _state->setStoreLogo(QString());
        QCOMPARE(marked(), QStringList());
    }

    void smsTile_data() {
        QTest::addColumn<int>("count");  // -1: the home page has not checked yet
        QTest::addColumn<QString>("shown");
        // A count of -100 stands for no limit and is shown as a word, while 0 is an ordinary count
        // shown with its unit.
        QTest::newRow("unlimited") << -100 << "نامحدود";
        QTest::newRow("none left") << 0 << "0 عدد";
        QTest::newRow("some") << 120 << "120 عدد";
        QTest::newRow("not checked yet") << -1 << "نامشخص";
    }
    void smsTile() {
        QFETCH(int, count);
        QFETCH(QString, shown);
        // The -1 exists only in the data table and becomes an empty optional here, so the hub is
        // given "unknown" and not a negative number.
        constants::setSmsCount(count == -1 ? std::nullopt : std::optional<int>(count));
        ProfileScreen* hub = openHub();
        QCOMPARE(tileValue(hub, "smsTile"), shown);
    }

    void connectionTileAndBadge_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << "سولوانتا"
                                << "برخط و فعال" << true;
        QTest::newRow("connecting") << "...در حال اتصال"
                                    << "...در حال اتصال" << false;
        QTest::newRow("updating") << "به روزرسانی"
                                  << "به روزرسانی" << false;
        // An empty text gets a wording of the hub's own, with the dots at the end; the connecting
        // text above carries them at the start and is shown unchanged.
        QTest::newRow("empty while offline") << ""
                                             << "در حال اتصال..." << false;
    }
    void connectionTileAndBadge() {
        QFETCH(QString, status);
        QFETCH(QString, shown);
        QFETCH(bool, online);
        ProfileScreen* hub = openHub();
        // Set after the hub is open, so the tile and the online badge have to follow a change and
        // not just start out right.
        _state->setTextMain(status);
        QCOMPARE(hub->isOnline(), online);
        QCOMPARE(tileValue(hub, "connectionTile"), shown);
    }

    void storeCard_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownKind");
        QTest::newRow("named") << "کافه نمونه"
                               << "کافه"
                               << "کافه نمونه"
                               << "کافه";
        // With both fields empty the card falls back to a general name and kind instead of showing
        // blank labels.
        QTest::newRow("no name, no kind") << ""
                                          << ""
                                          << "فروشگاه من"
                                          << "فروشگاهی";
    }
    void storeCard() {
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QString, shownName);
        QFETCH(QString, shownKind);
        setAccount(status, name);
        ProfileScreen* hub = openHub();
        QCOMPARE(hub->findChild<QLabel*>("storeName")->text(), shownName);
        // The phone shown is the account's userName, which setAccount fixes for all tests.
        QCOMPARE(hub->findChild<QLabel*>("phoneText")->text(), QStringLiteral("09120000001"));
        QCOMPARE(tileValue(hub, "kindTile"), shownKind);
    }

    // Colours set by hand follow a switch of the look: built light, the cards turn dark.
    void cardsFollowTheLook() {
        AppTheme::apply(AppTheme::lightTheme());
        ProfileScreen* hub = openHub();
        // Finds the card again on each call, as a change of look may replace the widget as well as
        // its style.
        const auto surfaceOf = [hub] {
            return hub->findChild<QWidget*>("storeCard")->styleSheet();
        };
        // Compared as text inside the style sheet, so the colour must be written in the same form
        // there, with its alpha part first.
        const QString dark = AppTheme::darkTheme().colors.surface.name(QColor::HexArgb);
        QVERIFY(!surfaceOf().contains(dark));
        AppTheme::apply(AppTheme::darkTheme());
        QTRY_VERIFY(surfaceOf().contains(dark));
        // Checks the way back and also leaves the light look in place, since the theme is shared
        // by the whole program.
        AppTheme::apply(AppTheme::lightTheme());
        QTRY_VERIFY(!surfaceOf().contains(dark));
    }

private:
    // Builds the hub with its default ports on the test database, except for the connection state,
    // which is the test's own so that tests can change it. Values that the first build must show
    // have to be set before this call.
    ProfileScreen* openHub() {
        ProfileScreenPorts ports = defaultProfileScreenPorts(DB::instance());
        ports.connectingState = _state.get();
        auto* hub = new ProfileScreen(ports);
        _nav->push(QStringLiteral("profile"), hub);
        return hub;
    }

    // The tiles share the label name "tileValue", so the search starts inside the named tile. A
    // missing tile gives an empty string, which fails the comparison in the calling test.
    static QString tileValue(ProfileScreen* hub, const char* tile) {
        auto* box = hub->findChild<QWidget*>(tile);
        return box ? box->findChild<QLabel*>("tileValue")->text() : QString();
    }

    // A column name cannot be bound as a parameter, so it is put into the statement while the
    // value is bound. Without a WHERE the update reaches every Settings row, and does nothing when
    // there is none. A failing QVERIFY marks the test as failed but returns from this helper only.
    static void setFlag(const QString& column, int value) {
        QVERIFY(
            DB::instance().exec(QStringLiteral("UPDATE Settings SET %1 = ?").arg(column), {value}));
    }

    // Replaces the whole account in memory and writes nothing to the database. The hub takes its
    // name, kind and phone from here, so call it before openHub.
    static void setAccount(const QString& status,
                           const QString& name = QStringLiteral("کافه نمونه")) {
        userModel user;
        user.id = 7;
        user.userName = QStringLiteral("09120000001");
        user.userCode = QStringLiteral("SC-7-f3a9c1");
        user.name = name;
        user.status = status;
        constants::setUser(user);
    }

    std::unique_ptr<QWidget> _window;
    std::unique_ptr<ConnectingState> _state;
    // A child of _window and deleted with it, so it must not be deleted here.
    Navigator* _nav = nullptr;
    QStringList _errors;
    // Counts each question to the gate since init, whether the answer was yes or no.
    int _flagReads = 0;
    std::unique_ptr<RecordingAccessGate> _gate;
};

QTEST_MAIN(ProfileScreenTest)
#include "profile_screen_test.moc"
