#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "platform/random_source.h"
#include "providers/connecting_state.h"
#include "screens/store_users/add_new_user.h"
#include "screens/store_users/customer_club.h"
#include "screens/store_users/edite_store_user.h"
#include "screens/store_users/message_panel.h"
#include "support/invoice_builder.h"
#include "screens/store_users/customer_test_support.h"
#include "support/two_devices.h"
#include "db/account_store.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

#include <QLineEdit>
#include <QtTest>

// A purchase of 900,000 paid in full: what the club draw counts.
static const QString kOneLineOf900000 =
    QStringLiteral(R"([{"productId":1,"count":1,"basePrice":900000}])");

using customertest::customer;

// Customers added, edited and given club prizes on this device reach the other program's
// database alike; the other device's answers never close this device's waiting sheets.
class CustomersTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void customersAndPrizesReachBothDevices() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            DB& db = DB::instance();
            return CustomerStore(db).insertStoreUser(customer(1, "09110000001")) &&
                   CustomerStore(db).insertStoreUser(customer(2, "09110000002")) &&
                   SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(10)
                                                                   .phone("09110000001")
                                                                   .date("2025-03-07")
                                                                   .lines(kOneLineOf900000)
                                                                   .finalPrice(900000)) &&
                   SaleInvoiceStore(db).insertStoreMainInvoice(InvoiceBuilder(11)
                                                                   .phone("09110000002")
                                                                   .date("2025-03-07")
                                                                   .lines(kOneLineOf900000)
                                                                   .finalPrice(900000));
        }),
                 qPrintable(devices.error()));
        TestServer& server = devices.server();
        ConnectingState link;
        link.setTextMain(ConnectingState::onlineText());
        InvoiceScreenServices services;
        services.connection = &link;
        QWidget window;
        window.resize(1100, 900);
        window.show();
        QList<QVariant> results;
        const auto open = [&](QWidget* sheet) {
            customModalBottomSheet(&window, sheet,
                                   [&results](const QVariant& r) { results.append(r); });
        };
        const auto lastNumber = [&] {
            return server.storedBroadcasts(TwoDevices::kStore).last().id;
        };
        const auto otherRow = [&](const QString& sql, const QVariantList& values) {
            bool ok = false;
            const auto rows = devices.otherRows(sql, values, &ok);
            return ok && !rows.isEmpty() ? rows.first() : QVariantMap();
        };

        // 1. A new customer; the other device's new customer arrives while this sheet waits.
        server.setEchoMode(TestServer::EchoMode::Withhold);
        auto* add = new AddNewUser(DB::instance(), services);
        open(add);
        add->phoneField()->setText(QStringLiteral("09123334444"));
        add->nameField()->setText(QStringLiteral("نگار"));
        add->submit();
        QTRY_COMPARE(server.withheldCount(), 1);
        // Numbered now, sent after the other device's customer: the last number applied there
        // does not mean this one is.
        const qint64 addNumber = lastNumber();
        const qint64 foreign =
            server.injectBroadcast(TwoDevices::kStore, {{"type", "addNewStoreUser"},
                                                        {"id", 4001},
                                                        {"name", "دیگری"},
                                                        {"phone", "09125556666"},
                                                        {"address", ""},
                                                        {"deviceId", TwoDevices::kOtherDevice}});
        QVERIFY(devices.waitAppliedHere(foreign));
        // The hole before the other device's customer is filled from the backlog first, so the
        // sheet's own customer is applied before it: that is the sheet's one answer.
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first().toMap().value("phone").toString(), QStringLiteral("09123334444"));
        server.setEchoMode(TestServer::EchoMode::Normal);
        server.releaseWithheld();
        const qint64 newId = results.first().toMap().value("id").toLongLong();
        QVERIFY(newId > 0 && newId != 4001);
        QVERIFY2(devices.waitAppliedOnOther(lastNumber()), qPrintable(devices.otherOutput()));
        QVERIFY2(devices.waitAppliedOnOther(addNumber), qPrintable(devices.otherOutput()));
        const QVariantMap added = otherRow(
            QStringLiteral("SELECT name, phone, seqId FROM StoreUsers WHERE id = ?"), {newId});
        QCOMPARE(added.value("phone").toString(), QStringLiteral("09123334444"));
        QCOMPARE(added.value("name").toString(), QStringLiteral("نگار"));
        // Numbered by the store before the other device's customer, it is applied before it on
        // every device, whichever frame reached the device first: the third customer.
        QCOMPARE(added.value("seqId").toLongLong(), 3);
        QCOMPARE(CustomerStore(DB::instance()).getStoreUserById(newId)->seqId, 3);

        // 2. The profile's save: another device's edit of this customer does not close it.
        const qint64 numberBeforeSave = lastNumber();
        // The store takes the save in only after the other device's edit: frames apply in the
        // store's order, so an edit numbered after the save would reach the sheet after it.
        server.setLeftUnread(QStringLiteral("editStoreUser"), true);
        auto* profile =
            new EditeStoreUser(DB::instance(), QStringLiteral("نگار"),
                               QStringLiteral("09123334444"), QString(), newId, services);
        open(profile);
        profile->nameField()->setText(QStringLiteral("نگار نیک"));
        profile->addressField()->setText(QStringLiteral("کرج"));
        profile->save();
        QTRY_COMPARE(server.unreadCount(), 1);
        const qint64 otherEdit =
            server.injectBroadcast(TwoDevices::kStore, {{"type", "editStoreUser"},
                                                        {"userId", newId},
                                                        {"name", "نام دیگر"},
                                                        {"address", "قم"},
                                                        {"deviceId", TwoDevices::kOtherDevice}});
        QVERIFY(devices.waitAppliedHere(otherEdit));
        QCOMPARE(results.size(), 1);
        server.setLeftUnread(QStringLiteral("editStoreUser"), false);
        server.takeInUnread();
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results.last().toMap().value("name").toString(), QStringLiteral("نگار نیک"));
        // The save, numbered last, is what both devices hold.
        for (const TestServer::BacklogEntry& entry : server.storedBroadcasts(TwoDevices::kStore)) {
            if (entry.id > numberBeforeSave) {
                QVERIFY2(devices.waitAppliedOnOther(entry.id), qPrintable(devices.otherOutput()));
            }
        }
        QCOMPARE(otherRow(QStringLiteral("SELECT address FROM StoreUsers WHERE id = ?"), {newId})
                     .value("address")
                     .toString(),
                 QStringLiteral("کرج"));

        // 3. A lottery: both buyers win; their credit and the club date move on both devices.
        CustomerClub club(DB::instance(), services);
        club.setRandomSource(std::make_shared<SeededRandomSource>(3));
        club.winnerCountField()->setText(QStringLiteral("2"));
        club.startLottery();
        QTRY_VERIFY(!club.isDrawing());
        QCOMPARE(club.winners().size(), 2);
        for (const auto& winner : club.winners()) {
            winner.controller->setText(QStringLiteral("25,000"));
        }
        club.finalizePrizes();
        QVERIFY(club.isFinalizing());
        QTRY_VERIFY(!club.isFinalizing());
        QVERIFY(club.winners().isEmpty());
        QVERIFY2(devices.waitAppliedOnOther(lastNumber()), qPrintable(devices.otherOutput()));
        const QString today = AccountStore(DB::instance()).getUser().first().lastClubDate;
        QVERIFY(!today.isEmpty());
        for (qint64 id : {1, 2}) {
            QCOMPARE(CustomerStore(DB::instance()).getStoreUserById(id)->lottery.value_or(0),
                     25000);
            QCOMPARE(otherRow(QStringLiteral("SELECT lottery FROM StoreUsers WHERE id = ?"), {id})
                         .value("lottery")
                         .toLongLong(),
                     25000);
        }
        QCOMPARE(otherRow(QStringLiteral("SELECT lastClubDate FROM Users"), {})
                     .value("lastClubDate")
                     .toString(),
                 today);
        QVERIFY(devices.otherRunning());
    }

    // The group-SMS list, open since before, takes in the customer the other device adds (first,
    // ticked, as the list runs newest first) and the new details of one it edits.
    void groupSmsListFollowsTheOtherDevicesCustomers() {
        TwoDevices devices;
        QVERIFY2(devices.start([] {
            return CustomerStore(DB::instance()).insertStoreUser(customer(1, "09110000001"));
        }),
                 qPrintable(devices.error()));
        TestServer& server = devices.server();
        MessagePanel::Ports ports;
        ports.pageDelayMs = 0;
        ports.balance = [] { return std::optional<int>(100); };
        MessagePanel panel(DB::instance(), ports);
        QTRY_VERIFY(!panel.isLoading());
        QCOMPARE(panel.users().size(), 1);

        const qint64 added =
            server.injectBroadcast(TwoDevices::kStore, {{"type", "addNewStoreUser"},
                                                        {"id", 4001},
                                                        {"name", "دیگری"},
                                                        {"phone", "09125556666"},
                                                        {"address", ""},
                                                        {"deviceId", TwoDevices::kOtherDevice}});
        QVERIFY(devices.waitAppliedHere(added));
        QTRY_COMPARE(panel.users().size(), 2);
        QCOMPARE(panel.users().first().id, qint64(4001));
        QCOMPARE(panel.users().first().phone, QStringLiteral("09125556666"));
        QVERIFY(panel.users().first().selected);
        QCOMPARE(panel.selectedCount(), 2);

        const qint64 edited =
            server.injectBroadcast(TwoDevices::kStore, {{"type", "editStoreUser"},
                                                        {"userId", 1},
                                                        {"name", "نام تازه"},
                                                        {"address", "خیابان"},
                                                        {"deviceId", TwoDevices::kOtherDevice}});
        QVERIFY(devices.waitAppliedHere(edited));
        QTRY_COMPARE(panel.users().last().name, QStringLiteral("نام تازه"));
        QCOMPARE(panel.users().size(), 2);

        // More pages read afterwards hold each customer once.
        panel.fetchInitialUsers();
        QTRY_VERIFY(!panel.isLoading());
        QCOMPARE(panel.users().size(), 2);
    }
};

QTEST_MAIN(CustomersTwoDevicesTest)
#include "customers_two_devices_test.moc"
