/*
 * Builds a large SQLite store by bulk insert and hands it to benchmarks as copies.
 * largeStoreFolder calls generate only when its marker file is missing; openPrivateCopy and
 * openFreshCopy copy the database file out of that folder and leave DB::instance() open on the
 * copy. The day offset is shared state: it sets the invoice and expense dates as well as the
 * folder names, so it has to be set before the first store is opened.
 */
#include "support/store_generator.h"

#include "db/db.h"
#include "util/money.h"
#include "db/account_store.h"
#include "db/settings_store.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Rows per transaction. Committing each row by itself would make the million-row fill far slower.
constexpr int kBatch = 20'000;

// Days between today and the newest sale: written by setDaysAgo, read by lastSaleDay.
int daysAgo = 0;

const QStringList kProductWords = {
    QStringLiteral("شیر"),  QStringLiteral("نان"),      QStringLiteral("قهوه"),
    QStringLiteral("چای"),  QStringLiteral("کیک"),      QStringLiteral("ماست"),
    QStringLiteral("پنیر"), QStringLiteral("آب معدنی"), QStringLiteral("برنج"),
    QStringLiteral("روغن"), QStringLiteral("شکلات"),    QStringLiteral("بیسکویت"),
};
const QStringList kUnits = {QStringLiteral("عدد"), QStringLiteral("کیلوگرم"),
                            QStringLiteral("بسته")};
const QStringList kExpenseNames = {QStringLiteral("اجاره"), QStringLiteral("قبض برق"),
                                   QStringLiteral("حقوق"), QStringLiteral("حمل و نقل"),
                                   QStringLiteral("تعمیرات")};

// Runs `rows` inserts of one prepared statement in transactions of kBatch rows.
template <typename Bind>
bool insertBatched(QSqlDatabase& db, const QString& sql, int rows, Bind bind) {
    // Prepared once and executed for each row. The bind callback has to set every placeholder,
    // since a value left unset would keep what the previous row bound.
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        qWarning("generator: %s", qPrintable(query.lastError().text()));
        return false;
    }
    // 50,000 rows make three batches: 0 to 19,999, 20,000 to 39,999 and 40,000 to 49,999. With
    // zero rows no transaction is opened and the result is true.
    for (int start = 0; start < rows; start += kBatch) {
        if (!db.transaction()) {
            return false;
        }
        const int end = std::min(rows, start + kBatch);
        for (int i = start; i < end; ++i) {
            bind(query, i);
            if (!query.exec()) {
                qWarning("generator: %s", qPrintable(query.lastError().text()));
                // Undoes the current batch alone. Earlier batches are already committed, so after
                // a false result the table can be partly filled.
                db.rollback();
                return false;
            }
        }
        if (!db.commit()) {
            return false;
        }
    }
    return true;
}

// Pads the number to seven digits: customer 42 gives 09120000042. Customer rows and invoices both
// use it, so the phone on an invoice matches a row in StoreUsers.
QString phoneOf(int customer) {
    return QStringLiteral("0912%1").arg(customer, 7, 10, QLatin1Char('0'));
}

// Writes raw materials with ids from 1, then formulas whose JSON lines refer to those ids. The
// rows depend on the state of the generator passed in: generate hands over one already used for
// the earlier tables, ensureRawMaterialsAndFormulas a new one with its own seed, so the two give
// different rows.
bool insertRawMaterialsAndFormulas(QSqlDatabase& db, const StoreGenerator::Counts& counts,
                                   QRandomGenerator& random) {
    const QStringList words = {QStringLiteral("آرد"),     QStringLiteral("شکر"),
                               QStringLiteral("کره"),     QStringLiteral("دانه قهوه"),
                               QStringLiteral("شیر خشک"), QStringLiteral("کاکائو")};
    bool ok = insertBatched(
        db,
        QStringLiteral("INSERT INTO StoreInitProducts (id, name, price, count, unit) "
                       "VALUES (?, ?, ?, ?, ?)"),
        counts.rawMaterials, [&](QSqlQuery& q, int i) {
            q.bindValue(0, i + 1);
            q.bindValue(1, words[i % words.size()] + QLatin1Char(' ') + QString::number(i + 1));
            q.bindValue(2, 1000 * (1 + int(random.bounded(900))));
            q.bindValue(3, double(random.bounded(5000)) / 10.0);
            q.bindValue(4, i % 2 == 0 ? QStringLiteral("کیلو") : QStringLiteral("عدد"));
        });
    // Spreads the formulas over the catalogue: 100,000 products and 10,000 formulas give a step of
    // 10, so main products 1, 11, 21 and on to 99,991. The inner max prevents a division by zero
    // when there are no formulas; the outer one keeps the step at 1 when formulas outnumber
    // products, so each formula still gets its own mainProductId.
    const int productStep = std::max(1, counts.products / std::max(1, counts.formulas));
    return ok &&
           insertBatched(
               db,
               QStringLiteral("INSERT INTO StoreInitProductFormula (mainProductId, "
                              "allInitProduct) VALUES (?, ?)"),
               counts.formulas, [&](QSqlQuery& q, int i) {
                   const int lines = 3 + int(random.bounded(6));
                   QStringList entries;
                   for (int line = 0; line < lines; ++line) {
                       // Counts run from 0.25 to 3.00 in quarters. The material is drawn afresh
                       // for each line, so one formula can name the same material twice.
                       entries.append(
                           QStringLiteral("{\"initProductId\":%1,\"count\":%2}")
                               .arg(1 + int(random.bounded(std::max(1, counts.rawMaterials))))
                               .arg(QString::number(0.25 * (1 + random.bounded(12)), 'f', 2)));
                   }
                   q.bindValue(0, 1 + i * productStep);
                   q.bindValue(
                       1, QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']'));
               });
}

}  // namespace

// Needs the store to be open already. It looks at the formula table alone: one row there is enough
// to return without inserting. New raw materials take ids from 1, so a store without formulas is
// expected to have no raw materials either.
bool StoreGenerator::ensureRawMaterialsAndFormulas() {
    const Counts counts;
    DB& store = DB::instance();
    if (store.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreInitProductFormula")).toInt() >
        0) {
        return true;
    }
    QSqlDatabase db = store.database();
    QRandomGenerator random(11);
    if (!insertRawMaterialsAndFormulas(db, counts, random)) {
        return false;
    }
    // Refreshes the statistics SQLite's query planner uses, which do not yet reflect the rows just
    // added.
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    return true;
}

// The system date is read at each call, so a program running past midnight gets the next day from
// then on.
QDate StoreGenerator::lastSaleDay() {
    return QDate::currentDate().addDays(-daysAgo);
}

void StoreGenerator::setDaysAgo(int days) {
    daysAgo = days;
}

// Checks, stores and removes each match in turn, so when the option is repeated the last value
// wins. A bare --days-ago at the very end has no value to take; it stays in argv for the benchmark
// library to report.
bool StoreGenerator::takeDaysAgoArgument(int* argc, char** argv) {
    const QByteArray name = QByteArrayLiteral("--days-ago");
    for (int i = 1; i < *argc; ++i) {
        const QByteArray argument(argv[i]);
        QByteArray value;
        int taken = 0;
        if (argument.startsWith(name + '=')) {
            value = argument.mid(name.size() + 1);
            taken = 1;
        } else if (argument == name && i + 1 < *argc) {
            value = QByteArray(argv[i + 1]);
            taken = 2;
        } else {
            continue;
        }
        bool ok = false;
        const int days = value.toInt(&ok);
        // toInt fails on an empty value, on text such as 7x and on a number too large for int, so
        // all of these are refused along with negative ones.
        if (!ok || days < 0) {
            return false;
        }
        setDaysAgo(days);
        // Moves the rest down and keeps argv ending in a null pointer. With *argc 4, i 1 and taken
        // 2, argv[1] receives argv[3], argv[2] becomes null and *argc drops to 2.
        for (int j = i; j + taken <= *argc; ++j) {
            argv[j] = j + taken < *argc ? argv[j + taken] : nullptr;
        }
        *argc -= taken;
        // The next unread argument now sits at i, so stepping back lets the loop's increment land
        // on it.
        --i;
    }
    return true;
}

// Expects a folder without earlier rows, since the plain INSERTs number ids from 1. Each stage
// runs only while ok is true, so the first failure stops the fill and leaves the committed rows
// behind.
bool StoreGenerator::generate(const QString& folder, const Counts& counts) {
    DB& store = DB::instance();
    if (!store.open(folder)) {
        return false;
    }
    QSqlDatabase db = store.database();
    // One generator feeds the stages below in turn. An extra draw in the product rows would
    // therefore also change the invoices, expenses and formulas that follow.
    QRandomGenerator random(47);
    const QDate lastDay = lastSaleDay();
    // The sold lines are made once after the bulk load instead of noted per invoice.
    if (!store.dropSoldLines()) {
        return false;
    }

    userModel account;
    account.id = 1;
    account.userName = QStringLiteral("09120000000");
    account.userCode = QStringLiteral("bench");
    account.deviceCode = QStringLiteral("D1");
    if (!AccountStore(store).insertUser(account) || !SettingsStore(store).insertDefaultSettings()) {
        return false;
    }

    bool ok = insertBatched(
        db,
        QStringLiteral("INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, "
                       "price, off, productionPrice, finalPrice, saleCount, pSaleCount, kID, "
                       "image, category) VALUES (?, ?, '[]', ?, 0, ?, '', ?, ?, ?, ?, ?, 0, ?, '', "
                       "?)"),
        counts.products, [&](QSqlQuery& q, int i) {
            // Prices run from 5,000 to 504,000 in steps of 1,000, so the production price of seven
            // tenths is always a whole number.
            const int price = 1000 * (5 + int(random.bounded(500)));
            // A line discount is a percent, as the counter reads it.
            const int off = random.bounded(4) == 0 ? 10 : 0;
            q.bindValue(0, i + 1);
            q.bindValue(1, kProductWords[i % kProductWords.size()] + QLatin1Char(' ') +
                               QString::number(i + 1));
            q.bindValue(2, double(random.bounded(200)));
            q.bindValue(3, kUnits[i % kUnits.size()]);
            q.bindValue(4, price);
            q.bindValue(5, off);
            q.bindValue(6, price * 7 / 10);
            q.bindValue(7, double(money::lineAmount(price, 1.0, off)));
            // No table order holds these products: a cart line starts from this quantity, so
            // anything else would sell more than the stock on the first scan.
            q.bindValue(8, 0.0);
            // Ten padded digits after the prefix make a 13-digit code that differs for each
            // product: the first gets 6260000000001.
            q.bindValue(9, QStringLiteral("626%1").arg(i + 1, 10, 10, QLatin1Char('0')));
            q.bindValue(10, QStringLiteral("دسته %1").arg(i % 40));
        });
    ok = ok && insertBatched(db,
                             QStringLiteral("INSERT INTO StoreUsers (id, seqId, name, phone) "
                                            "VALUES (?, ?, ?, ?)"),
                             counts.customers, [&](QSqlQuery& q, int i) {
                                 q.bindValue(0, i + 1);
                                 q.bindValue(1, i + 1);
                                 q.bindValue(2, QStringLiteral("مشتری %1").arg(i + 1));
                                 q.bindValue(3, phoneOf(i + 1));
                             });
    // The day offset rounds toward zero: of 1,000,000 invoices the last 300 fall on lastDay and
    // the first one 3,333 days before it. Dates therefore never go back as ids rise.
    ok = ok &&
         insertBatched(
             db,
             QStringLiteral("INSERT INTO StoreMainInvoices (id, seqId, turn, off, clubOff, phone, "
                            "paymentItems, date, time, allOrders, debt, hasDebt, finalPrice, "
                            "remindPrice, creator, isRegistered, deviceCode) VALUES (?, ?, ?, ?, "
                            "0, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'bench', 1, 'D1')"),
             counts.invoices, [&](QSqlQuery& q, int i) {
                 // About 300 sales a day, oldest first, over the last years.
                 const QDate day = lastDay.addDays(-(counts.invoices - 1 - i) / 300);
                 const int lines = 1 + int(random.bounded(4));
                 // The lines as the program writes them: a JSON list of line objects, keys in
                 // the order the JSON writer gives them.
                 QString orders = QStringLiteral("[");
                 // Each line has count 1 and no discount, so this plain sum is the invoice's final
                 // price. Changing either in the JSON below would mean changing the sum too. Four
                 // lines reach at most 2,016,000, well within int.
                 int total = 0;
                 for (int line = 0; line < lines; ++line) {
                     const int product = 1 + int(random.bounded(std::max(1, counts.products)));
                     // Drawn anew instead of read from StoreProducts, so a line's basePrice need
                     // not equal the price of its product.
                     const int price = 1000 * (5 + int(random.bounded(500)));
                     total += price;
                     // %4 occurs twice, in the name and as productId, and one arg call fills both.
                     // The name matches the product row: product 13 takes word (13 - 1) % 12 = 0,
                     // as row i = 12 did above.
                     orders += QStringLiteral(
                                   "%1{\"basePrice\":%2,\"count\":1,\"name\":\"%3 %4\","
                                   "\"off\":0,\"productId\":%4,\"productionPrice\":%5}")
                                   .arg(line == 0 ? QString() : QStringLiteral(","))
                                   .arg(price)
                                   .arg(kProductWords[(product - 1) % kProductWords.size()])
                                   .arg(product)
                                   .arg(price * 7 / 10);
                 }
                 orders += QLatin1Char(']');
                 const bool debt = random.bounded(20) == 0;
                 // About one sale in three names a customer. Zero can mean none because customer
                 // ids start at 1.
                 const int customer = random.bounded(3) == 0
                                          ? 1 + int(random.bounded(std::max(1, counts.customers)))
                                          : 0;
                 q.bindValue(0, i + 1);
                 q.bindValue(1, QString::number(i + 1));
                 q.bindValue(2, 1 + i % 300);
                 q.bindValue(3, 0);
                 q.bindValue(4, customer == 0 ? QString(QLatin1String("")) : phoneOf(customer));
                 q.bindValue(5, QStringLiteral("[{\"type\":\"cash\",\"price\":%1}]").arg(total));
                 q.bindValue(6, day.toString(QStringLiteral("yyyy-MM-dd")));
                 // Hours go from 08 to 21 and minutes from 00 to 59, both stepping with i, so
                 // within a day the times do not rise with the id.
                 q.bindValue(7, QStringLiteral("%1:%2")
                                    .arg(8 + i % 14, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0')));
                 q.bindValue(8, orders);
                 q.bindValue(9, debt ? total / 2 : 0);
                 q.bindValue(10, debt ? 1 : 0);
                 q.bindValue(11, total);
             });
    ok = ok && insertBatched(db,
                             QStringLiteral("INSERT INTO Expenses (id, name, date, price, "
                                            "deviceCode) VALUES (?, ?, ?, ?, 'D1')"),
                             counts.expenses, [&](QSqlQuery& q, int i) {
                                 // Steps back one day per row and starts over after 1,500, so
                                 // 50,000 expenses put 33 or 34 on each of those days.
                                 const QDate day = lastDay.addDays(-(i % 1500));
                                 q.bindValue(0, i + 1);
                                 q.bindValue(1, kExpenseNames[i % kExpenseNames.size()]);
                                 q.bindValue(2, day.toString(QStringLiteral("yyyy-MM-dd")));
                                 q.bindValue(3, QString::number(10000 * (1 + random.bounded(900))));
                             });
    ok = ok && insertRawMaterialsAndFormulas(db, counts, random);
    ok = ok && store.createSoldLines();
    if (ok) {
        QSqlQuery analyze(db);
        // Moves the write-ahead log into the main file. The copy functions copy only
        // DB::kFileName, so rows still in the log would be absent from the copies.
        analyze.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        analyze.exec(QStringLiteral("ANALYZE"));
    }
    return ok;
}

// The marker is written last, so a fill that was cut short has none and is started over on the
// next call. Building goes through DB::instance() and ends with it closed; the caller has to open
// the store itself. A failed fill ends the program.
QString StoreGenerator::largeStoreFolder() {
    QString base = qEnvironmentVariable("SOLVANTA_BENCH_STORE");
    if (base.isEmpty()) {
        base = QDir::temp().filePath(QStringLiteral("solvanta-bench-store"));
    }
    const QString folder = QDir(base).filePath(
        QStringLiteral("sales-to-") + lastSaleDay().toString(QStringLiteral("yyyy-MM-dd")));
    // The marker names the form of the invoice lines: a store from before they were written as
    // the program writes them is made again.
    const QString ready = QDir(folder).filePath(QStringLiteral("generated-lines-list.ok"));
    if (!QFile::exists(ready)) {
        // Clears a partial or older store, because generate numbers its rows from 1 and would meet
        // the old ones.
        QDir(folder).removeRecursively();
        if (!generate(folder, Counts{})) {
            qFatal("could not generate the benchmark store in %s", qPrintable(folder));
        }
        DB::instance().close();
        QFile marker(ready);
        marker.open(QIODevice::WriteOnly);
    }
    return folder;
}

// An open database is accepted whatever file it is on, so name counts only for the call that opens
// it. That lets every benchmark call this at its start at little cost.
bool StoreGenerator::openPrivateCopy(const QString& name) {
    if (DB::instance().isOpen()) {
        return true;
    }
    const QString shared = largeStoreFolder();
    DB::instance().close();
    const QString folder = QDir::temp().filePath(
        name + QStringLiteral("-to-") + lastSaleDay().toString(QStringLiteral("yyyy-MM-dd")));
    const QString file = QDir(folder).filePath(DB::kFileName);
    // An existing copy is reused with whatever earlier runs wrote to it; only a new name or sale
    // day gives a new one.
    if (!QFile::exists(file)) {
        QDir().mkpath(folder);
        if (!QFile::copy(QDir(shared).filePath(DB::kFileName), file)) {
            return false;
        }
    }
    return DB::instance().open(folder) && SettingsStore(DB::instance()).insertDefaultSettings();
}

// Deletes everything in the folder, so it must hold nothing else of worth. The shared store is
// made first because building it uses DB::instance(), and the database is closed before the
// removal in case it is open on a file in there. Removal is also needed because QFile::copy
// refuses to overwrite.
bool StoreGenerator::openFreshCopy(const QString& folder) {
    const QString shared = largeStoreFolder();
    DB::instance().close();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return QFile::copy(QDir(shared).filePath(DB::kFileName),
                       QDir(folder).filePath(DB::kFileName)) &&
           DB::instance().open(folder) && SettingsStore(DB::instance()).insertDefaultSettings();
}
