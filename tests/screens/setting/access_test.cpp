/*
 * Drives the access page through its whole path with the network replaced by queued answers.
 * Changed rights stay on the page until apply() asks for a code; an accepted request opens the
 * code sheet, and only an accepted code writes the rights to the settings. The tests follow that
 * path to its end and break it at each stage: a refused request, a wrong code, a dismissed sheet
 * and a failing write. They compare what the page shows with what the database holds. Answers must
 * be queued before the step that sends the request.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "screens/auth/otp_code_field.h"
#include "screens/setting/access.h"
#include "screens/setting/pin_code_sheet.h"
#include "support/fake_answers.h"
#include "support/test_env.h"
#include "db/settings_store.h"

#include <QJsonDocument>
#include <QVBoxLayout>
#include <QtTest>

namespace {}  // namespace

// The access page: the code request, the code sheet and the ten rights stored together.
class AccessTest : public QObject {
    Q_OBJECT

    struct Sent {
        QString path;
        FormFields fields;
    };
    // Requests in the order they were sent, so a test can check the path and fields of each one.
    QList<Sent> _sent;
    QList<HttpAnswer> _answers;  // given in order, one per request
    QWidget* _window = nullptr;

    Access* makePage() {
        Access::Ports ports = Access::defaultPorts();
        // Answers inside the call itself, so the page's reaction to the request can be checked
        // without waiting for a reply. With no answer queued, a default HttpAnswer is given
        // instead of taking from an empty list.
        ports.post = [this](const QString& path, const FormFields& fields, QObject*,
                            HttpClient::Completion done) {
            _sent << Sent{path, fields};
            done(_answers.isEmpty() ? HttpAnswer{} : _answers.takeFirst());
        };
        auto* page = new Access(DB::instance(), ports, _window);
        _window->layout()->addWidget(page);
        return page;
    }

    // Reads the ten rights from the database, not from the page. The order must match the indexes
    // given to setValue(): 0 is getViewReports and 9 is getViewPersonnel.
    static QList<bool> storedRights() {
        DB& db = DB::instance();
        QList<bool> flags;
        for (auto value :
             {SettingsStore(db).getViewReports(), SettingsStore(db).getUpdateInvoice(),
              SettingsStore(db).getAddMainOrder(), SettingsStore(db).getAddPurchaseOrder(),
              SettingsStore(db).getAddProduct(), SettingsStore(db).getEditProduct(),
              SettingsStore(db).getDecreaseCount(), SettingsStore(db).viewInitProducts(),
              SettingsStore(db).getViewExpense(), SettingsStore(db).getViewPersonnel()}) {
            // Without a settings row the getters give no value, which counts as off.
            flags << value.value_or(false);
        }
        return flags;
    }

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("access_page"))));
        userModel user;
        user.id = 42;
        user.userName = QStringLiteral("09120000001");
        // The & and = would split the value if it were pasted unescaped into a form body; the test
        // expects it to reach the request fields unchanged.
        user.userCode = QStringLiteral("secret&code=1");
        constants::setUser(user);
        _sent.clear();
        _answers.clear();
        _window = new QWidget;
        // The layout attaches itself to the window. makePage() needs it, since it adds the page
        // through _window->layout().
        new QVBoxLayout(_window);
        _window->resize(1200, 800);
        _window->show();
    }
    void cleanup() {
        delete _window;
        DB::instance().close();
    }

    // No Settings row: every right reads off. A right code stores all ten, making the row first.
    void rightCodeStoresTheTenRightsOnAFreshDatabase() {
        Access* page = makePage();
        QCOMPARE(page->enabledCount(), 0);
        QCOMPARE(page->headerLine(), QStringLiteral("0 دسترسی فعال از ۱۰ مورد"));
        page->setValue(0, true);
        page->setValue(9, true);
        QCOMPARE(page->headerLine(), QStringLiteral("2 دسترسی فعال از ۱۰ مورد"));
        // nullopt, not false: the row itself does not exist yet, so changing values on the page
        // has written nothing.
        QCOMPARE(SettingsStore(DB::instance()).getViewReports(),
                 std::nullopt);  // nothing stored yet

        _answers << answerOf(R"({"check": true})");
        page->apply();
        QCOMPARE(_sent.size(), 1);
        QCOMPARE(_sent[0].path, QStringLiteral("apis/change-access-otp"));
        QCOMPARE(_sent[0].fields,
                 (FormFields{{"code", "secret&code=1"}, {"phone", "09120000001"}}));
        QVERIFY(page->codeSheet());

        _answers << answerOf(R"({"check": false, "message": "کد اشتباه است"})");
        // Setting the four digits is enough to send the check; there is no separate submit step.
        page->codeSheet()->codeField()->setCode(QStringLiteral("1234"));
        QCOMPARE(_sent[1].path, QStringLiteral("apis/checkOtp-d"));
        QCOMPARE(_sent[1].fields, (FormFields{{"phone", "09120000001"}, {"pin", "1234"}}));
        QVERIFY(page->codeSheet());  // stays open for another try
        QCOMPARE(lastShownMessage(_window), QStringLiteral("کد اشتباه است"));
        QCOMPARE(SettingsStore(DB::instance()).getViewReports(), std::nullopt);

        _answers << answerOf(R"({"message": "ignored"})");  // no "check": no message
        page->codeSheet()->codeField()->setCode(QStringLiteral("1235"));
        QVERIFY(page->codeSheet());
        QCOMPARE(lastShownMessage(_window), QStringLiteral("کد اشتباه است"));

        _answers << answerOf(R"({"check": true})");
        page->codeSheet()->codeField()->setCode(QStringLiteral("1236"));
        // The sheet closes with a delay, so its end is waited for. Before that, two failed codes
        // left it open.
        QTRY_VERIFY(!page->codeSheet());
        // Only the first and the last right were switched on, so a shifted order would show up
        // here.
        QCOMPARE(storedRights(),
                 (QList<bool>{true, false, false, false, false, false, false, false, false, true}));
        QCOMPARE(lastShownMessage(_window), QStringLiteral("ویرایش با موفقیت اعمال شد"));
        QVERIFY(!page->isBusy());
    }

    // A refusal and an answer without "check" give the same message, while a body that is not JSON
    // is reported as a connection problem. In all three cases no sheet opens and the page is free
    // again.
    void refusedOrBrokenCodeRequests_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("check false") << QByteArray(R"({"check": false})")
                                     << QStringLiteral("ارسال کد تایید با خطا همراه بود");
        QTest::newRow("no check") << QByteArray(R"({"message": "x"})")
                                  << QStringLiteral("ارسال کد تایید با خطا همراه بود");
        QTest::newRow("not JSON") << QByteArray("<html>")
                                  << QStringLiteral(
                                         "خطای نامشخصی رخ داد. ارتباط اینترنت را بررسی کنید");
    }
    void refusedOrBrokenCodeRequests() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Access* page = makePage();
        _answers << answerOf(body);
        page->apply();
        QVERIFY(!page->codeSheet());
        QVERIFY(!page->isBusy());
        QCOMPARE(lastShownMessage(_window), message);
    }

    // Dismissing the sheet stores nothing.
    void dismissedSheetStoresNothing() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        const QList<bool> before = storedRights();
        Access* page = makePage();
        // Flips one right against its stored value, so that storing it by mistake would make the
        // final comparison fail.
        page->setValue(3, !before[3]);
        _answers << answerOf(R"({"check": true})");
        page->apply();
        QVERIFY(page->codeSheet());
        // The request was accepted and the sheet is open, but no code is ever entered.
        CustomModalBottomSheet::closeEnclosing(page->codeSheet());
        QTRY_VERIFY(!page->codeSheet());
        QCOMPARE(storedRights(), before);
    }

    // A write that fails part way leaves every right as it was and says so.
    void failedSaveKeepsTheOldRights() {
        // The trigger fires on an update of a row, so the row has to exist first.
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // Makes SQLite refuse any update that sets viewPersonnel, the right with index 9.
        QVERIFY(DB::instance().exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF viewPersonnel ON Settings "
                           "BEGIN SELECT RAISE(ABORT, 'no'); END")));
        const QList<bool> before = storedRights();
        Access* page = makePage();
        // Changes the first right as well as the refused last one: if the rights were written one
        // by one without being undone, the first would keep its new value.
        page->setValue(0, !before[0]);
        page->setValue(9, !before[9]);
        // One answer for the code request and one for the code check, so the failure can only come
        // from the write.
        _answers << answerOf(R"({"check": true})") << answerOf(R"({"check": true})");
        page->apply();
        page->codeSheet()->codeField()->setCode(QStringLiteral("1234"));
        QTRY_VERIFY(!page->codeSheet());
        QCOMPARE(lastShownMessage(_window), QStringLiteral("خطای نامشخصی رخ داد."));
        QCOMPARE(storedRights(), before);
        // The page drops its unsaved changes too and counts the stored rights again.
        QCOMPARE(page->enabledCount(), int(before.count(true)));
    }
};

QTEST_MAIN(AccessTest)
#include "access_test.moc"
