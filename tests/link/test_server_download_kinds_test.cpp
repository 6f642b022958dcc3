/*
 * Feeds broadcasts to a server double and checks what a device downloading afterwards would be
 * given. The first data-driven test injects a list of broadcasts in order, has testserver::rowsNow
 * combine the store's memory with the fixture's rows of one kind, and compares chosen columns as
 * text. The second passes such a memory to testserver::lastTurn for the queue number, and the
 * third watches the stored backlog while the download mark is read. Order matters throughout,
 * since later broadcasts change, remove or reset what earlier ones left. No test opens a link, so
 * the server is not started.
 */
#include "server/download_rows.h"
#include "server/store_books.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The double's download follows every broadcast into the rows of its kind, the way a device that
// followed the broadcast holds them: rows added, changed column by column, removed, in the values
// the devices write; the queue's last number since its last reset; supplier orders announced once
// however many devices sign in.

namespace {

// Broadcasts are injected into this store and its memory is read back; the fixture's rows are
// handed over separately.
constexpr qint64 kStore = 7;

using Broadcasts = QList<QVariantMap>;
// A row's expected columns by the row's key; an empty map: no such row.
using Expected = QMap<QString, QVariantMap>;

// A column's value as text; a list or map as compact JSON.
QString textOf(const QJsonValue& value) {
    // QVariant turns a list or a map into an empty string, so without this branch and the next a
    // nested value would compare as empty whatever it held.
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Numbers and text end up alike: 14000 and "14000" both give 14000, so the comparison does not
    // tell the two apart. A boolean gives true or false, and a missing column gives an empty
    // string.
    return value.toVariant().toString();
}

}  // namespace

// One object runs all the tests, so _store is shared between them and is only read. Each test
// builds its own TestServer and so starts without the broadcasts of another.
class TestServerDownloadKindsTest : public QObject {
    Q_OBJECT

    StoreFixture _store = StoreFixture::small(QDate::currentDate());

private slots:
    // Each data row gives the kind, the broadcasts in order of arrival and the rows expected at
    // the end. Only that end state is compared; a value on the way, such as a first price, shows
    // only through being replaced.
    void aBroadcastChangesItsKindsRows_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Broadcasts>("broadcasts");
        QTest::addColumn<Expected>("expected");

        // The edit replaces price, factor code and serial, which the row holds under price,
        // factorCode and code, and pads the date from 1403/5/1 to 1403/05/01. It carries no
        // addedDate, so the one from the add must survive. The last broadcast names only the
        // purchase, and turns isPassed from 1 into 11.
        QTest::newRow("a purchase edited and its debt paid")
            << "checks"
            << Broadcasts{{{"message", "addCheck"},
                           {"checkId", 900},
                           {"providerId", 501},
                           {"checkPrice", "13200"},
                           {"factorCode", "F-1"},
                           {"checkSerial", ""},
                           {"checkDescription", ""},
                           {"checkDate", ""},
                           {"isPassed", 1},
                           {"addedDate", "2026-01-02T10:00:00.000"},
                           {"allLogs",
                            QVariantList{QVariantMap{{"productId", 101}, {"count", 2}}}}},
                          {{"message", "editCheck"},
                           {"checkId", 900},
                           {"providerId", 501},
                           {"checkPrice", 14000},
                           {"factorCode", "F-1b"},
                           {"checkSerial", "77"},
                           {"checkDescription", "d"},
                           {"checkDate", "1403/5/1"},
                           {"items", QVariantList()},
                           {"productCount", QVariantList()}},
                          {{"message", "changeCheckSituation"}, {"checkId", 900}}}
            << Expected{{"900",
                         {{"price", "14000"},
                          {"factorCode", "F-1b"},
                          {"code", "77"},
                          {"date", "1403/05/01"},
                          {"isPassed", "11"},
                          {"addedDate", "2026-01-02T10:00:00.000"}}}};
        // Raw-material purchases have add and delete messages of their own but share the checks
        // kind, so the delete must find the row the other message made.
        QTest::newRow("a raw-material purchase deleted")
            << "checks"
            << Broadcasts{{{"message", "addInitFactorCheck"},
                           {"checkId", 901},
                           {"providerId", 0},
                           {"checkPrice", "100"},
                           {"factorCode", "M"},
                           {"checkDescription", ""},
                           {"situation", 0}},
                          {{"message", "deleteInitCheck"}, {"checkId", 901}}}
            << Expected{{"901", {}}};
        // The add brings the name as name and the rename as newName; both must land in the one
        // name column.
        QTest::newRow("a supplier added and renamed")
            << "providers"
            << Broadcasts{{{"message", "addProvider"}, {"providerId", 902}, {"name", "الف"}},
                          {{"message", "updateProviderName"},
                           {"providerId", 902},
                           {"newName", "ب"}}}
            << Expected{{"902", {{"name", "ب"}}}};
        // Expense 903 is gone at the end, so its date, sent as a list of numbers, is not compared.
        // The third broadcast is a stock change, yet with isExpense set it also makes expense 904
        // out of its expense fields; the product's new count is not looked at here.
        QTest::newRow("an expense deleted, a write-off booked")
            << "expenses"
            << Broadcasts{{{"message", "addNewExpense"},
                           {"id", 903},
                           {"name", "اجاره"},
                           {"price", "5"},
                           {"date", QVariantList{2026, 1, 2}}},
                          {{"message", "deleteExpense"}, {"expenseId", 903}},
                          {{"message", "editStoreProductCount"},
                           {"storeProductId", 101},
                           {"newCount", "3"},
                           {"isExpense", "1"},
                           {"expenseId", 904},
                           {"expenseName", "کسر موجودی"},
                           {"expenseDate", "2026-01-02"},
                           {"expensePrice", 700}}}
            << Expected{
                   {"903", {}},
                   {"904", {{"name", "کسر موجودی"}, {"date", "2026-01-02"}, {"price", "700"}}}};
        // The update gives 905 a date its add did not have, so a column can appear after the row
        // does. Deleting 906 must leave 905 in place.
        QTest::newRow("reminders added, changed, deleted")
            << "reminders"
            << Broadcasts{{{"message", "addNewReminder"}, {"id", 905}, {"title", "a"}},
                          {{"message", "addNewReminder"}, {"id", 906}, {"title", "b"}},
                          {{"message", "updateReminder"},
                           {"id", 905},
                           {"title", "c"},
                           {"date", "2026-02-01"}},
                          {{"message", "deleteReminder"}, {"id", 906}}}
            << Expected{{"905", {{"title", "c"}, {"date", "2026-02-01"}}}, {"906", {}}};
        // Placing order 907 again replaces only its lines: the count goes from 1 to 2, while table
        // 5, turn 12 and the approval stay, although the second message says table 6 and turn 13.
        // Order 908 is there to be deleted without touching 907.
        QTest::newRow("table orders approved, placed again, deleted")
            << "waiting_invoices"
            << Broadcasts{{{"message", "addOrder"},
                           {"invoiceId", 907},
                           {"tableNumber", "5"},
                           {"orders", "{\"0\":{\"productId\":101,\"count\":1}}"},
                           {"turn", 12}},
                          {{"message", "approveOrder"}, {"invoiceId", 907}},
                          {{"message", "addOrder"},
                           {"invoiceId", 907},
                           {"tableNumber", "6"},
                           {"orders", "{\"0\":{\"productId\":101,\"count\":2}}"},
                           {"turn", 13}},
                          {{"message", "addOrder"}, {"invoiceId", 908}, {"orders", "{}"}},
                          {{"message", "deleteOrder"}, {"invoiceId", 908}}}
            << Expected{{"907",
                         {{"approved", "1"},
                          {"tableNumber", "5"},
                          {"turn", "12"},
                          {"allOrders", "{\"0\":{\"productId\":101,\"count\":2}}"}}},
                        {"908", {}}};
        // The add takes its row from the employee map in the result. The edit has its columns in
        // the payload and the id in the result, and the toggle has both in the result. The false
        // of isActive must be held as 0, since a JSON false would read as the text false. The last
        // add has a failed check and no id, and must leave 909 as it was.
        QTest::newRow("staff edited, set inactive, paid")
            << "employees"
            << Broadcasts{{{"message", "storeEmployeeActionBroadcast"},
                           {"action", "add"},
                           {"result",
                            QVariantMap{{"check", true},
                                        {"id", 909},
                                        {"employee", QVariantMap{{"id", 909}, {"name", "علی"}}}}}},
                          {{"message", "storeEmployeeActionBroadcast"},
                           {"action", "edit"},
                           {"payload", QVariantMap{{"role", "صندوق"}}},
                           {"result", QVariantMap{{"check", true}, {"id", 909}}}},
                          {{"message", "storeEmployeeActionBroadcast"},
                           {"action", "toggle"},
                           {"result",
                            QVariantMap{{"check", true}, {"id", 909}, {"isActive", false}}}},
                          {{"message", "storeEmployeeActionBroadcast"},
                           {"action", "add"},
                           {"result", QVariantMap{{"check", false}}}}}
            << Expected{{"909", {{"name", "علی"}, {"role", "صندوق"}, {"isActive", "0"}}}};
        // The payload's id means two things: in the add it is the employee, 909, stored as
        // employeeId, and the slip's own id 910 comes from the result. In the toggle the payload's
        // id is the slip itself.
        QTest::newRow("a salary slip marked paid")
            << "salary_slips"
            << Broadcasts{{{"message", "storeEmployeeActionBroadcast"},
                           {"action", "add_salary_slip"},
                           {"payload", QVariantMap{{"id", 909}, {"month", 5}, {"isPaid", 0}}},
                           {"result", QVariantMap{{"check", true}, {"id", 910}}}},
                          {{"message", "storeEmployeeActionBroadcast"},
                           {"action", "toggle_salary_slip_paid"},
                           {"payload", QVariantMap{{"id", 910}, {"isPaid", 1}}},
                           {"result", QVariantMap{{"check", true}}}}}
            << Expected{{"910", {{"employeeId", "909"}, {"month", "5"}, {"isPaid", "1"}}}};
        // No broadcast adds customer 11, so the row comes from the fixture. The lottery value of
        // 5000 is not in the message and shows that an edit keeps the columns it does not name.
        QTest::newRow("a customer's details edited")
            << "users"
            << Broadcasts{{{"message", "editStoreUser"},
                           {"userId", 11},
                           {"name", "مریم ک"},
                           {"address", "تجریش"}}}
            << Expected{{"11", {{"name", "مریم ک"}, {"address", "تجریش"}, {"lottery", "5000"}}}};
        // Both messages carry a serial and the row holds it as kID, so the later one,
        // 6260001000012, must replace 111. The second has no name, and the new name must outlast
        // it.
        QTest::newRow("a product renamed and given a barcode twice")
            << "products"
            << Broadcasts{{{"message", "updateStoreProduct"},
                           {"productId", 101},
                           {"name", "اسپرسو دوبل"},
                           {"serial", "111"},
                           {"category", ""}},
                          {{"message", "updateProductSerial"},
                           {"productId", 101},
                           {"serial", "6260001000012"}}}
            << Expected{{"101", {{"name", "اسپرسو دوبل"}, {"kID", "6260001000012"}}}};
        // The formula comes once as JSON text and once as a list. The second save must replace the
        // first instead of adding a row, because a second row for product 103 would fail the count
        // of one.
        QTest::newRow("a formula saved again")
            << "init_formulas"
            << Broadcasts{{{"message", "saveFormula"},
                           {"mainProductId", 103},
                           {"allInitProduct", "[{\"initProductId\":1,\"count\":1}]"}},
                          {{"message", "saveFormula"},
                           {"mainProductId", 103},
                           {"allInitProduct", QVariantList{QVariantMap{{"initProductId", 2}}}}}}
            << Expected{{"103", {{"allInitProduct", "[{\"initProductId\":2}]"}}}};
    }
    void aBroadcastChangesItsKindsRows() {
        QFETCH(QString, kind);
        QFETCH(Broadcasts, broadcasts);
        QFETCH(Expected, expected);
        TestServer server;
        // Injected strictly in list order: an edit or delete before its add would have no row to
        // work on.
        for (const QVariantMap& broadcast : broadcasts) server.injectBroadcast(kStore, broadcast);
        // The starting rows are the fixture's for this kind, so a data row can change a fixture
        // row as well as one it adds itself.
        const QJsonArray rows =
            testserver::rowsNow(kind, _store.rows.value(kind), server.storeMemory(kStore));
        // Formula rows are looked up by their product, the other kinds by id.
        const QString key = kind == QLatin1String("init_formulas") ? "mainProductId" : "id";
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // All matches are gathered instead of stopping at the first, so that a row added twice
            // is noticed.
            QList<QJsonObject> found;
            for (const QJsonValue& row : rows) {
                if (row.toObject().value(key).toVariant().toString() == it.key())
                    found << row.toObject();
            }
            // An empty map stands for a deleted row, so there are no columns to go through.
            if (it.value().isEmpty()) {
                QVERIFY2(found.isEmpty(), qPrintable(it.key()));
                continue;
            }
            QCOMPARE(found.size(), 1);
            for (auto column = it.value().cbegin(); column != it.value().cend(); ++column) {
                // Only the columns named in the data are compared; others in the row may hold
                // anything.
                QCOMPARE(textOf(found.first().value(column.key())), column.value().toString());
            }
        }
    }

    // The last number a counter, an upload or a table order gave out since the queue's last
    // reset: 0 after a reset, and a number given before the reset (an offline sale uploaded
    // later, a sale of yesterday's cycle) raises nothing.
    void theQueueNumberIsTheLastGivenOutSinceTheReset_data() {
        QTest::addColumn<Broadcasts>("broadcasts");
        QTest::addColumn<qint64>("last");
        const QDateTime now = QDateTime::currentDateTime();
        // Builds a sale with its own date and time, which the cases about earlier sales depend on.
        // The time is cut to whole seconds, so those cases go back by minutes or a day, well
        // beyond what the cut can hide.
        const auto sale = [](const char* kind, qint64 turn, const QDateTime& at) {
            return QVariantMap{{"message", kind},
                               {"turn", turn},
                               {"date", at.date().toString(Qt::ISODate)},
                               {"time", at.time().toString(QStringLiteral("HH:mm:ss"))}};
        };
        // With no broadcast to go by, the result is the 7 that the test passes to lastTurn as the
        // summary's value.
        QTest::newRow("nothing given: the summary's") << Broadcasts{} << qint64(7);
        // The later 12 must not lower the 30: the highest number counts, not the newest.
        QTest::newRow("the highest given, text or number")
            << Broadcasts{{{"message", "addMainOrder"}, {"turn", "30"}},
                          {{"message", "addMainOrder"}, {"turn", 12}}}
            << qint64(30);
        // The result is 0 and not the summary's 7, so a reset must be told apart from having no
        // numbers at all.
        QTest::newRow("reset") << Broadcasts{{{"message", "addMainOrder"}, {"turn", 30}},
                                             {{"message", "resetTurn"}}}
                               << qint64(0);
        // The 21 from before the reset is dropped and counting goes on from 1. Neither order
        // carries a date or time, so here only their place around the reset decides.
        QTest::newRow("reset, then a table order")
            << Broadcasts{{{"message", "addOrder"}, {"invoiceId", 990}, {"turn", 21}},
                          {{"message", "resetTurn"}},
                          {{"message", "addOrder"}, {"invoiceId", 991}, {"turn", 1}}}
            << qint64(1);
        // The upload arrives after the reset and 31 is above 30, but its sale is timed two minutes
        // before, so the result stays 0.
        QTest::newRow("reset, then an upload of a sale made before it")
            << Broadcasts{sale("addMainOrder", 30, now),
                          {{"message", "resetTurn"}},
                          sale("addPreMainInvoiceToMainInvoices", 31, now.addSecs(-120))}
            << qint64(0);
        // No reset is involved: the 40 is left out because its sale is dated a day earlier, which
        // leaves today's 3.
        QTest::newRow("a sale of yesterday's cycle uploaded today")
            << Broadcasts{sale("addMainOrder", 3, now),
                          sale("addPreMainInvoiceToMainInvoices", 40, now.addDays(-1))}
            << qint64(3);
    }
    void theQueueNumberIsTheLastGivenOutSinceTheReset() {
        QFETCH(Broadcasts, broadcasts);
        QFETCH(qint64, last);
        TestServer server;
        for (const QVariantMap& broadcast : broadcasts) server.injectBroadcast(kStore, broadcast);
        QCOMPARE(testserver::lastTurn(server.storeMemory(kStore), QJsonValue(7)).toInteger(), last);
    }

    // A sign-in numbers nothing again: the download's mark is the newest broadcast, supplier
    // orders included, and the backlog holds each announcement once.
    void aSignInAnnouncesNoSupplierOrderAgain() {
        TestServer server;
        // These two announcements are in the store before the first sign-in, so a sign-in that
        // announced them again would lengthen the backlog.
        for (qint64 order : {801, 802})
            server.addMissedBroadcast(
                kStore,
                {{"message", "addNewProviderOrder"}, {"invoiceId", order}, {"situation", "a"}});
        for (int signIn = 0; signIn < 3; ++signIn) {
            server.injectBroadcast(kStore,
                                   {{"message", "addProvider"}, {"providerId", 950 + signIn}});
            // The newest id is read before the mark and again after it. The first comparison shows
            // that the mark is that broadcast, the second that asking for the mark stored nothing
            // new.
            const qint64 newest = server.storedBroadcasts(kStore).last().id;
            QCOMPARE(server.downloadMark(kStore, 0), newest);
            QCOMPARE(server.storedBroadcasts(kStore).last().id, newest);
        }
        // Two supplier orders and one added supplier per round make five; repeated announcements
        // would raise the count.
        QCOMPARE(server.storedBroadcasts(kStore).size(), 2 + 3);
    }
};

QTEST_MAIN(TestServerDownloadKindsTest)
#include "test_server_download_kinds_test.moc"
