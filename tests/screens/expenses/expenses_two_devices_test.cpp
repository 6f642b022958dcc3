#include <QLineEdit>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "screens/expenses/add_new_expense.h"
#include "screens/components/management_ports.h"
#include "screens/expenses/expenses.h"
#include "support/two_devices.h"

// Expenses end to end through the real link: an expense added on this device closes its sheet
// once its own broadcast is stored, and reaches the other device's book; another device's expense
// arriving meanwhile leaves an open sheet open; a deletion leaves both devices.
class ExpensesTwoDevicesTest : public QObject {
    Q_OBJECT
    QWidget _window;

private slots:
    void initTestCase() {
        _window.resize(1280, 860);
        _window.show();
        ManagementPorts& ports = managementPorts();
        ports.online = [](QWidget*) { return true; };
        ports.deviceCode = [] { return QStringLiteral("D1"); };
        ports.today = [] { return QDate(2024, 7, 30); };
    }

    void addedOnOneListedOnTheOther();
};

void ExpensesTwoDevicesTest::addedOnOneListedOnTheOther() {
    TwoDevices devices;
    QVERIFY2(devices.start(), qPrintable(devices.error()));

    int closed = 0;
    // How many of this sheet's own expenses were stored when it closed: it closes on its own
    // expense's echo, never on another device's, whichever of the two the double numbered first.
    int ownStoredAtClose = -1;
    auto* sheet = new AddNewExpense;
    customModalBottomSheet(&_window, sheet, [&closed, &ownStoredAtClose](const QVariant&) {
        ++closed;
        ownStoredAtClose = DB::instance()
                               .selectValue("SELECT COUNT(*) FROM Expenses WHERE deviceCode = 'D1'")
                               .toInt();
    });
    sheet->titleField()->setText(QStringLiteral("  اجاره مغازه "));
    sheet->amountField()->setText(QStringLiteral("1,500,000"));
    sheet->submit();
    QVERIFY(sheet->isBusy());

    // Another device's expense of the same day is stored here too, but is not this sheet's.
    const qint64 other = devices.send({{"type", "addNewExpense"},
                                       {"price", "20000"},
                                       {"name", "برق"},
                                       {"date", "2024-07-30"},
                                       {"deviceCode", "D2"}});
    QVERIFY(other > 0);
    QVERIFY(devices.waitAppliedHere(other));
    QTRY_COMPARE(DB::instance().selectValue("SELECT COUNT(*) FROM Expenses").toInt(), 2);
    // The sheet's own expense may have been numbered first; either way it closes on its own.
    QTRY_COMPARE(closed, 1);
    QCOMPARE(ownStoredAtClose, 1);

    const qint64 last = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
    QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));
    const auto rows = devices.otherRows(
        "SELECT id, name, price, date, deviceCode FROM Expenses WHERE deviceCode = 'D1'");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("name").toString(), QStringLiteral("اجاره مغازه"));
    QCOMPARE(rows.first().value("price").toString(), QStringLiteral("1500000"));
    QCOMPARE(rows.first().value("date").toString(), QStringLiteral("2024-07-30"));

    // The book lists both; a deletion sent from here leaves this list and the other device.
    Expenses book(DB::instance());
    QTRY_VERIFY(!book.isLoading());
    QCOMPARE(book.expenses().size(), 2);
    QCOMPARE(book.finalPrice(), 1520000);
    const qint64 id = rows.first().value("id").toLongLong();
    book.deleteExpense(id);
    QTRY_COMPARE(book.expenses().size(), 1);
    QCOMPARE(book.finalPrice(), 20000);
    const qint64 deleted = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
    QVERIFY2(devices.waitAppliedOnOther(deleted), qPrintable(devices.otherOutput()));
    QCOMPARE(devices.otherRows("SELECT id FROM Expenses WHERE deviceCode = 'D1'").size(), 0);
}

QTEST_MAIN(ExpensesTwoDevicesTest)
#include "expenses_two_devices_test.moc"
