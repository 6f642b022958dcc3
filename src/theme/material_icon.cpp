/*
 * Turns an icon's name into a coloured pixmap by drawing that name as text in an icon font.
 * materialIcon wraps the result of materialPixmap, which asks materialIconFamily for the font only
 * when the cache has no match. The cache is shared by all callers and has no lock, so calls belong
 * on the GUI thread, as QPixmap work does.
 */
#include "theme/material_icon.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

QString materialIconFamily(IconStyle style) {
    AppFonts::load();
    switch (style) {
        case IconStyle::Outlined:
            return QStringLiteral("Material Icons Outlined");
        case IconStyle::Round:
            return QStringLiteral("Material Icons Round");
        case IconStyle::Filled:
            AppFonts::loadFilledIcons();
            break;
    }
    return QStringLiteral("Material Icons");
}

QPixmap materialPixmap(const QString& name, IconStyle style, int size, const QColor& colour) {
    const QColor ink = colour.isValid() ? colour : AppTheme::current().colors.icon;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Icons are drawn often (navigation, rows); keep each drawn form for the run.
    static QHash<QString, QPixmap> drawn;
    // The key holds the resolved colour, not the argument, so a default-coloured icon gets a new
    // entry when the look changes its icon colour.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(name)
                            .arg(int(style))
                            .arg(size)
                            .arg(ink.rgba())
                            .arg(ratio);
    if (auto found = drawn.constFind(key); found != drawn.constEnd()) {
        return *found;
    }
    // At ratio 1.5 a size of 24 gives 36 by 36 device pixels, while the drawing below still counts
    // in 24 units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(materialIconFamily(style));
    font.setPixelSize(size);
    // Ligatures turn the icon name into its glyph; kerning would break them apart.
    font.setKerning(false);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

QIcon materialIcon(const QString& name, IconStyle style, int size, const QColor& colour) {
    QIcon icon;
    icon.addPixmap(materialPixmap(name, style, size, colour));
    return icon;
}
