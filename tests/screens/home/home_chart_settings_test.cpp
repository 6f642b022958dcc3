/*
 * Checks how the home page's two chart settings objects are read from and written to JSON files,
 * and how the settings sheet shows and changes the first of them. The reading tests write a file,
 * load it into a fresh object and compare both the result flag and the fields, since a failed load
 * can still have changed some of them. The writing tests compare the saved bytes exactly. Each
 * test works in a folder emptied by init, so a file left by one row cannot reach the next.
 */
#include "platform/documents_folder.h"
#include "screens/home/chart_settings_sheet.h"
#include "screens/home/home_chart_settings.h"
#include "screens/home/sales_trend_settings.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QtTest>

namespace {

// QVERIFY in a helper returns from the helper alone: a failed open marks the test as failed, but
// the caller goes on. The file is closed when the QFile goes out of scope, so its content is
// complete before the caller loads it.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that cannot be opened reads as empty, so a comparison with the expected JSON fails
// instead of stopping here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The two chart settings files of the home page: defaults, partial and malformed files, and the
// whole file written after a change with its keys in their fixed order.
class HomeChartSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. The file paths must be asked for after
    // this, because the tests expect them to lie in the overridden folder.
    void init() {
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("home_chart_settings")));
    }

    void chartsFile_data() {
        QTest::addColumn<QByteArray>("file");  // empty: no file
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("ok");
        // A missing file is a normal start, not an error: load returns true and the defaults stay.
        QTest::newRow("no file") << QByteArray() << "Radial" << true << true;
        QTest::newRow("style only")
            << QByteArray(R"({"chartStyle":"Line"})") << "Line" << true << true;
        QTest::newRow("null keeps the default")
            << QByteArray(R"({"showTodayRing":null,"chartStyle":"Pie"})") << "Pie" << true << true;
        // A text where a boolean belongs stops the reading at the first key: all defaults.
        QTest::newRow("text for a boolean")
            << QByteArray(R"({"showTodayRing":"false","chartStyle":"Line"})") << "Radial" << true
            << false;
        // The first key is read and applied before the number in chartStyle stops the reading, so
        // showTodayRing is false although load reports failure. The style keeps its default,
        // Radial.
        QTest::newRow("keys before the bad one stay")
            << QByteArray(R"({"showTodayRing":false,"chartStyle":3})") << "Radial" << false
            << false;
        QTest::newRow("not json") << QByteArray("{oops") << "Radial" << true << false;
        QTest::newRow("a list") << QByteArray("[1]") << "Radial" << true << false;
    }
    void chartsFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, style);
        QFETCH(bool, today);
        QFETCH(bool, ok);
        const QString path = HomeChartSettings::filePath();
        if (!file.isEmpty()) {
            writeFile(path, file);
        }
        HomeChartSettings settings;
        // The message must be announced before load runs. Qt Test also fails the test if an
        // announced message never comes, so this checks that each failed load is logged.
        if (!ok) {
            QTest::ignoreMessage(
                QtDebugMsg, QRegularExpression(QStringLiteral("^Error loading chart settings: ")));
        }
        QCOMPARE(settings.load(path), ok);
        QCOMPARE(settings.chartStyle, style);
        QCOMPARE(settings.showTodayRing, today);
        // No row sets these two keys, so they must hold their defaults after good and bad files
        // alike.
        QCOMPARE(settings.todayColorHex, QStringLiteral("#4CAF50"));
        QCOMPARE(settings.applyDiscountToChart, true);
    }

    // The sheet starts from the defaults; its first change writes the complete file.
    void sheetChangeWritesWholeFile() {
        const QString path = HomeChartSettings::filePath();
        writeFile(path, "{oops");
        HomeChartSettings settings;
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^Error loading chart settings: ")));
        // The result is ignored on purpose: the file cannot be parsed, which leaves the defaults
        // for the sheet to start from.
        settings.load(path);
        ChartSettingsSheet sheet(settings);
        QCOMPARE(sheet.styleBox()->currentText(),
                 QStringLiteral("حلقه‌ای چندگانه (Radial Bar)"));
        QCOMPARE(sheet.todayColorBox()->currentText(), QStringLiteral("سبز"));
        QCOMPARE(sheet.yesterdayColorBox()->currentText(), QStringLiteral("نارنجی"));
        for (QCheckBox* box : sheet.switches()) {
            QVERIFY(box->isChecked());
        }
        // The sheet announces a change and the receiver does the saving. Both live in this thread,
        // so the slot runs inside setChecked and the file is already written when the next
        // statement reads it.
        QObject::connect(&sheet, &ChartSettingsSheet::changed,
                         [&](const HomeChartSettings& changed) { changed.save(path); });
        // The second switch is the one for yesterday's ring. It was checked above, so setting it
        // to false is a real change; setting a box to the state it already has emits nothing.
        sheet.switches().at(1)->setChecked(false);
        // The bytes are compared, not the parsed values, so the key order and the absence of
        // spaces are part of the check. Only showYesterdayRing differs from the defaults.
        QCOMPARE(
            readFile(path),
            QByteArray(R"({"showTodayRing":true,"showYesterdayRing":false,)"
                       R"("showCurrentMonthRing":true,"showPreviousMonthRing":true,)"
                       R"("applyDiscountToChart":true,"chartStyle":"Radial",)"
                       R"("todayColorHex":"#4CAF50","yesterdayColorHex":"#FF9800",)"
                       R"("currentMonthColorHex":"#E91E63","previousMonthColorHex":"#9C27B0"})"));
        HomeChartSettings reread;
        QVERIFY(reread.load(path));
        QVERIFY(!reread.showYesterdayRing);
    }

    // A value that is not among the choices must not be shown as if it were the first one: index
    // −1 leaves the box without a selection.
    void unknownValuesShowNoChoice() {
        HomeChartSettings settings;
        settings.chartStyle = QStringLiteral("Radail");
        settings.todayColorHex = QStringLiteral("#123456");
        ChartSettingsSheet sheet(settings);
        QCOMPARE(sheet.styleBox()->currentIndex(), -1);
        QCOMPARE(sheet.todayColorBox()->currentIndex(), -1);
    }

    void colours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");  // invalid: unreadable
        // The pairs of digits are red, green and blue, and the colour is fully opaque: 9C is 156,
        // 27 is 39 and B0 is 176.
        QTest::newRow("purple") << "#9C27B0" << QColor(156, 39, 176, 255);
        QTest::newRow("green") << "#4CAF50" << QColor(76, 175, 80, 255);
        QTest::newRow("lower case") << "#ff9800" << QColor(255, 152, 0, 255);
        QTest::newRow("not hex") << "#GGGGGG" << QColor();
        // QColor's own parser accepts nine digits as three per channel, so this row fixes that
        // colorFromHex is stricter.
        QTest::newRow("too long") << "#123456789" << QColor();
    }
    void colours() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(colorFromHex(text), colour);
    }

    // The same rules as for the charts file, checked on the trend's own keys and defaults.
    void trendFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("markers");
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("ok");
        QTest::newRow("no file") << QByteArray() << "SplineArea"
                                 << "#6366F1" << true << "1_month" << true;
        QTest::newRow("range only") << QByteArray(R"({"selectedRange":"3_months"})") << "SplineArea"
                                    << "#6366F1" << true << "3_months" << true;
        // Keys before the bad one apply; the rest, the range included, keep their defaults.
        QTest::newRow("text for markers")
            << QByteArray(R"({"chartType":"Line","chartColorHex":"#10B981","showMarkers":"yes",)"
                          R"("selectedRange":"1_year"})")
            << "Line"
            << "#10B981" << true << "1_month" << false;
        QTest::newRow("not json") << QByteArray("nope") << "SplineArea"
                                  << "#6366F1" << true << "1_month" << false;
    }
    void trendFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, type);
        QFETCH(QString, colour);
        QFETCH(bool, markers);
        QFETCH(QString, range);
        QFETCH(bool, ok);
        const QString path = SalesTrendSettings::filePath();
        if (!file.isEmpty()) {
            writeFile(path, file);
        }
        SalesTrendSettings settings;
        if (!ok) {
            QTest::ignoreMessage(
                QtDebugMsg,
                QRegularExpression(QStringLiteral("^Error loading sales trend chart settings: ")));
        }
        // For the row with text for markers the chart type and colour come from the file, while
        // the range stays 1_month although the file says 1_year, because that key follows the bad
        // one.
        QCOMPARE(settings.load(path), ok);
        QCOMPARE(settings.chartType, type);
        QCOMPARE(settings.chartColorHex, colour);
        QCOMPARE(settings.showMarkers, markers);
        QCOMPARE(settings.selectedRange, range);
        QCOMPARE(settings.showDataLabels, false);
    }

    // One switch and the range are changed, so the saved text shows that changed and default
    // values are both written. The range is stored by name alone: a custom one carries no dates.
    void trendFileKeyOrder() {
        SalesTrendSettings settings;
        settings.showGridLines = false;
        settings.selectedRange = QStringLiteral("custom");
        const QString path = SalesTrendSettings::filePath();
        QVERIFY(settings.save(path));
        QCOMPARE(readFile(path),
                 QByteArray(R"({"chartType":"SplineArea","chartColorHex":"#6366F1",)"
                            R"("showMarkers":true,"showDataLabels":false,"showGridLines":false,)"
                            R"("showGradient":true,"selectedRange":"custom"})"));
    }
};

// The cards, boxes and sheets are widgets and need the application object this macro creates.
QTEST_MAIN(HomeChartSettingsTest)
#include "home_chart_settings_test.moc"
