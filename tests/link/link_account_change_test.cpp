/*
 * Runs the process-wide link against a server double that knows two stores, changes the stored
 * account in one of three ways, and checks which store the link is then connected to. init opens
 * the link for the old store, the test changes the account through the same ports the screens use,
 * and broadcasts injected for both stores show whose data still arrives. The link, the database
 * and the ports are shared by the whole process, so cleanup has to close them before the next row
 * starts.
 */
#include "constants.h"
#include "db/db.h"
#include "link/db_link_database.h"
#include "link/server_link.h"
#include "screens/auth/auth_ports.h"
#include "server/test_server.h"
#include "services/init_download.h"
#include "support/test_env.h"
#include "ui/start_gate.h"
#include "db/account_store.h"
#include "db/settings_store.h"

#include <QtTest>

#include <memory>

// Whenever the stored account changes (sign-up, sign-in, logout), the process's link leaves the
// previous store and follows the account now stored: the previous store's broadcasts can no
// longer land in the new store's database.
namespace {

const qint64 kOld = 7;
const qint64 kNew = 8;

QVariantMap newProduct(qint64 id) {
    return {{"type", "addStoreProduct"},
            {"productId", id},
            {"name", "چای"},
            {"count", "1"},
            {"price", "1000"},
            {"serial", ""},
            {"productionPrice", "800"},
            {"unitName", "عدد"},
            {"expiredDate", ""},
            {"off", 0},
            {"category", ""},
            {"deviceId", "WIN_other"}};
}

// The steps are chained with &&, so the first failure skips the rest and makes the transaction's
// function return false.
bool storeAccount(qint64 id, const QString& code) {
    DB& db = DB::instance();
    return db.transaction([&] {
        return db.exec(QStringLiteral("INSERT INTO Users (id, userName, userCode, name) VALUES "
                                      "(?, '0912', ?, 'store')"),
                       {id, code}) &&
               SettingsStore(db).insertDefaultSettings(0, QStringLiteral("00:00")) &&
               AccountStore(db).upsertTemporaryData(99);
    });
}

bool hasProduct(qint64 id) {
    return DB::instance()
               .selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreProducts WHERE id = ?"), {id})
               .toLongLong() > 0;
}

}  // namespace

class LinkAccountChangeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;
    DbLinkDatabase _database;

private slots:
    // The order matters: the double must listen before its address is published, and the account
    // must be stored before the link starts, since the link follows that account.
    void init() {
        _server = std::make_unique<TestServer>();
        _server->addAccount(kOld, QStringLiteral("old-code"));
        _server->addAccount(kNew, QStringLiteral("new-code"));
        QVERIFY(_server->start());
        // 100 comes directly after the 99 that storeAccount writes.
        _server->setNextTemporaryId(kOld, 100);
        _server->setNextTemporaryId(kNew, 100);
        qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("account_change"))));
        QVERIFY(storeAccount(kOld, QStringLiteral("old-code")));
        initDesktopWebSocket(_database, QStringLiteral("WIN_me"));
        // Without waiting for the old link to open, the later check for zero open links could pass
        // without proving anything.
        QTRY_COMPARE(_server->openLinkCount(kOld), 1);
    }

    // The link is closed first, while the server and the database it works with still exist.
    void cleanup() {
        desktopLink()->closeForLogout();
        _server.reset();
        DB::instance().close();
    }

    void linkFollowsTheStoredAccount_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("newAccountStored");
        QTest::newRow("sign-up") << "sign-up" << true;
        QTest::newRow("sign-in to another store") << "sign-in" << true;
        QTest::newRow("logout") << "logout" << false;
    }

    void linkFollowsTheStoredAccount() {
        QFETCH(QString, change);
        QFETCH(bool, newAccountStored);
        AuthPorts& ports = authPorts();
        if (change == "sign-up") {
            // As the sign-up code screen does: clear, store the account, sign in.
            QVERIFY(ports.clearDatabase());
            QVERIFY(storeAccount(kNew, QStringLiteral("new-code")));
            ports.signIn(AccountStore(DB::instance()).getUser().first());
        } else if (change == "sign-in") {
            // As the code check and the first download do.
            QVERIFY(ports.clearDatabase());
            QVERIFY(storeAccount(kNew, QStringLiteral("new-code")));
            ports.downloadPorts(nullptr).startLink();
        } else {
            // Logout only clears the database; no account is stored afterwards, so no link may
            // open for either store.
            defaultStartGatePorts().clearDatabase();
        }
        QTRY_COMPARE(_server->openLinkCount(kOld), 0);
        QTRY_COMPARE(_server->openLinkCount(kNew), newAccountStored ? 1 : 0);

        // The previous store's broadcast reaches nothing here; the new store's applies.
        _server->injectBroadcast(kOld, newProduct(501));
        if (newAccountStored) {
            // Waiting for 502 to be applied also gives 501, sent before it, time to show up
            // wrongly.
            const qint64 number = _server->injectBroadcast(kNew, newProduct(502));
            QTRY_VERIFY(_database.wasApplied(number));
            QVERIFY(hasProduct(502));
        } else {
            // After a logout there is no broadcast to wait for, so the link itself must be
            // disconnected with no new attempt pending.
            QVERIFY(!desktopLink()->retryPending());
            QVERIFY(!desktopLink()->desktopSocketConnected());
        }
        QVERIFY(!hasProduct(501));
        // Checked again at the end, because a link to the old store could have reopened in the
        // meantime.
        QCOMPARE(_server->openLinkCount(kOld), 0);
    }
};

QTEST_MAIN(LinkAccountChangeTest)
#include "link_account_change_test.moc"
