#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// A modal question with its buttons, right to left: how a screen asks "are you sure?", offers
// a choice between ways on, or explains a setting. The one seam for such questions: tests put an
// answerer in its place instead of a box that waits for a click.
struct ChoiceQuestion {
    enum class Tone { none, question, warning };
    enum class Role { cancel, destructive, accept };
    struct Button {
        QString text;
        Role role = Role::accept;
        bool danger = false;  // its text in the theme's danger colour
    };

    Tone tone = Tone::none;
    QString title;
    QString text;
    QList<Button> buttons;
};

using ChoiceAnswerer = std::function<int(QWidget* context, const ChoiceQuestion& question)>;

// Asks and waits: the index of the chosen button, -1 when the box was closed without one (also
// when the store is left meanwhile: the box is closed then, and its page kept until it returns).
int askChoice(QWidget* context, const ChoiceQuestion& question);

// Puts `answerer` in place of the modal box (tests); an empty one brings the box back.
void setChoiceAnswerer(ChoiceAnswerer answerer);
