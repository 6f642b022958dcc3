#include "components/show_message.h"

#include "components/animated_glass_message.h"
#include "components/message_recorder.h"
#include "providers/access_gate.h"

#include <QWidget>

namespace {

MessageRecorder& recorderInPlace() {
    static MessageRecorder recorder;
    return recorder;
}

}  // namespace

void setMessageRecorder(MessageRecorder recorder) {
    recorderInPlace() = std::move(recorder);
}

QWidget* showGlassMessage(QWidget* context, int seconds, const QString& text, MessageType type) {
    if (const MessageRecorder& recorder = recorderInPlace()) {
        recorder(context, type, text, seconds);
        return nullptr;
    }
    if (!context) {
        return nullptr;
    }
    QWidget* window = context->window();
    if (!window) {
        return nullptr;
    }
    return new AnimatedGlassMessage(window, text, seconds, type);
}

void showError(QWidget* context, const QString& text, int seconds) {
    showGlassMessage(context, seconds, text, MessageType::error);
}

void showSuccess(QWidget* context, const QString& text, int seconds) {
    showGlassMessage(context, seconds, text, MessageType::success);
}

void showInfo(QWidget* context, const QString& text, int seconds) {
    showGlassMessage(context, seconds, text, MessageType::info);
}

namespace {

// The access gate sits in the core, below every widget: it shows its refusals through this
// service's error card, installed as soon as the service is linked in.
const bool kGateRefusalsShown = [] {
    accessgate::setRefusalPresenter([](QObject* context, const QString& text, int seconds) {
        showError(qobject_cast<QWidget*>(context), text, seconds);
    });
    return true;
}();

}  // namespace
