#include "server/http_routes.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "services/image_fetcher.h"
#include "services/map_tile_source.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>

// The process-wide network managers (pictures, form posts, map tiles) end with the application,
// while Qt can still wind their threads down: requests under way when the double stopped, and
// more sent after it had gone, are still pending as the program ends. A manager left to the
// process's exit kept its thread handling the closed connections while the application object
// went, and that thread crashed inside the application's event delivery. The test is its own
// program: the process's end is what it checks.
class NetworkManagersEndTest : public QObject {
    Q_OBJECT

private slots:
    void requestsUnderWayWhenTheDoubleStops() {
        auto server = std::make_unique<TestServer>();
        QVERIFY(server->start(0));
        const QString base = server->baseAddress();
        testserver::HttpState& http = testserver::HttpState::of(*server);
        http.setTilesFolder(tilesFolder());
        for (int i = 0; i < kEach; ++i) {
            http.media.insert(QStringLiteral("media/p%1.png").arg(i), pictureBytes());
        }
        qputenv("SOLVANTA_TILE_URL", (base + QStringLiteral("tiles/{z}/{x}/{y}.png")).toUtf8());
        ImageFetcher::setCacheDirectory(testenv::freshDir(QStringLiteral("network-end-pictures")));
        HttpClient::instance().setBaseAddress([base] { return base; });

        sendAll(base, 0);
        // Some answers are in, the rest are under way as the double stops.
        QTRY_VERIFY(_answered > 0);
        server.reset();
        // And more after it has gone: their connections are refused or never settle.
        sendAll(base, kEach);
        QTest::qWait(5);
    }

private:
    static constexpr int kEach = 12;

    void sendAll(const QString& base, int first) {
        for (int i = first; i < first + kEach; ++i) {
            ImageRequest picture;
            picture.url = base + QStringLiteral("media/p%1.png").arg(i % kEach);
            picture.coverSide = 16;
            picture.useDiskCache = i % 2 == 0;
            ImageFetcher::instance().fetch(picture, this,
                                           [this](const FetchedImage&) { ++_answered; });
            HttpClient::instance().postForm(QStringLiteral("apis/login"),
                                            {{QStringLiteral("phone"), QString::number(i)}}, this,
                                            [this](const HttpAnswer&) { ++_answered; });
            MapTileSource::shared().request(TileKey{3, i % 8, i / 8});
        }
    }

    static QByteArray pictureBytes() {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static QString tilesFolder() {
        const QString folder = testenv::freshDir(QStringLiteral("network-end-tiles"));
        for (int x = 0; x < 8; ++x) {
            QDir().mkpath(QStringLiteral("%1/3/%2").arg(folder).arg(x));
            for (int y = 0; y < 4; ++y) {
                QFile tile(QStringLiteral("%1/3/%2/%3.png").arg(folder).arg(x).arg(y));
                if (tile.open(QIODevice::WriteOnly)) {
                    tile.write(pictureBytes());
                }
            }
        }
        return folder;
    }

    int _answered = 0;
};

namespace {

// Qt's threads still running in this process, by name (Qt names each after its object, "QThread"
// or what it does). Threads of anything else (a sanitizer's, say) are not counted.
QStringList qtThreadsLeft() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (task == self || !comm.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(QLatin1Char('Q')) || name.startsWith(QLatin1String("Thread"))) {
            names.append(name);
        }
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    int failed = 0;
    {
        QCoreApplication app(argc, argv);
        NetworkManagersEndTest test;
        QTEST_SET_MAIN_SOURCE_PATH
        failed = QTest::qExec(&test, argc, argv);
    }
    // A thread Qt has waited for may still be on its way out of the system for a moment.
    QStringList left = qtThreadsLeft();
    for (int tries = 0; !left.isEmpty() && tries < 200; ++tries) {
        QThread::msleep(10);
        left = qtThreadsLeft();
    }
    if (!left.isEmpty()) {
        std::fprintf(stderr, "FAIL: Qt threads still running after the application has gone: %s\n",
                     qPrintable(left.join(QStringLiteral(", "))));
        return 1;
    }
    return failed;
}

#include "network_managers_end_test.moc"
