#pragma once

#include "platform/file_selector.h"

#include <QQueue>

// A file selector for tests: records every call and answers from a queue ("" when empty,
// which is how a cancelled dialog answers).
class RecordingFileSelector : public FileSelector {
public:
    struct Call {
        QString operation;  // "openFile", "openFiles", "saveLocation", "directoryPath"
        QString title;
        QList<FileTypeGroup> groups;
        QString initialDirectory;
        QString suggestedName;
    };

    QList<Call> calls;
    QQueue<QStringList> answers;

    QString openFile(const QString& title, const QList<FileTypeGroup>& groups,
                     const QString& initialDirectory = {}) override;
    QStringList openFiles(const QString& title, const QList<FileTypeGroup>& groups,
                          const QString& initialDirectory = {}) override;
    QString saveLocation(const QString& title, const QString& suggestedName,
                         const QList<FileTypeGroup>& groups,
                         const QString& initialDirectory = {}) override;
    QString directoryPath(const QString& title, const QString& initialDirectory = {}) override;

private:
    QStringList nextAnswer();
};
