#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

// One map tile: zoom, column, row.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileKey& other) const = default;
};
size_t qHash(const TileKey& key, size_t seed = 0);

// Where the map's square pictures come from and where they are kept. The address template names
// "{z}", "{x}", "{y}" and optionally a sub-domain "{s}" (a, b, c, d, chosen per tile so a tile
// always comes from the same one). Tiles are kept decoded in memory (most recently used first)
// and as files on disk, so a tile once loaded draws at once and also without a network. A tile
// that cannot be had is remembered for a while and not asked for again meanwhile.
class MapTileSource : public QObject {
    Q_OBJECT
public:
    // The template used when SOLVANTA_TILE_URL is not set: a public street-map server.
    static QString defaultUrlTemplate();
    // The user agent sent with every tile request (tile servers ask for one naming the program).
    static QByteArray userAgent();

    // The template from SOLVANTA_TILE_URL, or the default.
    explicit MapTileSource(QObject* parent = nullptr);
    MapTileSource(const QString& urlTemplate, const QString& diskFolder, QObject* parent = nullptr);
    ~MapTileSource() override;

    // The source the maps share: made on first use, deleted as the application ends
    // (util/application_end.h).
    static MapTileSource& shared();

    QString urlTemplate() const { return _template; }
    // The highest zoom the server has tiles for; maps zoomed further enlarge these.
    int maxTileZoom() const { return _maxTileZoom; }
    void setMaxTileZoom(int zoom) { _maxTileZoom = zoom; }
    QString diskFolder() const { return _diskFolder; }

    // The tile's address for this template.
    QString urlFor(const TileKey& key) const;

    // The tile when it is in memory, else nullptr (never blocks).
    const QImage* cached(const TileKey& key);
    // Brings the tile into memory from disk or the network unless it is there, on its way, or
    // failed a moment ago; tileReady follows once it is in memory.
    void request(const TileKey& key);
    // Whether the tile failed recently (the map draws a plain square for it).
    bool failed(const TileKey& key) const;

    // Requests started over the network since the start (tests read it).
    int networkRequests() const { return _networkRequests; }

signals:
    void tileReady(const TileKey& key);

private:
    QString diskPath(const TileKey& key) const;
    void store(const TileKey& key, const QImage& image);

    QString _template;
    QString _diskFolder;
    int _maxTileZoom = 19;
    QNetworkAccessManager* _network = nullptr;
    QCache<TileKey, QImage> _memory;
    QSet<TileKey> _pending;
    QHash<TileKey, QDateTime> _failedAt;
    int _networkRequests = 0;
};
