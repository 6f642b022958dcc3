/*
 * Seeds cheques and open credit sales at set distances from a fixed day, then checks how
 * RemindersService sorts, filters, pages and sums them. The list and summary reads go through
 * static functions that take the connection and the day as arguments, so nothing in them depends
 * on the real date. The helpers turn a number of days into a stored date, and a cheque's price is
 * a hundred times its id, so a total tells which rows went into it. Only the toggle test builds a
 * service object, as it writes to the store.
 */
#include "db/db.h"
#include "platform/clock.h"
#include "services/reminders_service.h"
#include "support/test_env.h"
#include "util/date_text.h"

#include <QtTest>

// Cheque and debt reminders on small fixture stores: the purchase records' states as the purchase
// screens write them (0 none, 1 open, 11 paid) and their types ("main", "init"), due statuses and
// filters, debt risk bands, paging, the reminder text and the local toggle.
class RemindersServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("reminders")))); }
    void cleanup() { DB::instance().close(); }

    void chequeStatusesAndOrder();
    void chequeFilters_data();
    void chequeFilters();
    void debtRiskBands();
    void pagingAndSummary();
    void reminderText();
    void toggleWritesThePurchaseScreensValues();
};

namespace {

const QDate kToday(2025, 3, 7);

void addCheck(qint64 id, int daysAhead, qint64 isPassed, const QString& type = "main",
              qint64 provider = 9, const QString& date = {}) {
    // A null date, the default, means the due day is worked out from daysAhead; any other text is
    // stored as it is, which is how an unreadable date gets in.
    const QString due = date.isNull() ? kToday.addDays(daysAhead).toString("yyyy/MM/dd") : date;
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, "
                       "description, allLogs, date, addedDate, isPassed, checkType) VALUES "
                       "(?, ?, ?, 'F', 'C', '', '[]', ?, '', ?, ?)"),
        {id, provider, id * 100, due, isPassed, type}));
}

// An open credit sale that still owes `owed`: one line worth `owed` more than the part paid
// (nothing on odd ids, 500 on even ones: a debtor who paid nothing is one too).
void addDebt(qint64 id, const QString& phone, qint64 owed, int daysAgo) {
    // Only the lines and the paid part carry the amount, since finalPrice and remindPrice are
    // stored as 0. Id 2 owing 50 gets a line of 550 with 500 paid; id 1 owing 100 gets a line of
    // 100 with nothing paid.
    const qint64 paid = id % 2 == 0 ? 500 : 0;
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                       "allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES "
                       "(?, 0, ?, '{}', ?, '10:00', ?, ?, 1, 0, 0)"),
        {id, phone, datetext::writeDate(kToday.addDays(-daysAgo)),
         QStringLiteral(R"([{"basePrice":%1,"count":1,"off":0}])").arg(owed + paid), paid}));
}

QStringList chequeIds(const QList<ChequeReminderItem>& items) {
    QStringList ids;
    for (const auto& item : items) {
        ids << QString::number(item.id);
    }
    return ids;
}

QSqlDatabase db() {
    return DB::instance().database();
}

}  // namespace

void RemindersServiceTest::chequeStatusesAndOrder() {
    QVERIFY(DB::instance().exec("INSERT INTO StoreProviders (id, name) VALUES (9, 'پخش البرز')"));
    addCheck(1, 0, StoreCheck::kOpen);
    addCheck(2, -1, StoreCheck::kOpen);
    addCheck(3, 3, StoreCheck::kOpen);
    addCheck(4, 4, StoreCheck::kOpen, "init");
    addCheck(5, 8, StoreCheck::kOpen);
    addCheck(6, -30, StoreCheck::kPaid);
    addCheck(7, 0, StoreCheck::kNone);  // a purchase paid in cash: nothing falls due
    addCheck(8, 0, StoreCheck::kOpen, "main", 42, "not a date");
    const auto items = RemindersService::chequesOn(db(), "all", 0, 0, kToday);
    // Open cheques come by due day, the overdue one first; the paid one comes last although its
    // date is the oldest. Cheque 7 is absent, and a page size of 0 leaves the list uncut.
    QCOMPARE(chequeIds(items), (QStringList{"2", "1", "8", "3", "4", "5", "6"}));
    QCOMPARE(items.at(0).status, ChequeDueStatus::overdue);
    QCOMPARE(items.at(0).daysUntilDue, -1);
    QCOMPARE(items.at(1).status, ChequeDueStatus::dueToday);
    QCOMPARE(items.at(3).status, ChequeDueStatus::dueIn3Days);
    QCOMPARE(items.at(4).status, ChequeDueStatus::dueThisWeek);
    QCOMPARE(items.at(5).status, ChequeDueStatus::upcoming);
    QCOMPARE(items.at(6).status, ChequeDueStatus::passed);
    QVERIFY(items.at(6).isPassed);
    // An unreadable date counts as today; a supplier unknown here is named as unknown supplier.
    QCOMPARE(items.at(2).dueDateText, QStringLiteral("1403/12/17"));
    QCOMPARE(items.at(2).partyName, QStringLiteral("تامین‌کننده ناشناس"));
    QCOMPARE(items.at(1).partyName, QStringLiteral("پخش البرز"));
    QVERIFY(items.at(4).isPayable());
}

void RemindersServiceTest::chequeFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("today") << "today" << QStringList{"1"};
    QTest::newRow("3days") << "3days" << QStringList{"1", "3"};
    // Both ends count: today and day 7 are in, day 8 (cheque 5) is not. Overdue cheques are left
    // out, and so is cheque 6, due tomorrow but already paid.
    QTest::newRow("week") << "week" << QStringList{"1", "3", "4", "7"};
    QTest::newRow("overdue") << "overdue" << QStringList{"2"};
    QTest::newRow("pending") << "pending" << QStringList{"2", "1", "3", "4", "7", "5"};
    QTest::newRow("passed") << "passed" << QStringList{"6"};
    QTest::newRow("pay: purchases of products and materials")
        << "pay" << QStringList{"2", "1", "3", "4", "7", "5", "6"};
    // Both types stored here, main and init, count as cheques to pay, so this filter finds
    // nothing.
    QTest::newRow("receive") << "receive" << QStringList{};
    QTest::newRow("unknown filters nothing")
        << "x" << QStringList{"2", "1", "3", "4", "7", "5", "6"};
}

void RemindersServiceTest::chequeFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, ids);
    addCheck(1, 0, StoreCheck::kOpen);
    addCheck(2, -1, StoreCheck::kOpen, "init");
    addCheck(3, 3, StoreCheck::kOpen);
    addCheck(4, 4, StoreCheck::kOpen);
    addCheck(5, 8, StoreCheck::kOpen);
    addCheck(6, 1, StoreCheck::kPaid);
    addCheck(7, 7, StoreCheck::kOpen);
    QCOMPARE(chequeIds(RemindersService::chequesOn(db(), filter, 0, 0, kToday)), ids);
}

void RemindersServiceTest::debtRiskBands() {
    QVERIFY(DB::instance().exec(
        "INSERT INTO StoreUsers (id, name, phone, address) VALUES (1, 'رضا', '0912', 'تهران')"));
    addDebt(1, "0912", 100, 30);
    addDebt(2, "0912", 50, 2);
    addDebt(3, "0913", 900, 29);
    addDebt(4, "0914", 10, 15);
    addDebt(5, "0915", 70, 14);
    addDebt(6, "", 5000, 40);
    const auto all = RemindersService::debtorsOn(db(), "all", 0, 0, kToday);
    // Sale 6 has no phone, so it makes no debtor, though it is the largest and oldest debt.
    QCOMPARE(all.size(), 4);
    QCOMPARE(all.at(0).phone, QStringLiteral("0912"));
    // The oldest open sale sets the band for the whole customer: 30 days is critical, 29 and 15
    // are warning, 14 is normal. The band comes before the amount, so 150 in critical leads 900 in
    // warning.
    QCOMPARE(all.at(0).riskLevel, DebtRiskLevel::critical);
    QCOMPARE(all.at(0).totalDebt, 150);
    QCOMPARE(all.at(0).invoiceCount, 2);
    QCOMPARE(all.at(0).daysSinceFirstDebt, 30);
    QCOMPARE(all.at(0).address, QStringLiteral("تهران"));
    // Within a band the larger debt leads.
    QCOMPARE(all.at(1).phone, QStringLiteral("0913"));
    QCOMPARE(all.at(1).riskLevel, DebtRiskLevel::warning);
    QCOMPARE(all.at(2).phone, QStringLiteral("0914"));
    QCOMPARE(all.at(3).riskLevel, DebtRiskLevel::normal);
    // No stored customer has this phone, so the name is made from the phone and the address stays
    // empty.
    QCOMPARE(all.at(3).name, QStringLiteral("مشتری (0915)"));
    QCOMPARE(all.at(3).address, QString());
    QCOMPARE(RemindersService::debtorsOn(db(), "warning", 0, 0, kToday).size(), 2);
}

void RemindersServiceTest::pagingAndSummary() {
    for (int id = 1; id <= 25; ++id) {
        // The due day is five less than the id: cheques 1 to 4 are overdue, 5 is due today, and 6
        // to 25 are due 1 to 20 days ahead.
        addCheck(id, id - 5, StoreCheck::kOpen);
    }
    // The two numbers are page size and offset: offset 20 leaves the last 5 of 25, offset 25
    // leaves none.
    QCOMPARE(RemindersService::chequesOn(db(), "all", 20, 20, kToday).size(), 5);
    QVERIFY(RemindersService::chequesOn(db(), "all", 20, 25, kToday).isEmpty());
    addDebt(1, "0912", 100, 40);
    addDebt(2, "0913", 30, 1);
    const RemindersOverviewSummary s = RemindersService::summaryOn(db(), kToday);
    QCOMPARE(s.overdueCount, 4);
    QCOMPARE(s.overdueAmount, 100 + 200 + 300 + 400);
    QCOMPARE(s.dueTodayCount, 1);
    // Cheques 5 to 12 fall from today to seven days ahead, eight in all, so this count is not the
    // size of the week filter's list, which takes in both ends.
    QCOMPARE(s.dueThisWeekCount, 7);
    QCOMPARE(s.pendingCount, 25);
    QCOMPARE(s.debtorCount, 2);
    QCOMPARE(s.totalDebt, 130);
    QCOMPARE(s.criticalDebtorCount, 1);
    QCOMPARE(s.criticalDebtAmount, 100);
}

void RemindersServiceTest::reminderText() {
    CustomerDebtReminderItem item;
    item.name = QStringLiteral("رضا");
    item.totalDebt = 1250000;
    item.daysSinceFirstDebt = 14;
    // At 14 days the text has four lines, so three breaks; at 15 days a fifth line is added. The
    // amount is written in plain digits, without separators.
    const QString fourLines = RemindersService::generateDebtReminderSms(item);
    QCOMPARE(fourLines.count(u'\n'), 3);
    QVERIFY(fourLines.contains(QStringLiteral(" مبلغ 1250000 تومان")));
    item.daysSinceFirstDebt = 15;
    QCOMPARE(RemindersService::generateDebtReminderSms(item).count(u'\n'), 4);
}

void RemindersServiceTest::toggleWritesThePurchaseScreensValues() {
    addCheck(1, 0, StoreCheck::kOpen);
    FakeClock clock;
    RemindersService service(DB::instance(), &clock);
    QVERIFY(service.toggleChequePassed(1, true));
    QCOMPARE(DB::instance().selectValue("SELECT isPassed FROM StoreCheck").toInt(), 11);
    QVERIFY(service.toggleChequePassed(1, false));
    QCOMPARE(DB::instance().selectValue("SELECT isPassed FROM StoreCheck").toInt(), 1);
    // An id that matches no cheque is reported as a failure, not as a change of nothing.
    QVERIFY(!service.toggleChequePassed(99, true));
}

QTEST_GUILESS_MAIN(RemindersServiceTest)
#include "reminders_service_test.moc"
