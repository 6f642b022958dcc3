/*
 * Checks HeldInvoicesSheet at two levels: its text functions are called directly on hand-built
 * records, and whole sheets are opened over records parked in HeldInvoicesService. That service is
 * a singleton the tests share, so init() runs before every test and data row to replace its folder
 * and reset it. A sheet opened after a reset has to load first, while one opened right after
 * parking shows its record at once.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "platform/documents_folder.h"
#include "screens/invoice/counter/held_invoices_sheet.h"
#include "services/held_invoices_service.h"
#include "support/product_builder.h"
#include "support/test_env.h"

// The parked-invoices sheet: card texts, loading on first opening, delete and restore.

namespace {

// Sets no name: the "کالا 1" expected in cardTexts() comes from the builder's default for the id.
StoreProducts line(qint64 id, const QString& unit, double quantity) {
    StoreProducts p = ProductBuilder(id).count(10).unit(unit).price(1000);
    p.pSaleCount = quantity;
    return p;
}

// Leaves allOrdersCount unset, so a test that checks countText() sets it itself.
HeldInvoiceData record(const QString& id, int lines) {
    HeldInvoiceData r;
    r.id = id;
    r.title = id;
    r.createdAt = QDateTime::currentDateTime();
    for (int i = 0; i < lines; ++i) r.items.append(line(i + 1, QStringLiteral("عدد"), 2));
    return r;
}

}  // namespace

class HeldInvoicesSheetTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("held_sheet")));
        HeldInvoicesService::instance().resetForTests();
    }

    void ageText_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("30 s") << qint64(30) << QStringLiteral(" (همین الان)");
        // A creation time ahead of the clock reads as "just now", not as negative minutes.
        QTest::newRow("future") << qint64(-300) << QStringLiteral(" (همین الان)");
        // Units round down: 3599 s is still 59 minutes, and 50 h is 2 days.
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << QStringLiteral(" (59 دقیقه پیش)");
        QTest::newRow("90 min") << qint64(90 * 60) << QStringLiteral(" (1 ساعت پیش)");
        QTest::newRow("50 h") << qint64(50 * 3600) << QStringLiteral(" (2 روز پیش)");
    }
    void ageText() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, suffix);
        const QDateTime created(QDate(2024, 3, 7), QTime(9, 5));
        QCOMPARE(HeldInvoicesSheet::_formatTimeAgo(created, created.addSecs(secondsAgo)),
                 QStringLiteral("09:05") + suffix);
    }

    void cardTexts() {
        HeldInvoiceData six = record("a", 6);
        // Four lines get a chip each and the fifth chip sums up the other two; exactly four lines
        // need no such chip.
        QCOMPARE(HeldInvoicesSheet::lineChips(six).size(), 5);
        QCOMPARE(HeldInvoicesSheet::lineChips(six).last(), QStringLiteral("+ 2 قلم دیگر"));
        QCOMPARE(HeldInvoicesSheet::lineChips(record("b", 4)).size(), 4);
        HeldInvoiceData mixed = record("c", 0);
        mixed.items = {line(1, QStringLiteral("کیلو"), 2.5), line(2, QStringLiteral("عدد"), 3)};
        mixed.allOrdersCount = 5.5;
        QCOMPARE(HeldInvoicesSheet::lineChips(mixed), (QStringList{"کالا 1 (2.5)", "کالا 2 (3)"}));
        QCOMPARE(HeldInvoicesSheet::countText(mixed), QStringLiteral("2 قلم کالا (5.5 عدد/کیلو)"));
        // The items still add up to 5.5, so this shows that the stored count is printed, not a
        // fresh sum.
        mixed.allOrdersCount = 5;
        QCOMPARE(HeldInvoicesSheet::countText(mixed), QStringLiteral("2 قلم کالا (5 عدد/کیلو)"));
        HeldInvoiceData who = record("d", 0);
        QCOMPARE(HeldInvoicesSheet::customerText(who), QStringLiteral("مشتری حضوری / عادی"));
        // The phone is trimmed and stands in only until a name is set.
        who.customerPhone = QStringLiteral(" 09121112233 ");
        QCOMPARE(HeldInvoicesSheet::customerText(who), QStringLiteral("09121112233"));
        who.customerName = QStringLiteral("مریم");
        QCOMPARE(HeldInvoicesSheet::customerText(who), QStringLiteral("مریم"));
    }

    void loadsOnFirstOpeningThenDeletesToEmpty() {
        HeldInvoicesService::instance().parkInvoice(record("only", 6));
        HeldInvoicesService::instance().resetForTests();  // a new process: not read yet
        HeldInvoicesSheet sheet({});
        // Must come before the event loop runs, as QTRY_VERIFY then lets the load finish.
        QVERIFY(sheet.isLoading());
        QTRY_VERIFY(!sheet.isLoading());
        QCOMPARE(sheet.shown().size(), 1);
        QCOMPARE(sheet.findChildren<QLabel*>("heldLineChip").size(), 5);
        // Answers the question in place of the user.
        sheet.confirmDelete = [](const HeldInvoiceData&) { return true; };
        sheet._confirmDelete(sheet.shown().first());
        QVERIFY(sheet.shown().isEmpty());
        // The list empties at once, but the empty note may need a turn of the event loop.
        QTRY_COMPARE(sheet.findChildren<QWidget*>("heldEmpty").size(), 1);
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 0);
    }

    void restoreHandsTheRecordOver() {
        HeldInvoicesService::instance().parkInvoice(record("r", 1));
        QStringList restored;
        // Captures the list by reference, so it is declared before the sheet and outlives it.
        HeldInvoicesSheet sheet([&](const HeldInvoiceData& r) { restored << r.id; });
        QCOMPARE(sheet.shown().size(), 1);
        sheet.findChild<QPushButton*>("heldRestore")->click();
        QCOMPARE(restored, QStringList{"r"});
    }
};

QTEST_MAIN(HeldInvoicesSheetTest)
#include "held_invoices_sheet_test.moc"
