#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QVBoxLayout;
class QWidget;

// The parts the add and edit address sheets share.
namespace addressform {

// The four labelled fields, in the sheets' order; the telephone keeps digits only.
struct Fields {
    QLineEdit* name = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* receiver = nullptr;
    QLineEdit* phone = nullptr;
};

// Adds the fields to `column`. The hints are given in the sheets' order (name, address,
// receiver, telephone).
Fields addFields(QVBoxLayout* column, QWidget* parent, const QString (&hints)[4]);

// The frame of a sheet: the head, then a scrolled column for the fields and the map, and below
// it room for the sheet's buttons (added to `outer`). The back button closes the sheet.
struct SheetFrame {
    QVBoxLayout* outer = nullptr;
    QWidget* page = nullptr;
    QVBoxLayout* column = nullptr;
};
SheetFrame buildSheet(QWidget* sheet, const QString& title);

// A sheet's head: a back button and the title.
QWidget* header(const QString& title, QWidget* parent, std::function<void()> back);

// A line with a location icon, for the map's heading.
QWidget* mapHeading(const QString& text, QWidget* parent);

}  // namespace addressform
