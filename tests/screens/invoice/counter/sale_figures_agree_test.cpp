#include <QSignalSpy>
#include <QtTest>

#include "bus/safe_background_service.h"
#include "constants.h"
#include "db/db.h"
#include "models/debt_rules.h"
#include "models/sale_report_figures.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/counter/searched_barcode_state.h"
#include "services/analytics_service.h"
#include "services/profit_loss_service.h"
#include "services/table_cart.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"

// One sale, many readers: what the counter asks, what the print sheet says is to pay, what the
// stored row holds, what the debts screen says is owed, and what the sales report, the
// profit-and-loss page and analytics count for it must agree, each by its own definition.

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
    StoreProducts p;
    p.id = id;
    p.name = name;
    p.count = 100;
    p.unit = unit;
    p.price = price;
    p.productionPrice = cost;
    p.kID = QStringLiteral("626%1").arg(id);
    return p;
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

private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("sale_figures")));
        DB::instance().setClock(&_clock);
        QVERIFY(DB::instance().insertDefaultSettings());
        QVERIFY(bfix::seedAccount());
        userModel account = DB::instance().getUser().value(0);
        account.deviceCode = QStringLiteral("D1");
        constants::setUser(account);
        constants::setDeviceId(QStringLiteral("device-A"));
        for (const StoreProducts& p :
             {product(1, "شکر", kWeight, 2000, 1500), product(2, "قهوه", kPiece, 1500, 900),
              product(3, "چای", kPiece, 12500, 8000), product(4, "پنیر", kWeight, 48000, 30000),
              product(5, "پسته", kWeight, 33333, 20000)}) {
            QVERIFY(DB::instance().insertProduct(p));
        }
        StoreUser member;
        member.id = 1;
        member.name = QStringLiteral("عضو باشگاه");
        member.phone = kClubPhone;
        member.lottery = 1000;
        QVERIFY(DB::instance().insertStoreUser(member));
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
        // The counter's payable, which the print sheet and the stored row's remainder repeat.
        QTest::addColumn<qint64>("payable");
        // The stored row's total: the lines after their discounts.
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

        QTest::newRow("2 kg of sugar at 5 %")
            << QList<SaleLine>{{1, "2", "5"}} << "" << false << false << "" << qint64(3800)
            << qint64(3800) << qint64(-1) << qint64(3800) << qint64(4000) << qint64(200);
        QTest::newRow("line and invoice discounts")
            << QList<SaleLine>{{2, "3", "10"}, {3, "1", ""}} << "500" << false << false << ""
            << qint64(16050) << qint64(16550) << qint64(-1) << qint64(16050) << qint64(17000)
            << qint64(450 + 500);
        QTest::newRow("club discount")
            << QList<SaleLine>{{3, "1", ""}} << "" << true << false << "" << qint64(11500)
            << qint64(12500) << qint64(-1) << qint64(11500) << qint64(12500) << qint64(1000);
        // 25,000 less 1,000 off, 4,000 paid now: 20,000 stays owed.
        QTest::newRow("credit sale with a cash part")
            << QList<SaleLine>{{3, "2", ""}} << "1000" << false << true << "4000" << qint64(20000)
            << qint64(25000) << qint64(20000) << qint64(24000) << qint64(25000) << qint64(1000);
        // 0.25 kg at 48,000 less 10 % is 10,800; 1.5 kg at 33,333 is 49,999.5, made 50,000.
        QTest::newRow("weighed lines")
            << QList<SaleLine>{{4, "0.25", "10"}, {5, "1.5", ""}} << "" << false << false << ""
            << qint64(60800) << qint64(60800) << qint64(-1) << qint64(60800) << qint64(62000)
            << qint64(1200);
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

        // The counter.
        SearchedBarcodeState counter(offline());
        counter.getData();
        QSignalSpy prints(&counter, &SearchedBarcodeState::printRequested);
        for (int row = 0; row < lines.size(); ++row) {
            QVERIFY(counter.addProduct(*DB::instance().getProductById(lines.at(row).product)));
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
        QCOMPARE(counter.totalPrice(), double(linesTotal));
        QCOMPARE(counter.payable(), double(payable));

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
        QCOMPARE(checkout.sumPrice(), double(linesTotal));
        QCOMPARE(checkout.payable(), double(payable));

        // The print sheet.
        counter.approveFactor();
        QCOMPARE(prints.size(), 1);
        const auto printed = prints.at(0).at(0).value<PrintFactorArgs>();
        QCOMPARE(printed.remindPrice, double(payable));
        QCOMPARE(printed.finalPrice, double(linesTotal));

        // The stored row.
        const QList<StoreMainInvoice> rows = DB::instance().getStoreMainInvoices();
        QCOMPARE(rows.size(), 1);
        const StoreMainInvoice& row = rows.first();
        QCOMPARE(row.finalPrice, double(linesTotal));
        QCOMPARE(row.remindPrice, double(payable));

        // The detail sheet and the debts screen.
        const DetailLines detail = invoicedetail::readLines(row.allOrders);
        QCOMPARE(detail.total, linesTotal);
        QCOMPARE(invoicedetail::payable(detail.total, row.off, row.clubOff, row.hasDebt, row.debt),
                 payable);
        if (owed >= 0) {
            QCOMPARE(debtrules::owedOfRow(row.toMap()).value_or(-1), owed);
        }

        // The sales report.
        const salereport::InvoiceFigures figures =
            salereport::invoiceFigures(row.allOrders, row.finalPrice, row.off, row.clubOff);
        QCOMPARE(figures.netPrice, double(net));
        QCOMPARE(figures.totalDiscounts, double(discounts));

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

        counter.printSheetClosed();
    }
};

QTEST_MAIN(SaleFiguresAgreeTest)
#include "sale_figures_agree_test.moc"
