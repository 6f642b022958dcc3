#include <QDialog>
#include <QFileDialog>
#include <QtTest>

#include "components/dialog_backdrop.h"

// A modal dialog stands out from the page it blocks: the window beneath is dimmed while the
// dialog is open, and bright again once it closes, however it was opened.
class DialogBackdropTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { DialogBackdrop::install(); }

    void modalDialogsDimTheirWindow_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dims");
        QTest::newRow("shown modal") << QStringLiteral("modal") << true;
        QTest::newRow("opened (window modal)") << QStringLiteral("open") << true;
        QTest::newRow("modeless") << QStringLiteral("modeless") << false;
    }
    void modalDialogsDimTheirWindow() {
        QFETCH(QString, how);
        QFETCH(bool, dims);
        QWidget window;
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* child = new QWidget(&window);
        auto* dialog = new QDialog(child);
        if (how == QLatin1String("open")) {
            dialog->open();
        } else {
            dialog->setModal(how == QLatin1String("modal"));
            dialog->show();
        }
        // Showing and closing hand the dialog its show and hide events before they return, and
        // the dim follows those events: a check right after them sees what the events did.
        QVERIFY(dialog->isVisible());
        QWidget* backdrop = DialogBackdrop::backdropOf(&window);
        QCOMPARE(backdrop && backdrop->isVisible(), dims);
        if (dims) {
            QCOMPARE(backdrop->geometry(), window.rect());
        }
        dialog->close();
        QVERIFY(!dialog->isVisible());
        backdrop = DialogBackdrop::backdropOf(&window);
        QVERIFY2(!backdrop || !backdrop->isVisible(), "the dim stays after the dialog closed");
        delete dialog;
        QVERIFY(!DialogBackdrop::backdropOf(&window) ||
                !DialogBackdrop::backdropOf(&window)->isVisible());
    }

    // Two dialogs one over the other: closing the upper one keeps the window dimmed for the lower.
    void stackedDialogsKeepTheDim() {
        QWidget window;
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QDialog lower(&window);
        lower.open();
        QDialog upper(&lower);
        upper.open();
        QVERIFY(upper.isVisible());
        upper.close();
        QVERIFY(!upper.isVisible());
        QVERIFY(DialogBackdrop::backdropOf(&window) &&
                DialogBackdrop::backdropOf(&window)->isVisible());
        lower.close();
        QVERIFY(!lower.isVisible());
        QVERIFY(!DialogBackdrop::backdropOf(&window)->isVisible());
    }
};

QTEST_MAIN(DialogBackdropTest)
#include "dialog_backdrop_test.moc"
