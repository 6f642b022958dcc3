/*
 * Checks the staff page's calculations on plain values, with no window, event loop or open
 * database: dates in both calendars, the summary figures, amounts and net pay, the JSON text of an
 * action, and the matching of a broadcast to its request. A slot ending in _data fills a table,
 * and Qt Test then runs the slot of the same name once for each row, which fetches its columns by
 * name. The remaining slots build their input inline and compare against fixed figures. No state
 * is kept between slots, so their order does not matter.
 */
#include "screens/employees/staff_records.h"
#include "db/staff_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace staff;

// The staff page's figures, dates and messages.
class StaffRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Column names and types must agree with the QFETCH calls in the slot below; a mismatch shows
    // up only when the test runs, not when it compiles.
    void convertsJalaliAndGregorian_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("Persian digits") << QStringLiteral("۱۴۰۳-۰۱-۰۱") << "2024-03-20";
        // 1403 is a leap year of 366 days, so 1404 begins on 2025-03-21 and its 29-day Esfand ends
        // on 2026-03-20.
        QTest::newRow("ASCII") << "1404-12-29"
                               << "2026-03-20";
        // Only dashes separate the parts. Text that cannot be converted comes back instead of an
        // empty string.
        QTest::newRow("slashes are not converted") << "1403/01/01"
                                                   << "1403/01/01";
        // Month 13 stops the conversion, but the digits are still turned into ASCII, so that step
        // does not depend on the date being valid.
        QTest::newRow("no such Jalali day, digits made ASCII")
            << QStringLiteral("۱۴۰۳-۱۳-۰۱") << "1403-13-01";
        QTest::newRow("not a number") << "1403-aa-01"
                                      << "1403-aa-01";
    }
    void convertsJalaliAndGregorian() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(shamsiToGregorian(typed), sent);
    }

    // Both stored forms have the same year-month-day shape, so the calendar must be told from the
    // value itself: 2024-03-20 is converted, while 1403-01-01 passes through.
    void showsStoredDatesOfBothFormsAsJalali_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("added here, Gregorian") << "2024-03-20"
                                               << "1403-01-01";
        QTest::newRow("downloaded, Jalali") << "1403-01-01"
                                            << "1403-01-01";
        // Padding gives one day a single text, whichever way it was stored.
        QTest::newRow("downloaded, unpadded") << "1403-1-5"
                                              << "1403-01-05";
        QTest::newRow("unreadable kept") << "yesterday"
                                         << "yesterday";
    }
    void showsStoredDatesOfBothFormsAsJalali() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(storedDateAsJalali(stored), shown);
    }

    // 1404-01-10 is in Farvardin: the summary's month is Esfand 1403.
    void summaryOfThePreviousMonthAcrossTheYear() {
        const QDate today(2025, 3, 30);  // 1404-01-10
        // Pins the premise of the month figures below: if this conversion were off, they would
        // fail for a reason outside the summary.
        QCOMPARE(jalaliText(today), QStringLiteral("1404-01-10"));
        StaffTables t;
        t.employees = {{{"id", 1}, {"isActive", 1}},
                       {{"id", 2}, {"isActive", 0}},
                       {{"id", 3}, {"isActive", 1}}};
        // Today is recognised in either calendar, so the first two rows both count and give 2.
        // They belong to the same employee: rows are counted, not people.
        t.attendance = {
            {{"employeeId", 1}, {"date", "2025-03-30"}, {"absence", 0}},  // here, Gregorian
            {{"employeeId", 1}, {"date", "1404-01-10"}, {"absence", 0}},  // downloaded, Jalali
            {{"employeeId", 3}, {"date", "2025-03-30"}, {"absence", 1}},  // absent
            {{"employeeId", 3}, {"date", "2025-03-29"}, {"absence", 0}},  // yesterday
        };
        // The paid slips of 1403/12 add up to 1234567.9, and the expected 1234567 shows the
        // fraction is cut, not rounded. The unpaid 999 and the 5 from month 12 of another year
        // stay out.
        t.salarySlips = {
            {{"year", 1403}, {"month", 12}, {"isPaid", 1}, {"netSalary", 1000000.9}},
            {{"year", 1403}, {"month", 12}, {"isPaid", 1}, {"netSalary", 234567}},
            {{"year", 1403}, {"month", 12}, {"isPaid", 0}, {"netSalary", 999}},
            {{"year", 1404}, {"month", 12}, {"isPaid", 1}, {"netSalary", 5}},
        };
        // Only the first row counts. The others are already deducted, lack a day, have a null
        // date, or fall in month 12 of another year.
        t.advances = {
            {{"requestDate", "1403-12-05"}, {"isDeducted", 0}},
            {{"requestDate", "1403-12-20"}, {"isDeducted", 1}},
            {{"requestDate", "1403-12"}, {"isDeducted", 0}},
            {{"requestDate", QVariant()}, {"isDeducted", 0}},
            {{"requestDate", "1404-12-01"}, {"isDeducted", 0}},
        };
        const Summary s = summarize(t, today);
        QCOMPARE(s.total, 3);
        QCOMPARE(s.active, 2);
        QCOMPARE(s.presentToday, 2);
        QCOMPARE(s.paidLastMonth, qint64(1234567));
        QCOMPARE(rialText(s.paidLastMonth), QStringLiteral("1,234,567 ریال"));
        QCOMPARE(s.pendingAdvancesLastMonth, 1);
        QCOMPARE(s.lastMonthName, QStringLiteral("اسفند"));
        QCOMPARE(summarize({}, today).total, 0);
    }

    void readsAmountsAndWorksOutTheNet() {
        QCOMPARE(readAmount(QStringLiteral("1,500,000")), 1500000.0);
        // Persian digits are read, and the Arabic thousands separator is dropped like the comma,
        // while the point in the next case stays a decimal mark.
        QCOMPARE(readAmount(QStringLiteral("۲٬۵۰۰")), 2500.0);
        QCOMPARE(readAmount(QStringLiteral("1.5")), 1.5);
        // Unreadable and null text both count as 0, so an empty field does not upset the net.
        QCOMPARE(readAmount(QStringLiteral("abc")), 0.0);
        QCOMPARE(readAmount(QString()), 0.0);
        // The amounts go by position: 10,000,000 + 500,000 - 1,000,000 - 700,000 = 8,800,000.
        // Swapping two entries could turn an addition into a deduction.
        QCOMPARE(netSalary({"10,000,000", "500,000", "0", "1,000,000", "700,000", "0", "0"}),
                 8800000.0);
        QCOMPARE(netSalary({"", "", "", "", "", "", ""}), 0.0);
        // The net is not held at zero, so a caller can see that the deductions exceed the pay.
        QCOMPARE(netSalary({"100", "0", "0", "0", "0", "0", "300"}), -200.0);
        // Kept left to right, so the minus is drawn before the digits in Persian text.
        QCOMPARE(rialText(-200), QStringLiteral("\u2066-200\u2069 ریال"));
        // 1402 to 1406 are offered in both cases; a year beyond them is added alone, so 1408 does
        // not bring 1407 with it.
        QCOMPARE(slipYears(1404), (QList<int>{1402, 1403, 1404, 1405, 1406}));
        QCOMPARE(slipYears(1408), (QList<int>{1402, 1403, 1404, 1405, 1406, 1408}));
    }

    void messageCarriesThePayloadThenTheFrame() {
        const QString json = actionMessage(QStringLiteral("add_salary_slip"),
                                           {{"id", 4},
                                            {"year", 1403},
                                            {"month", 12},
                                            {"baseSalary", 10000000.0},
                                            {"netSalary", 8800000.0},
                                            {"isPaid", 1},
                                            {"trackingCode", ""}},
                                           QStringLiteral("WIN_A"));
        // Compared as raw text because a parsed QJsonObject keeps its keys sorted, which would
        // hide their order. The text also pins the ".0" on whole doubles.
        QCOMPARE(json,
                 QStringLiteral("{\"id\":4,\"year\":1403,\"month\":12,\"baseSalary\":10000000.0,"
                                "\"netSalary\":8800000.0,\"isPaid\":1,\"trackingCode\":\"\","
                                "\"action\":\"add_salary_slip\",\"type\":\"storeEmployeeAction\","
                                "\"deviceId\":\"WIN_A\"}"));
        const QJsonObject toggle =
            QJsonDocument::fromJson(
                actionMessage("toggle", {{"id", 7}, {"isActive", false}}, "D").toUtf8())
                .object();
        // A bool stays a JSON boolean and is not turned into 0 or 1; isPaid above is a number
        // because it was given as one.
        QVERIFY(toggle.value("isActive").isBool());
    }

    // A form ends only on the broadcast of its own request.
    void matchesOnlyItsOwnRequest_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariantMap>("event");
        QTest::addColumn<bool>("matches");
        // Puts the sender's id wherever the caller's payload has it. The last row is built by hand
        // because its id stands beside the payload.
        const auto event = [](const char* action, QVariantMap payload) {
            return QVariantMap{{"action", action}, {"payload", payload}};
        };
        QTest::newRow("add: same name and phone")
            << "add" << event("add", {{"name", "علی"}, {"phone", "0912"}, {"deviceId", "ME"}})
            << true;
        QTest::newRow("add: another device")
            << "add" << event("add", {{"name", "علی"}, {"phone", "0912"}, {"deviceId", "OTHER"}})
            << false;
        QTest::newRow("add: another name")
            << "add" << event("add", {{"name", "رضا"}, {"phone", "0912"}, {"deviceId", "ME"}})
            << false;
        QTest::newRow("another action")
            << "add" << event("edit", {{"name", "علی"}, {"phone", "0912"}, {"deviceId", "ME"}})
            << false;
        // The id arrives as 3.0 and was sent as the integer 3, so the comparison must go by value
        // and not by type.
        QTest::newRow("attendance: same employee and date")
            << "add_attendance"
            << event("add_attendance", {{"id", 3.0}, {"date", "2024-03-20"}, {"deviceId", "ME"}})
            << true;
        QTest::newRow("attendance: another day")
            << "add_attendance"
            << event("add_attendance", {{"id", 3}, {"date", "2024-03-21"}, {"deviceId", "ME"}})
            << false;
        QTest::newRow("slip: another month")
            << "add_salary_slip"
            << event("add_salary_slip",
                     {{"id", 3}, {"year", 1403}, {"month", 11}, {"deviceId", "ME"}})
            << false;
        // Here the year arrives as text and still equals the number 1403.
        QTest::newRow("slip: same month")
            << "add_salary_slip"
            << event("add_salary_slip",
                     {{"id", 3}, {"year", "1403"}, {"month", 12}, {"deviceId", "ME"}})
            << true;
        QTest::newRow("sender beside the payload")
            << "edit"
            << QVariantMap{{"action", "edit"},
                           {"payload", QVariantMap{{"id", 3}}},
                           {"deviceId", "ME"}}
            << true;
    }
    void matchesOnlyItsOwnRequest() {
        QFETCH(QString, action);
        QFETCH(QVariantMap, event);
        QFETCH(bool, matches);
        // One request holds the fields of several actions, so each row shows which of them its
        // action compares. The matching add event has no id, and the matching edit has nothing but
        // the id.
        const QList<QPair<QString, QVariant>> sent = {{"id", 3},         {"name", "علی"},
                                                      {"phone", "0912"}, {"date", "2024-03-20"},
                                                      {"year", 1403},    {"month", 12}};
        QCOMPARE(answersRequest(event, action, sent, QStringLiteral("ME")), matches);
    }
};

// Creates no application object, so a slot added here cannot use widgets or rely on an event loop.
QTEST_APPLESS_MAIN(StaffRecordsTest)
#include "staff_records_test.moc"
