/*
 * Runs the expense page and the add-expense sheet against a database opened in a fresh folder for
 * each test, with a bus held by the fixture in place of a server. The management ports are wired
 * once to the fixture, so pages read its link flag, device code and fixed day. What a page sends
 * lands in _sent, and the tests play the answering side themselves by invoking approval events on
 * the same bus. Results arrive through the event loop, so checks either retry or pump events
 * before comparing.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "screens/expenses/add_new_expense.h"
#include "screens/components/management_ports.h"
#include "screens/expenses/expenses.h"
#include "services/expense_messages.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/expense_store.h"
#include "support/drawn_sign.h"

#include <QLabel>

// The expense book's pages within a range, its total and deletions; the add-expense sheet's
// checks, message and matching of its own broadcast; the ledger's running balance.
class ExpensesTest : public QObject {
    Q_OBJECT
    SafeBackgroundService _bus;
    // Payloads of the sendMessage event, in order of sending. init empties it, so a count of 1
    // means one message in the current test or data row.
    QList<QVariantMap> _sent;
    BusSubscription _outbox;
    // The ports' online lambda reads this on each call, so a test can flip it halfway without
    // wiring the ports again.
    bool _online = true;
    QWidget _window;

private slots:
    void initTestCase();
    void init();
    void cleanup() { DB::instance().close(); }

    void pagesStayInTheRange();
    void deletionFollowsAnyDevice();
    void sheetRefusals_data();
    void sheetRefusals();
    void sheetClosesOnlyOnItsOwnExpense();
    void ledgerBalance();
    void ledgerSignsStayBeforeTheDigits();
};

namespace {

// QVERIFY returns only from the function it stands in: a failed insert marks the test failed, but
// the calling test runs on.
void addExpense(qint64 id, const QDate& day, qint64 price) {
    Expense e;
    e.id = id;
    e.name = QStringLiteral("هزینه %1").arg(id);
    // Written without padding, so 20 March 2024 goes in as "2024-3-20". pagesStayInTheRange
    // expects "2024-03-20" back, which also covers the normalising of dates.
    e.date = day.toString("yyyy-M-d");
    e.price = QString::number(price);
    QVERIFY(ExpenseStore(DB::instance()).insertExpense(e));
}

}  // namespace

// The ports are shared state read by the pages and sheets, so they are set before any of those is
// built. The lambdas capture this and need the fixture alive for as long as a page may call them.
void ExpensesTest::initTestCase() {
    ManagementPorts& ports = managementPorts();
    ports.bus = [this]() -> SafeBackgroundService& { return _bus; };
    ports.online = [this](QWidget*) { return _online; };
    ports.deviceCode = [] { return QStringLiteral("D1"); };
    ports.today = [] { return QDate(2024, 7, 30); };
    _outbox = _bus.on(busevent::sendMessage, [this](const QVariantMap& m) { _sent << m; });
    _window.resize(1200, 800);
    _window.show();
}

void ExpensesTest::init() {
    // A fresh folder for each test and data row: the tests reuse ids such as 1 and 2 and count
    // whole lists, so rows left from before would upset them.
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("expense-book"))));
    _sent.clear();
    _online = true;
}

void ExpensesTest::pagesStayInTheRange() {
    // 120 expenses, one a day from 2024-01-01; 1403/01/01..1403/01/31 is 2024-03-20..04-19.
    const QDate first(2024, 1, 1);
    // The id equals the day of the year: id 1 is 1 January, id 80 is 20 March, id 110 is 19 April
    // and id 120 is 29 April.
    for (int i = 0; i < 120; ++i) {
        addExpense(i + 1, first.addDays(i), 10);
    }
    Expenses book(DB::instance());
    QTRY_VERIFY(!book.isLoading());
    QCOMPARE(book.expenses().size(), 50);
    // The total covers the rows loaded so far, not the whole table: 50 rows of 10 give 500, while
    // all 120 would give 1200.
    QCOMPARE(book.finalPrice(), 500);
    book.loadMore();
    QTRY_COMPARE(book.expenses().size(), 100);
    book.loadMore();
    // The third page brings only the 20 rows left, and with it hasMore turns false.
    QTRY_COMPARE(book.expenses().size(), 120);
    QVERIFY(!book.hasMore());

    book.setRange(QDate(2024, 3, 20), QDate(2024, 4, 19));
    QTRY_VERIFY(!book.isLoading());
    // Both ends count: 12 days from 20 to 31 March and 19 days of April make 31, at 10 each 310.
    QCOMPARE(book.expenses().size(), 31);
    QCOMPARE(book.finalPrice(), 310);
    // The newest day comes first, so the end of the range heads the list.
    QCOMPARE(book.expenses().first().date, QStringLiteral("2024-04-19"));
    QCOMPARE(book.expenses().last().date, QStringLiteral("2024-03-20"));
    QVERIFY(!book.hasMore());
    // A reload (the add sheet closing) keeps the range.
    book.reload();
    QTRY_VERIFY(!book.isLoading());
    QCOMPARE(book.expenses().size(), 31);

    // Within a range of more than a page, scrolling reads the rest of the range once.
    book.setRange(QDate(2024, 1, 1), QDate(2024, 3, 31));  // 91 days
    QTRY_VERIFY(!book.isLoading());
    QCOMPARE(book.expenses().size(), 50);
    book.loadMore();
    QTRY_COMPARE(book.expenses().size(), 91);
    // The count alone would not notice a second page that repeats some rows and misses others. 91
    // distinct ids show that each day was read once.
    QSet<qint64> ids;
    for (const Expense& e : book.expenses()) {
        ids.insert(e.id);
    }
    QCOMPARE(ids.size(), 91);
    QCOMPARE(book.finalPrice(), 910);
}

void ExpensesTest::deletionFollowsAnyDevice() {
    addExpense(1, QDate(2024, 7, 1), 100);
    addExpense(2, QDate(2024, 7, 2), 250);
    Expenses book(DB::instance());
    QTRY_VERIFY(!book.isLoading());
    _online = false;
    book.deleteExpense(1);
    // Gives a message queued by mistake the chance to arrive before _sent is checked for
    // emptiness.
    QCoreApplication::processEvents();
    QVERIFY(_sent.isEmpty());
    _online = true;
    book.deleteExpense(1);
    QTRY_COMPARE(_sent.size(), 1);
    // The message is compared as text, so the order of its keys and the number being unquoted
    // matter too.
    QCOMPARE(_sent.first().value("message").toString(),
             QStringLiteral(R"({"expenseId":1,"type":"deleteExpense"})"));
    // Another device's deletion of an expense not listed changes nothing here.
    _bus.invoke(busevent::approveDeleteExpense, {{"expenseId", 99}});
    QCoreApplication::processEvents();
    QCOMPARE(book.finalPrice(), 350);
    _bus.invoke(busevent::approveDeleteExpense, {{"expenseId", 2}});
    // 350 less the 250 of expense 2 leaves 100. Expense 1 stays listed and marked as deleting,
    // since its own approval has not come.
    QTRY_COMPARE(book.finalPrice(), 100);
    QCOMPARE(book.expenses().size(), 1);
    QVERIFY(book.expenses().first().deleting);
}

void ExpensesTest::sheetRefusals_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("sentMessage");  // empty: nothing sent
    QTest::newRow("blank title") << "   "
                                 << "100" << true << "";
    // The amount is a single space, so this row also covers input that is blank without being
    // empty.
    QTest::newRow("empty amount") << "برق"
                                  << " " << true << "";
    QTest::newRow("link down") << "برق"
                               << "100" << false << "";
    QTest::newRow("grouped amount, trimmed title")
        << "  اجاره "
        << "1,500,000" << true
        << R"({"price":"1500000","name":"اجاره","date":"2024-07-30","deviceCode":"D1","type":"addNewExpense"})";
    // Only a blank amount is refused. A typed 0 must go out as "0" and not be taken for a missing
    // value.
    QTest::newRow("zero is an amount")
        << "هدیه"
        << "0" << true
        << R"({"price":"0","name":"هدیه","date":"2024-07-30","deviceCode":"D1","type":"addNewExpense"})";
}

// An empty sentMessage selects the refusal branch: nothing on the bus and the sheet free for
// another try. Otherwise the one message must match exactly and the sheet stays busy, because no
// approval is raised here.
void ExpensesTest::sheetRefusals() {
    QFETCH(QString, title);
    QFETCH(QString, amount);
    QFETCH(bool, online);
    QFETCH(QString, sentMessage);
    _online = online;
    AddNewExpense sheet;
    // The sheet starts on the ports' today: 2024-07-30 is 1403/05/09 in the Persian calendar.
    QCOMPARE(sheet.dateText(), QStringLiteral("1403/05/09"));
    sheet.titleField()->setText(title);
    sheet.amountField()->setText(amount);
    sheet.submit();
    QCoreApplication::processEvents();
    if (sentMessage.isEmpty()) {
        QVERIFY(_sent.isEmpty());
        QVERIFY(!sheet.isBusy());
    } else {
        QTRY_COMPARE(_sent.size(), 1);
        QCOMPARE(_sent.first().value("message").toString(), sentMessage);
        QVERIFY(sheet.isBusy());
    }
}

// The first approval equals the sheet's expense in name, price and date and differs only in the
// device code, so the code alone must keep the sheet open. Changing that one field to D1 then
// closes it.
void ExpensesTest::sheetClosesOnlyOnItsOwnExpense() {
    int closed = 0;
    auto* sheet = new AddNewExpense;
    customModalBottomSheet(&_window, sheet, [&closed](const QVariant&) { ++closed; });
    sheet->setDay(QDate(2024, 3, 20));  // 1403/01/01
    QCOMPARE(sheet->dateText(), QStringLiteral("1403/01/01"));
    sheet->titleField()->setText(QStringLiteral("اجاره"));
    sheet->amountField()->setText(QStringLiteral("5000"));
    sheet->submit();
    // The event as the branch raises it: what was stored, the date unpadded or padded.
    QVariantMap other{{"id", 1000},
                      {"name", "اجاره"},
                      {"price", "5000"},
                      {"date", "2024-03-20"},
                      {"deviceCode", "D2"}};
    _bus.invoke(busevent::approvedAddNewExpense, other);
    // An approval without any fields must match nothing and leave the sheet open.
    _bus.invoke(busevent::approvedAddNewExpense, {});
    QCoreApplication::processEvents();
    QCOMPARE(closed, 0);
    other.insert("deviceCode", "D1");
    _bus.invoke(busevent::approvedAddNewExpense, other);
    QTRY_COMPARE(closed, 1);
}

// The balance grows from the oldest row while the rows are returned newest first: 500000 on 1
// July, then 500000 - 200000 = 300000 on 2 July, which is also the closing balance.
void ExpensesTest::ledgerBalance() {
    qint64 balance = 0;
    const auto rows =
        Expenses::ledgerWithBalance({{{"id", 2}, {"date", "2024-07-02"}, {"amount", -200000}},
                                     {{"id", 1}, {"date", "2024-07-01"}, {"amount", 500000}}},
                                    &balance);
    QCOMPARE(balance, 300000);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).row.value("id").toInt(), 2);
    QCOMPARE(rows.at(0).balance, 300000);
    QCOMPARE(rows.at(1).balance, 500000);

    // Amounts as a broadcast may carry them: the balance stops at the bound, never wraps to a
    // credit.
    const qint64 huge = std::numeric_limits<qint64>::max() - 5;
    // huge is 5 below the largest qint64, so adding 10 would pass the bound by 5. The sum has to
    // stay at the bound itself.
    const auto beyond =
        Expenses::ledgerWithBalance({{{"id", 1}, {"date", "2024-07-01"}, {"amount", huge}},
                                     {{"id", 2}, {"date", "2024-07-02"}, {"amount", 10}}},
                                    &balance);
    QCOMPARE(balance, std::numeric_limits<qint64>::max());
    QCOMPARE(beyond.at(0).balance, std::numeric_limits<qint64>::max());
}

// A customer's money in and out in the ledger tab: in a right-to-left line a sign written before
// the digits by hand was drawn at their right ("12,000 -", read as a sign after the number).
void ExpensesTest::ledgerSignsStayBeforeTheDigits() {
    const QString phone = QStringLiteral("09121234567");
    for (const QVariantMap& row : {QVariantMap{{"id", 1},
                                               {"phone", phone},
                                               {"date", "2024-07-01"},
                                               {"amount", 30000},
                                               {"transactionType", "buy"},
                                               {"description", ""}},
                                   QVariantMap{{"id", 2},
                                               {"phone", phone},
                                               {"date", "2024-07-02"},
                                               {"amount", -12000},
                                               {"transactionType", "pay"},
                                               {"description", ""}}}) {
        QVERIFY(CustomerStore(DB::instance()).insertOrUpdateTransaction(row));
    }
    Expenses book(DB::instance(), &_window);
    book.showLedger(phone);
    QStringList signed_;
    for (const QLabel* label : book.findChildren<QLabel*>()) {
        const QString text = label->text();
        // Picks the two amounts by their grouped digits and currency word. The balance after both
        // rows, 30,000 - 12,000 = 18,000, is not matched.
        if (text.endsWith(QStringLiteral(" تومان")) &&
            (text.contains(QStringLiteral("12,000")) || text.contains(QStringLiteral("30,000")))) {
            signed_ << text;
            QVERIFY2(drawnsign::signLeftOfDigits(text, label->font()), qPrintable(text));
        }
    }
    // Without this count the test would pass when no label matched, as the check inside the loop
    // would not run at all.
    QCOMPARE(signed_.size(), 2);
}

// QTEST_MAIN creates the application object before the test object, which the QWidget member
// needs.
QTEST_MAIN(ExpensesTest)
#include "expenses_test.moc"
