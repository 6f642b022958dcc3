#pragma once

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// A store as the server double holds it: its account, what the code check and the summary
// answer, and the rows of every download kind.
struct StoreFixture {
    QString phone;
    qint64 userId = 0;
    QString userCode;     // the account code the double hands out and checks
    QJsonObject account;  // the account values of an accepted code check
    QJsonObject summary;  // extra keys of the summary answer ("batch_size", "last_temp_id", ...)
    QHash<QString, QJsonArray> rows;  // kind ("sync_type") -> rows
    // Orders placed with suppliers: the broadcast's members ("invoiceId", "logo", "firstProduct",
    // "provider", "finalPrice", "date", "situation") and the detail's ("products", "days",
    // "mainOff"; "payedPrice", "remindedPrice", "referenceId" when received; "cancelText"
    // when cancelled).
    QJsonArray supplierOrders;
    // The "addNewProviderOrder" broadcast of each supplier order.
    QList<QVariantMap> supplierOrderBroadcasts() const;
    // The conversation with the support desk, newest first ("id", "text", "date", "type").
    QJsonArray helpMessages;
    // The home check's answer after "check" and "userExists" (the double's usual values when
    // empty: supplier orders on, no logo, the SMS credit, and the asking device's own number
    // and code).
    QJsonObject home;
    // The store's SMS credit, which the home check (when `home` is empty) and the summary report;
    // each group SMS sent lowers it by its parts times its numbers.
    int smsCredit = 250;
    // The group SMS batches the double recorded, newest first, as its report lists them.
    QJsonArray smsBatches;

    // A small café with a few rows of every kind, pages of 2 rows, and values in the forms the
    // server really sends (prices as 1500.0, counts as text, "hasDebt" as 1 or true, dates
    // with "/" or a time part).
    static StoreFixture small(const QDate& today);
    // A large shop: `products` products, `invoices` invoices spread over the 90 days before
    // `today`, 2000 customers, pages of 1000 rows.
    static StoreFixture large(const QDate& today, int products, int invoices);
};

// The server's central product catalogue, the same for every store: three teas and coffees, of
// which only the first has a picture (one "salePrice" is a text, one product has no "image").
namespace centralcatalogue {
QJsonArray products();
// The category names "apis/store-categories" answers.
QJsonArray categories();
// The picture of the first product: its path from the host ("/media/catalogue/green-tea.jpg")
// and its JPEG bytes.
QString imagePath();
QByteArray imageBytes();
}  // namespace centralcatalogue
