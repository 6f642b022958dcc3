/*
 * Checks the functions that read a stored formula, a JSON list of material ids and counts, write
 * lines back as such a text, wrap them in a save message and price them. The reading rows each
 * give a text, the entries expected from it and whether the reading counts as complete. Writing is
 * held to the exact text, to a refusal of numbers that JSON has no form for, and to giving the
 * same lines when read again. The cost rows pass through the reader first, so a change in how
 * counts are read shows up there too.
 */
#include "models/formula_text.h"

#include <QtTest>

#include <limits>

using namespace formulatext;

using Entries = QList<QPair<qint64, double>>;

namespace {

// Entries as (id or -1 for none, count or -1 for none) pairs, for compact expectations.
Entries flatten(const FormulaReading& reading) {
    Entries out;
    for (const FormulaEntry& e : reading.entries) {
        // The marker keeps absent apart from zero: the count "abc" comes out as 0.0, a null count
        // as -1.0.
        out.append({e.initProductId.value_or(-1), e.count.value_or(-1.0)});
    }
    return out;
}

}  // namespace

class FormulaTextTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test fills a table from the _data slot and runs the slot of the same name once per row,
    // so the two names must stay matched.
    void readsStoredTextsTolerantly_data();
    void readsStoredTextsTolerantly();
    void writesAmountsWithADecimalPoint();
    void refusesAmountsJsonCannotHold();
    void saveMessageKeepsItsKeyOrderAndNestedList();
    void costsTruncateEachLine_data();
    void costsTruncateEachLine();
    void writtenTextReadsBackToTheSameLines();
};

void FormulaTextTest::readsStoredTextsTolerantly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("complete");
    QTest::newRow("written by the forms")
        << R"([{"initProductId":7,"count":2.0},{"initProductId":9,"count":0.5}])"
        << Entries{{7, 2.0}, {9, 0.5}} << true;
    // A broadcast's JSON writer turns 2.0 into 2, and other writers give ids as text or reals.
    QTest::newRow("whole count, id as text and as real")
        << R"([{"initProductId":"12","count":2},{"initProductId":12.0,"count":3}])"
        << Entries{{12, 2.0}, {12, 3.0}} << true;
    QTest::newRow("count as text")
        << R"([{"initProductId":3,"count":"0.5"}])" << Entries{{3, 0.5}} << true;
    QTest::newRow("count text that is no number is nothing")
        << R"([{"initProductId":3,"count":"abc"}])" << Entries{{3, 0.0}} << true;
    QTest::newRow("missing count and null count are absent")
        << R"([{"initProductId":3},{"initProductId":4,"count":null}])"
        << Entries{{3, -1.0}, {4, -1.0}} << true;
    // The id 12.0 above is whole and reads as 12, but 12.5 is not, so the entry stays with its
    // count and no id, and the reading still counts as complete.
    QTest::newRow("fractional or missing id names no material")
        << R"([{"initProductId":12.5,"count":1},{"count":1}])" << Entries{{-1, 1.0}, {-1, 1.0}}
        << true;
    QTest::newRow("not JSON") << "[{\"initProductId\":3," << Entries{} << false;
    QTest::newRow("JSON but no list") << R"({"initProductId":3})" << Entries{} << false;
    // The bare 5 ends the reading: the entry for id 3 stays, the sound entry for id 4 after it is
    // not taken, and complete is false.
    QTest::newRow("a fault keeps the entries before it")
        << R"([{"initProductId":3,"count":1},5,{"initProductId":4,"count":1}])" << Entries{{3, 1.0}}
        << false;
    QTest::newRow("empty text") << "" << Entries{} << false;
}

void FormulaTextTest::readsStoredTextsTolerantly() {
    QFETCH(QString, text);
    QFETCH(Entries, entries);
    QFETCH(bool, complete);
    const FormulaReading reading = readFormulaText(text);
    QCOMPARE(flatten(reading), entries);
    QCOMPARE(reading.complete, complete);
}

void FormulaTextTest::writesAmountsWithADecimalPoint() {
    // The whole texts are compared, so key order and the lack of blanks are fixed as well as the
    // ".0" on whole amounts.
    QCOMPARE(writeFormulaText({{7, 2}, {9, 0.5}, {3, 1}}).value(),
             QStringLiteral(R"([{"initProductId":7,"count":2.0},{"initProductId":9,"count":0.5},)"
                            R"({"initProductId":3,"count":1.0}])"));
    QCOMPARE(writeFormulaText({}).value(), QStringLiteral("[]"));
}

void FormulaTextTest::refusesAmountsJsonCannotHold() {
    // One amount that JSON cannot hold refuses the whole list, even though the line before it
    // could be written.
    QVERIFY(!writeFormulaText({{1, 1}, {2, std::numeric_limits<double>::infinity()}}));
    QVERIFY(!writeFormulaText({{2, std::numeric_limits<double>::quiet_NaN()}}));
    // The save message passes the refusal on instead of sending a shortened list.
    QVERIFY(!saveFormulaMessage(5, {{2, std::numeric_limits<double>::infinity()}}));
}

void FormulaTextTest::saveMessageKeepsItsKeyOrderAndNestedList() {
    const QString message = saveFormulaMessage(5, {{7, 2}, {9, 0.25}}).value();
    QCOMPARE(message, QStringLiteral(R"({"type":"saveFormula","mainProductId":5,"allInitProduct":)"
                                     R"([{"initProductId":7,"count":2.0},)"
                                     R"({"initProductId":9,"count":0.25}]})"));
    // A quoted text would also be valid JSON, so the parsed value must be an array and not a
    // string.
    const QJsonObject parsed = QJsonDocument::fromJson(message.toUtf8()).object();
    QVERIFY(parsed.value(QStringLiteral("allInitProduct")).isArray());
}

void FormulaTextTest::costsTruncateEachLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cost");
    // Prices: material 1 costs 3,333, material 2 costs 1,000, material 3 800,000, material 9
    // is not stored.
    QTest::newRow("half of 3,333 is cut to 1,666")
        << R"([{"initProductId":1,"count":0.5}])" << qint64(1666);
    // Each line gives 1,666.5, cut to 1,666, and two make 3,332; cutting only the sum would give
    // 3,333.
    QTest::newRow("each line is cut before the sum")
        << R"([{"initProductId":1,"count":0.5},{"initProductId":1,"count":0.5}])" << qint64(3332);
    QTest::newRow("whole count written 2") << R"([{"initProductId":2,"count":2}])" << qint64(2000);
    QTest::newRow("count as the text 0.5")
        << R"([{"initProductId":2,"count":"0.5"}])" << qint64(500);
    QTest::newRow("a deleted material adds nothing")
        << R"([{"initProductId":9,"count":4},{"initProductId":2,"count":1.0}])" << qint64(1000);
    QTest::newRow("missing count adds nothing") << R"([{"initProductId":2}])" << qint64(0);
    QTest::newRow("not JSON costs 0") << "not json" << qint64(0);
    // 18 grams at 800,000 a kilo is 14,400 exactly; as a binary real it was 14,399.99…, cut to
    // 14,399.
    QTest::newRow("18 grams of a costly material")
        << R"([{"initProductId":3,"count":0.018}])" << qint64(14400);
}

void FormulaTextTest::costsTruncateEachLine() {
    QFETCH(QString, text);
    QFETCH(qint64, cost);
    const QHash<qint64, qint64> prices{{1, 3333}, {2, 1000}, {3, 800000}};
    QCOMPARE(formulaCost(readFormulaText(text), prices), cost);
}

void FormulaTextTest::writtenTextReadsBackToTheSameLines() {
    const QList<FormulaLine> lines{{7, 2}, {9, 0.1}, {3, 1e-7}, {4, 123456.789}};
    const FormulaReading reading = readFormulaText(writeFormulaText(lines).value());
    QVERIFY(reading.complete);
    // The sizes must match before the loop, which indexes the read entries by the number of
    // written lines; QCOMPARE leaves the function when they differ.
    QCOMPARE(reading.entries.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(reading.entries[i].initProductId.value(), lines[i].initProductId);
        // QCOMPARE on doubles allows a tiny relative difference, so the text must keep about
        // twelve significant digits, for 1e-7 as much as for 123456.789.
        QCOMPARE(reading.entries[i].count.value(), lines[i].count);
    }
}

QTEST_GUILESS_MAIN(FormulaTextTest)
#include "formula_text_test.moc"
