#include "screens/checkout/order_ui.h"

#include "theme/app_fonts.h"
#include "theme/material_icon.h"

#include <QLabel>
#include <QToolButton>

namespace orderui {

QColor pale(const QColor& accent, bool dark) {
    QColor ground = accent;
    ground.setAlpha(dark ? 46 : 28);
    return ground;
}

QLabel* pill(const QString& text, const QColor& accent, QWidget* parent) {
    auto* pill = new QLabel(text, parent);
    pill->setAlignment(Qt::AlignCenter);
    QColor ground = accent;
    ground.setAlpha(30);
    pill->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 10px;"
                       " padding: 2px 10px; font-weight: bold; }")
            .arg(accent.name())
            .arg(ground.red())
            .arg(ground.green())
            .arg(ground.blue())
            .arg(ground.alpha()));
    return pill;
}

QLabel* label(const QString& text, double factor, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = AppFonts::scaled(label->font(), factor);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QToolButton* iconButton(const QString& icon, const QString& toolTip, const QColor& colour,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    button->setIcon(materialIcon(icon, IconStyle::Round, 22, colour));
    button->setIconSize(QSize(22, 22));
    return button;
}

QLabel* iconLabel(const QString& icon, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(materialPixmap(icon, IconStyle::Round, size, colour));
    label->setFixedSize(size, size);
    return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace orderui
