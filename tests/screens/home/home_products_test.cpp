/*
 * Runs the product re-download over HTTP against a local server double and reads the outcome back
 * from the database with plain SQL, then checks the home page's product section without any
 * network traffic of its own. Each test gets a new server, client and database, with one signed-in
 * user and one product already stored. Answers are queued on the server before a run starts, and
 * the run reports back through signals caught by spies. Time comes from a clock the tests move by
 * hand, so the wait between runs is checked without sleeping.
 */
#include "db/db.h"
#include "platform/clock.h"
#include "providers/notifier_store_products.h"
#include "screens/home/home_products_section.h"
#include "services/product_redownload.h"
#include "services/http_client.h"
#include "support/broadcast_fixture.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "support/product_builder.h"
#include "support/recording_messages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using testserver::HttpState;

namespace {

// Time stands still until a test assigns a new value to the field, which the run sees through the
// pointer it was given.
class FixedClock : public Clock {
public:
    QDateTime at = QDateTime(QDate(2025, 3, 7), QTime(10, 0));
    QDateTime now() const override { return at; }
};

// Gives the first column of the first row, or an invalid value when the query fails or finds
// nothing. An invalid value converts to 0 or empty text, so an expected 0 needs another check that
// the row exists, as product 7 has with its price.
QVariant cell(const QString& sql) {
    QSqlQuery query(DB::instance().database());
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

}  // namespace

// The home page's products: the re-download against the server double (pages, the write rule,
// the wait, the failures) and the section's cards and search.
class HomeProductsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _state = &HttpState::of(*_server);
        _store = StoreFixture::small(QDate(2025, 3, 7));
        _state->addStore(_store);
        _http = std::make_unique<HttpClient>();
        // The address is copied after the server has started, and the client keeps that copy for
        // the whole test.
        _http->setBaseAddress([base = _server->baseAddress()] { return base; });
        QVERIFY(bfix::openFresh(QStringLiteral("home_products")));
        // The user's code stored here is the one the page requests are expected to carry in their
        // "code" field.
        QVERIFY(bfix::exec(QStringLiteral("INSERT INTO Users (id, userName, userCode) VALUES "
                                          "(7, '%1', '%2')")
                               .arg(_store.phone, _store.userCode)));
        // An existing product: its device counters, final price and description must stay.
        QVERIFY(bfix::exec(QStringLiteral(
            "INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, price, off, "
            "productionPrice, finalPrice, saleCount, pSaleCount, kID, image, description) VALUES "
            "(5, 'old', '', 1, 3, 'u', '', 10, 0, 5, 777, 9, 4, '', '', 'kept')")));
        // The last sync time is shared by all runs in the process, so one left by an earlier test
        // could make the next test's run be refused.
        ProductReDownload::lastProductSync().reset();
    }
    void cleanup() {
        DB::instance().close();
        // The client goes before the server it talks to.
        _http.reset();
        _server.reset();
    }

    // Two pages, Persian names sent as UTF-8 with no charset, numbers in every form.
    void twoPagesThenWait() {
        _state->answerNext(
            QStringLiteral("apis/init"),
            QStringLiteral(
                R"({"check":true,"has_next":true,"data":[)"
                R"({"id":5,"name":"چای سبز","count":"2.5","price":15000.0,"off":"0",)"
                R"("pastPrice":1200,"kID":"123"},)"
                R"({"id":6,"name":"قهوه","count":4,"price":"999","off":10,"unit":"کیلو"}]})")
                .toUtf8());
        // Product 7 covers the odd forms: an id written as 7.0, a null count, and both past price
        // fields at once with different values.
        _state->answerNext(QStringLiteral("apis/init"),
                           QStringLiteral(R"({"check":true,"has_next":false,"data":[)"
                                          R"({"id":7.0,"name":"نان","count":null,"price":15000,)"
                                          R"("pastSalePrice":3,"pastPrice":4}]})")
                               .toUtf8());
        FixedClock clock;
        ProductReDownload run(_http.get(), &clock);
        // The spies are attached before the start so that no signal is missed.
        QSignalSpy finished(&run, &ProductReDownload::finished);
        QSignalSpy failed(&run, &ProductReDownload::failed);
        run.start();
        QVERIFY(run.isSyncing());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(failed.size(), 0);
        // The signal carries the number of products over both pages, two plus one.
        QCOMPARE(finished.first().first().toInt(), 3);
        QVERIFY(!run.isSyncing());
        const auto pages = _state->pageRequests(QStringLiteral("products"));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(1).field(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(pages.at(0).field(QStringLiteral("code")), _store.userCode);

        QCOMPARE(cell("SELECT name FROM StoreProducts WHERE id = 5").toString(),
                 QStringLiteral("چای سبز"));
        QCOMPARE(cell("SELECT price FROM StoreProducts WHERE id = 5").toLongLong(), 15000);
        QCOMPARE(cell("SELECT count FROM StoreProducts WHERE id = 5").toDouble(), 2.5);
        QCOMPARE(cell("SELECT pastPrice FROM StoreProducts WHERE id = 5").toLongLong(), 1200);
        // The price went from 10 to 15000, yet the final price stays 777: for a stored product it
        // is not worked out again. Joining the columns as text also shows that the counters are
        // held as real numbers, 9.0 and 3.0.
        QCOMPARE(cell("SELECT finalPrice || '|' || saleCount || '|' || pCount || '|' || "
                      "description FROM StoreProducts WHERE id = 5")
                     .toString(),
                 QStringLiteral("777|9.0|3.0|kept"));
        // A new product's final price is its price less the discount with the discount's
        // fraction dropped: 999 less 99.9 counted as 99 is 900.
        QCOMPARE(cell("SELECT finalPrice FROM StoreProducts WHERE id = 6").toLongLong(), 900);
        QCOMPARE(cell("SELECT unit FROM StoreProducts WHERE id = 6").toString(),
                 QStringLiteral("کیلو"));
        QCOMPARE(cell("SELECT price FROM StoreProducts WHERE id = 7").toLongLong(), 15000);
        // With both fields sent, pastSalePrice (3) wins over pastPrice (4); product 5 sent
        // pastPrice alone and got its 1200.
        QCOMPARE(cell("SELECT pastPrice FROM StoreProducts WHERE id = 7").toLongLong(), 3);
        QCOMPARE(cell("SELECT count FROM StoreProducts WHERE id = 7").toDouble(), 0.0);
        // Lowest stock first.
        QCOMPARE(run.readProducts().first().id, qint64(7));

        // Within ten minutes the next run is refused with the time left.
        QSignalSpy refused(&run, &ProductReDownload::refused);
        // 4:55 is 295 of the 600 seconds, which leaves 305, or 5 minutes and 5 seconds. The
        // refusal arrives during the call itself, and the request count stays at two.
        clock.at = clock.at.addSecs(4 * 60 + 55);
        run.start();
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.first().first().toString().contains(QStringLiteral("5 دقیقه و 5 ثانیه")));
        QCOMPARE(_state->pageRequests(QStringLiteral("products")).size(), 2);
        // Exactly 600 seconds have now passed, and that is already enough for a new run.
        clock.at = clock.at.addSecs(5 * 60 + 5);
        run.start();
        QVERIFY(run.isSyncing());
        QTRY_COMPARE(finished.size(), 2);
    }

    // A first page not served is an error: no success, the list kept, no wait.
    void firstPageRefused() {
        _state->refusePage(QStringLiteral("products"), 1, 1);
        FixedClock clock;
        ProductReDownload run(_http.get(), &clock);
        QSignalSpy finished(&run, &ProductReDownload::finished);
        QSignalSpy failed(&run, &ProductReDownload::failed);
        // The expected message must be registered before the run starts; QtTest also fails the
        // test if it never comes.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error syncing products: "));
        run.start();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("خطا در همگام‌سازی کالاها از سرور"));
        QCOMPARE(finished.size(), 0);
        QVERIFY(!ProductReDownload::lastProductSync());
        QVERIFY(!run.isSyncing());
    }

    // A page with an id that is no number rolls back; earlier pages stay; retry at once.
    void badIdRollsBackItsPage() {
        // Product 20 is on a good page and stays. Product 21 is valid but shares its page with the
        // id "x", so it is undone with it.
        _state->answerNext(QStringLiteral("apis/init"),
                           R"({"check":true,"has_next":true,"data":[{"id":20,"name":"a"}]})");
        _state->answerNext(
            QStringLiteral("apis/init"),
            R"({"check":true,"has_next":false,"data":[{"id":21,"name":"b"},{"id":"x"}]})");
        FixedClock clock;
        ProductReDownload run(_http.get(), &clock);
        QSignalSpy failed(&run, &ProductReDownload::failed);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error syncing products: "));
        run.start();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(cell("SELECT COUNT(*) FROM StoreProducts WHERE id = 20").toInt(), 1);
        QCOMPARE(cell("SELECT COUNT(*) FROM StoreProducts WHERE id = 21").toInt(), 0);
        QVERIFY(!ProductReDownload::lastProductSync());
        QSignalSpy finished(&run, &ProductReDownload::finished);
        // The clock has not moved, so this start is accepted because the failed run left no sync
        // time behind.
        run.start();
        QVERIFY(run.isSyncing());
        QTRY_COMPARE(finished.size(), 1);  // the double's own pages this time
    }

    // 185500 ms is 185.5 seconds: the half second is dropped and 3 minutes 5 seconds remain. A
    // part that is zero is left out of the text.
    void waitTexts_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes and seconds") << qint64(185500) << "3 دقیقه و 5 ثانیه";
        QTest::newRow("whole minutes") << qint64(120000) << "2 دقیقه";
        QTest::newRow("seconds only") << qint64(45000) << "45 ثانیه";
    }
    void waitTexts() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ProductReDownload::waitText(ms), text);
    }

    // Zero and below read as out of stock, counts above zero but under 5 as running low, and 5
    // itself as in stock. Whole counts show no decimals, and 7.26 is rounded to 7.3.
    void stockChips_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0.0 << "ناموجود";
        QTest::newRow("negative") << -2.0 << "ناموجود";
        QTest::newRow("low with a fraction") << 4.5 << "رو به اتمام (4.5 kg)";
        QTest::newRow("five is in stock") << 5.0 << "موجود (5 kg)";
        QTest::newRow("rounded to one decimal") << 7.26 << "موجود (7.3 kg)";
    }
    void stockChips() {
        QFETCH(double, count);
        QFETCH(QString, text);
        QCOMPARE(HomeProductsSection::stockChipText(count, QStringLiteral("kg")), text);
    }

    // At most 50 cards of the list and 25 results; the search matches names only, any case.
    void cardsAndSearch() {
        NotifierStoreProducts holder;
        QList<StoreProducts> list;
        // 51 products are one more than the list shows, and the 30 named "Tea" are five more than
        // the results show, so both limits are really reached.
        for (int i = 1; i <= 51; ++i) {
            list.append(ProductBuilder(i)
                            .name(i <= 30 ? QStringLiteral("Tea %1").arg(i)
                                          : QStringLiteral("Bread %1").arg(i))
                            .count(i));
        }
        // No name contains 999, so searching for this barcode must find nothing.
        list[0].kID = QStringLiteral("999");
        holder.setProducts(list);
        auto* field = new QLineEdit;  // the section takes it in
        FixedClock clock;
        ProductReDownload run(_http.get(), &clock);
        RecordingMessages messages;
        HomeProductsSection section(field, &run, HomeProductsActions{});
        section.setHolder(&holder);
        QCOMPARE(section.shownIds().size(), 50);
        field->setText(QStringLiteral("tEA"));
        // Typing may take effect a little later, hence the waiting checks after each change of the
        // field.
        QTRY_VERIFY(section.isSearching());
        // The result list keeps all 30 matches; the limit of 25 applies to the cards shown.
        QCOMPARE(section.searchResults().size(), 30);
        QCOMPARE(section.shownIds().size(), 25);
        field->setText(QStringLiteral("999"));
        QTRY_VERIFY(section.searchResults().isEmpty());
        field->clear();
        QTRY_VERIFY(!section.isSearching());
        QCOMPARE(section.shownIds().size(), 50);
        // The second product was built without a barcode, so both entries end in an error, each
        // with its own text. Comparing the whole list also proves their order and that no other
        // error was reported.
        section.runMenuEntry(QStringLiteral("quick_sale"), list.at(1));
        section.runMenuEntry(QStringLiteral("copy_barcode"), list.at(1));
        QCOMPARE(
            messages.texts(QStringLiteral("error")),
            (QStringList{QStringLiteral("این محصول بارکد ثبت‌شده ندارد"),
                         QStringLiteral("این کالا بارکد ندارد")}));
    }

private:
    std::unique_ptr<TestServer> _server;
    // Points at state reached through the server, so it is valid while that server lives and is
    // set again for each test.
    HttpState* _state = nullptr;
    StoreFixture _store;
    std::unique_ptr<HttpClient> _http;
};

QTEST_MAIN(HomeProductsTest)
#include "home_products_test.moc"
