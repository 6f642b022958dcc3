#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The two-minute wait of a code sheet before a new code may be asked for. It ticks once a
// second; the tick after the count reached 0 allows the resend and stops.
class CodeCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 120;

    explicit CodeCountdown(QObject* parent = nullptr);

    // (Re)starts at 120 seconds with resend not allowed.
    void start();
    void stop();
    // One tick, as the timer gives it (tests call it instead of waiting).
    void tick();

    int secondsLeft() const { return _secondsLeft; }
    bool resendAllowed() const { return _resendAllowed; }
    bool isRunning() const { return _timer.isActive(); }
    // "02:00": whole minutes and the remaining seconds, two digits each.
    QString timerText() const;
    static QString formatSeconds(int seconds);

signals:
    void changed();

private:
    QTimer _timer;
    int _secondsLeft = kSeconds;
    bool _resendAllowed = false;
};
