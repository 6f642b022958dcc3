#include "db/db.h"
#include "support/test_env.h"
#include "db/raw_material_store.h"

#include <QtTest>

namespace {

QList<qint64> productIds(const QList<RawMaterialStore::FormulaListRow>& page) {
    QList<qint64> ids;
    for (const auto& row : page) {
        ids.append(row.formula.mainProductId);
    }
    return ids;
}

// Every page of a search, each starting after the last row of the one before.
QList<qint64> allPages(const QString& search, int* pages) {
    QList<qint64> ids;
    qint64 after = 0;
    *pages = 0;
    for (;;) {
        bool ok = false;
        const auto page = RawMaterialStore(DB::instance()).getFormulaListPage(after, search, &ok);
        if (!ok || page.isEmpty()) {
            return ids;
        }
        ++*pages;
        ids += productIds(page);
        after = page.last().id;
    }
}

}  // namespace

// The formula list's reads on a store with more products matching a name than the in-memory
// name index answers for, so both ways of searching are met.
class FormulaListReadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("formula_reads"))));
        DB& db = DB::instance();
        QVERIFY(db.transaction([&] {
            for (int i = 1; i <= 2600; ++i) {
                const QString name =
                    i % 2 == 0 ? QStringLiteral("کیک_%1").arg(i) : QStringLiteral("Nan_%1%").arg(i);
                if (!db.exec(
                        QStringLiteral(
                            "INSERT INTO StoreProducts (id, name, items, pCount, pSaleCount, "
                            "count, unit, "
                            "expired, price, off, productionPrice, finalPrice, saleCount, kID, image) VALUES (?, ?, '{}', 0, 0, 1, 'عدد', '', 1000, 0, 0, 0, 0, '', '')"),
                        {i, name})) {
                    return false;
                }
                // Every third product has a formula, stored from the last product down.
                if (i % 3 == 0 && !db.exec(QStringLiteral("INSERT INTO StoreInitProductFormula "
                                                          "(mainProductId, allInitProduct) "
                                                          "VALUES (?, '[]')"),
                                           {2601 - i})) {
                    return false;
                }
            }
            // A formula whose product is gone.
            return db.exec(
                QStringLiteral("INSERT INTO StoreInitProductFormula (mainProductId, "
                               "allInitProduct) VALUES (9999, '[]')"));
        }));
    }
    void cleanupTestCase() { DB::instance().close(); }

    void pagesFollowTheLastRow_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("formulas");
        QTest::newRow("no search") << QString() << 866;
        // 1300 names hold "کیک": searched by id from the index.
        QTest::newRow("under the index's limit") << QStringLiteral("کیک") << 433;
        // Every name holds "_": more than the index answers for, searched by the scan; the
        // text is matched as itself, never as a pattern.
        QTest::newRow("beyond the index's limit") << QStringLiteral("_") << 866;
        QTest::newRow("a percent sign is no wildcard") << QStringLiteral("1%") << 86;
        QTest::newRow("ASCII case folded") << QStringLiteral("nan_15") << 20;
        QTest::newRow("no match") << QStringLiteral("هیچ") << 0;
    }
    void pagesFollowTheLastRow() {
        QFETCH(QString, search);
        QFETCH(int, formulas);
        int pages = 0;
        const QList<qint64> ids = allPages(search, &pages);
        QCOMPARE(ids.size(), formulas);
        QCOMPARE(pages, (formulas + 49) / 50);
        QVERIFY(!ids.contains(9999));
        QCOMPARE(QSet<qint64>(ids.cbegin(), ids.cend()).size(), ids.size());
        // In the order they were stored: product ids fall as the rows rise.
        for (int i = 1; i < ids.size(); ++i) {
            QVERIFY(ids[i] < ids[i - 1]);
        }
        bool ok = false;
        const auto all = RawMaterialStore(DB::instance()).getAllListedFormulas(&ok);
        QVERIFY(ok);
        QCOMPARE(all.size(), 866);
    }

    void pricesOfTheNamedMaterials() {
        DB& db = DB::instance();
        StoreInitProduct flour;
        flour.id = 7;
        flour.name = QStringLiteral("آرد");
        flour.unit = QStringLiteral("کیلو");
        flour.price = 3333;
        QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely({flour}));
        bool ok = false;
        QCOMPARE(RawMaterialStore(db).getStoreInitProductPrices({7, 8, 7}, &ok),
                 (QHash<qint64, qint64>{{7, 3333}}));
        QVERIFY(ok);
        QVERIFY(RawMaterialStore(db).getStoreInitProductPrices({}, &ok).isEmpty());
        QVERIFY(ok);
    }
};

QTEST_GUILESS_MAIN(FormulaListReadsTest)
#include "formula_list_reads_test.moc"
