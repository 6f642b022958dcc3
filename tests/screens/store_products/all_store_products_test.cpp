/*
 * Drives an AllStoreProducts page over a fresh database of 120 products and compares what it
 * shows, sends and reports with fixed expectations. Recorder replaces the page's surroundings: its
 * ports, access gate, message hook and bus handler turn outside effects into plain lists that the
 * tests read. Server answers are faked by emitting them on the same bus the page sends through, so
 * no server takes part. Effects that may come in a later turn of the event loop are polled with
 * the QTRY macros; where nothing should happen, pending events are run before the check.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "platform/camera_scanner.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/bulk_price_sheet.h"
#include "screens/store_products/product_list_model.h"
#include "bus/safe_background_service.h"
#include "support/product_builder.h"
#include "support/bulk_price_opener.h"
#include "support/recording_access_gate.h"
#include "support/recording_camera_scanner.h"
#include "support/recording_messages.h"
#include "support/test_env.h"
#include "db/product_store.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The catalogue page as a user drives it: search, orders, selection, both bulk actions with the
// bytes they send and how answers are matched to them, access refusals and the scan button.
namespace {

// Types text key by key; QTest::keyClicks asserts on a character outside ASCII (Persian digits).
void typeText(QWidget* widget, const QString& text) {
    // Key_unknown names no key, so the field has just the event's text to go by. A Persian digit
    // thus meets the same input checks as a typed ASCII one.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The count is fixed at 5, so the change to 2.5 in rowsFollowOneProductsAnswers stands out.
StoreProducts product(qint64 id, const QString& name, qint64 price = 1000) {
    return ProductBuilder(id).name(name).count(5).unit(QString()).price(price);
}

// Holds the answers a test wants the page to get, and the effects the page produced. The lambdas
// below capture this, so a Recorder must stay where it was built. The tests declare it before the
// page, or before the window that owns the page, so that it is destroyed after them.
struct Recorder {
    QStringList errors;
    QStringList successes;
    // Runs parallel to errors: refusals and error messages append to both lists together, so
    // seconds[i] belongs to errors[i].
    QList<int> seconds;
    QStringList opened;
    QStringList sent;
    // Read at the moment the gate is asked, not at construction, so a test can change the answer
    // while the page lives.
    FlagAnswer addFlag = FlagAnswer::Granted;
    FlagAnswer editFlag = FlagAnswer::Granted;
    bool online = true;
    bool confirm = true;
    SafeBackgroundService bus;
    RecordingAccessGate gate;
    RecordingMessages messages;

    Recorder() {
        // AddProduct has its own answer; any other flag falls through to editFlag.
        gate.answer = [this](AccessFlag flag) {
            return flag == AccessFlag::AddProduct ? addFlag : editFlag;
        };
        gate.onRefusal = [this](const QString& text, int s) {
            errors << text;
            seconds << s;
        };
        messages.onShown = [this](const ShownMessage& message) {
            if (message.kind == QLatin1String("error")) {
                errors << message.text;
                seconds << message.seconds;
            } else if (message.kind == QLatin1String("success")) {
                successes << message.text;
            }
        };
        // Keeps the JSON text of sendMessage calls and ignores other names, so sent.size() counts
        // the messages meant for the server.
        bus.setHandler([this](const QString& name, const QVariantMap& data) {
            if (name == QLatin1String("sendMessage")) {
                sent << data.value(QStringLiteral("message")).toString();
            }
        });
    }

    // The ports point back into this Recorder: changing online or confirm after the page is built
    // still takes effect at the next call.
    AllStoreProductsPorts ports() {
        AllStoreProductsPorts p;
        p.bus = &bus;
        p.isOnline = [this](QWidget*) { return online; };
        // Answers inside the call instead of waiting for a dialog, which is why tests can read
        // sent straight after pressDelete().
        p.confirmDelete = [this](QWidget*, int, std::function<void(bool)> done) { done(confirm); };
        // Notes the sheet's name and drops the result callback, so an opened editor never reports
        // back to the page.
        p.openSheet = [this](QWidget*, const QString& name, qint64,
                             std::function<void(const QVariant&)>) { opened << name; };
        return p;
    }
};

}  // namespace

class AllStoreProductsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees
    // another's changes. Odd ids become cakes and even ids teas, 60 of each, priced at 100 times
    // the id: product 7 is "cake 7" at 700. The page first lists the highest id on top, so row n
    // holds id 120 - n; the row numbers in the tests rest on this.
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("all_store_products"))));
        for (int i = 1; i <= 120; ++i) {
            QVERIFY(ProductStore(DB::instance())
                        .insertProduct(product(i,
                                               i % 2 ? QStringLiteral("cake %1").arg(i)
                                                     : QStringLiteral("tea %1").arg(i),
                                               100 * i)));
        }
    }
    // Runs after a failed test as well, so a scanner installed by scanButton() does not stay
    // behind for the next one.
    void cleanup() {
        setCameraScanner(nullptr);
        DB::instance().close();
    }

    // Typing "te" then "a" within the pause runs one search, for "tea"; a letter typed and
    // deleted again runs none.
    void searchWaitsForThePause() {
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        // The first page of rows, 50 of the 120, is loaded by the time the constructor returns.
        QCOMPARE(page.model().rowCount(), 50);
        QSignalSpy resets(&page.model(), &QAbstractItemModel::modelReset);
        page.searchField()->setText(QStringLiteral("te"));
        page.searchField()->setText(QStringLiteral("tea"));
        QVERIFY(page.searchPending());
        QCOMPARE(resets.size(), 0);
        QTRY_VERIFY(!page.searchPending());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(page.model().query(), QStringLiteral("tea"));
        // 60 names contain "tea", more than one page, so the count is 50 again; the query above is
        // what shows the filter was applied.
        QCOMPARE(page.model().rowCount(), 50);

        page.searchField()->setText(QStringLiteral("teax"));
        page.searchField()->setText(QStringLiteral("tea"));
        // When the pause ends, the text equals the query already run, so the reset count stays at
        // 1.
        QTRY_VERIFY(!page.searchPending());
        QCOMPARE(resets.size(), 1);
    }

    void sortChoicesReachTheModel() {
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        QCOMPARE(page.sortBox()->count(), 11);
        page.chooseSort(3);  // price, high to low
        QCOMPARE(page.model().order(), ProductStore::ProductOrder::PriceDesc);
        // Prices rise with the id, so the dearest product is 120, at 12,000.
        QCOMPARE(page.model().ids().first(), 120);
        page.chooseSort(8);  // name A to Z
        // "cake 1" comes before "cake 101" and "cake 11" because it is a prefix of both.
        QCOMPARE(page.model().product(0).name, QStringLiteral("cake 1"));
        page.chooseSort(10);  // best sellers: ranked on the worker
        QVERIFY(page.model().bestSellers());
        QTRY_VERIFY(!page.model().isLoading());
        QCOMPARE(page.model().rowCount(), 50);
    }

    // The add button needs addProduct; a card tap and both bulk actions need editProduct; a
    // refusal is the shell's message for 5 seconds and opens or sends nothing.
    void accessFlagsGuardEveryAction_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("action");
        QTest::newRow("add denied") << int(FlagAnswer::Denied) << QStringLiteral("add");
        QTest::newRow("add without row") << int(FlagAnswer::NoRow) << QStringLiteral("add");
        QTest::newRow("edit denied") << int(FlagAnswer::Denied) << QStringLiteral("tap");
        QTest::newRow("price denied") << int(FlagAnswer::Denied) << QStringLiteral("price");
        QTest::newRow("delete denied") << int(FlagAnswer::NoRow) << QStringLiteral("delete");
        // A failed read is not a refusal: the action stops without a message, whereas Denied and
        // NoRow both produce one.
        QTest::newRow("read failed") << int(FlagAnswer::Failed) << QStringLiteral("delete");
    }
    void accessFlagsGuardEveryAction() {
        QFETCH(int, flag);
        QFETCH(QString, action);
        Recorder r;
        r.addFlag = r.editFlag = FlagAnswer(flag);
        QWidget window;
        window.resize(1000, 800);
        // The window owns the page and deletes it. It is also the place where openSheets() looks
        // for a sheet that should not have opened.
        auto* page = new AllStoreProducts(DB::instance(), r.ports(), &window);
        page->resize(1000, 800);
        if (action == QLatin1String("add")) {
            page->pressAdd();
        } else if (action == QLatin1String("tap")) {
            page->tapCard(0);
        } else {
            // The bulk actions start from a selection, so a card is picked first. The long press
            // itself must add no refusal, since one error in total is expected below.
            page->longPressCard(0);
            if (action == QLatin1String("price")) {
                page->showBulkPriceIncreaseDialog();
            } else {
                page->pressDelete();
            }
        }
        QVERIFY(r.opened.isEmpty());
        QVERIFY(r.sent.isEmpty());
        QVERIFY(CustomModalBottomSheet::openSheets(&window).isEmpty());
        if (FlagAnswer(flag) == FlagAnswer::Failed) {
            QVERIFY(r.errors.isEmpty());
        } else {
            QCOMPARE(r.errors.size(), 1);
            QVERIFY(r.errors.first().startsWith(QStringLiteral("دسترسی شما به بخش")));
            QCOMPARE(r.seconds.first(), 5);
        }

        // The gate is asked again for each action, so the same page works as soon as the flags are
        // granted. The selection is cancelled first because a tap in selection mode toggles the
        // card instead of opening the editor.
        r.addFlag = r.editFlag = FlagAnswer::Granted;
        page->pressCancelSelection();
        page->tapCard(0);
        page->pressAdd();
        QCOMPARE(r.opened, (QStringList{QStringLiteral("EditeStoreProduct"),
                                        QStringLiteral("AddStoreProduct")}));
    }

    // Long press starts the mode; a tap toggles; an empty selection ends it and brings the add
    // button back; "select all" keeps the picked order first.
    void selectionMode() {
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        page.resize(900, 700);
        // isVisible() is false for children of a hidden page, so the page has to be shown before
        // the buttons are checked.
        page.show();
        QVERIFY(page.addButton()->isVisible());
        page.longPressCard(2);  // id 118
        QVERIFY(page.bulk().selectionMode());
        QVERIFY(page.selectionBar()->isVisible());
        QVERIFY(!page.addButton()->isVisible());
        page.tapCard(2);
        QVERIFY(!page.bulk().selectionMode());
        QVERIFY(page.addButton()->isVisible());

        // The chip starts the mode with nothing selected, a state that tapping the last card off
        // does not leave behind. The price button stays enabled at zero, as an empty selection can
        // be sent too.
        page.toggleSelectionChip();
        QVERIFY(page.bulk().selectionMode());
        QCOMPARE(page.selectedCountLabel()->text(), QStringLiteral("0 کالا انتخاب شده"));
        QVERIFY(page.priceButton()->isEnabled());
        page.tapCheckbox(5, true);  // 115
        page.tapCard(1);            // 119
        // Adds the other loaded rows in list order behind the two already picked: 115, 119, then
        // 120, 118 and so on. The total is 50, the loaded page, not the 120 in the database.
        page.pressSelectAll();
        const QList<qint64> selected = page.bulk().selected();
        QCOMPARE(selected.size(), 50);
        QCOMPARE(selected.mid(0, 3), (QList<qint64>{115, 119, 120}));
        QCOMPARE(page.selectAllButton()->text(), QStringLiteral("لغو انتخاب همه"));
        // With the whole loaded page selected, the same button clears the selection, and that ends
        // the mode.
        page.pressSelectAll();
        QVERIFY(!page.bulk().selectionMode());
        QCOMPARE(page.bulk().selectedCount(), 0);
    }

    // The price message: ids in selection order, the kind, "value" with a point.
    void bulkMessagesAsSent() {
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        page.longPressCard(3);  // 117
        page.tapCard(0);        // 120
        page.tapCard(1);        // 119
        // The grouping comma is dropped, so "12,500" leaves as the number 12500.0. The text is
        // compared whole: key order and the ".0" are part of what is expected.
        page.submitPrice(QStringLiteral("amount"), QStringLiteral("12,500"));
        QCOMPARE(r.sent.size(), 1);
        QCOMPARE(
            r.sent.first(),
            QStringLiteral(
                R"({"productIds":[117,120,119],"increaseType":"amount","value":12500.0,"type":"bulkIncreasePrice"})"));
        QVERIFY(!page.priceButton()->isEnabled());
        QVERIFY(!page.deleteButton()->isEnabled());
        // While it waits, nothing else goes out.
        page.pressDelete();
        QCOMPARE(r.sent.size(), 1);

        // The answer names two of the three ids sent, one of them as a string, and still settles
        // the request. Ids therefore have to be compared as numbers, whichever type the payload
        // uses.
        r.bus.emitLocal(
            QStringLiteral("approvedBulkIncreasePrice"),
            {{"updatedProducts", QVariantList{QVariantMap{{"id", 117}, {"price", 900}},
                                              QVariantMap{{"id", "120"}, {"price", 1}}}}});
        QTRY_VERIFY(page.priceButton()->isEnabled());
        QCOMPARE(r.successes, QStringList{QStringLiteral("قیمت محصولات با موفقیت افزایش یافت")});
        QVERIFY(!page.bulk().selectionMode());

        page.longPressCard(0);
        page.pressDelete();
        QCOMPARE(r.sent.last(),
                 QStringLiteral(R"({"productIds":[120],"type":"deleteMultipleStoreProducts"})"));
        // The selection is cancelled while the delete is still waiting, yet its answer counts as
        // this page's success. Matching must therefore not lean on what is selected when the
        // answer comes.
        page.pressCancelSelection();
        page.toggleSelectionChip();
        r.bus.emitLocal(QStringLiteral("approvedDeleteMultipleStoreProducts"),
                        {{"productIds", QVariantList{120}}});
        QTRY_COMPARE(r.successes.size(), 2);
        // An empty selection is sent as an empty list.
        page.toggleSelectionChip();
        page.submitPrice(QStringLiteral("percentage"), QStringLiteral("10"));
        QCOMPARE(
            r.sent.last(),
            QStringLiteral(
                R"({"productIds":[],"increaseType":"percentage","value":10.0,"type":"bulkIncreasePrice"})"));
    }

    void priceSheetInput_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << true
                               << QStringLiteral("لطفا مقدار افزایش را وارد کنید");
        QTest::newRow("zero") << QStringLiteral("0") << true
                              << QStringLiteral("مقدار معتبر وارد کنید");
        // Without its comma this reads as 0, so it gets the same refusal as a plain zero.
        QTest::newRow("zero grouped")
            << QStringLiteral("0,000") << true << QStringLiteral("مقدار معتبر وارد کنید");
        QTest::newRow("10^20 percent")
            << QStringLiteral("100000000000000000000") << true
            << QStringLiteral("مقدار نمی‌تواند بیشتر از ۱,۰۰۰ باشد");
        // 10 is a valid percentage, which leaves the connection as the one reason to refuse this
        // row.
        QTest::newRow("offline") << QStringLiteral("10") << false
                                 << QStringLiteral("ارتباط با سرور برقرار نیست");
    }
    void priceSheetInput() {
        QFETCH(QString, text);
        QFETCH(bool, online);
        QFETCH(QString, error);
        Recorder r;
        r.online = online;
        AllStoreProducts page(DB::instance(), r.ports());
        page.longPressCard(0);
        page.submitPrice(QStringLiteral("percentage"), text);
        QCOMPARE(r.errors, QStringList{error});
        QVERIFY(r.sent.isEmpty());
        // Refused input leaves nothing pending and keeps the selection, so the user can correct
        // the figure and submit again.
        QVERIFY(page.priceButton()->isEnabled());
        QCOMPARE(page.bulk().selected(), QList<qint64>{120});
    }

    // The sheet's field: a number entry (letters refused, Persian digits read, a percent bounded);
    // grouped for a fixed amount; kept across a switch.
    void priceSheetField() {
        {
            BulkPriceSheet sheet(1);
            // Keys are judged one at a time: 1 is taken, a is refused, and the Persian 2 is stored
            // as an ASCII 2.
            typeText(sheet.amountField(), QStringLiteral("1a۲"));
            QCOMPARE(sheet.amountField()->text(), QStringLiteral("12"));
            sheet.amountField()->selectAll();
            // insert() replaces the selected text in one step, as a paste does. The result would
            // pass the percent bound, so the whole insert is refused and the old 12 stays.
            sheet.amountField()->insert(QStringLiteral("100000000000000000000"));
            QCOMPARE(sheet.amountField()->text(), QStringLiteral("12"));
            sheet.setIncreaseType(QStringLiteral("amount"));
            sheet.amountField()->selectAll();
            // One letter refuses the whole insert; it is not filtered out. Dropping the letter and
            // the comma would have left 125000, shown as "125,000", but the field keeps 12.
            sheet.amountField()->insert(QStringLiteral("12a5۰0,0"));
            QCOMPARE(sheet.amountField()->text(), QStringLiteral("12"));
            sheet.amountField()->selectAll();
            sheet.amountField()->insert(QStringLiteral("12۵00"));
            QCOMPARE(sheet.amountField()->text(), QStringLiteral("12,500"));
        }
        Recorder r;
        QWidget window;
        window.resize(900, 700);
        auto* page = new AllStoreProducts(DB::instance(), r.ports(), &window);
        BulkPriceSheet* sheet = nullptr;
        openBulkPriceSheet(*page, window, sheet);
        // A failed check inside the helper returns from the helper alone, so this function has to
        // stop itself before it uses a sheet pointer that may still be null.
        if (QTest::currentTestFailed())
            return;
        sheet->submitButton()->click();  // empty: stays open
        QCOMPARE(r.errors, QStringList{QStringLiteral("لطفا مقدار افزایش را وارد کنید")});
        QCOMPARE(CustomModalBottomSheet::openSheets(&window).size(), 1);
        sheet->setIncreaseType(QStringLiteral("amount"));
        QTest::keyClicks(sheet->amountField(), QStringLiteral("12500"));
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("12,500"));
        // 12,500 is above the percent bound of 1,000, yet going to percentage and back must
        // neither clear nor cut it; the value in the message sent below shows that.
        sheet->setIncreaseType(QStringLiteral("percentage"));
        sheet->setIncreaseType(QStringLiteral("amount"));
        sheet->submitButton()->click();
        QTRY_COMPARE(r.sent.size(), 1);
        QVERIFY(
            r.sent.first().contains(QStringLiteral(R"("increaseType":"amount","value":12500.0)")));
    }

    // How answers are matched to what this page sent.
    void answersMatchedToTheRequest_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<bool>("stillPending");
        QTest::addColumn<QList<qint64>>("selectionAfter");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("successes");
        const QString price = QStringLiteral("approvedBulkIncreasePrice");
        const QString del = QStringLiteral("approvedDeleteMultipleStoreProducts");
        QTest::newRow("own delete") << del << QVariantMap{{"productIds", QVariantList{120, "119"}}}
                                    << false << QList<qint64>{} << QStringList{} << 1;
        // An empty list still ends this page's request as a success: the rows were already gone,
        // which is what the delete wanted.
        QTest::newRow("own delete of rows the server no longer had")
            << del << QVariantMap{{"productIds", QVariantList{}}} << false << QList<qint64>{}
            << QStringList{} << 1;
        // Shares 119 with the request, but 50 was not sent and 120 is not named, so this is
        // somebody else's delete. The page goes on waiting; 119 just leaves the selection.
        QTest::newRow("other device's delete")
            << del << QVariantMap{{"productIds", QVariantList{119, 50}}} << true
            << QList<qint64>{120} << QStringList{} << 0;
        QTest::newRow("other device's price change")
            << price
            << QVariantMap{{"updatedProducts", QVariantList{QVariantMap{{"id", 3}, {"price", 5}}}}}
            << true << QList<qint64>{120, 119} << QStringList{} << 0;
        // The error carries no ids, so the event's name decides: a price refusal must not end a
        // waiting delete or show a message.
        QTest::newRow("price refusal ends no delete")
            << price << QVariantMap{{"error", "no"}} << true << QList<qint64>{120, 119}
            << QStringList{} << 0;
        // A refusal ends the wait but keeps both ids selected, so the user can try again without
        // picking them anew.
        QTest::newRow("delete refusal")
            << del << QVariantMap{{"error", "Error"}} << false << QList<qint64>{120, 119}
            << QStringList{QStringLiteral("خطا در حذف محصولات: Error")} << 0;
    }
    void answersMatchedToTheRequest() {
        QFETCH(QString, event);
        QFETCH(QVariantMap, payload);
        QFETCH(bool, stillPending);
        QFETCH(QList<qint64>, selectionAfter);
        QFETCH(QStringList, errors);
        QFETCH(int, successes);
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        page.longPressCard(0);
        page.tapCard(1);
        page.pressDelete();
        QVERIFY(page.bulk().isPending(BulkActions::Kind::Delete));
        QSignalSpy resets(&page.model(), &QAbstractItemModel::modelReset);
        r.bus.emitLocal(event, payload);
        // Approvals show up as a model reset and a delete refusal as an error. The price refusal
        // shows up as neither, so for payloads with an error the wait ends at once and the events
        // run below give the page its turn.
        QTRY_VERIFY(resets.size() > 0 || !r.errors.isEmpty() || payload.contains("error"));
        QCoreApplication::processEvents();
        QCOMPARE(page.bulk().isPending(BulkActions::Kind::Delete), stillPending);
        QCOMPARE(page.bulk().selected(), selectionAfter);
        QCOMPARE(r.errors, errors);
        QCOMPARE(r.successes.size(), successes);
    }

    // An edit, a stock change or a deletion of one product, applied from any device, shows in
    // that product's row at once; a product not on the page changes nothing.
    void rowsFollowOneProductsAnswers() {
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        QCOMPARE(page.model().product(0).id, 120);
        // The store is changed behind the page's back, as applying an answer would do; the loaded
        // row keeps its old values until the answer is announced on the bus.
        QVERIFY(ProductStore(DB::instance()).updateProductCount(120, 2.5));
        QVERIFY(ProductStore(DB::instance()).updateProductName(120, QStringLiteral("green tea")));
        QSignalSpy resets(&page.model(), &QAbstractItemModel::modelReset);
        r.bus.emitLocal(QStringLiteral("approvedEditProductCount"),
                        {{"count", 2.5}, {"storeProductId", 120}});
        QTRY_COMPARE(page.model().product(0).count, 2.5);
        // The payload carries the id and no name, so the new name can come just from reading the
        // product again.
        r.bus.emitLocal(QStringLiteral("approvedUpdateStoreProduct"), {{"productId", 120}});
        QTRY_COMPARE(page.model().product(0).name, QStringLiteral("green tea"));
        // Id 3 lies outside the loaded rows, 120 down to 71, and the count answer after it names
        // no product. Both must pass without a reset.
        r.bus.emitLocal(QStringLiteral("approvedUpdateStoreProduct"), {{"productId", 3}});
        r.bus.emitLocal(QStringLiteral("approvedEditProductCount"), {{"count", 1.0}});
        QCoreApplication::processEvents();
        QCOMPARE(resets.size(), 0);
        // A deletion shifts the rows below it, so here one reset is expected, where the edits
        // above had none.
        QVERIFY(ProductStore(DB::instance()).deleteStoreProduct(119));
        r.bus.emitLocal(QStringLiteral("approvedDeleteStoreProduct"), {{"productId", 119}});
        QTRY_COMPARE(resets.size(), 1);
        QCOMPARE(page.model().rowOf(119), -1);
    }

    void scanButton_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("errors");
        using K = CameraScanner::Outcome::Kind;
        QTest::newRow("barcode") << int(K::Barcode) << QStringLiteral("6260001") << QString()
                                 << QStringLiteral("6260001") << QStringList{};
        // An empty barcode counts as nothing read: the search field stays empty and no error
        // appears.
        QTest::newRow("nothing read")
            << int(K::Barcode) << QString() << QString() << QString() << QStringList{};
        // This code has a message of its own; another code is shown behind a general text, as BUSY
        // is in the next row.
        QTest::newRow("permission")
            << int(K::Error) << QString() << CameraScanner::permissionNotGranted << QString()
            << QStringList{QStringLiteral("دسترسی به دوربین داده نشده است.")};
        QTest::newRow("other error")
            << int(K::Error) << QString() << QStringLiteral("BUSY") << QString()
            << QStringList{QStringLiteral("خطای نامشخص: BUSY")};
        QTest::newRow("no camera here")
            << int(K::Unavailable) << QString() << QString() << QString() << QStringList{};
    }
    void scanButton() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, search);
        QFETCH(QStringList, errors);
        auto scanner = std::make_unique<RecordingCameraScanner>();
        // Ownership moves to setCameraScanner() below, so a plain pointer is kept for reading the
        // recorded scans. It is good until cleanup() replaces the scanner.
        auto* fake = scanner.get();
        fake->nextOutcome = {CameraScanner::Outcome::Kind(kind), text, code};
        setCameraScanner(std::move(scanner));
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        page.pressScan();
        QCOMPARE(fake->scans.size(), 1);
        QCOMPARE(fake->scans.first().camera, -1);
        QCOMPARE(fake->scans.first().formats.size(), 11);
        QVERIFY(!fake->scans.first().formats.contains(QStringLiteral("unknown")));
        // Rows that expect no search text pass this at once; the two rounds of events after it
        // give a late outcome the chance to show itself before the final checks.
        QTRY_VERIFY(!search.isEmpty() ? page.searchField()->text() == search : true);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(page.searchField()->text(), search);
        QCOMPARE(r.errors, errors);
    }

    void emptyStateAndHeaderCounts() {
        Recorder r;
        AllStoreProducts page(DB::instance(), r.ports());
        // Set on the model directly, which skips the search field's pause; the rows are in place
        // when the call returns.
        page.model().setQuery(QStringLiteral("nothing like this"));
        QCOMPARE(page.model().rowCount(), 0);
        page.resize(900, 700);
        page.show();
        QVERIFY(page.emptyState()->isVisible());
        page.model().setQuery(QString());
        QVERIFY(!page.emptyState()->isVisible());
        QVERIFY(page.findChild<QLabel*>() != nullptr);
        bool found = false;
        // The header label is found by its text, which counts the 50 loaded rows and not the 120
        // stored.
        for (QLabel* label : page.findChildren<QLabel*>()) {
            found = found || label->text() == QStringLiteral("50 کالا بارگذاری شده");
        }
        QVERIFY(found);
        // 50 of 120 shown and no page being read: the list's foot says nothing is loading.
        QVERIFY(page.model().hasMore() && !page.model().isLoading());
        for (QLabel* label : page.findChildren<QLabel*>()) {
            // A hidden label may carry the loading text; it fails the test when it can be seen.
            QVERIFY(!(label->isVisible() && label->text() == QStringLiteral("در حال بارگذاری...")));
        }
    }
};

// Supplies main() with the application object that widgets need. The moc include has to follow
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(AllStoreProductsTest)
#include "all_store_products_test.moc"
