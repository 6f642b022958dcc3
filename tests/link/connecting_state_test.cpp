/*
 * Checks ConnectingState's starting values, how its online flag follows the main text, and that
 * its setters emit changed. Each test builds its own state, so nothing carries over between them.
 */
#include "providers/connecting_state.h"

#include <QSignalSpy>
#include <QtTest>

class ConnectingStateTest : public QObject {
    Q_OBJECT
private slots:
    void startsConnectingAndOffline();
    // Online needs the exact product name; the same letters with a space inside count as offline.
    void onlineFollowsText_data();
    void onlineFollowsText();
    void everySetterNotifies();
};

void ConnectingStateTest::startsConnectingAndOffline() {
    ConnectingState state;
    QCOMPARE(state.textMain(), QStringLiteral("...در حال اتصال"));
    QVERIFY(!state.online());
    QVERIFY(state.logoPath().isEmpty());
    QVERIFY(!state.notSaveInvoice());
    QCOMPARE(state.lastActivity(), 0);
}

void ConnectingStateTest::onlineFollowsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("online");
    QTest::newRow("product name") << QStringLiteral("سولوانتا") << true;
    QTest::newRow("connecting") << QStringLiteral("...در حال اتصال") << false;
    QTest::newRow("updating") << QStringLiteral("به روزرسانی") << false;
    QTest::newRow("inner space") << QStringLiteral("سولو انتا") << false;
    QTest::newRow("empty") << QString() << false;
}

void ConnectingStateTest::onlineFollowsText() {
    QFETCH(QString, text);
    QFETCH(bool, online);
    ConnectingState state;
    // Starts from the online text, so the offline rows prove that the flag drops again and not
    // merely that it was never set.
    state.setTextMain(ConnectingState::onlineText());
    state.setTextMain(text);
    QCOMPARE(state.textMain(), text);
    QCOMPARE(state.online(), online);
}

void ConnectingStateTest::everySetterNotifies() {
    ConnectingState state;
    // A fixed clock makes the activity time predictable. It is set before the spy exists, so it
    // cannot add to the signal count.
    state.setClock([] { return qint64(1234567); });
    QSignalSpy spy(&state, &ConnectingState::changed);
    state.triggerActivity();
    QCOMPARE(state.lastActivity(), 1234567);
    state.setStoreLogo("media/logo.png");
    QCOMPARE(state.logoPath(), QString("media/logo.png"));
    state.setNotSaveInvoice(true);
    QVERIFY(state.notSaveInvoice());
    state.setTextMain("x");
    // One signal for each of the four calls since the spy was attached: activity, logo, invoice
    // flag and text. Each gives a value different from the starting one.
    QCOMPARE(spy.count(), 4);
}

// Runs without a GUI application, as the state needs no window.
QTEST_GUILESS_MAIN(ConnectingStateTest)
#include "connecting_state_test.moc"
