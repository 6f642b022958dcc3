/*
 * Runs the start gate, the access flags and the entry point with their default ports over a real
 * database file that is opened for each test and closed after it. The gate's tests fill the
 * tables, let the navigator show the gate, and then compare the route history with what is left in
 * the database. The flag and unsent sale tests call the reading functions directly and drop a
 * table to make a read fail. Signed-in user and database are both global, so init resets the one
 * and reopens the other.
 */
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "providers/theme_provider.h"
#include "route/navigator.h"
#include "providers/access_gate.h"
#include "screens/entry_point/entry_point.h"
#include "support/test_env.h"
#include "ui/start_gate.h"
#include "db/account_store.h"
#include "db/settings_store.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Lets FlagAnswer be stored in a QVariant, which the test data columns and QFETCH need.
Q_DECLARE_METATYPE(FlagAnswer)

namespace {

// The id is worked into the phone and the code so that two accounts never share them: id 1 gives
// "09120000001" and "code-1".
userModel account(qint64 id, const QString& name) {
    userModel u;
    u.id = id;
    u.userName = QStringLiteral("0912000000%1").arg(id);
    u.userCode = QStringLiteral("code-%1").arg(id);
    u.name = name;
    return u;
}

// A sale made offline and never sent.
void addUnsentSale(qint64 id) {
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on. The last value, isRegistered = 0, is what makes the sale an unsent one.
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                       "allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered) "
                       "VALUES (?, 0, '', '[]', '2025-03-21', '10:00:00', '[]', 0, 0, 1000, 0, 0)"),
        {id}));
}

// The text is appended to the query as it is, so a caller may add a condition, as in
// "StoreMainInvoices WHERE isRegistered = 0".
int count(const QString& table) {
    return DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

}  // namespace

// The start gate and the entry point's gates over a real database file.
class StartGateDbTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QTest::currentTestFunction())));
        // The user is held globally; one left by an earlier row would make hasUser true where no
        // account is expected.
        constants::clearUser();
    }
    void cleanup() { DB::instance().close(); }

    // Exactly one account opens the entry point, which replaces the history. Two accounts are
    // handled like none: onboarding is pushed above "/home".
    void accountRows_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("none") << 0 << QStringList{"/home", "onbording"};
        QTest::newRow("one") << 1 << QStringList{"entry_point"};
        QTest::newRow("two") << 2 << QStringList{"/home", "onbording"};
    }
    void accountRows() {
        QFETCH(int, rows);
        QFETCH(QStringList, history);
        for (int i = 1; i <= rows; ++i) {
            QVERIFY(AccountStore(DB::instance())
                        .insertUser(account(i, QStringLiteral("فروشگاه %1").arg(i))));
        }
        // Settings and an unsent sale are stored in every row, so the clearing has something to
        // remove and something it must keep.
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        addUnsentSale(7);

        QWidget window;
        auto* nav = new Navigator(&window);
        nav->addRoute("/home", [] { return new CheckConnections(defaultStartGatePorts()); });
        // Other routes become plain labels, so the test sees where the gate went without building
        // the real pages.
        nav->setRouteGenerator([](const QString& name) { return new QLabel(name); });
        nav->pushNamed("/home");
        // The gate's check runs from the event loop, so the history is polled until it settles.
        QTRY_COMPARE(nav->routeNames(), history);

        if (rows == 1) {
            QVERIFY(constants::hasUser());
            QCOMPARE(constants::user().name.value_or(QString()), QString("فروشگاه 1"));
            QCOMPARE(count("Users"), 1);
            QCOMPARE(count("Settings"), 1);
        } else {
            QVERIFY(!constants::hasUser());
            QCOMPARE(count("Users"), 0);
            QCOMPARE(count("Settings"), 0);
        }
        // Clearing never drops a sale that the server has not registered: it stays the signed-in
        // store's, or waits aside, out of the store's tables, for the store it was made in.
        QCOMPARE(count("StoreMainInvoices WHERE isRegistered = 0"), rows == 1 ? 1 : 0);
        // The sale has left StoreMainInvoices at this point, so its row in KeptSales is the proof
        // that it was moved and not deleted.
        if (rows != 1) {
            QCOMPARE(count("KeptSales"), 1);
        }
    }

    void unreadableAccountsGiveNothing() {
        // A failed read must differ from a count of 0, because 0 would lead the gate to clear the
        // database.
        QVERIFY(DB::instance().exec(QStringLiteral("DROP TABLE Users")));
        QCOMPARE(defaultStartGatePorts().readAccounts(), std::optional<int>());
    }

    void settingsFlags_data() {
        // An empty setup leaves Settings without a row, "defaults" adds the default row, and other
        // text is SQL run after that row is added.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("flag");
        QTest::addColumn<FlagAnswer>("answer");
        const QString none;
        const QString defaults = QStringLiteral("defaults");
        QTest::newRow("no row") << none << int(AccessFlag::AddProduct) << FlagAnswer::NoRow;
        QTest::newRow("no row, reports")
            << none << int(AccessFlag::ViewReports) << FlagAnswer::NoRow;
        QTest::newRow("default on")
            << defaults << int(AccessFlag::AddProduct) << FlagAnswer::Granted;
        QTest::newRow("default off")
            << defaults << int(AccessFlag::ViewInitProducts) << FlagAnswer::Denied;
        QTest::newRow("personnel off")
            << defaults << int(AccessFlag::ViewPersonnel) << FlagAnswer::Denied;
        // Only a stored 1 grants access; a 2, or a text as in the next row, is denied.
        QTest::newRow("stored 2") << QStringLiteral("UPDATE Settings SET viewExpense = 2")
                                  << int(AccessFlag::ViewExpense) << FlagAnswer::Denied;
        QTest::newRow("stored text") << QStringLiteral("UPDATE Settings SET viewReports = 'yes'")
                                     << int(AccessFlag::ViewReports) << FlagAnswer::Denied;
        QTest::newRow("switched on") << QStringLiteral("UPDATE Settings SET viewInitProducts = 1")
                                     << int(AccessFlag::ViewInitProducts) << FlagAnswer::Granted;
        QTest::newRow("purchase orders off")
            << QStringLiteral("UPDATE Settings SET addPurchaseOrder = 0")
            << int(AccessFlag::AddPurchaseOrder) << FlagAnswer::Denied;
        QTest::newRow("quick sale off") << QStringLiteral("UPDATE Settings SET addMainOrder = 0")
                                        << int(AccessFlag::AddMainOrder) << FlagAnswer::Denied;
        // A missing table gives Failed, which is kept apart from the NoRow of an empty table.
        QTest::newRow("unreadable") << QStringLiteral("DROP TABLE Settings")
                                    << int(AccessFlag::AddProduct) << FlagAnswer::Failed;
    }
    void settingsFlags() {
        QFETCH(QString, setup);
        QFETCH(int, flag);
        QFETCH(FlagAnswer, answer);
        if (!setup.isEmpty()) {
            // The row has to exist first: an UPDATE on an empty table changes nothing, and the
            // flag would read as NoRow.
            QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
            if (setup != QLatin1String("defaults")) {
                QVERIFY(DB::instance().exec(setup));
            }
        }
        QCOMPARE(accessgate::read(AccessFlag(flag)), answer);
    }

    void unsentSales() {
        const EntryPointPorts ports = defaultEntryPointPorts(DB::instance());
        QCOMPARE(ports.readHasUnsentInvoices(), std::optional<bool>(false));
        addUnsentSale(3);
        QCOMPARE(ports.readHasUnsentInvoices(), std::optional<bool>(true));
        // Without the table the port gives an empty optional, not false, so a failed read is not
        // taken for "nothing left to send".
        QVERIFY(DB::instance().exec(QStringLiteral("DROP TABLE StoreMainInvoices")));
        QCOMPARE(ports.readHasUnsentInvoices(), std::optional<bool>());
    }

    void holdersAreReadFromTheViewTree() {
        addUnsentSale(5);
        QWidget window;
        // The two holders are only made children of the window and never passed to the entry
        // point, which has to find them through its parent.
        auto* connection = new ConnectingState(&window);
        new ThemeProvider(&window);
        EntryPointPorts ports = defaultEntryPointPorts(DB::instance());
        // With the uploader replaced by an empty function, the stored sale stays unsent while the
        // test looks at it.
        ports.startUploader = [] {};
        auto* entry = new EntryPoint(DB::instance(), ports, &window);
        window.resize(1300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Becomes true from the sale in the database; the test itself never sets it.
        QTRY_VERIFY(connection->notSaveInvoice());
        auto* chip = entry->findChild<QPushButton*>("connectionChip");
        QCOMPARE(chip->text(), QString("در حال اتصال..."));
        connection->setTextMain(ConnectingState::onlineText());
        // Compared without waiting, so the chip must follow the holder's text at once.
        QCOMPARE(chip->text(), QString("برخط (متصل)"));
        QVERIFY(entry->findChild<QWidget*>("themeSwitch"));
    }
};

QTEST_MAIN(StartGateDbTest)
#include "start_gate_db_test.moc"
