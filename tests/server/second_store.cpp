/*
 * Builds the fixed data of one store and hands it back by value: who signs in, the account values,
 * the download's summary and its rows of customers and products. Nothing is shared between calls,
 * and the given day only sets the products' addedDate, so the same day gives an equal store.
 */
#include "server/second_store.h"

namespace secondstore {

StoreFixture fixture(const QDate& today) {
    StoreFixture store;
    store.phone = QStringLiteral("09120000002");
    store.userId = 8;
    store.userCode = QStringLiteral("SC-8-b71e02");
    // accountNow lays the day's profile edits over these keys, so an edited storeName replaces the
    // one here. A position has no entry until an edit brings lat or lan.
    store.account = {
        {QStringLiteral("storeName"), QStringLiteral("نانوایی دوم")},
        {QStringLiteral("storeStatus"), QStringLiteral("سوپرمارکت")},
        {QStringLiteral("storeProvince"), QStringLiteral("تهران")},
        {QStringLiteral("storeCity"), QStringLiteral("تهران")},
        {QStringLiteral("storeArea"), QStringLiteral("منطقه 6")},
        {QStringLiteral("address"), QStringLiteral("خیابان انقلاب، پلاک 40")},
        {QStringLiteral("managerName"), QStringLiteral("علی رضایی")},
        {QStringLiteral("deviceNumber"), 1},
        {QStringLiteral("deviceCode"), QStringLiteral("DV1")},
        {QStringLiteral("currentTurn"), QJsonValue::Null},
        {QStringLiteral("turnResetTime"), QStringLiteral("00:00")},
    };
    // last_temp_id is the running number the first download hands out.
    store.summary = {{QStringLiteral("batch_size"), 50}, {QStringLiteral("last_temp_id"), 10}};
    // The row has no lottery column; customersNow adds one once the store memory holds club credit
    // for this phone.
    store.rows.insert(
        QStringLiteral("users"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), 51},
                               {QStringLiteral("name"), QStringLiteral("نرگس")},
                               {QStringLiteral("phone"), QStringLiteral("09123333333")}}});
    // Counts and prices are plain numbers here. In a later download keepChanged leaves them alone
    // while the double holds equal ones: count stays 40 until the stock kept for id 61 differs.
    store.rows.insert(
        QStringLiteral("products"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), 61},
                               {QStringLiteral("name"), QStringLiteral("نان سنگک")},
                               {QStringLiteral("count"), 40},
                               {QStringLiteral("unit"), QStringLiteral("عدد")},
                               {QStringLiteral("price"), 30000},
                               {QStringLiteral("productionPrice"), 20000},
                               {QStringLiteral("kID"), QStringLiteral("6100")},
                               // The download refuses a product row without its category.
                               {QStringLiteral("category"), QStringLiteral("نان")},
                               {QStringLiteral("addedDate"), today.toString(Qt::ISODate)}},
                   // The id of the first demo store's cake: a line of that store kept by id would
                   // find this product here.
                   QJsonObject{{QStringLiteral("id"), 103},
                               {QStringLiteral("name"), QStringLiteral("نان بربری")},
                               {QStringLiteral("count"), 20},
                               {QStringLiteral("unit"), QStringLiteral("عدد")},
                               {QStringLiteral("price"), 25000},
                               {QStringLiteral("productionPrice"), 15000},
                               {QStringLiteral("kID"), QStringLiteral("6103")},
                               {QStringLiteral("category"), QStringLiteral("نان")},
                               {QStringLiteral("addedDate"), today.toString(Qt::ISODate)}}});
    return store;
}

}  // namespace secondstore
