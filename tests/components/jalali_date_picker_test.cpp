#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

// The picker as a sheet: one at a time in a window, however often a caller asks.
class JalaliDatePickerTest : public QObject {
    Q_OBJECT
private slots:
    void aSecondRequestWhileOneIsOpenOpensNone() {
        // Made before the window: a sheet still open when the window goes answers into it.
        QList<std::optional<QDate>> answers;
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* context = new QWidget(&window);
        const QDate first = JalaliDatePicker::fromJalali(1385, 8, 1);
        const QDate last = JalaliDatePicker::fromJalali(1450, 9, 1);
        const auto ask = [&] {
            showJalaliDatePicker(context, QDate(2024, 5, 1), first, last,
                                 [&answers](std::optional<QDate> date) { answers << date; });
        };
        const auto pickers = [&window] {
            QList<JalaliDatePicker*> open;
            for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
                if (auto* picker = qobject_cast<JalaliDatePicker*>(sheet->view())) {
                    open << picker;
                }
            }
            return open;
        };

        ask();
        ask();  // the same click delivered twice
        QCOMPARE(pickers().size(), 1);
        QCOMPARE(answers, (QList<std::optional<QDate>>{std::nullopt}));
        pickers().first()->field()->setText(QStringLiteral("1403/02/12"));
        QTest::mouseClick(pickers().first()->confirmButton(), Qt::LeftButton);
        QCOMPARE(answers, (QList<std::optional<QDate>>{std::nullopt, QDate(2024, 5, 1)}));
        // Nothing left beneath it to show again.
        QVERIFY(pickers().isEmpty());

        // Closed, the next request opens one again.
        ask();
        QCOMPARE(pickers().size(), 1);
    }
};

QTEST_MAIN(JalaliDatePickerTest)
#include "jalali_date_picker_test.moc"
