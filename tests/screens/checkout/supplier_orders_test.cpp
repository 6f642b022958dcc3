/*
 * Checks order sorting, date and search display, totals, amounts in words, request bodies and
 * answer decoding by calling the functions directly, with no network request. Most tests pair a
 * _data method that fills a table with a method of the same name that Qt Test runs once per row.
 * JSON literals go through readOrderDetail, and the accepted detail goes through publishDetail
 * into process-wide lists and totals reached through constants. Since those values outlive a test,
 * init empties them before each run. Within a test, publishing has to come before the shared
 * values are read.
 */
#include "constants.h"
#include "services/http_client.h"
#include "services/supplier_orders.h"
#include "util/number_to_words.h"

#include <QJsonDocument>
#include <QtTest>

using namespace supplierorders;

namespace {

// Builds a row with just the fields that sorting, dates and search look at. Arguments left out
// stay null strings, so order(3, QString()) stands for a row that came without a situation.
InvoiceModels order(qint64 id, const QString& situation, const QString& date = QString(),
                    const QString& provider = QString(), const QString& first = QString()) {
    InvoiceModels o;
    o.id = id;
    o.situation = situation;
    o.date = date;
    o.provider = provider;
    o.firstProduct = first;
    return o;
}

// Text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up later as an answer that readOrderDetail refuses.
QJsonObject json(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

// The shared valid answer. finalPrice already covers the whole line (2 x 60000 = 120000), so it is
// added once and not multiplied by count. The half in 45500.5 exercises rounding, and allOff is
// null in one line and an object in the other because both kinds must be accepted. Tests that need
// a broken or extended answer change a parsed copy.
const QByteArray kTwoLines = R"({"mainOff":5000,"days":["شنبه","یکشنبه"],"products":[
  {"id":11,"provider":"p","allOff":null,"image":"/a.jpg","date":"2024-03-18","productName":"A",
   "price":60000,"off":0,"finalPrice":120000,"offType":"","count":2},
  {"id":12,"provider":"p","allOff":{"x":1},"image":"/b.jpg","date":"2024-03-18","productName":"B",
   "price":46000,"off":0,"finalPrice":45500.5,"offType":"","count":1}]})";

}  // namespace

// The supplier orders' rules without a window: states, lists, totals, words and request bodies.
class SupplierOrdersTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees orders or sums left by the one before.
    void init() {
        // Casting the counter relies on the OrderState values running from 0 to kStateCount - 1
        // without gaps; a state outside that range would keep its old rows.
        for (int s = 0; s < kStateCount; ++s) {
            sharedList(OrderState(s)).clear();
        }
        constants::allOrders().clear();
        // The accessors return references, so assigning to the call result resets the shared value
        // itself.
        constants::allOrdersCount() = 0;
        constants::allOrdersPrice() = 0;
    }

    // ---- sorting ----

    void situationsSortExactly_data() {
        // The state travels as int, which QCOMPARE can print when a row fails.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("state");
        QTest::newRow("awaiting") << "در انتظار تایید" << int(OrderState::Waiting);
        QTest::newRow("store-approved") << "تایید شده فروشگاه" << int(OrderState::StoreApproved);
        QTest::newRow("processing") << "در حال پردازش" << int(OrderState::Processing);
        QTest::newRow("sending") << "در حال ارسال" << int(OrderState::Sending);
        QTest::newRow("received") << "دریافت شده" << int(OrderState::Received);
        QTest::newRow("cancelled") << "لغو شده" << int(OrderState::Cancelled);
        QTest::newRow("empty is awaiting") << "" << int(OrderState::Waiting);
        // The text is compared untrimmed: one extra blank is enough to turn a cancelled order into
        // an awaiting one.
        QTest::newRow("a trailing blank is no match") << "لغو شده " << int(OrderState::Waiting);
        // This text is the beginning of the store-approved situation, so the row also shows that a
        // prefix is not accepted as a match.
        QTest::newRow("a list label is no state") << "تایید شده" << int(OrderState::Waiting);
        QTest::newRow("another text") << "returned" << int(OrderState::Waiting);
    }
    void situationsSortExactly() {
        QFETCH(QString, situation);
        QFETCH(int, state);
        QCOMPARE(int(stateOf(situation)), state);
    }

    // Every row lands in one list, in table order, and the awaiting list page shows the rows the
    // hub counts as awaiting (an unknown state included).
    void sortedListsHoldEveryRowOnce() {
        // Ids 1 and 4 are awaiting by their text and id 3 by its null situation, while 2 and 5 go
        // to other lists. The awaiting rows are deliberately not adjacent, so a change in their
        // order would show.
        const QList<InvoiceModels> rows = {order(1, QStringLiteral("در انتظار تایید")),
                                           order(2, QStringLiteral("لغو شده")), order(3, QString()),
                                           order(4, QStringLiteral("در انتظار تایید")),
                                           order(5, QStringLiteral("دریافت شده"))};
        publishSorted(sortByState(rows));
        qsizetype total = 0;
        for (int s = 0; s < kStateCount; ++s) {
            total += sharedList(OrderState(s)).size();
        }
        // A row dropped or stored twice makes the sum differ from the 5 input rows.
        QCOMPARE(total, rows.size());
        QList<qint64> waiting;
        for (const InvoiceModels& o : constants::waitingInvoice()) {
            waiting << o.id;
        }
        // The parentheses keep the commas inside the braces from being read as extra macro
        // arguments.
        QCOMPARE(waiting, (QList<qint64>{1, 3, 4}));
        QList<qint64> shown;
        // Filters the raw rows instead of reading the published lists. Both paths must treat an
        // unknown state alike, or the hub's count and the page would disagree.
        for (const InvoiceModels& o : rowsOfState(rows, OrderState::Waiting)) {
            shown << o.id;
        }
        QCOMPARE(shown, waiting);
    }

    // A valid year-month-day date with dashes is shown in the Jalali calendar without zero
    // padding; everything else comes back exactly as stored. 2024-03-20 is the first day of 1403,
    // so 2024-3-19 must give the last day of 1402, the 29th of month 12.
    void listDates_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("new year") << "2024-03-20"
                                  << "1403/1/1";
        QTest::newRow("january") << "2025-01-01"
                                 << "1403/10/12";
        QTest::newRow("unpadded") << "2024-3-19"
                                  << "1402/12/29";
        // Returned with its zeros intact, which shows that it is passed through and not parsed and
        // formatted again.
        QTest::newRow("already jalali") << "1403/01/01"
                                        << "1403/01/01";
        QTest::newRow("a time after the day") << "2024-03-20 10:00"
                                              << "2024-03-20 10:00";
        // The shape is right but February 2024 ends on the 29th, so the date must be checked for
        // existence and not rolled over into March.
        QTest::newRow("no such day") << "2024-02-30"
                                     << "2024-02-30";
        QTest::newRow("two parts") << "2024-03"
                                   << "2024-03";
        QTest::newRow("empty") << ""
                               << "";
    }
    void listDates() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(listDate(stored), shown);
    }

    void listSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << "" << true;
        // The id in the test is 3120, so "12" matches in the middle of the number and not just at
        // its start.
        QTest::newRow("inside the number") << "12" << true;
        QTest::newRow("the supplier") << "نان" << true;
        QTest::newRow("the first item") << "شیر" << true;
        QTest::newRow("nothing") << "xyz" << false;
        // The same digits as "12" in Persian script find nothing, because the query is not
        // converted to ASCII digits before it is compared with the id.
        QTest::newRow("no digit folding") << "۱۲" << false;
    }
    void listSearch() {
        QFETCH(QString, query);
        QFETCH(bool, shown);
        const InvoiceModels o =
            order(3120, QString(), QString(), QStringLiteral("نان البرز"), QStringLiteral("شیر"));
        QCOMPARE(matchesSearch(o, query), shown);
    }

    void gridColumns() {
        // Widths on both sides of each step pin the limits as inclusive: 1000 gives 3 columns and
        // 999 gives 2, 600 gives 2 and 599 gives 1.
        const QList<QPair<int, int>> hub = {{1000, 3}, {999, 2}, {600, 2}, {599, 1}, {0, 1}};
        for (const auto& [width, columns] : hub) {
            QCOMPARE(hubColumns(width), columns);
        }
        QCOMPARE(listColumns(750), 2);
        QCOMPARE(listColumns(749), 1);
    }

    // ---- the detail and its totals ----

    void totals_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("price");
        // Each line is rounded before summing: 120000 + 45501 - 5000 = 160501. Rounding halves to
        // even would give 45500 and a total of 160500. The count adds the pieces, 2 + 1 = 3, not
        // the lines.
        QTest::newRow("two lines and a discount") << kTwoLines << qint64(3) << qint64(160501);
        // The discount is taken off even when there is nothing to take it from, so the total goes
        // below zero.
        QTest::newRow("no lines") << QByteArray(R"({"mainOff":700,"days":[],"products":[]})")
                                  << qint64(0) << qint64(-700);
        // 1000.5 becomes 1001 and -2.5 becomes -3, which makes 998. Rounding halves upward would
        // turn -2.5 into -2 and give 999.
        QTest::newRow("halves away from zero") << QByteArray(R"({"mainOff":0,"days":[],"products":[
                {"id":1,"provider":"","allOff":0,"image":"","date":"","productName":"a","price":0,
                 "off":0,"finalPrice":1000.5,"offType":"","count":1},
                {"id":2,"provider":"","allOff":0,"image":"","date":"","productName":"b","price":0,
                 "off":0,"finalPrice":-2.5,"offType":"","count":1}]})")
                                               << qint64(2) << qint64(998);
        // Numbers sent as strings are read as numbers. The total is 1000 - 90000 = -89000: it is
        // not clamped at zero, and the count of 3 does not multiply finalPrice.
        QTest::newRow("a discount above the lines")
            << QByteArray(R"({"mainOff":"90000","days":[],"products":[
                {"id":1,"provider":"","allOff":0,"image":"","date":"","productName":"a","price":0,
                 "off":0,"finalPrice":"1000","offType":"","count":"3"}]})")
            << qint64(3) << qint64(-89000);
    }
    void totals() {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, count);
        QFETCH(qint64, price);
        const std::optional<OrderDetail> detail = readOrderDetail(json(answer), DetailExtras::None);
        // QVERIFY leaves the function when the answer was refused, so the optional is never
        // dereferenced empty below.
        QVERIFY(detail);
        publishDetail(*detail);
        QCOMPARE(constants::allOrdersCount(), count);
        QCOMPARE(constants::allOrdersPrice(), price);
        QCOMPARE(constants::allOrders().size(), detail->lines.size());
    }

    void detailKeepsLinesDaysAndExtras() {
        std::optional<OrderDetail> detail = readOrderDetail(json(kTwoLines), DetailExtras::None);
        QVERIFY(detail);
        // The parsed line keeps its fraction; rounding happens when the totals are built, not on
        // reading.
        QCOMPARE(detail->lines[1].finalPrice, 45500.5);
        QCOMPARE(detail->lines[1].allOff.toObject().value(QStringLiteral("x")).toInt(), 1);
        QCOMPARE(detail->days.size(), 2);
        QCOMPARE(detail->days[1].name, QStringLiteral("یکشنبه"));
        QVERIFY(!detail->days[1].selected);

        // Adds to the valid answer the members that a Payment read is tested with; the plain
        // answer is refused with Payment in badAnswersAreRefusedWhole.
        QJsonObject received = json(kTwoLines);
        received.insert(QStringLiteral("payedPrice"), 100);
        received.insert(QStringLiteral("remindedPrice"), 5);
        received.insert(QStringLiteral("referenceId"), QStringLiteral("R-1"));
        received.insert(QStringLiteral("date"), QStringLiteral("2024-03-19"));
        detail = readOrderDetail(received, DetailExtras::Payment);
        QVERIFY(detail);
        QCOMPARE(detail->date, QDate(2024, 3, 19));
        QCOMPARE(detail->referenceId, QStringLiteral("R-1"));
    }

    // Anything missing or of another kind refuses the whole answer.
    void badAnswersAreRefusedWhole_data() {
        QTest::addColumn<QString>("remove");   // a top-level key to drop
        QTest::addColumn<QString>("lineKey");  // a key of the second line to replace
        // A null QJsonValue() is just a filler in rows without a line key, while Undefined tells
        // the test to remove the key.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("extras");
        const int none = int(DetailExtras::None);
        QTest::newRow("no products") << "products"
                                     << "" << QJsonValue() << none;
        QTest::newRow("no days") << "days"
                                 << "" << QJsonValue() << none;
        QTest::newRow("no discount") << "mainOff"
                                     << "" << QJsonValue() << none;
        QTest::newRow("count a word") << ""
                                      << "count" << QJsonValue("two") << none;
        // A count must be a whole number. Together with the string "3" accepted in totals, this
        // shows that the value matters and not just the JSON type.
        QTest::newRow("count a fraction") << ""
                                          << "count" << QJsonValue(1.5) << none;
        // A JSON boolean must not slip through as 0 or 1.
        QTest::newRow("price a flag") << ""
                                      << "finalPrice" << QJsonValue(true) << none;
        QTest::newRow("name a number") << ""
                                       << "productName" << QJsonValue(5) << none;
        QTest::newRow("provider missing")
            << ""
            << "provider" << QJsonValue(QJsonValue::Undefined) << none;
        // Nothing is removed or replaced here: the shared answer is valid by itself and is refused
        // because the requested extra is not in it.
        QTest::newRow("no cancellation text")
            << ""
            << "" << QJsonValue() << int(DetailExtras::Cancellation);
        QTest::newRow("no payment") << ""
                                    << "" << QJsonValue() << int(DetailExtras::Payment);
    }
    void badAnswersAreRefusedWhole() {
        QFETCH(QString, remove);
        QFETCH(QString, lineKey);
        QFETCH(QJsonValue, value);
        QFETCH(int, extras);
        QJsonObject answer = json(kTwoLines);
        if (!remove.isEmpty()) {
            answer.remove(remove);
        }
        if (!lineKey.isEmpty()) {
            QJsonArray lines = answer.value(QStringLiteral("products")).toArray();
            // Only the second line is damaged, so a reader that kept the good first line and
            // returned a partial detail would fail.
            QJsonObject line = lines[1].toObject();
            if (value.isUndefined()) {
                line.remove(lineKey);
            } else {
                line.insert(lineKey, value);
            }
            // toArray and toObject return copies, so the edited line has to go back into the array
            // and the array back into the answer, or the test would read the unchanged data.
            lines[1] = line;
            answer.insert(QStringLiteral("products"), lines);
        }
        QString error;
        QVERIFY(!readOrderDetail(answer, DetailExtras(extras), &error));
        QVERIFY(!error.isEmpty());
        // The error argument may be left out. A day that is a number is refused even though there
        // are no lines to check.
        QVERIFY(!readOrderDetail(json(R"({"mainOff":0,"days":[3],"products":[]})"),
                                 DetailExtras::None));
    }

    // The removal takes off what the load added for the line: 1000.5 adds and removes 1001.
    void removalSubtractsTheRoundedPrice() {
        const std::optional<OrderDetail> detail =
            readOrderDetail(json(R"({"mainOff":0,"days":[],"products":[
                {"id":1,"provider":"","allOff":0,"image":"","date":"","productName":"a","price":0,
                 "off":0,"finalPrice":1000.5,"offType":"","count":1},
                {"id":2,"provider":"","allOff":0,"image":"","date":"","productName":"b","price":0,
                 "off":0,"finalPrice":200,"offType":"","count":2}]})"),
                            DetailExtras::None);
        QVERIFY(detail);
        publishDetail(*detail);
        QCOMPARE(constants::allOrdersPrice(), qint64(1201));
        // The load summed 1001 + 200 = 1201 and 1 + 2 = 3 pieces. Passing the amount through
        // lineTotal takes off the same 1001, leaving exactly 200 and 2; taking off the raw 1000.5
        // would not match what was added.
        removeLine(1, 1, lineTotal(1000.5));
        QCOMPARE(constants::allOrdersPrice(), qint64(200));
        QCOMPARE(constants::allOrdersCount(), qint64(2));
        QCOMPARE(constants::allOrders().size(), 1);
        QCOMPARE(constants::allOrders().first().id, qint64(2));
    }

    // Taking a ticket makes the earlier ones stale, so a caller can tell whether a newer one was
    // taken meanwhile. Both are taken before the checks, because the first would still be the
    // latest until the second exists.
    void onlyTheLatestDetailTicketCounts() {
        const quint64 first = takeDetailTicket();
        const quint64 second = takeDetailTicket();
        QVERIFY(!isLatestDetailTicket(first));
        QVERIFY(isLatestDetailTicket(second));
    }

    // ---- amounts in words ----

    void amountWords_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("words");
        // Zero is a bare word without the currency that the other amounts carry.
        QTest::newRow("zero") << qint64(0) << "صفر";
        QTest::newRow("hundreds") << qint64(750) << "750 تومان";
        QTest::newRow("thousands") << qint64(5000) << "5 هزار تومان";
        QTest::newRow("thousands and rest") << qint64(120500) << "120 هزار و500 تومان";
        // The amount splits into groups of three digits, 1 | 005 | 000. Leading zeros are dropped,
        // so 005 reads as 5, and the zero last group leaves out both its number and its joining
        // word.
        QTest::newRow("an empty middle group") << qint64(1005000) << "1 میلیون و5 هزار تومان";
        // Here the thousands group is zero and is skipped, so the millions are joined directly to
        // the final 1.
        QTest::newRow("only the last group") << qint64(1000001) << "1 میلیون و1 تومان";
        QTest::newRow("trillions") << qint64(2000000000000) << "2 تریلیون تومان";
        QTest::newRow("fifteen digits")
            << qint64(999999999999999)
            << "999 تریلیون و999 میلیارد و999 میلیون و999 هزار و999 تومان";
        // One more than the largest accepted amount. The result is a message saying that the
        // number must have fewer than 16 digits, not a shortened amount.
        QTest::newRow("sixteen digits")
            << qint64(1000000000000000) << "طول عدد باید کمتر از 16 رقم باشد.";
        QTest::newRow("negative") << qint64(-5000) << "منفی 5 هزار تومان";
        // This value has no positive counterpart in qint64, so dropping the sign by plain negation
        // would overflow. With 19 digits it must end in the length message.
        QTest::newRow("most negative")
            << std::numeric_limits<qint64>::min() << "طول عدد باید کمتر از 16 رقم باشد.";
    }
    void amountWords() {
        QFETCH(qint64, value);
        QFETCH(QString, words);
        QCOMPARE(amountInGroupedWords(value), words);
    }

    // ---- request bodies ----

    void jsonBodiesKeepTheirMemberOrder() {
        // The bytes are compared, not parsed objects, because member order is part of the check.
        // QJsonObject sorts its keys and would put addressId first. The numeric ids are written as
        // JSON strings, 1234 as "1234".
        QCOMPARE(
            HttpClient::encodeJson(approveMembers(QStringLiteral("C-1"), QStringLiteral("0912"),
                                                  1234, 56, QStringLiteral("شنبه 1403/1/4"))),
            QStringLiteral(R"({"code":"C-1","phone":"0912","invoiceId":"1234",)"
                           R"("addressId":"56","day":"شنبه 1403/1/4"})")
                .toUtf8());
        QCOMPARE(HttpClient::encodeJson(
                     deleteLineMembers(QStringLiteral("C-1"), 9012, QStringLiteral("0912"))),
                 QByteArray(R"({"code":"C-1","orderId":"9012","phone":"0912"})"));
        QCOMPARE(HttpClient::encodeJson(
                     detailMembers(QStringLiteral("C-1"), QStringLiteral("0912"), 801)),
                 QByteArray(R"({"code":"C-1","phone":"0912","invoiceId":"801"})"));
        // A day text cannot break out of its string.
        const QByteArray odd =
            HttpClient::encodeJson({{QStringLiteral("day"), QStringLiteral("a\",\"code\":\"x\\")}});
        // Without escaping, the quotes in the value would close the string early and add a second
        // member named code. Reading the body back must give the same text and a single member.
        QCOMPARE(QJsonDocument::fromJson(odd).object().value(QStringLiteral("day")).toString(),
                 QStringLiteral("a\",\"code\":\"x\\"));
        QCOMPARE(QJsonDocument::fromJson(odd).object().size(), 1);
    }

    void answersAreDecodedInTheirCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QString persian = QStringLiteral("{\"m\":\"سلام\"}");
        QTest::newRow("json without charset is utf-8")
            << QByteArray("application/json") << persian.toUtf8();
        QTest::newRow("named utf-8")
            << QByteArray("application/json; charset=UTF-8") << persian.toUtf8();
        // The charset name is in quotes here, so they must be stripped before the codec is looked
        // up. encode returns a lazy proxy, and the explicit conversion gives the QByteArray that
        // the column expects.
        QTest::newRow("named windows-1256")
            << QByteArray("application/json; charset=\"windows-1256\"")
            << QStringEncoder("windows-1256").encode(persian).operator QByteArray();
    }
    void answersAreDecodedInTheirCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // Whether Qt knows this codec depends on how it was built. Only the row that needs it is
        // skipped, so the UTF-8 rows are still checked.
        if (!QStringDecoder("windows-1256").isValid() && contentType.contains("1256")) {
            QSKIP("this Qt has no windows-1256 codec");
        }
        const QJsonObject decoded =
            QJsonDocument::fromJson(HttpClient::answerAsUtf8(contentType, body)).object();
        QCOMPARE(decoded.value(QStringLiteral("m")).toString(), QStringLiteral("سلام"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The class is declared in a .cpp file, so
// the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(SupplierOrdersTest)
#include "supplier_orders_test.moc"
