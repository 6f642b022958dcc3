/*
 * Loads pictures by address, keeps the decoded ones in memory and draws them fitted into a
 * widget's box. A widget asks the shared cache while it is being built; the cache answers at once
 * from memory or later through ImageFetcher, and that answer moves the widget from Loading to
 * Loaded or Failed. Until then a Skeleton child covers the widget and does the drawing.
 */
#include "components/network_image_with_loader.h"

#include "services/image_fetcher.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

void drawFittedImage(QPainter& painter, const QRectF& target, const QImage& image, ImageFit fit) {
    // A null image has no width or height to divide by below.
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    if (fit == ImageFit::Fill) {
        painter.drawImage(target, image);
        return;
    }
    const QSizeF source = image.size();
    const qreal sx = target.width() / source.width();
    const qreal sy = target.height() / source.height();
    // The larger ratio covers the target, the smaller one stays inside it. A 400x200 image in a
    // 100x100 target has the ratios 0.25 and 0.5: Cover draws it 200x100, 50 over on the left and
    // on the right, so the caller must have set a clip; Contain draws it 100x50 with 25 free above
    // and below.
    const qreal scale = fit == ImageFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn = source * scale;
    const QRectF place(target.center().x() - drawn.width() / 2,
                       target.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
    painter.drawImage(place, image);
}

void NetworkImageCache::setCacheDirectory(const QString& folder) {
    ImageFetcher::setCacheDirectory(folder);
}

NetworkImageCache& NetworkImageCache::instance() {
    // Never deleted, so the fetch callbacks that capture its address stay valid up to the end of
    // the program.
    static NetworkImageCache* cache = new NetworkImageCache;
    return *cache;
}

NetworkImageCache::NetworkImageCache() : _memory(100LL * 1024 * 1024) {
    // A sign-out empties the disk cache; the pictures the last account saw leave memory as well.
    connect(&ImageFetcher::instance(), &ImageFetcher::cleared, this, [this] { _memory.clear(); });
}

QNetworkAccessManager* NetworkImageCache::network() const {
    return ImageFetcher::instance().network();
}

void NetworkImageCache::setMemoryBudget(qint64 bytes) {
    _memory.setMaxCost(bytes);
}

void NetworkImageCache::load(const QString& url, QObject* guard,
                             std::function<void(const QImage&)> done) {
    // The lookup also marks the entry as the most recently used, which puts it last in line for
    // eviction.
    if (const QImage* found = _memory.object(url)) {
        done(*found);
        return;
    }
    // The picture is kept also when the view that asked is gone by the time it arrives.
    ImageFetcher::instance().fetch(
        {url}, nullptr,
        [this, url, guard = QPointer<QObject>(guard), done](const FetchedImage& fetched) {
            // Several callers may wait for one address: the first answer stores the picture and
            // the later ones find it there. A failure is not stored, so the next load asks the
            // fetcher again.
            if (!fetched.image.isNull() && !_memory.contains(url)) {
                // An image above the whole budget is not kept (QCache drops it).
                _memory.insert(url, new QImage(fetched.image),
                               std::max<qint64>(1, fetched.image.sizeInBytes()));
            }
            if (guard) {
                done(fetched.image);
            }
        });
}

Skeleton::Skeleton(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the widget below while the picture loads.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Skeleton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = AppTheme::current().colors.bodyLarge;
    faint.setAlpha(AppTheme::isDark() ? 28 : 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawRoundedRect(rect(), 8, 8);
}

NetworkImageWithLoader::NetworkImageWithLoader(ImageFit fit, const QString& url, QWidget* parent)
    : QWidget(parent), _fit(fit), _url(url), _skeleton(new Skeleton(this)) {
    _skeleton->setGeometry(rect());
    QPointer<NetworkImageWithLoader> self(this);
    // A picture already in memory arrives inside this call, and stateChanged is then emitted
    // before anyone can connect to it; the creator has to read state() after construction.
    NetworkImageCache::instance().load(url, this, [self](const QImage& image) {
        if (self) {
            self->_setImage(image);
        }
    });
}

void NetworkImageWithLoader::setCornerRadius(qreal radius) {
    _radius = radius;
    update();
}

void NetworkImageWithLoader::_setImage(const QImage& image) {
    _image = image;
    _state = image.isNull() ? State::Failed : State::Loaded;
    _skeleton->hide();
    update();
    emit stateChanged();
}

void NetworkImageWithLoader::resizeEvent(QResizeEvent*) {
    // No layout holds the skeleton, so it has to follow the size here.
    _skeleton->setGeometry(rect());
}

void NetworkImageWithLoader::paintEvent(QPaintEvent*) {
    if (_state == State::Loading) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_state == State::Failed) {
        // Leaves 8 pixels around the icon within a side of at most 40, but never goes below 12: a
        // 200x200 box gives 32, a 100x30 box 22, a 10x10 box 12.
        const int side = std::max(12, std::min({width(), height(), 40}) - 8);
        painter.drawPixmap(
            QRect(rect().center().x() - side / 2, rect().center().y() - side / 2, side, side),
            materialPixmap(QStringLiteral("broken_image"), IconStyle::Outlined, side,
                           AppTheme::current().colors.bodyMedium));
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), _radius, _radius);
    // Rounds the corners and also cuts off what Cover draws beyond the box.
    painter.setClipPath(clip);
    drawFittedImage(painter, QRectF(rect()), _image, _fit);
}
