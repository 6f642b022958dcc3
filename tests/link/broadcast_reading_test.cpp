/*
 * Checks the functions that turn loosely typed broadcast values into numbers, texts, containers
 * and order lines, with no database or handler involved. Data tables cover the conversions, while
 * the plain tests cover required keys and unreadable input. Two styles of failure run through the
 * cases: some functions throw BroadcastReadError, others return an empty optional or a default,
 * and callers depend on which one they get.
 */
#include <QtTest>

#include "link/broadcast_reading.h"

using namespace broadcast;

// The value rules every branch reads with: tolerant numbers, required keys, the lines of a table
// order in strict and relaxed form.
class BroadcastReadingTest : public QObject {
    Q_OBJECT
private slots:
    // "has" says whether wholeNumber() finds a value. "expected" is what tolerantInt() returns, so
    // it is 0 in every row without a value.
    void wholeNumbers_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("has");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("int") << QVariant(7) << true << qint64(7);
        // Too large for 32 bits, so a reader that went through int would fail here.
        QTest::newRow("longlong") << QVariant(qlonglong(1234567890123)) << true
                                  << qint64(1234567890123);
        QTest::newRow("whole real") << QVariant(2.0) << true << qint64(2);
        QTest::newRow("real with fraction") << QVariant(2.5) << false << qint64(0);
        QTest::newRow("text") << QVariant("12") << true << qint64(12);
        QTest::newRow("text padded") << QVariant(" 12 ") << true << qint64(12);
        // Text is held to the same rule as reals: "15000.0" has no fraction and counts as 15000,
        // while "12.5" is turned down rather than rounded.
        QTest::newRow("text whole real") << QVariant("15000.0") << true << qint64(15000);
        QTest::newRow("text fraction") << QVariant("12.5") << false << qint64(0);
        QTest::newRow("text word") << QVariant("abc") << false << qint64(0);
        QTest::newRow("null") << QVariant() << false << qint64(0);
        // A bool is not a number here, although QVariant itself would convert true to 1.
        QTest::newRow("bool") << QVariant(true) << false << qint64(0);
        QTest::newRow("list") << QVariant(QVariantList{1}) << false << qint64(0);
        QTest::newRow("negative") << QVariant(-3) << true << qint64(-3);
    }
    void wholeNumbers() {
        QFETCH(QVariant, value);
        QFETCH(bool, has);
        QFETCH(qint64, expected);
        const auto n = wholeNumber(value);
        QCOMPARE(n.has_value(), has);
        QCOMPARE(tolerantInt(value), expected);
        // The optional may be read only when it holds a value. For the other rows the strict
        // reader, integerFromText(), must throw where tolerantInt() quietly gives 0.
        if (has)
            QCOMPARE(*n, expected);
        else
            QVERIFY_THROWS_EXCEPTION(BroadcastReadError, integerFromText(value, "x"));
    }

    void requiredKeys() {
        const QVariantMap data{{"id", 5},          {"idText", "5"},          {"name", "a"},
                               {"flag", true},     {"list", QVariantList{}}, {"map", QVariantMap{}},
                               {"nil", QVariant()}};
        QCOMPARE(requireInt(data, "id"), 5);
        // Numbers may arrive as text, but the tolerance goes one way: requireText() below rejects
        // the number 5.
        QCOMPARE(requireInt(data, "idText"), 5);
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, requireInt(data, "missing"));
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, requireInt(data, "name"));
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, requireText(data, "id"));
        // The key exists but its value is null, which a required key must treat as an error.
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, requireText(data, "nil"));
        // 5 is not taken as true; the flag has to be a real bool.
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, requireBool(data, "id"));
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, requireList(data, "map"));
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, requireMap(data, "list"));
        // For the readers with a default, a null value and a missing key both lead to the default.
        QCOMPARE(textOr(data, "nil", "d"), QString("d"));
        QCOMPARE(boolOr(data, "missing", true), true);
        QCOMPARE(intOr(data, "nil", 9), 9);
        QVERIFY(!optionalInt(data, "nil").has_value());
        // Absent covers a key that is present with a null value, not just a missing key.
        QVERIFY(isAbsent(data, "nil"));
        QVERIFY(!isAbsent(data, "name"));
    }

    void textForms_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QVariant() << "null";
        QTest::newRow("text") << QVariant("35.7") << "35.7";
        QTest::newRow("int") << QVariant(5000) << "5000";
        // A whole real keeps its ".0", so 5000.0 and the integer 5000 give different texts.
        QTest::newRow("whole real") << QVariant(5000.0) << "5000.0";
        QTest::newRow("real") << QVariant(35.6892) << "35.6892";
        QTest::newRow("true") << QVariant(true) << "true";
        QTest::newRow("list") << QVariant(QVariantList{1, "a"}) << "[1,\"a\"]";
    }
    void textForms() {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(textForm(value), expected);
    }

    void orderLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<double>("firstCount");
        QTest::newRow("strict") << "{\"a\":{\"productId\":1,\"count\":2,\"name\":\"x\"}}"
                                << "x" << 2.0;
        // The relaxed form quotes with apostrophes, so this one inside a strict text must not be
        // taken for a closing quote.
        QTest::newRow("strict with quote")
            << "{\"a\":{\"productId\":1,\"count\":2,\"name\":\"Joe's\"}}"
            << "Joe's" << 2.0;
        // "12:30" looks like a bare key with a value; inside a quoted text it must come through
        // unchanged.
        QTest::newRow("strict with time")
            << "{\"a\":{\"productId\":1,\"count\":3,\"name\":\"at 12:30\"}}"
            << "at 12:30" << 3.0;
        QTest::newRow("relaxed") << "{a: {productId: 1, count: 4, name: 'x'}}"
                                 << "x" << 4.0;
        // A list also ends up as a map of lines. The test takes the first entry without asserting
        // which key it was given.
        QTest::newRow("list") << "[{\"productId\":1,\"count\":5,\"name\":\"y\"}]"
                              << "y" << 5.0;
    }
    void orderLines() {
        QFETCH(QString, text);
        QFETCH(QString, firstName);
        QFETCH(double, firstCount);
        const QVariantMap lines = readOrderLines(text);
        QCOMPARE(lines.size(), 1);
        const QVariantMap line = lines.first().toMap();
        QCOMPARE(line.value("name").toString(), firstName);
        QCOMPARE(line.value("count").toDouble(), firstCount);
    }

    void unreadableOrderLines() {
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, readOrderLines("not json"));
        // "5" is valid JSON but holds no lines, so it must throw as plain garbage does. Empty text
        // throws too instead of giving an empty order.
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, readOrderLines("5"));
        QVERIFY_THROWS_EXCEPTION(BroadcastReadError, readOrderLines(""));
    }

    void jsonRoundTrip() {
        // jsonText() adds quotes and escapes, whereas textForm() returns a text as it stands.
        QCOMPARE(jsonText(QVariant("a\"b")), QString("\"a\\\"b\""));
        QCOMPARE(jsonText(QVariant()), QString("null"));
        QCOMPARE(decodeJson("\"x\"")->toString(), QString("x"));
        // Broken JSON gives an empty optional here, not an exception as in readOrderLines(), so
        // callers have to check before reading the result.
        QVERIFY(!decodeJson("{").has_value());
    }
};

QTEST_GUILESS_MAIN(BroadcastReadingTest)
#include "broadcast_reading_test.moc"
