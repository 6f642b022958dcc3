#pragma once

#include "platform/file_selector.h"

// The file selector over Qt's file dialogs (the system's own dialog where the platform has one).
// The header stays free of widget headers so that the platform registration can name it.
class DialogFileSelector : public FileSelector {
public:
    QString openFile(const QString& title, const QList<FileTypeGroup>& groups,
                     const QString& initialDirectory = {}) override;
    QStringList openFiles(const QString& title, const QList<FileTypeGroup>& groups,
                          const QString& initialDirectory = {}) override;
    QString saveLocation(const QString& title, const QString& suggestedName,
                         const QList<FileTypeGroup>& groups,
                         const QString& initialDirectory = {}) override;
    QString directoryPath(const QString& title, const QString& initialDirectory = {}) override;
};
