/*
 * Pins the process clock to one fixed moment and checks what several parts of the program show or
 * store as the current date or time. places() maps a description to a function that takes one
 * reading, and the data rows pair the same description with the expected text. init() gives each
 * test a fresh folder and database and pins the clock, and cleanup() undoes this so that nothing
 * pinned outlives a test.
 */
#include "components/desktop_shell.h"
#include "db/db.h"
#include "models/held_invoice_model.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "screens/employees/attendance_form.h"
#include "screens/employees/salary_slip_form.h"
#include "screens/employees/store_employees_screen.h"
#include "services/held_invoices_service.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>

namespace {

// Ten seconds before the last midnight of a Jalali leap year (1403/12/30, the 30th of Esfand):
// a place that reads the machine's clock instead shows another day, month and year.
const QDateTime kPinned(QDate(2025, 3, 20), QTime(23, 59, 50));

// Both employee forms are built from this list, so neither reading needs employees in the
// database.
const QList<QVariantMap> kActiveEmployee{{{"id", 7}, {"name", "سارا"}, {"isActive", 1}}};

// What one place shows or stores of "now", read while the clock is pinned.
using PlaceReading = std::function<QString(const QString& folder)>;

// The keys have to match the "place" column of the data rows letter for letter. Building the map
// runs none of the functions, so a row touches nothing but its own place.
QMap<QString, PlaceReading> places() {
    return {
        {QStringLiteral("form field: attendance date"),
         [](const QString&) { return AttendanceForm(kActiveEmployee).dateField()->text(); }},
        {QStringLiteral("form label: salary payment date"),
         [](const QString&) { return SalarySlipForm(kActiveEmployee).paymentDateLabel()->text(); }},
        {QStringLiteral("shell header without a date port"),
         [](const QString&) {
             DesktopShell shell(
                 new QLabel, 0, [](int) {}, defaultDesktopShellPorts(DB::instance()));
             return shell.dateText();
         }},
        {QStringLiteral("default date port of a page"),
         [](const QString&) {
             // A freshly made Options still has its default for today. The result is the Gregorian
             // date, unlike the Jalali text of the forms.
             return StoreEmployeesScreen::Options().today().toString(Qt::ISODate);
         }},
        {QStringLiteral("parked invoice read without an id"),
         [](const QString&) {
             // An empty object carries no id, so the model has to make one, and the row expects
             // the pinned time in milliseconds. "<unread>" tells a refused object apart from a
             // wrong id.
             const std::optional<HeldInvoiceData> read = HeldInvoiceData::fromJson(QJsonObject());
             return read ? read->id : QStringLiteral("<unread>");
         }},
        {QStringLiteral("unreadable parked file set aside"),
         [](const QString& folder) {
             // The broken file has to be in place before init(), because the service is meant to
             // come across it while starting.
             HeldInvoicesService& service = HeldInvoicesService::instance();
             QFile file(service._getFile());
             if (!file.open(QIODevice::WriteOnly) || file.write("not json") < 0) {
                 return QStringLiteral("<not written>");
             }
             // Closing flushes the text to disk; until then the service could find an empty file.
             file.close();
             service.init();
             HeldInvoiceData record;
             record.id = QStringLiteral("a");
             service.parkInvoice(record);
             // The folder is listed after both init() and a park, so the reading holds whichever
             // of the two steps moves the file.
             const QStringList aside = QDir(folder).entryList(
                 {HeldInvoicesService::heldFileName() + QStringLiteral(".unreadable-*")});
             // Section -2 keeps the last two parts between dashes, so a name ending in
             // ".unreadable-20250320-235950" gives "20250320-235950". With several files the
             // joined names make the comparison fail and show what was found.
             return aside.size() == 1 ? aside.first().section(u'-', -2) : aside.join(u',');
         }},
    };
}

}  // namespace

// Every place that shows or stores today's date or the time reads the one process clock, so a
// test that pins it sees the pinned moment everywhere, whatever the machine's own date.
class PinnedClockTest : public QObject {
    Q_OBJECT

private slots:
    // The held invoices service is one object for the whole process, so it is reset here;
    // otherwise invoices parked by an earlier row would still be in it.
    void init() {
        _folder = testenv::freshDir(QStringLiteral("pinned-clock"));
        QVERIFY(DB::instance().open(_folder));
        DocumentsFolder::setOverride(_folder);
        HeldInvoicesService::instance().resetForTests();
        Clock::pin(&_clock);
    }
    void cleanup() {
        // The pin is a bare pointer to a member of this object, so it is taken back before the
        // object can go away.
        Clock::pin(nullptr);
        HeldInvoicesService::instance().resetForTests();
        DB::instance().close();
    }

    void everyPlaceReadsThePinnedMoment_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("expected");
        QTest::newRow("screen field") << "form field: attendance date"
                                      << "1403-12-30";
        QTest::newRow("screen label") << "form label: salary payment date"
                                      << "تاریخ پرداخت: 1403-12-30";
        QTest::newRow("component fallback") << "shell header without a date port"
                                            << "پنج شنبه 30 اسفند 1403";
        QTest::newRow("port default") << "default date port of a page"
                                      << "2025-03-20";
        // Computed and not written out, because kPinned is local time and its milliseconds since
        // the epoch depend on the machine's time zone.
        QTest::newRow("model") << "parked invoice read without an id"
                               << QString::number(kPinned.toMSecsSinceEpoch());
        QTest::newRow("service file name") << "unreadable parked file set aside"
                                           << "20250320-235950";
    }
    void everyPlaceReadsThePinnedMoment() {
        QFETCH(QString, place);
        QFETCH(QString, expected);
        // For an unknown key value() would return an empty std::function, and calling that throws.
        // This check names the misspelt place instead.
        QVERIFY2(places().contains(place), qPrintable(place));
        QCOMPARE(places().value(place)(_folder), expected);
    }

    void unpinningReturnsToTheMachineClock() {
        Clock::pin(nullptr);
        // The two clocks are read one after the other, so a few seconds of difference are allowed.
        QVERIFY(qAbs(Clock::system().now().secsTo(QDateTime::currentDateTime())) < 5);
        Clock::pin(&_clock);
        // An exact match shows that the fake clock stood still while it was not pinned.
        QCOMPARE(Clock::system().now(), kPinned);
    }

private:
    FakeClock _clock{kPinned};
    QString _folder;
};

// The moc output is included below because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(PinnedClockTest)
#include "pinned_clock_test.moc"
