/*
 * Checks an event bus and a set of shared constants. Each bus test makes its own bus, subscribes
 * lambdas with on(), raises events with emitLocal() or invoke(), and then lets the event loop run,
 * because listeners are called from there and not inside the raising call. The handles that on()
 * returns are kept in locals, since a subscription ends with its handle. The remaining tests cover
 * generated ids, the site address and fixed lists.
 */
#include "constants.h"
#include "bus/safe_background_service.h"

#include <QRegularExpression>
#include <QtTest>

#include <stdexcept>

class SafeBackgroundServiceTest : public QObject {
    Q_OBJECT
private slots:
    void deliversLaterInRaiseOrder();
    void lateSubscriberMissesEarlierEvent();
    void listenersRunInSubscriptionOrder();
    void cancelledBeforeDeliveryGetsNothing();
    void subscriptionEndsWithItsHandleOrContext();
    void failingListenerDoesNotStopOthers();
    void invokeCallsHandlerAtOnceAndListenersLater();
    void invokeWithoutHandlerOnlyDeliversLocally();
    void emitLocalNeverReachesHandler();
    void emitFromWorkerThreadArrivesOnBusThread();
    void uniqueIdHasItsForm();
    // Qt Test calls the slot with the _data suffix first to fill a table, then runs the slot of
    // the plain name once for each row.
    void siteApiFollowsEnvironment_data();
    void siteApiFollowsEnvironment();
    void fixedListsHoldTheirValues();
};

void SafeBackgroundServiceTest::deliversLaterInRaiseOrder() {
    SafeBackgroundService bus;
    // Declared before the subscription, so the handle is destroyed first and no listener can
    // outlive the list it writes to.
    QList<int> seen;
    auto sub = bus.on("count", [&](const QVariantMap& d) { seen << d.value("n").toInt(); });
    for (int n = 1; n <= 5; ++n) {
        bus.emitLocal("count", {{"n", n}});
    }
    QVERIFY(seen.isEmpty());  // never inside the raising call
    // QTRY_COMPARE runs the event loop until the lists match or its timeout passes; a plain
    // QCOMPARE would look before the delivery.
    QTRY_COMPARE(seen, (QList<int>{1, 2, 3, 4, 5}));
}

void SafeBackgroundServiceTest::lateSubscriberMissesEarlierEvent() {
    SafeBackgroundService bus;
    bus.emitLocal("lonely", {{"x", 1}});  // nobody listens: lost
    int early = 0;
    // Shared by both late listeners, so one check for zero covers the two of them.
    int late = 0;
    auto first = bus.on("e", [&](const QVariantMap&) { ++early; });
    bus.emitLocal("e");
    auto second = bus.on("e", [&](const QVariantMap&) { ++late; });  // after the raise
    auto third = bus.on("lonely", [&](const QVariantMap&) { ++late; });
    QTRY_COMPARE(early, 1);
    // early reaching 1 shows that the raised event was delivered; one more pass gives a stray late
    // call its chance before late is checked.
    QCoreApplication::processEvents();
    QCOMPARE(late, 0);
}

void SafeBackgroundServiceTest::listenersRunInSubscriptionOrder() {
    SafeBackgroundService bus;
    QStringList order;
    auto a = bus.on("e", [&](const QVariantMap& d) { order << "a" + d.value("v").toString(); });
    auto b = bus.on("e", [&](const QVariantMap& d) { order << "b" + d.value("v").toString(); });
    bus.emitLocal("e", {{"v", "1"}});
    bus.emitLocal("e", {{"v", "2"}});
    // The first event reaches both listeners before the second reaches either, so the order is by
    // event and then by subscription.
    QTRY_COMPARE(order, (QStringList{"a1", "b1", "a2", "b2"}));
}

void SafeBackgroundServiceTest::cancelledBeforeDeliveryGetsNothing() {
    SafeBackgroundService bus;
    int a = 0;
    int b = 0;
    // Declared ahead of the first listener, which captures it by reference, and filled only
    // afterwards; it must hold the second subscription before the event loop runs.
    BusSubscription second;
    auto first = bus.on("e", [&](const QVariantMap&) {
        ++a;
        second.cancel();  // a listener may end another one mid-delivery
    });
    second = bus.on("e", [&](const QVariantMap&) { ++b; });
    bus.emitLocal("e");
    QTRY_COMPARE(a, 1);
    QCoreApplication::processEvents();
    QCOMPARE(b, 0);
    // Only the first subscription is left; the cancelled one no longer counts.
    QCOMPARE(bus.listenerCount("e"), 1);
}

void SafeBackgroundServiceTest::subscriptionEndsWithItsHandleOrContext() {
    SafeBackgroundService bus;
    int calls = 0;
    {
        // The handle dies at the closing brace, and the count must drop to 0 with no call to
        // cancel().
        auto scoped = bus.on("e", [&](const QVariantMap&) { ++calls; });
        QCOMPARE(bus.listenerCount("e"), 1);
    }
    QCOMPARE(bus.listenerCount("e"), 0);

    auto* view = new QObject;
    // This handle stays alive to the end of the test, so only the deletion of its context object
    // can stop the delivery.
    auto held = bus.on(
        "e", [&](const QVariantMap&) { ++calls; }, view);
    bus.emitLocal("e");
    delete view;  // the view closes before the delivery
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);

    // A moved handle keeps the subscription; the moved-from one is empty.
    auto moved = bus.on("m", [&](const QVariantMap&) { ++calls; });
    BusSubscription target = std::move(moved);
    QVERIFY(!moved.isActive());
    QVERIFY(target.isActive());
    bus.emitLocal("m");
    // calls was still 0 up to here, so the 1 comes from the moved subscription alone.
    QTRY_COMPARE(calls, 1);
}

void SafeBackgroundServiceTest::failingListenerDoesNotStopOthers() {
    SafeBackgroundService bus;
    int reached = 0;
    // Subscribed first, so it throws before the good listener has had its turn.
    auto bad = bus.on("e", [](const QVariantMap&) { throw std::runtime_error("listener broke"); });
    auto good = bus.on("e", [&](const QVariantMap&) { ++reached; });
    // Must be set before the message is logged. It also makes the test fail when no such warning
    // comes, so the failure has to be reported and not just swallowed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("listener broke"));
    bus.emitLocal("e");
    QTRY_COMPARE(reached, 1);
}

void SafeBackgroundServiceTest::invokeCallsHandlerAtOnceAndListenersLater() {
    SafeBackgroundService bus;
    QStringList order;
    auto local = bus.on("sendMessage", [&](const QVariantMap&) { order << "listener"; });
    bus.setHandler([&](const QString& name, const QVariantMap& data) {
        order << "handler:" + name + ":" + data.value("message").toString();
    });
    bus.invoke("sendMessage", {{"message", "{}"}});
    // No event loop has run since invoke(), so the handler's entry can only come from a direct
    // call; the listener's entry has to wait for the next line.
    QCOMPARE(order, QStringList{"handler:sendMessage:{}"});
    QTRY_COMPARE(order, (QStringList{"handler:sendMessage:{}", "listener"}));
}

void SafeBackgroundServiceTest::invokeWithoutHandlerOnlyDeliversLocally() {
    SafeBackgroundService bus;
    QVERIFY(!bus.hasHandler());
    int seen = 0;
    auto local = bus.on("sendMessage", [&](const QVariantMap&) { ++seen; });
    bus.invoke("sendMessage", {{"message", "{}"}});
    // This name has neither a handler nor a listener, so the call must pass quietly and leave the
    // count at 1.
    bus.invoke("getStatus");
    QTRY_COMPARE(seen, 1);
}

void SafeBackgroundServiceTest::emitLocalNeverReachesHandler() {
    SafeBackgroundService bus;
    int handled = 0;
    bus.setHandler([&](const QString&, const QVariantMap&) { ++handled; });
    bus.emitLocal("sendMessage", {{"message", "{}"}});
    // Runs the queued deliveries, so that a handler reached late would be counted as well.
    QCoreApplication::processEvents();
    QCOMPARE(handled, 0);
}

void SafeBackgroundServiceTest::emitFromWorkerThreadArrivesOnBusThread() {
    SafeBackgroundService bus;
    QThread* deliveredOn = nullptr;
    auto sub = bus.on("done", [&](const QVariantMap&) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([&] { bus.emitLocal("done"); }));
    worker->start();
    // wait() blocks this thread without running its event loop, so the delivery can only follow in
    // QTRY_VERIFY. It also ensures that the worker is done with the bus before the bus goes away.
    worker->wait();
    QTRY_VERIFY(deliveredOn != nullptr);
    QCOMPARE(deliveredOn, QThread::currentThread());
}

void SafeBackgroundServiceTest::uniqueIdHasItsForm() {
    // Three capitals, six digits and a decimal number, joined by hyphens; the captures let each
    // number be checked by itself.
    static const QRegularExpression form("^([A-Z]{3})-(\\d{6})-(\\d+)$");
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString id = constants::generateUniqueId();
        const auto match = form.match(id);
        QVERIFY2(match.hasMatch(), qPrintable(id));
        const int number = match.captured(2).toInt();
        QVERIFY(number >= 100000 && number <= 999999);
        // The last part may not lie before the clock reading in milliseconds taken ahead of the
        // loop.
        QVERIFY(match.captured(3).toLongLong() >= before);
        ids.insert(id);
    }
    // Up to nine repeats among the 200 ids are tolerated, because random parts may collide by
    // chance.
    QVERIFY(ids.size() > 190);  // random parts differ even within one millisecond
}

void SafeBackgroundServiceTest::siteApiFollowsEnvironment_data() {
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset gives the built-in address")
        << QByteArray() << constants::defaultSiteAPI();
    QTest::newRow("kept with its slash")
        << QByteArray("http://127.0.0.1:8080/") << "http://127.0.0.1:8080/";
    QTest::newRow("slash added") << QByteArray("http://127.0.0.1:8080") << "http://127.0.0.1:8080/";
}

void SafeBackgroundServiceTest::siteApiFollowsEnvironment() {
    QFETCH(QByteArray, env);
    QFETCH(QString, expected);
    const QByteArray before = qgetenv("SOLVANTA_SITE_API");
    // A null array means that the variable is absent, which is not the same as set but empty.
    if (env.isNull()) {
        qunsetenv("SOLVANTA_SITE_API");
    } else {
        qputenv("SOLVANTA_SITE_API", env);
    }
    // The rows change the variable within one process, so they pass together only if siteAPI()
    // follows its current value.
    QCOMPARE(constants::siteAPI(), expected);
    QVERIFY(constants::defaultSiteAPI().startsWith("https://"));
    QVERIFY(constants::defaultSiteAPI().endsWith("/"));
    qputenv("SOLVANTA_SITE_API", before);
}

void SafeBackgroundServiceTest::fixedListsHoldTheirValues() {
    // The size catches an added or dropped entry, and the first and last values catch a change at
    // either end.
    QCOMPARE(constants::allArea().size(), 22);
    QCOMPARE(constants::allArea().first(), QStringLiteral("منطقه 1"));
    QCOMPARE(constants::allArea().last(), QStringLiteral("منطقه 22"));
    QCOMPARE(constants::allUnit().size(), 17);
    QCOMPARE(constants::allUnit().first(), QStringLiteral("حلب"));
    QCOMPARE(constants::allUnit().last(), QStringLiteral("کیلو"));
    // The shared bus is one object for the process.
    QCOMPARE(&constants::newService(), &constants::newService());
}

// Gives the tests a QCoreApplication, whose event loop the deliveries need, without requiring a
// display.
QTEST_GUILESS_MAIN(SafeBackgroundServiceTest)
#include "safe_background_service_test.moc"
