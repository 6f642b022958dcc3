/*
 * Builds the filter text for file dialogs and picks a picture through the registered file
 * selector. Wanted extensions are first narrowed to those Qt's image readers can open, then
 * offered as one group.
 */
#include "platform/file_selector.h"

#include "platform/platform_services.h"

#include <QDebug>
#include <QImageReader>

namespace {

// Also lowers the case and keeps "_" and "-": ".PNG;" becomes "png", and "*" becomes empty.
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
            // Compared after cleaning, so "png" and ".PNG" give one pattern.
            if (!clean.isEmpty() && !patterns.contains(QStringLiteral("*.") + clean)) {
                patterns.append(QStringLiteral("*.") + clean);
            }
        }
        // Reached for a group without extensions and also when cleaning left none of them.
        if (patterns.isEmpty()) {
            patterns.append(QStringLiteral("*"));
        }
        QString label = group.label.trimmed();
        // Qt reads the patterns from the brackets, so the label must not bring its own.
        label.remove(u'(').remove(u')');
        // With no label, png and jpg give "*.png *.jpg (*.png *.jpg)".
        if (label.isEmpty()) {
            label = patterns.join(u' ');
        }
        lines.append(label + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return lines.join(QStringLiteral(";;"));
}

QStringList decodablePictureExtensions(const QStringList& wanted) {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    QStringList kept;
    for (const QString& extension : wanted) {
        // The mapped name serves only the lookup; the caller's spelling is kept. "JPG" is looked
        // up as "jpeg" and, if found, returned as "JPG".
        QString format = extension.toLower();
        if (format == QLatin1String("apng")) {
            format = QStringLiteral("png");  // an animated PNG opens as its first frame
        } else if (format == QLatin1String("jpg")) {
            format = QStringLiteral("jpeg");
        } else if (format == QLatin1String("tif")) {
            format = QStringLiteral("tiff");
        }
        if (formats.contains(format.toLatin1())) {
            kept.append(extension);
        }
    }
    return kept;
}

QString pickPictureFile(const QString& title, const QStringList& extensions) {
    auto* selector = PlatformServices::instance().get<FileSelector>(
        QString::fromLatin1(platform_service_names::fileSelector));
    // Ends like a cancelled dialog for the caller; only the log tells the two apart.
    if (!selector) {
        qWarning() << "No file selector is registered; no picture can be picked";
        return QString();
    }
    return selector->openFile(title,
                              {{QStringLiteral("تصاویر"), decodablePictureExtensions(extensions)}});
}
