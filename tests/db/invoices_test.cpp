/*
 * Exercises the sale invoice store against a database opened in a fresh directory, from the first
 * insert through lookups, date filters, registration, edits and deletion. Rows are built by two
 * small helpers, one for ordinary invoices and one for offline sales that still wait for a server
 * id, and are written through the store. Where the store cannot produce a state itself, such as a
 * null sequence number or text in a number column, the test writes it with plain SQL. The tests
 * share the one DB instance, which must be opened before a store is used and closed before the
 * next test opens it again.
 */
#include "db/db.h"
#include "support/invoice_builder.h"
#include "support/test_env.h"
#include "db/sale_invoice_store.h"

#include <QtTest>

namespace {

// Builds an ordinary invoice, which the unregistered counts below leave out. Tests that care about
// one field override that one and take the defaults for the rest; the phone and the final price
// are the same in every row from here.
StoreMainInvoice invoice(qint64 id, const QString& date = QStringLiteral("2025-03-07"),
                         const QString& deviceCode = QStringLiteral("D1"), qint64 seqId = 0) {
    return InvoiceBuilder(id)
        .seq(seqId)
        .date(date)
        .phone("0912")
        .device(deviceCode)
        .finalPrice(1000);
}

// Builds a sale made offline. The payment id is the key that later finds the row, both in
// getInvoiceByPaymentItem and when the server's id arrives, so tests with several offline rows
// give each its own.
StoreMainInvoice offline(qint64 id, const QString& paymentId) {
    return InvoiceBuilder(id).phone("0912").finalPrice(1000).offline(paymentId);
}

// Keeps the order of the input, so comparing the result with a list checks the order as well as
// the members. Tests that do not mean to check the order sort it first.
QList<qint64> ids(const QList<StoreMainInvoice>& invoices) {
    QList<qint64> result;
    for (const auto& inv : invoices) {
        result.append(inv.id);
    }
    return result;
}

}  // namespace

class InvoicesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and again before every data row, so ids can
    // start from 1 each time. If the open fails, the test function itself is not run.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("invoices")))); }
    void cleanup() { DB::instance().close(); }

    void writtenInvoiceReadsBackWithPaddedDate();
    void latestSequenceNumberCountsPerDevice_data();
    void latestSequenceNumberCountsPerDevice();
    void dateRangeIncludesBothBoundsAndPages();
    void unregisteredInvoicesAreCountedAndListed();
    void registeringAnOfflineInvoice();
    void registrationThatCollidesChangesNothing();
    void partialUpdatesAndDeletion();
    void failedUpdatesAreToldFromMissingRows();
    void lenientReaderTakesOddRows();
};

void InvoicesTest::writtenInvoiceReadsBackWithPaddedDate() {
    DB& db = DB::instance();
    // The month and day are left unpadded on purpose. The date is the one field expected to come
    // back changed, which is why it is set to the padded form before the comparison below.
    StoreMainInvoice inv = invoice(42, QStringLiteral("2025-3-7"), QStringLiteral("D1"), 7);
    inv.off = 500;
    inv.clubOff = 200;
    inv.debt = 3000;
    inv.hasDebt = true;
    inv.remindPrice = 7000.0;
    inv.turn = 12;
    inv.allOrders = QStringLiteral(R"([{"productId":1,"count":2}])");
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(inv));

    const auto back = SaleInvoiceStore(db).getStoreMainInvoiceById(42);
    QVERIFY(back);
    inv.date = QStringLiteral("2025-03-07");
    QCOMPARE(back->toJson(), inv.toJson());
    // Read straight from the table, so these two lines check the stored columns and not what the
    // reader makes of them.
    QCOMPARE(db.selectValue("SELECT seqId FROM StoreMainInvoices WHERE id = 42"), QVariant("7"));
    QCOMPARE(db.selectValue("SELECT creator FROM StoreMainInvoices WHERE id = 42"), QVariant(""));
    QVERIFY(!SaleInvoiceStore(db).getStoreMainInvoiceById(43));
    QCOMPARE(ids(SaleInvoiceStore(db).getStoreMainInvoices()), (QList<qint64>{42}));
}

void InvoicesTest::latestSequenceNumberCountsPerDevice_data() {
    QTest::addColumn<QStringList>("rows");  // "device:seq", seq "-" for null
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("latest");
    // Compared as text, "9" would rank above "10" and "2" above both. The expected 10 holds only
    // if the numbers are compared by value.
    QTest::newRow("10 above 9") << QStringList{"D1:9", "D1:10", "D1:2"} << "D1"
                                << "10";
    QTest::newRow("no invoices") << QStringList{} << "D1"
                                 << "0";
    QTest::newRow("other devices never count") << QStringList{"D2:50", "D1:3"} << "D1"
                                               << "3";
    QTest::newRow("device without invoices") << QStringList{"D2:50"} << "D1"
                                             << "0";
    QTest::newRow("null sequence ranks last") << QStringList{"D1:-", "D1:4"} << "D1"
                                              << "4";
    QTest::newRow("only a null sequence") << QStringList{"D1:-"} << "D1"
                                          << "0";
    // Pasted into the statement, this code would end the string and match the D1 row, giving 5. As
    // a bound value it is just the name of a device with no invoices, giving 0.
    QTest::newRow("device code is bound") << QStringList{"D1:5"} << "' OR 1=1 --"
                                          << "0";
}

void InvoicesTest::latestSequenceNumberCountsPerDevice() {
    QFETCH(QStringList, rows);
    QFETCH(QString, device);
    QFETCH(QString, latest);
    DB& db = DB::instance();
    qint64 id = 1;
    for (const QString& row : rows) {
        const QStringList parts = row.split(':');
        // Stored with sequence number 0 first and overwritten right after, because the helper
        // takes a plain integer and has no way to ask for a null.
        QVERIFY(
            SaleInvoiceStore(db).insertStoreMainInvoice(invoice(id, "2025-01-01", parts[0], 0)));
        if (parts[1] == QLatin1String("-")) {
            QVERIFY(db.exec("UPDATE StoreMainInvoices SET seqId = NULL WHERE id = ?", {id}));
        } else {
            QVERIFY(db.exec("UPDATE StoreMainInvoices SET seqId = ? WHERE id = ?", {parts[1], id}));
        }
        ++id;
    }
    QCOMPARE(SaleInvoiceStore(db).getLatestInvoiceSeqId(device), latest);
}

void InvoicesTest::dateRangeIncludesBothBoundsAndPages() {
    DB& db = DB::instance();
    // Ids follow the position in this list, from 1 to 6. The first and last dates lie one day
    // outside March, so a bound that is too wide shows up as id 1 or 6.
    const QStringList dates = {"2025-02-28", "2025-03-01", "2025-03-09",
                               "2025-03-10", "2025-03-31", "2025-04-01"};
    for (int i = 0; i < dates.size(); ++i) {
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(invoice(i + 1, dates[i])));
    }
    // End first, then start; unpadded bounds are padded so "2025-3-9" is not after "2025-03-10".
    auto march = ids(SaleInvoiceStore(db).dateFilterStoreMainInvoices("2025-03-31", "2025-03-01"));
    std::sort(march.begin(), march.end());
    QCOMPARE(march, (QList<qint64>{2, 3, 4, 5}));
    auto unpadded = ids(SaleInvoiceStore(db).dateFilterStoreMainInvoices("2025-3-10", "2025-3-9"));
    std::sort(unpadded.begin(), unpadded.end());
    QCOMPARE(unpadded, (QList<qint64>{3, 4}));
    // With the bounds swapped, a date would have to be on or after the 31st and on or before the
    // 1st. The store does not put them in order for the caller; it finds nothing.
    QVERIFY(SaleInvoiceStore(db).dateFilterStoreMainInvoices("2025-03-01", "2025-03-31").isEmpty());
    // result() waits for the worker to finish, so the rows are complete before they are sorted.
    // The bounds are unpadded here too, which shows that the asynchronous path pads them as well.
    auto onWorker = ids(SaleInvoiceStore(db)
                            .dateFilterStoreMainInvoicesAsync("2025-3-31", "2025-3-1")
                            .result()
                            .value);
    std::sort(onWorker.begin(), onWorker.end());
    QCOMPARE(onWorker, (QList<qint64>{2, 3, 4, 5}));

    // The last two arguments are the page size and the offset. Four invoices match, newest first,
    // so the first page holds 5, 4 and 3, and the page at offset 3 holds the one left over.
    QCOMPARE(ids(SaleInvoiceStore(db).dateFilterStoreMainInvoicesPaginated("2025-03-31",
                                                                           "2025-03-01", 3, 0)),
             (QList<qint64>{5, 4, 3}));
    QCOMPARE(ids(SaleInvoiceStore(db).dateFilterStoreMainInvoicesPaginated("2025-03-31",
                                                                           "2025-03-01", 3, 3)),
             (QList<qint64>{2}));
}

void InvoicesTest::unregisteredInvoicesAreCountedAndListed() {
    DB& db = DB::instance();
    QCOMPARE(SaleInvoiceStore(db).countUnregisteredInvoices(), 0);
    QVERIFY(SaleInvoiceStore(db).getAllUnregisteredInvoices().isEmpty());
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(invoice(1)));
    // Inserted out of order, so that neither list below can pass by returning rows as they were
    // written: the full list rises by id, while the pages fall.
    for (qint64 id : {11, 13, 12}) {
        QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
            offline(id, QStringLiteral("pay-%1").arg(id))));
    }
    QCOMPARE(SaleInvoiceStore(db).countUnregisteredInvoices(), 3);
    QCOMPARE(ids(SaleInvoiceStore(db).getAllUnregisteredInvoices()), (QList<qint64>{11, 12, 13}));
    QCOMPARE(ids(SaleInvoiceStore(db).getStorePreMainInvoicesPaginated(2, 0)),
             (QList<qint64>{13, 12}));
    QCOMPARE(ids(SaleInvoiceStore(db).getStorePreMainInvoicesPaginated(2, 2)), (QList<qint64>{11}));
    QCOMPARE(SaleInvoiceStore(db).getInvoiceByPaymentItem(QStringLiteral("pay-12"))->id,
             qint64(12));
    // Registration leaves "{}" in this field, as the next test shows. That text therefore
    // identifies no single sale and must not find one.
    QVERIFY(!SaleInvoiceStore(db).getInvoiceByPaymentItem(QStringLiteral("{}")));

    // One row that the careful reader cannot take does not hide the other offline sales.
    QVERIFY(db.exec("UPDATE StoreMainInvoices SET debt = 'بدهی' WHERE id = 12"));
    // Text in the debt column makes row 12 unreadable for this list. It is left out, while 11 and
    // 13 still come back in id order.
    QCOMPARE(ids(SaleInvoiceStore(db).getAllUnregisteredInvoices()), (QList<qint64>{11, 13}));
}

void InvoicesTest::registeringAnOfflineInvoice() {
    DB& db = DB::instance();
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offline(7, QStringLiteral("local-abc"))));
    // The return value is the number of rows changed. An unknown payment id changes none, and the
    // waiting invoice keeps its id.
    QCOMPARE(
        SaleInvoiceStore(db).updateStoreMainInvoiceByPaymentItems(QStringLiteral("unknown"), 900),
        0);
    QVERIFY(SaleInvoiceStore(db).getStoreMainInvoiceById(7));

    QCOMPARE(
        SaleInvoiceStore(db).updateStoreMainInvoiceByPaymentItems(QStringLiteral("local-abc"), 900),
        1);
    // Registration replaces the row's own id, so 7 no longer finds anything. Code that holds the
    // old id must switch to the new one after the call.
    QVERIFY(!SaleInvoiceStore(db).getStoreMainInvoiceById(7));
    const auto registered = SaleInvoiceStore(db).getStoreMainInvoiceById(900);
    QVERIFY(registered);
    QVERIFY(registered->isRegistered);
    // The payment id is cleared together with the change of id, so a second answer for "local-abc"
    // would find no row to register.
    QCOMPARE(registered->paymentItems, QStringLiteral("{}"));
    QCOMPARE(registered->finalPrice, 1000.0);
    QVERIFY(!SaleInvoiceStore(db).getInvoiceByPaymentItem(QStringLiteral("local-abc")));
    QCOMPARE(SaleInvoiceStore(db).countUnregisteredInvoices(), 0);
}

void InvoicesTest::registrationThatCollidesChangesNothing() {
    DB& db = DB::instance();
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(invoice(900)));
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offline(7, QStringLiteral("local-abc"))));
    // The server's id is taken here already: the write fails, and says so.
    QCOMPARE(
        SaleInvoiceStore(db).updateStoreMainInvoiceByPaymentItems(QStringLiteral("local-abc"), 900),
        -1);
    // The id, the flag and the payment id must change together or not at all. Here all three are
    // as before, so the sale still counts as waiting.
    const auto kept = SaleInvoiceStore(db).getStoreMainInvoiceById(7);
    QVERIFY(kept);
    QVERIFY(!kept->isRegistered);
    QCOMPARE(kept->paymentItems, QStringLiteral("local-abc"));
    QCOMPARE(SaleInvoiceStore(db).countUnregisteredInvoices(), 1);
}

void InvoicesTest::partialUpdatesAndDeletion() {
    DB& db = DB::instance();
    StoreMainInvoice inv = invoice(5);
    inv.debt = 4000;
    inv.hasDebt = true;
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(inv));

    // An empty debt means "keep the amount": the 4000 stays while the flag is cleared. The flag
    // has no such choice and is written on every call.
    QCOMPARE(SaleInvoiceStore(db).updatePartialStoreMainInvoice(5, std::nullopt, false), 1);
    QCOMPARE(SaleInvoiceStore(db).getStoreMainInvoiceById(5)->debt, qint64(4000));
    QVERIFY(!SaleInvoiceStore(db).getStoreMainInvoiceById(5)->hasDebt);
    QCOMPARE(SaleInvoiceStore(db).updatePartialStoreMainInvoice(5, 1500, true), 1);
    QCOMPARE(SaleInvoiceStore(db).getStoreMainInvoiceById(5)->debt, qint64(1500));
    QVERIFY(SaleInvoiceStore(db).getStoreMainInvoiceById(5)->hasDebt);
    QCOMPARE(SaleInvoiceStore(db).updatePartialStoreMainInvoice(6, 1, true), 0);

    QCOMPARE(SaleInvoiceStore(db).updateHasDebt(5), 1);
    QVERIFY(!SaleInvoiceStore(db).getStoreMainInvoiceById(5)->hasDebt);
    QCOMPARE(
        SaleInvoiceStore(db).updatePayment(5, QStringLiteral(R"([{"type":"cash","price":1000}])")),
        1);
    // The arguments are positional and several share a type, so the checks below pin where some of
    // them land: 20 in clubOff, 1700 in remindPrice. The flag was cleared just above, so finding
    // it set shows that this call wrote it.
    QVERIFY(SaleInvoiceStore(db).updateStoreMainInvoiceById(5, 10, 20, QStringLiteral("0935"),
                                                            QStringLiteral("[]"), 300, true, 2000.0,
                                                            1700.0, QStringLiteral("[]")));
    const auto edited = SaleInvoiceStore(db).getStoreMainInvoiceById(5);
    QCOMPARE(edited->phone, QStringLiteral("0935"));
    QCOMPARE(edited->clubOff, qint64(20));
    QCOMPARE(edited->remindPrice, 1700.0);
    QVERIFY(edited->hasDebt);

    QCOMPARE(SaleInvoiceStore(db).deleteStoreMainInvoiceById(6), WriteResult::NothingToChange);
    QCOMPARE(SaleInvoiceStore(db).deleteStoreMainInvoiceById(5), WriteResult::Written);
    QVERIFY(!SaleInvoiceStore(db).getStoreMainInvoiceById(5));
}

// A broadcast branch must tell "no such invoice" (0) from a write that failed (-1), or a failed
// payment would be stored as applied.
void InvoicesTest::failedUpdatesAreToldFromMissingRows() {
    DB& db = DB::instance();
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(invoice(5)));
    // A SQLite trigger fires for each row about to be updated. Invoice 5 therefore hits the abort
    // and gives -1, while an update of the missing invoice 6 touches no row, never fires the
    // trigger and gives 0.
    QVERIFY(
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON StoreMainInvoices "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    QCOMPARE(SaleInvoiceStore(db).updatePartialStoreMainInvoice(5, 1500, true), -1);
    QCOMPARE(SaleInvoiceStore(db).updatePayment(5, QStringLiteral("[]")), -1);
    QCOMPARE(SaleInvoiceStore(db).updateHasDebt(5), -1);
    QCOMPARE(SaleInvoiceStore(db).updatePartialStoreMainInvoice(6, 1500, true), 0);
    QCOMPARE(SaleInvoiceStore(db).updatePayment(6, QStringLiteral("[]")), 0);
    QCOMPARE(SaleInvoiceStore(db).updateHasDebt(6), 0);
    QVERIFY(db.exec(QStringLiteral("DROP TRIGGER refuse")));
}

void InvoicesTest::lenientReaderTakesOddRows() {
    DB& db = DB::instance();
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(invoice(1)));
    // SQLite keeps a value that does not fit the column's type instead of refusing it, so such
    // rows can exist. This one has a fraction and two texts where numbers belong.
    QVERIFY(
        db.exec("UPDATE StoreMainInvoices SET hasDebt = '1', debt = 2500.9, "
                "remindPrice = 'x', seqId = 'abc' WHERE id = 1"));
    const auto odd = SaleInvoiceStore(db).getStoreMainInvoiceById(1);
    QVERIFY(odd);
    QVERIFY(odd->hasDebt);
    // The fraction is cut off, not rounded: 2500.9 gives 2500, where rounding would give 2501.
    // Text that is no number reads as 0 in the two fields below.
    QCOMPARE(odd->debt, qint64(2500));
    QCOMPARE(odd->remindPrice, 0.0);
    QCOMPARE(odd->seqId, qint64(0));
}

QTEST_GUILESS_MAIN(InvoicesTest)
#include "invoices_test.moc"
