#include <QtTest>

#include "screens/invoice/detail/edit_invoice_cart.h"

// The edit sheet's cart without its window: lines rebuilt from a stored sale, totals, the checks
// before a submit in their fixed order, and the "editMainOrder" message.
namespace {

QVariantMap product(double stock, const QString& unit = QString(), qint64 pastPrice = 0) {
    return {{"count", stock}, {"unit", unit}, {"pastPrice", pastPrice}, {"pastProductionPrice", 0}};
}

EditInvoiceCart::ProductDetails catalogue(const QHash<qint64, QVariantMap>& rows) {
    return [rows](qint64 id) -> std::optional<QVariantMap> {
        if (!rows.contains(id)) {
            return std::nullopt;
        }
        return rows.value(id);
    };
}

const QString kTea = QStringLiteral(
    R"([{"productId":1,"name":"چای","basePrice":15000,"productionPrice":9000,"count":10,"off":10}])");
const QString kRice =
    QStringLiteral(R"([{"id":2,"name":"برنج","price":80000,"production_price":60000,)"
                   R"("productionPrice":1,"count":"3","off":0}])");

}  // namespace

class EditInvoiceCartTest : public QObject {
    Q_OBJECT
private slots:
    // 10 × 15,000 at 10 % = 135,000; discount 5,000 → 130,000; 30,000 paid in cash on credit →
    // 100,000 left, and the message carries that cash part.
    void creditEditTotals() {
        EditInvoiceCart cart;
        cart.setCredit(true);
        cart.load(kTea, catalogue({{1, product(50)}}));
        cart.setInvoiceOff(QStringLiteral("5000"));
        QVERIFY(cart.setCashText(QStringLiteral("30000")));
        QCOMPARE(cart.sumPrice(), 135000.0);
        QCOMPARE(cart.payable(), 100000.0);
        QVERIFY(!cart.refusal(kTea));
        const QString message = cart.message(15, 2000);
        QVERIFY2(message.contains(QStringLiteral(R"("off":5000,"clubOff":2000,"debt":30000,)"
                                                 R"("hasDept":true,"type":"editMainOrder"})")),
                 qPrintable(message));
    }

    void messageKeyOrder() {
        EditInvoiceCart cart;
        cart.load(kRice, catalogue({{2, product(5, QStringLiteral("کیلو"))}}));
        // "production_price" is preferred; a text count "3" goes out as the real 3.0.
        QCOMPARE(cart.message(9, 0),
                 QStringLiteral(R"({"invoiceId":9,"allOrders":[{"count":3.0,"name":"برنج",)"
                                R"("productId":2,"basePrice":80000,"off":0,)"
                                R"("productionPrice":60000}],"off":0,"clubOff":0,"debt":0,)"
                                R"("hasDept":false,"type":"editMainOrder"})"));
    }

    // The checks in their order; each row is a cart and what the submit answers: the weight
    // line's hold (a refused entry, or the stock counted in place of more) before the checks.
    void refusals_data() {
        QTest::addColumn<QString>("weight");  // typed into the rice line; "" leaves it
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("refusal");
        const QString aboveZero = QStringLiteral("مقدار باید بیشتر از صفر باشد");
        const QString notANumber = QStringLiteral("فقط رقم وارد کنید");
        // Stored 3 kg with 2 kg in stock: up to 5 kg passes; more counts 5 and holds.
        const QString bound = cartmessage::stockBound(5);
        QTest::newRow("unchanged") << ""
                                   << "0"
                                   << "";
        QTest::newRow("5 kg passes") << "5"
                                     << "0"
                                     << "";
        QTest::newRow("5.5 kg held at the stock") << "5.5"
                                                  << "0" << bound;
        // Typed with Persian or Arabic-Indic digits the weight reads the same, never as 0 kg.
        QTest::newRow("5 kg in Persian digits passes") << "۵"
                                                       << "0"
                                                       << "";
        QTest::newRow("5.5 kg in Persian digits held") << "۵.۵"
                                                       << "0" << bound;
        QTest::newRow("5.5 kg in Arabic-Indic digits held") << "٥٫٥"
                                                            << "0" << bound;
        QTest::newRow("0 kg") << "0"
                              << "0" << aboveZero;
        QTest::newRow("negative weight") << "-1"
                                         << "0" << notANumber;
        QTest::newRow("minus sign only") << "-"
                                         << "0" << notANumber;
        QTest::newRow("dot only") << "."
                                  << "0" << QStringLiteral("عدد را کامل وارد کنید");
        QTest::newRow("zero before the discount") << "0"
                                                  << "999999999" << aboveZero;
        QTest::newRow("discount equal to sum") << ""
                                               << "240000"
                                               << "";
        QTest::newRow("discount one above") << ""
                                            << "240001" << EditInvoiceCart::offAboveSumText;
    }
    void refusals() {
        QFETCH(QString, weight);
        QFETCH(QString, discount);
        QFETCH(QString, refusal);
        EditInvoiceCart cart;
        cart.load(kRice, catalogue({{2, product(2, QStringLiteral("کیلو"))}}));
        if (!weight.isEmpty()) {
            cart.setWeightText(0, weight);
        }
        cart.setInvoiceOff(discount);
        const std::optional<QString>& held = cart.lines().first().quantityHold;
        QCOMPARE(held ? *held : cart.refusal(kRice).value_or(QString()), refusal);
    }

    // Above the stock the submit still refuses, as at any earlier pass: the stock counted is the
    // one stored when it acts.
    void shortageAgainstTheStockNow() {
        EditInvoiceCart cart;
        cart.load(kRice, catalogue({{2, product(2, QStringLiteral("کیلو"))}}));
        cart.setWeightText(0, QStringLiteral("5"));
        QVERIFY(!cart.refusal(kRice));
        // 1.5 kg sold meanwhile elsewhere: 0.5 kg left, 3.5 kg the most.
        QVERIFY(cart.takeStockNow([](qint64, bool* read) {
            *read = true;
            return std::optional<double>(0.5);
        }));
        QCOMPARE(cart.refusal(kRice).value_or(QString()), EditInvoiceCart::shortageText);
        QCOMPARE(cart.lines().first().pCount, -1.5);
        // A read that failed is said, not taken as stock.
        QVERIFY(!cart.takeStockNow([](qint64, bool* read) {
            *read = false;
            return std::optional<double>();
        }));
    }

    void unchangedLinePassesWithNoStock() {
        EditInvoiceCart cart;
        cart.load(kTea, catalogue({{1, product(0)}}));
        QVERIFY(!cart.refusal(kTea));
        cart.plus(0);  // nothing left to take
        QCOMPARE(cart.lines().first().pSaleCount, 10.0);
    }

    void plusStopsAtStock() {
        const QString stored = QStringLiteral(
            R"([{"id":3,"name":"کیک","price":1000,"productionPrice":500,"count":3,"off":0}])");
        EditInvoiceCart cart;
        cart.load(stored, catalogue({{3, product(2)}}));
        for (int i = 0; i < 5; ++i) {
            cart.plus(0);
        }
        QCOMPARE(cart.lines().first().pSaleCount, 5.0);
        QVERIFY(!cart.refusal(stored));
    }

    // Minus on a stored count: a line ends at 0, never below, and gives back only what it took.
    void minusNeverGoesBelowNothing_data() {
        QTest::addColumn<QString>("count");  // as stored
        QTest::addColumn<double>("after");
        QTest::addColumn<double>("left");
        QTest::newRow("a whole count") << "3" << 2.0 << 3.0;
        QTest::newRow("one left") << "1" << 0.0 << 3.0;
        QTest::newRow("half a piece") << "0.5" << 0.0 << 2.5;
        QTest::newRow("nothing") << "0" << 0.0 << 2.0;
    }
    void minusNeverGoesBelowNothing() {
        QFETCH(QString, count);
        QFETCH(double, after);
        QFETCH(double, left);
        const QString stored =
            QStringLiteral(R"([{"id":3,"name":"کیک","price":1000,"productionPrice":500,"count":)") +
            count + QStringLiteral(R"(,"off":0}])");
        EditInvoiceCart cart;
        cart.load(stored, catalogue({{3, product(2)}}));
        cart.minus(0);
        QCOMPARE(cart.lines().first().pSaleCount, after);
        QCOMPARE(cart.lines().first().pCount, left);
        QVERIFY(cart.sumPrice() >= 0);
    }

    void emptyCartAndCashChecks() {
        EditInvoiceCart cart;
        cart.setCredit(true);
        cart.load(kTea, catalogue({{1, product(50)}}));
        QVERIFY(!cart.setCashText(QStringLiteral("135001")));
        QCOMPARE(cart.cashText(), QStringLiteral("0"));
        QCOMPARE(cart.payable(), 135000.0);
        cart.removeProduct(1);
        QCOMPARE(cart.refusal(kTea), std::optional<QString>(EditInvoiceCart::emptyCartText));
    }

    void addedProductIsCheckedWhole() {
        EditInvoiceCart cart;
        cart.load(kTea, catalogue({{1, product(50)}}));
        StoreProducts cake;
        cake.id = 7;
        cake.name = QStringLiteral("کیک");
        cake.count = 0.5;
        cake.price = 2000;
        QVERIFY(cart.addProduct(cake));
        QVERIFY(!cart.addProduct(cake));
        QCOMPARE(cart.lines().size(), 2);
        QCOMPARE(cart.refusal(kTea), std::optional<QString>(EditInvoiceCart::shortageText));
    }

    void missingProductDisablesEditing() {
        EditInvoiceCart cart;
        cart.load(kTea + QString(), catalogue({}));
        QCOMPARE(cart.lines().size(), 1);
        QCOMPARE(cart.lines().first().count, 0.0);
        QVERIFY(!cart.canEdit());
    }

    void badStoredLinesStopTheLoad() {
        EditInvoiceCart cart;
        cart.load(QStringLiteral(R"([{"id":1,"name":"a","price":1,"productionPrice":1,"count":1,)"
                                 R"("off":0},{"id":2,"price":1,"count":1}])"),
                  catalogue({{1, product(5)}, {2, product(5)}}));
        QCOMPARE(cart.lines().size(), 1);
        cart.load(QStringLiteral("not json"), catalogue({}));
        QCOMPARE(cart.lines().size(), 0);
    }
};

QTEST_MAIN(EditInvoiceCartTest)
#include "edit_invoice_cart_test.moc"
