/*
 * Feeds literal inputs to the invoicedetail functions and compares what comes back exactly. Stored
 * line text becomes orders with a total, amounts and dates become shown values, and rows and ids
 * become messages and result maps. A slot with a _data partner runs once per row of that partner's
 * table, and QFETCH pulls the columns by name. Messages are compared as whole strings, which makes
 * key order and number form part of the check.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "screens/invoice/detail/invoice_detail_data.h"

// The arithmetic, readings and wire formats of one stored sale's detail, without a window.
class InvoiceDetailDataTest : public QObject {
    Q_OBJECT
private slots:
    // A firstPrice of -1 marks a row that leaves no line to look at, so readsLines skips that
    // check. The error column says whether an error is reported, not its text; lines read before
    // the error still count.
    void readsLines_data() {
        QTest::addColumn<QString>("allOrders");
        QTest::addColumn<int>("lines");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("totalCount");
        QTest::addColumn<qint64>("firstPrice");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty list") << "[]" << 0 << qint64(0) << 0.0 << qint64(-1) << false;
        // One rounding for row and total: 333 × 1.5 = 499.5 shows 500 and adds 500.
        QTest::newRow("half toman") << R"([{"id":1,"name":"a","price":333,"count":1.5}])" << 1
                                    << qint64(500) << 1.5 << qint64(333) << false;
        // 1,000 × 3 = 3,000, less 10 % = 2,700. The order keeps the undiscounted 1,000 as its
        // price, and "productId" is accepted where other rows have "id".
        QTest::newRow("basePrice with off")
            << R"([{"productId":2,"name":"b","basePrice":1000,"count":3,"off":10}])" << 1
            << qint64(2700) << 3.0 << qint64(1000) << false;
        QTest::newRow("price text with a fraction falls to basePrice")
            << R"([{"id":3,"name":"c","price":"12.5","basePrice":12000,"count":1}])" << 1
            << qint64(12000) << 1.0 << qint64(12000) << false;
        QTest::newRow("count as text") << R"([{"id":4,"name":"d","price":100,"count":"2.5"}])" << 1
                                       << qint64(250) << 2.5 << qint64(100) << false;
        QTest::newRow("salePrice last") << R"([{"id":5,"name":"e","salePrice":70,"count":2}])" << 1
                                        << qint64(140) << 2.0 << qint64(70) << false;
        // The second line has no id: the first stays, the error is reported.
        QTest::newRow("line without id")
            << R"([{"id":1,"name":"a","price":100,"count":2},{"name":"x","price":5,"count":1}])"
            << 1 << qint64(200) << 2.0 << qint64(100) << true;
        // A missing name ends the reading just as a missing id does: the total stays at the first
        // line's 100, without the second's 5.
        QTest::newRow("line without name")
            << R"([{"id":1,"name":"a","price":100,"count":1},{"id":2,"price":5,"count":1}])" << 1
            << qint64(100) << 1.0 << qint64(100) << true;
        // Valid JSON of another shape is an error, while the empty list above is a sale with 0
        // lines and no error.
        QTest::newRow("not a list") << R"({"id":1})" << 0 << qint64(0) << 0.0 << qint64(-1) << true;
        QTest::newRow("not json") << "offline-123" << 0 << qint64(0) << 0.0 << qint64(-1) << true;
    }
    void readsLines() {
        QFETCH(QString, allOrders);
        QFETCH(int, lines);
        QFETCH(qint64, total);
        QFETCH(double, totalCount);
        QFETCH(qint64, firstPrice);
        QFETCH(bool, error);
        const DetailLines read = invoicedetail::readLines(allOrders);
        QCOMPARE(read.orders.size(), lines);
        QCOMPARE(read.total, total);
        QCOMPARE(read.totalCount, totalCount);
        QCOMPARE(read.error.has_value(), error);
        if (firstPrice >= 0) {
            QCOMPARE(read.orders.first().price, firstPrice);
        }
        // The total must equal the sum of the rounded row amounts. Were it rounded from the exact
        // sum instead, two rows of 499.5 would show 500 each above a total of 999.
        qint64 rows = 0;
        for (const StoreOrder& order : read.orders) {
            rows += invoicedetail::rowAmount(order);
        }
        QCOMPARE(rows, read.total);
    }

    // One rule for what is still to pay: the club discount always comes off, the paid part only
    // on a credit sale, never below nothing.
    void payable_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("off");
        QTest::addColumn<qint64>("clubOff");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<qint64>("debt");
        QTest::addColumn<qint64>("payable");
        // 100,000 − 5,000 = 95,000; the 30,000 has no effect while credit is false.
        QTest::newRow("cash sale ignores a stray paid part")
            << qint64(100000) << qint64(5000) << qint64(0) << false << qint64(30000)
            << qint64(95000);
        // With credit true the same sale gives 100,000 − 5,000 − 30,000 = 65,000.
        QTest::newRow("credit sale takes the paid part off")
            << qint64(100000) << qint64(5000) << qint64(0) << true << qint64(30000)
            << qint64(65000);
        QTest::newRow("club discount")
            << qint64(50000) << qint64(0) << qint64(5000) << false << qint64(0) << qint64(45000);
        // 0 − 1,000 − 500 − 200 would be −1,700; the result stops at 0.
        QTest::newRow("never below 0")
            << qint64(0) << qint64(1000) << qint64(500) << true << qint64(200) << qint64(0);
    }
    void payable() {
        QFETCH(qint64, total);
        QFETCH(qint64, off);
        QFETCH(qint64, clubOff);
        QFETCH(bool, credit);
        QFETCH(qint64, debt);
        QFETCH(qint64, payable);
        QCOMPARE(invoicedetail::payable(total, off, clubOff, credit, debt), payable);
    }

    void textsShown_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // Without a convert flag the text itself decides: a Gregorian date turns into the Jalali
        // one, with month and day unpadded.
        QTest::newRow("gregorian date")
            << invoicedetail::shownDate("2024-10-01", std::nullopt) << "1403-7-10";
        QTest::newRow("convert true")
            << invoicedetail::shownDate("2024-10-01", true) << "1403-7-10";
        // With false the text passes through as it is, which a date already in Jalali form needs;
        // converting it again would give another day.
        QTest::newRow("convert false")
            << invoicedetail::shownDate("1403-7-10", false) << "1403-7-10";
        QTest::newRow("no date") << invoicedetail::shownDate("dunno", std::nullopt) << "dunno";
        QTest::newRow("whole count") << invoicedetail::countText(2.0) << "2";
        QTest::newRow("grouped count") << invoicedetail::countText(12000) << "12,000";
        QTest::newRow("real count") << invoicedetail::countText(1.25) << "1.25";
    }
    void textsShown() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Text that is not JSON and lists, empty or not, give no forms. An object gives one pair per
    // key, and a number value becomes text: 25000 reads "25000".
    void paymentFormsOnlyFromAnObject() {
        QCOMPARE(invoicedetail::paymentForms(QStringLiteral("offline-1733")).size(), 0);
        QCOMPARE(invoicedetail::paymentForms(QStringLiteral("[]")).size(), 0);
        QCOMPARE(invoicedetail::paymentForms(QStringLiteral("[1,2]")).size(), 0);
        const auto forms = invoicedetail::paymentForms(R"({"کارت":"6037","مبلغ":25000})");
        QCOMPARE(forms.size(), 2);
        QVERIFY(forms.contains({QStringLiteral("کارت"), QStringLiteral("6037")}));
        QVERIFY(forms.contains({QStringLiteral("مبلغ"), QStringLiteral("25000")}));
    }

    // The second number stands in for a very large first one. 12,345,678,901 gives way to 57, but
    // 10,000,000,000 exactly does not, and with 0 as the second number the first stays.
    void printedNumber() {
        QCOMPARE(invoicedetail::printedNumber(12'345'678'901, 57), qint64(57));
        QCOMPARE(invoicedetail::printedNumber(10'000'000'000, 57), qint64(10'000'000'000));
        QCOMPARE(invoicedetail::printedNumber(12'345'678'901, 0), qint64(12'345'678'901));
        QCOMPARE(invoicedetail::printedNumber(4821, 9), qint64(4821));
    }

    // An event may carry the id as a number or as text. 0 is the answer for a missing or
    // unreadable id, so a caller has one value to test.
    void eventIds() {
        QCOMPARE(invoicedetail::eventInvoiceId(QVariant(15)), qint64(15));
        QCOMPARE(invoicedetail::eventInvoiceId(QVariant("15")), qint64(15));
        QCOMPARE(invoicedetail::eventInvoiceId(QVariant("0")), qint64(0));
        QCOMPARE(invoicedetail::eventInvoiceId(QVariant()), qint64(0));
        QCOMPARE(invoicedetail::eventInvoiceId(QVariant("x")), qint64(0));
    }

    // Keys leave in the order the receiving side reads them.
    void messageKeyOrder() {
        QCOMPARE(invoicedetail::deleteMessage(15),
                 QStringLiteral(R"({"invoiceId":15,"type":"deleteMainStoreInvoice"})"));
        // The pairs go out in the order given. ب sorts before ر, so a container that sorts its
        // keys would swap them and fail here.
        QCOMPARE(invoicedetail::payMessage(15, {{"رسید", "88"}, {"بانک", "ملت"}}),
                 QStringLiteral(R"({"invoiceId":15,"paymentItems":{"رسید":"88","بانک":"ملت"},)"
                                R"("type":"payMainStoreInvoice"})"));

        // Each printed line is rebuilt with its own keys: basePrice leaves as "price" and
        // productId is dropped. The second line has neither basePrice nor off, and both go out as
        // null, not 0. The sale's off fills two keys, "off" and "invoiceOff".
        invoicedetail::PosPrint print;
        print.date = "1403-7-10";
        print.time = "10:00";
        print.allOrders = R"([{"productId":1,"name":"چای","basePrice":15000,"count":2,"off":0},)"
                          R"({"productId":2,"name":"کیک","count":1}])";
        // The total is sent as given, not added up from the lines, whose priced part is 2 × 15,000
        // = 30,000. The payable agrees with it: 45,000 − 1,000 − 5,000 = 39,000.
        print.total = 45000;
        print.id = 15;
        print.off = 1000;
        print.payable = 39000;
        print.clubOff = 5000;
        print.debtPricing = false;
        QCOMPARE(
            invoicedetail::printInPosMessage(print),
            QStringLiteral(
                R"({"type":"printInPos","date":"1403-7-10","time":"10:00","allOrders":[)"
                R"({"count":2,"off":0,"name":"چای","price":15000},)"
                R"({"count":1,"off":null,"name":"کیک","price":null}],)"
                R"("finalPrice":45000,"factorCode":15,"off":1000,"userName":"","userPhone":"",)"
                R"("activeClub":0,"defaultText":"","invoiceOff":1000,"debtPricing":false,)"
                R"("remindPrice":39000,"clubOf":5000})"));

        // The message takes its turn from storedTurn, 4, not from the row's 0. allOrders stays a
        // quoted string here, unlike the list in the print message, and paymentItems goes out as
        // "payId".
        invoicedetail::Registration r;
        r.row.phone = "0912";
        r.row.allOrders = "[]";
        r.row.off = 10;
        r.row.debt = 0;
        r.row.hasDebt = false;
        r.row.clubOff = 0;
        r.row.paymentItems = "pay-1";
        r.row.turn = 0;
        r.row.date = "2025-03-07";
        r.row.time = "10:00";
        r.activeSms = true;
        r.deviceId = "WIN_a";
        r.deviceCode = "D1";
        r.storedSeqId = 57;
        r.storedTurn = 4;
        QCOMPARE(invoicedetail::registrationMessage(r),
                 QStringLiteral(R"({"user":"0912","activeSMS":true,"allOrders":"[]","off":10,)"
                                R"("debt":0,"hasDept":false,"clubOff":0,"deviceId":"WIN_a",)"
                                R"("deviceCode":"D1","seqId":57,"turn":4,"payId":"pay-1",)"
                                R"("date":"2025-03-07","time":"10:00",)"
                                R"("type":"addPreMainInvoiceToMainInvoices"})"));
    }

    void resultMaps() {
        QCOMPARE(invoicedetail::deleteResult(15),
                 (QVariantMap{{"invoiceId", 15}, {"type", "delete"}}));
        QCOMPARE(invoicedetail::approvedResult(900, "pay-1"),
                 (QVariantMap{{"type", "approved"}, {"invoiceId", 900}, {"payId", "pay-1"}}));
        // Seven of these eight keys are passed on; with id and type that makes the 9 checked
        // below, and "extra" is left out.
        const QVariantMap edited{{"allOrders", "[]"},    {"off", 1},    {"clubOff", 2},
                                 {"phone", "0912"},      {"debt", 3},   {"hasDebt", true},
                                 {"paymentItems", "{}"}, {"extra", "x"}};
        const QVariantMap edit = invoicedetail::editResult(15, edited);
        QCOMPARE(edit.size(), 9);
        QCOMPARE(edit.value("id"), QVariant(15));
        QCOMPARE(edit.value("type"), QVariant("edit"));
        QVERIFY(!edit.contains("extra"));
    }
};

QTEST_MAIN(InvoiceDetailDataTest)
#include "invoice_detail_data_test.moc"
