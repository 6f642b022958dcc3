#pragma once

#include "components/show_message.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// The life of one message card, apart from any widget: entering (380 ms) -> resting (the display
// time) -> leaving (380 ms) -> removed. A tap counts only while resting; a completed swipe
// removes the card from any phase.
class MessageCardLifecycle {
public:
    enum class Phase { Entering, Resting, Leaving, Removed };

    static constexpr int kAnimationMs = 380;
    // The given seconds when above 0, else 3, in milliseconds.
    static int displayMilliseconds(int seconds) { return (seconds > 0 ? seconds : 3) * 1000; }

    Phase phase() const { return _phase; }
    bool isMounted() const { return _phase != Phase::Removed; }

    void enterFinished();
    // The rest is over: true when the card should now leave (it was still resting).
    bool restElapsed();
    // A tap: true when the card should now leave (only while resting, not while moving).
    bool tap();
    void leaveFinished() { _phase = Phase::Removed; }
    void swipeCompleted() { _phase = Phase::Removed; }

private:
    Phase _phase = Phase::Entering;
};

// The title, icon name and accent colour of a kind of message.
struct MessageKindLook {
    QString title;
    QString icon;
    QColor accent;
};
MessageKindLook messageKindLook(MessageType type);

// The card: a child of the window laid over everything, painting its own frosted glass, accent bar,
// icon, title, text and close mark. It deletes itself when removed.
class AnimatedGlassMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kSideMargin = 16;
    static constexpr int kTopMargin = 12;

    AnimatedGlassMessage(QWidget* window, const QString& text, int seconds, MessageType type);
    ~AnimatedGlassMessage() override;

    const MessageCardLifecycle& lifecycle() const { return _life; }
    MessageType type() const { return _type; }
    QString text() const { return _text; }
    int displayMilliseconds() const { return _displayMs; }

    // The card's place when at rest, in the window's coordinates.
    QRect restingGeometry() const;

    // Scales every duration (animations and the rest) for tests; 1 is real time.
    static void setTimeScale(qreal scale);
    static qreal timeScale();

    // The cards now shown in a window, oldest first.
    static QList<AnimatedGlassMessage*> shownIn(QWidget* window);

signals:
    void removed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _startAnimationSequence();
    void _manualDismiss();
    void _runReverse();
    void _remove();
    void _applyMotion();
    void _captureBackdrop();
    int _heightFor(int width) const;

    QPointer<QWidget> _window;
    QString _text;
    int _displayMs;
    MessageType _type;
    MessageCardLifecycle _life;
    QVariantAnimation* _controller;  // 0..1 over 380 ms: the card's only clock
    QVariantAnimation* _swipe;       // the sideways offset while dragged or flung
    bool _reversing = false;
    bool _gone = false;
    qreal _value = 0;
    qreal _dragX = 0;
    QPointF _pressPos;
    bool _pressed = false;
    bool _dragging = false;
    QImage _backdrop;
};
