#include "host_paths.h"

#include <QDir>
#include <QFileInfo>

QString dataFolderFor(const QString& programFilePath) {
    const QString program = QDir::fromNativeSeparators(programFilePath);
    const QFileInfo info(program);
    // A bare name ("solvanta") has the current directory as its folder; anything else has
    // its own, absolute folder.
    QString folder = info.path();
    if (!QDir::isAbsolutePath(folder)) {
        folder = QDir::current().absoluteFilePath(folder);
    }
    return QDir::cleanPath(QDir(folder).filePath(QStringLiteral("data")));
}

QString appLibraryFileName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("app.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libapp.dylib");
#else
    return QStringLiteral("libapp.so");
#endif
}

QString appLibraryPath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(appLibraryFileName());
}
