/*
 * Drives the reminders page against a database opened fresh for each test. The cheque tests seed
 * rows dated relative to today, so they hold on whatever day they run, then build the page and
 * wait for isLoading() to drop before reading its list and summary. The link test seeds no rows;
 * it registers a recording launcher and steers its answer to take both the clipboard path and the
 * launch path.
 */
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include "db/db.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "screens/reminders/reminders_dashboard_screen.h"
#include "support/recording_url_launcher.h"
#include "support/test_env.h"

// The reminders page on a small store: a page of exactly 20 keeps paging once more, a filter
// change reloads its list, a toggle writes the purchase screens' values, and the SMS and call
// actions go through the system's handler or fall back to the clipboard.
class RemindersDashboardScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("reminders-ui")))); }
    void cleanup() { DB::instance().close(); }

    void pagesOfTwenty();
    void toggleAndFilter();
    void smsLinkAndFallback();
};

namespace {

// QVERIFY here returns only from this helper, so after a failed insert the calling test carries
// on. A negative daysAhead gives a due date in the past.
void addCheck(qint64 id, int daysAhead, qint64 isPassed) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreCheck (id, storeProviderId, price, factorCode, code, "
                       "description, allLogs, date, addedDate, isPassed) VALUES "
                       "(?, 1, 100, 'F', 'C%1', '', '[]', ?, '', ?)")
            .arg(id),
        {id, QDate::currentDate().addDays(daysAhead).toString("yyyy/MM/dd"), isPassed}));
}

}  // namespace

void RemindersDashboardScreenTest::pagesOfTwenty() {
    for (int id = 1; id <= 20; ++id) {
        addCheck(id, id, StoreCheck::kOpen);
    }
    RemindersDashboardScreen page(DB::instance());
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.cheques().size(), 20);
    // A full page cannot tell whether more rows follow, so the flag stays up until the next load
    // brings nothing and the list stays at 20.
    QVERIFY(page.hasMoreCheques());
    page.loadMoreCheques();
    QTRY_VERIFY(!page.hasMoreCheques());
    QCOMPARE(page.cheques().size(), 20);
    QCOMPARE(page.summary().pendingCount, 20);
}

void RemindersDashboardScreenTest::toggleAndFilter() {
    // Check 2, three days late, sorts ahead of check 1, which is why index 1 below is the one due
    // today.
    addCheck(1, 0, StoreCheck::kOpen);
    addCheck(2, -3, StoreCheck::kOpen);
    RemindersDashboardScreen page(DB::instance());
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.summary().dueTodayCount, 1);
    page.toggleChequePassedStatus(page.cheques().at(1));  // the one due today
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(DB::instance().selectValue("SELECT isPassed FROM StoreCheck WHERE id = 1").toInt(),
             11);
    QCOMPARE(page.cheques().last().status, ChequeDueStatus::passed);
    page.changeChequeFilter(QStringLiteral("overdue"));
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.cheques().size(), 1);
    QCOMPARE(page.cheques().first().id, 2);
}

void RemindersDashboardScreenTest::smsLinkAndFallback() {
    const QUrl link = RemindersDashboardScreen::smsLink("0912", "سلام\nمبلغ");
    QCOMPARE(link.scheme(), QStringLiteral("sms"));
    QVERIFY(link.toString(QUrl::FullyEncoded).startsWith("sms:0912?body=%D8%B3"));
    auto launcher = std::make_unique<RecordingUrlLauncher>();
    // Taken before the move below, which empties the unique_ptr; the registered service owns the
    // recorder from then on.
    RecordingUrlLauncher* recorder = launcher.get();
    PlatformServices::instance().registerService<UrlLauncher>(
        QString::fromLatin1(platform_service_names::urlLauncher), std::move(launcher));
    RemindersDashboardScreen page(DB::instance());
    CustomerDebtReminderItem item;
    item.name = "رضا";
    item.phone = "0912";
    item.totalDebt = 5000;
    recorder->canLaunchAnswer = false;
    page.launchSms(item);
    QCOMPARE(QApplication::clipboard()->text(), RemindersService::generateDebtReminderSms(item));
    page.makePhoneCall("0912");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("0912"));
    recorder->canLaunchAnswer = true;
    // A different number from the one copied above, so the launched link can only come from this
    // call.
    page.makePhoneCall("0913");
    QCOMPARE(recorder->launched.last().toString(), QStringLiteral("tel:0913"));
}

QTEST_MAIN(RemindersDashboardScreenTest)
#include "reminders_dashboard_screen_test.moc"
