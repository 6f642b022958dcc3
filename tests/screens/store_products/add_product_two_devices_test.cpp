/*
 * Three Qt tests add products to a store that two devices share through a test server, and check
 * that each addition arrives where it should. The first drives the real form, while the other two
 * put an addStoreProduct message straight into devices.send() and follow the number it returns.
 * Rows of this device come from DB::instance(), and those of the other from devices.otherRows().
 * Changes arrive asynchronously, so each test first starts its own TwoDevices and then polls or
 * waits before it reads a result.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/store_products/add_new_store_product.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/product_list_model.h"
#include "server/http_routes.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/shown_message.h"
#include "support/test_env.h"
#include "support/two_devices.h"

#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QtTest>

// A product added in the form on this device reaches the real program as a second device of the
// store: the same row in both files, the picture served by the server under the name both store,
// and the properties in their order.
class AddProductTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void productAddedHereReachesTheOtherDevice();
    void catalogueProductCarriesTheCataloguePicture();
    void productAddedOnTheOtherDeviceShowsInTheOpenList();
};

void AddProductTwoDevicesTest::productAddedHereReachesTheOtherDevice() {
    TwoDevices devices;
    QVERIFY2(devices.start(), qPrintable(devices.error()));
    StoreFixture store = StoreFixture::small(QDate::currentDate());
    // The fixture takes the id and code that TwoDevices uses, so the store added to the server is
    // the one the devices belong to.
    store.userId = TwoDevices::kStore;
    store.userCode = TwoDevices::kCode;
    testserver::HttpState::of(devices.server()).addStore(store);
    // The category list is shared state. Emptying it means the six entries counted below were
    // filled in after this point.
    constants::allCategories().clear();

    // The space in the file name matters: the sent message must keep "green tea.jpg", while the
    // stored address must contain "greentea.jpg".
    const QString photo =
        testenv::freshDir(QStringLiteral("two-devices-photo")) + QStringLiteral("/green tea.jpg");
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(40, 130, 60));
    // The painter is a temporary that ends with this statement, so drawing is finished before the
    // image is saved.
    QPainter(&picture).fillRect(QRect(300, 200, 200, 200), Qt::white);
    QVERIFY(picture.save(photo, "jpeg", 90));

    QWidget window;
    window.resize(1280, 900);
    auto* connection = new ConnectingState(&window);
    connection->setTextMain(ConnectingState::onlineText());
    RecordingMessages messages;
    AddStoreProductPorts ports;  // the real bus, link, database and HTTP client of this device
    ports.pickImage = [&](QWidget*) { return photo; };
    ports.pickDate = [](QWidget*, const QDate&, const QDate&, const QDate&,
                        std::function<void(std::optional<QDate>)> done) {
        // Calling done at once answers the picker without a dialog; this date is the "2026/05/01"
        // expected in the row.
        done(QDate(2026, 5, 1));
    };
    ports.editProperties = [](QWidget*, const FormEntries&,
                              std::function<void(std::optional<FormEntries>)> done) {
        done(FormEntries{{QStringLiteral("رنگ"), QStringLiteral("سبز")},
                         {QStringLiteral("برند"), QStringLiteral("گلستان")}});
    };
    auto* form = new AddStoreProduct(DB::instance(), ports);
    QVariant result;
    bool closed = false;
    // Both variables are set in one callback, so once the wait on closed succeeds, result is
    // filled in too.
    customModalBottomSheet(&window, form, [&](const QVariant& value) {
        closed = true;
        result = value;
    });
    window.show();
    // The wait runs the event loop until the categories are in, before the form is filled.
    QTRY_VERIFY(!form->categoriesLoading());
    QCOMPARE(constants::allCategories().size(), 6);

    form->nameField()->setText(QStringLiteral("چای سبز"));
    // Prices are typed with a thousands separator and must be stored as plain numbers: "45,000"
    // becomes 45000.
    form->priceField()->setText(QStringLiteral("45,000"));
    form->productionPriceField()->setText(QStringLiteral("38,000"));
    form->countField()->setText(QStringLiteral("2.5"));
    form->setUnit(QStringLiteral("کیلو"));
    form->discountField()->setText(QStringLiteral("12"));
    // The serial is stored in the kID column, which is how both queries below find the product.
    form->serialField()->setText(QStringLiteral("6260001234567"));
    form->categoryField()->setText(QStringLiteral("نوشیدنی"));
    // These three calls go through the ports replaced above, and must come before submit() for
    // their values to be part of the product.
    form->openExpiryPicker();
    form->openProperties();
    form->pickFromGallery();
    form->submit();
    QTRY_VERIFY_WITH_TIMEOUT(closed, 15000);
    QCOMPARE(result.toMap(), (QVariantMap{{QStringLiteral("edited"), true}}));
    QCOMPARE(messages.shown,
             (QList<ShownMessage>{
                 {QStringLiteral("success"), QStringLiteral("محصول جدید با موفقیت اضافه شد"), 3}}));

    // The loop below compares every column named here, so a column added to this list is compared
    // between the devices as well.
    const QString query = QStringLiteral(
        "SELECT id, name, price, productionPrice, count, unit, kID, off, items, expired, image, "
        "category FROM StoreProducts WHERE kID = ?");
    const QList<QVariantMap> here = DB::instance().selectRows(query, {"6260001234567"});
    QCOMPARE(here.size(), 1);
    QList<QVariantMap> there;
    // The assignment inside the condition repeats the query on each poll, so there ends up holding
    // the row that satisfied the check.
    QTRY_VERIFY_WITH_TIMEOUT((there = devices.otherRows(query, {"6260001234567"})).size() == 1,
                             30000);
    // Values are compared as text, so a number that one side returns as a string still matches.
    for (auto it = here.first().cbegin(); it != here.first().cend(); ++it) {
        QCOMPARE(there.first().value(it.key()).toString(), it.value().toString());
    }
    const QVariantMap row = there.first();
    QCOMPARE(row.value("name").toString(), QStringLiteral("چای سبز"));
    QCOMPARE(row.value("price").toLongLong(), 45000);
    QCOMPARE(row.value("productionPrice").toLongLong(), 38000);
    QCOMPARE(row.value("count").toDouble(), 2.5);
    QCOMPARE(row.value("unit").toString(), QStringLiteral("کیلو"));
    QCOMPARE(row.value("off").toLongLong(), 12);
    QCOMPARE(row.value("expired").toString(), QStringLiteral("2026/05/01"));
    QCOMPARE(QJsonDocument::fromJson(row.value("items").toString().toUtf8()).toVariant().toMap(),
             (QVariantMap{{QStringLiteral("رنگ"), QStringLiteral("سبز")},
                          {QStringLiteral("برند"), QStringLiteral("گلستان")}}));

    // The picture: kept by the server under the name both devices store, served over HTTP, and
    // no folder of this device in it.
    const QString image = row.value("image").toString();
    // The address is built from the row's own id: id 7 would give media/products/7_greentea.jpg.
    // No separator is added, so baseAddress() has to end with a slash.
    const QString expected =
        devices.server().baseAddress() +
        QStringLiteral("media/products/%1_greentea.jpg").arg(row.value("id").toLongLong());
    QCOMPARE(image, expected);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(image)));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    // Data that is not a JPEG gives a null image, whose size is 0 by 0, so the size check also
    // catches a failed download.
    const QImage served = QImage::fromData(reply->readAll(), "jpeg");
    reply->deleteLater();
    // The 800 by 600 photo comes back with both sides divided by 8, which keeps its proportions.
    QCOMPARE(served.size(), QSize(100, 75));
    const QVariantMap sent =
        devices.server().receivedOfType(QStringLiteral("addStoreProduct")).first();
    QCOMPARE(sent.value("image_filename").toString(), QStringLiteral("green tea.jpg"));
    QVERIFY(devices.otherRunning());
}

// A product taken from the central catalogue: the server names the catalogue's picture, both
// devices store its address, and a fractional discount arrives as a whole number.
void AddProductTwoDevicesTest::catalogueProductCarriesTheCataloguePicture() {
    TwoDevices devices;
    QVERIFY2(devices.start(), qPrintable(devices.error()));
    const qint64 number = devices.send({
        {"type", "addStoreProduct"},
        {"name", "چای سبز گلستان"},
        {"price", "45000"},
        {"productionPrice", "38000"},
        {"count", "3"},
        {"unit", "بسته"},
        {"expired", ""},
        {"serial", "6260100200301"},
        {"category", "نوشیدنی"},
        {"off", "12.5"},
        {"hasMainImage", "true"},
        {"mainImageUrl", "catalogue/green-tea.jpg"},
        {"image_base64", ""},
        {"image_filename", ""},
        {"items", QVariantMap()},
    });
    QVERIFY(number > 0);
    // Both waits must pass first, because the two queries below are read once, without polling.
    QVERIFY(devices.waitAppliedHere(number));
    QVERIFY2(devices.waitAppliedOnOther(number), qPrintable(devices.otherOutput()));
    const QString query =
        QStringLiteral("SELECT image, off FROM StoreProducts WHERE kID = '6260100200301'");
    const QList<QVariantMap> here = DB::instance().selectRows(query);
    const QList<QVariantMap> there = devices.otherRows(query);
    QCOMPARE(here.size(), 1);
    // Once the rows are equal, the checks on here cover the other device too.
    QCOMPARE(there, here);
    // The fraction is dropped: "12.5" gives 12, where rounding half up would give 13.
    QCOMPARE(here.first().value("off").toLongLong(), 12);
    const QString image = here.first().value("image").toString();
    // The catalogue path is kept as sent and placed under media/, not under media/products/ with
    // an id as for an uploaded photo.
    QCOMPARE(image,
             devices.server().baseAddress() + QStringLiteral("media/catalogue/green-tea.jpg"));
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(image)));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(QImage::fromData(reply->readAll(), "jpeg").size(), QSize(240, 180));
    reply->deleteLater();
}

// The product list open here, unsearched, shows a product the other device adds without any
// typing, as it shows the other device's edits.
void AddProductTwoDevicesTest::productAddedOnTheOtherDeviceShowsInTheOpenList() {
    TwoDevices devices;
    QVERIFY2(devices.start(), qPrintable(devices.error()));
    QWidget window;
    window.resize(1280, 900);
    new ConnectingState(&window);
    AllStoreProductsPorts ports;
    RecordingAccessGate gate;
    gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
    auto* list = new AllStoreProducts(DB::instance(), ports, &window);
    window.show();
    // The count must be taken after loading ends, or rows still arriving would upset the
    // comparison with before + 1.
    QTRY_VERIFY(!list->model().isLoading());
    const int before = list->model().rowCount();

    const qint64 number = devices.send({
        {"type", "addStoreProduct"},
        {"deviceId", TwoDevices::kOtherDevice},
        {"name", "دمنوش به"},
        {"price", "52000"},
        {"productionPrice", "41000"},
        {"count", "4"},
        {"unit", "بسته"},
        {"expired", ""},
        {"serial", "6260100200777"},
        {"category", "نوشیدنی"},
        {"off", "0"},
        {"hasMainImage", "false"},
        {"mainImageUrl", ""},
        {"image_base64", ""},
        {"image_filename", ""},
        {"items", QVariantMap()},
    });
    QVERIFY(number > 0);
    QVERIFY(devices.waitAppliedHere(number));
    // The message carries no product id, so it is looked up by serial for rowOf(), which searches
    // by id.
    const QList<QVariantMap> added = DB::instance().selectRows(
        QStringLiteral("SELECT id FROM StoreProducts WHERE kID = '6260100200777'"));
    QCOMPARE(added.size(), 1);
    // The row may reach the model later than the database, so this polls until rowOf() gives an
    // index of zero or more.
    QTRY_VERIFY(list->model().rowOf(added.first().value("id").toLongLong()) >= 0);
    // Exactly one more row also rules out the product being listed twice.
    QCOMPARE(list->model().rowCount(), before + 1);
}

// The macro supplies main() and runs the private slots in the order they are declared. The moc
// include is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(AddProductTwoDevicesTest)
#include "add_product_two_devices_test.moc"
