/*
 * Finds the documents folder by trying the override, the environment variable and the system's
 * location in turn, taking the first that isn't empty. Nothing is cached, so a changed override
 * counts from the next call.
 */
#include "platform/documents_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QString DocumentsFolder::path() {
    QString folder = overrideFolder();
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("SOLVANTA_DOCUMENTS_DIR");
    }
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (folder.isEmpty()) {
        return {};
    }
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

void DocumentsFolder::setOverride(const QString& folder) {
    overrideFolder() = folder;
}
