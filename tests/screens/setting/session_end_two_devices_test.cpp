#include "constants.h"
#include "db/db.h"
#include "link/server_link.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/otp_code_field.h"
#include "screens/setting/delete_session.h"
#include "screens/setting/pin_code_sheet.h"
#include "screens/setting/session_otp_screen.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "services/init_download.h"
#include "support/two_devices.h"
#include "db/account_store.h"

#include <QPointer>
#include <QWebSocket>
#include <QtTest>

// Ending the other sessions end to end: this device removes them through its sessions sheets,
// the server double ends the account's old code, and the other device, which holds that code,
// loses its link, the old code is refused on the link, and that refusal signs the other device
// out at once, with no request of its own, keeping the sale it made offline; switched off and on
// it stays signed out.
namespace {

const QString kPhone = QStringLiteral("09120000001");

bool storeUnsentSale() {
    return DB::instance().exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                       "allOrders, debt, hasDebt, finalPrice, remindPrice, isRegistered) VALUES "
                       "(-17, 0, '', '[]', '2025-03-07', '10:00', '[]', 0, 0, 1000, 0, 0)"));
}

qint64 countOn(TwoDevices& devices, const QString& sql) {
    bool ok = false;
    const QList<QVariantMap> rows = devices.otherRows(sql, {}, &ok);
    return ok && !rows.isEmpty() ? rows.first().first().toLongLong() : -1;
}

}  // namespace

class SessionEndTwoDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void endedSessionSignsTheOtherDeviceOut() {
        TwoDevices devices;
        QVERIFY2(devices.start(storeUnsentSale), qPrintable(devices.error()));
        // The store as the server's routes know it: the harness's account, phone and code.
        StoreFixture store = StoreFixture::small(QDate(2025, 3, 7));
        store.phone = kPhone;
        store.userId = TwoDevices::kStore;
        store.userCode = TwoDevices::kCode;
        testserver::HttpState& routes = testserver::HttpState::of(devices.server());
        routes.addStore(store);
        routes.setFixedCode(QStringLiteral("4821"));

        QWidget window;
        QList<QPointer<QWidget>> sheets;
        int shellOpened = 0;
        AuthPorts& ports = authPorts();
        const AuthPorts saved = ports;
        ports.openSheet = [&](QWidget*, QWidget* sheet, double, bool) {
            sheet->setParent(&window);
            sheets << sheet;
        };
        ports.openShell = [&](QWidget*) { ++shellOpened; };
        ports.downloadFinishDelayMs = 0;
        ports.downloadPorts = [](QWidget*) {
            InitDownloadPorts download;
            download.signIn = [](const userModel& account) { constants::setUser(account); };
            return download;
        };

        DeleteSession sessions(DB::instance());
        sessions.requestRemoval();
        QTRY_COMPARE_WITH_TIMEOUT(sheets.size(), 1, 10000);
        auto* codeSheet = qobject_cast<SessionOTPScreen*>(sheets.first().data());
        QVERIFY(codeSheet);
        codeSheet->codeSheet()->codeField()->setCode(QStringLiteral("4821"));
        QTRY_COMPARE_WITH_TIMEOUT(shellOpened, 1, 10000);
        ports = saved;

        // This device holds the new code; the old one is ended.
        const QString fresh = devices.server().accountCode(TwoDevices::kStore);
        QVERIFY(fresh != TwoDevices::kCode);
        QVERIFY(devices.server().isEndedCode(TwoDevices::kCode));
        const QList<userModel> here = AccountStore(DB::instance()).getUser();
        QCOMPARE(here.size(), 1);
        QCOMPARE(here.first().userCode, fresh);
        QCOMPARE(here.first().userName, kPhone);

        // The account's links are closed, the other device's with them, and the old code is
        // refused on the link from then on. The other program need not try it again: its own
        // next request may sign it out first, so the old code is tried here.
        QTRY_COMPARE_WITH_TIMEOUT(devices.server().openLinkCount(TwoDevices::kStore), 0, 20000);
        // The close of its ended session signs the other device out by that alone while it
        // runs: no account, no settings, its offline sale kept aside for its own store.
        QTRY_VERIFY2_WITH_TIMEOUT(
            countOn(devices, QStringLiteral("SELECT COUNT(*) FROM Users")) == 0,
            qPrintable(devices.otherOutput()), 20000);
        QCOMPARE(countOn(devices, QStringLiteral("SELECT COUNT(*) FROM KeptSales WHERE "
                                                 "accountId = 7")),
                 1);
        QVERIFY2(devices.otherRunning(), qPrintable(devices.otherOutput()));
        const int refusedBefore = devices.server().refusedLinkCount();
        const int acceptedBefore = devices.server().acceptedLinkCount();
        QWebSocket oldLink;
        oldLink.open(QUrl(ServerLink::linkAddress(
            devices.server().baseAddress(), LinkAccount{TwoDevices::kStore, TwoDevices::kCode})));
        QTRY_VERIFY_WITH_TIMEOUT(devices.server().refusedLinkCount() > refusedBefore, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(oldLink.state() == QAbstractSocket::UnconnectedState, 10000);
        QCOMPARE(devices.server().acceptedLinkCount(), acceptedBefore);
        QVERIFY2(devices.otherRunning(), qPrintable(devices.otherOutput()));

        // Switched off and on, it is signed out (already, or by its first request) and keeps
        // its offline sale.
        QVERIFY2(devices.restartOther(), qPrintable(devices.error()));
        QTRY_VERIFY2_WITH_TIMEOUT(
            countOn(devices, QStringLiteral("SELECT COUNT(*) FROM Users")) == 0,
            qPrintable(devices.otherOutput()), 30000);
        QCOMPARE(countOn(devices, QStringLiteral("SELECT COUNT(*) FROM KeptSales WHERE "
                                                 "accountId = 7")),
                 1);
        QCOMPARE(countOn(devices, QStringLiteral("SELECT COUNT(*) FROM Settings")), 0);
        QVERIFY(devices.otherRunning());
    }
};

QTEST_MAIN(SessionEndTwoDevicesTest)
#include "session_end_two_devices_test.moc"
