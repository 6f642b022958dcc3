#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "constants.h"
#include "db/db.h"
#include "models/debt_rules.h"
#include "models/profit_report.h"
#include "models/order_lines.h"
#include "models/sale_report_figures.h"
#include "models/sale_report_pass.h"
#include "models/waiting_invoice.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "screens/analytics/analytics_dashboard_screen.h"
#include "screens/dept/customer_ledger.h"
#include "screens/invoice/detail/edit_invoice_cart.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/home/sales_trend_card.h"
#include "screens/invoice/printing/print_factor.h"
#include "util/money.h"
#include "util/money_text.h"
#include "services/searched_barcode_state.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "server/broadcast_answers.h"
#include "server/table_checkout_answers.h"
#include "services/analytics_service.h"
#include "services/customer_lottery.h"
#include "services/profit_loss_service.h"
#include "services/table_cart.h"
#include "support/broadcast_fixture.h"
#include "support/product_builder.h"
#include "support/recording_messages.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "db/table_order_store.h"

// One sale, many readers: what the counter or the table checkout asks, what the print sheet says
// is to pay, what the stored row holds, what the debts screen and the customer ledger say is owed,
// and what the sales report, the profit-and-loss page, analytics and the home figures count for it
// must agree, each by its own definition.

namespace {

const QString kWeight = QStringLiteral("کیلو");
const QString kPiece = QStringLiteral("عدد");
const QString kClubPhone = QStringLiteral("09121111111");
const QString kCreditPhone = QStringLiteral("09122222222");

// A line of a sale: product id, quantity typed, line discount typed (percent).
struct SaleLine {
    qint64 product = 0;
    QString quantity;
    QString percent;
};

StoreProducts product(qint64 id, const QString& name, const QString& unit, qint64 price,
                      qint64 cost) {
    return ProductBuilder(id).name(name).count(100).unit(unit).price(price).cost(cost).code(
        QStringLiteral("626%1").arg(id));
}

}  // namespace

Q_DECLARE_METATYPE(QList<SaleLine>)

class SaleFiguresAgreeTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3))};
    std::unique_ptr<SafeBackgroundService> _bus;
    std::unique_ptr<ConnectingState> _connection;
    int _payIds = 0;

    // The link is down: the counter keeps the sale on this device, as it stands.
    CounterServices offline() {
        _connection = std::make_unique<ConnectingState>();
        CounterServices s;
        s.bus = _bus.get();
        s.connection = _connection.get();
        s.refreshPendingCount = [] {};
        s.generateUniqueId = [this] { return QStringLiteral("PAY-%1").arg(++_payIds); };
        s.clock = &_clock;
        s.responseTimeoutMs = 3'600'000;
        return s;
    }

    // The home page's sales of today, refreshed as the page refreshes them.
    qint64 homeSalesToday() {
        StatisticsProvider home;
        home.setNow([this] { return _clock.now(); });
        QSignalSpy refreshed(&home, &StatisticsProvider::refreshed);
        home.refresh();
        [&] { QTRY_COMPARE(refreshed.size(), 1); }();
        return home.lastRefreshOk() ? home.todaySales() : -1;
    }
    // The sales report's sales over today alone.
    qint64 reportSalesToday() {
        salereport::Query today;
        today.startDate = _clock.now().date().toString(QStringLiteral("yyyy/M/d"));
        today.endDate = today.startDate;
        const auto report = SaleInvoiceStore(DB::instance()).readSaleReport(today, _clock.now());
        return report.ok ? report.value.totals.totalSales : -1;
    }

    // The home figures card, as its rings and bars draw it: today and the current month, each
    // the figure and its point with the amount written under the period's name.
    void homeCardsShow(qint64 net) {
        StatisticsProvider home;
        home.setNow([this] { return _clock.now(); });
        QSignalSpy refreshed(&home, &StatisticsProvider::refreshed);
        home.refresh();
        QTRY_COMPARE(refreshed.size(), 1);
        QVERIFY(home.lastRefreshOk());
        QCOMPARE(home.todayInvoiceCount(), qint64(1));
        QCOMPARE(home.figures().currentMonthSales, net);
        QCOMPARE(home.dailyData().size(), 2);
        QCOMPARE(home.monthlyData().size(), 2);
        for (const SalesData& shown : {home.dailyData().at(1), home.monthlyData().at(1)}) {
            QCOMPARE(shown.amount, net);
            QVERIFY2(shown.label.endsWith(QStringLiteral("\n ") + moneytext::groupDigits(net)),
                     qPrintable(shown.label));
        }
    }

    // The analytics page's sales by hour count the sale in its hour at list price, as its
    // revenue does; its best sellers add each line after the line's discount.
    void analyticsHourAndBestSellers(qint64 listed, qint64 linesTotal) {
        const QList<HourlySalesInsight> hours = AnalyticsService::hourlyOn(
            DB::instance().database(), AnalyticsPeriod::today, _clock.now());
        QCOMPARE(hours.size(), 24);
        const int hour = _clock.now().time().hour();
        QCOMPARE(hours.at(hour).count, qint64(1));
        QCOMPARE(hours.at(hour).sales, double(listed));
        QCOMPARE(AnalyticsDashboardScreen::peakHour(hours), hour);
        money::Total bestSellers;
        for (const TopProductInsight& p : AnalyticsService::topSellingOn(
                 DB::instance().database(), AnalyticsPeriod::today, 0, _clock.now())) {
            bestSellers.add(p.revenue);
        }
        QCOMPARE(bestSellers.value(), linesTotal);
    }

private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("sale_figures")));
        DB::instance().setClock(&_clock);
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(bfix::seedAccount());
        userModel account = AccountStore(DB::instance()).getUser().value(0);
        account.deviceCode = QStringLiteral("D1");
        constants::setUser(account);
        constants::setDeviceId(QStringLiteral("device-A"));
        for (const StoreProducts& p :
             {product(1, "شکر", kWeight, 2000, 1500), product(2, "قهوه", kPiece, 1500, 900),
              product(3, "چای", kPiece, 12500, 8000), product(4, "پنیر", kWeight, 48000, 30000),
              product(5, "پسته", kWeight, 33333, 20000)}) {
            QVERIFY(ProductStore(DB::instance()).insertProduct(p));
        }
        StoreUser member;
        member.id = 1;
        member.name = QStringLiteral("عضو باشگاه");
        member.phone = kClubPhone;
        member.lottery = 1000;
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(member));
        _bus = std::make_unique<SafeBackgroundService>();
        _bus->setHandler([](const QString&, const QVariantMap&) {});
        _payIds = 0;
    }
    void cleanup() {
        constants::clearUser();
        DB::instance().setClock(nullptr);
        DB::instance().close();
        _bus.reset();
    }

    void everyReaderAgrees_data() {
        QTest::addColumn<QList<SaleLine>>("lines");
        QTest::addColumn<QString>("off");
        QTest::addColumn<bool>("club");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("cash");
        // The counter's payable, which the print sheet repeats.
        QTest::addColumn<qint64>("payable");
        // The lines after their discounts (the print sheet's total).
        QTest::addColumn<qint64>("linesTotal");
        // What a credit sale still owes on the debts screen and in the detail; 0 on a cash sale
        // in the debts sense is not asked (-1).
        QTest::addColumn<qint64>("owed");
        // What came in or is owed: lines after every discount (sales report, profit and loss).
        QTest::addColumn<qint64>("net");
        // The lines at list price (analytics' revenue, profit and loss' gross sales).
        QTest::addColumn<qint64>("listed");
        // Line, invoice and club discounts.
        QTest::addColumn<qint64>("discounts");
        // The sold quantity as every screen, print and SMS writes it.
        QTest::addColumn<QString>("count");

        QTest::newRow("2 kg of sugar at 5 %")
            << QList<SaleLine>{{1, "2", "5"}} << "" << false << false << "" << qint64(3800)
            << qint64(3800) << qint64(-1) << qint64(3800) << qint64(4000) << qint64(200) << "2";
        QTest::newRow("line and invoice discounts")
            << QList<SaleLine>{{2, "3", "10"}, {3, "1", ""}} << "500" << false << false << ""
            << qint64(16050) << qint64(16550) << qint64(-1) << qint64(16050) << qint64(17000)
            << qint64(450 + 500) << "4";
        QTest::newRow("club discount")
            << QList<SaleLine>{{3, "1", ""}} << "" << true << false << "" << qint64(11500)
            << qint64(12500) << qint64(-1) << qint64(11500) << qint64(12500) << qint64(1000) << "1";
        // 25,000 less 1,000 off, 4,000 paid now: 20,000 stays owed.
        QTest::newRow("credit sale with a cash part")
            << QList<SaleLine>{{3, "2", ""}} << "1000" << false << true << "4000" << qint64(20000)
            << qint64(25000) << qint64(20000) << qint64(24000) << qint64(25000) << qint64(1000)
            << "2";
        // 0.25 kg at 48,000 less 10 % is 10,800; 1.5 kg at 33,333 is 49,999.5, made 50,000.
        QTest::newRow("weighed lines")
            << QList<SaleLine>{{4, "0.25", "10"}, {5, "1.5", ""}} << "" << false << false << ""
            << qint64(60800) << qint64(60800) << qint64(-1) << qint64(60800) << qint64(62000)
            << qint64(1200) << "1.75";
        // 0.375 kg at 48,000 is 18,000 exactly; the gram is kept everywhere, never "0.38".
        QTest::newRow("a weighed line to the gram")
            << QList<SaleLine>{{4, "0.375", ""}} << "" << false << false << "" << qint64(18000)
            << qint64(18000) << qint64(-1) << qint64(18000) << qint64(18000) << qint64(0)
            << "0.375";
        // Every kind of discount on one sale with a weighed line: 0.375 kg at 48,000 less 10 %
        // (16,200), 2 coffees less 5 % (2,850); 500 off the invoice, the club's 1,000 off.
        QTest::newRow("line, invoice and club discounts with 0.375 kg")
            << QList<SaleLine>{{4, "0.375", "10"}, {2, "2", "5"}} << "500" << true << false << ""
            << qint64(17550) << qint64(19050) << qint64(-1) << qint64(17550) << qint64(21000)
            << qint64(1800 + 150 + 500 + 1000) << "2.375";
    }
    void everyReaderAgrees() {
        QFETCH(QList<SaleLine>, lines);
        QFETCH(QString, off);
        QFETCH(bool, club);
        QFETCH(bool, credit);
        QFETCH(QString, cash);
        QFETCH(qint64, payable);
        QFETCH(qint64, linesTotal);
        QFETCH(qint64, owed);
        QFETCH(qint64, net);
        QFETCH(qint64, listed);
        QFETCH(qint64, discounts);
        QFETCH(QString, count);

        // The counter.
        SearchedBarcodeState counter(offline());
        counter.getData();
        QSignalSpy prints(&counter, &SearchedBarcodeState::printRequested);
        for (int row = 0; row < lines.size(); ++row) {
            QVERIFY(counter.addProduct(
                *ProductStore(DB::instance()).getProductById(lines.at(row).product)));
            counter.quantityTextEdited(row, lines.at(row).quantity);
            if (!lines.at(row).percent.isEmpty()) {
                counter.applyDiscountText(row, lines.at(row).percent);
            }
        }
        if (club) {
            StoreUser member;
            member.id = 1;
            member.name = QStringLiteral("عضو باشگاه");
            member.phone = kClubPhone;
            QCOMPARE(counter.chooseCustomer(member), qint64(1000));
            counter.applyClubAnswer(true);
        }
        if (credit) {
            counter.setCustomerPhoneText(kCreditPhone);
            counter.setHasDept(true);
            counter.setCashPaidText(cash);
        }
        counter.setOffText(off);
        QCOMPARE(counter.totalPrice(), linesTotal);
        QCOMPARE(counter.payable(), payable);
        // The invoice SMS: the count and the amount to pay as the money module writes them.
        const QStringList sms = counter.invoiceSmsValues(QString());
        QCOMPARE(sms.value(1), count);
        QCOMPARE(sms.value(3), moneytext::groupDigits(payable));
        QCOMPARE(sms.value(6), moneytext::groupDigits(payable));

        // The table checkout, given the same lines and amounts, asks the same.
        TableCart checkout(CartRules::Checkout);
        for (const StoreProducts& line : counter.cartItems()) {
            checkout.lines().append(line);
        }
        checkout.calculateInvoice();
        checkout.setOffText(off);
        checkout.setClubOff(counter.clubOff());
        checkout.setHasDept(credit);
        if (credit) {
            QVERIFY(checkout.setCashText(cash));
        }
        QCOMPARE(checkout.sumPrice(), linesTotal);
        QCOMPARE(checkout.payable(), payable);

        // The print sheet.
        counter.approveFactor();
        QCOMPARE(prints.size(), 1);
        const auto printed = prints.at(0).at(0).value<PrintFactorArgs>();
        QCOMPARE(printed.remindPrice, payable);
        QCOMPARE(printed.finalPrice, linesTotal);

        // The stored row.
        const QList<StoreMainInvoice> rows =
            SaleInvoiceStore(DB::instance()).getStoreMainInvoices();
        QCOMPARE(rows.size(), 1);
        const StoreMainInvoice& row = rows.first();
        // Its totals as every device stores the sale: the lines at list price, exactly, and what
        // is left of them on a credit sale.
        double listedExactly = 0;
        for (const SaleLine& l : lines)
            listedExactly += double(ProductStore(DB::instance()).getProductById(l.product)->price) *
                             l.quantity.toDouble();
        QCOMPARE(row.finalPrice, listedExactly);
        QCOMPARE(row.remindPrice, credit ? listedExactly - cash.toDouble() : 0.0);

        // The detail sheet and the debts screen.
        const DetailLines detail = invoicedetail::readLines(row.allOrders);
        QCOMPARE(detail.total, linesTotal);
        QCOMPARE(invoicedetail::payable(detail.total, row.off, row.clubOff, row.hasDebt, row.debt),
                 payable);
        if (owed >= 0) {
            QCOMPARE(debtrules::owedOfRow(row.toMap()).value_or(-1), owed);
        }

        // The edit sheet, loaded from the stored lines, sums them as the counter did; without a
        // club discount (which the sheet sends apart) it asks the same to pay.
        EditInvoiceCart edit;
        edit.load(row.allOrders,
                  [](qint64 id) { return ProductStore(DB::instance()).getProductDetails(id); });
        QCOMPARE(edit.sumPrice(), linesTotal);
        edit.setInvoiceOff(off);
        if (credit) {
            edit.setCredit(true);
            QVERIFY(edit.setCashText(cash));
        }
        if (!club) {
            QCOMPARE(edit.payable(), payable);
        }

        // The purchase, sale and profit report: each line at list price, made whole toward
        // zero as that report defines it, then added.
        money::Total listedWhole;
        for (const SaleLine& line : lines) {
            listedWhole.add(
                money::lineGross(ProductStore(DB::instance()).getProductById(line.product)->price,
                                 line.quantity.toDouble(), money::Rounding::TowardZero));
        }
        QCOMPARE(profitreport::summarize({row}).sale, listedWhole.value());

        // The sales report.
        const salereport::InvoiceFigures figures =
            salereport::invoiceFigures(row.allOrders, row.finalPrice, row.off, row.clubOff);
        QCOMPARE(figures.netPrice, net);
        QCOMPARE(figures.totalDiscounts, discounts);

        // Profit and loss, and analytics.
        const ProfitLossStatement statement = ProfitLossService::statementOn(
            DB::instance().database(), AnalyticsPeriod::allTime, {}, {}, _clock.now());
        QCOMPARE(statement.netRevenue, double(net));
        QCOMPARE(statement.grossSales, double(listed));
        QCOMPARE(statement.totalDiscounts, double(discounts));
        const StoreAnalyticsSummary summary = AnalyticsService::summaryOn(
            DB::instance().database(), AnalyticsPeriod::allTime, _clock.now());
        QCOMPARE(summary.totalRevenue, double(listed));
        QCOMPARE(summary.totalDiscounts, double(discounts));
        QCOMPARE(summary.totalRevenue - summary.totalDiscounts, double(net));
        analyticsHourAndBestSellers(listed, linesTotal);
        if (QTest::currentTestFailed()) {
            return;
        }

        // The home page's sales of today are the sales report's, after every discount.
        QCOMPARE(reportSalesToday(), net);
        QCOMPARE(homeSalesToday(), net);
        homeCardsShow(net);
        if (QTest::currentTestFailed()) {
            return;
        }
        // The home trend card counts the day as the "today" figure does.
        SalesTrendCard trend(DB::instance(), [this] { return _clock.now().date(); });
        QSignalSpy trendRead(&trend, &SalesTrendCard::fetched);
        QTRY_COMPARE(trendRead.size(), 1);
        QCOMPARE(trend.trend().totalSales, double(net));

        // The customer's profile: what the customer paid.
        if (!row.phone.isEmpty()) {
            QCOMPARE(CustomerStore(DB::instance()).getPhoneInvoiceTotals(row.phone)->sum, net);
            // The club draw counts the same paid amount for the customer.
            const auto drawn = customerclub::readLotteryInvoices(DB::instance().database());
            QVERIFY(drawn.ok);
            QCOMPARE(drawn.value.size(), 1);
            QCOMPARE(drawn.value.first().amount, net);
        }

        // The print sheet prints the stored lines: each line's amount and quantity as stored.
        PrintFactorData sheetData;
        sheetData.invoiceId = printed.invoiceId;
        sheetData.allOrders = printed.allOrders;
        PrintFactor sheet(DB::instance(), sheetData,
                          PrintFactorServices{_bus.get(), _connection.get(), &_clock});
        money::Total printedTotal;
        qint64 printedMillionths = 0;
        for (const InvoiceLine& line : sheet._getProductsForPrinting()) {
            const InvoiceRow printedRow = InvoicePdfHelper::readLine(line);
            printedTotal.add(QString(printedRow.total).remove(u',').toLongLong());
            printedMillionths += money::quantityMillionths(printedRow.quantity.toDouble());
        }
        QCOMPARE(printedTotal.value(), linesTotal);
        QCOMPARE(moneytext::quantity(double(printedMillionths) / 1e6), count);
        QCOMPARE(invoicedetail::countText(detail.totalCount), count);

        counter.printSheetClosed();
    }

    // A table order sold through the checkout, answered as the server answers it: two pieces
    // at 12,500 less 10 % (22,500) and 0.25 kg at 48,000 (12,000); 500 off, the club's 1,000
    // off, on credit with 4,000 paid now.
    void tableOrderSaleAgrees() {
        StoreProducts soda = product(6, "نوشابه", kPiece, 12500, 7000);
        soda.off = 10;
        QVERIFY(ProductStore(DB::instance()).insertProduct(soda));
        const qint64 listed = 25000 + 12000;
        const qint64 linesTotal = 22500 + 12000;
        const qint64 payable = linesTotal - 500 - 1000 - 4000;
        const qint64 net = linesTotal - 500 - 1000;
        const qint64 discounts = 2500 + 500 + 1000;

        QList<QVariantMap> sent;
        _bus->setHandler([&sent](const QString& name, const QVariantMap& data) {
            if (name == busevent::sendMessage) {
                sent.append(data);
            }
        });
        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        InvoiceState invoices{*_bus};
        NotifierStoreProducts products{*_bus};
        std::optional<PrintFactorData> printed;
        RecordingMessages messages;
        messages.onShown = [](const ShownMessage& shown) { qWarning() << shown.text; };
        TableOrderServices services;
        services.bus = _bus.get();
        services.connection = &connection;
        services.invoices = &invoices;
        services.products = &products;
        services.openPrintSheet = [&printed](QWidget*, const PrintFactorData& data,
                                             std::function<void()> closed) {
            printed = data;
            closed();
        };
        services.openSheet = [](QWidget*, QWidget*, double, std::function<void(const QVariant&)>) {
        };
        services.post = [](const QString&, const FormFields&, QObject*, HttpClient::Completion) {};

        // The credit customer holds the club credit the checkout applies.
        StoreUser debtor;
        debtor.id = 2;
        debtor.name = QStringLiteral("مشتری نسیه");
        debtor.phone = kCreditPhone;
        debtor.lottery = 1000;
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(debtor));

        // The order as this device stored it when it was placed: its sale is applied to it.
        WaitingInvoice order;
        order.id = 12;
        order.sender = QStringLiteral("w");
        order.number = QStringLiteral("n");
        order.tableNumber = QStringLiteral("5");
        order.allOrders = orderlines::newOrderLinesText({{6, 2.0, 0}, {4, 0.25, 0}});
        order.approved = true;
        QVERIFY(TableOrderStore(DB::instance()).insertInvoice(order));

        QWidget window;
        auto* checkout =
            new WaitingInvoicePayment(DB::instance(), orderlines::parseAllOrders(order.allOrders),
                                      "0", "", true, 12, services, &window);
        checkout->_loadInitialOrders();
        checkout->customerField()->setText(kCreditPhone);
        checkout->offField()->setText(QStringLiteral("500"));
        checkout->lotteryAnswered(QVariantMap{{"approvedDiscount", true}}, 1000);
        checkout->creditSwitch()->setChecked(true);
        QTest::keyClicks(checkout->cashField(), QStringLiteral("4000"));
        QCOMPARE(checkout->cart().sumPrice(), linesTotal);
        QCOMPARE(checkout->cart().payable(), payable);
        checkout->finalSubmit();
        QCOMPARE(sent.size(), 1);

        // The server's answer, and the customer transaction it books, applied as broadcasts.
        QVariantMap memory;
        // The double holds the order open, as it does one placed through it.
        testserver::followTableOrders(memory, {{"type", "addOrder"}, {"invoiceId", order.id}});
        testserver::AnswerContext context{7, memory};
        const QVariantMap received =
            bfix::json(sent.first().value(QStringLiteral("message")).toString());
        const QList<testserver::Outgoing> answers = testserver::answerFor(received, context);
        QVERIFY(!answers.isEmpty());
        for (const testserver::Outgoing& answer : answers) {
            const bfix::Applied applied = bfix::apply(answer.broadcast);
            QVERIFY2(applied.ok, qPrintable(applied.error));
            for (int i = 0; i < applied.events.size(); ++i) {
                _bus->emitLocal(applied.events.at(i), applied.payloads.at(i));
            }
        }

        // The print sheet.
        QTRY_VERIFY(printed.has_value());
        QCOMPARE(printed->remindPrice, payable);
        QCOMPARE(printed->finalPrice, linesTotal);

        // The stored row: the lines at list price, less the part paid on credit.
        const QList<StoreMainInvoice> rows =
            SaleInvoiceStore(DB::instance()).getStoreMainInvoices();
        QCOMPARE(rows.size(), 1);
        const StoreMainInvoice& row = rows.first();
        QCOMPARE(row.finalPrice, double(listed));
        QCOMPARE(row.remindPrice, double(listed - 4000));
        QCOMPARE(row.off, qint64(500));
        QCOMPARE(row.clubOff, qint64(1000));

        // The detail, the debts screen and the customer ledger.
        const DetailLines detail = invoicedetail::readLines(row.allOrders);
        QCOMPARE(detail.total, linesTotal);
        QCOMPARE(invoicedetail::payable(detail.total, row.off, row.clubOff, row.hasDebt, row.debt),
                 payable);
        QCOMPARE(debtrules::owedOfRow(row.toMap()).value_or(-1), payable);
        const QList<QVariantMap> ledger = debtrules::buildLedger(
            CustomerStore(DB::instance()).getTransactionsByPhone(kCreditPhone));
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.first().value(QStringLiteral("runningBalance")).toLongLong(), payable);
        LedgerModel ledgerShown;
        ledgerShown.setRows(ledger);
        const QModelIndex first = ledgerShown.index(0);
        QCOMPARE(first.data(LedgerModel::AmountRole).toString(), moneytext::toman(double(payable)));
        QCOMPARE(first.data(LedgerModel::BalanceRole).toString(),
                 QStringLiteral("مانده: ") + moneytext::toman(double(payable)));

        // The sales report, profit and loss, analytics and the home page.
        const salereport::InvoiceFigures figures =
            salereport::invoiceFigures(row.allOrders, row.finalPrice, row.off, row.clubOff);
        QCOMPARE(figures.netPrice, net);
        QCOMPARE(figures.totalDiscounts, discounts);
        const ProfitLossStatement statement = ProfitLossService::statementOn(
            DB::instance().database(), AnalyticsPeriod::allTime, {}, {}, _clock.now());
        QCOMPARE(statement.netRevenue, double(net));
        QCOMPARE(statement.grossSales, double(listed));
        QCOMPARE(statement.totalDiscounts, double(discounts));
        const StoreAnalyticsSummary summary = AnalyticsService::summaryOn(
            DB::instance().database(), AnalyticsPeriod::allTime, _clock.now());
        QCOMPARE(summary.totalRevenue, double(listed));
        QCOMPARE(summary.totalDiscounts, double(discounts));
        analyticsHourAndBestSellers(listed, linesTotal);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(reportSalesToday(), net);
        QCOMPARE(homeSalesToday(), net);
        homeCardsShow(net);
    }
};

QTEST_MAIN(SaleFiguresAgreeTest)
#include "sale_figures_agree_test.moc"
