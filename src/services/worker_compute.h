#pragma once

#include <QFuture>
#include <QSqlDatabase>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include "db/db.h"

// Runs a figure's computation on a worker thread over a read connection of its own to the open
// database file, so the whole-table reads behind the dashboards never hold the UI thread. The
// future carries the computation's result, or `fallback` when the file cannot be opened (logged
// with `what`).
template <typename T, typename Compute>
QFuture<T> computeOnWorker(DB& db, const char* what, T fallback, Compute compute) {
    db.database();  // open (and create) the file before the worker reads it
    return QtConcurrent::run([filePath = db.filePath(), what, fallback = std::move(fallback),
                              compute = std::move(compute)]() mutable {
        T result = fallback;
        QString error;
        if (!DB::withWorkerConnection(
                filePath, [&](QSqlDatabase& connection) { result = compute(connection); },
                &error)) {
            qWarning("%s%s", what, qPrintable(error));
            return fallback;
        }
        return result;
    });
}
