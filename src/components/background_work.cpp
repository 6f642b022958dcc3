/*
 * Runs a bool-returning function on QtConcurrent's thread pool and reports its end through
 * finished(). start() hands the function to a future watcher and arms a one-shot timer; if that
 * fires first, the dialog appears and a second timer refreshes it from the shared progress object.
 * The watcher's end leads to _end(), which stops both timers, drops the dialog and emits the
 * result. run() wraps the same path in a local event loop.
 */
#include "components/background_work.h"

#include "bus/store_reset.h"
#include "components/modal_loop.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

int& delaySetting() {
    static int delay = 1000;
    return delay;
}

}  // namespace

int BackgroundWork::showDelayMs() {
    return delaySetting();
}

void BackgroundWork::setShowDelayMs(int milliseconds) {
    delaySetting() = milliseconds;
}

BackgroundWork::BackgroundWork(QWidget* parent, const QString& text,
                               std::shared_ptr<WorkProgress> progress)
    : QObject(parent),
      _parent(parent),
      _text(text),
      _progress(progress ? std::move(progress) : std::make_shared<WorkProgress>()) {
    _showTimer = new QTimer(this);
    _showTimer->setSingleShot(true);
    connect(_showTimer, &QTimer::timeout, this, &BackgroundWork::_showDialog);
    _updateTimer = new QTimer(this);
    _updateTimer->setInterval(100);
    connect(_updateTimer, &QTimer::timeout, this, &BackgroundWork::_update);
    // Connected before start() sets the future, so the end of a very short task is not missed.
    connect(&_watcher, &QFutureWatcher<bool>::finished, this, &BackgroundWork::_end);
    // The work is the store's: a store that leaves stops it, and its end then does nothing.
    connect(&StoreReset::instance(), &StoreReset::leaving, this, [this] {
        if (_running) {
            _progress->cancel();
        }
    });
}

BackgroundWork::~BackgroundWork() {
    if (_running) {
        _progress->cancel();
    }
    // The dialog is a child of the parent widget, which may delete it first; the QPointer is null
    // then, so it is not deleted twice.
    if (_dialog) {
        delete _dialog;
    }
}

void BackgroundWork::start(std::function<bool()> work) {
    // Set before the dialog can be shown, because _showDialog() returns at once when nothing is
    // running.
    _running = true;
    _watcher.setFuture(QtConcurrent::run(std::move(work)));
    if (showDelayMs() <= 0) {
        _showDialog();
    } else {
        _showTimer->start(showDelayMs());
    }
}

bool BackgroundWork::run(std::function<bool()> work) {
    bool result = false;
    QEventLoop loop;
    // The loop is the connection's context: the link ends with it, so the lambda's references to
    // locals cannot outlive this call.
    connect(this, &BackgroundWork::finished, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    start(std::move(work));
    // If the end was already handled inside start(), quit() came before exec() and would be lost,
    // leaving the loop waiting; so it is entered only while the task runs.
    if (_running) {
        const ModalLoop held;
        loop.exec();
    }
    return result;
}

void BackgroundWork::_showDialog() {
    if (!_running || _dialog) {
        return;
    }
    _dialog = new QProgressDialog(_text, QStringLiteral("انصراف"), 0, 0, _parent);
    _dialog->setLayoutDirection(Qt::RightToLeft);
    _dialog->setWindowTitle(_text);
    _dialog->setWindowModality(Qt::WindowModal);
    // Reaching the maximum must not close or reset the dialog, since the work may still be
    // finishing; _end() removes it.
    _dialog->setAutoClose(false);
    _dialog->setAutoReset(false);
    _dialog->setMinimumDuration(0);
    _dialog->setMinimumWidth(360);
    connect(_dialog, &QProgressDialog::canceled, this, [this] {
        _progress->cancel();
        if (_dialog) {
            _dialog->setLabelText(QStringLiteral("در حال انصراف…"));
            _dialog->setCancelButtonText(QString());
        }
    });
    _update();
    _dialog->show();
    _updateTimer->start();
}

void BackgroundWork::_update() {
    if (!_dialog) {
        return;
    }
    const qint64 total = _progress->total();
    const qint64 done = std::min(_progress->done(), total);
    // A bar in thousandths, so any count fits its int range; no total yet: a busy bar.
    _dialog->setMaximum(total > 0 ? 1000 : 0);
    // For example, 3 done of 8 gives 375 of 1000; a count above the total was capped before and
    // gives 1000.
    _dialog->setValue(total > 0 ? int(done * 1000 / total) : 0);
}

void BackgroundWork::_end() {
    _running = false;
    _showTimer->stop();
    _updateTimer->stop();
    if (_dialog) {
        _dialog->hide();
        _dialog->deleteLater();
    }
    // A task that returns true after a cancel still ends as false.
    const bool ok = _watcher.future().result() && !_progress->isCancelled();
    emit finished(ok);
}
