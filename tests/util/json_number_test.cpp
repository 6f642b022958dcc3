#include "util/json_number.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>

class JsonNumberTest : public QObject {
    Q_OBJECT
private slots:
    void readsNumbersInEveryForm_data();
    void readsNumbersInEveryForm();
    void readsJsonValues();
    void keepsLargeIntegersExact();
    void writesRealsWithADecimalPoint_data();
    void writesRealsWithADecimalPoint();
};

void JsonNumberTest::readsNumbersInEveryForm_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("real");
    QTest::addColumn<qint64>("rounded");

    QTest::newRow("integer") << QVariant(2) << true << 2.0 << qint64(2);
    QTest::newRow("real whole") << QVariant(2.0) << true << 2.0 << qint64(2);
    QTest::newRow("real half rounds up") << QVariant(9000.5) << true << 9000.5 << qint64(9001);
    QTest::newRow("negative half rounds away") << QVariant(-2.5) << true << -2.5 << qint64(-3);
    QTest::newRow("real below half") << QVariant(7.4) << true << 7.4 << qint64(7);
    QTest::newRow("text integer") << QVariant(QStringLiteral("17")) << true << 17.0 << qint64(17);
    QTest::newRow("text real") << QVariant(QStringLiteral("9000.5")) << true << 9000.5
                               << qint64(9001);
    QTest::newRow("text 2.0") << QVariant(QStringLiteral("2.0")) << true << 2.0 << qint64(2);
    QTest::newRow("text with blanks")
        << QVariant(QStringLiteral("  42 ")) << true << 42.0 << qint64(42);
    QTest::newRow("bool true") << QVariant(true) << true << 1.0 << qint64(1);
    QTest::newRow("empty text") << QVariant(QString()) << false << 0.0 << qint64(0);
    QTest::newRow("words") << QVariant(QStringLiteral("abc")) << false << 0.0 << qint64(0);
    QTest::newRow("number then words")
        << QVariant(QStringLiteral("12abc")) << false << 0.0 << qint64(0);
    QTest::newRow("nan text") << QVariant(QStringLiteral("nan")) << false << 0.0 << qint64(0);
    QTest::newRow("inf text") << QVariant(QStringLiteral("inf")) << false << 0.0 << qint64(0);
    QTest::newRow("null") << QVariant::fromValue(nullptr) << false << 0.0 << qint64(0);
    QTest::newRow("invalid") << QVariant() << false << 0.0 << qint64(0);
    QTest::newRow("list") << QVariant(QVariantList{1}) << false << 0.0 << qint64(0);
}

void JsonNumberTest::readsNumbersInEveryForm() {
    QFETCH(QVariant, value);
    QFETCH(bool, isNumber);
    QFETCH(double, real);
    QFETCH(qint64, rounded);

    const auto readReal = jsonnum::readReal(value);
    const auto readInt = jsonnum::readInt(value);
    QCOMPARE(readReal.has_value(), isNumber);
    QCOMPARE(readInt.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(*readReal, real);
        QCOMPARE(*readInt, rounded);
    }
    QCOMPARE(jsonnum::realOr(value, -1.0), isNumber ? real : -1.0);
    QCOMPARE(jsonnum::intOr(value, -1), isNumber ? rounded : qint64(-1));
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
    QVERIFY(!jsonnum::readInt(json.value("missing")));
    QCOMPARE(jsonnum::realOr(json.value("f")), 3.5);
    // A QJsonValue wrapped in a QVariant is read like the value itself.
    QCOMPARE(jsonnum::readReal(QVariant::fromValue(json.value("c"))), std::optional<double>(2.0));
}

void JsonNumberTest::keepsLargeIntegersExact() {
    // Server ids past 2^53 must not lose digits on the way through a double.
    const qint64 big = 9007199254740993LL;
    QCOMPARE(jsonnum::readInt(QVariant(big)), std::optional<qint64>(big));
    QCOMPARE(jsonnum::readInt(QVariant(QString::number(big))), std::optional<qint64>(big));
    QVERIFY(!jsonnum::readInt(QVariant(1e30)));
    QVERIFY(!jsonnum::readInt(QVariant(std::numeric_limits<quint64>::max())));
    QCOMPARE(jsonnum::roundToInt(std::numeric_limits<double>::quiet_NaN()), qint64(0));
}

void JsonNumberTest::writesRealsWithADecimalPoint_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1.0 << "1.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("negative") << -0.125 << "-0.125";
    QTest::newRow("large whole") << 12000000.0 << "12000000.0";
    QTest::newRow("two decimals") << 1.75 << "1.75";
    QTest::newRow("tenth") << 0.1 << "0.1";
}

void JsonNumberTest::writesRealsWithADecimalPoint() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(jsonnum::realText(value), text);
    QCOMPARE(jsonnum::readReal(QVariant(jsonnum::realText(value))), std::optional<double>(value));
}

QTEST_GUILESS_MAIN(JsonNumberTest)
#include "json_number_test.moc"
