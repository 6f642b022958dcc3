/*
 * Builds the border style from the current theme at each call, so a field needs a fresh string
 * after a theme change.
 */
#include "components/input_decoration_theme.h"

#include "theme/app_theme.h"

QString secodaryOutlineInputBorder(QWidget*) {
    QColor line = AppTheme::current().colors.bodyLarge;
    line.setAlpha(46);  // a faint shade of the text colour
    return QStringLiteral("border: 1px solid rgba(%1,%2,%3,%4); border-radius: 12px;")
        .arg(line.red())
        .arg(line.green())
        .arg(line.blue())
        .arg(line.alpha());
}
