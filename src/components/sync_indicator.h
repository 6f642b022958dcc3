#pragma once

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class ConnectingState;

// The small green dot at the window's top-left corner that pulses while the link handles
// broadcasts: it follows the link's activity, not the uploader's progress. It fades in on
// activity and leaves after a quiet spell.
class GlobalSyncIndicator : public QWidget {
    Q_OBJECT
public:
    explicit GlobalSyncIndicator(ConnectingState* state, QWidget* parent = nullptr);

    // Tests shorten the spells; the defaults are the product's.
    void setDurations(int pulseMs, int fadeMs, int quietMs);

    bool isPulsing() const { return _pulseController.state() == QAbstractAnimation::Running; }
    // 0 hidden, 1 fully shown.
    double visibility() const { return _visibility; }
    bool isHideTimerActive() const { return _hideTimer.isActive(); }
    int hideRemainingMs() const { return _hideTimer.remainingTime(); }

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _onStateChanged();
    void _trigger();
    void _fadeTo(double target);

    QPointer<ConnectingState> _state;
    QVariantAnimation _pulseController;
    QVariantAnimation _visibilityController;
    QTimer _hideTimer;
    qint64 _lastSeenActivity = 0;
    double _pulse = 0.0;
    double _visibility = 0.0;
};
