/*
 * Exercises the edit-product sheet in one process, with a local HTTP server for the category
 * look-up and a recording bus in place of the live link. A Harness opens the sheet on ports that
 * read its own fields, so a test sets an answer there, acts on the sheet, then checks the recorded
 * messages, the notices and the close result. Server approvals are played by raising bus events.
 * The server, its address and the signed-in user are set up once before the tests, because opening
 * a sheet starts the look-up immediately.
 */
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "screens/store_products/add_product_count.h"
#include "screens/store_products/delete_store_product_alert.h"
#include "screens/store_products/edite_store_product.h"
#include "screens/store_products/minus_product_count.h"
#include "screens/store_products/serial_generator.h"
#include "server/http_routes.h"
#include "server/test_server.h"
#include "support/product_builder.h"
#include "support/recording_messages.h"
#include "support/typing.h"
#include "support/recording_access_gate.h"
#include "support/shown_message.h"
#include "support/test_env.h"

#include <QComboBox>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The edit-product sheet as a shop owner drives it: what it opens with, what a save sends (and
// the values an emptied field falls back to), the refusals, the approval matched to its own
// product, the category look-up, and each tool it opens with what their results do to it.
namespace {

using testserver::HttpState;

// The store fixture must hold a store under this number, since initTestCase looks the store up by
// it and uses the result directly.
const QString kPhone = QStringLiteral("09120000001");

// Text that isn't a JSON object gives an empty map, so a message that was not sent shows up as
// missing values, not a crash.
QVariantMap messageOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// The product most tests start from. Its figures are chosen to be followed by hand: 15,000 less 10
// % is 13,500, and 2025-03-21 is 1404/01/01 in the Persian calendar.
StoreProducts espresso() {
    return ProductBuilder(101)
        .name(QStringLiteral("قهوه اسپرسو"))
        .price(15000)
        .off(10)
        .cost(9000)
        .count(12.0)
        .expired(QStringLiteral("2025-03-21"))
        .category(QStringLiteral("نوشیدنی"))
        .items(QStringLiteral(R"({"رنگ":"قهوه‌ای","وزن":"250"})"));
}

// Holds one window, one sheet and the answers of everything the sheet asks for. The callbacks
// capture this object's address, so it has to stay where it was built while the sheet is in use.
struct Harness {
    QWidget window;
    SafeBackgroundService bus;
    // Refusals from the access gate and ordinary messages land in this one list in the order they
    // appear, so last() is the newest of either kind.
    QList<ShownMessage> shown;
    // The raw text of each message handed to the bus for sending, kept as text so that tests can
    // check key order and number format.
    QStringList sent;
    bool online = true;
    FlagAnswer decreaseRight = FlagAnswer::Granted;
    std::optional<StoreProducts> stored;  // what a re-read of the product gives
    // Used up from the front, one for each time the picker opens; once it is empty, the picker
    // counts as cancelled.
    QStringList pictures;
    // Empty stands for a dismissed picker; the same holds for propertiesAnswer and produced below.
    std::optional<QDate> chosenDate;
    std::optional<FormEntries> propertiesAnswer;
    // The rows the sheet handed to the properties editor, kept apart from the answer so each
    // direction can be checked.
    FormEntries propertiesGiven;
    std::optional<double> produced;
    QList<qint64> chartsOpened;
    bool closed = false;
    QVariant result;
    EditeStoreProduct* sheet = nullptr;
    RecordingAccessGate gate;
    RecordingMessages messages;

    Harness() {
        window.resize(1200, 900);
        // Only the right to decrease stock varies. It is read when the sheet asks, so a test may
        // change it after opening.
        gate.answer = [this](AccessFlag flag) {
            return flag == AccessFlag::DecreaseCount ? decreaseRight : FlagAnswer::Granted;
        };
        gate.onRefusal = [this](const QString& text, int seconds) {
            shown.append({QStringLiteral("error"), text, seconds});
        };
        messages.onShown = [this](const ShownMessage& message) { shown.append(message); };
        // Other events the sheet puts on the bus are passed over, so sent counts outgoing messages
        // alone.
        bus.setHandler([this](const QString& name, const QVariantMap& data) {
            if (name == busevent::sendMessage) {
                sent << data.value(QStringLiteral("message")).toString();
            }
        });
    }

    // The ports look at the fields at the moment of each call, not when they are built. A test can
    // therefore open the sheet first and then cut the link or replace the stored product.
    ProductSheetPorts ports() {
        ProductSheetPorts p;
        p.bus = &bus;
        p.isOnline = [this](QWidget*) { return online; };
        // The id is ignored: whichever product is asked for, the test's stored one is given.
        p.readProduct = [this](qint64) { return stored; };
        // A fixed day keeps the generated serial the same on every run.
        p.today = [] { return QDate(2025, 12, 13); };
        p.pickImage = [this](QWidget*) {
            return pictures.isEmpty() ? QString() : pictures.takeFirst();
        };
        // done runs before the port returns, so the sheet has its answer by the time
        // openExpiryPicker() comes back. The properties and production ports work the same way,
        // and their answers must be set beforehand.
        p.pickDate = [this](QWidget*, const QDate&, const QDate&, const QDate&,
                            std::function<void(std::optional<QDate>)> done) { done(chosenDate); };
        p.editProperties = [this](QWidget*, const FormEntries& rows,
                                  std::function<void(std::optional<FormEntries>)> done) {
            propertiesGiven = rows;
            done(propertiesAnswer);
        };
        p.produce = [this](QWidget*, qint64, std::function<void(std::optional<double>)> done) {
            done(produced);
        };
        p.openChart = [this](QWidget*, qint64 id) { chartsOpened << id; };
        return p;
    }

    // The stored copy starts equal to the opened product, so a re-read changes nothing until a
    // test replaces stored.
    EditeStoreProduct* open(const StoreProducts& product = espresso()) {
        stored = product;
        sheet = new EditeStoreProduct(DB::instance(), product, ports());
        customModalBottomSheet(&window, sheet, [this](const QVariant& value) {
            closed = true;
            result = value;
        });
        window.show();
        return sheet;
    }

    // The view of the newest sheet in the window.
    template <typename View>
    View* top() {
        // Null means either that no sheet is open or that the newest one shows another kind of
        // view. Tests use it both to find a view and to show that none opened.
        const auto sheets = CustomModalBottomSheet::openSheets(&window);
        return sheets.isEmpty() ? nullptr : qobject_cast<View*>(sheets.last()->view());
    }

    // Delivers an event as if it had come from the server, then runs the event loop so that queued
    // work is done before the test looks at the sheet.
    void raise(const QString& event, const QVariantMap& payload) {
        bus.invoke(event, payload);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

}  // namespace

class EditeStoreProductTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // The double stops while the application still runs, before the HTTP client ends.
    void cleanupTestCase() { _server.reset(); }
    void opensWithTheProductsValues();
    void categoryLookupEndsWithTheProductsCategory();
    void saveSendsTheOpeningValuesForEmptiedFields();
    void saveClosesOnlyOnItsOwnProductsUpdate();
    void saveRefusals_data();
    void saveRefusals();
    void pickedExpiryIsSentInGregorian();
    void discountedPriceFollowsTyping();
    void pictureAndNonPicture();
    void propertiesAndChart();
    void serialGeneratorResultClosesTheSheet();
    void decreaseNeedsItsRightAndHandsBackTheStock();
    void productionAddsToTheStock();
    void increaseReReadsTheProductSoASaveSendsTheNewPrices();
    void productionThenSaveSendsTheProducedPrices();
    void changesFromElsewhereKeepWhatTheUserTyped_data();
    void changesFromElsewhereKeepWhatTheUserTyped();
    void deletionClosesTheSheet();

private:
    // Shared by all tests, so recorded requests pile up across them unless a test clears them.
    std::unique_ptr<TestServer> _server;
};

// The order matters: the server must be running before its address is published, and the store
// must be added before its user code can be read back.
void EditeStoreProductTest::initTestCase() {
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->start());
    HttpState::of(*_server).addStore(StoreFixture::small(QDate::currentDate()));
    qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
    userModel user;
    user.id = 7;
    user.userName = kPhone;
    user.userCode = HttpState::of(*_server).storeByPhone(kPhone)->userCode;
    constants::setUser(user);
}

void EditeStoreProductTest::opensWithTheProductsValues() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    // The opening date sits in the placeholder, not in the text, while expired() still reports it.
    QCOMPARE(sheet->expiryField()->placeholderText(), QStringLiteral("1404/01/01"));
    QCOMPARE(sheet->expired(), QStringLiteral("1404/01/01"));
    // 15,000 - 1,500 = 13,500.
    QCOMPARE(sheet->finalPriceLabel()->text(), QStringLiteral("13,500 تومان"));
    QCOMPARE(sheet->countField()->text(), QStringLiteral("12"));
    QVERIFY(sheet->countField()->isReadOnly());
    // The opening price is shown without grouping. The comma appears once the field is typed in or
    // refreshed from the store.
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("15000"));
    QCOMPARE(sheet->serialField()->text(), QString());
    QCOMPARE(sheet->serialField()->placeholderText(), QStringLiteral("فاقد سریال"));
    QCOMPARE(sheet->unitBox()->currentText(), QStringLiteral("عدد"));
    QCOMPARE(sheet->properties().size(), 2);
    QCOMPARE(sheet->pictureSubtitle()->text(), QStringLiteral("برای تغییر تصویر ضربه بزنید"));

    // The same product with its optional values taken away, to show what stands in for each one.
    StoreProducts bare = espresso();
    bare.expired.clear();
    bare.off = 0;
    bare.unit.clear();
    bare.kID = QStringLiteral("6260001");
    Harness other;
    EditeStoreProduct* plain = other.open(bare);
    QCOMPARE(plain->expiryField()->placeholderText(), QStringLiteral("تاریخ انقضا وارد نشده است"));
    QCOMPARE(plain->finalPriceLabel()->text(), QStringLiteral("15,000 تومان"));
    // An existing serial is shown as the placeholder too, and the field's own text is left for a
    // new one.
    QCOMPARE(plain->serialField()->placeholderText(), QStringLiteral("6260001"));
    // No unit leaves the box with nothing selected; it does not fall back to the first entry.
    QCOMPARE(plain->unitBox()->currentIndex(), -1);
}

void EditeStoreProductTest::categoryLookupEndsWithTheProductsCategory() {
    // Earlier tests opened sheets as well, and their look-ups would otherwise be among the
    // requests checked below.
    HttpState::of(*_server).clearRequests();
    Harness h;
    EditeStoreProduct* sheet = h.open();
    // True right after opening, which shows that the look-up starts by itself.
    QVERIFY(sheet->categoriesLoading());
    QTRY_VERIFY(!sheet->categoriesLoading());
    // The look-up replaces the category the product was opened with, نوشیدنی.
    QCOMPARE(sheet->categoryField()->text(), QStringLiteral("نوشیدنی گرم"));
    QVERIFY(!sheet->categories().isEmpty());
    const auto requests =
        HttpState::of(*_server).requestsTo(QStringLiteral("apis/store-categories-d"));
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().field(QStringLiteral("productId")), QStringLiteral("101"));
    QCOMPARE(requests.last().field(QStringLiteral("phone")), kPhone);
    QCOMPARE(requests.last().contentType, QByteArray("application/x-www-form-urlencoded"));

    // A refused answer: the 4-second message, and loading still ends.
    HttpState::of(*_server).answerNext(QStringLiteral("apis/store-categories-d"),
                                       R"({"check":false})");
    // The refusal is queued before this sheet opens, because the look-up goes out on opening and
    // would otherwise get the normal answer.
    Harness refused;
    EditeStoreProduct* second = refused.open();
    QTRY_VERIFY(!second->categoriesLoading());
    // value(0) gives an empty message when nothing was shown, so the check fails instead of
    // reading past the list.
    QCOMPARE(refused.shown.value(0).seconds, 4);
    // Without a usable answer the field keeps the category the product came with.
    QCOMPARE(second->categoryField()->text(), QStringLiteral("نوشیدنی"));
}

void EditeStoreProductTest::saveSendsTheOpeningValuesForEmptiedFields() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    QTRY_VERIFY(!sheet->categoriesLoading());
    sheet->nameField()->clear();
    sheet->priceField()->clear();
    sheet->productionPriceField()->clear();
    sheet->discountField()->clear();
    // Set by hand because the look-up has just put another category here, and the message below
    // expects this one.
    sheet->categoryField()->setText(QStringLiteral("نوشیدنی"));
    sheet->saveButton()->click();
    QVERIFY(sheet->isSaving());
    QCOMPARE(h.sent.size(), 1);
    // Compared as text, so key order and the form 12.0 count too. The emptied name and prices go
    // back to their opening values, but an emptied discount is sent as 0, not the opening 10. The
    // untouched expiry goes out as the Persian date with an empty changeDate.
    QCOMPARE(
        h.sent.first(),
        QStringLiteral(R"({"id":101,"name":"قهوه اسپرسو","salePrice":15000,"productionPrice":9000,)"
                       R"("count":12.0,"serial":"","unit":"عدد","expired":"1404/01/01",)"
                       R"("changeDate":"","category":"نوشیدنی","off":0,"image_base64":null,)"
                       R"("image_filename":"","type":"updateStoreProduct",)"
                       R"("items":{"رنگ":"قهوه‌ای","وزن":"250"}})"));
    // A second tap while waiting sends nothing more.
    sheet->save();
    // Still one message, because the first save is waiting for its approval.
    QCOMPARE(h.sent.size(), 1);
}

void EditeStoreProductTest::saveClosesOnlyOnItsOwnProductsUpdate() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    // An update of this product before this sheet saved (another device's) does not close it.
    h.raise(busevent::approvedUpdateStoreProduct, {{"productId", 101}});
    QVERIFY(!h.closed);
    sheet->save();
    // Another product's approval, and then one naming no product at all, must both leave the sheet
    // open and still waiting.
    h.raise(busevent::approvedUpdateStoreProduct, {{"productId", 102}});
    h.raise(busevent::approvedUpdateStoreProduct, {});
    QVERIFY(!h.closed);
    QVERIFY(sheet->isSaving());
    h.raise(busevent::approvedUpdateStoreProduct, {{"productId", 101}});
    // The same event that was ignored before the save now closes the sheet, since a save of this
    // product is pending.
    QTRY_VERIFY(h.closed);
    QCOMPARE(h.result.toMap(), (QVariantMap{{"editProduct", true}}));
    QCOMPARE(h.shown.last(),
             (ShownMessage{QStringLiteral("success"), QStringLiteral("ویرایش محصول انجام شد"), 3}));
}

void EditeStoreProductTest::saveRefusals_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("seconds");
    // The discount here is valid, so the link alone causes the refusal.
    QTest::newRow("link down") << false << "10"
                               << "ارتباط با سرور برقرار نیست. لطفا اینترنت خود را متصل کنید." << 4;
    // A discount has to be a whole number no higher than 100. The three rows break that in
    // different ways and share one message.
    QTest::newRow("fraction") << true << "12.5" << productedit::kDiscountRefusal << 4;
    QTest::newRow("minus") << true << "-" << productedit::kDiscountRefusal << 4;
    QTest::newRow("above 100") << true << "150" << productedit::kDiscountRefusal << 4;
}

void EditeStoreProductTest::saveRefusals() {
    QFETCH(bool, online);
    QFETCH(QString, discount);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    Harness h;
    EditeStoreProduct* sheet = h.open();
    // Cut after opening, which shows that the link is checked when saving.
    h.online = online;
    sheet->discountField()->setText(discount);
    sheet->save();
    QVERIFY(h.sent.isEmpty());
    // A refused save must not leave the sheet waiting, or the second-tap guard would block the
    // next try.
    QVERIFY(!sheet->isSaving());
    QCOMPARE(h.shown.last(), (ShownMessage{QStringLiteral("error"), message, seconds}));
}

void EditeStoreProductTest::pickedExpiryIsSentInGregorian() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    h.chosenDate = QDate(2025, 3, 21);
    sheet->openExpiryPicker();
    // The field shows the picked day in the Persian calendar, while the message below carries it
    // as 2025/03/21.
    QCOMPARE(sheet->expiryField()->text(), QStringLiteral("1404/01/01"));
    sheet->save();
    const QVariantMap sent = messageOf(h.sent.value(0));
    QCOMPARE(sent.value("expired").toString(), QStringLiteral("2025/03/21"));
    // Marks the date as newly picked. Without a pick this is empty and expired holds the Persian
    // text instead.
    QCOMPARE(sent.value("changeDate").toString(), QStringLiteral("1"));

    // Dismissing the picker changes nothing.
    Harness dismissed;
    EditeStoreProduct* kept = dismissed.open();
    // chosenDate was left empty in this harness, which is the dismissed case.
    kept->openExpiryPicker();
    QCOMPARE(kept->changeDate(), QString());
    QCOMPARE(kept->expired(), QStringLiteral("1404/01/01"));
}

void EditeStoreProductTest::discountedPriceFollowsTyping() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    sheet->priceField()->selectAll();
    typeText(sheet->priceField(), QStringLiteral("12000"));
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("12,000"));
    // 12,000 less 10 % is 10,800.
    QCOMPARE(sheet->finalPrice(), 10800);
    sheet->discountField()->selectAll();
    QTest::keyClick(sheet->discountField(), Qt::Key_Backspace);
    // An empty discount counts as 0, so the full price is shown.
    QCOMPARE(sheet->finalPrice(), 12000);
    // A Persian digit is taken as its ASCII digit; a letter is dropped from the money field.
    typeText(sheet->priceField(), QStringLiteral("۵a"));
    // The digit joins the end of 12,000, giving 120005, and the grouping is then redone.
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("120,005"));
    QCOMPARE(sheet->finalPrice(), 120005);
    // The discount takes a Persian digit too; as the store keeps it, 10 % of 120,005 is
    // 12,000.5 with its fraction dropped: 108,005.
    typeText(sheet->discountField(), QStringLiteral("1۰"));
    QCOMPARE(sheet->discountField()->text(), QStringLiteral("10"));
    QCOMPARE(sheet->finalPrice(), 108005);
}

void EditeStoreProductTest::pictureAndNonPicture() {
    const QString folder = testenv::freshDir(QStringLiteral("edit-product-pictures"));
    const QString photo = folder + QStringLiteral("/tea.png");
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(photo));
    // Named like a picture but holding plain text, so the extension alone can't make it pass as
    // one.
    const QString text = folder + QStringLiteral("/notes.png");
    {
        // The inner scope closes the file, so its text is on disk before the sheet reads it.
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    Harness h;
    EditeStoreProduct* sheet = h.open();
    h.pictures = {photo};
    sheet->pickImage();
    QCOMPARE(sheet->pictureSubtitle()->text(), QStringLiteral("یک تصویر جدید انتخاب شده است"));
    sheet->save();
    // Awaited, because with a picture the message need not be out when save() returns.
    QTRY_COMPARE(h.sent.size(), 1);
    QVariantMap sent = messageOf(h.sent.first());
    QCOMPARE(sent.value("image_filename").toString(), QStringLiteral("tea.png"));
    // The 400-pixel picture is sent scaled down to a width of 100.
    QVERIFY(QImage::fromData(QByteArray::fromBase64(sent.value("image_base64").toByteArray()))
                .width() == 100);

    Harness other;
    EditeStoreProduct* second = other.open();
    other.pictures = {text};
    second->pickImage();
    second->pickImage();  // cancelled: the earlier choice stays
    QCOMPARE(second->pickedFile(), text);
    second->save();
    QTRY_COMPARE(other.sent.size(), 1);
    // A missing key would also read as null, so the test checks that the key is there before
    // checking its value. The file name is sent even though no picture could be.
    sent = messageOf(other.sent.first());
    QVERIFY(sent.contains("image_base64"));
    QVERIFY(sent.value("image_base64").isNull());
    QCOMPARE(sent.value("image_filename").toString(), QStringLiteral("notes.png"));
}

void EditeStoreProductTest::propertiesAndChart() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    sheet->openChart();
    QCOMPARE(h.chartsOpened, (QList<qint64>{101}));
    h.propertiesAnswer = FormEntries{{QStringLiteral("برند"), QStringLiteral("لاوازا")}};
    sheet->openProperties();
    // The editor is given the two rows the product opened with.
    QCOMPARE(h.propertiesGiven.size(), 2);
    QCOMPARE(sheet->properties(), *h.propertiesAnswer);
    h.propertiesAnswer.reset();
    sheet->openProperties();  // dismissed: the rows stay
    QCOMPARE(sheet->properties().size(), 1);
    sheet->save();
    // items comes last in the message, so checking the end of the text shows that the new row is
    // the only one left.
    QVERIFY(h.sent.value(0).endsWith(QStringLiteral(R"("items":{"برند":"لاوازا"}})")));
}

void EditeStoreProductTest::serialGeneratorResultClosesTheSheet() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    // An unsaved edit, left in place to show that the serial's approval closes the sheet even so,
    // with a result that speaks only of the serial.
    sheet->nameField()->setText(QStringLiteral("اسپرسو ویژه"));
    sheet->openSerialGenerator();
    auto* generator = h.top<SerialGenerator>();
    QVERIFY(generator);
    // The fixed day 2025-12-13 gives 251213, and product 101 padded to five digits gives 00101.
    QCOMPARE(generator->serial(), QStringLiteral("25121300101"));
    generator->saveSerial();
    QCOMPARE(
        h.sent.last(),
        QStringLiteral(R"({"productId":101,"serial":"25121300101","type":"updateProductSerial"})"));
    // Another product's serial is not this one's.
    h.raise(busevent::approvedUpdateProductSerial, {{"productId", 7}, {"serial", "25121300007"}});
    // The generator is still on top, so the other product's approval closed nothing.
    QVERIFY(h.top<SerialGenerator>());
    h.raise(busevent::approvedUpdateProductSerial, {{"productId", 101}, {"serial", "25121300101"}});
    QTRY_VERIFY(h.closed);
    // The result carries the new serial, so the caller can tell this close from an ordinary edit.
    QCOMPARE(h.result.toMap(),
             (QVariantMap{{"editSerial", true}, {"productId", 101}, {"serial", "25121300101"}}));
    QVERIFY(h.shown.contains(
        ShownMessage{QStringLiteral("success"), QStringLiteral("سریال با موفقیت ویرایش شد"), 2}));
}

void EditeStoreProductTest::decreaseNeedsItsRightAndHandsBackTheStock() {
    // A missing permission row is refused just like an outright denial.
    for (const FlagAnswer refused : {FlagAnswer::Denied, FlagAnswer::NoRow}) {
        Harness h;
        EditeStoreProduct* sheet = h.open();
        h.decreaseRight = refused;
        sheet->decrease();
        QVERIFY(!h.top<MinusProductCount>());
        QCOMPARE(h.shown.last(),
                 (ShownMessage{QStringLiteral("error"),
                               accessflag::refusalMessage(AccessFlag::DecreaseCount), 5}));
    }
    QVERIFY(accessflag::refusalMessage(AccessFlag::DecreaseCount)
                .startsWith(QStringLiteral("دسترسی شما به بخش کاهش موجودی محدود شده است.")));

    Harness h;
    EditeStoreProduct* sheet = h.open();
    sheet->decrease();
    auto* minus = h.top<MinusProductCount>();
    QVERIFY(minus);
    // Closes the decrease sheet with a result by hand, so only the way the edit sheet takes that
    // result is tested.
    CustomModalBottomSheet::closeEnclosing(minus, QVariantMap{{"count", 4.0}});
    QCOMPARE(sheet->countField()->text(), QStringLiteral("4"));
    // Not a real count: ignored.
    sheet->decrease();
    CustomModalBottomSheet::closeEnclosing(h.top<MinusProductCount>(),
                                           QVariantMap{{"count", QStringLiteral("9")}});
    // The text 9 could be converted to a number, but only a real one is taken, so the 4 stays.
    QCOMPARE(sheet->count(), 4.0);
}

void EditeStoreProductTest::productionAddsToTheStock() {
    Harness h;
    StoreProducts product = espresso();
    product.count = 4;
    EditeStoreProduct* sheet = h.open(product);
    // The production's broadcast stores 7 and reaches the sheet before the production sheet
    // closes with the 3 it made: the stock shown is the stored 7, not 7 + 3.
    StoreProducts made = product;
    made.count = 7;
    h.stored = made;
    // The event makes the sheet read the product again, which brings in the 7.
    h.raise(busevent::approvedEditInitProductCount, {{"storeProductId", product.id}});
    QCOMPARE(sheet->countField()->text(), QStringLiteral("7"));
    h.produced = 3.0;
    sheet->produce();
    QCOMPARE(sheet->countField()->text(), QStringLiteral("7"));
    // A production that reaches the sheet only through its own close counts once too.
    made.count = 10;
    h.stored = made;
    // This time no event came first. The close alone makes the sheet read the stored 10, where
    // adding 3 to the re-read figure would show 13.
    sheet->produce();
    QCOMPARE(sheet->countField()->text(), QStringLiteral("10"));
    // An empty answer is a production that was cancelled, and the stock stays as it is.
    h.produced.reset();
    sheet->produce();
    QCOMPARE(sheet->count(), 10.0);
    sheet->save();
    QCOMPARE(messageOf(h.sent.value(0)).value("count").toDouble(), 10.0);
}

void EditeStoreProductTest::increaseReReadsTheProductSoASaveSendsTheNewPrices() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    sheet->increase();
    auto* increase = h.top<AddProductCount>();
    QVERIFY(increase);
    // The increase was applied: the stored product now has the new prices and stock.
    StoreProducts after = espresso();
    after.count = 15.0;
    after.price = 18000;
    after.productionPrice = 11000;
    after.pastPrice = 15000;
    h.stored = after;
    // The increase sheet hands back no figures, so the new stock and prices can only come from
    // reading the product again.
    increase->closeWithoutValue();
    QCOMPARE(sheet->countField()->text(), QStringLiteral("15"));
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("18,000"));
    // 18,000 less 10 % is 16,200, so the final price follows the refreshed price too.
    QCOMPARE(sheet->finalPrice(), 16200);
    sheet->priceField()->clear();  // an emptied field falls back to the new price too
    sheet->save();
    const QVariantMap sent = messageOf(h.sent.value(0));
    QCOMPARE(sent.value("salePrice").toLongLong(), 18000);
    QCOMPARE(sent.value("productionPrice").toLongLong(), 11000);
    QCOMPARE(sent.value("count").toDouble(), 15.0);
}

// Production sets the product's price and cost; a save right after must not write the prices
// the sheet opened with back over them.
void EditeStoreProductTest::productionThenSaveSendsTheProducedPrices() {
    Harness h;
    StoreProducts product = espresso();
    product.price = 45000;
    product.productionPrice = 30000;
    product.count = 4;
    EditeStoreProduct* sheet = h.open(product);
    h.produced = 3.0;
    StoreProducts produced = product;
    produced.price = 60000;
    produced.productionPrice = 34000;
    produced.count = 7;
    // Must be set before produce(), because the production port answers at once and the sheet
    // re-reads the product during that call.
    h.stored = produced;
    sheet->produce();
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("60,000"));
    QCOMPARE(sheet->productionPriceField()->text(), QStringLiteral("34,000"));
    QCOMPARE(sheet->countField()->text(), QStringLiteral("7"));
    // 60,000 less 10 % is 54,000.
    QCOMPARE(sheet->finalPrice(), 54000);
    sheet->save();
    const QVariantMap sent = messageOf(h.sent.value(0));
    QCOMPARE(sent.value("salePrice").toLongLong(), 60000);
    QCOMPARE(sent.value("productionPrice").toLongLong(), 34000);
    QCOMPARE(sent.value("count").toDouble(), 7.0);
}

// Another device changes the product while the sheet is open: what the user typed stays, every
// other field shows and sends the newer stored value, with or without an event telling so.
void EditeStoreProductTest::changesFromElsewhereKeepWhatTheUserTyped_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("eventProduct");
    // Whether the newer values should be visible before the save; the values sent must be the same
    // either way.
    QTest::addColumn<bool>("shownAtOnce");
    QTest::newRow("production elsewhere")
        << busevent::approvedEditInitProductCount << "storeProductId" << qint64(101) << true;
    QTest::newRow("stock increase elsewhere")
        << busevent::approvedEditProductCount << "storeProductId" << qint64(101) << true;
    QTest::newRow("product edited elsewhere")
        << busevent::approvedUpdateStoreProduct << "productId" << qint64(101) << true;
    // The stored product has changed here too, but an event for product 55 gives this sheet no
    // reason to refresh.
    QTest::newRow("another product's production")
        << busevent::approvedEditInitProductCount << "storeProductId" << qint64(55) << false;
    // An empty name means that no event is raised, so the save itself has to pick up the newer
    // values.
    QTest::newRow("no event at all") << QString() << QString() << qint64(0) << false;
}

void EditeStoreProductTest::changesFromElsewhereKeepWhatTheUserTyped() {
    QFETCH(QString, event);
    QFETCH(QString, key);
    QFETCH(qint64, eventProduct);
    QFETCH(bool, shownAtOnce);
    Harness h;
    EditeStoreProduct* sheet = h.open();
    sheet->priceField()->selectAll();
    // Typing marks the price as the user's own, which protects it from the refresh.
    QTest::keyClicks(sheet->priceField(), QStringLiteral("20000"));
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("20,000"));
    StoreProducts newer = espresso();
    newer.price = 17000;
    newer.productionPrice = 9500;
    newer.count = 20;
    newer.name = QStringLiteral("اسپرسو دوبل");
    h.stored = newer;
    if (!event.isEmpty()) {
        h.raise(event, {{key, eventProduct}});
    }
    QVERIFY(!h.closed);
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("20,000"));
    // An untouched field either takes the grouped new cost or keeps the ungrouped text it opened
    // with.
    QCOMPARE(sheet->productionPriceField()->text(),
             shownAtOnce ? QStringLiteral("9,500") : QStringLiteral("9000"));
    QCOMPARE(sheet->countField()->text(),
             shownAtOnce ? QStringLiteral("20") : QStringLiteral("12"));
    sheet->save();
    const QVariantMap sent = messageOf(h.sent.value(0));
    // Only the price was typed, so it alone keeps the sheet's value. The cost, stock and name come
    // from the stored product, even in the rows where the sheet still showed the old ones.
    QCOMPARE(sent.value("salePrice").toLongLong(), 20000);
    QCOMPARE(sent.value("productionPrice").toLongLong(), 9500);
    QCOMPARE(sent.value("count").toDouble(), 20.0);
    QCOMPARE(sent.value("name").toString(), QStringLiteral("اسپرسو دوبل"));
}

void EditeStoreProductTest::deletionClosesTheSheet() {
    Harness h;
    EditeStoreProduct* sheet = h.open();
    sheet->deleteProduct();
    auto* alert = h.top<DeleteStoreProductAlert>();
    QVERIFY(alert);
    // Dismissing the question keeps the sheet open and lets the deletion be started again.
    alert->closeWithoutValue();
    QVERIFY(!h.closed);
    sheet->deleteProduct();
    h.top<DeleteStoreProductAlert>()->press();
    QCOMPARE(h.sent.last(), QStringLiteral(R"({"productId":101,"type":"deleteStoreProduct"})"));
    // Another product's deletion must not close this sheet while its own is awaited.
    h.raise(busevent::approvedDeleteStoreProduct, {{"productId", 55}});
    QVERIFY(!h.closed);
    h.raise(busevent::approvedDeleteStoreProduct, {{"productId", 101}});
    QTRY_VERIFY(h.closed);
    QCOMPARE(h.result.toMap(), (QVariantMap{{"editProduct", true}}));
}

QTEST_MAIN(EditeStoreProductTest)
#include "edite_store_product_test.moc"
