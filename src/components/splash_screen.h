#pragma once

#include <QTimer>
#include <QWidget>

class QVariantAnimation;

// A turning arc that says "working"; used by the splash and the start gate.
class LoadingSpinner : public QWidget {
    Q_OBJECT
public:
    explicit LoadingSpinner(QWidget* parent = nullptr, int diameter = 48);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    int _angle = 0;
    QVariantAnimation* _turn;
};

// The first page of the window: the product's mark on a plain light ground for two seconds,
// then the start gate replaces it ("/home"). Removed earlier, it leads nowhere.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDelayMs = 2000;

    explicit SplashScreen(QWidget* parent = nullptr, int delayMs = kDefaultDelayMs);

    bool isPending() const { return _timer.isActive(); }

signals:
    void finished();

private:
    void onTimeout();

    QTimer _timer;
};
