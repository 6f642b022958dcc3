/*
 * Draws product pictures from a shared memory cache and fetches what it lacks. A paint asks the
 * cache first; on a miss it draws a loading mark and starts a fetch, whose answer fills the cache
 * and asks the view to repaint, and that second paint finds the picture or the failure. Nothing
 * here runs on a timer: a failed address is asked for again when a card is painted after its wait
 * is over.
 */
#include "screens/invoice/counter/product_picture.h"

#include <QPainter>
#include <QPainterPath>

#include "components/network_image_with_loader.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "db/product_store.h"
#include "services/image_fetcher.h"

ProductPictureCache& ProductPictureCache::instance() {
    // Never deleted, so the references that pending fetch callbacks hold stay valid to the end of
    // the program.
    static ProductPictureCache* cache = new ProductPictureCache;
    return *cache;
}

// 80 × 80 × 4 bytes each: a few thousand cards' pictures.
ProductPictureCache::ProductPictureCache() : _memory(64LL * 1024 * 1024) {
    // A sign-out empties the fetcher's disk cache: the next account must not see these either.
    connect(&ImageFetcher::instance(), &ImageFetcher::cleared, this, &ProductPictureCache::reset);
}

const QImage* ProductPictureCache::cached(const QString& url) const {
    // The cache owns the image and may evict it at a later insert, so draw from the pointer at
    // once and don't keep it.
    return _memory.object(url);
}

bool ProductPictureCache::failed(const QString& url) const {
    // These two sets hold until reset(), while a passing failure lapses: one at 10:00:00 still
    // counts at 10:00:29 and no longer at 10:00:30.
    if (_missing.contains(url) || _unfetchable.contains(url)) {
        return true;
    }
    const auto at = _failedAt.constFind(url);
    return at != _failedAt.cend() && at->secsTo(Clock::system().now()) < kRetryAfterSeconds;
}

void ProductPictureCache::reset() {
    _memory.clear();
    _failedAt.clear();
    _missing.clear();
    _unfetchable.clear();
    _forgotten.clear();
    ++_generation;
}

void ProductPictureCache::forgetMissing(DB& db, qint64 productId, const QString& url) {
    // The key pairs product and address, so two products sharing one missing picture are each
    // cleared once.
    if (!_missing.contains(url) || _forgotten.contains({productId, url})) {
        return;
    }
    _forgotten.insert({productId, url});
    // Only while the row still holds this address: a new picture stays.
    (void)ProductStore(db).clearImageById(productId, url);
}

void ProductPictureCache::load(const QString& url, QObject* guard,
                               std::function<void(const QImage&, PictureOutcome)> done) {
    // A hit, like the unusable address below, calls `done` before load() returns, so callers must
    // be ready for that.
    if (const QImage* found = _memory.object(url)) {
        done(*found, PictureOutcome::Loaded);
        return;
    }
    const QUrl address(url);
    if (!address.isValid() || address.scheme().isEmpty()) {
        // No address at all: never asked for, and kept (it is not the host's answer).
        _unfetchable.insert(url);
        done(QImage(), PictureOutcome::Failed);
        return;
    }
    // The fetcher serves every caller asking for the same address with one download, and drops
    // the answer of a caller whose guard is gone.
    ImageRequest request;
    request.url = url;
    request.coverSide = kSide;
    ImageFetcher::instance().fetch(
        request, guard,
        [this, url, generation = _generation, done = std::move(done)](const FetchedImage& fetched) {
            // reset() raised the counter while this fetch was under way: the answer may belong to
            // the previous account, so neither the cache nor `done` gets it.
            if (generation != _generation) {
                return;
            }
            PictureOutcome outcome = PictureOutcome::Failed;
            if (fetched.ok && !fetched.image.isNull()) {
                outcome = PictureOutcome::Loaded;
                // The cost is in bytes: 80 × 80 × 4 = 25,600 for a full card picture, so 64 MiB
                // holds about 2,600. QCache takes ownership of the new image.
                _memory.insert(url, new QImage(fetched.image),
                               std::max<qint64>(1, fetched.image.sizeInBytes()));
            } else if (fetched.notFound()) {
                outcome = PictureOutcome::NotFound;
            }
            if (outcome == PictureOutcome::NotFound) {
                _missing.insert(url);
            } else if (outcome == PictureOutcome::Failed) {
                _failedAt.insert(url, Clock::system().now());
            } else {
                _failedAt.remove(url);
            }
            done(fetched.image, outcome);
        });
}

QString productPictureFolder() {
    return constants::siteAPI() + QStringLiteral("media/main_product_images/");
}

bool gridPictureFetchable(const QString& image) {
    return !image.isEmpty() && image != productPictureFolder();
}

bool pickerPictureFetchable(const QString& image) {
    if (image.isEmpty()) {
        return false;
    }
    for (const QLatin1String ext :
         {QLatin1String(".jpg"), QLatin1String(".jpeg"), QLatin1String(".png"),
          QLatin1String(".gif"), QLatin1String(".webp")}) {
        // The test is on the end of the whole string, so both "a.JPG" and "a.jpg?v=2" are refused.
        if (image.endsWith(ext, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

void drawProductPicture(DB& db, QPainter& painter, const QRectF& target, qint64 productId,
                        const QString& image, bool fetchable, QWidget* view) {
    const ThemeColors& c = AppTheme::current().colors;
    ProductPictureCache& cache = ProductPictureCache::instance();
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(target, 10, 10);
    painter.setClipPath(clip);
    if (fetchable && cache.failed(image)) {
        // Another card, or an earlier showing of this one, met the missing picture.
        cache.forgetMissing(db, productId, image);
    }
    if (fetchable && !cache.failed(image)) {
        if (const QImage* picture = cache.cached(image)) {
            drawFittedImage(painter, target, *picture, ImageFit::Cover);
            painter.restore();
            return;
        }
        QColor grey = c.bodyLarge;
        grey.setAlpha(AppTheme::isDark() ? 28 : 18);
        painter.fillRect(target, grey);
        painter.setPen(QPen(c.primary, 2));
        const QRectF spinner(target.center() - QPointF(8, 8), QSizeF(16, 16));
        painter.drawArc(spinner, 90 * 16, 270 * 16);
        painter.restore();
        // The view may close first, hence the weak pointer; `db` is held by reference and must
        // outlive the fetch.
        QPointer<QWidget> guard = view;
        // The answer goes to the cache, which outlives the view: a missing picture is cleared
        // from the store also when the card was closed before the host answered.
        cache.load(image, &cache,
                   [&cache, &db, guard, productId, image](const QImage&, PictureOutcome outcome) {
                       if (outcome == PictureOutcome::NotFound) {
                           cache.forgetMissing(db, productId, image);
                       }
                       // An address without a scheme is answered inside load() itself. update()
                       // only schedules a paint, so asking for one from within this paint doesn't
                       // recurse.
                       if (guard) {
                           guard->update();
                       }
                   });
        return;
    }
    QColor faint = c.bodyLarge;
    faint.setAlpha(AppTheme::isDark() ? 20 : 12);
    painter.fillRect(target, faint);
    const int side = int(std::min(target.width(), target.height()) * 0.5);
    const QPixmap placeholder = materialPixmap(QStringLiteral("image"), IconStyle::Outlined,
                                               std::max(side, 8), c.mutedIcon);
    // The pixmap's size is in device pixels: 80 wide at ratio 2 is 40 on screen, so it starts 20
    // left of the centre.
    painter.drawPixmap(
        QPointF(target.center().x() - placeholder.width() / 2.0 / placeholder.devicePixelRatio(),
                target.center().y() - placeholder.height() / 2.0 / placeholder.devicePixelRatio()),
        placeholder);
    painter.restore();
}
