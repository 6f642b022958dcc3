#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QNetworkAccessManager;

// How an image fills its box.
enum class ImageFit { Cover, Contain, Fill };

// The decoded network images most recently used, kept in memory up to a budget (100 MiB); the
// downloads (one per address at a time, through the disk cache) are the image fetcher's.
class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    static NetworkImageCache& instance();

    // Calls `done` on the UI thread with the image, or a null image on failure. When the image
    // is in memory already, `done` runs before this returns. `guard` drops the call when gone.
    void load(const QString& url, QObject* guard, std::function<void(const QImage&)> done);

    // The disk cache's folder (tests point it elsewhere before first use).
    static void setCacheDirectory(const QString& folder);
    QNetworkAccessManager* network() const;

    // The memory budget of decoded images in bytes; the least recently used leave beyond it.
    void setMemoryBudget(qint64 bytes);
    qint64 memoryBytes() const { return _memory.totalCost(); }

private:
    NetworkImageCache();
    // Weighed in bytes: a product list scrolled through a large store must not keep every picture.
    QCache<QString, QImage> _memory;
};

// A faint rounded box that fills its space: the loading placeholder.
class Skeleton : public QWidget {
    Q_OBJECT
public:
    explicit Skeleton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An image from the network, clipped to rounded corners: a Skeleton while it loads, an error
// icon when it fails.
class NetworkImageWithLoader : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    NetworkImageWithLoader(ImageFit fit, const QString& url, QWidget* parent = nullptr);

    State state() const { return _state; }
    QString url() const { return _url; }
    void setCornerRadius(qreal radius);

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _setImage(const QImage& image);

    ImageFit _fit;
    QString _url;
    State _state = State::Loading;
    QImage _image;
    Skeleton* _skeleton;
    qreal _radius = 8;
};

// Draws `image` into `target` with the fit, clipped by the painter's current clip.
void drawFittedImage(class QPainter& painter, const QRectF& target, const QImage& image,
                     ImageFit fit);
