/*
 * Downloads pictures over one network manager with a disk cache and hands the bytes and the
 * decoded image to the callers. A request is turned into a text key; the first caller under a key
 * starts the download, later ones join its waiting list, and the finished handler empties that
 * list and calls them back. A store reset aborts what is running, empties the disk cache and tells
 * listeners through a signal.
 */
#include "services/image_fetcher.h"

#include "bus/store_reset.h"
#include "services/pending_replies.h"
#include "util/application_end.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString& cacheFolder() {
    static QString folder;
    return folder;
}

// Requests that differ in anything but the guard and the callback are separate downloads. The
// parts are put in one pass: an address may hold "%2" itself.
QString keyOf(const ImageRequest& request) {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(request.url, QString::number(request.coverSide),
             request.useDiskCache ? QStringLiteral("1") : QStringLiteral("0"),
             QString::number(request.timeoutMs));
}

// Takes its own copy of the bytes because QBuffer needs a writable array. The scaled size keeps
// the proportions and covers the square: 400x200 with a side of 100 is read as 200x100. When the
// header gives no size the picture is read at full size, and unreadable data yields a null image.
QImage decode(QByteArray bytes, int coverSide) {
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (coverSide > 0 && size.isValid()) {
        reader.setScaledSize(size.scaled(coverSide, coverSide, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

}  // namespace

// The constructor reads the folder once, so a call after the fetcher is made does not move its
// cache.
void ImageFetcher::setCacheDirectory(const QString& folder) {
    cacheFolder() = folder;
}

// A status that did arrive decides alone: a 500 whose text mentions 404 is not "not found".
bool FetchedImage::notFound() const {
    return !ok &&
           (status == 404 || status == 410 || (status == 0 && errorNamesNotFound(errorText)));
}

bool FetchedImage::errorNamesNotFound(const QString& errorText) {
    // 404 or 410 standing alone: not inside a longer number, a port (":404") or a path
    // ("/404.jpg").
    static const QRegularExpression alone(QStringLiteral("(?<![\\w:/.])(?:404|410)(?![\\w.])"));
    return alone.match(errorText).hasMatch();
}

ImageFetcher& ImageFetcher::instance() {
    static QPointer<ImageFetcher> fetcher;
    if (!fetcher) {
        fetcher = new ImageFetcher;
        applicationend::deleteAtEnd(fetcher);
    }
    return *fetcher;
}

namespace {
// The pictures a signed-out store's screens saw go with it, at every sign-out.
[[maybe_unused]] const bool kPicturesFollowReset = [] {
    // If no fetcher exists yet, the slot makes one, so pictures an earlier run left in the folder
    // are cleared too.
    QObject::connect(&StoreReset::instance(), &StoreReset::forgotten,
                     [] { ImageFetcher::instance().clearDiskCache(); });
    return true;
}();
}  // namespace

ImageFetcher::ImageFetcher() : _network(new QNetworkAccessManager(this)) {
    QString folder = cacheFolder();
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                 QStringLiteral("/images");
    }
    auto* disk = new QNetworkDiskCache(this);
    disk->setCacheDirectory(folder);
    disk->setMaximumCacheSize(200LL * 1024 * 1024);
    // The manager takes ownership of the cache here.
    _network->setCache(disk);
}

ImageFetcher::~ImageFetcher() {
    // Downloads still under way end here, unanswered: their callers are going with the program.
    pendingreplies::dropAll(_network);
}

void ImageFetcher::clearDiskCache() {
    // Pictures still downloading go first (their callers see a failure): finishing after the
    // clear, they would land in the cache just emptied.
    for (QNetworkReply* reply : _network->findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) {
            reply->abort();
        }
    }
    if (QAbstractNetworkCache* cache = _network->cache()) {
        cache->clear();
    }
    // Emitted last, so a listener that asks again cannot be served from the old disk cache.
    emit cleared();
}

void ImageFetcher::fetch(const ImageRequest& request, QObject* guard,
                         std::function<void(const FetchedImage&)> done) {
    const QUrl address(request.url);
    // A relative address such as "logo.png" is a valid QUrl, so the scheme is tested as well.
    if (!address.isValid() || address.scheme().isEmpty()) {
        FetchedImage refused;
        refused.errorText = QStringLiteral("invalid address");
        done(refused);
        return;
    }
    const QString key = keyOf(request);
    auto& waiting = _waiting[key];
    // The flag is kept apart because a null QPointer alone cannot tell "no guard given" from
    // "guard destroyed".
    waiting.append({QPointer<QObject>(guard), guard != nullptr, std::move(done)});
    if (waiting.size() > 1) {
        return;  // one download serves every caller
    }
    QNetworkRequest asked(address);
    asked.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute,
        request.useDiskCache ? QNetworkRequest::PreferCache : QNetworkRequest::AlwaysNetwork);
    asked.setAttribute(QNetworkRequest::CacheSaveControlAttribute, request.useDiskCache);
    asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.timeoutMs > 0) {
        asked.setTransferTimeout(request.timeoutMs);
    }
    QNetworkReply* reply = _network->get(asked);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, key, coverSide = request.coverSide] {
                reply->deleteLater();
                FetchedImage fetched;
                fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // Describes the transfer only: a body that is no picture still gives ok, with a
                // null image.
                fetched.ok = reply->error() == QNetworkReply::NoError;
                if (fetched.ok) {
                    fetched.bytes = reply->readAll();
                    fetched.image = decode(fetched.bytes, coverSide);
                } else {
                    fetched.errorText = reply->errorString();
                }
                // Taken out before the callbacks run, so one that fetches the same picture starts
                // a new download instead of joining this finished one.
                const QList<Waiter> callers = _waiting.take(key);
                for (const Waiter& caller : callers) {
                    // Tested just before each call, since an earlier callback may have destroyed
                    // this guard.
                    if (!caller.guarded || caller.guard) {
                        caller.done(fetched);
                    }
                }
            });
}
