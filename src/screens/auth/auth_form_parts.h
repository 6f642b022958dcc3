#pragma once

#include "theme/app_theme.h"

#include <QMargins>
#include <QString>

#include <functional>

class BusyIndicator;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces the sign-in and sign-up screens are made of. Every colour is a named colour of the
// look, set again when the look changes.
namespace authform {

// Where a card stands in its host.
enum class CardPlacement {
    ScrollingCentre,  // centred in a page that scrolls when the window is short
    Centre,           // centred, over a fixed area (a dialog)
    Top,              // centred across, at the top (a sheet's body)
};

// The one scaffold of the sign-in screens, sheets and dialogs: a rounded card of at most
// `maxWidth` (or exactly `fixedWidth`) on the look's colour `background` (none: transparent),
// placed in `host`'s layout.
struct CardSpec {
    QString objectName;
    int maxWidth = 440;
    int fixedWidth = 0;
    QMargins margins{32, 32, 32, 28};
    int spacing = 10;
    int radius = 24;
    QColor ThemeColors::*background = &ThemeColors::surface;
    CardPlacement placement = CardPlacement::ScrollingCentre;
};

// Builds the card into `host` (which must have no layout yet) and returns the card's column.
QVBoxLayout* buildCard(QWidget* host, const CardSpec& spec);

// The brand heading of the sign-in and sign-up cards: the storefront, "سولوانتا", the tagline,
// then the card's own title and prompt.
struct BrandHeading {
    int iconSize = 72;
    qreal nameScale = 1.8;
    QString tagline;
    int gapBeforeTitle = 14;
    QString title;
    qreal titleScale = 1.35;
    QString prompt;
};
void addBrandHeading(QVBoxLayout* column, const BrandHeading& heading);

// A centred, wrapping label in the look's colour `role`, its font scaled and maybe bold.
QLabel* centredLabel(const QString& text, QWidget* parent, qreal scale, bool bold,
                     QColor ThemeColors::*role);

// A label showing the Material icon `icon` in the look's colour `role`.
QLabel* iconLabel(const QString& icon, int size, QColor ThemeColors::*role, QWidget* parent);

// Puts the Material icon `icon` at the field's leading edge, in the look's icon colour.
void addLeadingIcon(QLineEdit* field, const QString& icon);

// The filled primary button with the back arrow and, over it, a hidden busy indicator that
// stands in for the text while a request runs (returned in `busy`).
QPushButton* buildPrimaryButton(const QString& text, QWidget* parent, BusyIndicator** busy);
// Shows the primary button waiting (no text, no arrow, the indicator) or ready with `text`.
void setPrimaryButtonBusy(QPushButton* button, BusyIndicator* busyIndicator, bool busy,
                          const QString& text);

// Makes `field` a mobile number's entry: the one number entry under the phone rule (Persian and
// Arabic-Indic digits typed become ASCII, a letter or a sign is refused as it is typed, eleven
// digits at most). Enter runs `submit` whatever the field holds, so an empty number is answered
// with the screen's own message (a field not yet acceptable gives no returnPressed).
void makePhoneEntry(QLineEdit* field, std::function<void()> submit);

}  // namespace authform
