/*
 * Checks that labels from the staff card, the settings queue line, the analytics periods and the
 * counter tabs contain no digits but 0 to 9. The label functions are called while the data table
 * is built, so the test body only inspects finished strings. It rejects foreign digits first, then
 * compares the whole text if the row gives one.
 */
#include "screens/home/staff_summary_card.h"
#include "screens/invoice/counter/invoice_tabs_bar.h"
#include "screens/setting/settings_rules.h"
#include "services/analytics_service.h"

#include <QtTest>

#include <algorithm>

// Figures beside each other are written in one kind of digits, the Latin digits of the amounts
// ("91,500 ت"): a zero, a first tab or a fixed label written in Persian digits read as foreign
// next to them ("۰ ریال" beside "12 K", "فاکتور ۱ 2 قلم", "(نوبت بعدی: ۱)" beside "06:30").
class LabelDigitsTest : public QObject {
    Q_OBJECT
private slots:
    void labelsUseLatinDigits_data();
    void labelsUseLatinDigits();
};

void LabelDigitsTest::labelsUseLatinDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // empty: any text with Latin digits only
    QTest::newRow("home staff card, nothing paid")
        << StaffSummaryCard::paidText(0) << QStringLiteral("0 ریال");
    // An amount below zero is shown as zero, not with a minus sign.
    QTest::newRow("home staff card, a refund below zero")
        << StaffSummaryCard::paidText(-5) << QStringLiteral("0 ریال");
    // Thousands are cut, not rounded: 2,345,678 gives 2,345 K, where rounding would give 2,346 K.
    QTest::newRow("home staff card, paid")
        << StaffSummaryCard::paidText(2345678) << QStringLiteral("2,345 K");
    // Zero means no number has been given out yet, so the next one is 0 + 1 = 1.
    QTest::newRow("settings queue line, no queue yet")
        << settings_rules::turnLine(0) << QStringLiteral("هنوز نوبتی ثبت نشده (نوبت بعدی: 1)");
    QTest::newRow("settings queue line, queue 7")
        << settings_rules::turnLine(7) << QStringLiteral("شماره نوبت فعلی: 7 (نوبت بعدی: 8)");
    // A new period has to be added to this list by hand to be checked.
    for (const AnalyticsPeriod period :
         {AnalyticsPeriod::today, AnalyticsPeriod::yesterday, AnalyticsPeriod::last7Days,
          AnalyticsPeriod::currentMonth, AnalyticsPeriod::last30Days, AnalyticsPeriod::allTime}) {
        const QString label = AnalyticsService::periodLabel(period);
        QTest::newRow(qPrintable(QStringLiteral("analytics period chip %1").arg(int(period))))
            << label << QString();
    }
    QTest::newRow("analytics chip, last seven days")
        << AnalyticsService::periodLabel(AnalyticsPeriod::last7Days)
        << QStringLiteral("7 روز اخیر");
    // The title's own Persian digit is changed as well, and the line count follows after two
    // spaces.
    QTest::newRow("counter tab, the first tab with lines")
        << InvoiceTabsBar::chipLabel(QStringLiteral("فاکتور ۱"), 2)
        << QStringLiteral("فاکتور 1  2 قلم");
    // With zero lines the count is left out and the title stands alone.
    QTest::newRow("counter tab, a later tab without lines")
        << InvoiceTabsBar::chipLabel(QStringLiteral("فاکتور 2"), 0) << QStringLiteral("فاکتور 2");
    // Arabic-Indic digits have their own code points, apart from the Persian ones, so both sets
    // must be converted.
    QTest::newRow("counter tab, a parked title typed in Arabic-Indic digits")
        << InvoiceTabsBar::chipLabel(QStringLiteral("میز ٤"), 12)
        << QStringLiteral("میز 4  12 قلم");
}

void LabelDigitsTest::labelsUseLatinDigits() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The digit test accepts decimal digits of any script, so the range check leaves just the
    // foreign ones: "۱" is caught, while "7" and letters are not.
    const bool foreignDigit = std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.isDigit() && (c < u'0' || c > u'9'); });
    QVERIFY2(!foreignDigit, qPrintable(text));
    if (!expected.isEmpty()) {
        QCOMPARE(text, expected);
    }
}

QTEST_MAIN(LabelDigitsTest)
#include "label_digits_test.moc"
