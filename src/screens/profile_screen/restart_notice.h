#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

// The closing notice over the whole window: a half-transparent black veil and a card 270 pixels
// wide with a progress circle, "در حال بروزرسانی" and "برنامه مجدداً
// راه‌اندازی
// می‌شود". It fades and rises into place in 400 ms and cannot be dismissed: it takes every
// click and key.
class RestartNotice : public QWidget {
    Q_OBJECT
public:
    explicit RestartNotice(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _place(qreal progress);

    QWidget* _card = nullptr;
    QVariantAnimation* _rise = nullptr;
    qreal _progress = 0;
};
