/*
 * An event filter on the application watches top-level dialogs appear, move, resize and go, and
 * keeps one dim child widget per blocked window in step with them. Showing a modal dialog finds or
 * creates that layer in the window of the dialog's parent and appends the dialog to the layer's
 * list, whose last entry gets the edge. Hiding or destroying a dialog takes it out again, and an
 * empty list hides the layer, which stays for the next dialog.
 */
#include "components/dialog_backdrop.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "theme/app_theme.h"

namespace {

// Backdrop has no Q_OBJECT, so findChild can check only for a QWidget: no other direct child
// widget of a window may carry this name.
const char* const kBackdropName = "dialogBackdrop";

// The dim layer over a window: it follows the window's size and draws the open dialog's edge.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* window) : QWidget(window) {
        setObjectName(QString::fromLatin1(kBackdropName));
        setAttribute(Qt::WA_NoSystemBackground);
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

    QList<QPointer<QDialog>> dialogs;

    void dialogMoved() { update(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter painter(this);
        painter.fillRect(rect(), c.sheetBarrier);
        QDialog* top = dialogs.isEmpty() ? nullptr : dialogs.last().data();
        if (!top || !top->isVisible()) {
            return;
        }
        // The edge sits just outside the dialog, so a frameless dialog has one and a framed one
        // keeps its own.
        const QRect frame = top->frameGeometry();
        // The 2-pixel pen centred 1.5 outside covers 0.5 to 2.5 pixels beyond the frame: a 400 x
        // 300 dialog gets a 403 x 303 box.
        const QRectF box = QRectF(QRect(mapFromGlobal(frame.topLeft()), frame.size()))
                               .adjusted(-1.5, -1.5, 1.5, 1.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(c.dark ? c.dialogEdge : c.divider, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 6, 6);
    }
};

// Direct children only: a dialog parented to this window is its child too, and a deep search could
// return that dialog's own layer.
Backdrop* backdropIn(QWidget* window) {
    return window ? window->findChild<Backdrop*>(QString::fromLatin1(kBackdropName),
                                                 Qt::FindDirectChildrenOnly)
                  : nullptr;
}

}  // namespace

DialogBackdrop::DialogBackdrop(QObject* parent) : QObject(parent) {}

void DialogBackdrop::install() {
    // Null again once the application deletes the filter, so a later QApplication gets its own.
    static QPointer<DialogBackdrop> installed;
    if (installed || !qApp) {
        return;
    }
    installed = new DialogBackdrop(qApp);
    qApp->installEventFilter(installed);
}

QWidget* DialogBackdrop::backdropOf(QWidget* window) {
    return backdropIn(window);
}

bool DialogBackdrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Move &&
        type != QEvent::Resize) {
        return false;
    }
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) {
        return false;
    }
    if (type == QEvent::Show) {
        _dialogShown(dialog);
    } else if (type == QEvent::Hide) {
        _dialogGone(dialog);
    } else if (QWidget* parent = dialog->parentWidget()) {
        if (Backdrop* backdrop = backdropIn(parent->window())) {
            backdrop->dialogMoved();
        }
    }
    return false;
}

void DialogBackdrop::_dialogShown(QDialog* dialog) {
    QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!window || dialog->windowModality() == Qt::NonModal || !window->isVisible()) {
        return;
    }
    Backdrop* backdrop = backdropIn(window);
    if (!backdrop) {
        backdrop = new Backdrop(window);
    }
    if (!backdrop->dialogs.contains(dialog)) {
        backdrop->dialogs.append(dialog);
        connect(dialog, &QObject::destroyed, this, &DialogBackdrop::_dialogGone);
    }
    backdrop->setGeometry(window->rect());
    // Children added to the window since the last dialog would otherwise lie above the layer.
    backdrop->raise();
    backdrop->show();
    backdrop->update();
}

// A destroyed dialog can't be asked for its parent, so all top-level windows are searched and the
// pointer is only compared, never followed. With A and B listed on one window, closing B leaves A,
// and the repaint moves the edge to A.
void DialogBackdrop::_dialogGone(QObject* dialog) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        Backdrop* backdrop = backdropIn(window);
        if (!backdrop) {
            continue;
        }
        backdrop->dialogs.removeIf([dialog](const QPointer<QDialog>& open) {
            return !open || open.data() == dialog || !open->isVisible();
        });
        if (backdrop->dialogs.isEmpty()) {
            backdrop->hide();
        } else {
            backdrop->update();
        }
    }
}
