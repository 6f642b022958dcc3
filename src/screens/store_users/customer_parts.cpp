/*
 * Builds the common widgets of the customer screens and gives them their look. The builder
 * functions mostly just set object names; the colours and fonts come from the sheet that
 * styleScreen puts on the screen above them, so a card or caption outside such a screen stays
 * plain. Renaming an object here means changing the selector there as well. The action button
 * stands apart from this and paints its icon and indicator from the theme itself.
 */
#include "screens/store_users/customer_parts.h"

#include "screens/auth/busy_indicator.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace customerparts {

// The frame owns the layout; the caller gets it through `inside` only to add to it, and may pass
// null when it does not need it.
QFrame* card(QWidget* parent, QVBoxLayout** inside) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("customerCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    if (inside) {
        *inside = layout;
    }
    return frame;
}

QLabel* startAligned(QLabel* label) {
    // In a right-to-left widget Qt mirrors AlignRight to the left edge. AlignAbsolute switches
    // that mirroring off, so right means right in either direction.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QFrame* headerCard(QWidget* parent, const QString& title, const QString& subtitle,
                   QWidget* trailing) {
    QVBoxLayout* column = nullptr;
    QFrame* frame = card(parent, &column);
    auto* heading = new QLabel(title, frame);
    heading->setObjectName(QStringLiteral("customerTitle"));
    auto* top = new QHBoxLayout;
    top->addWidget(heading, 1);
    if (trailing) {
        // The card takes the trailing widget over from whatever parent it was created with, and so
        // deletes it along with itself.
        trailing->setParent(frame);
        top->addWidget(trailing);
    }
    column->addLayout(top);
    auto* line = new QHBoxLayout;
    auto* dot = new QLabel(frame);
    dot->setObjectName(QStringLiteral("customerDot"));
    // An 8-pixel square; the sheet's 4-pixel radius makes it a round dot.
    dot->setFixedSize(8, 8);
    line->addWidget(dot, 0, Qt::AlignVCenter);
    auto* sub = new QLabel(subtitle, frame);
    sub->setObjectName(QStringLiteral("customerSubtitle"));
    line->addWidget(sub, 1);
    column->addLayout(line);
    return frame;
}

// The caption takes the field's parent as its own, so create the field with its parent before
// calling this. The same field is returned, which lets a caller create, add and store it in one
// statement.
QLineEdit* captioned(QVBoxLayout* layout, QLineEdit* field, const QString& caption,
                     const QString& hint, const QString& icon) {
    auto* label = new QLabel(caption, field->parentWidget());
    label->setObjectName(QStringLiteral("customerCaption"));
    field->setPlaceholderText(hint);
    field->setMinimumHeight(44);
    // An empty icon name leaves the field without an action. Otherwise the action belongs to the
    // field, and the leading position is the right-hand side on a right-to-left screen.
    if (!icon.isEmpty()) {
        auto* action = new QAction(field);
        AppTheme::whenApplied(action, [action, icon](const ThemeColors& colours) {
            action->setIcon(materialIcon(icon, IconStyle::Outlined, 20, colours.icon));
        });
        field->addAction(action, QLineEdit::LeadingPosition);
    }
    layout->addWidget(label);
    layout->addWidget(field);
    return field;
}

void styleScreen(QWidget* screen) {
    // Child widgets inherit the direction unless they set their own, so setting it on the screen
    // is enough.
    screen->setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(screen, [screen](const ThemeColors& colours) {
        // All seven colours go into one arg call, which fills the places in a single pass. %3 is
        // used by both the title and the figure. The badge background, %6, is the primary colour
        // at alpha 36 of 255, about 14 percent.
        screen->setStyleSheet(
            QStringLiteral(
                "QFrame#customerCard { background: %1; border: 1px solid %2; border-radius: 14px; }"
                "QLabel#customerTitle { color: %3; font-weight: bold; font-size: 16pt; }"
                "QLabel#customerSubtitle, QLabel#customerCaption, QLabel#customerMuted "
                "{ color: %4; }"
                "QLabel#customerDot { background: %5; border-radius: 4px; }"
                "QLabel#customerBadge { background: %6; color: %7; border-radius: 8px;"
                " padding: 2px 8px; }"
                "QLabel#customerFigure { color: %3; font-weight: bold; font-size: 14pt; }")
                .arg(cssColor(colours.surface), cssColor(colours.divider), colours.title.name(),
                     colours.bodyMedium.name(), colours.success.name(),
                     cssColor(QColor(colours.primary.red(), colours.primary.green(),
                                     colours.primary.blue(), 36)),
                     colours.primary.name()));
    });
}

}  // namespace customerparts

// The label and the icon name are kept as members because setBusy empties both on the button and
// needs them to restore it.
CustomerActionButton::CustomerActionButton(const QString& icon, const QString& label,
                                           QWidget* parent)
    : QPushButton(label, parent), _label(label), _iconName(icon) {
    setFixedHeight(52);
    auto* inside = new QHBoxLayout(this);
    inside->setContentsMargins(0, 0, 0, 0);
    _indicator = new BusyIndicator(24, this);
    _indicator->hide();
    inside->addWidget(_indicator, 0, Qt::AlignCenter);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        _indicator->setColor(colours.primary);
        setIcon(materialIcon(_iconName, IconStyle::Round, 22, colours.onPrimary));
    });
}

// Disabling the button is what stops a second click while a request waits. Text and icon are
// removed so that the indicator stands alone in the middle, and the fixed height keeps the row
// from jumping. On the way back the icon is made from the theme's current colours, which may have
// changed meanwhile. Repeated calls with the same value do no harm.
void CustomerActionButton::setBusy(bool busy) {
    _busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : _label);
    _indicator->setVisible(busy);
    if (busy) {
        setIcon(QIcon());
    } else {
        setIcon(
            materialIcon(_iconName, IconStyle::Round, 22, AppTheme::current().colors.onPrimary));
    }
}
