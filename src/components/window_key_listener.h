#pragma once

#include <QObject>

class Clock;
class QKeyEvent;

// Hears every key press of the application once: the press is taken at its window, which sees it
// before the focused widget does (and the widget's parents after it). Key times come from the
// clock, so tests set them. A screen's key handler derives from it.
class WindowKeyListener : public QObject {
    Q_OBJECT
public:
    ~WindowKeyListener() override;

    // Listens to every key press of the application (removed again when destroyed).
    void install();

protected:
    explicit WindowKeyListener(const Clock* clock, QObject* parent = nullptr);

    // One key press heard at its window; the press still goes on to its widget.
    virtual void onKeyPress(const QKeyEvent& event) = 0;
    qint64 nowMs() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Clock* _clock;
    bool _installed = false;
};
