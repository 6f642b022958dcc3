#pragma once

#include <QIdentityProxyModel>

class QComboBox;
class QFileDialog;
class QStyleOptionComboBox;
class QFileInfo;
class QWidget;

// The file dialog's list as a Persian reader expects it: a file's size in Persian units
// ("۱۶۷ مگابایت", not "167.00 MiB"), its kind in Qt's Persian wording and its date of change in
// the Jalali calendar with Persian digits, kept in their order inside the right-to-left columns.
// Qt writes these in the system's language and locale, whatever the program's are.
class PersianFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;

    // A size in bytes as the list shows it.
    static QString sizeText(qint64 bytes);
    // A file's kind as the list shows it: "پوشه", "پروندهٔ pdf".
    static QString kindText(const QFileInfo& file);
    // A moment as the list shows it: "۱۴۰۵/۰۹/۲۴ ۱۰:۳۴".
    static QString dateText(const QDateTime& moment);

    // Makes a file dialog drawn by Qt Persian: its list through this model, room for its columns.
    // Done once per dialog, once its widgets exist; a native dialog is left as it is.
    static void applyTo(QFileDialog* dialog);
    // What a file dialog's folder box shows: its path, laid out left to right and shortened in
    // the middle to fit beside the box's icon.
    static QString folderBoxText(const QComboBox* box, const QStyleOptionComboBox& option);
    // The list of paths matching what is typed in such a dialog's path field: it reads left to
    // right, like the field, whatever the pop-ups around it do.
    static bool isPathList(const QWidget* popUp);
};
