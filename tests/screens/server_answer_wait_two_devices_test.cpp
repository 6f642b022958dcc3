#include "db/db.h"
#include "db/product_store.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/store_products/add_new_store_factor.h"
#include "services/server_answer_wait.h"
#include "support/purchase_two_devices.h"
#include "support/recording_messages.h"
#include "support/table_order_services.h"
#include "support/two_devices.h"

#include <QtTest>

#include <memory>

// The forms that send a change and wait for the server's answer, on the store's two devices
// through the real link and the server double: with the link down the send is refused at once
// with the checkout's words and nothing leaves; when the message is lost the wait ends after its
// time-out with words, and the form is ready to send again.
namespace {

// One form under test, as a person uses it.
struct Form {
    QString sentType;
    QString linkDownText;  // the form's own refusal
    std::function<void()> submit;
    std::function<bool()> waiting;
};

}  // namespace

class ServerAnswerWaitTwoDevicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoDevices> _devices;
    ConnectingState _connection;
    InvoiceState _invoices;
    NotifierStoreProducts _products;
    std::unique_ptr<QWidget> _form;

    Form makeForm(const QString& name) {
        if (name == QLatin1String("new table order")) {
            auto* sheet = new AddStoreNewInvoice(
                DB::instance(), tableOrderServices(_connection, _invoices, _products, {}));
            _form.reset(sheet);
            sheet->_toggleSelection(1);
            return {QStringLiteral("addNewWaitingInvoice"), ServerAnswerWait::linkDownText(),
                    [sheet] { sheet->submit(); }, [sheet] { return sheet->isLoading(); }};
        }
        PurchasePorts ports = purchasestore::ports([](QWidget*, const QVariant&) {});
        ports.isOnline = [this](QWidget*) { return _connection.online(); };
        auto* entry = new AddNewStoreFactor(DB::instance(), QStringLiteral("علی"), 5, ports);
        _form.reset(entry);
        purchasestore::fillThreeBought(*entry);
        return {QStringLiteral("addFactorCheck"), QStringLiteral("ارتباط با سرور برقرار نیست"),
                [entry] { entry->submitFactor(); },
                [entry] { return entry->sending() || !entry->submitButton()->isEnabled(); }};
    }

private slots:
    void init() {
        _devices = std::make_unique<TwoDevices>();
        QVERIFY2(purchasestore::start(*_devices), qPrintable(_devices->error()));
        _connection.setTextMain(ConnectingState::onlineText());
        _products.setProducts(ProductStore(DB::instance()).getProducts(500));
        ServerAnswerWait::setTimeoutMilliseconds(300);
    }
    void cleanup() {
        _form.reset();
        _devices.reset();
        _connection.setTextMain(ConnectingState::connectingText());
        ServerAnswerWait::setTimeoutMilliseconds(20000);
        DB::instance().close();
    }

    void formsThatWaitHaveAnEnd_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("linkDown");
        for (const char* form : {"new table order", "purchase"}) {
            QTest::addRow("%s, link down", form) << QString::fromLatin1(form) << true;
            QTest::addRow("%s, answer lost", form) << QString::fromLatin1(form) << false;
        }
    }
    void formsThatWaitHaveAnEnd() {
        QFETCH(QString, form);
        QFETCH(bool, linkDown);
        RecordingMessages messages;
        const Form under = makeForm(form);
        if (linkDown) {
            QVERIFY(_devices->dropThisLink());
            _connection.setTextMain(ConnectingState::connectingText());
        } else {
            _devices->server().setEchoMode(TestServer::EchoMode::Drop);
        }

        under.submit();
        if (linkDown) {
            // At once: nothing waits, nothing was sent.
            QVERIFY(!under.waiting());
            QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{under.linkDownText});
            QVERIFY(_devices->server().receivedOfType(under.sentType).isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(_devices->server().receivedOfType(under.sentType).size(), 1,
                                  10000);
        QVERIFY(under.waiting());
        QTRY_VERIFY_WITH_TIMEOUT(!under.waiting(), 10000);
        QCOMPARE(messages.texts(QStringLiteral("error")),
                 QStringList{ServerAnswerWait::timedOutText()});

        // Ready again: a second send goes, and its answer (the link whole again) ends the form.
        _devices->server().setEchoMode(TestServer::EchoMode::Normal);
        under.submit();
        QTRY_COMPARE_WITH_TIMEOUT(_devices->server().receivedOfType(under.sentType).size(), 2,
                                  10000);
    }
};

QTEST_MAIN(ServerAnswerWaitTwoDevicesTest)
#include "server_answer_wait_two_devices_test.moc"
