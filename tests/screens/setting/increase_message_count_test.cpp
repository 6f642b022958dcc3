/*
 * Drives the credit purchase page with its network, browser and base address replaced through
 * ports, so no test leaves the process. Answers wait in a queue and are handed back inside the
 * post call itself, which lets a test check the page right after constructing it or calling a
 * method, without an event loop. The form fields sent and the addresses launched are recorded for
 * comparison, and the signed-in account comes from the global user set before each test.
 */
#include "constants.h"
#include "screens/setting/increase_message_count.h"
#include "support/recording_url_launcher.h"

#include "support/fake_answers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

namespace {

// Ends in a slash because the payment path is appended directly, without a separator.
const QString kBase = QStringLiteral("https://shop.example/");

}  // namespace

// Buying SMS credit: prices, the minimum, the payment address and the balance check.
class IncreaseMessageCountTest : public QObject {
    Q_OBJECT

    QList<FormFields> _sent;
    // Taken from the front, one for each request, so a test queues answers in the order the page
    // will ask.
    QList<HttpAnswer> _answers;
    RecordingUrlLauncher _launcher;

    IncreaseMessageCount::Ports ports() {
        IncreaseMessageCount::Ports p;
        // Completion runs before post returns. With the queue empty the page gets a default
        // HttpAnswer, which the tests use as a failed request.
        p.post = [this](const QString& path, const FormFields& fields, QObject*,
                        HttpClient::Completion done) {
            QCOMPARE(path, QStringLiteral("apis/init"));
            _sent << fields;
            done(_answers.isEmpty() ? HttpAnswer{} : _answers.takeFirst());
        };
        p.urlLauncher = [this]() -> UrlLauncher& { return _launcher; };
        p.baseAddress = [] { return kBase; };
        return p;
    }

private slots:
    void init() {
        userModel user;
        user.userName = QStringLiteral("09121234567");
        user.userCode = QStringLiteral("c0de");
        constants::setUser(user);
        _sent.clear();
        _answers.clear();
        // A fresh launcher drops recorded addresses and a launchAnswer of false set by an earlier
        // test.
        _launcher = RecordingUrlLauncher{};
    }

    void balanceAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("loading");
        QTest::newRow("balance") << QByteArray(R"({"check": true, "smsCount": 150})") << 150LL
                                 << false;
        QTest::newRow("negative as sent")
            << QByteArray(R"({"check": true, "smsCount": -3})") << -3LL << false;
        QTest::newRow("missing count is 0") << QByteArray(R"({"check": true})") << 0LL << false;
        // Only a well-formed refusal leaves the page loading; an unreadable body or count ends the
        // loading with a balance of 0.
        QTest::newRow("refused keeps loading") << QByteArray(R"({"check": false})") << 0LL << true;
        QTest::newRow("not JSON") << QByteArray("<html>") << 0LL << false;
        QTest::newRow("count not a number")
            << QByteArray(R"({"check": true, "smsCount": "many"})") << 0LL << false;
    }
    void balanceAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, balance);
        QFETCH(bool, loading);
        // Must be queued before the page exists, since its constructor sends the balance request.
        _answers << answerOf(body);
        IncreaseMessageCount page(ports());
        QCOMPARE(_sent.size(), 1);
        QCOMPARE(
            _sent[0],
            (FormFields{{"code", "c0de"}, {"phone", "09121234567"}, {"sync_type", "summary"}}));
        QCOMPARE(page.balance(), balance);
        QCOMPARE(page.isLoading(), loading);
    }

    void pricesAndTheMinimum() {
        IncreaseMessageCount page(ports());
        QCOMPARE(page.priceText(), QStringLiteral("30,000 تومان"));
        page.selectPack(QStringLiteral("custom"));
        // An empty custom field prices as 0, and paying then stays on step 1 with the minimum
        // message.
        QCOMPARE(page.price(), 0);
        page.pay();
        QCOMPARE(page.step(), 1);
        QCOMPARE(lastShownMessage(&page),
                 QStringLiteral(
                     "حداقل تعداد برای خرید ۱۰۰ پیامک می‌باشد."));

        for (const QChar digit : QStringLiteral("۵۰")) {  // Persian digits are taken as ASCII
            // Sent by hand with the digit as the event's text, because QTest::keyClicks goes
            // through Latin-1 and would lose a Persian digit.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(digit));
            QApplication::sendEvent(page.customField(), &press);
        }
        QCOMPARE(page.customField()->text(), QStringLiteral("50"));
        QCOMPARE(page.price(), 50 * 150);
        // Clears the 50 first, otherwise the typed 99 would be added to it. 99 is the largest
        // count still refused: it has a price, 14,850, but opens no address.
        page.customField()->selectAll();
        QTest::keyClick(page.customField(), Qt::Key_Backspace);
        QTest::keyClicks(page.customField(), QStringLiteral("99"));
        QCOMPARE(page.price(), 99 * 150);
        page.pay();
        QCOMPARE(page.step(), 1);
        QVERIFY(_launcher.launched.isEmpty());

        // A valid custom count left behind must not leak into a pack purchase: the price is 500 *
        // 150 = 75,000 and the address ends in 500, not 250. The phone loses its leading zero
        // there.
        page.customField()->setText(QStringLiteral("250"));
        page.selectPack(QStringLiteral("pack_500"));
        QCOMPARE(page.priceText(), QStringLiteral("75,000 تومان"));
        page.pay();
        QCOMPARE(page.step(), 2);
        QCOMPARE(_launcher.launched,
                 QList<QUrl>{QUrl(kBase + QStringLiteral("apis/ajax/payment/9121234567/500"))});
        page.backToSelection();
        QCOMPARE(page.selectedPack(), QStringLiteral("pack_500"));
    }

    // Where nothing can open the address it is put on the clipboard instead.
    void unopenedAddressIsCopied() {
        _launcher.launchAnswer = false;
        IncreaseMessageCount page(ports());
        page.selectPack(QStringLiteral("custom"));
        // The minimum itself is accepted, and the page moves to step 2 even though the launch
        // fails.
        page.customField()->setText(QStringLiteral("100"));
        page.pay();
        QCOMPARE(page.step(), 2);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 kBase + QStringLiteral("apis/ajax/payment/9121234567/100"));
        QCOMPARE(lastShownMessage(&page),
                 QStringLiteral("مرورگر باز نشد؛ نشانی صفحه پرداخت کپی شد"));
    }

    void verification() {
        // This opening balance of 150 is what later checks are measured against.
        _answers << answerOf(R"({"check": true, "smsCount": 150})");
        IncreaseMessageCount page(ports());
        page.pay();
        _answers << answerOf(R"({"check": true, "smsCount": 150})");
        page.verifyPayment();
        QCOMPARE(page.step(), 2);
        QVERIFY(!page.isChecking());
        QVERIFY(
            lastShownMessage(&page).startsWith(QStringLiteral("اعتبار شما هنوز تغییر نکرده است.")));
        // The failure must not replace the known balance: counted as 0, it would make the next
        // check report 650 added instead of 650 - 150 = 500.
        _answers << HttpAnswer{};  // a failed request: unchanged
        page.verifyPayment();
        QCOMPARE(page.step(), 2);
        _answers << answerOf(R"({"check": true, "smsCount": 650})");
        page.verifyPayment();
        QCOMPARE(page.step(), 3);
        QCOMPARE(page.added(), 500);
        QCOMPARE(page.balance(), 650);
    }
};

// The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(IncreaseMessageCountTest)
#include "increase_message_count_test.moc"
