#include "support/test_env.h"

#include <QDir>
#include <QUuid>

namespace testenv {

QString freshDir(const QString& name) {
    QString root = qEnvironmentVariable("SOLVANTA_TEST_TMP");
    if (root.isEmpty()) {
        root = QDir::temp().filePath(QStringLiteral("solvanta-tests"));
    }
    const QString path = QDir(root).filePath(name + QLatin1Char('-') +
                                             QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(path);
    return path;
}

}  // namespace testenv
