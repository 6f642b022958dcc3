#include "db/db.h"
#include "platform/clock.h"
#include "screens/invoice/counter/product_picture.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "services/image_fetcher.h"
#include "services/product_redownload.h"
#include "support/store_sign_in.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QDate kToday(2025, 3, 7);

// Every product's picture address, by id.
QMap<qint64, QString> pictureAddresses() {
    QMap<qint64, QString> addresses;
    for (const QVariantMap& row :
         DB::instance().selectRows(QStringLiteral("SELECT id, image FROM StoreProducts"))) {
        addresses.insert(row.value(QStringLiteral("id")).toLongLong(),
                         row.value(QStringLiteral("image")).toString());
    }
    return addresses;
}

}  // namespace

// A product's picture after the home page's products re-download: its address is the one the
// first download stored (the server's own is unchanged), and the picture the host serves there
// is drawn, not the placeholder.
class ProductRedownloadPictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ImageFetcher::setCacheDirectory(testenv::freshDir(QStringLiteral("redownload-pictures")));
    }

    void pictureKeepsItsAddressThroughARedownload() {
        FakeClock clock(QDateTime(kToday, QTime(12, 0)));
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("redownload-picture"))));
        DB::instance().setClock(&clock);
        TestServer server;
        QVERIFY(server.start(0));
        const StoreFixture store = StoreFixture::small(kToday);
        testserver::HttpState::of(server).addStore(store);
        HttpClient http;
        http.setBaseAddress([&] { return server.baseAddress(); });
        QVERIFY(storesignin::byDownload(http, store));

        const QMap<qint64, QString> downloaded = pictureAddresses();
        QString address;
        for (const QString& image : downloaded) {
            if (!image.isEmpty()) {
                address = image;
            }
        }
        QVERIFY2(address.startsWith(server.baseAddress()), qPrintable(address));

        ProductReDownload run(&http, &clock);
        QSignalSpy finished(&run, &ProductReDownload::finished);
        QSignalSpy failed(&run, &ProductReDownload::failed);
        run.start();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(finished.first().first().toInt(), downloaded.size());

        // Every address as the first download stored it, none where there was none.
        QCOMPARE(pictureAddresses(), downloaded);
        // The counter's grid draws the served picture at that address.
        ProductPictureCache::instance().reset();
        std::optional<PictureOutcome> outcome;
        QImage drawn;
        QObject guard;
        ProductPictureCache::instance().load(address, &guard,
                                             [&](const QImage& image, PictureOutcome result) {
                                                 drawn = image;
                                                 outcome = result;
                                             });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, PictureOutcome::Loaded);
        QVERIFY(!drawn.isNull());

        DB::instance().setClock(nullptr);
        DB::instance().close();
    }
};

QTEST_MAIN(ProductRedownloadPictureTest)
#include "product_redownload_picture_test.moc"
