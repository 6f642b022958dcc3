/*
 * Seeds a pair of devices with one product and one supplier, types a purchase into the entry
 * sheet, and supplies ports that answer at once. start() comes first, since fillThreeBought()
 * reads the product from the database.
 */
#include "support/purchase_two_devices.h"

#include "db/db.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "screens/store_products/add_new_store_factor.h"
#include "support/two_devices.h"

#include <QLineEdit>

namespace purchasestore {

bool start(TwoDevices& devices) {
    // A failed product insert skips the supplier and fails the seed.
    if (!devices.start([] {
            return ProductStore(DB::instance())
                       .insertProduct(StoreProducts(
                           1, QStringLiteral("کالای پ"), 2, QStringLiteral("عدد"), QString(), 1000,
                           0, 0, 800, 0, 0, 0, QStringLiteral("5551"), QString(), 0, QString())) &&
                   PurchaseStore(DB::instance()).addStoreProvider({5, QStringLiteral("علی")});
        }))
        return false;
    // Must match the count of 2 in the seeded row.
    devices.server().setStoreStock(TwoDevices::kStore, {{1, 2.0}});
    return true;
}

void fillThreeBought(AddNewStoreFactor& entry) {
    entry.addProductToFactor(*ProductStore(DB::instance()).getProductById(1));
    // Adding the product counts as one, and two presses make 3. Row 0 is taken to be that product,
    // so the entry must be empty beforehand.
    entry.pressPlus(0);
    entry.pressPlus(0);
    entry.buyPriceBox(0)->setText("900");
    entry.salePriceBox(0)->setText("1200");
    entry.factorCodeField()->setText("F-100");
}

PurchasePorts ports(std::function<void(QWidget*, const QVariant&)> close) {
    PurchasePorts p;
    p.isOnline = [](QWidget*) { return true; };
    p.products = [](QWidget*) { return nullptr; };
    p.storeType = [] { return QStringLiteral("سوپرمارکت"); };
    p.confirm = [](QWidget*, const QString&, const QString&, const QString&, const QString&,
                   std::function<void(bool)> done) { done(true); };
    p.close = std::move(close);
    return p;
}

}  // namespace purchasestore
