/*
 * Exercises the customer side of the store against a real database file: numbering and replacing
 * customers, club credit, payment transactions, debt lists, buyers of a product or a period, and
 * text search. init() opens a database in a fresh folder and cleanup() closes it, so a test sees
 * just the rows it wrote. The tests write through CustomerStore and the addInvoice() helper, and
 * turn to raw SQL for values the typed calls would not store. The search tests take a plain table
 * scan as the truth and require the indexed search to return the same rows in the same order.
 */
#include "db/customer_search.h"
#include "db/db.h"
#include "support/invoice_builder.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

#include <QtTest>

namespace {

// Leaves seqId unset, which makes insertStoreUser() hand out the next number; a test that cares
// about the number sets it on the returned record.
StoreUser customer(qint64 id, const QString& phone, const QString& name = QStringLiteral("مشتری")) {
    StoreUser user;
    user.id = id;
    user.phone = phone;
    user.name = name;
    return user;
}

// hasDebt becomes a debt of 1000 or 0, and the id doubles as the invoice's sequence number, which
// the transaction test later reads back as 70. A failed QVERIFY leaves this helper, not the test
// that called it, so the caller goes on running with the test marked as failed.
void addInvoice(qint64 id, const QString& phone, const QString& date, bool hasDebt = false,
                const QString& allOrders = QStringLiteral("[]"), const QString& time = "10:00") {
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(InvoiceBuilder(id)
                                            .phone(phone)
                                            .date(date)
                                            .time(time)
                                            .lines(allOrders)
                                            .debt(hasDebt ? 1000 : 0)
                                            .seq(id)));
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the content.
QList<qint64> userIds(const QList<QVariantMap>& rows) {
    QList<qint64> ids;
    for (const auto& row : rows) {
        ids.append(row.value("id").toLongLong());
    }
    return ids;
}

}  // namespace

class CustomersTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and again before each data row, so rows of a data-driven test
    // do not see one another's changes.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("customers")))); }
    void cleanup() { DB::instance().close(); }

    void newCustomersAreNumberedAndReplacedWhole();
    void containingSearchFindsWhatAScanFinds_data();
    void containingSearchFindsWhatAScanFinds();
    void searchIndexLeftForLaterIsMadeOnAWorker();
    void selectedFlagReadsDifferentlyPerReader();
    void usersArePagedByThirty();
    void clubCreditIsCreditedAndRead();
    void transactionsKeepOneRowPerIdAndNameTheirInvoice();
    void transactionsWithATimeAreListedNewestFirst();
    void debtListsPageAndStream();
    void buyersOfAProductAreFoundByLine();
    void buyersByDateRangeAndNewestBuyers();
    void invoicesOfOnePhoneArePaged();
};

void CustomersTest::newCustomersAreNumberedAndReplacedWhole() {
    DB& db = DB::instance();
    QVERIFY(CustomerStore(db).insertStoreUser(customer(10, "0911")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(11, "0912")));
    StoreUser numbered = customer(12, "0913");
    // A number that is already set is kept. The next unnumbered customer gets 41, one above the
    // highest in the table; a count of the rows would have given 4.
    numbered.seqId = 40;
    QVERIFY(CustomerStore(db).insertStoreUser(numbered));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(13, "0914")));
    QCOMPARE(CustomerStore(db).getStoreUserById(10)->seqId, qint64(1));
    QCOMPARE(CustomerStore(db).getStoreUserById(11)->seqId, qint64(2));
    QCOMPARE(CustomerStore(db).getStoreUserById(12)->seqId, qint64(40));
    QCOMPARE(CustomerStore(db).getStoreUserById(13)->seqId, qint64(41));

    // Writing an existing id replaces the row: a record without credit writes 0.
    QCOMPARE(CustomerStore(db).increaseUserLotteryIfPossible(10, 5000), WriteResult::Written);
    StoreUser again = customer(10, "0911", QStringLiteral("نام تازه"));
    // The replacement brings its number along because the whole row is rewritten; without one it
    // would be treated like a new customer and numbered again.
    again.seqId = 1;
    QVERIFY(CustomerStore(db).insertStoreUser(again));
    QCOMPARE(CustomerStore(db).getUserLotteryByPhone("0911"), qint64(0));
    QCOMPARE(CustomerStore(db).getStoreUserByPhone("0911")->name, QStringLiteral("نام تازه"));
    // A customer read back and written again keeps its credit.
    QCOMPARE(CustomerStore(db).increaseUserLotteryIfPossible(11, 7000), WriteResult::Written);
    QVERIFY(CustomerStore(db).insertStoreUser(*CustomerStore(db).getStoreUserById(11)));
    QCOMPARE(CustomerStore(db).getUserLotteryByPhone("0912"), qint64(7000));

    // Changes name and address alone; the phone read back below has to be the old one.
    QVERIFY(CustomerStore(db).updateStoreUser(13, QStringLiteral("رضا"), QStringLiteral("شیراز")));
    const auto updated = CustomerStore(db).getStoreUserById(13);
    QCOMPARE(updated->name, QStringLiteral("رضا"));
    QCOMPARE(updated->address, QStringLiteral("شیراز"));
    QCOMPARE(updated->phone, QStringLiteral("0914"));
    QVERIFY(!CustomerStore(db).getStoreUserByPhone("0999"));
    // The quotes and SQL words are compared as part of the phone text. They match no row, so the
    // answer is the same empty one as for an unknown phone.
    QVERIFY(!CustomerStore(db).getStoreUserByPhone("' OR 1=1 --"));
}

void CustomersTest::selectedFlagReadsDifferentlyPerReader() {
    DB& db = DB::instance();
    QVERIFY(CustomerStore(db).insertStoreUser(customer(1, "0911")));
    QVERIFY(db.exec("UPDATE StoreUsers SET selected = NULL WHERE id = 1"));
    // A NULL flag reads as false through the lookup by phone but as true through the paged list,
    // while a stored 0 is false in the list. Code that moves a customer from one reader to the
    // other has to allow for this.
    QVERIFY(!CustomerStore(db).getStoreUserByPhone("0911")->selected);
    QVERIFY(CustomerStore(db).getPagedUsers(0).first().selected);
    QVERIFY(db.exec("UPDATE StoreUsers SET selected = 0 WHERE id = 1"));
    QVERIFY(!CustomerStore(db).getPagedUsers(0).first().selected);
}

void CustomersTest::usersArePagedByThirty() {
    DB& db = DB::instance();
    // One transaction around the 65 inserts spares a commit per row.
    QVERIFY(db.transaction([&]() {
        for (int i = 1; i <= 65; ++i) {
            if (!CustomerStore(db).insertStoreUser(customer(i, QStringLiteral("09%1").arg(i)))) {
                return false;
            }
        }
        return true;
    }));
    // Pages count from 0 and run from the highest id down: page 0 holds 65 to 36, page 1 starts at
    // 35, page 2 has the remaining 5, and page 3 is empty and not an error.
    const auto first = CustomerStore(db).getPagedUsers(0);
    QCOMPARE(first.size(), 30);
    QCOMPARE(first.first().id, qint64(65));
    QCOMPARE(first.last().id, qint64(36));
    QCOMPARE(first.first().seqId, qint64(0));  // not selected by the list
    QCOMPARE(CustomerStore(db).getPagedUsers(1).first().id, qint64(35));
    QCOMPARE(CustomerStore(db).getPagedUsers(2).size(), 5);
    QVERIFY(CustomerStore(db).getPagedUsers(3).isEmpty());
}

void CustomersTest::clubCreditIsCreditedAndRead() {
    DB& db = DB::instance();
    QVERIFY(CustomerStore(db).insertStoreUser(customer(1, "0911")));
    QCOMPARE(CustomerStore(db).increaseUserLotteryIfPossible(1, 50000), WriteResult::Written);
    // The phone is trimmed before the lookup, so the blanks around 0911 do not matter.
    QCOMPARE(CustomerStore(db).getUserLotteryByPhone("  0911 "), qint64(50000));
    QCOMPARE(CustomerStore(db).increaseUserLotteryIfPossible(1, 25000), WriteResult::Written);
    QCOMPARE(CustomerStore(db).getUserLotteryByPhone("0911"), qint64(75000));
    // Customer 2 does not exist. Crediting reports NothingToChange and must not create a row,
    // which the count of 1 confirms.
    QCOMPARE(CustomerStore(db).increaseUserLotteryIfPossible(2, 50000),
             WriteResult::NothingToChange);
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM StoreUsers").toInt(), 1);
    QCOMPARE(CustomerStore(db).getUserLotteryByPhone("0999"), qint64(0));
    // SQLite accepts text in a numeric column. A credit that is not a number reads as 0, the same
    // as for an unknown phone.
    QVERIFY(db.exec("UPDATE StoreUsers SET lottery = 'x' WHERE id = 1"));
    QCOMPARE(CustomerStore(db).getUserLotteryByPhone("0911"), qint64(0));
}

void CustomersTest::transactionsKeepOneRowPerIdAndNameTheirInvoice() {
    DB& db = DB::instance();
    addInvoice(70, "0911", "2025-03-01");
    const QVariantMap payment{{"id", 1},
                              {"phone", "0911"},
                              {"date", "2025-3-5"},
                              {"amount", 2000.0},
                              {"transactionType", "document"},
                              {"invoiceIds", 70},
                              {"description", "تسویه"}};
    QVERIFY(CustomerStore(db).insertOrUpdateTransaction(payment));
    QVERIFY(CustomerStore(db).insertOrUpdateTransaction(payment));  // the broadcast applied twice
    // Has no invoice and no description, and an amount given as text. Read back, these become
    // invoice id 0, an empty description and the number 500, while the invoice's number and device
    // code stay null because there is no invoice to take them from.
    QVERIFY(CustomerStore(db).insertOrUpdateTransaction({{"id", 2},
                                                         {"phone", "0911"},
                                                         {"date", "2025-03-09"},
                                                         {"amount", "500"},
                                                         {"transactionType", "document"}}));
    QVERIFY(CustomerStore(db).insertOrUpdateTransaction({{"id", 3},
                                                         {"phone", "0922"},
                                                         {"date", "2025-03-09"},
                                                         {"amount", 1},
                                                         {"transactionType", "document"}}));
    // Without a date and a transaction type the record is refused, and the list of two below shows
    // that nothing was stored for it.
    QVERIFY(!CustomerStore(db).insertOrUpdateTransaction(
        {{"id", 4}, {"phone", "0911"}, {"amount", 1}}));

    const auto rows = CustomerStore(db).getTransactionsByPhone("0911");
    // Transaction 1 was written twice but appears once, and transaction 3 belongs to another
    // phone. The newest date comes first, so transaction 2 of 9 March precedes transaction 1 of 5
    // March.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value("id").toLongLong(), qint64(2));
    QCOMPARE(rows[0].value("invoiceId").toLongLong(), qint64(0));
    QCOMPARE(rows[0].value("description").toString(), QString(""));
    QVERIFY(rows[0].value("invoiceSeqId").isNull());
    QVERIFY(rows[0].value("invoiceDeviceCode").isNull());
    QCOMPARE(rows[0].value("amount").toLongLong(), qint64(500));
    // The date went in as 2025-3-5 and comes back padded; the key invoiceIds of the record written
    // is read back as invoiceId.
    QCOMPARE(rows[1].value("date").toString(), QStringLiteral("2025-03-05"));
    QCOMPARE(rows[1].value("invoiceId").toLongLong(), qint64(70));
    QCOMPARE(rows[1].value("invoiceSeqId").toString(), QStringLiteral("70"));
    QCOMPARE(rows[1].value("invoiceDeviceCode").toString(), QStringLiteral("D1"));
}

void CustomersTest::transactionsWithATimeAreListedNewestFirst() {
    DB& db = DB::instance();
    // Unpadded, "2025-3-7 ..." would sort above "2025-11-1 ..." as text.
    const QList<QPair<int, QString>> dated = {
        {1, "2025-3-7 10:20"}, {2, "2025-11-1 9:00"}, {3, "2025-3-12T08:00"}};
    for (const auto& [id, date] : dated) {
        QVERIFY(CustomerStore(db).insertOrUpdateTransaction({{"id", id},
                                                             {"phone", "0933"},
                                                             {"date", date},
                                                             {"amount", 100},
                                                             {"transactionType", "document"}}));
    }
    const auto rows = CustomerStore(db).getTransactionsByPhone("0933");
    QCOMPARE(rows.size(), 3);
    // Month and day are padded to two digits, but the time part is left as it came: 9:00 keeps its
    // single digit and the T of the next row stays. Padding the date part is enough for these rows
    // to sort correctly as text.
    QCOMPARE(rows[0].value("date").toString(), QStringLiteral("2025-11-01 9:00"));
    QCOMPARE(rows[1].value("date").toString(), QStringLiteral("2025-03-12T08:00"));
    QCOMPARE(rows[2].value("date").toString(), QStringLiteral("2025-03-07 10:20"));
}

void CustomersTest::debtListsPageAndStream() {
    DB& db = DB::instance();
    QVERIFY(CustomerStore(db).insertStoreUser(customer(1, "0911")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(2, "0922")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(3, "0933")));
    QVERIFY(db.transaction([&]() {
        for (int i = 1; i <= 2500; ++i) {
            // Days run from 01 to 28 and hours from 00 to 23, both padded, so the dates repeat and
            // do not follow the ids. That lets the checks below tell sorting by date from sorting
            // by id.
            addInvoice(i, "0911", QStringLiteral("2025-01-%1").arg(1 + i % 28, 2, 10, QChar('0')),
                       true, "[]", QStringLiteral("%1:00").arg(i % 24, 2, 10, QChar('0')));
        }
        addInvoice(3000, "0922", "2025-01-01", false);
        // A paid invoice of the same phone, later than the others. It must not show up in the
        // count of 2500 or at the head of the first page.
        addInvoice(3001, "0911", "2025-02-01", false);
        return true;
    }));

    QCOMPARE(userIds(CustomerStore(db).getUsersWithDebt()), (QList<qint64>{1}));
    QCOMPARE(userIds(CustomerStore(db).getUsersWithDebtAsync().result().value), (QList<qint64>{1}));
    QCOMPARE(CustomerStore(db).countTotalInvoicesWithDebt("0911"), 2500);
    QCOMPARE(CustomerStore(db).countTotalInvoicesWithDebt("0922"), 0);

    const auto firstPage = CustomerStore(db).getInvoicesWithDebtByPhone("0911", 0);
    QCOMPARE(firstPage.size(), 10);
    QCOMPARE(firstPage.first().value("date").toString(), QStringLiteral("2025-01-28"));
    for (int i = 1; i < firstPage.size(); ++i) {
        // Date and time have a fixed width here, so joining them gives a text that sorts as the
        // moment does. Equal moments are allowed, since many invoices share one.
        const QString a =
            firstPage[i - 1].value("date").toString() + firstPage[i - 1].value("time").toString();
        const QString b =
            firstPage[i].value("date").toString() + firstPage[i].value("time").toString();
        QVERIFY(a >= b);
    }
    // The second argument is the number of rows to skip, not a page number: skipping 2495 of 2500
    // leaves 5.
    QCOMPARE(CustomerStore(db).getInvoicesWithDebtByPhone("0911", 2495).size(), 5);
    QCOMPARE(CustomerStore(db).getUserDebtInvoices("0911").size(), 2500);
    // This list starts with the highest id, not the latest date: invoice 2500 is dated 9 January,
    // as 2500 % 28 is 8, while the paged list above starts with 28 January.
    QCOMPARE(CustomerStore(db).getUserDebtInvoices("0911").first().value("id").toLongLong(),
             qint64(2500));

    QList<int> batches;
    QSet<qint64> streamed;
    // The callback gets batches of up to 1000 rows and returns true to go on. Collecting the ids
    // in a set shows that no invoice is skipped or delivered twice across the batch borders.
    CustomerStore(db).getAllInvoicesWithDebtByPhone("0911", [&](const QList<QVariantMap>& batch) {
        batches.append(batch.size());
        for (const auto& row : batch) {
            streamed.insert(row.value("id").toLongLong());
        }
        return true;
    });
    QCOMPARE(batches, (QList<int>{1000, 1000, 500}));
    QCOMPARE(streamed.size(), 2500);

    batches.clear();
    CustomerStore(db).getAllInvoicesWithDebtByPhone("0911", [&](const QList<QVariantMap>& batch) {
        batches.append(batch.size());
        return false;  // the listener cancels after the first batch
    });
    QCOMPARE(batches, (QList<int>{1000}));

    batches.clear();
    CustomerStore(db).getAllInvoicesWithDebtByPhone("0922", [&](const QList<QVariantMap>& batch) {
        batches.append(batch.size());
        return true;
    });
    // With no debts the callback is not called at all, so a listener cannot count on a final empty
    // batch.
    QVERIFY(batches.isEmpty());
}

void CustomersTest::buyersOfAProductAreFoundByLine() {
    DB& db = DB::instance();
    QVERIFY(CustomerStore(db).insertStoreUser(customer(1, "0911")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(2, "0922")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(3, "0933")));
    // Product 12 must not be taken for product 1, as a search for the digit in the raw text would
    // do. The other invoices hold the id as text, the product on the second line, lines that are
    // not valid JSON, and a repeat purchase.
    addInvoice(1, "0911", "2025-01-01", false, R"([{"productId":12,"count":1}])");
    addInvoice(2, "0922", "2025-01-02", false, R"([{"productId":"1","count":1}])");
    addInvoice(3, "0933", "2025-01-03", false, R"([{"productId":3},{"productId":1,"count":2}])");
    addInvoice(4, "0933", "2025-01-04", false, R"(broken)");
    addInvoice(5, "0922", "2025-01-05", false, R"([{"productId":1}])");

    // Customer 2 bought product 1 twice, in invoices 2 and 5, but is listed once. The broken lines
    // of invoice 4 are passed over without spoiling the query, and customer 3 is still found
    // through invoice 3.
    QCOMPARE(userIds(CustomerStore(db).getUsersByProductId(1, 10)), (QList<qint64>{2, 3}));
    QCOMPARE(userIds(CustomerStore(db).getUsersByProductId(1, 1)), (QList<qint64>{2}));
    QCOMPARE(userIds(CustomerStore(db).getUsersByProductId(12, 10)), (QList<qint64>{1}));
    QVERIFY(CustomerStore(db).getUsersByProductId(99, 10).isEmpty());
    // The rows returned hold no lastInvoice entry, so callers get customer columns and no helper
    // value of the query.
    QVERIFY(!CustomerStore(db).getUsersByProductId(1, 10).first().contains("lastInvoice"));
    QCOMPARE(CustomerStore(db).getUsersByProductIdAsync(1, 10).result().value,
             CustomerStore(db).getUsersByProductId(1, 10));
}

void CustomersTest::buyersByDateRangeAndNewestBuyers() {
    DB& db = DB::instance();
    QVERIFY(CustomerStore(db).insertStoreUser(customer(1, "0911")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(2, "0922")));
    QVERIFY(CustomerStore(db).insertStoreUser(customer(3, "0933")));
    addInvoice(1, "0911", "2025-03-01");
    addInvoice(2, "0911", "2025-03-02");
    addInvoice(3, "0922", "2025-03-31");
    addInvoice(4, "0933", "2025-04-01");
    addInvoice(5, "0944", "2025-05-01");  // a phone with no customer falls out

    // Both ends of the range count: 1 and 31 March are in, 1 April is out. Customer 1 bought twice
    // and is listed once. The ids are sorted first because this test does not fix the order.
    auto inMarch = userIds(CustomerStore(db).getUsersByDateRange("2025-03-01", "2025-03-31"));
    std::sort(inMarch.begin(), inMarch.end());
    QCOMPARE(inMarch, (QList<qint64>{1, 2}));
    // The newest invoice belongs to a phone without a customer, yet two customers come back for a
    // limit of 2. Such phones therefore drop out before the limit is applied.
    QCOMPARE(userIds(CustomerStore(db).getNewestBuyers(2)), (QList<qint64>{3, 2}));
    const auto newest = CustomerStore(db).getNewestBuyers(100);
    QCOMPARE(userIds(newest), (QList<qint64>{3, 2, 1}));
    QCOMPARE(newest.last().value("lastDate").toString(), QStringLiteral("2025-03-02"));

    // The worker forms read the same rows on their own connection.
    QCOMPARE(CustomerStore(db).getNewestBuyersAsync(100).result().value, newest);
    // The start date is unpadded on purpose: 2025-3-1 has to select the same customers as
    // 2025-03-01.
    auto inMarchAsync = userIds(
        CustomerStore(db).getUsersByDateRangeAsync("2025-3-1", "2025-03-31").result().value);
    std::sort(inMarchAsync.begin(), inMarchAsync.end());
    QCOMPARE(inMarchAsync, (QList<qint64>{1, 2}));
}

void CustomersTest::invoicesOfOnePhoneArePaged() {
    DB& db = DB::instance();
    QVERIFY(db.transaction([&]() {
        for (int i = 1; i <= 60; ++i) {
            addInvoice(i, i % 2 ? "0911" : "0922", "2025-01-01");
        }
        return true;
    }));
    // Odd ids belong to 0911, which makes 30 invoices. They share one date and time, so the
    // highest id, 59, comes first; the second argument is again the number of rows to skip, and 25
    // leaves 5.
    const auto first = CustomerStore(db).getInvoicesByPhoneWithPaging(" 0911 ", 0);
    QCOMPARE(first.size(), 30);
    QCOMPARE(first.first().id, qint64(59));
    QCOMPARE(CustomerStore(db).getInvoicesByPhoneWithPaging("0911", 25).size(), 5);
    // A debt stored with a fraction is cut down to whole units when read, so 12.7 gives 12 and not
    // 13.
    QVERIFY(db.exec("UPDATE StoreMainInvoices SET debt = 12.7 WHERE id = 59"));
    QCOMPARE(CustomerStore(db).getInvoicesByPhoneWithPaging("0911", 0).first().debt, qint64(12));
}

namespace {

// Customers as a store's file may hold them: cases, marks the search must take literally,
// numbers stored as numbers, missing and odd sequence numbers, Persian with half spaces.
bool seedSearchCustomers() {
    // Written as raw SQL because a StoreUser could not carry such values, for instance a sequence
    // number of abc or a name stored as a blob.
    const char* const rows[] = {
        "(1, 1, 'Ali REZAEI', '09121234567')", "(2, 2, 'علی‌رضا', '09129999912')",
        "(3, NULL, 'ali rezaei', 9123456789)", "(4, 'abc', '50% off_\\x', '0912')",
        "(5, 12.5, '\"quoted\" name', '')",    "(6, 99999, '', '02112345678')",
        "(7, 7, 'ΑΒΓΔ', '09350000000')",       "(8, 8, '😀😀 smile', '09120000008')",
        "(99999, 9, 'مشتری', '09199999000')",  "(100, 100, X'414C49', '09121110000')",
    };
    for (const char* row : rows) {
        if (!DB::instance().exec(
                QStringLiteral("INSERT INTO StoreUsers (id, seqId, name, phone) VALUES ") +
                QString::fromUtf8(row))) {
            return false;
        }
    }
    // Enough plain customers that a text matches more than one page of ten.
    for (int i = 200; i < 260; ++i) {
        if (!DB::instance().exec(
                QStringLiteral(
                    "INSERT INTO StoreUsers (id, seqId, name, phone) VALUES (?, ?, ?, ?)"),
                {i, i, QStringLiteral("مشتری %1").arg(i),
                 QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0'))})) {
            return false;
        }
    }
    return true;
}

// Builds a LIKE pattern that finds the text anywhere and literally. The wildcards % and _ and the
// backslash itself get a backslash in front, so off_ becomes %off\_% and does not match off
// followed by some other character.
QString likePattern(const QString& text) {
    QString pattern = QStringLiteral("%");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') {
            pattern += u'\\';
        }
        pattern += c;
    }
    return pattern + u'%';
}

const QString kSearchColumns = QStringLiteral("id, seqId, name, phone");
// Ids and sequence numbers are cast to text, so a part of a number matches too. A NULL sequence
// number makes its own comparison NULL, which does not keep the other three from matching.
const QString kSearchCondition = QStringLiteral(
    "LOWER(name) LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\' OR CAST(id AS TEXT) LIKE ? "
    "ESCAPE '\\' OR CAST(seqId AS TEXT) LIKE ? ESCAPE '\\'");

QVariantList patternValues(const QString& text) {
    const QString pattern = likePattern(text);
    return {pattern, pattern, pattern, pattern};
}

// The reference result, read straight from the table. The limit is bound last because its
// placeholder follows the four patterns, and ok tells a failed query from one that found nothing.
QList<QVariantMap> scanned(const QString& text, int limit, bool* ok) {
    return DB::instance().selectRows(QStringLiteral("SELECT ") + kSearchColumns +
                                         QStringLiteral(" FROM StoreUsers WHERE ") +
                                         kSearchCondition + QStringLiteral(" LIMIT ?"),
                                     patternValues(text) + QVariantList{limit}, ok);
}

QList<QVariantMap> searched(const QString& text, int limit) {
    return customersearch::selectContaining(DB::instance(), text, kSearchColumns, kSearchCondition,
                                            patternValues(text), limit);
}

}  // namespace

void CustomersTest::containingSearchFindsWhatAScanFinds_data() {
    QTest::addColumn<QString>("text");
    for (const char* text : {"99999",   "0912",     "ali",  "ali rez", "علی‌رضا",
                             "مشتری 2", "\"quoted", "0% o", "off_",    "_\\x",
                             "12.5",    "abc",      "αβγ",  "ΑΒΓ",     "😀😀",
                             "😀 s",     "ALI",      "9123", "0000",    "nobody here"}) {
        QTest::newRow(text) << QString::fromUtf8(text);
    }
}

// The trigram index chooses which rows are tested; the rows found, and their order, are those
// a scan of the table gives, for the first page and for all of them, before and after changes.
void CustomersTest::containingSearchFindsWhatAScanFinds() {
    QFETCH(QString, text);
    QVERIFY(seedSearchCustomers());
    // A limit of 10 checks that the first page is cut at the same place; 1000 is above the 70
    // seeded customers and so returns every match.
    auto compare = [&](const char* when) {
        for (const int limit : {10, 1000}) {
            bool ok = false;
            const QList<QVariantMap> expected = scanned(text, limit, &ok);
            QVERIFY2(ok, when);
            QCOMPARE(searched(text, limit), expected);
        }
    };
    compare("seeded");
    if (text == QLatin1String("0912")) {
        bool ok = false;
        QVERIFY(scanned(text, 1000, &ok).size() > 10);  // more than one page
    }
    // An update, a delete and an insert follow one another, so the index is checked after all
    // three kinds of write.
    QVERIFY(DB::instance().exec(
        "UPDATE StoreUsers SET name = 'ALI 99999', phone = '0912 0000' WHERE id IN (6, 201)"));
    QVERIFY(DB::instance().exec("DELETE FROM StoreUsers WHERE id IN (1, 203, 99999)"));
    QVERIFY(CustomerStore(DB::instance()).insertStoreUser(customer(0, "09129999999", "Ali نو")));
    compare("changed");

    // A file whose index lost a part (writes passed it by) has it made again when opened.
    QVERIFY(DB::instance().exec("DROP TRIGGER storeUsersSearch_afterDelete"));
    // With the trigger gone, these two deletions reach the table but not the index. Opening the
    // store again has to notice the loss and rebuild the index before the last comparison.
    QVERIFY(DB::instance().exec("DELETE FROM StoreUsers WHERE id IN (2, 4)"));
    const QString folder = QFileInfo(DB::instance().filePath()).absolutePath();
    QVERIFY(DB::instance().open(folder));
    compare("reopened");
}

// The program's open leaves a missing index to a worker: the open itself does not make it, the
// searches scan meanwhile, a customer written during the build is not lost to it, and once the
// worker is done the searches go through the index.
void CustomersTest::searchIndexLeftForLaterIsMadeOnAWorker() {
    DB& db = DB::instance();
    QVERIFY(seedSearchCustomers());
    QVERIFY(customersearch::drop(db));  // a store from before the index
    const QString folder = QFileInfo(db.filePath()).absolutePath();
    QVERIFY(db.open(folder, DB::SoldLinesBuild::Later));
    // An unknown state counts as whole here and as not whole in the later check, so in both places
    // a failed query fails the test.
    QCOMPARE(customersearch::isWhole(db).value_or(true), false);

    // The third text matches no customer until number 300 is written during the build, so it shows
    // whether that write is lost.
    const QStringList texts = {QStringLiteral("0912"), QStringLiteral("ali"),
                               QStringLiteral("تازه")};
    auto compare = [&](const char* when) {
        for (const QString& text : texts) {
            for (const int limit : {10, 1000}) {
                bool ok = false;
                const QList<QVariantMap> expected = scanned(text, limit, &ok);
                QVERIFY2(ok, when);
                QVERIFY2(searched(text, limit) == expected, when);
            }
        }
    };
    compare("before the build");

    // The worker is given the file's path and not this connection. The insert below may land
    // before, during or after its work, and the result must be the same in each case.
    QFuture<bool> build = customersearch::createOnWorker(db.filePath());
    QVERIFY(CustomerStore(db).insertStoreUser(
        customer(300, "09120000300", QStringLiteral("Ali تازه"))));
    build.waitForFinished();
    QVERIFY(build.result());
    // Has to follow the end of the build: it makes this connection look at the index again, after
    // which isWhole() reports it as complete.
    customersearch::recheck(db);
    QCOMPARE(customersearch::isWhole(db).value_or(false), true);
    compare("after the build");
    QVERIFY(userIds(searched(QStringLiteral("تازه"), 10)).contains(300));

    // The searches read the index now: a customer it does not hold is not found.
    QVERIFY(
        db.exec("DELETE FROM StoreUsersSearch WHERE rowid = "
                "(SELECT rowid FROM StoreUsers WHERE id = 300)"));
    // Customer 300 is still in the table and a scan would find it. That the search does not proves
    // it went through the index.
    QVERIFY(!userIds(searched(QStringLiteral("تازه"), 10)).contains(300));
}

// These tests open no window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(CustomersTest)
#include "customers_test.moc"
