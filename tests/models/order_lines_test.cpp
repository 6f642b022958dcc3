/*
 * Checks how the lines of an order are read from their stored text and written back. Three stored
 * forms are read, a JSON object keyed by position, a JSON list and a loose map literal, and all
 * end up as one map from position to line. Writing is compared as exact text for new and for
 * edited orders. Approval joins both halves: it reads any of the forms and writes a text that must
 * be readable again.
 */
#include "models/order_lines.h"

#include <QtTest>

using namespace orderlines;

namespace {

// The lines as "productId x count" in line order; -1 for an unreadable value.
QStringList flatten(const QVariantMap& lines) {
    QStringList out;
    for (const QVariantMap& line : orderedLines(lines)) {
        // The default number format drops a trailing ".0", so the counts 2.0 and 2 both give "5x2"
        // and the rows needn't care which one was stored.
        out << QStringLiteral("%1x%2")
                   .arg(productIdOf(line).value_or(-1))
                   .arg(countOf(line).value_or(-1.0));
    }
    return out;
}

}  // namespace

class OrderLinesTest : public QObject {
    Q_OBJECT
private slots:
    void readsEveryStoredForm_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("object")
            << R"({"0":{"productId":5,"count":2.0},"1":{"productId":7,"count":1}})"
            << QStringList{"5x2", "7x1"};
        QTest::newRow("list keyed by position")
            << R"([{"productId":5,"count":2},{"productId":"7","count":"1.5"}])"
            << QStringList{"5x2", "7x1.5"};
        // Bare keys and bare numbers: the values come out as text with their blanks.
        QTest::newRow("relaxed map literal")
            << "{0: {productId: 5, count: 2}}" << QStringList{"5x2"};
        QTest::newRow("relaxed with single quotes and trailing commas")
            << "{'0': {'productId': 3, 'count': 4,},}" << QStringList{"3x4"};
        // Positions are ordered as numbers. In the map's text order "10" comes before "2", which
        // would put product 11 ahead of product 3.
        QTest::newRow("eleven lines keep their order")
            << R"({"10":{"productId":11,"count":1},"2":{"productId":3,"count":1},"0":{"productId":1,"count":1}})"
            << QStringList{"1x1", "3x1", "11x1"};
        QTest::newRow("garbage") << "not lines at all" << QStringList{};
        QTest::newRow("a number") << "42" << QStringList{};
        // A list is read only as strict JSON; the loose form is accepted for a map alone.
        QTest::newRow("a relaxed list is refused") << "[{productId: 1}]" << QStringList{};
        QTest::newRow("empty text") << "" << QStringList{};
    }
    void readsEveryStoredForm() {
        QFETCH(QString, stored);
        QFETCH(QStringList, lines);
        QCOMPARE(flatten(parseAllOrders(stored)), lines);
    }

    void relaxedValuesKeepTheirBlanks() {
        const QVariantMap line = parseAllOrders("{0: {productId: 5, count: 2}}").value("0").toMap();
        // The loose reader keeps values as raw text, so callers should go through productIdOf and
        // countOf, which read " 5" as 5.
        QCOMPARE(line.value("productId"), QVariant(QStringLiteral(" 5")));
        QCOMPARE(line.value("count"), QVariant(QStringLiteral(" 2")));
    }

    void newOrderLinesAreWrittenInRealForm() {
        // Keys are the positions in the list, and addCount repeats the full count because all of a
        // new line is still to be added.
        QCOMPARE(newOrderLinesText({{5, 2.0, 0}, {9, 0.25, 1}}),
                 QStringLiteral("{\"0\":{\"productId\":5,\"count\":2.0,\"addCount\":2.0,"
                                "\"activePastPrice\":0,\"addedCount\":0,\"isNew\":1},"
                                "\"1\":{\"productId\":9,\"count\":0.25,\"addCount\":0.25,"
                                "\"activePastPrice\":1,\"addedCount\":0,\"isNew\":1}}"));
        QCOMPARE(newOrderLinesText({}), QStringLiteral("{}"));
    }

    // Here addCount is the new count less what was reserved before: 3.0 - 2.0 = 1.0 for product 5,
    // and 1.0 - 0.0 = 1.0 for product 8.
    void editedLinesCarryWhatWasAdded() {
        // Raised from 2 to 3, and a line added on the sheet (nothing reserved).
        QCOMPARE(editedLinesText({{5, 3.0, 2.0, 0}, {8, 1.0, 0.0, 1}}),
                 QStringLiteral("{\"0\":{\"productId\":5,\"count\":3.0,\"addCount\":1.0,"
                                "\"addedCount\":0,\"isNew\":0},"
                                "\"1\":{\"productId\":8,\"count\":1.0,\"addCount\":1.0,"
                                "\"addedCount\":0,\"isNew\":1}}"));
    }

    void approvalClearsTheNewMarksInEveryForm_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("readable");
        QTest::newRow("object") << R"({"0":{"productId":5,"count":2,"addedCount":2,"isNew":1}})"
                                << true;
        QTest::newRow("list") << R"([{"productId":5,"count":2,"isNew":1}])" << true;
        QTest::newRow("relaxed") << "{0: {productId: 5, count: 2, isNew: 1}}" << true;
        // An order without lines is readable and gives a text, while garbage gives no value;
        // parseAllOrders alone returns no lines for both.
        QTest::newRow("empty order") << "{}" << true;
        QTest::newRow("garbage") << "x" << false;
    }
    void approvalClearsTheNewMarksInEveryForm() {
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        const std::optional<QString> approved = approvedLinesText(stored);
        QCOMPARE(approved.has_value(), readable);
        // Garbage ends here, since an empty optional must not be dereferenced below.
        if (!approved) {
            return;
        }
        // The approved text is parsed again, so it must be readable whatever form it came from.
        // For "{}" the loop doesn't run.
        for (const QVariantMap& line : orderedLines(parseAllOrders(*approved))) {
            QCOMPARE(line.value("addedCount").toInt(), 0);
            QCOMPARE(line.value("isNew").toInt(), 0);
            QCOMPARE(productIdOf(line), std::optional<qint64>(5));
        }
    }
};

QTEST_GUILESS_MAIN(OrderLinesTest)
#include "order_lines_test.moc"
