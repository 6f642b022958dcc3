#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QtTest>

#include "db/db.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "services/searched_barcode_state.h"
#include "bus/safe_background_service.h"
#include "support/broadcast_fixture.h"

// What the invoice panel shows of the counter's state, and what its fields hand back to it.
class InvoicePanelTest : public QObject {
    Q_OBJECT
    SafeBackgroundService _bus;

    CounterServices services() {
        CounterServices s;
        s.bus = &_bus;
        s.refreshPendingCount = [] {};
        return s;
    }
    static QString text(QWidget* root, const char* name) {
        auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

private slots:
    void init() { QVERIFY(bfix::openFresh(QStringLiteral("invoice_panel"))); }
    void cleanup() { DB::instance().close(); }

    void weightText_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("shown");
        QTest::newRow("grams") << 0.75 << "750 گرم";
        QTest::newRow("kilos") << 1.5 << "1.5 کیلو";
        QTest::newRow("nothing yet") << 0.0 << "0 گرم";
    }
    void weightText() {
        QFETCH(double, quantity);
        QFETCH(QString, shown);
        QCOMPARE(InvoiceLineCard::weightText(quantity), shown);
    }

    // A search hit shows the stock beside the name, exactly as stored: no empty room for a
    // missing unit, and a stock below zero keeps its minus before the digits.
    void searchHitText_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with unit") << 3.0 << "عدد"
                                   << "کیک   [3 عدد]";
        QTest::newRow("no unit") << 3.0 << ""
                                 << "کیک   [3]";
        QTest::newRow("weighed stock") << 12.5 << "کیلو"
                                       << "کیک   [12.5 کیلو]";
        QTest::newRow("to the gram") << 2.375 << "کیلو"
                                     << "کیک   [2.375 کیلو]";
        QTest::newRow("below zero, weighed")
            << -0.5 << "کیلو" << QStringLiteral("کیک   [\u2066-0.5\u2069 کیلو]");
        QTest::newRow("below zero")
            << -1200.0 << "عدد" << QStringLiteral("کیک   [\u2066-1,200\u2069 عدد]");
    }
    void searchHitText() {
        QFETCH(double, count);
        QFETCH(QString, unit);
        QFETCH(QString, shown);
        StoreProducts cake;
        cake.name = QStringLiteral("کیک");
        cake.count = count;
        cake.unit = unit;
        QCOMPARE(InvoicePanel::searchHitText(cake), shown);
    }

    void showsTheInvoice() {
        SearchedBarcodeState state(services());
        InvoicePanel panel(DB::instance(), state);
        QObject::connect(&state, &SearchedBarcodeState::changed, &panel, &InvoicePanel::refresh);
        // Empty: the note, 0 lines, zeros and no words under the total.
        QVERIFY(!panel.findChild<QWidget*>("emptyCartNote")->isHidden());
        QCOMPARE(text(&panel, "cartCountBadge"), QStringLiteral("0 کالا"));
        QCOMPARE(text(&panel, "summaryPayable"), QStringLiteral("0 تومان"));
        QVERIFY(panel.findChild<QLabel*>("summaryTotalWords")->isHidden());

        StoreProducts cheese;
        cheese.id = 2;
        cheese.name = QStringLiteral("پنیر");
        cheese.unit = QStringLiteral("کیلو");
        cheese.count = 5;
        cheese.price = 120000;
        StoreProducts coffee = cheese;
        coffee.id = 1;
        coffee.name = QStringLiteral("قهوه");
        coffee.unit = QStringLiteral("عدد");
        coffee.price = 45000;
        QVERIFY(state.addProduct(coffee));
        QVERIFY(state.addProduct(cheese));
        QCOMPARE(panel.lineCards().size(), 2);
        // The count dialog states counted stock whole, as the stock bound's message does.
        panel.lineCards().at(0)->choose(QStringLiteral("edit_qty"));
        auto* note = panel.findChild<QLabel*>(QStringLiteral("dialogNote"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("واحد: عدد | موجودی کل: 5"));
        qobject_cast<QDialog*>(note->window())->reject();
        // The weight typed into the line's field; the discount through its dialog's text.
        InvoiceLineCard* weighed = panel.lineCards().at(1);
        weighed->quantityField()->setFocus();
        QTest::keyClicks(weighed->quantityField(), QStringLiteral(".75"));
        QCOMPARE(state.cartItems().at(1).pSaleCount, 0.75);
        QCOMPARE(weighed->weightLabel()->text().left(7), QStringLiteral("750 گرم"));
        state.applyDiscountText(0, QStringLiteral("10"));
        QVERIFY(!panel.lineCards().at(0)->discountBadge()->isHidden());
        QCOMPARE(panel.lineCards().at(0)->discountBadge()->text(), QStringLiteral("10% تخفیف"));
        QVERIFY(panel.lineCards().at(1)->discountBadge()->isHidden());
        QCOMPARE(text(panel.lineCards().at(0), "lineTotal"),
                 QStringLiteral("جمع کل: 40,500 تومان"));

        // Credit with a cash part: the fields keep ASCII digits only, the words follow.
        panel.creditSwitch()->click();
        QVERIFY(state.hasDept());
        // Typed as keys, a Persian digit among them: it is taken as its ASCII digit.
        for (const QString key : {"1", "۰", "0", "0", "0"}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
            QApplication::sendEvent(panel.cashPaidField(), &press);
        }
        QCOMPARE(panel.cashPaidField()->text(), QStringLiteral("10000"));
        QCOMPARE(text(&panel, "summaryPayable"), QStringLiteral("120,500 تومان"));
        QCOMPARE(text(&panel, "remainingWords"),
                 QStringLiteral("باقی مانده نسیه: صد و بیست هزار و پانصد"));
        QCOMPARE(text(&panel, "cartCountBadge"), QStringLiteral("2 کالا"));
        QVERIFY(panel.findChild<QWidget*>("emptyCartNote")->isHidden());

        // A line taken off: its card goes.
        state.removeLine(1);
        QCOMPARE(panel.lineCards().size(), 1);
        QCOMPARE(panel.lineCards().first()->productId(), qint64(2));
    }
};

QTEST_MAIN(InvoicePanelTest)
#include "invoice_panel_test.moc"
