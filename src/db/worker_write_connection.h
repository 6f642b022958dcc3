#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;

namespace workerwrite {

// Opens a write connection of its own to the file at `filePath` (for a one-time build on a
// worker thread while the main connection stays live), runs `build` on it and removes the
// connection. Returns what `build` returned; false, with a warning naming `what`, when the file
// could not be opened or the build failed.
bool run(const QString& filePath, const char* what,
         const std::function<bool(QSqlDatabase&, QString*)>& build);

}  // namespace workerwrite
