/*
 * Shows the store's logo in a round frame with a camera badge and reports clicks through onClick.
 * showPicture() chooses the source and fills _image, at once for a local file or the built-in logo
 * and later through a callback for a server picture; paintEvent() draws whatever is there or a
 * glyph in its place. _url names the server picture now wanted and decides whether a late answer
 * still counts.
 */
#include "screens/profile_screen/store_logo_frame.h"

#include "components/network_image_with_loader.h"
#include "constants.h"
#include "screens/auth/busy_indicator.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LogoFrame::LogoFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logoFrame"));
    // Leaves 4 px around the circle on each side, matching the offset used in paintEvent().
    setFixedSize(kLogoSide + 8, kLogoSide + 8);
    setCursor(Qt::PointingHandCursor);
    _busy = new BusyIndicator(16, this);
    _busy->hide();
}

// A picked file wins over the server's path, and the built-in logo appears when both are empty.
void LogoFrame::showPicture(const QString& pickedFile, const QString& serverPath) {
    _image = QImage();
    _failed = false;
    _url.clear();
    if (!pickedFile.isEmpty()) {
        QImageReader reader(pickedFile);
        reader.setAutoTransform(true);
        // The size is read before decoding. The target is a square, so it also suits a photo that
        // is turned afterwards: 4000 by 3000 becomes kLogoSide * 2 high and four thirds of that
        // wide.
        const QSize size = reader.size();
        if (size.isValid() && size.width() > 0 && size.height() > 0) {
            // Only as large as the frame needs: a large photo decodes quickly this way.
            reader.setScaledSize(
                size.scaled(kLogoSide * 2, kLogoSide * 2, Qt::KeepAspectRatioByExpanding));
        }
        _image = reader.read();
        _failed = _image.isNull();
    } else if (serverPath.isEmpty()) {
        _image = QImage(QStringLiteral(":/assets/logo/logo.png"));
    } else {
        QString site = constants::siteAPI();
        if (site.endsWith(QLatin1Char('/'))) {
            site.chop(1);
        }
        _url = site + serverPath;
        const QString url = _url;
        NetworkImageCache::instance().load(url, this, [this, url](const QImage& image) {
            // The answer belongs to an earlier call if the wanted address has changed or been
            // cleared meanwhile; using it would overwrite the newer picture.
            if (url != _url) {
                return;
            }
            _image = image;
            _failed = image.isNull();
            update();
        });
    }
    update();
}

void LogoFrame::setBusy(bool busy) {
    _busy->setVisible(busy);
    // The repaint drops or restores the camera mark, which shares its place with the busy circle.
    update();
}

void LogoFrame::resizeEvent(QResizeEvent*) {
    // Half of the indicator's 16 px, which centres it on the badge.
    _busy->move(badgeRect().center().toPoint() - QPoint(8, 8));
}

void LogoFrame::paintEvent(QPaintEvent*) {
    const ThemeColors& colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(4, 4, kLogoSide, kLogoSide);
    painter.setPen(QPen(colors.primary, 2));
    painter.setBrush(colors.inputFill);
    painter.drawEllipse(circle);
    QPainterPath clip;
    // Two pixels inside the circle, so the picture does not cover the ring.
    clip.addEllipse(circle.adjusted(2, 2, -2, -2));
    painter.save();
    painter.setClipPath(clip);
    // A server picture that is still loading or has failed leaves _url set, so it gets the
    // storefront glyph and not the broken one.
    if (!_image.isNull()) {
        drawFittedImage(painter, circle, _image, ImageFit::Cover);
    } else {
        // A picked file that is no picture still stands in the frame, as a broken picture.
        const QString glyph = _failed && _url.isEmpty() ? QStringLiteral("broken_image")
                                                        : QStringLiteral("storefront");
        const QPixmap icon = materialPixmap(glyph, IconStyle::Round, 48, colors.primary);
        painter.drawPixmap(circle.center() - QPointF(24, 24), icon);
    }
    painter.restore();
    const QRectF badge = badgeRect();
    painter.setPen(QPen(colors.surface, 2));
    painter.setBrush(colors.primary);
    painter.drawEllipse(badge);
    if (!_busy->isVisible()) {
        const QPixmap camera =
            materialPixmap(QStringLiteral("photo_camera"), IconStyle::Round, 18, colors.onPrimary);
        painter.drawPixmap(badge.center() - QPointF(9, 9), camera);
    }
}

// Acts on release, so moving the pointer off the frame before letting go cancels the click.
void LogoFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick) {
        onClick();
    }
}

QRectF LogoFrame::badgeRect() const {
    // A 32 px badge starting 36 px from the far edges keeps 4 px free there.
    return QRectF(width() - 36, height() - 36, 32, 32);
}
