/*
 * Takes one product through the edit sheet with this device's own bus and database, a server
 * double, and a second device whose database is read through TwoDevices. The seeding comes first
 * and has to agree between the device and the server double, because the later stock and price
 * figures build on it. Results on this device are awaited in the sheet itself, as its closing or
 * its new stock text. The other device's rows are read only after the newest stored broadcast has
 * been applied there, since an earlier read could still find the old row.
 */
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/store_products/add_product_count.h"
#include "screens/store_products/delete_store_product_alert.h"
#include "screens/store_products/edite_store_product.h"
#include "screens/store_products/minus_product_count.h"
#include "server/http_routes.h"
#include "support/product_builder.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "support/typing.h"
#include "db/product_store.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

// A product edited on this device, end to end through the server double: renamed, restocked at
// new prices and written off as an expense, then deleted. Both devices' files end the same, each
// change applied once; another product's edit sheet, open meanwhile, is left alone.
namespace {

constexpr qint64 kTea = 501;
constexpr qint64 kCoffee = 502;

// The past prices are part of the row, so comparing the two devices also covers what a price
// change moves into them.
const QString kRowQuery = QStringLiteral(
    "SELECT name, count, price, productionPrice, pastPrice, pastProductionPrice "
    "FROM StoreProducts WHERE id = ?");
// The fixed order lets the two devices' lists be compared row by row.
const QString kExpenseQuery = QStringLiteral("SELECT id, name, price FROM Expenses ORDER BY id");

}  // namespace

class EditProductTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void editRestockWriteOffAndDeleteReachBothDevices();
};

void EditProductTwoDevicesTest::editRestockWriteOffAndDeleteReachBothDevices() {
    TwoDevices devices;
    // Both products must go in: the callback answers false if either insert fails, and the second
    // is not tried after a failed first.
    QVERIFY2(devices.start([] {
        return ProductStore(DB::instance())
                   .insertProduct(ProductBuilder(kTea)
                                      .name(QStringLiteral("چای"))
                                      .count(2.5)
                                      .price(10000)
                                      .cost(8000)) &&
               ProductStore(DB::instance())
                   .insertProduct(ProductBuilder(kCoffee)
                                      .name(QStringLiteral("قهوه"))
                                      .count(7)
                                      .price(30000)
                                      .cost(20000));
    }),
             qPrintable(devices.error()));
    // These figures repeat the seeded rows. If they differed, the server and the device would
    // start from different stock or prices.
    devices.server().rememberProducts(TwoDevices::kStore,
                                      {QVariantMap{{"id", kTea},
                                                   {"name", "چای"},
                                                   {"count", 2.5},
                                                   {"price", 10000},
                                                   {"productionPrice", 8000}},
                                       QVariantMap{{"id", kCoffee},
                                                   {"name", "قهوه"},
                                                   {"count", 7},
                                                   {"price", 30000},
                                                   {"productionPrice", 20000}}});

    StoreFixture store = StoreFixture::small(QDate::currentDate());
    // The store takes its id and code from TwoDevices before it is added, because the broadcasts
    // below are looked up under that same id.
    store.userId = TwoDevices::kStore;
    store.userCode = TwoDevices::kCode;
    testserver::HttpState::of(devices.server()).addStore(store);

    QWidget window;
    window.resize(1280, 900);
    auto* connection = new ConnectingState(&window);
    // No port is replaced in this test, so the window's own state has to say the link is up before
    // a sheet saves.
    connection->setTextMain(ConnectingState::onlineText());
    ProductSheetPorts ports;  // this device's real bus, link and database
    RecordingAccessGate gate;
    gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
    RecordingMessages messages;
    window.show();

    // The coffee's sheet stays open throughout; nothing about the tea closes or changes it.
    QVariant coffeeResult;
    // Declared before coffeeWindow, and so destroyed after it, which keeps the references held by
    // the close callback valid while that window goes.
    bool coffeeClosed = false;
    auto* coffeeSheet = new EditeStoreProduct(
        DB::instance(), *ProductStore(DB::instance()).getProductById(kCoffee), ports);
    QWidget coffeeWindow;
    coffeeWindow.resize(1280, 900);
    new ConnectingState(&coffeeWindow);
    customModalBottomSheet(&coffeeWindow, coffeeSheet, [&](const QVariant& value) {
        coffeeClosed = true;
        coffeeResult = value;
    });
    coffeeWindow.show();

    // Reads the tea from the database at each call, so the second sheet starts from the renamed
    // row. The close callback keeps both pointers, so what they point to must live until the sheet
    // closes.
    const auto openTea = [&](bool* closed, QVariant* result) {
        auto* sheet = new EditeStoreProduct(
            DB::instance(), *ProductStore(DB::instance()).getProductById(kTea), ports);
        customModalBottomSheet(&window, sheet, [closed, result](const QVariant& value) {
            *closed = true;
            *result = value;
        });
        return sheet;
    };
    // Takes the last sheet in the list as the newest. The list must not be empty, so call this
    // only while the window has a sheet open.
    const auto top = [&]() { return CustomModalBottomSheet::openSheets(&window).last()->view(); };

    // Renamed.
    bool closed = false;
    QVariant result;
    EditeStoreProduct* sheet = openTea(&closed, &result);
    // The category look-up can rewrite the category field when it ends, so the save waits for it.
    QTRY_VERIFY(!sheet->categoriesLoading());
    sheet->nameField()->setText(QStringLiteral("چای سبز"));
    sheet->save();
    QTRY_VERIFY(closed);
    QCOMPARE(result.toMap(), (QVariantMap{{"editProduct", true}}));

    // Raised by 3 at 12,000 / 9,000, then 1 written off as an expense, in one sheet.
    closed = false;
    // The same two locals serve this sheet too. Without the reset of closed, the later check that
    // the sheet stayed open would fail on the rename's close.
    sheet = openTea(&closed, &result);
    sheet->increase();
    // The cast gives null when another kind of view is on top, hence the check before its fields
    // are used.
    auto* increase = qobject_cast<AddProductCount*>(top());
    QVERIFY(increase);
    typeText(increase->amountField(), QStringLiteral("3"));
    typeText(increase->productionPriceField(), QStringLiteral("9000"));
    typeText(increase->salePriceField(), QStringLiteral("12000"));
    increase->submit();
    // 2.5 + 3 = 5.5. Only the stock is awaited; the price is read straight after it, so the two
    // must change together.
    QTRY_COMPARE(sheet->countField()->text(), QStringLiteral("5.5"));
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("12,000"));

    sheet->decrease();
    auto* decrease = qobject_cast<MinusProductCount*>(top());
    QVERIFY(decrease);
    typeText(decrease->amountField(), QStringLiteral("1"));
    decrease->toggleExpense();
    decrease->submit();
    // 5.5 - 1 = 4.5, and neither stock change may close the sheet.
    QTRY_COMPARE(sheet->countField()->text(), QStringLiteral("4.5"));
    QVERIFY(!closed);
    // The one message shown: the expense box's notice, as information.
    QVERIFY(messages.texts(QStringLiteral("error")).isEmpty());
    QCOMPARE(
        messages.texts(QStringLiteral("info")),
        QStringList{QStringLiteral(
            "در این حالت تغییر موجودی در هزینه‌های جاری شما اعمال می‌گردد")});

    // The write-off is the latest change so far, so its broadcast is the one to wait for before
    // the databases are compared.
    const qint64 lastChange = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
    QVERIFY2(devices.waitAppliedOnOther(lastChange), qPrintable(devices.otherOutput()));
    const QList<QVariantMap> here = DB::instance().selectRows(kRowQuery, {kTea});
    bool ok = false;
    // ok tells a read that failed from one that found no rows.
    const QList<QVariantMap> there = devices.otherRows(kRowQuery, {kTea}, &ok);
    QVERIFY(ok);
    QCOMPARE(here.size(), 1);
    QCOMPARE(here.first().value("name").toString(), QStringLiteral("چای سبز"));
    QCOMPARE(here.first().value("count").toDouble(), 4.5);
    QCOMPARE(here.first().value("price").toLongLong(), 12000);
    QCOMPARE(here.first().value("productionPrice").toLongLong(), 9000);
    // The sale price from before the increase moves here when 12,000 replaces it.
    QCOMPARE(here.first().value("pastPrice").toLongLong(), 10000);
    QCOMPARE(there, here);
    const QList<QVariantMap> expensesHere = DB::instance().selectRows(kExpenseQuery);
    QCOMPARE(expensesHere.size(), 1);
    // One unit at the raised cost of 9,000, not the opening 8,000. The single row also shows that
    // the expense was recorded once.
    QCOMPARE(expensesHere.first().value("price").toString(), QStringLiteral("9000"));
    QCOMPARE(devices.otherRows(kExpenseQuery), expensesHere);

    // Deleted from its sheet.
    sheet->deleteProduct();
    auto* alert = qobject_cast<DeleteStoreProductAlert*>(top());
    QVERIFY(alert);
    alert->press();
    QTRY_VERIFY(closed);
    // A deletion closes the sheet with the same result as an edit.
    QCOMPARE(result.toMap(), (QVariantMap{{"editProduct", true}}));
    const qint64 deletion = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
    QVERIFY2(devices.waitAppliedOnOther(deletion), qPrintable(devices.otherOutput()));
    QVERIFY(DB::instance().selectRows(kRowQuery, {kTea}).isEmpty());
    // An empty list alone could also come from a failed read, so ok is checked as well.
    QVERIFY(devices.otherRows(kRowQuery, {kTea}, &ok).isEmpty());
    QVERIFY(ok);

    // The coffee: untouched, its sheet still open.
    QVERIFY(!coffeeClosed);
    QVERIFY(!coffeeResult.isValid());
    QCOMPARE(coffeeSheet->count(), 7.0);
    // Comparing the devices with each other catches a tea change that landed on the coffee's row
    // on one side only.
    QCOMPARE(devices.otherRows(kRowQuery, {kCoffee}),
             DB::instance().selectRows(kRowQuery, {kCoffee}));
}

QTEST_MAIN(EditProductTwoDevicesTest)
#include "edit_product_two_devices_test.moc"
