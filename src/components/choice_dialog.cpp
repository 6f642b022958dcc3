/*
 * Turns a question into a QMessageBox and returns the position of the clicked button in the
 * question's list. askChoice() first looks at one process-wide answerer; when that is set, it
 * replies and no box is built. Otherwise askInBox() maps tone and roles to their QMessageBox
 * values, adds the buttons in order and runs the box through ModalLoop.
 */
#include "components/choice_dialog.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "components/modal_loop.h"
#include "theme/app_theme.h"

namespace {

ChoiceAnswerer& answererInPlace() {
    static ChoiceAnswerer answerer;
    return answerer;
}

QMessageBox::Icon iconOf(ChoiceQuestion::Tone tone) {
    switch (tone) {
        case ChoiceQuestion::Tone::question:
            return QMessageBox::Question;
        case ChoiceQuestion::Tone::warning:
            return QMessageBox::Warning;
        case ChoiceQuestion::Tone::none:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(ChoiceQuestion::Role role) {
    switch (role) {
        case ChoiceQuestion::Role::cancel:
            return QMessageBox::RejectRole;
        case ChoiceQuestion::Role::destructive:
            return QMessageBox::DestructiveRole;
        case ChoiceQuestion::Role::accept:
            break;
    }
    return QMessageBox::AcceptRole;
}

int askInBox(QWidget* context, const ChoiceQuestion& question) {
    QMessageBox box(iconOf(question.tone), question.title, question.text, QMessageBox::NoButton,
                    context);
    box.setLayoutDirection(Qt::RightToLeft);
    // The box may arrange its buttons by role and platform, so this list keeps the question's own
    // order for the result.
    QList<QAbstractButton*> buttons;
    for (const ChoiceQuestion::Button& button : question.buttons) {
        QPushButton* added = box.addButton(button.text, roleOf(button.role));
        if (button.danger) {
            // The button itself in the danger colour: red letters on the accent's fill did not
            // read.
            const ThemeColors& c = AppTheme::current().colors;
            added->setObjectName(QStringLiteral("dangerChoice"));
            added->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                                     .arg(c.danger.name(), c.onPrimary.name()));
        }
        buttons.append(added);
    }
    ModalLoop::exec(box);
    // With three buttons, a click on the second gives 1. A null clickedButton() is not in the
    // list, so indexOf() gives -1.
    return int(buttons.indexOf(box.clickedButton()));
}

}  // namespace

int askChoice(QWidget* context, const ChoiceQuestion& question) {
    // An empty std::function tests as false, which leads to the box.
    if (const ChoiceAnswerer& answerer = answererInPlace()) {
        return answerer(context, question);
    }
    return askInBox(context, question);
}

void setChoiceAnswerer(ChoiceAnswerer answerer) {
    answererInPlace() = std::move(answerer);
}
