/*
 * Paints a disc, then the clipped logo or a substitute icon, then the ring, and leaves the
 * caller's painter state as it was.
 */
#include "screens/components/program_logo.h"

#include "components/network_image_with_loader.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

void paintLogoCircle(QPainter& painter, const QRectF& circle, const QColor& fill, qreal ringWidth,
                     const QString& fallbackIcon, bool withLogo) {
    // Loaded at the first call and kept for the process; if that load fails, the image stays null
    // and later calls draw the icon too.
    static const QImage logo(QStringLiteral(":/assets/logo/logo.png"));
    const QColor accent = AppTheme::current().colors.primary;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    if (withLogo && logo.isNull()) {
        const int side = int(circle.width() * 0.52);
        QRect icon(0, 0, side, side);
        icon.moveCenter(circle.center().toPoint());
        painter.drawPixmap(icon, materialPixmap(fallbackIcon, IconStyle::Round, side, accent));
    } else if (withLogo) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        drawFittedImage(painter, circle, logo, ImageFit::Cover);
        // The ring lies outside the circle, so the clip has to go before it is drawn.
        painter.setClipping(false);
    }
    // A pen is centred on its path. For a circle of 100 and a ring of 4 the ellipse is 104 wide,
    // so the stroke covers diameters 100 to 108 and leaves the disc uncovered.
    painter.setPen(QPen(accent, ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(
        circle.adjusted(-ringWidth / 2, -ringWidth / 2, ringWidth / 2, ringWidth / 2));
    painter.restore();
}
