/*
 * Drives the add-product form through its fields and compares what comes out: the texts put on the
 * bus, the messages shown, the requests the server double logged and the value the sheet closed
 * with. A test builds a Harness, opens the form in a sheet, changes fields and submits; the
 * Harness stands in for the link check, the pickers and the sign-out, and records what reaches
 * them. The database singleton, the category list and user in constants, and the double's request
 * log are shared by the whole run. For that reason init() resets the database, the categories and
 * the log before a test, and a test that changes other global state puts it back itself.
 */
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/server_sign_out.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/store_products/add_new_store_product.h"
#include "server/http_routes.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "support/bus_event_count.h"
#include "platform/file_selector.h"
#include "platform/platform_services.h"
#include "support/recording_access_gate.h"
#include "support/recording_file_selector.h"
#include "support/recording_messages.h"
#include "support/shown_message.h"
#include "support/test_env.h"
#include "support/typing.h"
#include "db/account_store.h"
#include "db/product_store.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The add-product sheet as a shop owner drives it, against the server double: the checks before
// sending and the bytes sent, the input rules of its fields, the picture, the approval, the
// category and catalogue look-ups with every kind of answer, the properties it keeps, and the
// one opener with its access check.
namespace {

using testserver::HttpState;

// Has to be the phone of a store in the small fixture, because initTestCase() looks that store up
// by it and reads its code without checking for null.
const QString kPhone = QStringLiteral("09120000001");
// init() stores a product under this serial, so a form that submits it meets the duplicate check.
// Rows that need an unused serial take 6260001000029 instead.
const QString kTakenSerial = QStringLiteral("6260001000012");

QString pictureFile(const QString& name, const QImage& image, const char* format = "png") {
    const QString path = testenv::freshDir(QStringLiteral("add-product-pictures")) + u'/' + name;
    image.save(path, format);
    return path;
}

// The size is four to three on purpose: pictureInTheMessage() expects 100 by 75 in the message,
// which is 640 and 480 both divided by 6.4. Changing the proportions here changes that expected
// size.
QImage drawing() {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 70));
    QPainter painter(&image);
    painter.setBrush(QColor(250, 240, 200));
    painter.drawEllipse(QRect(200, 120, 240, 240));
    return image;
}

// Text that is not a JSON object gives an empty map, and an absent key then reads as an empty
// string. Checks against an empty value through this map therefore don't prove that the key was
// sent; messageBytes() proves that by comparing the whole text.
QVariantMap messageOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// The form in a sheet of a window, with every port recorded.
struct Harness {
    QWidget window;
    SafeBackgroundService bus;
    QList<ShownMessage> shown;
    // Texts of the sendMessage events, oldest first. An entry here and the entry of sentDeviceIds
    // at the same index come from one event.
    QStringList sent;
    QVariantList sentDeviceIds;
    // Read at the moment the form asks, not copied when the form is made, so a test can bring the
    // link back between two submits.
    bool online = true;
    // Counts the calls of the session-ended handler. It is the signal to wait for when an answer
    // says "logout", as the form itself gets nothing to react to.
    int signOuts = 0;
    QStringList pictures;  // answers of the gallery, first to last
    // What the date picker answers; no value means the picker was dismissed.
    std::optional<QDate> chosenDate;
    // Initial, first and last date of the latest picker call. A new call replaces the three, it
    // does not append to them.
    QList<QDate> datePickerArguments;
    // What the properties sheet answers when the recorded port is used; no value means it was
    // dismissed.
    std::optional<FormEntries> propertiesAnswer;
    FormEntries propertiesGiven;
    // Set by the sheet's close callback whether or not a value came with it. Closed with an
    // invalid result is how a test recognises a form that was left without saving.
    bool closed = false;
    QVariant result;
    // Null until open() runs, so fillValid() must come after it. A test that builds its form by
    // hand leaves this null and has to use its own pointer.
    AddStoreProduct* form = nullptr;
    RecordingMessages messages;

    // The handler that was in place before this Harness. Where one test has two of them, the
    // second saves the first one's handler, and destruction in reverse order puts both back
    // correctly.
    HttpClient::SessionEndedHandler previousSessionEnd;

    Harness() {
        // The HTTP client hands a "logout" answer to the sign-out, never to the form.
        previousSessionEnd =
            HttpClient::setSessionEndedHandler([this](QObject*) { return ++signOuts > 0; });
        // Other tests count on this size: 900 high gives a properties sheet of 855, and 1200 wide
        // makes the catalogue list reach beyond the sheet.
        window.resize(1200, 900);
        messages.onShown = [this](const ShownMessage& message) { shown.append(message); };
        // Only sendMessage events are recorded; events with other names are dropped here. Text and
        // device id are appended together, which keeps the two lists in step.
        bus.setHandler([this](const QString& name, const QVariantMap& data) {
            if (name == busevent::sendMessage) {
                sent << data.value(QStringLiteral("message")).toString();
                sentDeviceIds << data.value(QStringLiteral("deviceId"));
            }
        });
    }

    // The lambdas hold this Harness and read its members when called, so a test may set
    // chosenDate, online or the pictures after open(). A test that wants the program's own
    // behaviour takes these ports and sets one of them to null before making the form.
    AddStoreProductPorts ports() {
        AddStoreProductPorts p;
        p.bus = &bus;
        p.isOnline = [this](QWidget*) { return online; };
        // Takes the next queued path and removes it, so a second call gets the next one. An empty
        // string, given once the queue has run out, stands for a gallery closed without a choice.
        p.pickImage = [this](QWidget*) {
            return pictures.isEmpty() ? QString() : pictures.takeFirst();
        };
        // Calls done before it returns, so the form already has the date when openExpiryPicker()
        // comes back and the test can check it without waiting.
        p.pickDate = [this](QWidget*, const QDate& initial, const QDate& first, const QDate& last,
                            std::function<void(std::optional<QDate>)> done) {
            datePickerArguments = {initial, first, last};
            done(chosenDate);
        };
        // Answers within the call as well, like the date picker.
        p.editProperties = [this](QWidget*, const FormEntries& rows,
                                  std::function<void(std::optional<FormEntries>)> done) {
            propertiesGiven = rows;
            done(propertiesAnswer);
        };
        // A fixed day keeps the picker's initial date the same on whatever day the tests run;
        // expiryIsPickedInJalaliAndSentInGregorian() compares against it.
        p.today = [] { return QDate(2025, 3, 7); };
        return p;
    }

    // The handler installed by the constructor captures this object. Left in place, it would be
    // called on a destroyed Harness by the next "logout" answer.
    ~Harness() { HttpClient::setSessionEndedHandler(previousSessionEnd); }

    // The window is shown only after the sheet is in it, and showing it matters: isVisible() on
    // the preview label is true only when its ancestors are shown too. The form goes to the sheet,
    // and the destructor here does not delete it.
    AddStoreProduct* open() {
        form = new AddStoreProduct(DB::instance(), ports());
        customModalBottomSheet(&window, form, [this](const QVariant& value) {
            closed = true;
            result = value;
        });
        window.show();
        return form;
    }

    // Fills every required field with values that pass.
    void fillValid() {
        form->nameField()->setText(QStringLiteral("چای سبز"));
        form->priceField()->setText(QStringLiteral("45,000"));
        form->productionPriceField()->setText(QStringLiteral("38,000"));
        // A fraction passes because the unit set below is a weight. Changing just the unit to
        // pieces makes this same stock invalid, which is what the row "a fraction of pieces" does.
        form->countField()->setText(QStringLiteral("2.5"));
        form->setUnit(QStringLiteral("کیلو"));
    }

    // Keeps the order in which the messages were shown and leaves out other kinds, such as the
    // success message after an approval or a filled form.
    QList<ShownMessage> errors() const {
        QList<ShownMessage> list;
        for (const ShownMessage& m : shown) {
            if (m.kind == QLatin1String("error")) {
                list << m;
            }
        }
        return list;
    }
};

}  // namespace

// QtTest runs the private slots in the order they are declared and takes a test's rows from the
// slot of the same name with "_data" added. init() runs again before a further row, so rows of one
// test start from the same database, categories and empty request log.
class AddNewStoreProductTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // The double stops while the application still runs, before the HTTP client ends.
    void cleanupTestCase() { _server.reset(); }

    void checksRunInOrder_data();
    void checksRunInOrder();
    void messageBytes();
    void previewOfTheDiscountedPrice_data();
    void previewOfTheDiscountedPrice();
    void numberFieldsTakeOnlyWhatReads_data();
    void numberFieldsTakeOnlyWhatReads();
    void refusedKeyHoldsTheSubmit();
    void galleryOffersOnlyDecodablePictures();
    void pictureInTheMessage_data();
    void pictureInTheMessage();
    void approvalClosesOnlyTheWaitingForm();
    void expiryIsPickedInJalaliAndSentInGregorian();
    void propertiesFromTheSheet();

    void categoriesAreAskedOncePerRun();
    void categoryAnswers_data();
    void categoryAnswers();
    void categorySuggestions();
    void catalogueSearch_data();
    void catalogueSearch();
    void catalogueAnswers_data();
    void catalogueAnswers();
    void suggestionFillsWithTheTypedDiscount();
    void pressOnTheFloatingListKeepsTheSheet();

    void openerChecksTheRight_data();
    void openerChecksTheRight();
    void signOutClearsFirstAndKeepsUnsentSales();

private:
    // Filled in initTestCase() and emptied in cleanupTestCase(), both of which run while the
    // application object exists. The tests dereference it without a check, relying on the QVERIFY
    // after start().
    std::unique_ptr<TestServer> _server;
};

// Sets up what lasts for the whole run: the double with one store, the address under which the
// program finds it, and the signed-in user and device. init() does not repeat any of this, so a
// test that changes the user must restore it.
void AddNewStoreProductTest::initTestCase() {
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->start());
    HttpState::of(*_server).addStore(StoreFixture::small(QDate::currentDate()));
    // Has to be set before the first request, as the double's address is known only once it has
    // started.
    qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
    userModel user;
    user.id = 7;
    user.userName = kPhone;
    // Taken from the double's own store so that the code and phone posted with the category
    // request belong together; categoriesAreAskedOncePerRun() compares both.
    user.userCode = HttpState::of(*_server).storeByPhone(kPhone)->userCode;
    // The catalogue search sends this status as "storeType", and catalogueSearch() expects exactly
    // this word.
    user.status = QStringLiteral("کافه");
    constants::setUser(user);
    // Turns up in two places of a sent product: inside the message text and beside it in the bus
    // data. messageBytes() checks both.
    constants::setDeviceId(QStringLiteral("WIN_shop_owner"));
}

// Opens the database anew and puts one product in it, which serves the duplicate-serial row and
// also gives signOutClearsFirstAndKeepsUnsentSales() a product whose removal it can see.
void AddNewStoreProductTest::init() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("add_new_store_product"))));
    StoreProducts taken(1, QStringLiteral("قهوه"), 5, QString(), QString(), 1000, 0, 0, 0, 0, 0.0,
                        0.0, kTakenSerial, QString(), 0, QString());
    QVERIFY(ProductStore(DB::instance()).insertProduct(taken));
    // A filled list keeps the form from asking the server for categories when it opens. Tests of
    // that request clear the list before they call open().
    constants::allCategories() = {QStringLiteral("نوشیدنی"), QStringLiteral("نوشیدنی گرم"),
                                  QStringLiteral("لبنیات")};
    // The tests compare numbers of logged requests, so what an earlier test or row sent must not
    // be counted.
    HttpState::of(*_server).clearRequests();
}

// ---- Checks and the message ----

void AddNewStoreProductTest::checksRunInOrder_data() {
    QTest::addColumn<QString>("field");  // which field the row changes from a valid form
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("message");  // empty: the product is sent
    QTest::addColumn<int>("seconds");

    const QString name = QStringLiteral("نام محصول را وارد کنید");
    const QString stock = QStringLiteral("تعداد موجودی محصول را وارد کنید");
    // An empty field name changes nothing, so this row proves that fillValid() really passes all
    // checks; the failing rows would mean little without it.
    QTest::newRow("all valid") << ""
                               << "" << true << "" << 0;
    QTest::newRow("no name") << "name"
                             << "" << true << name << 3;
    // Blanks count as no name, in line with the trimming of the name that messageBytes() shows.
    QTest::newRow("name of blanks only") << "name"
                                         << "   " << true << name << 3;
    QTest::newRow("no price") << "price"
                              << "" << true << QStringLiteral("قیمت محصول را وارد کنید") << 3;
    QTest::newRow("no stock") << "count"
                              << "" << true << stock << 3;
    // A text with no digit in it counts as no stock at all and gets the same message as an empty
    // field.
    QTest::newRow("stock a lone minus") << "count"
                                        << "-" << true << stock << 3;
    QTest::newRow("stock a lone point") << "count"
                                        << "." << true << stock << 3;
    // The number entry complains about the sign, but the form's own check accepts a negative
    // stock, so the product is sent after one error message.
    QTest::newRow("stock -3 is fine") << "count"
                                      << "-3" << true << "" << 0;
    QTest::newRow("no unit") << "unit"
                             << "" << true << QStringLiteral("واحد فروش محصول را انتخاب کنید") << 3;
    // The valid form's stock is 2.5: no count of a product sold by the piece.
    QTest::newRow("a fraction of pieces")
        << "unit" << QStringLiteral("عدد") << true
        << QStringLiteral(
               "موجودی کالایی که به «عدد» فروخته می‌شود باید بدون اعشار باشد")
        << 3;
    QTest::newRow("no cost price")
        << "productionPrice"
        << "" << true << QStringLiteral("قیمت تمام شده را وارد کنید") << 3;
    // Two messages are expected here: the entry objects to the fraction as the text is set, then
    // the form's check objects to the value being above 100. The latter is the one in the row.
    QTest::newRow("discount over 100")
        << "off"
        << "100.5" << true
        << QStringLiteral("درصد تخفیف نمی‌تواند بیشتر از ۱۰۰ باشد")
        << 3;
    QTest::newRow("discount of 100 is fine") << "off"
                                             << "100" << true << "" << 0;
    QTest::newRow("serial already stored")
        << "serial" << kTakenSerial << true
        << QStringLiteral("محصولی با این شماره سریال قبلا ثبت شده است") << 2;
    QTest::newRow("new serial") << "serial"
                                << "6260001000029" << true << "" << 0;
    QTest::newRow("link down") << ""
                               << "" << false << QStringLiteral("ارتباط با سرور برقرار نیست.") << 4;
    // The name is checked first: a form that fails several checks shows only the first.
    QTest::newRow("first failure wins") << "name"
                                        << "" << false << name << 3;
}

// Rows with an empty message must end in one sent text and a form that waits; the others must send
// nothing, keep the typed text and leave the form ready for another submit.
void AddNewStoreProductTest::checksRunInOrder() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, online);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    Harness h;
    h.online = online;
    AddStoreProduct* form = h.open();
    h.fillValid();
    const QHash<QString, QLineEdit*> fields{
        {"name", form->nameField()},    {"price", form->priceField()},
        {"count", form->countField()},  {"productionPrice", form->productionPriceField()},
        {"off", form->discountField()}, {"serial", form->serialField()}};
    // The unit is not a line edit, so it is missing from the map and goes through its own setter.
    if (field == QLatin1String("unit")) {
        form->setUnit(value);
    } else if (!field.isEmpty()) {
        // setText() puts the whole text in at once, so "-" or "100.5" can reach the form's checks.
        // Typed key by key these would be refused, as numberFieldsTakeOnlyWhatReads() shows for
        // the sign and the point of a percent.
        fields.value(field)->setText(value);
    }
    // Taken after the row's change and before the submit, so the later comparison covers what the
    // form did to its fields, not what the row did.
    const QStringList before = {form->nameField()->text(), form->priceField()->text(),
                                form->countField()->text(), form->discountField()->text(),
                                form->serialField()->text()};
    form->submit();
    // A sign, or a percent with a fraction, is refused by the field's number entry with its own
    // message as soon as it reaches the field, before the form's check.
    QList<ShownMessage> expected;
    if (value == QLatin1String("-") || value == QLatin1String("-3")) {
        expected.append({QStringLiteral("error"), QStringLiteral("فقط رقم وارد کنید"), 3});
    } else if (value == QLatin1String("100.5")) {
        expected.append({QStringLiteral("error"), QStringLiteral("عدد باید بدون اعشار باشد"), 3});
    }
    // The form still counts as submitting after the send, because it waits for the approval event.
    // An expected list with one entry is possible here: "-3" is sent although its sign drew a
    // message.
    if (message.isEmpty()) {
        QTRY_COMPARE(h.sent.size(), 1);
        QCOMPARE(h.errors(), expected);
        QVERIFY(form->isSubmitting());
        return;
    }
    expected.append({QStringLiteral("error"), message, seconds});
    QCOMPARE(h.errors(), expected);
    QVERIFY(h.sent.isEmpty());
    QVERIFY(!form->isSubmitting());
    // Nothing the user typed is lost.
    QCOMPARE((QStringList{form->nameField()->text(), form->priceField()->text(),
                          form->countField()->text(), form->discountField()->text(),
                          form->serialField()->text()}),
             before);
    // Once the link is back the same press sends.
    if (!online && field.isEmpty()) {
        // The row "link down" comes through here, while "first failure wins" is also offline but
        // has a field name and stays out. The port reads this flag afresh, so the second submit
        // passes.
        h.online = true;
        form->submit();
        QTRY_COMPARE(h.sent.size(), 1);
    }
}

// Compares the text as a whole, so the order of the keys counts as well as their values. It covers
// the conversions on the way: outer blanks cut from name, stock and category, "1,250,000" sent as
// "1250000", numbers sent as strings, and the date with slashes.
void AddNewStoreProductTest::messageBytes() {
    Harness h;
    h.chosenDate = QDate(2026, 5, 1);
    // The order of these two rows matters. A QJsonObject sorts its keys and would put the second
    // one first, while the expected text has them in the order of the sheet, so "items" must be
    // written in row order.
    h.propertiesAnswer = FormEntries{{QStringLiteral("رنگ"), QStringLiteral("سبز")},
                                     {QStringLiteral("برند"), QStringLiteral("گلستان")}};
    AddStoreProduct* form = h.open();
    h.fillValid();
    form->nameField()->setText(QStringLiteral("  چای سبز "));
    form->priceField()->setText(QStringLiteral("1,250,000"));
    form->countField()->setText(QStringLiteral(" -3 "));
    // Set by program, the fraction stays in the field and is sent as it stands; a user typing the
    // same keys would end up with "12".
    form->discountField()->setText(QStringLiteral("12.5"));
    form->serialField()->setText(QStringLiteral("6260001000029"));
    form->categoryField()->setText(QStringLiteral(" نوشیدنی "));
    form->openExpiryPicker();
    form->openProperties();
    form->submit();
    QTRY_COMPARE(h.sent.size(), 1);
    QCOMPARE(h.sent.first(),
             QStringLiteral(
                 R"({"type":"addStoreProduct","name":"چای سبز","price":"1250000",)"
                 R"("productionPrice":"38000","count":"-3","unit":"کیلو","expired":"2026/05/01",)"
                 R"("serial":"6260001000029","category":"نوشیدنی","off":"12.5",)"
                 R"("hasMainImage":"false","mainImageUrl":"","image_base64":"",)"
                 R"("image_filename":"","items":{"رنگ":"سبز","برند":"گلستان"},)"
                 R"("deviceId":"WIN_shop_owner"})"));
    QCOMPARE(h.sentDeviceIds, QVariantList{QStringLiteral("WIN_shop_owner")});

    // An empty discount goes as "0", and no properties as an empty object.
    Harness second;
    // A second Harness has its own bus and its own list of sent texts, so the first form's message
    // cannot be mistaken for this one.
    AddStoreProduct* plain = second.open();
    second.fillValid();
    plain->submit();
    QTRY_COMPARE(second.sent.size(), 1);
    const QVariantMap sent = messageOf(second.sent.first());
    QCOMPARE(sent.value("off").toString(), QStringLiteral("0"));
    QCOMPARE(sent.value("items").toMap(), QVariantMap());
    QCOMPARE(sent.value("serial").toString(), QString());
    QCOMPARE(sent.value("expired").toString(), QString());
}

// The discount amount is cut to a whole number first and then subtracted, which is not the same as
// cutting the resulting price. At 999 and 10 % the discount is 99.9, cut to 99, which leaves 900;
// cutting the price of 899.1 would give 899.
void AddNewStoreProductTest::previewOfTheDiscountedPrice_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<qint64>("preview");
    // The store's rule: the price less its discount with the discount's fraction dropped, the
    // figure a product is stored with (999 at 10 % is 900, not 899).
    QTest::newRow("999 less 10% as stored") << "999"
                                            << "10" << qint64(900);
    // 15 % of 1999 is 299.85, cut to 299, which leaves 1700.
    QTest::newRow("1999 less 15%") << "1,999"
                                   << "15" << qint64(1700);
    QTest::newRow("no discount") << "45,000"
                                 << "" << qint64(45000);
    // A percent is whole: the point and its fraction are refused as typed, so what is shown is
    // what is previewed and stored.
    QTest::newRow("a fraction refused as typed") << "45,000"
                                                 << "12.5" << qint64(39600);
    // With the point refused the field holds "50", and half of 456 is 228. The row above works the
    // same way: 12 % of 45,000 is 5,400, which leaves 39,600.
    QTest::newRow("half a percent refused as typed") << "456"
                                                     << "50.5" << qint64(228);
    // A percent beyond 100 is refused as typed: "150" stays "15".
    QTest::newRow("over 100 refused as typed") << "1,000"
                                               << "150" << qint64(850);
    // 33 % of 999 is 329.67, cut to 329, which leaves 670.
    QTest::newRow("the discount's fraction dropped") << "999"
                                                     << "33" << qint64(670);
    // 50 % of 999 is 499.5. Cutting it to 499 leaves 500, where rounding the discount up would
    // leave 499.
    QTest::newRow("a half toman of discount dropped") << "999"
                                                      << "50" << qint64(500);
}

// Runs a row in both typing orders, since either field may change last and has to bring the
// preview up to date.
void AddNewStoreProductTest::previewOfTheDiscountedPrice() {
    QFETCH(QString, price);
    QFETCH(QString, discount);
    QFETCH(qint64, preview);
    Harness h;
    AddStoreProduct* form = h.open();
    // Typed as a user types: the discount first, then the price, and the other way round.
    QTest::keyClicks(form->discountField(), discount);
    // Typed without commas because the field sets them itself; the comparison with the grouped
    // price below checks that it does.
    QTest::keyClicks(form->priceField(), QString(price).remove(u','));
    QCOMPARE(form->priceField()->text(), price);
    QCOMPARE(form->finalPrice(), preview);
    QVERIFY(form->previewLabel()->isVisible());
    QVERIFY(form->previewLabel()->text().contains(QStringLiteral("قیمت نهایی با تخفیف:")));

    Harness other;
    AddStoreProduct* second = other.open();
    QTest::keyClicks(second->priceField(), QString(price).remove(u','));
    QTest::keyClicks(second->discountField(), discount);
    QCOMPARE(second->finalPrice(), preview);
    // Emptying the price hides the line.
    second->priceField()->selectAll();
    // One key on the selected text empties the field as a user would, so the form learns of it
    // through the same path as typing.
    QTest::keyClick(second->priceField(), Qt::Key_Backspace);
    QVERIFY(!second->previewLabel()->isVisible());
}

// A row types, pastes or does both, in that order. The two roads follow different rules: typing
// drops a refused key and keeps the rest, while a paste with one refused character is turned down
// as a whole and leaves the field as it was.
void AddNewStoreProductTest::numberFieldsTakeOnlyWhatReads_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");

    // The Persian three is stored as an ASCII digit and the letter is dropped, so 1, 2, 3 and 4
    // remain and are grouped as "1,234".
    QTest::newRow("price takes Persian digits as ASCII, drops letters")
        << "price" << QStringLiteral("12۳a4") << QString() << "1,234";
    QTest::newRow("price paste with letters refused whole")
        << "price" << QString() << QStringLiteral("۱۲abc34 5") << "";
    // Blanks inside a paste are removed and do not cause a refusal, unlike letters: the digits
    // join to 12345.
    QTest::newRow("price paste of Persian digits and blanks")
        << "price" << QString() << QStringLiteral("۱۲34 5") << "12,345";
    // Twenty nines do not fit in a 64-bit integer, whose largest signed value has 19 digits. The
    // paste is refused, not cut to what would fit.
    QTest::newRow("price paste of 20 nines refused")
        << "price" << QString() << QStringLiteral("99999999999999999999") << "";
    QTest::newRow("price grouped") << "price"
                                   << "1234567" << QString() << "1,234,567";
    // These are Arabic-Indic digits, which have other code points than the Persian ones in the
    // rows above; both kinds must read as ASCII.
    QTest::newRow("cost price paste")
        << "productionPrice" << QString() << QStringLiteral("٣٤ 12") << "3,412";
    // A serial takes the same digits as a price but is not grouped, so the result has no commas.
    QTest::newRow("serial digits only, Persian ones as ASCII")
        << "serial" << QStringLiteral("62۶0a1") << QString() << "62601";
    QTest::newRow("serial paste") << "serial" << QString() << QStringLiteral("6260 ۱۲") << "626012";
    QTest::newRow("serial paste with a sign refused")
        << "serial" << QString() << QStringLiteral("62-60") << "";
    // A discount is a whole percent: the point is refused, and the digits typed on after it.
    QTest::newRow("discount, the point and its fraction refused") << "off"
                                                                  << "12.34" << QString() << "12";
    // The 1 is typed first and has to survive: a refused paste must not clear or replace what the
    // field already holds.
    QTest::newRow("discount, a fraction pasted refused whole") << "off"
                                                               << "1"
                                                               << "2.5"
                                                               << "1";
    // "15" is still a valid percent and the following 0 would make it 150, so only the last key is
    // refused.
    QTest::newRow("discount above 100 refused") << "off"
                                                << "150" << QString() << "15";
    QTest::newRow("discount Persian digit taken as ASCII")
        << "off" << QStringLiteral("1۲") << QString() << "12";
    // The character between the digits is the Arabic decimal separator. It is refused like an
    // ASCII point, and so is the digit after it.
    QTest::newRow("discount Arabic-Indic digits taken as ASCII")
        << "off" << QStringLiteral("١٢٫٥") << QString() << "12";
    // Unlike the discount, stock accepts a point when typed, since goods sold by weight have
    // fractions. The sign and the letter are dropped around it.
    QTest::newRow("stock refuses a sign and letters") << "count"
                                                      << "-2.5x" << QString() << "2.5";
    QTest::newRow("stock paste of a Persian digit and letters refused")
        << "count" << QString() << QStringLiteral("۳kg") << "";
    QTest::newRow("stock paste of a Persian digit")
        << "count" << QString() << QStringLiteral("۳") << "3";
}

// Uses typeText() because rows contain Persian and Arabic digits; the QTest::keyClicks() calls in
// this program type ASCII only.
void AddNewStoreProductTest::numberFieldsTakeOnlyWhatReads() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    Harness h;
    AddStoreProduct* form = h.open();
    const QHash<QString, QLineEdit*> fields{{"price", form->priceField()},
                                            {"productionPrice", form->productionPriceField()},
                                            {"serial", form->serialField()},
                                            {"off", form->discountField()},
                                            {"count", form->countField()}};
    QLineEdit* edit = fields.value(field);
    edit->setFocus();
    if (!typed.isEmpty()) {
        typeText(edit, typed);
    }
    if (!pasted.isEmpty()) {
        // paste() reads the application's clipboard, so the row's text has to go there first. What
        // was on it before is replaced.
        QApplication::clipboard()->setText(pasted);
        edit->paste();
    }
    QCOMPARE(edit->text(), text);
}

// A key the price field refused leaves the figure before it, which is not what the person meant:
// the form sends nothing until the field is edited again, then sends what it shows.
void AddNewStoreProductTest::refusedKeyHoldsTheSubmit() {
    Harness h;
    AddStoreProduct* form = h.open();
    h.fillValid();
    QLineEdit* price = form->priceField();
    price->setFocus();
    price->selectAll();
    typeText(price, QStringLiteral("12a"));
    // The refused letter leaves "12" on display, a figure that would pass the form's check. The
    // hold on the submit must therefore come from the refused key and not from the value.
    QCOMPARE(price->text(), QStringLiteral("12"));
    form->submit();
    // Nothing signals that a message was not sent, so the test lets the event loop run for a
    // moment. A send that was merely queued would show up in the list by then.
    QTest::qWait(50);
    QVERIFY(h.sent.isEmpty());
    QVERIFY(!form->isSubmitting());
    // An accepted key counts as editing the field again and lifts the hold. It is added to what is
    // shown, which gives 125.
    typeText(price, QStringLiteral("5"));
    form->submit();
    QTRY_COMPARE(h.sent.size(), 1);
    QVERIFY2(h.sent.first().contains(QStringLiteral(R"("price":"125")")),
             qPrintable(h.sent.first()));
}

// ---- Picture ----

void AddNewStoreProductTest::galleryOffersOnlyDecodablePictures() {
    auto selector = std::make_unique<RecordingFileSelector>();
    // The pointer is taken before the selector is moved into the registry. It may be used only
    // until clear() at the end of the test.
    RecordingFileSelector* recorder = selector.get();
    const QString picture = pictureFile(QStringLiteral("tea.png"), drawing());
    recorder->answers.enqueue({picture});
    // Must be registered before pickFromGallery(), where the form, having no picker port, turns to
    // the registry.
    PlatformServices::instance().registerService<FileSelector>(
        QString::fromLatin1(platform_service_names::fileSelector), std::move(selector));
    Harness h;
    AddStoreProductPorts ports = h.ports();
    ports.pickImage = nullptr;  // the program's own: the registered file selector
    auto* form = new AddStoreProduct(DB::instance(), ports);
    customModalBottomSheet(&h.window, form);
    form->pickFromGallery();
    QCOMPARE(form->pickedFile(), picture);
    QCOMPARE(recorder->calls.size(), 1);
    QCOMPARE(recorder->calls.first().title, QStringLiteral("انتخاب تصویر محصول"));
    const QStringList offered = recorder->calls.first().groups.first().extensions;
    QVERIFY(offered.contains(QStringLiteral("jpg")) && offered.contains(QStringLiteral("png")) &&
            offered.contains(QStringLiteral("apng")));
    // Each offered kind decodes in this build; one that does not is never offered.
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    // An extension is not always the name under which Qt lists the decoder, so jpg, tif and apng
    // are looked up as jpeg, tiff and png. A new extension with a different decoder name needs an
    // entry here, or this check fails although the picture decodes.
    for (const QString& extension : offered) {
        const QString format = extension == QLatin1String("jpg")    ? QStringLiteral("jpeg")
                               : extension == QLatin1String("tif")  ? QStringLiteral("tiff")
                               : extension == QLatin1String("apng") ? QStringLiteral("png")
                                                                    : extension;
        QVERIFY2(readable.contains(format.toLatin1()), qPrintable(extension));
    }
    // Checks the filter on a fixed list: heic is dropped and the other two keep their order. It
    // expects a build without a heic decoder.
    QCOMPARE(decodablePictureExtensions(
                 {QStringLiteral("jpg"), QStringLiteral("heic"), QStringLiteral("apng")}),
             (QStringList{QStringLiteral("jpg"), QStringLiteral("apng")}));
    // Empties the registry so that later tests do not find this test's selector in it.
    PlatformServices::instance().clear();
}

// "road" tells the test which steps to take. The other columns are what the message must hold: at
// most one of the catalogue picture and the file's data, with the file name present exactly when
// the data is.
void AddNewStoreProductTest::pictureInTheMessage_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("mainImage");  // "hasMainImage"
    QTest::addColumn<bool>("pictureData");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("picked picture") << "picked" << false << true << "green-tea.png";
    // Picking such a file is accepted, and the subtitle even reports a loaded picture. That it
    // cannot be decoded shows only in the message, which then carries neither data nor name.
    QTest::newRow("file that is no picture") << "not a picture" << false << false << "";
    QTest::newRow("catalogue picture wins over the file") << "catalogue" << true << false << "";
    QTest::newRow("dropping the catalogue picture brings the file back")
        << "catalogue dropped" << false << true << "green-tea.png";
    // A catalogue product without a picture leaves the picked one in place.
    QTest::newRow("catalogue product without picture")
        << "catalogue without" << false << true << "green-tea.png";
}

// Picks a file first in all rows, then on the catalogue roads lets a search fill the form, so that
// a picked file and a catalogue picture compete. The message decides which one won.
void AddNewStoreProductTest::pictureInTheMessage() {
    QFETCH(QString, road);
    QFETCH(bool, mainImage);
    QFETCH(bool, pictureData);
    QFETCH(QString, fileName);
    Harness h;
    const QString picture = pictureFile(QStringLiteral("green-tea.png"), drawing());
    if (road == QLatin1String("not a picture")) {
        const QString path =
            testenv::freshDir(QStringLiteral("not-a-picture")) + QStringLiteral("/prices.jpg");
        // Plain text under a .jpg name, so the extension looks right and only reading the content
        // can tell that it is no picture.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,price\n");
        file.close();
        h.pictures << path;
    } else {
        h.pictures << picture;
    }
    AddStoreProduct* form = h.open();
    form->pickFromGallery();
    QCOMPARE(form->pictureSubtitle()->text(), QStringLiteral("یک تصویر بارگذاری شده است"));
    // Both search words match a single product, so the answer fills the form directly without a
    // list to pick from. One of the products has a picture and the other has none.
    if (road.startsWith(QLatin1String("catalogue"))) {
        form->searchField()->setText(road == QLatin1String("catalogue without")
                                         ? QStringLiteral("سیاه")
                                         : QStringLiteral("گلستان"));
        form->searchByButton();
        QTRY_VERIFY(!form->searching());
        // The catalogue picture does not throw the picked file away, which is why dropping it
        // later can bring the file back.
        QCOMPARE(form->pickedFile(), picture);
    }
    if (road == QLatin1String("catalogue dropped")) {
        QVERIFY(form->hasMainImage());
        form->dropMainPicture();
    }
    // Comes after the search on purpose: it replaces the name and prices the catalogue filled in,
    // while the picture, which is what the row is about, stays.
    h.fillValid();
    form->submit();
    QTRY_COMPARE(h.sent.size(), 1);
    const QVariantMap sent = messageOf(h.sent.first());
    QCOMPARE(sent.value("hasMainImage").toString(),
             mainImage ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(sent.value("image_filename").toString(), fileName);
    const QByteArray jpeg =
        QByteArray::fromBase64(sent.value("image_base64").toString().toLatin1());
    QCOMPARE(!jpeg.isEmpty(), pictureData);
    if (pictureData) {
        // Decoding with the format fixed to jpeg proves that the picture was converted, although
        // the file is a PNG and "image_filename" keeps its .png ending. The size proves that it
        // was scaled with its proportions kept.
        QCOMPARE(QImage::fromData(jpeg, "jpeg").size(), QSize(100, 75));
    }
    if (mainImage) {
        // The catalogue picture's address goes as its path below the server's media folder.
        QCOMPARE(sent.value("mainImageUrl").toString(), QStringLiteral("catalogue/green-tea.jpg"));
    } else {
        QCOMPARE(sent.value("mainImageUrl").toString(), QString());
    }
}

// ---- Approval, expiry, properties ----

void AddNewStoreProductTest::approvalClosesOnlyTheWaitingForm() {
    // A form that sent nothing ignores the approval (another form on this device sent it).
    Harness idle;
    idle.open();
    // Made after the form is open, so that its count rises once the form has already seen the
    // event. Waiting for the count makes the check below meaningful: the form had the approval and
    // still stayed open.
    const BusEventCount approvals(idle.bus, busevent::approvedAddStoreProduct);
    idle.bus.emitLocal(busevent::approvedAddStoreProduct);
    QTRY_COMPARE(approvals.count(), 1);  // the form had it first
    QVERIFY(!idle.closed);

    Harness h;
    AddStoreProduct* form = h.open();
    h.fillValid();
    form->submit();
    QTRY_COMPARE(h.sent.size(), 1);
    QVERIFY(form->isSubmitting());
    // Pressing again while it waits sends nothing more.
    form->submit();
    // The form is still waiting for its approval, so the second submit is ignored; otherwise the
    // same product would be sent twice.
    QCOMPARE(h.sent.size(), 1);
    h.bus.emitLocal(busevent::approvedAddStoreProduct);
    QTRY_VERIFY(h.closed);
    // The map is what the opener receives from the sheet, in contrast to the invalid value that
    // leaving the form gives further down.
    QCOMPARE(h.result.toMap(), (QVariantMap{{QStringLiteral("edited"), true}}));
    QCOMPARE(h.shown.last(), (ShownMessage{QStringLiteral("success"),
                                           QStringLiteral("محصول جدید با موفقیت اضافه شد"), 3}));

    // Leaving while it waits gives the opener nothing.
    Harness leaving;
    AddStoreProduct* waiting = leaving.open();
    leaving.fillValid();
    waiting->submit();
    QTRY_COMPARE(leaving.sent.size(), 1);
    // The close callback still runs, which sets closed, but no value comes with it. The opener can
    // thus tell leaving from a product that was added.
    waiting->closeWithoutValue();
    QVERIFY(leaving.closed);
    QVERIFY(!leaving.result.isValid());
}

void AddNewStoreProductTest::expiryIsPickedInJalaliAndSentInGregorian() {
    Harness h;
    AddStoreProduct* form = h.open();
    h.chosenDate = std::nullopt;  // dismissed: nothing changes
    form->openExpiryPicker();
    // The picker starts on the fixed today of the ports, as no expiry has been chosen yet; the two
    // other dates are the limits the form allows.
    QCOMPARE(h.datePickerArguments,
             (QList<QDate>{QDate(2025, 3, 7), QDate(2006, 10, 23), QDate(2071, 11, 22)}));
    QCOMPARE(form->expiryField()->text(), QString());
    // With typing ruled out, the picker is the user's only way to enter a date, so the Jalali text
    // and the Gregorian value cannot drift apart.
    QVERIFY(form->expiryField()->isReadOnly());
    h.chosenDate = QDate(2026, 5, 1);
    form->openExpiryPicker();
    // The year 1405 begins on 21 March 2026 and its first month has 31 days, so the second month
    // begins on 21 April and 1 May is its eleventh day.
    QCOMPARE(form->expiryField()->text(), QStringLiteral("1405/02/11"));
    QCOMPARE(form->expired(), QStringLiteral("2026/05/01"));
    // The new date must replace both forms of the old one. In Jalali this day still belongs to
    // 1403, and the Gregorian month and day need their leading zeros.
    h.chosenDate = QDate(2025, 1, 9);  // replaced, zero-padded
    form->openExpiryPicker();
    QCOMPARE(form->expiryField()->text(), QStringLiteral("1403/10/20"));
    QCOMPARE(form->expired(), QStringLiteral("2025/01/09"));
}

// Builds the form by hand, because open() would use the recorded properties port. The Harness form
// pointer stays null here, and fillValid() must not be called.
void AddNewStoreProductTest::propertiesFromTheSheet() {
    // The real properties sheet: at most 8 rows, 0.95 of the window high.
    Harness h;
    AddStoreProductPorts ports = h.ports();
    // Without this port the form opens the real properties sheet in the same window.
    ports.editProperties = nullptr;
    auto* form = new AddStoreProduct(DB::instance(), ports);
    customModalBottomSheet(&h.window, form, [&h](const QVariant& v) {
        h.closed = true;
        h.result = v;
    });
    h.window.show();
    form->openProperties();
    // The list has the form's sheet first and the one opened latest last, so last() is the
    // properties sheet.
    QList<CustomModalBottomSheet*> sheets = CustomModalBottomSheet::openSheets(&h.window);
    QCOMPARE(sheets.size(), 2);
    auto* page = qobject_cast<DynamicFormPage*>(sheets.last()->view());
    QVERIFY(page);
    // The window is 900 high, so the panel must measure 855.
    QCOMPARE(sheets.last()->panel()->height(), qRound(900 * 0.95));
    QCOMPARE(page->rowCount(), 2);  // no properties yet: two empty rows
    page->keyField(0)->setText(QStringLiteral("رنگ"));
    page->valueField(0)->setText(QStringLiteral("سبز"));
    page->keyField(1)->setText(QStringLiteral("وزن"));  // no value: dropped
    // Closes the sheet with the rows that are complete and hands them to the form, so the check
    // below needs no waiting.
    page->showData();
    QCOMPARE(form->properties(), (FormEntries{{QStringLiteral("رنگ"), QStringLiteral("سبز")}}));
    // The rows show under their heading, key and value.
    QStringList shownTexts;
    for (QLabel* label : form->findChildren<QLabel*>(QStringLiteral("propertyKey"))) {
        shownTexts << label->text();
    }
    QCOMPARE(shownTexts, QStringList{QStringLiteral("رنگ")});

    // Opened again, the sheet starts from the kept rows; dismissed, it changes nothing.
    form->openProperties();
    sheets = CustomModalBottomSheet::openSheets(&h.window);
    page = qobject_cast<DynamicFormPage*>(sheets.last()->view());
    QVERIFY(page);
    // One row and not two: the pair of empty rows appears only when there are no properties to
    // start from.
    QCOMPARE(page->rowCount(), 1);
    QCOMPARE(page->keyField(0)->text(), QStringLiteral("رنگ"));
    // Closes without a value, which the form must take as dismissed and not as an empty list of
    // properties.
    sheets.last()->closeWith();
    QCOMPARE(form->properties().size(), 1);
}

// ---- Categories ----

void AddNewStoreProductTest::categoriesAreAskedOncePerRun() {
    // An empty list is what makes the form ask; init() filled it to keep the other tests free of
    // this request.
    constants::allCategories().clear();
    Harness h;
    AddStoreProduct* form = h.open();
    QVERIFY(form->categoriesLoading());
    QTRY_VERIFY(!form->categoriesLoading());
    const QList<testserver::LoggedRequest> asked =
        HttpState::of(*_server).requestsTo(QStringLiteral("apis/store-categories"));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().multipart);
    // Compares the fields as an ordered list, so a missing, additional or reordered field fails
    // the test.
    QCOMPARE(asked.first().fields,
             (QList<QPair<QString, QString>>{
                 {QStringLiteral("code"), HttpState::of(*_server).storeByPhone(kPhone)->userCode},
                 {QStringLiteral("phone"), kPhone},
                 {QStringLiteral("all"), QStringLiteral("0")}}));
    // The answer is kept outside the form, in constants, where the next form finds it.
    QCOMPARE(constants::allCategories().size(), 6);
    QVERIFY(h.errors().isEmpty());

    // A second form in the same run asks nothing and has the list at once.
    Harness again;
    AddStoreProduct* second = again.open();
    QVERIFY(!second->categoriesLoading());
    second->categoryList()->open();
    QCOMPARE(second->categoryList()->rowCount(), 6);
    // The log has run since init(), so a count of one covers both forms.
    QCOMPARE(HttpState::of(*_server).requestsTo(QStringLiteral("apis/store-categories")).size(), 1);
}

// Rows with a message expect the form to stop loading and show it; the sign-out row expects
// silence. Bodies of the wrong shape share one general text for 3 seconds, while a refusal with a
// readable message appends that message to a fixed sentence for 5.
void AddNewStoreProductTest::categoryAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("signedOut");

    const QString broken = QStringLiteral("بارگذاری دسته بندی با خطا مواجه شد");
    QTest::newRow("signed out") << QByteArray(R"({"check":false,"logout":true})") << QString() << 0
                                << true;
    QTest::newRow("refused with a message")
        << QByteArray(R"({"check":false,"message":"فروشگاه غیرفعال است"})")
        << QStringLiteral(
               "خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید. فروشگاه غیرفعال است")
        << 5 << false;
    // The two flags contradict each other. The answer counts as a refusal with its message, not as
    // a list of categories and not as a silent sign-out.
    QTest::newRow("check and logout both true")
        << QByteArray(R"({"check":true,"logout":true,"message":"x"})")
        << QStringLiteral("خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید. x") << 5 << false;
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << broken << 3 << false;
    QTest::newRow("list of the wrong kind")
        << QByteArray(R"({"check":true,"allCategories":"a"})") << broken << 3 << false;
    // A message that is not a string is not converted to text; the whole answer counts as broken.
    QTest::newRow("message of the wrong kind")
        << QByteArray(R"({"check":false,"message":5})") << broken << 3 << false;
}

void AddNewStoreProductTest::categoryAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    QFETCH(bool, signedOut);
    constants::allCategories().clear();
    // Queued before the form opens, because opening is what sends the request.
    HttpState::of(*_server).answerNext(QStringLiteral("apis/store-categories"), body);
    Harness h;
    AddStoreProduct* form = h.open();
    if (signedOut) {
        // Waits for the sign-out and not for the form, since such an answer goes to the
        // session-ended handler and the form is not told.
        QTRY_COMPARE(h.signOuts, 1);
        QVERIFY(h.errors().isEmpty());
    } else {
        QTRY_VERIFY(!form->categoriesLoading());
        QCOMPARE(h.errors(), (QList<ShownMessage>{{QStringLiteral("error"), message, seconds}}));
    }
    // A failed answer must leave the list empty. An empty list makes the next form ask again,
    // while a partly filled one would be taken as complete for the rest of the run.
    QVERIFY(constants::allCategories().isEmpty());
}

// The filter is worked out when the list opens, so the test opens it again after changing the
// text.
void AddNewStoreProductTest::categorySuggestions() {
    constants::allCategories() = {QStringLiteral("نوشیدنی"), QStringLiteral("Dairy"),
                                  QStringLiteral("نوشیدنی گرم"), QStringLiteral("خشکبار")};
    Harness h;
    AddStoreProduct* form = h.open();
    SuggestionList* list = form->categoryList();
    list->open();  // nothing typed: every category
    QCOMPARE(list->rowCount(), 4);
    form->categoryField()->setText(QStringLiteral("نو"));
    list->open();
    QCOMPARE(form->filteredCategories(),
             (QStringList{QStringLiteral("نوشیدنی"), QStringLiteral("نوشیدنی گرم")}));
    // One character keeps the previous filtered list.
    form->categoryField()->setText(QStringLiteral("د"));
    list->open();
    // Two rows, though one letter is too short to filter by: they are left from the search before,
    // not the full list of four.
    QCOMPARE(list->rowCount(), 2);
    // Letter case is ignored.
    form->categoryField()->setText(QStringLiteral("dAI"));
    list->open();
    QCOMPARE(form->filteredCategories(), QStringList{QStringLiteral("Dairy")});
    // Two characters that match nothing give an empty box.
    form->categoryField()->setText(QStringLiteral("zz"));
    list->open();
    QCOMPARE(list->rowCount(), 0);
    // This word stands at the end of a category, so the match is by content anywhere in the name
    // and not by its beginning.
    form->categoryField()->setText(QStringLiteral("گرم"));
    list->open();
    list->pick(0);
    QCOMPARE(form->categoryField()->text(), QStringLiteral("نوشیدنی گرم"));
    // A tap opens the box, the next tap closes it.
    list->close();
    QTest::mouseClick(form->categoryField(), Qt::LeftButton);
    QVERIFY(list->isOpen());
    QTest::mouseClick(form->categoryField(), Qt::LeftButton);
    QVERIFY(!list->isOpen());
}

// ---- Catalogue ----

void AddNewStoreProductTest::catalogueSearch_data() {
    QTest::addColumn<QString>("road");  // "button", "enter"
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("overlayRows");  // -1: no overlay
    QTest::addColumn<QString>("filledName");

    // The limit of two characters belongs to the button. It is checked before anything is sent, so
    // the log stays empty.
    QTest::newRow("one character by the button is refused") << "button"
                                                            << "چ" << 0 << -1 << "";
    // Enter does not apply that limit and sends a single character; two products come back.
    QTest::newRow("one character by Enter is sent") << "enter"
                                                    << "چ" << 1 << 2 << "";
    // The blanks around the word are cut for the request but stay in the search field.
    QTest::newRow("one match fills the form")
        << "button"
        << " گلستان " << 1 << -1 << QStringLiteral("چای سبز گلستان");
    QTest::newRow("a serial fills the form")
        << "enter"
        << "6260100200325" << 1 << -1 << QStringLiteral("قهوه ترک");
    QTest::newRow("several matches float a list") << "button"
                                                  << "چای" << 1 << 2 << "";
    // An empty result is not an error: no list, no message, and the form stays as it was.
    QTest::newRow("no match shows nothing") << "button"
                                            << "پنیر" << 1 << -1 << "";
}

// The number of matches decides what happens: one fills the form and reports success, several open
// the list and leave the form untouched, none does nothing.
void AddNewStoreProductTest::catalogueSearch() {
    QFETCH(QString, road);
    QFETCH(QString, text);
    QFETCH(int, requests);
    QFETCH(int, overlayRows);
    QFETCH(QString, filledName);
    Harness h;
    h.window.resize(800, 900);  // the sheet spans the window, so the list's width rule shows
    AddStoreProduct* form = h.open();
    form->searchField()->setText(text);
    if (road == QLatin1String("button")) {
        form->searchByButton();
    } else {
        QTest::keyClick(form->searchField(), Qt::Key_Return);
    }
    // Already false on the refused road, where no search was started, so the wait ends at once.
    QTRY_VERIFY(!form->searching());
    const QList<testserver::LoggedRequest> asked =
        HttpState::of(*_server).requestsTo(QStringLiteral("apis/get-main-product"));
    QCOMPARE(asked.size(), requests);
    if (requests == 0) {
        QCOMPARE(
            h.errors(),
            (QList<ShownMessage>{{QStringLiteral("error"),
                                  QStringLiteral("حداقل ۲ کاراکتر برای جستجو وارد کنید"), 2}}));
        return;
    }
    QCOMPARE(asked.first().field(QStringLiteral("storeType")), QStringLiteral("کافه"));
    // This is the text the server received, while the field itself keeps its blanks, as checked
    // further down.
    QCOMPARE(asked.first().field(QStringLiteral("text")), text.trimmed());
    // Only the beginning is compared, as a content type may carry parameters after the name.
    QVERIFY(asked.first().contentType.startsWith("application/x-www-form-urlencoded"));
    QVERIFY(h.errors().isEmpty());
    if (overlayRows < 0) {
        QVERIFY(!form->overlay());
    } else {
        QVERIFY(form->overlay());
        QCOMPARE(form->overlay()->rowCount(), overlayRows);
        QCOMPARE(form->overlay()->width(), h.window.width() - CatalogueOverlay::kWidthMargin);
        QVERIFY(form->overlay()->geometry().right() < form->overlay()->parentWidget()->width());
        QVERIFY(form->overlay()->height() <= CatalogueOverlay::kMaxHeight);
        // mapTo() needs an ancestor of the field as its target, so this holds only while the
        // list's parent contains the search field. Both positions are then in the same
        // coordinates.
        const QPoint field = form->searchField()->mapTo(form->overlay()->parentWidget(), QPoint());
        QCOMPARE(form->overlay()->y(), field.y() + CatalogueOverlay::kTopOffset);
    }
    if (filledName.isEmpty()) {
        QCOMPARE(form->nameField()->text(), QString());
        // Filling the form is what brings the success message, so opening a list or finding
        // nothing must stay silent.
        QVERIFY(h.shown.isEmpty());
        return;
    }
    QCOMPARE(form->nameField()->text(), filledName);
    QCOMPARE(
        h.shown,
        (QList<ShownMessage>{
            {QStringLiteral("success"),
             QStringLiteral("اطلاعات محصول از مخزن مرکزی سولوانتا دریافت و جایگذاری شد."), 4}}));
    QCOMPARE(form->searchField()->text(), text);  // stays as typed
    if (filledName == QStringLiteral("چای سبز گلستان")) {
        QCOMPARE(form->serialField()->text(), QStringLiteral("6260100200301"));
        QCOMPARE(form->categoryField()->text(), QStringLiteral("نوشیدنی"));
        QCOMPARE(form->priceField()->text(), QStringLiteral("45,000"));
        QCOMPARE(form->productionPriceField()->text(), QStringLiteral("38,000"));
        // No discount was entered, so the preview equals the price from the catalogue.
        QCOMPARE(form->finalPrice(), 45000);
        QCOMPARE(form->unit(), QStringLiteral("بسته"));
        QVERIFY(form->hasMainImage());
        // The base address ends with a slash; it is cut off because the path added here starts
        // with one.
        QCOMPARE(form->mainImageAddress(), _server->baseAddress().chopped(1) +
                                               QStringLiteral("/media/catalogue/green-tea.jpg"));
    } else {
        // A catalogue product with an empty picture turns no main picture on.
        QVERIFY(!form->hasMainImage());
        QCOMPARE(form->unit(), QStringLiteral("کیلو"));
    }
}

// The rows with a message show it for 3 seconds. Refusals use another opening sentence than those
// of the category request, so the two texts must not be shared.
void AddNewStoreProductTest::catalogueAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("signedOut");

    const QString broken = QStringLiteral("بارگذاری محصول با خطا مواجه شد");
    QTest::newRow("signed out: no message")
        << QByteArray(R"({"check":false,"logout":true})") << QString() << true;
    QTest::newRow("refused") << QByteArray(R"({"check":false,"message":"سرویس در دسترس نیست"})")
                             << QStringLiteral("خطای سرور رخ داد: سرویس در دسترس نیست") << false;
    QTest::newRow("not JSON") << QByteArray("Bad gateway") << broken << false;
    QTest::newRow("products not a list")
        << QByteArray(R"({"check":true,"products":{"a":1}})") << broken << false;
    // One wrong entry makes the whole list broken; entries are not skipped one by one.
    QTest::newRow("a product not an object")
        << QByteArray(R"({"check":true,"products":[1,2]})") << broken << false;
}

void AddNewStoreProductTest::catalogueAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(bool, signedOut);
    Harness h;
    AddStoreProduct* form = h.open();
    // Queued for the catalogue path after the form is open. Opening sends no category request
    // here, as init() filled the list.
    HttpState::of(*_server).answerNext(QStringLiteral("apis/get-main-product"), body);
    form->searchField()->setText(QStringLiteral("چای"));
    form->searchByButton();
    // The search counts as running as soon as the button call returns, before the answer is
    // handled.
    QVERIFY(form->searching());
    if (signedOut) {
        QTRY_COMPARE(h.signOuts, 1);
        QVERIFY(h.shown.isEmpty());
        // Returns without checking searching(), because the form gets no answer to end its search
        // with.
        return;
    }
    QTRY_VERIFY(!form->searching());
    QCOMPARE(h.errors(), (QList<ShownMessage>{{QStringLiteral("error"), message, 3}}));
    QVERIFY(!form->overlay());
    QVERIFY(!form->categoriesLoading());
}

// The discount is entered before the product is picked and has to stay, so the preview must be
// worked out from the new price and the old discount.
void AddNewStoreProductTest::suggestionFillsWithTheTypedDiscount() {
    Harness h;
    AddStoreProduct* form = h.open();
    QTest::keyClicks(form->discountField(), QStringLiteral("10"));
    form->searchField()->setText(QStringLiteral("چای"));
    form->searchByButton();
    QTRY_VERIFY(form->overlay());
    QCOMPARE(form->suggestions().size(), 2);
    form->pickSuggestion(1);  // "52000" as text
    QCOMPARE(form->nameField()->text(), QStringLiteral("چای سیاه ممتاز"));
    // Picking from the list writes the product's name into the search field, whereas a single
    // match leaves the typed text there.
    QCOMPARE(form->searchField()->text(), QStringLiteral("چای سیاه ممتاز"));
    QCOMPARE(form->priceField()->text(), QStringLiteral("52,000"));
    // The price arrives as text and must read as a number: 10 % of 52,000 is 5,200, which leaves
    // 46,800.
    QCOMPARE(form->finalPrice(), 46800);
    QVERIFY(!form->hasMainImage());  // no "image" at all
    QVERIFY(!form->overlay());
    // The success message belongs to the direct fill after a single match; a pick by the user
    // needs none.
    QVERIFY(h.shown.isEmpty());
    // The suggestions stay: a tap on the search field shows them again; typing below two
    // characters drops them.
    QCOMPARE(form->suggestions().size(), 2);
    QTest::mouseClick(form->searchField(), Qt::LeftButton);
    QTRY_VERIFY(form->overlay());
    form->searchField()->selectAll();
    typeText(form->searchField(), QStringLiteral("چ"));
    QVERIFY(form->suggestions().isEmpty());
    QVERIFY(!form->overlay());
}

// The list is wider than the sheet: a press on the part that floats over the dimmed page picks
// the product and leaves the sheet open.
void AddNewStoreProductTest::pressOnTheFloatingListKeepsTheSheet() {
    Harness h;  // 1200 wide: the sheet is 1056 wide, the list 1152
    AddStoreProduct* form = h.open();
    form->searchField()->setText(QStringLiteral("چای"));
    form->searchByButton();
    QTRY_VERIFY(form->overlay());
    const QList<QFrame*> rows =
        form->overlay()->findChildren<QFrame*>(QStringLiteral("catalogueRow"));
    QCOMPARE(rows.size(), 2);
    QWidget* panel = CustomModalBottomSheet::openSheets(&h.window).first()->panel();
    // Four pixels from the right end of the second row. The list reaches beyond the sheet on that
    // side, so the point lies over the dimmed page.
    const QPoint local(rows.at(1)->width() - 4, rows.at(1)->height() / 2);
    const QRect panelArea(panel->mapToGlobal(QPoint()), panel->size());
    // Makes sure the press really lands outside the sheet. If a change of layout moved the two
    // together, the test would fail here instead of passing without testing anything.
    QVERIFY(!panelArea.contains(rows.at(1)->mapToGlobal(local)));
    QTest::mouseClick(rows.at(1), Qt::LeftButton, {}, local);
    QVERIFY(!h.closed);
    QCOMPARE(form->nameField()->text(), QStringLiteral("چای سیاه ممتاز"));
    QVERIFY(!form->overlay());
}

// ---- Opening and signing out ----

void AddNewStoreProductTest::openerChecksTheRight_data() {
    // The flag travels as an int and is turned back into a FlagAnswer in the test.
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("refusal");
    QTest::newRow("granted") << int(FlagAnswer::Granted) << true << false;
    QTest::newRow("denied") << int(FlagAnswer::Denied) << false << true;
    // A missing settings row counts as a denied right, with the same message.
    QTest::newRow("no settings row") << int(FlagAnswer::NoRow) << false << true;
    // A failed read opens nothing either, but it must not be reported to the user as a missing
    // right.
    QTest::newRow("database failed") << int(FlagAnswer::Failed) << false << false;
}

void AddNewStoreProductTest::openerChecksTheRight() {
    QFETCH(int, flag);
    QFETCH(bool, opens);
    QFETCH(bool, refusal);
    QList<ShownMessage> shown;
    QList<qreal> opened;
    RecordingAccessGate gate;
    // Any other right gets Failed as its answer, so an opener that asked for the wrong one could
    // not pass the granted row.
    gate.answer = [flag](AccessFlag asked) {
        return asked == AccessFlag::AddProduct ? FlagAnswer(flag) : FlagAnswer::Failed;
    };
    gate.onRefusal = [&](const QString& text, int seconds) {
        shown.append({QStringLiteral("error"), text, seconds});
    };
    AddProductOpenerPorts ports;
    // Takes the place of the real sheet, so the test sees that it would be opened and at what
    // share of the height, without building a form.
    ports.open = [&](QWidget*, qreal share, std::function<void(const QVariant&)>) {
        opened << share;
    };
    QWidget context;
    QCOMPARE(openAddStoreProduct(DB::instance(), &context, 0.95, {}, ports), opens);
    QCOMPARE(opened, opens ? QList<qreal>{0.95} : QList<qreal>{});
    QCOMPARE(shown.size(), refusal ? 1 : 0);
    if (refusal) {
        QCOMPARE(shown.first(),
                 (ShownMessage{QStringLiteral("error"),
                               accessflag::refusalMessage(AccessFlag::AddProduct), 5}));
    }
}

// Checks both the result and the order of the sign-out: local data must be gone before the start
// page is made, while a sale not yet registered is moved aside under its account.
void AddNewStoreProductTest::signOutClearsFirstAndKeepsUnsentSales() {
    DB& db = DB::instance();
    userModel account;
    account.id = 7;
    account.userName = kPhone;
    account.userCode = QStringLiteral("c0de");
    QVERIFY(AccountStore(db).insertUser(account));
    // The last column, isRegistered, is 0, which makes this the unsent sale that has to survive.
    QVERIFY(db.exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                       "allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered) "
                       "VALUES (-1700000000001, 0, '', '[]', '2025-03-07', '10:00', '[]', 0, 0, "
                       "1000, 0, 0)")));
    QWidget window;
    Navigator navigator(&window);
    // The root is global and points at a local object, so it must be reset before this test
    // returns.
    Navigator::setRoot(&navigator);
    // What the start page finds when it is made: the account already gone.
    std::optional<int> accountsWhenStarted;
    // The factory runs when the sign-out builds the start page, so the count is the state at that
    // moment. The optional stays empty if the page is not built, and the comparison with 0 then
    // fails too.
    navigator.addRoute(QStringLiteral("/"), [&] {
        accountsWhenStarted = int(AccountStore(DB::instance()).getUser().size());
        return new QWidget;
    });
    navigator.addRoute(QStringLiteral("entry_point"), [] { return new QWidget; });
    // Puts another route on the stack, so the check of the route names can show that it was
    // removed.
    navigator.pushNamed(QStringLiteral("entry_point"));
    const userModel before = constants::user();
    auto* sheetView = new QWidget;
    customModalBottomSheet(&window, sheetView);

    QVERIFY(signOutToStart(DB::instance(), sheetView));
    QCOMPARE(accountsWhenStarted, std::optional<int>(0));
    QCOMPARE(navigator.routeNames(), QStringList{QStringLiteral("/")});
    // The kept sale is filed under 7, the id of the account inserted above, so it can still be
    // told whose it is after the account row is gone.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM KeptSales WHERE accountId = 7"))
                 .toInt(),
             1);
    // init() put one product in this table, so zero means the sign-out removed it.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProducts")).toInt(), 0);
    QVERIFY(CustomModalBottomSheet::openSheets(&window).isEmpty());
    QVERIFY(!constants::hasUser());
    Navigator::setRoot(nullptr);
    // The user is set once for the run in initTestCase(). Without this line, tests run afterwards
    // would have no signed-in user.
    constants::setUser(before);
}

// Supplies main() with the application object that the widgets need. The include after it brings
// in the moc output, which is needed because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_MAIN(AddNewStoreProductTest)
#include "add_new_store_product_test.moc"
