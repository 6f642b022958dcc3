#pragma once

#include <QString>

#include <functional>

#include "components/show_message.h"

class QWidget;

// Where the message cards go instead of the window (tests): each showError/showSuccess/showInfo
// is handed over as asked, context included, and no card is made.
using MessageRecorder =
    std::function<void(QWidget* context, MessageType type, const QString& text, int seconds)>;

// Puts `recorder` in place of the cards; an empty one brings the cards back.
void setMessageRecorder(MessageRecorder recorder);
