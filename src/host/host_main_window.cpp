#include "host_main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

HostMainWindow::HostMainWindow(QWidget* parent) : QMainWindow(parent) {}

void HostMainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && _quitWhenClosed) {
        QCoreApplication::quit();
    }
}

bool HostMainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // A page that fills the whole window paints over it, so the window's own paint event never
    // comes; the update request paints the window and every child within it.
    const bool painted = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
    if (painted && isVisible() && !_firstPaintSeen) {
        _firstPaintSeen = true;
        emit firstPaintShown();
    }
    return handled;
}
