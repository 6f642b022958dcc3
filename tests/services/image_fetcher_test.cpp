#include "services/image_fetcher.h"

#include "server/http_routes.h"
#include "server/test_server.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <QImage>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

QByteArray pngOf(int width, int height, QColor colour = Qt::red) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return testpictures::encoded(picture, "png");
}

}  // namespace

// The fetcher against the server double's picture host: what each caller is told, one download
// shared by callers asking at once, and a caller gone before the answer left out.
class ImageFetcherTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestServer> _server;

    testserver::HttpState& http() { return testserver::HttpState::of(*_server); }

    // Waits for the answer of one request.
    FetchedImage fetchOnce(const ImageRequest& request) {
        std::optional<FetchedImage> answer;
        QObject guard;
        ImageFetcher::instance().fetch(request, &guard,
                                       [&](const FetchedImage& fetched) { answer = fetched; });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) {
            qWarning() << "no answer for" << request.url;
            return {};
        }
        return *answer;
    }

private slots:
    void initTestCase() {
        ImageFetcher::setCacheDirectory(testenv::freshDir(QStringLiteral("image_fetcher")));
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start());
        http().media.insert(QStringLiteral("media/wide.png"), pngOf(120, 60));
        http().media.insert(QStringLiteral("media/text.png"), QByteArray("<html>gone</html>"));
    }

    // The double stops while the application still runs, before the fetcher's manager ends.
    void cleanupTestCase() { _server.reset(); }

    void init() { http().mediaFailureStatus = 0; }

    void outcomes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("coverSide");
        QTest::addColumn<int>("failureStatus");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<QSize>("size");  // of the decoded image; invalid when none
        QTest::newRow("picture at full size")
            << "media/wide.png" << 0 << 0 << true << 200 << QSize(120, 60);
        QTest::newRow("picture covering a card")
            << "media/wide.png" << 80 << 0 << true << 200 << QSize(160, 80);
        QTest::newRow("not a picture") << "media/text.png" << 0 << 0 << true << 200 << QSize();
        QTest::newRow("missing") << "media/none.png" << 80 << 0 << false << 404 << QSize();
        QTest::newRow("host failing") << "media/wide.png" << 80 << 503 << false << 503 << QSize();
    }
    void outcomes() {
        QFETCH(QString, path);
        QFETCH(int, coverSide);
        QFETCH(int, failureStatus);
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(QSize, size);
        http().mediaFailureStatus = failureStatus;
        ImageRequest request{_server->baseAddress() + path, coverSide};
        request.useDiskCache = false;  // each row asks the host
        const FetchedImage fetched = fetchOnce(request);
        QCOMPARE(fetched.ok, ok);
        QCOMPARE(fetched.status, status);
        QCOMPARE(fetched.image.isNull(), !size.isValid());
        if (size.isValid()) {
            QCOMPARE(fetched.image.size(), size);
        }
        // The body is handed over only when the host served it; a failure says why.
        QCOMPARE(fetched.bytes.isEmpty(), !ok);
        QCOMPARE(fetched.errorText.isEmpty(), ok);
    }

    // What counts as "the host has no such picture": every screen forgets the picture then. The
    // error text holds the address, whose port may hold the digits 404 (a random test port did).
    void notFound_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<bool>("notFound");
        const QString failing = QStringLiteral(
            "Error transferring http://127.0.0.1:%1/media/"
            "down.jpg - server replied: Service Unavailable");
        QTest::newRow("404") << 404 << failing.arg(8765) << true;
        QTest::newRow("410") << 410 << failing.arg(8765) << true;
        QTest::newRow("500") << 500 << failing.arg(8765) << false;
        QTest::newRow("503") << 503 << failing.arg(8765) << false;
        QTest::newRow("503 on a port with 404 in it") << 503 << failing.arg(40471) << false;
        QTest::newRow("no status, a port with 404 in it") << 0 << failing.arg(14045) << false;
        QTest::newRow("no status, a picture named 404")
            << 0 << QStringLiteral("Error transferring http://h/media/404.jpg - timed out")
            << false;
        QTest::newRow("no status, the text names 404")
            << 0 << QStringLiteral("Error 404 Not Found") << true;
        QTest::newRow("no status, the text names 410")
            << 0 << QStringLiteral("Error 410 Gone") << true;
        QTest::newRow("no status, a port with 410 in it") << 0 << failing.arg(34101) << false;
        QTest::newRow("no status, refused") << 0 << QStringLiteral("Connection refused") << false;
    }
    void notFound() {
        QFETCH(int, status);
        QFETCH(QString, errorText);
        QFETCH(bool, notFound);
        FetchedImage fetched;
        fetched.status = status;
        fetched.errorText = errorText;
        QCOMPARE(fetched.notFound(), notFound);
    }

    // An address that is no URL is answered before the call returns, without the network.
    void notAnAddressIsAnsweredAtOnce_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "not an address";
        QTest::newRow("a path without a host") << "/media/logo/7.png";
    }
    void notAnAddressIsAnsweredAtOnce() {
        QFETCH(QString, url);
        std::optional<FetchedImage> answer;
        QObject guard;
        ImageFetcher::instance().fetch({url}, &guard,
                                       [&](const FetchedImage& fetched) { answer = fetched; });
        QVERIFY(answer.has_value());
        QVERIFY(!answer->ok);
        QVERIFY(answer->image.isNull());
    }

    // Callers asking the same at once share one download; one whose guard is gone is left out,
    // the others still get the answer. A caller without a guard is always told.
    void oneDownloadForCallersAtOnce() {
        const QString url = _server->baseAddress() + QStringLiteral("media/wide.png");
        ImageRequest request{url, 80};
        request.useDiskCache = false;
        const qsizetype before = http().requestsTo(QStringLiteral("media/wide.png")).size();
        int first = 0;
        int gone = 0;
        int unguarded = 0;
        QObject keeper;
        auto leaver = std::make_unique<QObject>();
        ImageFetcher& fetcher = ImageFetcher::instance();
        fetcher.fetch(request, &keeper, [&](const FetchedImage& f) { first += f.ok ? 1 : 100; });
        fetcher.fetch(request, leaver.get(), [&](const FetchedImage&) { ++gone; });
        fetcher.fetch(request, nullptr,
                      [&](const FetchedImage& f) { unguarded += f.ok ? 1 : 100; });
        leaver.reset();
        QTRY_COMPARE(first, 1);
        QCOMPARE(unguarded, 1);
        QCOMPARE(gone, 0);
        QCOMPARE(http().requestsTo(QStringLiteral("media/wide.png")).size(), before + 1);

        // Another size is another download; once answered, the next ask goes out again.
        (void)fetchOnce({url, 40});
        (void)fetchOnce(request);
        QCOMPARE(http().requestsTo(QStringLiteral("media/wide.png")).size(), before + 3);
    }

    // Requests are told apart by their whole address: one whose text holds "%2" is not taken
    // for another whose text has the size in its place.
    void addressesWithPercentSignsStayApart() {
        http().media.insert(QStringLiteral("media/p0.png"), pngOf(10, 10));
        std::optional<FetchedImage> encoded;
        std::optional<FetchedImage> plain;
        QObject guard;
        ImageFetcher::instance().fetch({_server->baseAddress() + QStringLiteral("media/p%2.png")},
                                       &guard, [&](const FetchedImage& f) { encoded = f; });
        ImageFetcher::instance().fetch({_server->baseAddress() + QStringLiteral("media/p0.png")},
                                       &guard, [&](const FetchedImage& f) { plain = f; });
        QTRY_VERIFY(encoded.has_value() && plain.has_value());
        QVERIFY(!encoded->ok);
        QVERIFY(plain->ok);
        QCOMPARE(plain->image.size(), QSize(10, 10));
    }

    // Without the disk cache a changed picture is fetched as it is now (a store's new logo).
    void withoutTheDiskCacheAChangedPictureArrives() {
        const QString path = QStringLiteral("media/logo.png");
        http().media.insert(path, pngOf(20, 10));
        ImageRequest request{_server->baseAddress() + path};
        request.useDiskCache = false;
        QCOMPARE(fetchOnce(request).image.size(), QSize(20, 10));
        http().media.insert(path, pngOf(30, 30, Qt::blue));
        QCOMPARE(fetchOnce(request).image.size(), QSize(30, 30));
    }
};

QTEST_MAIN(ImageFetcherTest)
#include "image_fetcher_test.moc"
