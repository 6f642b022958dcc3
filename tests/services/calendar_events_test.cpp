/*
 * Runs the calendar service against a new database for each test and checks what it gives back by
 * day. The tests insert rows with plain SQL, call read() with a page's first and last day and a
 * "now" they choose, then look up lists by QDate, so no result depends on the machine's clock. The
 * page range and the reminder messages are checked without stored rows. Entries derived from sales
 * and stock share the reminder list with the owner's own and are told apart by negative ids.
 */
#include "db/db.h"
#include "services/calendar_events.h"
#include "support/test_env.h"

#include <QCalendar>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// What the calendar reads for the days of a page: purchase records by their "2025/03/07" due
// dates, the owner's reminders by their ISO dates, credit sales and low stock; the page's days;
// the reminder messages.
class CalendarEventsTest : public QObject {
    Q_OBJECT

private slots:
    // The test framework calls this before every test function, so rows inserted by one test are
    // not there for the next; a failed open ends that test before its body runs.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("calendar")))); }
    void cleanup() { DB::instance().close(); }

    void pageDaysAreWholeWeeksFromSaturday();
    void eventsOfTheShownDays();
    void lowStockOnlyOnTodaysPage();
    void reminderMessages();
};

namespace {

const QCalendar kJalali(QCalendar::System::Jalali);

}  // namespace

void CalendarEventsTest::pageDaysAreWholeWeeksFromSaturday() {
    for (int month = 1; month <= 12; ++month) {
        const auto days = calendarevents::pageDays(1403, month);
        // Building the dates in the Jalali calendar gives ordinary QDates, so they compare
        // directly with the page's ends.
        const QDate first(1403, month, 1, kJalali);
        const QDate last(1403, month, kJalali.daysInMonth(month, 1403), kJalali);
        QCOMPARE(days.first.dayOfWeek(), int(Qt::Saturday));
        QCOMPARE(days.last.dayOfWeek(), int(Qt::Friday));
        // The bound of 7 rules out a spare week: Esfand 1403 starts on Wednesday 19 February 2025,
        // so its page starts on Saturday the 15th, 4 days earlier.
        QVERIFY(days.first <= first && days.first.daysTo(first) < 7);
        QVERIFY(days.last >= last && last.daysTo(days.last) < 7);
    }
    // 1403 is a leap year: its last month has 30 days, 1404's 29.
    QCOMPARE(calendarevents::pageDays(1403, 12).last >= QDate(1403, 12, 30, kJalali), true);
    QCOMPARE(kJalali.daysInMonth(12, 1404), 29);
}

void CalendarEventsTest::eventsOfTheShownDays() {
    DB& db = DB::instance();
    // Purchase records as the purchase screens write their due dates.
    for (const auto& [id, due] : {std::pair{1, "2025/03/07"}, {2, "2025/3/8"}, {3, "2025/05/01"}}) {
        // Only the id and the due date vary. All three records have isPassed 1, and the two due on
        // the page are still expected in the result.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO StoreCheck (id, storeProviderId, price, "
                                       "factorCode, code, description, allLogs, date, addedDate, "
                                       "isPassed) VALUES (?, 1, 10, 'F', '', '', '[]', ?, '', 1)"),
                        {id, QString::fromLatin1(due)}));
    }
    // The stored time is midnight UTC, yet the reminder must appear under 7 March as written; a
    // conversion to a zone west of UTC would move it to the 6th.
    QVERIFY(db.exec(
        "INSERT INTO Reminders (id, title, description, date, addedDate) VALUES (5, 'تماس', '', '2025-03-07T00:00:00.000Z', '2025-03-01T10:00:00.000')"));
    // Sale 7 is open on credit: 2 × 15,000 less 5,000 paid leaves 25,000 owed.
    QVERIFY(
        db.exec("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                "allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES "
                "(7, 0, '0912', '{}', '2025-03-08', '10:00', "
                "'[{\"basePrice\":15000,\"count\":2,\"off\":0}]', 5000, 1, 0, 0), "
                "(8, 0, '0913', '{}', '2025-03-08', '10:00', '[]', 0, 0, 0, 0)"));
    // These are the ends of the page for Esfand 1403, five whole weeks. The record due on 1 May
    // lies outside and must be left out.
    const calendarevents::Days days{QDate(2025, 2, 15), QDate(2025, 3, 21)};
    const CalendarEvents events =
        calendarevents::read(db.database(), days, QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    QVERIFY(events.ok);
    QCOMPARE(events.chequesByDay.value(QDate(2025, 3, 7)).size(), 1);
    // The due date "2025/3/8" has no leading zeros and must still be read as 8 March.
    QCOMPARE(events.chequesByDay.value(QDate(2025, 3, 8)).first().id, 2);
    QCOMPARE(events.chequesByDay.size(), 2);
    QCOMPARE(events.remindersByDay.value(QDate(2025, 3, 7)).first().id, 5);
    const QList<Reminder> sale = events.remindersByDay.value(QDate(2025, 3, 8));
    // The size is checked first because a failed QCOMPARE leaves the function, so first() never
    // runs on an empty list. Sale 8 has no debt and adds nothing.
    QCOMPARE(sale.size(), 1);
    // A sale's entry has the id -1,000,000 minus the sale's id, so sale 7 becomes -1,000,007 and
    // can't collide with a stored reminder's positive id.
    QCOMPARE(*sale.first().id, -1'000'007);
    QCOMPARE(sale.first().description, QStringLiteral("مشتری: 0912 | مبلغ: 25000 تومان"));
    QVERIFY(!calendarevents::isOwnReminder(sale.first()));
}

void CalendarEventsTest::lowStockOnlyOnTodaysPage() {
    DB& db = DB::instance();
    for (int id = 1; id <= 60; ++id) {
        // Product 1 has 3 in stock, products 2 to 55 have 5 and the last five have 6, so more
        // products are low than the list may hold.
        QVERIFY(db.exec(
            QStringLiteral(
                "INSERT INTO StoreProducts (id, name, items, count, pCount, "
                "unit, expired, price, off, productionPrice, finalPrice, "
                "saleCount, pSaleCount, kID, image) VALUES (?, ?, '', ?, 0, '', '', 0, 0, 0, 0, 0, "
                "0, '', '')"),
            {id, QStringLiteral("p%1").arg(id), id == 1 ? 3.0 : (id <= 55 ? 5.0 : 6.0)}));
    }
    const calendarevents::Days days{QDate(2025, 2, 15), QDate(2025, 3, 21)};
    const QDateTime inside(QDate(2025, 3, 7), QTime(9, 0));
    const CalendarEvents shown = calendarevents::read(db.database(), days, inside);
    const QList<Reminder> low = shown.remindersByDay.value(inside.date());
    // At least 55 products are low, so 50 is the cap on the list. Product 1, with the smallest
    // stock, must survive the cut and come first.
    QCOMPARE(low.size(), 50);
    QCOMPARE(*low.first().id, -2'000'001);
    QCOMPARE(low.first().description, QStringLiteral("کالا: p1 | موجودی: 3.0"));
    const CalendarEvents other =
        calendarevents::read(db.database(), days, QDateTime(QDate(2025, 4, 1), QTime(9, 0)));
    // The same stock gives no entry when "now" is 1 April, outside the page, because low stock is
    // filed under today's date only.
    QVERIFY(other.remindersByDay.isEmpty());
}

void CalendarEventsTest::reminderMessages() {
    const QDateTime day(QDate(2025, 3, 7), QTime(9, 30));
    // The whole text is compared, so key order counts too. Title and description lose their outer
    // spaces, and both times are written with milliseconds and no zone suffix.
    QCOMPARE(
        calendarevents::addMessage(" تماس ", " با رضا ", day, day.addSecs(60)),
        QStringLiteral(R"({"title":"تماس","description":"با رضا",)"
                       R"("date":"2025-03-07T09:30:00.000","addedDate":"2025-03-07T09:31:00.000",)"
                       R"("type":"addNewReminder"})"));
    Reminder stored;
    stored.id = 12;
    stored.date = QStringLiteral("2025-03-07T00:00:00.000Z");
    // This is no date at all, so the update passes only if the stored text is sent back unparsed.
    stored.addedDate = QStringLiteral("whatever was stored");
    const QJsonObject update =
        QJsonDocument::fromJson(calendarevents::updateMessage(stored, "t", "d").toUtf8()).object();
    QCOMPARE(update.value("id").toInt(), 12);
    QCOMPARE(update.value("date").toString(), QStringLiteral("2025-03-07T00:00:00.000Z"));
    QCOMPARE(update.value("addedDate").toString(), stored.addedDate);
    // Here "type" comes before "id", an order that a QJsonObject, which sorts its keys, would not
    // write.
    QCOMPARE(calendarevents::deleteMessage(12),
             QStringLiteral(R"({"type":"deleteReminder","id":12})"));
}

QTEST_GUILESS_MAIN(CalendarEventsTest)
#include "calendar_events_test.moc"
