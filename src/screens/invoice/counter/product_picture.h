#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class DB;

// How fetching a product picture ended.
enum class PictureOutcome { Loaded, NotFound, Failed };

// The product pictures of the counter's grid and the catalogue picker, fetched through the one
// image fetcher (its disk cache) and kept decoded at card size. Unlike the plain
// image cache it tells a missing picture (FetchedImage::notFound) from any other failure: only a
// missing one may be forgotten by the store; any other is tried again later.
class ProductPictureCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kSide = 80;
    // A passing failure (no link, the host busy) is tried again after this long.
    static constexpr qint64 kRetryAfterSeconds = 30;

    static ProductPictureCache& instance();

    // The decoded picture when it is in memory, else nullptr.
    const QImage* cached(const QString& url) const;
    // The host reported this address missing, or a fetch of it failed in the last
    // kRetryAfterSeconds (the placeholder stays meanwhile; after that it is asked for again).
    bool failed(const QString& url) const;
    // Fetches and decodes; `done` runs on the UI thread unless `guard` is gone.
    void load(const QString& url, QObject* guard,
              std::function<void(const QImage&, PictureOutcome)> done);
    // Clears the address from the product's row when the host reported it missing; each
    // product once, so repainting its card writes nothing more.
    void forgetMissing(DB& db, qint64 productId, const QString& url);
    // Forgets failures, decoded pictures and the fetches under way, whose answers are then
    // dropped: at a sign-out (when the image fetcher's cache is cleared) and in tests.
    void reset();

private:
    ProductPictureCache();

    QCache<QString, QImage> _memory;
    // When a fetch of each address last failed for a passing reason.
    QHash<QString, QDateTime> _failedAt;
    QSet<QString> _missing;
    QSet<QString> _unfetchable;
    QSet<std::pair<qint64, QString>> _forgotten;
    // Raised by reset(): an answer to a fetch begun before it records nothing.
    quint64 _generation = 0;
};

// The image host's product-picture folder: the server address + "media/main_product_images/".
QString productPictureFolder();
// The grid fetches any stored address except the bare folder.
bool gridPictureFetchable(const QString& image);
// The picker fetches only addresses ending in a lower-case picture extension.
bool pickerPictureFetchable(const QString& image);

class QPainter;
class QWidget;

// Draws a product's picture into `target`: the decoded picture when it is in memory, else a
// loading mark while it is fetched (the view is repainted when it arrives), else the
// placeholder. A picture the host reports missing is cleared from the product's row.
void drawProductPicture(DB& db, QPainter& painter, const QRectF& target, qint64 productId,
                        const QString& image, bool fetchable, QWidget* view);
