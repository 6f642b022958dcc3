#include "host_main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

HostMainWindow::HostMainWindow(QWidget* parent) : QMainWindow(parent) {}

void HostMainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && quitWhenClosed_) {
        QCoreApplication::quit();
    }
}

bool HostMainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && isVisible() && !firstPaintSeen_) {
        firstPaintSeen_ = true;
        emit firstPaintShown();
    }
    return handled;
}
