/*
 * Hands out the registered speech service, or a fallback that reports recognition as unavailable.
 * The fallback records its status or error at once and passes the handlers to later(), so no
 * caller is called back from inside its own call.
 */
#include "platform/speech_recognition.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/platform_services.h"

const QString SpeechRecognition::statusListening = QStringLiteral("listening");
const QString SpeechRecognition::statusNotListening = QStringLiteral("notListening");
const QString SpeechRecognition::statusDone = QStringLiteral("done");
const QString SpeechRecognition::statusUnavailable = QStringLiteral("unavailable");

const QString UnavailableSpeechRecognition::notAvailableMessage =
    QStringLiteral("Speech recognition is not available on this device.");

namespace {

void later(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

void UnavailableSpeechRecognition::initialize(ErrorHandler, StatusHandler onStatus,
                                              AvailabilityHandler onAnswer, FailureHandler) {
    _onStatus = std::move(onStatus);
    _lastStatus = statusUnavailable;
    // The lambda holds copies of the handlers and not this object. The status goes out before the
    // answer, and being unavailable counts as an answer, so the failure handler is not used.
    later([status = _onStatus, onAnswer] {
        if (status) {
            status(statusUnavailable);
        }
        if (onAnswer) {
            onAnswer(false);
        }
    });
}

void UnavailableSpeechRecognition::listen(const QString&, ResultHandler, FailureHandler onFailure) {
    // Recorded even when there is no failure handler to tell.
    _lastError = notAvailableMessage;
    if (onFailure) {
        later([onFailure] { onFailure(notAvailableMessage); });
    }
}

void UnavailableSpeechRecognition::stop() {
    // Nothing was listening, so there is nothing to stop and no status to report.
}

SpeechRecognition& speechRecognition() {
    // Looked up on each call, so a service registered later takes over from the fallback. The
    // reference lasts only until that registration is replaced or cleared.
    if (auto* registered = PlatformServices::instance().get<SpeechRecognition>(
            QString::fromLatin1(platform_service_names::speechRecognition))) {
        return *registered;
    }
    static UnavailableSpeechRecognition none;
    return none;
}
