#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "db/staff_store.h"
#include "platform/clock.h"
#include "screens/employees/attendance_form.h"
#include "screens/employees/employee_form.h"
#include "screens/employees/staff_records.h"
#include "screens/employees/store_employees_screen.h"
#include "support/two_devices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Staff changes end to end: the forms on this device send through the real link, the server
// double answers every device, and both files end with the double's ids. A form waiting for its
// answer is not ended by another device's action.
class StaffTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void employeeAndAttendanceReachBothDevices() {
        // "Today" is fixed a second before midnight: the attendance form, the page's summary and
        // the check below read the same day.
        FakeClock clock(QDateTime(QDate(2025, 3, 20), QTime(23, 59, 59)));
        Clock::pin(&clock);
        const auto unpin = qScopeGuard([] { Clock::pin(nullptr); });
        TwoDevices devices;
        QVERIFY2(devices.start(), qPrintable(devices.error()));
        QWidget window;
        window.resize(1100, 800);
        auto* page = new StoreEmployeesScreen(DB::instance(), &window);
        page->resize(window.size());
        window.show();
        QTRY_VERIFY(!page->isLoading());

        // Another device's add, applied here while the form is open, leaves the form open.
        auto* form = new EmployeeForm(std::nullopt);
        QPointer<CustomModalBottomSheet> sheet(customModalBottomSheet(&window, form));
        const qint64 before = devices.server().storedBroadcasts(TwoDevices::kStore).size();
        const qint64 elsewhere = devices.server().injectBroadcast(
            TwoDevices::kStore,
            {{"type", "storeEmployeeActionBroadcast"},
             {"action", "add"},
             {"payload", QVariantMap{{"name", "دیگری"}, {"deviceId", "WIN_Elsewhere_x"}}},
             {"result", QVariantMap{{"check", true},
                                    {"employee", QVariantMap{{"id", 900}, {"name", "دیگری"}}}}}});
        QVERIFY(devices.waitAppliedHere(elsewhere));
        QVERIFY(sheet);
        form->nameField()->setText(QStringLiteral("چای‌فروش"));
        form->phoneField()->setText(QStringLiteral("09121112233"));
        form->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 10000);
        QVERIFY(devices.server().storedBroadcasts(TwoDevices::kStore).size() > before);
        const qint64 added = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedOnOther(added));
        const QList<QVariantMap> here = DB::instance().selectRows(
            QStringLiteral("SELECT id, name, phone FROM StoreEmployees WHERE name = ?"),
            {QStringLiteral("چای‌فروش")});
        QCOMPARE(here.size(), 1);
        const QList<QVariantMap> there = devices.otherRows(
            QStringLiteral("SELECT id, name, phone FROM StoreEmployees WHERE name = ?"),
            {QStringLiteral("چای‌فروش")});
        QCOMPARE(there, here);
        QTRY_COMPARE(page->summary().total, 2);

        // Attendance today, recorded here, counts as present on both devices.
        auto* attendance = new AttendanceForm(StaffStore(DB::instance()).getEmployees());
        QPointer<CustomModalBottomSheet> attendanceSheet(
            customModalBottomSheet(&window, attendance));
        attendance->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!attendanceSheet, 10000);
        const qint64 recorded = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY(devices.waitAppliedOnOther(recorded));
        QTRY_COMPARE(page->summary().presentToday, 1);
        const QString sql = QStringLiteral("SELECT id, employeeId, date FROM EmployeeAttendance");
        const QList<QVariantMap> otherAttendance = devices.otherRows(sql);
        QCOMPARE(otherAttendance, DB::instance().selectRows(sql));
        QCOMPARE(staff::presentToday(otherAttendance, clock.now().date()), 1);
        QVERIFY(devices.otherRunning());
    }
};

QTEST_MAIN(StaffTwoDevicesTest)
#include "staff_two_devices_test.moc"
