#pragma once

#include <QObject>

class QDialog;
class QWidget;

// The application's one rule for modal dialogs: while one is open, the window it blocks is
// dimmed and the dialog's edge drawn around it, so it reads as a dialog over the page and not
// as a piece of it, with or without a window manager's frame. Dialogs opened over a dialog dim
// that dialog in turn.
class DialogBackdrop : public QObject {
    Q_OBJECT
public:
    // Installs the one rule on the running application (again: nothing more happens).
    static void install();
    // The dim layer of `window`, or nullptr when no modal dialog has dimmed it yet.
    static QWidget* backdropOf(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogBackdrop(QObject* parent);
    void _dialogShown(QDialog* dialog);
    void _dialogGone(QObject* dialog);
};
