#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "route/navigator.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/server_sign_out.h"
#include "screens/entry_point/entry_point.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/reports/sale_detail_report.h"
#include "screens/setting/settings.h"
#include "server/http_routes.h"
#include "server/second_store.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "services/http_client.h"
#include "services/product_redownload.h"
#include "support/next_dialog.h"
#include "support/recording_messages.h"
#include "support/shown_texts.h"
#include "support/window_device.h"

#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QTimer>
#include <QtTest>

#include <memory>

// One device, two stores of the double signed in one after the other through the program's own
// window. Store 7 leaves two counter tabs (lines and a chosen customer), a parked invoice, its
// sales report read and a products re-download run; it is signed out one way or another; store 8
// (whose customer has store 7's customer's phone under another name, and a product has the id
// of a line of store 7's tab) signs in and finds nothing of store 7 anywhere, sells to that phone
// under its own customer; store 7 signs in again and finds its tabs and parked invoice whole.
namespace {

enum class SignOutPath { EndedSession, PersonSignsOut, OtherDeviceEndsSessionsAtTheCounter };

const QString kMaryam = QStringLiteral("مریم کاظمی");
const QString kMaryamPhone = QStringLiteral("09121111111");
const QString kSharedPhone = QStringLiteral("09123333333");  // «نگار» in 7, «نرگس» in 8

// Texts only store 7 has.
const QStringList kStore7Texts = {
    QStringLiteral("قهوه اسپرسو"), QStringLiteral("کیک"),       kMaryam, kMaryamPhone,
    QStringLiteral("نگار"),        QStringLiteral("رضا موسوی"),
};

QStringList store7TextsIn(const QString& shown) {
    return showntexts::foundIn(shown, kStore7Texts);
}

}  // namespace

Q_DECLARE_METATYPE(SignOutPath)

class TwoStoresOneDeviceTest : public QObject {
    Q_OBJECT

    WindowDevice _device;
    StoreFixture _store7;
    StoreFixture _store8;

    void closeCounter() {
        Navigator::root()->pop();
        QTRY_VERIFY(!_device.window()->findChild<SearchedBarcode*>());
    }

    bool add(SearchedBarcode* counter, qint64 productId) {
        const std::optional<StoreProducts> product =
            ProductStore(DB::instance()).getProductById(productId);
        return product && counter->state().addProduct(*product);
    }

    // The report's rows once read, as shown.
    QString reportRows() {
        _device.selectPage(QStringLiteral("SaleDetailReport"));
        auto* report = _device.window()->findChild<SaleDetailReport*>();
        if (!report) {
            return QStringLiteral("<no report>");
        }
        if (!QTest::qWaitFor([report] { return !report->isLoading() && !report->isFirstLoad(); },
                             10000)) {
            return QStringLiteral("<report still loading>");
        }
        QTest::qWait(100);
        return showntexts::of(report->rowsArea());
    }

    // The settings page, as the person opens it from the side bar.
    Settings* settingsPage() {
        _device.selectPage(QStringLiteral("Settings"));
        QTest::qWait(50);
        return _device.window()->findChild<Settings*>();
    }

    // The tabs file of an account as it lies in the documents folder.
    QByteArray tabsFile(qint64 account) const {
        QFile file(QDir(_device.documents())
                       .filePath(account > 0
                                     ? QStringLiteral("solvanta_active_tabs_%1.json").arg(account)
                                     : QStringLiteral("solvanta_active_tabs.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() {
        QVERIFY(_device.start(QStringLiteral("two-stores")));
        // The report reads the last 31 days of today: the stores' sales are today's.
        _store7 = StoreFixture::small(QDate::currentDate());
        _store8 = secondstore::fixture(QDate::currentDate());
        testserver::HttpState& routes = testserver::HttpState::of(_device.server());
        routes.addStore(_store7);
        routes.addStore(_store8);
        routes.setFixedCode(QStringLiteral("4821"));
        _device.showWindow({1400, 900});
    }

    void cleanup() { _device.stop(); }

    void nothingOfOneStoreReachesTheOther_data() {
        QTest::addColumn<SignOutPath>("path");
        QTest::newRow("session ended") << SignOutPath::EndedSession;
        QTest::newRow("the person signs out") << SignOutPath::PersonSignsOut;
        QTest::newRow("the other device ends the sessions at the counter")
            << SignOutPath::OtherDeviceEndsSessionsAtTheCounter;
    }
    void nothingOfOneStoreReachesTheOther() {
        QFETCH(SignOutPath, path);
        RecordingMessages messages;

        // ---- Store 7: two tabs, a customer, a parked invoice, its report, a re-download ----
        QVERIFY(_device.signIn(_store7));
        SearchedBarcode* counter = _device.openCounter();
        QVERIFY(counter);
        QVERIFY(add(counter, 103));  // its cake: store 8 has a product of that id
        counter->state().setCustomerPhoneText(kMaryamPhone);
        QVERIFY(counter->state().takeCustomerByExactPhone(kMaryamPhone));
        QCOMPARE(counter->state().customerName(), kMaryam);
        counter->tabs()->_addNewTab();
        QVERIFY(add(counter, 101));
        acceptNextDialog();
        counter->tabs()->_holdCurrentInvoice();
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 1);
        counter->tabs()->_addNewTab();
        QVERIFY(add(counter, 102));
        QTRY_COMPARE(counter->tabs()->invoiceTabs().size(), 2);
        if (path != SignOutPath::OtherDeviceEndsSessionsAtTheCounter) {
            closeCounter();
        }
        ProductReDownload redownload(&HttpClient::instance(), nullptr);
        QSignalSpy ran(&redownload, &ProductReDownload::finished);
        redownload.start();
        QVERIFY(ran.wait(10000));
        if (path != SignOutPath::OtherDeviceEndsSessionsAtTheCounter) {
            QVERIFY2(reportRows().contains(QStringLiteral("نگار")), "store 7's report unread");
        }
        messages.shown.clear();

        // ---- The sign-out ----
        testserver::HttpState& routes = testserver::HttpState::of(_device.server());
        HttpClient owner;  // the other device of store 7
        owner.setBaseAddress([this] { return _device.server().baseAddress(); });
        switch (path) {
            case SignOutPath::EndedSession:
                routes.storeByPhone(_store7.phone)->userCode =
                    _device.server().endSessions(_store7.userId);
                break;
            case SignOutPath::PersonSignsOut: {
                auto* settings = settingsPage();
                QVERIFY(settings);
                settings->logout();
                break;
            }
            case SignOutPath::OtherDeviceEndsSessionsAtTheCounter: {
                const FormFields account = {{QStringLiteral("phone"), _store7.phone},
                                            {QStringLiteral("code"), _store7.userCode}};
                bool codeSent = false;
                owner.postForm(QStringLiteral("apis/delete-sessions-d"), account, this,
                               [&codeSent](const HttpAnswer& answer) {
                                   codeSent = answer.json.value("check").toBool();
                               });
                QTRY_VERIFY(codeSent);
                FormFields withPin = account;
                withPin.append({QStringLiteral("pin"), QStringLiteral("4821")});
                owner.postForm(QStringLiteral("apis/delete-sessions-otp-d"), withPin, this,
                               [](const HttpAnswer&) {});
                break;
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!constants::hasUser(), 10000);
        QTRY_VERIFY(!_device.window()->findChild<EntryPoint*>());
        QTRY_VERIFY(!_device.window()->findChild<SearchedBarcode*>());
        _store7.userCode = routes.storeByPhone(_store7.phone)->userCode;
        // The sign-out showed no card about store 7's lines; its tabs are its own file's.
        for (const ShownMessage& shown : messages.shown) {
            QVERIFY2(store7TextsIn(shown.text).isEmpty(), qPrintable(shown.text));
        }
        QVERIFY2(tabsFile(0).isEmpty(), tabsFile(0).constData());
        QVERIFY2(tabsFile(_store7.userId).contains(kMaryamPhone.toUtf8()),
                 tabsFile(_store7.userId).constData());

        // ---- Store 8 ----
        QVERIFY(_device.signIn(_store8));
        counter = _device.openCounter();
        QVERIFY(counter);
        QCOMPARE(counter->tabs()->invoiceTabs().size(), 1);
        QVERIFY(counter->state().cartItems().isEmpty());
        QVERIFY(!counter->state().customerChosen());
        QVERIFY(counter->state().customerPhoneText().isEmpty());
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 0);
        QVERIFY(HeldInvoicesService::instance().heldInvoices().isEmpty());
        QVERIFY2(store7TextsIn(showntexts::of(counter)).isEmpty(),
                 qPrintable(store7TextsIn(showntexts::of(counter)).join(", ")));
        for (const ShownMessage& shown : messages.shown) {
            QVERIFY2(store7TextsIn(shown.text).isEmpty(), qPrintable(shown.text));
        }
        // A sale to the shared phone is booked with store 8's own customer.
        QVERIFY(add(counter, 61));
        counter->state().setCustomerPhoneText(kSharedPhone);
        QVERIFY(counter->state().takeCustomerByExactPhone(kSharedPhone));
        QCOMPARE(counter->state().customerName(), QStringLiteral("نرگس"));
        _device.server().clearReceived();
        counter->state().approveFactor();
        QTRY_VERIFY_WITH_TIMEOUT(counter->printSheet(), 10000);
        const QList<QVariantMap> sent =
            _device.server().receivedOfType(QStringLiteral("addMainOrder"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(QStringLiteral("user")).toString(), kSharedPhone);
        QCOMPARE(sent.first().value(QStringLiteral("userName")).toString(), QStringLiteral("نرگس"));
        // Booked by the server: stored here as its broadcast came back.
        QTRY_COMPARE_WITH_TIMEOUT(
            DB::instance()
                .selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE phone = "
                                            "? AND isRegistered = 1"),
                             {kSharedPhone})
                .toInt(),
            1, 10000);
        QVERIFY(!CustomerStore(DB::instance()).getStoreUserByPhone(kMaryamPhone));
        QCOMPARE(CustomerStore(DB::instance()).getStoreUserByPhone(kSharedPhone)->name,
                 QStringLiteral("نرگس"));
        counter->printSheet()->closeWith();
        QTRY_VERIFY(!counter->printSheet());
        closeCounter();
        const QString rows = reportRows();
        QVERIFY2(rows.contains(QStringLiteral("نرگس")), qPrintable(rows));
        QVERIFY2(!rows.contains(QStringLiteral("نگار")), qPrintable(rows));
        // Store 8 never ran the re-download: it is not made to wait for store 7's.
        QVERIFY(!ProductReDownload::lastProductSync());
        const QStringList leaked = store7TextsIn(_device.openEveryPage());
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QStringLiteral(", "))));

        // ---- Store 7 again: its tabs and its parked invoice ----
        signOutToStart(DB::instance(), _device.window());
        QTRY_VERIFY(!constants::hasUser());
        QVERIFY(_device.signIn(_store7));
        counter = _device.openCounter();
        QVERIFY(counter);
        QCOMPARE(counter->tabs()->invoiceTabs().size(), 2);
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 1);
        const HeldInvoiceData first = counter->tabs()->invoiceTabs().first();
        QCOMPARE(first.customerPhone, kMaryamPhone);
        QCOMPARE(first.items.size(), 1);
        QCOMPARE(first.items.first().name, QStringLiteral("کیک"));
        QCOMPARE(counter->tabs()->invoiceTabs().at(1).items.size(), 1);
        QCOMPARE(HeldInvoicesService::instance().heldInvoices().first().items.first().id,
                 qint64(101));
    }
};

QTEST_MAIN(TwoStoresOneDeviceTest)
#include "two_stores_one_device_test.moc"
