/*
 * Each operation appends a Call and then takes one entry from the front of `answers`, so a test
 * queues its answers in the order the dialogs will open. An entry is a list whichever operation
 * takes it; those that return a single path use its first element and drop the rest.
 */
#include "support/recording_file_selector.h"

// An empty queue gives an empty list without reaching dequeue(), which needs at least one entry.
QStringList RecordingFileSelector::nextAnswer() {
    return answers.isEmpty() ? QStringList() : answers.dequeue();
}

QString RecordingFileSelector::openFile(const QString& title, const QList<FileTypeGroup>& groups,
                                        const QString& initialDirectory) {
    calls.append({QStringLiteral("openFile"), title, groups, initialDirectory, {}});
    const QStringList answer = nextAnswer();
    return answer.isEmpty() ? QString() : answer.first();
}

QStringList RecordingFileSelector::openFiles(const QString& title,
                                             const QList<FileTypeGroup>& groups,
                                             const QString& initialDirectory) {
    calls.append({QStringLiteral("openFiles"), title, groups, initialDirectory, {}});
    return nextAnswer();
}

QString RecordingFileSelector::saveLocation(const QString& title, const QString& suggestedName,
                                            const QList<FileTypeGroup>& groups,
                                            const QString& initialDirectory) {
    // The suggested name goes last, because Call lists its fields in another order than the
    // parameters here.
    calls.append({QStringLiteral("saveLocation"), title, groups, initialDirectory, suggestedName});
    const QStringList answer = nextAnswer();
    return answer.isEmpty() ? QString() : answer.first();
}

QString RecordingFileSelector::directoryPath(const QString& title,
                                             const QString& initialDirectory) {
    calls.append({QStringLiteral("directoryPath"), title, {}, initialDirectory, {}});
    const QStringList answer = nextAnswer();
    return answer.isEmpty() ? QString() : answer.first();
}
