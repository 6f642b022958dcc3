#pragma once

#include "components/window_key_listener.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Clock;
class QKeyEvent;

// On while the counter is open: its key handler acts only then (the home screen's keys are off).
bool& counterShortcutsActive();

// What the counter's keys do; every action may be left empty.
struct CounterKeyActions {
    std::function<void()> showShortcuts;       // F1
    std::function<void()> holdInvoice;         // F8
    std::function<void()> showHeldInvoices;    // Ctrl+H
    std::function<void()> addTab;              // Ctrl+T
    std::function<void()> closeTab;            // Ctrl+W
    std::function<bool()> isSubmitting;        // F9 / Ctrl+A wait while a sale is sent
    std::function<void()> approve;             // F9 / Ctrl+A
    std::function<void()> sendPayment;         // F10 / Ctrl+S
    std::function<void()> focusCustomerPhone;  // F4 / Ctrl+U
    std::function<void()> focusProductSearch;  // F6 / Ctrl+F
    std::function<void()> dropFocus;           // Esc
    // A sheet or dialog is above the counter: its keys are off.
    std::function<bool()> covered;
    // A text input has the keyboard focus: typing ended by Enter belongs to it, not to us.
    std::function<bool()> inputFocused;
    // A character key begins a new buffer (before the focused field takes it).
    std::function<void()> burstStarts;
    // Enter handed a code over; `scan` when the burst's timing says a scanner typed it.
    std::function<void(const QString& code, bool scan)> handOver;
};

// The counter's application-wide key handler: the shortcuts, and a buffer of the characters
// typed since the last pause that Enter hands over as a barcode, so a scanner that types works
// without any field having the focus. Key times come from the clock, so tests set them.
class CounterKeyHandler : public WindowKeyListener {
    Q_OBJECT
public:
    static constexpr qint64 kPauseMs = 350;

    CounterKeyHandler(CounterKeyActions actions, const Clock* clock = nullptr,
                      QObject* parent = nullptr);

    // One key-down: the shortcut table, then the buffer.
    void _handleKey(const QKeyEvent& event);

    // At least 3 key times, and a mean gap under 70 ms or a span of at most 449 ms.
    static bool countsAsScan(const QList<qint64>& keyTimes);
    // The handed-over code: "Backspace" texts removed, digits made ASCII, trimmed.
    static QString cleanCode(const QString& buffer);

    const QString& scanBuffer() const { return _scanBuffer; }
    const QList<qint64>& keyTimes() const { return _keyTimes; }

protected:
    void onKeyPress(const QKeyEvent& event) override { _handleKey(event); }

private:
    void _handOver();
    void _clear();

    CounterKeyActions _actions;
    QString _scanBuffer;
    qint64 _lastKeyTime = 0;
    QList<qint64> _keyTimes;
};
