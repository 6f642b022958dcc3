/*
 * Runs the real page and forms on a new database for each test, with the event bus standing in for
 * the network link. init() opens the database, sets the device id, pins the clock and captures
 * outgoing messages in _sent as parsed JSON. A test then saves a form, reads its message with
 * lastSent() and plays the reply with answer(). Bus delivery is queued, so checking that nothing
 * was sent or closed means something only after flushBus(). cleanup() lets go of the clock and the
 * capture before it closes the database.
 */
#include "bus/bus_events.h"
#include "components/animated_glass_message.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "db/staff_store.h"
#include "platform/clock.h"
#include "screens/employees/attendance_form.h"
#include "screens/employees/employee_form.h"
#include "screens/employees/salary_slip_form.h"
#include "screens/employees/staff_action.h"
#include "screens/employees/staff_records.h"
#include "screens/employees/store_employees_screen.h"
#include "support/test_env.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The staff page against a local database: paging, the forms' messages and their waits, which
// end only on the broadcast of their own request.
namespace {

// Types text key by key; QTest::keyClicks asserts on a character outside ASCII (Persian digits).
void typeText(QWidget* widget, const QString& text) {
    // One key event per character lets the field judge each alone, so a letter can be refused
    // while the digits around it are taken. A single insert of the whole text would not show that.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Answers carrying this id count as this device's own; the tests use "OTHER" for a different
// device.
const QString kMe = QStringLiteral("WIN_Me_staff");
// "Now" for every form of the page: a second before midnight, so a date taken twice by a test
// that reads the machine's clock would differ.
const QDateTime kNow(QDate(2025, 3, 20), QTime(23, 59, 59));

// Looks only at the cards still shown in the window and gives an empty string when there are none,
// so a QTRY_COMPARE can poll it before the message appears.
QString lastMessage(QWidget* window) {
    const auto cards = AnimatedGlassMessage::shownIn(window);
    return cards.isEmpty() ? QString() : cards.last()->text();
}

// Ids run from 1 to count, so a test can refer to employee 1 by number. A failing QVERIFY here
// leaves only this helper: the failure is recorded, but the calling test goes on.
void addEmployees(int count, int active = 1) {
    for (int i = 1; i <= count; ++i) {
        QVERIFY(StaffStore(DB::instance())
                    .insertEmployee({{"id", i},
                                     {"name", QStringLiteral("کارمند %1").arg(i)},
                                     {"baseSalary", 15000000},
                                     {"isActive", active}}) >= 0);
    }
}

}  // namespace

class StoreEmployeesScreenTest : public QObject {
    Q_OBJECT

private:
    // Messages in the order they were sent; lastSent() removes what it returns.
    QList<QJsonObject> _sent;
    // Stands still at kNow. It is a member because Clock::pin() keeps using it for the whole test.
    FakeClock _clock{kNow};
    BusSubscription _capture;

    // Another device's or this device's answer, as the link raises it after applying it.
    void answer(const QString& action, QVariantMap payload, const QString& device) {
        // The payload is taken by value, so the caller's map stays unchanged, and a deviceId
        // already in it would be replaced.
        payload.insert(QStringLiteral("deviceId"), device);
        constants::newService().emitLocal(busevent::storeEmployeeActionBroadcast,
                                          {{"action", action}, {"payload", payload}});
    }

    // The bus delivers in order on the event loop: once a marker arrives, what was raised
    // before it has been delivered.
    void flushBus() {
        bool arrived = false;
        // The handler writes to a local variable by reference, so the subscription must not
        // outlive this call.
        BusSubscription marker = constants::newService().on(
            QStringLiteral("staffTestMarker"), [&](const QVariantMap&) { arrived = true; });
        constants::newService().emitLocal(QStringLiteral("staffTestMarker"));
        QTRY_VERIFY(arrived);
    }

    // Flushes first, because a message raised by a click has not reached the capture yet. The
    // message is taken out, so a second call without a new send gives the one before it, or an
    // empty object when none is left.
    QJsonObject lastSent() {
        flushBus();
        return _sent.isEmpty() ? QJsonObject() : _sent.takeLast();
    }

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("staff_screen"))));
        constants::setDeviceId(kMe);
        _sent.clear();
        // The bus carries the message as JSON text under "message"; parsing it here lets the tests
        // check single fields.
        _capture = constants::newService().on(busevent::sendMessage, [this](const QVariantMap& m) {
            _sent << QJsonDocument::fromJson(m.value("message").toString().toUtf8()).object();
        });
        // The time-out is static and outlives a test. Without this reset, the 20 ms set by
        // aLateAnswerStillClosesTheForm would reach the tests after it.
        StaffActionWait::setTimeoutMilliseconds(15000);
        Clock::pin(&_clock);
    }
    // Runs after a failed test too, so the pinned clock and the capture do not carry over into the
    // next one.
    void cleanup() {
        Clock::pin(nullptr);
        _capture = BusSubscription();
        DB::instance().close();
    }

    // 25 rows: 10 with a loading item, 20 after the end is reached, then 25 and no more item.
    // A list too short to scroll loads its next page by itself.
    void listsGrowByTenAtTheEnd() {
        addEmployees(25);
        StoreEmployeesScreen::Options options;
        // Shortens the wait before each further page, so that the QTRY checks need not sit through
        // the usual delay.
        options.pageDelayMilliseconds = 1;
        StoreEmployeesScreen page(DB::instance(), options);
        page.resize(900, 700);
        page.show();
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.visibleRows(0), 10);
        QCOMPARE(page.builtCards(0), 10);
        QScrollBar* bar = page.listArea(0)->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Remembered because the bar keeps this range until the new rows are laid out. Scrolling
        // to the maximum too early would only reach the end of the first ten again.
        const int tenRowsEnd = bar->maximum();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(page.visibleRows(0), 20);
        // The end of the twenty rows, once they are laid out, not the end of the first ten.
        QTRY_VERIFY(bar->maximum() > tenRowsEnd);
        // The longer range leaves the bar above the new end, so the third page must not have
        // loaded yet.
        QCOMPARE(page.visibleRows(0), 20);
        bar->setValue(bar->maximum());
        // The last page is a short one: 20 rows and the 5 that remain, not 30.
        QTRY_COMPARE(page.builtCards(0), 25);
        QTRY_VERIFY(!page.listArea(0)->widget()->findChild<QLabel*>("loadingMore"));

        StoreEmployeesScreen tall(DB::instance(), options);
        tall.resize(900, 4000);
        tall.show();
        QTRY_COMPARE(tall.builtCards(0), 25);
    }

    void summaryFollowsTheTablesAndReloadsOnBroadcast() {
        addEmployees(3);
        StoreEmployeesScreen::Options options;
        // This date replaces the pinned clock's day. On that day, 2025-03-20 or 1403-12-30, the
        // previous month would be Bahman and not Esfand.
        options.today = [] { return QDate(2025, 3, 30); };  // 1404-01-10
        StoreEmployeesScreen page(DB::instance(), options);
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.summary().total, 3);
        QCOMPARE(page.summary().lastMonthName, QStringLiteral("اسفند"));
        // Written straight to the table, so the page learns of it only through the broadcast
        // below.
        QVERIFY(StaffStore(DB::instance())
                    .insertAttendance(
                        {{"id", 1}, {"employeeId", 1}, {"date", "2025-03-30"}, {"absence", 0}}) >=
                0);
        // Created after the first load has finished, so the single signal it counts is the reload.
        QSignalSpy loaded(&page, &StoreEmployeesScreen::loaded);
        // The page reloads for another device's action, whereas a waiting form ignores it.
        answer("add_attendance", {{"id", 1}}, "OTHER");
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(page.summary().presentToday, 1);
        QCOMPARE(page.employeeName(1), QStringLiteral("کارمند 1"));
        // An id without an employee gets a placeholder name instead of an empty one.
        QCOMPARE(page.employeeName(99), QStringLiteral("نامشخص"));
    }

    void employeeFormWaitsForItsOwnAnswer() {
        QWidget window;
        window.resize(1000, 800);
        window.show();
        auto* form = new EmployeeForm(std::nullopt);
        CustomModalBottomSheet* sheet = customModalBottomSheet(&window, form);
        // QPointer turns null when the sheet is deleted, so "!open" below means that the form has
        // really gone.
        QPointer<CustomModalBottomSheet> open(sheet);

        form->saveButton()->click();  // no name: nothing
        // Without the flush, the empty list could just mean that the message was still queued.
        flushBus();
        QVERIFY(_sent.isEmpty());
        form->nameField()->setText(QStringLiteral("  مریم  "));
        form->phoneField()->setText(QStringLiteral("0912"));
        form->salaryField()->setText(QStringLiteral("15,000,000"));
        form->saveButton()->click();
        const QJsonObject m = lastSent();
        // The count catches a field added or lost, which the checks of single values would miss.
        QCOMPARE(m.keys().size(), 9);
        QCOMPARE(m.value("action").toString(), QStringLiteral("add"));
        QCOMPARE(m.value("type").toString(), QStringLiteral("storeEmployeeAction"));
        QCOMPARE(m.value("deviceId").toString(), kMe);
        // The spaces typed around the name are trimmed before sending. The answer below carries
        // the trimmed name, and that is what the form must match.
        QCOMPARE(m.value("name").toString(), QStringLiteral("مریم"));
        QCOMPARE(m.value("baseSalary").toDouble(), 15000000.0);
        // The hire date starts as the pinned day and goes out as Jalali text, 1403-12-30, unlike
        // the attendance date, which is sent as Gregorian.
        QCOMPARE(m.value("hireDate").toString(), staff::jalaliText(kNow.date()));
        QVERIFY(form->isSaving());

        // Another device's add, or another add of this device, leaves the form waiting.
        answer("add", {{"name", "مریم"}, {"phone", "0912"}}, "OTHER");
        answer("add", {{"name", "رضا"}, {"phone", "0912"}}, kMe);
        // Both foreign answers must have been delivered before the checks; otherwise the form
        // would look as if it were waiting only because nothing had arrived.
        flushBus();
        QVERIFY(open);
        QVERIFY(form->isSaving());
        answer("add", {{"name", "مریم"}, {"phone", "0912"}}, kMe);
        QTRY_VERIFY(!open);
        QCOMPARE(lastMessage(&window), QStringLiteral("کارمند جدید با موفقیت ثبت شد"));
    }

    // After the time-out the form reports the failure and stays; its own late answer still
    // closes it with the success message.
    void aLateAnswerStillClosesTheForm() {
        // Set before the save, so that the wait started by it already uses the short time.
        StaffActionWait::setTimeoutMilliseconds(20);
        QWidget window;
        window.resize(1000, 800);
        window.show();
        // A row passed in makes this an edit of employee 5, while std::nullopt in the other tests
        // makes an add.
        auto* form =
            new EmployeeForm(QVariantMap{{"id", 5}, {"name", "علی"}, {"baseSalary", 2500000}});
        QPointer<CustomModalBottomSheet> open(customModalBottomSheet(&window, form));
        QCOMPARE(form->salaryField()->text(), QStringLiteral("2,500,000"));
        form->saveButton()->click();
        const QJsonObject m = lastSent();
        QCOMPARE(m.value("action").toString(), QStringLiteral("edit"));
        QCOMPARE(m.value("id").toInt(), 5);
        QTRY_COMPARE(lastMessage(&window),
                     QStringLiteral("خطا در ارتباط با سرور. لطفاً دوباره تلاش کنید."));
        QVERIFY(open);
        // The form has left its saving state but its sheet is still open, so the user's entries
        // are not lost.
        QVERIFY(!form->isSaving());
        // The id is enough to recognise the answer to an edit; the name and salary need not come
        // back.
        answer("edit", {{"id", 5}}, kMe);
        QTRY_VERIFY(!open);
        QCOMPARE(lastMessage(&window), QStringLiteral("اطلاعات با موفقیت ویرایش شد"));
    }

    void attendanceFormSendsWhatTheDayWas() {
        QWidget window;
        window.resize(1000, 800);
        window.show();
        // With no active employee there is nobody to record, so a dialog takes the place of the
        // form and nothing is sent.
        AttendanceForm::open(&window, {{{"id", 1}, {"name", "غیرفعال"}, {"isActive", 0}}});
        auto* dialog = window.findChild<QDialog*>("noActiveEmployeeDialog");
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLabel*>() != nullptr);
        dialog->close();
        flushBus();
        QVERIFY(_sent.isEmpty());

        // Built without a sheet or window: composing and sending the message does not depend on
        // either. Saving it untouched shows the default values.
        AttendanceForm form({{{"id", 7}, {"name", "سارا"}, {"isActive", 1}}});
        form.saveButton()->click();
        QJsonObject m = lastSent();
        QCOMPARE(m.value("id").toInt(), 7);
        QCOMPARE(m.value("date").toString(), QStringLiteral("2025-03-20"));
        QCOMPARE(m.value("checkIn").toString(), QStringLiteral("08:30"));
        QCOMPARE(m.value("checkOut").toString(), QStringLiteral("17:30"));
        QCOMPARE(m.value("overtimeHours").toDouble(), 0.0);
        QCOMPARE(m.value("delayMinutes").toInt(), 0);
        QCOMPARE(m.value("absence").toInt(), 0);

        AttendanceForm absent({{{"id", 7}, {"name", "سارا"}, {"isActive", 1}}});
        // Entered before the absence is set, so the 0 expected below shows that an absent day
        // drops hours already typed.
        absent.overtimeField()->setText(QStringLiteral("3"));
        absent.dateField()->setText(QStringLiteral("۱۴۰۳-۰۱-۰۱"));
        absent.setAbsence(1);
        absent.saveButton()->click();
        m = lastSent();
        // The Jalali date typed in Persian digits leaves as its Gregorian day.
        QCOMPARE(m.value("date").toString(), QStringLiteral("2024-03-20"));
        QCOMPARE(m.value("checkIn").toString(), QString());
        QCOMPARE(m.value("overtimeHours").toDouble(), 0.0);
        QCOMPARE(m.value("absence").toInt(), 1);
    }

    void salarySlipFormWorksOutTheNet() {
        const QList<QVariantMap> employees = {
            {{"id", 1}, {"name", "الف"}, {"isActive", 1}, {"baseSalary", 10000000}},
            {{"id", 2}, {"name", "ب"}, {"isActive", 1}, {"baseSalary", 12500000.7}}};
        SalarySlipForm form(employees);
        // The positions follow the amounts in the message: 0 is the base, 1 overtime, 2 bonuses, 3
        // the advance, 4 insurance, 5 tax and 6 other deductions.
        const QList<QLineEdit*> amounts = form.amountFields();
        QCOMPARE(amounts.at(0)->text(), QStringLiteral("10,000,000"));
        amounts.at(1)->setText(QStringLiteral("500,000"));
        amounts.at(3)->setText(QStringLiteral("1,000,000"));
        amounts.at(4)->setText(QStringLiteral("700,000"));
        // The label follows the edits without a save: 10,000,000 + 500,000 - 1,000,000 - 700,000 =
        // 8,800,000.
        QVERIFY(form.netLabel()->text().contains(QStringLiteral("8,800,000 ریال")));
        form.setPaid(true);
        form.setPaymentDate(QStringLiteral("1403-01-01"));
        form.saveButton()->click();
        const QJsonObject m = lastSent();
        const QStringList order = {"id",
                                   "year",
                                   "month",
                                   "baseSalary",
                                   "overtimePay",
                                   "bonuses",
                                   "deductionsAdvance",
                                   "deductionsInsurance",
                                   "deductionsTax",
                                   "otherDeductions",
                                   "netSalary",
                                   "isPaid",
                                   "trackingCode",
                                   "description",
                                   "paymentDate",
                                   "action",
                                   "type",
                                   "deviceId"};
        const QStringList keys = m.keys();
        // Compared as sets because QJsonObject sorts its keys. A missing or extra key still fails,
        // but the order is not tested here.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 QSet<QString>(order.begin(), order.end()));
        QCOMPARE(m.value("netSalary").toDouble(), 8800000.0);
        QCOMPARE(m.value("isPaid").toInt(), 1);
        QCOMPARE(m.value("paymentDate").toString(), QStringLiteral("2024-03-20"));

        // Another employee: the base follows, the other amounts stay; a negative net is shown with
        // its minus before the digits, isolated left to right (U+2066 … U+2069).
        SalarySlipForm other(employees);
        other.amountFields().at(6)->setText(QStringLiteral("20,000,000"));
        other.employeeChoice()->setCurrentIndex(1);
        // The stored 12500000.7 is shown without its fraction. With 20,000,000 deducted, the net
        // becomes -7,500,000.
        QCOMPARE(other.amountFields().at(0)->text(), QStringLiteral("12,500,000"));
        QCOMPARE(other.amountFields().at(6)->text(), QStringLiteral("20,000,000"));
        QVERIFY(other.netLabel()->text().contains(QStringLiteral("\u2066-7,500,000\u2069 ریال")));
        // Such a slip is refused, never stored as a negative salary paid; garbage and 20-digit
        // pastes never reach an amount field.
        const QJsonObject before = lastSent();
        other.setPaid(true);
        other.saveButton()->click();
        // Both reads give an empty object, since the only slip message was taken earlier. Had the
        // negative slip been sent, the second read would return it.
        QCOMPARE(lastSent(), before);
        QLineEdit* bonus = other.amountFields().at(2);
        const QString bonusBefore = bonus->text();  // refused edits leave the text as it was
        QTest::keyClicks(bonus, QStringLiteral("abc"));
        // insert() puts the whole text in at once, as a paste does, so the limit must hold for it
        // as well as for single keys.
        bonus->insert(QStringLiteral("99999999999999999999"));
        QCOMPARE(bonus->text(), bonusBefore);
    }

    // The employee form's phone and national code are codes of digits of their length.
    void employeeCodesAreBounded() {
        EmployeeForm form(std::nullopt);
        // Finds a field by its placeholder text and gives null when none has it, hence the QVERIFY
        // before each use.
        const auto field = [&form](const QString& label) -> QLineEdit* {
            for (QLineEdit* f : form.findChildren<QLineEdit*>()) {
                if (f->placeholderText() == label) {
                    return f;
                }
            }
            return nullptr;
        };
        QLineEdit* phone = field(QStringLiteral("شماره تماس"));
        QVERIFY(phone);
        // Typed key by key: the letters are refused, the Persian digits become ASCII, and of the
        // 14 digits the first 11 stay while the last three are refused.
        typeText(phone, QStringLiteral("۰۹۱۲abc۳۴۵۶۷۸۹۹۹۹"));
        QCOMPARE(phone->text(), QStringLiteral("09123456789"));
        QLineEdit* code = field(QStringLiteral("کد ملی"));
        QVERIFY(code);
        // These 13 digits arrive in one piece and are too many, so the whole insert is refused and
        // the field stays empty instead of keeping the first part.
        code->insert(QStringLiteral("0012345678901"));
        QCOMPARE(code->text(), QString());
    }
};

// Creates the QApplication that the widgets need and the event loop on which the bus delivers.
QTEST_MAIN(StoreEmployeesScreenTest)
#include "store_employees_screen_test.moc"
