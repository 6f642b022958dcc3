/*
 * Tests the sold-line tables, which hold one row per product line of an invoice, against slow
 * reference readers that parse the JSON of the stored invoices again. Sales are written through
 * the stores or as broadcasts, then equalToScans compares the best-seller, buyer and date-range
 * reads with the scans. Further tests compare rows written as sales arrive with rows built in one
 * go, and check reads and builds made on a worker. The tests share the DB singleton, which init
 * opens on a fresh folder. Raw SQL on the tables has to come after foldNoted, since invoices may
 * still be waiting to be folded in.
 */
#include "db/db.h"
#include "db/sold_line_fold.h"
#include "db/sold_line_reader.h"
#include "models/store_main_invoice.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "util/json_number.h"
#include "db/account_store.h"
#include "db/kept_sales_store.h"
#include "db/customer_store.h"
#include "db/expense_store.h"
#include "db/sale_invoice_store.h"
#include "db/product_store.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <functional>

// A worker read, as (ok, error, value empty) of its result.
using WorkerRead = std::function<std::tuple<bool, QString, bool>()>;
// Lets Qt Test carry the std::function in a data column and fetch it again. The macro specialises
// a Qt template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(WorkerRead)

namespace {

// ---- The whole-scan readers the sold lines replace, kept as the reference ----

// The product id of a line as best-seller counts read it before: a real only without fraction,
// anything else through its trimmed text as a whole number; absent when the line is skipped.
std::optional<qint64> scannedProductId(const QVariant& productId) {
    // NULL comes from a line that is no object, from an object without the key, or from a JSON
    // null.
    if (productId.isNull()) {
        return std::nullopt;
    }
    // SQLite hands a JSON number with a fraction or exponent over as a real. 7.0 survives the
    // round trip through qint64 and is product 7, while 7.5 becomes 7 and is skipped.
    if (productId.typeId() == QMetaType::Double) {
        const double real = productId.toDouble();
        if (real == double(qint64(real))) {
            return qint64(real);
        }
        return std::nullopt;
    }
    bool parsed = false;
    // Text must be a whole number from end to end: " 7 " gives 7 and "+12" gives 12, but "7abc"
    // and "7.0" fail. Objects and lists arrive as their JSON text and fail too, while JSON true
    // arrives as the integer 1 and reads as product 1.
    const qint64 whole = productId.toString().trimmed().toLongLong(&parsed);
    return parsed ? std::optional<qint64>(whole) : std::nullopt;
}

// Every line of every invoice whose lines are a JSON list: (invoice id, phone, product id as
// stored, count as stored), lines that are no object giving NULLs.
struct ScannedLine {
    qint64 invoiceId;
    QString phone;
    QString date;
    // Kept as QVariant because the stored type decides the reading: the number 7.0 is a product
    // id, the text "7.0" is not.
    QVariant productId;
    QVariant count;
    QVariant basePrice;
};

// Parses the whole invoice table on each call, and the three reference readers below are built on
// it. An SQL error gives a warning and an empty list, so a comparison with a store that has sales
// then fails instead of passing unnoticed.
QList<ScannedLine> scannedLines() {
    QList<ScannedLine> lines;
    QSqlQuery query(DB::instance().database());
    query.setForwardOnly(true);
    // The CASE without ELSE yields NULL for a line such as 7 or "x", on which json_extract would
    // not find an object to read. The json_type test keeps out JSON objects, whose values
    // json_each would otherwise list as if they were lines.
    const bool ok = query.exec(QStringLiteral(
        "SELECT i.id, i.phone, i.date, "
        "CASE WHEN j.type = 'object' THEN json_extract(j.value, '$.productId') END, "
        "CASE WHEN j.type = 'object' THEN json_extract(j.value, '$.count') END, "
        "CASE WHEN j.type = 'object' THEN json_extract(j.value, '$.basePrice') END "
        "FROM StoreMainInvoices i, json_each(i.allOrders) j "
        "WHERE i.allOrders IS NOT NULL AND i.allOrders != '' AND json_valid(i.allOrders) "
        "AND json_type(i.allOrders) = 'array'"));
    if (!ok) {
        qWarning() << query.lastError().text();
        return lines;
    }
    while (query.next()) {
        lines.append({query.value(0).toLongLong(), query.value(1).toString(),
                      query.value(2).toString(), query.value(3), query.value(4), query.value(5)});
    }
    return lines;
}

// Units sold per product: every invoice's lines parsed, as best-seller counts were read before.
QHash<qint64, qint64> scannedSalesCount() {
    QHash<qint64, qint64> counts;
    for (const ScannedLine& line : scannedLines()) {
        if (const auto id = scannedProductId(line.productId)) {
            // The conversion is applied to each line's count before adding, not to the sum. The
            // subscript creates the entry even when the count reads as 0, so a product sold only
            // with unreadable counts is still a key, and the store's hash must hold it as well.
            counts[*id] += jsonnum::truncatedOr(line.count);
        }
    }
    return counts;
}

// Buyers of a product by a scan of every invoice's lines: customers whose phone has an invoice
// with a line of the product, newest such invoice first. The read this replaces tested lines in
// SQL with CAST(productId AS INTEGER), so "7abc" and 7.5 were product 7 there while best sellers
// skipped them, and it also took the values of a JSON object as lines; lines are now read one way
// for both, as best sellers read them.
QList<QVariantMap> scannedBuyers(qint64 productId, int limit) {
    // Newest means the greatest invoice id, not the latest date.
    QHash<QString, qint64> lastInvoiceOfPhone;
    for (const ScannedLine& line : scannedLines()) {
        // An absent id compares unequal to any number, so skipped lines do not turn up as sales of
        // product 0, which equalToScans asks for.
        if (scannedProductId(line.productId) == productId) {
            // With 0 as the start value, a phone whose only matching invoices have negative ids,
            // as offline sales do here, ranks at 0: below the positive ids, and level with other
            // such phones.
            lastInvoiceOfPhone[line.phone] =
                std::max(lastInvoiceOfPhone.value(line.phone, 0), line.invoiceId);
        }
    }
    QList<QPair<qint64, QVariantMap>> found;
    for (const QVariantMap& user : DB::instance().selectRows(
             QStringLiteral("SELECT id, name, phone, address FROM StoreUsers"))) {
        const QString phone = user.value(QStringLiteral("phone")).toString();
        // Phones are matched as exact text. An invoice without a phone adds an empty key, which no
        // generated customer has.
        if (lastInvoiceOfPhone.contains(phone)) {
            found.append({lastInvoiceOfPhone.value(phone), user});
        }
    }
    // The customer id settles ties, so the order is fully determined and the result can be
    // compared with the store's list element by element.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return a.second.value("id").toLongLong() > b.second.value("id").toLongLong();
    });
    QList<QVariantMap> users;
    // The limit cuts the list only after sorting; cutting earlier could drop the newest buyers.
    for (int k = 0; k < found.size() && k < limit; ++k) {
        users.append(found[k].second);
    }
    return users;
}

// Units and amount per product over a date range, from the same scan with the tolerant number
// reading for count and "basePrice".
QMap<qint64, QPair<double, double>> scannedSalesBetween(const QString& from, const QString& to) {
    QMap<qint64, QPair<double, double>> sales;
    for (const ScannedLine& line : scannedLines()) {
        const auto id = scannedProductId(line.productId);
        // ISO dates sort as text in calendar order, so plain string comparison works, and both
        // ends of the range belong to it.
        if (!id || line.date < from || line.date > to) {
            continue;
        }
        // A count or price that cannot be read counts as 0, yet the product keeps its entry, which
        // matters because equalToScans compares the number of products. These are plain double
        // sums, so they may drift in the last digits.
        const double quantity = jsonnum::realOr(line.count, 0.0);
        sales[*id].first += quantity;
        sales[*id].second += quantity * jsonnum::realOr(line.basePrice, 0.0);
    }
    return sales;
}

// ---- A store with well-formed and malformed sales ----

const QStringList kProductIds = {"3",         "\"3\"",   "\" 7 \"", "7.0",     "7.5",
                                 "\"7abc\"",  "\"abc\"", "null",    "\"+12\"", "12",
                                 "{\"a\":1}", "[12]",    "true"};
// Raw JSON fragments, put into a line without further quoting: 2 is a number there and "3", with
// its quotes, a text. 1e400 is valid JSON that overflows a double.
const QStringList kCounts = {"1",      "2",      "2.5",     "\"3\"",   "\" 4 \"",  "\"2.5\"",
                             "\"+4\"", "\".5\"", "\"1e1\"", "\"abc\"", "\"\"",     "null",
                             "-1.75",  "1e400",  "{}",      "true",    "\"1.2.3\""};
// Values for an invoice's whole lines text, none of which may give a sold line: some are not JSON,
// some are JSON but no list, one is a list without a single object, and one is an empty list.
const QStringList kBadLines = {
    "not json",         "",   "[1,", "null", "{\"0\":{\"productId\":3,\"count\":1}}",
    "[7, \"x\", null]", "{}", "[]"};

// Builds the lines text of one invoice. About one in eight is a malformed whole; the others are
// lists of one to four lines mixing ordinary and odd values.
QString randomLines(QRandomGenerator& rng) {
    if (rng.bounded(8) == 0) {
        return kBadLines[rng.bounded(kBadLines.size())];
    }
    QStringList lines;
    const int count = 1 + rng.bounded(4);
    for (int l = 0; l < count; ++l) {
        // Two lines in three are ordinary, with products 1 to 20 and counts 1 to 3. The odd ids
        // that can be read fall on products 1, 3, 7 and 12, so ordinary and odd lines add up under
        // the same product.
        const bool plain = rng.bounded(3) != 0;
        const QString productId = plain ? QString::number(1 + rng.bounded(20))
                                        : kProductIds[rng.bounded(kProductIds.size())];
        const QString quantity =
            plain ? QString::number(1 + rng.bounded(3)) : kCounts[rng.bounded(kCounts.size())];
        // The two-argument arg fills %1 and %2 in one pass, and the next call then fills %3. One
        // price in three is the text "1500", the others are numbers from 1000 to 9000.
        QString line = QStringLiteral("{\"productId\":%1,\"count\":%2,\"basePrice\":%3}")
                           .arg(productId, quantity)
                           .arg(rng.bounded(3) == 0 ? QStringLiteral("\"1500\"")
                                                    : QString::number(1000 * (1 + rng.bounded(9))));
        // Replaces the line after its values were drawn, so one line in ten has a count but no
        // product to book it to.
        if (rng.bounded(10) == 0) {
            line = QStringLiteral("{\"count\":2}");  // no product id
        }
        lines.append(line);
    }
    return QLatin1Char('[') + lines.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Makes an invoice with the few fields these tests need. The lines text is stored as given, valid
// or not, and a negative id stands for an offline sale once the caller also clears isRegistered.
StoreMainInvoice invoice(qint64 id, const QString& phone, const QString& date,
                         const QString& lines) {
    StoreMainInvoice inv;
    inv.id = id;
    inv.seqId = id;
    inv.phone = phone;
    inv.date = date;
    inv.time = QStringLiteral("10:00");
    inv.allOrders = lines;
    inv.deviceCode = QStringLiteral("D1");
    return inv;
}

QString phoneOf(int customer) {
    // Pads the number to seven digits, so customer 3 has the phone 09120000003 and each number
    // used here gives a different phone.
    return QStringLiteral("0912%1").arg(customer, 7, 10, QLatin1Char('0'));
}

QString dateOf(int day) {
    // Day 0 is 2025-01-01 and day 89 is 2025-03-31, the last day generateStore can draw.
    return QDate(2025, 1, 1).addDays(day).toString(Qt::ISODate);
}

// Fills an empty store with 30 customers and the given number of invoices, ids counting from 1. A
// failing QVERIFY leaves only this helper, and the calling test goes on to its own checks.
void generateStore(int invoices) {
    DB& db = DB::instance();
    // The seed is fixed, but C++ leaves open in which order the arguments of a call are evaluated,
    // and the date and lines below are drawn inside one call. Compilers may therefore produce
    // different stores, so expect agreement with the scans, not fixed totals.
    QRandomGenerator rng(12);
    QVERIFY(db.transaction([&] {
        for (int c = 1; c <= 30; ++c) {
            StoreUser user;
            user.id = c;
            user.phone = phoneOf(c);
            user.name = QStringLiteral("مشتری %1").arg(c);
            if (!CustomerStore(db).insertStoreUser(user)) {
                return false;
            }
        }
        for (int i = 1; i <= invoices; ++i) {
            // Some invoices have no customer, some a phone no customer has.
            const QString phone = rng.bounded(4) == 0 ? QString() : phoneOf(1 + rng.bounded(35));
            if (!SaleInvoiceStore(db).insertStoreMainInvoice(
                    invoice(i, phone, dateOf(rng.bounded(90)), randomLines(rng)))) {
                return false;
            }
        }
        return true;
    }));
}

// Compares the store's reads with the scans and returns the first difference as text, or an empty
// string when they agree. Callers compare it with QString(), so a failing test prints which read
// went wrong.
QString equalToScans() {
    DB& db = DB::instance();
    if (ProductStore(db).getProductsSalesCount() != scannedSalesCount()) {
        return QStringLiteral("best-seller counts differ");
    }
    // The same count read on a worker; result() blocks until it is finished, so no write of the
    // test can slip in between.
    const auto onWorker = ProductStore(db).getProductsSalesCountAsync().result();
    if (!onWorker.ok || onWorker.value != scannedSalesCount()) {
        return QStringLiteral("best-seller counts on a worker differ");
    }
    // Products 0 and 99 are sold by no generated line and must find nobody. Limit 1 checks that
    // the newest buyer comes first, and 100 exceeds the 30 customers, so it compares the full
    // list.
    for (const qint64 product : {1, 3, 7, 12, 20, 0, 99}) {
        for (const int limit : {1, 5, 100}) {
            if (CustomerStore(db).getUsersByProductId(product, limit) !=
                scannedBuyers(product, limit)) {
                return QStringLiteral("buyers of %1 (limit %2) differ").arg(product).arg(limit);
            }
        }
    }
    // The whole period, a single day to show that both ends are included, and thirty days in the
    // middle.
    const QList<QPair<QString, QString>> ranges = {
        {dateOf(0), dateOf(89)}, {dateOf(10), dateOf(10)}, {dateOf(30), dateOf(59)}};
    for (const auto& [from, to] : ranges) {
        const auto expected = scannedSalesBetween(from, to);
        const auto sales = ProductStore(db).getProductSalesBetween(from, to);
        if (sales.size() != expected.size()) {
            return QStringLiteral("%1 products sold from %2 to %3, expected %4")
                .arg(sales.size())
                .arg(from, to)
                .arg(expected.size());
        }
        for (int k = 0; k < sales.size(); ++k) {
            const ProductStore::ProductSales& s = sales[k];
            const auto want = expected.value(s.productId);
            // The contains test is needed because value() gives zeros for an unknown product,
            // which would match a wrong row of zero units. The tolerances allow for the drift of
            // the scan's own double sums; amountsAreExactDecimals checks the store's figures
            // exactly.
            if (!expected.contains(s.productId) || qAbs(s.quantity - want.first) > 1e-6 ||
                qAbs(s.amount - want.second) > 1e-3) {
                return QStringLiteral("sales of %1 from %2 to %3 differ")
                    .arg(s.productId)
                    .arg(from, to);
            }
            // The scan's map is ordered by product id and says nothing about order, so the
            // descending units are checked here. Products with equal units may come in either
            // order.
            if (k > 0 && sales[k - 1].quantity < s.quantity) {
                return QStringLiteral("sales are not ordered by units");
            }
        }
    }
    return QString();
}

// The tables as a read finds them: the invoices noted since the last fold folded first.
void foldNoted() {
    // Constructing the object does the folding. A failure only warns, and the test then shows it
    // through the rows it compares. Call this before raw SQL on the sold-line tables; the store's
    // own readers are called without it.
    const SoldLinesCaughtUp caughtUp(DB::instance().database());
    if (!caughtUp.ok()) {
        qWarning() << caughtUp.error();
    }
}

int lineCount() {
    foldNoted();
    return DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM SoldLines")).toInt();
}

// Whole rows in a fixed order, so that two snapshots taken around a rebuild can be compared as
// lists.
QList<QVariantMap> allLines() {
    foldNoted();
    return DB::instance().selectRows(
        QStringLiteral("SELECT * FROM SoldLines ORDER BY invoiceId, line"));
}

}  // namespace

// Each test runs on its own store and leaves nothing for the next. Functions ending in _data
// supply the rows of the test they are named after, and Qt Test runs them before init, so they
// must not read the store.
class SoldLinesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and before each data row, which is why so many tests can
    // insert an invoice with id 1.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sold_lines")))); }
    void cleanup() { DB::instance().close(); }

    void linesAreReadAsTheInvoiceReadersReadThem_data();
    void linesAreReadAsTheInvoiceReadersReadThem();
    void followsEveryWriteAsTheWholeScansDo();
    void isBuiltWhenMissingOrIncomplete();
    void buildLeftForLaterIsMadeOnAWorker();
    void buildWritesTheRowsTheTriggersWrite_data();
    void buildWritesTheRowsTheTriggersWrite();
    void workerReadsTellFailureFromNoRows_data();
    void workerReadsTellFailureFromNoRows();
    void workerReadDuringAWriteSeesTheLastCommit();
    void amountsAreExactDecimals_data();
    void amountsAreExactDecimals();
};

// Rows of one JSON line and what it must be read as. Where the product id is -1 no row is
// expected, and the two figures after it are not compared.
void SoldLinesTest::linesAreReadAsTheInvoiceReadersReadThem_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("productId");  // -1: the line is skipped
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("amount");

    QTest::newRow("numbers") << R"({"productId":17,"count":2,"basePrice":1500})" << 17LL << 2.0
                             << 3000.0;
    QTest::newRow("texts trimmed")
        << R"({"productId":" 17 ","count":" 2.5 ","basePrice":"1000"})" << 17LL << 2.5 << 2500.0;
    QTest::newRow("signed and bare fraction")
        << R"({"productId":"+17","count":"+4","basePrice":".5"})" << 17LL << 4.0 << 2.0;
    // A real id without fraction counts as whole, so 17.0 is product 17. The text "1e1" is 10 and
    // "2E+2" is 200, which makes an amount of 2000.
    QTest::newRow("exponent") << R"({"productId":17.0,"count":"1e1","basePrice":"2E+2"})" << 17LL
                              << 10.0 << 2000.0;
    QTest::newRow("real id with fraction")
        << R"({"productId":17.5,"count":1})" << -1LL << 0.0 << 0.0;
    QTest::newRow("id with letters") << R"({"productId":"17abc","count":1})" << -1LL << 0.0 << 0.0;
    // Differs from the 17.0 in the exponent row: as text the id must be a whole number, so "17.0"
    // is skipped.
    QTest::newRow("id as decimal text")
        << R"({"productId":"17.0","count":1})" << -1LL << 0.0 << 0.0;
    QTest::newRow("null id") << R"({"productId":null,"count":1})" << -1LL << 0.0 << 0.0;
    QTest::newRow("no id") << R"({"count":1})" << -1LL << 0.0 << 0.0;
    QTest::newRow("id as object") << R"({"productId":{"id":1},"count":1})" << -1LL << 0.0 << 0.0;
    // An unreadable count does not drop the line. It stays as a row with 0 units, unlike a line
    // whose product id cannot be read.
    QTest::newRow("count not a number")
        << R"({"productId":5,"count":"abc","basePrice":9})" << 5LL << 0.0 << 0.0;
    QTest::newRow("count with two points")
        << R"({"productId":5,"count":"1.2.3"})" << 5LL << 0.0 << 0.0;
    QTest::newRow("count overflowing") << R"({"productId":5,"count":"5e400"})" << 5LL << 0.0 << 0.0;
    QTest::newRow("count infinite") << R"({"productId":5,"count":1e400})" << 5LL << 0.0 << 0.0;
    QTest::newRow("count half an exponent")
        << R"({"productId":5,"count":"1e"})" << 5LL << 0.0 << 0.0;
    QTest::newRow("count a sign") << R"({"productId":5,"count":"-"})" << 5LL << 0.0 << 0.0;
    QTest::newRow("count missing, price an object")
        << R"({"productId":5,"basePrice":{}})" << 5LL << 0.0 << 0.0;
    // JSON true reaches SQL as the integer 1, so one unit at 7 is sold.
    QTest::newRow("count true") << R"({"productId":5,"count":true,"basePrice":7})" << 5LL << 1.0
                                << 7.0;
    // Negative counts are kept with their sign: -1.75 at 100 gives -175.
    QTest::newRow("negative") << R"({"productId":5,"count":-1.75,"basePrice":100})" << 5LL << -1.75
                              << -175.0;
}

void SoldLinesTest::linesAreReadAsTheInvoiceReadersReadThem() {
    QFETCH(QString, line);
    QFETCH(qint64, productId);
    QFETCH(double, quantity);
    QFETCH(double, amount);
    DB& db = DB::instance();
    // The line between two good ones: its reading never disturbs theirs.
    const QString lines =
        QStringLiteral(R"([{"productId":1,"count":1},%1,{"productId":2}])").arg(line);
    QVERIFY(
        SaleInvoiceStore(db).insertStoreMainInvoice(invoice(1, QString(), "2025-01-01", lines)));
    const auto rows = allLines();
    // The neighbours give two rows whatever the middle line holds; a readable product id adds the
    // third.
    QCOMPARE(rows.size(), productId < 0 ? 2 : 3);
    QCOMPARE(rows.first().value("productId").toLongLong(), 1LL);
    QCOMPARE(rows.last().value("productId").toLongLong(), 2LL);
    if (productId >= 0) {
        const QVariantMap& row = rows[1];
        // The column holds the position in the JSON list counted from 0, so the middle line is 1.
        QCOMPARE(row.value("line").toInt(), 1);
        QCOMPARE(row.value("productId").toLongLong(), productId);
        QCOMPARE(row.value("quantity").toDouble(), quantity);
        QCOMPARE(row.value("amount").toDouble(), amount);
        QCOMPARE(row.value("date").toString(), QStringLiteral("2025-01-01"));
    }
    QCOMPARE(ProductStore(db).getProductsSalesCount(), scannedSalesCount());
}

void SoldLinesTest::followsEveryWriteAsTheWholeScansDo() {
    DB& db = DB::instance();
    generateStore(1500);
    // Guards against comparing nearly empty tables. 1500 invoices give some 3300 lines, of which
    // about 2500 have a readable product id.
    QVERIFY(lineCount() > 2000);
    QCOMPARE(equalToScans(), QString());

    // Inserts, replacements of a whole row (new lines and date), edits, registration of an
    // offline sale under the server's id, deletes; malformed lines among them never fail a write.
    QRandomGenerator rng(99);
    for (int i = 0; i < 200; ++i) {
        // Ids up to 1700 reach past the 1500 generated ones, so inserts both replace and add, and
        // edits and deletes also meet ids that have no invoice.
        const qint64 id = 1 + rng.bounded(1700);
        switch (rng.bounded(5)) {
            case 0:
            case 1:
                QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(invoice(
                    id, phoneOf(1 + rng.bounded(35)), dateOf(rng.bounded(90)), randomLines(rng))));
                break;
            case 2:
                QVERIFY(SaleInvoiceStore(db).updateStoreMainInvoiceById(
                    id, 0, 0, phoneOf(1 + rng.bounded(30)), randomLines(rng), 0, false, 0, 0,
                    "{}"));
                break;
            case 3:
                QVERIFY(SaleInvoiceStore(db).deleteStoreMainInvoiceById(id) != WriteResult::Failed);
                break;
            case 4: {
                // Ids from -1000 downwards are unique to each step and cannot meet a generated
                // one.
                StoreMainInvoice offline = invoice(-1000 - i, phoneOf(1 + rng.bounded(30)),
                                                   dateOf(rng.bounded(90)), randomLines(rng));
                offline.isRegistered = false;
                offline.paymentItems = QStringLiteral("pay-%1").arg(i);
                QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offline));
                // About half of the offline sales are registered, found by their payment items and
                // moved to id 5000 + i. The old negative id must then leave no lines behind, while
                // the others stay unsent.
                if (rng.bounded(2) == 0) {
                    QVERIFY(SaleInvoiceStore(db).updateStoreMainInvoiceByPaymentItems(
                                offline.paymentItems, 5000 + i) >= 0);
                }
                break;
            }
        }
    }
    QCOMPARE(equalToScans(), QString());

    // Sales, edits and deletes arriving as broadcasts, then the same frames replayed.
    QVERIFY(bfix::seedProduct(3, 100));
    QVERIFY(bfix::seedProduct(7, 100));
    // %3 stands without quotes so that allOrders can be a JSON list or, as in the first frame of
    // invoice 9002, a text that holds the list.
    const QString sale =
        QStringLiteral(R"({"message":"addMainOrder","invoiceId":%1,"off":0,"phone":"%2","debt":0,)"
                       R"("hasDebt":false,"date":"2025-02-01","time":"10:00","allOrders":%3,)"
                       R"("allNewProductCount":[]})");
    const QString edit = QStringLiteral(
        R"({"message":"editMainOrder","invoiceId":%1,"off":0,"phone":"%2","debt":0,)"
        R"("hasDebt":false,"paymentItems":{},"allOrders":%3,"allNewProductCount":[]})");
    const QStringList frames = {
        sale.arg("9001", phoneOf(3),
                 R"([{"productId":3,"count":2,"basePrice":1000},)"
                 R"({"productId":"7","count":"1.5","basePrice":2000}])"),
        sale.arg("9002", phoneOf(4), R"("[{\"productId\":7,\"count\":1}]")"),
        edit.arg("9001", phoneOf(5), R"([{"productId":7,"count":4,"basePrice":2000}])"),
        edit.arg("9002", phoneOf(6), R"([{"productId":3,"count":1,"basePrice":500}])"),
        R"({"message":"deleteMainStoreInvoice","invoiceId":9002,"allNewProductCount":[]})",
    };
    // The first round must apply in full. In the second a frame may be refused, but the checks
    // below demand the same end state.
    for (int round = 0; round < 2; ++round) {
        for (const QString& frame : frames) {
            const bfix::Applied applied = bfix::apply(bfix::json(frame), QStringLiteral("dev-X"));
            QVERIFY2(applied.ok || round == 1, qPrintable(applied.error));
        }
    }
    foldNoted();
    // The edit replaced the 2 and 1.5 units of the sale by a single line of 4. Any other sum would
    // mean that old lines stayed or that the replay added lines again.
    QCOMPARE(
        db.selectValue("SELECT SUM(quantity) FROM SoldLines WHERE invoiceId = 9001").toDouble(),
        4.0);
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM SoldLines WHERE invoiceId = 9002").toInt(), 0);
    QCOMPARE(equalToScans(), QString());

    // Clearing sets the unsent sales aside for their store, lines and all, and leaves nothing
    // behind; put back, their lines are made again.
    StoreMainInvoice unsent = invoice(-7, phoneOf(1), dateOf(5), R"([{"productId":3,"count":2}])");
    unsent.isRegistered = false;
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(unsent));
    // Falls back to 0 when no account is stored; the check on product 3 further down is then left
    // out.
    const qint64 store = AccountStore(db).getUser().value(0).id.value_or(0);
    QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Keep));
    QCOMPARE(lineCount(), 0);
    QVERIFY(ProductStore(db).getProductsSalesCount().isEmpty());
    QVERIFY(KeptSalesStore(db).restoreFor(store));
    QCOMPARE(ProductStore(db).getProductsSalesCount(), scannedSalesCount());
    // At least 2 units come from invoice -7. The comparison is not for equality because unsent
    // sales from the random steps may hold product 3 too.
    QVERIFY(store == 0 || ProductStore(db).getProductsSalesCount().value(3) >= 2);
    QVERIFY(AccountStore(db).clearDatabase(AccountStore::UnsentSales::Discard));
    QCOMPARE(lineCount(), 0);
    QVERIFY(ProductStore(db).getProductsSalesCount().isEmpty());
    // Shows that sales are still followed after the clearing. The line has no count, yet it makes
    // a row.
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        invoice(1, QString(), dateOf(1), R"([{"productId":4}])")));
    QCOMPARE(lineCount(), 1);
}

void SoldLinesTest::isBuiltWhenMissingOrIncomplete() {
    DB& db = DB::instance();
    generateStore(400);
    // The state kept up as the sales were written, taken as the expected result of the rebuild.
    const auto lines = allLines();
    const auto counts = ProductStore(db).getProductsSalesCount();
    QVERIFY(!lines.isEmpty());
    const QString folder = QFileInfo(db.filePath()).absolutePath();

    // A file from before the sold lines: built on open, the same as the triggers kept it.
    QVERIFY(db.exec("DROP TABLE SoldLines"));
    QVERIFY(db.exec("DROP TABLE SoldProductTotals"));
    QVERIFY(db.exec("DROP TRIGGER soldLines_afterInvoiceInsert"));
    // Opening the same folder again runs the checks made on open against the damaged file.
    QVERIFY(db.open(folder));
    QCOMPARE(allLines(), lines);
    QCOMPARE(ProductStore(db).getProductsSalesCount(), counts);
    QCOMPARE(db.selectValue("PRAGMA user_version").toInt(), DB::kSchemaVersion);

    // A part lost while invoices changed (here the delete trigger): made whole again on open.
    QVERIFY(db.exec("DROP TRIGGER soldLines_afterInvoiceDelete"));
    // With the trigger gone, these deletes leave the lines of the first hundred invoices behind.
    // Opening must notice the missing trigger and rebuild, as restoring the trigger alone would
    // keep the stale rows.
    QVERIFY(db.exec("DELETE FROM StoreMainInvoices WHERE id <= 100"));
    QVERIFY(db.open(folder));
    foldNoted();
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM SoldLines WHERE invoiceId <= 100").toInt(), 0);
    QCOMPARE(equalToScans(), QString());
    const int objects =
        db.selectValue(
              "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name GLOB "
              "'sold*'")
            .toInt();
    QCOMPARE(objects, 8);  // five of the sold lines, three of the sold invoices
}

void SoldLinesTest::buildLeftForLaterIsMadeOnAWorker() {
    DB& db = DB::instance();
    generateStore(300);
    const auto lines = allLines();
    const auto counts = ProductStore(db).getProductsSalesCount();
    const QString folder = QFileInfo(db.filePath()).absolutePath();
    QVERIFY(db.soldLinesCurrent());

    QVERIFY(db.exec("DROP TABLE SoldLines"));
    QVERIFY(db.exec("DROP TRIGGER soldLines_afterInvoiceInsert"));
    // Later makes open return without building, so the tables are still reported as not current
    // afterwards.
    QVERIFY(db.open(folder, DB::SoldLinesBuild::Later));
    QVERIFY(!db.soldLinesCurrent());
    // The main connection read the invoices before the build: its kept statements must not
    // hide the new tables afterwards.
    QCOMPARE(db.selectValue("SELECT COUNT(*) FROM StoreMainInvoices").toInt(), 300);

    QFuture<bool> build = db.buildSoldLinesAsync();
    build.waitForFinished();
    QVERIFY(build.result());
    // The build's log is copied back and its file cut (on a large store it is hundreds of
    // megabytes, left for as long as the program runs).
    QCOMPARE(QFileInfo(db.filePath() + QStringLiteral("-wal")).size(), qint64(0));
    // The tables were made outside the main connection, so it has to be told before it reads them.
    // Only after this call is soldLinesCurrent expected to be true.
    db.soldLinesBuiltElsewhere();
    QVERIFY(db.soldLinesCurrent());
    QCOMPARE(allLines(), lines);
    QCOMPARE(ProductStore(db).getProductsSalesCount(), counts);
    // The triggers came with them: a new sale is followed.
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        invoice(5000, phoneOf(1), dateOf(3), QStringLiteral(R"([{"productId": 3, "count": 2}])"))));
    QCOMPARE(equalToScans(), QString());
}

// Rows for the two ways the build can read an invoice. The second column fixes which texts the C++
// reader accepts, so a change that sends ordinary invoices down the other path fails here even if
// the sold rows stay right.
void SoldLinesTest::buildWritesTheRowsTheTriggersWrite_data() {
    // An invoice's whole lines text, and whether the build reads it in C++ (else by the
    // triggers' SQL): either way the rows must be the triggers' rows, value and type.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("plain");

    QTest::newRow("as the program writes") << R"([{"basePrice":394000,"count":1,"name":"نان 1",)"
                                              R"("off":0,"productId":94538,"productionPrice":2}])"
                                           << true;
    // Space, tab, newline and carriage return are the blanks JSON allows; the vertical tab in the
    // last row is not among them. The empty object is a valid line without a product.
    QTest::newRow("blanks everywhere")
        << " \n[ {\t\"productId\" : 3 , \"count\" : 2 } ,\r\n{ } ] " << true;
    QTest::newRow("empty list") << "[]" << true;
    QTest::newRow("reals and exponents")
        << R"([{"productId":1,"count":0.1,"basePrice":1e3},{"productId":2,"count":-2.5E-1,)"
           R"("basePrice":3.333333333333333333}])"
        << true;
    QTest::newRow("infinite and tiny")
        << R"([{"productId":1,"count":1e400,"basePrice":1},{"productId":2,"count":1e-400}])"
        << true;
    // The product is near 1e36, far beyond 64 bits, so both ways must leave whole-number
    // arithmetic and end with the same value and type.
    QTest::newRow("whole numbers overflowing the product")
        << R"([{"productId":1,"count":999999999999999999,"basePrice":999999999999999999}])" << true;
    QTest::newRow("numbers as texts")
        << R"([{"productId":" +17 ","count":" 2.5 ","basePrice":"5."},{"productId":"-0017",)"
           R"("count":".5","basePrice":"5.e3"},{"productId":"7","count":"1e","basePrice":"+-1"},)"
           R"({"productId":"1","count":"5e400","basePrice":"0x10"},{"productId":"2",)"
           R"("count":"","basePrice":"۲"}])"
        << true;
    QTest::newRow("ids skipped")
        << R"([{"productId":"17abc"},{"productId":"1234567890123456789"},{"productId":null},)"
           R"({"productId":[1]},{"productId":{"id":1}},{"productId":"-"},{"count":3}])"
        << true;
    // Nested lists and objects have to be passed over as a whole, so that the reader finds the end
    // of each line correctly.
    QTest::newRow("other values of a line")
        << R"([{"productId":1,"count":true,"basePrice":false},{"productId":2,"count":null,)"
           R"("basePrice":{"a":[1,{"b":"c"}]}},{"productId":3,"count":[2],"items":{"size":"L"}}])"
        << true;
    // From here on the C++ reader must return no value, either because the text is not valid JSON
    // or because it has a form left to SQL.
    QTest::newRow("nineteen-digit id") << R"([{"productId":1234567890123456789}])" << false;
    QTest::newRow("real id") << R"([{"productId":7.0,"count":1}])" << false;
    QTest::newRow("boolean id") << R"([{"productId":true,"count":1}])" << false;
    // Refused instead of choosing one of the two counts, so the SQL decides alone.
    QTest::newRow("key given twice") << R"([{"productId":1,"count":1,"count":2}])" << false;
    QTest::newRow("escapes") << R"([{"productId":1,"name":"a\"b","count":1}])" << false;
    QTest::newRow("a line no object") << R"([{"productId":1},7])" << false;
    QTest::newRow("leading zero") << R"([{"productId":01}])" << false;
    QTest::newRow("not a list") << R"({"0":{"productId":3}})" << false;
    QTest::newRow("not JSON") << "[{\"productId\":3}" << false;
    QTest::newRow("vertical tab") << "[{\"productId\":3}\v]" << false;
}

void SoldLinesTest::buildWritesTheRowsTheTriggersWrite() {
    QFETCH(QString, lines);
    QFETCH(bool, plain);
    DB& db = DB::instance();
    QCOMPARE(SoldLineReader::readPlain(lines.toUtf8()).has_value(), plain);
    QVERIFY(
        SaleInvoiceStore(db).insertStoreMainInvoice(invoice(1, QString(), "2025-01-01", lines)));
    // A second, ordinary invoice shows that a text the reader refuses does not stop the build from
    // reaching the next one. It sells product 1, as several rows above do, so totals across
    // invoices are compared too.
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        invoice(2, QString(), "2025-01-02", R"([{"productId":1,"count":2,"basePrice":3}])")));
    // typeof is selected next to each figure because an integer 2 and a real 2.0 could pass for
    // equal in a comparison of values.
    const auto typed = [&] {
        foldNoted();
        return db.selectRows(QStringLiteral(
            "SELECT invoiceId, line, productId, typeof(quantity) AS qt, quantity, "
            "typeof(amount) AS at, amount, date FROM SoldLines ORDER BY invoiceId, line"));
    };
    const auto byTriggers = typed();
    const QString totalsQuery = QStringLiteral(
        "SELECT productId, typeof(units) AS ut, units, lines FROM SoldProductTotals "
        "ORDER BY productId");
    // Read after typed(), whose fold brings the totals up to date; read earlier, they could lack
    // the two invoices.
    const auto totals = db.selectRows(totalsQuery);
    // Dropping first makes createSoldLines work from the stored invoices alone, with no rows of
    // the triggers left to help it.
    QVERIFY(db.dropSoldLines());
    QVERIFY(db.createSoldLines());
    QCOMPARE(typed(), byTriggers);
    QCOMPARE(db.selectRows(totalsQuery), totals);
}

void SoldLinesTest::workerReadsTellFailureFromNoRows_data() {
    // Each worker read and a table it cannot read without.
    using Read = WorkerRead;
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("table");
    // Wraps a function that starts a read into one that starts it, waits and reduces the result to
    // the common tuple, so reads of different value types fit one column. Each call starts a new
    // read, which the test needs because it runs the same one twice.
    auto of = [](auto future) {
        return [future]() mutable {
            const auto result = future().result();
            return std::make_tuple(result.ok, result.error, result.value.isEmpty());
        };
    };
    // Only the address is taken here, as the store is not open yet; the lambdas copy the pointer
    // and use it when the test calls them.
    DB* db = &DB::instance();
    QTest::newRow("best sellers") << Read(of([db] {
        return ProductStore(*db).getProductsSalesCountAsync();
    })) << "SoldProductTotals";
    QTest::newRow("buyers of a product")
        << Read(of([db] { return CustomerStore(*db).getUsersByProductIdAsync(1, 10); }))
        << "SoldLines";
    QTest::newRow("sales by date") << Read(of([db] {
        return ProductStore(*db).getProductSalesBetweenAsync("2025-01-01", "2025-12-31");
    })) << "SoldLines";
    QTest::newRow("newest buyers")
        << Read(of([db] { return CustomerStore(*db).getNewestBuyersAsync(10); })) << "StoreUsers";
    QTest::newRow("buyers by date") << Read(of([db] {
        return CustomerStore(*db).getUsersByDateRangeAsync("2025-01-01", "2025-12-31");
    })) << "StoreUsers";
    QTest::newRow("customers with debt")
        << Read(of([db] { return CustomerStore(*db).getUsersWithDebtAsync(); })) << "StoreUsers";
    QTest::newRow("invoices by date") << Read(of([db] {
        return SaleInvoiceStore(*db).dateFilterStoreMainInvoicesAsync("2025-12-31", "2025-01-01");
    })) << "StoreMainInvoices";
    QTest::newRow("expense book") << Read(of([db] { return ExpenseStore(*db).loadAllExpenses(); }))
                                  << "Expenses";
    QTest::newRow("expense page") << Read(of([db] {
        return ExpenseStore(*db).loadExpensesPage(0);
    })) << "Expenses";
}

void SoldLinesTest::workerReadsTellFailureFromNoRows() {
    QFETCH(WorkerRead, read);
    QFETCH(QString, table);
    // On an empty but intact store the read must succeed without rows, which is one half of the
    // distinction tested.
    auto [ok, error, empty] = read();
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(error.isEmpty());
    QVERIFY(empty);

    QVERIFY(DB::instance().exec(QStringLiteral("DROP TABLE ") + table));
    // The same read without its table: the value is as empty as before, so only ok and the error
    // text, which must name the table, tell a caller that the read failed.
    std::tie(ok, error, empty) = read();
    QVERIFY(!ok);
    QVERIFY(error.contains(table));
    QVERIFY(empty);
}

void SoldLinesTest::workerReadDuringAWriteSeesTheLastCommit() {
    DB& db = DB::instance();
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        invoice(1, QString(), dateOf(1), R"([{"productId":4}])")));
    // The line has no count, so product 4 is present with 0 units and not missing.
    const QHash<qint64, qint64> before{{4, 0}};
    // A broadcast's transaction is open on the main connection: the worker is neither blocked
    // nor shown the uncommitted sale.
    QVERIFY(db.transaction([&] {
        if (!SaleInvoiceStore(db).insertStoreMainInvoice(
                invoice(2, QString(), dateOf(2), R"([{"productId":4,"count":3}])"))) {
            return false;
        }
        // The main thread waits here with its transaction still open. A worker that had to wait
        // for that transaction could not finish, since the commit comes only after this lambda
        // returns.
        const auto during = ProductStore(db).getProductsSalesCountAsync().result();
        return during.ok && during.value == before;
    }));
    const auto after = ProductStore(db).getProductsSalesCountAsync().result();
    QVERIFY(after.ok);
    // After the commit the count is 0 + 3.
    QCOMPARE(after.value, (QHash<qint64, qint64>{{4, 3}}));
}

// Starts the tests without a GUI. The moc include that follows is needed because a class with
// Q_OBJECT is declared in this .cpp, and the test functions defined after it run all the same, as
// they are declared in the class.
QTEST_GUILESS_MAIN(SoldLinesTest)
#include "sold_lines_test.moc"

void SoldLinesTest::amountsAreExactDecimals_data() {
    // Each line's amount is its units at list price (a line discount leaves it), exact to the
    // millionth as a real; the product's units and amount over a date range are exact as well.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QList<double>>("lineAmounts");
    QTest::addColumn<double>("productUnits");
    QTest::addColumn<double>("productAmount");

    // In doubles 0.29 * 100 gives 28.999999999999996, so a plain binary product fails here. The
    // discount of 10 must not lower the amount.
    QTest::newRow("weighed, with a line discount")
        << R"([{"productId":5,"count":0.29,"basePrice":100,"off":10}])" << QList<double>{29.0}
        << 0.29 << 29.0;
    QTest::newRow("a gram of a dear material")
        << R"([{"productId":5,"count":0.018,"basePrice":800000}])" << QList<double>{14400.0}
        << 0.018 << 14400.0;
    // Numbers given as texts must be just as exact: 1.1 * 3 in doubles is 3.3000000000000003, not
    // 3.3.
    QTest::newRow("numbers as texts")
        << R"([{"productId":5,"count":"1.1","basePrice":"3"}])" << QList<double>{3.3} << 1.1 << 3.3;
    // Tests the sum over lines, not a product: adding 0.1 and 0.2 as doubles gives
    // 0.30000000000000004, which is not equal to 0.3.
    QTest::newRow("tenths summed")
        << R"([{"productId":5,"count":0.1,"basePrice":1},{"productId":5,"count":0.2,"basePrice":1}])"
        << QList<double>{0.1, 0.2} << 0.3 << 0.3;
    QTest::newRow("a price with a fraction, as stored")
        << R"([{"productId":5,"count":3,"basePrice":0.5}])" << QList<double>{1.5} << 3.0 << 1.5;
}

void SoldLinesTest::amountsAreExactDecimals() {
    QFETCH(QString, lines);
    QFETCH(QList<double>, lineAmounts);
    QFETCH(double, productUnits);
    QFETCH(double, productAmount);
    DB& db = DB::instance();
    QVERIFY(
        SaleInvoiceStore(db).insertStoreMainInvoice(invoice(1, QString(), "2025-01-01", lines)));
    // Compared with ==: a fuzzy comparison would let the drift of a binary product through.
    const auto check = [&](const char* how) {
        // A failing check leaves only this lambda, so the second call still runs and its message
        // tells which way of writing the rows went wrong.
        const auto rows = allLines();
        QCOMPARE(rows.size(), lineAmounts.size());
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const double amount = rows[k].value("amount").toDouble();
            // Prints 17 significant digits, enough to tell any two doubles apart; with fewer, a
            // drifted value could look like the expected one.
            QVERIFY2(amount == lineAmounts[k], qPrintable(QStringLiteral("%1: line %2 holds %3")
                                                              .arg(QLatin1String(how))
                                                              .arg(k)
                                                              .arg(amount, 0, 'g', 17)));
        }
        // The range is the single day of the invoice, so exactly one product is expected, with its
        // lines added up.
        const auto sales = ProductStore(db).getProductSalesBetween("2025-01-01", "2025-01-01");
        QCOMPARE(sales.size(), 1);
        QVERIFY2(sales.first().quantity == productUnits && sales.first().amount == productAmount,
                 qPrintable(QStringLiteral("%1: the product sold %2 for %3")
                                .arg(QLatin1String(how))
                                .arg(sales.first().quantity, 0, 'g', 17)
                                .arg(sales.first().amount, 0, 'g', 17)));
    };
    check("written by the triggers");
    // Removes the rows just checked, so that the second check sees only what the build makes from
    // the stored invoice.
    QVERIFY(db.dropSoldLines());
    QVERIFY(db.createSoldLines());
    check("built in one go");
}
