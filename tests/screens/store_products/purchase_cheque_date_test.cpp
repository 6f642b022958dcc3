#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "db/db.h"
#include "screens/store_products/add_new_store_factor.h"
#include "support/purchase_recorder.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The cheque part of the purchase entry as the mouse drives it, with the program's own date
// picker: one click on the due date opens one picker, and once it is closed the next clicks
// elsewhere (the submit bar) open none.
namespace {

QList<JalaliDatePicker*> openPickers(QWidget* window) {
    QList<JalaliDatePicker*> pickers;
    for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(window)) {
        if (auto* picker = qobject_cast<JalaliDatePicker*>(sheet->view())) {
            pickers << picker;
        }
    }
    return pickers;
}

}  // namespace

class PurchaseChequeDateTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("purchase_cheque_date"))));
    }
    void cleanup() { DB::instance().close(); }

    void oneClickOnePickerAndNoneAfter() {
        PurchaseRecorder rec;
        PurchasePorts ports = rec.ports();
        int asked = 0;
        ports.pickDate = [&asked](QWidget* context,
                                  std::function<void(std::optional<QDate>)> done) {
            // Bounded: a click answered over and over would otherwise never end.
            if (++asked > 4) {
                done(std::nullopt);
                return;
            }
            showJalaliDatePicker(context, QDate(2024, 5, 1),
                                 JalaliDatePicker::fromJalali(1385, 8, 1),
                                 JalaliDatePicker::fromJalali(1450, 9, 1), std::move(done));
        };
        AddNewStoreFactor screen(DB::instance(), QString(), 0, ports);
        screen.resize(1000, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.setHasCheck(true);
        QCoreApplication::processEvents();

        QTest::mouseClick(screen.dueDateField(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QList<JalaliDatePicker*> pickers = openPickers(&screen);
        QCOMPARE(pickers.size(), 1);
        pickers.first()->field()->setText(QStringLiteral("1403/03/20"));
        QTest::mouseClick(pickers.first()->confirmButton(), Qt::LeftButton);
        QCOMPARE(screen.dueDateField()->text(), QStringLiteral("1403/3/20"));
        QVERIFY(openPickers(&screen).isEmpty());

        // The field has the focus back; clicks on the submit bar and beside the form open nothing.
        QTest::mouseClick(screen.submitButton(), Qt::LeftButton);
        QTest::mouseClick(&screen, Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QCOMPARE(asked, 1);
        QVERIFY(openPickers(&screen).isEmpty());
    }

    // The switch's header is one tap target: a click on its title turns the cheque on, the next
    // one off.
    void headerClickTogglesOnce() {
        PurchaseRecorder rec;
        AddNewStoreFactor screen(DB::instance(), QString(), 0, rec.ports());
        screen.resize(1000, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* header = screen.findChild<QWidget*>(QStringLiteral("checkHeader"));
        QVERIFY(header);
        QVERIFY(!screen.checkSwitch()->isChecked());
        QTest::mouseClick(header, Qt::LeftButton, {},
                          QPoint(header->width() / 2, header->height() / 2));
        QVERIFY(screen.checkSwitch()->isChecked());
        QVERIFY(!screen.dueDateField()->isHidden());
        QTest::mouseClick(header, Qt::LeftButton, {},
                          QPoint(header->width() / 2, header->height() / 2));
        QVERIFY(!screen.checkSwitch()->isChecked());
    }
};

QTEST_MAIN(PurchaseChequeDateTest)
#include "purchase_cheque_date_test.moc"
