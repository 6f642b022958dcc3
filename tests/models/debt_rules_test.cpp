/*
 * Checks the rules behind customer debts: what a sale still owes, how one payment is spread over
 * several sales, the messages that announce it, the checks on phone and date texts, and the
 * running balance of a ledger. The functions are called directly on rows built in memory, with no
 * database or server. Small helpers write those rows, with a sale's lines as JSON text. Spreading
 * rests on the owed amount, and its entries go into the payment message, so the case of 900 over
 * two sales returns there.
 */
#include "models/debt_rules.h"

#include <QJsonDocument>
#include <QtTest>

using namespace debtrules;

using Entries = QList<PaymentEntry>;

namespace {

// Joins finished JSON texts into an array without checking or escaping them.
QString lines(std::initializer_list<QString> items) {
    QStringList parts(items);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The arguments go into the JSON as they stand: 1000 becomes a number, while a text with its own
// quotes becomes a string. The rows use this to cover both forms.
QString line(const QString& price, const QString& count, const QString& off) {
    return QStringLiteral(R"({"basePrice":%1,"count":%2,"off":%3})").arg(price, count, off);
}

// The debt field holds what has been paid so far, not what is left: sale(1, 1000, 200) still owes
// 800. Both discounts lower the owed amount as well.
QVariantMap sale(qint64 id, qint64 finalPrice, qint64 debt, qint64 off = 0, qint64 clubOff = 0) {
    // One line worth finalPrice, so the stored total and the net total agree.
    return {
        {"id", id},           {"finalPrice", finalPrice},
        {"debt", debt},       {"off", off},
        {"clubOff", clubOff}, {"allOrders", lines({line(QString::number(finalPrice), "1", "0")})}};
}

// The date stays the text it is given, so a test can mix padded and unpadded forms.
QVariantMap tx(qint64 id, const QString& date, qint64 amount, const QString& type) {
    return {{"id", id}, {"date", date}, {"amount", amount}, {"transactionType", type}};
}

}  // namespace

// Lets a test table carry a list of entries as a column. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Entries)

class DebtRulesTest : public QObject {
    Q_OBJECT
private slots:
    void owedAmount_data();
    void owedAmount();
    void spreading_data();
    void spreading();
    void paymentMessageCarriesTheEntries();
    void phoneRefusals_data();
    void phoneRefusals();
    void formatTxDate_data();
    void formatTxDate();
    void ledgerRunsOldestFirstAndShowsNewestFirst();
    void ledgerOrdersByMomentNotText();
    void ledgerBalanceStopsAtTheBound();
};

void DebtRulesTest::owedAmount_data() {
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<qint64>("owed");  // -1: unreadable
    QTest::newRow("1,000 x 3 at 10%")
        << QVariantMap{{"allOrders", lines({line("1000", "3", "10")})}} << qint64(2700);
    QTest::newRow("1,000 x 3 at 0%")
        << QVariantMap{{"allOrders", lines({line("1000", "3", "0")})}} << qint64(3000);
    // The discount is rounded to a whole percent first: 9.6 becomes 10, and 3,000 less 10% is
    // 2,700. Unrounded it would give 2,712.
    QTest::newRow("numbers as text, discount rounded")
        << QVariantMap{{"allOrders", lines({line("\"1000\"", "\"3\"", "\"9.6\"")})}}
        << qint64(2700);
    // 5,000 less 1,000 paid, 500 invoice discount and 300 club discount leaves 3,200.
    QTest::newRow("club discount is subtracted too")
        << QVariantMap{{"allOrders", lines({line("5000", "1", "0")})},
                       {"debt", 1000},
                       {"off", 500},
                       {"clubOff", 300}}
        << qint64(3200);
    // The lines are encoded twice here. QJsonDocument writes only arrays and objects, so the text
    // is wrapped in a one-element list and the outer brackets are cut off again, leaving a quoted
    // and escaped JSON string.
    QTest::newRow("lines stored as a JSON string")
        << QVariantMap{{"allOrders",
                        QString::fromUtf8(QJsonDocument::fromVariant(
                                              QVariantList{lines({line("1000", "2", "0")})})
                                              .toJson(QJsonDocument::Compact))
                            .mid(1)
                            .chopped(1)}}
        << qint64(2000);
    // An object is read by its values, and a line without a discount counts as 0%: 700 x 2 =
    // 1,400.
    QTest::newRow("lines keyed by position")
        << QVariantMap{{"allOrders", QStringLiteral(R"({"0":{"basePrice":700,"count":2}})")}}
        << qint64(1400);
    // Unreadable lines must give no value rather than 0, or a damaged sale would look fully paid.
    QTest::newRow("unreadable lines") << QVariantMap{{"allOrders", "not json"}} << qint64(-1);
    QTest::newRow("a number is no line list") << QVariantMap{{"allOrders", "12"}} << qint64(-1);
}

void DebtRulesTest::owedAmount() {
    QFETCH(QVariantMap, row);
    QFETCH(qint64, owed);
    // No value is shown as -1, so a row must not use -1 as a real amount.
    QCOMPARE(owedOfRow(row).value_or(-1), owed);
}

void DebtRulesTest::spreading_data() {
    QTest::addColumn<QList<QVariantMap>>("sales");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<Entries>("entries");
    // X is the newest: finalPrice 1,000, paid 200 (owes 800); Y: 500, paid 0.
    const QList<QVariantMap> xy = {sale(1, 1000, 200), sale(2, 500, 0)};
    // A closed sale's entry carries its full finalPrice, 1,000, not the 800 paid now.
    QTest::newRow("800 closes X") << xy << qint64(800) << Entries{{1, true, 1000}};
    // A partly paid sale's entry carries the total paid so far: the earlier 200 plus 300 makes
    // 500.
    QTest::newRow("300 is part of X") << xy << qint64(300) << Entries{{1, false, 500}};
    // X takes the 800 it owes, and the 100 left over goes to Y.
    QTest::newRow("900 closes X, part of Y")
        << xy << qint64(900) << Entries{{1, true, 1000}, {2, false, 100}};
    QTest::newRow("1,300 closes both")
        << xy << qint64(1300) << Entries{{1, true, 1000}, {2, true, 500}};
    // Both sales together owe 1,300, so the remaining 3,700 appears nowhere in the result.
    QTest::newRow("more than owed: the rest is in no entry")
        << xy << qint64(5000) << Entries{{1, true, 1000}, {2, true, 500}};
    QTest::newRow("0 gives no entry") << xy << qint64(0) << Entries{};
    // X owes 500 after its invoice discount: 1,000 pays it and Y in full.
    QTest::newRow("discounts count") << QList<QVariantMap>{sale(1, 1000, 0, 500), sale(2, 500, 0)}
                                     << qint64(1000) << Entries{{1, true, 1000}, {2, true, 500}};
    // X owes 1,000 - 300 = 700, so 200 of the 900 reaches Y. X is still entered with 1,000, its
    // price before the discount.
    QTest::newRow("club discount counts")
        << QList<QVariantMap>{sale(1, 1000, 0, 0, 300), sale(2, 500, 0)} << qint64(900)
        << Entries{{1, true, 1000}, {2, false, 200}};
    // X was paid 1,200 for 1,000. It is entered as closed, and its surplus of 200 is not passed
    // on: Y gets 100, not 300.
    QTest::newRow("an overpaid sale takes nothing")
        << QList<QVariantMap>{sale(1, 1000, 1200), sale(2, 500, 0)} << qint64(100)
        << Entries{{1, true, 1000}, {2, false, 100}};
    QVariantMap unreadable = sale(3, 700, 0);
    unreadable.insert("allOrders", "{broken");
    // The sale gets no entry at all, and the whole 200 goes to the next one.
    QTest::newRow("unreadable lines are passed over")
        << QList<QVariantMap>{unreadable, sale(2, 500, 0)} << qint64(200)
        << Entries{{2, false, 200}};
}

void DebtRulesTest::spreading() {
    QFETCH(QList<QVariantMap>, sales);
    QFETCH(qint64, amount);
    QFETCH(Entries, entries);
    // The order of the entries counts too, since lists are compared item by item.
    QCOMPARE(spreadPayment(sales, amount), entries);
}

void DebtRulesTest::paymentMessageCarriesTheEntries() {
    // The amount is handed over as text and stays text in the message, while the debt of each
    // entry is a number.
    const QString text = paymentDocumentMessage("DEV", "900", {{1, true, 1000}, {2, false, 100}},
                                                "09121111111", "نقد & کارت");
    const QVariantMap message = QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
    QCOMPARE(message.value("type").toString(), QStringLiteral("payDocument"));
    const QVariantMap data = message.value("data").toMap();
    QCOMPARE(data.value("deviceId").toString(), QStringLiteral("DEV"));
    QCOMPARE(data.value("amount").toString(), QStringLiteral("900"));
    QCOMPARE(data.value("phone").toString(), QStringLiteral("09121111111"));
    QCOMPARE(data.value("transactionType").toString(), QStringLiteral("document"));
    QCOMPARE(data.value("description").toString(), QStringLiteral("نقد & کارت"));
    const QVariantList ids = data.value("invoice_ids").toList();
    QCOMPARE(ids.size(), 2);
    // Comparing whole maps also rules out extra keys. Parsed JSON numbers need not be of type int,
    // but QVariant compares numbers by value.
    QCOMPARE(ids.at(1).toMap(), (QVariantMap{{"id", 2}, {"type", "partial"}, {"debt", 100}}));
    QCOMPARE(QJsonDocument::fromJson(settlementMessage({5, 6}).toUtf8()).toVariant().toMap(),
             (QVariantMap{{"invoices", QVariantList{5, 6}}, {"type", "payMultiInvoice"}}));
}

void DebtRulesTest::phoneRefusals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString wrong = QStringLiteral("شماره تلفن اشتباه وارد شده است");
    QTest::newRow("empty") << "" << QStringLiteral("شماره تلفن را وارد کنید");
    QTest::newRow("10 digits") << "0912111111" << wrong;
    // Ten digits and a letter: the length is right, so only a check of each character refuses it.
    QTest::newRow("11 letters") << "0912111111a" << wrong;
    // Also eleven characters long, and a conversion to a number would accept the leading plus.
    QTest::newRow("a sign") << "+9121111111" << wrong;
    QTest::newRow("11 digits") << "09121111111" << QString();
}

void DebtRulesTest::phoneRefusals() {
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // An accepted phone gives no refusal, shown here as an empty text; the last row expects that.
    QCOMPARE(phoneRefusal(text).value_or(QString()), refusal);
}

void DebtRulesTest::formatTxDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // 20 March 2024 is the first day of the Persian year 1403. The result is unpadded and leaves
    // out the seconds.
    QTest::newRow("date and time") << "2024-03-20 14:35:10"
                                   << "1403/1/1 14:35";
    QTest::newRow("unpadded date and time") << "2024-3-20 14:35:10"
                                            << "1403/1/1 14:35";
    QTest::newRow("date only") << "2024-3-20"
                               << "1403/1/1";
    // The date alone could be converted, but the time is not in a readable form, so the whole text
    // comes back unchanged instead of half converted.
    QTest::newRow("short time") << "2024-3-20 9:5"
                                << "2024-3-20 9:5";
    QTest::newRow("dots") << "2024.3.20"
                          << "2024.3.20";
    QTest::newRow("not numbers") << "2024-xx-20"
                                 << "2024-xx-20";
    // February 2024 has 29 days; the date must not roll over into March.
    QTest::newRow("no such day") << "2024-02-31"
                                 << "2024-02-31";
    QTest::newRow("empty") << ""
                           << "";
}

void DebtRulesTest::formatTxDate() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The namespace is needed: inside the class, the plain name would find this test method
    // instead.
    QCOMPARE(debtrules::formatTxDate(text), shown);
}

void DebtRulesTest::ledgerRunsOldestFirstAndShowsNewestFirst() {
    auto balances = [](const QList<QVariantMap>& ledger) {
        QList<qint64> out;
        for (const QVariantMap& row : ledger) out.append(row.value("runningBalance").toLongLong());
        return out;
    };
    QList<QVariantMap> rows = {tx(1, "2024-03-01 10:00:00", 500000, "debt"),
                               tx(2, "2024-03-02 10:00:00", 200000, "payment")};
    QList<QVariantMap> ledger = buildLedger(rows);
    // 500,000 of debt less the payment of 200,000 is 300,000. The sum runs from the oldest row,
    // and the list is then shown newest first.
    QCOMPARE(balances(ledger), (QList<qint64>{300000, 500000}));
    QCOMPARE(ledger.first().value("id").toLongLong(), 2);

    // A payment stored with a minus sign still lowers the balance by its size: 300,000 - 300,000 =
    // 0. Subtracting the signed amount would give 600,000.
    rows.append(tx(3, "2024-03-03 10:00:00", -300000, "payment"));
    ledger = buildLedger(rows);
    QCOMPARE(balances(ledger), (QList<qint64>{0, 300000, 500000}));
    QCOMPARE(ledger.first().value("absAmount").toLongLong(), 300000);

    // A payment document lowers the balance, as its "واریزی (-)" label says.
    rows.append(tx(4, "2024-03-04 10:00:00", 100000, "document"));
    // The balance may fall below zero, which is a credit: 0 - 100,000.
    QCOMPARE(buildLedger(rows).first().value("runningBalance").toLongLong(), -100000);
    QVERIFY(raisesBalance("debt"));
    QVERIFY(!raisesBalance("document"));
    // A missing type counts with the rows that do not raise the balance.
    QVERIFY(!raisesBalance(""));
}

void DebtRulesTest::ledgerOrdersByMomentNotText() {
    // As text "2024-3-9" sorts after "2024-03-10"; read as dates it comes first. Same moment: by
    // id.
    const QList<QVariantMap> ledger = buildLedger(
        {tx(7, "2024-03-10 08:00:00", 100, "debt"), tx(5, "2024-3-9 9:00", 100, "debt"),
         tx(6, "2024-03-10 08:00:00", 100, "payment"), tx(4, "2024-03-10 8:00", 1, "debt")});
    QList<qint64> ids;
    for (const QVariantMap& row : ledger) ids.append(row.value("id").toLongLong());
    // Oldest first the order is 5, 4, 6, 7, and the ledger turns it round. Row 4 has "8:00" where
    // 6 and 7 have "08:00:00"; it is the same moment, so the id decides.
    QCOMPARE(ids, (QList<qint64>{7, 6, 4, 5}));
}

void DebtRulesTest::ledgerBalanceStopsAtTheBound() {
    // Two absurd debts (a typing error on a file) must not wrap into a large credit.
    constexpr qint64 kHuge = 9'000'000'000'000'000'000;
    // Two debts of kHuge add up to twice 9 x 10^18, beyond the largest qint64 of about 9.22 x
    // 10^18.
    constexpr qint64 kTop = std::numeric_limits<qint64>::max();
    const QList<QVariantMap> ledger = buildLedger({tx(1, "2024-03-01 10:00:00", kHuge, "debt"),
                                                   tx(2, "2024-03-02 10:00:00", kHuge, "debt"),
                                                   tx(3, "2024-03-03 10:00:00", 1, "payment")});
    QList<qint64> balances;
    for (const QVariantMap& row : ledger) balances.append(row.value("runningBalance").toLongLong());
    // After the payment of 1 the balance is still kTop, not kTop - 1: the true sum lies far above
    // the bound, and the payment is not simply taken off the capped value.
    QCOMPARE(balances, (QList<qint64>{kTop, kTop, kHuge}));
}

QTEST_GUILESS_MAIN(DebtRulesTest)
#include "debt_rules_test.moc"
