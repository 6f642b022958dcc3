#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// A form's wait for the server's answer to the change it sent. The form asks `linkDownText()`
// of a send it cannot make (the link is down: refused at once, nothing sent), starts the wait as
// it sends, and ends it when its own answer comes. With no answer within the time-out the wait
// runs the form's `timedOut` once, which makes the form ready again and says `timedOutText()`:
// no sheet waits without an end. Owned by the form, so a form that goes ends its wait.
class ServerAnswerWait : public QObject {
    Q_OBJECT
public:
    explicit ServerAnswerWait(QObject* owner);

    // Starts the wait (again, from now, when one runs).
    void start(std::function<void()> timedOut);
    // The answer came: the wait ends without its time-out.
    void end();
    bool waiting() const { return _timer.isActive(); }
    // True from a time-out until the next start: an answer that comes this late is still the
    // form's own.
    bool timedOut() const { return _timedOut; }

    // How long a form waits (20 s); tests shorten it.
    static int timeoutMilliseconds();
    static void setTimeoutMilliseconds(int milliseconds);

    // The refusal of a send while the link is down, as the table checkout words it.
    static QString linkDownText();
    // What a form says when its answer did not come: the change may still have been made, so
    // the person looks before sending it again.
    static QString timedOutText();
    // How long each of the two shows, in seconds.
    static constexpr int kLinkDownSeconds = 2;
    static constexpr int kTimedOutSeconds = 5;

private:
    QTimer _timer;
    std::function<void()> _onTimeout;
    bool _timedOut = false;
};
