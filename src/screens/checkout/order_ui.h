#pragma once

#include <QColor>
#include <QString>

class BusyIndicator;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// Small pieces the supplier-order screens draw alike.
namespace orderui {

// A rounded pill: `accent` text on a pale ground of the same colour.
QLabel* pill(const QString& text, const QColor& accent, QWidget* parent);
// A label in the text font `factor` times larger, bold when asked.
QLabel* label(const QString& text, double factor, bool bold, QWidget* parent);
// A round icon button with a tool tip.
QToolButton* iconButton(const QString& icon, const QString& toolTip, const QColor& colour,
                        QWidget* parent);
// An icon as a label.
QLabel* iconLabel(const QString& icon, int size, const QColor& colour, QWidget* parent);
// A colour made pale for a ground (light look) or dim (dark look).
QColor pale(const QColor& accent, bool dark);
// A wide button 55 px high in `colour` with white text, holding a hidden white loading
// animation (`busy`) to show in place of its text while it waits.
QPushButton* busyButton(const QString& text, const QColor& colour, BusyIndicator** busy,
                        QWidget* parent);
// A label's text colour.
void setTextColour(QLabel* label, const QColor& colour);

}  // namespace orderui
