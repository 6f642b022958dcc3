#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The three forms of the Material icons: outlined (idle entries), round (selected entries) and
// the classic filled form.
enum class IconStyle { Outlined, Round, Filled };

// The font family of an icon form; the bundled fonts are loaded on first use.
QString materialIconFamily(IconStyle style);

// An icon drawn from its Material name ("dashboard", "inventory_2", ...) at the given pixel size
// in the given colour. An invalid colour takes the icon colour of the look in force.
QPixmap materialPixmap(const QString& name, IconStyle style = IconStyle::Outlined, int size = 24,
                       const QColor& colour = QColor());
QIcon materialIcon(const QString& name, IconStyle style = IconStyle::Outlined, int size = 24,
                   const QColor& colour = QColor());
