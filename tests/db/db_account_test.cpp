#include "db/db.h"
#include "platform/clock.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/invoice_queue_store.h"
#include "db/kept_sales_store.h"
#include "db/settings_store.h"
#include "bus/store_reset.h"
#include "constants.h"
#include "services/account_sign_out.h"
#include "services/kept_sales_notice.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <QtTest>

// The account row, the replay marker and clearing.
class DbAccountTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-account"))));
        DB::instance().setClock(&_clock);
    }
    void cleanup() {
        DB::instance().setClock(nullptr);
        DB::instance().close();
    }

    void insertUserFillsDefaultsAndRoundTrips();
    void insertUserReplacesWholeRow();
    void insertUserReportsFailure();
    void getUserListsEveryRow();
    void updateFirstUserWritesOnlyGivenValues();
    void deviceInfoAndDelete();
    void lastClubDate();
    void replayMarker();
    void clearingEmptiesAllButKeptRights();
    void clearingRefusesWhileSalesAreUnsent();
    void clearingCanKeepOrDiscardUnsentSales();
    void unsentSalesWaitForTheirOwnStore();
    void clearingLeavesNoRowInTheFileOrItsLog();
    void keptSalesComeBackOnlyAsUnsentSalesOfTheirStore();
    void refusedSignOutTellsNothingToLeave();
    void sessionCheckIsTheSignedInAccounts();

private:
    static userModel account(qint64 id);
    static void addInvoice(qint64 id, int isRegistered);
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(1, 30))};
};

userModel DbAccountTest::account(qint64 id) {
    userModel user;
    user.id = id;
    user.userName = QStringLiteral("09121234567");
    user.userCode = QStringLiteral("c0de");
    user.name = QStringLiteral("کافه نارنج");
    user.deviceNumber = 2;
    user.deviceCode = QStringLiteral("D2");
    return user;
}

void DbAccountTest::addInvoice(qint64 id, int isRegistered) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                       "allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered) "
                       "VALUES (?, 0, '', '[]', '2025-03-07', '10:00', '{}', 0, 0, 1000, 0, ?)"),
        {id, isRegistered}));
}

void DbAccountTest::insertUserFillsDefaultsAndRoundTrips() {
    DB& db = DB::instance();
    QVERIFY(AccountStore(db).insertUser(account(42)));
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM Users"));
    QVERIFY(row);
    QCOMPARE(row->value("latitude").toString(), QStringLiteral("35.6892"));
    QCOMPARE(row->value("longitude").toString(), QStringLiteral("51.3890"));
    QCOMPARE(row->value("address").toString(), QString());
    QCOMPARE(row->value("lastClubDate").toString(), QString());
    QVERIFY(row->value("phone").isNull());
    const QList<userModel> users = AccountStore(db).getUser();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].id, std::optional<qint64>(42));
    QCOMPARE(users[0].userName, QStringLiteral("09121234567"));
    QCOMPARE(users[0].name, std::optional<QString>(QStringLiteral("کافه نارنج")));
    QCOMPARE(users[0].deviceNumber, std::optional<qint64>(2));
    QCOMPARE(users[0].managerName, std::nullopt);
    QCOMPARE(users[0].latitude, std::optional<QString>(QStringLiteral("35.6892")));
    QVERIFY(!users[0].toMap().contains(QStringLiteral("phone")));
}

void DbAccountTest::insertUserReplacesWholeRow() {
    DB& db = DB::instance();
    userModel first = account(42);
    first.address = QStringLiteral("تهران");
    first.managerName = QStringLiteral("رضا");
    QVERIFY(AccountStore(db).insertUser(first));
    QVERIFY(AccountStore(db).insertUser(account(42)));
    const QList<userModel> users = AccountStore(db).getUser();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].address, std::optional<QString>(QString()));
    QCOMPARE(users[0].managerName, std::nullopt);
}

void DbAccountTest::insertUserReportsFailure() {
    DB& db = DB::instance();
    // A table made read-only by a trigger stands in for a write that cannot happen.
    QVERIFY(
        db.exec(QStringLiteral("CREATE TRIGGER no_users BEFORE INSERT ON Users BEGIN "
                               "SELECT RAISE(ABORT, 'disk is full'); END")));
    QVERIFY(!AccountStore(db).insertUser(account(1)));
    QVERIFY(db.lastError().contains(QStringLiteral("disk is full")));
    QVERIFY(AccountStore(db).getUser().isEmpty());
}

void DbAccountTest::getUserListsEveryRow() {
    DB& db = DB::instance();
    QVERIFY(AccountStore(db).getUser().isEmpty());
    QVERIFY(AccountStore(db).insertUser(account(9)));
    QVERIFY(AccountStore(db).insertUser(account(3)));
    const QList<userModel> users = AccountStore(db).getUser();
    QCOMPARE(users.size(), 2);
    QCOMPARE(users[0].id, std::optional<qint64>(3));
    QCOMPARE(users[1].id, std::optional<qint64>(9));
}

void DbAccountTest::updateFirstUserWritesOnlyGivenValues() {
    DB& db = DB::instance();
    AccountStore::StoreProfile profile;
    profile.latitude = QStringLiteral("36.1");
    profile.longitude = QStringLiteral("52.2");
    QVERIFY(AccountStore(db).updateFirstUser(profile));  // No row: nothing changes, not a failure.
    QVERIFY(AccountStore(db).getUser().isEmpty());

    QVERIFY(AccountStore(db).insertUser(account(42)));
    QVERIFY(AccountStore(db).updateFirstUser(profile));
    userModel user = AccountStore(db).getUser().value(0);
    QCOMPARE(user.latitude, std::optional<QString>(QStringLiteral("36.1")));
    QCOMPARE(user.name, std::optional<QString>(QStringLiteral("کافه نارنج")));

    profile.name = QString();  // The empty text counts as a value.
    profile.city = QStringLiteral("شیراز");
    QVERIFY(AccountStore(db).updateFirstUser(profile));
    user = AccountStore(db).getUser().value(0);
    QCOMPARE(user.name, std::optional<QString>(QString()));
    QCOMPARE(user.city, std::optional<QString>(QStringLiteral("شیراز")));
    QCOMPARE(user.province, std::nullopt);
}

void DbAccountTest::deviceInfoAndDelete() {
    DB& db = DB::instance();
    QVERIFY(AccountStore(db).insertUser(account(42)));
    QVERIFY(AccountStore(db).updateUserDeviceInfo(42, 5, QStringLiteral("D5")));
    QCOMPARE(AccountStore(db).getUser().value(0).deviceCode,
             std::optional<QString>(QStringLiteral("D5")));
    QVERIFY(AccountStore(db).updateUserDeviceInfo(7, 1, QStringLiteral("X")));
    QVERIFY(AccountStore(db).deleteUser(7));
    QCOMPARE(AccountStore(db).getUser().size(), 1);
    QVERIFY(AccountStore(db).deleteUser(42));
    QVERIFY(AccountStore(db).getUser().isEmpty());
}

void DbAccountTest::lastClubDate() {
    DB& db = DB::instance();
    QCOMPARE(AccountStore(db).updateLastClubDate(), WriteResult::NothingToChange);
    QVERIFY(AccountStore(db).insertUser(account(42)));
    QCOMPARE(AccountStore(db).updateLastClubDate(), WriteResult::Written);
    QCOMPARE(AccountStore(db).getUser().value(0).lastClubDate, QStringLiteral("2025-03-07"));
}

void DbAccountTest::replayMarker() {
    DB& db = DB::instance();
    QCOMPARE(AccountStore(db).getLastTemporaryDataId(), 0);
    QVERIFY(AccountStore(db).upsertTemporaryData(105));
    QVERIFY(AccountStore(db).upsertTemporaryData(230));
    QVERIFY(AccountStore(db).upsertTemporaryData(105));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TemporaryData")).toInt(), 2);
    QCOMPARE(AccountStore(db).getLastTemporaryDataId(), 230);
}

void DbAccountTest::clearingEmptiesAllButKeptRights() {
    DB& db = DB::instance();
    QVERIFY(AccountStore(db).insertUser(account(42)));
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    QVERIFY(AccountStore(db).upsertTemporaryData(5));
    addInvoice(1, 1);
    QVERIFY(db.exec(QStringLiteral("INSERT INTO SmsTemplates (content) VALUES ('a'), ('b')")));
    QVERIFY(db.exec(QStringLiteral(
        "INSERT INTO Reminders (title, description, date, addedDate) VALUES ('چک', '', '2025-03-10', '2025-03-07')")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO Bookmarks (id, name) VALUES (1, 'x')")));
    // A day's figures of the dashboards' book: the left store's sales too.
    QVERIFY(db.exec(QStringLiteral(
        "INSERT INTO DashboardBookDays (day, token, figures) VALUES (2460742, 't', x'00')")));
    QVERIFY(AccountStore(db).clearDatabase());
    const QList<QVariantMap> tables = db.selectRows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "AND name NOT LIKE 'StoreUsersSearch_%'"));
    // The schema's tables, the three of the sold lines with their notes still to fold, the
    // customer search index (whose own tables hold its settings), the stock counts' order, the
    // device's kept rights and the dashboards' book with its journal and its days.
    QCOMPARE(tables.size(), 24 + 4 + 1 + 1 + 1 + 3);
    // Nothing of the account stays readable, the store's reminders included; only the rights
    // this device had under account 42 are kept, under its id.
    for (const QVariantMap& row : tables) {
        const QString table = row.value(QStringLiteral("name")).toString();
        const int count =
            db.selectValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
        QCOMPARE(count, table == QLatin1String("DeviceRights") ? 1 : 0);
    }
    QCOMPARE(db.selectValue(QStringLiteral("SELECT accountId FROM DeviceRights")).toInt(), 42);
    // AUTOINCREMENT keeps counting after the clearing.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO SmsTemplates (content) VALUES ('c')")));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT MAX(id) FROM SmsTemplates")).toInt(), 3);
}

void DbAccountTest::clearingRefusesWhileSalesAreUnsent() {
    DB& db = DB::instance();
    QVERIFY(AccountStore(db).insertUser(account(42)));
    addInvoice(1, 1);
    addInvoice(-1700000000001, 0);
    addInvoice(-1700000000002, 0);
    QCOMPARE(AccountStore(db).unsentInvoiceCount(), 2);
    QVERIFY(!AccountStore(db).clearDatabase());
    QVERIFY(db.lastError().contains(QStringLiteral("2 فاکتور")));
    QCOMPARE(AccountStore(db).getUser().size(), 1);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")).toInt(), 3);
}

void DbAccountTest::clearingCanKeepOrDiscardUnsentSales() {
    DB& db = DB::instance();
    QVERIFY(AccountStore(db).insertUser(account(42)));
    addInvoice(1, 1);
    addInvoice(-1700000000001, 0);
    QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Keep));
    QVERIFY(AccountStore(db).getUser().isEmpty());
    // Kept aside for account 42, out of the store's tables.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")).toInt(), 0);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT accountId FROM KeptSales")).toLongLong(), 42);
    QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Discard));
    QCOMPARE(AccountStore(db).unsentInvoiceCount(), 0);
}

// Unsent sales belong to the store they were made in: signed out, they are neither sent, shown
// nor counted while another store is signed in here (which is told how many of which store
// wait), and they are that store's unsent sales again, each once, when it signs in again.
void DbAccountTest::unsentSalesWaitForTheirOwnStore() {
    DB& db = DB::instance();
    auto addSale = [&db](qint64 id, const QString& payId, const QString& phone) {
        QVERIFY(db.exec(
            QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, "
                           "time, allOrders, debt, hasDebt, finalPrice, remindPrice, "
                           "isRegistered) VALUES (?, 0, ?, ?, '2025-03-07', '10:00', '[]', 0, 0, "
                           "1500, 0, 0)"),
            {id, phone, payId}));
    };
    auto unsentPayIds = [&db] {
        QStringList payIds;
        for (const QVariantMap& row : InvoiceQueueStore(db).listUnsent().value) {
            payIds << row.value(QStringLiteral("paymentItems")).toString();
        }
        return payIds;
    };
    userModel demo = account(42);
    userModel other = account(9);
    other.userName = QStringLiteral("09350000009");
    other.name = QStringLiteral("نان سحر");

    QVERIFY(AccountStore(db).insertUser(demo));
    addInvoice(1, 1);
    addSale(1741330000000000, QStringLiteral("DEM-100001-1"), QStringLiteral("09121111111"));
    addSale(1741330000001000, QStringLiteral("DEM-100002-2"), QString());
    QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Keep));

    // Another store signs in: nothing of the demo store's sales is its own.
    QVERIFY(AccountStore(db).insertUser(other));
    QVERIFY(KeptSalesStore(db).restoreFor(9));
    QCOMPARE(InvoiceQueueStore(db).countUnsent().value, 0);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")).toInt(), 0);
    const std::optional<QString> notice = keptSalesNotice(db, 9);
    QVERIFY(notice);
    QVERIFY2(notice->contains(QStringLiteral("2 فاکتور فروش")), qPrintable(*notice));
    QVERIFY2(notice->contains(QStringLiteral("«کافه نارنج (09121234567)»")), qPrintable(*notice));
    QVERIFY2(notice->contains(QStringLiteral("با ورود دوباره به حساب همان فروشگاه ارسال")),
             qPrintable(*notice));
    // That store's own offline sale is kept for it in turn.
    addSale(1741330000002000, QStringLiteral("NAN-100003-3"), QString());
    QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Keep));

    // The demo store again: its two sales, each once, and only them; told of the other's.
    QVERIFY(AccountStore(db).insertUser(demo));
    QVERIFY(KeptSalesStore(db).restoreFor(42));
    QVERIFY(KeptSalesStore(db).restoreFor(42));
    QCOMPARE(unsentPayIds(),
             (QStringList{QStringLiteral("DEM-100001-1"), QStringLiteral("DEM-100002-2")}));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT phone FROM StoreMainInvoices WHERE id = "
                                           "1741330000000000"))
                 .toString(),
             QStringLiteral("09121111111"));
    const std::optional<QString> back = keptSalesNotice(db, 42);
    QVERIFY(back && back->contains(QStringLiteral("1 فاکتور فروش")) &&
            back->contains(QStringLiteral("نان سحر")));
    QVERIFY(!keptSalesNotice(db, 0).value_or(QString()).contains(QStringLiteral("کافه نارنج")));
}

// What a sign-out clears is gone from the database file and from its log, not only from its
// tables: a customer's phone is readable in neither afterwards.
void DbAccountTest::clearingLeavesNoRowInTheFileOrItsLog() {
    DB& db = DB::instance();
    const QByteArray phone = "09127654321";
    QVERIFY(AccountStore(db).insertUser(account(42)));
    QVERIFY(db.transaction([&] {
        for (int i = 0; i < 200; ++i) {
            if (!db.exec(QStringLiteral("INSERT INTO Expenses (name, price, date) VALUES (?, ?, "
                                        "'2025-03-07')"),
                         {QStringLiteral("خرید از %1 شماره %2").arg(QLatin1String(phone)).arg(i),
                          1000 + i})) {
                return false;
            }
        }
        return true;
    }));
    auto holding = [&phone](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(phone);
    };
    const QString wal = db.filePath() + QStringLiteral("-wal");
    QVERIFY(holding(wal) || holding(db.filePath()));
    QVERIFY(AccountStore(db).clearDatabase());
    QVERIFY2(!holding(wal), "the log still holds the cleared rows");
    QVERIFY2(!holding(db.filePath()), "the file still holds the cleared rows");
}

// What the restore of kept sales puts back: a sale the store already holds registered under the
// same pay id (the server booked it before the link went) is dropped; an entry that does not
// read stays aside and is named in the notice, never an empty row; a sale put back takes its
// stock again, as an unsent sale does; sales of an unknown account are never said to be sent.
void DbAccountTest::keptSalesComeBackOnlyAsUnsentSalesOfTheirStore() {
    DB& db = DB::instance();
    auto keep = [&db](qint64 account, const QString& payId, const QString& invoice) {
        QVERIFY(KeptSalesStore(db).waitingOtherThan(0).ok);  // the table is made
        QVERIFY(db.exec(QStringLiteral("INSERT INTO KeptSales (accountId, storeName, payId, "
                                       "invoice) VALUES (?, 'کافه نارنج', ?, ?)"),
                        {account, payId, invoice}));
    };
    // A kept row as the sign-out writes it: one line of `count` of product 5.
    auto sale = [](qint64 id, const QString& payId, int count) {
        const QJsonArray lines{QJsonObject{{QStringLiteral("count"), QString::number(count)},
                                           {QStringLiteral("productId"), QStringLiteral("5")}}};
        const QJsonObject row{
            {QStringLiteral("id"), id},
            {QStringLiteral("off"), 0},
            {QStringLiteral("phone"), QString()},
            {QStringLiteral("paymentItems"), payId},
            {QStringLiteral("date"), QStringLiteral("2025-03-07")},
            {QStringLiteral("time"), QStringLiteral("10:00")},
            {QStringLiteral("allOrders"),
             QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact))},
            {QStringLiteral("debt"), 0},
            {QStringLiteral("hasDebt"), 0},
            {QStringLiteral("finalPrice"), 1500},
            {QStringLiteral("remindPrice"), 0},
            {QStringLiteral("isRegistered"), 0}};
        return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
    };
    QVERIFY(AccountStore(db).insertUser(account(42)));
    QVERIFY(bfix::seedProduct(5, 40, 1500, 900, QStringLiteral("نان")));
    // Booked by the server before the sign-out's link went: the download brought it.
    QVERIFY(
        db.exec(QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, "
                               "date, time, allOrders, debt, hasDebt, finalPrice, "
                               "remindPrice, isRegistered) VALUES (1001, 0, '', 'DEM-1', "
                               "'2025-03-07', '10:00', '[]', 0, 0, 1500, 0, 1)")));
    keep(42, QStringLiteral("DEM-1"), sale(1741330000000000, QStringLiteral("DEM-1"), 1));
    keep(42, QStringLiteral("DEM-2"), sale(1741330000001000, QStringLiteral("DEM-2"), 2));
    keep(42, QStringLiteral("DEM-3"), QStringLiteral("{\"id\": 17, \"allOrd"));
    keep(0, QStringLiteral("ANY-4"), sale(1741330000002000, QStringLiteral("ANY-4"), 1));

    QVERIFY(KeptSalesStore(db).restoreFor(42));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE "
                                           "paymentItems = 'DEM-1'"))
                 .toInt(),
             1);
    QCOMPARE(InvoiceQueueStore(db).countUnsent().value, 1);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT paymentItems FROM StoreMainInvoices WHERE "
                                           "isRegistered = 0"))
                 .toString(),
             QStringLiteral("DEM-2"));
    QCOMPARE(
        db.selectValue(QStringLiteral("SELECT count FROM StoreProducts WHERE id = 5")).toDouble(),
        38.0);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT payId FROM KeptSales WHERE accountId = 42"))
                 .toString(),
             QStringLiteral("DEM-3"));
    const QString notice = keptSalesNotice(db, 42).value_or(QString());
    QVERIFY2(notice.contains(QStringLiteral(
                 "1 فاکتور فروش ارسال‌نشدهٔ این فروشگاه")) &&
                 notice.contains(QStringLiteral("خوانده نشد و کنار گذاشته شد")),
             qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("از حسابی که شناخته نشد")) &&
                 notice.contains(
                     QStringLiteral("به هیچ فروشگاهی ارسال نمی‌شوند")),
             qPrintable(notice));
    QVERIFY2(!notice.contains(QStringLiteral("ارسال می‌شوند")), qPrintable(notice));
    // Again: nothing twice, the stock taken once.
    QVERIFY(KeptSalesStore(db).restoreFor(42));
    QCOMPARE(InvoiceQueueStore(db).countUnsent().value, 1);
    QCOMPARE(
        db.selectValue(QStringLiteral("SELECT count FROM StoreProducts WHERE id = 5")).toDouble(),
        38.0);
}

// The person's sign-out refused for unsent sales changes nothing: nothing is told to leave the
// store (a counter would let go of its tabs).
void DbAccountTest::refusedSignOutTellsNothingToLeave() {
    DB& db = DB::instance();
    QVERIFY(AccountStore(db).insertUser(account(42)));
    addInvoice(1741330000000000, 0);
    QSignalSpy leaving(&StoreReset::instance(), &StoreReset::leaving);
    QVERIFY(!accountsignout::signOut(db, AccountStore::UnsentSales::Refuse));
    QCOMPARE(leaving.size(), 0);
    QCOMPARE(AccountStore(db).getUser().size(), 1);
}

// The session check that numbers the device holds for the account it was made for: a sign-out
// forgets it, and another account signed in (a sign-up after a sign-out, without a restart) is
// checked and numbered again by the home page.
void DbAccountTest::sessionCheckIsTheSignedInAccounts() {
    constants::setUser(account(42));
    constants::setSessionChecked();
    QVERIFY(constants::sessionChecked());
    StoreReset::instance().announce();  // the sign-out lets go of the store
    QVERIFY(!constants::hasUser());
    QVERIFY(!constants::sessionChecked());
    constants::setUser(account(9));
    QVERIFY(!constants::sessionChecked());
    constants::setSessionChecked();
    QVERIFY(constants::sessionChecked());
    constants::setUser(account(42));  // another account with no sign-out between
    QVERIFY(!constants::sessionChecked());
    constants::clearUser();
}

QTEST_GUILESS_MAIN(DbAccountTest)
#include "db_account_test.moc"
