/*
 * Checks the calculations, message texts and answer matching behind the raw-material sheets as
 * plain function calls, with no database or window. Small builders make material and purchase
 * lines, which go through the rule functions. For requests, the test reads the JSON text back,
 * checks its keys and value types, then shapes an answer from it and asks whether the matcher
 * accepts it. Changing one field at a time shows which differences make an answer belong to
 * another request.
 */
#include "components/jalali_date_picker.h"
#include "models/raw_material_rules.h"
#include "util/money_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace rawmaterial;

namespace {

// `stock` is what the warehouse holds and `need` is what one produced unit uses up; they land in
// count and inFormulaCount.
StoreInitProduct line(qint64 id, const QString& name, qint64 price, double stock, double need) {
    StoreInitProduct m;
    m.id = id;
    m.name = name;
    m.price = price;
    m.count = stock;
    m.inFormulaCount = need;
    m.unit = QStringLiteral("کیلو");
    return m;
}

ProductCheckModel bought(qint64 id, double count, qint64 price) {
    ProductCheckModel l;
    l.productId = id;
    l.count = count;
    l.productionPrice = price;
    return l;
}

// QJsonObject gives its keys sorted by name, so the order in the message is recovered from each
// key's first position in the text. This works only while no quoted string equal to a top-level
// key stands earlier in the text, for example inside a nested line.
QStringList keysInOrder(const QString& json) {
    // The top-level keys as they stand in the text.
    QStringList keys;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    for (const QString& key : object.keys()) {
        keys.append(key);
    }
    std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        // The quotes belong to the search: without them "price" would also be found inside
        // "checkPrice".
        return json.indexOf(QLatin1Char('"') + a + QLatin1Char('"')) <
               json.indexOf(QLatin1Char('"') + b + QLatin1Char('"'));
    });
    return keys;
}

}  // namespace

// The figures and messages of the raw-material sheets, apart from their widgets.
class RawMaterialRulesTest : public QObject {
    Q_OBJECT
private slots:
    void warehouseCountText_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("whole") << 4.0 << "4";
        QTest::newRow("negative") << -1.0 << "-1";
        QTest::newRow("small fraction") << 0.125 << "0.125";
    }
    void warehouseCountText() {
        QFETCH(double, count);
        QFETCH(QString, shown);
        QCOMPARE(moneytext::quantity(count), shown);
    }

    // Typed values and their text forms must give the same kind of result, and grouping commas are
    // accepted: "1,234,567" is read as 1234567. Whatever is unreadable or absent becomes 0 and
    // does not fail the whole map.
    void resultMapsAreReadTolerantly_data() {
        QTest::addColumn<QVariantMap>("result");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<double>("count");
        QTest::newRow("typed values")
            << QVariantMap{{"productId", 7}, {"price", 1200}, {"count", 2.5}} << qint64(7)
            << qint64(1200) << 2.5;
        QTest::newRow("texts") << QVariantMap{{"productId", "8"},
                                              {"price", "1,234,567"},
                                              {"count", "3"}}
                               << qint64(8) << qint64(1234567) << 3.0;
        QTest::newRow("unreadable")
            << QVariantMap{{"productId", "x"}, {"price", "abc"}, {"count", "-"}} << qint64(0)
            << qint64(0) << 0.0;
        QTest::newRow("absent") << QVariantMap{} << qint64(0) << qint64(0) << 0.0;
    }
    void resultMapsAreReadTolerantly() {
        QFETCH(QVariantMap, result);
        const StoreInitProduct m = materialFromResult(result);
        QTEST(m.id, "id");
        QTEST(m.price, "price");
        QTEST(m.count, "count");
        // None of the maps names a formula amount, so it stays at 0.
        QCOMPARE(m.inFormulaCount, 0.0);
    }

    void changeMessagesKeepTheirKeyOrder() {
        // An empty id makes this an add. Setting the id below is the only difference that turns
        // the same values into an edit message.
        MaterialChange add{std::nullopt, QStringLiteral("آرد"), QStringLiteral("1234567"),
                           QStringLiteral("12.0"), QStringLiteral("کیلو")};
        const QString addText = materialChangeMessage(add);
        QCOMPARE(keysInOrder(addText), (QStringList{"type", "name", "price", "count", "unit"}));
        const QJsonObject addObject = QJsonDocument::fromJson(addText.toUtf8()).object();
        QCOMPARE(addObject.value("type").toString(), QStringLiteral("addInitStoreProduct"));
        // Price and count travel as the text that was entered, so "12.0" keeps its ending, while
        // the id of an edit is a JSON number.
        QVERIFY(addObject.value("price").isString());
        QCOMPARE(addObject.value("count").toString(), QStringLiteral("12.0"));

        MaterialChange edit = add;
        edit.id = 31;
        const QString editText = materialChangeMessage(edit);
        QCOMPARE(keysInOrder(editText),
                 (QStringList{"type", "id", "name", "price", "count", "unit"}));
        const QJsonObject editObject = QJsonDocument::fromJson(editText.toUtf8()).object();
        QCOMPARE(editObject.value("type").toString(), QStringLiteral("updateStoreInitProduct"));
        QVERIFY(editObject.value("id").isDouble());
        QCOMPARE(editObject.value("id").toInt(), 31);
    }

    // Each sheet takes only the answer to its own change.
    void approvalsMatchTheirOwnChange_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QVariantMap>("event");
        QTest::addColumn<bool>("matches");
        // An add has no id to compare, so the event's productId 1001 plays no part and the entered
        // values decide. The number 2.5 has to match the entered text "2.5".
        const QVariantMap own{{"productId", 1001},
                              {"name", "آرد"},
                              {"unit", "کیلو"},
                              {"price", "1200"},
                              {"count", 2.5}};
        QTest::newRow("add: own") << false << own << true;
        QVariantMap other = own;
        other["name"] = "شکر";
        QTest::newRow("add: another name") << false << other << false;
        other = own;
        other["count"] = 3.0;
        QTest::newRow("add: another count") << false << other << false;
        other = own;
        // The price may come back as text or as a number; both forms of 1200 count as the same
        // answer.
        other["price"] = 1200;
        QTest::newRow("add: price as a number") << false << other << true;
        // For an edit the id decides: this event matches although its name differs and its price,
        // count and unit are absent.
        QTest::newRow("edit: own id")
            << true << QVariantMap{{"productId", 31}, {"name", "x"}} << true;
        QTest::newRow("edit: another id") << true << QVariantMap{{"productId", 32}} << false;
    }
    void approvalsMatchTheirOwnChange() {
        QFETCH(bool, edit);
        QFETCH(QVariantMap, event);
        MaterialChange change{edit ? std::optional<qint64>(31) : std::nullopt,
                              QStringLiteral("آرد"), QStringLiteral("1200"), QStringLiteral("2.5"),
                              QStringLiteral("کیلو")};
        QTEST(approvalMatches(event, change), "matches");
    }

    void purchaseLinesAreCutBeforeSumming() {
        const QList<ProductCheckModel> lines{bought(1, 2.5, 1001), bought(2, 1, 10000)};
        // 2.5 × 1001 is 2502.5, cut to 2502. The total adds the cut amounts, 2502 + 10000 = 12502,
        // while the quantity keeps its fraction.
        QCOMPARE(lineAmount(lines.at(0)), qint64(2502));
        const PurchaseTotals totals = purchaseTotals(lines);
        QCOMPARE(totals.total, qint64(12502));
        QCOMPARE(totals.quantity, 3.5);
    }

    void purchaseMessageAndItsAnswer() {
        // The serial and description are left unset, yet their keys are expected in the message
        // below.
        PurchaseMessage purchase;
        purchase.lines = {bought(7, 2.5, 1001), bought(9, 1, 10000)};
        purchase.factorCode = QStringLiteral("F-1");
        purchase.providerId = 501;
        purchase.hasCheck = true;
        purchase.checkPrice = QStringLiteral("5000");
        purchase.checkDate = QStringLiteral("2025/3/21");
        const QString text = purchaseMessage(purchase);
        QCOMPARE(keysInOrder(text), (QStringList{"allLogs", "factorCode", "selectedProviderId",
                                                 "hasCheck", "checkSerial", "checkPrice",
                                                 "checkDescription", "checkDate", "type"}));
        const QVariantMap sent = QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
        QCOMPARE(sent.value("hasCheck").toString(), QStringLiteral("1"));
        QCOMPARE(sent.value("type").toString(), QStringLiteral("addInitFactorCheck"));
        // Pins the exact text of a line: key order, plain numbers, and productionPrice sent under
        // the name "price".
        QVERIFY(text.contains(QStringLiteral("{\"productId\":7,\"count\":2.5,\"price\":1001}")));

        // The answer names the provider "providerId", whereas the request calls it
        // "selectedProviderId", so this map is built by hand instead of copied from the request.
        QVariantMap answer{
            {"factorCode", "F-1"}, {"providerId", 501}, {"allLogs", sent.value("allLogs")}};
        QVERIFY(purchaseEventMatches(answer, purchase));
        answer["providerId"] = 0;
        QVERIFY(!purchaseEventMatches(answer, purchase));
        answer["providerId"] = 501;
        // Same factor code and provider, but only one of the two lines and that one without its
        // price, so it must not pass as the answer.
        answer["allLogs"] = QVariantList{QVariantMap{{"productId", 7}, {"count", 2.5}}};
        QVERIFY(!purchaseEventMatches(answer, purchase));
        // The lines may also arrive as one JSON string instead of a list, and have to match just
        // the same.
        answer["allLogs"] = QString::fromUtf8(
            QJsonDocument::fromVariant(sent.value("allLogs")).toJson(QJsonDocument::Compact));
        QVERIFY2(purchaseEventMatches(answer, purchase), "lines as JSON text");
    }

    void dueDateIsStoredInGregorian() {
        // The first day of 1404 is 21 March 2025. The stored text has no leading zeros, so the
        // month is 3 and not 03.
        const QDate date = JalaliDatePicker::fromJalali(1404, 1, 1);
        QCOMPARE(storedDueDate(date.year(), date.month(), date.day()), QStringLiteral("2025/3/21"));
    }

    void productionFigures_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("salePrice");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<qint64>("profit");
        // One material: need 0.5 at 3,333 (unit cost 1,666); each term is cut on its own.
        QTest::newRow("two units") << 2.0 << "5,000" << qint64(3333) << qint64(6667);
        // 0.5 × 2.5 × 3333 is 4166.25, cut to 4166. The sale brings only 2500, and a loss is shown
        // as 0 profit.
        QTest::newRow("kilo count") << 2.5 << "1000" << qint64(4166) << qint64(0);
        // A negative count gives a negative cost, but the profit still stops at 0: -10000 + 3333
        // is below it.
        QTest::newRow("minus two") << -2.0 << "5000" << qint64(-3333) << qint64(0);
        // An empty price, like the unreadable one in the next row, gives 0 profit and leaves the
        // cost as it is.
        QTest::newRow("no price") << 2.0 << "" << qint64(3333) << qint64(0);
        QTest::newRow("price no number") << 2.0 << "12a" << qint64(3333) << qint64(0);
    }
    void productionFigures() {
        QFETCH(double, count);
        QFETCH(QString, salePrice);
        const QList<StoreInitProduct> lines{line(7, QStringLiteral("آرد"), 3333, 10, 0.5)};
        QCOMPARE(unitCost(lines), qint64(1666));
        const qint64 cost = productionCost(lines, count);
        QTEST(cost, "cost");
        // Profit is worked out from the cost already cut to a whole number, so the two figures
        // shown together agree.
        QTEST(saleProfit(count, salePrice, cost), "profit");
    }

    void shortageNamesTheLastShortMaterial() {
        const QList<StoreInitProduct> lines{line(1, QStringLiteral("آرد"), 10, 1.0, 1.0),
                                            line(2, QStringLiteral("شکر"), 10, 0.5, 1.0),
                                            line(3, QStringLiteral("کره"), 10, 2.0, 1.0),
                                            line(4, QStringLiteral("شیر"), 10, 1.999, 1.0)};
        QVERIFY(!lastShortMaterial(lines.mid(0, 1), 1.0));  // stock equal to the need is enough
        // Two units need 2.0 of each material. The first two and the fourth fall short, the fourth
        // by only 0.001, and the last of them in list order is named. The third has exactly 2.0
        // and is not short.
        QCOMPARE(lastShortMaterial(lines, 2.0)->name, QStringLiteral("شیر"));
        // For one unit only the second of these three is short, 0.5 against 1.0, so the result is
        // not simply the end of the list.
        QCOMPARE(lastShortMaterial(lines.mid(0, 3), 1.0)->name, QStringLiteral("شکر"));
    }

    void productionRequestAndItsAnswer() {
        const QList<StoreInitProduct> lines{line(7, QStringLiteral("آرد"), 3333, 10, 0.5),
                                            line(9, QStringLiteral("شکر"), 1000, 10, 2)};
        // 3666 is the unit cost of these lines: 1666 for the first, cut from 1666.5, plus 2000 for
        // the second.
        const QString text = productionMessage(5, QStringLiteral("12,000"), 3666, 2.0, lines);
        QCOMPARE(keysInOrder(text),
                 (QStringList{"storeProductId", "newSalePrice", "newProductionPrice", "newCount",
                              "initProducts", "type"}));
        const QVariantMap sent = QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
        // The grouping comma of the entered price is dropped. Both prices go out as text, the
        // count as a number.
        QCOMPARE(sent.value("newSalePrice").toString(), QStringLiteral("12000"));
        QCOMPARE(sent.value("newProductionPrice").toString(), QStringLiteral("3666"));
        QCOMPARE(sent.value("newCount").toDouble(), 2.0);

        QVariantMap answer = sent;
        // The request sent 2.0 under this key, so an answer must be accepted even when its
        // newCount differs from the amount asked for.
        answer["newCount"] = 6.0;  // the server's new stock
        QVERIFY(productionEventMatches(answer, 5, 2.0, lines));
        answer["storeProductId"] = 6;
        QVERIFY(!productionEventMatches(answer, 5, 2.0, lines));
        // The untouched request data is refused once the amount asked for is 3.0, so product and
        // lines alone are not enough for a match.
        QVERIFY(!productionEventMatches(sent, 5, 3.0, lines));
    }
};

// Runs with a core application only, so tests added here must not create widgets.
QTEST_GUILESS_MAIN(RawMaterialRulesTest)
#include "raw_material_rules_test.moc"
