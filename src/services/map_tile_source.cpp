/*
 * Serves map tiles from memory, then disk, then the network. request() puts a tile file into
 * memory at once and starts a download only when the file is absent, unreadable or old; the reply
 * handler writes the file and stores the image. tileReady tells listeners to look again with
 * cached() and failed(). The pending set and the failure times keep repeated requests from
 * starting a second download.
 */
#include "services/map_tile_source.h"

#include "platform/clock.h"
#include "services/pending_replies.h"
#include "util/application_end.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A failed tile is not asked for again for this long.
constexpr int kRetryAfterSeconds = 30;
// A tile file older than this is drawn but also fetched again.
constexpr int kRefreshAfterDays = 14;
// Decoded tiles kept in memory, weighed in kilobytes (a 256 x 256 tile is 256 KB).
constexpr int kMemoryBudgetKb = 96 * 1024;

QString templateFromEnvironment() {
    const QString set = qEnvironmentVariable("SOLVANTA_TILE_URL").trimmed();
    return set.isEmpty() ? MapTileSource::defaultUrlTemplate() : set;
}

QString defaultDiskFolder(const QString& urlTemplate) {
    // One folder per template: tiles of another server never stand in for these.
    const QByteArray hash =
        QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    // The folder depends on the template's exact text and on the 12 digits kept; changing either
    // starts an empty disk cache.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/map_tiles/") + QString::fromLatin1(hash);
}

}  // namespace

size_t qHash(const TileKey& key, size_t seed) {
    // Covers the same three fields as operator==, so equal keys get equal hashes.
    return qHashMulti(seed, key.z, key.x, key.y);
}

QString MapTileSource::defaultUrlTemplate() {
    return QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
}

QByteArray MapTileSource::userAgent() {
    return QByteArrayLiteral("Solvanta/1.0 (store management desktop program)");
}

MapTileSource::MapTileSource(QObject* parent)
    : MapTileSource(templateFromEnvironment(), QString(), parent) {}

MapTileSource::MapTileSource(const QString& urlTemplate, const QString& diskFolder, QObject* parent)
    : QObject(parent),
      _template(urlTemplate),
      _diskFolder(diskFolder.isEmpty() ? defaultDiskFolder(urlTemplate) : diskFolder),
      _network(new QNetworkAccessManager(this)),
      _memory(kMemoryBudgetKb) {}

MapTileSource::~MapTileSource() {
    // Tiles still downloading end here, unanswered.
    pendingreplies::dropAll(_network);
}

MapTileSource& MapTileSource::shared() {
    // The QPointer turns null once the source is deleted, so a later call makes a new one instead
    // of using a dangling pointer.
    static QPointer<MapTileSource> source;
    if (!source) {
        source = new MapTileSource;
        applicationend::deleteAtEnd(source);
    }
    return *source;
}

QString MapTileSource::urlFor(const TileKey& key) const {
    static const char* const subdomains[] = {"a", "b", "c", "d"};
    QString url = _template;
    url.replace(QLatin1String("{z}"), QString::number(key.z));
    url.replace(QLatin1String("{x}"), QString::number(key.x));
    url.replace(QLatin1String("{y}"), QString::number(key.y));
    // For x = 5 and y = 2 the sum is 7, and 7 % 4 = 3 picks "d". The unsigned sum keeps the index
    // from going negative.
    url.replace(QLatin1String("{s}"),
                QLatin1String(subdomains[(unsigned(key.x) + unsigned(key.y)) % 4]));
    return url;
}

QString MapTileSource::diskPath(const TileKey& key) const {
    return QStringLiteral("%1/%2/%3/%4.tile").arg(_diskFolder).arg(key.z).arg(key.x).arg(key.y);
}

const QImage* MapTileSource::cached(const TileKey& key) {
    // The cache owns the image and a later insert can delete it, so the pointer must not be kept.
    return _memory.object(key);
}

bool MapTileSource::failed(const TileKey& key) const {
    const auto it = _failedAt.constFind(key);
    // A tile that failed 29 seconds ago still counts, one that failed 30 seconds ago does not. The
    // old entry stays until a new failure overwrites it or store() removes it.
    return it != _failedAt.constEnd() &&
           it->secsTo(Clock::system().now().toUTC()) < kRetryAfterSeconds;
}

void MapTileSource::store(const TileKey& key, const QImage& image) {
    // The cost is in kilobytes, as the budget is: at 4 bytes a pixel a 256 x 256 tile costs 256,
    // so 98304 holds 384 of them. A tiny image still costs 1.
    _memory.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    // Cleared before the signal, so a listener asking failed() gets false.
    _failedAt.remove(key);
    emit tileReady(key);
}

void MapTileSource::request(const TileKey& key) {
    // A tile in memory returns here whatever the age of its file; the age is looked at only when
    // the tile is read from disk.
    if (_memory.contains(key) || _pending.contains(key) || failed(key)) {
        return;
    }
    // A zoom level has 2^z tiles on each side: at z = 3, x and y run from 0 to 7. The clamp keeps
    // the shift within an int.
    const int side = 1 << std::clamp(key.z, 0, 30);
    if (key.z < 0 || key.x < 0 || key.y < 0 || key.x >= side || key.y >= side) {
        return;
    }
    const QString path = diskPath(key);
    const QFileInfo file(path);
    bool fresh = false;
    if (file.exists()) {
        QImage image(path);
        if (!image.isNull()) {
            // An old tile is shown now and the download below replaces it; an unreadable file
            // leaves fresh false and is downloaded again too.
            store(key, image);
            fresh = file.lastModified().daysTo(Clock::system().now()) < kRefreshAfterDays;
        }
    }
    if (fresh) {
        return;
    }
    QNetworkRequest request{QUrl(urlFor(key))};
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // A stalled transfer is aborted after 20 seconds and still reaches the handler, which frees
    // the key.
    request.setTransferTimeout(20000);
    _pending.insert(key);
    ++_networkRequests;
    QNetworkReply* reply = _network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, path] {
        reply->deleteLater();
        // Removed whatever the outcome, since a key left here would block later requests for the
        // tile.
        _pending.remove(key);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->readAll();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && status == 200) {
            image.loadFromData(bytes);
        }
        if (image.isNull()) {
            // Drawn as a plain square; the next look after a while tries again.
            if (!_memory.contains(key)) {
                // Only for a tile not in memory: when a refresh fails, the old picture stays in
                // use and no failure is noted.
                _failedAt.insert(key, Clock::system().now().toUTC());
                emit tileReady(key);
            }
            return;
        }
        // QSaveFile does not create the zoom and column folders itself. If the file cannot be
        // written, the tile is still stored in memory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(bytes);
            out.commit();
        }
        store(key, image);
    });
}
