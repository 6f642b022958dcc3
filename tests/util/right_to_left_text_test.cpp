/*
 * Checks how amounts and dates are written for right-to-left text, and how typed digits are
 * brought to ASCII. Text with a sign or hyphens is wrapped in a pair of invisible marks that keep
 * it in left-to-right order, while unsigned amounts go without them. The digit table runs each
 * input through both asciiDigits, which keeps other characters, and digitsOnly, which drops them.
 */
#include "util/bidi_text.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/money_text.h"

#include <QtTest>

#include <climits>

// Signed amounts kept left to right, dates, and digits typed in any form.
class RightToLeftTextTest : public QObject {
    Q_OBJECT
private slots:
    void signedAmounts_data();
    void signedAmounts();
    void datesForRightToLeftText();
    void foldedDigits_data();
    void foldedDigits();
};

// The rows call the formatting functions themselves and store the finished text, so one comparing
// slot serves functions with different names and arguments.
void RightToLeftTextTest::signedAmounts_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    // U+2066 opens a left-to-right isolate and U+2069 closes it. They don't show on screen, so a
    // missing one is easy to overlook in a failure message.
    const QString lri(QChar(0x2066));
    const QString pdi(QChar(0x2069));

    QTest::newRow("zero") << moneytext::signedAmount(0) << QStringLiteral("0");
    QTest::newRow("positive grouped")
        << moneytext::signedAmount(1485000) << QStringLiteral("1,485,000");
    QTest::newRow("negative kept left to right")
        << moneytext::signedAmount(-1485000) << lri + QStringLiteral("-1,485,000") + pdi;
    QTest::newRow("small negative")
        << moneytext::signedAmount(-3) << lri + QStringLiteral("-3") + pdi;
    // The fraction is dropped, not rounded: −1,485,000.7 keeps 1,485,000. The unit stands after
    // the closing mark, outside the isolate.
    QTest::newRow("toman negative")
        << moneytext::toman(-1485000.7)
        << lri + QStringLiteral("-1,485,000") + pdi + QStringLiteral(" تومان");
    QTest::newRow("toman positive") << moneytext::toman(12500) << QStringLiteral("12,500 تومان");
    QTest::newRow("rial grouped") << moneytext::rial(1200) << QStringLiteral("1,200 ریال");
    // A gain carries a sign as well, so it is isolated like a loss; zero, below, has neither sign
    // nor marks.
    QTest::newRow("money in") << moneytext::signedChange(12000) << lri + "+ 12,000" + pdi;
    QTest::newRow("money out") << moneytext::signedChange(-12000) << lri + "- 12,000" + pdi;
    QTest::newRow("no change") << moneytext::signedChange(0) << QStringLiteral("0");
    // The true magnitude ends in 808 and does not fit a signed 64-bit number, so the text is held
    // at the largest one, ending in 807.
    QTest::newRow("change at the bound")
        << moneytext::signedChange(LLONG_MIN) << lri + "- 9,223,372,036,854,775,807" + pdi;
    QTest::newRow("deduction") << moneytext::deduction(850) << lri + "- 850" + pdi;
    // The sign given is ignored: 850 and −850 both read as one deduction, without a doubled minus.
    QTest::newRow("deduction given signed") << moneytext::deduction(-850) << lri + "- 850" + pdi;
    QTest::newRow("rial large") << moneytext::rial(1234567) << QStringLiteral("1,234,567 ریال");
}

void RightToLeftTextTest::signedAmounts() {
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

void RightToLeftTextTest::datesForRightToLeftText() {
    const QDate date(1405, 9, 24, QCalendar(QCalendar::System::Jalali));
    const QString written = datetext::writeJalaliUnpadded(date, QLatin1Char('-'));
    QCOMPARE(written, QStringLiteral("1405-9-24"));
    QCOMPARE(datetext::forRightToLeft(written), QStringLiteral("\u20661405-9-24\u2069"));
    // Empty text stays empty, with no pair of marks around nothing.
    QCOMPARE(datetext::forRightToLeft(QString()), QString());
}

void RightToLeftTextTest::foldedDigits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folded");
    QTest::addColumn<QString>("digits");

    QTest::newRow("ascii") << QStringLiteral("0912 345") << QStringLiteral("0912 345")
                           << QStringLiteral("0912345");
    QTest::newRow("persian") << QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹") << QStringLiteral("09123456789")
                             << QStringLiteral("09123456789");
    QTest::newRow("arabic-indic") << QStringLiteral("٠١٢٣٤٥٦٧٨٩") << QStringLiteral("0123456789")
                                  << QStringLiteral("0123456789");
    // Persian, Arabic-Indic and ASCII digits stand side by side here, so each character must be
    // folded on its own. The comma survives folding and goes only in the digits column.
    QTest::newRow("mixed with separators")
        << QStringLiteral("۱,٢5۰") << QStringLiteral("1,250") << QStringLiteral("1250");
    QTest::newRow("letters kept, dropped from digits")
        << QStringLiteral("کد ۴a") << QStringLiteral("کد 4a") << QStringLiteral("4");
    QTest::newRow("empty") << QString() << QString() << QString();
}

void RightToLeftTextTest::foldedDigits() {
    QFETCH(QString, typed);
    QFETCH(QString, folded);
    QFETCH(QString, digits);
    QCOMPARE(asciiDigits(typed), folded);
    QCOMPARE(digitsOnly(typed), digits);
}

QTEST_MAIN(RightToLeftTextTest)
#include "right_to_left_text_test.moc"
