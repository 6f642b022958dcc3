#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>
#include <memory>

#include "util/work_progress.h"

class QTimer;
class QWidget;

// A long task on a worker thread, so the window never freezes: once it has run a second, a
// window-modal dialog shows its progress with "انصراف", which asks the task to stop. Its end
// comes back on the UI thread. The task must hold nothing of the page that started it. The
// store leaving cancels it.
class BackgroundWork : public QObject {
    Q_OBJECT
public:
    // How long a task runs before its dialog shows (tests shorten it).
    static int showDelayMs();
    static void setShowDelayMs(int milliseconds);

    // `progress` is the one the task reports to (a new one when none is given).
    BackgroundWork(QWidget* parent, const QString& text,
                   std::shared_ptr<WorkProgress> progress = nullptr);
    // A task still running is asked to stop and left to end on its own.
    ~BackgroundWork() override;

    std::shared_ptr<WorkProgress> progress() const { return _progress; }
    // Starts `work` (true: done) on a worker; finished() follows.
    void start(std::function<bool()> work);
    // Starts `work` and waits for its end in a local event loop; the same result as finished().
    bool run(std::function<bool()> work);

    bool wasCancelled() const { return _progress->isCancelled(); }
    // The dialog once shown, else nullptr.
    QProgressDialog* dialog() const { return _dialog; }

signals:
    // ok: the task was done and not cancelled.
    void finished(bool ok);

private:
    void _showDialog();
    void _update();
    void _end();

    QPointer<QWidget> _parent;
    QString _text;
    std::shared_ptr<WorkProgress> _progress;
    QFutureWatcher<bool> _watcher;
    QTimer* _showTimer = nullptr;
    QTimer* _updateTimer = nullptr;
    QPointer<QProgressDialog> _dialog;
    bool _running = false;
};
