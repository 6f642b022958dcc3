/*
 * Exercises the debts screen and its bottom sheets against an opened database, while a handler on
 * the message service records what would be sent. A test typically stores sales or ledger rows
 * first and then chooses a customer, because the screen lists what it read at that moment, and
 * after that it drives the screen and compares totals, messages and recorded sends. No server
 * answers here: the test plays the reply by emitting the approval event itself, after updating the
 * stored sales where a reload has to see the change. Results that arrive later are awaited with
 * the QTRY macros before checks that depend on them.
 */
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "db/db.h"
#include "screens/dept/approve_debt_pay.h"
#include "screens/dept/customer_ledger.h"
#include "screens/dept/debt_invoice.h"
#include "screens/dept/debt_payment_sheet.h"
#include "screens/dept/debt_test_support.h"
#include "screens/init_store_product/formula_test_support.h"
#include "support/test_env.h"
#include "util/digits.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QtTest>

using namespace debttest;
using formulatest::lastMessage;
using formulatest::messageCount;

namespace {

// Text that is not a JSON object comes out as an empty map, so a malformed message fails the
// caller's comparison instead of crashing it.
QVariantMap parsed(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
}

// Looks only at the sheet opened last. The result is null both when no sheet is open and when that
// sheet holds another kind of view, so a QVERIFY on it checks the two at once.
template <class View>
View* openSheetView(QWidget* window) {
    const auto sheets = CustomModalBottomSheet::openSheets(window);
    return sheets.isEmpty() ? nullptr : qobject_cast<View*>(sheets.last()->view());
}

}  // namespace

class DebtInvoiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reloadRefusesBadPhones_data();
    void reloadRefusesBadPhones();
    void pagesOfTenEndOnAShortPage_data();
    void pagesOfTenEndOnAShortPage();
    void markedTotalFollowsTheMarks();
    void suggestionsNeedSevenCharactersAndStopAtFifty();
    void settlementSendsTheMarkedIdsAndWaitsForItsOwn();
    void settlementRefusals();
    void settlementsNeedTheInvoiceRight();
    void screenShowingNobodyIgnoresSyncs();
    void eachScreenKeepsItsOwnList();
    void paymentSheetChecksTheAmount();
    void paymentSheetRefusesAmountsThatAreNoPayment_data();
    void paymentSheetRefusesAmountsThatAreNoPayment();
    void paymentGoesToTheShownCustomer();
    void ledgerShowsBalancesAndOpensInvoices();

private:
    DebtInvoice* makeScreen(bool online = true);
    // Parent handed to each screen and host of the sheets. Messages are counted per window, so two
    // screens of one test share a count.
    QWidget* _window = nullptr;
    // Text of each sendMessage event in the order sent; _sentMaps holds the whole event data at
    // the same index, for the keys that travel beside the text.
    QStringList _sent;
    QList<QVariantMap> _sentMaps;
};

// Installed once for the whole run, since the service outlives the single tests. It captures this
// and only appends, so init has to empty both lists before each test. Events with other names are
// not recorded.
void DebtInvoiceTest::initTestCase() {
    constants::newService().setHandler([this](const QString& name, const QVariantMap& data) {
        if (name == busevent::sendMessage) {
            _sent.append(data.value(QStringLiteral("message")).toString());
            _sentMaps.append(data);
        }
    });
}

// Qt Test calls this before each test function and again before each data row, so rows do not see
// one another's sales, messages or sheets.
void DebtInvoiceTest::init() {
    AnimatedGlassMessage::setTimeScale(0.01);
    // The database has to be open before the settings and customers below, which are written
    // through the same DB::instance().
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("debt_invoice"))));
    QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
    _sent.clear();
    _sentMaps.clear();
    _window = new QWidget;
    _window->resize(1100, 900);
    _window->show();
    // These two customers exist in each test under ids 11 and 12, so a test that stores more must
    // use other ids, as the suggestions test does from 100 up.
    storeCustomer(11, QStringLiteral("مریم"), kPhone);
    storeCustomer(12, QStringLiteral("رضا"), kOtherPhone);
}

void DebtInvoiceTest::cleanup() {
    // The window goes first and takes its child widgets with it, so the screens are gone before
    // the database they were given is closed.
    delete _window;
    _window = nullptr;
    DB::instance().close();
}

// The online flag is captured by value: a screen keeps the link state it was made with, and a test
// that needs both states makes two screens. The device id is fixed so that a sent payment can be
// compared with it.
DebtInvoice* DebtInvoiceTest::makeScreen(bool online) {
    DebtInvoice::Ports ports;
    ports.online = [online](QWidget*) { return online; };
    ports.deviceId = [] { return QStringLiteral("DEV-A"); };
    auto* screen = new DebtInvoice(DB::instance(), ports, _window);
    screen->resize(_window->size());
    screen->show();
    return screen;
}

void DebtInvoiceTest::reloadRefusesBadPhones_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    const QString wrong = QStringLiteral("شماره تلفن اشتباه وارد شده است");
    QTest::newRow("empty") << "  " << QStringLiteral("شماره تلفن را وارد کنید");
    // Digits only, but one short of the eleven a phone needs.
    QTest::newRow("10 characters") << "0912111111" << wrong;
    // Has the right length, so only a check of the characters themselves can refuse it.
    QTest::newRow("11 that are no number") << "0912111111x" << wrong;
}

void DebtInvoiceTest::reloadRefusesBadPhones() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    // The refused inputs share their first ten characters with kPhone, so a lookup by prefix would
    // find this sale and the empty list below would fail.
    storeSale(creditSale(1, kPhone, 1000, 0));
    DebtInvoice* screen = makeScreen();
    screen->searchField()->setText(typed);
    QVERIFY(!screen->getUserDetail());
    QCOMPARE(lastMessage(_window).text, refusal);
    QVERIFY(screen->shownPhone().isEmpty());
    QVERIFY(screen->invoices().isEmpty());
}

void DebtInvoiceTest::pagesOfTenEndOnAShortPage_data() {
    QTest::addColumn<int>("open");
    // The edge case: ten sales fill the first page exactly, so the screen cannot yet know that it
    // was the last and must learn it from an empty second read.
    QTest::newRow("exactly 10") << 10;
    QTest::newRow("12") << 12;
}

void DebtInvoiceTest::pagesOfTenEndOnAShortPage() {
    QFETCH(int, open);
    for (int i = 1; i <= open; ++i) {
        // The day of the month equals the id, which makes the sale with the highest id the newest
        // one. Each owes 1,000 - 100 = 900.
        storeSale(creditSale(i, kPhone, 1000, 100,
                             QStringLiteral("2024-03-%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    // Paid off, and dated 2024-03-20, later than the others. If closed sales were not filtered out
    // it would head the list and raise the total count.
    StoreMainInvoice closed = creditSale(99, kPhone, 5000, 0);
    closed.hasDebt = false;
    storeSale(closed);
    DebtInvoice* screen = makeScreen();
    screen->chooseCustomer(kPhone);
    // The count covers all open sales of the customer, not just the loaded ones: with 12 open it
    // says 12 while 10 are listed.
    QCOMPARE(screen->totalCount(), open);
    QCOMPARE(screen->invoices().size(), 10);
    QVERIFY(screen->hasMore());
    // Newest date first.
    QCOMPARE(screen->invoices().first().invoice.id, open);
    // Sums the loaded pages only: 9,000 after the first page, and 10,800 once the remaining two of
    // twelve are in.
    QCOMPARE(screen->loadedOwedTotal(), 10 * 900);
    screen->loadMoreInvoices();
    QCOMPARE(screen->invoices().size(), open);
    QVERIFY(!screen->hasMore());
    QCOMPARE(screen->loadedOwedTotal(), open * 900);
    screen->loadMoreInvoices();  // nothing more is read
    QCOMPARE(screen->invoices().size(), open);
    // The copy shows the Jalali date and the net total.
    QCOMPARE(screen->invoices().last().invoice.date, QStringLiteral("1402-12-11"));
    // The 100 already paid is not taken off here; it lowers what is owed, not the price.
    QCOMPARE(screen->invoices().last().invoice.finalPrice, 1000.0);
}

// Checks that the marked total is worked out from lines, discount and paid amount, and that it
// follows each change of the marks.
void DebtInvoiceTest::markedTotalFollowsTheMarks() {
    storeSale(creditSale(1, kPhone, 1000, 200, QStringLiteral("2024-03-01")));
    storeSale(creditSale(2, kPhone, 3000, 0, QStringLiteral("2024-03-02"), 500));
    // Its lines are not valid JSON. The sale must still be listed and can be marked, yet it adds 0
    // and must not spoil the sum of the others.
    StoreMainInvoice broken = creditSale(3, kPhone, 700, 0, QStringLiteral("2024-03-03"));
    broken.allOrders = QStringLiteral("{not lines");
    storeSale(broken);
    DebtInvoice* screen = makeScreen();
    screen->chooseCustomer(kPhone);
    QCOMPARE(screen->invoices().size(), 3);
    screen->selectAll();
    // 2,500 + 800; the unreadable sale counts nothing.
    QCOMPARE(screen->markedTotal(), 3300);
    // The label spells the total in words too, here three thousand three hundred.
    QVERIFY(screen->markedText().contains(QStringLiteral("سه هزار و سیصد")));
    // Everything was marked, so toggling takes sale 2 out and 3,300 - 2,500 = 800 is left. Sale 3
    // stays marked and still adds nothing.
    screen->toggleSelected(1);  // sale 2 (newest first: 3, 2, 1)
    QCOMPARE(screen->markedTotal(), 800);
    screen->clearSelection();
    QCOMPARE(screen->markedTotal(), 0);
}

void DebtInvoiceTest::suggestionsNeedSevenCharactersAndStopAtFifty() {
    // The phones run from 09350000000 to 09350000059, so all sixty begin with 0935000.
    for (int i = 0; i < 60; ++i) {
        storeCustomer(100 + i, QStringLiteral("خریدار %1").arg(i),
                      QStringLiteral("0935%1").arg(i, 7, 10, QLatin1Char('0')));
    }
    DebtInvoice* screen = makeScreen();
    // Six characters, one too few: nothing is offered although sixty phones begin this way.
    QCOMPARE(screen->suggestionsFor(QStringLiteral("093500")).size(), 0);
    // Sixty phones match and the list is cut at fifty.
    QCOMPARE(screen->suggestionsFor(QStringLiteral("0935000")).size(), 50);
    QCOMPARE(screen->suggestionsFor(QStringLiteral("09350000059")).size(), 1);
    // The typed text is matched as itself: "%" and "_" are no wildcards.
    QCOMPARE(screen->suggestionsFor(QStringLiteral("0935%%%")).size(), 0);
    // Seven characters, so it passes the length rule and reaches the match. With "_" as a wildcard
    // every phone starting with 093 would fit.
    QCOMPARE(screen->suggestionsFor(QStringLiteral("093____")).size(), 0);
    // Long enough to be looked up, so this shows that quotes in the typed text stay text and do
    // not become part of the query.
    QCOMPARE(screen->suggestionsFor(QStringLiteral("') OR 1=1 --")).size(), 0);
    // Picking a suggestion shows that customer.
    storeSale(creditSale(1, QStringLiteral("09350000007"), 1000, 0));
    screen->searchField()->setText(QStringLiteral("09350000007"));
    // Opening fills the rows from the typed text, so it has to come before the pick. The full
    // number leaves a single row, which is the customer pick(0) takes.
    screen->suggestions()->open();
    QCOMPARE(screen->suggestions()->rowCount(), 1);
    screen->suggestions()->pick(0);
    QCOMPARE(screen->shownPhone(), QStringLiteral("09350000007"));
    QCOMPARE(screen->invoices().size(), 1);
}

void DebtInvoiceTest::settlementSendsTheMarkedIdsAndWaitsForItsOwn() {
    storeSale(creditSale(1, kPhone, 1000, 200, QStringLiteral("2024-03-01")));
    storeSale(creditSale(2, kPhone, 3000, 0, QStringLiteral("2024-03-02")));
    DebtInvoice* screen = makeScreen();
    // A second screen in the same window, showing the same customer. It did not ask for the
    // settlement, so it must reload with the first but stay silent.
    DebtInvoice* other = makeScreen();
    screen->chooseCustomer(kPhone);
    other->chooseCustomer(kPhone);
    // The newest sale stands first, so index 0 is sale 2 with 3,000 owed.
    screen->toggleSelected(0);  // sale 2 only
    screen->settleMarked();
    auto* approve = openSheetView<ApproveDebtPay>(_window);
    QVERIFY(approve);
    // The confirmation names the marked total, not every loaded sale's.
    QVERIFY(approve->findChild<QLabel*>(QStringLiteral("approveTotal")));
    // With both sales counted this would read 3,800, as sale 1 still owes 800.
    QCOMPARE(approve->findChild<QLabel*>(QStringLiteral("approveTotal"))->text(),
             QStringLiteral("3,000 تومان"));
    approve->approveButton()->click();
    // Sent once the store says the marked sale is still open.
    QTRY_COMPARE(_sent.size(), 1);
    QCOMPARE(parsed(_sent.first()),
             (QVariantMap{{"invoices", QVariantList{2}}, {"type", "payMultiInvoice"}}));
    // A settlement carries its text alone; a payment document also carries a deviceId beside it.
    QCOMPARE(_sentMaps.first().keys(), QStringList{QStringLiteral("message")});
    QVERIFY(screen->isSettling());
    screen->settleMarked();  // ignored while settling
    // Shows two things: the approval closed the first sheet, and the second call did not open
    // another.
    QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 0);

    // Another device settles sale 1: both screens reload, neither ends its wait or speaks.
    QVERIFY(SaleInvoiceStore(DB::instance()).updateHasDebt(1) == 1);
    // Taken as a baseline so that the checks below count only messages shown after this point.
    const int shown = messageCount(_window);
    constants::newService().emitLocal(busevent::approvedPayMultiInvoice,
                                      {{"items", QVariantList{1}}});
    QTRY_COMPARE(screen->invoices().size(), 1);
    QVERIFY(screen->isSettling());
    QCOMPARE(other->invoices().size(), 1);
    QCOMPARE(messageCount(_window), shown);

    // Its own settlement ends the wait and speaks once.
    QVERIFY(SaleInvoiceStore(DB::instance()).updateHasDebt(2) == 1);
    // The id comes as text this time and as a number above. Either form has to match the sale the
    // screen is waiting for.
    constants::newService().emitLocal(busevent::approvedPayMultiInvoice,
                                      {{"items", QVariantList{QStringLiteral("2")}}});
    QTRY_VERIFY(!screen->isSettling());
    QCOMPARE(screen->invoices().size(), 0);
    QCOMPARE(other->invoices().size(), 0);
    // Both screens post to this window, so one message more means that only one of them spoke.
    QCOMPARE(messageCount(_window), shown + 1);
    QCOMPARE(lastMessage(_window).text, QStringLiteral("فاکتور های انتخاب شده تسویه شدند."));
}

void DebtInvoiceTest::settlementRefusals() {
    storeSale(creditSale(1, kPhone, 1000, 0));
    DebtInvoice* down = makeScreen(false);
    down->chooseCustomer(kPhone);
    // Nothing is marked yet and the link is down as well. The message about marking wins, so the
    // marks are checked before the link.
    down->settleMarked();
    QCOMPARE(lastMessage(_window).text, QStringLiteral("حداقل یک فاکتور را جهت تسویه انتخاب کنید"));
    down->selectAll();
    down->settleMarked();
    // The sheet opens even without a link; the link is looked at once the person approves. This
    // refusal must not leave the screen settling, or later settlements would be ignored.
    openSheetView<ApproveDebtPay>(_window)->approveButton()->click();
    QCOMPARE(lastMessage(_window).text, QStringLiteral("ارتباط با سرور قطع می باشد"));
    QVERIFY(!down->isSettling());
    // Dismissed: nothing is sent either.
    down->settleMarked();
    // Closing without a result counts as no approval. The check that follows covers this attempt
    // and the two before it.
    CustomModalBottomSheet::openSheets(_window).last()->closeWith();
    QVERIFY(_sent.isEmpty());
}

// Settling marked sales and paying an amount both change registered sales: with the right to
// change invoices off, neither opens its sheet nor sends anything.
void DebtInvoiceTest::settlementsNeedTheInvoiceRight() {
    storeSale(creditSale(1, kPhone, 1000, 0));
    QVERIFY(SettingsStore(DB::instance()).updateUpdateInvoice(false) == WriteResult::Written);
    DebtInvoice* screen = makeScreen();
    screen->chooseCustomer(kPhone);
    // Marks the sale first, so that the refusal cannot be the one for having nothing selected.
    screen->selectAll();
    const QString refusal = QStringLiteral("دسترسی شما به بخش ویرایش فاکتور محدود شده است.");
    screen->settleMarked();
    QCOMPARE(lastMessage(_window).text, refusal);
    QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 0);
    screen->openPayment();
    // Every worker read has ended and handed its result back: a refused payment started nothing
    // that could open its sheet later.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    // Runs the events the finished workers queued for this thread. Without it a sheet could still
    // be waiting to open and the next check would pass too early.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 0);
    QCOMPARE(lastMessage(_window).text, refusal);
    QVERIFY(!screen->isSettling());
    QVERIFY(_sent.isEmpty());

    QVERIFY(SettingsStore(DB::instance()).updateUpdateInvoice(true) == WriteResult::Written);
    // The same screen with the same marks now gets its sheet, so the right is read at each call
    // and not kept from when the screen was made.
    screen->settleMarked();
    QVERIFY(openSheetView<ApproveDebtPay>(_window));
}

// No customer is chosen, so neither event has a list to refresh, even though the first names a
// stored customer's phone. No message may appear either.
void DebtInvoiceTest::screenShowingNobodyIgnoresSyncs() {
    DebtInvoice* screen = makeScreen();
    constants::newService().emitLocal(busevent::transactionSynced, {{"phone", kPhone}});
    constants::newService().emitLocal(busevent::approvedPayMultiInvoice,
                                      {{"items", QVariantList{1}}});
    QCoreApplication::processEvents();
    QCOMPARE(messageCount(_window), 0);
    QVERIFY(screen->shownPhone().isEmpty());
}

void DebtInvoiceTest::eachScreenKeepsItsOwnList() {
    storeSale(creditSale(1, kPhone, 1000, 0));
    storeSale(creditSale(2, kOtherPhone, 2000, 0));
    DebtInvoice* first = makeScreen();
    first->chooseCustomer(kPhone);
    DebtInvoice* second = makeScreen();
    QCOMPARE(first->invoices().size(), 1);
    second->chooseCustomer(kOtherPhone);
    // Checked after the second screen has loaded another customer: a list shared between screens
    // would now show sale 2 here.
    QCOMPARE(first->invoices().first().invoice.id, 1);
    QCOMPARE(second->invoices().first().invoice.id, 2);
}

void DebtInvoiceTest::paymentSheetChecksTheAmount() {
    bool sending = false;
    // The sheet asks the callback when the button is pressed, so flipping the local flag later
    // changes what the same open sheet does.
    auto* sheet = new DebtPaymentSheet(1500, [&sending] { return sending; });
    QList<QVariant> results;
    // Gets the value the sheet closes with, so an empty list means that no payment has left the
    // sheet.
    customModalBottomSheet(_window, sheet, [&results](const QVariant& r) { results.append(r); });
    sheet->payButton()->click();
    QCOMPARE(lastMessage(_window).text, QStringLiteral("مبلغ پرداختی را وارد کنید"));
    // Persian digits as an input method hands them over.
    sheet->amountField()->setText(QStringLiteral("۱۲۰۰"));
    // QLineEdit emits textEdited for typing but not for setText, so it is emitted by hand to run
    // the conversion to ASCII digits.
    emit sheet->amountField()->textEdited(sheet->amountField()->text());
    QCOMPARE(sheet->amountField()->text(), QStringLiteral("1200"));
    QCOMPARE(sheet->amount(), 1200);
    // 1,500 owed less the 1,200 entered.
    QCOMPARE(sheet->remainderText(), QStringLiteral("300 تومان"));
    QTest::keyClicks(sheet->amountField(), QStringLiteral("0"));  // 12,000 > 1,500
    // What was typed stays, refused: no "0" the person did not type, and no payment goes.
    QCOMPARE(sheet->amountField()->text(), QStringLiteral("12000"));
    QCOMPARE(lastMessage(_window).text,
             QStringLiteral("مبلغ پرداخت شده نمی تواند بیشتر از کل بدهی باشد"));
    sheet->payButton()->click();
    QVERIFY(results.isEmpty());
    sheet->amountField()->clear();
    // The letter is dropped while the digits around it stay. The 1,500 that remains equals the
    // whole debt, which is still allowed.
    QTest::keyClicks(sheet->amountField(), QStringLiteral("15a00"));
    QCOMPARE(sheet->amountField()->text(), QStringLiteral("1500"));
    sending = true;
    // While another payment is being sent the button does nothing and the sheet stays open, so the
    // same sheet can pay once the flag is cleared.
    sheet->payButton()->click();
    QVERIFY(results.isEmpty());
    sending = false;
    sheet->descriptionField()->setText(QStringLiteral("نقدی"));
    sheet->payButton()->click();
    QCOMPARE(results.size(), 1);
    // The amount is handed over as text, not as a number.
    QCOMPARE(results.first().toMap(),
             (QVariantMap{{"pay", true}, {"description", "نقدی"}, {"amount", "1500"}}));
}

// A pasted figure beyond the largest amount, or nothing to pay, never closes the sheet with a
// payment: it used to book a 0-toman document for 20 pasted digits.
void DebtInvoiceTest::paymentSheetRefusesAmountsThatAreNoPayment_data() {
    // The first two columns are what goes into the field and how, "shown" is what the field holds
    // afterwards, and "message" is the refusal expected at the button.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    // This figure and the 20 digits of the next row are both too large for a 64-bit integer, so
    // they must be refused rather than read as 0.
    QTest::newRow("21 digits pasted")
        << ""
        << "123456789012345678901"
        << ""
        << "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد";
    QTest::newRow("20 digits into an empty field")
        << ""
        << "99999999999999999999"
        << ""
        << "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد";
    // Fits a 64-bit integer easily, so only the bound of 1,000,000,000,000 itself can refuse it.
    QTest::newRow("one toman beyond the bound")
        << ""
        << "1000000000001"
        << ""
        << "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد";
    // Zero is a readable number and stays in the field; it is the button that refuses it, with a
    // message of its own.
    QTest::newRow("zero") << ""
                          << "0"
                          << "0"
                          << "مبلغ پرداختی باید بیشتر از صفر باشد";
}

void DebtInvoiceTest::paymentSheetRefusesAmountsThatAreNoPayment() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    // The debt is set above the largest amount, so the rule against paying more than is owed
    // cannot be what refuses 1,000,000,000,001.
    auto* sheet = new DebtPaymentSheet(5'000'000'000'000LL, [] { return false; });
    QList<QVariant> results;
    customModalBottomSheet(_window, sheet, [&results](const QVariant& r) { results.append(r); });
    QTest::keyClicks(sheet->amountField(), typed);
    sheet->amountField()->insert(pasted);
    QCOMPARE(sheet->amountField()->text(), shown);
    // An empty field has no whole number to read and counts as 0.
    QCOMPARE(sheet->amount(), asciiWholeNumber(shown).value_or(0));
    // A refused paste is refused again at the button with its own message, not read as the
    // empty field it left.
    sheet->payButton()->click();
    QCOMPARE(lastMessage(_window).text, message);
    QVERIFY(results.isEmpty());
    // The screen refuses such an amount too, whoever hands it over.
    DebtInvoice* screen = makeScreen(true);
    screen->chooseCustomer(kPhone);
    // Goes around the sheet. The link is up and a customer is shown, so neither of those refusals
    // can hide a missing check of the amount.
    screen->sendPayment(pasted, {});
    QVERIFY(!screen->isSendingPayment());
    QVERIFY(_sent.isEmpty());
    // No payment closed the sheet, and its callback refers to the local results, so it is closed
    // before the test returns.
    CustomModalBottomSheet::closeEnclosing(sheet, {});
}

void DebtInvoiceTest::paymentGoesToTheShownCustomer() {
    // X (newest) owes 500 after its 500 discount; Y owes 500.
    storeSale(creditSale(1, kPhone, 500, 0, QStringLiteral("2024-03-01")));
    storeSale(creditSale(2, kPhone, 1000, 0, QStringLiteral("2024-03-02"), 500));
    // Belongs to the other customer. Its 9,000 would show up in the payment total if the typed
    // phone were used.
    storeSale(creditSale(3, kOtherPhone, 9000, 0));
    DebtInvoice* screen = makeScreen();
    screen->openPayment();
    QCOMPARE(lastMessage(_window).text, QStringLiteral("مشتری انتخاب نشده است"));
    screen->chooseCustomer(kPhone);
    // Typed but not reloaded: the shown customer stays the one paid for.
    screen->searchField()->setText(kOtherPhone);
    screen->openPayment();
    // The sheet opens only after the debts have been read on a worker, hence the wait.
    QTRY_VERIFY(openSheetView<DebtPaymentSheet>(_window));
    QCOMPARE(screen->paymentTotal(), 1000);
    auto* sheet = openSheetView<DebtPaymentSheet>(_window);
    QTest::keyClicks(sheet->amountField(), QStringLiteral("1000"));
    sheet->payButton()->click();
    QTRY_COMPARE(_sent.size(), 1);
    const QVariantMap message = parsed(_sent.first());
    QCOMPARE(message.value("type").toString(), QStringLiteral("payDocument"));
    const QVariantMap data = message.value("data").toMap();
    QCOMPARE(data.value("phone").toString(), kPhone);
    QCOMPARE(data.value("amount").toString(), QStringLiteral("1000"));
    // The payment is spread from the newest sale down, and 1,000 covers 500 and 500 in full. The
    // debt sent for a closed sale is its whole worth before the discount: 1,000 for sale 2, though
    // only 500 was owed.
    QCOMPARE(data.value("invoice_ids").toList(),
             (QVariantList{QVariantMap{{"id", 2}, {"type", "full"}, {"debt", 1000}},
                           QVariantMap{{"id", 1}, {"type", "full"}, {"debt", 500}}}));
    QCOMPARE(_sentMaps.first().value("deviceId").toString(), QStringLiteral("DEV-A"));
    QVERIFY(screen->isSendingPayment());
    screen->sendPayment(QStringLiteral("5"), {});  // a second document waits for the first
    QCOMPARE(_sent.size(), 1);

    constants::newService().emitLocal(busevent::approvedPayDocument);
    QTRY_VERIFY(!screen->isSendingPayment());
    // The test leaves the stored sales open, so this 0 is the payment figure being cleared and not
    // a new count of the debts.
    QCOMPARE(screen->paymentTotal(), 0);
    QCOMPARE(lastMessage(_window).text, QStringLiteral("مبلغ وارد شده از بدهی کم شد."));

    // Link down: nothing is sent.
    DebtInvoice* down = makeScreen(false);
    down->chooseCustomer(kPhone);
    down->sendPayment(QStringLiteral("100"), {});
    QCOMPARE(lastMessage(_window).text, QStringLiteral("ارتباط با سرور برقرار نیست"));
    // Still the one document sent earlier, so the offline screen added nothing.
    QCOMPARE(_sent.size(), 1);
}

// Balances build up from the oldest entry while the rows run newest first: 500,000, then 300,000
// after the payment, 0 after the document and 100 after the last debt, which is row 0.
void DebtInvoiceTest::ledgerShowsBalancesAndOpensInvoices() {
    storeSale(creditSale(5, kPhone, 500000, 0));
    storeTransaction(1, kPhone, QStringLiteral("2024-03-01 10:00:00"), 500000, "debt", 5);
    storeTransaction(2, kPhone, QStringLiteral("2024-03-02 10:00:00"), 200000, "payment");
    storeTransaction(3, kPhone, QStringLiteral("2024-03-03 10:00:00"), 300000, "document");
    // Points at a sale that is not stored, for the lookup that must fail further down.
    storeTransaction(4, kPhone, QStringLiteral("2024-03-04 10:00:00"), 100, "debt", 777);
    DebtInvoice* screen = makeScreen();
    QCOMPARE(screen->tab(), DebtInvoice::Tab::Ledger);
    screen->chooseCustomer(kPhone);
    QCOMPARE(screen->ledgerRows().size(), 4);
    const LedgerModel* model = screen->ledgerView()->ledger();
    auto at = [model](int row, int role) { return model->data(model->index(row), role); };
    QCOMPARE(at(0, LedgerModel::BalanceRole).toString(), QStringLiteral("مانده: 100 تومان"));
    // Row 1 is the "document" entry, labelled as money coming in.
    QCOMPARE(at(1, LedgerModel::LabelRole).toString(), QStringLiteral("واریزی (-)"));
    QCOMPARE(at(1, LedgerModel::BalanceRole).toString(), QStringLiteral("مانده: 0 تومان"));
    // A balance of exactly 0 is not due, while the 300,000 of row 2 is.
    QVERIFY(!at(1, LedgerModel::BalanceDueRole).toBool());
    QVERIFY(at(2, LedgerModel::BalanceDueRole).toBool());
    QCOMPARE(at(3, LedgerModel::LabelRole).toString(), QStringLiteral("بدهی (+)"));
    QCOMPARE(at(3, LedgerModel::InvoiceIdRole).toLongLong(), 5);
    // An entry that belongs to no sale gives 0, so 0 cannot be used as a real invoice id.
    QCOMPARE(at(1, LedgerModel::InvoiceIdRole).toLongLong(), 0);
    QCOMPARE(at(3, LedgerModel::DateRole).toString(), QStringLiteral("1402/12/11 10:00"));

    screen->openLedgerInvoice(777);
    QCOMPARE(lastMessage(_window).text, QStringLiteral("فاکتور یافت نشد"));
    screen->openLedgerInvoice(5);
    QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 1);
}

// The test class carries Q_OBJECT inside a .cpp file, so the code moc generates for it has to be
// included after the class, at the end.
QTEST_MAIN(DebtInvoiceTest)
#include "debt_invoice_test.moc"
