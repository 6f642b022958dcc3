/*
 * Checks the Persian wording of whole numbers, given as a qint64 or as typed digits. The words go
 * by groups of three digits, largest first, with the scale word after its group and "و" between
 * the parts. Typed text may hold grouping commas and Persian digits, and text that gives no number
 * in range comes back empty. The whole string is compared, so a changed space or letter fails the
 * row.
 */
#include "util/number_to_words.h"

#include <QtTest>

class NumberToWordsTest : public QObject {
    Q_OBJECT
private slots:
    void words_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("صفر");
        QTest::newRow("one") << qint64(1) << QStringLiteral("یک");
        QTest::newRow("ten") << qint64(10) << QStringLiteral("ده");
        QTest::newRow("eleven") << qint64(11) << QStringLiteral("یازده");
        QTest::newRow("nineteen") << qint64(19) << QStringLiteral("نوزده");
        QTest::newRow("twenty") << qint64(20) << QStringLiteral("بیست");
        QTest::newRow("twenty-one") << qint64(21) << QStringLiteral("بیست و یک");
        QTest::newRow("hundred") << qint64(100) << QStringLiteral("صد");
        QTest::newRow("101") << qint64(101) << QStringLiteral("صد و یک");
        QTest::newRow("110") << qint64(110) << QStringLiteral("صد و ده");
        QTest::newRow("999") << qint64(999) << QStringLiteral("نهصد و نود و نه");
        // A lone thousand has no "یک", like a lone hundred; a thousand-group above one keeps
        // its number, and a million keeps its "یک".
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("هزار");
        QTest::newRow("1001") << qint64(1001) << QStringLiteral("هزار و یک");
        QTest::newRow("1100") << qint64(1100) << QStringLiteral("هزار و صد");
        QTest::newRow("21000") << qint64(21000) << QStringLiteral("بیست و یک هزار");
        // The group is 101, not 1, so its "یک" stays; only a group of exactly one loses it before
        // "هزار".
        QTest::newRow("101000") << qint64(101000) << QStringLiteral("صد و یک هزار");
        // The lone thousand stays bare after a larger group too, while the million before it keeps
        // its "یک".
        QTest::newRow("1001000") << qint64(1001000) << QStringLiteral("یک میلیون و هزار");
        QTest::newRow("-1000") << qint64(-1000) << QStringLiteral("منفی هزار");
        QTest::newRow("50000") << qint64(50000) << QStringLiteral("پنجاه هزار");
        QTest::newRow("1000000") << qint64(1000000) << QStringLiteral("یک میلیون");
        // The thousands group is 000 and adds neither words nor a second "و".
        QTest::newRow("1000500") << qint64(1000500) << QStringLiteral("یک میلیون و پانصد");
        QTest::newRow("1250000") << qint64(1250000)
                                 << QStringLiteral("یک میلیون و دویست و پنجاه هزار");
        QTest::newRow("2000000000") << qint64(2000000000) << QStringLiteral("دو میلیارد");
        QTest::newRow("negative") << qint64(-15) << QStringLiteral("منفی پانزده");
        // The largest and smallest 64-bit numbers have words too (no overflow on the sign).
        QTest::newRow("max")
            << std::numeric_limits<qint64>::max()
            << QStringLiteral(
                   "نه کوینتیلیون و دویست و بیست و سه کوادریلیون و سیصد و هفتاد و دو تریلیون و سی و شش میلیارد و هشتصد و پنجاه و چهار میلیون و هفتصد و هفتاد و پنج هزار و هشتصد و هفت");
        // The magnitude, 9,223,372,036,854,775,808, is one more than the largest qint64, so
        // negating the value as a qint64 would overflow. That is why these words end in eight and
        // those of the largest number in seven.
        QTest::newRow("min")
            << std::numeric_limits<qint64>::min()
            << QStringLiteral(
                   "منفی نه کوینتیلیون و دویست و بیست و سه کوادریلیون و سیصد و هفتاد و دو تریلیون و سی و شش میلیارد و هشتصد و پنجاه و چهار میلیون و هفتصد و هفتاد و پنج هزار و هشتصد و هشت");
    }
    void words() {
        QFETCH(qint64, value);
        QFETCH(QString, words);
        QCOMPARE(numberToPersianWords(value), words);
    }

    void digits_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("words");
        QTest::newRow("plain") << QStringLiteral("50000") << QStringLiteral("پنجاه هزار");
        QTest::newRow("grouped") << QStringLiteral("1,250,000")
                                 << QStringLiteral("یک میلیون و دویست و پنجاه هزار");
        QTest::newRow("persian digits") << QStringLiteral("۱۲") << QStringLiteral("دوازده");
        QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("هفت");
        // One letter refuses the whole text; the digits before it are not read as 12.
        QTest::newRow("letter") << QStringLiteral("12a") << QString();
        // No digits means no words, not the word for zero.
        QTest::newRow("empty") << QString() << QString();
        // Twenty nines come to nearly 10^20, past the qint64 limit of about 9.22 × 10^18, so the
        // answer is empty rather than a wrapped number.
        QTest::newRow("too large") << QStringLiteral("99999999999999999999") << QString();
    }
    void digits() {
        QFETCH(QString, digits);
        QFETCH(QString, words);
        QCOMPARE(digitsToPersianWords(digits), words);
    }
};

QTEST_GUILESS_MAIN(NumberToWordsTest)
#include "number_to_words_test.moc"
