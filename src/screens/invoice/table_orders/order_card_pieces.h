#pragma once

#include <QString>

class QFrame;
class QLabel;
class QWidget;

// The pieces both table-order sheets (the new order and the waiting checkout) are built from.
namespace ordercard {

// A word-wrapped label, with an object name when `name` is given.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr);
// A card named `objectName` in a column, under its title ("cardTitle") when there is one.
QFrame* card(QWidget* parent, const QString& title, const QString& objectName);

}  // namespace ordercard
