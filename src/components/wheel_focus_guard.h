#pragma once

#include <QObject>

// The application's one rule for the mouse wheel over value boxes: a combo box or spin box
// changes its value by the wheel only while it has the keyboard focus. Without the focus the
// wheel scrolls the page around it, so scrolling a long form never changes a setting by the
// way. The wheel no longer gives such a box the focus either.
class WheelFocusGuard : public QObject {
    Q_OBJECT
public:
    // Installs the one guard on the running application (again: nothing more happens).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelFocusGuard(QObject* parent);
};
