#include "components/wheel_focus_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWheelEvent>

namespace {

// The combo or spin box a widget belongs to (its own line edit included), within one window:
// an open combo's list is a window of its own and keeps its wheel.
QWidget* valueBoxOf(QObject* object) {
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            return w;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

QAbstractScrollArea* scrollAreaAround(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            return area;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

}  // namespace

WheelFocusGuard::WheelFocusGuard(QObject* parent) : QObject(parent) {}

void WheelFocusGuard::install() {
    static QPointer<WheelFocusGuard> installed;
    if (installed || !qApp) {
        return;
    }
    installed = new WheelFocusGuard(qApp);
    qApp->installEventFilter(installed);
}

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        // A box the wheel could focus would take the very turn meant for the page.
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) &&
            w->focusPolicy() == Qt::WheelFocus) {
            w->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    }
    if (event->type() != QEvent::Wheel) {
        return false;
    }
    QWidget* box = valueBoxOf(watched);
    if (!box || box->hasFocus()) {
        return false;
    }
    if (QAbstractScrollArea* area = scrollAreaAround(box)) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPointF at = area->viewport()->mapFromGlobal(wheel->globalPosition());
        QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source());
        QCoreApplication::sendEvent(area->viewport(), &passed);
    }
    return true;
}
