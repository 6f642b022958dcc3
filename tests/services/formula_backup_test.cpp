/*
 * Tests the way of product formulas into a dated JSON backup file and back into the database.
 * writeBackup gives the path of the file, readBackupFile turns a file into a status and a raw JSON
 * value, formulasToRestore checks that value and makes typed formulas of it, and restoreFormulas
 * stores them under a chosen mode. Most tests feed one of these steps with input made by hand; the
 * last one runs all four in order. The database is the shared DB singleton, opened before each
 * test row and closed after it, while the backup files go to folders of their own.
 */
#include "db/db.h"
#include "services/formula_backup.h"
#include "support/test_env.h"
#include "db/raw_material_store.h"

#include <QRegularExpression>
#include <QtTest>

using namespace formulabackup;

namespace {

// The list is taken as plain text and not checked, which lets the tests use short marks such as
// "old1" where its content does not matter.
StoreInitProductFormula formula(qint64 productId, const QString& list) {
    StoreInitProductFormula f;
    f.mainProductId = productId;
    f.allInitProduct = list;
    return f;
}

// Keyed by product id, so comparisons do not depend on the order of the rows. Two rows for one
// product would collapse into one entry here, so a test that cares about duplicates has to count
// the rows as well.
QMap<qint64, QString> storedFormulas() {
    QMap<qint64, QString> stored;
    const auto rows = DB::instance().selectRows(
        QStringLiteral("SELECT mainProductId, allInitProduct FROM StoreInitProductFormula"));
    for (const QVariantMap& row : rows) {
        stored.insert(row.value("mainProductId").toLongLong(),
                      row.value("allInitProduct").toString());
    }
    return stored;
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& content) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return {};
    }
    // The QFile is closed as the function returns, so its buffer is written out before the caller
    // opens the path.
    return path;
}

}  // namespace

class FormulaBackupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs for the tests that only touch files too. The restore tests need it for each run, as
    // they leave formulas behind and one of them a trigger.
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("backup_db")))); }
    void cleanup() { DB::instance().close(); }

    void fileIsNamedByDayAndHoldsCompactJson();
    void secondBackupOfADayReplacesTheFirst();
    void readsChosenFiles_data();
    void readsChosenFiles();
    void refusesAFileBeyondTheLargestBackup();
    void refusesFormulaListsThatDoNotFit_data();
    void refusesFormulaListsThatDoNotFit();
    void restoreModes();
    void newInstanceTwiceChangesNothingTheSecondTime();
    void failedRestoreWritesNothing();
    void backupRestoresTheSameFormulas();
};

void FormulaBackupTest::fileIsNamedByDayAndHoldsCompactJson() {
    const QString documents = testenv::freshDir(QStringLiteral("backup_docs"));
    const QDate day(2025, 3, 21);
    // Month and day carry no leading zero: 5 January gives 2025-1-5, not 2025-01-05.
    QCOMPARE(backupFileName(QDate(2025, 1, 5)), QStringLiteral("formulas_2025-1-5.json"));
    // The second list is a bare word and no JSON. Writing must carry it as it stands, since lists
    // are judged only when they are to be restored.
    const WriteOutcome written =
        writeBackup({formula(5, QStringLiteral(R"([{"initProductId":7,"count":2.0}])")),
                     formula(6, QStringLiteral("شکر"))},
                    day, documents);
    QCOMPARE(written.path, documents + QStringLiteral("/SolvantaBackup/formulas_2025-3-21.json"));
    QFile file(written.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared as whole text, which fixes the order of the keys, the lack of spaces and the
    // Persian letters written as themselves. A QJsonObject sorts its keys and would put
    // allInitProduct before mainProductId. The list is a string inside the JSON, so its quotes are
    // escaped and 2.0 keeps its decimal.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral(
                 R"({"backup_date":"2025-3-21","formulas":[)"
                 R"({"mainProductId":5,"allInitProduct":"[{\"initProductId\":7,\"count\":2.0}]"},)"
                 R"({"mainProductId":6,"allInitProduct":"شکر"}]})"));
}

void FormulaBackupTest::secondBackupOfADayReplacesTheFirst() {
    const QString documents = testenv::freshDir(QStringLiteral("backup_twice"));
    const QDate day(2025, 3, 21);
    // The first backup has two formulas and the second one, so the count read back at the end
    // tells which of them the file holds.
    QVERIFY(!writeBackup({formula(1, "[]"), formula(2, "[]")}, day, documents).path.isEmpty());
    const QString path = writeBackup({formula(3, "[]")}, day, documents).path;
    QVERIFY(!path.isEmpty());
    // One file in the folder means the second backup took the first one's name and did not add a
    // file beside it.
    QCOMPARE(QDir(documents + "/SolvantaBackup").entryList(QDir::Files).size(), 1);
    const OpenedBackup opened = readBackupFile(path);
    QCOMPARE(opened.formulas.toArray().size(), 1);
}

// A file whose top level is an object but has no formulas, or null for them, is NoFormulas. Broken
// JSON, or a list at the top, is Unreadable.
void FormulaBackupTest::readsChosenFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("status");
    QTest::newRow("a backup") << QByteArray(R"({"formulas":[]})")
                              << int(OpenedBackup::Status::Read);
    QTest::newRow("no formulas key")
        << QByteArray(R"({"backup_date":"2025-3-21"})") << int(OpenedBackup::Status::NoFormulas);
    QTest::newRow("formulas null")
        << QByteArray(R"({"formulas":null})") << int(OpenedBackup::Status::NoFormulas);
    QTest::newRow("not JSON") << QByteArray("{\"formulas\":[")
                              << int(OpenedBackup::Status::Unreadable);
    QTest::newRow("a list at the top")
        << QByteArray("[1,2]") << int(OpenedBackup::Status::Unreadable);
    QTest::newRow("not JSON at all")
        << QByteArray("formulas,mainProductId\n5,x") << int(OpenedBackup::Status::Unreadable);
}

void FormulaBackupTest::readsChosenFiles() {
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    const QString path =
        writeFile(testenv::freshDir(QStringLiteral("chosen")), QStringLiteral("f.json"), content);
    const OpenedBackup opened = readBackupFile(path);
    QCOMPARE(int(opened.status), status);
    // An error text comes with Unreadable alone; NoFormulas is told by its status and leaves the
    // text empty.
    QCOMPARE(opened.error.isEmpty(), status != int(OpenedBackup::Status::Unreadable));
    // The message is shown in Persian, so a Latin letter in it would mean that English text from
    // the parser or the system had slipped through.
    QVERIFY2(!opened.error.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
             qPrintable(opened.error));
    // A path with no file behind it shares the Unreadable status but has a message of its own.
    const OpenedBackup missing = readBackupFile(path + QStringLiteral(".missing"));
    QCOMPARE(int(missing.status), int(OpenedBackup::Status::Unreadable));
    QCOMPARE(missing.error, QStringLiteral("فایل باز نشد"));
}

// A file far larger than any backup is refused before it is read, and the user is told why.
void FormulaBackupTest::refusesAFileBeyondTheLargestBackup() {
    const QString folder = testenv::freshDir(QStringLiteral("chosen_large"));
    const QString path = writeFile(folder, QStringLiteral("f.json"), R"({"formulas":[]})");
    // The QFile is never opened here: resize() then works on the path itself, so the new size is
    // on disk before the next read.
    QFile file(path);
    QVERIFY(file.resize(kMaxBackupBytes));  // sparse: costs no disk
    // The status is Unreadable on both sides of the limit, so only the message tells a file that
    // was read and found broken from one refused for its size.
    QCOMPARE(int(readBackupFile(path).status), int(OpenedBackup::Status::Unreadable));
    // At the limit it is still read (and its trailing zeros are no JSON).
    QCOMPARE(readBackupFile(path).error, QStringLiteral("متن فایل خراب است یا فایل پشتیبان نیست"));
    // One byte more is the first size refused, so the limit itself is still allowed.
    QVERIFY(file.resize(kMaxBackupBytes + 1));
    const OpenedBackup opened = readBackupFile(path);
    QCOMPARE(int(opened.status), int(OpenedBackup::Status::Unreadable));
    QCOMPARE(
        opened.error,
        QStringLiteral(
            "حجم فایل بیشتر از ۶۴ مگابایت است و پشتیبان فرمول‌ها نیست"));
}

void FormulaBackupTest::refusesFormulaListsThatDoNotFit_data() {
    QTest::addColumn<QByteArray>("formulas");
    QTest::addColumn<bool>("fits");
    // An empty backup fits, as there is nothing in it to restore. An empty material list within a
    // product does not; see the row "no materials".
    QTest::newRow("empty list") << QByteArray("[]") << true;
    // Ids may come as text ("5", "8") or as a whole real (6.0), and an amount as text ("0.5"). A
    // real with a fraction, such as 5.5, is refused as an id further down.
    QTest::newRow("ids written as text or real")
        << QByteArray(
               R"([{"mainProductId":"5","allInitProduct":"[{\"initProductId\":7,\"count\":2.0}]"},)"
               R"({"mainProductId":6.0,"allInitProduct":"[{\"initProductId\":\"8\",\"count\":\"0.5\"}]"}])")
        << true;
    // The bound is inclusive: 1000000 fits, and the last row shows 1000001 refused.
    QTest::newRow("the largest amount of a material")
        << QByteArray(
               R"([{"mainProductId":5,"allInitProduct":"[{\"initProductId\":7,\"count\":1000000}]"}])")
        << true;
    QTest::newRow("not a list") << QByteArray(R"({"mainProductId":5})") << false;
    QTest::newRow("an element that is no object")
        << QByteArray(R"([{"mainProductId":5,"allInitProduct":"[]"},7])") << false;
    QTest::newRow("fractional id")
        << QByteArray(R"([{"mainProductId":5.5,"allInitProduct":"[]"}])") << false;
    QTest::newRow("material list not a text")
        << QByteArray(R"([{"mainProductId":5,"allInitProduct":[]}])") << false;
    QTest::newRow("no id") << QByteArray(R"([{"allInitProduct":"[]"}])") << false;
    // The material list is a good one here, so the product id is the only thing to refuse.
    QTest::newRow("product id 0")
        << QByteArray(
               R"([{"mainProductId":0,"allInitProduct":"[{\"initProductId\":7,\"count\":1}]"}])")
        << false;
    // The material list itself: producing from any of these would add stock from nothing.
    const auto list = [](const char* materials) {
        // Product 5 is good and product 6 gets the materials under test, so a refusal shows that
        // one bad product turns down the whole list. The materials land inside a JSON string, so
        // their quotes must reach it escaped: the argument holds [{\"count\":1}], which parses to
        // the text [{"count":1}].
        return QByteArray(
                   R"([{"mainProductId":5,"allInitProduct":"[{\"initProductId\":7,\"count\":1}]"},)") +
               R"({"mainProductId":6,"allInitProduct":")" + QByteArray(materials) + "\"}]";
    };
    QTest::newRow("material list not JSON") << list("not json") << false;
    // Only the inner text is cut; the JSON around it stays whole, so the fault shows up only once
    // the material list itself is parsed.
    QTest::newRow("material list cut short") << list("[{\\\"initProductId\\\":7") << false;
    QTest::newRow("material list an object") << list("{}") << false;
    QTest::newRow("no materials") << list("[]") << false;
    QTest::newRow("a material that is no object") << list("[7]") << false;
    QTest::newRow("material without id") << list("[{\\\"count\\\":1}]") << false;
    QTest::newRow("material id 0") << list("[{\\\"initProductId\\\":0,\\\"count\\\":1}]") << false;
    QTest::newRow("material without amount") << list("[{\\\"initProductId\\\":7}]") << false;
    QTest::newRow("amount 0") << list("[{\\\"initProductId\\\":7,\\\"count\\\":0}]") << false;
    QTest::newRow("negative amount")
        << list("[{\\\"initProductId\\\":7,\\\"count\\\":-2}]") << false;
    QTest::newRow("amount a word")
        << list("[{\\\"initProductId\\\":7,\\\"count\\\":\\\"two\\\"}]") << false;
    QTest::newRow("amount beyond the largest quantity")
        << list("[{\\\"initProductId\\\":7,\\\"count\\\":1000001}]") << false;
}

void FormulaBackupTest::refusesFormulaListsThatDoNotFit() {
    QFETCH(QByteArray, formulas);
    QFETCH(bool, fits);
    // The wrapping object turns an array or an object alike into a QJsonValue, the form in which
    // readBackupFile hands over its formulas.
    const QJsonValue value =
        QJsonDocument::fromJson("{\"f\":" + formulas + "}").object().value(QStringLiteral("f"));
    QString problem;
    const auto list = formulasToRestore(value, &problem);
    QCOMPARE(list.has_value(), fits);
    // A problem text and a list exclude each other: a refusal must give its reason, and a list
    // that fits must leave the text empty.
    QCOMPARE(problem.isEmpty(), fits);
}

void FormulaBackupTest::restoreModes() {
    DB& db = DB::instance();
    QVERIFY(RawMaterialStore(db).insertOrUpdateStoreInitProductFormula(
        {formula(1, "old1"), formula(2, "old2")}));
    // Product 2 is in both the store and the file, product 3 only in the file and product 1 only
    // in the store, which covers the three cases a mode has to decide.
    const QList<StoreInitProductFormula> file{formula(2, "file2"), formula(3, "file3")};

    // NewInstance only adds: product 2 keeps "old2" although the file brings "file2", and product
    // 3 comes in.
    QVERIFY(restoreFormulas(file, RestoreMode::NewInstance));
    QCOMPARE(storedFormulas(), (QMap<qint64, QString>{{1, "old1"}, {2, "old2"}, {3, "file3"}}));

    // Starts from what the step before left. Replace overwrites products 1 and 3 but does not
    // clear the table: product 2 is not in this list and stays.
    QVERIFY(restoreFormulas({formula(1, "file1"), formula(3, "file3b")}, RestoreMode::Replace));
    QCOMPARE(storedFormulas(), (QMap<qint64, QString>{{1, "file1"}, {2, "old2"}, {3, "file3b"}}));
}

void FormulaBackupTest::newInstanceTwiceChangesNothingTheSecondTime() {
    const QList<StoreInitProductFormula> file{formula(4, "a"), formula(5, "b")};
    QVERIFY(restoreFormulas(file, RestoreMode::NewInstance));
    const auto once = storedFormulas();
    // The map cannot show a product stored twice, so the number of rows is compared too.
    const int rows =
        DB::instance().selectValue("SELECT COUNT(*) FROM StoreInitProductFormula").toInt();
    QVERIFY(restoreFormulas(file, RestoreMode::NewInstance));
    QCOMPARE(storedFormulas(), once);
    QCOMPARE(DB::instance().selectValue("SELECT COUNT(*) FROM StoreInitProductFormula").toInt(),
             rows);
}

void FormulaBackupTest::failedRestoreWritesNothing() {
    DB& db = DB::instance();
    QVERIFY(RawMaterialStore(db).insertOrUpdateStoreInitProductFormula({formula(1, "old1")}));
    // A trigger makes the second write fail, as a full disk would.
    QVERIFY(db.exec(
        QStringLiteral("CREATE TRIGGER refuse_nine BEFORE INSERT ON StoreInitProductFormula "
                       "WHEN NEW.mainProductId = 9 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Product 1 comes before the refused product 9. In SQLite, ABORT undoes only the failing
    // statement, so a "new1" already written by an earlier statement goes away only if the whole
    // restore is rolled back. The second mode runs on the store as the first left it.
    for (RestoreMode mode : {RestoreMode::Replace, RestoreMode::NewInstance}) {
        QVERIFY(!restoreFormulas({formula(1, "new1"), formula(9, "new9")}, mode));
        QCOMPARE(storedFormulas(), (QMap<qint64, QString>{{1, "old1"}}));
    }
}

// The stored lists must equal the originals character for character. Parsing and writing them anew
// could turn 2.0 into 2 or drop the quotes around "9".
void FormulaBackupTest::backupRestoresTheSameFormulas() {
    const QString documents = testenv::freshDir(QStringLiteral("round_trip"));
    const QList<StoreInitProductFormula> formulas{
        formula(5, QStringLiteral(R"([{"initProductId":7,"count":2.0}])")),
        formula(8, QStringLiteral(R"([{"initProductId":"9","count":"0.5"}])"))};
    const QString path = writeBackup(formulas, QDate(2025, 3, 21), documents).path;
    const OpenedBackup opened = readBackupFile(path);
    QCOMPARE(int(opened.status), int(OpenedBackup::Status::Read));
    // The caller may pass no place for the problem text when it only needs to know whether the
    // list fits.
    const auto list = formulasToRestore(opened.formulas, nullptr);
    // QVERIFY leaves the function when it fails, so the list is not dereferenced below unless it
    // holds a value.
    QVERIFY(list);
    QVERIFY(restoreFormulas(*list, RestoreMode::Replace));
    QCOMPARE(storedFormulas(), (QMap<qint64, QString>{{5, formulas[0].allInitProduct},
                                                      {8, formulas[1].allInitProduct}}));
}

QTEST_GUILESS_MAIN(FormulaBackupTest)
#include "formula_backup_test.moc"
