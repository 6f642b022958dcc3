#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

#include "models/store_products.h"

class QLabel;
class QPushButton;
class SpeechRecognition;

// Listens for a spoken list of products and closes with the recognised text, or with nothing
// (cancel, a tap outside, 5 s without any words). Delays run through `schedule`, so tests move
// the time on themselves.
class VoiceListeningDialog : public QDialog {
    Q_OBJECT
public:
    using Scheduler = std::function<void(QWidget* context, int ms, std::function<void()> action)>;
    static constexpr int kSilenceMs = 5000;

    VoiceListeningDialog(const QList<StoreProducts>& products, SpeechRecognition& speech,
                         Scheduler schedule = {}, QWidget* parent = nullptr);
    ~VoiceListeningDialog() override;

    const QString& statusText() const { return _statusText; }
    const QString& recognizedWords() const { return _recognizedWords; }
    bool isListening() const { return _isListening; }
    const QStringList& exampleNames() const { return _exampleNames; }
    // What the dialog closed with; nothing while open or when closed without words.
    const std::optional<QString>& heard() const { return _heard; }

    void _startListening();
    void _startSilenceTimer();
    void _toggleListening();
    void closeWith(const std::optional<QString>& text);

    // The guide's spoken examples.
    static QStringList examples(const QStringList& names);

signals:
    void closedWith(const std::optional<QString>& text);

protected:
    void reject() override;

private:
    void _cancelSilence() { ++_silenceToken; }
    void _setStatus(const QString& text);
    void _refresh();
    void _onError(const QString& message);
    void _onStatus(const QString& status);

    SpeechRecognition& _speech;
    Scheduler _schedule;
    QStringList _exampleNames;
    QString _statusText;
    QString _recognizedWords;
    bool _isListening = false;
    bool _open = true;
    int _silenceToken = 0;
    std::optional<QString> _heard;
    QLabel* _status = nullptr;
    QLabel* _words = nullptr;
    QPushButton* _mic = nullptr;
};
