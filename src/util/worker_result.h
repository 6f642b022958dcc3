#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// How a page or provider takes the result of work done off the UI thread: the one watcher idiom,
// so none is hand-made. Database reads come from dbrecords::readOnWorker; long tasks with a
// progress dialog go through BackgroundWork.
namespace workerresult {

// Runs `done` with the future's result on the owner's thread once it is ready (never after the
// owner is gone).
template <typename T, typename Done>
void onResult(QObject* owner, QFuture<T> future, Done done) {
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->result());
                     });
    watcher->setFuture(future);
}

// Runs `work` on a worker thread and hands what it returns to `done`, as onResult does. `work`
// must hold nothing of the owner.
template <typename Work, typename Done>
void runOnWorker(QObject* owner, Work work, Done done) {
    onResult(owner, QtConcurrent::run(std::move(work)), std::move(done));
}

// Hands `value` to `done` from the event loop, as a finished worker would: a caller that answers
// at once on one path answers in the same order as on the others.
template <typename T, typename Done>
void answerLater(QObject* owner, T value, Done done) {
    onResult(owner, QtFuture::makeReadyFuture(std::move(value)), std::move(done));
}

}  // namespace workerresult
