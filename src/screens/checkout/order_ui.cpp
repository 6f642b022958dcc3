/*
 * Builds the small widgets order screens share: pale grounds, pills, labels, icon buttons and a
 * button with a busy indicator. Each builder returns a new widget owned by the parent it is given,
 * so with a null parent the caller must take care of it. Text colour on labels goes through the
 * palette, which spares them a style sheet each.
 */
#include "screens/checkout/order_ui.h"

#include "screens/auth/busy_indicator.h"
#include "theme/app_fonts.h"
#include "theme/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QToolButton>

namespace orderui {

QColor pale(const QColor& accent, bool dark) {
    QColor ground = accent;
    // Alpha runs to 255, so the accent covers about 18% on dark and 11% on light.
    ground.setAlpha(dark ? 46 : 28);
    return ground;
}

namespace {
// A label on a rounded pale ground of its accent, painted (no style sheet: lists hold many).
class PillLabel : public QLabel {
public:
    PillLabel(const QString& text, const QColor& accent, QWidget* parent)
        : QLabel(text, parent), _accent(accent) {
        setAlignment(Qt::AlignCenter);
        setContentsMargins(10, 2, 10, 2);
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setTextColour(this, accent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QLabel opens its own on the same widget;
            // the ground is drawn first so that the text lies over it.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor ground = _accent;
            ground.setAlpha(30);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ground);
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor _accent;
};
}  // namespace

QLabel* pill(const QString& text, const QColor& accent, QWidget* parent) {
    return new PillLabel(text, accent, parent);
}

QLabel* label(const QString& text, double factor, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The factor applies to the font the label has under its parent, so the parent should be set
    // before scaling.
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

// Writes the indicator to `busy` without a check, so the pointer must be valid. The indicator is a
// child of the button and dies with it; it starts hidden, and showing it changes neither the
// button's text nor its enabled state here.
QPushButton* busyButton(const QString& text, const QColor& colour, BusyIndicator** busy,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedHeight(55);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                         " border-radius: 12px; font-weight: bold; }")
                              .arg(colour.name()));
    // name() above yields #rrggbb, so any alpha in the colour is dropped. The layout serves only
    // to centre the indicator over the button's text.
    auto* layout = new QHBoxLayout(button);
    *busy = new BusyIndicator(30, button);
    (*busy)->setColor(Qt::white);
    (*busy)->hide();
    layout->addWidget(*busy, 0, Qt::AlignCenter);
    return button;
}

// Changes a copy of the label's own palette, so the other roles stay as they were. A style sheet
// that sets a text colour for the label overrides this one.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace orderui
