#include "db/account_store.h"
#include "db/db.h"
#include "services/analytics_service.h"
#include "services/profit_loss_service.h"
#include "services/dashboard_reads.h"
#include "services/whole_period_book.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>

// The whole period's figures kept in the store's book follow every kind of write to the sales
// exactly: after each write, the figures read from the book and the journal equal the figures of
// a book made anew from every invoice.
class WholePeriodBookTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sales-book")))); }
    void cleanup() { DB::instance().close(); }

    void followsEveryWriteAsAFreshBook();
    void keepsWhatALongJournalAdded();
    void clearingDropsTheBook();
    void madeInTheBackground();
};

namespace {

const QDateTime kNow(QDate(2025, 3, 21), QTime(18, 0));

void addInvoice(qint64 id, const QString& date, const QString& allOrders, qint64 finalPrice,
                qint64 off = 0, const QString& time = QStringLiteral("10:00")) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT OR REPLACE INTO StoreMainInvoices (id, off, clubOff, phone, "
                       "paymentItems, date, time, allOrders, debt, hasDebt, finalPrice, "
                       "remindPrice) VALUES (?, ?, 0, '', '{}', ?, ?, ?, 0, 0, ?, 0)"),
        {id, off, date, time, allOrders, finalPrice}));
}

void addProduct(qint64 id, const QString& category) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, "
                       "price, off, productionPrice, finalPrice, saleCount, pSaleCount, kID, "
                       "image, category) VALUES (?, 'x', '', 10, 0, 'عدد', '', 100, 0, 50, 100, 0, "
                       "0, '', '', ?)"),
        {id, category}));
}

const QString kTwoLines = QStringLiteral(
    R"([{"productId":1,"name":"شیر","count":2,"basePrice":1000,"off":10,"productionPrice":600},)"
    R"({"productId":2,"name":"نان","count":0.5,"basePrice":3000,"price":2800,"productionPrice":2000}])");
const QString kOddLines = QStringLiteral(
    R"([7,{"name":"بی‌شناسه","count":1,"basePrice":500,"category":"نوشیدنی"},)"
    R"({"productId":99,"name":"حذف‌شده","count":3,"basePrice":250,"category":"خشکبار"}])");

// Everything both pages show of the whole period, as one text to compare.
QString wholePeriodFigures() {
    QSqlDatabase db = DB::instance().database();
    const AnalyticsFigures a = AnalyticsService::figuresOn(db, AnalyticsPeriod::allTime, kNow);
    const ProfitLossStatement p =
        ProfitLossService::statementOn(db, AnalyticsPeriod::allTime, {}, {}, kNow);
    QStringList text;
    text << QStringLiteral("summary %1 %2 %3 %4 %5")
                .arg(a.summary.invoiceCount)
                .arg(a.summary.totalRevenue)
                .arg(a.summary.totalCost)
                .arg(a.summary.totalDiscounts)
                .arg(a.summary.averageInvoice);
    for (const TopProductInsight& top : a.topProducts) {
        text << QStringLiteral("top %1 %2 %3 %4")
                    .arg(top.name)
                    .arg(top.quantity)
                    .arg(top.revenue)
                    .arg(top.profit);
    }
    for (const HourlySalesInsight& hour : a.hours) {
        text << QStringLiteral("hour %1 %2 %3").arg(hour.hour).arg(hour.sales).arg(hour.count);
    }
    text << QStringLiteral("statement %1 %2 %3 %4 %5")
                .arg(p.invoiceCount)
                .arg(p.grossSales)
                .arg(p.totalDiscounts)
                .arg(p.netRevenue)
                .arg(p.costOfGoodsSold);
    for (const DailyProfitPoint& day : p.dailyTrend) {
        text << QStringLiteral("day %1 %2 %3").arg(day.label).arg(day.revenue).arg(day.costOfGoods);
    }
    for (const CategoryProfitItem& c : p.categoryProfitability) {
        text << QStringLiteral("category %1 %2 %3 %4")
                    .arg(c.category)
                    .arg(c.revenue)
                    .arg(c.costOfGoods)
                    .arg(c.unitsSold);
    }
    return text.join(u'\n');
}

QVariantMap book() {
    const QList<QVariantMap> rows = DB::instance().selectRows(QStringLiteral(
        "SELECT token, throughSeq, figures IS NOT NULL AS kept, (SELECT COUNT(*) FROM "
        "DashboardBookJournal) AS journal FROM DashboardBook"));
    return rows.isEmpty() ? QVariantMap() : rows.first();
}

}  // namespace

void WholePeriodBookTest::followsEveryWriteAsAFreshBook() {
    addProduct(1, QStringLiteral("لبنیات"));
    addProduct(2, QStringLiteral("نانوایی"));
    addInvoice(1, QStringLiteral("2025-03-20"), kTwoLines, 3000, 100);
    addInvoice(2, QStringLiteral("1403/12/25"), kOddLines, 1250);
    addInvoice(3, QStringLiteral("2024-11-02"), QStringLiteral("[]"), 4200, 0,
               QStringLiteral("23:15"));
    addInvoice(4, QStringLiteral(" 1404/01/01"), kTwoLines, 3000);  // a date that reads as none
    const QString first = wholePeriodFigures();
    QVariantMap made = book();
    QVERIFY2(made.value(QStringLiteral("kept")).toBool(), "the first read keeps a book");

    struct Step {
        const char* what;
        std::function<void()> write;
    };
    const QList<Step> steps = {
        {"a new sale",
         [] {
             addInvoice(5, QStringLiteral("2025-03-21"), kTwoLines, 3000, 0,
                        QStringLiteral("09:05"));
         }},
        {"the same sale again (a replayed broadcast)",
         [] {
             addInvoice(5, QStringLiteral("2025-03-21"), kTwoLines, 3000, 0,
                        QStringLiteral("09:05"));
         }},
        {"a sale replaced by its edit",
         [] { addInvoice(5, QStringLiteral("2025-03-21"), kOddLines, 1250, 50); }},
        {"lines and discount changed in place",
         [] {
             QVERIFY(DB::instance().exec(
                 QStringLiteral(
                     "UPDATE StoreMainInvoices SET allOrders = ?, off = 300 WHERE id = 1"),
                 {kOddLines}));
         }},
        {"a sale moved to another day",
         [] {
             QVERIFY(DB::instance().exec(QStringLiteral(
                 "UPDATE StoreMainInvoices SET date = '2025-01-05', time = '14:40' WHERE id = 2")));
         }},
        {"a sale whose date came to read",
         [] {
             QVERIFY(DB::instance().exec(
                 QStringLiteral("UPDATE StoreMainInvoices SET date = '1404/01/01' WHERE id = 4")));
         }},
        {"a payment only",
         [] {
             QVERIFY(DB::instance().exec(
                 QStringLiteral("UPDATE StoreMainInvoices SET remindPrice = 10 WHERE id = 3")));
         }},
        {"a sale deleted",
         [] {
             QVERIFY(
                 DB::instance().exec(QStringLiteral("DELETE FROM StoreMainInvoices WHERE id = 3")));
         }},
        {"the last sale of a product deleted",
         [] {
             QVERIFY(DB::instance().exec(
                 QStringLiteral("DELETE FROM StoreMainInvoices WHERE id IN (1, 4, 5)")));
         }},
        {"a product filed anew",
         [] {
             QVERIFY(DB::instance().exec(
                 QStringLiteral("UPDATE StoreProducts SET category = 'صبحانه' WHERE id = 2")));
             addInvoice(6, QStringLiteral("2025-03-21"), kTwoLines, 3000);
         }},
    };
    QString before = first;
    for (const Step& step : steps) {
        step.write();
        const QString followed = wholePeriodFigures();
        const QVariantMap kept = book();
        QCOMPARE(kept.value(QStringLiteral("token")), made.value(QStringLiteral("token")));
        // Made anew from every invoice: what the book must have reached.
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM DashboardBook")));
        const QString fresh = wholePeriodFigures();
        QVERIFY2(followed == fresh, qPrintable(QString::fromUtf8(step.what) + u'\n' + followed +
                                               QStringLiteral("\n--- a fresh book:\n") + fresh));
        if (QByteArray(step.what).startsWith("the same sale again")) {
            QCOMPARE(followed, before);
        } else if (!QByteArray(step.what).startsWith("a payment")) {
            QVERIFY2(followed != before, step.what);  // the step changed something to follow
        }
        before = followed;
        const QVariantMap remade = book();
        QVERIFY(remade.value(QStringLiteral("kept")).toBool());
        made = remade;
    }
}

void WholePeriodBookTest::keepsWhatALongJournalAdded() {
    addInvoice(1, QStringLiteral("2025-03-20"), kTwoLines, 3000);
    wholePeriodFigures();
    const qint64 madeThrough = book().value(QStringLiteral("throughSeq")).toLongLong();
    QVERIFY(DB::instance().transaction([] {
        for (int id = 2; id < 2 + WholePeriodBook::kSaveAfterRows; ++id) {
            addInvoice(id, QStringLiteral("2025-03-21"), kTwoLines, 3000);
        }
        return true;
    }));
    QCOMPARE(book().value(QStringLiteral("journal")).toInt(), WholePeriodBook::kSaveAfterRows);
    const QString followed = wholePeriodFigures();
    const QVariantMap kept = book();
    QCOMPARE(kept.value(QStringLiteral("journal")).toInt(), 0);
    QCOMPARE(kept.value(QStringLiteral("throughSeq")).toLongLong(),
             madeThrough + WholePeriodBook::kSaveAfterRows);
    QVERIFY(followed.startsWith(
        QStringLiteral("summary %1 ").arg(1 + WholePeriodBook::kSaveAfterRows)));
    QCOMPARE(wholePeriodFigures(), followed);  // read again from what was kept
}

void WholePeriodBookTest::clearingDropsTheBook() {
    addInvoice(1, QStringLiteral("2025-03-20"), kTwoLines, 3000);
    QVERIFY(wholePeriodFigures().startsWith(QStringLiteral("summary 1 ")));
    QVERIFY(!book().isEmpty());
    QVERIFY(AccountStore(DB::instance()).clearDatabase());
    QVERIFY(book().isEmpty());
    QCOMPARE(DB::instance()
                 .selectValue(QStringLiteral("SELECT COUNT(*) FROM DashboardBookJournal"))
                 .toInt(),
             0);
    QVERIFY(wholePeriodFigures().startsWith(QStringLiteral("summary 0 ")));
    // A sale written after the clearing is in the next store's book.
    addInvoice(2, QStringLiteral("2025-03-21"), kTwoLines, 3000);
    QVERIFY(wholePeriodFigures().startsWith(QStringLiteral("summary 1 ")));
}

void WholePeriodBookTest::madeInTheBackground() {
    // Background work never holds a page's read, and stops as the store leaves. Work dropped
    // before it starts never runs: the read comes once it runs.
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    dashboardreads::runInBackground([&](const ReadTicket& ticket) {
        started = true;
        while (!ticket.superseded()) {
            QThread::msleep(1);
        }
        ended = true;
    });
    QTRY_VERIFY(started.load());
    QVERIFY(
        ProfitLossService::instance().getProfitLossStatement(AnalyticsPeriod::today).result().ok);
    QVERIFY(!ended.load());
    dashboardreads::dropBackgroundWork();
    QTRY_VERIFY(ended.load());

    // A store large enough that its book takes a while to make.
    QVERIFY(DB::instance().transaction([] {
        for (int id = 1; id <= 6000; ++id) {
            addInvoice(id, QStringLiteral("2025-03-20"), kTwoLines, 3000);
        }
        return true;
    }));
    WholePeriodBook::prepareInBackground(DB::instance().filePath());
    QString makersToken;
    QElapsedTimer waited;
    waited.start();
    while (makersToken.isEmpty() && waited.elapsed() < 10'000) {
        makersToken = book().value(QStringLiteral("token")).toString();
        QThread::msleep(1);
    }
    QVERIFY(!makersToken.isEmpty());
    // A page's read meanwhile waits for that book instead of making another.
    QVERIFY(wholePeriodFigures().startsWith(QStringLiteral("summary 6000 21000000 ")));
    QCOMPARE(book().value(QStringLiteral("token")).toString(), makersToken);
    QVERIFY(book().value(QStringLiteral("kept")).toBool());
}

QTEST_GUILESS_MAIN(WholePeriodBookTest)
#include "whole_period_book_test.moc"
