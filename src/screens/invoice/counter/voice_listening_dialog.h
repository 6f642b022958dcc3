#pragma once

#include <QList>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/store_products.h"

class QFrame;
class QLabel;
class QPushButton;
class SpeechRecognition;

// Listens once for a spoken list of products over a dimmed veil that covers the window. By
// default it closes with the recognised text of a final result (600 ms after it), or with
// nothing (cancel, a tap on the veil, 5 s without any words). With a result handler set, the
// final words go to the handler at once instead and every close hands nothing over. Delays run
// through `schedule`, so tests move the time on themselves.
class VoiceListeningDialog : public QWidget {
    Q_OBJECT
public:
    using Scheduler = std::function<void(QWidget* context, int ms, std::function<void()> action)>;
    using ResultHandler = std::function<void(const QString& words)>;
    static constexpr int kSilenceMs = 5000;

    VoiceListeningDialog(const QList<StoreProducts>& products, SpeechRecognition& speech,
                         Scheduler schedule = {}, QWidget* parent = nullptr,
                         ResultHandler onResult = {});
    ~VoiceListeningDialog() override;

    // Shows a dialog over the window of `context`, taking the keyboard focus.
    // With `onResult` the final words go to it when they arrive (also after the dialog closed).
    static VoiceListeningDialog* open(QWidget* context, const QList<StoreProducts>& products,
                                      SpeechRecognition& speech, Scheduler schedule = {},
                                      ResultHandler onResult = {});

    const QString& statusText() const { return _statusText; }
    const QString& recognizedWords() const { return _recognizedWords; }
    bool isListening() const { return _isListening; }
    bool isOpen() const { return _open; }
    const QStringList& exampleNames() const { return _exampleNames; }
    // What the dialog closed with; nothing while open or when closed without words.
    const std::optional<QString>& heard() const { return _heard; }

    void _startListening();
    void _startSilenceTimer();
    void _toggleListening();
    void closeWith(const std::optional<QString>& text);
    // "انصراف", Escape and a tap on the veil.
    void cancel() { closeWith(std::nullopt); }

    // The guide's spoken examples.
    static QStringList examples(const QStringList& names);

signals:
    void closedWith(const std::optional<QString>& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Closed from outside (the end of the store's session): as a cancel, the listening stopped.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _cancelSilence() { ++_silenceToken; }
    void _setStatus(const QString& text);
    void _refresh();
    void _restyle();
    void _onError(const QString& message);
    void _onStatus(const QString& status);
    void _onPulse(double value);

    SpeechRecognition& _speech;
    Scheduler _schedule;
    ResultHandler _onResult;
    QStringList _exampleNames;
    QString _statusText;
    QString _recognizedWords;
    bool _isListening = false;
    bool _open = true;
    int _silenceToken = 0;
    std::optional<QString> _heard;
    double _pulse = 0;
    double _veil = 0;  // the veil's entrance, 0 .. 1
    QVariantAnimation _pulseController;
    QVariantAnimation _entrance;
    QFrame* _panel = nullptr;
    QLabel* _status = nullptr;
    QLabel* _words = nullptr;
    QWidget* _micHalo = nullptr;
    QPushButton* _mic = nullptr;
    QWidget* _bars = nullptr;
};
