#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class SyncProgressController;

// The first download's progress over the whole window: a dimmed barrier that takes every click
// (it cannot be closed from outside) and a card with a turning arc, the title, the status text,
// a bar and the percentage. It follows the controller until it is closed.
class SyncProgressDialog : public QWidget {
    Q_OBJECT
public:
    SyncProgressDialog(QWidget* window, SyncProgressController& controller);

    // Shows the dialog over the window of `context`.
    static SyncProgressDialog* open(QWidget* context, SyncProgressController& controller);

    QString statusText() const;
    QString percentText() const;
    int barValue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();

    QPointer<SyncProgressController> _controller;
    QLabel* _status = nullptr;
    QProgressBar* _bar = nullptr;
    QLabel* _percent = nullptr;
};
