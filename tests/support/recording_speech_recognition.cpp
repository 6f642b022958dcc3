/*
 * Keeps the handlers given to initialize() and listen() and calls them synchronously, so a test
 * drives a session through the deliver methods. isAvailable() is false until initialize() has
 * succeeded, and listen() fails before that. A final result, an error or stop() ends the session.
 */
#include "support/recording_speech_recognition.h"

void RecordingSpeechRecognition::initialize(ErrorHandler onError, StatusHandler onStatus,
                                            AvailabilityHandler onAnswer,
                                            FailureHandler onFailure) {
    operations.append(QStringLiteral("initialize"));
    // Stored before the failure check, so statuses and errors can still be delivered after a
    // failed initialisation.
    _onError = std::move(onError);
    _onStatus = std::move(onStatus);
    if (!initializeFailure.isEmpty()) {
        if (onFailure) {
            onFailure(initializeFailure);
        }
        return;
    }
    _initialized = true;
    if (onAnswer) {
        onAnswer(available);
    }
}

void RecordingSpeechRecognition::listen(const QString& localeId, ResultHandler onResult,
                                        FailureHandler onFailure) {
    operations.append(QStringLiteral("listen ") + localeId);
    if (!listenFailure.isEmpty() || !isAvailable()) {
        // The configured failure wins over "not available" when both apply.
        _error = listenFailure.isEmpty() ? QStringLiteral("not available") : listenFailure;
        if (onFailure) {
            onFailure(_error);
        }
        return;
    }
    _onResult = std::move(onResult);
    _words.clear();
    deliverStatus(statusListening);
    _listening = true;
}

void RecordingSpeechRecognition::stop() {
    operations.append(QStringLiteral("stop"));
    if (_listening) {
        _listening = false;
        deliverStatus(statusNotListening);
    }
}

void RecordingSpeechRecognition::deliverResult(const QString& words, bool finalResult) {
    _words = words;
    // Cleared before the handler runs, so isListening() is already false there; the done status
    // follows the result.
    if (finalResult) {
        _listening = false;
    }
    if (_onResult) {
        _onResult({words, finalResult});
    }
    if (finalResult) {
        deliverStatus(statusDone);
    }
}

void RecordingSpeechRecognition::deliverStatus(const QString& status) {
    _status = status;
    if (_onStatus) {
        _onStatus(status);
    }
}

void RecordingSpeechRecognition::deliverError(const QString& message) {
    _error = message;
    _listening = false;
    if (_onError) {
        _onError(message);
    }
}
