/*
 * Takes one sale through the three routes by which its row can come about and compares finalPrice,
 * remindPrice and debt each time with figures from the data row. storeOffline writes the first row
 * and bfix::apply the second, both read back from StoreMainInvoices; initrows::convert only
 * returns a list of values, which is compared without being stored. The three share the same
 * lines, discounts and paid part, so a change to the arithmetic of one route alone makes the test
 * fail.
 */
#include <QtTest>

#include "db/customer_store.h"
#include "db/db.h"
#include "services/counter_sale_records.h"
#include "services/counter_sent_sale.h"
#include "services/init_rows.h"
#include "support/broadcast_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// One sale stored three ways must hold the same totals: this device's own copy of it (kept while
// the server had not answered), the sale's broadcast, and the first download of a device that
// signs in later. `finalPrice` is the lines at list price, `debt` the part paid, `remindPrice`
// what is left of the list price on a credit sale (0 on any other).
namespace {

struct SaleLine {
    qint64 product;
    double count;
    qint64 price;
    qint64 off;
};

// One list serves all three routes: as a list in the broadcast, as JSON in the download, and as
// text in the device's own copy, which textOf makes from it.
QVariantList linesOf(const QList<SaleLine>& lines) {
    QVariantList list;
    for (const SaleLine& l : lines) {
        list << QVariantMap{{"productId", l.product}, {"count", l.count},
                            {"basePrice", l.price},   {"off", l.off},
                            {"productionPrice", 0},   {"name", QStringLiteral("p")}};
    }
    return list;
}

QString textOf(const QVariantList& lines) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromVariantList(lines)).toJson(QJsonDocument::Compact));
}

struct Totals {
    double finalPrice = -1;
    double remindPrice = -1;
    qint64 debt = -1;
    // qFuzzyCompare is of no use when one side is 0, which remindPrice is on a cash sale, so both
    // sides are moved up by 1 first.
    bool operator==(const Totals& o) const {
        return qFuzzyCompare(1 + finalPrice, 1 + o.finalPrice) &&
               qFuzzyCompare(1 + remindPrice, 1 + o.remindPrice) && debt == o.debt;
    }
};

// QCOMPARE calls this to print the two sides when they differ, and frees the text itself with
// delete[], which is why it comes from qstrdup.
char* toString(const Totals& t) {
    return qstrdup(qPrintable(QStringLiteral("finalPrice %1, remindPrice %2, debt %3")
                                  .arg(t.finalPrice)
                                  .arg(t.remindPrice)
                                  .arg(t.debt)));
}

Totals storedTotals(qint64 id) {
    // A row that isn't there gives an empty map and so three zeros; finalPrice is above 0 in each
    // data row, so the comparison still fails.
    const QVariantMap row = DB::instance()
                                .selectRows(QStringLiteral("SELECT finalPrice, remindPrice, debt "
                                                           "FROM StoreMainInvoices WHERE id = ?"),
                                            {id})
                                .value(0);
    return {row.value("finalPrice").toDouble(), row.value("remindPrice").toDouble(),
            row.value("debt").toLongLong()};
}

}  // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace that holds SaleLine.
Q_DECLARE_METATYPE(QList<SaleLine>)

class SaleTotalsRuleTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("sale_totals_rule")));
        // A stock of 100 is more than any data row sells. The price of 1,000 is not that of each
        // line (45,000 and 2,000 also occur), so totals taken from the product instead of the line
        // would show.
        for (qint64 id : {1, 2, 3}) QVERIFY(bfix::seedProduct(id, 100, 1000));
    }

    void everyOriginStoresTheSameTotals_data() {
        QTest::addColumn<QList<SaleLine>>("lines");
        QTest::addColumn<qint64>("off");
        QTest::addColumn<qint64>("clubOff");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<qint64>("cash");
        QTest::addColumn<double>("listed");
        const QList<SaleLine> discounted{{1, 2.5, 1000, 10}, {2, 1, 45000, 0}};
        // 2.5 × 1,000 + 1 × 45,000 = 47,500. Neither the 10 % on the line nor the 500 and 100 off
        // the invoice lowers it; with 3,000 paid on credit, 47,500 - 3,000 = 44,500 is left.
        QTest::newRow("credit with a cash part and every discount")
            << discounted << qint64(500) << qint64(100) << true << qint64(3000) << 47500.0;
        QTest::newRow("cash") << discounted << qint64(500) << qint64(100) << false << qint64(0)
                              << 47500.0;
        // 0.375 × 2,000 = 750: the fraction of a unit is not rounded, and with nothing paid the
        // whole 750 is left.
        QTest::newRow("weighed line on credit, nothing paid")
            << QList<SaleLine>{{3, 0.375, 2000, 5}} << qint64(0) << qint64(0) << true << qint64(0)
            << 750.0;
    }
    void everyOriginStoresTheSameTotals() {
        QFETCH(QList<SaleLine>, lines);
        QFETCH(qint64, off);
        QFETCH(qint64, clubOff);
        QFETCH(bool, credit);
        QFETCH(qint64, cash);
        QFETCH(double, listed);
        const Totals expected{listed, credit ? listed - double(cash) : 0.0, cash};

        // This device's own copy, as the counter keeps it when no answer comes.
        CounterSentSale sale;
        sale.lines = linesOf(lines);
        sale.linesText = textOf(sale.lines);
        sale.off = off;
        sale.clubOff = clubOff;
        sale.cashPart = cash;
        sale.hasDept = credit;
        sale.total = 40000;  // what the counter showed; not a stored total
        sale.payable = 39400;
        sale.payId = QStringLiteral("P-1");
        if (clubOff > 0) {
            // A club discount is a customer's credit, spent by the sale that takes it.
            StoreUser member;
            member.id = 1;
            member.name = QStringLiteral("عضو باشگاه");
            member.phone = QStringLiteral("09121111111");
            member.lottery = clubOff;
            QVERIFY(CustomerStore(DB::instance()).insertStoreUser(member));
            sale.phone = member.phone;
        }
        sale.date = QStringLiteral("2025-03-07");
        sale.time = QStringLiteral("10:00:00");
        const auto stored =
            CounterSaleRecords::storeOffline(sale, QDateTime(QDate(2025, 3, 7), QTime(10, 0)));
        QVERIFY(stored.written);
        // No row id is set on the sale, so the row is found by the pay id, which is kept in
        // paymentItems.
        const qint64 ownId = DB::instance()
                                 .selectValue(QStringLiteral(
                                     "SELECT id FROM StoreMainInvoices WHERE paymentItems = 'P-1'"))
                                 .toLongLong();
        QCOMPARE(storedTotals(ownId), expected);

        // The sale's broadcast on another device.
        const bfix::Applied applied = bfix::apply({{"message", "addMainOrder"},
                                                   {"invoiceId", 9000},
                                                   {"phone", "09120000009"},
                                                   {"allOrders", sale.lines},
                                                   {"off", off},
                                                   {"clubOff", clubOff},
                                                   {"debt", cash},
                                                   {"hasDebt", credit},
                                                   {"allNewProductCount", QVariantList{}},
                                                   {"seqId", 1},
                                                   {"turn", 1},
                                                   {"date", sale.date},
                                                   {"time", sale.time},
                                                   {"deviceId", "device-B"}});
        QVERIFY2(applied.ok, qPrintable(applied.error));
        // The message has its own invoice id and no pay id, so the result is read from row 9000,
        // beside the one stored above.
        QCOMPARE(storedTotals(9000), expected);

        // The first download of a device that signs in later.
        initrows::RowContext context;
        context.today = QDate(2025, 3, 7);
        // The download names things differently from the broadcast: the lines come under orders
        // and the phone under name.
        const QVariantList row =
            initrows::convert(QStringLiteral("invoices"),
                              QJsonObject{{"id", 9000},
                                          {"name", "09120000009"},
                                          {"orders", QJsonArray::fromVariantList(sale.lines)},
                                          {"off", off},
                                          {"clubOff", clubOff},
                                          {"debt", cash},
                                          {"hasDebt", credit},
                                          {"date", sale.date},
                                          {"time", sale.time}},
                              context);
        const QStringList columns = initrows::columnsOf(QStringLiteral("invoices"));
        // convert gives bare values, so each is found through its column's position in columnsOf,
        // not by a fixed index.
        const Totals downloaded{row.value(columns.indexOf("finalPrice")).toDouble(),
                                row.value(columns.indexOf("remindPrice")).toDouble(),
                                row.value(columns.indexOf("debt")).toLongLong()};
        QCOMPARE(downloaded, expected);
    }
};

QTEST_MAIN(SaleTotalsRuleTest)
#include "sale_totals_rule_test.moc"
