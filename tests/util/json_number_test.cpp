/*
 * Pins down how the jsonnum functions turn loosely typed values, held in a QVariant or a
 * QJsonValue, into numbers and back into text. Reading is checked under three rules side by side:
 * rounding, strict whole numbers and truncation, each with its own answer when the value holds no
 * number. Writing is checked by exact text, and for reals also by reading that text back. The
 * tests share no state and need no order, as each builds its own values.
 */
#include "util/json_number.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>

// Qt Test runs the private slots and pairs a test with its table by name:
// `readsNumbersInEveryForm_data` fills the rows, then `readsNumbersInEveryForm` runs once for
// each. Renaming one of the pair without the other leaves QFETCH with no data.
class JsonNumberTest : public QObject {
    Q_OBJECT
private slots:
    void readsNumbersInEveryForm_data();
    void readsNumbersInEveryForm();
    void readsJsonValues();
    void keepsLargeIntegersExact();
    void writesRealsWithADecimalPoint_data();
    void writesRealsWithADecimalPoint();
    void strictWholeNumbers();
    void storesNumbersAsText_data();
    void storesNumbersAsText();
};

// Each row must stream its values in the order of the columns, with matching types, hence the
// explicit qint64. A row without a number holds zeros, and its `truncated` zero is still compared.
void JsonNumberTest::readsNumbersInEveryForm_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("real");
    QTest::addColumn<qint64>("rounded");
    QTest::addColumn<bool>("whole");        // read by the strict rule (no fraction, no true/false)
    QTest::addColumn<qint64>("truncated");  // the lenient record readers' rule

    QTest::newRow("integer") << QVariant(2) << true << 2.0 << qint64(2) << true << qint64(2);
    QTest::newRow("real whole") << QVariant(2.0) << true << 2.0 << qint64(2) << true << qint64(2);
    // The three integer rules part here: 9000.5 rounds to 9001, truncates to 9000 and is refused
    // by the strict rule.
    QTest::newRow("real half rounds up")
        << QVariant(9000.5) << true << 9000.5 << qint64(9001) << false << qint64(9000);
    // Rounding goes away from zero, so -2.5 gives -3, while truncation goes towards zero and gives
    // -2.
    QTest::newRow("negative half rounds away")
        << QVariant(-2.5) << true << -2.5 << qint64(-3) << false << qint64(-2);
    QTest::newRow("real above half rounds up")
        << QVariant(7.9) << true << 7.9 << qint64(8) << false << qint64(7);
    QTest::newRow("real below half")
        << QVariant(7.4) << true << 7.4 << qint64(7) << false << qint64(7);
    QTest::newRow("text integer") << QVariant(QStringLiteral("17")) << true << 17.0 << qint64(17)
                                  << true << qint64(17);
    QTest::newRow("text real") << QVariant(QStringLiteral("9000.5")) << true << 9000.5
                               << qint64(9001) << false << qint64(9000);
    QTest::newRow("text 2.0") << QVariant(QStringLiteral("2.0")) << true << 2.0 << qint64(2) << true
                              << qint64(2);
    QTest::newRow("text with blanks")
        << QVariant(QStringLiteral("  42 ")) << true << 42.0 << qint64(42) << true << qint64(42);
    // A bool counts as the number 1 for the rounding and truncating readers, but is not a whole
    // number for the strict one.
    QTest::newRow("bool true") << QVariant(true) << true << 1.0 << qint64(1) << false << qint64(1);
    QTest::newRow("empty text") << QVariant(QString()) << false << 0.0 << qint64(0) << false
                                << qint64(0);
    QTest::newRow("words") << QVariant(QStringLiteral("abc")) << false << 0.0 << qint64(0) << false
                           << qint64(0);
    // The text has to be a number to its end; leading digits alone give nothing, not 12.
    QTest::newRow("number then words")
        << QVariant(QStringLiteral("12abc")) << false << 0.0 << qint64(0) << false << qint64(0);
    QTest::newRow("nan text") << QVariant(QStringLiteral("nan")) << false << 0.0 << qint64(0)
                              << false << qint64(0);
    QTest::newRow("inf text") << QVariant(QStringLiteral("inf")) << false << 0.0 << qint64(0)
                              << false << qint64(0);
    QTest::newRow("null") << QVariant::fromValue(nullptr) << false << 0.0 << qint64(0) << false
                          << qint64(0);
    QTest::newRow("invalid") << QVariant() << false << 0.0 << qint64(0) << false << qint64(0);
    // A list is not unwrapped, even when its single element is a number.
    QTest::newRow("list") << QVariant(QVariantList{1}) << false << 0.0 << qint64(0) << false
                          << qint64(0);
}

void JsonNumberTest::readsNumbersInEveryForm() {
    QFETCH(QVariant, value);
    QFETCH(bool, isNumber);
    QFETCH(double, real);
    QFETCH(qint64, rounded);
    QFETCH(bool, whole);
    QFETCH(qint64, truncated);

    const auto readReal = jsonnum::readReal(value);
    const auto readInt = jsonnum::readInt(value);
    QCOMPARE(readReal.has_value(), isNumber);
    QCOMPARE(readInt.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(*readReal, real);
        QCOMPARE(*readInt, rounded);
    }
    // The fallback is -1 because no row expects it as a real value, so a fallback can't be
    // mistaken for a number that was read as 0.
    QCOMPARE(jsonnum::realOr(value, -1.0), isNumber ? real : -1.0);
    QCOMPARE(jsonnum::intOr(value, -1), isNumber ? rounded : qint64(-1));
    // `rounded` can serve as the expected value because a row marked whole has no fraction to
    // round.
    QCOMPARE(jsonnum::readWhole(value), whole ? std::optional<qint64>(rounded) : std::nullopt);
    QCOMPARE(jsonnum::truncatedOr(value, 0), truncated);
}

void JsonNumberTest::readsJsonValues() {
    const QJsonObject json =
        QJsonDocument::fromJson(R"({"a": 2, "b": 2.0, "c": "2.0", "d": null, "e": [1], "f": 3.5})")
            .object();
    QCOMPARE(jsonnum::readInt(json.value("a")), std::optional<qint64>(2));
    QCOMPARE(jsonnum::readInt(json.value("b")), std::optional<qint64>(2));
    QCOMPARE(jsonnum::readInt(json.value("c")), std::optional<qint64>(2));
    QCOMPARE(jsonnum::readInt(json.value("f")), std::optional<qint64>(4));
    QVERIFY(!jsonnum::readInt(json.value("d")));
    QVERIFY(!jsonnum::readInt(json.value("e")));
    // An absent key yields an undefined QJsonValue, a different case from the explicit null of
    // "d"; both read as no number.
    QVERIFY(!jsonnum::readInt(json.value("missing")));
    QCOMPARE(jsonnum::realOr(json.value("f")), 3.5);
    // A QJsonValue wrapped in a QVariant is read like the value itself.
    QCOMPARE(jsonnum::readReal(QVariant::fromValue(json.value("c"))), std::optional<double>(2.0));
}

void JsonNumberTest::keepsLargeIntegersExact() {
    // Server ids past 2^53 must not lose digits on the way through a double.
    const qint64 big = 9007199254740993LL;
    // This is 2^53 + 1, the first positive integer a double can't hold: a detour through one would
    // return 9007199254740992.
    QCOMPARE(jsonnum::readInt(QVariant(big)), std::optional<qint64>(big));
    QCOMPARE(jsonnum::readInt(QVariant(QString::number(big))), std::optional<qint64>(big));
    // Out of range means no value, not a clamped or wrapped one: 1e30 is far above the qint64
    // limit of about 9.22e18, and the largest quint64 would become -1 in a plain cast.
    QVERIFY(!jsonnum::readInt(QVariant(1e30)));
    QVERIFY(!jsonnum::readInt(QVariant(std::numeric_limits<quint64>::max())));
    // Casting NaN to an integer is undefined in C++, so it needs a defined result of its own, here
    // 0.
    QCOMPARE(jsonnum::roundToInt(std::numeric_limits<double>::quiet_NaN()), qint64(0));
}

void JsonNumberTest::writesRealsWithADecimalPoint_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1.0 << "1.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("negative") << -0.125 << "-0.125";
    // The digits are written out in full; Qt's default number format would give 1.2e+07.
    QTest::newRow("large whole") << 12000000.0 << "12000000.0";
    QTest::newRow("two decimals") << 1.75 << "1.75";
    QTest::newRow("tenth") << 0.1 << "0.1";
}

void JsonNumberTest::writesRealsWithADecimalPoint() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(jsonnum::realText(value), text);
    // The text must lead back to the very same double, so it needs enough digits for that, yet 0.1
    // must still come out as "0.1".
    QCOMPARE(jsonnum::readReal(QVariant(jsonnum::realText(value))), std::optional<double>(value));
}

void JsonNumberTest::strictWholeNumbers() {
    // Exact past 2^53 when given as an integer; a real that large holds no exact whole number.
    QCOMPARE(jsonnum::readWhole(QVariant(9007199254740993LL)),
             std::optional<qint64>(9007199254740993LL));
    // 1e17 would fit a qint64, but above 2^53 neighbouring integers share one double, so the
    // intended one can't be known.
    QVERIFY(!jsonnum::readWhole(QVariant(1e17)));
    QCOMPARE(jsonnum::readWhole(QVariant(-4.0)), std::optional<qint64>(-4));
    const QJsonObject json =
        QJsonDocument::fromJson(R"({"a": 2, "b": 2.0, "c": "2.0", "f": 3.5, "t": true})").object();
    QCOMPARE(jsonnum::readWhole(json.value("b")), std::optional<qint64>(2));
    QCOMPARE(jsonnum::readWhole(json.value("c")), std::optional<qint64>(2));
    QVERIFY(!jsonnum::readWhole(json.value("f")));
    QVERIFY(!jsonnum::readWhole(json.value("t")));
}

// A number stored in a text column keeps the form it was given in: an integer without a point,
// a real with one, whether it came as a QVariant or inside JSON.
void JsonNumberTest::storesNumbersAsText_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");  // empty: no number
    const QJsonObject json = QJsonDocument::fromJson(R"({"i": 2, "r": 2.0, "h": 2.5})").object();
    QTest::newRow("integer") << QVariant(2) << "2";
    QTest::newRow("large integer") << QVariant(9007199254740993LL) << "9007199254740993";
    QTest::newRow("whole real") << QVariant(2.0) << "2.0";
    QTest::newRow("real") << QVariant(2.5) << "2.5";
    QTest::newRow("json integer") << QVariant::fromValue(json.value("i")) << "2";
    // Qt's JSON reader keeps 2.0 as the integer 2, so every device stores the same text for it.
    QTest::newRow("json whole real") << QVariant::fromValue(json.value("r")) << "2";
    QTest::newRow("json real") << QVariant::fromValue(json.value("h")) << "2.5";
    QTest::newRow("json integer as variant") << json.value("i").toVariant() << "2";
    // Unlike the readers, which take "17" as 17, numberText accepts only values that are numeric
    // by type; text and bools give nothing.
    QTest::newRow("text stays text") << QVariant(QStringLiteral("2")) << "";
    QTest::newRow("bool") << QVariant(true) << "";
    QTest::newRow("null") << QVariant() << "";
}

void JsonNumberTest::storesNumbersAsText() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    const std::optional<QString> written = jsonnum::numberText(value);
    QCOMPARE(written.value_or(QString()), text);
    // Checked apart from the text, since value_or alone would let a present but empty string pass
    // for no number.
    QCOMPARE(written.has_value(), !text.isEmpty());
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(JsonNumberTest)
#include "json_number_test.moc"
