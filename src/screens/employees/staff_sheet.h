#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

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

// The employees whose isActive is 1, in the given order.
QList<QVariantMap> activeEmployees(const QList<QVariantMap>& employees);

// Sends a form's action and waits for its own answer: then the success message and the sheet
// closes; after the time-out the error message and the form stays (its late answer still closes
// it). `setSaving` follows the wait.
void sendAndWait(QWidget* form, const QString& action,
                 const QList<QPair<QString, QVariant>>& payload, const QString& successText,
                 const std::function<void(bool)>& setSaving);

// A button that shows "…" and refuses presses while a request waits.
void setBusy(QPushButton* button, const QString& label, bool busy);

}  // namespace staffsheet
