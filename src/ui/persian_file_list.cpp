#include "ui/persian_file_list.h"

#include "util/bidi_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendar>
#include <QComboBox>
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
#include <QStyledItemDelegate>
#include <QStylePainter>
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

// The folder box ("look in") shows the folder's whole path. Qt draws a combo box's text in the
// application's direction whatever the box's own, so the path's leading slash went to the right
// end ("usr/share/doc/"), and a box set left to right cut the path at its icon. The box is drawn
// here with the path kept left to right inside the right-to-left box, shortened in the middle to
// the room beside the icon.
class FolderBoxPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box || event->type() != QEvent::Paint) {
            return QObject::eventFilter(watched, event);
        }
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.subControls = QStyle::SC_All;
        if (box->view() && box->view()->isVisible()) {
            option.state |= QStyle::State_On;
        }
        option.currentIcon = box->itemIcon(box->currentIndex());
        option.iconSize = box->iconSize();
        // The style moves the text's room past the icon but lays the text from its left edge,
        // under the arrow: the path is set against the icon's side instead.
        option.textAlignment = (box->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                               Qt::AlignAbsolute | Qt::AlignVCenter;
        option.currentText = PersianFileList::folderBoxText(box, option);
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

// A path laid out left to right; a place's name ("رایانه") is Persian text and stays as it is,
// since isolating words of it left to right would reverse them.
QString pathLeftToRight(const QString& text) {
    const bool path = text.contains(u'/') || text.contains(u'\\');
    return path ? biditext::leftToRight(text) : text;
}

// The folders of the box's list are paths too: each reads left to right in the right-to-left
// list.
class FolderListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = pathLeftToRight(option->text);
    }
};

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
    if (auto* folder = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        folder->installEventFilter(new FolderBoxPainter(folder));
        folder->setItemDelegate(new FolderListDelegate(folder));
    }
    // The side list of places wide enough for a folder's name, not "ome" for "home".
    if (auto* sides = dialog->findChild<QSplitter*>(QStringLiteral("splitter"))) {
        constexpr int kPlacesWidth = 170;
        sides->setSizes({kPlacesWidth, kRoom.width() - kPlacesWidth});
    }
}

QString PersianFileList::folderBoxText(const QComboBox* box, const QStyleOptionComboBox& option) {
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    // The style puts the icon and a gap of up to 6 pixels before the text; the text gets the rest.
    constexpr int kIconGap = 6;
    const int room = field.width() - option.iconSize.width() - 2 * kIconGap;
    return pathLeftToRight(
        option.fontMetrics.elidedText(box->currentText(), Qt::ElideMiddle, qMax(room, 0)));
}

bool PersianFileList::isPathList(const QWidget* popUp) {
    return popUp && popUp->property(kPathList).toBool();
}
