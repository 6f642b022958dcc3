/*
 * Calls the supplier functions directly with hand-built records and compares the lists, sums and
 * texts they return, without widgets or a database. A fixed moment is passed in wherever a date
 * window counts, so results don't depend on the day of the run. Stored records become display
 * copies, with shown dates and a finalPrice, through detailDisplayCopy or detailData; the search
 * and range tests then work on such copies. The settings file test writes to disk, in a fresh
 * folder set as the documents folder for its duration.
 */
#include "platform/documents_folder.h"
#include "services/provider_chart_settings.h"
#include "services/supplier_records.h"
#include "support/test_env.h"

#include <QFile>
#include <QtTest>

// The supplier pages' window-free rules: search and order, the chart's day points, the settings
// file, the detail's copies, totals and filters, the raw-material lines and answer matching.
namespace {

StoreProvider provider(qint64 id, const QString& name) {
    StoreProvider p;
    p.id = id;
    p.name = name;
    return p;
}

// The code and description are made from the id, such as "abc12" and "note 12", so a search for
// digits can hit a record in several fields. The due date stays unset; a test that needs one sets
// it afterwards.
StoreCheck record(qint64 id, const QString& added, qint64 price = 0, const QString& logs = "[]",
                  const QString& type = "main", qint64 isPassed = 0) {
    StoreCheck c;
    c.id = id;
    c.storeProviderId = 3;
    c.price = price;
    c.addedDate = added;
    c.allLogs = logs;
    c.checkType = type;
    c.isPassed = isPassed;
    c.code = QStringLiteral("abc") + QString::number(id);
    c.description = QStringLiteral("note ") + QString::number(id);
    return c;
}

// Keeps the time of day of now: 59 days before kNow is noon on 12 March 2025.
QString isoDaysBefore(const QDateTime& now, int days) {
    return now.addDays(-days).toString(Qt::ISODateWithMs);
}

// Returns the ids, in list order, so a comparison checks both the choice of rows and their order.
QStringList namesOf(const QList<StoreProvider>& list) {
    QStringList out;
    for (const StoreProvider& p : list) out << QString::number(p.id);
    return out;
}

// Both chart windows are counted back from here: 60 days reach 11 March, two calendar months reach
// 10 March. Changing it shifts the expected points of several tests.
const QDateTime kNow(QDate(2025, 5, 10), QTime(12, 0));

}  // namespace

class SupplierRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void providerSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ids");
        QTest::newRow("empty keeps all, highest id first") << ""
                                                           << "120,112,12,7,3";
        // "12" is found inside the ids 120, 112 and 12, and in the name "Mill 12" of id 3.
        QTest::newRow("id digits, and names") << "12"
                                              << "120,112,12,3";
        QTest::newRow("letter case of names") << "BAKERY"
                                              << "7";
        QTest::newRow("small letters") << "bakery"
                                       << "7";
        QTest::newRow("no trim") << " bakery"
                                 << "";
        // The sign is searched for as plain text; as an SQL wildcard it would match every row.
        QTest::newRow("percent sign") << "%"
                                      << "";
        QTest::newRow("nothing") << "zzz"
                                 << "";
    }
    void providerSearch() {
        QFETCH(QString, text);
        QFETCH(QString, ids);
        const QList<StoreProvider> rows = {provider(3, "Mill 12"), provider(7, "Bakery"),
                                           provider(12, "Dairy"), provider(112, "Fish"),
                                           provider(120, "Tea")};
        // The rows go in with the lowest id first, so displayOrder has to turn them round, and the
        // filter has to keep that order.
        const auto shown = suppliers::filterProviders(suppliers::displayOrder(rows), text);
        QCOMPARE(namesOf(shown).join(','), ids);
    }

    void chartPoints() {
        // The count is text here and a number in the next log; both forms must be read.
        const QString bread = R"([{"count":"2.5","productionPrice":1000}])";
        // Carries both prices on purpose: an "init" record is costed by price, 2 × 300 = 600, and
        // the productionPrice of 9 must not be used.
        const QString flour = R"([{"count":2,"price":300,"productionPrice":9}])";
        const QList<StoreCheck> records = {
            record(1, isoDaysBefore(kNow, 59), 100, bread),
            record(2, isoDaysBefore(kNow, 61), 900, bread),  // outside the 60 days
            record(3, isoDaysBefore(kNow, 59), 50, flour, "init"),
            record(4, kNow.addDays(3).toString(Qt::ISODate), 7, "[]"),  // the future counts
            record(5, "2025/5/1", 0, bread, "other"),                   // unknown kind: no cost
            record(6, "soon", 40, bread),                               // unreadable date
            record(7, isoDaysBefore(kNow, 2), 40, "[{"),                // unreadable lines
        };
        int skipped = 0;
        const auto points = suppliers::listChartPoints(records, kNow, &skipped);
        // The two skipped are records 6 and 7, which can't be read. Record 2 is readable and
        // merely too old, so it isn't counted. Record 7 drops out whole, its amount of 40
        // included.
        QCOMPARE(skipped, 2);
        QCOMPARE(points.size(), 3);
        // 59 days back: both records summed under one day; "2.5" × 1000 and 2 × "price" 300.
        QCOMPARE(points[0].sale, 150.0);
        QCOMPARE(points[0].cost, 2500.0 + 600.0);
        QCOMPARE(points[0].label, suppliers::monthDayLabel(kNow.addDays(-59).date()));
        QCOMPARE(points[1].label, QStringLiteral("02/11"));  // 2025-05-01
        // Record 5 still makes a point although its amount and cost are both 0; its lines would
        // have given 2500 under kind "main".
        QCOMPARE(points[1].cost, 0.0);
        QCOMPARE(points[2].sale, 7.0);
    }

    void chartOrderAcrossNewYear() {
        const QDateTime now(QDate(2025, 4, 1), QTime(9, 0));
        // The input isn't in date order and mixes three ways of writing a date. Sorting by label
        // would put "01/02" before "12/28", so the points have to be ordered by the real day.
        const QList<StoreCheck> records = {record(1, "2025-03-22", 1), record(2, "2025/3/18", 2),
                                           record(3, "2025-03-29T10:00:00", 3)};
        const auto points = suppliers::listChartPoints(records, now);
        QStringList labels;
        for (const auto& p : points) labels << p.label;
        // 28 Esfand, then 2 and 9 Farvardin: date order, the labels keep month/day only.
        QCOMPARE(labels, (QStringList{"12/28", "01/02", "01/09"}));
    }

    void detailChartWindow() {
        // Two calendar months back from 10 May: records after midnight of 10 March.
        const QList<StoreCheck> records = {record(1, "2025-03-10", 5), record(2, "2025-03-11", 6),
                                           record(3, "2025/5/9", 7, R"([{"count":2,"price":5}])")};
        const auto points = suppliers::detailChartPoints(records, kNow);
        // Record 1 has no time, so it counts as midnight of 10 March, exactly on the cut-off, and
        // is left out.
        QCOMPARE(points.size(), 2);
        // This is a "main" record whose line holds price and no productionPrice, and it still gets
        // its cost: 2 × 5 = 10.
        QCOMPARE(points[1].cost, 10.0);
        // The same window through the detail's own pass, with moments on the cut-off day and
        // one only the general parser reads.
        const QList<StoreCheck> timed = {record(1, "2025-03-10T00:00:00", 1),
                                         record(2, "2025-03-10T00:00:01", 2),
                                         record(3, "2025/3/9", 4), record(4, "2025-04-02T10:00", 8),
                                         record(5, "2025-04-02", 16)};
        const auto data = suppliers::detailData(timed, kNow);
        QCOMPARE(data.chart.size(), 2);
        QCOMPARE(data.chart[0].day, QDate(2025, 3, 10));
        QCOMPARE(data.chart[0].sale, 2.0);
        // 8 + 16: a record with a time and one without fall on the same day and share a point.
        QCOMPARE(data.chart[1].sale, 24.0);
        // Both ways to the chart must give the same days and amounts, so a change to the window in
        // one has to be made in the other.
        const auto alone = suppliers::detailChartPoints(timed, kNow);
        QCOMPARE(alone.size(), data.chart.size());
        for (qsizetype i = 0; i < alone.size(); ++i) {
            QCOMPARE(alone[i].day, data.chart[i].day);
            QCOMPARE(alone[i].sale, data.chart[i].sale);
        }
    }

    // A long supplier's copies are made in parallel but stay in the stored order.
    void detailKeepsTheStoredOrder() {
        QList<StoreCheck> records;
        for (int i = 0; i < 3000; ++i) {
            // Each record has its own id and a line total equal to i, so a copy that lands in the
            // wrong place, or takes its neighbour's total, is caught.
            records << record(i + 1, i % 2 ? "2025/4/1" : "2025-04-02T08:00:00", i,
                              QStringLiteral(R"([{"count":1,"price":%1}])").arg(i));
        }
        const auto data = suppliers::detailData(records, kNow);
        QCOMPARE(data.full.size(), records.size());
        for (int i = 0; i < records.size(); ++i) {
            QCOMPARE(data.full[i].id, records[i].id);
            // The first record's total is really 0, so a missing finalPrice is read as -1, which
            // no record here can have.
            QCOMPARE(data.full[i].finalPrice.value_or(-1), double(i));
        }
        // Even places hold 2 April and odd ones 1 April, so the two dates also show that
        // neighbours weren't swapped.
        QCOMPARE(data.full[0].addedDate, QStringLiteral("1404-1-13"));
        QCOMPARE(data.full[1].addedDate, QStringLiteral("1404-1-12"));
    }

    void labelsAndTooltip() {
        QCOMPARE(suppliers::labelStep(20), 3);
        QCOMPARE(suppliers::labelStep(8), 1);
        // No points still give a step of 1, so the result can serve as a stride or a divisor.
        QCOMPARE(suppliers::labelStep(0), 1);
        // The fraction is cut, not rounded: 1234567.8 shows as 1,234,567.
        QCOMPARE(suppliers::tooltipText(QStringLiteral("مجموع بدهی"), 1234567.8),
                 QStringLiteral("مجموع بدهی: 1,234,567 تومان"));
    }

    void settingsBytes() {
        // Compares the exact bytes, so key order and the lack of spaces are part of the format.
        // The keys aren't in alphabetical order, which is how QJsonObject would write them.
        QCOMPARE(ProviderChartSettings().toJson(),
                 QByteArray(R"({"chartType":"area","chartColor":4280640491,"showGridLines":false,)"
                            R"("showMarkers":true,"showTooltips":true,"enableAnimation":true,)"
                            R"("showDebtLine":true,"showPurchaseCostLine":true})"));
        ProviderChartSettings s;
        s.chartType = QStringLiteral("bar");
        // This value is above the signed 32-bit maximum of 2147483647, so the round trip also
        // proves that the colour isn't squeezed through a signed int.
        s.chartColor = 0xFF9C27B0;
        s.showGridLines = true;
        QCOMPARE(ProviderChartSettings::fromJson(s.toJson()), s);
    }

    // Fields are read in a fixed order up to the first one of a wrong type. Those before it keep
    // the file's values, it and those after it keep the defaults, and an error is reported. A new
    // row has to follow that order, not just name the bad field.
    void settingsWrongTypes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("markers");
        QTest::addColumn<bool>("tooltips");
        QTest::addColumn<bool>("failed");
        // Bytes that hold no JSON object, whether broken or a list, give the full defaults and an
        // error.
        QTest::newRow("not json") << QByteArray("{oops") << "area" << false << true << true << true;
        QTest::newRow("a list") << QByteArray("[1]") << "area" << false << true << true << true;
        QTest::newRow("markers as text: it and after keep defaults")
            << QByteArray(R"({"chartType":"line","showGridLines":true,"showMarkers":"no",)"
                          R"("showTooltips":false})")
            << "line" << true << true << true << true;
        QTest::newRow("colour as text: all after it default")
            << QByteArray(R"({"chartType":"column","chartColor":"red","showGridLines":true})")
            << "column" << false << true << true << true;
        // A null isn't a wrong type: chartType stays "area", reading goes on to showTooltips, and
        // no error is set.
        QTest::newRow("nulls keep defaults")
            << QByteArray(R"({"chartType":null,"showTooltips":false})") << "area" << false << true
            << false << false;
    }
    void settingsWrongTypes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QFETCH(bool, grid);
        QFETCH(bool, markers);
        QFETCH(bool, tooltips);
        QFETCH(bool, failed);
        QString error;
        const ProviderChartSettings s = ProviderChartSettings::fromJson(bytes, &error);
        QCOMPARE(s.chartType, type);
        QCOMPARE(s.showGridLines, grid);
        QCOMPARE(s.showMarkers, markers);
        QCOMPARE(s.showTooltips, tooltips);
        QCOMPARE(!error.isEmpty(), failed);
    }

    void settingsFile() {
        const QString dir = testenv::freshDir(QStringLiteral("provider_chart_settings"));
        // load and save find their folder through DocumentsFolder, so this has to come before the
        // first load, which expects no file.
        DocumentsFolder::setOverride(dir);
        QCOMPARE(ProviderChartSettings::load(), ProviderChartSettings());  // no file: defaults
        ProviderChartSettings s;
        // "bar" comes after the longer "column", so a save that wrote over the old bytes without
        // shortening the file would leave a tail, and the comparison below would fail.
        for (const char* type : {"line", "column", "bar"}) {
            s.chartType = QLatin1String(type);
            QVERIFY(s.save());
        }
        QFile file(dir + "/provider_chart_settings.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), s.toJson());  // the last change wins, as a whole file
        QCOMPARE(ProviderChartSettings::load().chartType, QStringLiteral("bar"));
        DocumentsFolder::setOverride(QString());
    }

    // The two dates are shown in opposite orders: 27 April 2024 is 8-2-1403 as a due date and
    // 1403-2-8 as the date added. Code that reads a copy's dates back has to know which field it
    // holds.
    void displayCopies_data() {
        QTest::addColumn<qint64>("isPassed");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("dueShown");
        QTest::addColumn<QString>("addedShown");
        QTest::newRow("open, slashes") << qint64(1) << "2024/4/27"
                                       << "2024-04-27T10:00:00"
                                       << "8-2-1403"
                                       << "1403-2-8";
        QTest::newRow("paid, iso") << qint64(11) << "2024-04-27"
                                   << "2024/4/27"
                                   << "8-2-1403"
                                   << "1403-2-8";
        QTest::newRow("no cheque hides the due date") << qint64(0) << "2024/4/27"
                                                      << "2024-04-27"
                                                      << ""
                                                      << "1403-2-8";
        QTest::newRow("blank due") << qint64(1) << "  "
                                   << "2024-04-27"
                                   << ""
                                   << "1403-2-8";
        // A time without a day, or a plain word, gives an empty text, not the raw input.
        QTest::newRow("unreadable") << qint64(1) << "10:00"
                                    << "later"
                                    << ""
                                    << "";
    }
    void displayCopies() {
        QFETCH(qint64, isPassed);
        QFETCH(QString, due);
        QFETCH(QString, added);
        QFETCH(QString, dueShown);
        QFETCH(QString, addedShown);
        // The price is text with a group separator, so 2 × "1,000" has to come out as 2000.
        StoreCheck r =
            record(1, added, 0, R"([{"count":2,"productionPrice":"1,000"}])", "main", isPassed);
        r.date = due;
        const StoreCheck copy = suppliers::detailDisplayCopy(r);
        QCOMPARE(copy.date, dueShown);
        QCOMPARE(copy.addedDate, addedShown);
        QCOMPARE(copy.finalPrice.value_or(-1), 2000.0);
    }

    // A purchase's line sum is exact to the millionth of a unit: a weighed count leaves no
    // binary fraction behind, which the shown total (cut toward zero) would lose a toman to.
    void lineSumsAreExactDecimals_data() {
        QTest::addColumn<QString>("logs");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("shown");
        // In plain doubles 0.29 × 100 is 28.999999999999996, which would be cut to 28.
        QTest::newRow("0.29 kg at 100")
            << R"([{"count":0.29,"productionPrice":100}])" << 29.0 << "29";
        // 1.1 × 3 is 3.3000000000000003 in doubles, and such errors can add up over several lines.
        QTest::newRow("three lines of 1.1 at 3")
            << R"([{"count":1.1,"productionPrice":3},{"count":1.1,"productionPrice":3},)"
               R"({"count":1.1,"productionPrice":3}])"
            << 9.9 << "9";
        QTest::newRow("2.5 at 1,001 keeps its half")
            << R"([{"count":"2.5","price":1001}])" << 2502.5 << "2,502";
    }
    void lineSumsAreExactDecimals() {
        QFETCH(QString, logs);
        QFETCH(double, total);
        QFETCH(QString, shown);
        const double sum = suppliers::logTotal(logs);
        // Compared with ==, because QCOMPARE allows doubles a small difference and would accept
        // 28.999999999999996 as 29. Seventeen digits make such a difference visible in the
        // message.
        QVERIFY2(sum == total, qPrintable(QString::number(sum, 'g', 17)));
        // chartCost takes productionPrice for "main" and price for "init". Each log here holds
        // just one of them, so one call gives 0 and the other the whole total.
        const double cost = suppliers::chartCost(record(1, "2025-01-01", 0, logs, "main")) +
                            suppliers::chartCost(record(1, "2025-01-01", 0, logs, "init"));
        QVERIFY2(cost == total, qPrintable(QString::number(cost, 'g', 17)));
        QCOMPARE(suppliers::amountPlain(sum), shown);
    }

    // One purchase of the last days as both charts and the detail's totals read it: the debt
    // series carries the recorded amount whatever the cheque state, the cost series is the
    // purchase total, and only a cheque or debt (state 1 or 11) reaches the cheque total.
    void chartsAndTotalsOfOnePurchase_data() {
        QTest::addColumn<qint64>("isPassed");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("cheques");
        QTest::newRow("an amount without a cheque, no lines")
            << qint64(0) << qint64(3200000) << "[]"
            << "main" << 0.0 << 0.0;
        // The recorded amount needn't match the lines: the debt is 500,000 while the cost is 2 ×
        // 1000 = 2000.
        QTest::newRow("an open cheque with product lines")
            << qint64(1) << qint64(500000) << R"([{"count":2,"productionPrice":1000}])"
            << "main" << 2000.0 << 500000.0;
        QTest::newRow("a paid debt for raw materials")
            << qint64(11) << qint64(200000) << R"([{"count":"2.5","price":1000}])"
            << "init" << 2500.0 << 200000.0;
        QTest::newRow("lines without a cheque")
            << qint64(0) << qint64(0) << R"([{"count":3,"productionPrice":700}])"
            << "main" << 2100.0 << 0.0;
    }
    void chartsAndTotalsOfOnePurchase() {
        QFETCH(qint64, isPassed);
        QFETCH(qint64, price);
        QFETCH(QString, logs);
        QFETCH(QString, type);
        QFETCH(double, cost);
        QFETCH(double, cheques);
        // Three days back lies inside both the 60-day and the two-month window, so each chart must
        // give exactly one point.
        const QList<StoreCheck> stored = {
            record(1, isoDaysBefore(kNow, 3), price, logs, type, isPassed)};
        const suppliers::DetailData detail = suppliers::detailData(stored, kNow);
        QCOMPARE(detail.totals.purchase, cost);
        QCOMPARE(detail.totals.cheques, cheques);
        const QList<suppliers::NewChartData> list = suppliers::listChartPoints(stored, kNow);
        for (const auto& points : {detail.chart, list}) {
            QCOMPARE(points.size(), 1);
            QCOMPARE(points[0].sale, double(price));
            QCOMPARE(points[0].cost, cost);
        }
    }

    void totalsCoverEveryRecord() {
        QList<StoreCheck> records;
        // 1 January is older than either chart window would allow from kNow; the totals have no
        // window, so all 60 records count.
        for (int i = 1; i <= 60; ++i)
            records << suppliers::detailDisplayCopy(
                record(i, "2025-01-01", 1000, R"([{"count":1,"price":10}])", "init", i % 2));
        const suppliers::Totals t = suppliers::totalsOf(records);
        // 60 lines of 10 make 600. The 30 odd records have isPassed 1 and bring 1000 each, so the
        // cheques come to 30,000.
        QCOMPARE(t.purchase, 600.0);
        QCOMPARE(t.cheques, 30000.0);
        // These are raw records, not display copies: the cheque total works from price and
        // isPassed alone, and state 11 counts like state 1.
        const suppliers::Totals two = suppliers::totalsOf(
            {record(1, "", 500000, "[]", "main", 1), record(2, "", 200000, "[]", "main", 11)});
        QCOMPARE(suppliers::amountWithUnit(two.cheques), QStringLiteral("700,000 تومان"));
        // The two formatters treat fractions differently: with the unit, 2500.5 is rounded up to
        // 2,501, while the plain form cuts 2500.9 to 2,500. Swapping one for the other changes
        // shown amounts.
        QCOMPARE(suppliers::amountWithUnit(2500.5), QStringLiteral("2,501 تومان"));
        QCOMPARE(suppliers::amountPlain(2500.9), QStringLiteral("2,500"));
    }

    void recordSearchAndRange() {
        QList<StoreCheck> full;
        for (qint64 id : {4, 5, 15, 20})
            full << suppliers::detailDisplayCopy(record(id, id == 20 ? "bad" : "2024-04-27"));
        // With one code in capitals, "abc" finding all four and "ABC15" finding "abc15" prove that
        // letter case is ignored in both the text and the code.
        full[0].code = QStringLiteral("ABC");
        auto ids = [](const QList<StoreCheck>& l) {
            QStringList out;
            for (const auto& r : l) out << QString::number(r.id);
            return out.join(',');
        };
        QCOMPARE(ids(suppliers::searchRecords(full, "5")), QStringLiteral("5,15"));
        QCOMPARE(ids(suppliers::searchRecords(full, "abc")), QStringLiteral("4,5,15,20"));
        QCOMPARE(ids(suppliers::searchRecords(full, "ABC15")), QStringLiteral("15"));
        QCOMPARE(ids(suppliers::searchRecords(full, "%")), QString());
        // The copies show this day as 1403-2-8, yet the range is asked for in Gregorian days.
        const QDate day(2024, 4, 27);
        // One day: those registered that day; the unreadable date is left out of any range.
        QCOMPARE(ids(suppliers::recordsBetween(full, day, day)), QStringLiteral("4,5,15"));
        QCOMPARE(ids(suppliers::recordsBetween(full, day.addDays(1), day.addDays(3))), QString());
    }

    // The values have the shape a detail screen hands to its close port: a map with checkId and
    // type. A stateOf12 of -1 means that record 12 is no longer in the list.
    void recordResults_data() {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("left");
        QTest::addColumn<qint64>("stateOf12");
        QTest::newRow("pay") << QVariant(QVariantMap{{"checkId", 12}, {"type", "pay"}}) << true << 2
                             << qint64(11);
        QTest::newRow("delete") << QVariant(QVariantMap{{"checkId", 12}, {"type", "delete"}})
                                << true << 1 << qint64(-1);
        QTest::newRow("other type")
            << QVariant(QVariantMap{{"checkId", 12}, {"type", "x"}}) << false << 2 << qint64(1);
        QTest::newRow("unknown id")
            << QVariant(QVariantMap{{"checkId", 99}, {"type", "pay"}}) << false << 2 << qint64(1);
        QTest::newRow("closed without value") << QVariant() << false << 2 << qint64(1);
    }
    void recordResults() {
        QFETCH(QVariant, result);
        QFETCH(bool, changed);
        QFETCH(int, left);
        QFETCH(qint64, stateOf12);
        QList<StoreCheck> full = {record(11, ""), record(12, "", 0, "[]", "main", 1)};
        QList<StoreCheck> shown = full;
        // Both lists are changed in place, the full one and the one on show, so they can't drift
        // apart after a payment or a delete.
        QCOMPARE(suppliers::applyRecordResult(full, shown, result), changed);
        QCOMPARE(full.size(), left);
        QCOMPARE(shown.size(), left);
        qint64 state = -1;
        for (const auto& r : shown)
            if (r.id == 12)
                state = r.isPassed;
        QCOMPARE(state, stateOf12);
    }

    void initLines() {
        // Stands in for the material table. An empty answer drops that line from the result and
        // both totals, but doesn't make the whole log fail.
        auto lookup = [](qint64 id) -> std::optional<StoreInitProduct> {
            if (id == 9)
                return std::nullopt;  // deleted meanwhile
            StoreInitProduct m;
            m.id = id;
            m.name = QStringLiteral("Flour");
            m.unit = QStringLiteral("kg");
            return m;
        };
        const auto lines = suppliers::initLines(
            R"([{"productId":4,"count":2.5,"price":1999},{"productId":9,"count":1,"price":5},)"
            R"({"productId":5,"count":3,"salePrice":10}])",
            lookup);
        QVERIFY(lines.ok);
        QCOMPARE(lines.lines.size(), 2);
        // 2.5 × 1999 = 4997.5, cut to whole units for each line before the lines are added up.
        QCOMPARE(lines.lines[0].finalPrice, qint64(4997));
        // Product 5 has no price, so its salePrice is used: 3 × 10 = 30. Product 9's amount of 5
        // is left out.
        QCOMPARE(lines.totalAmount, qint64(4997 + 30));
        // 2.5 + 3, without the 1 of the dropped product 9; a whole count is shown without a
        // decimal point.
        QCOMPARE(suppliers::countText(lines.totalCount), QStringLiteral("5.5"));
        QCOMPARE(suppliers::countText(3.0), QStringLiteral("3"));
        QCOMPARE(suppliers::initLines("[]", lookup).lines.size(), 0);
        // Strict: a count as text or a log that is no list fails, the lines before it stay.
        const auto bad = suppliers::initLines(
            R"([{"productId":4,"count":1,"price":2},{"productId":4,"count":"2","price":2}])",
            lookup);
        QVERIFY(!bad.ok);
        QCOMPARE(bad.lines.size(), 1);
        QVERIFY(!suppliers::initLines("{}", lookup).ok);
    }

    void messagesAndMatching() {
        // The spaces around the name are sent as typed; the message builder doesn't trim them.
        QCOMPARE(suppliers::addProviderMessage(" Bakery "),
                 QStringLiteral(R"({"name":" Bakery ","type":"addProvider"})"));
        QCOMPARE(
            suppliers::updateProviderNameMessage(7, "Mill"),
            QStringLiteral(R"({"providerId":7,"newName":"Mill","type":"updateProviderName"})"));
        QCOMPARE(suppliers::deleteInitCheckMessage(12),
                 QStringLiteral(R"({"checkId":12,"type":"deleteInitCheck"})"));
        QVERIFY(suppliers::isBlankName("  \t"));
        QVERIFY(!suppliers::isBlankName(" a "));
        // An answer counts as one's own when it has a providerId and exactly the name that was
        // sent. Unlike the supplier search, letter case matters here.
        QVERIFY(suppliers::isOwnNewProvider({{"providerId", 4}, {"name", "Bakery"}}, "Bakery"));
        QVERIFY(!suppliers::isOwnNewProvider({{"providerId", 4}, {"name", "bakery"}}, "Bakery"));
        QVERIFY(!suppliers::isOwnNewProvider({{"name", "Bakery"}}, "Bakery"));
        // The id may arrive as text or as a number, so "7" has to match 7.
        QVERIFY(suppliers::namesProvider({{"providerId", "7"}}, 7));
        QVERIFY(!suppliers::namesProvider({{"providerId", 8}}, 7));
        // The limit counts the kept letters, not the dots: 22 letters become 21 plus "...", 24
        // characters in all. A text of exactly 21 fits and stays whole.
        QCOMPARE(suppliers::cutText(QString(22, 'a'), 21), QString(21, 'a') + "...");
        QCOMPARE(suppliers::cutText(QString(21, 'a'), 21), QString(21, 'a'));
    }
};

QTEST_GUILESS_MAIN(SupplierRecordsTest)
#include "supplier_records_test.moc"
