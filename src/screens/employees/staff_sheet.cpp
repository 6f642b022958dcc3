/*
 * Builds the shared parts of the staff sheets and runs the send-and-wait cycle of their forms.
 * open puts a title row and the caller's content into one right-to-left frame and hands it to the
 * bottom sheet. sendAndWait checks the link, marks the form as saving, passes the request to
 * StaffActionWait and turns its two callbacks into a message, a released form and, on success, a
 * closed sheet. Icons are drawn inside theme callbacks because their colours come from the theme.
 */
#include "screens/employees/staff_sheet.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "screens/employees/staff_action.h"
#include "services/server_answer_wait.h"
#include "util/json_number.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace staffsheet {

QWidget* titleRow(const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, row);
    label->setObjectName(QStringLiteral("sheetTitle"));
    QFont font = label->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Black);
    label->setFont(font);
    layout->addWidget(label, 1);
    auto* close = new QToolButton(row);
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setAutoRaise(true);
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("بستن"));
    AppTheme::whenApplied(close, [close](const ThemeColors& c) {
        close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 22, c.icon));
    });
    // The sheet is found from the row itself, so the row needs no pointer to the sheet it ends up
    // in.
    QObject::connect(close, &QToolButton::clicked, row,
                     [row] { CustomModalBottomSheet::closeEnclosing(row); });
    layout->addWidget(close);
    return row;
}

CustomModalBottomSheet* open(QWidget* context, const QString& title, QWidget* content) {
    auto* frame = new QWidget;
    frame->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(titleRow(title, frame));
    content->setParent(frame);
    layout->addWidget(content, 1);
    BottomSheetOptions options;
    // A window 1000 pixels high gives a sheet height of 850. Without a context the options keep
    // their default height.
    if (context && context->window()) {
        options.height = context->window()->height() * 0.85;
    }
    return customModalBottomSheet(context, frame, {}, options);
}

QLineEdit* inputField(const QString& label, const QString& icon, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(label);
    field->setToolTip(label);
    field->setMinimumHeight(44);
    QFont font = field->font();
    font.setPixelSize(13);
    font.setBold(true);
    field->setFont(font);
    AppTheme::whenApplied(field, [field, icon](const ThemeColors& c) {
        // Every run of the theme callback adds an icon, so the earlier one is removed first or
        // they would pile up. This clears all actions of the field, including one a caller has
        // added.
        const auto actions = field->actions();
        for (QAction* action : actions) {
            field->removeAction(action);
        }
        field->addAction(materialIcon(icon, IconStyle::Outlined, 20, c.primary),
                         QLineEdit::LeadingPosition);
    });
    return field;
}

QWidget* detailRow(const QString& icon, const QString& label, const QString& value,
                   QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(8);
    auto* iconLabel = new QLabel(row);
    auto* name = new QLabel(label, row);
    name->setObjectName(QStringLiteral("detailLabel"));
    auto* text = new QLabel(value, row);
    text->setObjectName(QStringLiteral("detailValue"));
    QFont small = name->font();
    small.setPixelSize(12);
    // The font is copied into the label here, so making it bold afterwards affects only the value.
    name->setFont(small);
    small.setBold(true);
    text->setFont(small);
    layout->addWidget(iconLabel);
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(text);
    AppTheme::whenApplied(row, [iconLabel, name, icon](const ThemeColors& c) {
        iconLabel->setPixmap(materialPixmap(icon, IconStyle::Outlined, 16, c.bodyMedium));
        name->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyMedium.name()));
    });
    return row;
}

void showNoActiveEmployee(QWidget* context) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    // open() returns while the dialog is still showing, so the dialog lives on the heap and
    // deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setObjectName(QStringLiteral("noActiveEmployeeDialog"));
    dialog->setWindowTitle(QStringLiteral("خطا"));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("خطا"), dialog);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(16);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("ابتدا باید کارمند فعال ثبت کنید."), dialog));
    auto* ok = new QPushButton(QStringLiteral("تایید"), dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok);
    dialog->open();
}

QList<QVariantMap> activeEmployees(const QList<QVariantMap>& employees) {
    QList<QVariantMap> active;
    for (const QVariantMap& row : employees) {
        // A missing or unreadable isActive falls back to 0, which leaves the employee out.
        if (jsonnum::truncatedOr(row.value(QStringLiteral("isActive")), 0) == 1) {
            active.append(row);
        }
    }
    return active;
}

namespace {

// The window's link holder says the link is down (a bare window without one says nothing).
bool linkKnownDown(QWidget* form) {
    const ConnectingState* state = connectingStateOf(form);
    // Without a state holder the answer is false, so sendAndWait goes ahead with the request.
    return state && !state->online();
}

}  // namespace

void sendAndWait(QWidget* form, const QString& action,
                 const QList<QPair<QString, QVariant>>& payload, const QString& successText,
                 const std::function<void(bool)>& setSaving) {
    // A message sent with the link down is lost: refused at once, as the checkout does.
    if (linkKnownDown(form)) {
        showError(form, ServerAnswerWait::linkDownText(), ServerAnswerWait::kLinkDownSeconds);
        return;
    }
    // Must come before the send: the answer may arrive within it, and a later setSaving(true)
    // would then undo the release done by the callback.
    setSaving(true);
    StaffActionWait::sendAndWait(
        form, action, payload,
        [form, successText, setSaving] {
            // Closing comes last because the message and the saving state both still use the form.
            showSuccess(form, successText, 2);
            setSaving(false);
            CustomModalBottomSheet::closeEnclosing(form);
        },
        [form, setSaving] {
            // The form stays open with its input and is released for another try; the waiter keeps
            // listening in the meantime.
            showError(form, QStringLiteral("خطا در ارتباط با سرور. لطفاً دوباره تلاش کنید."), 2);
            setSaving(false);
        });
}

// The label is passed in on each call because the busy text overwrites the button's own, so it
// could not be read back from the button.
void setBusy(QPushButton* button, const QString& label, bool busy) {
    button->setEnabled(!busy);
    button->setText(busy ? QStringLiteral("…") : label);
}

}  // namespace staffsheet
