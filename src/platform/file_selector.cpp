#include "platform/file_selector.h"

namespace {

QString cleanExtension(const QString& extension) {
    QString clean;
    for (const QChar c : extension) {
        if (c.isLetterOrNumber() || c == u'_' || c == u'-') {
            clean.append(c.toLower());
        }
    }
    return clean;
}

}  // namespace

QString fileDialogNameFilter(const QList<FileTypeGroup>& groups) {
    QStringList lines;
    for (const FileTypeGroup& group : groups) {
        QStringList patterns;
        for (const QString& extension : group.extensions) {
            const QString clean = cleanExtension(extension);
            if (!clean.isEmpty() && !patterns.contains(QStringLiteral("*.") + clean)) {
                patterns.append(QStringLiteral("*.") + clean);
            }
        }
        if (patterns.isEmpty()) {
            patterns.append(QStringLiteral("*"));
        }
        QString label = group.label.trimmed();
        label.remove(u'(').remove(u')');
        if (label.isEmpty()) {
            label = patterns.join(u' ');
        }
        lines.append(label + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return lines.join(QStringLiteral(";;"));
}
