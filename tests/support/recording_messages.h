#pragma once

#include "support/shown_message.h"

#include <QList>

#include <functional>

class QWidget;

// Takes the message cards in a test's place while it lives: each one a screen asks for is
// recorded ("error", "success", "info"), with the widget it was shown from.
class RecordingMessages {
public:
    RecordingMessages();
    ~RecordingMessages();
    RecordingMessages(const RecordingMessages&) = delete;
    RecordingMessages& operator=(const RecordingMessages&) = delete;

    QList<ShownMessage> shown;
    QList<QWidget*> contexts;
    // Also told of each message, for tests that keep their own list.
    std::function<void(const ShownMessage& message)> onShown;

    // The texts of the messages of one kind, in order.
    QStringList texts(const QString& kind) const;
};
