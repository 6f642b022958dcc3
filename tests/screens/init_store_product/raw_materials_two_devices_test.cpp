/*
 * Plays one long session on two devices that share a server double: a material is added and
 * renamed, then bought for, then used up in a production. Each sheet opens in one window and
 * appends its result to one list, so the list's length tells which sheets have closed. For the
 * add, purchase and production sheets the server first holds this device's change unread, then a
 * change of the same type from the other device is applied here, and only then is the held change
 * released. Later steps build on the stock left by earlier ones, so their order and the expected
 * numbers belong together.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/init_store_product/add_init_store_product.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/add_product_count_from_init.h"
#include "screens/init_store_product/edite_store_init_product.h"
#include "screens/init_store_product/formula_test_support.h"
#include "screens/init_store_product/main_init_store_products.h"
#include "support/two_devices.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"

#include <QLineEdit>
#include <QtTest>

using namespace formulatest;

namespace {

// Reads one number from the other program's database, so the query should select a single column.
// A failed query or an empty result gives -1, which no check here expects, so a missing row fails
// the comparison instead of passing as zero.
double otherValue(TwoDevices& devices, const QString& sql) {
    bool ok = false;
    const auto rows = devices.otherRows(sql, {}, &ok);
    return ok && !rows.isEmpty() ? rows.first().first().toDouble() : -1;
}

double hereValue(const QString& sql) {
    return DB::instance().selectValue(sql).toDouble();
}

}  // namespace

// A material, a purchase and a production made on this device reach the other program's
// database with the same stock; answers to the other device's changes never close this
// device's waiting sheets.
class RawMaterialsTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void stockMovesAlikeOnBothDevices() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            // The chain stops at the first insert that fails and hands false to start(). The
            // formula is what the production step later works from: one cake takes 0.5 of material
            // 7 and 1.0 of material 9.
            DB& db = DB::instance();
            return ProductStore(db).insertProduct(product(5, QStringLiteral("کیک"))) &&
                   ProductStore(db).insertProduct(product(6, QStringLiteral("نان"))) &&
                   RawMaterialStore(db).insertMultipleProductsSafely(
                       {material(7, QStringLiteral("آرد"), 3333, 10),
                        material(9, QStringLiteral("شکر"), 1000, 5, QStringLiteral("عدد"))}) &&
                   RawMaterialStore(db).insertStoreInitProductFormula(
                       formula(5, QStringLiteral("[{\"initProductId\":7,\"count\":0.5},"
                                                 "{\"initProductId\":9,\"count\":1.0}]"))) > 0 &&
                   PurchaseStore(db).addStoreProvider(
                       StoreProvider{501, QStringLiteral("پخش قهوه")});
        }),
                 qPrintable(devices.error()));
        TestServer& server = devices.server();
        // The server keeps its own stock, so it is given figures to start from: cake and bread at
        // 4, flour at 10 and sugar at 5. The material counts repeat those seeded above, and the
        // totals checked later are reckoned from them.
        server.setStoreStock(TwoDevices::kStore, {{5, 4.0}, {6, 4.0}});
        server.rememberInitProducts(TwoDevices::kStore, {QVariantMap{{"id", 7}, {"count", 10}},
                                                         QVariantMap{{"id", 9}, {"count", 5}}});
        ConnectingState link;
        link.setTextMain(ConnectingState::onlineText());
        QWidget window;
        window.resize(1100, 900);
        window.show();
        // Shared by all the sheets and never cleared, so the expected size grows by one with each
        // sheet that closes: 1 after the add, 2 after the edit, 3 after the purchase, 4 after the
        // production.
        QList<QVariant> results;
        const auto open = [&](QWidget* sheet) {
            customModalBottomSheet(&window, sheet,
                                   [&results](const QVariant& r) { results.append(r); });
        };
        // The number of the newest broadcast the server has stored. It is read only after a sheet
        // has closed, when this device's own change is already the last one; last() also needs the
        // list not to be empty.
        const auto lastNumber = [&] {
            return server.storedBroadcasts(TwoDevices::kStore).last().id;
        };
        // Marks the broadcast as the other device's and waits until it is applied here. Without
        // that wait, a check that the sheet is still open could pass merely because nothing had
        // arrived yet.
        const auto injectFromOther = [&](QVariantMap broadcast) {
            broadcast.insert(QStringLiteral("deviceId"), TwoDevices::kOtherDevice);
            const qint64 number = server.injectBroadcast(TwoDevices::kStore, broadcast);
            QVERIFY(devices.waitAppliedHere(number));
        };

        // The store takes this device's change in only after the other device's: frames apply
        // in the store's order, so the other device's change reaches the waiting sheet first.
        const auto holdUnread = [&](const char* type) {
            server.setLeftUnread(QString::fromLatin1(type), true);
        };
        // The hold on the type is lifted before the waiting messages are taken in, and the next
        // step sets a hold for its own type.
        const auto takeInUnread = [&](const char* type) {
            server.setLeftUnread(QString::fromLatin1(type), false);
            server.takeInUnread();
        };

        // 1. A new material: another device's new material arrives while this sheet waits.
        holdUnread("addInitStoreProduct");
        auto* add = new AddInitStoreProduct(&link);
        open(add);
        add->nameField()->setText(QStringLiteral("کره"));
        QTest::keyClicks(add->priceField(), QStringLiteral("2500"));
        QTest::keyClicks(add->countField(), QStringLiteral("3"));
        add->chooseUnit(QStringLiteral("کیلو"));
        add->submit();
        // One unread message proves that the sheet has sent its change and is now waiting, which
        // is the state the other device's change has to meet.
        QTRY_COMPARE(server.unreadCount(), 1);
        // Name, price and unit equal what was typed into the sheet, so those fields cannot tell
        // the two materials apart; the device, the id and the count (1 against 3) do differ.
        injectFromOther({{"type", "addInitStoreProduct"},
                         {"productId", 4002},
                         {"name", "کره"},
                         {"price", "2500"},
                         {"count", "1"},
                         {"unit", "کیلو"}});
        QCOMPARE(results.size(), 0);
        takeInUnread("addInitStoreProduct");
        QTRY_COMPARE(results.size(), 1);
        // The id comes from the sheet's own result. Had the sheet taken the other device's change
        // as its answer, the result would carry 4002.
        const qint64 newId = results.first().toMap().value("productId").toLongLong();
        QVERIFY(newId != 4002);
        // The other program applies changes in its own time, so its database is read only once it
        // has reached this number.
        QVERIFY2(devices.waitAppliedOnOther(lastNumber()), qPrintable(devices.otherOutput()));
        QCOMPARE(
            otherValue(
                devices,
                QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = %1").arg(newId)),
            3.0);

        // An edit goes out as "updateStoreInitProduct" and comes back under the applied name.
        auto* edit = new EditeStoreInitProduct(newId, QStringLiteral("کره"), 2500, 3,
                                               QStringLiteral("کیلو"), &link);
        open(edit);
        edit->nameField()->setText(QStringLiteral("کره محلی"));
        edit->submit();
        QTRY_COMPARE(results.size(), 2);
        QVERIFY2(devices.waitAppliedOnOther(lastNumber()), qPrintable(devices.otherOutput()));
        bool read = false;
        // The read flag keeps a failed query apart from a missing row, and both are ruled out
        // before first() is called on the rows.
        const auto renamed = devices.otherRows(
            QStringLiteral("SELECT name FROM StoreInitProducts WHERE id = ?"), {newId}, &read);
        QVERIFY(read && !renamed.isEmpty());
        QCOMPARE(renamed.first().value("name").toString(), QStringLiteral("کره محلی"));

        // 2. A purchase of 2.5 kilo of flour from the supplier; another device's purchase of
        // sugar arrives while this sheet waits.
        holdUnread("addInitFactorCheck");
        auto* purchase = new AddNewStoreInitFactor(DB::instance(), &link);
        open(purchase);
        purchase->factorCodeField()->setText(QStringLiteral("F-1"));
        purchase->onSelectProvider(purchase->providers().first());
        purchase->onSelectProduct(*std::find_if(purchase->materials().begin(),
                                                purchase->materials().end(),
                                                [](const auto& m) { return m.id == 7; }));
        // Key clicks add to the text already in a field, so the count and the price are cleared
        // first; otherwise 2.5 would run together with a value shown there.
        purchase->countFields().at(0)->clear();
        QTest::keyClicks(purchase->countFields().at(0), QStringLiteral("2.5"));
        purchase->priceFields().at(0)->clear();
        QTest::keyClicks(purchase->priceFields().at(0), QStringLiteral("3400"));
        purchase->save();
        QTRY_COMPARE(server.unreadCount(), 1);
        // Buys one unit of sugar and carries the resulting stock as newCount, 5 + 1 = 6. The
        // production step counts on this, since its sugar total starts from 6 and not from the
        // seeded 5.
        injectFromOther(
            {{"type", "addInitFactorCheck"},
             {"checkId", 4003},
             {"factorCode", "OTHER"},
             {"providerId", 0},
             {"situation", 0},
             {"checkDescription", ""},
             {"allLogs",
              QVariantList{QVariantMap{{"productId", 9}, {"count", 1}, {"price", 1000}}}},
             {"newCount",
              QVariantList{QVariantMap{{"productId", 9}, {"price", 1000}, {"count", "6"}}}}});
        QCOMPARE(results.size(), 2);
        takeInUnread("addInitFactorCheck");
        QTRY_COMPARE(results.size(), 3);
        QVERIFY2(devices.waitAppliedOnOther(lastNumber()), qPrintable(devices.otherOutput()));
        const QString flour = QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = 7");
        // Flour started at 10 and 2.5 was bought, so both databases must hold 12.5. The price
        // typed into the purchase, 3400, must also have become the material's price on the other
        // device.
        QCOMPARE(hereValue(flour), 12.5);
        QCOMPARE(otherValue(devices, flour), 12.5);
        QCOMPARE(
            otherValue(devices, QStringLiteral("SELECT price FROM StoreInitProducts WHERE id = 7")),
            3400.0);
        QCOMPARE(otherValue(devices,
                            QStringLiteral(
                                "SELECT storeProviderId FROM StoreCheck WHERE factorCode = 'F-1'")),
                 501.0);

        // 3. Two cakes: the materials fall by need × 2, the cake goes from 4 to 6 on both; another
        // device's production of bread does not close the sheet.
        holdUnread("editStoreProductCountByFormula");
        auto* production = new AddProductCountFromInit(DB::instance(), 5, &link);
        open(production);
        // Two steps of one make the two cakes that the result's count is checked against further
        // down.
        production->stepCount(1);
        production->stepCount(1);
        QTest::keyClicks(production->priceField(), QStringLiteral("60000"));
        production->apply();
        QTRY_COMPARE(server.unreadCount(), 1);
        // The bread's production names no materials, so it leaves flour and sugar as they were and
        // the totals below come from the cakes alone.
        injectFromOther({{"type", "editStoreProductCountByFormula"},
                         {"storeProductId", 6},
                         {"newSalePrice", "100"},
                         {"newProductionPrice", "50"},
                         {"newCount", 9},
                         {"changeType", "add"},
                         {"initProducts", QVariantList{}}});
        QCOMPARE(results.size(), 3);
        takeInUnread("editStoreProductCountByFormula");
        QTRY_COMPARE(results.size(), 4);
        QCOMPARE(results.last().toMap().value("count").toDouble(), 2.0);
        QVERIFY2(devices.waitAppliedOnOther(lastNumber()), qPrintable(devices.otherOutput()));
        const QString cake = QStringLiteral("SELECT count FROM StoreProducts WHERE id = 5");
        const QString sugar = QStringLiteral("SELECT count FROM StoreInitProducts WHERE id = 9");
        // Cake: 4 + 2 = 6. Flour: 12.5 - 0.5 × 2 = 11.5. Sugar: 5 + 1 bought by the other device -
        // 1.0 × 2 = 4. Each total is compared in both databases, so a change applied twice or
        // missed on one side shows up.
        QCOMPARE(hereValue(cake), 6.0);
        QCOMPARE(otherValue(devices, cake), 6.0);
        QCOMPARE(hereValue(flour), 11.5);
        QCOMPARE(otherValue(devices, flour), 11.5);
        QCOMPARE(hereValue(sugar), 4.0);
        QCOMPARE(otherValue(devices, sugar), 4.0);
        QCOMPARE(
            otherValue(devices, QStringLiteral("SELECT price FROM StoreProducts WHERE id = 5")),
            60000.0);
        // Checked last, so that the other program must have survived every change it was sent.
        QVERIFY(devices.otherRunning());
    }
};

QTEST_MAIN(RawMaterialsTwoDevicesTest)
#include "raw_materials_two_devices_test.moc"
