#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A named group of file extensions offered in a file dialog ("تصاویر": png, jpg, jpeg).
struct FileTypeGroup {
    QString label;
    QStringList extensions;  // without the dot; empty means every file
};

// The system's file dialogs. Each call blocks until the user has chosen; an empty answer
// means the user cancelled.
class FileSelector {
public:
    virtual ~FileSelector() = default;

    virtual QString openFile(const QString& title, const QList<FileTypeGroup>& groups,
                             const QString& initialDirectory = {}) = 0;
    virtual QStringList openFiles(const QString& title, const QList<FileTypeGroup>& groups,
                                  const QString& initialDirectory = {}) = 0;
    // Where to save a new file; suggestedName is offered as the file's name.
    virtual QString saveLocation(const QString& title, const QString& suggestedName,
                                 const QList<FileTypeGroup>& groups,
                                 const QString& initialDirectory = {}) = 0;
    virtual QString directoryPath(const QString& title, const QString& initialDirectory = {}) = 0;
};

// The dialog filter text for the groups, joined by ";;": "تصاویر (*.png *.jpg)".
// Extensions are reduced to letters and digits so that a stray "*" or ";" can't widen a filter.
QString fileDialogNameFilter(const QList<FileTypeGroup>& groups);

// Asks the registered file selector for one picture file, offering under "تصاویر" only those of
// `extensions` this build decodes. "" when the user cancels or no selector is registered.
QString pickPictureFile(const QString& title, const QStringList& extensions);

// The picture extensions of `wanted` that this build can decode (an image-format plug-in may be
// missing): "apng" counts as "png", "jpg" as "jpeg", "tif" as "tiff". Order kept.
QStringList decodablePictureExtensions(const QStringList& wanted);
