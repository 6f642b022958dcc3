/*
 * Builds a small café in the open database, then condenses what an action may have changed into a
 * value that compares with ==. Seeding comes first. A mark taken before an action and one taken
 * after it are equal when none of the observed things moved. Both halves read and write through
 * DB::instance(), so the database must be open before either runs, while the frames and broadcasts
 * in a mark come from the test server behind the two devices.
 */
#include "support/action_store.h"

#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"
#include "db/settings_store.h"
#include "server/test_server.h"
#include "support/two_devices.h"

namespace actionstore {

bool seed(const Seed& how) {
    DB& db = DB::instance();
    StoreInitProduct beans;
    beans.id = kBeans;
    beans.name = QStringLiteral("قهوه دانه");
    beans.unit = QStringLiteral("کیلو");
    beans.price = 800;
    beans.count = how.beans;
    QList<StoreInitProduct> materials{beans};
    if (how.milk) {
        StoreInitProduct milk;
        milk.id = kMilk;
        milk.name = QStringLiteral("شیر");
        milk.unit = QStringLiteral("لیتر");
        milk.price = 300;
        milk.count = 20;
        materials << milk;
    }
    StoreUser customer;
    customer.id = kCustomer;
    customer.name = QStringLiteral("مریم");
    customer.phone = QStringLiteral("09121111111");
    // The chain stops at the first write that fails, so the steps after it are not tried. The
    // UPDATE changes rows that Users already has and adds none.
    const bool stored =
        db.exec(QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
        SettingsStore(db).updateOnlineApp(true) == WriteResult::Written &&
        ProductStore(db).insertProduct(StoreProducts(kEspresso, QStringLiteral("اسپرسو"), 40,
                                                     QStringLiteral("عدد"), QString(), 1500, 0, 0,
                                                     900, 0, 0.0, 0.0, kEspressoCode, QString())) &&
        ProductStore(db).insertProduct(StoreProducts(kSugar, QStringLiteral("قند"), 11.75,
                                                     QStringLiteral("کیلو"), QString(), 80000, 0, 0,
                                                     60000, 0, 0.0, 0.0, kSugarCode, QString())) &&
        ProductStore(db).insertProduct(StoreProducts(kCake, QStringLiteral("کیک"), 100,
                                                     QStringLiteral("عدد"), QString(), 2000, 0, 0,
                                                     1200, 0, 0.0, 0.0, kCakeCode, QString())) &&
        RawMaterialStore(db).insertMultipleProductsSafely(materials) &&
        CustomerStore(db).insertStoreUser(customer);
    // The formula refers to the espresso and the beans, so it is written only after both are
    // stored. Without a formula the result is that of the chain above.
    if (!stored || !how.espressoFormula) {
        return stored;
    }
    StoreInitProductFormula formula;
    formula.mainProductId = kEspresso;
    // The 7 is kBeans written out inside the JSON text, so a change of that constant must be
    // repeated here.
    formula.allInitProduct = QStringLiteral(R"([{"initProductId":7,"count":0.018}])");
    return bool(RawMaterialStore(db).insertOrUpdateStoreInitProductFormula({formula}));
}

Mark markOf(TwoDevices& devices) {
    Mark mark;
    for (const TestServer::ReceivedFrame& frame : devices.server().receivedFrames()) {
        const QString type = frame.json.value(QStringLiteral("type")).toString();
        // Pings come on the link's own timing; counting them could make two marks differ with no
        // action between them.
        if (type != QLatin1String("ping")) {
            mark.frames << type;
        }
    }
    mark.broadcasts = devices.server().storedBroadcasts(TwoDevices::kStore).size();
    DB& db = DB::instance();
    // group_concat over an empty table gives NULL, which becomes an empty string here.
    const auto value = [&db](const char* sql) {
        return db.selectValue(QString::fromLatin1(sql)).toString();
    };
    // With no sales, table orders or formulas the text begins 0/0// because the third part is
    // empty.
    mark.here =
        QStringList{value("SELECT COUNT(*) FROM StoreMainInvoices"),
                    value("SELECT COUNT(*) FROM WaitingInvoices"),
                    value("SELECT group_concat(allInitProduct, '|') FROM "
                          "StoreInitProductFormula"),
                    value("SELECT group_concat(id || ':' || count, '|') FROM StoreProducts"),
                    value("SELECT group_concat(id || ':' || count, '|') FROM "
                          "StoreInitProducts")}
            .join(QLatin1Char('/'));
    return mark;
}

}  // namespace actionstore
