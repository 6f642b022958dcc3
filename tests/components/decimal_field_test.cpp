/*
 * Tests a line edit that accepts only the beginning of a decimal number and refuses quantities
 * beyond one million. The static helpers are checked first on plain strings: cutting text to its
 * decimal beginning, reading its value and forming the starting text. Live fields then show that
 * typing and pasting follow the same rules, that valueChanged keeps up with the text, and that a
 * refused amount leaves the old text in place and shows one message.
 */
#include "components/decimal_field.h"

#include "components/animated_glass_message.h"

#include <QtTest>

#include <cmath>

class DecimalFieldTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheLongestDecimalBeginning_data();
    void keepsTheLongestDecimalBeginning();
    void startingTexts();
    void typingFollowsTheValue();
    void refusesAmountsBeyondTheLargestQuantity_data();
    void refusesAmountsBeyondTheLargestQuantity();
};

void DecimalFieldTest::keepsTheLongestDecimalBeginning_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.5"
                           << "12.5" << 12.5;
    QTest::newRow("negative") << "-3"
                              << "-3" << -3.0;
    QTest::newRow("empty") << ""
                           << "" << 0.0;
    // A lone sign or point is kept although its value is 0, since it may be the start of a number
    // still being typed.
    QTest::newRow("minus alone") << "-"
                                 << "-" << 0.0;
    QTest::newRow("point alone") << "."
                                 << "." << 0.0;
    QTest::newRow("minus point") << "-."
                                 << "-." << 0.0;
    QTest::newRow("second point ends it") << "1.2.3"
                                          << "1.2" << 1.2;
    QTest::newRow("letters after") << "2kg"
                                   << "2" << 2.0;
    // Persian digits do not count as decimal characters, so the text is cut at the first of them,
    // here at once.
    QTest::newRow("Persian digits") << "۱۲"
                                    << "" << 0.0;
    QTest::newRow("Persian digit in front empties") << "۱12"
                                                    << "" << 0.0;
    QTest::newRow("Persian separator") << "1٫5"
                                       << "1" << 1.0;
    // Blanks are not trimmed, so one in front leaves nothing to keep.
    QTest::newRow("blank in front") << " 5"
                                    << "" << 0.0;
    QTest::newRow("leading point") << ".25"
                                   << ".25" << 0.25;
}

void DecimalFieldTest::keepsTheLongestDecimalBeginning() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(double, value);
    QCOMPARE(DecimalField::keepDecimalPrefix(typed), kept);
    // Reads the raw text, not the cut one, so readDecimal has to stop at the same character by
    // itself: "1.2.3" gives 1.2.
    QCOMPARE(DecimalField::readDecimal(typed), value);
}

void DecimalFieldTest::startingTexts() {
    QCOMPARE(DecimalField::startingText(1.0), QStringLiteral("1"));
    QCOMPARE(DecimalField::startingText(0.25), QStringLiteral("0.25"));
    // Zero and negative amounts start as an empty field rather than as a number.
    QCOMPARE(DecimalField::startingText(0.0), QString());
    QCOMPARE(DecimalField::startingText(-2.0), QString());
    // Hundreds of digits hold no finite real: infinite, so a check can tell it from 0.
    const double huge = DecimalField::readDecimal(QString(400, QLatin1Char('9')));
    // A double ends near 1.8e308, while 400 nines come close to 1e400.
    QVERIFY(std::isinf(huge) && huge > 0);
}

void DecimalFieldTest::typingFollowsTheValue() {
    DecimalField field;
    QList<double> values;
    connect(&field, &DecimalField::valueChanged, this, [&](double v) { values.append(v); });
    field.show();
    field.setFocus();
    // The keys arrive one at a time, so the text passes through "0" and "0." before "0.5"; the x
    // is then cut off and changes nothing.
    QTest::keyClicks(&field, QStringLiteral("0.5x"));
    QCOMPARE(field.text(), QStringLiteral("0.5"));
    QCOMPARE(field.value(), 0.5);
    QCOMPARE(values.last(), 0.5);
    field.selectAll();
    // keyClicks handles Latin characters, so the Persian letter is sent as the text of an unknown
    // key. It replaces the whole selection, is cut away itself, and so empties the field and
    // reports 0.
    QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QStringLiteral("ب"), Qt::NoModifier);
    QCOMPARE(field.text(), QString());
    QCOMPARE(values.last(), 0.0);
}

void DecimalFieldTest::refusesAmountsBeyondTheLargestQuantity_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("told");
    // The limit is inclusive: exactly 1000000 is accepted without a message.
    QTest::newRow("the largest") << ""
                                 << "1000000"
                                 << "1000000" << false;
    // An amount past the limit is refused as a whole and not shortened to the part that would fit.
    QTest::newRow("a fraction beyond") << ""
                                       << "1000000.5"
                                       << "" << true;
    // The resulting text is judged, not the pasted piece: 12 followed by seven zeros is 120000000,
    // so the field goes back to 12.
    QTest::newRow("one more digit") << "12"
                                    << "0000000"
                                    << "12" << true;
    QTest::newRow("pasted 20 digits") << "25"
                                      << "12345678901234567890"
                                      << "25" << true;
    QTest::newRow("hundreds of digits") << "" << QString(400, QLatin1Char('9')) << "" << true;
    // The limit applies to the magnitude, so negative amounts are bounded as well.
    QTest::newRow("negative beyond") << ""
                                     << "-1000001"
                                     << "" << true;
}

void DecimalFieldTest::refusesAmountsBeyondTheLargestQuantity() {
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QFETCH(bool, told);
    // The field needs a window around it because the message is looked up among the window's
    // children.
    QWidget window;
    window.resize(600, 400);
    auto* field = new DecimalField(&window);
    field->setText(before);
    window.show();
    // Puts the cursor behind the existing text, so that the pasted digits are appended to it.
    field->setCursorPosition(int(before.size()));
    field->insert(pasted);
    QCOMPARE(field->text(), kept);
    QVERIFY(std::abs(field->value()) <= 1'000'000.0);
    const auto messages = window.findChildren<AnimatedGlassMessage*>();
    // A refusal shows a single message even for hundreds of digits, and an accepted amount shows
    // none.
    QCOMPARE(messages.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(messages.first()->text(),
                 QStringLiteral(
                     "مقدار نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰ باشد"));
    }
}

QTEST_MAIN(DecimalFieldTest)
#include "decimal_field_test.moc"
