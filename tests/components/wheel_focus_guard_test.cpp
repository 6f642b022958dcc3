/*
 * Turns one wheel notch over a combo box, a spin box or the spin box's inner field and checks who
 * takes it: the box when it has the focus, the surrounding scroll area when it has not. Each data
 * row builds a fresh page, settles the focus, notes index, value and scroll position, and compares
 * them after the notch.
 */
#include "components/wheel_focus_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

namespace {

// One notch of the wheel towards the user, over the middle of `target`, delivered as the
// window system does (through the application, which gives a wheel-focus widget its focus).
void turnWheelOver(QWidget* target) {
    const QPointF local = QRectF(target->rect()).center();
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

}  // namespace

// The wheel over a combo or spin box inside a scrolling page changes it only when it has the
// focus; otherwise the page scrolls.
class WheelFocusGuardTest : public QObject {
    Q_OBJECT

private slots:
    // Installed once before the first row and left in place for the later ones.
    void initTestCase() { WheelFocusGuard::install(); }

    void wheelChangesAValueBoxOnlyWithFocus_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("changes");
        QTest::newRow("combo box, unfocused") << "combo" << false << false;
        QTest::newRow("combo box, focused") << "combo" << true << true;
        QTest::newRow("spin box, unfocused") << "spin" << false << false;
        QTest::newRow("spin box's own field, unfocused") << "spinField" << false << false;
        QTest::newRow("spin box, focused") << "spin" << true << true;
    }
    void wheelChangesAValueBoxOnlyWithFocus() {
        QFETCH(QString, box);
        QFETCH(bool, focused);
        QFETCH(bool, changes);

        QScrollArea area;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* other = new QLineEdit;
        column->addWidget(other);
        column->addSpacing(300);
        auto* combo = new QComboBox;
        combo->addItems({"A4", "A5", "80mm"});
        column->addWidget(combo);
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        column->addWidget(spin);
        // The spacing makes the page taller than the 500 pixel area. Without room below, the
        // scroll bar could not move and the last check would fail.
        column->addSpacing(1500);
        area.setWidget(page);
        area.setWidgetResizable(true);
        area.resize(400, 500);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        QWidget* target = combo;
        // The inner field is what lies under the pointer over most of a spin box, so the wheel has
        // to be held back there too, though the focus is judged on the spin box itself.
        if (box != QLatin1String("combo")) {
            target = box == QLatin1String("spin") ? static_cast<QWidget*>(spin)
                                                  : spin->findChild<QLineEdit*>();
        }
        QVERIFY(target);
        QWidget* owner = box == QLatin1String("combo") ? static_cast<QWidget*>(combo) : spin;
        area.activateWindow();
        if (focused) {
            owner->setFocus();
        } else {
            // The other field takes the focus, so that neither box holds it by being first in
            // line.
            other->setFocus();
        }
        QTRY_COMPARE(owner->hasFocus(), focused);

        const int comboBefore = combo->currentIndex();
        const int spinBefore = spin->value();
        const int scrollBefore = area.verticalScrollBar()->value();
        turnWheelOver(target);
        const bool changed = combo->currentIndex() != comboBefore || spin->value() != spinBefore;
        QCOMPARE(changed, changes);
        if (!changes) {
            // The box must not gain the focus from the wheel either, or a second notch would
            // change its value.
            QVERIFY(!owner->hasFocus());
            QVERIFY(area.verticalScrollBar()->value() > scrollBefore);
        }
    }
};

QTEST_MAIN(WheelFocusGuardTest)
#include "wheel_focus_guard_test.moc"
