#include "components/window_layers.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace windowlayers {

namespace {

// The window's own content: what its layout places (a main window's central widget, bars).
bool isContent(QWidget* window, QWidget* child) {
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget() == child) {
        return true;
    }
    return window->layout() != nullptr && window->layout()->indexOf(child) >= 0;
}

// A window of the program's own standing over `window`: one that belongs to it, or a tool
// window or tooltip of no window. Dialogs answer the end's sweep of dialogs instead.
bool standsOver(QWidget* window, QWidget* top) {
    if (top == window || qobject_cast<QDialog*>(top) || !top->isVisible()) {
        return false;
    }
    if (QWidget* parent = top->parentWidget()) {
        return parent->window() == window;
    }
    const Qt::WindowType type = top->windowType();
    return type == Qt::Tool || type == Qt::ToolTip || type == Qt::Popup;
}

}  // namespace

QList<QWidget*> over(QWidget* window) {
    QList<QWidget*> layers;
    if (!window) {
        return layers;
    }
    for (QObject* child : window->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !isContent(window, widget)) {
            layers.append(widget);
        }
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (standsOver(window, top)) {
            layers.append(top);
        }
    }
    return layers;
}

void closeAll(QWidget* window) {
    QToolTip::hideText();
    // A dialog of the window still up after the end's cancel refuses the person's cancel (the new
    // version's notice): it is ended all the same, as it stands over pages that are gone.
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (window && dialog && dialog->isVisible() && dialog->parentWidget() &&
            dialog->parentWidget()->window() == window) {
            dialogs.append(dialog);
        }
    }
    for (const QPointer<QDialog>& dialog : dialogs) {
        if (dialog && dialog->isVisible()) {
            dialog->done(QDialog::Rejected);
        }
    }
    QList<QPointer<QWidget>> layers;
    for (QWidget* layer : over(window)) {
        layers.append(layer);
    }
    // Closing one may close or delete another.
    for (const QPointer<QWidget>& layer : layers) {
        if (layer) {
            layer->close();
        }
        if (layer) {
            layer->deleteLater();
        }
    }
}

}  // namespace windowlayers
