/*
 * Drives the sheets that add, edit and delete a delivery address against a local server double,
 * and checks the requests, the messages and the shared address list. init() swaps the profile
 * ports for lambdas that record opened and closed sheets and that lead to the test's own client,
 * tiles and location service. The addresses live in constants::allAddress(), which the sheets
 * change and the list widget draws from, so it is emptied before and after each test. openAdd(),
 * fillAdd() and addOne() bring a test to its starting point.
 */
#include "components/tile_map_view.h"
#include "constants.h"
#include "screens/profile_screen/add_address.h"
#include "screens/profile_screen/address_list_button_body.h"
#include "screens/profile_screen/edit_address.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "services/map_tile_source.h"
#include "support/recording_location_service.h"
#include "support/recording_messages.h"
#include "support/shown_message.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using testserver::HttpState;
using testserver::LoggedRequest;
using Fields = QList<QPair<QString, QString>>;

namespace {

// Sends one key press per character, so a character the field refuses drops out alone and the next
// ones still arrive. setText() would hand over the whole string without any typing.
void typeText(QLineEdit* field, const QString& text) {
    field->setFocus();
    for (const QChar c : text) {
        // The key code is 0 because a line edit inserts the text the event carries. sendEvent()
        // returns after the event was handled, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

}  // namespace

// The delivery address sheets against the server double: the add checks and request, the edit
// of every field, the delete, and what stays in the list.
class AddressSheetsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listStartsEmptyAndOpensTheSheets();
    void addChecksInOrder_data();
    void addChecksInOrder();
    void addSendsAndAppends();
    void addAnswers_data();
    void addAnswers();
    void editSendsEveryFieldAndTheListFollows_data();
    void editSendsEveryFieldAndTheListFollows();
    void editRefusals_data();
    void editRefusals();
    void deleteRemoves_data();
    void deleteRemoves();
    void storedPointNoNumberOpensWithoutPin();
    void telephoneKeepsDigitsOnly();

private:
    AddAddress* openAdd();
    void fillAdd(AddAddress* sheet, const QStringList& values, bool pin);
    AddressModels addOne(const QString& name);

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<MapTileSource> _tiles;
    // Borrowed from _server and set again by each init(); it must not be used once the server has
    // been reset.
    HttpState* _state = nullptr;
    // Filled through _messages.onShown. Tests compare the whole list, so an extra message fails
    // them just as a missing one does.
    QList<ShownMessage> _shown;
    RecordingMessages _messages;
    // Guarded pointers, because closeSheet deletes a sheet later and a plain pointer would then
    // dangle.
    QList<QPointer<QWidget>> _openSheets;
    QList<double> _heights;
    // Counts the calls of the closeSheet port, including those for sheets that were never opened
    // through openSheet.
    int _closed = 0;
    RecordingLocationService _location;
    // Parent of the sheets the tests create, so deleting it in cleanup() also takes those still
    // open.
    QWidget* _window = nullptr;
};

void AddressSheetsTest::init() {
    const QString folder = testenv::freshDir(QStringLiteral("address-sheets"));
    _server = std::make_unique<TestServer>();
    // Port 0 by the usual convention leaves the choice of a free port to the system, so the client
    // below asks the server for its address at the time of a request.
    QVERIFY(_server->start(0));
    _state = &HttpState::of(*_server);
    const StoreFixture store = StoreFixture::small(QDate(2025, 3, 7));
    _state->addStore(store);
    _http = std::make_unique<HttpClient>();
    _http->setBaseAddress([this] { return _server->baseAddress(); });
    // The tiles point at the local machine and not at a map service, so the maps in the sheets
    // need no network.
    _tiles = std::make_unique<MapTileSource>(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"),
                                             folder + "/tiles");
    // The user is taken from the same fixture as the store on the server. The requests carry this
    // code and phone, and the double keeps its addresses under the phone.
    userModel user;
    user.id = store.userId;
    user.userName = store.phone;
    user.userCode = store.userCode;
    constants::setUser(user);
    constants::allAddress().clear();
    _shown.clear();
    _openSheets.clear();
    _heights.clear();
    _closed = 0;
    _window = new QWidget;
    _window->resize(1200, 900);

    StoreProfilePorts& ports = storeProfilePorts();
    // Starts from the defaults and then replaces single ports. ports is a reference to the shared
    // object, so these assignments reach the sheets directly.
    ports = defaultStoreProfilePorts();
    ports.http = [this]() -> HttpClient& { return *_http; };
    _messages.onShown = [this](const ShownMessage& message) {
        _shown.append({message.kind, message.text, message.seconds});
    };
    ports.location = [this]() -> LocationService& { return _location; };
    ports.tiles = [this] { return _tiles.get(); };
    // Stands in for the real sheet host: it places the sheet in the test window and notes it
    // together with the requested height.
    ports.openSheet = [this](QWidget*, QWidget* sheet, double height,
                             std::function<void()> closed) {
        sheet->setParent(_window);
        sheet->resize(_window->size());
        // The callback has to stay with its sheet until closeSheet gets it, so it travels as a
        // dynamic property. The shared pointer lets it pass through QVariant and come back without
        // copying the function.
        sheet->setProperty(
            "closed",
            QVariant::fromValue(std::make_shared<std::function<void()>>(std::move(closed))));
        // Setting a new parent hides a widget, so it has to be shown again.
        sheet->show();
        _openSheets << sheet;
        _heights << height;
    };
    ports.closeSheet = [this](QWidget* view) {
        ++_closed;
        view->hide();
        const auto closed =
            view->property("closed").value<std::shared_ptr<std::function<void()>>>();
        // The close call comes from the sheet's own code, so the sheet may not be destroyed before
        // that call has returned. deleteLater() leaves it to the event loop.
        view->deleteLater();
        // Sheets made directly by a test have no "closed" property. The value then comes back as a
        // null pointer and there is nothing to call.
        if (closed && *closed) {
            (*closed)();
        }
    };
}

// The window goes first, because the sheets in it use the client and the tiles released further
// down. The ports return to their defaults since the lambdas refer to members of this object, and
// the client is dropped before the server it talks to.
void AddressSheetsTest::cleanup() {
    delete _window;
    _window = nullptr;
    storeProfilePorts() = defaultStoreProfilePorts();
    constants::allAddress().clear();
    constants::clearUser();
    _tiles.reset();
    _http.reset();
    _server.reset();
}

// Creates the sheet directly, without the openSheet port. _openSheets stays as it was and no
// closed callback runs, but closing the sheet is still counted.
AddAddress* AddressSheetsTest::openAdd() {
    auto* sheet = new AddAddress(_window);
    sheet->resize(_window->size());
    return sheet;
}

// Takes the values in the order name, address, receiver, telephone. value() gives an empty string
// for an index past the end, so a short list leaves the remaining fields blank.
void AddressSheetsTest::fillAdd(AddAddress* sheet, const QStringList& values, bool pin) {
    sheet->fields().name->setText(values.value(0));
    sheet->fields().address->setText(values.value(1));
    sheet->fields().receiver->setText(values.value(2));
    sheet->fields().phone->setText(values.value(3));
    if (pin) {
        sheet->pinAt({35.7219, 51.3347});
    }
}

// Adds an address through the real sheet and server, so that edit and delete tests start from an
// entry both sides know. Returns a default model if no entry appears in time.
AddressModels AddressSheetsTest::addOne(const QString& name) {
    AddAddress* sheet = openAdd();
    fillAdd(sheet,
            {name, QStringLiteral("خیابان ولیعصر"), QStringLiteral("رضا"),
             QStringLiteral("02188776655")},
            true);
    // Counted beforehand because a test may add more than one address; the list has to grow and
    // not merely be filled.
    const int before = int(constants::allAddress().size());
    sheet->add();
    if (!QTest::qWaitFor([&] { return constants::allAddress().size() > before; })) {
        return {};
    }
    // Drops the success message of this helper, so the caller's comparison sees its own messages
    // alone. _closed is not reset here, which is why callers set it back to 0 themselves.
    _shown.clear();
    return constants::allAddress().last();
}

// Follows one address through the list widget: empty list, add sheet, new card, edit sheet,
// delete, empty list again. The sheets open through the ports here, so their closed callbacks run
// as well.
void AddressSheetsTest::listStartsEmptyAndOpensTheSheets() {
    AddressListButtonBody list(_window);
    QCOMPARE(list.cardCount(), 0);
    list.openAdd();
    QCOMPARE(_openSheets.size(), 1);
    // The height the list asked for, as the openSheet port received it.
    QCOMPARE(_heights.first(), 0.92);
    auto* add = qobject_cast<AddAddress*>(_openSheets.first().data());
    QVERIFY(add);
    fillAdd(add,
            {QStringLiteral("شعبه یک"), QStringLiteral("میدان تجریش"), QStringLiteral("مینا"),
             QStringLiteral("0211234")},
            true);
    add->add();
    // The add sheet closes after the answer and the list draws the new card.
    QTRY_COMPARE(list.cardCount(), 1);
    QCOMPARE(_closed, 1);
    // Opens the card at index 0, the one just added. The port notes it as a second sheet while the
    // entry of the closed add sheet stays in the list.
    list.openEdit(0);
    QCOMPARE(_openSheets.size(), 2);
    auto* edit = qobject_cast<EditAddress*>(_openSheets.last().data());
    QVERIFY(edit);
    // The stored name is both the text of the field and its placeholder, so it remains visible as
    // a hint after the field is cleared.
    QCOMPARE(edit->fields().name->text(), QStringLiteral("شعبه یک"));
    QCOMPARE(edit->fields().name->placeholderText(), QStringLiteral("شعبه یک"));
    edit->deleteAddress();
    // The card goes after the server's answer has come in, so the count has to be waited for.
    QTRY_COMPARE(list.cardCount(), 0);
}

// Each row breaks one check and may break later ones too, but expects a single message. With all
// fields empty and no pin the name alone is reported; with just the name given it is the address.
void AddressSheetsTest::addChecksInOrder_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("pin");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("seconds");
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << false << "نام فروشگاه را وارد کنید"
                               << 4;
    QTest::newRow("address") << QStringList{"الف", "", "", ""} << true
                             << "آدرس فروشگاه را وارد کنید" << 3;
    QTest::newRow("receiver") << QStringList{"الف", "ب", "", "0912"} << true
                              << "نام تحویل گیرنده را وارد کنید" << 3;
    QTest::newRow("telephone") << QStringList{"الف", "ب", "پ", ""} << true
                               << "شماره تماس فروشگاه را وارد کنید" << 3;
    QTest::newRow("pin") << QStringList{"الف", "ب", "پ", "0912"} << false
                         << "بر روی نقشه موقعیت خو را مشخص کنید" << 3;
}

void AddressSheetsTest::addChecksInOrder() {
    QFETCH(QStringList, values);
    QFETCH(bool, pin);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    AddAddress* sheet = openAdd();
    fillAdd(sheet, values, pin);
    // Taken after the sheet is filled, so requests made while opening it do not count.
    const int sentBefore = _http->requestCount();
    sheet->add();
    // Compared right after add() without waiting: the checks have to answer on the spot, before
    // any request.
    QCOMPARE(_shown, (QList<ShownMessage>{{QStringLiteral("error"), message, seconds}}));
    // A later request through the same client comes back: anything the sheet had sent or queued
    // by then has been sent before it.
    bool barrierAnswered = false;
    _http->postForm(QStringLiteral("apis/get-provinces-d"), {}, sheet,
                    [&barrierAnswered](const HttpAnswer&) { barrierAnswered = true; });
    QTRY_VERIFY(barrierAnswered);
    // The one extra request is the barrier itself. Had the sheet sent something, the difference
    // would be two.
    QCOMPARE(_http->requestCount(), sentBefore + 1);
    QVERIFY(_state->requestsTo(QStringLiteral("apis/add-address-d")).isEmpty());
    QCOMPARE(_closed, 0);
}

// Follows one accepted add: the request as sent, the entry the answer creates, and the message. A
// receiver of one blank passes the check for missing text that an empty one would fail.
void AddressSheetsTest::addSendsAndAppends() {
    AddAddress* sheet = openAdd();
    // Blanks count as text and go as typed.
    fillAdd(sheet,
            {QStringLiteral("  شعبه دو "), QStringLiteral("بلوار کشاورز"), QStringLiteral(" "),
             QStringLiteral("02166554433")},
            true);
    // Pinning stores the point and also changes the map, which now stands at zoom 17 with a marker
    // of size 50.
    QCOMPARE(sheet->pin()->latitude, 35.7219);
    QCOMPARE(sheet->map()->zoom(), 17.0);
    QCOMPARE(sheet->map()->pins().first().size, 50);
    sheet->add();
    sheet->add();  // held while the first request runs
    QTRY_COMPARE(_closed, 1);
    const QList<LoggedRequest> sent = _state->requestsTo(QStringLiteral("apis/add-address-d"));
    // Two calls of add() and one request: the second call must not create the address twice.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].contentType, QByteArray("application/x-www-form-urlencoded"));
    // Fields is a list of pairs, so this compares the order as well as the texts. The coordinates
    // have to go out as "35.7219" and "51.3347", without rounding noise from the doubles.
    QCOMPARE(sent[0].fields, (Fields{{"code", "SC-7-f3a9c1"},
                                     {"phone", "09120000001"},
                                     {"storeName", "  شعبه دو "},
                                     {"address", "بلوار کشاورز"},
                                     {"storePhone", "02166554433"},
                                     {"receiver", " "},
                                     {"lat", "35.7219"},
                                     {"lon", "51.3347"}}));
    QCOMPARE(constants::allAddress().size(), 1);
    const AddressModels& added = constants::allAddress().first();
    // The id comes from the double's answer; the sheet has no number of its own to give.
    QCOMPARE(added.id, 501);
    QCOMPARE(added.name, QStringLiteral("  شعبه دو "));
    QCOMPARE(added.phone, QStringLiteral("02166554433"));
    QCOMPARE(added.lat, QStringLiteral("35.7219"));
    QCOMPARE(_shown, (QList<ShownMessage>{
                         {QStringLiteral("success"), QStringLiteral("آدرس جدید اضافه شد"), 4}}));
}

// A plain refusal closes the sheet with a message. Answers that cannot be read as the expected
// shape leave it open and silent, so the user can try again.
void AddressSheetsTest::addAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<ShownMessage>>("shown");
    QTest::addColumn<bool>("closes");
    QTest::newRow("refused")
        << QByteArray(R"({"check":false})")
        << QList<ShownMessage>{{"error", "خطای سرور رخ داد. لطفا با پشتیبان سولوانتا تماس بگیرید",
                                4}}
        << true;
    QTest::newRow("not JSON") << QByteArray("<html>") << QList<ShownMessage>() << false;
    // The number 1 is not the JSON value true, so this answer does not count as accepted.
    QTest::newRow("check no flag")
        << QByteArray(R"({"check":1,"data":{}})") << QList<ShownMessage>() << false;
    // The latitude is a number here where text is expected, while the longitude is text; one field
    // of the wrong type is enough to reject the data.
    QTest::newRow("data of another shape")
        << QByteArray(R"({"check":true,"data":{"id":9,"name":"a","address":"b","receiver":"c",)"
                      R"("phone":"d","lat":35.1,"lon":"51"}})")
        << QList<ShownMessage>() << false;
    // An id of 9.5 must not be cut to 9, which could be the id of another address.
    QTest::newRow("id no whole number")
        << QByteArray(R"({"check":true,"data":{"id":9.5,"name":"a","address":"b","receiver":"c",)"
                      R"("phone":"d","lat":"35.1","lon":"51"}})")
        << QList<ShownMessage>() << false;
}

void AddressSheetsTest::addAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(QList<ShownMessage>, shown);
    QFETCH(bool, closes);
    // The prepared answer serves a single request. The second try further down therefore meets the
    // double's usual behaviour and succeeds.
    _state->answerNext(QStringLiteral("apis/add-address-d"), answer);
    AddAddress* sheet = openAdd();
    fillAdd(sheet, {"الف", "ب", "پ", "0912"}, true);
    sheet->add();
    QTRY_COMPARE(_state->requestsTo(QStringLiteral("apis/add-address-d")).size(), 1);
    // A sheet that closes is already due for deletion, so rows that close wait on the counter and
    // do not ask the sheet. For the others the end of isAdding() is the sign that the answer was
    // handled.
    QTRY_VERIFY(closes ? _closed == 1 : !sheet->isAdding());
    QCOMPARE(_shown, shown);
    QCOMPARE(_closed, closes ? 1 : 0);
    // None of these answers may leave an entry in the list, not even the refusal that closes the
    // sheet.
    QVERIFY(constants::allAddress().isEmpty());
    if (!closes) {
        // Still open and usable: a second try reaches the server.
        sheet->add();
        QTRY_COMPARE(_closed, 1);
        QCOMPARE(constants::allAddress().size(), 1);
    }
}

// Each row changes one field and expects the rest to be sent as stored. The value -1 covers saving
// without a change, which still sends a request.
void AddressSheetsTest::editSendsEveryFieldAndTheListFollows_data() {
    QTest::addColumn<int>("field");  // 0 name, 1 address, 2 receiver, 3 telephone, 4 pin, -1 none
    QTest::newRow("name") << 0;
    QTest::newRow("address") << 1;
    QTest::newRow("receiver") << 2;
    QTest::newRow("telephone") << 3;
    QTest::newRow("pin") << 4;
    QTest::newRow("nothing changed") << -1;
}

void AddressSheetsTest::editSendsEveryFieldAndTheListFollows() {
    QFETCH(int, field);
    const AddressModels first = addOne(QStringLiteral("شعبه مرکزی"));
    const AddressModels other = addOne(QStringLiteral("انبار"));
    // addOne() returns a default model when it fails, so an id of 0 stops the test here instead of
    // confusing the checks below.
    QVERIFY(first.id != 0 && other.id != 0);
    // The flag is set on the list entry and not on the copy the sheet receives. It can survive
    // only if the save updates the fields of the entry and does not replace it with the sheet's
    // model.
    constants::allAddress().first().selected = true;
    _closed = 0;

    auto* sheet = new EditAddress(first, _window);
    // The edit sheet opens at zoom 13 with the stored point pinned, wider than the 17 the add
    // sheet shows after a pin.
    QCOMPARE(sheet->map()->zoom(), 13.0);
    QCOMPARE(sheet->pin()->latitude, 35.7219);
    // The positions follow the numbers of the "field" column, so changed[2] and edits[2] both mean
    // the receiver.
    const QString changed[4] = {QStringLiteral("شعبه غربی"), QStringLiteral("خیابان ستارخان"),
                                QStringLiteral("نیما"), QStringLiteral("02144332211")};
    QLineEdit* edits[4] = {sheet->fields().name, sheet->fields().address, sheet->fields().receiver,
                           sheet->fields().phone};
    if (field >= 0 && field < 4) {
        edits[field]->setText(changed[field]);
    } else if (field == 4) {
        sheet->pinAt({35.8, 51.5});
    }
    sheet->saveEdit();
    // The flag is up as soon as saveEdit() returns, before the answer arrives.
    QVERIFY(sheet->isSaving());
    QTRY_COMPARE(_closed, 1);
    QCOMPARE(
        _shown,
        (QList<ShownMessage>{{QStringLiteral("success"), QStringLiteral("آدرس ویرایش شد"), 3}}));

    // Gives the new text for the changed field and the old one otherwise. In the row with field 1,
    // expect(1, ...) is the new address and expect(0, ...) the old name; for 4 and -1 all four
    // texts stay old.
    auto expect = [&](int i, const QString& old) { return field == i ? changed[i] : old; };
    const QString lat = field == 4 ? QStringLiteral("35.8") : first.lat;
    const QString lon = field == 4 ? QStringLiteral("51.5") : first.lon;
    const LoggedRequest sent = _state->requestsTo(QStringLiteral("apis/edit-address")).first();
    // Untouched fields go with their present values, never empty.
    QCOMPARE(sent.fields, (Fields{{"id", QString::number(first.id)},
                                  {"code", "SC-7-f3a9c1"},
                                  {"phone", "09120000001"},
                                  {"name", expect(0, first.name)},
                                  {"address", expect(1, first.address)},
                                  {"receiver", expect(2, first.receiver)},
                                  {"storePhone", expect(3, first.phone)},
                                  {"lat", lat},
                                  {"lon", lon}}));
    // The double kept them, and the list entry took all of them; the other entry is untouched.
    const QJsonObject kept = _state->addresses.value(QStringLiteral("09120000001")).first();
    QCOMPARE(kept.value(QStringLiteral("address")).toString(), expect(1, first.address));
    // The edited address was added first, so it has to keep its place at the front of the list.
    const AddressModels& entry = constants::allAddress().first();
    QCOMPARE(entry.name, expect(0, first.name));
    QCOMPARE(entry.address, expect(1, first.address));
    QCOMPARE(entry.receiver, expect(2, first.receiver));
    QCOMPARE(entry.phone, expect(3, first.phone));
    QCOMPARE(entry.lat, lat);
    QCOMPARE(entry.lon, lon);
    QVERIFY(entry.selected);
    // The second address is still last and keeps its name, so the save found its entry by more
    // than position or chance.
    QCOMPARE(constants::allAddress().last().name, QStringLiteral("انبار"));
}

// In the last row the server accepts the edit, but the entry has left the list meanwhile. It has
// to end like a refusal, since there is nothing to write the change into.
void AddressSheetsTest::editRefusals_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("removedMeanwhile");
    QTest::newRow("refused") << QByteArray(R"({"check":false})") << false;
    QTest::newRow("not JSON") << QByteArray("...") << false;
    QTest::newRow("check no flag") << QByteArray(R"({"check":"ok"})") << false;
    QTest::newRow("entry gone") << QByteArray(R"({"check":true})") << true;
}

void AddressSheetsTest::editRefusals() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, removedMeanwhile);
    const AddressModels first = addOne(QStringLiteral("شعبه مرکزی"));
    _closed = 0;
    _state->answerNext(QStringLiteral("apis/edit-address"), answer);
    auto* sheet = new EditAddress(first, _window);
    sheet->fields().name->setText(QStringLiteral("نام تازه"));
    // Emptied after the sheet was built from its own copy, so the sheet is still complete while
    // the shared list is not.
    if (removedMeanwhile) {
        constants::allAddress().clear();
    }
    sheet->saveEdit();
    // The sheet stays open in all these rows, so asking it is possible, and the end of saving
    // marks the handled answer.
    QTRY_VERIFY(!sheet->isSaving());
    QCOMPARE(
        _shown,
        (QList<ShownMessage>{{QStringLiteral("error"), QStringLiteral("خطای سرور رخ داد"), 3}}));
    QCOMPARE(_closed, 0);
    // In the other row the list is empty and first() would have nothing to return.
    if (!removedMeanwhile) {
        // The typed name must not reach the list when the server did not take it.
        QCOMPARE(constants::allAddress().first().name, QStringLiteral("شعبه مرکزی"));
    }
}

// The text "true" is not the JSON value true, so that row has to be treated as a refusal.
void AddressSheetsTest::deleteRemoves_data() {
    QTest::addColumn<QByteArray>("answer");  // empty: the double's own
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("message");
    QTest::newRow("accepted") << QByteArray() << true << QString();
    QTest::newRow("refused") << QByteArray(R"({"check":false})") << false
                             << QStringLiteral("خطای سرور رخ داد");
    QTest::newRow("check no flag")
        << QByteArray(R"({"check":"true"})") << false << QStringLiteral("خطای سرور رخ داد");
    QTest::newRow("not JSON") << QByteArray("<html>") << false
                              << QStringLiteral("خطای سرور رخ داد");
}

void AddressSheetsTest::deleteRemoves() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, removed);
    QFETCH(QString, message);
    const AddressModels first = addOne(QStringLiteral("شعبه مرکزی"));
    // A second address shows that the delete takes one entry and not the whole list.
    addOne(QStringLiteral("انبار"));
    _closed = 0;
    if (!answer.isEmpty()) {
        _state->answerNext(QStringLiteral("apis/delete-address-d"), answer);
    }
    auto* sheet = new EditAddress(first, _window);
    sheet->deleteAddress();
    QVERIFY(sheet->isDeleting());
    QTRY_VERIFY(!_state->requestsTo(QStringLiteral("apis/delete-address-d")).isEmpty());
    const LoggedRequest sent = _state->requestsTo(QStringLiteral("apis/delete-address-d")).first();
    // The id picks the address, and the code and phone say whose it is; the other fields are not
    // sent.
    QCOMPARE(sent.fields, (Fields{{"id", QString::number(first.id)},
                                  {"code", "SC-7-f3a9c1"},
                                  {"phone", "09120000001"}}));
    // An accepted delete shows no message and is recognised by the sheet closing. A refused one
    // leaves the sheet open and is recognised by its message.
    QTRY_VERIFY(removed ? _closed == 1 : !_shown.isEmpty());
    QCOMPARE(constants::allAddress().size(), removed ? 1 : 2);
    // Holds in both outcomes: after a removal the other address is the one left, and after a
    // refusal it is still the second.
    QCOMPARE(constants::allAddress().last().name, QStringLiteral("انبار"));
    // A prepared answer takes the place of the double's own handling, so in those rows the server
    // keeps both addresses as well.
    QCOMPARE(_state->addresses.value(QStringLiteral("09120000001")).size(), removed ? 1 : 2);
    if (!removed) {
        QCOMPARE(_shown, (QList<ShownMessage>{{QStringLiteral("error"), message, 3}}));
        QCOMPARE(_closed, 0);
    }
}

// One coordinate that is no number is enough to leave the sheet without a pin, though the
// longitude is still a proper one.
void AddressSheetsTest::storedPointNoNumberOpensWithoutPin() {
    AddressModels odd = addOne(QStringLiteral("شعبه"));
    odd.lat = QStringLiteral("north");
    // The list entry gets the same text, so the sheet's copy and the stored address agree, as they
    // would after loading.
    constants::allAddress().first().lat = odd.lat;
    _closed = 0;
    auto* sheet = new EditAddress(odd, _window);
    QVERIFY(!sheet->pin());
    QVERIFY(sheet->map()->pins().isEmpty());
    // The address was added at latitude 35.7219, so 35.51 is the map's fallback and not a leftover
    // of the earlier pin.
    QCOMPARE(sheet->map()->center().latitude, 35.51);
    QCOMPARE(sheet->map()->zoom(), 13.0);
    // Saved without a tap, the stored texts go back as they were.
    sheet->saveEdit();
    QTRY_COMPARE(_closed, 1);
    const LoggedRequest sent = _state->requestsTo(QStringLiteral("apis/edit-address")).first();
    // Text that cannot be read as a number goes back unchanged; saving another field must not turn
    // it into 0 or an empty value.
    QCOMPARE(sent.field(QStringLiteral("lat")), QStringLiteral("north"));
}

void AddressSheetsTest::telephoneKeepsDigitsOnly() {
    AddAddress* sheet = openAdd();
    // The typing helper sets the focus first, and a widget can take it only inside a visible
    // window.
    _window->show();
    typeText(sheet->fields().phone, QStringLiteral("0a9-12 ۳۴"));
    // The letter, the dash and the blank are dropped, and the Persian digits for 3 and 4 arrive as
    // Latin ones: "0", "9", "12" and "34" make 091234.
    QCOMPARE(sheet->fields().phone->text(), QStringLiteral("091234"));
}

// The class carries Q_OBJECT inside this .cpp file, so its moc output has to be included after it.
QTEST_MAIN(AddressSheetsTest)
#include "address_sheets_test.moc"
