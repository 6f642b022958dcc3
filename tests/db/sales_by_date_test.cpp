#include <QCalendar>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "db/db.h"
#include "db/sales_by_date.h"
#include "db/sold_line_fold.h"
#include "models/sale_report_figures.h"
#include "providers/statistics_provider.h"
#include "support/broadcast_fixture.h"
#include "util/date_text.h"

namespace {

const QCalendar kJalali(QCalendar::System::Jalali);

// A date written in one of the forms stored invoices carry, well formed or not.
QString writtenDate(const QDate& day, int form) {
    const QCalendar::YearMonthDay j = kJalali.partsFromDate(day);
    switch (form) {
        case 0:
            return day.toString(QStringLiteral("yyyy-MM-dd"));
        case 1:
            return day.toString(QStringLiteral("yyyy-M-d"));
        case 2:
            return day.toString(QStringLiteral("yyyy/MM/dd"));
        case 3:
            return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T10:15:00");
        case 4:
            return QStringLiteral("%1/%2/%3")
                .arg(j.year)
                .arg(j.month, 2, 10, QLatin1Char('0'))
                .arg(j.day, 2, 10, QLatin1Char('0'));
        case 5:
            return QStringLiteral("%1-%2-%3 10:20").arg(j.year).arg(j.month).arg(j.day);
        case 6:  // the month written past December
            return QStringLiteral("%1-%2-%3")
                .arg(day.year() - 1)
                .arg(day.month() + 12)
                .arg(day.day(), 2, 10, QLatin1Char('0'));
        case 7:  // the day written past the month's end
            return QStringLiteral("%1-%2-%3")
                .arg(day.addMonths(-1).year())
                .arg(day.addMonths(-1).month(), 2, 10, QLatin1Char('0'))
                .arg(day.addMonths(-1).daysInMonth() + day.day());
        case 8:
            return QStringLiteral(" ") + day.toString(QStringLiteral("yyyy-MM-dd"));
        default: {
            static const QStringList odd = {
                QStringLiteral("today"),      QStringLiteral(""),
                QStringLiteral("20250301"),   QStringLiteral("1402-12-30"),
                QStringLiteral("۱۴۰۳/۰۱/۰۵"), QStringLiteral("2025-3")};
            return odd.at(day.day() % odd.size());
        }
    }
}

// Amounts of every kind a column may hold; `plain` keeps to those read alike everywhere.
QVariant writtenAmount(QRandomGenerator& random, bool plain) {
    const int kind = int(random.bounded(plain ? 3 : 7));
    const qint64 whole = random.bounded(1, 500000);
    switch (kind) {
        case 0:
            return whole;
        case 1:
            return double(whole) + 0.75;
        case 2:
            return QString::number(whole);
        case 3:
            return QStringLiteral("12abc");
        case 4:
            return QStringLiteral("1.");
        case 5:
            return 1.0e20;
        default:
            return QStringLiteral(" -250.5 ");
    }
}

// About 4,000 invoices over eight months around the Persian new year of 1404, in every form.
bool seedInvoices(bool plainAmounts) {
    QRandomGenerator random(20250321);
    QSqlQuery insert(DB::instance().database());
    insert.prepare(QStringLiteral(
        "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, allOrders, debt, "
        "hasDebt, finalPrice, remindPrice) VALUES (?, ?, '', '[]', ?, '10:00', ?, 0, 0, ?, 0)"));
    const QDate start(2024, 11, 1);
    DB::instance().database().transaction();
    for (int i = 0; i < 4000; ++i) {
        const QDate day = start.addDays(random.bounded(240));
        insert.addBindValue(i + 1);
        const QString date = writtenDate(day, int(random.bounded(11)));
        const QVariant amount = writtenAmount(random, plainAmounts);
        if (plainAmounts) {
            // Plain sales with lines, so the figures after discounts have something to count: a
            // weighed line at the amount with its own discount, and an invoice discount.
            insert.addBindValue(random.bounded(0, 300));
            insert.addBindValue(date);
            insert.addBindValue(QStringLiteral(R"([{"productId":1,"count":%1,"basePrice":%2,)"
                                               R"("off":%3}])")
                                    .arg(QStringLiteral("1.25"))
                                    .arg(qint64(amount.toDouble()))
                                    .arg(random.bounded(0, 20)));
        } else {
            insert.addBindValue(0);
            insert.addBindValue(date);
            insert.addBindValue(QStringLiteral("[]"));
        }
        insert.addBindValue(amount);
        if (!insert.exec()) {
            return false;
        }
    }
    return DB::instance().database().commit();
}

// What happens to sales after they are stored: lines returned (fewer units, a line gone), the
// invoice and club discounts changed, a sale replaced whole by its id, moved to another day, or
// deleted. Every change goes through the invoice table, as the broadcasts write it.
bool reworkInvoices() {
    QSqlDatabase db = DB::instance().database();
    const QStringList changes = {
        // A returned unit: the line's count lowered.
        QStringLiteral("UPDATE StoreMainInvoices SET allOrders = replace(allOrders, "
                       "'\"count\":1.25', '\"count\":0.5') WHERE id % 7 = 0"),
        // Every line returned.
        QStringLiteral("UPDATE StoreMainInvoices SET allOrders = '[]' WHERE id % 29 = 0"),
        QStringLiteral("UPDATE StoreMainInvoices SET off = off + 1500, clubOff = 700 "
                       "WHERE id % 11 = 0"),
        // A discount larger than the sale.
        QStringLiteral("UPDATE StoreMainInvoices SET clubOff = 900000 WHERE id % 97 = 0"),
        QStringLiteral("DELETE FROM StoreMainInvoices WHERE id % 13 = 0"),
        QStringLiteral("INSERT OR REPLACE INTO StoreMainInvoices (id, off, clubOff, phone, "
                       "paymentItems, date, time, allOrders, debt, hasDebt, finalPrice, "
                       "remindPrice) SELECT id, 250, 100, '', '[]', date, '11:00', "
                       "'[{\"productId\":2,\"count\":3,\"basePrice\":12345,\"off\":15}]', "
                       "0, 0, 37035, 0 FROM StoreMainInvoices WHERE id % 17 = 0"),
        QStringLiteral("UPDATE StoreMainInvoices SET date = '2025-03-20' WHERE id % 19 = 0"),
        QStringLiteral("UPDATE StoreMainInvoices SET id = id + 100000 WHERE id % 23 = 0"),
    };
    for (const QString& change : changes) {
        QSqlQuery query(db);
        if (!query.exec(change)) {
            qWarning() << change << query.lastError().text();
            return false;
        }
    }
    return true;
}

// The four figures with every invoice counted one by one from its lines, as the sales report
// counts a sale.
SalesFigures everyInvoiceCounted(const QDateTime& now) {
    QList<std::pair<QVariant, QVariant>> rows;
    QSqlQuery read(DB::instance().database());
    read.exec(
        QStringLiteral("SELECT date, allOrders, finalPrice, off, clubOff FROM StoreMainInvoices"));
    while (read.next()) {
        const salereport::InvoiceFigures figures =
            salereport::invoiceFigures(read.value(1).toString(), read.value(2).toDouble(),
                                       read.value(3).toLongLong(), read.value(4).toLongLong());
        rows.append({read.value(0), figures.netPrice});
    }
    return StatisticsProvider::compute(rows, now);
}

// The figures as the home page gets them.
SalesFigures refreshedFigures(const QDateTime& now) {
    StatisticsProvider provider;
    provider.setNow([now] { return now; });
    QSignalSpy refreshed(&provider, &StatisticsProvider::refreshed);
    provider.refresh();
    refreshed.wait(10000);
    return provider.figures();
}

bool sameFigures(const SalesFigures& a, const SalesFigures& b) {
    return a.todaySales == b.todaySales && a.todayInvoiceCount == b.todayInvoiceCount &&
           a.yesterdaySales == b.yesterdaySales &&
           a.yesterdayInvoiceCount == b.yesterdayInvoiceCount &&
           a.currentMonthSales == b.currentMonthSales &&
           a.currentMonthInvoiceCount == b.currentMonthInvoiceCount &&
           a.previousMonthSales == b.previousMonthSales &&
           a.previousMonthInvoiceCount == b.previousMonthInvoiceCount;
}

bool sameGroups(QList<DateTextSales> a, QList<DateTextSales> b) {
    auto byText = [](const DateTextSales& x, const DateTextSales& y) { return x.date < y.date; };
    std::sort(a.begin(), a.end(), byText);
    std::sort(b.begin(), b.end(), byText);
    if (a.size() != b.size()) {
        qWarning() << "groups" << a.size() << "against" << b.size();
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].date != b[i].date || a[i].wholeSum != b[i].wholeSum ||
            a[i].realSum != b[i].realSum || a[i].count != b[i].count) {
            qWarning() << "differs at" << a[i].date << b[i].date;
            return false;
        }
    }
    return true;
}

}  // namespace

// The invoices summed per date text over a range of days, against the pass over every invoice.
class SalesByDateTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { DB::instance().close(); }

    void withinMatchesThePassOverEveryInvoice_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("Esfand and Farvardin") << QDate(2025, 2, 19) << QDate(2025, 4, 20);
        QTest::newRow("one day") << QDate(2025, 3, 20) << QDate(2025, 3, 20);
        QTest::newRow("across the new year") << QDate(2024, 12, 1) << QDate(2025, 1, 31);
        QTest::newRow("before every invoice") << QDate(2020, 1, 1) << QDate(2020, 2, 1);
        QTest::newRow("everything") << QDate(2000, 1, 1) << QDate(2030, 1, 1);
    }
    void withinMatchesThePassOverEveryInvoice() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QVERIFY(bfix::openFresh(QStringLiteral("sales-by-date")));
        QVERIFY(seedInvoices(false));
        QSqlDatabase connection = DB::instance().database();

        const auto all = readSalesByDateText(connection);
        QVERIFY(all.ok);
        QList<DateTextSales> expected;
        for (const DateTextSales& group : all.value) {
            const auto date = datetext::readStoredDate(group.date);
            if (date && *date >= first && *date <= last) {
                expected.append(group);
            }
        }
        const auto within = readSalesByDateTextWithin(connection, first, last);
        QVERIFY(within.ok);
        QVERIFY(sameGroups(within.value, expected));
    }

    // The dashboard's four figures, on the days where its months turn, against every invoice
    // counted one by one.
    void figuresMatchEveryInvoiceCounted_data() {
        QTest::addColumn<QDate>("today");
        QTest::newRow("1 Farvardin") << QDate(2025, 3, 21);
        QTest::newRow("last of Esfand") << QDate(2025, 3, 20);
        QTest::newRow("mid month") << QDate(2025, 1, 5);
        QTest::newRow("1 Dey") << QDate(2024, 12, 21);
    }
    void figuresMatchEveryInvoiceCounted() {
        QFETCH(QDate, today);
        QVERIFY(bfix::openFresh(QStringLiteral("sales-by-date-figures")));
        QVERIFY(seedInvoices(true));
        QVERIFY(reworkInvoices());
        const QDateTime now(today, QTime(12, 0));
        const SalesFigures expected = everyInvoiceCounted(now);
        QVERIFY(expected.currentMonthInvoiceCount > 0 && expected.previousMonthInvoiceCount > 0);

        const SalesFigures f = refreshedFigures(now);
        QCOMPARE(f.todaySales, expected.todaySales);
        QCOMPARE(f.todayInvoiceCount, expected.todayInvoiceCount);
        QCOMPARE(f.yesterdaySales, expected.yesterdaySales);
        QCOMPARE(f.yesterdayInvoiceCount, expected.yesterdayInvoiceCount);
        QCOMPARE(f.currentMonthSales, expected.currentMonthSales);
        QCOMPARE(f.currentMonthInvoiceCount, expected.currentMonthInvoiceCount);
        QCOMPARE(f.previousMonthSales, expected.previousMonthSales);
        QCOMPARE(f.previousMonthInvoiceCount, expected.previousMonthInvoiceCount);

        // Every invoice has its net price stored, so no line was parsed for these figures.
        QSqlQuery unstored(DB::instance().database());
        QVERIFY(unstored.exec(
            QStringLiteral("SELECT COUNT(*) FROM SoldInvoices WHERE netPrice IS NULL")));
        QVERIFY(unstored.next());
        QCOMPARE(unstored.value(0).toInt(), 0);
    }

    // A file whose invoice sums were stored before the net price: the open fills it for every
    // row from the stored sums (the sold lines themselves are kept), and the figures are those
    // of the lines counted one by one.
    void netPricesAreAddedToAnOlderFile() {
        QVERIFY(bfix::openFresh(QStringLiteral("sales-by-date-older")));
        QVERIFY(seedInvoices(true));
        QVERIFY(reworkInvoices());
        QSqlDatabase db = DB::instance().database();
        for (const QString& older :
             {QStringLiteral("DROP TRIGGER soldInvoices_afterInvoiceInsert"),
              QStringLiteral("DROP TRIGGER soldInvoices_afterInvoiceUpdate"),
              QStringLiteral("DROP INDEX idx_records_soldInvoices_day"),
              QStringLiteral("ALTER TABLE SoldInvoices DROP COLUMN day"),
              QStringLiteral("ALTER TABLE SoldInvoices DROP COLUMN netPrice")}) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(older), qPrintable(query.lastError().text()));
        }
        // The sales' lines are folded in now, so that the upgrade is seen to keep them.
        for (int folded = -1; folded != 0;) {
            QString error;
            QVERIFY2(soldlinefold::foldOn(db, 1000, &folded, &error), qPrintable(error));
        }
        QSqlQuery lines(db);
        QVERIFY(lines.exec(QStringLiteral("SELECT COUNT(*) FROM SoldLines")));
        QVERIFY(lines.next());
        const int linesBefore = lines.value(0).toInt();
        lines.finish();  // an open read keeps the upgrade from replacing the table
        QVERIFY(linesBefore > 0);
        QVERIFY(!DB::instance().soldLinesCurrent());

        QVERIFY(DB::instance().createSoldLines());
        QVERIFY(DB::instance().soldLinesCurrent());
        QSqlQuery unstored(db);
        QVERIFY(unstored.exec(QStringLiteral(
            "SELECT COUNT(*), COUNT(netPrice), (SELECT COUNT(*) FROM StoreMainInvoices), "
            "(SELECT COUNT(*) FROM SoldLines), COUNT(day) FROM SoldInvoices")));
        QVERIFY(unstored.next());
        QCOMPARE(unstored.value(1).toInt(), unstored.value(0).toInt());
        QCOMPARE(unstored.value(0).toInt(), unstored.value(2).toInt());
        QCOMPARE(unstored.value(3).toInt(), linesBefore);
        // Some of the seeded dates read as no day at all.
        QVERIFY(unstored.value(4).toInt() > 0 &&
                unstored.value(4).toInt() < unstored.value(0).toInt());
        // A read left open holds its snapshot: the sale's insert below would fail at once if
        // another connection (the checkpointer) committed meanwhile.
        unstored.finish();

        const QDateTime now(QDate(2025, 3, 21), QTime(12, 0));
        QVERIFY(sameFigures(refreshedFigures(now), everyInvoiceCounted(now)));
        // The triggers are back: a sale written now has its net price at once.
        QSqlQuery sale(db);
        QVERIFY(sale.exec(QStringLiteral(
            "INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, allOrders, "
            "debt, hasDebt, finalPrice, remindPrice) VALUES (900001, 10, '', '[]', '2025-03-21', "
            "'10:00', '[{\"productId\":1,\"count\":2,\"basePrice\":5000,\"off\":0}]', 0, "
            "0, 10000, 0)")));
        QVERIFY(sameFigures(refreshedFigures(now), everyInvoiceCounted(now)));
    }
};

QTEST_GUILESS_MAIN(SalesByDateTest)
#include "sales_by_date_test.moc"
