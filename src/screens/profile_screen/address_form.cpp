/*
 * Builds the common parts of the address sheets: a title bar, a scrolled column, the four input
 * fields and the heading of the map. A sheet calls buildSheet() first, passes the returned column
 * and page to addFields(), and then adds its own widgets to the column or below it. Colours are
 * set through AppTheme::whenApplied() callbacks, while the widgets are owned by the parents passed
 * in.
 */
#include "screens/profile_screen/address_form.h"

#include "components/number_entry.h"

#include "components/input_decoration_theme.h"
#include "screens/auth/auth_form_parts.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace addressform {

// Creates a label and an input for each position and returns the inputs for the caller to read.
// They are parented to `parent`, so the returned pointers own nothing.
Fields addFields(QVBoxLayout* column, QWidget* parent, const QString (&hints)[4]) {
    const QString labels[4] = {
        QStringLiteral("نام فروشگاه:"),
        QStringLiteral("آدرس فروشگاه:"),
        QStringLiteral("نام تحویل گیرنده"),
        QStringLiteral("شماره تلفن فروشگاه:"),
    };
    // Labels, object names, hints and the returned Fields are matched by position alone. A change
    // of order has to be made in each of them, and index 3 must remain the telephone, which gets
    // the number filter below.
    const char* names[4] = {"storeNameField", "addressField", "receiverField", "storePhoneField"};
    QLineEdit* made[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(labels[i], parent);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        AppTheme::whenApplied(label, [label](const ThemeColors& c) {
            label->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyLarge.name()));
        });
        column->addWidget(label);
        auto* field = new QLineEdit(parent);
        field->setObjectName(QLatin1String(names[i]));
        field->setPlaceholderText(hints[i]);
        field->setMinimumHeight(44);
        AppTheme::whenApplied(field, [field](const ThemeColors&) {
            field->setStyleSheet(secodaryOutlineInputBorder(field));
        });
        column->addWidget(field);
        made[i] = field;
    }
    // A telephone number: digits only and a phone number's length at most.
    NumberEntry::attach(made[3], numberentry::phone());
    return {made[0], made[1], made[2], made[3]};
}

SheetFrame buildSheet(QWidget* sheet, const QString& title) {
    SheetFrame frame;
    frame.outer = new QVBoxLayout(sheet);
    frame.outer->setContentsMargins(20, 14, 20, 14);
    frame.outer->setSpacing(10);
    frame.outer->addWidget(
        header(title, sheet, [sheet] { storeProfilePorts().closeSheet(sheet); }));
    auto* scroll = new QScrollArea(sheet);
    // Lets the page follow the width of the scroll area, so the fields stretch with the sheet.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);  // the sheet's own background shows
    frame.page = new QWidget(scroll);
    frame.column = new QVBoxLayout(frame.page);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(6);
    // The page already has its layout at this point, as QScrollArea expects, and from here on the
    // scroll area owns the page.
    scroll->setWidget(frame.page);
    // Must come after setWidget(), which switches the page's background filling on.
    frame.page->setAutoFillBackground(false);
    // The stretch gives the scroll area the spare height, so whatever a sheet adds to `outer`
    // afterwards ends up at its lower edge.
    frame.outer->addWidget(scroll, 1);
    return frame;
}

// Takes the action as a function, so the bar itself does not know how a sheet is closed. An empty
// function is allowed and makes the button do nothing.
QWidget* header(const QString& title, QWidget* parent, std::function<void()> back) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(bar);
    button->setObjectName(QStringLiteral("backButton"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    AppTheme::whenApplied(button, [button](const ThemeColors& c) {
        button->setIcon(
            materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24, c.icon));
    });
    button->setToolTip(QStringLiteral("بازگشت"));
    // The bar is the context of the connection, so the stored function is released together with
    // it.
    QObject::connect(button, &QPushButton::clicked, bar, [back = std::move(back)] {
        if (back) {
            back();
        }
    });
    row->addWidget(button);
    auto* heading = new QLabel(title, bar);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    QFont font = AppFonts::scaled(heading->font(), 1.2);
    font.setBold(true);
    heading->setFont(font);
    AppTheme::whenApplied(heading, [heading](const ThemeColors& c) {
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(c.title.name()));
    });
    // The title takes the remaining width, which keeps the button at the edge.
    row->addWidget(heading, 1);
    return bar;
}

// Returns a single widget, so the caller can place icon and text as one item, for example in a row
// beside a button.
QWidget* mapHeading(const QString& text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 0);
    auto* icon = new QLabel(line);
    AppTheme::whenApplied(icon, [icon](const ThemeColors& c) {
        icon->setPixmap(
            materialPixmap(QStringLiteral("location_on"), IconStyle::Round, 20, c.primary));
    });
    row->addWidget(icon);
    auto* label = new QLabel(text, line);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    AppTheme::whenApplied(label, [label](const ThemeColors& c) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyLarge.name()));
    });
    // The text takes the spare width, so the icon stays directly next to it.
    row->addWidget(label, 1);
    return line;
}

}  // namespace addressform
