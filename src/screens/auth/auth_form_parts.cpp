#include "screens/auth/auth_form_parts.h"
#include "theme/app_fonts.h"

#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace authform {

QLabel* centredLabel(const QString& text, QWidget* parent, qreal scale, bool bold,
                     const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font = AppFonts::scaled(font, scale);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QWidget* buildCard(QWidget* parent, const QString& objectName, int maxWidth) {
    auto* card = new QWidget(parent);
    card->setObjectName(objectName);
    card->setMaximumWidth(maxWidth);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: 24px; }")
            .arg(objectName, AppTheme::current().colors.surface.name(QColor::HexArgb)));
    return card;
}

QPushButton* buildPrimaryButton(const QString& text, QWidget* parent, BusyIndicator** busy) {
    const ThemeColors& colors = AppTheme::current().colors;
    auto* button = new QPushButton(text, parent);
    button->setIcon(
        materialIcon(QStringLiteral("arrow_back"), IconStyle::round, 20, colors.onPrimary));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; "
                       "font-weight: bold; } QPushButton:disabled { background: %3; }")
            .arg(colors.primary.name(), colors.onPrimary.name(),
                 colors.primary.lighter(130).name()));
    auto* layout = new QHBoxLayout(button);
    *busy = new BusyIndicator(22, button);
    (*busy)->setColor(colors.onPrimary);
    (*busy)->hide();
    layout->addWidget(*busy, 0, Qt::AlignCenter);
    return button;
}

void keepDigitsOnly(QLineEdit* field) {
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString clean = digitsOnly(text);
        if (clean != text) {
            const int cursor =
                static_cast<int>(digitsOnly(text.left(field->cursorPosition())).size());
            field->setText(clean);
            field->setCursorPosition(cursor);
        }
    });
}

}  // namespace authform
