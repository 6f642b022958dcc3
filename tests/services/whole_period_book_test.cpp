/*
 * Compares sales figures kept up by small steps with the same figures worked out from scratch. The
 * tests write sales with plain SQL into a real database; triggers on the invoice table note the
 * changes in a journal, and a read of the figures adds that journal to the stored book. Deleting
 * the book's row makes the next read build a new one, which serves as the reference. The later
 * tests compare ranges of days with their invoices and check reads made while a book is being
 * built on another thread. All of it goes through the shared DB instance, opened and closed around
 * each test.
 */
#include "db/account_store.h"
#include "db/db.h"
#include "services/analytics_service.h"
#include "services/profit_loss_service.h"
#include "services/dashboard_reads.h"
#include "services/period_sales.h"
#include "services/whole_period_book.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QtTest>

#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <memory>

// The whole period's figures kept in the store's book follow every kind of write to the sales
// exactly: after each write, the figures read from the book and the journal equal the figures of
// a book made anew from every invoice.
class WholePeriodBookTest : public QObject {
    Q_OBJECT

private slots:
    // The instance is shared by all tests, so each one opens it on a new directory; a row or a
    // book left by an earlier test would spoil the figures.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sales-book")))); }
    void cleanup() {
        // The observer set by one test refers to that test's local variables. It is taken away
        // before the next test can cause a book to be made.
        WholePeriodBook::setMakingObserver({});
        DB::instance().close();
    }

    void followsEveryWriteAsAFreshBook();
    void followsAChangeOfEachColumnTheTriggersRead_data();
    void followsAChangeOfEachColumnTheTriggersRead();
    void everyColumnTheTriggersReadHasARow();
    void aRangeFromTheBookEqualsItsInvoices_data();
    void aRangeFromTheBookEqualsItsInvoices();
    void aPeriodIsReadWhileTheBookIsMade_data();
    void aPeriodIsReadWhileTheBookIsMade();
    void keepsWhatALongJournalAdded();
    void clearingDropsTheBook();
    void madeInTheBackground();
};

namespace {

// A fixed time, given to both reads below, keeps the figures the same on whatever day the tests
// run.
const QDateTime kNow(QDate(2025, 3, 21), QTime(18, 0));

// Writing an id that exists replaces its row, which is how the tests write edits and replays.
// SQLite fires no delete trigger for a row replaced this way unless recursive triggers are on, so
// this path differs from a DELETE followed by an INSERT.
void addInvoice(qint64 id, const QString& date, const QString& allOrders, qint64 finalPrice,
                qint64 off = 0, const QString& time = QStringLiteral("10:00")) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT OR REPLACE INTO StoreMainInvoices (id, off, clubOff, phone, "
                       "paymentItems, date, time, allOrders, debt, hasDebt, finalPrice, "
                       "remindPrice) VALUES (?, ?, 0, '', '{}', ?, ?, ?, 0, 0, ?, 0)"),
        {id, off, date, time, allOrders, finalPrice}));
}

// A plain INSERT: adding the same product id twice fails the test.
void addProduct(qint64 id, const QString& category) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, "
                       "price, off, productionPrice, finalPrice, saleCount, pSaleCount, kID, "
                       "image, category) VALUES (?, 'x', '', 10, 0, 'عدد', '', 100, 0, 50, 100, 0, "
                       "0, '', '', ?)"),
        {id, category}));
}

// The lines come to 2 x 1000 + 0.5 x 3000 = 3500 before discount, while the invoices using them
// are stored with a finalPrice of 3000. Figures taken from the wrong one of the two therefore
// show.
const QString kTwoLines = QStringLiteral(
    R"([{"productId":1,"name":"شیر","count":2,"basePrice":1000,"off":10,"productionPrice":600},)"
    R"({"productId":2,"name":"نان","count":0.5,"basePrice":3000,"price":2800,"productionPrice":2000}])");
// Holds an element that isn't an object, a line without a product id and a line for product 99,
// which no test adds. The last two bring a category of their own. They come to 500 + 3 x 250 =
// 1250.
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

// The book's row with the journal's length beside it, or an empty map when there is no row. The
// journal is counted inside the same query, so without a book its length can't be seen here. A row
// may exist with its figures still null, which "kept" shows.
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
    // Holds the token of the latest book, to tell a book that was followed from one that was made
    // again.
    QVariantMap made = book();
    QVERIFY2(made.value(QStringLiteral("kept")).toBool(), "the first read keeps a book");

    struct Step {
        // The text is also matched by its beginning in the loop below, so renaming a step can
        // change what is checked for it.
        const char* what;
        std::function<void()> write;
    };
    // The steps build on each other: each works on the sales the earlier ones left, so they can't
    // be reordered or dropped alone.
    const QList<Step> steps = {
        {"a new sale",
         [] {
             // The sale gets an id not used so far, so this is a true insert with no row to
             // replace.
             addInvoice(5, QStringLiteral("2025-03-21"), kTwoLines, 3000, 0,
                        QStringLiteral("09:05"));
         }},
        {"the same sale again (a replayed broadcast)",
         [] {
             // Replaces the row with the same values: the old sale has to be taken out as the new
             // one goes in, or it would count twice.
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
             // The day and the hour both change, so one day's sums and one hour's sums must shrink
             // while others grow.
             QVERIFY(DB::instance().exec(QStringLiteral(
                 "UPDATE StoreMainInvoices SET date = '2025-01-05', time = '14:40' WHERE id = 2")));
         }},
        {"a sale whose date came to read",
         [] {
             // Without the leading blank the date reads as 21 March 2025, so a sale that belonged
             // to no day joins one.
             QVERIFY(DB::instance().exec(
                 QStringLiteral("UPDATE StoreMainInvoices SET date = '1404/01/01' WHERE id = 4")));
         }},
        {"a payment only",
         [] {
             // The journal's triggers don't read remindPrice, so this step may leave the figures
             // as they were.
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
             // Sale 4 was the last with products 1 and 2, as 1 and 5 had been given the odd lines.
             // Only sale 2 is left, and the products' entries must vanish rather than stay at
             // zero.
             QVERIFY(DB::instance().exec(
                 QStringLiteral("DELETE FROM StoreMainInvoices WHERE id IN (1, 4, 5)")));
         }},
        {"a product filed anew",
         [] {
             QVERIFY(DB::instance().exec(
                 QStringLiteral("UPDATE StoreProducts SET category = 'صبحانه' WHERE id = 2")));
             // After the deletions no sale holds product 2, so the new category would show nowhere
             // without this one.
             addInvoice(6, QStringLiteral("2025-03-21"), kTwoLines, 3000);
         }},
    };
    QString before = first;
    for (const Step& step : steps) {
        step.write();
        const QString followed = wholePeriodFigures();
        const QVariantMap kept = book();
        // The same token proves that the read followed the journal; a book quietly made again
        // would give right figures and test nothing.
        QCOMPARE(kept.value(QStringLiteral("token")), made.value(QStringLiteral("token")));
        // Made anew from every invoice: what the book must have reached.
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM DashboardBook")));
        const QString fresh = wholePeriodFigures();
        QVERIFY2(followed == fresh, qPrintable(QString::fromUtf8(step.what) + u'\n' + followed +
                                               QStringLiteral("\n--- a fresh book:\n") + fresh));
        // A replay must not move the figures, and a payment is only held against the fresh book.
        // Every other step must change something, or its row would pass without testing the
        // journal.
        if (QByteArray(step.what).startsWith("the same sale again")) {
            QCOMPARE(followed, before);
        } else if (!QByteArray(step.what).startsWith("a payment")) {
            QVERIFY2(followed != before, step.what);  // the step changed something to follow
        }
        before = followed;
        const QVariantMap remade = book();
        QVERIFY(remade.value(QStringLiteral("kept")).toBool());
        // The comparison has just made a new book, so the next step is measured against that one's
        // token.
        made = remade;
    }
}

void WholePeriodBookTest::keepsWhatALongJournalAdded() {
    addInvoice(1, QStringLiteral("2025-03-20"), kTwoLines, 3000);
    wholePeriodFigures();
    const qint64 madeThrough = book().value(QStringLiteral("throughSeq")).toLongLong();
    QVERIFY(DB::instance().transaction([] {
        // Ids 2 to kSaveAfterRows + 1, all new, so the transaction adds exactly kSaveAfterRows
        // sales and as many journal rows.
        for (int id = 2; id < 2 + WholePeriodBook::kSaveAfterRows; ++id) {
            addInvoice(id, QStringLiteral("2025-03-21"), kTwoLines, 3000);
        }
        return true;
    }));
    // Writing alone leaves the journal in place, however long; the read below is what folds it in.
    QCOMPARE(book().value(QStringLiteral("journal")).toInt(), WholePeriodBook::kSaveAfterRows);
    const QString followed = wholePeriodFigures();
    const QVariantMap kept = book();
    // Emptying the journal and moving throughSeq on by the same number of rows belong together: a
    // row dropped but not counted would be lost, and one counted but left could be added twice.
    QCOMPARE(kept.value(QStringLiteral("journal")).toInt(), 0);
    QCOMPARE(kept.value(QStringLiteral("throughSeq")).toLongLong(),
             madeThrough + WholePeriodBook::kSaveAfterRows);
    QVERIFY(followed.startsWith(
        QStringLiteral("summary %1 ").arg(1 + WholePeriodBook::kSaveAfterRows)));
    // The journal is empty by now, so this read rests on the saved figures alone.
    QCOMPARE(wholePeriodFigures(), followed);  // read again from what was kept
}

void WholePeriodBookTest::clearingDropsTheBook() {
    addInvoice(1, QStringLiteral("2025-03-20"), kTwoLines, 3000);
    QVERIFY(wholePeriodFigures().startsWith(QStringLiteral("summary 1 ")));
    QVERIFY(!book().isEmpty());
    QVERIFY(AccountStore(DB::instance()).clearDatabase());
    QVERIFY(book().isEmpty());
    // Asked for directly, as book() has no row left to show the journal's length with.
    QCOMPARE(DB::instance()
                 .selectValue(QStringLiteral("SELECT COUNT(*) FROM DashboardBookJournal"))
                 .toInt(),
             0);
    // This read makes a new book of the empty store, which the sale below then has to reach
    // through the journal.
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
        // Nothing stops the work from outside: it has to look at its ticket and leave by itself.
        while (!ticket.superseded()) {
            QThread::msleep(1);
        }
        ended = true;
    });
    QTRY_VERIFY(started.load());
    // result() blocks until the read is done. The work is still looping at that moment, so the
    // read can't have queued up behind it.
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
    // The work is given the file's path and not a connection, since a Qt database connection may
    // only be used by the thread that made it.
    WholePeriodBook::prepareInBackground(DB::instance().filePath());
    QString makersToken;
    QElapsedTimer waited;
    waited.start();
    // Waits only for the row with its token to show up, at most 10 seconds. Whether the figures
    // are in it already is left open until the check at the end.
    while (makersToken.isEmpty() && waited.elapsed() < 10'000) {
        makersToken = book().value(QStringLiteral("token")).toString();
        QThread::msleep(1);
    }
    QVERIFY(!makersToken.isEmpty());
    // A page's read meanwhile waits for that book instead of making another.
    QVERIFY(wholePeriodFigures().startsWith(QStringLiteral("summary 6000 21000000 ")));
    // The token seen before the read is still there, so the page used the background's book and
    // made none of its own.
    QCOMPARE(book().value(QStringLiteral("token")).toString(), makersToken);
    QVERIFY(book().value(QStringLiteral("kept")).toBool());
}

namespace {

// One change of a single column for each column of the invoice the book's triggers read, on the
// store columnStore() makes.
struct ColumnChange {
    const char* column;
    const char* update;
    // False is as strict as true: the figures must then stay exactly the same.
    bool changesFigures;
};
// The names serve as test row names and are compared with the columns found in the triggers. A
// column added to a trigger needs a row here, and one dropped from the triggers must leave this
// table.
const ColumnChange kColumnChanges[] = {
    {"allOrders",
     R"(UPDATE StoreMainInvoices SET allOrders = '[{"productId":2,"count":3,"basePrice":900,)"
     R"("productionPrice":400}]' WHERE id = 1)",
     true},
    {"off", "UPDATE StoreMainInvoices SET off = 300 WHERE id = 1", true},
    {"clubOff", "UPDATE StoreMainInvoices SET clubOff = 200 WHERE id = 1", true},
    {"date", "UPDATE StoreMainInvoices SET date = '2025-01-05' WHERE id = 1", true},
    {"time", "UPDATE StoreMainInvoices SET time = '23:40' WHERE id = 1", true},
    // Read only for a sale whose lines do not read.
    {"finalPrice", "UPDATE StoreMainInvoices SET finalPrice = 9999 WHERE id = 3", true},
    // The sale keeps its figures under its new id.
    {"id", "UPDATE StoreMainInvoices SET id = 77 WHERE id = 1", false},
};

// Two sales on purpose: the first has lines that read, the third has none and falls back on its
// finalPrice. Without the third, a change of finalPrice would show nowhere.
void columnStore() {
    addProduct(1, QStringLiteral("لبنیات"));
    addProduct(2, QStringLiteral("نانوایی"));
    addInvoice(1, QStringLiteral("2025-03-20"), kTwoLines, 3000, 100);
    addInvoice(3, QStringLiteral("2024-11-02"), QStringLiteral("[]"), 4200);
}

// The invoice columns the book's triggers read, from their SQL as the store holds it: the
// columns named through NEW and OLD, copied by the statement that reads the replaced row, and
// listed in an UPDATE OF.
QSet<QString> columnsTheTriggersRead() {
    QSet<QString> columns;
    // Takes the triggers from the database's own schema table, by their name prefix, so what is
    // checked is what runs and not a list kept by hand.
    const QList<QVariantMap> triggers = DB::instance().selectRows(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                       "'StoreMainInvoices' AND name LIKE 'dashboardBook%'"));
    for (const QVariantMap& trigger : triggers) {
        const QString sql = trigger.value(QStringLiteral("sql")).toString();
        // The pattern is case sensitive and takes the word after each NEW. or OLD., so the
        // triggers have to write these in capitals to be found.
        static const QRegularExpression named(QStringLiteral(R"(\b(?:NEW|OLD)\.(\w+))"));
        for (const auto& match : named.globalMatch(sql)) {
            columns.insert(match.captured(1));
        }
        // The capture is lazy and ends at the first " ON ", so "UPDATE OF off, date ON" gives
        // "off, date", which is split at the commas and trimmed. A dot matches no line break, so
        // the list must stand on one line.
        static const QRegularExpression updateOf(QStringLiteral(R"(UPDATE OF (.+?) ON )"));
        static const QRegularExpression copied(QStringLiteral(R"(SELECT -1, (.+?) FROM )"));
        // One match is taken of each pattern per trigger; a trigger with neither kind of list adds
        // only its NEW and OLD names.
        for (const QRegularExpression* list : {&updateOf, &copied}) {
            const QRegularExpressionMatch match = list->match(sql);
            if (match.hasMatch()) {
                for (const QString& column : match.captured(1).split(u',')) {
                    columns.insert(column.trimmed());
                }
            }
        }
    }
    return columns;
}

}  // namespace

// A change of any one column the triggers read reaches the book: dropping a column from a
// trigger leaves the book behind a fresh one on its row.
void WholePeriodBookTest::followsAChangeOfEachColumnTheTriggersRead_data() {
    QTest::addColumn<QString>("update");
    QTest::addColumn<bool>("changesFigures");
    for (const ColumnChange& change : kColumnChanges) {
        // The column's name becomes the row's name, so a failure names the column that the book
        // missed.
        QTest::newRow(change.column) << QString::fromUtf8(change.update) << change.changesFigures;
    }
}

void WholePeriodBookTest::followsAChangeOfEachColumnTheTriggersRead() {
    QFETCH(QString, update);
    QFETCH(bool, changesFigures);
    columnStore();
    // This read makes the book before the change is written. Without it the book would be built
    // from the changed row and the triggers would have no part in the result.
    const QString before = wholePeriodFigures();
    QVERIFY(book().value(QStringLiteral("kept")).toBool());
    QVERIFY(DB::instance().exec(update));
    const QString followed = wholePeriodFigures();
    QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM DashboardBook")));
    const QString fresh = wholePeriodFigures();
    QVERIFY2(followed == fresh,
             qPrintable(followed + QStringLiteral("\n--- a fresh book:\n") + fresh));
    // Equality with the fresh book isn't enough: an update without effect would pass it. Only the
    // change of id has to leave the text as it was.
    QCOMPARE(followed != before, changesFigures);
}

void WholePeriodBookTest::everyColumnTheTriggersReadHasARow() {
    QSet<QString> covered;
    for (const ColumnChange& change : kColumnChanges) {
        covered.insert(QString::fromUtf8(change.column));
    }
    const QSet<QString> read = columnsTheTriggersRead();
    QVERIFY(read.contains(QStringLiteral("allOrders")));  // the enumeration reads the triggers
    // Checked in both directions: a column read without a row fails, and so does a row for a
    // column no trigger reads any more.
    QCOMPARE(read, covered);
}

// A period's read is answered while the store's book is being made: the making and the
// whole-period read that waits for it hold no other period's read, whichever page asks.
void WholePeriodBookTest::aPeriodIsReadWhileTheBookIsMade_data() {
    // Each flag picks the page for one of the two reads, so the four rows cover both pages behind
    // themselves and behind each other.
    QTest::addColumn<bool>("wholeOnProfitLoss");
    QTest::addColumn<bool>("periodOnProfitLoss");
    QTest::newRow("P&L today behind P&L whole period") << true << true;
    QTest::newRow("analytics 7 days behind analytics whole period") << false << false;
    QTest::newRow("P&L today behind analytics whole period") << false << true;
    QTest::newRow("analytics 7 days behind P&L whole period") << true << false;
}

void WholePeriodBookTest::aPeriodIsReadWhileTheBookIsMade() {
    QFETCH(bool, wholeOnProfitLoss);
    QFETCH(bool, periodOnProfitLoss);
    // The services are asked without a fixed time here, so the sale is dated today to fall within
    // both "today" and the last 7 days.
    addInvoice(1, QDate::currentDate().toString(Qt::ISODate), kTwoLines, 3000);
    std::atomic<bool> making{false};
    std::atomic<bool> release{false};
    // Called in the course of the making, and holds it there until release is set. The book thus
    // stays unfinished for as long as the test needs, with no reliance on a large store or on
    // timing.
    WholePeriodBook::setMakingObserver([&] {
        making = true;
        while (!release) {
            QThread::msleep(1);
        }
    });
    // The making goes on whatever this test finds.
    const std::shared_ptr<void> released(nullptr, [&](void*) { release = true; });

    // The two pages answer with different types, so there are two futures. Only the one the row
    // asks for is started, and wholeDone picks the same one.
    QFuture<ReadResult<ProfitLossStatement>> wholeStatement;
    QFuture<ReadResult<AnalyticsFigures>> wholeFigures;
    if (wholeOnProfitLoss) {
        wholeStatement = ProfitLossService::instance().getProfitLossStatement(
            AnalyticsPeriod::allTime, {}, {}, std::make_shared<ReadTicket>());
    } else {
        wholeFigures = AnalyticsService::instance().getFigures(AnalyticsPeriod::allTime,
                                                               std::make_shared<ReadTicket>());
    }
    const auto wholeDone = [&] {
        return wholeOnProfitLoss ? wholeStatement.isFinished() : wholeFigures.isFinished();
    };
    // The period may be asked for only once the making is really held; earlier, the read could
    // finish first and prove nothing.
    QTRY_VERIFY(making.load());

    qint64 invoices = -1;
    if (periodOnProfitLoss) {
        const auto today = ProfitLossService::instance().getProfitLossStatement(
            AnalyticsPeriod::today, {}, {}, std::make_shared<ReadTicket>());
        QTRY_VERIFY_WITH_TIMEOUT(today.isFinished(), 20'000);
        QVERIFY(today.result().ok);
        invoices = today.result().value.invoiceCount;
    } else {
        const auto week = AnalyticsService::instance().getFigures(AnalyticsPeriod::last7Days,
                                                                  std::make_shared<ReadTicket>());
        QTRY_VERIFY_WITH_TIMEOUT(week.isFinished(), 20'000);
        QVERIFY(week.result().ok);
        invoices = week.result().value.summary.invoiceCount;
    }
    QCOMPARE(invoices, 1);
    // This gives the check above its meaning: the period was answered while the whole-period read
    // was still waiting.
    QVERIFY2(!wholeDone(), "the book is still being made");
    // Progress is known only while a book is being made; after the release the last line of the
    // test expects none.
    QVERIFY(WholePeriodBook::makingProgress(DB::instance().filePath()).has_value());

    release = true;
    // Once released, the waiting read must end with the finished book and not give up on it.
    QTRY_VERIFY_WITH_TIMEOUT(wholeDone(), 20'000);
    if (wholeOnProfitLoss) {
        QVERIFY(wholeStatement.result().ok);
        QCOMPARE(wholeStatement.result().value.invoiceCount, 1);
    } else {
        QVERIFY(wholeFigures.result().ok);
        QCOMPARE(wholeFigures.result().value.summary.invoiceCount, 1);
    }
    QVERIFY(!WholePeriodBook::makingProgress(DB::instance().filePath()).has_value());
}

namespace {

// What the profit-and-loss statement takes of a range's tallies, as one text to compare.
QString rangeText(const SalesTallies& t) {
    QStringList text;
    text << QStringLiteral("sums %1 %2 %3 %4 %5")
                .arg(t.invoiceCount())
                .arg(t.grossSales().value())
                .arg(t.grossDiscounts().value())
                .arg(t.netRevenue().value())
                .arg(t.cost().value());
    for (const auto& [day, sums] : t.days()) {
        // Days are keyed by Julian day number and written as ISO dates, so a mismatch can be read
        // from the failure message.
        text << QStringLiteral("day %1 %2 %3 %4")
                    .arg(QDate::fromJulianDay(day).toString(Qt::ISODate))
                    .arg(sums.invoices)
                    .arg(sums.revenue.value())
                    .arg(sums.costOfGoods.value());
    }
    QStringList categories;
    for (const auto& [key, sums] : t.categories()) {
        categories << QStringLiteral("category %1 %2 %3 %4 %5 %6 %7")
                          .arg(key.hasProduct)
                          .arg(key.productId)
                          .arg(key.lineCategory)
                          .arg(sums.lines)
                          .arg(sums.revenue.value())
                          .arg(sums.costOfGoods.value())
                          .arg(sums.unitsSold);
    }
    // Sorted as text because the two ways of reading may meet the categories in a different order,
    // which makes no difference to the statement.
    categories.sort();
    return (text + categories).join(u'\n');
}

// The range read from the book's days against the same range read invoice by invoice.
void compareRange(const QDate& first, const QDate& last, const char* when) {
    QSqlDatabase db = DB::instance().database();
    const std::optional<SalesTallies> fromBook =
        WholePeriodBook::readRange(db, first, last, nullptr);
    // No value would mean that the book couldn't answer the range; that is a failure here, not an
    // empty range.
    QVERIFY2(fromBook.has_value(), when);
    // The reference goes through the invoices of the range and never touches the book. Both ends
    // are included, in the bounds as in the test applied to each day.
    const SalesTallies fromInvoices = PeriodSales::readInvoices(
        db, periodrows::Days{first, last},
        [&](const QDate& day) { return day >= first && day <= last; }, nullptr);
    const QString book = rangeText(*fromBook);
    const QString invoices = rangeText(fromInvoices);
    QVERIFY2(book == invoices,
             qPrintable(QString::fromUtf8(when) + u'\n' + book +
                        QStringLiteral("\n--- invoice by invoice:\n") + invoices));
}

}  // namespace

// A range of days added up from the book's days gives what its invoices give, on its edge days
// and days written another way, before and after sales written since and kept.
void WholePeriodBookTest::aRangeFromTheBookEqualsItsInvoices_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("one day of two sales") << QDate(2025, 3, 20) << QDate(2025, 3, 20);
    // Covers sales 1 to 4 as first written, with a sale on each of its edges.
    QTest::newRow("from a sale's day to the next sale's")
        << QDate(2025, 3, 19) << QDate(2025, 3, 21);
    QTest::newRow("ends the day before a sale") << QDate(2025, 3, 16) << QDate(2025, 3, 19);
    QTest::newRow("starts the day after a sale") << QDate(2025, 3, 21) << QDate(2025, 3, 25);
    QTest::newRow("the day a Jalali date reads as") << QDate(2025, 3, 15) << QDate(2025, 3, 15);
    // Empty only at first: the test later adds sales on the first and last day of whatever range
    // it is given.
    QTest::newRow("no sale") << QDate(2025, 1, 1) << QDate(2025, 1, 10);
    QTest::newRow("years, every sale") << QDate(2015, 1, 1) << QDate(2035, 12, 31);
    // Sales 7 and 8 lie on either side of the year's end, so a range across it must pick up both.
    QTest::newRow("a year's turn") << QDate(2024, 12, 31) << QDate(2025, 1, 1);
}

void WholePeriodBookTest::aRangeFromTheBookEqualsItsInvoices() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    addProduct(1, QStringLiteral("لبنیات"));
    addProduct(2, QStringLiteral("نانوایی"));
    addInvoice(1, QStringLiteral("2025-03-19"), kTwoLines, 3000, 100);
    // Midnight here and 23:59 in the next sale are the two ends of a day; neither may slip into
    // its neighbour.
    addInvoice(2, QStringLiteral("2025-03-20"), kOddLines, 1250, 0, QStringLiteral("00:00"));
    addInvoice(3, QStringLiteral("2025-03-20"), kTwoLines, 3000, 0, QStringLiteral("23:59"));
    // The date column carries a time as well, so a plain comparison with the range's last date
    // would put this sale after it.
    addInvoice(4, QStringLiteral("2025-03-21 08:15"), kTwoLines, 3000);
    addInvoice(5, QStringLiteral("1403/12/25"), kOddLines, 1250);   // 2025-03-15
    addInvoice(6, QStringLiteral(" 1404/01/01"), kTwoLines, 3000);  // reads as no day
    addInvoice(7, QStringLiteral("2024-12-31"), QStringLiteral("[]"), 4200);
    addInvoice(8, QStringLiteral("2025-01-01"), kTwoLines, 3000, 50);
    addInvoice(9, QStringLiteral("2025-3-20"), kTwoLines, 3000);  // unpadded, sorts elsewhere
    // Makes the book, so that the first comparison reads a range from it with no sale written
    // since.
    QVERIFY(WholePeriodBook::read(DB::instance().database(), nullptr).has_value());
    compareRange(first, last, "the book as made");

    // This sale falls on the range's first day and sale 11 on its last, so the journal touches
    // both edges in each row.
    addInvoice(10, first.toString(Qt::ISODate), kOddLines, 1250, 20);
    // The sale leaves 19 March for 20 March: one day loses its sums and another gains different
    // ones, and a range may hold only one of the two.
    addInvoice(1, QStringLiteral("2025-03-20"), kOddLines, 1250, 10);  // an edit moves a day
    QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM StoreMainInvoices WHERE id = 3")));
    addInvoice(11, last.toString(Qt::ISODate), kTwoLines, 3000);
    compareRange(first, last, "with the journal since");

    // Enough sales that the next whole-period read keeps the book, its days brought along.
    QVERIFY(DB::instance().transaction([&] {
        // These sales alone reach the number of rows at which a read folds the journal; the writes
        // above and the deletion below come on top.
        for (int id = 100; id < 100 + WholePeriodBook::kSaveAfterRows; ++id) {
            addInvoice(id, last.toString(Qt::ISODate), kTwoLines, 3000);
        }
        // A deletion is in the same batch, so the kept days have to lose a sale as well as gain
        // many.
        return DB::instance().exec(QStringLiteral("DELETE FROM StoreMainInvoices WHERE id = 8"));
    }));
    QVERIFY(WholePeriodBook::read(DB::instance().database(), nullptr).has_value());
    // An empty journal shows that the book was kept again, so the last comparison rests on its
    // stored days alone.
    QCOMPARE(book().value(QStringLiteral("journal")).toInt(), 0);
    compareRange(first, last, "kept again after a long journal");
}

QTEST_GUILESS_MAIN(WholePeriodBookTest)
#include "whole_period_book_test.moc"
