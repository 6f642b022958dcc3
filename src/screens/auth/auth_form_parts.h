#pragma once

#include <QString>

class BusyIndicator;
class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces the sign-in and sign-up forms are both made of.
namespace authform {

// A centred, wrapping label in the given colour, its font scaled and maybe bold.
QLabel* centredLabel(const QString& text, QWidget* parent, qreal scale, bool bold,
                     const QColor& colour);

// The rounded white card holding a form, styled by its object name.
QWidget* buildCard(QWidget* parent, const QString& objectName, int maxWidth);

// The filled primary button with the back arrow and, over it, a hidden busy indicator that
// stands in for the text while a request runs (returned in `busy`).
QPushButton* buildPrimaryButton(const QString& text, QWidget* parent, BusyIndicator** busy);

// Drops every non-digit the user types or pastes, keeping the cursor where it was.
void keepDigitsOnly(QLineEdit* field);

}  // namespace authform
