#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include "components/number_entry.h"
#include "constants.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/table_order_store.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "support/broadcast_fixture.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/two_devices.h"
#include "support/typing.h"

// A table order's weight of twenty nines, typed into the line of a weighed product on this
// device: refused where it is typed, with the field's message, and nothing leaves for the store's
// second device (the real program) or the server double; the 12 kg in stock stay 12 kg on all
// three. A sound weight afterwards goes through, so the refusals are not a dead path.
namespace {

constexpr qint64 kSugar = 1;
const QString kKilo = QStringLiteral("کیلو");

bool seedStore() {
    return DB::instance().exec(
               QStringLiteral("UPDATE Users SET deviceCode = 'D1', status = 'کافه'")) &&
           bfix::seedProduct(kSugar, 12, 80000, 60000, QStringLiteral("قند")) &&
           DB::instance().exec(QStringLiteral("UPDATE StoreProducts SET unit = ? WHERE id = ?"),
                               {kKilo, kSugar});
}

// The weight field of the sheet's only line.
QLineEdit* weightField(AddStoreNewInvoice& sheet) {
    const QList<QLineEdit*> fields = sheet.findChildren<QLineEdit*>(QStringLiteral("lineQuantity"));
    return fields.size() == 1 ? fields.first() : nullptr;
}

}  // namespace

class TableOrderWeightTwoDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void twentyNinesRefusedOnEveryDevice() {
        TwoDevices devices;
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        devices.server().setStoreStock(TwoDevices::kStore, {{kSugar, 12.0}});

        ConnectingState connection;
        connection.setTextMain(ConnectingState::onlineText());
        InvoiceState invoices;
        NotifierStoreProducts products;
        products.setProducts(ProductStore(DB::instance()).getProducts(500));
        RecordingMessages shown;
        TableOrderServices services =
            tableOrderServices(connection, invoices, products, {QStringLiteral("5")});

        AddStoreNewInvoice sheet(DB::instance(), services);
        sheet.resize(1000, 800);
        sheet.show();
        QSignalSpy closed(&sheet, &AddStoreNewInvoice::finished);
        sheet.selectTable(QStringLiteral("5"));
        sheet._toggleSelection(kSugar);
        QLineEdit* weight = weightField(sheet);
        QVERIFY(weight);
        QVERIFY(NumberEntry::of(weight));
        const QString beyond =
            numberentry::refusal(numberentry::Verdict::Beyond, NumberEntry::of(weight)->rule());
        // Every message is the weight field's own; the sheet says nothing of its own.
        const auto onlyTheField = [&shown, weight] {
            return std::all_of(shown.contexts.cbegin(), shown.contexts.cend(),
                               [weight](const QWidget* from) { return from == weight; });
        };

        // Pasted whole: refused, the line keeps its 0 kg, and the sheet refuses to send it with
        // the paste's message again (the 0 kg left is not what was typed).
        weight->setFocus();
        weight->selectAll();
        weight->insert(QStringLiteral("99999999999999999999"));
        QCOMPARE(weight->text(), QStringLiteral("0.0"));
        QCOMPARE(shown.texts(QStringLiteral("error")), QStringList{beyond});
        QCOMPARE(sheet.cart().lines().at(0).pSaleCount, 0.0);
        sheet.submit();
        QCOMPARE(shown.texts(QStringLiteral("error")), (QStringList{beyond, beyond}));
        QVERIFY(onlyTheField());

        // Typed key by key: every nine past the bound is refused as it comes; the line holds a
        // weight the rule holds, never 1e+20, and the nines that stand are no weight anybody
        // typed, so the sheet refuses to send them too.
        weight->selectAll();
        typeText(weight, QStringLiteral("99999999999999999999"));
        const auto errorsTyped = shown.texts(QStringLiteral("error")).size();
        QVERIFY(errorsTyped > 2);
        QVERIFY(shown.texts(QStringLiteral("error")).endsWith(beyond));
        QVERIFY(NumberEntry::isRefused(weight));
        QVERIFY(!NumberEntry::value(weight));
        QVERIFY(sheet.cart().lines().at(0).pSaleCount <= NumberEntry::of(weight)->rule().max);
        sheet.submit();
        QCOMPARE(shown.texts(QStringLiteral("error")).size(), errorsTyped + 1);
        QVERIFY(shown.texts(QStringLiteral("error")).endsWith(beyond));
        QVERIFY(onlyTheField());
        sheet.deleteLine(0);

        // Nothing was sent, nothing is stored on either device, and the stock is 12 kg on this
        // device, on the other and on the double.
        QTest::qWait(500);
        QCOMPARE(closed.size(), 0);
        QVERIFY(devices.server().receivedOfType(QStringLiteral("addNewWaitingInvoice")).isEmpty());
        QVERIFY(devices.server().storedBroadcasts(TwoDevices::kStore).isEmpty());
        QVERIFY(TableOrderStore(DB::instance()).getInvoices().isEmpty());
        QVERIFY(devices.otherRows(QStringLiteral("SELECT id FROM WaitingInvoices")).isEmpty());
        const QString sugarStock =
            QStringLiteral("SELECT count FROM StoreProducts WHERE id = %1").arg(kSugar);
        QCOMPARE(DB::instance().selectValue(sugarStock).toDouble(), 12.0);
        QCOMPARE(devices.otherValue(sugarStock).toDouble(), 12.0);
        QCOMPARE(devices.server().storeStock(TwoDevices::kStore).value(kSugar), 12.0);

        // Half a kilo, typed in Persian digits, is an order like any other, stored on both.
        sheet._toggleSelection(kSugar);
        weight = weightField(sheet);
        QVERIFY(weight);
        weight->setFocus();
        weight->selectAll();
        typeText(weight, QStringLiteral("۰.۵"));
        QCOMPARE(weight->text(), QStringLiteral("0.5"));
        sheet.submit();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        const auto broadcasts = devices.server().storedBroadcasts(TwoDevices::kStore);
        QCOMPARE(broadcasts.size(), 1);
        QVERIFY(devices.waitAppliedHere(broadcasts.last().id));
        QVERIFY(devices.waitAppliedOnOther(broadcasts.last().id));
        QCOMPARE(TableOrderStore(DB::instance()).getInvoices().size(), 1);
        QCOMPARE(devices.otherRows(QStringLiteral("SELECT id FROM WaitingInvoices")).size(), 1);
        QCOMPARE(DB::instance().selectValue(sugarStock).toDouble(), 11.5);
        QCOMPARE(devices.otherValue(sugarStock).toDouble(), 11.5);
        QVERIFY(devices.otherRunning());
    }

    void cleanup() {
        constants::clearUser();
        DB::instance().close();
    }
};

QTEST_MAIN(TableOrderWeightTwoDevicesTest)
#include "table_order_weight_two_devices_test.moc"
