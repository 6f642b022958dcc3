#pragma once

#include <QObject>

class Clock;
class QKeyEvent;
class QWidget;

// Hears every key press of the application once: the press is taken at its window, which sees it
// before the focused widget does (and the widget's parents after it). Key times come from the
// clock, so tests set them. A screen's key handler derives from it and is parented to its screen:
// presses reach it only while that screen is the uppermost uncovered one of the window that has
// the keys, so a scan typed into a sheet or a page above it is never taken for the screen's own.
class WindowKeyListener : public QObject {
    Q_OBJECT
public:
    ~WindowKeyListener() override;

    // Listens to every key press of the application (removed again when destroyed).
    void install();

    // Whether `screen` is in front: shown, in the window `keyWindow` (when given), and under no
    // modal dialog, pop-up or bottom sheet that does not hold it.
    static bool isInFront(const QWidget* screen, const QObject* keyWindow = nullptr);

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
