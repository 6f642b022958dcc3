/*
 * Runs a calendar page on a newly opened database and a bus owned by the test, so each message the
 * page would send is caught in _sent. The ports set once in initTestCase read _online on every
 * call, which lets a test drop and restore the link halfway through. Page loads are asynchronous,
 * so tests wait on isLoading() before reading events, and database rows must be in place before
 * the load or reload meant to find them.
 */
#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "db/db.h"
#include "db/settings_store.h"
#include "screens/calendar/full_calendar_page.h"
#include "screens/components/management_ports.h"
#include "support/test_env.h"

// The calendar page: the shown month's purchase records found by their "Y/M/D" due dates, a
// reminder broadcast reloads it, reminders and purchase deletions go to the server only while
// the link is up.
class FullCalendarPageTest : public QObject {
    Q_OBJECT
    SafeBackgroundService _bus;
    QList<QVariantMap> _sent;
    // Keeps the sendMessage subscription for the whole run; init() empties _sent but does not
    // subscribe again.
    BusSubscription _outbox;
    bool _online = true;

private slots:
    void initTestCase() {
        ManagementPorts& ports = managementPorts();
        ports.bus = [this]() -> SafeBackgroundService& { return _bus; };
        ports.online = [this](QWidget*) { return _online; };
        _outbox = _bus.on(busevent::sendMessage, [this](const QVariantMap& m) { _sent << m; });
    }
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("calendar-page"))));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        _sent.clear();
        _online = true;
    }
    void cleanup() { DB::instance().close(); }

    void monthShowsItsPurchasesAndFollowsReminders();
    void changesGoThroughTheServer();
};

void FullCalendarPageTest::monthShowsItsPurchasesAndFollowsReminders() {
    const QDate today = QDate::currentDate();
    // The due date is written zero-padded, such as 2025/03/07, and must be today's, since the page
    // opens on today and the row is looked up under that day.
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, "
                       "description, allLogs, date, addedDate, isPassed) VALUES "
                       "(4, 1, 10, 'F-4', '', '', '[]', ?, '', 1)"),
        {today.toString("yyyy/MM/dd")}));
    FullCalendarPage page(DB::instance());
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.selectedDay(), today);
    QCOMPARE(page.events().chequesByDay.value(today).size(), 1);
    QVERIFY(page.loadedDays().first <= today && today <= page.loadedDays().last);

    // Another device's reminder: stored by the link, then the event reloads the page.
    QVERIFY(DB::instance().exec(
        QStringLiteral(
            "INSERT INTO Reminders (id, title, description, date, addedDate) VALUES (9, 'تماس', '', ?, '')"),
        {QDateTime(today, QTime(10, 0)).toString(Qt::ISODateWithMs)}));
    // The event carries only the id, so the row has to be stored first: the reload reads its title
    // and date from the database.
    _bus.invoke(busevent::approvedAddNewReminder, {{"id", 9}});
    QTRY_COMPARE(page.events().remindersByDay.value(today).size(), 1);
}

void FullCalendarPageTest::changesGoThroughTheServer() {
    FullCalendarPage page(DB::instance());
    QTRY_VERIFY(!page.isLoading());
    _online = false;
    page.deleteCheck(4);
    QVERIFY(!page.saveReminder(std::nullopt, QStringLiteral("تماس"), QString()));
    _online = true;
    // Back online, a title of blanks is still refused, so this failure comes from the title and
    // not from the link.
    QVERIFY(!page.saveReminder(std::nullopt, QStringLiteral("   "), QString()));
    // Gives a queued send the chance to arrive; without it the empty check could pass too early.
    QCoreApplication::processEvents();
    QVERIFY(_sent.isEmpty());
    page.deleteCheck(4);
    QTRY_COMPARE(_sent.size(), 1);
    QCOMPARE(_sent.last().value("message").toString(),
             QStringLiteral(R"({"checkId":4,"type":"deleteCheck"})"));
    QVERIFY(page.saveReminder(std::nullopt, QStringLiteral(" تماس "), QString()));
    QTRY_COMPARE(_sent.size(), 2);
    QVERIFY(_sent.last().value("message").toString().contains(R"("type":"addNewReminder")"));
    Reminder own;
    // Only the id is filled in, because the expected message holds nothing but the type and the
    // id.
    own.id = 3;
    page.deleteReminder(own);
    QTRY_COMPARE(_sent.size(), 3);
    QCOMPARE(_sent.last().value("message").toString(),
             QStringLiteral(R"({"type":"deleteReminder","id":3})"));
}

QTEST_MAIN(FullCalendarPageTest)
#include "full_calendar_page_test.moc"
