/*
 * Builds a menu row by handing a painted icon and a title label to the shared divider tile. The
 * icon widget draws a tinted rounded square, the glyph and, when marked, a dot. It reads the theme
 * colours at each paint, so a repaint is enough to bring it to the current look.
 */
#include "screens/components/profile_menu_item_list_tile.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QLabel>
#include <QPainter>

namespace {

// The entry's icon, 30 px, with the red dot over its top corner.
class MarkedIcon : public QWidget {
public:
    MarkedIcon(const QString& icon, bool marker, QWidget* parent)
        : QWidget(parent), _icon(icon), _marker(marker) {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = c.primary;
        // Alpha runs to 255: 46 is about 18 % and 26 about 10 %, so the dark look gets the
        // stronger tint.
        tint.setAlpha(c.dark ? 46 : 26);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(0, 2, 32, 32), 9, 9);
        p.drawPixmap(QRect(5, 7, 22, 22), materialPixmap(_icon, IconStyle::Round, 22, c.primary));
        // The square covers 0 to 32 across and 2 to 34 down, which leaves the dot room to stand
        // out. Left to right, x is 34 - 11 = 23 and the dot ends at 34, 2 px past the square.
        if (_marker) {
            // Over the top corner on the reading end (the left in a right-to-left page).
            const qreal x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 11;
            p.setPen(QPen(c.surface, 1.5));
            p.setBrush(c.danger);
            p.drawEllipse(QRectF(x, 0, 11, 11));
        }
    }

private:
    QString _icon;
    bool _marker;
};

QLabel* titleLabel(const QString& title) {
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("menuTitle"));
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    return label;
}

}  // namespace

ProfileMenuListTile::ProfileMenuListTile(const QString& title, const QString& icon, bool redMarker,
                                         std::function<void()> onTap, bool showDivider,
                                         QWidget* parent)
    : DividerListTile(new MarkedIcon(icon, redMarker, nullptr), titleLabel(title), std::move(onTap),
                      showDivider, parent),
      _title(title),
      _redMarker(redMarker) {
    setAccessibleName(title);
}
