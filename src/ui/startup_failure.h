#pragma once

#include <QString>

#include <functional>

class QWidget;

// Tells the user why the program cannot start, in a message box over the window, before the
// process ends: a desktop user never sees the error stream. Where no one can answer a modal box
// (the offscreen and minimal platforms of tests and scripts) the box is left out.
namespace startup_failure {

// What the box says when the database cannot be opened: the Persian text, the file and the
// reason the database gave.
QString databaseText(const QString& filePath, const QString& reason);

// Shows the text in a modal box (or hands it to the reporter a test set).
void report(QWidget* parent, const QString& text);

// Tests replace the box with a recorder; an empty function restores the box.
using Reporter = std::function<void(QWidget* parent, const QString& text)>;
void setReporter(Reporter reporter);

}  // namespace startup_failure
