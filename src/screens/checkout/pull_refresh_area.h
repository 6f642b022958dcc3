#pragma once

#include <QScrollArea>

// A scrolling area that can always be pulled: turning the wheel (or dragging the touchpad)
// towards the top while already at the top, past a short stretch, asks for a reload.
class PullRefreshArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PullRefreshArea(QWidget* parent = nullptr);

signals:
    void pulled();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    int _pull = 0;
};
