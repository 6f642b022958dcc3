// One café day with every kind of credit sale and every kind of discount, read on every page,
// print and message that states what a customer owes or what the shop earned: each must give
// the figure the debts page and the profit-and-loss statement give, written down by hand first.
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "models/debt_rules.h"
#include "platform/print_service.h"
#include "providers/connecting_state.h"
#include "screens/analytics/analytics_dashboard_screen.h"
#include "screens/analytics/figure_row_list.h"
#include "screens/analytics/profit_loss_dashboard_screen.h"
#include "screens/calendar/full_calendar_page.h"
#include "screens/components/management_ports.h"
#include "screens/invoice/detail/invoice_cards.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/invoice/printing/print_factor.h"
#include "screens/reminders/reminders_dashboard_screen.h"
#include "screens/reports/tax_report.h"
#include "services/calendar_events.h"
#include "services/reminders_service.h"
#include "support/broadcast_fixture.h"
#include "support/printed_pdf.h"
#include "support/test_env.h"

namespace {

// The first arg() fills the count and the second the line discount in percent:
// kCake.arg(10).arg(4) is ten cakes less 4 %, 25,000 down to 24,000.
const QString kCake = QStringLiteral(
    R"({"productId":1,"name":"کیک","basePrice":2500,"productionPrice":1500,"category":"شیرینی","count":%1,"off":%2})");
const QString kTea = QStringLiteral(
    R"({"productId":2,"name":"چای","basePrice":1000,"productionPrice":300,"category":"نوشیدنی","count":%1,"off":%2})");

// The phone is what ties a customer to their sales, open debts and payments below; the name is
// what the reminders page is checked against.
struct Customer {
    QString name;
    QString phone;
};
const Customer kMaryam{QStringLiteral("مریم کاظمی"), QStringLiteral("09120000001")};
const Customer kTestOne{QStringLiteral("Test One"), QStringLiteral("09120000002")};
const Customer kReza{QStringLiteral("رضا موسوی"), QStringLiteral("09120000003")};
const Customer kNegar{QStringLiteral("نگار"), QStringLiteral("09120000004")};
const Customer kSara{QStringLiteral("سارا"), QStringLiteral("09120000005")};

// The day, sale by sale (list price, line discount, invoice and club discount, paid at the sale,
// paid later), with what each comes to by hand:
//   101 Maryam, credit, nothing paid: 1 cake less 10 % = 2,250 owed.
//   102 Test One, credit, part paid: 2 teas + 1 cake = 4,500, 900 off the invoice = 3,600;
//       1,000 paid now, 2,600 owed.
//   103 Reza, credit, paid later in parts: 3 teas = 3,000, club 500 = 2,500; 700 then 800 paid
//       later, 1,000 owed.
//   104 Negar, credit, part paid and paid later: 10 cakes less 4 % = 24,000, club 1,000 =
//       23,000; 5,000 paid now, 3,000 later: 15,000 owed.
//   105 cash: 2 teas less 5 % = 1,900, 100 off, club 300 = 1,500.
//   106 Sara, credit, settled later in full: 1 cake = 2,500.
// Listed 39,500; discounts 250 + 900 + 500 + 2,000 + 500 = 4,150; received 35,350; bought
// 21,600; profit 13,750. Owed: 15,000 + 2,600 + 2,250 + 1,000 = 20,850 by four debtors.
struct HandFigures {
    qint64 debtors = 4;
    qint64 owedTotal = 20'850;
    // A list and not a map, because the order is checked too: the largest debt comes first.
    QList<QPair<QString, qint64>> owedByDebtor{
        {kNegar.name, 15'000}, {kTestOne.name, 2'600}, {kMaryam.name, 2'250}, {kReza.name, 1'000}};
    // Keyed by sale id. Sale 105 was cash and 106 is settled in full, so neither may appear.
    QMap<qint64, qint64> calendarOwed{{101, 2'250}, {102, 2'600}, {103, 1'000}, {104, 15'000}};
    qint64 listed = 39'500;
    qint64 discounts = 4'150;
    // Credit sales count at their full discounted price, collected or not: 2,250 + 3,600 + 2,500 +
    // 23,000 + 1,500 + 2,500 = 35,350. The 20,850 still owed is not taken off.
    qint64 received = 35'350;
    // 13 cakes at 1,500 make 19,500 and 7 teas at 300 make 2,100.
    qint64 bought = 21'600;
    qint64 profit = 13'750;
    // Category: received (lines after their own discounts, less their share of the invoice and
    // club discounts), cost, profit.
    QMap<QString, std::array<qint64, 3>> categories{
        {QStringLiteral("شیرینی"), {29'750, 19'500, 10'250}},
        {QStringLiteral("نوشیدنی"), {5'600, 2'100, 3'500}}};
    QString margin = QStringLiteral("38.9");  // 13,750 of 35,350
    // The exact quotient is 5,891.67, so the page has to round to the nearest whole; cutting off
    // the fraction would give 5,891.
    qint64 basket = 5'892;                    // 35,350 over 6 sales
};

// Joins the order lines into the JSON array text that allOrders holds.
QString lines(const QStringList& parts) {
    return u'[' + parts.join(u',') + u']';
}

// Builds a sale of today. The id also sets the sequence number and the minute, so sale 104 becomes
// number 4 at 09:14; ids from 101 up keep the minute at two digits and later sales later in the
// day.
StoreMainInvoice sale(qint64 id, const Customer& customer, const QString& allOrders, qint64 off,
                      qint64 clubOff, bool credit, qint64 paidNow, double listed) {
    StoreMainInvoice invoice;
    invoice.id = id;
    invoice.seqId = id - 100;
    invoice.phone = customer.phone;
    invoice.date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    invoice.time = QStringLiteral("09:%1").arg(id - 90);
    invoice.allOrders = allOrders;
    invoice.off = off;
    invoice.clubOff = clubOff;
    invoice.hasDebt = credit;
    // Despite its name, debt holds what was paid at the sale, not what is owed.
    invoice.debt = paidNow;
    // finalPrice is the list price before line, invoice and club discounts: sale 101 passes 2,500
    // although it comes to 2,250.
    invoice.finalPrice = listed;
    // remindFor() is given neither discount. For sale 102 it sees 4,500 and 1,000 paid, while the
    // debt expected of every page is 2,600, with the 900 off taken as well.
    invoice.remindPrice = StoreMainInvoice::remindFor(listed, paidNow, credit);
    invoice.paymentItems = QStringLiteral("[]");
    invoice.deviceCode = QStringLiteral("D1");
    invoice.isRegistered = true;
    return invoice;
}

// A payment taken on the debts page of another device, as its broadcast reaches this one: spread
// over the customer's open sales newest first, as the debts page spreads it.
void pay(qint64 documentId, const Customer& customer, qint64 amount) {
    // Read anew on each call, so a second payment is spread over what the first one left: sale 103
    // goes from 2,500 to 1,800 and then to 1,000.
    const QList<QVariantMap> open =
        CustomerStore(DB::instance()).getUserDebtInvoices(customer.phone);
    const QList<debtrules::PaymentEntry> entries = debtrules::spreadPayment(open, amount);
    // A failure here ends only this helper; the test goes on and its later figures fail too.
    QVERIFY(!entries.isEmpty());
    const QVariantMap broadcast{
        {"message", "payDocument"},
        {"deviceId", "device-B"},
        {"details",
         QVariantMap{{"id", documentId},
                     {"phone", customer.phone},
                     {"date", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
                     {"amount", amount},
                     {"transactionType", "document"},
                     {"invoice_ids", debtrules::entriesJson(entries)}}}};
    // Goes in as a broadcast from device-B rather than as a direct write, so the payment takes the
    // path of one made on another device.
    const bfix::Applied applied = bfix::apply(broadcast);
    QVERIFY2(applied.ok, qPrintable(applied.error));
}

// The labels' texts without the direction marks around their amounts.
QStringList labelTexts(const QWidget* root) {
    // The checks look for whole texts, and one invisible mark around an amount would make an
    // equal-looking label differ. Static, so the pattern is built once.
    static const QRegularExpression marks(
        QStringLiteral(R"([\x{200E}\x{200F}\x{202A}-\x{202E}\x{2066}-\x{2069}])"));
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // text() returns a copy, so the label on screen keeps its marks.
        texts.append(label->text().remove(marks));
    }
    return texts;
}

// The locale is fixed so that 20850 gives "20,850" whatever the system's own settings are.
QString grouped(qint64 amount) {
    return QLocale(QLocale::English).toString(amount);
}

}  // namespace

// Holds the hand-made figures and the services the pages and sheets are given. init() builds a new
// store with five customers and picks a printer before the test runs; _cups.present then decides,
// in every printing helper, whether _keeping or _recording has the jobs.
class CreditDayFiguresTest : public QObject {
    Q_OBJECT
    HandFigures _hand;
    SafeBackgroundService _bus;
    ConnectingState _connection;
    // Declared after _bus and _connection, so it is destroyed before them, and child widgets left
    // on it go while the services they were given still exist.
    QWidget _window;
    printedpdf::CupsPdf _cups;
    // Only the one chosen by usePrinter() is set. The test shares ownership with PrintService so
    // that it can read the kept jobs afterwards.
    std::shared_ptr<RecordingPrintService> _recording;
    std::shared_ptr<printedpdf::KeepingPrintService> _keeping;

    // Prints through the CUPS-PDF queue where there is one, else through the recording printer;
    // hands back the rows of the job's page.
    void usePrinter() {
        _cups = printedpdf::findCupsPdf();
        if (_cups.present) {
            _keeping = std::make_shared<printedpdf::KeepingPrintService>();
            PrintService::setInstance(_keeping);
            // Stores the queue's name as the first printer. Written is demanded because the
            // settings row must already be there, which init() sees to by inserting the defaults
            // first.
            QCOMPARE(SettingsStore(DB::instance()).updateFirstPrinterName(_cups.queue.name),
                     WriteResult::Written);
        } else {
            qInfo() << "no CUPS-PDF queue here: printing through the recording printer";
            _recording = std::make_shared<RecordingPrintService>();
            _recording->printers = {{"Office", "Office", true}};
            PrintService::setInstance(_recording);
        }
        QCOMPARE(SettingsStore(DB::instance()).updatePrinterPaperSize("80mm"),
                 WriteResult::Written);
    }
    // Finds a job by its name and returns the text rows of its PDF. If several jobs share the name
    // the last one wins; if none does, rowsOf() gets an empty array and the caller's contains()
    // checks fail.
    QStringList printedRows(const QString& jobName) {
        QByteArray pdf;
        if (_cups.present) {
            const QByteArray fromQueue = printedpdf::waitForJob(_cups, jobName);
            // QVERIFY2 leaves with a bare return, which does not compile in a function that
            // returns a list, hence the lambda. A failure is recorded but this function runs on.
            // The queue's file is only checked for its PDF header; the rows are read from the copy
            // _keeping holds.
            [&] { QVERIFY2(fromQueue.startsWith("%PDF-"), "the queue wrote no file"); }();
            for (const auto& job : _keeping->jobs) {
                if (job.jobName == jobName) {
                    pdf = job.pdf;
                }
            }
        } else {
            for (const auto& job : _recording->jobs) {
                if (job.jobName == jobName) {
                    pdf = job.pdf;
                }
            }
        }
        return printedpdf::rowsOf(pdf);
    }
    // Called before each print so that a job of the same name from an earlier run is not taken for
    // the new one. The recording printer needs no such step, as init() makes a new one.
    void forget(const QString& jobName) {
        if (_cups.present) {
            printedpdf::forgetJob(_cups, jobName);
        }
    }

private slots:
    void initTestCase() {
        ManagementPorts& ports = managementPorts();
        // Changes the ports shared by the whole process, once for the class; the lambda hands out
        // this object's own bus.
        ports.bus = [this]() -> SafeBackgroundService& { return _bus; };
        ports.online = [](QWidget*) { return true; };
    }
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("credit-day"))));
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        userModel account;
        account.id = 7;
        account.userName = QStringLiteral("09125550000");
        account.name = QStringLiteral("کافه نمونه");
        // The same device code that sale() writes, so the day's sales belong to this device while
        // the payments come from device-B.
        account.deviceCode = QStringLiteral("D1");
        constants::setUser(account);
        for (const Customer& c : {kMaryam, kTestOne, kReza, kNegar, kSara}) {
            StoreUser user;
            // The last digit of the phone serves as the id, 1 to 5, so a further customer needs a
            // phone with an ending not yet used.
            user.id = c.phone.right(1).toLongLong();
            user.name = c.name;
            user.phone = c.phone;
            QVERIFY(CustomerStore(DB::instance()).insertStoreUser(user));
        }
        usePrinter();
        _window.resize(1280, 800);
        _window.show();
    }
    void cleanup() {
        // Sheets close first, while the print service, the account and the database they were
        // opened with are still in place.
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&_window)) {
            sheet->closeWith();
        }
        PrintService::setInstance(nullptr);
        constants::clearUser();
        DB::instance().close();
    }

    void everyPageReadsTheDayAlike();
};

// Stores the six sales, prints one receipt, applies the later payments and reprints another, then
// reads each page against _hand. The order matters: the receipt of 102 shows the state at the
// sale, and every page after the payments must show what is left.
void CreditDayFiguresTest::everyPageReadsTheDayAlike() {
    SaleInvoiceStore sales(DB::instance());
    const QString s102 = lines({kTea.arg(2).arg(0), kCake.arg(1).arg(0)});
    QVERIFY(sales.insertStoreMainInvoice(
        sale(101, kMaryam, lines({kCake.arg(1).arg(10)}), 0, 0, true, 0, 2500)));
    QVERIFY(sales.insertStoreMainInvoice(sale(102, kTestOne, s102, 900, 0, true, 1000, 4500)));
    QVERIFY(sales.insertStoreMainInvoice(
        sale(103, kReza, lines({kTea.arg(3).arg(0)}), 0, 500, true, 0, 3000)));
    QVERIFY(sales.insertStoreMainInvoice(
        sale(104, kNegar, lines({kCake.arg(10).arg(4)}), 0, 1000, true, 5000, 25000)));
    QVERIFY(sales.insertStoreMainInvoice(
        sale(105, {QString(), QString()}, lines({kTea.arg(2).arg(5)}), 100, 300, false, 0, 2000)));
    QVERIFY(sales.insertStoreMainInvoice(
        sale(106, kSara, lines({kCake.arg(1).arg(0)}), 0, 0, true, 0, 2500)));

    // The receipt of sale 102 as the sheet after the sale prints it.
    PrintFactorData printed;
    printed.products = {QVariantMap{{"name", "چای"}, {"price", 1000}, {"count", 2}},
                        QVariantMap{{"name", "کیک"}, {"price", 2500}, {"count", 1}}};
    printed.userName = kTestOne.name;
    printed.userPhone = kTestOne.phone;
    printed.off = 900;
    printed.hasDept = true;
    printed.debt = 1000;
    // 4,500 less 900 less the 1,000 paid now leaves 2,600, the amount expected in two rows of the
    // receipt.
    printed.remindPrice = invoicedetail::payable(4500, 900, 0, true, 1000);
    printed.finalPrice = 4500;
    printed.invoiceId = 102;
    printed.seqId = 2;
    PrintFactorServices services;
    services.bus = &_bus;
    services.connection = &_connection;
    forget(QStringLiteral("invoice_102.pdf"));
    auto* sheet = new PrintFactor(DB::instance(), printed, services, &_window);
    // The spy is set up before the print starts, so the signal is counted even if it comes before
    // the call returns.
    QSignalSpy printedNow(sheet, &PrintFactor::quickPrintFinished);
    sheet->PCP();
    QTRY_COMPARE(printedNow.count(), 1);
    delete sheet;
    const QStringList atSale = printedRows(QStringLiteral("invoice_102.pdf"));
    // The rows come back without spaces and with the amount ahead of its label, so the expected
    // texts are written the same way.
    QVERIFY2(atSale.contains(QStringLiteral("1,000تومانپرداختنقدی")),
             qPrintable(atSale.join(" | ")));
    QVERIFY2(atSale.contains(QStringLiteral("2,600تومانپرداختنسیه/مانده")),
             qPrintable(atSale.join(" | ")));
    QVERIFY2(atSale.contains(QStringLiteral("2,600تومانمبلغقابلپرداخت")),
             qPrintable(atSale.join(" | ")));

    // Sale 104's sheet is opened before its later payment and reprinted after it.
    CustomModalBottomSheet* detailSheet =
        openStoreInvoiceDetail(DB::instance(), &_window,
                               InvoiceDetailInput::fromInvoice(*sales.getStoreMainInvoiceById(104)),
                               0.95, {}, InvoiceScreenServices{&_bus, &_connection});
    auto* detail = qobject_cast<StoreInvoiceDetail*>(detailSheet->view());
    QVERIFY(detail);
    // Loading has to end before the payments below, so that the sheet holds the sale with only
    // 5,000 paid and the reprint shows whether it takes up the later 3,000.
    QTRY_VERIFY(!detail->isLoading());

    // These two leave 1,000 open on sale 103; the last payment below closes sale 106, so only four
    // debtors remain.
    pay(201, kReza, 700);
    pay(202, kReza, 800);
    pay(203, kNegar, 3000);
    pay(204, kSara, 2500);

    forget(QStringLiteral("invoice_104.pdf"));
    QSignalSpy reprinted(detail, &StoreInvoiceDetail::printFinished);
    detail->_printInvoice();
    QTRY_COMPARE(reprinted.count(), 1);
    const QStringList reprint = printedRows(QStringLiteral("invoice_104.pdf"));
    // 5,000 at the sale and 3,000 later; the row after it is the remaining 15,000 of 23,000.
    QVERIFY2(reprint.contains(QStringLiteral("8,000تومانپرداختنقدی")),
             qPrintable(reprint.join(" | ")));
    QVERIFY2(reprint.contains(QStringLiteral("15,000تومانپرداختنسیه/مانده")),
             qPrintable(reprint.join(" | ")));

    // The debts page's own figure, the one every other reader must give.
    money::Total debtsPage;
    for (const Customer& c : {kMaryam, kTestOne, kReza, kNegar, kSara}) {
        for (const QVariantMap& row : CustomerStore(DB::instance()).getUserDebtInvoices(c.phone)) {
            // A row without a figure adds nothing, so a debt that cannot be worked out shows up as
            // a total below 20,850.
            debtsPage.add(debtrules::owedOfRow(row).value_or(0));
        }
    }
    QCOMPARE(debtsPage.value(), _hand.owedTotal);

    // The reminders page: every debtor with what is left, the total and the count.
    {
        RemindersDashboardScreen page(DB::instance());
        page.resize(1200, 800);
        page.show();
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.summary().debtorCount, _hand.debtors);
        QCOMPARE(page.summary().totalDebt, _hand.owedTotal);
        const QStringList shownTexts = labelTexts(&page);
        QVERIFY2(shownTexts.contains(QString::number(_hand.debtors) + QStringLiteral(" بدهکار")) &&
                     shownTexts.contains(QStringLiteral("(") + grouped(_hand.owedTotal) +
                                         QStringLiteral(" ت)")),
                 qPrintable(shownTexts.join(" | ")));
        QList<QPair<QString, qint64>> shown;
        for (const CustomerDebtReminderItem& item : page.debtors()) {
            shown.append({item.name, item.totalDebt});
        }
        QCOMPARE(shown, _hand.owedByDebtor);
        // The reminder SMS states that figure.
        const QString sms = RemindersService::generateDebtReminderSms(page.debtors().first());
        // The message writes the amount without grouping, unlike the pages. The first debtor is
        // the largest, sale 104's customer.
        QVERIFY2(sms.contains(QStringLiteral("مبلغ 15000 تومان می‌باشد")),
                 qPrintable(sms));
    }

    // The calendar's credit entries of today.
    {
        FullCalendarPage page(DB::instance());
        QTRY_VERIFY(!page.isLoading());
        QMap<qint64, qint64> entries;
        for (const Reminder& r : page.events().remindersByDay.value(QDate::currentDate())) {
            // Credit entries carry negative ids in a band of their own, from -kCreditSaleBase down
            // to just above -kLowStockBase; sale 104 is -(kCreditSaleBase + 104), and the
            // subtraction below gives 104 back.
            if (r.id && *r.id <= -calendarevents::kCreditSaleBase &&
                *r.id > -calendarevents::kLowStockBase) {
                const qint64 invoice = -*r.id - calendarevents::kCreditSaleBase;
                // Takes the first word after the amount's label. It has to be plain digits:
                // toLongLong() gives 0 for text with a grouping comma, and the comparison would
                // fail.
                const QString amount =
                    r.description.section(QStringLiteral("مبلغ: "), 1).section(u' ', 0, 0);
                entries.insert(invoice, amount.toLongLong());
            }
        }
        QCOMPARE(entries, _hand.calendarOwed);
    }

    // The financial report of today: its sales, what the discounts took, what came in, profit.
    {
        TaxReport page(DB::instance());
        // The same day at both ends makes a range of one day, which has to include that day's
        // sales.
        page.pickRange(QDate::currentDate(), QDate::currentDate());
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.summary().profit(), _hand.profit);
        QCOMPARE(page.summary().sale, _hand.listed);
        QCOMPARE(page.summary().discounts, _hand.discounts);
        QCOMPARE(page.summary().net, _hand.received);
        QCOMPARE(page.summary().purchase, _hand.bought);
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("summaryTable"));
        QVERIFY(table);
        QCOMPARE(table->item(0, TaxReport::kProfitColumn)->text(), grouped(_hand.profit));
        // The column before profit must be headed net sales, so profit is read beside the figure
        // after discounts and not the list total.
        QCOMPARE(table->horizontalHeaderItem(TaxReport::kProfitColumn - 1)->text(),
                 QStringLiteral("فروش خالص (ت)"));
    }

    // The profit-and-loss page: its statement and its category tab.
    ProfitLossDashboardScreen::setLiveIntervalMilliseconds(3'600'000);
    // With the live interval at 3,600,000 ms, an hour, no timed refresh falls within the test, so
    // the new sale at the end has to reach this page through the event.
    ProfitLossDashboardScreen profitLoss(DB::instance());
    profitLoss.resize(1200, 800);
    profitLoss.show();
    QTRY_VERIFY(!profitLoss.isLoading());
    // Uses of this reference end before sale 107 is stored; the last check calls statement()
    // again.
    const ProfitLossStatement& statement = profitLoss.statement();
    QCOMPARE(statement.grossSales, _hand.listed);
    QCOMPARE(statement.totalDiscounts, _hand.discounts);
    QCOMPARE(statement.netRevenue, _hand.received);
    QCOMPARE(statement.grossProfit, _hand.profit);
    QMap<QString, std::array<qint64, 3>> categories;
    for (const CategoryProfitItem& item : statement.categoryProfitability) {
        categories.insert(item.category, {item.revenue, item.costOfGoods, item.profit});
    }
    // Sale 102 is the one that mixes categories: its 900 splits by line value, 500 to the cake and
    // 400 to the teas. Cakes then bring 2,250 + 2,000 + 23,000 + 2,500 = 29,750 and teas 1,600 +
    // 2,500 + 1,500 = 5,600.
    QCOMPARE(categories, _hand.categories);
    // The category list is found by its position, the fourth tab; moving the tabs makes the cast
    // or the text check fail.
    const auto* categoryRows = qobject_cast<FigureRowList*>(profitLoss.tabs()->widget(3));
    QVERIFY(categoryRows);
    QStringList categoryTexts;
    for (int row = 0; row < categoryRows->model()->rowCount(); ++row) {
        // These rows are model data and not QLabel widgets, so labelTexts() would not find them
        // and the marks are removed here.
        categoryTexts << categoryRows->model()
                             ->index(row, 0)
                             .data(FigureRowList::DetailRole)
                             .toString()
                             .remove(QRegularExpression(QStringLiteral(
                                 R"([\x{200E}\x{200F}\x{202A}-\x{202E}\x{2066}-\x{2069}])")));
    }
    // QMap sorts by key, so first() is the cakes' category: 29,750 from 1 + 1 + 10 + 1 = 13
    // pieces.
    QVERIFY(categoryTexts.contains(QStringLiteral("فروش خالص: ") +
                                   grouped(_hand.categories.first()[0]) +
                                   QStringLiteral(" ت (13 عدد)")));

    // Analytics: margin and basket on what came in, as the statement takes them.
    AnalyticsDashboardScreen analytics(DB::instance());
    analytics.resize(1200, 800);
    analytics.show();
    QTRY_VERIFY(!analytics.isLoading());
    QCOMPARE(analytics.summary().grossProfit, _hand.profit);
    // Compared as text with one decimal, because 13,750 / 35,350 is 38.897… % and has no exact
    // value to match.
    QCOMPARE(QString::number(analytics.summary().profitMargin, 'f', 1), _hand.margin);
    QCOMPARE(QString::number(statement.grossMargin, 'f', 1), _hand.margin);
    QCOMPARE(analytics.summary().averageInvoice, _hand.basket);
    QVERIFY2(labelTexts(&analytics)
                 .contains(QStringLiteral("حاشیه سود: ") + _hand.margin +
                           QStringLiteral("٪ از فروش خالص")),
             qPrintable(labelTexts(&analytics).join(" | ")));

    // Both pages follow the day: a sale stored by this device shows without their refresh.
    QVERIFY(sales.insertStoreMainInvoice(
        sale(107, {QString(), QString()}, lines({kTea.arg(1).arg(0)}), 0, 0, false, 0, 1000)));
    // The sale was written straight to the store, so the test raises the event itself; both open
    // pages must then read the day again, giving 36,350 received and seven invoices.
    constants::newService().invoke(busevent::approvedAddMainProductSales, {});
    QTRY_COMPARE(profitLoss.statement().netRevenue, _hand.received + 1000);
    QTRY_COMPARE(analytics.summary().invoiceCount, qint64(7));
}

QTEST_MAIN(CreditDayFiguresTest)
#include "credit_day_figures_test.moc"
