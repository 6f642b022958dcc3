#pragma once

#include <QTimer>
#include <QToolButton>

#include <functional>

// The message icon with two actions: a tap runs the first; a long press shows a small busy mark
// for one second and then runs the second.
class MessageButton : public QToolButton {
    Q_OBJECT
public:
    MessageButton(std::function<void()> onTap, std::function<void()> onLongPress,
                  QWidget* parent = nullptr);

    bool busy() const { return _busy; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _setBusy(bool busy);

    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    QTimer _pressTimer;
    QTimer _busyTimer;
    bool _longPressed = false;
    bool _busy = false;
};
