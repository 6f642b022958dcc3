// The report writer's hand-made number text gives the very bytes the writer gave through
// QByteArray::number before: a reader places glyphs and stacks lines from these numbers, so a
// digit more or less moves what it reads.
#include <QtTest>

#include <cmath>
#include <limits>

#include "components/pdf_number_text.h"

namespace {

// The writer's number text as it was made through QByteArray::number: nine significant digits,
// cut rather than rounded, no trailing zeros, then a space.
QByteArray throughQtNumbers(double value) {
    QByteArray out;
    // Negative zero is not below zero, so it gets no sign and reads "0 ". A tiny negative such as
    // -1e-12 gets its sign here, before its digits turn out to be zero, and reads "-0 ".
    if (value < 0) {
        out.append('-');
        value = -value;
    }
    // The cast drops the fraction, so the magnitude must fit in 64 unsigned bits.
    const auto whole = quint64(value);
    qint64 fraction = qint64((value - double(whole)) * 1e9);
    // A whole part of zero counts as no digits, which leaves all nine places to the fraction.
    const QByteArray digits = whole == 0 ? QByteArray() : QByteArray::number(whole);
    out.append(digits.isEmpty() ? QByteArray("0") : digits);
    // Each whole digit takes one place from the fraction: for 1025.390625 the fraction 390625000
    // loses four digits and becomes 39062, giving "1025.39062".
    for (qsizetype i = 0; i < digits.size(); ++i) {
        fraction /= 10;
    }
    // Zero or less once the whole part has nine digits or more; the fraction has then been divided
    // down to 0 and no point is written.
    const int places = 9 - int(digits.size());
    // The padding restores zeros just after the point: 1/64 gives 15625000, padded to "015625000"
    // and then stripped to "015625".
    QByteArray fractionDigits = QByteArray::number(fraction).rightJustified(places, '0');
    while (fractionDigits.endsWith('0')) {
        fractionDigits.chop(1);
    }
    if (!fractionDigits.isEmpty() && places > 0) {
        out.append('.');
        out.append(fractionDigits);
    }
    out.append(' ');
    return out;
}

}  // namespace

// Checks number text against both a reference built with Qt and fixed literals, so an error shared
// by the reference and the tested code still shows in the rows that have a literal.
class PdfNumberTextTest : public QObject {
    Q_OBJECT
private slots:
    void numbersReadAsQtWroteThem_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected");  // empty: only as QByteArray::number gave it
        const auto row = [](const char* name, double value, const char* expected = "") {
            QTest::newRow(name) << value << QByteArray(expected);
        };
        row("zero", 0.0, "0 ");
        row("negative zero", -0.0, "0 ");
        row("one", 1.0, "1 ");
        row("minus one", -1.0, "-1 ");
        row("half", 0.5, "0.5 ");
        row("minus half", -0.5, "-0.5 ");
        row("two and a half", 2.5, "2.5 ");
        row("a glyph's place", 1025.390625, "1025.39062 ");
        row("a line's descent", -537.109375, "-537.109375 ");
        row("a 64th", 1.0 / 64.0, "0.015625 ");
        row("cut, not rounded, at the ninth digit", 0.1234567899, "0.123456789 ");
        row("nines cut", 0.9999999999, "0.999999999 ");
        row("nines with a whole", 1.9999999996, "1.99999999 ");
        row("ninth digit of a large whole", 12345678.96, "12345678.9 ");
        row("nine whole digits", 123456789.75, "123456789 ");
        row("more whole digits than nine", 98765432109.5, "98765432109 ");
        row("beyond 32 bits", 4294967296.25, "4294967296 ");
        row("tiny", 1e-10, "0 ");
        row("tiny negative", -1e-12, "-0 ");
        row("smallest kept", 1e-9);
        row("a tenth", 0.1);
        row("a third", 1.0 / 3.0);
        row("minus two thirds", -2.0 / 3.0);
        row("a point in layout units", 72.0 / 1200.0);
        row("minus a point in layout units", -72.0 / 1200.0);
        row("page height", 841.89);
        row("a long fraction", 3.14159265358979);
        row("denormal", std::numeric_limits<double>::denorm_min());
        row("trailing zeros", 10.1);
        // Only fraction digits lose their trailing zeros; those of the whole part must stay.
        row("a whole hundred thousand", 100000.0);
    }
    void numbersReadAsQtWroteThem() {
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        QByteArray written("x ");  // appended after what is there
        pdfnumbertext::appendAsQt(written, value);
        QCOMPARE(written, QByteArray("x ") + throughQtNumbers(value));
        if (!expected.isEmpty()) {
            // Skips the "x " put there beforehand.
            QCOMPARE(written.mid(2), expected);
        }
    }

    // Every place a report's grid gives (1/64 of a unit) across a page, both signs: the two
    // texts agree on each.
    void everyGridPlaceAgrees() {
        // As 7 shares no factor with 64, the steps still pass through all 64 possible fractions
        // while climbing to 20000 units.
        for (int step = 0; step <= 64 * 20000; step += 7) {
            // The third value is shifted by 0.06, which binary cannot hold exactly, so cutting is
            // also tried on inexact fractions.
            for (const double value : {step / 64.0, -step / 64.0, step / 64.0 + 72.0 / 1200.0}) {
                QByteArray written;
                pdfnumbertext::appendAsQt(written, value);
                // The message is built only on a mismatch, as this runs over half a million times;
                // 17 significant digits identify the double exactly.
                if (written != throughQtNumbers(value)) {
                    QFAIL(qPrintable(QStringLiteral("%1: %2 against %3")
                                         .arg(value, 0, 'g', 17)
                                         .arg(QString::fromLatin1(written),
                                              QString::fromLatin1(throughQtNumbers(value)))));
                }
            }
        }
    }

    void hexOfGlyphs_data() {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QByteArray>("expected");
        // Short values are padded to four digits, in upper case.
        QTest::newRow("zero") << 0u << QByteArray("0000");
        QTest::newRow("one digit") << 0xAu << QByteArray("000A");
        QTest::newRow("largest") << 0xFFFFu << QByteArray("FFFF");
        QTest::newRow("mixed") << 0x1B3Cu << QByteArray("1B3C");
        QTest::newRow("above 16 bits keeps the low ones") << 0x12345u << QByteArray("2345");
    }
    void hexOfGlyphs() {
        QFETCH(quint32, value);
        QFETCH(QByteArray, expected);
        QByteArray written;
        pdfnumbertext::appendHex4(written, value);
        QCOMPARE(written, expected);
    }
};

// Only numbers and byte arrays are handled, so no GUI application is needed.
QTEST_GUILESS_MAIN(PdfNumberTextTest)
#include "pdf_number_text_test.moc"
