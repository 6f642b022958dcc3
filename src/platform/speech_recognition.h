#pragma once

#include <QString>

#include <functional>

// Speech to text. Every handler is called on the event loop, never inside the call that
// caused it. Statuses are texts: "listening", "notListening", "done", "unavailable".
class SpeechRecognition {
public:
    struct Result {
        QString recognizedWords;  // the best alternative, "" when there is none
        bool finalResult = false;
    };
    using ErrorHandler = std::function<void(const QString& message)>;
    using StatusHandler = std::function<void(const QString& status)>;
    using ResultHandler = std::function<void(const Result& result)>;
    using AvailabilityHandler = std::function<void(bool available)>;
    using FailureHandler = std::function<void(const QString& failure)>;

    static const QString statusListening;
    static const QString statusNotListening;
    static const QString statusDone;
    static const QString statusUnavailable;

    virtual ~SpeechRecognition() = default;

    // Keeps onError and onStatus for the session; answers whether recognition is available
    // through onAnswer, or onFailure when initialising itself failed.
    virtual void initialize(ErrorHandler onError, StatusHandler onStatus,
                            AvailabilityHandler onAnswer, FailureHandler onFailure) = 0;
    // Starts listening in the locale ("fa_IR"); interim results come before the final one.
    virtual void listen(const QString& localeId, ResultHandler onResult,
                        FailureHandler onFailure) = 0;
    virtual void stop() = 0;

    virtual bool isAvailable() const = 0;
    virtual bool isListening() const = 0;
    virtual QString recognizedWords() const = 0;
    virtual QString lastStatus() const = 0;
    virtual QString lastError() const = 0;
};

// This build has no recognition engine: initialising answers "not available" with the status
// "unavailable", and listening fails with notAvailableMessage.
class UnavailableSpeechRecognition : public SpeechRecognition {
public:
    static const QString notAvailableMessage;

    void initialize(ErrorHandler onError, StatusHandler onStatus, AvailabilityHandler onAnswer,
                    FailureHandler onFailure) override;
    void listen(const QString& localeId, ResultHandler onResult, FailureHandler onFailure) override;
    void stop() override;

    bool isAvailable() const override { return false; }
    bool isListening() const override { return false; }
    QString recognizedWords() const override { return {}; }
    QString lastStatus() const override { return _lastStatus; }
    QString lastError() const override { return _lastError; }

private:
    StatusHandler _onStatus;
    QString _lastStatus;
    QString _lastError;
};

// The application's one speech service: the one registered with the platform services, else
// one that is not available.
SpeechRecognition& speechRecognition();
