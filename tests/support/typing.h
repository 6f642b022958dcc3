#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Types text as key presses, one character at a time; characters beyond ASCII (Persian letters
// and digits) go as key events that carry only their text, as an input method sends them.
void typeText(QWidget* widget, const QString& text);

// Clears the field and types `text` into it as a person does.
void typeInto(QLineEdit* field, const QString& text);
