#include "support/recording_speech_recognition.h"

void RecordingSpeechRecognition::initialize(ErrorHandler onError, StatusHandler onStatus,
                                            AvailabilityHandler onAnswer,
                                            FailureHandler onFailure) {
    operations.append(QStringLiteral("initialize"));
    onError_ = std::move(onError);
    onStatus_ = std::move(onStatus);
    if (!initializeFailure.isEmpty()) {
        if (onFailure) {
            onFailure(initializeFailure);
        }
        return;
    }
    initialized_ = true;
    if (onAnswer) {
        onAnswer(available);
    }
}

void RecordingSpeechRecognition::listen(const QString& localeId, ResultHandler onResult,
                                        FailureHandler onFailure) {
    operations.append(QStringLiteral("listen ") + localeId);
    if (!listenFailure.isEmpty() || !isAvailable()) {
        error_ = listenFailure.isEmpty() ? QStringLiteral("not available") : listenFailure;
        if (onFailure) {
            onFailure(error_);
        }
        return;
    }
    onResult_ = std::move(onResult);
    words_.clear();
    deliverStatus(statusListening);
    listening_ = true;
}

void RecordingSpeechRecognition::stop() {
    operations.append(QStringLiteral("stop"));
    if (listening_) {
        listening_ = false;
        deliverStatus(statusNotListening);
    }
}

void RecordingSpeechRecognition::deliverResult(const QString& words, bool finalResult) {
    words_ = words;
    if (finalResult) {
        listening_ = false;
    }
    if (onResult_) {
        onResult_({words, finalResult});
    }
    if (finalResult) {
        deliverStatus(statusDone);
    }
}

void RecordingSpeechRecognition::deliverStatus(const QString& status) {
    status_ = status;
    if (onStatus_) {
        onStatus_(status);
    }
}

void RecordingSpeechRecognition::deliverError(const QString& message) {
    error_ = message;
    listening_ = false;
    if (onError_) {
        onError_(message);
    }
}
