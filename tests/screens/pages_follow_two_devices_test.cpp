/*
 * Opens application pages on this device, injects the broadcasts another device of the same store
 * would send, and waits until the page shows the change. Each entry of cases() supplies the steps
 * as functions and data, and the one test method runs a single entry picked by index. The order
 * matters: the seeded devices start first, the page opens next, and the broadcasts follow once the
 * page has finished its first read. Broadcasts sent earlier could be picked up by that first read,
 * and the case would pass without the page following anything.
 */
#include "db/db.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "models/debt_rules.h"
#include "screens/checkout/all_orders_category.h"
#include "screens/dept/debt_invoice.h"
#include "screens/dept/debt_test_support.h"
#include "screens/init_store_product/main_init_store_products.h"
#include "screens/store_provider/store_provider_detail.h"
#include "screens/store_provider/store_providers.h"
#include "screens/store_users/store_users_list.h"
#include "support/other_device_sale.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace debttest;

// Pages live as long as the program: each page here is opened on this device, then the store
// changes on the other device (its broadcast through the double), and the page shows the change
// without a touch.
namespace {

// The seed and the broadcasts share these two ids. An edit of purchase 71 has to name the row that
// seedStore() wrote, or the detail page would have nothing to update.
constexpr qint64 kSupplier = 5;
constexpr qint64 kPurchase = 71;
// seedStore() does not write this phone, so a debtor row that carries it can come only from the
// broadcasts.
const QString kNewDebtor = QStringLiteral("09127770002");
// A customer only the other device's counter stored: its sale names them, nothing else does.
const QString kCounterDebtor = QStringLiteral("09127770003");

// A credit sale on the other device, as the double broadcasts it.
QVariantMap creditSaleElsewhere(qint64 id, const QString& phone, qint64 worth) {
    // The second argument is the last three digits of the id, so sales 9101, 9102 and 9103 pass
    // 101, 102 and 103. The sale has one line with count 1 and no discount, which makes its total
    // equal to worth.
    return otherDeviceSale(
        id, id % 1000,
        QStringLiteral(R"([{"productId":1,"name":"کالا","basePrice":%1,"productionPrice":0,)"
                       R"("count":1,"off":0}])")
            .arg(worth),
        phone, true);
}

// Gives the step functions of a case the concrete page behind the QWidget pointer.
template <typename Page>
Page* as(QWidget* page) {
    // The cast yields null for a page of another class and the callers dereference the result
    // directly, so ready and shown have to name the class that open created.
    return qobject_cast<Page*>(page);
}

// A row without a "phone" key reads as an empty string, so it does not match a real phone number.
bool hasPhone(const QList<QVariantMap>& rows, const QString& phone) {
    return std::any_of(rows.cbegin(), rows.cend(), [&phone](const QVariantMap& row) {
        return row.value(QStringLiteral("phone")).toString() == phone;
    });
}

// Builds the debts page on the default ports with a single one replaced, so the rest of the page
// works as it does by default.
DebtInvoice* debtsPage(QWidget* parent) {
    DebtInvoice::Ports ports = DebtInvoice::defaultPorts();
    // A fixed answer keeps the cases independent of whether the machine running them has a
    // connection.
    ports.online = [](QWidget*) { return true; };
    return new DebtInvoice(DB::instance(), ports, parent);
}

// Chooses the customer straight after construction, without waiting for the debtors to load. The
// cases that use it therefore wait on the customer's own sales or ledger instead of on
// debtorsLoading().
DebtInvoice* debtsOf(QWidget* parent, const QString& phone) {
    DebtInvoice* page = debtsPage(parent);
    page->chooseCustomer(phone);
    return page;
}

// One row of the test: open creates the page, ready says when the broadcasts may go out, change
// holds them, and shown says when the page has followed.
struct Case {
    const char* name;
    // The page has to become a child of parent, since nobody else deletes it: it goes when the
    // test's window goes.
    std::function<QWidget*(QWidget* parent)> open;
    // The page has read what it shows at first.
    std::function<bool(QWidget* page)> ready;
    // The change on the other device: the broadcasts it sends, in order.
    QList<QVariantMap> change;
    // This is polled until it holds, so it should do nothing but read. It must be false for the
    // seeded store, otherwise the case would pass with no change at all.
    std::function<bool(QWidget* page)> shown;
};

// Builds the whole table anew on each call. The order of the entries has to be the same each time,
// because the data method and the test method find a case by its index alone.
QList<Case> cases() {
    // Stamps the other device's id on a copy of the broadcast, so the message arrives as that
    // device's change and not as one of this device.
    const auto elsewhere = [](QVariantMap broadcast) {
        broadcast.insert(QStringLiteral("deviceId"), TwoDevices::kOtherDevice);
        return broadcast;
    };
    return {
        {"debts: a new customer's credit sale joins the debtors",
         [](QWidget* parent) { return debtsPage(parent); },
         [](QWidget* page) { return !as<DebtInvoice>(page)->debtorsLoading(); },
         {elsewhere({{"type", "addNewStoreUser"},
                     {"id", 4002},
                     {"name", "نیما"},
                     {"phone", kNewDebtor},
                     {"address", ""}}),
          elsewhere(creditSaleElsewhere(9101, kNewDebtor, 1500))},
         [](QWidget* page) {
             // The seed leaves two debtors, so the new one makes three. Checking the size as well
             // as the phone also catches a debtor listed twice, once for the customer broadcast
             // and once for the sale.
             const auto* debts = as<DebtInvoice>(page);
             return hasPhone(debts->debtors(), kNewDebtor) && debts->debtors().size() == 3;
         }},
        {"debts: a counter's credit sale of a customer only its device stored",
         [](QWidget* parent) { return debtsPage(parent); },
         [](QWidget* page) { return !as<DebtInvoice>(page)->debtorsLoading(); },
         {[&elsewhere] {
             // An initializer list takes expressions only, so a lambda called on the spot adds the
             // extra key. The buyer's name travels inside the sale because no customer broadcast
             // comes before it.
             QVariantMap sale = elsewhere(creditSaleElsewhere(9103, kCounterDebtor, 1500));
             sale.insert(QStringLiteral("userName"), QStringLiteral("سارا"));
             return sale;
         }()},
         [](QWidget* page) {
             // The debtor has to be listed even though this device stores no customer with that
             // phone: two seeded debtors and this one make three.
             const auto* debts = as<DebtInvoice>(page);
             return hasPhone(debts->debtors(), kCounterDebtor) && debts->debtors().size() == 3;
         }},
        {"debts: a credit sale of the customer shown",
         [](QWidget* parent) { return debtsOf(parent, kPhone); },
         [](QWidget* page) { return as<DebtInvoice>(page)->totalCount() == 1; },
         {elsewhere(creditSaleElsewhere(9102, kPhone, 2500))},
         [](QWidget* page) {
             const auto* debts = as<DebtInvoice>(page);
             // 800 owed before, and the new sale's 2,500.
             return debts->totalCount() == 2 && debts->loadedOwedTotal() == 3300;
         }},
        {"debts: a payment document of the customer shown",
         [](QWidget* parent) { return debtsOf(parent, kPhone); },
         [](QWidget* page) {
             // The ledger has to be empty here, so that the single row expected afterwards can
             // come only from the broadcast document. The phone check makes sure the emptiness
             // belongs to the chosen customer.
             const auto* debts = as<DebtInvoice>(page);
             return debts->shownPhone() == kPhone && debts->ledgerRows().isEmpty();
         },
         {elsewhere({{"type", "payDocument"},
                     {"details", QVariantMap{{"id", 77},
                                             {"phone", kPhone},
                                             {"amount", 800},
                                             {"transactionType", "document"},
                                             {"date", "2025-03-07 10:00:00"},
                                             {"description", "نقد"},
                                             {"invoice_ids",
                                              QVariantList{QVariantMap{
                                                  {"id", 3}, {"debt", 1000}, {"type", "full"}}}},
                                             {"invoiceIds", "3"}}}})},
         [](QWidget* page) {
             // The broadcast nests the payment under "details", and its transactionType has to
             // come out again on the ledger row. A size of exactly one also rules out the same
             // document being entered twice.
             const QList<QVariantMap>& ledger = as<DebtInvoice>(page)->ledgerRows();
             return ledger.size() == 1 &&
                    ledger.first().value(QStringLiteral("transactionType")).toString() ==
                        QStringLiteral("document");
         }},
        {"debts: a settlement leaves the debtors",
         [](QWidget* parent) { return debtsPage(parent); },
         [](QWidget* page) { return hasPhone(as<DebtInvoice>(page)->debtors(), kOtherPhone); },
         {elsewhere({{"type", "payMultiInvoice"}, {"invoices", QVariantList{4}}})},
         [](QWidget* page) { return !hasPhone(as<DebtInvoice>(page)->debtors(), kOtherPhone); }},
        {"supplier detail: the purchase's cheque edited",
         [](QWidget* parent) {
             // The name and id match the supplier that seedStore() adds, so the page finds the
             // seeded purchase under it.
             return new StoreProviderDetail(DB::instance(), QStringLiteral("علی"), kSupplier, {},
                                            parent);
         },
         [](QWidget* page) {
             // The cheque total starts at the seeded price of 50,000. Waiting for that figure
             // proves the old value was on the page before the edit raises it to 60,000.
             const auto* detail = as<StoreProviderDetail>(page);
             return !detail->isLoading() && detail->totals().cheques == 50000.0;
         },
         {elsewhere({{"type", "editCheck"},
                     {"checkId", kPurchase},
                     {"checkDate", "2025/04/01"},
                     {"checkDescription", ""},
                     {"checkSerial", "CH-9"},
                     {"checkPrice", 60000},
                     {"factorCode", "F-12"},
                     {"providerId", kSupplier},
                     {"items", QVariantList{}},
                     {"productCount", QVariantList{}}})},
         [](QWidget* page) { return as<StoreProviderDetail>(page)->totals().cheques == 60000.0; }},
        {"supplier detail: a purchase",
         [](QWidget* parent) {
             // The supplier already has one purchase from the seed, so this case looks for the new
             // record by its id and not for a list that is no longer empty.
             return new StoreProviderDetail(DB::instance(), QStringLiteral("علی"), kSupplier, {},
                                            parent);
         },
         [](QWidget* page) { return !as<StoreProviderDetail>(page)->isLoading(); },
         {elsewhere({{"type", "addCheck"},
                     {"checkId", 72},
                     {"checkDate", ""},
                     {"checkDescription", ""},
                     {"checkSerial", ""},
                     {"checkPrice", "0"},
                     {"factorCode", "F-13"},
                     {"providerId", kSupplier},
                     {"isPassed", 0},
                     {"allLogs", "[]"}})},
         [](QWidget* page) {
             // The new purchase has a price of 0 and leaves the totals as they were, so the record
             // itself has to be looked up.
             const auto& records = as<StoreProviderDetail>(page)->fullList();
             return std::any_of(records.cbegin(), records.cend(),
                                [](const StoreCheck& record) { return record.id == 72; });
         }},
        {"suppliers: a new supplier",
         [](QWidget* parent) { return new StoreProviders(DB::instance(), {}, parent); },
         [](QWidget* page) {
             // The blank after the digit belongs to the check: "1 " matches a count of one but not
             // 10 or 12.
             return as<StoreProviders>(page)->countsText().startsWith(QStringLiteral("1 "));
         },
         {elsewhere({{"type", "addProvider"}, {"providerId", 6}, {"name", "حسن"}})},
         [](QWidget* page) {
             // The seeded supplier and the broadcast one make two.
             return as<StoreProviders>(page)->countsText().startsWith(QStringLiteral("2 "));
         }},
        {"customers: a new customer",
         [](QWidget* parent) { return new StoreUsersList(DB::instance(), {}, parent); },
         [](QWidget* page) { return as<StoreUsersList>(page)->loadedUsers().size() >= 2; },
         {elsewhere({{"type", "addNewStoreUser"},
                     {"id", 4003},
                     {"name", "سارا"},
                     {"phone", "09127770003"},
                     {"address", ""}})},
         [](QWidget* page) {
             // The page already lists the two seeded customers when the broadcast goes out, so the
             // new one is recognised by its id.
             const auto& users = as<StoreUsersList>(page)->loadedUsers();
             return std::any_of(users.cbegin(), users.cend(),
                                [](const StoreUser& user) { return user.id == 4003; });
         }},
        {"raw materials: a new material",
         [](QWidget* parent) { return new MainInitStoreProducts(DB::instance(), nullptr, parent); },
         [](QWidget* page) { return !as<MainInitStoreProducts>(page)->isLoading(); },
         {elsewhere({{"type", "addInitStoreProduct"},
                     {"productId", 31},
                     {"name", "آرد"},
                     {"unit", "کیلو"},
                     {"price", 40000},
                     {"count", 12.5}})},
         [](QWidget* page) {
             // Both the id and the amount are compared, so a row that arrived with its fraction
             // cut off would not pass. 12.5 has an exact binary form, which makes the plain
             // comparison of doubles reliable.
             const auto& rows = as<MainInitStoreProducts>(page)->rows();
             return std::any_of(rows.cbegin(), rows.cend(), [](const StoreInitProduct& row) {
                 return row.id == 31 && row.count == 12.5;
             });
         }},
        {"supplier orders: a new order",
         [](QWidget* parent) { return new checkout::AllOrdersCategory(DB::instance(), parent); },
         [](QWidget* page) { return !as<checkout::AllOrdersCategory>(page)->isLoading(); },
         {elsewhere({{"type", "addNewProviderOrder"},
                     {"invoiceId", 811},
                     {"logo", ""},
                     {"firstProduct", "شیر"},
                     {"provider", "لبنیات"},
                     {"finalPrice", 120000},
                     {"date", "2025-03-07"},
                     {"situation", "در انتظار تایید"}})},
         [](QWidget* page) {
             // The seed writes no supplier orders, so a count of one is the broadcast order. It
             // also proves that the situation text was read as the Waiting state.
             return as<checkout::AllOrdersCategory>(page)->count(
                        supplierorders::OrderState::Waiting) == 1;
         }},
    };
}

// Fills the store before a page opens: two customers with one credit sale each, a product, and a
// supplier with one purchase. Returns false as soon as one part could not be stored.
bool seedStore() {
    storeCustomer(11, QStringLiteral("مریم"), kPhone);
    storeCustomer(12, QStringLiteral("رضا"), kOtherPhone);
    // Mariam owes 800 on sale 3, Reza 5,000 on sale 4.
    storeSale(creditSale(3, kPhone, 1000, 200));
    storeSale(creditSale(4, kOtherPhone, 5000, 0));
    DB& db = DB::instance();
    StoreCheck purchase;
    purchase.id = kPurchase;
    purchase.storeProviderId = kSupplier;
    purchase.price = 50000;
    purchase.factorCode = QStringLiteral("F-12");
    purchase.code = QStringLiteral("CH-9");
    purchase.date = QStringLiteral("2025/04/01");
    // Two pieces at 25,000 give the 50,000 set as the price above, so the items and the total of
    // the purchase agree.
    purchase.allLogs = QStringLiteral(R"([{"productId":1,"count":2,"price":25000}])");
    purchase.addedDate = QStringLiteral("2025-03-01T10:00:00.000");
    purchase.isPassed = StoreCheck::kOpen;
    // The customer and sale helpers hand nothing back here, so a failed check inside them is
    // noticed through QTest. The chain stops at the first failure, and the supplier is stored
    // before the purchase that refers to it.
    return !QTest::currentTestFailed() &&
           ProductStore(db).insertProduct(StoreProducts(
               1, QStringLiteral("کالا"), 10, QStringLiteral("عدد"), QString(), 1000, 0, 0, 800, 0,
               0, 0, QStringLiteral("5551"), QString(), 0, QString())) &&
           PurchaseStore(db).addStoreProvider({kSupplier, QStringLiteral("علی")}) &&
           PurchaseStore(db).addStoreCheck(purchase);
}

}  // namespace

// Runs the table from cases(), one QTest row per entry, each with its own pair of devices.
class PagesFollowTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void eachPageShowsTheOtherDevicesChange_data() {
        // Just the index travels through the QTest table. A Case holds std::function members and
        // is not registered as a meta type, so the test method builds the list again and picks its
        // entry.
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i) {
            QTest::newRow(all.at(i).name) << i;
        }
    }
    void eachPageShowsTheOtherDevicesChange() {
        QFETCH(int, index);
        const Case c = cases().at(index);
        // Declared before the window on purpose: locals are destroyed in reverse order, so the
        // window and its page go first, while the devices they read from still exist.
        TwoDevices devices;
        // The store has to be running and seeded before open() is called, since the pages are
        // built on DB::instance().
        QVERIFY2(devices.start(seedStore), qPrintable(devices.error()));
        RecordingMessages messages;
        QWidget window;
        window.resize(1100, 860);
        QWidget* page = c.open(&window);
        // The window has no layout, so the page would keep its own default size unless it is given
        // the window's.
        page->resize(window.size());
        window.show();
        // No broadcast goes out before this holds. The first read gets ten seconds, twice the time
        // allowed for the change to appear afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(c.ready(page), 10000);
        qint64 last = 0;
        // The broadcasts go out in list order, for instance the customer before the credit sale
        // that names them. The number of the last one is enough for the wait below, which relies
        // on their being applied in the order sent.
        for (const QVariantMap& broadcast : c.change) {
            last = devices.server().injectBroadcast(TwoDevices::kStore, broadcast);
        }
        // Waiting for the store first separates two failures: a broadcast that never reached this
        // device's data stops here, while a page that did not follow its data fails on the next
        // line.
        QVERIFY(devices.waitAppliedHere(last));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(page), 5000);
        // A case also fails when the other device has stopped on the way, even if the page shows
        // the right thing.
        QVERIFY(devices.otherRunning());
    }
};

// The test class is defined in a .cpp file, so its generated moc code has to be included at the
// end of this same file.
QTEST_MAIN(PagesFollowTwoDevicesTest)
#include "pages_follow_two_devices_test.moc"
