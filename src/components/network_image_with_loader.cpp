#include "components/network_image_with_loader.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
QString& cacheFolder() {
    static QString folder;
    return folder;
}
}  // namespace

void drawFittedImage(QPainter& painter, const QRectF& target, const QImage& image, ImageFit fit) {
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
    const qreal scale = fit == ImageFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn = source * scale;
    const QRectF place(target.center().x() - drawn.width() / 2,
                       target.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
    painter.drawImage(place, image);
}

void NetworkImageCache::setCacheDirectory(const QString& folder) {
    cacheFolder() = folder;
}

NetworkImageCache& NetworkImageCache::instance() {
    static NetworkImageCache* cache = new NetworkImageCache;
    return *cache;
}

NetworkImageCache::NetworkImageCache()
    : _network(new QNetworkAccessManager(this)), _memory(100LL * 1024 * 1024) {
    QString folder = cacheFolder();
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                 QStringLiteral("/images");
    }
    auto* disk = new QNetworkDiskCache(this);
    disk->setCacheDirectory(folder);
    disk->setMaximumCacheSize(200LL * 1024 * 1024);
    _network->setCache(disk);
}

void NetworkImageCache::setMemoryBudget(qint64 bytes) {
    _memory.setMaxCost(bytes);
}

void NetworkImageCache::load(const QString& url, QObject* guard,
                             std::function<void(const QImage&)> done) {
    if (const QImage* found = _memory.object(url)) {
        done(*found);
        return;
    }
    const QUrl address(url);
    if (!address.isValid() || address.scheme().isEmpty()) {
        done(QImage());
        return;
    }
    auto& waiting = _waiting[url];
    waiting.append({QPointer<QObject>(guard), std::move(done)});
    if (waiting.size() > 1) {
        return;  // one download serves every waiting view
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = _network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        QImage image;
        if (reply->error() == QNetworkReply::NoError) {
            image.loadFromData(reply->readAll());
        }
        if (!image.isNull()) {
            // An image above the whole budget is not kept (QCache drops it).
            _memory.insert(url, new QImage(image), std::max<qint64>(1, image.sizeInBytes()));
        }
        const auto callers = _waiting.take(url);
        for (const auto& [guard, callback] : callers) {
            if (guard) {
                callback(image);
            }
        }
    });
}

Skeleton::Skeleton(QWidget* parent) : QWidget(parent) {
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
        const int side = std::max(12, std::min({width(), height(), 40}) - 8);
        painter.drawPixmap(
            QRect(rect().center().x() - side / 2, rect().center().y() - side / 2, side, side),
            materialPixmap(QStringLiteral("broken_image"), IconStyle::Outlined, side,
                           AppTheme::current().colors.bodyMedium));
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.setClipPath(clip);
    drawFittedImage(painter, QRectF(rect()), _image, _fit);
}
