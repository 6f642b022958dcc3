#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/product_list_model.h"
#include "services/purchase_invoice.h"
#include "support/recording_access_gate.h"
#include "support/purchase_two_devices.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "util/money.h"

#include <QJsonDocument>
#include <QtTest>

// The product list open on this device follows the stock and price of a purchase and a
// production within a second of their broadcast being applied, whichever device made them,
// without being reopened; the other device's file follows the same changes.
namespace {

constexpr int kWithinASecond = 1000;
const QString kStock = QStringLiteral("SELECT count, price FROM StoreProducts WHERE id = 1");

// A purchase of the product as the entry sheet writes it, sent as the other device.
QVariantMap purchaseElsewhere(double count, qint64 buy, qint64 sale) {
    ProductCheckModel line;
    line.productId = 1;
    line.productName = QStringLiteral("کالای پ");
    line.productUnit = QStringLiteral("عدد");
    line.count = count;
    line.productionPrice = buy;
    line.salePrice = sale;
    line.finalPrice = money::lineGross(buy, count);
    purchase::EntryForm form;
    form.factorCode = QStringLiteral("F-200");
    QVariantMap message =
        QJsonDocument::fromJson(purchase::addFactorCheckMessage(form, {line}, 5).toUtf8())
            .toVariant()
            .toMap();
    message.insert(QStringLiteral("deviceId"), TwoDevices::kOtherDevice);
    return message;
}

}  // namespace

class ProductListFollowsStockTwoDevicesTest : public QObject {
    Q_OBJECT
private:
    // The row of product 1 as the open list holds it: stock and price.
    static QString shownRow(const AllStoreProducts& list) {
        const int row = list.model().rowOf(1);
        if (row < 0) {
            return QStringLiteral("absent");
        }
        const StoreProducts shown = list.model().product(row);
        return QStringLiteral("%1|%2").arg(shown.count).arg(shown.price);
    }
    void otherHolds(TwoDevices& devices, const QString& expected) {
        const qint64 last = devices.server().storedBroadcasts(TwoDevices::kStore).last().id;
        QVERIFY2(devices.waitAppliedOnOther(last), qPrintable(devices.otherOutput()));
        const QVariantMap row = devices.otherRows(kStock).value(0);
        QCOMPARE(QStringLiteral("%1|%2")
                     .arg(row.value("count").toDouble())
                     .arg(row.value("price").toLongLong()),
                 expected);
    }

private slots:
    void listFollowsPurchasesAndProductions() {
        TwoDevices devices;
        QVERIFY2(purchasestore::start(devices), qPrintable(devices.error()));
        RecordingAccessGate gate;
        gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };

        QWidget window;
        window.resize(1280, 900);
        auto* connection = new ConnectingState(&window);
        connection->setTextMain(ConnectingState::onlineText());
        auto* list = new AllStoreProducts(DB::instance(), AllStoreProductsPorts{}, &window);
        window.show();
        QTRY_VERIFY(!list->model().isLoading());
        QCOMPARE(shownRow(*list), QStringLiteral("2|1000"));

        // A purchase booked here: 3 more at a sale price of 1,200.
        int closes = 0;
        RecordingMessages messages;
        AddNewStoreFactor entry(
            DB::instance(), QStringLiteral("علی"), 5,
            purchasestore::ports([&closes](QWidget*, const QVariant&) { ++closes; }));
        purchasestore::fillThreeBought(entry);
        entry.submitFactor();
        QTRY_COMPARE_WITH_TIMEOUT(closes, 1, 15000);
        QVERIFY2(messages.texts("error").isEmpty(), qPrintable(messages.texts("error").join(',')));
        QVERIFY(devices.waitAppliedHere(
            devices.server().storedBroadcasts(TwoDevices::kStore).last().id));
        QTRY_COMPARE_WITH_TIMEOUT(shownRow(*list), QStringLiteral("5|1200"), kWithinASecond);
        otherHolds(devices, QStringLiteral("5|1200"));

        // A purchase booked on the other device: 4 more at 1,300.
        const qint64 bought = devices.send(purchaseElsewhere(4, 950, 1300));
        QVERIFY(bought > 0);
        QVERIFY(devices.waitAppliedHere(bought));
        QTRY_COMPARE_WITH_TIMEOUT(shownRow(*list), QStringLiteral("9|1300"), kWithinASecond);
        otherHolds(devices, QStringLiteral("9|1300"));

        // A production on the other device: 2 made from a formula, at a sale price of 1,400.
        const qint64 made = devices.send({{"type", "editStoreProductCountByFormula"},
                                          {"deviceId", TwoDevices::kOtherDevice},
                                          {"storeProductId", 1},
                                          {"newSalePrice", "1400"},
                                          {"newProductionPrice", "700"},
                                          {"newCount", 2},
                                          {"initProducts", QVariantList{}}});
        QVERIFY(made > 0);
        QVERIFY(devices.waitAppliedHere(made));
        QTRY_COMPARE_WITH_TIMEOUT(shownRow(*list), QStringLiteral("11|1400"), kWithinASecond);
        otherHolds(devices, QStringLiteral("11|1400"));
    }
};

QTEST_MAIN(ProductListFollowsStockTwoDevicesTest)
#include "product_list_follows_stock_two_devices_test.moc"
