#include "ui/persian_file_list.h"

#include "util/bidi_text.h"

#include <QAbstractButton>
#include <QCalendar>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>

#include <iterator>

namespace {

// The columns of Qt's file system model.
constexpr int kSizeColumn = 1;
constexpr int kKindColumn = 2;
constexpr int kDateColumn = 3;

const char* const kApplied = "persianFileList";
const char* const kPathList = "pathList";

QLocale persianLocale() {
    return QLocale(QLocale::Persian, QLocale::Iran);
}

}  // namespace

QString PersianFileList::sizeText(qint64 bytes) {
    static const char16_t* const kUnits[] = {u"بایت", u"کیلوبایت", u"مگابایت", u"گیگابایت",
                                             u"ترابایت"};
    constexpr int kLast = int(std::size(kUnits)) - 1;
    const QLocale persian = persianLocale();
    if (bytes < 1024) {
        return persian.toString(qMax<qint64>(bytes, 0)) + u' ' + QString::fromUtf16(kUnits[0]);
    }
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < kLast) {
        value /= 1024;
        ++unit;
    }
    // One decimal below ten ("۱٫۵ مگابایت"), whole figures above ("۱۶۷ مگابایت").
    const QString figure = persian.toString(value, 'f', value < 10 ? 1 : 0);
    return figure + u' ' + QString::fromUtf16(kUnits[unit]);
}

QString PersianFileList::dateText(const QDateTime& moment) {
    if (!moment.isValid()) {
        return {};
    }
    // Year first in right-to-left text, as the program's other dates read.
    return biditext::leftToRight(persianLocale().toString(
        moment, QStringLiteral("yyyy/MM/dd HH:mm"), QCalendar(QCalendar::System::Jalali)));
}

QString PersianFileList::kindText(const QFileInfo& file) {
    // The desktop's description of a file type ("PDF document") is in the system's language;
    // Qt's own wording, which its Persian translation has, names the type by its suffix.
    if (file.isDir()) {
        return QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                           "Match Windows Explorer");
    }
    const QString suffix = file.suffix();
    if (suffix.isEmpty()) {
        return QCoreApplication::translate("QAbstractFileIconProvider", "File");
    }
    return QCoreApplication::translate("QAbstractFileIconProvider", "%1 File",
                                       "%1 is a file name suffix, for example txt")
        .arg(suffix);
}

QVariant PersianFileList::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole && index.column() >= kSizeColumn && index.column() <= kDateColumn) {
        if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn) {
                return dateText(files->lastModified(source));
            }
            if (index.column() == kKindColumn) {
                return kindText(files->fileInfo(source));
            }
            // A folder has no size of its own; Qt shows none either.
            return files->isDir(source) ? QString() : sizeText(files->size(source));
        }
    }
    return QIdentityProxyModel::data(index, role);
}

void PersianFileList::applyTo(QFileDialog* dialog) {
    // A native dialog has no list of Qt's: nothing to change there.
    if (!dialog || dialog->property(kApplied).toBool() ||
        !dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        return;
    }
    dialog->setProperty(kApplied, true);
    dialog->setProxyModel(new PersianFileList(dialog));
    // Qt's default size cut the kind and date columns to their last letters ("۲۴ ۱۰:۵۷").
    constexpr QSize kRoom(940, 580);
    dialog->resize(dialog->size().expandedTo(kRoom));
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->resizeSection(0, 330);
        details->header()->resizeSection(kSizeColumn, 110);
        details->header()->resizeSection(kKindColumn, 130);
        details->header()->resizeSection(kDateColumn, 150);
    }
    // The style's icons sat over the first letter of the Persian button texts ("بازکردن").
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        for (QAbstractButton* button : buttons->buttons()) {
            button->setIcon(QIcon());
        }
    }
    // A path is left-to-right text: laid out right to left, "/home/user/a.pdf" showed its slash at
    // the right end. The field and its list of matching names read left to right; the typed text
    // itself is left as it is, since a mark put in it would become part of the name.
    if (auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        path->setLayoutDirection(Qt::LeftToRight);
        path->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        if (QCompleter* names = path->completer()) {
            QWidget* matches = names->popup();
            matches->setProperty(kPathList, true);
            matches->setLayoutDirection(Qt::LeftToRight);
        }
    }
    // The side list of places wide enough for a folder's name, not "ome" for "home".
    if (auto* sides = dialog->findChild<QSplitter*>(QStringLiteral("splitter"))) {
        constexpr int kPlacesWidth = 170;
        sides->setSizes({kPlacesWidth, kRoom.width() - kPlacesWidth});
    }
}

bool PersianFileList::isPathList(const QWidget* popUp) {
    return popUp && popUp->property(kPathList).toBool();
}
