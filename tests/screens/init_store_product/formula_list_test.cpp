/*
 * Runs the formula list and its restore sheet on a fresh database and checks the rows listed, the
 * messages shown, the formulas stored and the texts sent to the background service. init() puts in
 * a recording file selector, a documents folder of its own and a handler that collects the sent
 * texts. The list reads its pages asynchronously, so tests wait for loading to end before they
 * look at rows. New formulas are stored and then sent, edited ones update their row and are sent,
 * and restored ones are stored without being sent.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "platform/platform_services.h"
#include "screens/init_store_product/add_init_store_product_formula.h"
#include "screens/init_store_product/formula_test_support.h"
#include "screens/init_store_product/restore.h"
#include "bus/safe_background_service.h"
#include "support/recording_file_selector.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"

#include <QtTest>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace formulatest;

namespace {

// Shown when the whole file was restored; a failed restore must show something else.
const QString kRestored = QStringLiteral("اطلاعات با موفقیت بازگردانی شد");

// Keeps the order of the rows, so a comparison checks the sorting as well as the names.
QStringList rowNames(const AddInitStoreProductFormula& list) {
    QStringList names;
    for (const auto& row : list.rows()) {
        names.append(row.productName);
    }
    return names;
}

}  // namespace

class FormulaListTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsPagesOf50WithTheirCosts();
    void searchActsAtOnceAndDropsEarlierSearches();
    void failedPageReadEndsTheLoadingRow();
    void newFormulaIsStoredThenSent();
    void newFormulaThatIsNotStoredIsNotSent();
    void editedFormulaUpdatesItsRowAndIsSent();
    void backupHoldsEveryListedFormula();
    void restoreRefusesFilesThatDoNotFit_data();
    void restoreRefusesFilesThatDoNotFit();
    void restoreSheetWritesTheChosenMode();
    void restoreSheetStaysOpenWhenNothingWasWritten();
    void restoreRefusesFormulasOfProductsThisStoreLacks();

private:
    // Parent of the lists that tests make with new and of the sheets they open; deleting it in
    // cleanup() takes those lists along.
    QWidget* _window = nullptr;
    // Not owned: init() moves the selector into PlatformServices and keeps this pointer to queue
    // answers and read the recorded calls.
    RecordingFileSelector* _files = nullptr;
    // The message texts in the order they were sent, collected by the handler set in init().
    QStringList _sent;
    QString _documents;
};

void FormulaListTest::init() {
    AnimatedGlassMessage::setTimeScale(0.01);
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("formula_list"))));
    _documents = testenv::freshDir(QStringLiteral("formula_documents"));
    DocumentsFolder::setOverride(_documents);
    auto files = std::make_unique<RecordingFileSelector>();
    // Taken before the move below, after which the unique_ptr is empty.
    _files = files.get();
    PlatformServices::instance().registerService<FileSelector>(platform_service_names::fileSelector,
                                                               std::move(files));
    // One test object serves all the tests, so texts from the last one would still be here.
    _sent.clear();
    // The handler holds this object's address, which is why cleanup() puts an empty one in its
    // place. Service calls with another name are ignored.
    constants::newService().setHandler([this](const QString& name, const QVariantMap& data) {
        if (name == QLatin1String("sendMessage")) {
            _sent.append(data.value(QStringLiteral("message")).toString());
        }
    });
    _window = new QWidget;
    _window->resize(1000, 900);
    _window->show();

    DB& db = DB::instance();
    // The prices 3,333 and 1,000 are what the expected costs in the tests are worked out from.
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(1, QStringLiteral("آرد"), 3333), material(2, QStringLiteral("شکر"), 1000)}));
}

void FormulaListTest::cleanup() {
    // The window goes first, so that the lists in it are gone before the database they read from
    // is closed.
    delete _window;
    constants::newService().setHandler({});
    DocumentsFolder::setOverride({});
    DB::instance().close();
}

// Scrolls through 120 formulas, which arrive as pages of 50, 50 and 20 and then an empty one.
void FormulaListTest::readsPagesOf50WithTheirCosts() {
    DB& db = DB::instance();
    QList<StoreInitProductFormula> formulas;
    for (int i = 1; i <= 120; ++i) {
        QVERIFY(ProductStore(db).insertProduct(product(i, QStringLiteral("محصول %1").arg(i))));
        // One unit of material 2 costs 1,000; the first five formulas are changed below to cover
        // other ways of writing a list.
        formulas.append(formula(i, R"([{"initProductId":2,"count":1.0}])"));
    }
    // Costs: half of 3,333 cut to 1,666; a deleted material adds nothing; a count as text; a
    // whole count written 2; a text that is no JSON.
    formulas[0].allInitProduct = R"([{"initProductId":1,"count":0.5}])";
    formulas[1].allInitProduct =
        R"([{"initProductId":77,"count":3},{"initProductId":2,"count":1}])";
    formulas[2].allInitProduct = R"([{"initProductId":2,"count":"0.5"}])";
    formulas[3].allInitProduct = R"([{"initProductId":"2","count":2}])";
    formulas[4].allInitProduct = "not json";
    QVERIFY(RawMaterialStore(db).insertOrUpdateStoreInitProductFormula(formulas));

    auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr, _window);
    // The list needs a real size and has to be shown, or its scroll bar would get no range to move
    // in.
    list->resize(600, 700);
    list->show();
    QTRY_VERIFY(!list->isLoading());
    QCOMPARE(list->rows().size(), 50);
    QList<qint64> costs;
    for (int i = 0; i < 5; ++i) {
        costs.append(list->rows().at(i).cost);
    }
    // Half of 3,333 is 1,666.5, and the fraction is cut off; rounding up would give 1,667. The
    // formula with the unreadable text is still listed, at a cost of 0.
    QCOMPARE(costs, (QList<qint64>{1666, 1000, 500, 2000, 0}));

    QScrollBar* bar = list->list()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Reaching the bottom is what asks for the next page.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(list->rows().size(), 100);
    QTRY_VERIFY(!list->isLoading());
    // The range has to grow past the current position first. Setting a scroll bar to the value it
    // already has emits no signal, so no page would be asked for.
    QTRY_VERIFY(bar->maximum() > bar->value());
    bar->setValue(bar->maximum());
    QTRY_COMPARE(list->rows().size(), 120);
    QVERIFY(!list->reachedEnd());  // a short page does not end the list; the next, empty one does
    QTRY_VERIFY(!list->isLoading());
    bar->setValue(bar->maximum());
    // The fourth read starts after row 120 and finds nothing, which sets the end mark and adds no
    // rows.
    QTRY_VERIFY(list->reachedEnd());
    QCOMPARE(list->rows().size(), 120);
    QCOMPARE(list->rows().last().productName, QStringLiteral("محصول 120"));
}

void FormulaListTest::searchActsAtOnceAndDropsEarlierSearches() {
    DB& db = DB::instance();
    QVERIFY(ProductStore(db).insertProduct(product(1, QStringLiteral("کیک شکلاتی"))));
    QVERIFY(ProductStore(db).insertProduct(product(2, QStringLiteral("نان تست"))));
    QVERIFY(ProductStore(db).insertProduct(product(3, QStringLiteral("کیک وانیلی"))));
    for (int id : {1, 2, 3}) {
        QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(formula(id, "[]")) > 0);
    }
    AddInitStoreProductFormula list(DB::instance(), nullptr);
    // The unfiltered rows have to be there first, so that the check for an emptied list below
    // means something.
    QTRY_COMPARE(list.rows().size(), 3);
    // Two texts typed before any page came back: only the last one's rows are listed.
    list.searchField()->setText(QStringLiteral("نان"));
    // Set without returning to the event loop, so the search for the first text is still under way
    // and its rows must not turn up in the result.
    list.searchField()->setText(QStringLiteral("  کیک "));
    QCOMPARE(list.searchText(), QStringLiteral("کیک"));
    // The old rows are cleared within setText itself, before any page of the new search is back.
    QVERIFY(list.rows().isEmpty());
    QTRY_VERIFY(!list.isLoading());
    QCOMPARE(rowNames(list),
             (QStringList{QStringLiteral("کیک شکلاتی"), QStringLiteral("کیک وانیلی")}));
    // Material names are not searched.
    list.searchField()->setText(QStringLiteral("شکر"));
    QTRY_VERIFY(list.reachedEnd());
    QVERIFY(list.rows().isEmpty());
}

void FormulaListTest::failedPageReadEndsTheLoadingRow() {
    // With its table gone the first page read fails, while the database itself stays open.
    QVERIFY(DB::instance().exec(QStringLiteral("DROP TABLE StoreInitProductFormula")));
    auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr, _window);
    // The constructor starts the first read, so the list is loading before the event loop has run.
    QVERIFY(list->isLoading());
    QTRY_VERIFY(!list->isLoading());
    // Loading must end after a failure too, or the list would show its loading row for good.
    QVERIFY(list->rows().isEmpty());
    QCOMPARE(lastMessage(_window).type, MessageType::error);
}

void FormulaListTest::newFormulaIsStoredThenSent() {
    QVERIFY(ProductStore(DB::instance()).insertProduct(product(5, QStringLiteral("کیک"))));
    auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr, _window);
    QTRY_VERIFY(!list->isLoading());
    // The same shape that the new-formula form closes with: the product's id and the lines as one
    // JSON text.
    list->onNewFormula(QVariantMap{
        {"productId", qint64(5)},
        {"allInit",
         QStringLiteral(R"([{"initProductId":1,"count":2.0},{"initProductId":2,"count":0.5}])")}});
    QCOMPARE(
        storedFormulas().value(5),
        QStringLiteral(R"([{"initProductId":1,"count":2.0},{"initProductId":2,"count":0.5}])"));
    // In the sent message the lines are a JSON list, not a quoted text as in the database, and the
    // amounts keep their decimal points.
    QCOMPARE(_sent, QStringList{QStringLiteral(
                        R"({"type":"saveFormula","mainProductId":5,"allInitProduct":)"
                        R"([{"initProductId":1,"count":2.0},{"initProductId":2,"count":0.5}]})")});
    QCOMPARE(lastMessage(_window).text, QStringLiteral("فرمول جدید ایجاد شد."));
    QTRY_COMPARE(list->rows().size(), 1);
    // 2 × 3,333 + 0.5 × 1,000 = 7,166.
    QCOMPARE(list->rows().first().cost, 3333 * 2 + 500);
    // A form closed without a result changes nothing.
    list->onNewFormula(QVariant());
    QCOMPARE(_sent.size(), 1);
}

void FormulaListTest::newFormulaThatIsNotStoredIsNotSent() {
    QVERIFY(ProductStore(DB::instance()).insertProduct(product(5, QStringLiteral("کیک"))));
    // A new formula is written by an insert, which this trigger aborts.
    QVERIFY(DB::instance().exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON StoreInitProductFormula "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr, _window);
    QTRY_VERIFY(!list->isLoading());
    list->onNewFormula(QVariantMap{{"productId", qint64(5)}, {"allInit", QStringLiteral("[]")}});
    // Storing comes before sending, so a failed write must leave nothing sent; otherwise others
    // would hear of a formula that this store does not have.
    QVERIFY(_sent.isEmpty());
    QCOMPARE(lastMessage(_window).type, MessageType::error);
    QVERIFY(lastMessage(_window).text != QStringLiteral("فرمول جدید ایجاد شد."));
    QVERIFY(storedFormulas().isEmpty());
}

// The edit form has already written the formula by the time it closes, so this test looks at the
// row and the sent message, not at the table.
void FormulaListTest::editedFormulaUpdatesItsRowAndIsSent() {
    DB& db = DB::instance();
    QVERIFY(ProductStore(db).insertProduct(product(5, QStringLiteral("کیک"))));
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(
                formula(5, R"([{"initProductId":2,"count":1.0}])")) > 0);
    AddInitStoreProductFormula list(DB::instance(), nullptr);
    QTRY_COMPARE(list.rows().size(), 1);
    QCOMPARE(list.rows().first().cost, 1000);
    // The edit form hands the lines back as maps; a whole amount keeps its decimal point.
    list.onEditedFormula(
        QVariantMap{{"productId", qint64(5)},
                    {"allInitProduct",
                     QVariantList{QVariantMap{{"initProductId", qint64(1)}, {"count", 2.0}}}}});
    // Checked right after the call without waiting: the row is changed in place and not read
    // again.
    QCOMPARE(list.rows().first().formula.allInitProduct,
             QStringLiteral(R"([{"initProductId":1,"count":2.0}])"));
    // 2 × 3,333 = 6,666, in place of the earlier 1,000.
    QCOMPARE(list.rows().first().cost, 6666);
    QCOMPARE(_sent,
             QStringList{QStringLiteral(R"({"type":"saveFormula","mainProductId":5,)"
                                        R"("allInitProduct":[{"initProductId":1,"count":2.0}]})")});
    // A result of another shape is ignored.
    list.onEditedFormula(QVariantMap{{"productId", qint64(5)}, {"allInitProduct", "[]"}});
    QCOMPARE(_sent.size(), 1);
}

void FormulaListTest::backupHoldsEveryListedFormula() {
    DB& db = DB::instance();
    QList<StoreInitProductFormula> formulas;
    // 80 is more than one page of 50, so a backup made from the loaded rows alone would come out
    // short.
    for (int i = 1; i <= 80; ++i) {
        QVERIFY(ProductStore(db).insertProduct(product(i, QStringLiteral("محصول %1").arg(i))));
        // Each text carries its product's number, so a saved entry can be traced back to its
        // product.
        formulas.append(formula(i, QStringLiteral("[%1]").arg(i)));
    }
    formulas.append(formula(500, "[]"));  // its product is gone: not listed, not backed up
    QVERIFY(RawMaterialStore(db).insertOrUpdateStoreInitProductFormula(formulas));
    FakeClock clock(QDateTime(QDate(2025, 3, 21), QTime(9, 30)));
    auto* list = new AddInitStoreProductFormula(DB::instance(), &clock, _window);
    // The search leaves 11 rows, for products 7 and 70 to 79. The backup must still hold all 80,
    // so it cannot follow the search either.
    list->searchField()->setText(QStringLiteral("محصول 7"));
    QTRY_VERIFY(!list->isLoading());
    QVERIFY(list->rows().size() < 80);

    const QString path = list->saveFormulasBackup();
    // The date comes from the clock passed to the list, and month and day are written without
    // leading zeros.
    QCOMPARE(path, _documents + QStringLiteral("/SolvantaBackup/formulas_2025-3-21.json"));
    QCOMPARE(lastMessage(_window).text, QStringLiteral("فایل پشتیبان در پوشه اسناد ذخیره شد"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject backup = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(backup.value("backup_date").toString(), QStringLiteral("2025-3-21"));
    const QJsonArray saved = backup.value("formulas").toArray();
    QCOMPARE(saved.size(), 80);
    // Entries are in product order, so index 79 is product 80. The lines are saved as a text
    // inside the JSON, just as they are stored.
    QCOMPARE(saved.at(79).toObject().value("allInitProduct").toString(), QStringLiteral("[80]"));
}

void FormulaListTest::restoreRefusesFilesThatDoNotFit_data() {
    QTest::addColumn<QByteArray>("content");  // empty: the dialog is cancelled
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << QByteArray() << QStringLiteral("هیچ فایلی انتخاب نشد.");
    QTest::newRow("no formulas") << QByteArray(R"({"backup_date":"2025-3-21"})")
                                 << QStringLiteral("فیلد 'formulas' یافت نشد.");
    // The part up to the colon is common to all reading errors; the reason follows it.
    QTest::newRow("not JSON")
        << QByteArray("{oops")
        << QStringLiteral("خطا در انتخاب یا خواندن فایل: متن فایل خراب است یا فایل پشتیبان نیست");
    // Valid JSON, but the backup has to be an object with a field for the formulas, so a bare list
    // is refused with its own reason.
    QTest::newRow("a list at the top")
        << QByteArray("[]")
        << QStringLiteral(
               "خطا در انتخاب یا خواندن فایل: این فایل، پشتیبان فرمول‌ها نیست");
}

void FormulaListTest::restoreRefusesFilesThatDoNotFit() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QString path;
    if (!content.isEmpty()) {
        path = _documents + QStringLiteral("/chosen.json");
        // The file object ends with this block, which writes out and closes the file before the
        // list reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // An empty answer is how a cancelled dialog is played.
    _files->answers.enqueue(path.isEmpty() ? QStringList{} : QStringList{path});
    auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr, _window);
    list->openBackup();
    QCOMPARE(_files->calls.size(), 1);
    QCOMPARE(_files->calls.first().title, QStringLiteral("انتخاب فایل پشتیبان"));
    // The dialog has to open in the documents folder and offer JSON files only.
    QCOMPARE(_files->calls.first().initialDirectory, _documents);
    QCOMPARE(_files->calls.first().groups.first().extensions, QStringList{QStringLiteral("json")});
    // Only the beginning is compared, so a message may go on with further details.
    QVERIFY(lastMessage(_window).text.startsWith(message));
    QCOMPARE(lastMessage(_window).type, MessageType::error);
    // A file that does not fit is refused before any restore sheet opens.
    QVERIFY(CustomModalBottomSheet::openSheets(_window).isEmpty());
    QVERIFY(storedFormulas().isEmpty());
}

void FormulaListTest::restoreSheetWritesTheChosenMode() {
    DB& db = DB::instance();
    // Product 1 has a stored formula that differs from the one in the file, and product 2 has
    // none, which is where the two modes can be told apart. Materials 7 and 8 are not stored here,
    // and the restore accepts them.
    const QString old1 = QStringLiteral(R"([{"initProductId":7,"count":1.0}])");
    const QString new1 = QStringLiteral(R"([{"initProductId":7,"count":2.0}])");
    const QString new2 = QStringLiteral(R"([{"initProductId":8,"count":0.5}])");
    QVERIFY(ProductStore(db).insertProduct(product(1, QStringLiteral("کیک"))));
    QVERIFY(ProductStore(db).insertProduct(product(2, QStringLiteral("نان"))));
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(formula(1, old1)) > 0);
    const QString path = _documents + QStringLiteral("/chosen.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"formulas":[{"mainProductId":1,"allInitProduct":"[{\"initProductId\":7,\"count\":2.0}]"},)"
        R"({"mainProductId":2,"allInitProduct":"[{\"initProductId\":8,\"count\":0.5}]"}]})");
    // Closed explicitly, because the object lives to the end of the test and unwritten text would
    // be missing when the list reads the file.
    file.close();

    // The database is not reset between the passes, so NewInstance has to come first: it keeps
    // product 1's old text and adds product 2. After Replace the old text would be gone and
    // keeping it could not be shown.
    for (const auto& [chosen, expected] :
         {std::pair{formulabackup::RestoreMode::NewInstance,
                    QMap<qint64, QString>{{1, old1}, {2, new2}}},
          std::pair{formulabackup::RestoreMode::Replace,
                    QMap<qint64, QString>{{1, new1}, {2, new2}}}}) {
        // The list is itself in a sheet, as the warehouse opens it; the restore closes it.
        auto* list = new AddInitStoreProductFormula(DB::instance(), nullptr);
        customModalBottomSheet(_window, list);
        _files->answers.enqueue({path});
        list->openBackup();
        QTRY_COMPARE(CustomModalBottomSheet::openSheets(_window).size(), 1);
        // The cast gives null if the sheet that is left is still the list's own, and the check
        // below then fails the test.
        auto* restore =
            qobject_cast<Restore*>(CustomModalBottomSheet::openSheets(_window).first()->view());
        QVERIFY(restore);
        // Nothing may be confirmed before a mode is chosen, since no mode is preset.
        QVERIFY(!restore->confirmButton()->isEnabled());
        restore->chooseMode(chosen);
        QVERIFY(restore->confirmButton()->isEnabled());
        const int before = _sent.size();
        restore->confirm();
        QCOMPARE(lastMessage(_window).text, kRestored);
        QTRY_VERIFY(CustomModalBottomSheet::openSheets(_window).isEmpty());
        QCOMPARE(storedFormulas(), expected);
        QCOMPARE(_sent.size(), before);  // the restore stays on this device
    }
}

void FormulaListTest::restoreSheetStaysOpenWhenNothingWasWritten() {
    const QString old1 = QStringLiteral(R"([{"initProductId":7,"count":1.0}])");
    QVERIFY(ProductStore(DB::instance()).insertProduct(product(1, QStringLiteral("کیک"))));
    QVERIFY(RawMaterialStore(DB::instance()).insertStoreInitProductFormula(formula(1, old1)) > 0);
    // A good formula beside one whose material list is no JSON: neither is written.
    const QJsonValue garbage =
        QJsonDocument::fromJson(
            R"([{"mainProductId":2,"allInitProduct":"[{\"initProductId\":7,\"count\":1}]"},)"
            R"({"mainProductId":1,"allInitProduct":"not json"}])")
            .array();
    QVERIFY(garbage.toArray().size() == 2);
    // Pass 0 gives a value that is no list, pass 2 the list with one bad entry, and pass 1 a good
    // list whose write fails. Pass 1 is last because its trigger stays in the database once
    // created.
    for (const int failingWrite : {0, 2, 1}) {
        const QJsonValue value =
            failingWrite == 1
                ? QJsonDocument::fromJson(
                      R"([{"mainProductId":1,"allInitProduct":"[{\"initProductId\":7,\"count\":2}]"}])")
                      .array()
            : failingWrite == 2 ? garbage
                                : QJsonValue(QStringLiteral("not a list"));
        if (failingWrite == 1) {
            QVERIFY(DB::instance().exec(
                QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON StoreInitProductFormula "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        auto* restore = new Restore(value);
        customModalBottomSheet(_window, restore);
        // Replace makes the write for product 1 an update, which is what the trigger refuses.
        // NewInstance would leave the existing formula alone and never reach it.
        restore->chooseMode(formulabackup::RestoreMode::Replace);
        restore->confirm();
        const Shown shown = lastMessage(_window);
        QCOMPARE(shown.type, MessageType::error);
        QVERIFY(shown.text != kRestored);
        if (failingWrite == 1) {
            QCOMPARE(
                shown.text,
                QStringLiteral(
                    "بازگردانی انجام نشد؛ فرمول‌ها تغییری نکردند"));
        }
        // The 2 in the message is the entry's position in the file, counted from 1; the product of
        // that bad entry is 1.
        if (failingWrite == 2) {
            QCOMPARE(
                shown.text,
                QStringLiteral(
                    "مواد اولیه فرمول شماره 2 در فایل پشتیبان معتبر نیست؛ چیزی بازگردانی نشد."));
        }
        QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 1);
        QCOMPARE(storedFormulas(), (QMap<qint64, QString>{{1, old1}}));
        // The refused restore leaves its sheet open, so it is closed here. Otherwise the next pass
        // would start with two sheets and its count of one would fail.
        CustomModalBottomSheet::openSheets(_window).first()->closeWith();
        QTRY_VERIFY(CustomModalBottomSheet::openSheets(_window).isEmpty());
    }
}

// A backup from another store (or from before products were deleted) names products this one
// lacks: those formulas are refused, the others restored, and the message counts both; a file
// of none of its products restores nothing and says so.
void FormulaListTest::restoreRefusesFormulasOfProductsThisStoreLacks() {
    QVERIFY(ProductStore(DB::instance()).insertProduct(product(1, QStringLiteral("کیک"))));
    // Only product 1 exists here, so one formula can be restored and those for 98 and 99 are
    // refused.
    const QJsonValue file =
        QJsonDocument::fromJson(
            R"([{"mainProductId":1,"allInitProduct":"[{\"initProductId\":7,\"count\":2}]"},)"
            R"({"mainProductId":98,"allInitProduct":"[{\"initProductId\":7,\"count\":1}]"},)"
            R"({"mainProductId":99,"allInitProduct":"[{\"initProductId\":8,\"count\":1}]"}])")
            .array();
    QCOMPARE(file.toArray().size(), 3);
    auto* restore = new Restore(file);
    customModalBottomSheet(_window, restore);
    restore->chooseMode(formulabackup::RestoreMode::Replace);
    restore->confirm();
    // A partly restored file still counts as a success, and the sheet closes; the message gives
    // both counts, 1 and 2, in Persian digits.
    QCOMPARE(lastMessage(_window).type, MessageType::success);
    QCOMPARE(
        lastMessage(_window).text,
        QStringLiteral("۱ فرمول بازگردانی شد و ۲ فرمول رد شد، چون محصول آن در این فروشگاه نیست"));
    QCOMPARE(storedFormulas().keys(), QList<qint64>{1});
    QTRY_VERIFY(CustomModalBottomSheet::openSheets(_window).isEmpty());

    // Takes the entry for product 98 alone, so that nothing in the list can be restored.
    const QJsonValue foreign = QJsonValue(QJsonArray{file.toArray().at(1)});
    auto* second = new Restore(foreign);
    customModalBottomSheet(_window, second);
    second->chooseMode(formulabackup::RestoreMode::NewInstance);
    second->confirm();
    // With nothing restored the result is an error and the sheet stays open, unlike the partial
    // restore above.
    QCOMPARE(lastMessage(_window).type, MessageType::error);
    QCOMPARE(storedFormulas().keys(), QList<qint64>{1});
    QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 1);
}

// Also creates the QApplication, which has to exist before any widget is made.
QTEST_MAIN(FormulaListTest)
#include "formula_list_test.moc"
