/*
 * Supplies the pieces the sign-in forms are assembled from: a placed card, its heading, labels,
 * icons, a primary button with a busy state, and a phone field. buildCard() returns the card's
 * column, which addBrandHeading() and the caller then fill. Colours are mostly set inside
 * AppTheme::whenApplied() callbacks tied to the widget concerned, and callers name a colour by a
 * pointer to a ThemeColors member, so each callback reads it from the theme it is handed.
 * buildPrimaryButton() also hands back the indicator that setPrimaryButtonBusy() needs later.
 */
#include "screens/auth/auth_form_parts.h"

#include "components/number_entry.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "theme/app_fonts.h"
#include "theme/material_icon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace authform {

// `host` must not have a layout yet, since Qt refuses to install a second one. The returned column
// belongs to the card, not to the host, so widgets added to it land inside the card.
QVBoxLayout* buildCard(QWidget* host, const CardSpec& spec) {
    auto* outer = new QVBoxLayout(host);
    QWidget* page = host;
    if (spec.placement == CardPlacement::ScrollingCentre) {
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(host);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The host's ground shows through: the window's page colour or a drawn background.
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        page = new QWidget(scroll);
        scroll->setWidget(page);
        // setWidget() makes the page fill its ground; the host's shows through instead.
        page->setAutoFillBackground(false);
        outer->addWidget(scroll);
        // From here `outer` is the layout of the scrolled page, so the placement code below serves
        // both the scrolling and the plain case.
        outer = new QVBoxLayout(page);
    } else if (spec.placement == CardPlacement::Top) {
        outer->setContentsMargins(0, 0, 0, 0);
    }

    auto* card = new QWidget(page);
    card->setObjectName(spec.objectName);
    // A positive fixedWidth wins and maxWidth is then ignored.
    if (spec.fixedWidth > 0) {
        card->setFixedWidth(spec.fixedWidth);
    } else {
        card->setMaximumWidth(spec.maxWidth);
    }
    if (spec.background) {
        card->setAttribute(Qt::WA_StyledBackground);
        // The member pointer and radius are copied out because the callback can run after `spec`
        // is gone.
        const QColor ThemeColors::*background = spec.background;
        const int radius = spec.radius;
        // The selector uses the card's object name so that the background and radius do not spread
        // to child widgets; the name has to be set before this runs.
        AppTheme::whenApplied(card, [card, background, radius](const ThemeColors& c) {
            card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                                    .arg(card->objectName(), (c.*background).name(QColor::HexArgb))
                                    .arg(radius));
        });
    }
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(spec.margins);
    column->setSpacing(spec.spacing);

    auto* across = new QHBoxLayout();
    across->addStretch();
    // The side spacers have stretch 0, so a card with stretch 1 takes the width up to its maximum
    // and the spacers share what is left. A fixed-width card needs no stretch and is simply
    // centred.
    across->addWidget(card, spec.fixedWidth > 0 ? 0 : 1);
    across->addStretch();
    if (spec.placement != CardPlacement::Top) {
        outer->addStretch();
    }
    // At the top there are no spacers and the row takes the full height; otherwise the equal
    // spacers above and below centre it.
    outer->addLayout(across, spec.placement == CardPlacement::Top ? 1 : 0);
    if (spec.placement != CardPlacement::Top) {
        outer->addStretch();
    }
    return column;
}

// The column must already be installed on a widget, as the one from buildCard() is; parentWidget()
// is null for a loose layout.
void addBrandHeading(QVBoxLayout* column, const BrandHeading& heading) {
    QWidget* card = column->parentWidget();
    column->addWidget(
        iconLabel(QStringLiteral("storefront"), heading.iconSize, &ThemeColors::primary, card));
    column->addWidget(centredLabel(QStringLiteral("سولوانتا"), card, heading.nameScale, true,
                                   &ThemeColors::primary));
    column->addWidget(centredLabel(heading.tagline, card, 1.0, false, &ThemeColors::bodyMedium));
    column->addSpacing(heading.gapBeforeTitle);
    column->addWidget(
        centredLabel(heading.title, card, heading.titleScale, true, &ThemeColors::title));
    column->addWidget(centredLabel(heading.prompt, card, 1.0, false, &ThemeColors::bodyMedium));
}

// The colour goes through the palette's WindowText, which QLabel draws its text with, so the font
// set here is not touched when the theme is applied.
QLabel* centredLabel(const QString& text, QWidget* parent, qreal scale, bool bold,
                     QColor ThemeColors::*role) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font = AppFonts::scaled(font, scale);
    font.setBold(bold);
    label->setFont(font);
    AppTheme::whenApplied(label, [label, role](const ThemeColors& c) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, c.*role);
        label->setPalette(palette);
    });
    return label;
}

// The colour is baked into the pixmap, so the callback draws the icon anew instead of recolouring
// it.
QLabel* iconLabel(const QString& icon, int size, QColor ThemeColors::*role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    AppTheme::whenApplied(label, [label, icon, size, role](const ThemeColors& c) {
        label->setPixmap(materialPixmap(icon, IconStyle::Round, size, c.*role));
    });
    return label;
}

// The action starts with an empty icon and gets its real one in the callback, which is tied to the
// action and not to the field.
void addLeadingIcon(QLineEdit* field, const QString& icon) {
    QAction* action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    AppTheme::whenApplied(action, [action, icon](const ThemeColors& c) {
        action->setIcon(materialIcon(icon, IconStyle::Outlined, 24, c.icon));
    });
}

// `busy` must point to a valid variable; it receives the hidden indicator, which is a child of the
// button and is deleted with it.
QPushButton* buildPrimaryButton(const QString& text, QWidget* parent, BusyIndicator** busy) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(button);
    *busy = new BusyIndicator(22, button);
    (*busy)->hide();
    layout->addWidget(*busy, 0, Qt::AlignCenter);
    // The callback captures this copy because `busy` is the address of the caller's variable,
    // which may no longer exist when the callback runs.
    BusyIndicator* indicator = *busy;
    AppTheme::whenApplied(button, [button, indicator](const ThemeColors& c) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; "
                           "font-weight: bold; } QPushButton:disabled { background: %3; }")
                .arg(c.primary.name(), c.onPrimary.name(), c.primary.lighter(130).name()));
        // isVisibleTo() reports whether the indicator was hidden explicitly, even while the window
        // is not yet shown. During a busy spell the arrow is left off, so applying a theme does
        // not put it beside the indicator.
        if (!indicator->isVisibleTo(button)) {
            button->setIcon(
                materialIcon(QStringLiteral("arrow_back"), IconStyle::Round, 20, c.onPrimary));
        }
        indicator->setColor(c.onPrimary);
    });
    return button;
}

// `text` is needed on each return to idle because the busy state clears the button's caption.
// Disabling the button also blocks further clicks and brings in the :disabled background.
void setPrimaryButtonBusy(QPushButton* button, BusyIndicator* busyIndicator, bool busy,
                          const QString& text) {
    button->setEnabled(!busy);
    button->setText(busy ? QString() : text);
    button->setIcon(busy ? QIcon()
                         : materialIcon(QStringLiteral("arrow_back"), IconStyle::Round, 20,
                                        AppTheme::current().colors.onPrimary));
    busyIndicator->setVisible(busy);
}

namespace {

// Enter on the field, taken before the field decides whether its entry is acceptable.
class EnterSubmits : public QObject {
public:
    // The field is the parent, so the filter lives exactly as long as the field it watches.
    EnterSubmits(QLineEdit* field, std::function<void()> submit)
        : QObject(field), _submit(std::move(submit)) {
        field->installEventFilter(this);
    }

protected:
    // Returning true stops the key here, so QLineEdit never runs its own acceptance check or emits
    // returnPressed. `_submit` therefore runs for an incomplete number too and has to check the
    // entry itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                _submit();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _submit;
};

}  // namespace

// Qt calls the most recently installed event filter first, so attaching the number entry before
// EnterSubmits lets Enter reach the submit ahead of any earlier filter. Called twice on a field,
// only the later submit would run, as it consumes the key.
void makePhoneEntry(QLineEdit* field, std::function<void()> submit) {
    NumberEntry::attach(field, numberentry::phone());
    new EnterSubmits(field, std::move(submit));
}

}  // namespace authform
