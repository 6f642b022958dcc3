/*
 * Sends a group SMS from the confirmation sheet over HTTP and checks both ends: the balance and
 * messages the user sees, and the batch the server double holds afterwards. Each test gets its own
 * server, client and window from init, while the account and the SMS balance are process-wide
 * values in constants, so a test sets the balance it relies on. The function made by post() is
 * handed to the confirmation view and to the report alike. Answers arrive through the event loop,
 * which is why results are awaited with the QTRY macros.
 */
#include "components/animated_glass_message.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "models/group_sms_rules.h"
#include "screens/store_users/send_message_approve.h"
#include "screens/store_users/sms_panel_report.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "support/fake_answers.h"

#include <QPushButton>
#include <QtTest>

using namespace testserver;

// A group SMS through the real HTTP client to the server double: the double records the batch
// once with the text and phones as sent, and a report asked for afterwards (as another device
// would) lists it with its recipients and their cost.
class GroupSmsEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        AnimatedGlassMessage::setTimeScale(0.01);
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        _client = std::make_unique<HttpClient>();
        // The callback asks the server for its address each time it is called, so _server has to
        // stay alive for as long as the client may post.
        _client->setBaseAddress([this] { return _server->baseAddress(); });
        HttpState::of(*_server).addStore(StoreFixture::small(QDate::currentDate()));
        const StoreFixture* store = HttpState::of(*_server).storeByPhone("09120000001");
        QVERIFY(store);
        userModel account;
        account.id = store->userId;
        account.userName = store->phone;
        account.userCode = store->userCode;
        // The double compares the account's code with the store's, so the account is copied from
        // its own fixture. Setting it before each test also undoes the stranger account that
        // wrongCodeIsRefused leaves in constants.
        constants::setUser(account);
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 800);
        _window->show();
    }
    void cleanup() {
        // Reverse order of creation: views in the window post through _client, and the client's
        // address callback dereferences _server.
        _window.reset();
        _client.reset();
        _server.reset();
    }

    void batchIsRecordedOnceAndReported_data() {
        QTest::addColumn<int>("balance");
        QTest::addColumn<int>("after");
        // Credit falls by parts times recipients: 2 parts to 2 phones cost 4, so 50 becomes 46.
        // The unlimited marker is not an amount to subtract from and must come out unchanged.
        QTest::newRow("counted credit") << 50 << 50 - 2 * 2;
        QTest::newRow("unlimited") << groupsms::kUnlimited << groupsms::kUnlimited;
    }
    void batchIsRecordedOnceAndReported() {
        QFETCH(int, balance);
        QFETCH(int, after);
        constants::setSmsCount(balance);
        // 70 units: two parts.
        const QString text = QStringLiteral("تخفیف ویژه & کد #12 + هدیه = ") + QString(40, 'x');
        const QStringList phones = {QStringLiteral("09121111111"), QStringLiteral("09122222222")};
        auto* approve =
            new SendMessageApprove(groupsms::lengthOf(text).parts, 2, text, phones, post());
        // The pointer turns null when the sheet is deleted, which is how the test sees that a
        // successful send closed it. The approve view goes with its sheet, so it is not touched
        // after that.
        QPointer<CustomModalBottomSheet> sheet(customModalBottomSheet(_window.get(), approve));
        approve->sendButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 10000);
        QCOMPARE(
            lastShownMessage(_window.get()),
            QStringLiteral(
                "پیام‌های شما با موفقیت در صف ارسال قرار گرفت"));
        QCOMPARE(constants::smsCount(), std::optional<int>(after));

        const StoreFixture* store = HttpState::of(*_server).storeByPhone("09120000001");
        QCOMPARE(store->smsBatches.size(), 1);
        const QJsonObject batch = store->smsBatches.first().toObject();
        QCOMPARE(batch.value("text").toString(), text);
        QCOMPARE(batch.value("numbers").toInt(), 2);

        // A new report object starts without rows, so what it lists can only come from the
        // server's answer.
        SMSPanelReport report(post());
        QTRY_VERIFY_WITH_TIMEOUT(!report.isLoading(), 10000);
        QCOMPARE(report.reports().size(), 1);
        const SMSReportModel& listed = report.reports().first();
        QCOMPARE(listed.message, text);
        QCOMPARE(listed.status, QStringLiteral("تایید شده"));
        QCOMPARE(listed.recipients.size(), 2);
        QCOMPARE(listed.recipients.at(1).toMap().value("receptor").toString(), phones.at(1));
        QCOMPARE(listed.recipients.at(0).toMap().value("cost").toInt(), 2400);
    }

    // A refusal forced through the double's override queue keeps the sheet open, and the
    // user may send again.
    void refusalKeepsTheSheetOpen() {
        // One part to two phones needs 2 of these 10. The refused try must leave 10, and the
        // accepted one brings it to 8.
        constants::setSmsCount(10);
        HttpState::of(*_server).answerNext(QStringLiteral("apis/send-list-sms-d"),
                                           R"({"check":false})");
        auto* approve = new SendMessageApprove(1, 2, QStringLiteral("سلام"),
                                               {QStringLiteral("1"), QStringLiteral("2")}, post());
        QPointer<CustomModalBottomSheet> sheet(customModalBottomSheet(_window.get(), approve));
        approve->sendButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!approve->isSending(), 10000);
        QVERIFY(!sheet.isNull());
        QCOMPARE(lastShownMessage(_window.get()), QStringLiteral("خطای سرور رخ داد"));
        QCOMPARE(constants::smsCount(), std::optional<int>(10));
        // The forced answer served one request, so this one gets the double's usual handling.
        approve->sendButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 10000);
        QCOMPARE(constants::smsCount(), std::optional<int>(8));
    }

    // Another store's code is refused by the double.
    void wrongCodeIsRefused() {
        userModel stranger = constants::user();
        stranger.userCode = QStringLiteral("not-the-code");
        constants::setUser(stranger);
        SMSPanelReport report(post());
        QTRY_VERIFY_WITH_TIMEOUT(!report.isLoading(), 10000);
        QVERIFY(report.reports().isEmpty());
    }

private:
    // The returned function looks up _client when it is called and passes the context and
    // completion on untouched, so it may be used only between init and cleanup.
    SendMessageApprove::Post post() {
        return [this](const QString& path, const FormFields& fields, QObject* context,
                      HttpClient::Completion done) {
            _client->postForm(path, fields, context, std::move(done));
        };
    }

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _client;
    std::unique_ptr<QWidget> _window;
};

QTEST_MAIN(GroupSmsEndToEndTest)
#include "group_sms_end_to_end_test.moc"
