#pragma once

#include "platform/speech_recognition.h"

#include <QStringList>

// A speech recognition service for tests. Records each operation ("initialize",
// "listen fa_IR", "stop"); the test plays the engine with deliverResult, deliverStatus and
// deliverError, which call the handlers at once.
class RecordingSpeechRecognition : public SpeechRecognition {
public:
    bool available = true;
    QString initializeFailure;  // when not empty, initialising fails with it
    QString listenFailure;      // when not empty, listening fails with it
    QStringList operations;

    void initialize(ErrorHandler onError, StatusHandler onStatus, AvailabilityHandler onAnswer,
                    FailureHandler onFailure) override;
    void listen(const QString& localeId, ResultHandler onResult, FailureHandler onFailure) override;
    void stop() override;

    bool isAvailable() const override { return _initialized && available; }
    bool isListening() const override { return _listening; }
    QString recognizedWords() const override { return _words; }
    QString lastStatus() const override { return _status; }
    QString lastError() const override { return _error; }

    void deliverResult(const QString& words, bool finalResult);
    void deliverStatus(const QString& status);
    void deliverError(const QString& message);

private:
    ErrorHandler _onError;
    StatusHandler _onStatus;
    ResultHandler _onResult;
    bool _initialized = false;
    bool _listening = false;
    QString _words;
    QString _status;
    QString _error;
};
