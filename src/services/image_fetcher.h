#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// What one picture request asks for.
struct ImageRequest {
    QString url;
    // Decoded to cover a square of this side, which costs far less memory than the full picture
    // for a card; 0 decodes at full size.
    int coverSide = 0;
    // Whether the disk cache may answer and keep the answer (a store's logo is always asked anew).
    bool useDiskCache = true;
    // A time limit of the request's own in milliseconds; 0 leaves the manager's.
    int timeoutMs = 0;
};

// How a picture request ended. One rule for every caller: a picture address is forgotten only on
// the host's own "no such picture" (notFound()); any other failure is tried again later.
struct FetchedImage {
    bool ok = false;    // the host answered without a network or HTTP error
    int status = 0;     // the HTTP status, 0 when none came
    QString errorText;  // the network error's text when not ok
    QByteArray bytes;   // the body when ok
    QImage image;       // the body decoded (null when not ok or not a picture)

    // The host said it has no such picture: a 404 or a 410, or, where no status came, an error
    // text that names one of them itself. The text also holds the address, whose port or path may
    // hold those digits ("127.0.0.1:40471"): they are not the host's answer.
    bool notFound() const;
    static bool errorNamesNotFound(const QString& errorText);
};

// The one fetcher of pictures from the network: one manager with a disk cache, one download for
// every caller asking the same thing at once. It keeps no decoded pictures; each caller keeps its
// own memory cache and makes its own pixmaps.
class ImageFetcher : public QObject {
    Q_OBJECT
public:
    // Made on first use; deleted as the application ends (util/application_end.h).
    static ImageFetcher& instance();
    ~ImageFetcher() override;

    // The disk cache's folder (tests point it elsewhere before first use).
    static void setCacheDirectory(const QString& folder);
    QNetworkAccessManager* network() const { return _network; }
    // Empties the disk cache: at a sign-out, so the next account finds none of these pictures.
    // Downloads under way on the manager (the counter's own requests too) are aborted first, so
    // none lands after the clear. The callers' memory caches follow through cleared().
    void clearDiskCache();

    // `done` runs on the UI thread unless a `guard` given is gone by then. An address that is not
    // a valid URL with a scheme is answered at once, before this returns, as not ok.
    void fetch(const ImageRequest& request, QObject* guard,
               std::function<void(const FetchedImage&)> done);

signals:
    // The disk cache was emptied: every memory cache of pictures the callers keep empties too,
    // or the next account would still see the last one's pictures.
    void cleared();

private:
    struct Waiter {
        QPointer<QObject> guard;
        bool guarded = false;  // a guard was given: its loss drops the call
        std::function<void(const FetchedImage&)> done;
    };

    ImageFetcher();

    QNetworkAccessManager* _network;
    // The callers of each download under way, by what was asked.
    QHash<QString, QList<Waiter>> _waiting;
};
