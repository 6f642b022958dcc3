/*
 * Lays the given widgets and an arrow out in a row, runs the callback on a left click and paints
 * the hover tint and divider behind them. Painting also recolours the arrow, so a new theme shows
 * at the row's next repaint.
 */
#include "components/divider_list_tile.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

DividerListTile::DividerListTile(QWidget* leading, QWidget* title, std::function<void()> onTap,
                                 bool showDivider, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _showDivider(showDivider), _arrow(new QLabel) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    // The extra bottom pixel holds the divider, so the content keeps 10 pixels clear above and
    // below.
    row->setContentsMargins(12, 10, 12, showDivider ? 11 : 10);
    row->setSpacing(12);
    if (leading) {
        row->addWidget(leading);
    }
    if (title) {
        row->addWidget(title, 1);
    } else {
        row->addStretch(1);
    }
    _arrow->setPixmap(materialPixmap(QStringLiteral("chevron_left"), IconStyle::Round, 22));
    row->addWidget(_arrow);
}

void DividerListTile::mouseReleaseEvent(QMouseEvent* event) {
    // The release arrives here even after a drag off the row, which then cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        _onTap) {
        _onTap();
    }
}

void DividerListTile::paintEvent(QPaintEvent*) {
    const ThemeColors& c = AppTheme::current().colors;
    QPainter painter(this);
    if (_hover) {
        QColor hover = c.primary;
        hover.setAlpha(16);
        painter.fillRect(rect(), hover);
    }
    if (_showDivider) {
        // Inset like the content: a row 300 wide gets a line from x = 12, 276 long.
        painter.fillRect(QRect(12, height() - 1, width() - 24, 1), c.divider);
    }
    // The arrow follows the look in force; set only on a change, as it repaints this row.
    if (_arrowColour != c.icon.rgba()) {
        _arrowColour = c.icon.rgba();
        _arrow->setPixmap(
            materialPixmap(QStringLiteral("chevron_left"), IconStyle::Round, 22, c.icon));
    }
}

void DividerListTile::enterEvent(QEnterEvent*) {
    _hover = true;
    update();
}

void DividerListTile::leaveEvent(QEvent*) {
    _hover = false;
    update();
}
