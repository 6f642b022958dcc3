#include "support/test_env.h"

#include <QDir>
#include <QStringList>
#include <QUuid>

namespace testenv {

namespace {

// The folders this process made, removed when it ends, so runs leave nothing in the build tree.
// SOLVANTA_KEEP_TEST_FILES keeps them for a look after a failure.
struct MadeFolders {
    QStringList paths;
    ~MadeFolders() {
        if (qEnvironmentVariableIsSet("SOLVANTA_KEEP_TEST_FILES")) {
            return;
        }
        for (const QString& path : paths) {
            QDir(path).removeRecursively();
        }
    }
};

MadeFolders& madeFolders() {
    static MadeFolders folders;
    return folders;
}

}  // namespace

QString freshDir(const QString& name) {
    QString root = qEnvironmentVariable("SOLVANTA_TEST_TMP");
    if (root.isEmpty()) {
        root = QDir::temp().filePath(QStringLiteral("solvanta-tests"));
    }
    const QString path = QDir(root).filePath(name + QLatin1Char('-') +
                                             QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(path);
    madeFolders().paths.append(path);
    return path;
}

}  // namespace testenv
