/*
 * Feeds purchase broadcasts to the code that applies them and checks the resulting rows and the
 * event sent on. Most cases are table rows: kinds_data lists a message with its expected result,
 * events and queries, and the shared checkKindRow runs them. One separate test looks inside the
 * event. Each case begins with the same two materials, because init opens a fresh database before
 * every test function and every data row.
 */
#include <QtTest>

#include "db/db.h"
#include "support/broadcast_fixture.h"

// What a raw-material purchase broadcast writes: the purchase, and the new stock and price of
// each material it lists.
class RawMaterialBroadcastsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("raw_material_broadcasts")));
        QVERIFY(bfix::seedAccount());
        // The starting point for the expected values below: flour has 1.5 in stock at 100, milk
        // has 10 at 50.
        QVERIFY(
            bfix::exec("INSERT INTO StoreInitProducts (id, name, price, count, unit) VALUES "
                       "(30, 'flour', 100, 1.5, 'kg'), (31, 'milk', 50, 10, 'l')"));
    }

    void kinds_data() {
        bfix::addKindColumns();
        // Only newCount varies between the rows that use this text; it fills the %1 place. The
        // bought lines in allLogs stay the same, 2.5 of flour at 120.
        const QString purchase =
            "{\"message\":\"addInitFactorCheck\",\"checkId\":71,\"checkDescription\":\"d\","
            "\"factorCode\":\"f\",\"providerId\":4,\"situation\":1,"
            "\"allLogs\":[{\"productId\":30,\"count\":2.5,\"price\":120}],\"newCount\":%1}";
        // newCount holds the final stock, not an amount to add: flour had 1.5, bought 2.5, and
        // ends at 4. Milk changes too although allLogs does not list it, so the stock follows
        // newCount. Counts sent as text are stored as numbers.
        QTest::newRow("purchase raises the stock and sets the price")
            << QStringList{}
            << purchase.arg(
                   "[{\"productId\":30,\"price\":120,\"count\":\"4\"},"
                   "{\"productId\":31,\"price\":55,\"count\":\"12.5\"}]")
            << true << QStringList{"addInitCheckFinalMessage"}
            << QStringList{
                   "SELECT count || '|' || price FROM StoreInitProducts WHERE id=30 => 4.0|120",
                   "SELECT count || '|' || price FROM StoreInitProducts WHERE id=31 => 12.5|55",
                   "SELECT isPassed FROM StoreCheck WHERE id=71 => 1"};
        // The count "x" leaves flour at 1.5 and the plain string is passed over. Milk comes after
        // both and still gets its 4; its entry has no price, so the old 50 stays.
        QTest::newRow("an unreadable entry is skipped, the rest applies")
            << QStringList{}
            << purchase.arg(
                   "[{\"productId\":30,\"count\":\"x\"},\"junk\","
                   "{\"productId\":31,\"count\":4}]")
            << true << QStringList{"addInitCheckFinalMessage"}
            << QStringList{
                   "SELECT count FROM StoreInitProducts WHERE id=30 => 1.5",
                   "SELECT count || '|' || price FROM StoreInitProducts WHERE id=31 => 4.0|50",
                   "SELECT count(*) FROM StoreCheck WHERE id=71 => 1"};
        // Material 99 is not seeded. The event is still expected, and flour keeps its stock.
        QTest::newRow("a material missing here changes nothing else")
            << QStringList{} << purchase.arg("[{\"productId\":99,\"count\":3}]") << true
            << QStringList{"addInitCheckFinalMessage"}
            << QStringList{"SELECT count FROM StoreInitProducts WHERE id=30 => 1.5"};
        // The message asks for 9 of flour but has no checkId, so the stock stays at 1.5 and no
        // event is expected.
        QTest::newRow("without a purchase id nothing is written")
            << QStringList{}
            << "{\"message\":\"addInitFactorCheck\",\"checkDescription\":\"d\",\"factorCode\":"
               "\"f\",\"providerId\":4,\"situation\":0,\"newCount\":[{\"productId\":30,"
               "\"count\":9}]}"
            << false << QStringList{}
            << QStringList{"SELECT count FROM StoreInitProducts WHERE id=30 => 1.5"};
    }
    void kinds() { bfix::checkKindRow(); }

    // The event carries the purchase's own fields, so the sheet that sent it knows its answer.
    void eventNamesThePurchase() {
        // newCount is empty here, so the event has to carry the purchase's fields even when no
        // stock changes.
        const bfix::Applied applied = bfix::apply(bfix::json(
            "{\"message\":\"addInitFactorCheck\",\"checkId\":72,\"checkDescription\":\"\","
            "\"factorCode\":\"F-9\",\"providerId\":501,\"situation\":0,"
            "\"allLogs\":[{\"productId\":30,\"count\":1,\"price\":5}],\"newCount\":[]}"));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        const QVariantMap event = applied.payload("addInitCheckFinalMessage");
        QCOMPARE(event.value("factorCode").toString(), QStringLiteral("F-9"));
        QCOMPARE(event.value("providerId").toInt(), 501);
        QCOMPARE(event.value("allLogs").toList().size(), 1);
    }
};

QTEST_GUILESS_MAIN(RawMaterialBroadcastsTest)
#include "raw_material_broadcasts_test.moc"
