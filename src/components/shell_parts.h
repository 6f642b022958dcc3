#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QFrame;
class QLayout;
class QWidget;

// Small pieces the desktop shell's header and side panel both build with.
namespace shellparts {

// A CSS colour with the given opacity (0..1).
QString rgba(const QColor& colour, double alpha);

// Takes a part out of the tree now and deletes it later: it may be the button whose click is
// running.
void retire(QWidget* widget);
// Retires every widget of the layout and deletes its items.
void clearLayout(QLayout* layout);

// Puts a new container, filled by `build` while still hidden, in the place of `old` (same
// object name, same column layout margins and spacing) and retires `old`. The parent's layout
// measures the new part only once it is whole, so what lies beside it (a scrolled list) does
// not move, as it would while a part is cleared and filled in place.
QWidget* rebuilt(QWidget* old, const std::function<void(QWidget* container)>& build);

// A one-pixel line: across, or upright and 24 high.
QFrame* thinDivider(QWidget* parent, const QColor& colour, bool vertical = false);

}  // namespace shellparts
