/*
 * Covers SmsTemplateStore and TableOrderStore on a database opened anew for each test, along with
 * the map and JSON conversions of SmsTemplate and WaitingInvoice. Templates need no setup, because
 * reading them from an empty table creates the five standard ones; the tests then change them and
 * read the list again. Orders are inserted by the tests under ids they choose, then read back as
 * objects or raw rows. The conversion tests touch no tables.
 */
#include "db/db.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/sms_template_store.h"
#include "db/table_order_store.h"

#include <QtTest>

// SMS templates and open table orders.
class DbSmallTablesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-small")))); }
    void cleanup() { DB::instance().close(); }

    void templatesAreSeededOnce();
    void templatesAfterClearingTakeNewIds();
    void activeTemplate();
    void updateTemplateWritesTextAndMark();
    void templateMapConversion();

    void orderFromJson_data();
    void orderFromJson();
    void orderRoundTripsThroughTable();
    void orderQueries();
    void ordersAreLoadedUpTo500();
};

// The first read seeds five templates with the first one active; the second read must return the
// same ids and texts instead of seeding again.
void DbSmallTablesTest::templatesAreSeededOnce() {
    DB& db = DB::instance();
    const QList<SmsTemplate> first = SmsTemplateStore(db).getTemplates();
    QCOMPARE(first.size(), 5);
    QCOMPARE(first[0].isActive, 1);
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(first[i].isActive, 0);
        // Strictly rising ids fix the list order, which other tests rely on when they use first(),
        // last() or an index.
        QVERIFY(*first[i].id > *first[i - 1].id);
    }
    QVERIFY(first[0].content.startsWith(QStringLiteral("✅ فاکتور شماره $1\n")));
    QVERIFY(first[4].content.endsWith(QStringLiteral("لینک فاکتور: $5")));
    QCOMPARE(first[2].content.count(QLatin1Char('\n')), 6);
    const QList<SmsTemplate> second = SmsTemplateStore(db).getTemplates();
    QCOMPARE(second.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(second[i].id, first[i].id);
        QCOMPARE(second[i].content, first[i].content);
    }
}

// Seeding after a clear must not reuse ids: if the highest was 5, the new ones start at 6 or
// above. An id kept from before the clear therefore cannot point at a different new template.
void DbSmallTablesTest::templatesAfterClearingTakeNewIds() {
    DB& db = DB::instance();
    // The list is in rising id order, so the last entry has the highest id. It is copied out
    // before the clear.
    const qint64 highest = *SmsTemplateStore(db).getTemplates().last().id;
    QVERIFY(AccountStore(db).clearDatabase());
    const QList<SmsTemplate> again = SmsTemplateStore(db).getTemplates();
    QCOMPARE(again.size(), 5);
    QVERIFY(*again.first().id > highest);
}

void DbSmallTablesTest::activeTemplate() {
    DB& db = DB::instance();
    const QList<SmsTemplate> templates = SmsTemplateStore(db).getTemplates();
    // Activating one template also removes the mark from the one active before, here index 0.
    QVERIFY(SmsTemplateStore(db).setActiveTemplate(*templates[3].id));
    QList<SmsTemplate> now = SmsTemplateStore(db).getTemplates();
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(now[i].isActive, i == 3 ? 1 : 0);
    }
    // An id that matches no template still reports success and leaves none active, so a true
    // result does not prove that a template is marked.
    QVERIFY(SmsTemplateStore(db).setActiveTemplate(999));
    now = SmsTemplateStore(db).getTemplates();
    for (const SmsTemplate& t : now) {
        QCOMPARE(t.isActive, 0);
    }
}

// Both fields are saved by one call. Taking the mark off the active template is allowed, and the
// next read does not put it back.
void DbSmallTablesTest::updateTemplateWritesTextAndMark() {
    DB& db = DB::instance();
    SmsTemplate active = SmsTemplateStore(db).getTemplates().first();
    active.content = QStringLiteral("با تشکر از خرید شما");
    active.isActive = 0;
    QVERIFY(SmsTemplateStore(db).updateTemplate(active));
    const SmsTemplate stored = SmsTemplateStore(db).getTemplates().first();
    QCOMPARE(stored.content, QStringLiteral("با تشکر از خرید شما"));
    QCOMPARE(stored.isActive, 0);
}

void DbSmallTablesTest::templateMapConversion() {
    const SmsTemplate fromRow =
        SmsTemplate::fromMap({{"id", QVariant()}, {"content", QStringLiteral("$1")}});
    // A null id becomes no value and not 0, and the absent isActive becomes 0.
    QCOMPARE(fromRow.id, std::nullopt);
    QCOMPARE(fromRow.isActive, 0);
    const QVariantMap map = fromRow.toMap();
    // The key is checked apart from its value, because value() on a missing key also returns a
    // null QVariant.
    QVERIFY(map.contains(QStringLiteral("id")));
    QVERIFY(map.value(QStringLiteral("id")).isNull());
    QCOMPARE(map.value(QStringLiteral("content")).toString(), QStringLiteral("$1"));
}

void DbSmallTablesTest::orderFromJson_data() {
    QTest::addColumn<QVariantMap>("input");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("turn");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("tableNumber");
    QTest::addColumn<QString>("allOrders");

    // Numbers that arrive as text are parsed, and the approval text "1" counts as true.
    QTest::newRow("texts as numbers") << QVariantMap{{"id", "42"},
                                                     {"turn", "7"},
                                                     {"approved", "1"},
                                                     {"tableNumber", "5"},
                                                     {"allOrders", "{}"}}
                                      << qint64(42) << 7 << true << "5"
                                      << "{}";
    // The text "true" does not approve an order, although QVariant::toBool() would accept it.
    // Absent fields become turn 0, table "0" and order text "{}".
    QTest::newRow("null id and text true")
        << QVariantMap{{"id", QVariant()}, {"approved", "true"}} << qint64(0) << 0 << false << "0"
        << "{}";
    // A fractional turn is dropped to 0, neither rounded nor cut to 2.
    QTest::newRow("bool and integer approval")
        << QVariantMap{{"id", 3}, {"approved", true}, {"turn", 2.5}} << qint64(3) << 0 << true
        << "0"
        << "{}";
    // A list is turned into compact JSON text. Its keys come out sorted, so count precedes
    // productId whatever the input order.
    QTest::newRow("lines as a list")
        << QVariantMap{{"id", 1},
                       {"approved", 1},
                       {"allOrders", QVariantList{QVariantMap{{"productId", 1}, {"count", 2}},
                                                  QVariantMap{{"productId", 9}, {"count", 1}}}}}
        << qint64(1) << 0 << true << "0"
        << R"([{"count":2,"productId":1},{"count":1,"productId":9}])";
    // Text that is not valid JSON passes through untouched, so allOrders cannot be assumed to
    // parse.
    QTest::newRow("loose text kept exactly")
        << QVariantMap{{"id", 2}, {"allOrders", "{0: {productId: '5', count: '1'}}"}} << qint64(2)
        << 0 << false << "0"
        << "{0: {productId: '5', count: '1'}}";
}

void DbSmallTablesTest::orderFromJson() {
    QFETCH(QVariantMap, input);
    const WaitingInvoice order = WaitingInvoice::fromJson(input);
    QTEST(order.id, "id");
    QTEST(order.turn, "turn");
    QTEST(order.approved, "approved");
    QTEST(order.tableNumber, "tableNumber");
    QTEST(order.allOrders, "allOrders");
    // No data row supplies deleting or sender, so these two checks hold for all of them.
    QCOMPARE(order.deleting, false);
    QCOMPARE(order.sender, QString());
}

void DbSmallTablesTest::orderRoundTripsThroughTable() {
    DB& db = DB::instance();
    WaitingInvoice order;
    order.id = 77;
    order.sender = QStringLiteral("صندوق ۲");
    order.number = QStringLiteral("علی");
    order.tableNumber = QStringLiteral("4");
    order.allOrders = QStringLiteral(R"({"0":{"productId":3,"count":2}})");
    order.approved = true;
    order.turn = 12;
    order.deleting = true;
    QVERIFY(TableOrderStore(db).insertInvoice(order));
    const std::optional<WaitingInvoice> stored = TableOrderStore(db).getInvoiceById(77);
    QVERIFY(stored);
    // Equal JSON although deleting differs between the two objects: the mark is not part of
    // toJson(), and the next check shows it is not stored either.
    QCOMPARE(stored->toJson(), order.toJson());
    QCOMPARE(stored->deleting, false);
    QCOMPARE(TableOrderStore(db).getWaitingInvoiceById(77)->value("approved").toInt(), 1);
    // Failure reaches the caller: a NOT NULL column given NULL through a broken record.
    QVERIFY(
        db.exec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON WaitingInvoices BEGIN "
                               "SELECT RAISE(ABORT, 'disk is full'); END")));
    // A new id, so the stored order 77 plays no part in the refusal. The trigger aborts the
    // insert, and insertInvoice() must report that as false.
    order.id = 78;
    QVERIFY(!TableOrderStore(db).insertInvoice(order));
}

void DbSmallTablesTest::orderQueries() {
    DB& db = DB::instance();
    // An unknown id gives no value in both the object and the raw row form.
    QCOMPARE(TableOrderStore(db).getInvoiceById(5), std::nullopt);
    QCOMPARE(TableOrderStore(db).getWaitingInvoiceById(5), std::nullopt);
    WaitingInvoice order;
    order.id = 5;
    QVERIFY(TableOrderStore(db).insertInvoice(order));
    QVERIFY(TableOrderStore(db).updateInvoiceApproved(5));
    // Approving an already approved order still succeeds, so the call can be repeated.
    QVERIFY(TableOrderStore(db).updateInvoiceApproved(5));
    QVERIFY(TableOrderStore(db).getInvoiceById(5)->approved);
    QVERIFY(TableOrderStore(db).updateInvoiceAllOrders(5, QStringLiteral("{\"0\":{}}")));
    QCOMPARE(TableOrderStore(db).getInvoiceById(5)->allOrders, QStringLiteral("{\"0\":{}}"));
    QVERIFY(TableOrderStore(db).deleteInvoice(5));
    QCOMPARE(TableOrderStore(db).getInvoiceById(5), std::nullopt);
}

// Stores 501 orders, one above the limit, and expects 500 back. Which order is left out is not
// checked.
void DbSmallTablesTest::ordersAreLoadedUpTo500() {
    DB& db = DB::instance();
    // One transaction spares a separate commit for each insert. QVERIFY cannot be used inside, as
    // it expands to a bare return and the lambda returns bool, so a failed insert is passed out as
    // false.
    QVERIFY(db.transaction([&] {
        for (int i = 1; i <= 501; ++i) {
            WaitingInvoice order;
            order.id = i;
            if (!TableOrderStore(db).insertInvoice(order)) {
                return false;
            }
        }
        return true;
    }));
    QCOMPARE(TableOrderStore(db).getInvoices().size(), 500);
}

// No GUI is needed here either, and the moc include must stay below the class it was generated
// from.
QTEST_GUILESS_MAIN(DbSmallTablesTest)
#include "db_small_tables_test.moc"
