/*
 * Drives the group message panel and the sheets around it (confirmation, product picker, batch
 * report) against a real database in a fresh directory, with the clock, balance and network
 * replaced through ports. Database reads finish later and are awaited, while posts are held in a
 * recorder until the test answers them, so a test can look at the state between request and
 * answer. Panels and sheets hang on one window per test, and deleting that window tears them down.
 * The SMS balance lives in constants and is reset to 100 before each test.
 */
#include "components/animated_glass_message.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/dept/debt_test_support.h"
#include "screens/store_users/message_panel.h"
#include "screens/store_users/select_product.h"
#include "screens/store_users/send_message_approve.h"
#include "screens/store_users/sms_panel_report.h"
#include "support/fake_answers.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <QPushButton>
#include <QtTest>

using namespace debttest;

namespace {

struct Posted {
    QString path;
    FormFields fields;
    HttpClient::Completion done;
};

// A post port that keeps each request; the test answers it.
struct PostRecorder {
    // Requests wait here in the order they were posted, and answer() serves the oldest one first.
    QList<Posted> posted;
    // The port captures this recorder by address, so the recorder must outlive every view that was
    // given the port. The context object is ignored: a view deleted before its answer is not
    // protected from the completion.
    SendMessageApprove::Post port() {
        return [this](const QString& path, const FormFields& fields, QObject*,
                      HttpClient::Completion done) {
            posted.append({path, fields, std::move(done)});
        };
    }
    // The request is taken off the list before its completion runs, so a completion that posts
    // again appends to a consistent list. There must be a waiting request, as takeFirst needs a
    // non-empty list.
    void answer(const QByteArray& body) { posted.takeFirst().done(answerOf(body)); }
};

// Builds on the credit sale but clears the debt flag, so these buyers stay out of the debtor
// preset. The single order line carries the product id that filterByProduct looks for.
StoreMainInvoice sale(qint64 id, const QString& phone, const QString& date, qint64 productId) {
    StoreMainInvoice invoice = creditSale(id, phone, 1000, 0, date);
    invoice.hasDebt = false;
    invoice.allOrders =
        QStringLiteral(R"([{"productId":%1,"basePrice":1000,"count":1}])").arg(productId);
    return invoice;
}

}  // namespace

class MessagePanelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pagesOfThirty();
    void presetsReadTheirAudience();
    void newerRequestDropsAnOlderOne();
    void textIsCountedAndCut();
    void sendChecksThenOpensTheConfirmation();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void productPicker();
    void reportListsBatchesAndDetails();

private:
    MessagePanel* makePanel();
    QWidget* _window = nullptr;
    // Fixes "today" at 2024-03-20, so the sales dated 2024-03-20 and 2024-03-19 are today's and
    // yesterday's on whatever day the test runs.
    FakeClock _clock{QDateTime(QDate(2024, 3, 20), QTime(12, 0))};
    PostRecorder _posts;
};

void MessagePanelTest::init() {
    AnimatedGlassMessage::setTimeScale(0.01);
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("message_panel"))));
    _window = new QWidget;
    _window->resize(1100, 900);
    _window->show();
    // Tests read posted.first() and the list's size, so nothing recorded by an earlier test may
    // remain.
    _posts.posted.clear();
    constants::setSmsCount(100);
}

void MessagePanelTest::cleanup() {
    // Takes the panels and sheets with it. It comes before the close because a panel holds a
    // reference to the database.
    delete _window;
    DB::instance().close();
}

// The panel belongs to _window, so callers never delete it. The balance port reads constants at
// each call, which lets a test change the credit after the panel has been built.
MessagePanel* MessagePanelTest::makePanel() {
    MessagePanel::Ports ports;
    ports.clock = &_clock;
    ports.pageDelayMs = 0;
    ports.balance = [] { return constants::smsCount(); };
    ports.post = _posts.port();
    auto* panel = new MessagePanel(DB::instance(), ports, _window);
    panel->resize(_window->size());
    panel->show();
    return panel;
}

void MessagePanelTest::pagesOfThirty() {
    for (int i = 1; i <= 30; ++i) {
        // Customer 5 gets a blank name and must still be listed, or the first page would hold 29
        // rows. Phones are padded to seven digits after the prefix, so 1 gives 09120000001.
        storeCustomer(i, i == 5 ? QStringLiteral("  ") : QStringLiteral("مشتری %1").arg(i),
                      QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
    }
    MessagePanel* panel = makePanel();
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->users().size(), 30);
    // The highest id, the last one stored, comes first.
    QCOMPARE(panel->users().first().id, 30);
    QVERIFY(panel->hasMore());  // exactly 30: one more read
    panel->loadMoreUsers();
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->users().size(), 30);
    QVERIFY(!panel->hasMore());
    // Customers are selected as they are loaded, so the full list counts without a tap.
    QCOMPARE(panel->selectedCount(), 30);
}

void MessagePanelTest::presetsReadTheirAudience() {
    storeCustomer(1, QStringLiteral("امروزی"), kPhone);
    storeCustomer(2, QStringLiteral(" "), kOtherPhone);
    storeCustomer(3, QStringLiteral("بدهکار"), QStringLiteral("09123333333"));
    storeSale(sale(1, kPhone, QStringLiteral("2024-03-20"), 5));
    // Product 55 contains the digits of product 5, so a filter that only searched the order text
    // for "5" would find this buyer too.
    storeSale(sale(2, kOtherPhone, QStringLiteral("2024-03-19"), 55));
    storeSale(creditSale(3, QStringLiteral("09123333333"), 900, 0, QStringLiteral("2023-01-01")));
    MessagePanel* panel = makePanel();
    QTRY_VERIFY(!panel->isLoading());
    // Looks presets up by label so the cases do not depend on their positions in the list; -1
    // means that no preset has the label.
    auto presetIndex = [](const QString& label) {
        for (int i = 0; i < groupsms::presets().size(); ++i)
            if (groupsms::presets().at(i).label == label)
                return i;
        return -1;
    };
    struct Case {
        QString label;
        QList<qint64> ids;
    };
    const QList<Case> cases = {{QStringLiteral("مشتری‌های امروز"), {1}},
                               {QStringLiteral("مشتری‌های دیروز"), {2}},
                               {QStringLiteral("مشتری‌های دارای بدهی"), {3}},
                               {QStringLiteral("۱۰۰ مشتری آخر"), {1, 2, 3}}};
    for (const Case& c : cases) {
        panel->choosePreset(presetIndex(c.label));
        QVERIFY(panel->isFiltered());
        QTRY_VERIFY(!panel->isLoading());
        QList<qint64> ids;
        for (const StoreUser& user : panel->users()) ids.append(user.id);
        QCOMPARE(ids, c.ids);
        QCOMPARE(panel->filterLabel(), c.label);
    }
    // A blank name reads "بدون نام" in a filtered list.
    panel->choosePreset(presetIndex(QStringLiteral("مشتری‌های دیروز")));
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->users().first().name, QStringLiteral("بدون نام"));
    // Buyers of product 5 are not those of product 55.
    panel->filterByProduct(5, 100);
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->users().size(), 1);
    QCOMPARE(panel->users().first().id, 1);
    // The clear button brings all customers back and leaves the label.
    panel->filterByDates(QDate(2024, 3, 19), QDate(2024, 3, 20));
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->users().size(), 2);
    QCOMPARE(panel->startText(), QStringLiteral("1402/12/29"));
    panel->clearDates();
    QVERIFY(!panel->isFiltered());
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->users().size(), 3);
    // Neither the product filter nor the date filter touched the label, so it still names the
    // preset chosen last.
    QCOMPARE(panel->filterLabel(), QStringLiteral("مشتری‌های دیروز"));
}

void MessagePanelTest::newerRequestDropsAnOlderOne() {
    storeCustomer(1, QStringLiteral("الف"), kPhone);
    storeSale(sale(1, kPhone, QStringLiteral("2024-03-20"), 5));
    MessagePanel* panel = makePanel();
    // The debtor preset (no debtors) starts, and the newest buyers take over before it ends.
    panel->choosePreset(9);
    panel->choosePreset(3);
    QTRY_VERIFY(!panel->isLoading());
    // Let the first read end too: its rows must not reach the list.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The debtor read finds nobody, so had its late result been accepted, the list would be empty
    // here instead of holding one buyer.
    QCOMPARE(panel->users().size(), 1);
    QCOMPARE(panel->filterLabel(), groupsms::presets().at(3).label);
}

void MessagePanelTest::textIsCountedAndCut() {
    MessagePanel* panel = makePanel();
    // An empty text already counts as one part, with zero characters.
    QCOMPARE(panel->length().parts, 1);
    QCOMPARE(panel->length().characters, 0);
    panel->messageField()->setPlainText(QString(63, QLatin1Char('a')));
    QCOMPARE(panel->length().parts, 2);
    // 310 units are the most that pass, at five parts. One more is over the limit, and the field
    // is then cut to 309, not to 310, with a message to the user.
    panel->messageField()->setPlainText(QString(310, QLatin1Char('a')));
    QCOMPARE(panel->length().parts, 5);
    QCOMPARE(panel->messageText().size(), 310);
    panel->messageField()->setPlainText(QString(311, QLatin1Char('a')));
    QCOMPARE(panel->messageText().size(), 309);
    QCOMPARE(panel->length().characters, 309);
    QCOMPARE(
        lastShownMessage(_window),
        QStringLiteral(
            "طول متن نوشته شده نمی‌تواند بیش از ۵ پیام باشد"));
}

void MessagePanelTest::sendChecksThenOpensTheConfirmation() {
    storeCustomer(1, QStringLiteral("الف"), kPhone);
    storeCustomer(2, QStringLiteral("ب"), kOtherPhone);
    MessagePanel* panel = makePanel();
    QTRY_COMPARE(panel->users().size(), 2);
    // One part to the two selected customers needs 2, so a credit of 1 stops the send before any
    // sheet opens.
    constants::setSmsCount(1);
    panel->messageField()->setPlainText(QStringLiteral("سلام & #"));
    panel->send();
    QVERIFY(lastShownMessage(_window).startsWith(QStringLiteral("شما اعتبار کافی")));
    constants::setSmsCount(groupsms::kUnlimited);
    // Both customers start selected, so toggling the first row leaves one, below the minimum of
    // two. Credit is unlimited by now, which leaves the selection as the only reason to refuse.
    panel->toggle(0);
    panel->send();
    QCOMPARE(lastShownMessage(_window),
             QStringLiteral("باید حداقل ۲ مشتری را جهت ارسال پیام انتخاب کنید"));
    panel->selectAll(true);
    panel->send();
    // Exactly one sheet also proves that the two refused sends opened none.
    QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 1);
    auto* approve = qobject_cast<SendMessageApprove*>(
        CustomModalBottomSheet::openSheets(_window).last()->view());
    QVERIFY(approve);
    approve->sendButton()->click();
    QCOMPARE(_posts.posted.size(), 1);
    QCOMPARE(_posts.posted.first().path, QStringLiteral("apis/send-list-sms-d"));
    const FormFields fields = _posts.posted.first().fields;
    // Phones are joined with commas in list order, newest customer first. The text is expected as
    // typed, with "&" and "#" unescaped, because the fields are still plain pairs at this point.
    QCOMPARE(fields.at(0), qMakePair(QStringLiteral("allUsers"), kOtherPhone + "," + kPhone));
    QCOMPARE(fields.at(1), qMakePair(QStringLiteral("message"), QStringLiteral("سلام & #")));
    QCOMPARE(fields.at(2).first, QStringLiteral("code"));
    QCOMPARE(fields.at(3).first, QStringLiteral("phone"));
    _posts.answer(R"({"check":true,"send":true})");
    QCOMPARE(constants::smsCount(), std::optional<int>(groupsms::kUnlimited));
}

void MessagePanelTest::confirmationAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("balance");
    QTest::addColumn<QString>("message");
    // The confirmation is built with 2 parts for 3 phones, so a queued batch costs 6 and 100
    // becomes 94. In the other rows nothing is charged, even where the sheet closes.
    QTest::newRow("queued")
        << QByteArray(R"({"check":true,"send":true})") << true << 94
        << QStringLiteral(
               "پیام‌های شما با موفقیت در صف ارسال قرار گرفت");
    QTest::newRow("checked, not sent")
        << QByteArray(R"({"check":true,"send":false})") << true << 100
        << QStringLiteral("ارسال پیام با خطا مواجه شد. لطفاً با پشتیبانی تماس بگیرید");
    QTest::newRow("refused") << QByteArray(R"({"check":false})") << false << 100
                             << QStringLiteral("خطای سرور رخ داد");
    QTest::newRow("not json") << QByteArray("<html>") << false << 100
                              << QStringLiteral("خطا در برقراری ارتباط با سرور");
}

void MessagePanelTest::confirmationAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(bool, closes);
    QFETCH(int, balance);
    QFETCH(QString, message);
    auto* approve = new SendMessageApprove(
        2, 3, QStringLiteral("متن"),
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, _posts.port());
    QPointer<CustomModalBottomSheet> sheet(customModalBottomSheet(_window, approve));
    approve->sendButton()->click();
    QVERIFY(approve->isSending());
    // The first request is still unanswered, so this call must be ignored; otherwise the same
    // batch would be posted twice.
    approve->send();  // one request at a time
    QCOMPARE(_posts.posted.size(), 1);
    _posts.answer(body);
    QTRY_COMPARE(sheet.isNull(), closes);
    QCOMPARE(constants::smsCount(), std::optional<int>(balance));
    QCOMPARE(lastShownMessage(_window), message);
    // The view is deleted along with a closed sheet, so it may be read only when the sheet stayed
    // open. It must be idle again there, so that the user can retry.
    if (!closes) {
        QVERIFY(!approve->isSending());
    }
}

void MessagePanelTest::productPicker() {
    QList<StoreProducts> products;
    for (int i = 1; i <= 25; ++i) {
        StoreProducts p;
        p.id = i;
        p.name = QStringLiteral("Cake %1").arg(i);
        p.kID = QStringLiteral("62600%1").arg(i, 3, 10, QLatin1Char('0'));
        products.append(p);
    }
    // All 25 names match whatever the case, but the result stops at 20. The next search finds a
    // product by its kID: 17 is padded to 017, giving 62600017.
    QCOMPARE(SelectProduct::matching(products, QStringLiteral("cake")).size(), 20);
    QCOMPARE(SelectProduct::matching(products, QStringLiteral("62600017")).first().id, 17);
    auto* picker = new SelectProduct([products] { return products; });
    QList<QVariant> results;
    customModalBottomSheet(_window, picker, [&results](const QVariant& r) { results.append(r); });
    picker->confirm();
    QCOMPARE(lastShownMessage(_window), QStringLiteral("هیچ محصولی انتخاب نشده است"));
    picker->searchField()->setText(QStringLiteral("cake 2"));
    // Applies the typed text at once, so the hits can be read on the next line.
    picker->filterNow();
    QVERIFY(!picker->hits().isEmpty());
    // "cake 2" fits product 2 and also 20 to 25; the first hit is product 2.
    picker->choose(0);
    QCOMPARE(picker->chosenId(), 2);
    picker->countField()->clear();
    picker->confirm();
    // A chosen product with an empty count is not enough: confirm hands back nothing until the
    // count is filled in.
    QVERIFY(results.isEmpty());
    picker->countField()->setText(QStringLiteral("250"));
    picker->confirm();
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().toMap(), (QVariantMap{{"id", 2}, {"limit", 250}}));
}

void MessagePanelTest::reportListsBatchesAndDetails() {
    auto* report = new SMSPanelReport(_posts.port(), _window);
    // The report posts its request while being constructed, so it is loading before the test has
    // answered anything.
    QVERIFY(report->isLoading());
    QCOMPARE(_posts.posted.first().path, QStringLiteral("apis/sms-reports-d"));
    // The second batch has no "response" list at all and must still be counted as a report.
    _posts.answer(R"({"check":true,"allReports":[
        {"text":"a","date":"2024-03-20","situation":"ارسال شده","numbers":2,
         "response":[{"receptor":"0912","statustext":"ارسال شده","cost":2400}]},
        {"text":"b","date":"2024-03-21","situation":"در انتظار تایید","numbers":1}]})");
    QVERIFY(!report->isLoading());
    QCOMPARE(report->reports().size(), 2);
    report->showReportDetails(1);
    QCOMPARE(CustomModalBottomSheet::openSheets(_window).size(), 1);
    // A refresh answered with "check" false keeps the cards.
    report->getData();
    _posts.answer(R"({"check":false})");
    QCOMPARE(report->reports().size(), 2);
}

QTEST_MAIN(MessagePanelTest)
#include "message_panel_test.moc"
