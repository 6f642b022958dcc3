/*
 * Exercises saving and loading of parked invoices and open tabs against real files in a fresh
 * folder. Records built by the helpers go through toJson and fromJson directly, or through the one
 * shared service, whose files are then read, listed and compared from outside it. Because that
 * service is a singleton, init() gives it a new folder and resets it before each test and each
 * table row. The program also has a second role: started with a special argument it does nothing
 * but save tabs until it is killed, which is how one test interrupts a write.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "models/held_invoice_model.h"
#include "platform/documents_folder.h"
#include "services/held_invoices_service.h"
#include "support/product_builder.h"
#include "support/test_env.h"

// The parked-invoice record, its lenient reading, and the two files in the documents folder.

namespace {

// Lines in this unit count as weighed: their quantity text keeps its fraction, while a line
// counted in pieces shows the whole part.
const QString kWeight = QStringLiteral("کیلو");

// Builds a cart line out of a stock of 10: with a quantity of 2 it leaves 8 in stock and a final
// price of 2000. The quantity has to be 10 or less for the stock to stay at zero or above.
StoreProducts line(qint64 id, const QString& unit, double quantity) {
    StoreProducts p = ProductBuilder(id)
                          .count(10)
                          .unit(unit)
                          .price(1000)
                          .pastPrice(900)
                          .cost(500)
                          .pastCost(450)
                          .code(QStringLiteral("626%1").arg(id));
    p.pSaleCount = quantity;
    p.pCount = 10 - quantity;
    p.finalPrice = 1000 * quantity;
    // Comes last because the text is worked out from the quantity and unit already set on the
    // line.
    p.quantityText = heldQuantityText(p);
    return p;
}

// Gives a record whose lines have the ids 1 to lines, two pieces each; lines = 0 gives an empty
// invoice. The totals are fixed numbers and do not follow the lines, so tests on them check
// storage and not arithmetic.
HeldInvoiceData record(const QString& id, int lines = 1) {
    HeldInvoiceData r;
    r.id = id;
    r.title = QStringLiteral("فاکتور ") + id;
    // The odd 120 milliseconds are there to show that the stored time keeps them.
    r.createdAt = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3, 120));
    for (int i = 0; i < lines; ++i) {
        r.items.append(line(i + 1, QStringLiteral("عدد"), 2));
    }
    r.allOrdersFinalPrice = 50;
    r.allOrdersCount = 2;
    r.remindPrice = 50;
    return r;
}

// Replaces the whole content of the file. The QFile closes on return, so the bytes are on disk
// before the service is asked to read them.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that cannot be opened gives an empty array, the same as an empty file;
// writesOnTheWorkerKeepTheLatest relies on this while no write has landed yet.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Shared by the test that starts the child and by main(), which looks for it as the first argument
// with the folder as the second.
const char kKeepWriting[] = "--keep-writing-tabs";

// Run as a child process: saves large tab sets into the folder until it is killed.
int keepWritingTabs(const QString& folder) {
    DocumentsFolder::setOverride(folder);
    QList<HeldInvoiceData> tabs;
    // Ten tabs of 200 lines make each save long enough for a kill to have a fair chance of landing
    // inside it.
    for (int t = 0; t < 10; ++t) {
        tabs << record(QStringLiteral("tab_%1").arg(t), 200);
    }
    // There is no way out of this loop: the parent ends the process. The changing title makes each
    // save differ from the one before, and round % 10 stays a valid index for the ten tabs.
    for (qint64 round = 0;; ++round) {
        tabs[0].title = QString::number(round);
        HeldInvoicesService::instance().saveActiveTabs(int(round % 10), tabs);
    }
}

}  // namespace

// The slots share nothing but the folder and the singleton service, both renewed in init(), so
// they can run alone or in any order.
class HeldInvoicesServiceTest : public QObject {
    Q_OBJECT
    QString _dir;
    HeldInvoicesService& service() { return HeldInvoicesService::instance(); }

private slots:
    // Qt Test calls this before each test function and again before each row of a table, so a row
    // does not see the files or the loaded records of the row before.
    void init() {
        _dir = testenv::freshDir(QStringLiteral("held_invoices"));
        DocumentsFolder::setOverride(_dir);
        service().resetForTests();
    }

    void recordWritesKeysInOrderWithRealFractions() {
        HeldInvoiceData r = record(QStringLiteral("held_1"));
        // The record now holds one line in pieces and one weighed line, so both ways of showing a
        // quantity are covered by one round trip.
        r.items.append(line(7, kWeight, 2.75));
        const QString text = r.toJson();
        // The whole record is written on a single line.
        QVERIFY(!text.contains(QLatin1Char('\n')));
        const QStringList keys{"id",
                               "title",
                               "createdAt",
                               "customerName",
                               "customerPhone",
                               "customerAddress",
                               "customerId",
                               "invoiceOff",
                               "clubOff",
                               "deptPricing",
                               "invoiceDebt",
                               "allOrdersFinalPrice",
                               "allOrdersCount",
                               "remindPrice",
                               "note",
                               "items"};
        // Each key is looked for from the place of the one before. A key that is missing or
        // written too early gives -1 and fails under its own name. The first, "id", is found at 1,
        // just after the opening brace.
        qsizetype at = 0;
        for (const QString& key : keys) {
            const qsizetype found =
                text.indexOf(QLatin1Char('"') + key + QStringLiteral("\":"), at);
            QVERIFY2(found > at || (at == 0 && found == 1), qPrintable(key));
            at = found;
        }
        // A whole amount is still written as a real number, 50.0 and not 50.
        QVERIFY(text.contains(QStringLiteral("\"allOrdersFinalPrice\":50.0")));
        QVERIFY(text.contains(QStringLiteral("\"createdAt\":\"2024-03-07T09:05:03.120\"")));
        QVERIFY(text.contains(QStringLiteral("\"deptPricing\":false")));
        // A line keeps its stored key order and its cart fields.
        QVERIFY(text.contains(QStringLiteral("{\"id\":1,\"name\":")));
        QVERIFY(text.contains(QStringLiteral("\"pSaleCount\":2.75")));

        const auto back =
            HeldInvoiceData::fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
        QVERIFY(back);
        // One line from record() and the weighed one added above, in the order they were appended.
        QCOMPARE(back->items.size(), 2);
        QCOMPARE(back->items[1].pSaleCount, 2.75);
        // A weighed line rebuilt shows its quantity with its fraction, others their whole part.
        QCOMPARE(back->items[1].quantityText, QStringLiteral("2.75"));
        QCOMPARE(back->items[0].quantityText, QStringLiteral("2"));
        // Holds only because the milliseconds are written too; a time cut to seconds would differ
        // by 120 ms.
        QCOMPARE(back->createdAt, r.createdAt);
    }

    // A held field comes back held: a line's quantity, the discount and the cash part keep
    // their messages through the file; a record with nothing held writes no hold at all, so
    // the files of invoices without one read as they always did.
    void holdsComeBackFromTheFile() {
        HeldInvoiceData r = record(QStringLiteral("held_2"), 2);
        // Only the second line gets a hold, so the first shows in the same file what a line
        // without one looks like.
        r.items[1].quantityHold = QStringLiteral("حداکثر مقدار موجودی در انبار: 10");
        r.items[1].quantityText = QStringLiteral("0");  // a held "0" shows as typed after a restart
        r.invoiceOffHold = QStringLiteral("off held");
        r.invoiceDebtHold = QStringLiteral("cash held");
        const QString text = r.toJson();
        QVERIFY(text.endsWith(QStringLiteral("]}")));  // the lines stay the last key
        const auto back =
            HeldInvoiceData::fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
        QVERIFY(back);
        // No hold reads back as no value at all, which is different from a hold with an empty
        // message.
        QCOMPARE(back->items[0].quantityHold, std::nullopt);
        QCOMPARE(back->items[1].quantityHold, r.items[1].quantityHold);
        // The sale count of this line is still 2, so a text rebuilt from it would be "2"; "0" can
        // only come from the file.
        QCOMPARE(back->items[1].quantityText, QStringLiteral("0"));
        // Without a hold the text is not stored, so it is worked out again from the quantity.
        QCOMPARE(back->items[0].quantityText, heldQuantityText(back->items[0]));
        QCOMPARE(back->invoiceOffHold, r.invoiceOffHold);
        QCOMPARE(back->invoiceDebtHold, r.invoiceDebtHold);
        // A copy under a new id and title must carry the holds along, or a held line would look
        // accepted in its new tab.
        QCOMPARE(back->copyWith(QStringLiteral("tab_9"), QStringLiteral("t")).items[1].quantityHold,
                 r.items[1].quantityHold);

        // Looking for the bare word "Hold" covers the keys of the line, the discount and the cash
        // part at once.
        const QString plain = record(QStringLiteral("held_3"), 2).toJson();
        QVERIFY2(!plain.contains(QStringLiteral("Hold")), qPrintable(plain));
        QVERIFY2(!plain.contains(QStringLiteral("quantityText")), qPrintable(plain));
    }

    // Each row reads one small object. "field" names the member that the test turns into text and
    // compares with "expected"; both stay empty when the record as a whole is refused.
    void lenientReadingTable_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no title") << QByteArray("{\"id\":\"a\"}") << true << "title"
                                  << QStringLiteral("فاکتور معلق");
        // A number written as text is accepted for the customer id, and text that is no number
        // becomes 0 instead of refusing the record.
        QTest::newRow("customerId text")
            << QByteArray("{\"customerId\":\"12\"}") << true << "customerId"
            << "12";
        QTest::newRow("customerId junk")
            << QByteArray("{\"customerId\":\"x\"}") << true << "customerId"
            << "0";
        // The flag takes the number 1 as true but not the text "1", so it is stricter about text
        // than the customer id is.
        QTest::newRow("dept number 1") << QByteArray("{\"deptPricing\":1}") << true << "deptPricing"
                                       << "true";
        QTest::newRow("dept text 1")
            << QByteArray("{\"deptPricing\":\"1\"}") << true << "deptPricing"
            << "false";
        QTest::newRow("remind text")
            << QByteArray("{\"remindPrice\":\"2500.5\"}") << true << "remindPrice"
            << "2501";  // made whole once, halves away from zero
        // A creation time of the wrong type refuses the whole record, unlike the fields above,
        // which fall back to a default or are converted.
        QTest::newRow("createdAt number") << QByteArray("{\"createdAt\":5}") << false << ""
                                          << "";
        QTest::newRow("items not list") << QByteArray("{\"items\":{}}") << false << ""
                                        << "";
        // A line that cannot be read is dropped by itself and the rest of the record stays.
        // "1:1.5" means one line left, with the quantity text 1.5.
        QTest::newRow("line without id")
            << QByteArray(
                   "{\"items\":[{\"name\":\"x\"},{\"id\":3,\"name\":\"n\",\"count\":5,\"unit\":\"کیلو\",\"expired\":\"\",\"price\":10,\"productionPrice\":5,\"finalPrice\":15,\"saleCount\":0,\"kID\":\"\",\"image\":\"\",\"pSaleCount\":1.5}]}")
            << true << "lines"
            << "1:1.5";
    }
    void lenientReadingTable() {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const auto r = HeldInvoiceData::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(bool(r), reads);
        // Refused rows end here, as there is no record to look into.
        if (!r) {
            return;
        }
        QString actual;
        if (field == "title")
            actual = r->title;
        if (field == "customerId")
            actual = QString::number(r->customerId);
        if (field == "deptPricing")
            actual = r->deptPricing ? "true" : "false";
        if (field == "remindPrice")
            actual = QString::number(r->remindPrice);
        if (field == "lines")
            actual = QString::number(r->items.size()) + ":" + r->items[0].quantityText;
        QCOMPARE(actual, expected);
    }

    // Whatever the file holds, init() must finish as loaded; the table lists the ids that should
    // be left, in file order.
    void parkedFileReadingTable_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("missing") << QByteArray() << QStringList{};
        QTest::newRow("white space") << QByteArray("  \n ") << QStringList{};
        QTest::newRow("not json") << QByteArray("{oops") << QStringList{};
        QTest::newRow("object") << QByteArray("{\"a\":1}") << QStringList{};
        // Four entries: "b" is refused for its numeric time and 7 is not an object, so "a" and "c"
        // remain. One bad entry does not cost the others.
        QTest::newRow("bad middle record")
            << QByteArray("[{\"id\":\"a\"},{\"id\":\"b\",\"createdAt\":5},7,{\"id\":\"c\"}]")
            << QStringList{"a", "c"};
    }
    void parkedFileReadingTable() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, ids);
        // Empty content stands for a file that does not exist, so nothing is written for that row.
        if (!content.isEmpty()) {
            writeFile(service()._getFile(), content);
        }
        // The spy has to be there before init(), since the signal is sent during the load.
        QSignalSpy count(&service(), &HeldInvoicesService::heldCountChanged);
        service().init();
        QVERIFY(service().isLoaded());
        QStringList read;
        for (const HeldInvoiceData& r : service().heldInvoices()) read << r.id;
        QCOMPARE(read, ids);
        // The count is announced exactly once, also when it is 0, so a listener hears about an
        // empty or unreadable file too.
        QCOMPARE(count.size(), 1);
        QCOMPARE(count.first().first().toInt(), ids.size());
    }

    // The index is brought within the tabs that were read: 7 with three tabs becomes 2, and -3
    // becomes 0. The text "1" is not converted and also gives 0. A file without a single tab
    // returns nothing, so a caller has no empty list to handle.
    void tabsFileReadingTable_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("index");  // -1: nothing returned
        QTest::addColumn<int>("tabs");
        const QByteArray three = "[{\"id\":\"a\"},{\"id\":\"b\"},{\"id\":\"c\"}]";
        QTest::newRow("index past end") << "{\"activeIndex\":7,\"tabs\":" + three + "}" << 2 << 3;
        QTest::newRow("negative") << "{\"activeIndex\":-3,\"tabs\":" + three + "}" << 0 << 3;
        QTest::newRow("text index") << "{\"activeIndex\":\"1\",\"tabs\":" + three + "}" << 0 << 3;
        QTest::newRow("empty tabs") << QByteArray("{\"activeIndex\":0,\"tabs\":[]}") << -1 << 0;
        QTest::newRow("tabs not list") << QByteArray("{\"tabs\":5}") << -1 << 0;
        QTest::newRow("array root") << QByteArray("[]") << -1 << 0;
        QTest::newRow("not json") << QByteArray("nope") << -1 << 0;
    }
    void tabsFileReadingTable() {
        QFETCH(QByteArray, content);
        QFETCH(int, index);
        QFETCH(int, tabs);
        writeFile(service()._getActiveTabsFile(), content);
        const auto loaded = service().loadActiveTabs();
        QCOMPARE(loaded.has_value(), index >= 0);
        if (loaded) {
            QCOMPARE(loaded->first, index);
            QCOMPARE(loaded->second.size(), tabs);
        }
    }

    // A new id goes to the front, so after "a" and "b" the order is b, a. Parking "a" again
    // replaces it where it stands: the count stays 2 and the new note is found at position 1.
    void parkReplacesSameIdAndPutsNewFirst() {
        service().parkInvoice(record("a"));
        service().parkInvoice(record("b"));
        HeldInvoiceData again = record("a");
        again.note = QStringLiteral("دوباره");
        service().parkInvoice(again);
        QCOMPARE(service().heldCount(), 2);
        QCOMPARE(service().heldInvoices()[0].id, QStringLiteral("b"));
        QCOMPARE(service().heldInvoices()[1].note, QStringLiteral("دوباره"));
        const QByteArray before = readFile(service()._getFile());
        // Removing an unknown id changes neither the list nor the bytes of the file.
        service().removeHeldInvoice("zzz");
        QCOMPARE(service().heldCount(), 2);
        QCOMPARE(readFile(service()._getFile()), before);
        service().removeHeldInvoice("a");
        QCOMPARE(service().heldCount(), 1);
        // A new process reads what was written.
        service().resetForTests();
        service().init();
        QCOMPARE(service().heldInvoices().size(), 1);
        QCOMPARE(service().heldInvoices()[0].id, QStringLiteral("b"));
    }

    // A file the counter cannot use is set aside as it is read (renamed beside itself, its
    // bytes kept), said once in a notice that names the new file, and the account goes on with
    // what is within bounds: none of an unreadable or oversized file, the first of a long one,
    // which is written back as the account's file.
    void badFilesAreSetAsideAndSaidOnce_data() {
        QTest::addColumn<bool>("tabsFile");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("saying");
        QTest::addColumn<int>("kept");
        // Builds a list of count tiny records, r0, r1 and so on. For tabs it is wrapped with an
        // active index of 150, which lies past the end of the list once it is cut.
        const auto many = [](int count, bool tabs) {
            QByteArray list = "[";
            for (int i = 0; i < count; ++i) {
                list += (i ? "," : "") + QByteArray("{\"id\":\"r") + QByteArray::number(i) + "\"}";
            }
            list += "]";
            return tabs ? "{\"activeIndex\":150,\"tabs\":" + list + "}" : list;
        };
        // Blanks between the brackets are still valid JSON, so these rows can only be refused for
        // their size and not for their content.
        const QByteArray huge(HeldInvoicesService::kMaxFileBytes + 1, ' ');
        QTest::newRow("parked: not json")
            << false << QByteArray("not json at all") << "unreadable"
            << QStringLiteral("فایل فاکتورهای پارک‌شده خوانده نشد")
            << 0;
        QTest::newRow("tabs: not json")
            << true << QByteArray("{oops") << "unreadable"
            << QStringLiteral("فایل تب‌های باز صندوق خوانده نشد") << 0;
        QTest::newRow("parked: past the size bound")
            << false << QByteArray("[" + huge + "]") << "too-large"
            << QStringLiteral(
                   "فایل فاکتورهای پارک‌شده بزرگ‌تر از آن بود که باز شود")
            << 0;
        QTest::newRow("tabs: past the size bound")
            << true << QByteArray("{" + huge + "}") << "too-large"
            << QStringLiteral(
                   "فایل تب‌های باز صندوق بزرگ‌تر از آن بود که باز شود")
            << 0;
        // The expected sentences spell the bounds 500 and 100 in Persian digits, so they have to
        // change together with kMaxHeld and kMaxTabs.
        QTest::newRow("parked: more records than the bound")
            << false << many(HeldInvoicesService::kMaxHeld + 1, false) << "too-many"
            << QStringLiteral(
                   "فایل فاکتورهای پارک‌شده بیش از ۵۰۰ فاکتور داشت؛ ۵۰۰ فاکتور اول باز شد")
            << HeldInvoicesService::kMaxHeld;
        QTest::newRow("tabs: more tabs than the bound")
            << true << many(HeldInvoicesService::kMaxTabs + 50, true) << "too-many"
            << QStringLiteral(
                   "فایل تب‌های باز صندوق بیش از ۱۰۰ تب داشت؛ ۱۰۰ تب اول باز شد")
            << HeldInvoicesService::kMaxTabs;
    }
    void badFilesAreSetAsideAndSaidOnce() {
        QFETCH(bool, tabsFile);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QFETCH(QString, saying);
        QFETCH(int, kept);
        const QString file = tabsFile ? service()._getActiveTabsFile() : service()._getFile();
        writeFile(file, content);
        // Unreadable and oversized files log one more line than a list that is merely too long. An
        // expected message that does not arrive fails the test, so these calls check the log as
        // well as quieten it, and they must come before the read.
        if (why != QLatin1String("too-many")) {
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^❌ "));
        }
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File set aside as "));
        int read = 0;
        if (tabsFile) {
            const auto tabs = service().loadActiveTabs();
            read = tabs ? int(tabs->second.size()) : 0;
            if (tabs) {
                // With 100 tabs kept, the stored 150 becomes 99.
                QCOMPARE(tabs->first, kept - 1);  // the index past the cut is clamped
            }
        } else {
            service().init();
            read = int(service().heldInvoices().size());
        }
        QCOMPARE(read, kept);
        const QString name = QFileInfo(file).fileName();
        // The new name is the old one followed by the reason and a changing ending, hence the
        // wildcard.
        const QStringList aside = QDir(_dir).entryList({name + "." + why + "-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(_dir + "/" + aside.first()), content);
        const QStringList notices = service().takeSetAsideNotices(0);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(saying), qPrintable(notices.first()));
        QVERIFY2(
            notices.first().contains(QStringLiteral("«") + aside.first() + QStringLiteral("»")),
            qPrintable(notices.first()));
        // Taking the notices empties the list, so the same file is not announced a second time.
        QVERIFY(service().takeSetAsideNotices(0).isEmpty());
        // What was kept is the account's file now (none for a file that gave nothing).
        QCOMPARE(QFile::exists(file), kept > 0);
        if (kept > 0 && tabsFile) {
            // Reads the file that was written back. It is within the bound now, so the check below
            // finds no new notice.
            QCOMPARE(service().loadActiveTabs()->second.size(), kept);
        }
        QVERIFY(service().takeSetAsideNotices(0).isEmpty());
    }

    void unwritableFolderChangesNothingInMemoryAndRetries() {
        // This folder does not exist yet, so writes into it fail until mkpath creates it further
        // down.
        DocumentsFolder::setOverride(_dir + "/missing/deeper");
        service().init();
        service().parkInvoice(record("a"));
        QCOMPARE(service().heldCount(), 1);
        QVERIFY(!service().saveActiveTabs(0, {record("t")}));
        QVERIFY(QDir().mkpath(_dir + "/missing/deeper"));
        service().parkInvoice(record("b"));
        // Each write carries the whole list, so parking "b" also brings "a" to disk, whose own
        // write had failed.
        QCOMPARE(QJsonDocument::fromJson(readFile(service()._getFile())).array().size(), 2);
    }

    void rapidSavesLeaveOneCompleteFile() {
        for (int i = 0; i < 100; ++i) {
            // The first tab goes through 0 to 6 lines and then back to 0, so a shorter save often
            // follows a longer one and must not leave the tail of the old text behind.
            QVERIFY(service().saveActiveTabs(i % 3, {record("a", i % 7), record("b", 3)}));
            const QJsonDocument doc =
                QJsonDocument::fromJson(readFile(service()._getActiveTabsFile()));
            QVERIFY(doc.isObject());
        }
        const auto loaded = service().loadActiveTabs();
        QVERIFY(loaded);
        // The last round is i = 99, which gives index 0 and one line in the first tab.
        QCOMPARE(loaded->first, 99 % 3);
        QCOMPARE(loaded->second[0].items.size(), 99 % 7);
        // No temporary file is left beside it.
        QCOMPARE(QDir(_dir).entryList(QDir::Files).size(), 1);
    }

    // A process killed in the middle of its saves leaves the last complete file, never a torn
    // one: the kill lands at a different point of the write each round.
    void saveKilledHalfWayLeavesAParsableFile() {
        const QString path = service()._getActiveTabsFile();
        for (int round = 0; round < 8; ++round) {
            QProcess writer;
            // Starts this same program again; main() sees the switch and goes to keepWritingTabs
            // with the folder of this test.
            writer.start(QCoreApplication::applicationFilePath(),
                         {QString::fromLatin1(kKeepWriting), _dir});
            QVERIFY(writer.waitForStarted());
            // The writer's start is slow on a loaded machine or under the sanitizers.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 60000);
            // The delay grows from 7 ms in the first round to 98 ms in the eighth.
            QTest::qWait(7 + round * 13);
            writer.kill();
            // The child must be gone before the file is read, or it could still be replacing it.
            QVERIFY(writer.waitForFinished());
            const QJsonDocument doc = QJsonDocument::fromJson(readFile(path));
            QVERIFY2(doc.isObject(), qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(doc.object().value("tabs").toArray().size(), 10);
            service().resetForTests();
            const auto loaded = service().loadActiveTabs();
            QVERIFY(loaded);
            // The last lines of the last tab are the first thing a cut-off file would lose.
            QCOMPARE(loaded->second.last().items.size(), 200);
        }
    }

    // The counter's writes on the worker: the file is always one complete save, the latest one
    // once they are done, and a read or a synchronous save comes after every waiting write.
    void writesOnTheWorkerKeepTheLatest() {
        QList<HeldInvoiceData> big;
        for (int t = 0; t < 10; ++t) {
            big << record(QStringLiteral("tab_%1").arg(t), 100);
        }
        for (int i = 0; i < 100; ++i) {
            // A copy, so the titles set here leave "big" as it was for the save further down.
            QList<HeldInvoiceData> tabs = big;
            tabs[0].title = QString::number(i);
            service().saveActiveTabsLater(i % 10, tabs);
            // Read without waiting for the worker: the file may not exist yet or may hold an
            // earlier round, but what is there has to parse.
            const QByteArray text = readFile(service()._getActiveTabsFile());
            QVERIFY(text.isEmpty() || QJsonDocument::fromJson(text).isObject());
        }
        // Read straight after: the waiting write lands first.
        const auto loaded = service().loadActiveTabs();
        QVERIFY(loaded);
        QCOMPARE(loaded->first, 9);
        QCOMPARE(loaded->second.size(), 10);
        QCOMPARE(loaded->second[0].title, QStringLiteral("99"));
        QCOMPARE(loaded->second[0].items.size(), 100);
        // A synchronous save after a waiting one is the one that stays.
        service().saveActiveTabsLater(1, big);
        QVERIFY(service().saveActiveTabs(0, {record("last")}));
        // Gives a write that was still waiting the chance to land before the check, so that it
        // would show if it replaced the synchronous save.
        service().flushActiveTabs();
        QCOMPARE(service().loadActiveTabs()->second.first().id, QStringLiteral("last"));
        QCOMPARE(QDir(_dir).entryList(QDir::Files).size(), 1);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Tested before qExec, which would take the switch for an option of its own. The application
    // object is made first because both roles run under it.
    if (argc == 3 && qstrcmp(argv[1], kKeepWriting) == 0) {
        return keepWritingTabs(QString::fromLocal8Bit(argv[2]));
    }
    HeldInvoicesServiceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "held_invoices_service_test.moc"
