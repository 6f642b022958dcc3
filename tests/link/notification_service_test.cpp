/*
 * Checks notification text, ids and failure handling through a recording service, whose `shown`
 * list holds what would have been displayed. The SMS test runs once per data row, while the others
 * fix the clock or leave out `initialize` to reach a single behaviour. Each test builds its own
 * recorder, so entries don't carry over.
 */
#include "platform/notification_service.h"

#include <QRegularExpression>
#include <QtTest>

class NotificationServiceTest : public QObject {
    Q_OBJECT
private slots:
    void smsNotificationHasTwoLines_data();
    void smsNotificationHasTwoLines();
    void idIsWholeSecondsSoSameSecondSharesIt();
    void failureIsLoggedAndSwallowed();
};

void NotificationServiceTest::smsNotificationHasTwoLines_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("body");
    QTest::newRow("both") << "09121234567"
                          << "سلام"
                          << "شماره: 09121234567\nپیام: سلام";
    // An empty phone keeps its label and trailing space, so the message stays on the second line.
    QTest::newRow("empty phone") << ""
                                 << "x"
                                 << "شماره: \nپیام: x";
}

void NotificationServiceTest::smsNotificationHasTwoLines() {
    QFETCH(QString, phone);
    QFETCH(QString, message);
    QFETCH(QString, body);
    RecordingNotificationService service;
    QVERIFY(service.initialize({}));
    service.showSmsNotification(phone, message);
    // A failed comparison returns from the test here, so `first()` below never runs on an empty
    // list.
    QCOMPARE(service.shown.size(), 1);
    QCOMPARE(service.shown.first().title, QStringLiteral("ارسال پیامک"));
    QCOMPARE(service.shown.first().body, body);
}

void NotificationServiceTest::idIsWholeSecondsSoSameSecondSharesIt() {
    RecordingNotificationService service;
    service.initialize({});
    // Pinning the clock keeps both calls in one second; with real time they could straddle a
    // boundary and get different ids.
    service.setClock([] { return qint64(1700000000); });
    service.showAndroidNotification("ثبت سفارش جدید", "میز 3");
    service.showAndroidNotification("ثبت سفارش جدید", "میز 4");
    QCOMPARE(service.shown.size(), 2);
    QCOMPARE(service.shown[0].id, service.shown[1].id);
    QCOMPARE(service.shown[0].id, 1700000000);

    const NotificationService::Settings settings;
    QCOMPARE(settings.appName, QStringLiteral("سولوانتا"));
    QCOMPARE(settings.appUserModelId, QString("com.example.solvanta"));
}

void NotificationServiceTest::failureIsLoggedAndSwallowed() {
    RecordingNotificationService uninitialised;
    // Must be registered before the call; the test fails if no matching warning arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Windows notification error: "));
    uninitialised.showAndroidNotification("t", "b");
    QVERIFY(uninitialised.shown.isEmpty());

    // With nothing installed, the process's service fails quietly the same way.
    NotificationService::setInstance(nullptr);
    // Each registration absorbs one message, so the second failure needs its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Windows notification error: "));
    NotificationService::instance().showSmsNotification("1", "2");
}

QTEST_GUILESS_MAIN(NotificationServiceTest)
#include "notification_service_test.moc"
