#include "ui/dialog_file_selector.h"

#include "components/modal_loop.h"
#include "ui/persian_file_list.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The dialog belongs to the active window, so that it opens over the program, not behind it.
QWidget* dialogParent() {
    return QApplication::activeWindow();
}

QStringList runDialog(QFileDialog& dialog) {
    // Qt's own dialog, so that its texts, sizes and dates are the program's Persian ones; a
    // desktop's dialog follows the desktop's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLayoutDirection(Qt::RightToLeft);
    PersianFileList::applyTo(&dialog);
    if (ModalLoop::exec(dialog) != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

void prepareFilters(QFileDialog& dialog, const QList<FileTypeGroup>& groups) {
    if (!groups.isEmpty()) {
        dialog.setNameFilter(fileDialogNameFilter(groups));
    }
}

}  // namespace

QString DialogFileSelector::openFile(const QString& title, const QList<FileTypeGroup>& groups,
                                     const QString& initialDirectory) {
    QFileDialog dialog(dialogParent(), title, initialDirectory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareFilters(dialog, groups);
    const QStringList chosen = runDialog(dialog);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QStringList DialogFileSelector::openFiles(const QString& title, const QList<FileTypeGroup>& groups,
                                          const QString& initialDirectory) {
    QFileDialog dialog(dialogParent(), title, initialDirectory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    prepareFilters(dialog, groups);
    return runDialog(dialog);
}

QString DialogFileSelector::saveLocation(const QString& title, const QString& suggestedName,
                                         const QList<FileTypeGroup>& groups,
                                         const QString& initialDirectory) {
    // Only the name of the suggestion is offered: a suggested "../x" must not pick the folder.
    const QString name = QFileInfo(suggestedName).fileName();
    const QString start = initialDirectory.isEmpty() ? QDir::homePath() : initialDirectory;
    QFileDialog dialog(dialogParent(), title, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    prepareFilters(dialog, groups);
    if (!name.isEmpty()) {
        dialog.selectFile(name);
    }
    const QStringList chosen = runDialog(dialog);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString DialogFileSelector::directoryPath(const QString& title, const QString& initialDirectory) {
    QFileDialog dialog(dialogParent(), title, initialDirectory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QStringList chosen = runDialog(dialog);
    return chosen.isEmpty() ? QString() : chosen.first();
}
