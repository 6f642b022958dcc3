#pragma once

#include <QString>

class QWidget;

// The kind of a pop-up: it chooses the title, the icon and the accent colour.
enum class MessageType { success, error, info };

// Short message cards at the top of the window that leave by themselves after `seconds`
// (0 or less means 3). `context` is any widget of the calling screen or sheet: the card goes
// into an overlay of its top-level window, above everything there, and outlives the screen.
// Without a context (or window) nothing is shown. The calls return at once.
void showError(QWidget* context, const QString& text, int seconds = 3);
void showSuccess(QWidget* context, const QString& text, int seconds = 3);
void showInfo(QWidget* context, const QString& text, int seconds = 3);

// The common worker of the three; returns the card, or nullptr when nothing was shown.
QWidget* showGlassMessage(QWidget* context, int seconds, const QString& text, MessageType type);
