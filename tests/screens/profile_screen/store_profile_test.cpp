/*
 * Drives the store profile page in a real window while the store server, clock, image picker,
 * location service and program restarter are replaced by doubles. init builds a new database,
 * server, HTTP client and window for a test, then routes the page's ports into the fixture, and
 * cleanup takes them down in an order that respects who refers to whom. Most tests seed an
 * account, open a page, act on its widgets and compare what was recorded: messages shown, text
 * sent, requests logged. Saves stop in a list by default; after startLink they also travel over
 * the bus and the server link, and come back as a broadcast. The province, kind and area lists and
 * the current user live in process-wide state, so init must reset them before a page opens.
 */
#include "components/tile_map_view.h"
#include "constants.h"
#include "db/db.h"
#include "bus/bus_events.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "providers/connecting_state.h"
#include "route/navigator.h"
#include "screens/profile_screen/profile_dropdown.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"
#include "services/map_tile_source.h"
#include "support/bus_event_count.h"
#include "support/fake_timeline.h"
#include "support/recording_location_service.h"
#include "support/recording_messages.h"
#include "support/recording_program_restarter.h"
#include "support/shown_message.h"
#include "support/test_env.h"
#include "db/account_store.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using testserver::HttpState;
using testserver::LoggedRequest;

namespace {

// The page treats this text as a missing value: saveRefuses expects it to be turned down just like
// an empty field, and it makes a profile count as incomplete.
const QString kUnknown = QStringLiteral("نامشخص");

// Paints a plain background with an ellipse inset by a fifth on each side, so 400 x 300 gets an
// ellipse of 240 x 180 at (80, 60). The file format follows the suffix of the name, which is how
// one helper yields both PNG and JPEG sources. Returns the full path, ready to be queued in
// _picks.
QString writePicture(const QString& folder, const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30, 120, 200));
    painter.setBrush(QColor(240, 200, 40));
    painter.drawEllipse(image.rect().adjusted(width / 5, height / 5, -width / 5, -height / 5));
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

}  // namespace

// The store profile page against the server double: the lists, the county, the logo, the save
// through the server link, and what another device's save does here.
class StoreProfileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsLoadOncePerProcess();
    void listFailuresKeepWhatCame_data();
    void listFailuresKeepWhatCame();
    void provinceChangeAsksForCounties_data();
    void provinceChangeAsksForCounties();
    void saveRefuses_data();
    void saveRefuses();
    void saveSendsTheKeysInOrder_data();
    void saveSendsTheKeysInOrder();
    void saveThroughTheLinkUpdatesTheAccount();
    void incompleteProfileEndsInTheNoticeAndRestart();
    void anotherDevicesSaveNeitherClosesNorOverwrites();
    void logoIsCompressedAndSent();
    void logoFailures_data();
    void logoFailures();
    void secondLogoChangeWaitsForTheUpload();
    void findMyLocation_data();
    void findMyLocation();
    void pushedCopyGoesBackTheSideBarsHasNoBack();

private:
    // The change runs after the defaults are set and before anything is stored, so the database
    // row and the account in memory get the same altered values. Without an argument the function
    // object is empty and is skipped.
    void seedAccount(const std::function<void(userModel&)>& change = {});
    // The page becomes a child of _window, so cleanup frees it and callers must not delete it.
    StoreProfile* openPage(bool asPushedCopy = false);
    void startLink();
    QStringList shownTexts() const;

    // A copy of the area list taken before a page has appended the server's areas to it; init puts
    // it back.
    QStringList _builtInAreas;
    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<MapTileSource> _tiles;
    // Not owned. It is reached through _server, so init fetches it again for the new server.
    HttpState* _state = nullptr;
    // Messages in the order they were shown; comparing the whole list also proves that no extra
    // one appeared.
    QList<ShownMessage> _shown;
    RecordingMessages _messages;
    // The exact text of each message the page handed to its send port, whether or not it went
    // further.
    QStringList _sent;
    // While true, a save ends in _sent and no answer can come, which leaves the page saving.
    // startLink turns it off so that messages go on to the bus.
    bool _captureOnly = true;
    // Paths the fake picker hands out, first in, first out. When the list is empty the picker
    // returns an empty path.
    QStringList _picks;
    int _pickCount = 0;
    RecordingLocationService _location;
    UnavailableLocationService _unavailable;
    bool _useUnavailable = false;
    RecordingProgramRestarter _restarter;
    // Delayed actions wait here until a test advances the time by hand, so the three-second notice
    // takes no real three seconds.
    FakeTimeline _timeline;
    // Owned by _window as its child; cleanup deletes the window and this with it.
    ConnectingState* _connection = nullptr;
    QWidget* _window = nullptr;
    // Declared ahead of _link, which holds a reference to it, so the default destruction order
    // would also end the link first.
    std::unique_ptr<DbLinkDatabase> _linkDatabase;
    std::unique_ptr<ServerLink> _link;
    QString _folder;
};

void StoreProfileTest::initTestCase() {
    _builtInAreas = constants::allArea();
    // The expected area counts rest on this number: 22 built in, and 23 once the server's single
    // extra area is added.
    QCOMPARE(_builtInAreas.size(), 22);
}

// Order matters here: the server must run before its address is read, the ports must be set before
// a page opens, and the account is seeded once the database is open.
void StoreProfileTest::init() {
    _folder = testenv::freshDir(QStringLiteral("store-profile"));
    QVERIFY(DB::instance().open(_folder));
    _server = std::make_unique<TestServer>();
    QVERIFY(_server->start(0));
    _state = &HttpState::of(*_server);
    _state->addStore(StoreFixture::small(QDate(2025, 3, 7)));
    _http = std::make_unique<HttpClient>();
    // The address is looked up through the lambda, whereas the tile source below gets it as
    // finished text and so needs a server that is already started.
    _http->setBaseAddress([this] { return _server->baseAddress(); });
    _tiles = std::make_unique<MapTileSource>(
        _server->baseAddress() + QStringLiteral("tiles/{z}/{x}/{y}.png"), _folder + "/tiles");
    // These calls return references to process-wide lists. A filled list would keep the next page
    // from asking the server, as listsLoadOncePerProcess shows, so each test has to start with
    // them emptied.
    constants::allProvince().clear();
    constants::allStatus().clear();
    constants::allArea() = _builtInAreas;
    constants::setStoreLogo(QString());
    _shown.clear();
    _sent.clear();
    _captureOnly = true;
    _picks.clear();
    _pickCount = 0;
    // Assigning a new object drops the recorded operations along with the settings of the previous
    // test row.
    _location = RecordingLocationService();
    _useUnavailable = false;
    _restarter.calls.clear();
    _timeline = FakeTimeline();
    _window = new QWidget;
    _window->resize(1200, 900);
    _connection = new ConnectingState(_window);
    // A save is refused while the connection text is not the online one, so tests start from
    // online and saveRefuses changes it where needed.
    _connection->setTextMain(ConnectingState::onlineText());

    StoreProfilePorts& ports = storeProfilePorts();
    // Starting from the defaults means a port that is not replaced below keeps its normal
    // behaviour, with nothing left over from an earlier test.
    ports = defaultStoreProfilePorts();
    // The written return type matters: without it the lambda would deduce a value instead of a
    // reference to the shared client.
    ports.http = [this]() -> HttpClient& { return *_http; };
    _messages.onShown = [this](const ShownMessage& message) {
        _shown.append({message.kind, message.text, message.seconds});
    };
    ports.connectingState = [this](QWidget*) { return _connection; };
    ports.sendMessage = [this](const QString& message) {
        // Recorded before it is passed on, so _sent holds the message even if handling it on the
        // bus leads straight to further calls.
        _sent << message;
        if (!_captureOnly) {
            constants::newService().invoke(busevent::sendMessage,
                                           {{QStringLiteral("message"), message}});
        }
    };
    ports.pickImage = [this](QWidget*) {
        ++_pickCount;
        return _picks.isEmpty() ? QString() : _picks.takeFirst();
    };
    ports.location = [this]() -> LocationService& {
        // The two services are different classes, so one side is cast to the common base; the
        // other then converts to it and the conditional yields a reference, not a copy.
        return _useUnavailable ? static_cast<LocationService&>(_unavailable) : _location;
    };
    // The delay goes to the fake timeline instead of a real timer; the widget goes along as the
    // context of the action.
    ports.after = [this](QWidget* context, int ms, std::function<void()> action) {
        _timeline.schedule(context, ms, std::move(action));
    };
    ports.restarter = [this]() -> ProgramRestarter& { return _restarter; };
    ports.tiles = [this] { return _tiles.get(); };
    // Pages read the account when they open. A test that needs other values calls seedAccount
    // again before openPage, which replaces this one.
    seedAccount();
}

// The window goes first because its pages use the ports, the client and the tiles. The link goes
// before the database object it refers to, and the server after the clients that talk to it. The
// ports return to their defaults so that no lambda holding this fixture is left behind.
void StoreProfileTest::cleanup() {
    delete _window;
    _window = nullptr;
    _link.reset();
    _linkDatabase.reset();
    storeProfilePorts() = defaultStoreProfilePorts();
    _tiles.reset();
    _http.reset();
    _server.reset();
    constants::clearUser();
    DB::instance().close();
}

// Uses the same fixture and date as the store that init adds to the server, so the user's id,
// phone and code match what the server knows. Any earlier row for that id is deleted first, which
// lets a test seed twice.
void StoreProfileTest::seedAccount(const std::function<void(userModel&)>& change) {
    const StoreFixture store = StoreFixture::small(QDate(2025, 3, 7));
    userModel user;
    user.id = store.userId;
    user.userName = store.phone;
    user.userCode = store.userCode;
    user.name = QStringLiteral("کافه نمونه");
    user.status = QStringLiteral("کافه");
    user.province = QStringLiteral("تهران");
    user.city = QStringLiteral("تهران");
    user.area = QStringLiteral("منطقه 3");
    user.address = QStringLiteral("خیابان آزادی، پلاک 12");
    user.managerName = QStringLiteral("سارا احمدی");
    // Positions are stored as text, which is why saveSendsTheKeysInOrder can seed one that is not
    // a number.
    user.latitude = QStringLiteral("35.7");
    user.longitude = QStringLiteral("51.4");
    user.deviceCode = QStringLiteral("DV2");
    if (change) {
        change(user);
    }
    // The result of the delete does not matter, since on the first call there may be no row yet;
    // the call still runs because it stands left of the ||.
    QVERIFY(AccountStore(DB::instance()).deleteUser(store.userId) || true);
    QVERIFY(AccountStore(DB::instance()).insertUser(user));
    // Memory gets the same user as the row, so a later difference between them comes from the page
    // or the link.
    constants::setUser(user);
}

StoreProfile* StoreProfileTest::openPage(bool asPushedCopy) {
    auto* page = new StoreProfile(DB::instance(), _window, asPushedCopy);
    page->resize(_window->size());
    return page;
}

// Connects a real ServerLink to the double and returns once the desktop socket is up. It must run
// before a save whose answer the test waits for. It also turns _captureOnly off, as the link
// receives the page's messages over the bus.
void StoreProfileTest::startLink() {
    _captureOnly = false;
    _linkDatabase = std::make_unique<DbLinkDatabase>();
    _link = std::make_unique<ServerLink>(constants::newService(), *_linkDatabase,
                                         QStringLiteral("WIN_DESK-1_owner"));
    _link->setSiteApi([this] { return _server->baseAddress(); });
    LinkTimings timings;
    // One hour, so that no heartbeat falls within a test and disturbs the count of received
    // frames.
    timings.heartbeatMs = 3'600'000;
    // A short pause between tries keeps the wait for the connection brief.
    timings.retryDelayMs = 20;
    _link->setTimings(timings);
    _link->start();
    QTRY_VERIFY(_link->desktopSocketConnected());
}

// Drops the kind and the duration, for tests that care about the wording and its order alone.
QStringList StoreProfileTest::shownTexts() const {
    QStringList texts;
    for (const ShownMessage& shown : _shown) {
        texts << shown.text;
    }
    return texts;
}

// Opens a page with empty lists and checks the one request and the lists it fills, then opens a
// second page in the same process and checks that the request count stays put.
void StoreProfileTest::listsLoadOncePerProcess() {
    StoreProfile* page = openPage();
    // The lists arrive with the answer, after openPage has returned, so the test has to wait for
    // them before looking at the log.
    QTRY_COMPARE(constants::allProvince().size(), 4);
    const QList<LoggedRequest> asked = _state->requestsTo(QStringLiteral("apis/get-provinces-d"));
    QCOMPARE(asked.size(), 1);
    // A GET whose two fields travel in a multipart body, not in the address.
    QCOMPARE(asked[0].method, QByteArray("GET"));
    QVERIFY(asked[0].multipart);
    QCOMPARE(asked[0].fields, (QList<QPair<QString, QString>>{
                                  {QStringLiteral("code"), QStringLiteral("SC-7-f3a9c1")},
                                  {QStringLiteral("phone"), QStringLiteral("09120000001")}}));
    QCOMPARE(constants::allProvince().first(), QStringLiteral("تهران"));
    QCOMPARE(constants::allStatus().size(), 5);
    // The 22 built-in areas first, the server's after them.
    QCOMPARE(constants::allArea().size(), 23);
    QCOMPARE(constants::allArea().mid(0, 22), _builtInAreas);
    QCOMPARE(constants::allArea().last(), QStringLiteral("حومه شهر"));
    QCOMPARE(page->cityList().size(), 4);
    QCOMPARE(page->provinceDropdown()->choices(), constants::allProvince());
    QCOMPARE(page->cityDropdown()->choices(), page->cityList());

    // The hub's copy, opened later in the process, asks for nothing: no counties until a
    // province is chosen.
    QTRY_COMPARE(_http->settledCount(), _http->requestCount());
    // Taken only after the first page's requests have settled, so any increase would have to come
    // from the second page.
    const int sentBefore = _http->requestCount();
    StoreProfile* copy = openPage(true);
    QVERIFY(copy->isPushedCopy());
    // The client counts a request when it sends it; once every sent one has been answered, the
    // double's log holds all of them.
    QTRY_COMPARE(_http->settledCount(), _http->requestCount());
    QCOMPARE(_http->requestCount(), sentBefore);
    QCOMPARE(_state->requestsTo(QStringLiteral("apis/get-provinces-d")).size(), 1);
    // Counties belong to a page and not to the process, unlike the provinces compared on the next
    // line, which the copy shares.
    QVERIFY(copy->cityList().isEmpty());
    QCOMPARE(copy->provinceDropdown()->choices(), constants::allProvince());
}

// The answer is read in the order provinces, counties, areas, kinds, and reading stops at the
// first thing that does not fit. What was read before that point stays.
void StoreProfileTest::listFailuresKeepWhatCame_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("provinces");
    QTest::addColumn<int>("counties");
    QTest::addColumn<int>("areas");
    QTest::addColumn<int>("kinds");
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << 0 << 0 << 22 << 0;
    // Both provinces are kept, then "x"; the number 3 ends the reading. "y", the area and the kind
    // are never reached, leaving 2, 1, 22 and 0.
    QTest::newRow("a county that is no text")
        << QByteArray(R"({"provinces":["a","b"],"city":["x",3,"y"],"area":["z"],"status":["s"]})")
        << 2 << 1 << 22 << 0;
    // The kind is present in the answer but comes after the missing areas, so it is not taken.
    QTest::newRow("no areas") << QByteArray(R"({"provinces":["a"],"city":["x"],"status":["s"]})")
                              << 1 << 1 << 22 << 0;
    QTest::newRow("provinces no list")
        << QByteArray(R"({"provinces":"a","city":["x"],"area":["z"],"status":["s"]})") << 0 << 0
        << 22 << 0;
    // The one new area joins the 22 built-in ones, giving 23.
    QTest::newRow("all there")
        << QByteArray(R"({"provinces":["a"],"city":["x","y"],"area":["z"],"status":["s","t"]})")
        << 1 << 2 << 23 << 2;
}

void StoreProfileTest::listFailuresKeepWhatCame() {
    QFETCH(QByteArray, answer);
    QFETCH(int, provinces);
    QFETCH(int, counties);
    QFETCH(int, areas);
    QFETCH(int, kinds);
    // Queued before the page opens, because opening is what sends the request.
    _state->answerNext(QStringLiteral("apis/get-provinces-d"), answer);
    StoreProfile* page = openPage();
    QTRY_COMPARE(_state->requestsTo(QStringLiteral("apis/get-provinces-d")).size(), 1);
    // Where no provinces are expected this holds at once, before the answer has arrived; the wait
    // for settled requests below is what makes the counts final.
    QTRY_COMPARE(constants::allProvince().size(), provinces);
    // Every answer has reached its callback: what the lists hold now is all they will hold.
    QTRY_COMPARE(_http->settledCount(), _http->requestCount());
    QCOMPARE(constants::allProvince().size(), provinces);
    QCOMPARE(page->cityList().size(), counties);
    QCOMPARE(constants::allArea().size(), areas);
    QCOMPARE(constants::allStatus().size(), kinds);
    // The page still works: the drop-downs show what the lists hold.
    QCOMPARE(page->areaDropdown()->choices().size(), areas);
}

// Three outcomes are told apart. An accepted answer replaces the list and clears the county. A
// refusal keeps the old list but clears the county and shows an error text. An answer that cannot
// be read leaves both as they were. An empty county column means that none is chosen.
void StoreProfileTest::provinceChangeAsksForCounties_data() {
    QTest::addColumn<QString>("province");
    QTest::addColumn<QByteArray>("answer");  // empty: the double's own
    QTest::addColumn<QStringList>("counties");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("shown");
    const QStringList tehran = {QStringLiteral("تهران"), QStringLiteral("ری"),
                                QStringLiteral("شمیرانات"), QStringLiteral("اسلامشهر")};
    QTest::newRow("accepted") << QStringLiteral("فارس") << QByteArray()
                              << QStringList{QStringLiteral("شیراز"), QStringLiteral("مرودشت"),
                                             QStringLiteral("کازرون")}
                              << QString() << QStringLiteral("انتخاب شهرستان");
    QTest::newRow("refused") << QStringLiteral("قم") << QByteArray() << tehran << QString()
                             << QStringLiteral("خطای سرور");
    // The flag has to be a real boolean; the text "yes" counts as a refusal, not as an unreadable
    // answer.
    QTest::newRow("check no flag") << QStringLiteral("فارس") << QByteArray(R"({"check":"yes"})")
                                   << tehran << QString() << QStringLiteral("خطای سرور");
    QTest::newRow("not JSON") << QStringLiteral("فارس") << QByteArray("oops") << tehran
                              << QStringLiteral("تهران") << QStringLiteral("تهران");
    // Here the flag is right but the counties are numbers, so the four old counties and the chosen
    // one stay.
    QTest::newRow("counties no texts")
        << QStringLiteral("فارس") << QByteArray(R"({"check":true,"allCity":[1,2]})") << tehran
        << QStringLiteral("تهران") << QStringLiteral("تهران");
}

// Chooses a province and checks the request, the hint in the county drop-down and the list behind
// it. Where no county is left, it also proves that a save is blocked until one is chosen.
void StoreProfileTest::provinceChangeAsksForCounties() {
    QFETCH(QString, province);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, counties);
    QFETCH(QString, county);
    QFETCH(QString, shown);
    StoreProfile* page = openPage();
    // The first load has to be over, since the rows that keep the old list expect exactly these
    // four counties.
    QTRY_COMPARE(page->cityList().size(), 4);
    // Must be queued before the choice below, which sends the request at once.
    if (!answer.isEmpty()) {
        _state->answerNext(QStringLiteral("apis/get-city-d"), answer);
    }
    page->provinceDropdown()->choose(province);
    QCOMPARE(page->province(), province);
    QTRY_COMPARE(_state->requestsTo(QStringLiteral("apis/get-city-d")).size(), 1);
    const LoggedRequest asked = _state->requestsTo(QStringLiteral("apis/get-city-d")).first();
    QVERIFY(asked.multipart);
    QCOMPARE(asked.fields,
             (QList<QPair<QString, QString>>{{QStringLiteral("province"), province}}));
    QTRY_COMPARE(page->cityDropdown()->shownText(), shown);
    QCOMPARE(page->city(), county);
    QCOMPARE(page->cityList(), counties);
    QCOMPARE(page->cityDropdown()->choices(), counties);
    if (county.isEmpty()) {
        // What the drop-down shows is only a hint: the save asks for a county.
        page->save();
        QCOMPARE(_shown.last(), (ShownMessage{QStringLiteral("error"),
                                              QStringLiteral("نام شهر خود را وارد کنید"), 3}));
        QVERIFY(_sent.isEmpty());
        // Choosing a real county lifts the refusal. The second save then goes out and carries that
        // county, because it now counts as changed.
        page->cityDropdown()->choose(counties.first());
        page->save();
        QCOMPARE(_sent.size(), 1);
        QVERIFY(_sent.first().contains(QStringLiteral("\"city\":\"%1\"").arg(counties.first())));
    }
}

// The checks run in a fixed order: connection, province, name, county, kind, area. Rows that leave
// later fields empty as well show that only the first failure is reported. The connection message
// stays 2 seconds, the others 3.
void StoreProfileTest::saveRefuses_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("seconds");
    const QString p = QStringLiteral("تهران"), n = QStringLiteral("کافه"), c = QStringLiteral("ری"),
                  s = QStringLiteral("کافه"), a = QStringLiteral("منطقه 2");
    // Every field is empty too, yet the connection message wins, so that check comes before the
    // fields.
    QTest::newRow("link down, everything empty") << false << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "ارتباط با سرور بر قرار نیست" << 2;
    QTest::newRow("province first") << true << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "استان خود را انتخاب کنید" << 3;
    QTest::newRow("unknown province")
        << true << kUnknown << n << c << s << a << "استان خود را انتخاب کنید" << 3;
    // The name is trimmed before the check, so three blanks count as no name.
    QTest::newRow("name of blanks") << true << p << "   "
                                    << ""
                                    << ""
                                    << ""
                                    << "نام فروشگاه را وارد کنید" << 3;
    QTest::newRow("name unknown") << true << p << kUnknown << c << s << a
                                  << "نام فروشگاه را وارد کنید" << 3;
    QTest::newRow("county") << true << p << n << ""
                            << ""
                            << ""
                            << "نام شهر خود را وارد کنید" << 3;
    QTest::newRow("unknown county")
        << true << p << n << kUnknown << s << a << "نام شهر خود را وارد کنید" << 3;
    QTest::newRow("kind") << true << p << n << c << kUnknown << a << "صنف فعالیتی خود را وارد کنید"
                          << 3;
    QTest::newRow("area") << true << p << n << c << s << ""
                          << "منطقه فعالیتی خود را وارد کنید" << 3;
}

// Province, county, kind and area come from the seeded account, while the name is typed into the
// field. The account must be seeded before the page opens, because that is when the page takes its
// values.
void StoreProfileTest::saveRefuses() {
    QFETCH(bool, online);
    QFETCH(QString, province);
    QFETCH(QString, name);
    QFETCH(QString, city);
    QFETCH(QString, status);
    QFETCH(QString, area);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    seedAccount([&](userModel& user) {
        user.province = province;
        user.city = city;
        user.status = status;
        user.area = area;
    });
    _connection->setTextMain(online ? ConnectingState::onlineText()
                                    : ConnectingState::connectingText());
    StoreProfile* page = openPage();
    page->storeNameField()->setText(name);
    page->save();
    // Comparing the full list shows that one refusal gives one message, even when several fields
    // are wrong.
    QCOMPARE(_shown, (QList<ShownMessage>{{QStringLiteral("error"), message, seconds}}));
    QVERIFY(_sent.isEmpty());
    QVERIFY(!page->isSaving());
}

void StoreProfileTest::saveSendsTheKeysInOrder_data() {
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<bool>("tap");
    // A piece of JSON put into the expected message before the status. It brings its own trailing
    // comma, so an empty piece still leaves valid text: "managerName":"","status":... without a
    // pin, and "managerName":"","lat":35.75,"lan":51.25,"status":... with one.
    QTest::addColumn<QString>("position");
    // Only a pin the person placed is sent: the stored position stays on every device.
    QTest::newRow("stored position, no new pin") << "35.7"
                                                 << "51.4" << false << "";
    QTest::newRow("a new pin") << "35.7"
                               << "51.4" << true << R"("lat":35.75,"lan":51.25,)";
    QTest::newRow("nothing stored, no pin") << ""
                                            << "" << false << "";
    QTest::newRow("nothing stored, a new pin") << ""
                                               << "" << true << R"("lat":35.75,"lan":51.25,)";
    // Text that is not a number does not stop the save; without a new pin the position is left
    // out, as in the other rows.
    QTest::newRow("stored text no number") << "north"
                                           << "51.4" << false << "";
}

// Stays in capture mode, so the message can be compared letter by letter and the page remains in
// its saving state, where a second save must have no effect.
void StoreProfileTest::saveSendsTheKeysInOrder() {
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(bool, tap);
    QFETCH(QString, position);
    seedAccount([&](userModel& user) {
        user.latitude = latitude;
        user.longitude = longitude;
    });
    StoreProfile* page = openPage();
    // The blanks around the name and the address must be gone in the message. The manager's name
    // becomes empty by trimming and is still sent as "", because clearing a field is a change too.
    page->storeNameField()->setText(QStringLiteral("  کافه نو  "));
    page->managerNameField()->setText(QStringLiteral("   "));
    page->addressField()->setPlainText(QStringLiteral(" خیابان انقلاب "));
    page->statusDropdown()->choose(QStringLiteral("رستوران"));
    if (tap) {
        // Placing a pin zooms the map to 17 and leaves exactly one pin, of size 32. The pin of the
        // stored position has size 40, so the size tells the two apart.
        page->pinAt({35.75, 51.25});
        QCOMPARE(page->map()->zoom(), 17.0);
        QCOMPARE(page->map()->pins().size(), 1);
        QCOMPARE(page->map()->pins().first().size, 32);
    }
    page->save();
    QVERIFY(_shown.isEmpty());
    QCOMPARE(_sent.size(), 1);
    // The fields the person changed, in the message's order; the province, county and area
    // were left as shown and are not sent.
    QCOMPARE(_sent.first(),
             QStringLiteral(R"({"type":"editStoreProfile","storeName":"کافه نو",)"
                            R"("address":"خیابان انقلاب","managerName":"",%1"status":"رستوران"})")
                 .arg(position));
    QVERIFY(page->isSaving());
    // While saving the button does nothing.
    page->save();
    QCOMPARE(_sent.size(), 1);
    // Nothing in memory changes before the server's answer.
    QCOMPARE(constants::user().name.value_or(QString()), QStringLiteral("کافه نمونه"));
}

// Follows a save all the way round: page, bus, link, server, broadcast back, database row, account
// in memory, and finally the page ending its save.
void StoreProfileTest::saveThroughTheLinkUpdatesTheAccount() {
    startLink();
    StoreProfile* page = openPage();
    _window->show();
    QTRY_VERIFY(page->map()->pins().size() == 1);  // the stored position, pinned when ready
    QCOMPARE(page->map()->pins().first().size, 40);
    page->storeNameField()->setText(QStringLiteral("کافه تازه"));
    page->areaDropdown()->choose(QStringLiteral("منطقه 6"));
    page->pinAt({35.71, 51.41});
    // Drops the frames received while connecting, so that the save accounts for the single frame
    // counted below.
    _server->clearReceived();
    page->save();
    // The page leaves its saving state when its own broadcast comes back, so after this wait the
    // row and the memory can be read.
    QTRY_VERIFY(!page->isSaving());
    // The double got the message as it was written.
    const QList<TestServer::ReceivedFrame>& frames = _server->receivedFrames();
    QCOMPARE(frames.size(), 1);
    QVERIFY2(frames.first().text.startsWith(
                 QStringLiteral(R"({"type":"editStoreProfile","storeName":"کافه تازه",)"
                                R"("lat":35.71,"lan":51.41,"area":"منطقه 6")")),
             qPrintable(frames.first().text));
    QCOMPARE(
        _shown,
        (QList<ShownMessage>{{QStringLiteral("success"), QStringLiteral("اطلاعات ویرایش شد"), 4}}));
    // The broadcast wrote the Users row, and the account in memory follows the row.
    const userModel row = AccountStore(DB::instance()).getUser().first();
    QCOMPARE(row.name.value_or(QString()), QStringLiteral("کافه تازه"));
    QCOMPARE(row.area.value_or(QString()), QStringLiteral("منطقه 6"));
    // The row keeps the position as text, so it is compared as a number and not by its spelling.
    QCOMPARE(row.latitude.value_or(QString()).toDouble(), 35.71);
    QCOMPARE(row.longitude.value_or(QString()).toDouble(), 51.41);
    QCOMPARE(constants::user().name.value_or(QString()), QStringLiteral("کافه تازه"));
    // The seeded profile was already complete, so saving it leads to no restart;
    // incompleteProfileEndsInTheNoticeAndRestart covers the other case.
    QVERIFY(!page->restartNotice());
    QVERIFY(_restarter.calls.isEmpty());
}

// A profile that was incomplete when the page opened leads, after a successful save, to a notice
// and a restart. The page is first made to refuse, then filled in, saved, and taken through the
// delays on the fake timeline.
void StoreProfileTest::incompleteProfileEndsInTheNoticeAndRestart() {
    seedAccount([](userModel& user) {
        user.status = kUnknown;
        user.city = kUnknown;
        user.province = kUnknown;
        user.area = kUnknown;
    });
    startLink();
    StoreProfile* page = openPage();
    _window->show();
    QVERIFY(page->profileIncomplete());
    QCOMPARE(page->statusDropdown()->shownText(), kUnknown);
    page->save();
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("استان خود را انتخاب کنید")});
    page->provinceDropdown()->choose(QStringLiteral("فارس"));
    // The county list must have switched to the three of the new province before one of them can
    // be chosen.
    QTRY_COMPARE(page->cityList().size(), 3);
    page->cityDropdown()->choose(QStringLiteral("شیراز"));
    page->statusDropdown()->choose(QStringLiteral("کافه"));
    page->areaDropdown()->choose(QStringLiteral("منطقه 1"));
    // Forgets the refusal above, so the next comparison sees the result of the second save alone.
    _shown.clear();
    page->save();
    QTRY_VERIFY(!page->isSaving());
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("اطلاعات ویرایش شد")});
    QVERIFY(page->restartNotice());
    QVERIFY(page->restartNotice()->isVisible());
    QVERIFY(page->restartNotice()->findChild<QLabel*>(QStringLiteral("restartLine")));
    QCOMPARE(page->restartNotice()->findChild<QLabel*>(QStringLiteral("restartLine"))->text(),
             QStringLiteral("برنامه مجدداً راه‌اندازی می‌شود"));

    // The steps stop one millisecond short of each deadline: 2999 + 1 = 3000 closes the notice,
    // and 199 + 1 more makes 3200 for the restart. That pins both delays exactly.
    _timeline.advance(2999);
    QVERIFY(_restarter.calls.isEmpty());
    QVERIFY(page->restartNotice());
    _timeline.advance(1);
    QTRY_VERIFY(!page->restartNotice());  // closed at 3 s
    QVERIFY(_restarter.calls.isEmpty());
    _timeline.advance(199);
    QVERIFY(_restarter.calls.isEmpty());
    _timeline.advance(1);
    // At 3.2 s the program is started again and this one closes.
    QCOMPARE(_restarter.calls,
             (QStringList{QStringLiteral("startAgain"), QStringLiteral("closeProgram")}));
}

// Two pages share one account and one bus, and one of them has a save under way when a foreign
// save arrives. The server holds back the page's own broadcast, which fixes the order: foreign
// first, own second.
void StoreProfileTest::anotherDevicesSaveNeitherClosesNorOverwrites() {
    // With the kind unknown both pages count as incomplete, so mistaking the foreign save for
    // their own would show up as a restart notice.
    seedAccount([](userModel& user) { user.status = kUnknown; });
    startLink();
    StoreProfile* idle = openPage();
    StoreProfile* saving = openPage(true);
    _window->show();
    QVERIFY(idle->profileIncomplete());
    idle->storeNameField()->setText(QStringLiteral("نام در حال ویرایش"));
    saving->statusDropdown()->choose(QStringLiteral("کافه"));
    saving->storeNameField()->setText(QStringLiteral("کافه من"));
    // Has to be set before the save, or the server could send the broadcast back too early.
    _server->setEchoMode(TestServer::EchoMode::Withhold);
    saving->save();
    QVERIFY(saving->isSaving());
    QTRY_COMPARE(_server->withheldCount(), 1);
    // Starts counting after the save has gone out and before the foreign broadcast, so a count of
    // 1 means that broadcast's event.
    const BusEventCount profileSaved(constants::newService(), busevent::approvedUpdateStoreProfile);

    // Another device saves other values first.
    _server->injectBroadcast(7, {{QStringLiteral("message"), QStringLiteral("editStoreProfile")},
                                 {QStringLiteral("province"), QStringLiteral("اصفهان")},
                                 {QStringLiteral("storeName"), QStringLiteral("فروشگاه دیگر")},
                                 {QStringLiteral("city"), QStringLiteral("کاشان")},
                                 {QStringLiteral("status"), QStringLiteral("پوشاک")},
                                 {QStringLiteral("area"), QStringLiteral("منطقه 4")},
                                 {QStringLiteral("managerName"), QStringLiteral("")},
                                 {QStringLiteral("address"), QStringLiteral("")},
                                 {QStringLiteral("lat"), 32.6},
                                 {QStringLiteral("lan"), 51.6}});
    QTRY_COMPARE(AccountStore(DB::instance()).getUser().first().name.value_or(QString()),
                 QStringLiteral("فروشگاه دیگر"));
    QTRY_COMPARE(profileSaved.count(), 1);  // both pages have had the event by now
    // Neither copy takes it for its own save: no message, no notice, the one saving still waits,
    // and the forms keep what the user typed.
    QVERIFY(_shown.isEmpty());
    QVERIFY(saving->isSaving());
    QVERIFY(!idle->restartNotice() && !saving->restartNotice());
    QVERIFY(_restarter.calls.isEmpty());
    QCOMPARE(idle->storeNameField()->text(), QStringLiteral("نام در حال ویرایش"));
    // The account in memory is the row's, not a form's.
    QCOMPARE(constants::user().name.value_or(QString()), QStringLiteral("فروشگاه دیگر"));

    // Then its own broadcast comes: only the copy that saved ends its save.
    _server->releaseWithheld();
    QTRY_VERIFY(!saving->isSaving());
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("اطلاعات ویرایش شد")});
    QVERIFY(saving->restartNotice());
    QCOMPARE(constants::user().name.value_or(QString()), QStringLiteral("کافه من"));
    QCOMPARE(idle->storeNameField()->text(), QStringLiteral("نام در حال ویرایش"));
}

// Picks a 400 x 300 PNG and checks what reaches the server: a JPEG of 800 x 600, which is twice
// the size at the same 4:3 shape, in at most 100 * 1024 = 102400 bytes.
void StoreProfileTest::logoIsCompressedAndSent() {
    _picks << writePicture(_folder, QStringLiteral("logo.png"), 400, 300);
    StoreProfile* page = openPage();
    page->changeLogo();
    // changeLogo returns while the upload is still running; the picked file is already known at
    // this point.
    QVERIFY(page->isUploading());
    QCOMPARE(page->pickedLogo(), _folder + QStringLiteral("/logo.png"));
    QTRY_VERIFY(!page->isUploading());
    const QList<LoggedRequest> sent = _state->requestsTo(QStringLiteral("apis/stores/edit-logo"));
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].multipart);
    QCOMPARE(sent[0].field(QStringLiteral("code")), QStringLiteral("SC-7-f3a9c1"));
    QCOMPARE(sent[0].field(QStringLiteral("phone")), QStringLiteral("09120000001"));
    QCOMPARE(sent[0].files.size(), 1);
    const testserver::LoggedFile& file = sent[0].files.first();
    QCOMPARE(file.name, QStringLiteral("logo"));
    // The name sent is fixed and does not follow the picked file, which was called logo.png.
    QCOMPARE(file.fileName, QStringLiteral("upload_image.jpg"));
    QCOMPARE(file.contentType, QByteArray("image/jpeg"));
    QVERIFY(file.data.size() <= 100 * 1024);
    QBuffer buffer;
    buffer.setData(file.data);
    buffer.open(QIODevice::ReadOnly);
    // Reads format and size from the uploaded bytes themselves, so a wrong content type or file
    // name could not hide a picture that was never converted.
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(800, 600));
    QVERIFY(constants::storeLogo().startsWith(QStringLiteral("/media/logos/7-")));
    // The stored path begins with a slash while the server's media keys do not, so the first
    // character is cut off before the lookup.
    QCOMPARE(_state->media.value(constants::storeLogo().mid(1)), file.data);
    QCOMPARE(_shown, (QList<ShownMessage>{{QStringLiteral("success"),
                                           QStringLiteral("تصویر پروفایل به روز شد"), 2}}));
}

// The last column tells whether a request goes out at all: a file that cannot be read as a picture
// fails before the upload. A check that is not the boolean true gives the refusal text; an
// unreadable answer, or a logo that is not text, gives the upload error.
void StoreProfileTest::logoFailures_data() {
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");
    QTest::newRow("no picture") << false << QByteArray() << "خطا در خواندن تصویر" << false;
    QTest::newRow("refused") << true << QByteArray(R"({"check":false})")
                             << "بارگذاری با خطا مواجه شد" << true;
    // The word "true" as text is not accepted as the flag, even with a usable logo path beside it.
    QTest::newRow("check no flag") << true << QByteArray(R"({"check":"true","logo":"/x.jpg"})")
                                   << "بارگذاری با خطا مواجه شد" << true;
    QTest::newRow("not JSON") << true << QByteArray("Bad gateway") << "خطا در آپلود تصویر" << true;
    QTest::newRow("logo no text") << true << QByteArray(R"({"check":true,"logo":5})")
                                  << "خطا در آپلود تصویر" << true;
}

void StoreProfileTest::logoFailures() {
    QFETCH(bool, picture);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(bool, sent);
    // A known old path makes it visible if a failed upload were to change it.
    constants::setStoreLogo(QStringLiteral("/media/old.jpg"));
    QString path;
    if (picture) {
        path = writePicture(_folder, QStringLiteral("photo.jpg"), 640, 480);
    } else {
        path = _folder + QStringLiteral("/broken.jpg");
        // The file object goes out of scope with this block, which flushes and closes it before
        // the page reads the path.
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("these bytes are no picture");
    }
    _picks << path;
    if (!answer.isEmpty()) {
        _state->answerNext(QStringLiteral("apis/stores/edit-logo"), answer);
    }
    StoreProfile* page = openPage();
    page->changeLogo();
    QTRY_VERIFY(!page->isUploading());
    QCOMPARE(_shown, (QList<ShownMessage>{{QStringLiteral("error"), message, 2}}));
    QCOMPARE(_state->requestsTo(QStringLiteral("apis/stores/edit-logo")).size(), sent ? 1 : 0);
    // The picked file stays in the frame; the logo path changes only on success.
    QCOMPARE(page->pickedLogo(), path);
    QCOMPARE(constants::storeLogo(), QStringLiteral("/media/old.jpg"));
}

// Two pictures are queued but changeLogo is called three times. The call made during the upload
// must return without opening the picker, which leaves the second picture for the third call and
// gives two requests in the end.
void StoreProfileTest::secondLogoChangeWaitsForTheUpload() {
    _picks << writePicture(_folder, QStringLiteral("one.png"), 400, 300)
           << writePicture(_folder, QStringLiteral("two.png"), 300, 300);
    StoreProfile* page = openPage();
    page->changeLogo();
    QVERIFY(page->isUploading());
    page->changeLogo();
    QCOMPARE(_pickCount, 1);  // no second picker while the first upload runs
    QTRY_VERIFY(!page->isUploading());
    page->changeLogo();
    QCOMPARE(_pickCount, 2);
    QTRY_VERIFY(!page->isUploading());
    QCOMPARE(_state->requestsTo(QStringLiteral("apis/stores/edit-logo")).size(), 2);
}

// A disabled service or a failing position shows a message, but a disabled service alone does not
// stop the search. The operations column lists the calls in order.
void StoreProfileTest::findMyLocation_data() {
    QTest::addColumn<bool>("unavailable");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<bool>("pinned");
    const QStringList all = {"isLocationServiceEnabled", "checkPermission", "getCurrentPosition"};
    // Both messages appear, one after the other, and no pin is set. The permission and operations
    // values play no part here, because the recording service is not used.
    QTest::newRow("this machine has no location service")
        << true << false << 0 << QString()
        << QStringList{"دسترسی به موقعیت مکانی شما غیر فعال است", "خطای نامشخصی رخ داد"}
        << QStringList() << false;
    QTest::newRow("found") << false << true << int(LocationPermission::WhileInUse) << QString()
                           << QStringList() << all << true;
    // The warning is shown and the search goes on to a position and a pin.
    QTest::newRow("service off, position anyway")
        << false << false << int(LocationPermission::Always) << QString()
        << QStringList{"دسترسی به موقعیت مکانی شما غیر فعال است"} << all << true;
    // A denied permission leads to one request for it between the check and the position call. The
    // double still delivers a position, so a pin follows.
    QTest::newRow("denied: asked once more")
        << false << true << int(LocationPermission::Denied) << QString() << QStringList()
        << QStringList{"isLocationServiceEnabled", "checkPermission", "requestPermission",
                       "getCurrentPosition"}
        << true;
    QTest::newRow("position fails")
        << false << true << int(LocationPermission::WhileInUse) << QStringLiteral("timeout")
        << QStringList{"خطای نامشخصی رخ داد"} << all << false;
}

// Sets up the location double from the row, starts a search and waits until it has ended before
// comparing messages, calls and map.
void StoreProfileTest::findMyLocation() {
    QFETCH(bool, unavailable);
    QFETCH(bool, enabled);
    QFETCH(int, permission);
    QFETCH(QString, error);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, operations);
    QFETCH(bool, pinned);
    // Without a stored position the map begins with no pin, so a pin found later can only come
    // from the search.
    seedAccount([](userModel& user) {
        user.latitude.reset();
        user.longitude.reset();
    });
    _useUnavailable = unavailable;
    _location.enabled = enabled;
    // The column holds a plain int, so the enum value is restored here.
    _location.permission = LocationPermission(permission);
    _location.error = error;
    _location.position.latitude = 29.61;
    _location.position.longitude = 52.53;
    StoreProfile* page = openPage();
    _window->show();
    page->findMyLocation();
    QTRY_VERIFY(!page->isLocating());
    QTRY_COMPARE(shownTexts(), messages);
    if (!unavailable) {
        QCOMPARE(_location.operations, operations);
    }
    QTRY_COMPARE(page->map()->pins().size(), pinned ? 1 : 0);
    if (pinned) {
        // A found position is treated like a pin the person placed: size 32 and zoom 17, the same
        // as pinAt gives in saveSendsTheKeysInOrder.
        QCOMPARE(page->map()->pins().first().size, 32);
        QCOMPARE(page->map()->zoom(), 17.0);
        QCOMPARE(page->centre().latitude, 29.61);
        QCOMPARE(page->map()->center().longitude, 52.53);
    }
}

// Compares the two ways the page is opened. The pushed copy has a back button that returns to the
// route below it; the copy opened without the pushed flag has none.
void StoreProfileTest::pushedCopyGoesBackTheSideBarsHasNoBack() {
    auto* navigator = new Navigator(_window);
    navigator->resize(_window->size());
    // A page beneath the copy gives the back button somewhere to return to.
    navigator->push(QStringLiteral("profile"), new QWidget);
    auto* copy = new StoreProfile(DB::instance(), nullptr, true);
    navigator->push(QStringLiteral("store_profile"), copy);
    _window->show();
    QCOMPARE(navigator->currentPage(), copy);
    StoreProfile* sideBars = openPage();
    QVERIFY(!sideBars->findChild<QPushButton*>(QStringLiteral("backButton")));
    auto* back = copy->findChild<QPushButton*>(QStringLiteral("backButton"));
    // Stops the test here if the button is missing, before the pointer is used.
    QVERIFY(back);
    back->click();
    QCOMPARE(navigator->currentRouteName(), QStringLiteral("profile"));
}

// Supplies main with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(StoreProfileTest)
#include "store_profile_test.moc"
