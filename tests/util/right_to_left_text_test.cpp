#include "util/bidi_text.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/money_text.h"

#include <QTextLayout>
#include <QtTest>

// Where the drawn text puts two of its characters decides what a reader sees, so these lay the
// texts out as a label or a PDF would and compare the positions of their characters.
class RightToLeftTextTest : public QObject {
    Q_OBJECT
private slots:
    void signedAmounts_data();
    void signedAmounts();
    void signedAmountsKeepTheirMinusBeforeTheDigits_data();
    void signedAmountsKeepTheirMinusBeforeTheDigits();
    void datesReadYearFirstInRightToLeftText_data();
    void datesReadYearFirstInRightToLeftText();
    void latinWordsStayInPlaceInPersianText();
    void foldedDigits_data();
    void foldedDigits();
};

namespace {

// The x of the cursor before the character at `index`, the text laid out in `direction`.
qreal cursorX(const QString& text, int index, Qt::LayoutDirection direction) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    return line.cursorToX(index);
}

}  // namespace

void RightToLeftTextTest::signedAmounts_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    const QString lri(QChar(0x2066));
    const QString pdi(QChar(0x2069));

    QTest::newRow("zero") << moneytext::signedAmount(0) << QStringLiteral("0");
    QTest::newRow("positive grouped")
        << moneytext::signedAmount(1485000) << QStringLiteral("1,485,000");
    QTest::newRow("negative kept left to right")
        << moneytext::signedAmount(-1485000) << lri + QStringLiteral("-1,485,000") + pdi;
    QTest::newRow("small negative")
        << moneytext::signedAmount(-3) << lri + QStringLiteral("-3") + pdi;
    QTest::newRow("toman negative")
        << moneytext::toman(-1485000.7)
        << lri + QStringLiteral("-1,485,000") + pdi + QStringLiteral(" تومان");
    QTest::newRow("toman positive") << moneytext::toman(12500) << QStringLiteral("12,500 تومان");
    QTest::newRow("rial grouped") << moneytext::rial(1200) << QStringLiteral("1,200 ریال");
    QTest::newRow("rial large") << moneytext::rial(1234567) << QStringLiteral("1,234,567 ریال");
}

void RightToLeftTextTest::signedAmounts() {
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

void RightToLeftTextTest::signedAmountsKeepTheirMinusBeforeTheDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("bare count") << moneytext::signedAmount(-3);
    QTest::newRow("amount with its unit") << moneytext::toman(-1485000);
    QTest::newRow("after a Persian caption")
        << QStringLiteral("سود: ") + moneytext::signedAmount(-250000);
}

void RightToLeftTextTest::signedAmountsKeepTheirMinusBeforeTheDigits() {
    QFETCH(QString, text);
    const int minus = int(text.indexOf(QLatin1Char('-')));
    QVERIFY(minus >= 0);
    // Read right to left on a Persian page, the minus must still stand left of the first digit.
    QVERIFY2(cursorX(text, minus, Qt::RightToLeft) < cursorX(text, minus + 1, Qt::RightToLeft),
             qPrintable(text));
}

void RightToLeftTextTest::datesReadYearFirstInRightToLeftText_data() {
    QTest::addColumn<QString>("separator");
    QTest::newRow("dash") << QStringLiteral("-");
    QTest::newRow("slash") << QStringLiteral("/");
}

void RightToLeftTextTest::datesReadYearFirstInRightToLeftText() {
    QFETCH(QString, separator);
    // 1405-09-24 in the Jalali calendar.
    const QDate date(1405, 9, 24, QCalendar(QCalendar::System::Jalali));
    const QString written = datetext::writeJalaliUnpadded(date, separator.at(0));
    QCOMPARE(written, QStringLiteral("1405") + separator + QStringLiteral("9") + separator +
                          QStringLiteral("24"));
    const QString text = QStringLiteral("تاریخ: ") + datetext::forRightToLeft(written);
    const int year = int(text.indexOf(QStringLiteral("1405")));
    const int day = int(text.indexOf(QStringLiteral("24")));
    QVERIFY2(cursorX(text, year, Qt::RightToLeft) < cursorX(text, day, Qt::RightToLeft),
             qPrintable(text));
    QCOMPARE(datetext::forRightToLeft(QString()), QString());
}

void RightToLeftTextTest::latinWordsStayInPlaceInPersianText() {
    // A Persian caption ending in a Latin word, drawn on a widget laid out left to right: the
    // Latin word still ends the caption, on its left.
    const QString text = biditext::rightToLeft(QStringLiteral("پرداخت در pos"));
    const int latin = int(text.indexOf(QStringLiteral("pos")));
    const int persian = int(text.indexOf(QStringLiteral("پ")));
    QVERIFY(cursorX(text, latin, Qt::LeftToRight) < cursorX(text, persian, Qt::LeftToRight));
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
