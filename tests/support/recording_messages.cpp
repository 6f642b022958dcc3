/*
 * Turns each message given to the recorder into a ShownMessage and keeps it in `shown`, with its
 * widget at the same index in `contexts`. The recorder captures `this`, so the destructor replaces
 * it with an empty one.
 */
#include "support/recording_messages.h"

#include "components/message_recorder.h"

namespace {

QString kindOf(MessageType type) {
    switch (type) {
        case MessageType::success:
            return QStringLiteral("success");
        case MessageType::error:
            return QStringLiteral("error");
        case MessageType::info:
            break;
    }
    return QStringLiteral("info");
}

}  // namespace

RecordingMessages::RecordingMessages() {
    setMessageRecorder(
        [this](QWidget* context, MessageType type, const QString& text, int seconds) {
            shown.append({kindOf(type), text, seconds});
            contexts.append(context);
            // Called last, so the handler finds the message already in both lists.
            if (onShown) {
                onShown(shown.last());
            }
        });
}

RecordingMessages::~RecordingMessages() {
    setMessageRecorder({});
}

QStringList RecordingMessages::texts(const QString& kind) const {
    QStringList found;
    for (const ShownMessage& message : shown) {
        if (message.kind == kind) {
            found.append(message.text);
        }
    }
    return found;
}
