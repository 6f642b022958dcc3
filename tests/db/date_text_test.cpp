/*
 * Checks how dates and times become stored text and how such text is read back, in the Gregorian
 * and the Jalali calendar. Writing is compared with fixed strings. Reading is driven by a table of
 * rows, where text that gives no date must yield an invalid QDate.
 */
#include "util/date_text.h"

#include <QtTest>

// The stored date texts: written zero-padded, read in every form the files hold.
class DateTextTest : public QObject {
    Q_OBJECT

private slots:
    void writesZeroPadded();
    // Qt Test pairs this with reads() by the _data suffix and runs reads() once per row.
    void reads_data();
    void reads();
    void jalali();
};

void DateTextTest::writesZeroPadded() {
    QCOMPARE(datetext::writeDate(QDate(2025, 3, 7)), QStringLiteral("2025-03-07"));
    QCOMPARE(datetext::writeDate(QDate(2025, 12, 31), QLatin1Char('/')),
             QStringLiteral("2025/12/31"));
    QCOMPARE(datetext::writeDate(QDate()), QString());
    QCOMPARE(datetext::writeTime(QTime(9, 5, 3)), QStringLiteral("09:05"));
    QCOMPARE(datetext::writeTime(QTime(9, 5, 3), true), QStringLiteral("09:05:03"));
    // Text order is date order.
    QVERIFY(datetext::writeDate(QDate(2025, 2, 9)) < datetext::writeDate(QDate(2025, 10, 1)));
}

void DateTextTest::reads_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("padded") << "2025-03-07" << QDate(2025, 3, 7);
    QTest::newRow("unpadded") << "2025-3-7" << QDate(2025, 3, 7);
    QTest::newRow("slashes") << "2025/03/07" << QDate(2025, 3, 7);
    QTest::newRow("with time") << "2025-03-07 14:20:00" << QDate(2025, 3, 7);
    QTest::newRow("jalali year") << "1403/12/17" << QDate(2025, 3, 7);
    // The year picks the calendar, not the separator: 1403 with dashes is Jalali, while 2025 with
    // slashes stays Gregorian.
    QTest::newRow("jalali unpadded") << "1403-1-1" << QDate(2024, 3, 20);
    QTest::newRow("two parts") << "2025-03" << QDate();
    QTest::newRow("words") << "today" << QDate();
    // February 2025 has 28 days; the text must be rejected, not rolled over into March.
    QTest::newRow("impossible day") << "2025-02-30" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void DateTextTest::reads() {
    // Name and type must match the addColumn call, or the fetch aborts the test.
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(datetext::readDate(text), expected);
}

void DateTextTest::jalali() {
    QCOMPARE(datetext::writeJalali(QDate(2025, 3, 7)), QStringLiteral("1403/12/17"));
    QCOMPARE(datetext::writeJalali(QDate(2024, 3, 20), QLatin1Char('-')),
             QStringLiteral("1403-01-01"));
}

QTEST_GUILESS_MAIN(DateTextTest)
#include "date_text_test.moc"
