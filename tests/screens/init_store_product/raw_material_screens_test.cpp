/*
 * Tests the raw material screens: the warehouse list, the add and edit forms, the purchase invoice
 * and the production sheet. The per-test setup opens a database in a fresh directory and puts the
 * shared link state online; a test then seeds rows, shows a screen or opens a sheet over a host
 * window, and works it by key presses or direct calls. What a sheet sends is caught by a handler
 * on the event bus and kept as JSON text, so no server takes part. The server's answers are played
 * back as local bus events, and the test checks whether the sheet closes with a result or stays
 * open.
 */
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/jalali_date_picker.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/init_store_product/add_init_store_product.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/add_product_count_from_init.h"
#include "screens/init_store_product/edite_store_init_product.h"
#include "screens/init_store_product/formula_test_support.h"
#include "screens/init_store_product/main_init_store_products.h"
#include "screens/init_store_product/raw_material_form.h"
#include "support/bus_event_count.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"
#include "db/settings_store.h"

#include <QCheckBox>
#include <QFrame>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace formulatest;

namespace {

// Compared as a whole, so the missing full stop matters: the material form's own link message ends
// with one, and its test data spells that text out.
const QString kLinkDown = QStringLiteral("ارتباط با سرور برقرار نیست");
const QString kNoCount = QStringLiteral("تعداد افزایش موجودی را وارد کنید");

// A window with a sheet; `results` collects what the sheets close with.
struct SheetHost {
    // Before the window: a sheet still open when the window goes reports into it.
    QList<QVariant> results;
    // Parent of the screens and sheets a test creates. Messages are also looked up by this window,
    // through lastMessage() and messageCount().
    QWidget window;

    SheetHost() {
        window.resize(1100, 900);
        window.show();
    }
    // Shows the view in a sheet over the window and hands the same pointer back, so that a test
    // can go on using the concrete type. The close callback holds this, so the host must stay
    // where it is while a sheet is open.
    template <class View>
    View* open(View* view) {
        customModalBottomSheet(&window, view,
                               [this](const QVariant& result) { results.append(result); });
        return view;
    }
    // Counts the sheets still open over this window. It tells "refused to open" (0) from "opened"
    // (1) and shows whether an answer closed a sheet.
    int openSheets() { return int(CustomModalBottomSheet::openSheets(&window).size()); }
    // Text of the latest message shown over the window. It stays the same if nothing new is shown,
    // so a test for silence compares messageCount() instead.
    QString last() { return lastMessage(&window).text; }
};

// Types text as key presses that carry it (Persian letters and digits included).
void typeText(QWidget* field, const QString& text) {
    // The key code is 0 and the character travels as the event's text, since Persian letters and
    // digits have no key code to name here. sendEvent() delivers at once, so the field has handled
    // each character before the next one goes. Unlike setText(), this takes the path of a real key
    // press, where a field can refuse a character. An empty text sends nothing.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

// Reads a sent message back as a map. Text that is not a JSON object gives an empty map, so a
// missing key then reads as an empty string or 0 in the checks.
QVariantMap parsed(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

}  // namespace

// Qt Test runs the private slots: initTestCase() once, then init() and cleanup() around each test
// function, and again around each row of a test that has a _data function. The two fields at the
// end are shared by the tests, which is why init() resets both.
class RawMaterialScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void warehousePagesOfFifty();
    void warehouseSearchWaitsAndFollowsARunningRead();
    void warehouseFailedReadEndsTheLoadingRow();
    void warehousePatchesSheetResults();
    void warehouseAccessRights();

    void materialFormChecksInOrder_data();
    void materialFormChecksInOrder();
    void materialFormSendsWhatWasTyped();
    void materialFormWaitsForItsOwnApproval();

    void purchaseTotalsFromTheLines();
    void purchasePickerRowClickKeepsTheSheetOpen();
    void purchaseChecksInOrder();
    void purchaseSupplierIsTheNamedOne();
    void purchaseSendsOnceAndClosesOnItsOwnAnswer();
    void purchaseAddMaterialNeedsTheRight();

    void productionFiguresAndRefusals();
    void productionOfAMalformedFormulaStillLoads_data();
    void productionOfAMalformedFormulaStillLoads();
    void productionClosesOnItsOwnAnswer();

private:
    void seedMaterials(int count);
    // JSON text of the messages sent since init() or the last clear(), oldest first.
    QStringList _sent;
    // Link state handed to the screens by pointer. As a member it outlives the hosts, which are
    // local to the test functions. Tests switch it offline to check the refusal.
    ConnectingState _link;
};

void RawMaterialScreensTest::initTestCase() {
    // Set once for the whole run. Other bus events pass through here unrecorded; just the
    // "message" text of a send is kept, so an empty _sent means that a sheet refused to send.
    constants::newService().setHandler([this](const QString& name, const QVariantMap& data) {
        if (name == busevent::sendMessage) {
            _sent.append(data.value(QStringLiteral("message")).toString());
        }
    });
}

void RawMaterialScreensTest::init() {
    // Scales the timing of the messages to a hundredth, so that their animation does not hold the
    // tests up.
    AnimatedGlassMessage::setTimeScale(0.01);
    // A fresh directory per run of init() keeps rows, changed rights and even a dropped table from
    // reaching the next test.
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("raw_material_screens"))));
    // Creates the Settings row that the access tests later change with UPDATE; without a row those
    // statements would have nothing to change.
    QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings(1, QStringLiteral("05:00")));
    _sent.clear();
    // A test that stops at a failed check may leave the link offline, so it is put back here and
    // not at the end of the tests.
    _link.setTextMain(ConnectingState::onlineText());
}

void RawMaterialScreensTest::cleanup() {
    // Gives the event loop a turn, so that work queued by the closed windows is done before the
    // next init() opens another database.
    QTest::qWait(0);
}

// Inserts materials with ids 1 to count. The values follow from the id, so later checks can be
// worked out: id 4 is named "ماده 4", costs 1004 and has a stock of 2.0.
void RawMaterialScreensTest::seedMaterials(int count) {
    QList<StoreInitProduct> materials;
    for (int i = 1; i <= count; ++i) {
        materials.append(material(i, QStringLiteral("ماده %1").arg(i), 1000 + i, i * 0.5,
                                  QStringLiteral("عدد")));
    }
    QVERIFY(RawMaterialStore(DB::instance()).insertMultipleProductsSafely(materials));
}

// Checks the two ends of paging: an empty table, and a table that holds exactly one full page.
void RawMaterialScreensTest::warehousePagesOfFifty() {
    {
        SheetHost host;
        auto* empty = new MainInitStoreProducts(DB::instance(), &_link, &host.window);
        // The first read runs in the background from the constructor on, so the test has to wait
        // for it before it looks at the rows.
        QTRY_VERIFY(!empty->isLoading());
        QCOMPARE(empty->rows().size(), 0);
        QCOMPARE(empty->badgeText(), QStringLiteral("0"));
        QVERIFY(!empty->loadingRow()->isVisibleTo(empty));
    }
    // Exactly 50 is the edge case: the page comes back full, so the screen can't know yet that it
    // was the last one. The next read brings 0 rows, and that is what ends the paging and hides
    // the loading row.
    seedMaterials(50);
    SheetHost host;
    auto* screen = new MainInitStoreProducts(DB::instance(), &_link, &host.window);
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->rows().size(), 50);
    QVERIFY2(screen->hasMore(), "a full page may have a next one");
    QVERIFY(screen->loadingRow()->isVisibleTo(screen));
    screen->loadMore();
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->rows().size(), 50);
    QVERIFY(!screen->hasMore());
    QVERIFY(!screen->loadingRow()->isVisibleTo(screen));
    QCOMPARE(screen->badgeText(), QStringLiteral("50"));
}

// Checks that a search waits for the running read, that a search with the same effective text
// reads nothing, and that clearing the field brings the first page back.
void RawMaterialScreensTest::warehouseSearchWaitsAndFollowsARunningRead() {
    seedMaterials(60);
    SheetHost host;
    auto* screen = new MainInitStoreProducts(DB::instance(), &_link, &host.window);
    QCOMPARE(screen->searchTimer().interval(), 400);
    // Typed while the first read runs: the search read follows it instead of being dropped.
    QVERIFY(screen->isLoading());
    screen->searchField()->setText(QStringLiteral("ماده 5"));
    // Called directly to skip the 400 ms wait of the timer. The first read is still running at
    // this point, so the search has to be remembered and started afterwards.
    screen->runSearch();
    QTRY_COMPARE(screen->searchQuery(), QStringLiteral("ماده 5"));
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->rows().size(), 11);  // "ماده 5" and "ماده 50" to "ماده 59"
    // Kept to show later that no read took place: a further page would move the offset.
    const int offset = screen->offset();

    // A blank added at the end, or a letter typed and deleted, reads nothing.
    screen->searchField()->setText(QStringLiteral("ماده 5 "));
    // The timer starts on the changed text even though the blank makes no difference; the
    // comparison with the current query is left to runSearch().
    QVERIFY(screen->searchTimer().isActive());
    screen->runSearch();
    screen->searchField()->setText(QStringLiteral("ماده 5x"));
    screen->searchField()->setText(QStringLiteral("ماده 5"));
    screen->runSearch();
    QVERIFY(!screen->isLoading());
    QCOMPARE(screen->offset(), offset);

    // Clearing the field reads the whole first page again.
    screen->searchTimer().setInterval(0);
    screen->searchField()->clear();
    // 50 and not 60, because clearing starts again with one page and does not load the rest.
    QTRY_COMPARE(screen->rows().size(), 50);
    QCOMPARE(screen->searchQuery(), QString());
}

void RawMaterialScreensTest::warehouseFailedReadEndsTheLoadingRow() {
    // Without its table the query fails, which stands for a read error. The screen must then leave
    // the loading state and report the error, or the loading row would stay for good.
    QVERIFY(DB::instance().exec(QStringLiteral("DROP TABLE StoreInitProducts")));
    SheetHost host;
    auto* screen = new MainInitStoreProducts(DB::instance(), &_link, &host.window);
    QTRY_VERIFY(!screen->isLoading());
    QVERIFY(!screen->loadingRow()->isVisibleTo(screen));
    QCOMPARE(host.last(), QStringLiteral("خواندن مواد اولیه انجام نشد"));
}

// Feeds the screen the results its sheets would close with and checks that the rows in memory are
// changed without a new read. Results may carry numbers as text, with or without group commas, so
// both forms are used.
void RawMaterialScreensTest::warehousePatchesSheetResults() {
    seedMaterials(60);
    SheetHost host;
    auto* screen = new MainInitStoreProducts(DB::instance(), &_link, &host.window);
    QTRY_VERIFY(!screen->isLoading());

    // A new material on top, badge + 1; when a later page brings it again it is held once.
    // The list is newest first: the first page holds 60 down to 11, a later one 10 down to 1.
    screen->onAddResult(QVariantMap{{"productId", 5},
                                    {"name", "ماده 5"},
                                    {"unit", "عدد"},
                                    {"price", "1,055"},
                                    {"count", 27.5}});
    QCOMPARE(screen->rows().first().id, 5);
    QCOMPARE(screen->rows().first().price, 1055);
    QCOMPARE(screen->badgeText(), QStringLiteral("51"));
    QCOMPARE(host.last(), QStringLiteral("ماده اولیه جدید اضافه شد"));
    screen->loadMore();
    QTRY_VERIFY(!screen->hasMore());
    // The second page brings ids 10 to 1, and so id 5 again. 51 + 10 would be 61; the duplicate is
    // dropped and 60 remain.
    QCOMPARE(screen->rows().size(), 60);
    QCOMPARE(screen->badgeText(), QStringLiteral("60"));

    // An edit of a material not held changes nothing and says nothing.
    const int shown = messageCount(&host.window);
    screen->onEditResult(QVariantMap{{"productId", 999}, {"name", "x"}});
    QCOMPARE(messageCount(&host.window), shown);
    // Here the count is text and the price a number, the reverse of what some other results carry.
    screen->onEditResult(
        QVariantMap{{"productId", 3}, {"name", "نو"}, {"count", "2"}, {"price", 9}});
    // Returns a copy of the row with this id. An id that is not held gives a default material, so
    // the comparison after it fails instead of reading past the list.
    const auto row = [screen](qint64 id) {
        for (const StoreInitProduct& m : screen->rows()) {
            if (m.id == id) {
                return m;
            }
        }
        return StoreInitProduct();
    };
    QCOMPARE(row(3).name, QStringLiteral("نو"));
    QCOMPARE(host.last(), QStringLiteral("ویرایش ماده اولیه انجام شد"));

    // Purchase: the counts and prices apply until an entry whose count is no number.
    screen->onPurchaseResult(QVariantMap{
        {"newCount", QVariantList{QVariantMap{{"productId", 1}, {"price", 70}, {"count", "8.5"}},
                                  QVariantMap{{"productId", 2}, {"price", 80}, {"count", "x"}},
                                  QVariantMap{{"productId", 4}, {"price", 90}, {"count", "9"}}}}});
    QCOMPARE(row(1).count, 8.5);
    QCOMPARE(row(1).price, 70);
    QCOMPARE(row(2).count, 1.0);
    QCOMPARE(row(4).count, 2.0);
}

void RawMaterialScreensTest::warehouseAccessRights() {
    // Takes both rights away before the screen exists. The add and purchase calls must then show a
    // message and open no sheet.
    QVERIFY(DB::instance().exec(
        QStringLiteral("UPDATE Settings SET addProduct = 0, addPurchaseOrder = 0")));
    seedMaterials(1);
    SheetHost host;
    auto* screen = new MainInitStoreProducts(DB::instance(), &_link, &host.window);
    QTRY_VERIFY(!screen->isLoading());
    screen->openAdd();
    QCOMPARE(host.openSheets(), 0);
    QVERIFY(host.last().startsWith(QStringLiteral("دسترسی شما به بخش افزودن محصول جدید محدود")));
    // This message is checked for its length on screen too: 5 seconds.
    QCOMPARE(lastMessage(&host.window).seconds, 5);
    screen->openPurchase();
    QCOMPARE(host.openSheets(), 0);
    QVERIFY(host.last().startsWith(QStringLiteral("دسترسی شما به بخش افزودن فاکتور محدود")));
    // The formulas and the rows stay open to everyone.
    screen->openEdit(0);
    QCOMPARE(host.openSheets(), 1);
    // Closed first, so that the count of 1 below can mean the formulas sheet alone.
    CustomModalBottomSheet::openSheets(&host.window).first()->closeWith();
    screen->openFormulas();
    QCOMPARE(host.openSheets(), 1);
}

// The first row has everything missing and shows that the name is asked for first. The others have
// one thing wrong each, so the message must name exactly that; the last has good fields and fails
// on the link.
void RawMaterialScreensTest::materialFormChecksInOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("message");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "" << true << "نام ماده را وارد کنید";
    QTest::newRow("no price") << "آرد"
                              << ""
                              << "2"
                              << "کیلو" << true << "قیمت ماده را وارد کنید";
    QTest::newRow("no count") << "آرد"
                              << "12"
                              << ""
                              << "کیلو" << true << "تعداد موجودی ماده را وارد کنید";
    QTest::newRow("no unit") << "آرد"
                             << "12"
                             << "2"
                             << "" << true << "واحد ماده را انتخاب کنید";
    QTest::newRow("link down") << "آرد"
                               << "12"
                               << "2"
                               << "کیلو" << false << "ارتباط با سرور برقرار نیست.";
}

void RawMaterialScreensTest::materialFormChecksInOrder() {
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, count);
    QFETCH(QString, unit);
    QFETCH(bool, online);
    QFETCH(QString, message);
    _link.setTextMain(online ? ConnectingState::onlineText() : ConnectingState::connectingText());
    SheetHost host;
    auto* form = host.open(new AddInitStoreProduct(&_link));
    typeText(form->nameField(), name);
    typeText(form->priceField(), price);
    typeText(form->countField(), count);
    // An empty unit means that nothing was chosen, so the box is left as the form set it up.
    if (!unit.isEmpty()) {
        form->chooseUnit(unit);
    }
    form->submit();
    QCOMPARE(host.last(), message);
    // A refusal must leave no trace: nothing sent, the form not waiting for an answer, and the
    // typed text still there for another try.
    QVERIFY(_sent.isEmpty());
    QVERIFY(!form->isSending());
    QCOMPARE(form->nameField()->text(), name);  // inputs stay
}

// Follows typed text to the exact message sent. The whole JSON text is compared, so the order of
// the keys and whether a value is a string or a number count as well.
void RawMaterialScreensTest::materialFormSendsWhatWasTyped() {
    SheetHost host;
    auto* add = host.open(new AddInitStoreProduct(&_link));
    // The blanks around the name are typed on purpose; the message below carries the name without
    // them.
    typeText(add->nameField(), QStringLiteral("  آرد  "));
    typeText(add->priceField(), QStringLiteral("12۳4567"));  // a Persian digit is taken as such
    QCOMPARE(add->priceField()->text(), QStringLiteral("1,234,567"));
    // The same number is typed again in ASCII digits and must give the same grouped text. The
    // commas are for display: the message carries "1234567".
    add->priceField()->clear();
    typeText(add->priceField(), QStringLiteral("1234567"));
    QCOMPARE(add->priceField()->text(), QStringLiteral("1,234,567"));
    // A sign, a second point and a letter are refused; a Persian digit is taken as its ASCII
    // digit (and, typed last, ends the refusals).
    typeText(add->countField(), QStringLiteral("-3.5.a۲"));
    QCOMPARE(add->countField()->text(), QStringLiteral("3.52"));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is sent by hand. Entry 16 is the unit "کیلو" in the message below; a change in the
    // order of the units would break this.
    add->unitBox()->setCurrentIndex(16);
    emit add->unitBox()->activated(16);
    add->submit();
    QCOMPARE(_sent.size(), 1);
    QCOMPARE(
        _sent.first(),
        QStringLiteral(
            "{\"type\":\"addInitStoreProduct\",\"name\":\"آرد\",\"price\":\"1234567\",\"count\":\"3.52\",\"unit\":\"کیلو\"}"));

    // The edit leaves an untouched count of 12 as "12.0" and a unit outside the list as it was.
    auto* edit = host.open(new EditeStoreInitProduct(31, QStringLiteral("شکر"), 5000, 12,
                                                     QStringLiteral("گونی"), &_link));
    QCOMPARE(edit->countField()->text(), QStringLiteral("12.0"));
    QCOMPARE(edit->unitBox()->currentText(), QStringLiteral("گونی"));
    edit->submit();
    QCOMPARE(_sent.size(), 2);
    QCOMPARE(
        _sent.last(),
        QStringLiteral(
            "{\"type\":\"updateStoreInitProduct\",\"id\":31,\"name\":\"شکر\",\"price\":\"5000\",\"count\":\"12.0\",\"unit\":\"گونی\"}"));
}

// Approvals reach all listening devices, so a waiting sheet must tell its own from the others. A
// new material has no id before the answer, so the add sheet compares the contents; the edit sheet
// knows its id.
void RawMaterialScreensTest::materialFormWaitsForItsOwnApproval() {
    SheetHost host;
    auto* form = host.open(new AddInitStoreProduct(&_link));
    typeText(form->nameField(), QStringLiteral("آرد"));
    typeText(form->priceField(), QStringLiteral("1200"));
    typeText(form->countField(), QStringLiteral("2.5"));
    form->chooseUnit(QStringLiteral("کیلو"));
    form->submit();
    QVERIFY(form->isSending());
    QVERIFY(!form->submitButton()->isEnabled());
    // A second press while the first message is unanswered must send nothing, or the material
    // could be added twice.
    form->submit();
    QCOMPARE(_sent.size(), 1);

    // Another device's new material does not close this sheet.
    const BusEventCount added(constants::newService(), busevent::approvedAddInitStoreProduct);
    // Unit, price and count are those of the waiting sheet; just the name differs, and that is
    // enough to leave it open.
    constants::newService().emitLocal(busevent::approvedAddInitStoreProduct, {{"productId", 1001},
                                                                              {"name", "شکر"},
                                                                              {"unit", "کیلو"},
                                                                              {"price", "1200"},
                                                                              {"count", 2.5}});
    QTRY_COMPARE(added.count(), 1);  // the sheet had it first
    QCOMPARE(host.openSheets(), 1);
    // Now the contents match the typed ones. The typed count was the text "2.5" and the answer has
    // the number 2.5, so the two forms have to compare as equal.
    constants::newService().emitLocal(busevent::approvedAddInitStoreProduct, {{"productId", 1002},
                                                                              {"name", "آرد"},
                                                                              {"unit", "کیلو"},
                                                                              {"price", "1200"},
                                                                              {"count", 2.5}});
    QTRY_COMPARE(host.results.size(), 1);
    const QVariantMap result = host.results.first().toMap();
    QCOMPARE(result.value("productId").toInt(), 1002);
    QCOMPARE(result.value("count").toDouble(), 2.5);

    // The edit sheet answers to its id only.
    auto* edit = host.open(new EditeStoreInitProduct(31, QStringLiteral("شکر"), 5000, 12,
                                                     QStringLiteral("کیلو"), &_link));
    edit->submit();
    const BusEventCount updated(constants::newService(), busevent::approvedUpdateInitStoreProduct);
    // The name is the same and the id is 32 instead of 31, so the name alone must not close the
    // edit sheet.
    constants::newService().emitLocal(busevent::approvedUpdateInitStoreProduct,
                                      {{"productId", 32}, {"name", "شکر"}});
    QTRY_COMPARE(updated.count(), 1);
    QCOMPARE(host.results.size(), 1);
    constants::newService().emitLocal(busevent::approvedUpdateInitStoreProduct,
                                      {{"productId", 31}, {"name", "شکر"}});
    QTRY_COMPARE(host.results.size(), 2);
}

// Checks how lines are added, stepped and summed, with one material that has no price yet and one
// that has.
void RawMaterialScreensTest::purchaseTotalsFromTheLines() {
    QVERIFY(RawMaterialStore(DB::instance())
                .insertMultipleProductsSafely(
                    {material(1, QStringLiteral("آرد"), 0, 4, QStringLiteral("کیلو")),
                     material(2, QStringLiteral("شیشه"), 10000, 1, QStringLiteral("عدد"))}));
    SheetHost host;
    auto* sheet = host.open(new AddNewStoreInitFactor(DB::instance(), &_link));
    sheet->onSelectProduct(sheet->materials().at(0));
    sheet->onSelectProduct(sheet->materials().at(1));
    sheet->onSelectProduct(sheet->materials().at(1));  // the same material again: one line, 2
    QCOMPARE(sheet->lines().size(), 2);
    QCOMPARE(sheet->lines().at(1).count, 2.0);
    QCOMPARE(host.last(), QStringLiteral("تعداد شیشه افزایش یافت"));
    sheet->stepLine(1, -1);
    sheet->stepLine(1, -1);  // never below 1
    QCOMPARE(sheet->lines().at(1).count, 1.0);
    QCOMPARE(sheet->priceFields().at(1)->text(), QStringLiteral("10,000"));
    // A price of 0 is shown as an empty field, not as "0", so a price can be typed straight in.
    QCOMPARE(sheet->priceFields().at(0)->text(), QString());
    auto* kilos = sheet->countFields().at(0);
    // Emptied first, because typed keys add to the text already in the field.
    kilos->clear();
    typeText(kilos, QStringLiteral("2.5"));
    typeText(sheet->priceFields().at(0), QStringLiteral("1001"));
    // 2.5 * 1001 = 2502.5 and 1 * 10000 = 10000. The total is a whole number and the half is
    // dropped: 12502.
    QCOMPARE(sheet->total(), qint64(12502));
    // Adds the counts whatever their units are: 2.5 kilos and 1 piece make 3.5.
    QCOMPARE(sheet->totalQuantity(), 3.5);
}

// A click on a suggestion picks it; it used to reach the sheet's barrier and close the sheet.
void RawMaterialScreensTest::purchasePickerRowClickKeepsTheSheetOpen() {
    QVERIFY(RawMaterialStore(DB::instance())
                .insertMultipleProductsSafely(
                    {material(1, QStringLiteral("آرد"), 100, 4, QStringLiteral("عدد"))}));
    SheetHost host;
    auto* sheet = host.open(new AddNewStoreInitFactor(DB::instance(), &_link));
    // The panel is asked for after open(), as it is the opened list that holds the rows.
    sheet->productPicker()->open();
    QFrame* panel = sheet->productPicker()->panel();
    QVERIFY(panel);
    QWidget* row = nullptr;
    for (QWidget* child : panel->findChildren<QWidget*>()) {
        // The rows are recognised by a dynamic property; property() gives an invalid value on
        // widgets that do not have it.
        if (child->property("suggestionRow").isValid()) {
            row = child;
            break;
        }
    }
    QVERIFY(row);
    // Sent to the row itself. Qt passes a mouse event that a widget ignores on to its parent, so
    // both press and release have to be taken by the list for the sheet to stay open.
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
    QCOMPARE(host.openSheets(), 1);
    QCOMPARE(sheet->lines().size(), 1);
}

// Walks one sheet through its refusals by mending one thing at a time. The order is: code, cheque
// amount, serial and date, lines, prices, counts, supplier, link. At the end the same sheet sends.
void RawMaterialScreensTest::purchaseChecksInOrder() {
    QVERIFY(RawMaterialStore(DB::instance())
                .insertMultipleProductsSafely(
                    {material(1, QStringLiteral("آرد"), 0, 4, QStringLiteral("کیلو"))}));
    QVERIFY(PurchaseStore(DB::instance())
                .addStoreProvider(StoreProvider{501, QStringLiteral("پخش قهوه")}));
    SheetHost host;
    auto* sheet = host.open(new AddNewStoreInitFactor(DB::instance(), &_link));
    // Tries to save and expects a refusal with this message, nothing sent and the sheet ready for
    // another try. A failed check returns from the lambda alone: Qt Test records the failure, but
    // the test function runs on.
    const auto expect = [&](const QString& message) {
        sheet->save();
        QCOMPARE(host.last(), message);
        QVERIFY(_sent.isEmpty());
        QVERIFY(!sheet->isBusy());
    };
    expect(QStringLiteral("شماره فاکتور را وارد کنید"));
    sheet->factorCodeField()->setText(QStringLiteral("   "));  // blanks pass the first test
    // The cheque fields are checked just when this is on, and before the lines, so the next three
    // messages come although the invoice has no material yet.
    sheet->chequeSwitch()->setChecked(true);
    expect(QStringLiteral("مبلغ چک را وارد کنید"));
    typeText(sheet->checkPriceField(), QStringLiteral("۵5000"));  // the Persian five is taken
    QCOMPARE(sheet->checkPriceField()->text(), QStringLiteral("55,000"));
    expect(QStringLiteral("شماره سریال چک را وارد کنید"));
    sheet->checkSerialField()->setText(QStringLiteral("CH-1"));
    expect(QStringLiteral("تاریخ پاس شدن چک را وارد کنید"));
    // The field shows the Jalali date 1404/1/1, but the message carries the Gregorian day,
    // 2025/3/21.
    sheet->setDueDate(JalaliDatePicker::fromJalali(1404, 1, 1));
    QCOMPARE(sheet->dueDateField()->text(), QStringLiteral("1404/1/1"));
    sheet->providerField()->setText(QStringLiteral("پخش قهوه "));
    expect(QStringLiteral(
        "هیچ ماده اولیه‌ای برای این فاکتور خرید ثبت نشده است."));
    // This material was seeded with price 0, so its new line starts without a usable purchase
    // price.
    sheet->onSelectProduct(sheet->materials().at(0));
    sheet->countFields().at(0)->clear();  // price 0 and count 0: the price comes first
    expect(QStringLiteral("قیمت خرید یکی از اقلام وارد نشده یا صفر است"));
    typeText(sheet->priceFields().at(0), QStringLiteral("1000"));
    // The sign is refused as typed, with the number entry's message.
    typeText(sheet->countFields().at(0), QStringLiteral("-2"));
    QCOMPARE(host.last(), QStringLiteral("فقط رقم وارد کنید"));
    QCOMPARE(sheet->countFields().at(0)->text(), QStringLiteral("2"));
    sheet->countFields().at(0)->clear();
    typeText(sheet->countFields().at(0), QStringLiteral("0"));
    expect(QStringLiteral("تعداد یا مقدار یکی از مواد اولیه صفر است."));
    sheet->countFields().at(0)->clear();
    typeText(sheet->countFields().at(0), QStringLiteral("2"));
    // A name that is not in the list is refused and not added as a new supplier. The check comes
    // after those of the lines, so it shows just now that price and count are good.
    sheet->providerField()->setText(QStringLiteral("پخش چای"));
    expect(QStringLiteral(
        "نام تامین کننده در لیست تامین‌کنندگان یافت نشد"));
    QCOMPARE(PurchaseStore(DB::instance()).getAllStoreProviders().size(),
             1);  // no supplier is made
    sheet->providerField()->setText(QStringLiteral("پخش قهوه"));
    // With the fields mended, the link is the one thing left to refuse, which places it last in
    // the order.
    _link.setTextMain(ConnectingState::connectingText());
    expect(kLinkDown);
    _link.setTextMain(ConnectingState::onlineText());
    sheet->save();
    QCOMPARE(_sent.size(), 1);
    const QVariantMap sent = parsed(_sent.first());
    // The three blanks that passed the first test as a code do not go out: the code reads as
    // empty.
    QCOMPARE(sent.value("factorCode").toString(), QString());
    QCOMPARE(sent.value("checkDate").toString(), QStringLiteral("2025/3/21"));
    QCOMPARE(sent.value("checkPrice").toString(), QStringLiteral("55000"));
    QCOMPARE(sent.value("hasCheck").toString(), QStringLiteral("1"));
    QCOMPARE(sent.value("selectedProviderId").toInt(), 501);
}

// The supplier sent must follow the text in the field at the time of saving, not an earlier pick.
// Each case sets the field in its own way and names the id expected in the message.
void RawMaterialScreensTest::purchaseSupplierIsTheNamedOne() {
    QVERIFY(RawMaterialStore(DB::instance())
                .insertMultipleProductsSafely(
                    {material(1, QStringLiteral("آرد"), 100, 4, QStringLiteral("عدد"))}));
    QVERIFY(PurchaseStore(DB::instance())
                .addStoreProvider(StoreProvider{501, QStringLiteral("پخش قهوه")}));
    QVERIFY(PurchaseStore(DB::instance())
                .addStoreProvider(StoreProvider{502, QStringLiteral("پخش چای")}));
    // what names the case in a failure, setUp fills in the supplier, and sentId is the id to be
    // sent, with 0 for none.
    struct Case {
        const char* what;
        std::function<void(AddNewStoreInitFactor*)> setUp;
        qint64 sentId;
    };
    const QList<Case> cases = {
        {"picked", [](auto* s) { s->onSelectProvider(s->providers().at(1)); }, 502},
        {"picked, then another typed",
         [](auto* s) {
             // The pick gives 501, then the text names the other supplier. 502 must be sent;
             // keeping the picked id would book the invoice to the wrong one.
             s->onSelectProvider(s->providers().at(0));
             s->providerField()->setText(QStringLiteral("پخش چای"));
         },
         502},
        {"typed without a pick",
         [](auto* s) { s->providerField()->setText(QStringLiteral("پخش قهوه")); }, 501},
        {"picked, then cleared",
         [](auto* s) {
             // With the field emptied the earlier pick no longer counts. A supplier is not
             // required, so the invoice is still sent, with id 0.
             s->onSelectProvider(s->providers().at(0));
             s->providerField()->clear();
         },
         0},
    };
    for (const Case& c : cases) {
        // Messages and host are new for each case, so the one message found belongs to this case.
        _sent.clear();
        SheetHost host;
        auto* sheet = host.open(new AddNewStoreInitFactor(DB::instance(), &_link));
        sheet->factorCodeField()->setText(QStringLiteral("F"));
        // A code and a line with a price (100) are the least a save needs, so the supplier is all
        // that differs between the cases.
        sheet->onSelectProduct(sheet->materials().at(0));
        c.setUp(sheet);
        sheet->save();
        QVERIFY2(_sent.size() == 1, c.what);
        QVERIFY2(parsed(_sent.first()).value("selectedProviderId").toLongLong() == c.sentId,
                 c.what);
    }
}

void RawMaterialScreensTest::purchaseSendsOnceAndClosesOnItsOwnAnswer() {
    QVERIFY(RawMaterialStore(DB::instance())
                .insertMultipleProductsSafely(
                    {material(1, QStringLiteral("آرد"), 100, 4, QStringLiteral("عدد"))}));
    SheetHost host;
    auto* sheet = host.open(new AddNewStoreInitFactor(DB::instance(), &_link));
    sheet->factorCodeField()->setText(QStringLiteral("F-7"));
    sheet->onSelectProduct(sheet->materials().at(0));
    sheet->save();
    // The second save finds the sheet busy and must not send the invoice again.
    sheet->save();
    QCOMPARE(_sent.size(), 1);
    QVERIFY(sheet->isBusy());
    // The lines are taken from the sent message, so both answers below carry exactly what this
    // sheet sent.
    const QVariantList logs = parsed(_sent.first()).value("allLogs").toList();
    // Another device's purchase answer leaves the sheet waiting.
    const BusEventCount answered(constants::newService(), busevent::addInitCheckFinalMessage);
    // Same lines and supplier, another invoice code: F-8 is not F-7, so the sheet has to stay
    // open.
    constants::newService().emitLocal(busevent::addInitCheckFinalMessage,
                                      {{"factorCode", "F-8"},
                                       {"providerId", 0},
                                       {"allLogs", logs},
                                       {"newCount", QVariantList{}}});
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(host.openSheets(), 1);
    const QVariantList newCount{QVariantMap{{"productId", 1}, {"price", 100}, {"count", "5"}}};
    constants::newService().emitLocal(
        busevent::addInitCheckFinalMessage,
        {{"factorCode", "F-7"}, {"providerId", 0}, {"allLogs", logs}, {"newCount", newCount}});
    QTRY_COMPARE(host.results.size(), 1);
    // The new stock figures are passed on unchanged as the sheet's result, in the form that
    // onPurchaseResult() of the warehouse list takes.
    QCOMPARE(host.results.first().toMap().value("newCount").toList(), newCount);
    QCOMPARE(host.last(), QStringLiteral("فاکتور خرید جدید ثبت شد"));
}

void RawMaterialScreensTest::purchaseAddMaterialNeedsTheRight() {
    QVERIFY(DB::instance().exec(QStringLiteral("UPDATE Settings SET addProduct = 0")));
    SheetHost host;
    auto* sheet = host.open(new AddNewStoreInitFactor(DB::instance(), &_link));
    sheet->openAddMaterial();
    QCOMPARE(host.openSheets(), 1);
    QVERIFY(host.last().startsWith(QStringLiteral("دسترسی شما به بخش افزودن محصول جدید محدود")));
    // The right is given back while the sheet is open and the next call already opens the form, so
    // it is looked up on each call and not once when the sheet opens.
    QVERIFY(DB::instance().exec(QStringLiteral("UPDATE Settings SET addProduct = 1")));
    sheet->openAddMaterial();
    QCOMPARE(host.openSheets(), 2);
}

// Checks the cost figures, the order of the refusals and the message of the production sheet. The
// stock is chosen so that 2 units of product 5 use it up exactly.
void RawMaterialScreensTest::productionFiguresAndRefusals() {
    DB& db = DB::instance();
    StoreProducts cake = product(5, QStringLiteral("کیک"));
    cake.unit = QStringLiteral("کیلو");
    QVERIFY(ProductStore(db).insertProduct(cake));
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(7, QStringLiteral("آرد"), 3333, 1.0),
         material(9, QStringLiteral("شکر"), 1000, 0.5)}));
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(
                formula(5, QStringLiteral("[{\"initProductId\":7,\"count\":0.5},"
                                          "{\"initProductId\":8,\"count\":4},"
                                          "{\"initProductId\":9,\"count\":0.25}]"))) > 0);
    SheetHost host;
    auto* sheet = host.open(new AddProductCountFromInit(DB::instance(), 5, &_link));
    QVERIFY(!sheet->isLoading());
    QCOMPARE(sheet->lines().size(), 2);  // the deleted material 8 has no line
    // Per unit: 0.5 * 3333 = 1666.5, cut to 1666, and 0.25 * 1000 = 250, which makes 1916.
    QCOMPARE(sheet->unitCost(), qint64(1666 + 250));

    const auto expect = [&](const QString& message) {
        sheet->apply();
        QCOMPARE(host.last(), message);
        QVERIFY(_sent.isEmpty());
    };
    expect(kNoCount);
    // A sign is refused as typed, and again at the button: no negative count can raise the raw
    // stock.
    typeText(sheet->countField(), QStringLiteral("-"));
    QCOMPARE(sheet->countField()->text(), QString());
    typeText(sheet->priceField(), QStringLiteral("5000"));
    // The refused sign still decides the message here, though the count is empty and a price was
    // typed in between. Without this hold the message would be the one for a missing count.
    expect(QStringLiteral("فقط رقم وارد کنید"));
    typeText(sheet->countField(), QStringLiteral("2"));  // the person's next edit ends the hold
    // Worked out from the full amounts, 1.0 * 3333 + 0.5 * 1000 = 3833, and not as 2 * 1916 =
    // 3832, which would carry the cut of the unit cost along.
    QCOMPARE(sheet->productionCost(), qint64(3333 + 500));
    // Sales of 2 * 5000 = 10000 less the cost of 3833 leave 6167.
    QCOMPARE(sheet->saleProfit(), qint64(10000 - 3833));
    sheet->priceField()->setText(QStringLiteral("0"));
    expect(QStringLiteral("قیمت فروش را وارد کنید"));
    sheet->priceField()->setText(QStringLiteral("5,000"));
    // 2.5 units need 1.25 of material 7, with 1.0 in stock, and 0.625 of material 9, with 0.5 in
    // stock.
    sheet->countField()->setText(QStringLiteral("2.5"));  // both short: the later one is named
    expect(QStringLiteral("موجودی ماده اولیه شکر کافی نیست"));
    sheet->countField()->setText(QStringLiteral("2"));  // equal to the stock is enough
    _link.setTextMain(ConnectingState::connectingText());
    expect(kLinkDown);
    _link.setTextMain(ConnectingState::onlineText());
    sheet->apply();
    // Pressed twice, sent once: the second call comes while the first is unanswered. The message
    // carries the cost per unit, 1916, and for each material the amount used by the 2 units.
    sheet->apply();
    QCOMPARE(_sent.size(), 1);
    QCOMPARE(
        _sent.first(),
        QStringLiteral("{\"storeProductId\":5,\"newSalePrice\":\"5000\",\"newProductionPrice\":"
                       "\"1916\",\"newCount\":2.0,\"initProducts\":[{\"productId\":7,\"count\":"
                       "1.0},{\"productId\":9,\"count\":0.5}],\"type\":"
                       "\"editStoreProductCountByFormula\"}"));

    // Without a formula only the text shows; the button refuses a count of 0.
    auto* none = host.open(new AddProductCountFromInit(DB::instance(), 77, &_link));
    QVERIFY(!none->hasFormula());
    none->apply();
    QCOMPARE(host.last(), kNoCount);
    none->stepCount(-1);
    QCOMPARE(none->count(), 0.0);
}

// Formula texts that can't give a line: broken JSON, the wrong outer type, and entries with a bad
// id, no amount or no object at all.
void RawMaterialScreensTest::productionOfAMalformedFormulaStillLoads_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("not JSON") << "{oops";
    QTest::newRow("not a list") << "{\"initProductId\":7}";
    QTest::newRow("id that is text") << "[{\"initProductId\":\"x\",\"count\":1}]";
    QTest::newRow("no amount") << "[{\"initProductId\":7}]";
    QTest::newRow("entry not an object") << "[7,8]";
}

void RawMaterialScreensTest::productionOfAMalformedFormulaStillLoads() {
    QFETCH(QString, text);
    QVERIFY(ProductStore(DB::instance()).insertProduct(product(5, QStringLiteral("کیک"))));
    // Material 7 exists, so a formula naming it gets no line because of its text and not because
    // the material is missing.
    QVERIFY(RawMaterialStore(DB::instance())
                .insertMultipleProductsSafely({material(7, QStringLiteral("آرد"), 3333)}));
    QVERIFY(RawMaterialStore(DB::instance()).insertStoreInitProductFormula(formula(5, text)) > 0);
    SheetHost host;
    auto* sheet = host.open(new AddProductCountFromInit(DB::instance(), 5, &_link));
    QVERIFY(!sheet->isLoading());
    // The formula counts as present because it is stored, even if nothing in it can be read. The
    // sheet then has no lines and a cost of 0, unlike a product without a formula.
    QVERIFY(sheet->hasFormula());
    QCOMPARE(sheet->lines().size(), 0);
    QCOMPARE(sheet->unitCost(), qint64(0));
}

// Opens two production sheets for the same product: one through the opener, without a link state,
// and one with this test's state. An answer must close just the sheet that sent the matching
// message.
void RawMaterialScreensTest::productionClosesOnItsOwnAnswer() {
    DB& db = DB::instance();
    QVERIFY(ProductStore(db).insertProduct(product(5, QStringLiteral("کیک"))));
    QVERIFY(RawMaterialStore(db).insertMultipleProductsSafely(
        {material(7, QStringLiteral("آرد"), 3333, 10)}));
    QVERIFY(RawMaterialStore(db).insertStoreInitProductFormula(
                formula(5, QStringLiteral("[{\"initProductId\":7,\"count\":0.5}]"))) > 0);
    SheetHost host;
    // Empty until a sheet closes with a count. As closing without one leaves it empty too,
    // completions is what shows that the callback ran.
    std::optional<double> made;
    int completions = 0;
    // The opener the product edit sheet uses; the link state is the window's there, so give
    // the sheet this test's state after it opened.
    openAddProductCountFromInit(DB::instance(), &host.window, 5, [&](std::optional<double> count) {
        ++completions;
        made = count;
    });
    auto* sheet = qobject_cast<AddProductCountFromInit*>(
        CustomModalBottomSheet::openSheets(&host.window).last()->view());
    QVERIFY(sheet);
    sheet->stepCount(1);
    sheet->stepCount(1);
    sheet->stepCount(1);
    typeText(sheet->priceField(), QStringLiteral("9000"));
    // Neither the call nor the window supplies a link state, and that counts as offline, so this
    // sheet refuses to send.
    QVERIFY(!rawMaterialLinkOnline(sheet, nullptr));
    sheet->apply();
    QCOMPARE(host.last(), kLinkDown);
    // The second sheet gets the online state and makes 2 units, so its message is the first in
    // _sent.
    auto* own = host.open(new AddProductCountFromInit(DB::instance(), 5, &_link));
    own->stepCount(1);
    own->stepCount(1);
    typeText(own->priceField(), QStringLiteral("9000"));
    own->apply();
    QVERIFY(own->isSubmitting());
    const QVariantMap sent = parsed(_sent.first());
    // Another product's production, or another amount, leaves it waiting.
    QVariantMap other = sent;
    other["storeProductId"] = 6;
    const BusEventCount counted(constants::newService(), busevent::approvedEditInitProductCount);
    constants::newService().emitLocal(busevent::approvedEditInitProductCount, other);
    other = sent;
    // The sheet sent 2 * 0.5 = 1.0 of material 7; an answer with 1.5 belongs to another
    // production.
    other["initProducts"] = QVariantList{QVariantMap{{"productId", 7}, {"count", 1.5}}};
    constants::newService().emitLocal(busevent::approvedEditInitProductCount, other);
    // Both foreign answers must have been delivered before the empty results mean anything.
    QTRY_COMPARE(counted.count(), 2);
    QVERIFY(host.results.isEmpty());
    QVariantMap answer = sent;
    // newCount differs from the sent 2 and the sheet still takes the answer as its own, so this
    // value is not part of the match. The result holds the 2.0 it made, not 6.0.
    answer["newCount"] = 6.0;
    answer["changeType"] = "add";
    constants::newService().emitLocal(busevent::approvedEditInitProductCount, answer);
    QTRY_COMPARE(host.results.size(), 1);
    QCOMPARE(host.results.first().toMap().value("count").toDouble(), 2.0);
    // The first sheet is for the same product but sent nothing, so the answer must not complete
    // it.
    QCOMPARE(completions, 0);
    // Closed without a value: the opener's callback still runs once, with an empty count.
    CustomModalBottomSheet::openSheets(&host.window).last()->closeWith();
    QCOMPARE(completions, 1);
    QVERIFY(!made);
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(RawMaterialScreensTest)
#include "raw_material_screens_test.moc"
