#pragma once

#include <QString>

class CustomModalBottomSheet;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces the staff page's sheets share.
namespace staffsheet {

// Opens `content` in a bottom sheet of the staff page: at most 0.85 of the window high, a title
// and a round close button at its top. Returns the sheet (nullptr without a window).
CustomModalBottomSheet* open(QWidget* context, const QString& title, QWidget* content);

// A title row with a close button that closes the enclosing sheet without a value.
QWidget* titleRow(const QString& title, QWidget* parent);

// A labelled line field with its icon, as every staff form uses.
QLineEdit* inputField(const QString& label, const QString& icon, QWidget* parent);

// One labelled value line of a detail card.
QWidget* detailRow(const QString& icon, const QString& label, const QString& value,
                   QWidget* parent);

// The "خطا" dialog with one "تایید" button, for a form that needs an active employee.
void showNoActiveEmployee(QWidget* context);

// A button that shows "…" and refuses presses while a request waits.
void setBusy(QPushButton* button, const QString& label, bool busy);

}  // namespace staffsheet
