/*
 * Shows a value in a button-like box and lets the user replace it from a popup list. The choices
 * and the value are stored separately, and the popup is built anew from both at each opening, so a
 * later change to either needs no syncing with an old list. A click on an item goes through
 * choose(), which stores the value and then tells listeners; setValue() alone changes the box
 * silently.
 */
#include "screens/profile_screen/profile_dropdown.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ProfileDropdown::ProfileDropdown(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _heading = new QLabel(title, this);
    QFont font = _heading->font();
    font.setBold(true);
    _heading->setFont(font);
    column->addWidget(_heading);

    _box = new QPushButton(this);
    _box->setObjectName(QStringLiteral("dropdownBox"));
    _box->setCursor(Qt::PointingHandCursor);
    _box->setLayoutDirection(Qt::RightToLeft);
    // The value at the reading start (right), the arrow at the end (left).
    auto* row = new QHBoxLayout(_box);
    row->setContentsMargins(14, 0, 10, 0);
    _shown = new QLabel(_box);
    _shown->setObjectName(QStringLiteral("dropdownValue"));
    // The label lies on top of the button and would otherwise take the mouse itself. Letting
    // events through makes a click on the text or the arrow count as a click on the box.
    _shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_shown, 1);
    _arrow = new QLabel(_box);
    _arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_arrow);
    connect(_box, &QPushButton::clicked, this, &ProfileDropdown::_open);
    column->addWidget(_box);
    AppTheme::whenApplied(this, [this](const ThemeColors& colors) { _restyle(colors); });
    // An empty value makes the box show the hint from the start.
    setValue(QString());
}

void ProfileDropdown::_restyle(const ThemeColors& colors) {
    _heading->setStyleSheet(QStringLiteral("color: %1;").arg(colors.bodyLarge.name()));
    // The object name in the selector limits the rule to the box, so its border and padding do not
    // spread to the two labels inside.
    _box->setStyleSheet(
        QStringLiteral("QPushButton#dropdownBox { padding: 0; min-height: 42px; "
                       "background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(colors.inputFill.name(QColor::HexArgb), colors.divider.name(QColor::HexArgb)));
    _shown->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(colors.bodyLarge.name()));
    _arrow->setStyleSheet(QStringLiteral("background: transparent;"));
    _arrow->setPixmap(
        materialPixmap(QStringLiteral("expand_more"), IconStyle::Round, 20, colors.icon));
}

// Leaves the current value alone even if it is not among the new choices; such a value simply has
// no highlighted row in the list.
void ProfileDropdown::setChoices(const QStringList& choices) {
    _choices = choices;
}

void ProfileDropdown::setValue(const QString& value) {
    _value = value;
    _shown->setText(shownText());
}

void ProfileDropdown::setHint(const QString& hint) {
    _hint = hint;
    _shown->setText(shownText());
}

QString ProfileDropdown::shownText() const {
    return _value.isEmpty() ? _hint : _value;
}

// The value is stored before the signal goes out, so a listener that calls value() already gets
// the new one. Picking the current value again emits too.
void ProfileDropdown::choose(const QString& choice) {
    setValue(choice);
    emit chosen(choice);
}

// With no choices the click does nothing, which also means that the row measuring below has a
// first row to work with.
void ProfileDropdown::_open() {
    if (_choices.isEmpty()) {
        return;
    }
    const ThemeColors& colors = AppTheme::current().colors;
    auto* popup = new QFrame(this, Qt::Popup);
    // Each opening creates a new popup, so a closed one must delete itself or they would pile up
    // under this widget until it is destroyed.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setLayoutDirection(Qt::RightToLeft);
    popup->setObjectName(QStringLiteral("dropdownPopup"));
    popup->setStyleSheet(QStringLiteral("QFrame#dropdownPopup { background: %1; border: 1px solid "
                                        "%2; border-radius: 8px; }")
                             .arg(colors.surface.name(), colors.divider.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* list = new QListWidget(popup);
    list->setFrameShape(QFrame::NoFrame);
    for (const QString& choice : std::as_const(_choices)) {
        auto* item = new QListWidgetItem(choice, list);
        // Absolute: in the right-to-left list a plain right alignment is drawn at the left.
        item->setTextAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        if (choice == _value) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setForeground(colors.primary);
            list->setCurrentItem(item);
        }
    }
    // The text is copied before the popup closes, since closing schedules the popup and its items
    // for deletion. Closing comes before choose(), so listeners run with the list already gone.
    connect(list, &QListWidget::itemClicked, this, [this, popup](QListWidgetItem* item) {
        const QString choice = item->text();
        popup->close();
        choose(choice);
    });
    layout->addWidget(list);
    // The popup grows with the rows up to 320, and the list scrolls beyond that. With rows 30
    // high, 5 choices give 30 * 5 + 12 = 162, while 20 would give 612 and are held at 320.
    const int rowHeight = std::max(28, list->sizeHintForRow(0));
    const int height = std::min(320, rowHeight * int(_choices.size()) + 12);
    popup->resize(_box->width(), height);
    QPoint at = _box->mapToGlobal(QPoint(0, _box->height() + 2));
    if (const QScreen* screen = _box->screen()) {
        const QRect area = screen->availableGeometry();
        // When the popup would pass the bottom of the usable screen area, it opens above the box
        // instead, with the same gap of 2.
        if (at.y() + height > area.bottom()) {
            at.setY(_box->mapToGlobal(QPoint(0, 0)).y() - height - 2);
        }
    }
    popup->move(at);
    popup->show();
    // Done after show(), when the list has its final size, so the current choice can be centred. A
    // value that is no choice leaves no current item, and the list stays at the top.
    if (QListWidgetItem* current = list->currentItem()) {
        list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    }
}
