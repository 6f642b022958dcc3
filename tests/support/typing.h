#pragma once

#include <QString>

class QWidget;

// Types text as key presses, one character at a time; characters beyond ASCII (Persian letters
// and digits) go as key events that carry only their text, as an input method sends them.
void typeText(QWidget* widget, const QString& text);
