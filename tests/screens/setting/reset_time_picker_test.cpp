#include "bus/safe_background_service.h"
#include "components/time_field.h"
#include "db/db.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"
#include "screens/setting/settings.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

namespace {

QString clock(int hour, int minute) {
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// Types as a person does who reads the field: into the section shown first (at the left), the
// digits of the time as they read it, left to right.
void typeAsRead(QTimeEdit* edit, const QString& digits, bool persianKeys) {
    edit->setFocus();
    edit->setCurrentSectionIndex(0);
    edit->setSelectedSection(edit->sectionAt(0));
    for (const QChar digit : digits) {
        if (!persianKeys) {
            QTest::keyClick(edit, digit.toLatin1());
            continue;
        }
        const QString key(QChar(0x06F0 + digit.digitValue()));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QApplication::sendEvent(edit, &release);
    }
}

}  // namespace

// The queue's reset-time picker shows the stored time as hours then minutes and stores the time
// typed into it as the person reads it, in a right-to-left window and in a left-to-right one,
// over every hour of the day and a spread of minutes.
class ResetTimePickerTest : public QObject {
    Q_OBJECT

    SafeBackgroundService _bus;

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("reset_time_picker"))));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        _bus.setHandler([](const QString&, const QVariantMap&) {});
    }

    void cleanup() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        DB::instance().close();
    }

    void pickerReadsAndWritesHoursThenMinutes_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
            for (int hour = 0; hour < 24; ++hour) {
                for (const int minute : {0, 6, 30, 59}) {
                    QTest::addRow("%s %s", direction == Qt::RightToLeft ? "rtl" : "ltr",
                                  qPrintable(clock(hour, minute)))
                        << direction << hour << minute;
                }
            }
        }
    }
    void pickerReadsAndWritesHoursThenMinutes() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QApplication::setLayoutDirection(direction);
        QVERIFY(QueueNumberStore(DB::instance()).updateTurnResetTime(clock(hour, minute)));

        // As in the window: the page under the program's Persian locale.
        QWidget window;
        window.setLocale(QLocale(QLocale::Persian, QLocale::Iran));
        Settings::Ports ports = Settings::defaultPorts();
        ports.bus = &_bus;
        ports.restart = [](QWidget*) {};
        auto* page = new Settings(DB::instance(), ports, &window);
        page->setLayoutDirection(direction);

        // Another time of the day, so a section typed into the wrong place shows.
        const int newHour = (hour + 7) % 24;
        const int newMinute = (minute + 13) % 60;
        QString shown;
        bool answered = false;
        QTimer::singleShot(0, page, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* edit = dialog->findChild<QTimeEdit*>();
            QVERIFY(edit);
            shown = edit->findChild<QLineEdit*>()->text();
            typeAsRead(edit, clock(newHour, newMinute).remove(u':'), hour % 2 == 1);
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) {
                if (button->text() == QStringLiteral("تایید")) {
                    answered = true;
                    button->click();
                }
            }
            if (!answered) {
                dialog->reject();
            }
        });
        page->changeResetTime();

        QCOMPARE(shown, clock(hour, minute));
        QVERIFY(answered);
        QCOMPARE(QueueNumberStore(DB::instance()).getTurnResetTime(), clock(newHour, newMinute));
        QCOMPARE(page->resetTime(), clock(newHour, newMinute));
    }

    // The field keeps hours then minutes when its window turns the other way after it was made.
    void fieldKeepsItsOrderAcrossDirectionChanges() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QWidget window;
        auto* field = new TimeField(QTime(6, 30), &window);
        QCOMPARE(field->findChild<QLineEdit*>()->text(), QStringLiteral("06:30"));
        window.setLayoutDirection(Qt::LeftToRight);
        field->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(field->findChild<QLineEdit*>()->text(), QStringLiteral("06:30"));
        QCOMPARE(field->sectionAt(0), QDateTimeEdit::HourSection);
        typeAsRead(field, QStringLiteral("2145"), false);
        QCOMPARE(field->time(), QTime(21, 45));
    }
};

QTEST_MAIN(ResetTimePickerTest)
#include "reset_time_picker_test.moc"
