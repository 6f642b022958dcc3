/*
 * Tests the customer list page and the store queries under it: sort orders, paging, search, and
 * changes that reach the list from edit sheets, sales and other devices. Each test opens a fresh
 * database through openStore, mostly fills it with storeFive, and then builds the page, which
 * reads its first page while being constructed. Later changes go through the page's own entry
 * points or through the bus. The expected name lists are order-sensitive and rest on the phones
 * and amounts in storeFive, so a change there affects many rows below.
 */
#include "db/db.h"
#include "screens/store_users/store_users_list.h"
#include "support/invoice_builder.h"
#include "screens/store_users/customer_test_support.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "bus/bus_events.h"
#include "constants.h"
#include "models/sale_customer_id.h"
#include "support/broadcast_fixture.h"
#include "support/other_device_sale.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using customertest::customer;

namespace {

// The database is one shared instance, so the store of the previous test is closed before a new
// directory is opened. Each caller passes its own name to keep the directories apart.
void openStore(const QString& name) {
    DB& db = DB::instance();
    db.close();
    QVERIFY(db.open(testenv::freshDir(name)));
    QVERIFY(SettingsStore(db).insertDefaultSettings());
}

// Keeps the order of the list, so comparing names also checks the sorting.
QStringList namesOf(const QList<StoreUser>& users) {
    QStringList names;
    for (const StoreUser& user : users) {
        names.append(user.name);
    }
    return names;
}

// Five customers: two share a phone; "amir" and "Bahar" tie at 0 in the purchase orders.
void storeFive() {
    DB& db = DB::instance();
    QVERIFY(CustomerStore(db).insertStoreUser(customer(1, "0911", "Bahar")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(2, "0922", "amir")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(3, "0933", "Cyrus")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(4, "0944", "Dara")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(5, "0944", "Elham")));
    int id = 1;
    // Totals per phone are 300 for 0933 and 100 + 150 = 250 for 0944, which Dara and Elham share.
    // 0911 and 0922 have no invoice and count as 0. The sale to 0955 belongs to no customer and
    // must not add a row.
    for (const auto& [phone, amount] :
         QList<QPair<QString, qint64>>{{"0933", 300}, {"0944", 100}, {"0944", 150}, {"0955", 9}}) {
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
            InvoiceBuilder(id++).phone(phone).finalPrice(amount)));
    }
}

}  // namespace

class StoreUsersListTest : public QObject {
    Q_OBJECT
private slots:
    // The three orders; the purchase orders sum every invoice of the phone (both customers of
    // one phone get the whole sum) and break ties by name without case.
    void ordersOfThePage_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("alphabet") << "alphabet"
                                  << QStringList{"amir", "Bahar", "Cyrus", "Dara", "Elham"};
        // A key that is not recognised falls back to the alphabetical order.
        QTest::newRow("unknown key")
            << "other" << QStringList{"amir", "Bahar", "Cyrus", "Dara", "Elham"};
        // Cyrus has 300, Dara and Elham 250 each, amir and Bahar 0. Ties stay alphabetical in both
        // directions, so the "least" row is not simply this one reversed.
        QTest::newRow("most") << "most_purchase"
                              << QStringList{"Cyrus", "Dara", "Elham", "amir", "Bahar"};
        QTest::newRow("least") << "least_purchase"
                               << QStringList{"amir", "Bahar", "Dara", "Elham", "Cyrus"};
    }
    void ordersOfThePage() {
        QFETCH(QString, key);
        QFETCH(QStringList, names);
        openStore(QStringLiteral("customer-orders"));
        storeFive();
        const auto order = CustomerStore::customerOrderFromKey(key);
        const auto sync = CustomerStore(DB::instance()).readStoreUsersPage(order, 0);
        QVERIFY(sync.ok);
        QCOMPARE(namesOf(sync.value), names);
        // The blocking and the asynchronous read must agree, so the same expectation is checked
        // against both.
        auto future = CustomerStore(DB::instance()).readStoreUsersPageAsync(order, 0);
        future.waitForFinished();
        QCOMPARE(namesOf(future.result().value), names);
    }

    // 120 customers: 50, then 100 and 120 as the list is scrolled to its end, one empty read,
    // then no further read.
    void pagesOfFiftyUntilAnEmptyRead() {
        openStore(QStringLiteral("customer-pages"));
        DB& db = DB::instance();
        // One transaction covers all inserts, and returning false reports the failure to it.
        // Numbers are padded to three digits because the page sorts by name: unpadded, "c10" would
        // come before "c2".
        QVERIFY(db.transaction([&db] {
            for (int i = 1; i <= 120; ++i) {
                if (!CustomerStore(db).insertStoreUser(
                        customer(i, QStringLiteral("09%1").arg(i),
                                 QStringLiteral("c%1").arg(i, 3, 10, QChar('0'))))) {
                    return false;
                }
            }
            return true;
        }));
        StoreUsersList list(DB::instance());
        list.resize(900, 700);
        list.show();
        QCOMPARE(list.loadedUsers().size(), 50);
        QCOMPARE(list.rows().size(), 50);
        QScrollBar* bar = list.scrollArea()->verticalScrollBar();
        // The scroll bar has no range until the rows are laid out, and moving it before then would
        // trigger no load.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCOMPARE(list.loadedUsers().size(), 100);
        list._loadUsersPage();
        QCOMPARE(list.loadedUsers().size(), 120);
        // The number names the next page to read: it starts at 1 and has grown by one for each of
        // the three pages that brought rows. The last page held only 20, yet a short page does not
        // mark the end.
        QCOMPARE(list.pageNumber(), 4);
        QVERIFY(!list.isAtEnd());
        list._loadUsersPage();
        // Only a read without rows marks the end, and it leaves the page number alone. The call
        // after it must change nothing.
        QVERIFY(list.isAtEnd());
        QCOMPARE(list.pageNumber(), 4);
        list._loadUsersPage();
        QCOMPARE(list.loadedUsers().size(), 120);
        QCOMPARE(namesOf(list.loadedUsers()).first(), QStringLiteral("c001"));
        QCOMPARE(namesOf(list.loadedUsers()).last(), QStringLiteral("c120"));
    }

    // A sort change reads from page 1; the page still under way for the old order is dropped.
    void sortChangeDropsALatePage() {
        openStore(QStringLiteral("customer-sort-change"));
        storeFive();
        StoreUsersList list(DB::instance());
        list.chooseSort(QStringLiteral("most_purchase"));
        // The second choice comes with no event loop in between, so the first order's page has had
        // no chance to be delivered.
        list.chooseSort(QStringLiteral("least_purchase"));
        QTRY_VERIFY(!list.isLoading());
        QCoreApplication::processEvents();
        QCOMPARE(namesOf(list.loadedUsers()),
                 (QStringList{"amir", "Bahar", "Dara", "Elham", "Cyrus"}));
        // One page has been read since the reset to 1. Had the late page been accepted as well,
        // the five names would be wrong or doubled.
        QCOMPARE(list.pageNumber(), 2);
        // The chip of the current order does nothing.
        list.chooseSort(QStringLiteral("least_purchase"));
        QVERIFY(!list.isLoading());
        QCOMPARE(list.loadedUsers().size(), 5);
    }

    // Search over name, phone and row id; Persian digits read as ASCII, Arabic-Indic do not;
    // "%" and "_" are wildcards (bound, never spliced).
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("name, any case") << "BAH" << QStringList{"Bahar"};
        QTest::newRow("Persian digits") << "۰۹۳" << QStringList{"Cyrus"};
        QTest::newRow("Arabic-Indic digits") << "٠٩٣" << QStringList{};
        QTest::newRow("row id, not the number shown") << "17" << QStringList{"Farid"};
        // The text may match anywhere in the name, so "Dara" fits through its "ar" and "Bahar"
        // through its ending. "Cyrus" has no "a", and "Elham" has no "r" after its "a".
        QTest::newRow("percent wildcard") << "a%r" << QStringList{"amir", "Bahar", "Dara", "Farid"};
        // The underscore stands for exactly one character, so 0944 fits and both customers with
        // that phone are found.
        QTest::newRow("underscore wildcard") << "09_4" << QStringList{"Dara", "Elham"};
        QTest::newRow("quote is a value") << "' OR 1=1 --" << QStringList{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        openStore(QStringLiteral("customer-search"));
        storeFive();
        // Row id 17 and number 3 differ on purpose, and no phone contains "17", so a hit on that
        // text can come only from the id.
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(customer(17, "0777", "Farid", 3)));
        StoreUsersList list(DB::instance());
        list.searchField()->setText(text);
        QTRY_COMPARE(namesOf(list.searchResults()), names);
        // Results replace the loaded customers on screen, so a search without hits must show
        // nobody although six are loaded.
        QCOMPARE(namesOf(list.shownUsers()), names);
    }

    void blankSearchShowsNotFoundWithoutQuery() {
        openStore(QStringLiteral("customer-blank-search"));
        storeFive();
        StoreUsersList list(DB::instance());
        list.show();
        list.searchField()->setText(QStringLiteral("   "));
        // Checked with no wait after typing: blank text is settled on the spot.
        QVERIFY(list.shownUsers().isEmpty());
        QCOMPARE(list.emptyTitle()->text(), QStringLiteral("مشتری پیدا نشد!"));
        list.searchField()->clear();
        // The loaded customers were kept during the search, so clearing the field brings them back
        // without a new read.
        QCOMPARE(list.shownUsers().size(), 5);
    }

    void emptyStoreAndFailedRead() {
        openStore(QStringLiteral("customer-empty"));
        {
            StoreUsersList list(DB::instance());
            list.show();
            QVERIFY(!list.isLoading());
            // An empty store reaches the end with its very first read, and the title says that no
            // customer exists yet, unlike the "not found" title of a search.
            QVERIFY(list.isAtEnd());
            QCOMPARE(list.emptyTitle()->text(),
                     QStringLiteral("هنوز مشتری ثبت نکرده‌اید!"));
            QVERIFY(list.emptyTitle()->isVisible());
        }
        // A read that fails ends the loading row; the next trigger tries again.
        QVERIFY(DB::instance().exec(QStringLiteral("ALTER TABLE StoreUsers RENAME TO Gone")));
        StoreUsersList list(DB::instance());
        QVERIFY(!list.isLoading());
        // A failed read must not count as the end. If it did, the later _loadUsersPage call would
        // do nothing, as it does after an empty page.
        QVERIFY(!list.isAtEnd());
        QVERIFY(DB::instance().exec(QStringLiteral("ALTER TABLE Gone RENAME TO StoreUsers")));
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(customer(1, "1", "x")));
        list._loadUsersPage();
        QCOMPARE(list.loadedUsers().size(), 1);
    }

    // What the sheets hand back: a new customer on top with number 0 whatever the order; an
    // edited one in both lists and in its row.
    void sheetResultsAreShown() {
        openStore(QStringLiteral("customer-results"));
        storeFive();
        StoreUsersList list(DB::instance());
        // "Zed" would sort last by name, so finding it first shows that a new customer skips the
        // chosen order.
        list.applyNewUser({{"id", 90}, {"name", "Zed"}, {"phone", "0990"}, {"address", ""}});
        QCOMPARE(list.loadedUsers().first().name, QStringLiteral("Zed"));
        QCOMPARE(list.loadedUsers().first().seqId, 0);
        list.applyEditedUser(3, {{"userId", 3}, {"name", "Kourosh"}, {"address", "Yazd"}});
        // The list is now Zed, amir, Bahar, then customer 3. The renamed row keeps its place,
        // though "Kourosh" would sort after "Elham". The edit is also written to the store, which
        // the lines below read back.
        QCOMPARE(list.loadedUsers().at(3).name, QStringLiteral("Kourosh"));
        const auto stored = CustomerStore(DB::instance()).getStoreUserById(3);
        QCOMPARE(stored->name, QStringLiteral("Kourosh"));
        QCOMPARE(stored->address, QStringLiteral("Yazd"));
    }

    // Customers that sales make while the page lives show first, as the store holds them: one
    // saved by this device's counter, and one another device's sale makes in the same second,
    // which takes the id the first one was saved under (the rows follow the id it moved to).
    void customersMadeBySalesShow() {
        openStore(QStringLiteral("customer-sales"));
        storeFive();
        StoreUsersList list(DB::instance());
        list.show();
        QTRY_VERIFY(!list.isLoading());
        QCOMPARE(list.loadedUsers().size(), 5);

        const qint64 second =
            salecustomer::idOf(QStringLiteral("2025-03-07"), QStringLiteral("09:10"), 0);
        QCOMPARE(
            CustomerStore(DB::instance())
                .addSaleCustomer(QStringLiteral("0966"), QStringLiteral("Zed"), QString(), second),
            WriteResult::Written);
        const bfix::Applied sale = bfix::apply(otherDeviceSale(
            900, 1, QStringLiteral(R"([{"productId":1,"basePrice":1500,"count":1}])"),
            QStringLiteral("0977")));
        QVERIFY2(sale.ok, qPrintable(sale.error));
        // The sale has been applied to the store by now, and this event is raised before the list
        // is expected to catch up, hence the wait on the comparison below.
        constants::newService().invoke(busevent::socketActivity);

        // Phone and id are joined into one text, so a single comparison covers the order, the
        // members and the ids after the move.
        const auto shown = [&list] {
            QStringList rows;
            for (const StoreUser& user : list.loadedUsers())
                rows << QStringLiteral("%1 %2").arg(user.phone).arg(user.id);
            return rows.join(QLatin1String(", "));
        };
        // 0977 takes the contested id and 0966 moves to the next one. Both stand above the five
        // stored customers, which keep their alphabetical order.
        const QString expected =
            QStringLiteral("0977 %1, 0966 %2, 0922 2, 0911 1, 0933 3, 0944 4, 0944 5")
                .arg(second)
                .arg(second + 1);
        QTRY_COMPARE(shown(), expected);
        QCOMPARE(list.rows().size(), 7);
    }

    void initialsAndGradients_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // An empty name and the placeholder text share a fixed grey pair instead of a computed
        // one, and both show the same fallback letter.
        QTest::newRow("empty") << ""
                               << "م"
                               << "#8E9EAB"
                               << "#EEF2F3";
        QTest::newRow("no name text") << "بدون نام"
                                      << "م"
                                      << "#8E9EAB"
                                      << "#EEF2F3";
        // The gradient is picked by the sum of the character codes modulo 6. Three blanks give 3 *
        // 32 = 96 and so index 0: they count as a name for the colour, while the initial falls
        // back as for an empty one.
        QTest::newRow("blanks: 96 % 6 = 0") << "   "
                                            << "م"
                                            << "#6366F1"
                                            << "#4F46E5";
        // The leading blank is skipped for the initial but counted in the sum: 32 + 65 + 108 + 105
        // = 310, index 4. Trimming first would give 278, index 2, and another colour.
        QTest::newRow("untrimmed sum: 310 % 6 = 4") << " Ali"
                                                    << "A"
                                                    << "#10B981"
                                                    << "#059669";
        QTest::newRow("177 % 6 = 3") << "Bo"
                                     << "B"
                                     << "#F59E0B"
                                     << "#D97706";
        // The codes are added whole, not byte by byte: 1587 + 1575 + 1585 + 1575 = 6322, which
        // lands on index 4, the same pair as " Ali".
        QTest::newRow("Persian: 6322 % 6 = 4") << "سارا"
                                               << "س"
                                               << "#10B981"
                                               << "#059669";
    }
    void initialsAndGradients() {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QCOMPARE(StoreUsersList::_getInitials(name), initial);
        QCOMPARE(StoreUsersList::_getAvatarGradient(name),
                 (QPair<QString, QString>{first, second}));
    }
};

QTEST_MAIN(StoreUsersListTest)
#include "store_users_list_test.moc"
